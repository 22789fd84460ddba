/*
 * Implements two window classes that draw nesting pieces: a plain view and a menu cell that adds
 * texts and counts. Both keep a CLS_Kuk-derived state object in the window's extra bytes from
 * WM_CREATE to WM_DESTROY, and read the caller's piece through a borrowed pointer. The PV_
 * messages change that state, refit the world rectangle where needed and mostly invalidate; the
 * drawing itself waits for WM_PAINT, except that a cell also redraws at once on focus changes.
 * Outline and inner lines go through one shared routine, which needs the device context that the
 * paint code lends to the state object. A cell must get its piece before the page size, because it
 * ignores the size without one.
 */
#include "nesting/station/window/HN_PieceView.h"
#include "nesting/station/model/HN_NestKus.h"
#include "nesting/station/model/HN_NestLayout.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/model/HN_Options.h"
#include "common/CLS_Kuk.h"
#include "common/PixelRun.h"
#include "common/ScopedWin.h"
#include "nesting/station/window/HN_SessionWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// State of one view window. hasPiece is kept apart from the pointer, so PV_NOPIECE can blank the
// view without touching piece.
struct KukKusView : CLS_Kuk {
    const HN_NestKus* piece = nullptr;
    int32_t hasPiece = 0;
    int32_t showInner = 0;
};

// Null before WM_CREATE has stored the state and again once WM_DESTROY has cleared it, so the
// message cases test the result before using it.
KukKusView* ViewOf(HWND window)
{
    return reinterpret_cast<KukKusView*>(GetWindowLongPtrA(window, 0));
}

// The outline by its pen flags in float coordinates, thinned to the pixel; on request the inner
// points at whole units, red for St points, green with a cross mark for drills, blue for the
// others.
void DrawPieceLines(CLS_Kuk& v, HDC dc, const HN_NestKus& k, bool inner)
{
    v.SetPointType(0);
    v.SetPointWidth(0);
    // Clamps the outline to the points that exist: with outerCount 12 and pointCount 10, all ten
    // are outline and the inner loop below has nothing to do.
    const int outer = std::min(k.outerCount, k.pointCount);
    if (outer > 0) {
        sv::PixelRun run;
        run.Restart(v.ToDeviceXF(k.points[0].x), v.ToDeviceYF(k.points[0].y));
        for (int j = 1; j < outer; ++j) {
            const long px = v.ToDeviceXF(k.points[j].x), py = v.ToDeviceYF(k.points[j].y);
            if (k.points[j].atr.IsPen()) {
                run.Add(px, py);
            } else {
                // A point without the pen flag ends the current stroke and starts the next one at
                // itself. With points 0 to 4 and only point 3 lacking the flag, the strokes are
                // 0-1-2 and 3-4, with a gap from 2 to 3.
                run.Draw(dc);
                run.Restart(px, py);
            }
        }
        run.Draw(dc);
    }
    if (!inner)
        return;
    sv::ScopedPen red(CreatePen(PS_SOLID, 1, RGB(255, 0, 0)));
    sv::ScopedPen green(CreatePen(PS_SOLID, 1, RGB(0, 195, 0)));
    sv::ScopedPen blue(CreatePen(PS_SOLID, 1, RGB(0, 0, 255)));
    // Declared after the pens, so it is destroyed before them and the device context has let go of
    // a pen by the time that pen is deleted. The SelectObject calls in the loop can therefore
    // ignore their return values.
    sv::ScopedSelect keep(dc, blue.Get());
    for (int j = outer; j < k.pointCount; ++j) {
        const ATR& a = k.points[j].atr;
        if (a.IsSt()) {
            SelectObject(dc, red.Get());
        } else if (a.IsDrill()) {
            SelectObject(dc, green.Get());
            v.SetPointType(CLS_Kuk::MARK_CROSS);
            v.SetPointWidth(3);
        } else {
            SelectObject(dc, blue.Get());
        }
        // The cast cuts toward zero, so 12.9 becomes 12 and -12.9 becomes -12, while the outline
        // above keeps its fractions until the device conversion.
        const long x = long(k.points[j].x), y = long(k.points[j].y);
        if (a.IsPen())
            v.LineTo(x, y);
        else
            v.MoveTo(x, y);
        // Only the drill branch sets the cross, so it is taken off after every point; otherwise
        // the points following a drill would carry the mark too.
        v.SetPointType(0);
        v.SetPointWidth(0);
    }
}

