// The piece pane "PIECE": the current order's piece table as a grid under a header control,
// with the current piece, the selection, renaming in place, the piece type and sorting. Nothing
// is kept here but the pane's controls: every row is drawn from the order at each paint, and the
// scroll state and column widths live in each order's piece table.
#include "ordermanager/Panes.h"
#include "ordermanager/OM_App.h"
#include "ordermanager/PaneSupport.h"
#include "ordermanager/OrderDialogs.h"
#include "ordermanager/OM_Material.h"
#include "ordermanager/PieceView.h"
#include "ordermanager/SmallDialogs.h"
#include "common/CLS_Language.h"
#include "common/ScopedWin.h"
#include "ordermanager/OwnedWindow.h"
#include <commctrl.h>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using panes::Order;

// Shows the order's pieces as rows and turns clicks, scrolling and header actions into changes of
// the piece table. Messages enter at PiecePaneWindow::OnMessage; the handlers change the table and
// invalidate the pane, and Paint draws it again from the table. Paint also works out the table's
// visibleRows and corrects firstRow, and the hit test and the scrolling rely on those results from
// the last paint. The in-place edit runs on focus: a click moves the focus into it, and losing the
// focus stores the name. All of this shares the one g_p, so the code serves a single pane at a
// time.
struct PiecePane {
    HWND pane = nullptr;
    HWND header = nullptr;
    HWND edit = nullptr;
    HICON icon = nullptr;
    int rowHeight = 17;
    // Column of the latest click. OnEditFocus reads it to tell renaming from choosing a type.
    int clickColumn = -1;
    // Column and row of the cell clicked last, which AfterCellClick sets at the end of a click.
    // Until then they still name the previous cell, and OnEditKillFocus needs that to store the
    // text on the right piece.
    int editColumn = 0;
    int editRow = -1;
} g_p;

// Posted by OnEditFocus, so that the modal dialog opens after the focus change is over and not in
// the middle of it.
constexpr UINT kOpenTypeDialog = WM_APP + 31;
const uint16_t kHeaderTexts[5] = {11210, 11211, 12018, 12024, 12036};


CLS_OrderPieces* Table()
{
    CLS_Order* o = Order();
    return o ? o->pieces : nullptr;
}

// Leaves out the header strip, which the header control draws for itself.
void RepaintRows()
{
    RECT r;
    GetClientRect(g_p.pane, &r);
    r.top = kPieceHeaderHeight;
    InvalidateRect(g_p.pane, &r, TRUE);
}

// Sent, not posted: the other pane has handled the command when this returns. A pane that does not
// exist is passed over.
void Notify(HWND target, UINT command)
{
    if (target)
        SendMessageA(target, WM_COMMAND, command, 0);
}

void NotifyCurrentChanged()
{
    Notify(Frame().sizes, kCmdRefreshSizes);
    Notify(Frame().psw, kCmdPswFollow);
}

// The later tests override the earlier ones: a screen 1080 high gives 24, 768 gives 20, 600 to 700
// gives 17 and anything below 600 gives 16.
int ChooseRowHeight()
{
    const int screen = GetSystemMetrics(SM_CYSCREEN);
    int h = 17;
    if (screen > 700)
        h = 20;
    if (screen > 800)
        h = 24;
    if (screen < 600)
        h = 16;
    return h;
}

void StoredOrDefaultWidths(int32_t (&widths)[5])
{
    const CLOPTION_SYSTEM* system = App().system.get();
    if (system && system->useCustomerColumnWidth) {
        for (int i = 0; i < 5; ++i)
            widths[i] = system->pieceColumnWidth[i];
    } else {
        DefaultColumnWidths(widths);
    }
}

void InsertHeaderItems()
{
    CLS_OrderPieces* t = Table();
    for (int i = 0; i < 5; ++i) {
        // The text is a local string whose buffer the item points at, so it has to live until the
        // insert message has returned.
        std::string text = LangText(kHeaderTexts[i]);
        HDITEMA item{};
        item.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT;
        item.cxy = t ? t->columnWidth[i] : 120;
        item.pszText = &text[0];
        item.cchTextMax = int(text.size());
        item.fmt = HDF_LEFT | HDF_STRING;
        SendMessageA(g_p.header, HDM_INSERTITEMA, WPARAM(i), reinterpret_cast<LPARAM>(&item));
    }
}

// Deletes item 0 each time because the remaining items move down, then inserts all five again with
// texts in the present language and widths from the table.
void ReloadHeader()
{
    for (int i = 0; i < 5 && SendMessageA(g_p.header, HDM_GETITEMCOUNT, 0, 0) > 0; ++i)
        SendMessageA(g_p.header, HDM_DELETEITEM, 0, 0);
    InsertHeaderItems();
    InvalidateRect(g_p.pane, nullptr, TRUE);
}

// One scroll step is 32 pixels. The header moves left by the scrolled distance and grows by as
// much, so its right end stays put: at step 2 it starts at -32 and is 64 wider than the client
// area.
void PlaceHeader(int clientWidth, int height)
{
    CLS_OrderPieces* t = Table();
    const int h = t ? t->hScroll : 0;
    const int x = kRowNumberWidth - 32 * h, w = clientWidth + 32 * h;
    RECT now;
    GetWindowRect(g_p.header, &now);
    MapWindowPoints(nullptr, g_p.pane, reinterpret_cast<POINT*>(&now), 2);
    // Paint calls this each time, so the header is moved only when its place really differs.
    if (now.left != x || now.top != 0 || now.right - now.left != w || now.bottom - now.top != height)
        MoveWindow(g_p.header, x, 0, w, height, TRUE);
}

