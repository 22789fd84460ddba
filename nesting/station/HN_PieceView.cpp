/*
 * Implements a window control that draws one nested piece scaled to its client area. Each window
 * owns a view object, made on WM_CREATE, kept in the window's extra bytes and deleted on
 * WM_DESTROY. The owner's messages set the piece, the inner lines or the fit, and WM_PAINT draws
 * from that state. The piece is kept as a pointer and not copied, so the caller must keep it alive
 * while it is shown.
 */
#include "HN_PieceView.h"
#include "HN_NestKus.h"
#include "common/CLS_Kuk.h"
#include "common/ScopedWin.h"
#include "common/WinProc.h"

#include <algorithm>

namespace {

struct KukKusView : CLS_Kuk {
    const HN_NestKus* piece = nullptr;
    int32_t hasPiece = 0;
    int32_t showInner = 0;
};

// Gives null before WM_CREATE and after WM_DESTROY, as windows get messages outside that span too;
// hence the null tests in the handlers.
KukKusView* ViewOf(HWND window)
{
    return reinterpret_cast<KukKusView*>(GetWindowLongPtrA(window, 0));
}

// The piece's box grown by 2 % and widened to the control's aspect.
void Fit(KukKusView& v)
{
    // Needs a piece, which both callers have checked. The box is cut to whole units, then grown
    // before the aspect is adjusted.
    const FRECT& b = v.piece->box;
    v.m_World = LRECT(int32_t(b.left), int32_t(b.top), int32_t(b.right), int32_t(b.bottom));
    v.m_World.InflatePercent(2);
    v.KeepAspect();
}

void Draw(HWND window, KukKusView& v)
{
    sv::ScopedPaint paint(window);
    HDC dc = paint.Get();
    v.m_hDC = dc;
    // Declared after the paint object, so it runs before painting ends and the view never keeps a
    // device context that is no longer valid.
    auto clear = sv::MakeScopeExit([&v] { v.m_hDC = nullptr; });
    if (!v.hasPiece || !v.piece || !v.piece->points) {
        sv::ScopedSelect pen(dc, GetStockObject(WHITE_PEN));
        Rectangle(dc, v.m_Device.left, v.m_Device.top, v.m_Device.right, v.m_Device.bottom);
        return;
    }
    const HN_NestKus& k = *v.piece;
    v.SetPointType(0);
    v.SetPointWidth(0);
    // Guards against an outline count beyond the points held: with 12 outline points but 10 in
    // all, 10 are drawn and the inner loop finds none left.
    const int outer = std::min(k.outerCount, k.pointCount);
    if (outer > 0) {
        v.MoveToF(k.points[0].x, k.points[0].y);
        for (int j = 1; j < outer; ++j) {
            if (k.points[j].atr.IsPen())
                v.LineToF(k.points[j].x, k.points[j].y);
            else
                v.MoveToF(k.points[j].x, k.points[j].y);
        }
    }
    if (!v.showInner)
        return;
    sv::ScopedPen red(CreatePen(PS_SOLID, 1, RGB(255, 0, 0)));
    sv::ScopedPen green(CreatePen(PS_SOLID, 1, RGB(0, 195, 0)));
    sv::ScopedPen blue(CreatePen(PS_SOLID, 1, RGB(0, 0, 255)));
    // Declared after the pens, so it is destroyed first and puts the old pen back before the
    // coloured ones are deleted.
    sv::ScopedSelect keep(dc, blue.Get());
    for (int j = outer; j < k.pointCount; ++j) {
        const ATR& a = k.points[j].atr;
        // The order decides the colour: a point that answers to both tests is drawn red and gets
        // no cross.
        if (a.IsSt()) {
            SelectObject(dc, red.Get());
        } else if (a.IsDrill()) {
            SelectObject(dc, green.Get());
            v.SetPointType(CLS_Kuk::MARK_CROSS);
            v.SetPointWidth(3);
        } else {
            SelectObject(dc, blue.Get());
        }
        const long x = long(k.points[j].x), y = long(k.points[j].y);
        if (a.IsPen())
            v.LineTo(x, y);
        else
            v.MoveTo(x, y);
        // Reset after each point, so that the cross of a drill point does not carry over to the
        // next line.
        v.SetPointType(0);
        v.SetPointWidth(0);
    }
}

LRESULT CALLBACK PieceViewBody(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    KukKusView* v = ViewOf(window);
    switch (msg) {
    case WM_CREATE: {
        auto* made = new KukKusView;
        GetClientRect(window, &made->m_Device);
        SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(made));
        return 0;
    }
    case WM_DESTROY:
        // The slot is cleared before the delete, so messages that follow WM_DESTROY find null and
        // not a freed view.
        SetWindowLongPtrA(window, 0, 0);
        delete v;
        return 0;
    case WM_SIZE:
        // Only the device rectangle follows the new size; the world rectangle waits for the owner
        // to send PV_REFIT.
        if (v)
            GetClientRect(window, &v->m_Device);
        return 0;
    case WM_PAINT:
        if (!v)
            break;
        Draw(window, *v);
        return 0;
    case PV_SHOWPIECE:
        if (v && lParam) {
            v->piece = reinterpret_cast<const HN_NestKus*>(lParam);
            Fit(*v);
            v->hasPiece = 1;
            InvalidateRect(window, nullptr, TRUE);
        }
        return 0;
    case PV_SHOWINNER:
        if (v) {
            v->showInner = int32_t(lParam);
            InvalidateRect(window, nullptr, TRUE);
        }
        return 0;
    case PV_NOPIECE:
        if (v)
            v->hasPiece = 0;
        return 0;
    case PV_REFIT:
        if (v && v->piece && v->hasPiece == 1) {
            Fit(*v);
            InvalidateRect(window, nullptr, TRUE);
        }
        return 0;
    default:
        break;
    }
    return DefWindowProcA(window, msg, wParam, lParam);
}

}  // namespace

LRESULT CALLBACK PieceViewProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return sv::GuardedWndProc<PieceViewBody>(window, msg, wParam, lParam);
}

int HN_RegisterPieceView(HINSTANCE instance)
{
    WNDCLASSEXA c{};
    c.cbSize = sizeof c;
    c.style = CS_HREDRAW | CS_VREDRAW;
    c.lpfnWndProc = PieceViewProc;
    // Reserves the slot that holds the view pointer; Windows fills it with zeros, so ViewOf starts
    // out with null.
    c.cbWndExtra = sizeof(LONG_PTR);
    c.hInstance = instance;
    c.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    c.hbrBackground = HBRUSH(GetStockObject(WHITE_BRUSH));
    c.lpszClassName = "kukkus";
    // Registering the same class twice for one module fails, so a second call returns 0.
    return RegisterClassExA(&c) ? 1 : 0;
}
