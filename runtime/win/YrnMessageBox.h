// The message box of the whole system: button texts in the library's language and an
// explicit placement.
#pragma once
#include <windows.h>
#include <cstdint>
#include "common/SvExport.h"

// Placement flags of YrnMessageBox (the first group that matches decides).
#define YRNMB_CENTER_DESKTOP 0x10   // placement ignored
#define YRNMB_CENTER_WINDOW_X 0x01  // placement: window
#define YRNMB_CENTER_WINDOW_Y 0x02
#define YRNMB_CENTER_POINT_X 0x04  // placement: POINT*, centred on it
#define YRNMB_CENTER_POINT_Y 0x08
#define YRNMB_AT_POINT_X 0x20  // placement: POINT*, top-left corner there
#define YRNMB_AT_POINT_Y 0x40
#define YRNMB_SPAN_X 0x100  // placement: YrnMsgBoxPlacement*
#define YRNMB_SPAN_Y 0x200

// For YRNMB_SPAN_X/Y: x (or y) 0 centres on the window; > 0 centres in the span from it to the
// window's right (bottom) edge; < 0 in the span from the window's left (top) edge to |x|.
struct YrnMsgBoxPlacement {
    int32_t x;
    int32_t y;
    HWND window;
};

extern "C" {
// The identifier of the button that closed the box (IDOK ... IDNO), or -1 when the arguments
// are refused or the dialog fails. type: button set, icon and default button as for the system
// message box; placement: a window, a POINT* or a YrnMsgBoxPlacement* as flags say.
YRDLL_API int YrnMessageBox(HWND owner, const char* text, const char* caption, UINT type, HINSTANCE instance,
                            const void* placement, UINT flags);
}
