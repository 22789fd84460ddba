// The nesting station as the operator first sees it and the first reach of the hand into it: the
// frame shown with its piece menu and its Tools window, a piece taken from a cell of the menu.
#pragma once
#include "nesting/station/model/HN_HandState.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/window/HN_NestWindows.h"
#include "nesting/station/window/HN_PieceMenu.h"
#include "nesting/tests/StationClicks.h"
#include <windows.h>

namespace stationtest {

// The station's frame, its piece menu and its Tools window are there, the frame and the Tools
// window shown.
inline bool StationInSight(const HN_NestSession* s)
{
    return s && s->windows->hwnd && IsWindowVisible(s->windows->hwnd) && s->pieceMenu->menuWindow &&
           s->windows->toolsWindow && IsWindowVisible(s->windows->toolsWindow);
}

// A real click on the piece menu's cell (1 first); false while the menu has no such cell.
inline bool ClickMenuCell(const HN_NestSession* s, int cell)
{
    const HWND c = GetDlgItem(s->pieceMenu->menuWindow, MENU_CELL_BASE + cell);
    if (!c)
        return false;
    ClickMiddle(c);
    return true;
}

}  // namespace stationtest
