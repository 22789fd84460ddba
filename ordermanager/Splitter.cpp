/*
 * Lets the user resize two stacked windows by dragging the bar between them. A button press
 * captures the mouse and records the drag in one shared state, mouse moves or arrow keys shift a
 * tracking line drawn on the screen, and the windows themselves move only when the drag ends by
 * release or Enter. The parent is then told by WM_NOTIFY; Escape ends the drag without moving
 * anything. The window class must be registered before a bar is created.
 */
#include "ordermanager/Splitter.h"
#include "common/ScopedWin.h"
#include "ordermanager/OwnedWindow.h"
#include <memory>

const char kSplitterClassName[] = "SizingWinHorizClass";

namespace {

// One drag at a time, for the whole program.
struct DragState {
    bool dragging = false;
    // Both points are in screen coordinates. The current one is kept as the mouse gave it, and
    // limits are applied only when an offset is used.
    POINT start{};
    POINT current{};
    LONG upperTop = 0;
    LONG lowerBottom = 0;
    HWND focusBefore = nullptr;
} g_drag;

// A bar: the two windows it separates, a copy of its creator's pair, from WM_CREATE to
// WM_DESTROY. Once its window is made the window owns it.
class SplitterBar : public OwnedWindow {
public:
    explicit SplitterBar(const SplitterPair& pair) : pair_(pair) {}
    SplitterPair* Pair() { return live_ ? &pair_ : nullptr; }

protected:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    SplitterPair pair_;
    bool live_ = false;
};

// Null for a window that is not a splitter bar, and also for a bar before WM_CREATE or after
// WM_DESTROY.
SplitterPair* PairOf(HWND bar)
{
    auto* object = dynamic_cast<SplitterBar*>(sv::WindowObject::FromHandle(bar));
    return object ? object->Pair() : nullptr;
}

// DrawFocusRect inverts pixels, so a second call with the same offset erases the line. Each drawn
// line therefore needs one matching call before the offset or the bar's position changes.
void DrawTrackingLine(HWND bar, LONG offset)
{
    RECT r;
    GetWindowRect(bar, &r);
    RECT line{r.left, r.top + offset, r.right, r.top + offset + 2};
    sv::ScopedGetDC dc(nullptr);
    DrawFocusRect(dc.Get(), &line);
}

// Keeps the bar between the top of the upper window and the bottom of the lower one. With the bar
// at 300 to 306 and limits 100 and 500, an offset of 250 becomes 194 and one of -250 becomes -200.
// The upper limit is applied last and wins if both cannot hold.
LONG Clamped(HWND bar, LONG offset)
{
    RECT r;
    GetWindowRect(bar, &r);
    if (r.bottom + offset > g_drag.lowerBottom)
        offset = g_drag.lowerBottom - r.bottom;
    if (r.top + offset < g_drag.upperTop)
        offset = g_drag.upperTop - r.top;
    return offset;
}

LONG Offset()
{
    return g_drag.current.y - g_drag.start.y;
}

// The point of a mouse message in screen coordinates.
POINT ScreenPoint(HWND bar, LPARAM lParam)
{
    // The casts to short keep the sign: with the mouse captured, a point 5 pixels above the bar
    // arrives as 65531 and must become -5.
    POINT pt{short(LOWORD(lParam)), short(HIWORD(lParam))};
    ClientToScreen(bar, &pt);
    return pt;
}

void StartDrag(HWND bar, POINT at)
{
    SplitterPair* pair = PairOf(bar);
    if (!pair)
        return;
    // The bar takes the focus so that the arrow keys, Enter and Escape reach it during the drag.
    g_drag.focusBefore = SetFocus(bar);
    SetCapture(bar);
    if (GetCapture() != bar) {
        SetCapture(bar);
        if (GetCapture() != bar)
            return;
    }
    g_drag.dragging = true;
    g_drag.start = at;
    g_drag.current = g_drag.start;
    DrawTrackingLine(bar, 0);
    RECT upper, lower;
    GetWindowRect(pair->upper, &upper);
    GetWindowRect(pair->lower, &lower);
    g_drag.upperTop = upper.top;
    g_drag.lowerBottom = lower.bottom;
}

void MoveDrag(HWND bar, POINT at)
{
    // The old line is erased before the current point changes, since its place is worked out from
    // that point.
    DrawTrackingLine(bar, Clamped(bar, Offset()));
    g_drag.current = at;
    DrawTrackingLine(bar, Clamped(bar, Offset()));
}

void MoveInParent(HWND window, HWND parent, LONG dy, LONG dh)
{
    RECT r;
    GetWindowRect(window, &r);
    // MoveWindow expects a child's position in its parent's client coordinates, while
    // GetWindowRect gives screen coordinates.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    MoveWindow(window, r.left, r.top + dy, r.right - r.left, r.bottom - r.top + dh, TRUE);
}

void EndDrag(HWND bar, POINT at)
{
    SetFocus(g_drag.focusBefore);
    g_drag.dragging = false;
    ReleaseCapture();
    // This erases the last line, so it must come before the new point is stored and before the bar
    // moves.
    DrawTrackingLine(bar, Clamped(bar, Offset()));
    g_drag.current = at;
    const LONG offset = Clamped(bar, Offset());
    SplitterPair* pair = PairOf(bar);
    if (offset == 0 || !pair)
        return;
    HWND parent = GetParent(bar);
    // With an offset of 40 the upper window grows by 40, and the lower one starts 40 further down
    // and loses 40 in height, so its bottom edge stays.
    MoveInParent(pair->upper, parent, 0, offset);
    MoveInParent(pair->lower, parent, offset, -offset);
    MoveInParent(bar, parent, offset, 0);
    NMHDR note{bar, UINT_PTR(GetDlgCtrlID(bar)), UINT(kSplitterMoved)};
    // Sent after all three windows have moved, so the parent finds the new layout; the call
    // returns only when it is handled, so the local note lives long enough.
    SendMessageA(parent, WM_NOTIFY, WPARAM(note.idFrom), reinterpret_cast<LPARAM>(&note));
}

void CancelDrag(HWND bar)
{
    ReleaseCapture();
    DrawTrackingLine(bar, Clamped(bar, Offset()));
    g_drag.dragging = false;
}

LRESULT SplitterBar::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    HWND bar = m_hWnd;
    switch (msg) {
    case WM_CREATE:
        live_ = true;
        return 0;
    case WM_DESTROY:
        live_ = false;
        return 0;
    case WM_PAINT: {
        sv::ScopedPaint paint(bar);
        const RECT& p = paint.Info().rcPaint;
        RECT area{0, 0, p.right, p.bottom};
        FillRect(paint.Get(), &area, GetSysColorBrush(COLOR_BTNFACE));
        return 0;
    }
    case WM_LBUTTONDOWN:
        StartDrag(bar, ScreenPoint(bar, lParam));
        return 0;
    case WM_MOUSEMOVE:
        if (g_drag.dragging)
            MoveDrag(bar, ScreenPoint(bar, lParam));
        return 0;
    case WM_LBUTTONUP:
        if (g_drag.dragging)
            EndDrag(bar, ScreenPoint(bar, lParam));
        return 0;
    case WM_KEYDOWN:
        if (!g_drag.dragging)
            break;
        if (wParam == VK_RETURN) {
            EndDrag(bar, g_drag.current);
        } else if (wParam == VK_ESCAPE) {
            CancelDrag(bar);
        } else if (wParam == VK_UP || wParam == VK_DOWN) {
            // The cursor moves by one pixel and the drag follows it.
            POINT pt = g_drag.current;
            pt.y += wParam == VK_UP ? -1 : 1;
            SetCursorPos(pt.x, pt.y);
            MoveDrag(bar, pt);
        }
        return 0;
    }
    return Default(msg, wParam, lParam);
}

}  // namespace

ATOM RegisterSplitterClass(HINSTANCE instance)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = sv::WindowObject::Proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(instance, "SizWinCursorH");
    if (!wc.hCursor)
        wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_SIZENS));
    // The hollow brush leaves the background unpainted; WM_PAINT fills the bar itself.
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(HOLLOW_BRUSH));
    wc.lpszClassName = kSplitterClassName;
    return RegisterClassA(&wc);
}

// The bar keeps its own copy of the pair, so later changes to the caller's structure do not reach
// it. The id takes the menu argument, as for any child window, and comes back in the notification.
HWND CreateSplitterBar(HWND parent, int id, const SplitterPair& pair, int x, int y, int width, int height,
                       HINSTANCE instance)
{
    return OwnedWindow::CreateOwned(std::make_unique<SplitterBar>(pair), 0, kSplitterClassName, "", WS_CHILD | WS_VISIBLE,
                               x, y, width, height, parent, reinterpret_cast<HMENU>(INT_PTR(id)), instance);
}
