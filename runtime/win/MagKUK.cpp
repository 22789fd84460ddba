/*
 * Maps a world rectangle, its y axis growing upwards, onto a window's client pixels and runs the
 * child window that shows it. MagKUK holds the mapping: Fit matches the world rectangle to the
 * device rectangle through one scale, in world units per pixel. MagKUKUC adds the window:
 * WindowProc finds the object in the window's user data and hands messages to Handle, which paints
 * and reports the mouse through the owner's two callbacks. A successful Zoom changes the scale or
 * the world rectangle, refits, updates the scroll bars and repaints.
 */
#include "MagKUK.h"
#include "runtime/Log.h"
#include "common/ModulePath.h"
#include <windowsx.h>
#include <algorithm>
#include <cmath>

// ---- MagKUK -------------------------------------------------------------------------------------

MagKUK::MagKUK() : m_world(), m_scale(0.0), m_device(), m_pointType(1), m_pointHalf(3), m_savedDC(0) {}

MagKUK::~MagKUK() {}

// Gives the world rectangle the proportions of the device rectangle, so that one scale serves both
// axes.
void MagKUK::Fit(bool centre)
{
    int dW = std::max<int>(1, m_device.right - m_device.left);
    int dH = std::max<int>(1, m_device.bottom - m_device.top);
    double wW = std::fabs(static_cast<double>(m_world.right) - m_world.left);
    double wH = std::fabs(static_cast<double>(m_world.top) - m_world.bottom);
    // A positive scale is kept, so a resize shows more or less of the world at the same
    // magnification. Zero asks for a new one, the larger ratio, so that the rectangle fits in both
    // directions.
    if (m_scale <= 0.0)
        m_scale = std::max(wW / dW, wH / dH);
    // An empty world rectangle gives 0 here; 1.0 keeps the divisions in WorldToDevX and
    // WorldToDevY valid.
    if (m_scale <= 0.0)
        m_scale = 1.0;
    // A world of 1000 by 500 on 200 by 200 pixels gives max(5, 2.5) = 5, so the world rectangle
    // becomes 1000 by 1000.
    int32_t w = static_cast<int32_t>(dW * m_scale);
    int32_t h = static_cast<int32_t>(dH * m_scale);
    if (centre) {
        tagLPOINT c = m_world.Center();
        m_world.left = c.x - w / 2;
        m_world.bottom = c.y - h / 2;
        m_world.right = m_world.left + w;
        m_world.top = m_world.bottom + h;
    } else {
        // The top-left corner stays put and the right and bottom edges move.
        m_world.right = m_world.left + w;
        m_world.bottom = m_world.top - h;
    }
}

void MagKUK::SetDeviceRect(int left, int top, int right, int bottom, int centre)
{
    SetRect(&m_device, left, top, right, bottom);
    Fit(centre != 0);
}

void MagKUK::SetWorldRect(LRECT rect)
{
    // Clearing the scale makes Fit derive it from the new rectangle instead of keeping the old
    // magnification.
    m_world = rect;
    m_scale = 0.0;
    Fit(false);
}

int MagKUK::DevToWorldX(int x) const { return m_world.left + static_cast<int>((x - m_device.left) * m_scale); }
// Device y grows downwards and world y upwards, hence the subtraction from the top edge.
int MagKUK::DevToWorldY(int y) const { return m_world.top - static_cast<int>((y - m_device.top) * m_scale); }
int MagKUK::WorldToDevX(int x) const
{
    return m_device.left + static_cast<int>((static_cast<double>(x) - m_world.left) / m_scale);
}
int MagKUK::WorldToDevY(int y) const
{
    return m_device.top + static_cast<int>((static_cast<double>(m_world.top) - y) / m_scale);
}

