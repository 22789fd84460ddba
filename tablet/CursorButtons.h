// The functions of the tablet cursor's buttons, as the setting "CursorButtonsFc" assigns them.
#pragma once
#include "common/SvExport.h"
#include <windows.h>
#include <cstdint>

typedef bool (*CursorHandler)(HWND window, int32_t x, int32_t y, int button);

struct CursorFunction
{
    int32_t code;
    CursorHandler handler;
};

// The function table, ending with a row of code 0 and no handler.
DIGITISE_API const CursorFunction* CursorFunctions();
// Runs the function of an accepted press; true when it acted (the press time is then kept).
DIGITISE_API bool CursorButtonDispatch(HWND window, int32_t x, int32_t y, int button);