std::string TypeText(int32_t type)
{
    if (type >= 0 && type <= 4)
        return LangText(uint16_t(11201 + type));
    return LangText(11999);
}

// Lays the edit over a cell, one pixel inside the grid lines. In column 1 it leaves 50 pixels for
// the piece's small picture. With no scrolling, a first column of 192 and rows 24 high, column 2
// of the third visible row starts at x 33 + 192 = 225 and y 27 + 48 = 75.
void PlaceEdit(int row, int column)
{
    CLS_OrderPieces* t = Table();
    if (!t || column < 1 || column > 5)
        return;
    int x = 33 - 32 * t->hScroll + (column == 1 ? 50 : 0);
    for (int k = 0; k < column - 1; ++k)
        x += t->columnWidth[k];
    const int w = t->columnWidth[column - 1] - 1 - (column == 1 ? 50 : 0);
    const int y = 27 + (row - t->firstRow) * g_p.rowHeight;
    MoveWindow(g_p.edit, x, y, w, g_p.rowHeight - 1, TRUE);
}

// --- painting ---

void DrawRowButton(HDC dc, int top, int number, int rowHeight)
{
    RECT r{0, top, kRowNumberWidth, top + rowHeight};
    {
        sv::ScopedSelect brush(dc, GetSysColorBrush(COLOR_BTNFACE));
        sv::ScopedSelect pen(dc, GetStockObject(BLACK_PEN));
        Rectangle(dc, r.left, r.top, r.right, r.bottom + 1);
    }
    {
        sv::ScopedSelect pen(dc, GetStockObject(WHITE_PEN));
        MoveToEx(dc, r.left + 1, r.bottom - 1, nullptr);
        LineTo(dc, r.left + 1, r.top + 1);
        LineTo(dc, r.right - 1, r.top + 1);
    }
    char text[16];
    snprintf(text, sizeof text, "%3i", number);
    RECT tr{r.left, r.top + 2, r.right, r.bottom};
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    DrawTextA(dc, text, -1, &tr, DT_CENTER | DT_TOP | DT_SINGLELINE);
}

