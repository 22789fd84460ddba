// The exports of SVNest, bound by name with GetProcAddress (no decoration).
#pragma once
#include <windows.h>
#include <cstdint>
#include "common/SvExport.h"
#include "nesting/station/model/HN_NestHeader.h"
#include "nesting/station/model/HN_NestInput.h"

class CLS_String;

extern "C" {
// One nesting request; 1 when the block's status ends 0. The order manager passes "-1".
SVNEST_API int32_t HandNest(HN_NESTINPUT* block, const char* text);
// The same after a crash: the run reloads the crash-recovery nest.
SVNEST_API int32_t LoadCrashCut(HN_NESTINPUT* block, const char* text);
// 1 when a crash-recovery nest file of either cutting table is there.
SVNEST_API int32_t IsCrashCut(void);
// The crash-recovery file's path into buffer (at most size bytes with the NUL): the left table's
// when it is there, else the right table's; the buffer.
SVNEST_API char* GetCrashCutName(char* buffer, int32_t size);
// A stored nest put into the active nesting window (its partner's for a nest of the other table).
SVNEST_API void LoadNest(HN_NESTHEADER* header);
// The cutter's material names: at most capacity of them into names (one CLS_String each), the
// number written; -1 when the cutting device cannot be used. The first argument is not used.
SVNEST_API int32_t GetMaterialTable(void* unused, CLS_String** names, int32_t capacity);
// The nesting options sheet outside a nesting run, owned by parent.
SVNEST_API void Properties(HWND parent, uint16_t languageId, uint32_t optionsMode);
// Printing is not implemented: says so in a message box.
SVNEST_API void Print(void);
}

typedef int32_t (*HandNestFn)(HN_NESTINPUT*, const char*);
typedef void (*PrintFn)(void);
typedef int32_t (*IsCrashCutFn)(void);
typedef char* (*GetCrashCutNameFn)(char*, int32_t);
typedef void (*LoadNestFn)(HN_NESTHEADER*);
typedef void (*PropertiesFn)(HWND, uint16_t, uint32_t);
typedef int32_t (*GetMaterialTableFn)(void*, CLS_String**, int32_t);