// The piece's box grown by 2 % and widened to the control's aspect.
void Fit(KukKusView& v)
{
    // Needs a non-null piece; the callers set or test it first. Replaces m_World completely, so
    // repeated fits do not add up their margins.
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
    // Covers both ways out of the function and runs before paint is destroyed, so the view never
    // holds a device context whose painting has ended.
    auto clear = sv::MakeScopeExit([&v] { v.m_hDC = nullptr; });
    if (!v.hasPiece || !v.piece || !v.piece->points) {
        sv::ScopedSelect pen(dc, GetStockObject(WHITE_PEN));
        Rectangle(dc, v.m_Device.left, v.m_Device.top, v.m_Device.right, v.m_Device.bottom);
        return;
    }
    DrawPieceLines(v, dc, *v.piece, v.showInner != 0);
}

LRESULT CALLBACK PieceViewBody(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    KukKusView* v = ViewOf(window);
    switch (msg) {
    case WM_CREATE: {
        // The size is taken here for the first fit; messages that arrive before WM_CREATE find no
        // state and fall to the default procedure or do nothing.
        auto* made = new KukKusView;
        GetClientRect(window, &made->m_Device);
        SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(made));
        return 0;
    }
    case WM_DESTROY:
        // The slot is emptied before the delete, so messages that still follow WM_DESTROY, such as
        // WM_NCDESTROY, see null and not a freed object.
        SetWindowLongPtrA(window, 0, 0);
        delete v;
        return 0;
    // Updates the device rectangle only. The world rectangle keeps the aspect of the old size
    // until the owner sends PV_REFIT.
    case WM_SIZE:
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
            // The pointer must be in place before Fit, which reads its box. A null lParam leaves
            // the previous piece showing.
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
    // The Creation temporary lives until the end of this full expression, so the creation data
    // that Param() points to at WM_NCCREATE stays valid throughout the call.
    return sv::WindowObject::Proc(window, msg, wParam, HN_SessionWindow::Creation(PieceViewBody, window, msg, lParam).Param());
}

// ---------------------------------------------------------------------------------------------
// Piece cell

