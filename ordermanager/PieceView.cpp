/*
 * Shows one piece record in a window control, scaled to the client area, and lets its owner switch
 * parts of the drawing by message. The window procedure hands messages to a per-window object,
 * which owns the view. A kPvShowPiece message stores a pointer to the record, fits the world
 * rectangle to it and invalidates the window. The later paint lends its device context to the
 * view, which maps world coordinates to the client rectangle and draws. Painting needs both the
 * pointer and the hasPiece flag; otherwise the area is left blank.
 */
#include "ordermanager/PieceView.h"
#include "common/PixelRun.h"
#include "common/ScopedWin.h"
#include "ordermanager/OwnedWindow.h"
#include <cmath>
#include <memory>
#include <new>

const char kPieceViewClassName[] = "kukkus";

CLS_PieceView::CLS_PieceView() : piece(nullptr), hasPiece(0), showInternal(0), turnMarks(0), showTextBox(0)
{
}

// The box grows by 2 percent before the aspect step, so the outline does not lie on the very edge
// of the control. DrawPiece takes its scale from m_World and m_Device together, so this runs again
// whenever the client size changes.
void CLS_PieceView::FitTo(const CLS_IOKUS& record)
{
    m_World = LRECT(record.fullBox);
    m_World.InflatePercent(2);
    KeepAspect();
}

void CLS_PieceView::DrawPiece()
{
    if (!piece || !m_hDC)
        return;
    const CLS_IOKUS& k = *piece;
    if (showTextBox) {
        sv::ScopedPen boxPen(CreatePen(PS_SOLID, 1, RGB(0, 255, 255)));
        sv::ScopedSelect select(m_hDC, boxPen.Get());
        // Only the first text whose record is 'X' gets a box; the break ends the search there.
        for (uint32_t t = 0; k.texts && t < k.textCount; ++t) {
            const CLS_OtherText& text = k.texts[t];
            if (text.GetRecord() != 'X')
                continue;
            Rectangle(text.GetPosTxt_X(), text.GetPosTxt_Y(), text.GetPosTxt_X() + text.GetBoxLength(),
                      text.GetPosTxt_Y() + text.GetBoxWidth());
            break;
        }
    }
    if (!k.outline || k.outlineCount == 0)
        return;
    // Splits the point array into the outer outline and the internal points after it. With 120
    // points and a boundary of 80, the outline is 0 to 79 and the internals are 80 to 119. A
    // boundary of zero, or one not below the count, makes all points outline and leaves the
    // internal loop nothing to do.
    const uint32_t outlineEnd = k.outlineBoundaryCount && k.outlineBoundaryCount < k.outlineCount
                                    ? k.outlineBoundaryCount
                                    : k.outlineCount;
    // The view's mapping in floating point, for the many outline points drawn without a mark.
    const double sx = m_World.right != m_World.left
                          ? double(int64_t(m_Device.right) - m_Device.left) / (double(m_World.right) - m_World.left)
                          : 0.0;
    const double sy = m_World.top != m_World.bottom
                          ? double(int64_t(m_Device.bottom) - m_Device.top) / (double(m_World.top) - m_World.bottom)
                          : 0.0;
    auto deviceX = [&](long x) { return long(m_Device.left + std::trunc((double(x) - m_World.left) * sx)); };
    // World y grows upwards and device y downwards, so the offset is taken from the bottom. With a
    // world of 0 to 100 and a device of 0 to 200, sy is 2 and y = 25 lands on 150.
    auto deviceY = [&](long y) { return long(m_Device.bottom - std::trunc((double(y) - m_World.bottom) * sy)); };
    SetPointWidth(0);
    SetPointType(0);
    sv::PixelRun run;
    run.Restart(deviceX(long(k.outline[0].x)), deviceY(long(k.outline[0].y)));
    for (uint32_t i = 1; i < outlineEnd; ++i) {
        const tagAPOINT& p = k.outline[i];
        const long x = long(p.x), y = long(p.y);
        if (turnMarks && p.atr.IsTurn() && !p.atr.IsArc()) {
            // The pending run is drawn before the marked point goes through the view's own LineTo
            // or MoveTo, and a new run then starts at this point, so the line continues from it.
            run.Draw(m_hDC);
            SetPointWidth(2);
            SetPointType(4);
            if (p.atr.IsPen())
                LineTo(x, y);
            else
                MoveTo(x, y);
            SetPointWidth(0);
            SetPointType(0);
            run.Restart(ToDeviceX(x), ToDeviceY(y));
            continue;
        }
        const long px = deviceX(x), py = deviceY(y);
        if (p.atr.IsPen()) {
            run.Add(px, py);
        } else {
            // A point with the pen up ends the run, so no line joins it to the previous point.
            run.Draw(m_hDC);
            run.Restart(px, py);
        }
    }
    // The last run has no later point to trigger its drawing.
    run.Draw(m_hDC);
    SetPointWidth(0);
    SetPointType(0);
    if (!showInternal)
        return;
    sv::ScopedPen red(CreatePen(PS_SOLID, 1, RGB(255, 0, 0)));
    sv::ScopedPen green(CreatePen(PS_SOLID, 1, RGB(0, 195, 0)));
    sv::ScopedPen axis(CreatePen(PS_DASHDOT, 1, RGB(255, 0, 255)));
    sv::ScopedPen blue(CreatePen(PS_SOLID, 1, RGB(0, 0, 255)));
    // The original pen is remembered because the scoped pens are deleted on return, and a pen must
    // not be deleted while it is still selected into a device context.
    HGDIOBJ before = GetCurrentObject(m_hDC, OBJ_PEN);
    for (uint32_t i = outlineEnd; i < k.outlineCount; ++i) {
        const tagAPOINT& p = k.outline[i];
        // The tests are in priority order: a point that is both St and drill is drawn red and gets
        // no drill mark.
        if (p.atr.IsSt()) {
            SelectObject(m_hDC, red.Get());
        } else if (p.atr.IsDrill()) {
            SelectObject(m_hDC, green.Get());
            SetPointWidth(3);
            SetPointType(3);
        } else if (p.atr.IsAxis()) {
            SelectObject(m_hDC, axis.Get());
        } else {
            SelectObject(m_hDC, blue.Get());
        }
        if (p.atr.IsPen())
            LineTo(long(p.x), long(p.y));
        else
            MoveTo(long(p.x), long(p.y));
        // Reset after each point so that a drill mark does not carry over to the next one.
        SetPointWidth(0);
        SetPointType(0);
    }
    SelectObject(m_hDC, before);
}