void MagKUK::PrepareDC(HDC dc)
{
    // Only one saved state is remembered, so each PrepareDC needs its RestoreDC before the next
    // PrepareDC.
    m_savedDC = SaveDC(dc);
    // The mode comes first: GDI ignores extents set under a fixed mapping mode such as MM_TEXT.
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowOrgEx(dc, m_world.left, m_world.top, nullptr);
    // The negative height turns the y axis upwards. The minimum of 1 avoids a zero extent, which
    // GDI rejects.
    SetWindowExtEx(dc, std::max(1, m_world.right - m_world.left), -std::max(1, m_world.top - m_world.bottom), nullptr);
    SetViewportOrgEx(dc, m_device.left, m_device.top, nullptr);
    SetViewportExtEx(dc, std::max<int>(1, m_device.right - m_device.left),
                     std::max<int>(1, m_device.bottom - m_device.top), nullptr);
}

void MagKUK::RestoreDC(HDC dc)
{
    if (m_savedDC != 0)
        ::RestoreDC(dc, m_savedDC);
    m_savedDC = 0;
}

void MagKUK::SetPointStyle(int type, int halfSize)
{
    m_pointType = type;
    m_pointHalf = halfSize;
}

void MagKUK::DrawPointMark(HDC dc, int x, int y)
{
    // The mark is sized in pixels whatever the mapping: drawn in device units.
    POINT p = {x, y};
    // The point must be converted while the world mapping is still selected; after the switch to
    // MM_TEXT it would count as pixels.
    LPtoDP(dc, &p, 1);
    int saved = SaveDC(dc);
    SetMapMode(dc, MM_TEXT);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    int s = m_pointHalf;
    switch (m_pointType) {
    case 1:
    case 2: {
        // The null brush leaves the inside of the mark unpainted, so the drawing shows through.
        HGDIOBJ previous = SelectObject(dc, GetStockObject(NULL_BRUSH));
        // GDI leaves out the right and bottom edges, hence the + 1: a half size of 3 gives a mark
        // 7 pixels wide, centred on the point. LineTo omits its end point too.
        if (m_pointType == 1)
            Rectangle(dc, p.x - s, p.y - s, p.x + s + 1, p.y + s + 1);
        else
            Ellipse(dc, p.x - s, p.y - s, p.x + s + 1, p.y + s + 1);
        SelectObject(dc, previous);
        break;
    }
    case 3:
        MoveToEx(dc, p.x - s, p.y, nullptr);
        LineTo(dc, p.x + s + 1, p.y);
        MoveToEx(dc, p.x, p.y - s, nullptr);
        LineTo(dc, p.x, p.y + s + 1);
        break;
    case 4:
        MoveToEx(dc, p.x - s, p.y - s, nullptr);
        LineTo(dc, p.x + s + 1, p.y + s + 1);
        MoveToEx(dc, p.x + s, p.y - s, nullptr);
        LineTo(dc, p.x - s - 1, p.y + s + 1);
        break;
    default:
        break;
    }
    ::RestoreDC(dc, saved);
}

// ---- MagKUKUC -----------------------------------------------------------------------------------

MagKUKUC::MagKUKUC(MagPaintCallback paint, MagMouseCallback mouse, LONG_PTR owner)
    : m_window(nullptr),
      m_paint(paint),
      m_mouse(mouse),
      m_owner(owner),
      m_zoomCursor(LoadCursorA(GetOwnModule(), "KUKUCZoomCursor")),
      m_screenFactor(1.0),
      m_style(0),
      m_extent(),
      m_marginX(0),
      m_marginY(0),
      m_zoomDragging(false),
      m_zoomStart()
{
    HDC screen = GetDC(nullptr);
    if (screen != nullptr) {
        int res = GetDeviceCaps(screen, HORZRES);
        // Millimetres per pixel times 39.37 gives thousandths of an inch per pixel: 508 mm over
        // 1920 pixels is about 10.42. Without a usable screen context the factor stays 1.0.
        if (res > 0)
            m_screenFactor = static_cast<double>(GetDeviceCaps(screen, HORZSIZE)) / res * 39.37007874016;
        ReleaseDC(nullptr, screen);
    }
}

MagKUKUC::~MagKUKUC()
{
    if (m_window != nullptr) {
        // The window may outlive the object; with its user data cleared, WindowProc falls back to
        // default handling.
        SetWindowLongPtrA(m_window, GWLP_USERDATA, 0);
        m_window = nullptr;
    }
}