namespace {

// State of one menu cell. client is the whole cell and m_Device just the picture area above the
// texts. frame is the common-scale rectangle in piece coordinates, used in place of the piece's
// own box while realSize is set.
struct HN_KukView : CLS_Kuk {
    LRECT frame;
    uint8_t realSize = 0;
    HN_NestSession* session = nullptr;
    const HN_NestKus* piece = nullptr;
    RECT client = {};
    int32_t hasPiece = 0;
    int32_t showInner = 0;
    int32_t textBand = 1;
    COLORREF lineColor = RGB(0, 0, 0);
    COLORREF backColor = RGB(255, 255, 255);
    // The texts' font, made at the first paint and kept: a page of cells would otherwise make
    // and realise one font per cell at every paint.
    sv::ScopedFont font;
    // The height the kept font was made for; a different wanted height makes CellTexts build the
    // font anew.
    int fontHeight = 0;
};

HN_KukView* CellOf(HWND window)
{
    return reinterpret_cast<HN_KukView*>(GetWindowLongPtrA(window, 0));
}

// Chooses the piece's own box, which fills the cell, or the frame, which shows the cells of a page
// at comparable scale. Without a piece the frame is used, so nothing is dereferenced.
void FitCell(HN_KukView& c)
{
    if (c.piece && !c.realSize) {
        const FRECT& b = c.piece->box;
        c.m_World = LRECT(int32_t(b.left), int32_t(b.top), int32_t(b.right), int32_t(b.bottom));
    } else {
        c.m_World = c.frame;
    }
    c.m_World.InflatePercent(2);
    c.KeepAspect();
}

// Fits the cell again and draws it again only when that changed its scale.
void RefitCell(HWND window, HN_KukView& c)
{
    // Copied first because FitCell overwrites m_World. A piece as large as the page's largest has
    // a frame equal to its box, so switching real size leaves its cell unpainted.
    const LRECT before = c.m_World;
    FitCell(c);
    if (!(c.m_World == before))
        InvalidateRect(window, nullptr, TRUE);
}

// Passing a null pointer to a "%s" format is undefined, so a missing style name becomes an empty
// text.
const char* ListText(const char* t)
{
    return t ? t : "";
}

// Needs a non-null piece. Session, layout and options may each be missing: name and style then
// stay blank and the counts run upward.
void CellTexts(HN_KukView& c, HDC dc)
{
    const HN_NestKus& k = *c.piece;
    const HN_NestLayout* l = c.session ? c.session->layout : nullptr;
    const Options* o = c.session ? c.session->options : nullptr;
    const int fontHeight = GetSystemMetrics(SM_CYSCREEN) > 700 ? 13 : 10;
    if (!c.font || c.fontHeight != fontHeight) {
        c.font.Reset(CreateFontA(fontHeight, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                 CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "MS Sans Serif"));
        c.fontHeight = fontHeight;
    }
    sv::ScopedSelect keepFont(dc, c.font.Get());
    // Saved after the font is selected and restored before keepFont ends, so the alignment,
    // colours and pen position changed below do not leak to the caller's drawing.
    sv::ScopedSaveDC saved(dc);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    const int h = tm.tmHeight;
    const RECT& r = c.client;
    const int middle = r.right / 2;
    SetBkColor(dc, c.backColor);
    SetTextColor(dc, c.lineColor);
    char text[260];
    auto out = [&](int x, int y, UINT align, const char* t) {
        SetTextAlign(dc, align);
        TextOutA(dc, x, y, t, int(strlen(t)));
    };
    const CLS_String* name = l ? l->pieceNames.Get(k.nameIndex) : nullptr;
    snprintf(text, sizeof text, "%s", name ? name->c_str() : "");
    // The rows are stacked upward from the bottom edge. With a bottom of 100 and h of 13, the name
    // ends at 60, the style at 73, the placed counts at 86 and the quantities at 100.
    out(middle, r.bottom - 1 - 3 * h, TA_CENTER | TA_BOTTOM, text);
    snprintf(text, sizeof text, "%s", l ? ListText(l->styleNames.GetAt(int(k.styleIndex))) : "");
    out(r.left + 1, r.bottom - 1 - 2 * h, TA_LEFT | TA_BOTTOM, text);
    static const char* const Types[] = {"Normal", "Flip", "Double", "Not used", "User defined"};
    // The range test guards the table index; an unknown type prints nothing.
    out(r.left, r.top + 1, TA_LEFT | TA_TOP, k.pieceType >= 0 && k.pieceType <= 4 ? Types[k.pieceType] : "");
    const bool down = o && o->system.DownCountCutPieces;
    // The left half of the cell holds the normal side's counts, the right half those of the
    // flipped side.
    const struct {
        int placed, quantity, x, right;
    } sides[2] = {{k.placed, k.quantity, r.left, middle}, {k.placedFlipped, k.quantityFlipped, middle, r.right}};
    for (const auto& side : sides) {
        // Red depends on the real counts, whichever way they are displayed. With 11 placed of 10,
        // the text is red and reads 11, or -1 when counting down; with 4 of 10 it reads 4 or 6.
        SetTextColor(dc, side.placed > side.quantity ? RGB(255, 0, 0) : c.lineColor);
        snprintf(text, sizeof text, " %2d", down ? side.quantity - side.placed : side.placed);
        out(side.x, r.bottom - 1 - h, TA_LEFT | TA_BOTTOM, text);
        SetTextColor(dc, c.lineColor);
        snprintf(text, sizeof text, " %2d", side.quantity);
        out(side.right, r.bottom, TA_RIGHT | TA_BOTTOM, text);
    }
    // One line closes off the count row, a vertical parts the two sides, and a diagonal in each
    // half separates the placed count at upper left from the quantity at lower right.
    const int band = r.bottom - 2 - 2 * h;
    MoveToEx(dc, r.left, band, nullptr);
    LineTo(dc, r.right, band);
    MoveToEx(dc, middle, band, nullptr);
    LineTo(dc, middle, r.bottom - 1);
    MoveToEx(dc, r.left, r.bottom - 1, nullptr);
    LineTo(dc, middle, band);
    MoveToEx(dc, middle, r.bottom - 1, nullptr);
    LineTo(dc, r.right, band);
}

// Shared by WM_PAINT and the focus redraw. Both callers have checked the piece and its points,
// which are dereferenced here without a test.
void CellPicture(HN_KukView& c, HDC dc)
{
    c.m_hDC = dc;
    auto clear = sv::MakeScopeExit([&c] { c.m_hDC = nullptr; });
    CellTexts(c, dc);
    sv::ScopedPen line(CreatePen(PS_SOLID, 1, c.lineColor));
    sv::ScopedSelect keep(dc, line.Get());
    DrawPieceLines(c, dc, *c.piece, c.showInner != 0);
}

void PaintCell(HWND window, HN_KukView& c)
{
    sv::ScopedPaint paint(window);
    HDC dc = paint.Get();
    sv::ScopedBrush back(CreateSolidBrush(c.backColor));
    sv::ScopedPen backPen(CreatePen(PS_SOLID, 1, c.backColor));
    {
        // The pen takes the background colour as well, since Rectangle would otherwise leave a
        // border in the device context's current pen.
        sv::ScopedSelect b(dc, back.Get()), p(dc, backPen.Get());
        Rectangle(dc, c.client.left, c.client.top, c.client.right, c.client.bottom);
    }
    // An empty cell is marked by a single diagonal in the line colour instead of a picture.
    if (!c.hasPiece || !c.piece || !c.piece->points) {
        sv::ScopedPen line(CreatePen(PS_SOLID, 1, c.lineColor));
        sv::ScopedSelect keep(dc, line.Get());
        MoveToEx(dc, c.client.left, c.client.bottom - 1, nullptr);
        LineTo(dc, c.client.right - 1, c.client.top);
        return;
    }
    CellPicture(c, dc);
}

// Focus changes draw the cell again over itself, without clearing it.
void RedrawCellInPlace(HWND window, HN_KukView& c)
{
    sv::ScopedGetDC wdc(window);
    if (!wdc)
        return;
    if (c.hasPiece && c.piece && c.piece->points) {
        CellPicture(c, wdc.Get());
    } else {
        sv::ScopedSelect pen(wdc.Get(), GetStockObject(WHITE_PEN));
        Rectangle(wdc.Get(), c.m_Device.left, c.m_Device.top, c.m_Device.right, c.m_Device.bottom);
    }
}

// Builds the cell's state and fixes its layout. client and m_Device are set here and the cell has
// no WM_SIZE case, so a cell should be created at its intended size.
LRESULT CreateCell(HWND window, const CREATESTRUCTA* cs)
{
    auto* c = new HN_KukView;
    SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(c));
    // The creator passes the session as the window's creation parameter; it may be null, which the
    // options lookup below and CellTexts both allow for.
    c->session = static_cast<HN_NestSession*>(cs->lpCreateParams);
    GetClientRect(window, &c->client);
    float scale = c->session && c->session->options ? c->session->options->piece_menu_item_scale : 1.0f;
    // Converting a NaN or infinite product to int is undefined, so such a scale counts as 1.
    if (!std::isfinite(scale))
        scale = 1.0f;
    TEXTMETRICA tm{};
    {
        sv::ScopedGetDC dc(window);
        GetTextMetricsA(dc.Get(), &tm);
    }
    // Height reserved for the texts, 3.7 lines of the font in the window's device context: a
    // tmHeight of 16 gives 59.
    const int T = int(tm.tmHeight * 3.7);
    const RECT& r = c->client;
    // The given size is kept only if more than a fifth of the height remains for the picture. With
    // T of 59, a height of 100 passes (20 < 41), while 70 fails (14 < 11) and the cell becomes 106
    // high at scale 1.
    if (!(r.bottom / 5 < r.bottom - T)) {
        // Made without a size: 15 average characters wide, 1.8 text bands high.
        MoveWindow(window, r.left, r.top, int((r.left + 15 * tm.tmAveCharWidth) * scale),
                   int((r.top + T * 1.8) * scale), FALSE);
        // Read again because MoveWindow sets the outer size, from which a border would take its
        // share.
        GetClientRect(window, &c->client);
    }
    c->textBand = 1;
    c->m_Device = c->client;
    c->m_Device.bottom -= T + 1;
    return 0;
}

