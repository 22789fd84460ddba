// What the piece, size and width panes share: the current order's counts, the language texts,
// the die-break brushes and painting into a caller's device context.
#pragma once
#include "ordermanager/OM_App.h"
#include "common/CLS_Language.h"
#include <windows.h>
#include <string>

namespace panes {

inline CLS_Order* Order()
{
    return App().currentOrder;
}

// The current order has unsaved changes.
inline void MarkChanged()
{
    SetOrderFlag(Order(), 3);
}

inline int SizeCount()
{
    CLS_Order* o = Order();
    return o && o->sizes ? int(o->sizes->GetCount()) : 0;
}

inline int WidthCount()
{
    CLS_Order* o = Order();
    return o && o->widths ? int(o->widths->GetCount()) : 0;
}

// One set of die-break brushes for every pane and dialog.
CLS_DieBreakBrushes& Brushes();

// WM_PRINTCLIENT: the background when asked for, then the pane's own drawing into that context.
template <class PaintFn> LRESULT PrintClient(HWND pane, WPARAM wParam, LPARAM lParam, PaintFn paint)
{
    HDC dc = reinterpret_cast<HDC>(wParam);
    if (lParam & PRF_ERASEBKGND) {
        RECT r;
        GetClientRect(pane, &r);
        FillRect(dc, &r, reinterpret_cast<HBRUSH>(GetClassLongPtrA(pane, GCLP_HBRBACKGROUND)));
    }
    paint(pane, dc);
    return 0;
}

// The keys the panes swallow (they have no keyboard commands).
inline bool IsNavigationKey(WPARAM key)
{
    switch (key) {
    case VK_ESCAPE: case VK_PRIOR: case VK_NEXT: case VK_END: case VK_HOME:
    case VK_LEFT: case VK_UP: case VK_RIGHT: case VK_DOWN: case VK_INSERT: case VK_DELETE:
        return true;
    }
    return false;
}

}  // namespace panes
