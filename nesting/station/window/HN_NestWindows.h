// The window half of a nesting session: its frame and companions, toolbars and status bar, the
// vacuum window, the magnifier, the cursors and the list procedure. Reached from the session as
// s.windows->...; made on first use, freed with the session table.
#pragma once
#include <windows.h>
#include <cstdint>

class DSP_Magnify;

struct HN_NestWindows
{
    HWND pairedWindow;             // the frame hosting this session's piece menu
    DSP_Magnify* magnifier;
    HWND menuToolbar;
    HWND menuStatusBar;
    HWND toolsWindow;
    HWND toolbar;
    HWND hwnd;                     // the frame window
    HWND viewWindow;
    HWND vacuumWindow;
    uint8_t viewHidden;
    uint8_t toolsHidden;
    RECT menuToolbarRect;
    int32_t menuToolbarHeight;
    int32_t menuStatusHeight;
    HCURSOR curPiece;
    HCURSOR curCross;
    HCURSOR curCross2;
    HCURSOR curCalib;
    HCURSOR curAnest;
    HCURSOR curGroup;
    WNDPROC menuListProc;
    int32_t magnifierLastX;
    int32_t magnifierLastY;
};
