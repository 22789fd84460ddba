// The size and width pane "SIZEWIDTH": the current piece's quantities as a grid of the order's
// sizes and widths, with die-break colours; clicks open the quantities dialog, a rubber band over
// empty cells makes die-break copies, a right click on the names adds or removes sizes or widths.
#include "ordermanager/Panes.h"
#include "ordermanager/OM_App.h"
#include "ordermanager/PaneSupport.h"
#include "ordermanager/OrderDialogs.h"
#include "common/CLS_Language.h"
#include "common/ScopedWin.h"
#include "ordermanager/OwnedWindow.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using panes::Brushes;
using panes::Order;
using panes::SizeCount;
using panes::WidthCount;

// Paints a grid from the order and turns mouse positions back into cells with the same cell size
// and scroll offsets, so Paint and CellAt have to agree. A refresh command stores the current
// piece in g_s, and painting uses it just after finding it in the order again. A button press
// records the start cell, moves draw the band, and the release decides between the quantities
// dialog and die-break copies. The cell index -1 stands for the names on the left or at the top
// and passes through these steps as a valid value.
struct SizePane {
    const CLS_OrderPiece* shown = nullptr;
    int firstSize = 0;
    int firstWidth = 0;
    // A negative x means that no press is active; it is set just for presses that begin in the
    // grid or on its names.
    POINT press{-1, -1};
    int startSize = -1;
    int startWidth = -1;
    // Band in client coordinates exactly as last drawn, since erasing it needs the same rectangle
    // again.
    RECT band{};
    bool bandDrawn = false;
} g_s;



// The shown piece when it is still one of the current order's pieces.
const CLS_OrderPiece* ShownPiece()
{
    CLS_Order* o = Order();
    if (!o || !o->pieces || !g_s.shown)
        return nullptr;
    // The stored pointer is compared but not followed until it is found, because its piece may
    // have been deleted since the last refresh.
    for (int i = 0; i < int(o->pieces->GetCount()); ++i)
        if (o->pieces->GetPiece(i) == g_s.shown)
            return g_s.shown;
    return nullptr;
}

struct Cell {
    int size;
    int width;
};

// With cells of 40 by 20, firstSize 0 and firstWidth 3, the point (95, 50) gives size (95 - 40) /
// 40 = 1 and width (50 - 20) / 20 + 3 = 4. Points left of or above the cells give -1 for that
// index.
Cell CellAt(int x, int y)
{
    const int cw = SizeCellWidth(), ch = SizeCellHeight();
    return Cell{x >= cw ? (x - cw) / cw + g_s.firstSize : -1, y >= ch ? (y - ch) / ch + g_s.firstWidth : -1};
}

// Checks the upper ends alone: -1 passes, and callers treat it as the row or column of names.
bool InGrid(Cell c)
{
    return c.size < SizeCount() && c.width < WidthCount();
}

// Sets up one scroll bar and moves first back to 0 when everything fits. columns includes the one
// taken by the names, so with 6 columns and 12 sizes the maximum is 12 - 6 + 1 = 7, where the
// other five columns show indexes 7 to 11.
void SetBar(HWND pane, int bar, int columns, int count, int& first)
{
    SCROLLINFO si{}; si.cbSize = sizeof si;
    // SIF_DISABLENOSCROLL disables a bar that is not needed instead of removing it, so the client
    // area keeps its size while Paint is using it.
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    if (columns > count) {
        first = 0;
        SetScrollInfo(pane, bar, &si, TRUE);
        EnableScrollBar(pane, bar, ESB_DISABLE_BOTH);
    } else {
        EnableScrollBar(pane, bar, ESB_ENABLE_BOTH);
        si.nMin = 0;
        si.nMax = count - columns + 1;
        si.nPage = 1;
        si.nPos = first;
        SetScrollInfo(pane, bar, &si, TRUE);
    }
}