LRESULT CALLBACK PieceCellBody(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    HN_KukView* c = CellOf(window);
    switch (msg) {
    case WM_CREATE:
        return CreateCell(window, reinterpret_cast<const CREATESTRUCTA*>(lParam));
    case WM_DESTROY:
        SetWindowLongPtrA(window, 0, 0);
        delete c;
        return 0;
    case WM_PAINT:
        if (!c)
            break;
        PaintCell(window, *c);
        return 0;
    case WM_ERASEBKGND:
        // The paint fills the whole cell with its own background first.
        if (!c)
            break;
        return 1;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        if (c)
            RedrawCellInPlace(window, *c);
        return 0;
    case WM_MOUSEMOVE:
        return 0;
    // The parent first gets the bare button message, which tells it which button was released,
    // then WM_COMMAND with the cell's id. Both are sent synchronously, so they arrive in this
    // order.
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        if (HWND parent = GetParent(window)) {
            SendMessageA(parent, msg, 0, 0);
            SendMessageA(parent, WM_COMMAND, WPARAM(GetDlgCtrlID(window)), reinterpret_cast<LPARAM>(window));
        }
        return 0;
    case PV_SHOWPIECE:
        if (c && lParam) {
            c->piece = reinterpret_cast<const HN_NestKus*>(lParam);
            const FRECT& b = c->piece->box;
            // Until a PV_PAGESIZE follows, the frame is the piece's own box, so a frame computed
            // for the previous piece is never applied to this one.
            c->frame = LRECT(int32_t(b.left), int32_t(b.top), int32_t(b.right), int32_t(b.bottom));
            FitCell(*c);
            c->hasPiece = 1;
            InvalidateRect(window, nullptr, TRUE);
        }
        return 0;
    case PV_SHOWINNER:
        if (c) {
            c->showInner = int32_t(lParam);
            InvalidateRect(window, nullptr, TRUE);
        }
        return 0;
    case PV_NOPIECE:
        if (c) {
            c->hasPiece = 0;
            InvalidateRect(window, nullptr, TRUE);
        }
        return 0;
    case PV_LINECOLOR:
    case PV_BACKCOLOR:
        if (c) {
            (msg == PV_LINECOLOR ? c->lineColor : c->backColor) = COLORREF(lParam);
            InvalidateRect(window, nullptr, TRUE);
        }
        return 0;
    case PV_PAGESIZE:
        if (c && c->hasPiece && c->piece && lParam) {
            const int32_t* wh = reinterpret_cast<const int32_t*>(lParam);
            // The frame is stored even while real size is off, so a later PV_REALSIZE can use it
            // at once; only a cell already at real size is refitted now. The two numbers are read
            // during the call and the pointer is not kept.
            c->frame = HN_CellFrame(c->piece->box, wh[0], wh[1]);
            if (c->realSize)
                RefitCell(window, *c);
        }
        return 0;
    case PV_REALSIZE:
        if (c) {
            // Without a piece only the switch is remembered, and the fit at the next PV_SHOWPIECE
            // applies it.
            c->realSize = lParam != 0 ? 1 : 0;
            if (c->piece)
                RefitCell(window, *c);
        }
        return 0;
    default:
        break;
    }
    return DefWindowProcA(window, msg, wParam, lParam);
}

}  // namespace

