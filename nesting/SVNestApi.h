// The exports of SVNest, bound by name with GetProcAddress (no decoration).
#pragma once
#include <windows.h>
#include <cstdint>
#include "common/SvExport.h"
#include "nesting/station/HN_NestInput.h"

extern "C" {
// One nesting request; 1 when the block's status ends 0. The order manager passes "-1".
SVNEST_API int32_t HandNest(HN_NESTINPUT* block, const char* text);
// The same after a crash: the run reloads the crash-recovery nest.
SVNEST_API int32_t LoadCrashCut(HN_NESTINPUT* block, const char* text);
// Printing is not implemented: says so in a message box.
SVNEST_API void Print(void);
}

typedef int32_t (*HandNestFn)(HN_NESTINPUT*, const char*);
typedef void (*PrintFn)(void);
