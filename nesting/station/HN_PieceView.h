// The piece view control (class "kukkus"): one piece drawn to fit the control, its outline and,
// on request, its inner lines. The View window holds one. The piece shown belongs to the caller.
#pragma once
#include <windows.h>

struct HN_NestKus;

// Messages of the control.
enum : UINT {
    PV_SHOWPIECE = WM_USER + 100,   // lParam the piece
    PV_SHOWINNER = WM_USER + 101,   // lParam 0 outline only, 1 with inner lines
    PV_NOPIECE = WM_USER + 102,     // the owner invalidates
    PV_REFIT = WM_USER + 103,       // fit again to the control's size
};

LRESULT CALLBACK PieceViewProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
// Registers "kukkus" for the module; 0 when it cannot be.
int HN_RegisterPieceView(HINSTANCE instance);