namespace {

void Paint(CLS_PieceView* view, HDC dc)
{
    if (!view)
        return;
    // The device context is only borrowed for this call, so it is cleared again at the end;
    // DrawPiece returns at once without one.
    view->m_hDC = dc;
    if (view->hasPiece && view->piece) {
        view->DrawPiece();
    } else {
        sv::ScopedSelect pen(dc, GetStockObject(WHITE_PEN));
        Rectangle(dc, view->m_Device.left, view->m_Device.top, view->m_Device.right, view->m_Device.bottom);
    }
    view->m_hDC = nullptr;
}

// The control's window object, made with its window by PieceViewWndProc and owned by it. The
// view lives from WM_CREATE to WM_DESTROY.
class PieceViewWindow : public OwnedWindow {
protected:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    std::unique_ptr<CLS_PieceView> m_view;
};

LRESULT PieceViewWindow::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    const HWND window = m_hWnd;
    CLS_PieceView* view = m_view.get();
    switch (msg) {
    case WM_CREATE:
        // The local view was read before this object existed and is still null here, so the new
        // one is reached through m_view.
        m_view = std::make_unique<CLS_PieceView>();
        GetClientRect(window, &m_view->m_Device);
        return 0;
    case WM_DESTROY:
        m_view.reset();
        return 0;
    case WM_SIZE:
        if (view) {
            GetClientRect(window, &view->m_Device);
            if (view->piece)
                view->FitTo(*view->piece);
        }
        break;
    case WM_PAINT: {
        sv::ScopedPaint paint(window);
        Paint(view, paint.Get());
        return 0;
    }
    case WM_PRINTCLIENT:
        // A print request erases the background only when asked to, as the caller supplies the
        // device context.
        if (lParam & PRF_ERASEBKGND) {
            RECT r;
            GetClientRect(window, &r);
            FillRect(reinterpret_cast<HDC>(wParam), &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        }
        Paint(view, reinterpret_cast<HDC>(wParam));
        return 0;
    case kPvShowPiece:
        if (view) {
            // Only the address is kept, so the record must stay valid for as long as painting or
            // resizing can read it. A null lParam blanks the control.
            view->piece = reinterpret_cast<const CLS_IOKUS*>(lParam);
            if (view->piece)
                view->FitTo(*view->piece);
            view->hasPiece = view->piece ? 1 : 0;
            InvalidateRect(window, nullptr, TRUE);
        }
        return 0;
    case kPvShowInternal:
        if (view) {
            view->showInternal = lParam ? 1 : 0;
            InvalidateRect(window, nullptr, TRUE);
        }
        return 0;
    case kPvDropPiece:
        if (view)
            view->hasPiece = 0;
        return 0;
    case kPvShowTextBox:
        if (view) {
            view->showTextBox = lParam ? 1 : 0;
            InvalidateRect(window, nullptr, TRUE);
            // Invalidating only queues the paint, so clearing the flag afterwards still takes
            // effect. The control is blank until kPvShowPiece is sent again.
            view->hasPiece = 0;
        }
        return 0;
    }
    return DefWindowProcA(window, msg, wParam, lParam);
}

}  // namespace

LRESULT CALLBACK PieceViewWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The control is made by its class name (in dialogs, by the piece information) with no
    // creation parameter: its object is made with the window.
    return OwnedWindow::MakeAtCreate<PieceViewWindow>(sv::WindowObject::Proc, window, msg, wParam, lParam);
}

// Must succeed before a window or dialog names this class. The result is 0 on failure, for
// instance when the same instance registers it twice.
ATOM RegisterPieceViewClass(HINSTANCE instance)
{
    WNDCLASSA wc{};
    // The scale depends on the client size, so any change of width or height has to repaint the
    // whole area.
    wc.style = CS_VREDRAW | CS_HREDRAW;
    wc.lpfnWndProc = PieceViewWndProc;
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = kPieceViewClassName;
    return RegisterClassA(&wc);
}