void DrawCellText(HDC dc, const std::string& text, int left, int top, int right, int bottom)
{
    // DT_NOPREFIX shows an ampersand in a name as it is, and a column too narrow to have a width
    // left is not drawn.
    RECT r{left, top, right, bottom};
    if (right > left)
        DrawTextA(dc, text.c_str(), -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

// The index must be that of an existing piece, since the piece is used below without a test; Paint
// stops at the count for this reason.
void DrawRow(HDC dc, CLS_Order& order, int piece, int top)
{
    CLS_OrderPieces& t = *order.pieces;
    const int bottom = top + g_p.rowHeight;
    const int x0 = kRowNumberWidth - 32 * t.hScroll;
    const COLORREF colour = PieceRowColour(piece);
    SetTextColor(dc, colour);
    int textLeft = x0 + 3;
    const CLS_PieceVariant* first = t.GetVariant(piece, 0);
    // Only a first variant with points gets a picture. The name then starts at 53 pixels from the
    // column's left edge instead of 3.
    if (first && first->outline && first->outlineCount) {
        CLS_PieceView view;
        view.piece = first;
        view.m_Device = RECT{x0 + 1, top + 1, x0 + 50, bottom - 1};
        view.FitTo(*first);
        view.m_hDC = dc;
        sv::ScopedPen pen(CreatePen(PS_SOLID, 1, colour));
        sv::ScopedSelect select(dc, pen.Get());
        view.DrawPiece();
        textLeft = x0 + 53;
    }
    int edge = x0 + t.columnWidth[0];
    const char* name = t.GetName(piece);
    DrawCellText(dc, name ? name : "", textLeft, top, edge, bottom);
    const CLS_OrderPiece* p = t.GetPiece(piece);
    const std::string plan = PiecePlanText(piece);
    const char* style = t.GetStyleName(piece);
    const char* material = t.GetMaterialName(piece);
    // In the order of columns 2 to 5. The material name is cut at 33 characters, and strnlen also
    // keeps the reading within that length.
    const std::string texts[4] = {TypeText(p->type), style ? style : "", material ? std::string(material, strnlen(material, 33)) : "",
                                  plan};
    for (int k = 1; k < 5; ++k) {
        DrawCellText(dc, texts[k - 1], edge + 2, top, edge + t.columnWidth[k], bottom);
        edge += t.columnWidth[k];
    }
}

// Sets a bar only when its range, page, position or enabling differ from what it shows.
void SetBar(HWND pane, int bar, bool enabled, int maximum, int page, int position)
{
    SCROLLINFO now{};
    now.cbSize = sizeof now;
    now.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    const bool known = GetScrollInfo(pane, bar, &now) != FALSE;
    // SCROLLINFO does not tell whether a bar is greyed, so that is read separately from the state
    // of the bar.
    SCROLLBARINFO state{};
    state.cbSize = sizeof state;
    const bool stateKnown = GetScrollBarInfo(pane, bar == SB_VERT ? OBJID_VSCROLL : OBJID_HSCROLL, &state) != FALSE;
    const bool disabled = stateKnown && (state.rgstate[0] & STATE_SYSTEM_UNAVAILABLE);
    const int wantMax = enabled ? maximum : 0, wantPage = enabled ? page : 0, wantPos = enabled ? position : 0;
    // Every paint ends up here through UpdateScrollBars; leaving early saves redrawing bars that
    // are already right.
    if (known && stateKnown && now.nMin == 0 && now.nMax == wantMax && int(now.nPage) == wantPage &&
        now.nPos == wantPos && disabled == !enabled)
        return;
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    // SIF_DISABLENOSCROLL keeps a bar without a range visible but greyed. If it vanished, the
    // client area would change size.
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    si.nMax = wantMax;
    si.nPage = UINT(wantPage);
    si.nPos = wantPos;
    if (enabled)
        EnableScrollBar(pane, bar, ESB_ENABLE_BOTH);
    SetScrollInfo(pane, bar, &si, TRUE);
    if (!enabled)
        EnableScrollBar(pane, bar, ESB_DISABLE_BOTH);
}

void UpdateScrollBars(HWND pane, CLS_OrderPieces& t, const RECT& client)
{
    const int count = int(t.GetCount());
    // All rows fit when visibleRows equals the count, and the bar is then greyed. The page
    // calculation guards against dividing by 0 when the pane is too low for a single row.
    if (t.visibleRows == count)
        SetBar(pane, SB_VERT, false, 0, 0, 0);
    else
        SetBar(pane, SB_VERT, true, count - t.visibleRows, t.visibleRows < 1 ? 1 : count / t.visibleRows, t.firstRow);
    int total = 0;
    for (int i = 0; i < 5; ++i) {
        HDITEMA item{};
        item.mask = HDI_WIDTH;
        if (!SendMessageA(g_p.header, HDM_GETITEMA, WPARAM(i), reinterpret_cast<LPARAM>(&item))) {
            MessageBeep(0);
            // When a width cannot be read, -1 makes the columns count as fitting, which resets the
            // horizontal scrolling.
            total = -1;
            break;
        }
        total += item.cxy;
    }
    if (total <= client.right - kRowNumberWidth) {
        t.hScroll = 0;
        SetBar(pane, SB_HORZ, false, 0, 0, 0);
    } else {
        // Rounds up to whole steps of 32 pixels. Columns of 700 in a client width of 500 have 468
        // beside the row numbers; the missing 232 give 232 / 32 + 1 = 8 steps.
        SetBar(pane, SB_HORZ, true, (total - (client.right - kRowNumberWidth)) / 32 + 1, 1, t.hScroll);
    }
}

// Draws in layers: grid and row buttons, column lines, then the rows' contents. It also changes
// the table's scroll state, so painting is more than output here.
void Paint(HWND pane, HDC dc)
{
    CLS_Order* order = Order();
    if (!order || !order->pieces)
        return;
    CLS_OrderPieces& t = *order->pieces;
    RECT client;
    GetClientRect(pane, &client);
    const int count = int(t.GetCount());
    const int height = client.bottom;
    const int rh = g_p.rowHeight;
    if (height >= 1 && count > 0) {
        // Only whole rows count as visible. At a height of 506 with rows of 24, (506 - 26) / 24 =
        // 20 fit. With 22 pieces and firstRow 10 only 12 would be left, so firstRow goes back to 2
        // and 20 rows show again.
        const int fit = (height - kPieceHeaderHeight) / rh;
        t.visibleRows = count < fit ? count : fit;
        if (t.visibleRows > count - t.firstRow) {
            t.firstRow = count - t.visibleRows > 0 ? count - t.visibleRows : 0;
            const int rest = count - t.firstRow;
            t.visibleRows = rest < fit ? rest : fit;
        }
        if (t.visibleRows < 0)
            t.visibleRows = 0;
    } else {
        t.visibleRows = 0;
    }
    // Restores the context at the end of the function, so the font, pen and background mode
    // selected here do not stay with the caller.
    sv::ScopedSaveDC saved(dc);
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    // Grid lines and the row-number buttons.
    int number = t.firstRow + 1;
    int y = kPieceHeaderHeight + rh;
    int buttonTop = kPieceHeaderHeight;
    // The grid and its numbers run to the lower edge of the pane, also where there are no pieces.
    for (; y < height; y += rh) {
        SelectObject(dc, GetStockObject(BLACK_PEN));
        MoveToEx(dc, 0, y, nullptr);
        LineTo(dc, client.right, y);
        if (t.hScroll == 0)
            DrawRowButton(dc, buttonTop, number++, rh);
        buttonTop = y;
    }
    // The loop draws the button of the row above each line; the last, possibly cut off, row has no
    // line below it and gets its button here.
    if (t.hScroll == 0)
        DrawRowButton(dc, buttonTop, number, rh);
    UpdateScrollBars(pane, t, client);
    // Column lines.
    SelectObject(dc, GetStockObject(BLACK_PEN));
    int x = kRowNumberWidth - 32 * t.hScroll;
    for (int k = 0; k < 5; ++k) {
        x += t.columnWidth[k];
        MoveToEx(dc, x, kPieceHeaderHeight, nullptr);
        LineTo(dc, x, height);
    }
    // Comes after UpdateScrollBars, which may have set hScroll back to 0; the header has to follow
    // that value.
    PlaceHeader(client.right, kPieceHeaderHeight);
    if (t.hScroll == 0 && g_p.icon)
        DrawIcon(dc, 0, -3, g_p.icon);
    for (int i = 1; i <= t.visibleRows; ++i) {
        const int piece = t.firstRow + i - 1;
        if (piece >= count)
            break;
        DrawRow(dc, *order, piece, kPieceHeaderHeight + (i - 1) * rh);
    }
    // The edit is a child window that does not move with the drawn rows, so it is put back over
    // its cell after scrolling or a change of column width.
    if (g_p.editColumn >= 1)
        PlaceEdit(t.current, g_p.editColumn);
}

// --- scrolling ---

void OnVScroll(HWND pane, int request, int thumb)
{
    CLS_OrderPieces* t = Table();
    if (!t)
        return;
    const int count = int(t->GetCount());
    int v = t->firstRow;
    switch (request) {
    case SB_LINEUP: v -= 1; break;
    case SB_LINEDOWN: v += 1; break;
    // A page is one row less than what is visible, so one row stays in view: with 20 rows it moves
    // by 19.
    case SB_PAGEUP: v -= t->visibleRows - 1; break;
    case SB_PAGEDOWN: v += t->visibleRows - 1; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: v = thumb; break;
    case SB_TOP: v = 0; break;
    case SB_BOTTOM: v = count - t->visibleRows; break;
    default: return;
    }
    if (v < 0)
        v = 0;
    if (v + t->visibleRows > count)
        v = count - t->visibleRows;
    // Tested again because count - visibleRows is negative when the table has shrunk since the
    // last paint.
    if (v < 0)
        v = 0;
    if (v != t->firstRow) {
        t->firstRow = v;
        SetScrollPos(pane, SB_VERT, v, TRUE);
        RepaintRows();
        // Taking the focus back ends an open rename, since the edit stores its text when it loses
        // the focus.
        SetFocus(pane);
    }
}

// The wheel scrolls the rows as the scroll bar's arrows do: the system's wheel lines a notch (a
// page when it says so); parts of a notch add up until a whole one is turned.
void OnWheel(HWND pane, int delta)
{
    // Keeps the rest of a notch between messages. Two turns of 80 make 160: one notch of 120 is
    // carried out and 40 remain.
    static int turned = 0;
    // Stands in if the system setting cannot be read. A setting of 0 lines makes the loop below do
    // nothing.
    UINT lines = 3;
    SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    turned += delta;
    while (turned >= WHEEL_DELTA || turned <= -WHEEL_DELTA) {
        const bool up = turned > 0;
        turned += up ? -WHEEL_DELTA : WHEEL_DELTA;
        if (lines == WHEEL_PAGESCROLL) {
            OnVScroll(pane, up ? SB_PAGEUP : SB_PAGEDOWN, 0);
            continue;
        }
        for (UINT i = 0; i < lines; ++i)
            OnVScroll(pane, up ? SB_LINEUP : SB_LINEDOWN, 0);
    }
}

// Positions are steps of 32 pixels, and line and page both move by one. The upper limit is read
// from the bar itself, where UpdateScrollBars has set it.
void OnHScroll(HWND pane, int request, int thumb)
{
    CLS_OrderPieces* t = Table();
    if (!t)
        return;
    int low = 0, high = 0;
    if (!GetScrollRange(pane, SB_HORZ, &low, &high)) {
        MessageBeep(0);
        return;
    }
    int v = t->hScroll;
    switch (request) {
    case SB_LINELEFT:
    case SB_PAGELEFT: v -= 1; break;
    case SB_LINERIGHT:
    case SB_PAGERIGHT: v += 1; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: v = thumb; break;
    case SB_LEFT: v = 0; break;
    case SB_RIGHT: v = high; break;
    default: return;
    }
    if (v < 0)
        v = 0;
    if (v > high)
        v = high;
    if (v != t->hScroll) {
        t->hScroll = v;
        SetScrollPos(pane, SB_HORZ, v, TRUE);
        // The whole pane is repainted, since the header and the row numbers shift or vanish along
        // with the cells.
        InvalidateRect(pane, nullptr, TRUE);
        SetFocus(pane);
    }
}

// --- the in-place edit ---

void HideEdit()
{
    ShowWindow(g_p.edit, SW_HIDE);
}

// Runs when the edit gets the focus. Column 1 loads the name and shows the edit, which is hidden
// until then; column 2 uses the focus only as a signal to open the type dialog.
void OnEditFocus()
{
    CLS_OrderPieces* t = Table();
    if (!t)
        return;
    if (g_p.clickColumn == 1) {
        const char* name = t->GetName(t->current);
        SetWindowTextA(g_p.edit, name ? name : "");
        ShowWindow(g_p.edit, SW_SHOW);
        SendMessageA(g_p.edit, EM_SETSEL, 0, -1);
        // Matches the buffer of 34 characters in OnEditKillFocus: 33 and the terminating zero.
        SendMessageA(g_p.edit, EM_LIMITTEXT, 33, 0);
    } else if (g_p.clickColumn == 2) {
        PostMessageA(g_p.pane, kOpenTypeDialog, 0, 0);
    }
}

// Stores a changed name when the edit loses the focus. It works on editRow and not on the table's
// current piece, because OnClick has already made the newly clicked row current by the time the
// focus moves.
void OnEditKillFocus()
{
    CLS_OrderPieces* t = Table();
    if (g_p.editColumn == 1 && t && SendMessageA(g_p.edit, EM_GETMODIFY, 0, 0)) {
        // Cleared before the name is stored, so that another loss of focus does not handle the
        // same text twice.
        SendMessageA(g_p.edit, EM_SETMODIFY, FALSE, 0);
        char text[34] = "";
        GetWindowTextA(g_p.edit, text, sizeof text);
        // An empty text is ignored and the piece keeps its name.
        if (text[0]) {
            CLS_IOKUS request;
            const char* style = t->GetStyleName(g_p.editRow);
            request.SetName(text, nullptr, nullptr, style ? style : "");
            // The search takes the new name together with the piece's style. A result below 0
            // means no clash; otherwise the old name is put back with a beep.
            if (t->FindByName(&request, 1) < 0) {
                if (CLS_OrderPiece* p = t->GetPiece(g_p.editRow)) {
                    p->Rename(text);
                    panes::MarkChanged();
                }
            } else {
                MessageBeep(0);
                const char* old = t->GetName(g_p.editRow);
                SetWindowTextA(g_p.edit, old ? old : "");
                HideEdit();
                return;
            }
        }
    } else {
        SendMessageA(g_p.edit, EM_SETMODIFY, FALSE, 0);
    }
    HideEdit();
    RepaintRows();
}

// The dialog stores the choice itself; on 1 there is only the order to mark and the pane to
// repaint.
void OpenTypeDialog()
{
    CLS_OrderPieces* t = Table();
    if (!t || !t->GetPiece(t->current))
        return;
    int32_t block[3] = {t->GetType(t->current), t->GetOriginalCount(t->current), t->GetFlippedCount(t->current)};
    if (ShowPieceTypeDialog(g_p.pane, block) == 1) {
        panes::MarkChanged();
        InvalidateRect(g_p.pane, nullptr, TRUE);
    }
}

// Moving the focus makes the edit send EN_KILLFOCUS at once, so OnEditKillFocus has finished when
// this returns.
void CommitEdit()
{
    if (GetFocus() == g_p.edit)
        SetFocus(g_p.pane);
}

// --- clicks ---

void AfterCellClick()
{
    CLS_OrderPieces* t = Table();
    g_p.editColumn = g_p.clickColumn;
    if (t && g_p.editRow != t->current)
        NotifyCurrentChanged();
    g_p.editRow = t ? t->current : -1;
    RepaintRows();
}

// The material dialog on the current piece's material block; on OK the block goes to the current
// piece and, piece by piece, to the other selected pieces.
void AssignMaterial(HWND pane)
{
    CLS_OrderPieces* t = Table();
    PIECE_INFO block;
    int32_t material = -1;
    if (!t || !ChooseCurrentPieceMaterial(pane, &block, &material))
        return;
    for (int i = 0; i < int(t->GetCount()); ++i) {
        // ChooseCurrentPieceMaterial has already stored the choice on the current piece, so only
        // the other selected ones are left.
        if (i == t->current || !t->IsSelected(i))
            continue;
        // A piece that already has a material is changed only after a question; any answer but Yes
        // skips this piece and goes on with the next.
        const char* text = t->GetMaterialName(i);
        if (text && *text) {
            const std::string question = LangFormat(12021, "", t->GetName(i) ? t->GetName(i) : "");
            if (MessageBoxA(pane, question.c_str(), LangText(12022).c_str(), MB_ICONQUESTION | MB_YESNO) != IDYES)
                continue;
        }
        t->SetInfo(block, i);
        t->SetMaterialIndex(i, material);
    }
    InvalidateRect(pane, nullptr, TRUE);
    panes::MarkChanged();
}

// Makes the clicked row current and then acts by column: the row number only selects it, columns 1
// and 2 go through the edit, column 4 opens the material dialog. The right button opens the piece
// information for columns 1 to 3.
void OnClick(HWND pane, int x, int y, WPARAM keys, bool right)
{
    const PieceHit hit = PiecePaneHitTest(x, y);
    g_p.clickColumn = hit.column;
    CLS_OrderPieces* t = Table();
    if (!t)
        return;
    if (hit.row == kHitHeader) {
        SetFocus(pane);
        InvalidateRect(pane, nullptr, TRUE);
        return;
    }
    if (hit.row == kHitBelow || hit.row < 0)
        return;
    // Masks the key state so that Ctrl counts only when held alone. Such a click toggles the
    // selection and leaves the current piece as it is.
    const WPARAM held = keys & (MK_CONTROL | MK_SHIFT | MK_LBUTTON | MK_MBUTTON | MK_RBUTTON | MK_XBUTTON1 | MK_XBUTTON2);
    if (!right && held == MK_CONTROL) {
        if (CLS_OrderPiece* p = t->GetPiece(hit.row))
            p->selected = p->selected ? 0 : 1;
        RepaintRows();
        return;
    }
    t->current = hit.row;
    if (hit.column == 0) {
        SetFocus(pane);
        NotifyCurrentChanged();
        InvalidateRect(pane, nullptr, TRUE);
        return;
    }
    // Must come before PlaceEdit: the open text is stored for the old cell while the edit still
    // belongs to it.
    CommitEdit();
    PlaceEdit(hit.row, hit.column);
    if (!right) {
        if (hit.column == 1 || hit.column == 2)
            SetFocus(g_p.edit);
        else if (hit.column == 4)
            AssignMaterial(pane);
    } else if (hit.column >= 1 && hit.column <= 3) {
        // 2 means the Edit button. The command is posted to the main window, so it runs after this
        // click has been dealt with.
        if (ShowPieceInfoDialog(pane) == 2)
            PostMessageA(GetParent(pane), WM_COMMAND, kCmdEditSelected, 0);
    }
    AfterCellClick();
}

// Toggles the selection of the row. The releases of both clicks also arrive as WM_LBUTTONUP, so
// OnClick runs for the same row before and after this.
void OnDoubleClick(HWND pane, int x, int y)
{
    const PieceHit hit = PiecePaneHitTest(x, y);
    g_p.clickColumn = hit.column;
    CLS_OrderPieces* t = Table();
    if (!t)
        return;
    if (hit.row >= 0) {
        if (CLS_OrderPiece* p = t->GetPiece(hit.row))
            p->selected = p->selected ? 0 : 1;
        RepaintRows();
    } else if (hit.row == kHitHeader) {
        SetFocus(pane);
        InvalidateRect(pane, nullptr, TRUE);
    }
}

// --- commands ---

void SelectAll(int value)
{
    CLS_OrderPieces* t = Table();
    for (int i = 0; t && i < int(t->GetCount()); ++i)
        t->GetPiece(i)->selected = value;
    RepaintRows();
    Notify(Frame().psw, kCmdRefreshAll);
}

void DeleteCurrent(HWND pane)
{
    CLS_OrderPieces* t = Table();
    if (!t)
        return;
    if (MessageBoxA(pane, LangText(12038).c_str(), LangText(12037).c_str(), MB_ICONQUESTION | MB_OKCANCEL) != IDOK)
        return;
    t->Delete(t->current);
    // After deleting the last row, current equals the new count and moves up one: row 3 of 4
    // becomes row 2. When the table is empty this gives -1, which is set to 0.
    if (t->current == int(t->GetCount()))
        --t->current;
    if (t->current < 0)
        t->current = 0;
    Notify(Frame().sizes, kCmdRefreshSizes);
    RepaintRows();
    panes::MarkChanged();
}

// Tests in two ways: first the table's own search by name, then a comparison with each piece's
// name that ignores case, so "Sleeve" and "SLEEVE" count as the same.
bool NameUsed(const CLS_OrderPieces& t, const char* name)
{
    CLS_IOKUS request;
    request.SetName(name);
    if (t.FindByName(&request, 0) >= 0)
        return true;
    // A piece without a source file escapes the clash test above: a name is used when any piece
    // has it.
    for (int i = 0; i < int(t.GetCount()); ++i)
        if (t.GetName(i) && CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, t.GetName(i), -1, name, -1) == CSTR_EQUAL)
            return true;
    return false;
}

// Asks for a name until it is free or the dialog is cancelled, and only then duplicates the
// current piece.
void CopyUnderNewName(HWND pane)
{
    HideEdit();
    CLS_OrderPieces* t = Table();
    if (!t)
        return;
    const char* current = t->GetName(t->current);
    if (!current || !*current)
        return;
    // The buffer is filled with zeros and at most 32 characters are copied, so the name stays
    // terminated even when it is cut.
    char name[34] = "";
    strncpy(name, current, 32);
    // A copy of its own, so the old name does not depend on the table's pointer once Duplicate has
    // changed the table.
    const std::string currentName = current;
    while (ShowRenameDialog(pane, name) == 1) {
        if (NameUsed(*t, name)) {
            MessageBoxA(pane, LangText(12121).c_str(), LangText(12122).c_str(), MB_ICONEXCLAMATION | MB_OK);
            continue;
        }
        const int copy = t->Duplicate(t->current);
        // A copy comes after an existing piece, so an index below 1 means that none was made.
        if (copy < 1)
            break;
        t->SetName(name, copy);
        const char* origin = t->GetOriginalName(copy);
        // Only a piece without an original name gets one here, so the copy of a copy keeps the
        // first origin.
        if (!origin || !*origin)
            t->SetOriginalName(currentName.c_str(), copy);
        // The duplicate brings the cut counts along; they are reset for the new piece.
        t->ResetCut(copy);
        break;
    }
    RepaintRows();
    panes::MarkChanged();
}

// Resets the cut counts of the current piece and of all selected ones; the current piece is
// included even when it is not selected.
void ResetPlan()
{
    CLS_OrderPieces* t = Table();
    for (int i = 0; t && i < int(t->GetCount()); ++i)
        if (i == t->current || t->IsSelected(i))
            t->ResetCut(i);
    RepaintRows();
    panes::MarkChanged();
}

void OnCommand(HWND pane, UINT id, UINT code, HWND control)
{
    // Messages from the edit are recognised by its window handle. Commands carry no handle and go
    // on to the switch by their id.
    if (control && control == g_p.edit) {
        if (code == EN_SETFOCUS)
            OnEditFocus();
        else if (code == EN_KILLFOCUS)
            OnEditKillFocus();
        return;
    }
    switch (id) {
    case kCmdDeselectAll: SelectAll(0); break;
    case kCmdSelectAll: SelectAll(1); break;
    case kCmdDeletePiece: DeleteCurrent(pane); break;
    case kCmdCopyPiece: CopyUnderNewName(pane); break;
    case kCmdResetPlan: ResetPlan(); break;
    case kCmdRefreshAll: ReloadHeader(); break;
    case kCmdRepaintRows: RepaintRows(); break;
    }
}

// --- the header control ---

void ReadWidthsBack(HWND pane)
{
    CLS_OrderPieces* t = Table();
    if (!t)
        return;
    for (int i = 0; i < 5; ++i) {
        HDITEMA item{};
        item.mask = HDI_WIDTH;
        if (!SendMessageA(g_p.header, HDM_GETITEMA, WPARAM(i), reinterpret_cast<LPARAM>(&item)))
            return;
        t->columnWidth[i] = item.cxy;
    }
    InvalidateRect(pane, nullptr, TRUE);
}

// Sets the table and the header column by column. Each HDM_SETITEM can bring a change notice, and
// ReadWidthsBack then copies all five header widths, old ones included, into the table; the
// following rounds put the remaining columns right.
void ResetWidths()
{
    CLS_OrderPieces* t = Table();
    int32_t widths[5];
    StoredOrDefaultWidths(widths);
    for (int i = 0; i < 5; ++i) {
        if (t)
            t->columnWidth[i] = widths[i];
        HDITEMA item{};
        item.mask = HDI_WIDTH;
        item.cxy = widths[i];
        if (!SendMessageA(g_p.header, HDM_SETITEMA, WPARAM(i), reinterpret_cast<LPARAM>(&item)))
            MessageBeep(0);
    }
}

LRESULT OnNotify(HWND pane, NMHDR* note)
{
    if (note->idFrom != UINT_PTR(kPieceHeaderId))
        return 0;
    const auto* header = reinterpret_cast<NMHEADERA*>(note);
    switch (int(note->code)) {
    // The header can send its notices in the ANSI or the Unicode form, so both codes are handled;
    // iItem is in the same place in both.
    case int(HDN_ITEMCLICKA):
    case int(HDN_ITEMCLICKW): {
        SetFocus(pane);
        // Sort key for each column: the first, third and fourth columns sort by keys 0, 2 and 1.
        // For the other two, -1 means that a click does not sort.
        static const int kKeys[5] = {0, -1, 2, 1, -1};
        const int item = header->iItem;
        if (item >= 0 && item < 5 && kKeys[item] >= 0 && Table()) {
            Table()->Sort(kKeys[item]);
            RepaintRows();
        }
        break;
    }
    case int(HDN_ITEMCHANGEDA):
    case int(HDN_ITEMCHANGEDW):
        ReadWidthsBack(pane);
        break;
    case int(HDN_DIVIDERDBLCLICKA):
    case int(HDN_DIVIDERDBLCLICKW):
        ResetWidths();
        break;
    }
    return 0;
}

// Starts from a fresh state, gives every open order the same column widths and makes the header
// and the edit as children.
void OnCreate(HWND pane)
{
    g_p = PiecePane();
    g_p.pane = pane;
    g_p.icon = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_WINLOGO));
    g_p.rowHeight = ChooseRowHeight();
    int32_t widths[5];
    StoredOrDefaultWidths(widths);
    for (auto& order : App().orders)
        if (order && order->pieces)
            for (int i = 0; i < 5; ++i)
                order->pieces->columnWidth[i] = widths[i];
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(pane, GWLP_HINSTANCE));
    g_p.header = CreateWindowExA(0, WC_HEADERA, "", WS_CHILD | WS_VISIBLE | WS_BORDER | HDS_BUTTONS, 0, 0, 0, 0, pane,
                                 reinterpret_cast<HMENU>(INT_PTR(kPieceHeaderId)), instance, nullptr);
    if (g_p.header) {
        RECT client;
        GetClientRect(pane, &client);
        WINDOWPOS pos{};
        HDLAYOUT layout{&client, &pos};
        // The header works out its own place for the client area; this position is provisional,
        // since PlaceHeader corrects it at the first paint.
        SendMessageA(g_p.header, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout));
        SetWindowPos(g_p.header, pos.hwndInsertAfter, pos.x + 28, pos.y, pos.cx, 28, pos.flags | SWP_NOZORDER);
        SendMessageA(g_p.header, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
        InsertHeaderItems();
    }
    // Made without WS_VISIBLE and without a size; PlaceEdit gives it a cell and OnEditFocus shows
    // it.
    g_p.edit = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_BORDER | ES_AUTOHSCROLL, 0, 0, 0, 0, pane,
                               reinterpret_cast<HMENU>(INT_PTR(kPieceEditId)), instance, nullptr);
    if (g_p.edit)
        SendMessageA(g_p.edit, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
}

