// The piece view control (class "kukkus"): one piece drawn to fit the control, its outline and,
// on request, its inner lines; the View window holds one. The piece cell (class "kukilckus"):
// one cell of a piece menu, a layout piece with its name, style, type and counts, which reports
// button releases to the menu. The pieces shown belong to the caller.
#pragma once
#include <windows.h>
#include "common/Points.h"
#include <cstdint>

struct HN_NestKus;

// Messages of the control.
enum : UINT {
    PV_SHOWPIECE = WM_USER + 100,   // lParam the piece
    PV_SHOWINNER = WM_USER + 101,   // lParam 0 outline only, 1 with inner lines
    PV_NOPIECE = WM_USER + 102,     // the owner invalidates
    PV_REFIT = WM_USER + 103,       // fit again to the control's size (piece view only)
    PV_LINECOLOR = WM_USER + 104,   // cell: lParam the colour of outline and texts
    PV_BACKCOLOR = WM_USER + 105,   // cell: lParam the background colour
    PV_PAGESIZE = WM_USER + 106,    // cell: lParam two int32, the page's largest piece width and height
    PV_REALSIZE = WM_USER + 107,    // cell: lParam non-zero draws every cell of the page at one scale
};

struct HN_NestKus;

// The common-size frame of a cell: the piece box widened on each side by the difference to the
// page's largest piece (W x H), at most 1.3 times the piece's own size; y up.
LRECT HN_CellFrame(const FRECT& box, int32_t W, int32_t H);

LRESULT CALLBACK PieceViewProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK PieceCellProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
// Registers "kukkus" and "kukilckus" for the module; 0 when either cannot be.
int HN_RegisterPieceView(HINSTANCE instance);
