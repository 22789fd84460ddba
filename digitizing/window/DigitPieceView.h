// The piece preview controls of the digitizing station. "kukkus" shows one digitized object fitted
// to its client area, the outline and on request the inner lines (the info window holds one).
// "kukdigkus" is a cell of the piece menu: an object with its names below it, optionally at the
// common scale of the whole page, which reports button releases to the menu. Neither owns the
// object it shows: the layout does, and the parent clears the control before it deletes one.
#pragma once
#include "common/Points.h"
#include "digitizing/window/DGT_BoundWindow.h"
#include <windows.h>
#include <cstdint>

struct DGT_Kus;

// Messages of the controls (lParam as said).
enum : UINT {
    DPV_SHOW = WM_USER + 100,        // the DGT_Kus to show
    DPV_SETWORD = WM_USER + 101,     // kukkus: non-zero draws the inner lines; kukdigkus: the spare word
    DPV_CLEAR = WM_USER + 102,       // nothing shown (kukkus: from its next paint on)
    DPV_REFIT = WM_USER + 103,       // kukkus: fit again after a resize
    DPV_TEXTCOLOR = WM_USER + 104,   // kukdigkus: COLORREF of outline, names and the empty cell's stroke
    DPV_BACKCOLOR = WM_USER + 105,   // kukdigkus: COLORREF of the background
    DPV_COMMONSIZE = WM_USER + 106,  // kukdigkus: two int32, the page's largest object width and height
    DPV_REALSIZE = WM_USER + 107,    // kukdigkus: non-zero shows the cell at the page's common scale
};

// The classes of the module (each registration 1, or 0 when refused; a second one is refused).
int RegisterKukkusClass(HINSTANCE instance);
void UnregisterKukkusClass(HINSTANCE instance);
int RegisterKukDigKusClass(HINSTANCE instance);
void UnregisterKukDigKusClass(HINSTANCE instance);

// The classes' procedures. A control's creation parameter is the session record (kukdigkus reads
// the layout's name lists through it; kukkus does not use it).
LRESULT CALLBACK KukKus_WndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK KukDigKus_WndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

namespace dgt {

// The world rectangle shown for `world` on `device`: grown by 2 % on each side, then widened to
// the device's aspect.
LRECT FitPreview(const LRECT& world, const RECT& device);

// The text block of a cell from the metrics of the cell's font: its height (3.7 character
// heights) and the narrowest cell that holds it (15 average characters).
struct CellTextBlock
{
    int32_t height;
    int32_t minWidth;
};
CellTextBlock CellTextBlockOf(const TEXTMETRICA& metrics);

// The name of a material of the station's material table; empty for an index the table does not
// hold, or without a table.
const char* CellMaterialName(int32_t index);

}  // namespace dgt