void MagKUKUC::SetDeviceRect(int left, int top, int right, int bottom, int centre)
{
    MagKUK::SetDeviceRect(left, top, right, bottom, centre);
    UpdateScrollBars();
}

int MagKUKUC::OnMouse(MagnifyNS* record)
{
    // While a zoom drag runs, the owner gets bit 0 in value and a pointer to the view's own start
    // point, which is valid only as long as the view.
    if (m_zoomDragging) {
        record->value |= 1;
        record->pointer = &m_zoomStart;
    }
    return m_mouse != nullptr ? m_mouse(record) : 0;
}

HCURSOR MagKUKUC::GetModeCursor(int, int) { return m_zoomCursor; }
void MagKUKUC::PrePaint(HDC) {}
void MagKUKUC::PostPaint(HDC) {}
int MagKUKUC::OnKeyDown(WPARAM, LPARAM) { return 0; }

void MagKUKUC::OnCancelMode()
{
    m_zoomDragging = false;
    // Capture is released only if this window holds it, so another window's capture is left alone.
    if (GetCapture() == m_window)
        ReleaseCapture();
}

void MagKUKUC::OnScrolled() {}

void MagKUKUC::SetExtent(int left, int top, int right, int bottom, int marginX, int marginY, WORD)
{
    m_extent.Set(left, top, right, bottom);
    m_marginX = marginX;
    m_marginY = marginY;
    Zoom(1, 0);
}

// Returns 1 when the view changed. An unknown command or a refused argument returns 0 and leaves
// the view as it was.
int MagKUKUC::Zoom(int command, LONG_PTR argument)
{
    switch (command) {
    case 1:
        // The margins widen the extent on all four sides; the top adds and the bottom subtracts
        // because y grows upwards.
        m_world.Set(m_extent.left - m_marginX, m_extent.top + m_marginY, m_extent.right + m_marginX,
                    m_extent.bottom - m_marginY);
        m_scale = 0.0;
        Fit(true);
        break;
    case 5: {
        // Percent of true size on the screen (world units are thousandths of an inch).
        if (argument <= 0)
            return 0;
        // With a factor of 10.42, 100 percent gives 10.42 units per pixel and 200 percent gives
        // 5.21, twice as large. Fit keeps this positive scale.
        m_scale = m_screenFactor * 100.0 / static_cast<double>(argument);
        Fit(false);
        break;
    }
    case 6: {
        // Here the argument is the address of a world rectangle, which is copied below.
        const LRECT* r = reinterpret_cast<const LRECT*>(argument);
        if (r == nullptr)
            return 0;
        double w = std::fabs(static_cast<double>(r->right) - r->left);
        double h = std::fabs(static_cast<double>(r->top) - r->bottom);
        double ew = std::fabs(static_cast<double>(m_extent.right) - m_extent.left);
        double eh = std::fabs(static_cast<double>(m_extent.top) - m_extent.bottom);
        // Refuses rectangles too small or too large to be useful: for an extent of 1000 by 800 the
        // width must be over 50 and at most 5000, the height over 30 and at most 4000.
        if (w <= 50 || h <= 30 || w > 5 * ew || h > 5 * eh)
            return 0;
        m_world = *r;
        m_scale = 0.0;
        Fit(true);
        break;
    }
    default:
        return 0;
    }
    UpdateScrollBars();
    InvalidateWorldRect(nullptr, TRUE);
    return 1;
}

void MagKUKUC::InvalidateWorldRect(const LRECT* rect, BOOL erase)
{
    if (m_window == nullptr)
        return;
    if (rect == nullptr) {
        InvalidateRect(m_window, nullptr, erase);
        return;
    }
    RECT r = {WorldToDevX(rect->left), WorldToDevY(rect->top), WorldToDevX(rect->right), WorldToDevY(rect->bottom)};
    // The corners may come in either order, but InvalidateRect needs left before right and top
    // before bottom.
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    // Two spare pixels cover what the conversion to whole pixels cuts off.
    InflateRect(&r, 2, 2);
    InvalidateRect(m_window, &r, erase);
}

