// The piece menu of a digitizing side (class "NEWMenuDigit"): the objects digitized on the side
// as a page of "kukdigkus" cells beside the size list, under the piece-menu toolbar and, when the
// menu lies in the digitizing area, over a status bar with the title and a clock. Paged with the
// vertical scroll bar; commands of its toolbar and cells other than its own go on to the main
// window.
#pragma once
#include <windows.h>
#include <cstdint>
#include <string>

struct DGT_Session;

// Creates and places the session's menu (not shown) and keeps it as the session's menu window;
// null when it cannot be made.
HWND StartMenuDigit(DGT_Session& session);
// The procedure of "NEWMenuDigit"; the creation parameter is the session record.
LRESULT CALLBACK MenuDigitProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

namespace dgt {

enum : int {
    MD_SIZELIST = 960,
    MD_TOOLBAR = 11000,
    MD_CELLBASE = 1000,       // cell k (from 1) has id MD_CELLBASE + k
    MD_CLOSE = 489,           // "Close menu"
    MD_REALSIZE = 462,        // "Real Piece Size"
    MD_SIDE = 490,
    MD_CALIBRATION_OFF = 486, // disabled with 462 in a calibration session
};

// The grid of a menu of W x H client pixels (toolbar and status bar included) with cells of
// cellWidth x cellHeight and the size list beside them. In: the cells in use, the page and the
// first object shown; out: the grid with page and first as they become.
struct MenuGrid
{
    int32_t columns = 0, rows = 0;
    int32_t page = 1, first = 1;
};
MenuGrid MenuGridFor(int32_t W, int32_t H, int32_t cellWidth, int32_t cellHeight, int32_t toolbarHeight,
                     int32_t statusHeight, int32_t objects, bool partner, int32_t cells, int32_t page, int32_t first);
// The size list's width beside the cells: two thirds of a cell.
int32_t SizeListWidth(int32_t cellWidth);

// The paging of a scroll request (SB_*) with thumb position `thumb`, a page of `cells` cells and
// `objects` objects: first and page move, `refill` says whether the cells show other objects, and
// the scroll position moves by the returned step (already held within 0 .. maximum).
struct MenuPaging
{
    int32_t first = 1, page = 1;
    bool refill = false;
};
int32_t MenuScroll(int request, int32_t thumb, int32_t cells, int32_t objects, int32_t position, int32_t maximum,
                   MenuPaging& paging);
// The scroll bar's maximum for the objects over a page: at least 1 (a single page disables it).
int32_t MenuScrollMaximum(int32_t objects, int32_t cells);

// The menu's title: "Calibration Modes" for a calibration session, otherwise the material and
// style choice of the layout ("Material : Unknown / Style : All Styles").
std::string MenuTitle(const DGT_Session& session);

}  // namespace dgt
