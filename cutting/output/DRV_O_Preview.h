// The eighteen entries of the Preview library that the output channel binds by name.
#pragma once

#include <windows.h>

#include <cstdint>

struct DRV_O_PreviewApi
{
    bool(__cdecl* PreviewSetLanguage)(int32_t handle, uint16_t language);
    int32_t(__cdecl* PreviewAlloc)(const char* company, const char* product, float, float, float, float);
    bool(__cdecl* PreviewOpen)(int32_t handle, HWND owner, uint8_t modal, uint32_t flag, uint8_t writeMode,
                               float writeScale);
    bool(__cdecl* PreviewStartData)(int32_t handle);
    bool(__cdecl* PreviewSetTitle)(int32_t handle, const char* title);
    bool(__cdecl* PreviewWritePoint)(int32_t handle, float x, float y, uint8_t penDown, int32_t pen);
    bool(__cdecl* PreviewEndData)(int32_t handle);
    bool(__cdecl* PreviewClose)(int32_t handle);
    void*(__cdecl* PreviewGetSheet)(int32_t handle);
    bool(__cdecl* PreviewStoreSheets)(int32_t handle);
    void*(__cdecl* PreviewGetColorSheet)(int32_t handle);
    bool(__cdecl* PreviewWriteNewPage)(int32_t handle);
    bool(__cdecl* PreviewWriteArcBeg)(int32_t handle, float x, float y, uint8_t flag, int32_t pen);
    bool(__cdecl* PreviewWriteArcEnd)(int32_t handle, float x, float y);
    bool(__cdecl* PreviewWriteArcCenter)(int32_t handle, float x, float y);
    bool(__cdecl* PreviewWriteArcDirect)(int32_t handle, int16_t direction);
    bool(__cdecl* UpdateWriteParams)(int32_t handle, int32_t writeMode, float writeScale);
    bool(__cdecl* UpdateTable)(int32_t handle, float, float, float, float);
};

// Loads "Preview.DLL" from the program's folder and binds all eighteen entries; when one is
// missing the library is freed and the result is null (the channel then has no preview).
HMODULE DRV_O_BindPreview(DRV_O_PreviewApi& api);
// As above from a full path (tests load a double from a folder of its own).
HMODULE DRV_O_BindPreviewFrom(const char* path, DRV_O_PreviewApi& api);
