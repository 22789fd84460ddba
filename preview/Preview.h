// The entries of the preview library. Its caller (the preview output channel of the cutting
// library) loads Preview.DLL by full path and binds them by name; the pointer types below are
// what it binds them as. A handle is the index of one of 20 slots; -1 is no handle.
#pragma once
#include <windows.h>
#include <prsht.h>
#include <cstdint>
#include "common/SvExport.h"

typedef int32_t PreviewHandle;

// Error codes of PreviewGetError.
enum PreviewError : int32_t {
    PREVIEW_OK = 0,
    PREVIEW_NOT_ALLOCATED = 10,
    PREVIEW_NO_CLASSES = 100,
    PREVIEW_NO_WINDOW = 101,
    PREVIEW_NO_MEMORY = 102,  // also: no free slot, or the handle has no window object
    PREVIEW_BAD_HANDLE = 103,
};

extern "C" {
PREVIEW_API int32_t PreviewAlloc(const char* rootKey, const char* appKey, float left, float top, float right,
                                 float bottom);
PREVIEW_API void PreviewFree(int32_t handle);
PREVIEW_API bool PreviewOpen(int32_t handle, HWND owner, uint8_t modal, uint32_t reserved, uint8_t writeFlag,
                             float stepsPerMm);
PREVIEW_API bool PreviewSetTitle(int32_t handle, const char* text);
PREVIEW_API bool PreviewClose(int32_t handle);
PREVIEW_API bool UpdateWriteParams(int32_t handle, int32_t writeFlag, float stepsPerMm);
PREVIEW_API bool UpdateTable(int32_t handle, float left, float top, float right, float bottom);
PREVIEW_API bool PreviewStartData(int32_t handle);
PREVIEW_API bool PreviewEndData(int32_t handle);
PREVIEW_API bool PreviewWritePoint(int32_t handle, float x, float y, uint8_t penDown, int32_t pen);
PREVIEW_API bool PreviewWriteNewPage(int32_t handle);
PREVIEW_API bool PreviewWriteText(int32_t handle, float x, float y, const char* text, int16_t dirX, int16_t dirY,
                                  float heightMm, int32_t pen);
PREVIEW_API bool PreviewWriteArcBeg(int32_t handle, float x, float y, uint8_t penDown, int32_t pen);
PREVIEW_API bool PreviewWriteArcCenter(int32_t handle, float x, float y);
PREVIEW_API bool PreviewWriteArcEnd(int32_t handle, float x, float y);
PREVIEW_API bool PreviewWriteArcDirect(int32_t handle, int16_t direction);
PREVIEW_API int32_t PreviewGetError(int32_t handle);
PREVIEW_API bool PreviewSetLanguage(int32_t handle, uint16_t language);
PREVIEW_API PROPSHEETPAGEA* PreviewGetSheet(int32_t handle);
PREVIEW_API PROPSHEETPAGEA* PreviewGetColorSheet(int32_t handle);
PREVIEW_API bool PreviewProperties(int32_t handle, HWND parent);
PREVIEW_API bool PreviewStoreSheets(int32_t handle);
}

// Exported under its decorated name: true when the whole pointer-sized value is a slot in use;
// else the global error becomes 103.
PREVIEW_API bool IsValidHandle(intptr_t handle);

static_assert(sizeof(bool) == 1, "the entries answer one-byte booleans");

typedef decltype(&PreviewAlloc) PreviewAllocFn;
typedef decltype(&PreviewFree) PreviewFreeFn;
typedef decltype(&PreviewOpen) PreviewOpenFn;
typedef decltype(&PreviewSetTitle) PreviewSetTitleFn;
typedef decltype(&PreviewClose) PreviewCloseFn;
typedef decltype(&UpdateWriteParams) UpdateWriteParamsFn;
typedef decltype(&UpdateTable) UpdateTableFn;
typedef decltype(&PreviewStartData) PreviewStartDataFn;
typedef decltype(&PreviewEndData) PreviewEndDataFn;
typedef decltype(&PreviewWritePoint) PreviewWritePointFn;
typedef decltype(&PreviewWriteNewPage) PreviewWriteNewPageFn;
typedef decltype(&PreviewWriteText) PreviewWriteTextFn;
typedef decltype(&PreviewWriteArcBeg) PreviewWriteArcBegFn;
typedef decltype(&PreviewWriteArcCenter) PreviewWriteArcCenterFn;
typedef decltype(&PreviewWriteArcEnd) PreviewWriteArcEndFn;
typedef decltype(&PreviewWriteArcDirect) PreviewWriteArcDirectFn;
typedef decltype(&PreviewGetError) PreviewGetErrorFn;
typedef decltype(&PreviewSetLanguage) PreviewSetLanguageFn;
typedef decltype(&PreviewGetSheet) PreviewGetSheetFn;
typedef decltype(&PreviewGetColorSheet) PreviewGetColorSheetFn;
typedef decltype(&PreviewProperties) PreviewPropertiesFn;
typedef decltype(&PreviewStoreSheets) PreviewStoreSheetsFn;
typedef decltype(&IsValidHandle) IsValidHandleFn;
// The decorated export name of IsValidHandle.
#define PREVIEW_ISVALIDHANDLE_NAME "_Z13IsValidHandlex"