LRESULT MagKUKUC::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The range takes in moves and the left, right and middle buttons; wheel messages lie above it
    // and get default handling.
    if (message >= WM_MOUSEMOVE && message <= WM_MBUTTONDBLCLK) {
        if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN)
            SetFocus(m_window);
        // The signed macros matter: under capture, a point left of or above the client area has
        // negative coordinates.
        int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
        MagnifyNS record = {};
        record.code = static_cast<int32_t>(message);
        record.pointX = DevToWorldX(x);
        record.pointY = DevToWorldY(y);
        record.deviceX = x;
        record.deviceY = y;
        record.keyState = wParam;
        record.userValue = m_owner;
        OnMouse(&record);
        if (message == WM_MOUSEMOVE) {
            HCURSOR cursor = GetModeCursor(record.pointX, record.pointY);
            SetCursor(cursor != nullptr ? cursor : LoadCursorA(nullptr, IDC_CROSS));
        }
        return 0;
    }
    switch (message) {
    case WM_SIZE:
        // A minimized window reports a size of 0 by 0, which would shrink the world rectangle to
        // almost nothing.
        if (wParam != SIZE_MINIMIZED) {
            SetDeviceRect(0, 0, LOWORD(lParam), HIWORD(lParam), 1);
            InvalidateRect(m_window, nullptr, TRUE);
        }
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(m_window, &ps);
        if (dc != nullptr) {
            PrepareDC(dc);
            PrePaint(dc);
            // The update rectangle is in client pixels, although the context is already mapped to
            // world units.
            if (m_paint != nullptr)
                m_paint(dc, ps.rcPaint, 0, m_owner);
            PostPaint(dc);
            RestoreDC(dc);
        }
        EndPaint(m_window, &ps);
        return 0;
    }
    case WM_PRINTCLIENT: {
        // Drawn into the caller's context (captures, printing) the same way as on screen.
        HDC dc = reinterpret_cast<HDC>(wParam);
        RECT all;
        GetClientRect(m_window, &all);
        // Filled before PrepareDC, because the client rectangle is in pixels and would be misread
        // under the world mapping.
        FillRect(dc, &all, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
        PrepareDC(dc);
        PrePaint(dc);
        if (m_paint != nullptr)
            m_paint(dc, all, 0, m_owner);
        PostPaint(dc);
        RestoreDC(dc);
        return 0;
    }
    case WM_KEYDOWN:
        // A key that OnKeyDown declines goes to the parent, but only when style bit 2 is set.
        if (!OnKeyDown(wParam, lParam) && (m_style & 2) != 0)
            return SendMessageA(GetParent(m_window), message, wParam, lParam);
        return 0;
    case WM_CANCELMODE:
        // Breaks rather than returns, so that DefWindowProc also ends its own modes, such as
        // scroll bar tracking.
        OnCancelMode();
        break;
    default:
        break;
    }
    return DefWindowProcA(m_window, message, wParam, lParam);
}

LRESULT CALLBACK MagKUKUC::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    try {
        if (message == WM_NCCREATE) {
            const CREATESTRUCTA* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
            // The creator must pass the MagKUKUC pointer as the last argument of CreateWindowEx.
            // Messages that arrive before this one find no object and get default handling.
            MagKUKUC* view = static_cast<MagKUKUC*>(cs->lpCreateParams);
            SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view));
            if (view != nullptr)
                view->m_window = window;
        }
        MagKUKUC* view = reinterpret_cast<MagKUKUC*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        // The last message of the window: both links are cut so that neither side uses the other
        // afterwards. The object itself is not deleted here.
        if (message == WM_NCDESTROY) {
            SetWindowLongPtrA(window, GWLP_USERDATA, 0);
            if (view != nullptr)
                view->m_window = nullptr;
            return DefWindowProcA(window, message, wParam, lParam);
        }
        if (view == nullptr)
            return DefWindowProcA(window, message, wParam, lParam);
        return view->Handle(message, wParam, lParam);
    } catch (...) {
        // An exception must not travel through the system's message dispatch, so it ends here.
        log_error("magnifier view: unexpected failure in message %u\n", message);
        return 0;
    }
}