// The pane's window object: made by the main window, owned by the pane's window.
class PiecePaneWindow : public OwnedWindow {
protected:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
};

LRESULT PiecePaneWindow::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    const HWND pane = m_hWnd;
    switch (msg) {
    case WM_CREATE:
        OnCreate(pane);
        return 0;
    case WM_DESTROY:
        // The state is cleared only by the window it belongs to, so the end of another pane of
        // this class does not wipe it.
        if (g_p.pane == pane)
            g_p = PiecePane();
        break;
    case WM_SIZE: {
        CLS_OrderPieces* t = Table();
        const int h = t ? t->hScroll : 0;
        if (g_p.header)
            MoveWindow(g_p.header, kRowNumberWidth - 32 * h, 0, LOWORD(lParam) + 32 * h, 27, TRUE);
        return 0;
    }
    case WM_PAINT: {
        // Drawn into a bitmap of the client area and copied at once: one transfer to the display
        // instead of a few thousand drawing calls on it.
        sv::ScopedPaint paint(pane);
        RECT r;
        GetClientRect(pane, &r);
        HBRUSH background = reinterpret_cast<HBRUSH>(GetClassLongPtrA(pane, GCLP_HBRBACKGROUND));
        sv::ScopedCreatedDC memory(CreateCompatibleDC(paint.Get()));
        sv::ScopedBitmap bitmap(r.right > 0 && r.bottom > 0 ? CreateCompatibleBitmap(paint.Get(), r.right, r.bottom) : nullptr);
        // Without a memory context or bitmap, for instance when the client area is empty, the pane
        // is drawn straight to the window.
        if (!memory || !bitmap) {
            Paint(pane, paint.Get());
            return 0;
        }
        // Declared after the bitmap and so destroyed before it: the bitmap is out of the context
        // again when it is deleted.
        sv::ScopedSelect select(memory.Get(), bitmap.Get());
        // A new bitmap has undefined contents, so the background is filled here; WM_ERASEBKGND
        // below does nothing, which avoids flicker.
        FillRect(memory.Get(), &r, background ? background : static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
        Paint(pane, memory.Get());
        BitBlt(paint.Get(), 0, 0, r.right, r.bottom, memory.Get(), 0, 0, SRCCOPY);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_PRINTCLIENT:
        return panes::PrintClient(pane, wParam, lParam, Paint);
    case WM_VSCROLL:
        OnVScroll(pane, LOWORD(wParam), short(HIWORD(wParam)));
        return 0;
    case WM_HSCROLL:
        OnHScroll(pane, LOWORD(wParam), short(HIWORD(wParam)));
        return 0;
    case WM_MOUSEWHEEL:
        OnWheel(pane, GET_WHEEL_DELTA_WPARAM(wParam));
        return 0;
    case WM_NOTIFY:
        return OnNotify(pane, reinterpret_cast<NMHDR*>(lParam));
    case WM_LBUTTONUP:
    case WM_MBUTTONUP:
        // The coordinates are taken as signed, since they can be negative when the mouse is
        // outside the client area.
        OnClick(pane, short(LOWORD(lParam)), short(HIWORD(lParam)), wParam, false);
        return 0;
    case WM_LBUTTONDBLCLK:
        OnDoubleClick(pane, short(LOWORD(lParam)), short(HIWORD(lParam)));
        break;
    case WM_RBUTTONUP:
        OnClick(pane, short(LOWORD(lParam)), short(HIWORD(lParam)), wParam, true);
        return 0;
    case WM_KEYDOWN:
        if (panes::IsNavigationKey(wParam))
            return 0;
        return DefWindowProcA(pane, WM_KEYUP, wParam, lParam);
    case WM_COMMAND:
        OnCommand(pane, LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
        return 0;
    case kOpenTypeDialog:
        OpenTypeDialog();
        return 0;
    }
    return DefWindowProcA(pane, msg, wParam, lParam);
}

}  // namespace

std::unique_ptr<OwnedWindow> NewPiecePane()
{
    return std::make_unique<PiecePaneWindow>();
}

// Gives 17, the initial value, as long as no pane has been created.
int PiecePaneRowHeight()
{
    return g_p.rowHeight;
}

void DefaultColumnWidths(int32_t (&widths)[5])
{
    static const int kBase[5] = {120, 95, 120, 120, 120};
    const int screen = GetSystemMetrics(SM_CYSCREEN);
    const double factor = screen < 500 ? 1.0 : screen > 700 ? 1.6 : 1.25;
    for (int i = 0; i < 5; ++i)
        widths[i] = int32_t(kBase[i] * factor);
}

// Turns a point into a column and a row. With no scrolling, widths of 192 and 152 and rows of 24,
// the point (250, 80) lies between 224 and 376 and so in column 2, and (80 - 26) / 24 = 2 makes it
// the third visible row. Column and row are found separately, so a point right of the last column
// still has a row.
PieceHit PiecePaneHitTest(int x, int y)
{
    PieceHit hit{-1, kHitBelow};
    CLS_OrderPieces* t = Table();
    if (!t)
        return hit;
    int start = kRowNumberWidth - 32 * t->hScroll;
    if (x < start) {
        hit.column = 0;
    } else {
        for (int k = 0; k < 5; ++k) {
            start += t->columnWidth[k];
            // A column pushed together to one pixel or less cannot be hit.
            if (x < start && t->columnWidth[k] > 1) {
                hit.column = k + 1;
                break;
            }
        }
    }
    if (y < kPieceHeaderHeight)
        hit.row = kHitHeader;
    else if (y >= kPieceHeaderHeight + t->visibleRows * g_p.rowHeight)
        hit.row = kHitBelow;
    else
        hit.row = t->firstRow + (y - kPieceHeaderHeight) / g_p.rowHeight;
    return hit;
}

bool ChooseCurrentPieceMaterial(HWND owner, PIECE_INFO* block, int32_t* material)
{
    CLS_OrderPieces* t = Table();
    const PIECE_INFO* info = t ? t->GetInfo(t->current) : nullptr;
    // No table, or no material block for the current piece: the arguments stay untouched. On
    // Cancel, by contrast, they already hold the piece's own values, while the piece is unchanged.
    if (!info)
        return false;
    *block = *info;
    *material = t->GetMaterialIndex(t->current);
    if (ShowUseMaterialDialog(owner, *block, *material) <= 0)
        return false;
    t->SetInfo(*block, t->current);
    t->SetMaterialIndex(t->current, *material);
    return true;
}

std::string PiecePlanText(int piece)
{
    CLS_Order* order = Order();
    const CLS_OrderPiece* p = order && order->pieces ? order->pieces->GetPiece(piece) : nullptr;
    if (!p)
        return std::string();
    // Tells the piece to count in pairs in production mode. Originals and flipped are then added
    // on both sides: the total before the slash, the remainder after it.
    const int pairs = order->prototype == 0 ? 1 : 0;
    char plan[64];
    snprintf(plan, sizeof plan, "%d / %d", int(p->GetTotalOriginal(pairs) + p->GetTotalFlipped(pairs)),
             int(p->GetRemainingOriginal(pairs) + p->GetRemainingFlipped(pairs)));
    return plan;
}

// The order of the tests sets the priority: current and selected is magenta, current alone blue,
// selected alone red. The grey of an unused piece therefore shows only when it is neither.
COLORREF PieceRowColour(int piece)
{
    CLS_OrderPieces* t = Table();
    if (!t)
        return GetSysColor(COLOR_WINDOWTEXT);
    const bool selected = t->IsSelected(piece) != 0;
    if (piece == t->current)
        return selected ? RGB(255, 0, 255) : RGB(0, 0, 255);
    if (selected)
        return RGB(255, 0, 0);
    if (t->GetType(piece) == CLS_OrderPiece::TYPE_UNUSED)
        return RGB(128, 128, 128);
    return GetSysColor(COLOR_WINDOWTEXT);
}