// Draws one counter, with X for -1. Each path sets the text colour itself, because the cell before
// may have left another one in the DC.
void DrawValue(HDC dc, const CLS_OrderPiece& piece, const CLS_String& size, const CLS_String& width, int counter,
               RECT r)
{
    const int32_t value = piece.GetVariantValue(&size, &width, counter);
    char text[32];
    if (value == -1) {
        snprintf(text, sizeof text, "X");
        SetTextColor(dc, RGB(0, 0, 0));
    } else {
        snprintf(text, sizeof text, "%d", int(value));
        const int32_t group = piece.GetVariantValue(&size, &width, CLS_PieceVariant::COUNTER_DIEBREAK);
        HBRUSH brush = Brushes().GetBrush(group);
        if (brush) {
            FillRect(dc, &r, brush);
            const COLORREF c = Brushes().GetColor(group);
            // The complement of the fill colour sets the text off from it: on RGB(255, 0, 0) the
            // digits become RGB(0, 255, 255).
            SetTextColor(dc, RGB(255 - GetRValue(c), 255 - GetGValue(c), 255 - GetBValue(c)));
        } else {
            SetTextColor(dc, RGB(0, 0, 0));
        }
    }
    DrawTextA(dc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

// Draws the names and grid lines first and the quantities last, so an order without a shown piece
// still gets its empty grid. With no order or no sizes it draws a title at the lower right
// instead.
void Paint(HWND pane, HDC dc)
{
    CLS_Order* order = Order();
    RECT client;
    GetClientRect(pane, &client);
    sv::ScopedSaveDC saved(dc);
    SetBkMode(dc, TRANSPARENT);
    const int sizes = SizeCount();
    if (!order || sizes == 0) {
        const std::string titleText = LangText(12115) + " " + "16.1.01";
        const char* title = titleText.c_str();
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        const int length = int(titleText.size());
        // The width is estimated from the average character width, so the title ends near the
        // right edge and not exactly on it.
        const int x = client.right - length * tm.tmAveCharWidth, y = client.bottom - tm.tmHeight;
        SetTextColor(dc, RGB(0, 0, 0));
        TextOutA(dc, x, y, title, length);
        // The second, white copy lies 2 pixels up and to the left, which leaves the black one as
        // its shadow.
        SetTextColor(dc, RGB(255, 255, 255));
        TextOutA(dc, x - 2, y - 2, title, length);
        return;
    }
    const int cw = SizeCellWidth(), ch = SizeCellHeight();
    const int widths = WidthCount();
    // Comes before any drawing, since SetBar may reset the offsets that the names and cells below
    // are read with.
    SetBar(pane, SB_HORZ, client.right / cw, sizes, g_s.firstSize);
    SetBar(pane, SB_VERT, client.bottom / ch, widths, g_s.firstWidth);
    if (App().smallFont)
        SelectObject(dc, App().smallFont);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SetTextColor(dc, RGB(0, 0, 0));
    // The corner cell is shared: the size word in the upper half, the width word in the lower
    // half, and a diagonal between them.
    RECT upper{0, 0, cw, ch / 2}, lower{0, ch / 2, cw, ch};
    const std::string sizeWord = LangText(11110), widthWord = LangText(11111);
    DrawTextA(dc, sizeWord.c_str(), -1, &upper, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    DrawTextA(dc, widthWord.c_str(), -1, &lower, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    MoveToEx(dc, 0, 0, nullptr);
    LineTo(dc, cw, ch);
    // Lines run on to the edge of the pane, even past the last size; a null name leaves the
    // heading empty.
    for (int x = cw, k = 0; x < client.right; x += cw, ++k) {
        const char* name = order->sizes->GetName(g_s.firstSize + k);
        RECT r{x, 0, x + cw, ch};
        if (name)
            DrawTextA(dc, name, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        MoveToEx(dc, x, 0, nullptr);
        LineTo(dc, x, client.bottom);
    }
    for (int y = ch, k = 0; y < client.bottom; y += ch, ++k) {
        const char* name = order->widths->GetName(g_s.firstWidth + k);
        RECT r{0, y, cw, y + ch};
        if (name)
            DrawTextA(dc, name, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        MoveToEx(dc, 0, y, nullptr);
        LineTo(dc, client.right, y);
    }
    const bool prototype = order->prototype == 1;
    if (prototype)
        for (int x = cw + cw / 2; x < client.right; x += cw) {
            MoveToEx(dc, x, ch, nullptr);
            LineTo(dc, x, client.bottom);
        }
    const CLS_OrderPiece* piece = ShownPiece();
    if (!piece)
        return;
    for (int r = g_s.firstWidth; r < widths; ++r) {
        const int top = (r - g_s.firstWidth + 1) * ch + 1;
        if (top >= client.bottom)
            break;
        const CLS_String width(order->widths->GetName(r));
        for (int c = g_s.firstSize; c < sizes; ++c) {
            const int left = (c - g_s.firstSize + 1) * cw + 1;
            if (left >= client.right)
                break;
            const CLS_String size(order->sizes->GetName(c));
            // Leaves the grid lines free. With 40 by 20 cells the first one covers 41 to 79 across
            // and 21 to 39 down, between the lines at 40 and 80 and at 20 and 40.
            const RECT cell{left, top, left - 1 + cw, top - 1 + ch};
            if (!prototype) {
                DrawValue(dc, *piece, size, width, CLS_PieceVariant::COUNTER_PAIRS, cell);
            } else {
                // Falls on the dividing line drawn above: 41 - 1 + 20 = 60, so the halves cover 41
                // to 59 and 61 to 79.
                const int mid = left - 1 + cw / 2;
                DrawValue(dc, *piece, size, width, CLS_PieceVariant::COUNTER_ORIGINALS, RECT{left, top, mid, cell.bottom});
                DrawValue(dc, *piece, size, width, CLS_PieceVariant::COUNTER_FLIPPED,
                          RECT{mid + 1, top, cell.right, cell.bottom});
            }
        }
    }
}

// Serves both bars, since the horizontal request codes have the same values as the vertical ones
// used here. The limits come from the range that SetBar stored at the last paint.
void OnScroll(HWND pane, int bar, int request, int thumb)
{
    SCROLLINFO si{}; si.cbSize = sizeof si;
    si.fMask = SIF_RANGE;
    if (!GetScrollInfo(pane, bar, &si)) {
        MessageBeep(0);
        return;
    }
    // A reference, so that the assignment further down changes the offset of the bar that was
    // moved.
    int& first = bar == SB_HORZ ? g_s.firstSize : g_s.firstWidth;
    int v = first;
    switch (request) {
    case SB_LINEUP: v -= 1; break;
    case SB_LINEDOWN: v += 1; break;
    case SB_PAGEUP: v -= 3; break;
    case SB_PAGEDOWN: v += 3; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: v = thumb; break;
    case SB_TOP: v = 0; break;
    case SB_BOTTOM: v = si.nMax; break;
    default: return;
    }
    if (v > si.nMax)
        v = si.nMax;
    if (v < 0)
        v = 0;
    if (v != first) {
        first = v;
        SetScrollPos(pane, bar, v, TRUE);
        InvalidateRect(pane, nullptr, TRUE);
        SetFocus(pane);
    }
}

// DrawFocusRect inverts the pixels, so a second call with an unchanged g_s.band removes the band.
// Calls therefore come in pairs, with bandDrawn telling which half is due.
void DrawBand(HWND pane)
{
    sv::ScopedGetDC dc(pane);
    DrawFocusRect(dc.Get(), &g_s.band);
}

void MarkChangedAndRepaint(HWND pane, bool piecesToo)
{
    SetOrderFlag(Order(), 3);
    InvalidateRect(pane, nullptr, TRUE);
    if (piecesToo && Frame().pieces)
        InvalidateRect(Frame().pieces, nullptr, TRUE);
}

void OnButtonDown(HWND pane, int x, int y)
{
    // Cleared before the tests, so a press outside the grid does not leave the start of an earlier
    // one behind.
    g_s.press = POINT{-1, -1};
    g_s.bandDrawn = false;
    if (SizeCount() == 0 || WidthCount() == 0)
        return;
    const Cell c = CellAt(x, y);
    if (!InGrid(c))
        return;
    g_s.startSize = c.size;
    g_s.startWidth = c.width;
    g_s.press = POINT{x, y};
    // Capture and the clipped cursor keep the drag and its release inside this pane; OnButtonUp
    // undoes both.
    SetCapture(pane);
    RECT r;
    GetClientRect(pane, &r);
    // ClipCursor expects screen coordinates; the rectangle is converted as two points.
    MapWindowPoints(pane, nullptr, reinterpret_cast<POINT*>(&r), 2);
    ClipCursor(&r);
}

void OnMouseMove(HWND pane, int x, int y, WPARAM keys)
{
    if (!(keys & MK_LBUTTON) || g_s.press.x < 0)
        return;
    if (std::abs(x - g_s.press.x) < 6 || std::abs(y - g_s.press.y) < 6)
        return;
    // The old band has to be removed before g_s.band changes, or its outline would stay on the
    // pane.
    if (g_s.bandDrawn)
        DrawBand(pane);
    // Ordered by minimum and maximum, so the band is also drawn correctly when dragging up or to
    // the left.
    g_s.band = RECT{std::min<int>(g_s.press.x, x), std::min<int>(g_s.press.y, y), std::max<int>(g_s.press.x, x),
                    std::max<int>(g_s.press.y, y)};
    DrawBand(pane);
    g_s.bandDrawn = true;
}

// Collects the names of the cells from start to end and has one die-break group made from them for
// the current piece. OnButtonUp has already ensured that end is not before start in either
// direction.
void MakeDieBreakCopies(HWND pane, Cell start, Cell end, const int32_t (&block)[3])
{
    CLS_Order* order = Order();
    CLS_OrderPieces& pieces = *order->pieces;
    const CLS_OrderPiece* current = pieces.GetPiece(pieces.current);
    if (!current)
        return;
    // A corner on the names selects the whole range in that direction: start {-1, 1} and end {2,
    // 3} give all sizes for widths 1 to 3.
    const int sizeFrom = start.size < 0 || end.size < 0 ? 0 : start.size;
    const int sizeTo = start.size < 0 || end.size < 0 ? SizeCount() - 1 : end.size;
    const int widthFrom = start.width < 0 || end.width < 0 ? 0 : start.width;
    const int widthTo = start.width < 0 || end.width < 0 ? WidthCount() - 1 : end.width;
    std::vector<DieBreakCell> targets;
    for (int s = sizeFrom; s <= sizeTo; ++s)
        for (int w = widthFrom; w <= widthTo; ++w)
            targets.push_back(DieBreakCell{order->sizes->GetName(s), order->widths->GetName(w)});
    const CLS_String sourceSize(current->sizes.GetName(block[0])), sourceWidth(current->widths.GetName(block[0]));
    pieces.CreateDieBreakGroup(pieces.current, sourceSize, sourceWidth, targets.data(), int(targets.size()));
    MarkChangedAndRepaint(pane, true);
}

// Ends a press: cursor, capture and band are cleaned up first, before the tests that may return
// early. Without a band it opens the quantities dialog, with one it offers die-break copies.
void OnButtonUp(HWND pane, int x, int y)
{
    // Read before the reset in the next statement, because the drag branch further down still
    // needs it.
    const bool wasPressed = g_s.press.x >= 0;
    g_s.press = POINT{-1, -1};
    // Without this the cursor would stay confined to the pane after the button is released.
    ClipCursor(nullptr);
    if (GetCapture() == pane)
        ReleaseCapture();
    const bool drag = g_s.bandDrawn;
    if (g_s.bandDrawn) {
        DrawBand(pane);
        g_s.bandDrawn = false;
    }
    if (SizeCount() == 0 || WidthCount() == 0)
        return;
    const Cell c = CellAt(x, y);
    if (!InGrid(c))
        return;
    CLS_Order* order = Order();
    if (!drag) {
        // The size or width index is -1 here when the click was on the names.
        int32_t block[3] = {order->pieces->current, c.size, c.width};
        if (ShowQuantitiesDialog(pane, block) == 1) {
            SetOrderFlag(order, 3);
            InvalidateRect(pane, nullptr, TRUE);
            if (App().mainWindow)
                InvalidateRect(App().mainWindow, nullptr, TRUE);
        }
        return;
    }
    if (!wasPressed)
        return;
    const Cell start{g_s.startSize, g_s.startWidth};
    // Copies need a drag to the right and down: from {3, 1} to {1, 4} nothing happens, as 1 is
    // less than 3. Equal indexes are allowed and give a single row, column or cell.
    if (c.size < start.size || c.width < start.width)
        return;
    int32_t block[3] = {0, 0, 1};
    if (ShowDieBreakDialog(pane, block) == 1)
        MakeDieBreakCopies(pane, start, c, block);
}

void OnRightButtonUp(HWND pane, int x, int y)
{
    if (SizeCount() == 0 || WidthCount() == 0)
        return;
    const Cell c = CellAt(x, y);
    if (!InGrid(c))
        return;
    INT_PTR result = 0;
    // The corner has -1 in both indexes and is handled by this first test.
    if (c.size == -1)
        result = ShowSizesWidthsDialog(pane, 0);
    else if (c.width == -1)
        result = ShowSizesWidthsDialog(pane, 1);
    else
        return;
    if (result == 1)
        MarkChangedAndRepaint(pane, false);
}

// Takes over the order's current piece as the shown one and puts its name in the status bar.
// Between refreshes the pane keeps its piece, even when the current one changes; without an order
// the shown piece becomes null.
void Refresh(HWND pane)
{
    CLS_Order* order = Order();
    const CLS_OrderPiece* piece = order && order->pieces ? order->pieces->GetPiece(order->pieces->current) : nullptr;
    if (Frame().status)
        SetStatusText(Frame().status, piece && piece->name.c_str() ? piece->name.c_str() : "", kStatusId + 2, 0);
    g_s.shown = piece;
    InvalidateRect(pane, nullptr, TRUE);
}

// The pane's window object: made by the main window, owned by the pane's window.
class SizePaneWindow : public OwnedWindow {
protected:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
};

LRESULT SizePaneWindow::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    const HWND pane = m_hWnd;
    switch (msg) {
    case WM_CREATE:
        g_s = SizePane();
        EnableScrollBar(pane, SB_HORZ, ESB_DISABLE_BOTH);
        EnableScrollBar(pane, SB_VERT, ESB_DISABLE_BOTH);
        return 0;
    case WM_SIZE:
        // Scrolls back to the first size and width, as the old offsets may lie beyond the range of
        // the new size; the next Paint sets the bars to match.
        g_s.firstSize = 0;
        g_s.firstWidth = 0;
        break;
    case WM_PAINT: {
        sv::ScopedPaint paint(pane);
        Paint(pane, paint.Get());
        return 0;
    }
    case WM_PRINTCLIENT:
        return panes::PrintClient(pane, wParam, lParam, Paint);
    case WM_HSCROLL:
        // The thumb position comes from the 16 bits of the message, so it is limited to 32767.
        OnScroll(pane, SB_HORZ, LOWORD(wParam), short(HIWORD(wParam)));
        return 0;
    case WM_VSCROLL:
        OnScroll(pane, SB_VERT, LOWORD(wParam), short(HIWORD(wParam)));
        return 0;
    case WM_LBUTTONDOWN:
        OnButtonDown(pane, short(LOWORD(lParam)), short(HIWORD(lParam)));
        return 0;
    case WM_MOUSEMOVE:
        OnMouseMove(pane, short(LOWORD(lParam)), short(HIWORD(lParam)), wParam);
        return 0;
    case WM_LBUTTONUP:
        OnButtonUp(pane, short(LOWORD(lParam)), short(HIWORD(lParam)));
        return 0;
    case WM_RBUTTONUP:
        OnRightButtonUp(pane, short(LOWORD(lParam)), short(HIWORD(lParam)));
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == kCmdRefreshAll || LOWORD(wParam) == kCmdRefreshSizes)
            Refresh(pane);
        break;
    }
    return DefWindowProcA(pane, msg, wParam, lParam);
}

}  // namespace

// Objects made here share the state in g_s, and WM_CREATE resets it, so one such pane can exist at
// a time.
std::unique_ptr<OwnedWindow> NewSizePane()
{
    return std::make_unique<SizePaneWindow>();
}

// Paint and CellAt divide by this, so rowUnit must be above zero before the pane is painted or
// clicked.
int SizeCellWidth()
{
    return 4 * Frame().rowUnit;
}

// Half the cell width: a rowUnit of 10 gives cells of 40 by 20, so each half of a prototype cell
// is about square.
int SizeCellHeight()
{
    return 2 * Frame().rowUnit;
}