LRESULT CALLBACK PieceCellProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return sv::WindowObject::Proc(window, msg, wParam, HN_SessionWindow::Creation(PieceCellBody, window, msg, lParam).Param());
}

// Each side grows by the full difference, not half of it. A 100 x 50 box from (0, 50) to (100, 0)
// with W 200 and H 80 gives ex 100 and ey 30, so left -100, top 80, right 200, bottom -30. With W
// 400 the difference of 300 is cut to 130.
LRECT HN_CellFrame(const FRECT& box, int32_t W, int32_t H)
{
    const float w = box.right - box.left, h = box.top - box.bottom;
    int32_t ex = int32_t(float(W) - w), ey = int32_t(float(H) - h);
    // The test for a positive width keeps the division defined; a box of no width takes the whole
    // difference uncapped.
    if (w > 0 && float(ex) / w > 1.3f)
        ex = int32_t(w * 1.3f);
    if (h > 0 && float(ey) / h > 1.3f)
        ey = int32_t(h * 1.3f);
    return LRECT(int32_t(box.left) - ex, int32_t(box.top) + ey, int32_t(box.right) + ex, int32_t(box.bottom) - ey);
}

int HN_RegisterPieceView(HINSTANCE instance)
{
    WNDCLASSEXA c{};
    c.cbSize = sizeof c;
    c.style = CS_HREDRAW | CS_VREDRAW;
    c.lpfnWndProc = PieceViewProc;
    // Room for the one state pointer that both window bodies keep at offset 0; without it, storing
    // the pointer would fail.
    c.cbWndExtra = sizeof(LONG_PTR);
    c.hInstance = instance;
    c.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    c.hbrBackground = HBRUSH(GetStockObject(WHITE_BRUSH));
    c.lpszClassName = "kukkus";
    // The same structure serves both classes, with only style, procedure and name changed. The
    // second registration is tried even if the first failed, and a repeated call for the same
    // module returns 0 because the names are taken.
    int ok = RegisterClassExA(&c) ? 1 : 0;
    c.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    c.lpfnWndProc = PieceCellProc;
    c.lpszClassName = "kukilckus";
    if (!RegisterClassExA(&c))
        ok = 0;
    return ok;
}
