// The window half of a nesting session: its frame and companions, toolbars and status bar, the
// vacuum window, the magnifier, the cursors and the list procedure. Reached from the session as
// s.windows->...; made on first use, freed with the session table.
#pragma once
#include <windows.h>
#include <cstdint>

class DSP_Magnify;
class HN_NestPicture;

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
    int32_t magnifierLastX;
    int32_t magnifierLastY;
    HN_NestPicture* picture;       // the frame's kept picture of the nest, made at its first paint
};

// The frame's procedure (class "TICPROCDLL"), installed by the frame itself: the windows below the
// frame reach it only through these. HN_CallFrame hands it one message as a direct call (the
// default procedure until it is installed); HN_FrameWndProc is the class's procedure, the frame's
// session window over it.
using HN_FrameProcFn = LRESULT(CALLBACK*)(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
void HN_SetFrameProc(HN_FrameProcFn proc);
LRESULT CALLBACK HN_CallFrame(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK HN_FrameWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
