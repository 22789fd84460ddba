// The piece, size and width pane "PSW": every piece of the current order as a row of an
// owner-drawn list with its outline and its quantities per size, for the width chosen in the
// drop-down list above it.
#include "ordermanager/Panes.h"
#include "ordermanager/OM_App.h"
#include "ordermanager/PaneSupport.h"
#include "ordermanager/OrderDialogs.h"
#include "common/CLS_Language.h"
#include "common/ScopedWin.h"
#include "ordermanager/OwnedWindow.h"
#include <commctrl.h>
#include <cstdio>
#include <string>

namespace {

using panes::Brushes;
using panes::Order;
using panes::SizeCount;
using panes::WidthCount;

// Keeps the state of one pane in g_w and splits the drawing between two windows: the pane paints
// the strip of size names, and the list asks it through WM_DRAWITEM for its rows. Reload fills the
// list, the width box and the tooltip from the order in index order, so a list position is also a
// piece index. Strip and rows both start at firstSize, so a scroll has to repaint both windows.
// Clicks are turned into a size index and lead to the quantities dialog, and accepting that marks
// the order as changed.
constexpr int kColumn = 61;
// Height of the strip of size names; the list starts right below it, so WM_SIZE takes the same
// value off the list's height.
constexpr int kStrip = 28;

// Shared by the window object, the list hook and the free functions; assigning a fresh PswPane
// resets it in WM_CREATE and again in WM_DESTROY.
struct PswPane {
    HWND pane = nullptr;
    HWND list = nullptr;
    HWND widths = nullptr;
    HWND tooltip = nullptr;
    // Index into the order's widths and also the position in the drop-down list, since Reload adds
    // the names in index order.
    int widthIndex = 0;
    // Index of the size in the first column after the outline, equal to the horizontal scroll
    // position.
    int firstSize = 0;
    bool tipShown = false;
    // Kept here and not on the stack because the tooltip reads the text through a pointer after
    // TooltipText has returned.
    char tipText[256] = {};
} g_w;


// Gives -1 for the outline column and has no upper limit, so callers compare the result with
// SizeCount(). With firstSize 2, x = 130 gives (130 - 61) / 61 + 2 = 3.
int SizeIndexAt(int x)
{
    return x >= kColumn ? (x - kColumn) / kColumn + g_w.firstSize : -1;
}

// Draws one quantity centred in r, using the text colour, font and transparent background that
// DrawRow has already set. A value of -1 appears as X and gets no die-break colour.
void DrawValue(HDC dc, const CLS_OrderPiece& piece, const CLS_String& size, const CLS_String& width, int counter,
               RECT r)
{
    const int32_t value = piece.GetVariantValue(&size, &width, counter);
    char text[32];
    if (value == -1) {
        snprintf(text, sizeof text, "X");
    } else {
        snprintf(text, sizeof text, "%d", int(value));
        // The fill has to come before the text, which it would otherwise cover; without a brush
        // for the value the row's background stays visible.
        if (HBRUSH brush = Brushes().GetBrush(piece.GetVariantValue(&size, &width, CLS_PieceVariant::COUNTER_DIEBREAK)))
            FillRect(dc, &r, brush);
    }
    DrawTextA(dc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

// Draws a row in layers: background, outline with number and letter, bottom line, then the
// quantities from firstSize onwards. The item index is used directly as the piece index.
void DrawRow(const DRAWITEMSTRUCT* item)
{
    CLS_Order* order = Order();
    // An owner-drawn list without items still sends WM_DRAWITEM for its focus, with an item index
    // of -1.
    if (!order || item->itemID == UINT(-1))
        return;
    HDC dc = item->hDC;
    const RECT& r = item->rcItem;
    const int i = int(item->itemID);
    CLS_OrderPieces& t = *order->pieces;
    const CLS_OrderPiece* piece = t.GetPiece(i);
    if (!piece)
        return;
    // Restores the pens, font, colours and background mode on each way out, since the DC belongs
    // to the list.
    sv::ScopedSaveDC saved(dc);
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    sv::ScopedBrush background(CreateSolidBrush(selected ? RGB(0, 0, 255) : GetSysColor(COLOR_SCROLLBAR)));
    RECT fill{r.left, r.top + 1, r.right, r.bottom};
    FillRect(dc, &fill, background.Get());
    SetBkMode(dc, TRANSPARENT);
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetTextColor(dc, selected ? RGB(255, 255, 255) : RGB(0, 0, 0));
    const CLS_PieceVariant* first = t.GetVariant(i, 0);
    // A piece without a first variant has no box to scale by, so it gets neither outline nor
    // number, but its quantities are still drawn.
    if (first) {
        CLS_Kuk& view = t.view;
        // The outline is fitted into the 59 pixels before the first separator; KeepAspect needs
        // both rectangles, so it follows them.
        view.m_Device = RECT{r.left + 1, r.top + 1, r.left + 60, r.bottom - 1};
        view.m_World = LRECT(first->fullBox);
        view.KeepAspect();
        view.m_hDC = dc;
        SelectObject(dc, GetStockObject(selected ? WHITE_PEN : BLACK_PEN));
        t.Draw(i);
        // The view belongs to the order's pieces and outlives this message, while the DC is valid
        // just for this drawing, so it must not stay in the view.
        view.m_hDC = nullptr;
        char number[16];
        snprintf(number, sizeof number, "%i", i + 1);
        RECT nr{r.left + 1, r.top + 1, r.left + 60, r.bottom - 1};
        DrawTextA(dc, number, -1, &nr, DT_LEFT | DT_TOP | DT_SINGLELINE);
        static const char* const kLetters[5] = {"N", "F", "D", "X", "U"};
        // A type outside 0 to 4 gets an empty letter instead of reading past the table.
        const char* letter = piece->type >= 0 && piece->type <= 4 ? kLetters[piece->type] : "";
        DrawTextA(dc, letter, -1, &nr, DT_LEFT | DT_BOTTOM | DT_SINGLELINE);
    }
    SelectObject(dc, GetStockObject(BLACK_PEN));
    MoveToEx(dc, r.left, r.bottom - 1, nullptr);
    LineTo(dc, r.right, r.bottom - 1);
    const char* widthName = order->widths->GetName(g_w.widthIndex);
    // Without a name for the chosen width there is nothing to look quantities up by, so the row
    // ends with its outline and bottom line.
    if (!widthName)
        return;
    const CLS_String width(widthName);
    const bool prototype = order->prototype == 1;
    for (int k = 0;; ++k) {
        const int s = g_w.firstSize + k;
        // Separators fall on multiples of 61 and cells begin one pixel later: for k = 0 the line
        // is at 61 and the cell covers 62 to 121, because FillRect leaves out the right edge. The
        // next line, at 122, is therefore not painted over.
        const int left = kColumn * (k + 1) + 1;
        if (s >= SizeCount() || left >= r.right)
            break;
        const CLS_String size(order->sizes->GetName(s));
        MoveToEx(dc, left - 1, r.top, nullptr);
        LineTo(dc, left - 1, r.bottom);
        if (!prototype) {
            DrawValue(dc, *piece, size, width, CLS_PieceVariant::COUNTER_PAIRS, RECT{left, r.top + 1, left + kColumn - 1, r.bottom - 1});
        } else {
            // A prototype order shows two counters per size, each in a 30-pixel half of the same
            // column.
            DrawValue(dc, *piece, size, width, CLS_PieceVariant::COUNTER_ORIGINALS, RECT{left, r.top + 1, left + 30, r.bottom - 1});
            DrawValue(dc, *piece, size, width, CLS_PieceVariant::COUNTER_FLIPPED,
                      RECT{left + 30, r.top + 1, left + 60, r.bottom - 1});
        }
    }
}

// Draws the strip of size names and also sets up the scroll bar, because its range depends on both
// the client width and the number of sizes. Used for WM_PAINT and WM_PRINTCLIENT, so it draws to
// the DC it is given.
void Paint(HWND pane, HDC dc)
{
    CLS_Order* order = Order();
    RECT client;
    GetClientRect(pane, &client);
    const int sizes = SizeCount();
    if (!order || sizes == 0)
        return;
    // Counts the outline column too, so the sizes fit entirely when visible is at least one more
    // than their number.
    const int visible = client.right / kColumn;
    SCROLLINFO si{}; si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    if (visible > sizes) {
        // Everything fits, so an old scroll position must not keep the first sizes hidden.
        g_w.firstSize = 0;
        SetScrollInfo(pane, SB_HORZ, &si, TRUE);
        EnableScrollBar(pane, SB_HORZ, ESB_DISABLE_BOTH);
    } else {
        EnableScrollBar(pane, SB_HORZ, ESB_ENABLE_BOTH);
        // One step more than sizes - visible, because one visible column is the outline. At 300
        // pixels visible is 4; with 10 sizes the maximum is 7, and from there the three full size
        // columns show indexes 7, 8 and 9.
        si.nMax = sizes - visible + 1;
        // With a page of 1 the thumb can reach nMax itself; a larger page would lower the highest
        // position.
        si.nPage = 1;
        si.nPos = g_w.firstSize;
        SetScrollInfo(pane, SB_HORZ, &si, TRUE);
    }
    sv::ScopedSaveDC saved(dc);
    SetBkMode(dc, TRANSPARENT);
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SelectObject(dc, GetStockObject(BLACK_PEN));
    for (int x = kColumn, k = 0; x < client.right; x += kColumn, ++k) {
        MoveToEx(dc, x, 0, nullptr);
        LineTo(dc, x, kStrip);
        const char* name = order->sizes->GetName(g_w.firstSize + k);
        RECT r{x, 0, x + kColumn, kStrip};
        // Columns go on to the right edge of the pane, so there can be more of them than sizes; a
        // null name leaves just the line.
        if (name)
            DrawTextA(dc, name, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
}

void RepaintList()
{
    if (g_w.list)
        InvalidateRect(g_w.list, nullptr, TRUE);
}

// Rebuilds the list, tooltip and width box from the order and goes back to the first row and first
// width. Without an order or pieces the list ends up empty.
void Reload(HWND pane)
{
    // The old tooltip holds one tool per piece of the earlier list; a new window starts without
    // them.
    if (g_w.tooltip)
        DestroyWindow(g_w.tooltip);
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(pane, GWLP_HINSTANCE));
    g_w.tooltip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
    SendMessageA(g_w.list, LB_RESETCONTENT, 0, 0);
    CLS_Order* order = Order();
    const int count = order && order->pieces ? int(order->pieces->GetCount()) : 0;
    for (int i = 0; i < count; ++i) {
        // The list is owner-drawn without LBS_HASSTRINGS, so it stores the number itself as item
        // data and does not read it as a string pointer.
        SendMessageA(g_w.list, LB_ADDSTRING, 0, LPARAM(i));
        if (g_w.tooltip) {
            TOOLINFOA tool{};
            tool.cbSize = sizeof tool;
            tool.hwnd = g_w.list;
            tool.uId = UINT_PTR(i);
            // The rectangle stands for the i-th slot from the top of the list's window, not for
            // piece i, since tools do not move when the list scrolls; TooltipText adds the scroll
            // offset.
            tool.rect = RECT{0, 60 * i, 60, 60 * (i + 1)};
            tool.hinst = instance;
            // Text is asked for on display by a TTN_GETDISPINFO sent to tool.hwnd, the list, which
            // passes it on to the pane.
            tool.lpszText = LPSTR_TEXTCALLBACKA;
            SendMessageA(g_w.tooltip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
        }
    }
    if (g_w.tooltip) {
        // The automatic setting recalculates the other delays, so it has to come before them;
        // placed last, it would overwrite the 10 ms and the 5 s.
        SendMessageA(g_w.tooltip, TTM_SETDELAYTIME, TTDT_AUTOMATIC, 1000);
        SendMessageA(g_w.tooltip, TTM_SETDELAYTIME, TTDT_INITIAL, 10);
        SendMessageA(g_w.tooltip, TTM_SETDELAYTIME, TTDT_AUTOPOP, 5000);
        SendMessageA(g_w.tooltip, TTM_ACTIVATE, TRUE, 0);
    }
    SendMessageA(g_w.list, LB_SETCURSEL, 0, 0);
    SendMessageA(g_w.widths, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < WidthCount(); ++i) {
        char name[64];
        // A null name is added as an empty entry so that later positions still match the width
        // indexes; names are cut to 63 characters.
        snprintf(name, sizeof name, "%s", order->widths->GetName(i) ? order->widths->GetName(i) : "");
        SendMessageA(g_w.widths, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    }
    SendMessageA(g_w.widths, CB_SETCURSEL, 0, 0);
    // CB_SETCURSEL sends no CBN_SELCHANGE, so the index has to be set here as well.
    g_w.widthIndex = 0;
    RepaintList();
    InvalidateRect(pane, nullptr, TRUE);
}

// Supplies the piece name and up to 33 characters of the material for the slot under the mouse.
void TooltipText(NMTTDISPINFOA* info)
{
    CLS_Order* order = Order();
    g_w.tipText[0] = '\0';
    const int top = int(SendMessageA(g_w.list, LB_GETTOPINDEX, 0, 0));
    // With row 4 at the top, slot 2 means piece 6. A slot past the last piece fails the range test
    // and leaves the text empty.
    const int piece = top + int(info->hdr.idFrom);
    if (order && piece >= 0 && piece < int(order->pieces->GetCount())) {
        const char* name = order->pieces->GetName(piece);
        const char* material = order->pieces->GetMaterialName(piece);
        snprintf(g_w.tipText, sizeof g_w.tipText, "%s -  %.33s", name ? name : "", material ? material : "");
    }
    info->lpszText = g_w.tipText;
    g_w.tipShown = true;
}

// Opens the dialog for the current piece and the chosen width, and marks the order as changed when
// it returns 1. It does not check for an order, so callers first make sure that there are sizes
// and widths. sizeIndex can be -1, from a click left of the size columns.
void OpenQuantities(int sizeIndex, bool wholeListRepaint)
{
    CLS_Order* order = Order();
    int32_t block[3] = {order->pieces->current, sizeIndex, g_w.widthIndex};
    if (ShowQuantitiesDialog(g_w.pane, block) == 1) {
        panes::MarkChanged();
        if (wholeListRepaint)
            RepaintList();
    }
}

// The matrix list: the tooltip sees its mouse, its notifications go to the pane, and a double
// click opens the quantities of the size under the mouse (beyond the sizes it marks the piece).
class PswList : public sv::SubclassObject {
protected:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
};

LRESULT PswList::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    const HWND list = m_hWnd;
    switch (msg) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        if (g_w.tooltip) {
            // The tools are added without TTF_SUBCLASS, so the tooltip learns of the mouse just
            // through these relayed messages. The message then still goes to the list, which needs
            // it for selecting.
            MSG m{list, msg, wParam, lParam, DWORD(GetMessageTime()), {}};
            SendMessageA(g_w.tooltip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
        }
        break;
    case WM_NOTIFY:
        return SendMessageA(g_w.pane, WM_NOTIFY, wParam, lParam);
    case WM_LBUTTONDBLCLK:
        if (SizeCount() > 0 && WidthCount() > 0) {
            // The cast to short keeps the sign of the coordinate, which can be negative while the
            // mouse is captured.
            const int size = SizeIndexAt(short(LOWORD(lParam)));
            if (size >= SizeCount()) {
                CLS_Order* order = Order();
                // The first click of the pair has already set the selection; LB_ERR is negative
                // and leads to a null piece.
                const LRESULT sel = SendMessageA(list, LB_GETCURSEL, 0, 0);
                if (CLS_OrderPiece* p = sel >= 0 ? order->pieces->GetPiece(int(sel)) : nullptr)
                    p->selected = p->selected ? 0 : 1;
                RepaintList();
            } else {
                OpenQuantities(size, true);
            }
        }
        break;
    }
    return Default(msg, wParam, lParam);
}

// Creates the two child controls; list and tooltip stay empty until a refresh command calls
// Reload. The list is made hidden and without a size, and WM_SIZE places and shows it.
void OnCreate(HWND pane)
{
    g_w = PswPane();
    g_w.pane = pane;
    EnableScrollBar(pane, SB_HORZ, ESB_DISABLE_BOTH);
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(pane, GWLP_HINSTANCE));
    g_w.list = CreateWindowExA(0, "LISTBOX", "",
                               WS_CHILD | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_NOINTEGRALHEIGHT |
                                   LBS_DISABLENOSCROLL,
                               0, kStrip, 0, 0, pane, reinterpret_cast<HMENU>(INT_PTR(kPswListId)), instance, nullptr);
    // The height of 140 includes the opened list of the combo box, not just the closed field.
    g_w.widths = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | CBS_DROPDOWNLIST, 0,
                                 0, 60, 140, pane, reinterpret_cast<HMENU>(INT_PTR(kPswWidthsId)), instance, nullptr);
    if (g_w.widths)
        SendMessageA(g_w.widths, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
}

// Works out the new first size and limits it to the range that Paint last gave the scroll bar.
// With a maximum of 7, a page to the right from 6 gives 9 and is cut to 7.
void OnHScroll(HWND pane, int request, int thumb)
{
    int low = 0, high = 0;
    if (!GetScrollRange(pane, SB_HORZ, &low, &high)) {
        MessageBeep(0);
        return;
    }
    int v = g_w.firstSize;
    switch (request) {
    case SB_LINELEFT: v -= 1; break;
    case SB_LINERIGHT: v += 1; break;
    case SB_PAGELEFT: v -= 3; break;
    case SB_PAGERIGHT: v += 3; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: v = thumb; break;
    case SB_LEFT: v = 0; break;
    case SB_RIGHT: v = high; break;
    // Other requests, such as SB_ENDSCROLL, do not move anything.
    default: return;
    }
    if (v > high)
        v = high;
    // Tested after the upper limit, so the result is never negative.
    if (v < 0)
        v = 0;
    if (v != g_w.firstSize) {
        g_w.firstSize = v;
        SetScrollPos(pane, SB_HORZ, v, TRUE);
        InvalidateRect(pane, nullptr, TRUE);
        RepaintList();
        SetFocus(pane);
    }
}

void OnCommand(HWND pane, UINT id, UINT code)
{
    CLS_Order* order = Order();
    switch (id) {
    case kCmdRefreshAll:
    case kCmdRefreshPsw:
        Reload(pane);
        return;
    case kCmdPswFollow:
        // LB_SETCURSEL sends no LBN_SELCHANGE, so following the current piece does not write it
        // back to the order.
        if (order)
            SendMessageA(g_w.list, LB_SETCURSEL, WPARAM(order->pieces->current), 0);
        return;
    case kPswListId:
        if (code == LBN_SELCHANGE) {
            const LRESULT sel = SendMessageA(g_w.list, LB_GETCURSEL, 0, 0);
            // This is where a choice in the list becomes the order's current piece, the one
            // OpenQuantities passes to the dialog.
            if (order && sel >= 0)
                order->pieces->current = int32_t(sel);
        } else if (code == LBN_DBLCLK) {
            RepaintList();
        }
        return;
    case kPswWidthsId:
        if (code == CBN_SELCHANGE) {
            const LRESULT sel = SendMessageA(g_w.widths, CB_GETCURSEL, 0, 0);
            if (sel >= 0 && sel < WidthCount())
                g_w.widthIndex = int(sel);
            RepaintList();
            InvalidateRect(pane, nullptr, TRUE);
        }
        return;
    }
}

// The pane's window object: made by the main window, owned by the pane's window.
class PswPaneWindow : public OwnedWindow {
protected:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    PswList m_list;  // hooked into the pane's list from WM_CREATE until the list goes
};

LRESULT PswPaneWindow::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    const HWND pane = m_hWnd;
    switch (msg) {
    case WM_CREATE:
        OnCreate(pane);
        // Has to follow OnCreate, which creates the list window that is hooked here.
        m_list.Attach(g_w.list);
        return 0;
    case WM_DESTROY:
        // The tooltip was created without an owner, so it does not go down with the pane and has
        // to be destroyed here.
        if (g_w.tooltip)
            DestroyWindow(g_w.tooltip);
        // The child windows are destroyed after this message, so handlers that still run find null
        // handles here and test for them.
        g_w = PswPane();
        break;
    case WM_MEASUREITEM:
        // Compared by control id, because a fixed-height owner-drawn list asks for its row height
        // while it is being created, before g_w.list has been set.
        if (wParam == WPARAM(kPswListId)) {
            reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = 61;
            return TRUE;
        }
        break;
    case WM_SIZE:
        MoveWindow(g_w.widths, 0, 0, 60, 140, TRUE);
        MoveWindow(g_w.list, 0, kStrip, LOWORD(lParam), HIWORD(lParam) - kStrip, TRUE);
        ShowWindow(g_w.list, SW_SHOW);
        return 0;
    case WM_PAINT: {
        sv::ScopedPaint paint(pane);
        Paint(pane, paint.Get());
        return 0;
    }
    case WM_PRINTCLIENT:
        return panes::PrintClient(pane, wParam, lParam, Paint);
    case WM_DRAWITEM:
        if (wParam == WPARAM(kPswListId)) {
            DrawRow(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        }
        break;
    case WM_NOTIFY: {
        auto* note = reinterpret_cast<NMHDR*>(lParam);
        // Arrives by way of PswList, which forwards the notifications that the tooltip sends to
        // the list.
        if (note->code == UINT(TTN_GETDISPINFOA))
            TooltipText(reinterpret_cast<NMTTDISPINFOA*>(lParam));
        return 0;
    }
    case WM_KEYDOWN:
        if (wParam == VK_RETURN) {
            MessageBoxA(pane, "Enter", nullptr, MB_OK);
            return 0;
        }
        if (panes::IsNavigationKey(wParam))
            return 0;
        return DefWindowProcA(pane, WM_KEYUP, wParam, lParam);
    case WM_HSCROLL:
        OnHScroll(pane, LOWORD(wParam), short(HIWORD(wParam)));
        return 0;
    case WM_VSCROLL:
    case WM_RBUTTONUP:
    case WM_SETFOCUS:
        return 0;
    case WM_LBUTTONUP:
        if (SizeCount() > 0 && WidthCount() > 0) {
            const int size = SizeIndexAt(short(LOWORD(lParam)));
            // The list covers the pane below the strip, so this is a click on a size name; past
            // the last size nothing opens.
            if (size < SizeCount() && g_w.widthIndex < WidthCount())
                OpenQuantities(size, true);
        }
        return 0;
    case WM_COMMAND:
        OnCommand(pane, LOWORD(wParam), HIWORD(wParam));
        return 0;
    }
    return DefWindowProcA(pane, msg, wParam, lParam);
}

}  // namespace

// The state is in g_w and not in the object, so one pane can exist at a time: creating a second
// would reset the state of the first.
std::unique_ptr<OwnedWindow> NewPswPane()
{
    return std::make_unique<PswPaneWindow>();
}
