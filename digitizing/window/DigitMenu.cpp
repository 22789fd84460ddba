#include "digitizing/window/DigitMenu.h"
#include "digitizing/window/DGT_BoundWindow.h"
#include "digitizing/window/DGT_Companions.h"
#include "digitizing/model/DGT_Kus.h"
#include "digitizing/model/DGT_Layout.h"
#include "digitizing/model/DGT_Options.h"
#include "digitizing/model/DGT_Session.h"
#include "digitizing/window/DigitPieceView.h"
#include "common/CLS_Language.h"
#include "common/SvHeap.h"
#include "common/WinProc.h"
#include "nesting/station/model/HN_Module.h"
#include "nesting/station/window/HN_PieceMenu.h"
#include "nesting/station/window/HN_ToolsView.h"

#include <commctrl.h>
#include <algorithm>

namespace dgt {

int32_t SizeListWidth(int32_t cellWidth)
{
    return int32_t(0.67 * double(cellWidth));
}

MenuGrid MenuGridFor(int32_t W, int32_t H, int32_t cw, int32_t ch, int32_t toolbarHeight, int32_t statusHeight,
                     int32_t objects, bool partner, int32_t cells, int32_t page, int32_t first)
{
    MenuGrid g;
    g.page = page;
    g.first = first;
    g.columns = cw > 0 ? int32_t((double(W) - 0.67 * double(cw)) / double(cw)) : 0;
    g.rows = ch > 0 ? (H - toolbarHeight - statusHeight) / ch : 0;
    if (objects <= g.columns && !partner) {
        g.columns = objects;
        g.rows = 1;
        g.page = 1;
        g.first = 1;
    }
    g.columns = std::max(g.columns, int32_t(3));
    g.rows = std::max(g.rows, int32_t(1));
    const int32_t n = g.columns * g.rows;
    if (n != cells) {
        if (int64_t(n) * (g.page - 1) > int64_t(objects) + 1)
            g.page = 1;
        g.first = n * (g.page - 1) + 1;
    }
    return g;
}

int32_t MenuScrollMaximum(int32_t objects, int32_t cells)
{
    const int32_t m = cells > 0 ? (objects - 1) / cells : 0;
    return m < 1 ? 1 : m;
}

int32_t MenuScroll(int request, int32_t thumb, int32_t cells, int32_t n, int32_t position, int32_t maximum,
                   MenuPaging& p)
{
    int32_t step = 0;
    p.refill = false;
    switch (request) {
    case SB_LINEUP:
    case SB_PAGEUP:
        step = -1;
        if (p.first < 2) {
            p.first = 1;
            p.page = 1;
        } else {
            p.first = std::max(p.first - cells, int32_t(1));
            p.page = std::max(p.page - 1, int32_t(1));
        }
        p.refill = true;
        break;
    case SB_LINEDOWN:
    case SB_PAGEDOWN:
        step = 1;
        if (n < cells) {
            p.first = 1;
            p.page = 1;
        } else if (p.first < n - cells + 1) {
            p.first += cells;
            p.page += 1;
            p.refill = true;
        }
        break;
    case SB_THUMBPOSITION:
        step = thumb - position;
        p.first = 1;
        p.page = 1;
        for (int32_t i = 0; i < thumb; ++i) {
            p.first += cells;
            p.page += 1;
            if (p.first > n) {
                p.first -= cells;
                p.page -= 1;
            }
        }
        p.refill = true;
        break;
    case SB_THUMBTRACK:
        step = thumb - position;
        break;
    case SB_TOP:
        step = -position;
        break;
    case SB_BOTTOM:
        step = maximum - position;
        break;
    default:
        break;
    }
    step = std::min(step, maximum - position);
    step = std::max(step, -position);
    return step;
}

std::string MenuTitle(const DGT_Session& s)
{
    if (s.calibFlags & DGT_Session::CALIB_SESSION)
        return LangText(2730, "Calibration Modes");
    std::string material = LangText(2732, "Unknown"), style = material;
    if (const DGT_Layout* l = s.layout) {
        const int32_t materials = int32_t(l->nameRecords.GetCount());
        if (materials > 0) {
            if (l->currentMaterial == materials)
                material = LangText(2731, "All Materials");
            else if (const HN_NameRec* r = l->currentMaterial >= 0 ? l->nameRecords.Get(uint32_t(l->currentMaterial)) : nullptr)
                material = r->name1.c_str();
        }
        const int32_t styles = int32_t(l->styles.GetCount());
        if (styles > 0) {
            if (l->currentStyle == styles) {
                style = LangText(2733, "All Styles");
            } else {
                const char* name = l->styles.GetAt(l->currentStyle);
                style = name ? name : "";
            }
        }
    }
    // Each text is a copy of its own: the language strings share rotating buffers.
    const std::string materialLabel = LangText(2734, "Material :"), styleLabel = LangText(2735, "Style :");
    return materialLabel + " " + material + " / " + styleLabel + " " + style;
}

}  // namespace dgt

// ---------------------------------------------------------------------------------------------
// The window

namespace {

bool InArea(const DGT_Session& s)
{
    return s.options && s.options->ViewMenuInNest;
}

bool IsCalibration(const DGT_Session& s)
{
    return (s.calibFlags & DGT_Session::CALIB_SESSION) != 0;
}

class DigitMenu final : public sv::WindowObject {
public:
    explicit DigitMenu(void* param) : s_(static_cast<DGT_Session*>(param)) {}

protected:
    void OnFinalMessage() override { delete this; }

    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        switch (msg) {
        case WM_CREATE:
            return MD_Create() ? 0 : -1;
        case WM_DESTROY:
            MD_Destroy();
            return Default(msg, wParam, lParam);
        case WM_SIZE:
            MD_Size(LOWORD(lParam), HIWORD(lParam));
            return 0;
        case WM_PAINT:
            RefreshCells();
            return Default(msg, wParam, lParam);
        case WM_GETMINMAXINFO:
            return MD_GetMinMaxInfo(msg, wParam, lParam);
        case WM_NOTIFY: {
            auto* request = reinterpret_cast<NMHDR*>(lParam);
            if (request && request->code == TTN_NEEDTEXTA && dgt::StationCompanions().menuTooltip)
                dgt::StationCompanions().menuTooltip(request);
            return 0;
        }
        case WM_WINDOWPOSCHANGED:
            // Shown, moved or made again, the strip never covers the station's tool window.
            if (s_)
                HN_KeepPaletteOnTop(s_->toolWindow);
            return Default(msg, wParam, lParam);
        case WM_KEYDOWN:
            return MD_KeyDown(wParam, lParam);
        case WM_COMMAND:
            MD_Command(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
            return 0;
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) == SC_CLOSE)
                return 0;
            return Default(msg, wParam, lParam);
        case WM_TIMER:
            // The nesting menu's StatusBar_UpdateClock reads a nesting session from its window.
            if (s_)
                StatusBar_ShowClock(s_->menuStatusBar);
            return Default(msg, wParam, lParam);
        case WM_VSCROLL:
            MD_VScroll(LOWORD(wParam), int16_t(HIWORD(wParam)));
            return Default(msg, wParam, lParam);
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
            if (s_ && s_->work)
                s_->work->lastButton = msg == WM_LBUTTONUP ? 1 : 2;
            return Default(msg, wParam, lParam);
        default:
            return Default(msg, wParam, lParam);
        }
    }

private:
    DGT_WorkRecord& W() const { return *s_->work; }
    int32_t CellW() const { return W().cellRect.right; }
    int32_t CellH() const { return W().cellRect.bottom; }
    HWND Cell(int32_t k) const { return W().cellWindows && k >= 1 && k <= W().cells ? W().cellWindows[k] : nullptr; }

    bool MD_Create()
    {
        DGT_Session* s = s_;
        if (!s || !s->work)
            return false;
        const HINSTANCE module = HN_ModuleInstance();
        if (HWND probe = CreateWindowExA(0, "kukdigkus", "", WS_CHILD, 0, 0, 0, 0, m_hWnd, nullptr, module, s)) {
            GetClientRect(probe, &W().cellRect);
            DestroyWindow(probe);
        }
        const int32_t list = dgt::SizeListWidth(CellW());
        HWND sizes = CreateWindowExA(0, "LISTBOX", "ViewSIZEWIDTH",
                                     WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_VSCROLL | LBS_NOTIFY, 0, 0, list,
                                     CellH(), m_hWnd, reinterpret_cast<HMENU>(INT_PTR(dgt::MD_SIZELIST)), module,
                                     nullptr);
        if (sizes) {
            ShowWindow(sizes, SW_SHOW);
            SendMessageA(sizes, LB_RESETCONTENT, 0, 0);
        }
        DGT_WorkRecord& w = W();
        w.cells = 0;
        w.first = 1;
        w.page = 1;
        w.menuObjectCount = 0;
        w.scrollPos = 0;
        SvHeapRelease(w.cellWindows);
        w.cellCapacity = std::max(w.cellCapacity, int32_t(1));
        w.cellWindows = SvHeapAllocArray<HWND>(size_t(w.cellCapacity) + 2);
        if (!w.cellWindows)
            return false;

        const auto make = dgt::StationCompanions().menuToolbar;
        s->menuToolbar = make ? make(m_hWnd, uint16_t(dgt::MD_TOOLBAR), s) : nullptr;
        if (!s->menuToolbar)
            return false;
        s->menuToolbarHeight = ToolbarBand();
        SendMessageA(s->menuToolbar, TB_ENABLEBUTTON, dgt::MD_SIDE, MAKELPARAM(s->partnerKey != 0, 0));
        SendMessageA(s->menuToolbar, TB_CHECKBUTTON, dgt::MD_SIDE, MAKELPARAM(s->partnerKey < s->key, 0));
        SendMessageA(s->menuToolbar, TB_CHECKBUTTON, dgt::MD_REALSIZE, MAKELPARAM(s->realSizeInMenu != 0, 0));
        if (InArea(*s)) {
            s->menuStatusBar = CreateMenuStatusBar(m_hWnd);
            if (!s->menuStatusBar)
                return false;
            StatusBar_ShowClock(s->menuStatusBar);
        }
        w.cycleIndex = 0;
        RECT r;
        GetWindowRect(m_hWnd, &r);
        SetWindowPos(m_hWnd, nullptr, 0, 0, r.right - r.left + 1, r.bottom - r.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
        SetFocus(m_hWnd);
        return true;
    }

    // One row of toolbar buttons; the height of the row's rectangle (kept in the session).
    int32_t ToolbarRows()
    {
        RECT rows{};
        SendMessageA(s_->menuToolbar, TB_SETROWS, MAKEWPARAM(1, TRUE), reinterpret_cast<LPARAM>(&rows));
        if (rows.bottom <= rows.top) {
            GetWindowRect(s_->menuToolbar, &rows);
            OffsetRect(&rows, -rows.left, -rows.top);
        }
        s_->toolbarRows = rows;
        return rows.bottom - rows.top;
    }

    // The buttons' rows: the top of the first and the bottom of the lowest, in the toolbar.
    std::pair<int32_t, int32_t> ButtonSpan() const
    {
        const int n = int(SendMessageA(s_->menuToolbar, TB_BUTTONCOUNT, 0, 0));
        int32_t top = -1, bottom = 0;
        for (int i = 0; i < n; ++i) {
            RECT b{};
            if (SendMessageA(s_->menuToolbar, TB_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&b)) &&
                b.bottom > b.top) {
                top = top < 0 ? b.top : std::min(top, int32_t(b.top));
                bottom = std::max(bottom, int32_t(b.bottom));
            }
        }
        return {std::max(top, int32_t(0)), bottom};
    }

    // The toolbar's own margins above and below its row, as it takes them when it sizes itself to
    // its buttons on one row (0 while it has not).
    void KeepToolbarMargins()
    {
        RECT inner{};
        GetClientRect(s_->menuToolbar, &inner);
        const auto span = ButtonSpan();
        if (SendMessageA(s_->menuToolbar, TB_GETROWS, 0, 0) == 1 && span.second > span.first)
            margins_ = std::max(int32_t(0), int32_t(inner.bottom) - (span.second - span.first));
    }

    // The height of the band the toolbar takes with its buttons on one row: the row, the
    // toolbar's margins and its frame (its divider); the cells start below it. The height the
    // toolbar window has at a moment is no measure: a toolbar given more buttons than its width
    // holds wraps them and grows, and laid on one row again it keeps that height.
    int32_t ToolbarBand()
    {
        const int32_t row = ToolbarRows();
        RECT outer{}, inner{};
        GetWindowRect(s_->menuToolbar, &outer);
        GetClientRect(s_->menuToolbar, &inner);
        const int32_t frame = std::max(int32_t(0), int32_t((outer.bottom - outer.top) - inner.bottom));
        const auto span = ButtonSpan();
        return std::max(row + 2, span.second - span.first + margins_ + frame);
    }

    // The width the toolbar's buttons take on one row (the sum of their widths: a wrapped
    // toolbar's rows are each narrower).
    int32_t ToolbarWidth() const
    {
        const int n = int(SendMessageA(s_->menuToolbar, TB_BUTTONCOUNT, 0, 0));
        int32_t sum = 0, left = -1;
        for (int i = 0; i < n; ++i) {
            RECT b{};
            if (SendMessageA(s_->menuToolbar, TB_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&b))) {
                sum += b.right - b.left;
                if (left < 0)
                    left = b.left;
            }
        }
        return sum + 2 * std::max(left, int32_t(0));
    }

    void MD_Destroy()
    {
        DGT_Session* s = s_;
        if (!s || !s->work)
            return;
        GetWindowRect(m_hWnd, &W().menuRect);
        SvHeapRelease(W().cellWindows);
        W().cells = 0;
        KillTimer(m_hWnd, MENU_CLOCK_TIMER);
        s->menuToolbar = nullptr;
        s->menuStatusBar = nullptr;
        // A menu destroyed with its host leaves no window behind in the session.
        if (W().pieceMenu == m_hWnd)
            W().pieceMenu = nullptr;
    }

    // The status line's clock pane sized to the menu, showing the time at once: sizing it puts a
    // placeholder in the pane, which the clock's next tick (up to a second later) would only then
    // replace, so that a resized strip showed another picture for that while.
    void SizeClockPane(DGT_Session* s)
    {
        StatusBar_SetClockPart(m_hWnd, s->menuStatusBar);
        StatusBar_ShowClock(s->menuStatusBar);
    }

    // The toolbar's height and the status bar to the menu's new size; the status bar's height (0
    // without one). The toolbar's one row is as high at any width: it is sized once, to the width
    // the menu takes for its grid (MD_PlaceChildren).
    int32_t MD_SizeBars(DGT_Session* s, int32_t width, int32_t height)
    {
        if (s->menuToolbar)
            s->menuToolbarHeight = ToolbarBand();
        int32_t S = 0;
        if (InArea(*s) && s->menuStatusBar) {
            SendMessageA(s->menuStatusBar, WM_SIZE, 0, MAKELPARAM(width, height));
            SizeClockPane(s);
            RECT r;
            GetWindowRect(s->menuStatusBar, &r);
            S = r.bottom - r.top;
        }
        s->menuStatusBarHeight = S;
        return S;
    }

    // The grid becomes the menu's, its cell array grown to hold it; when the heap refuses a larger
    // page the grid stays as it was.
    void MD_TakeGrid(dgt::MenuGrid g)
    {
        DGT_WorkRecord& w = W();
        const int32_t n = g.columns * g.rows;
        if (w.cellCapacity + 1 < n) {
            HWND* grown = static_cast<HWND*>(SvHeapRealloc(w.cellWindows, (size_t(n) + 3 + 2) * sizeof(HWND)));
            if (!grown) {
                g.columns = w.columns;
                g.rows = w.rows;
                g.page = w.page;
                g.first = w.first;
            } else {
                w.cellWindows = grown;
                w.cellCapacity = n + 3;
            }
        }
        w.columns = g.columns;
        w.rows = g.rows;
        w.page = g.page;
        w.first = g.first;
    }

    // As many cell windows as the grid has cells (those beyond it destroyed), filled.
    void MD_MakeCells(DGT_Session* s, int32_t cw, int32_t ch)
    {
        DGT_WorkRecord& w = W();
        const int32_t cells = std::min(w.columns * w.rows, w.cellCapacity + 1);
        const HINSTANCE module = HN_ModuleInstance();
        for (int32_t k = w.cells; k > cells; --k) {
            if (w.cellWindows[k])
                DestroyWindow(w.cellWindows[k]);
            w.cellWindows[k] = nullptr;
        }
        for (int32_t k = w.cells + 1; k <= cells; ++k)
            w.cellWindows[k] = CreateWindowExA(0, "kukdigkus", "", WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_BORDER,
                                               0, 0, cw, ch, m_hWnd, reinterpret_cast<HMENU>(INT_PTR(dgt::MD_CELLBASE + k)),
                                               module, s);
        w.cells = cells;
        MD_FillCells();
    }

    // The menu window to the size of its grid, the size list and its toolbar.
    void MD_FitWindow(int32_t cw, int32_t ch, int32_t tb, int32_t S, int32_t list)
    {
        DGT_WorkRecord& w = W();
        const bool topLevel = (GetWindowLongA(m_hWnd, GWL_STYLE) & WS_CHILD) == 0;
        int menuW = w.columns * cw + 3 * GetSystemMetrics(SM_CXFRAME) + GetSystemMetrics(SM_CXVSCROLL) + list;
        // The toolbar keeps one row: with a line-type set inserted its buttons need more
        // than three cells, and a narrower strip wraps them onto the cells.
        RECT outer, inner;
        GetWindowRect(m_hWnd, &outer);
        GetClientRect(m_hWnd, &inner);
        menuW = std::max(menuW, int(ToolbarWidth() + (outer.right - outer.left) - inner.right));
        int menuH = tb + w.rows * ch + S;
        if (topLevel)
            menuH += 2 * GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION);
        resizing_ = true;
        SetWindowPos(m_hWnd, nullptr, 0, 0, menuW, menuH,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW | SWP_DEFERERASE | (topLevel ? SWP_NOMOVE : 0));
        resizing_ = false;
    }

    // The toolbar along the top of a client area `width` wide, once the menu has its size (as wide
    // as the toolbar's one row): it sizes itself to its buttons there, which tells its margins,
    // and it is made as high as its band; its erase is left to the paint that follows, as the
    // cells' is. Whether the band differs from `tb`, the band the menu was laid out for.
    bool MD_StretchToolbar(DGT_Session* s, int32_t width, int32_t tb)
    {
        RECT bar;
        if (!s->menuToolbar || !GetWindowRect(s->menuToolbar, &bar))
            return false;
        MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&bar), 2);
        const bool border = (GetWindowLongA(s->menuToolbar, GWL_STYLE) & WS_BORDER) != 0;
        const int want = width + (border ? 2 * GetSystemMetrics(SM_CXBORDER) : 0);
        SendMessageA(s->menuToolbar, TB_AUTOSIZE, 0, 0);
        KeepToolbarMargins();
        const int32_t band = ToolbarBand();
        s->menuToolbarHeight = band;
        RECT now;
        GetWindowRect(s->menuToolbar, &now);
        MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&now), 2);
        const int high = band - bar.top;
        if (now.left != 0 || now.right - now.left != want || now.bottom - now.top != high) {
            SetWindowPos(s->menuToolbar, nullptr, 0, bar.top, want, high, SWP_NOZORDER | SWP_NOACTIVATE | SWP_DEFERERASE);
            ToolbarRows();
        }
        return band != tb;
    }

    // What of `before` (the menu's window rectangle on the screen) the menu no longer covers,
    // drawn again by its parent and the parent's other children (for a top-level menu, by the
    // windows on the screen there).
    void MD_ExposeLeft(const RECT& before)
    {
        RECT after;
        GetWindowRect(m_hWnd, &after);
        HRGN left = CreateRectRgnIndirect(&before);
        HRGN now = CreateRectRgnIndirect(&after);
        if (left && now && CombineRgn(left, left, now, RGN_DIFF) > NULLREGION) {
            HWND parent = GetAncestor(m_hWnd, GA_PARENT);
            if (!parent)
                parent = GetDesktopWindow();
            POINT origin{0, 0};
            ClientToScreen(parent, &origin);
            OffsetRgn(left, -origin.x, -origin.y);
            RedrawWindow(parent, nullptr, left, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
        }
        if (left)
            DeleteObject(left);
        if (now)
            DeleteObject(now);
    }

    // The toolbar, the size list and the cells into the client area the menu has now, drawn once
    // when they stand in place.
    void MD_PlaceChildren(DGT_Session* s, int32_t width, int32_t height, int32_t cw, int32_t ch, int32_t tb, int32_t S,
                          int32_t list, const RECT* held)
    {
        DGT_WorkRecord& w = W();
        RECT client;
        GetClientRect(m_hWnd, &client);
        bandChanged_ = MD_StretchToolbar(s, client.right, tb);
        // The status line lies along the foot of the size the menu took, below the cells' last
        // row: placed at the size it was given, it stays where that size ended.
        if (InArea(*s) && s->menuStatusBar && (client.right != width || client.bottom != height)) {
            SendMessageA(s->menuStatusBar, WM_SIZE, 0, MAKELPARAM(client.right, client.bottom));
            SizeClockPane(s);
        }
        if (HWND sizes = GetDlgItem(m_hWnd, dgt::MD_SIZELIST)) {
            SetWindowPos(sizes, nullptr, 0, tb, list, std::max(0L, client.bottom - tb - S),
                         SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW | SWP_DEFERERASE);
            InvalidateRect(sizes, nullptr, TRUE);
        }
        // The cells move together, and the menu is drawn once when they stand in place.
        HDWP moves = BeginDeferWindowPos(w.cells);
        for (int32_t r = 1; r <= w.rows; ++r)
            for (int32_t c = 1; c <= w.columns; ++c)
                if (HWND cell = Cell((r - 1) * w.columns + c)) {
                    const int x = (c - 1) * cw + list, y = (r - 1) * ch + tb;
                    if (moves)
                        moves = DeferWindowPos(moves, cell, nullptr, x, y, cw, ch,
                                               SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW | SWP_DEFERERASE);
                    else
                        MoveWindow(cell, x, y, cw, ch, FALSE);
                }
        if (moves)
            EndDeferWindowPos(moves);
        if (held) {
            SendMessageA(m_hWnd, WM_SETREDRAW, TRUE, 0);
            // The menu's sizing came while it was held back, taken for a window off the screen:
            // what it no longer covers is drawn again by the windows below, and the tool window
            // is kept above it.
            MD_ExposeLeft(*held);
            HN_KeepPaletteOnTop(s->toolWindow);
        }
        RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
    }

    // The scroll bar over the pages of the menu's entries.
    void MD_SetScroll()
    {
        DGT_WorkRecord& w = W();
        w.scrollMax = dgt::MenuScrollMaximum(w.menuObjectCount, w.cells);
        w.scrollPos = std::min(std::max(w.scrollPos, int32_t(0)), w.scrollMax);
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_RANGE | SIF_POS;
        info.nMin = 0;
        info.nMax = w.scrollMax;
        info.nPos = w.scrollPos;
        // Drawn with the frame the re-layout has invalidated.
        SetScrollInfo(m_hWnd, SB_VERT, &info, FALSE);
        EnableScrollBar(m_hWnd, SB_VERT, (w.menuObjectCount - 1) / std::max(w.cells, int32_t(1)) < 1 ? ESB_DISABLE_BOTH
                                                                                                     : ESB_ENABLE_BOTH);
    }

    void MD_Size(int32_t width, int32_t height)
    {
        DGT_Session* s = s_;
        // The menu's own sizing to its grid below comes back here with the size it set: the
        // grid is the same, and the rest of this pass places it.
        if (!s || !s->work || !W().cellWindows || CellW() <= 0 || CellH() <= 0 || resizing_)
            return;
        DGT_WorkRecord& w = W();
        // Nothing of a menu on the screen is drawn while its bars and cells are sized, made,
        // filled and placed: it is drawn once when they stand in place (MD_PlaceChildren).
        const bool held = (GetWindowLongA(m_hWnd, GWL_STYLE) & WS_VISIBLE) != 0;
        RECT before{};
        if (held) {
            GetWindowRect(m_hWnd, &before);
            SendMessageA(m_hWnd, WM_SETREDRAW, FALSE, 0);
        }
        const int32_t S = MD_SizeBars(s, width, height);
        const int32_t cw = CellW(), ch = CellH(), tb = s->menuToolbarHeight;
        MD_TakeGrid(dgt::MenuGridFor(width, height, cw, ch, tb, S, w.menuObjectCount, s->partnerKey != 0, w.cells,
                                     w.page, w.first));
        MD_MakeCells(s, cw, ch);
        const int32_t list = dgt::SizeListWidth(cw);
        GetWindowRect(m_hWnd, &w.menuRect);
        MD_FitWindow(cw, ch, tb, S, list);
        MD_PlaceChildren(s, width, height, cw, ch, tb, S, list, held ? &before : nullptr);
        MD_SetScroll();
        // The toolbar took another band than the grid was laid out below (its buttons changed):
        // laid out again below it, with as many rows.
        if (bandChanged_) {
            bandChanged_ = false;
            const int32_t more = s->menuToolbarHeight - tb;
            MD_Size(width, std::max(int32_t(0), height + more));
            bandChanged_ = false;
        }
    }

    // The layout object listed at menu entry number j (from 1), or null.
    const DGT_Kus* Listed(int32_t j) const
    {
        if (j < 1 || j > W().menuObjectCount || !s_->layout || !s_->layout->objects)
            return nullptr;
        const int32_t index = W().MenuEntry(j);
        return index >= 0 && index < s_->layout->objectCount ? s_->layout->objects[index] : nullptr;
    }

    void MD_FillCells()
    {
        common_ = LRECT();
        const COLORREF back = s_->options ? s_->options->color[dgt::Color::MenuBackground] : RGB(255, 255, 255);
        for (int32_t k = 1; k <= W().cells; ++k) {
            HWND cell = Cell(k);
            if (!cell)
                continue;
            const DGT_Kus* piece = Listed(W().first + k - 1);
            if (!piece) {
                SendMessageA(cell, DPV_TEXTCOLOR, 0, 0);
                SendMessageA(cell, DPV_CLEAR, 0, 0);
            } else {
                SendMessageA(cell, DPV_SHOW, 0, reinterpret_cast<LPARAM>(piece));
                common_.left = std::max(common_.left, int32_t(piece->box.right - piece->box.left));
                common_.top = std::max(common_.top, int32_t(piece->box.top - piece->box.bottom));
                SendMessageA(cell, DPV_TEXTCOLOR, 0, 0);
            }
            SendMessageA(cell, DPV_BACKCOLOR, 0, LPARAM(back));
            // A cell on the screen already stays as it is.
            if (!(GetWindowLongA(cell, GWL_STYLE) & WS_VISIBLE))
                ShowWindow(cell, SW_SHOWNORMAL);
        }
    }

    // Every cell gets the page's common size and the real-size switch, and is drawn again.
    void RefreshCells()
    {
        if (!s_ || !s_->work)
            return;
        const int32_t size[2] = {common_.left, common_.top};
        for (int32_t k = 1; k <= W().cells; ++k)
            if (HWND cell = Cell(k)) {
                SendMessageA(cell, DPV_COMMONSIZE, 0, reinterpret_cast<LPARAM>(size));
                SendMessageA(cell, DPV_REALSIZE, 0, s_->realSizeInMenu);
                InvalidateRect(cell, nullptr, TRUE);
            }
    }

    void MD_VScroll(int request, int32_t thumb)
    {
        if (!s_ || !s_->work)
            return;
        DGT_WorkRecord& w = W();
        dgt::MenuPaging p;
        p.first = w.first;
        p.page = w.page;
        const int32_t step = dgt::MenuScroll(request, thumb, w.cells, w.menuObjectCount, w.scrollPos, w.scrollMax, p);
        w.first = p.first;
        w.page = p.page;
        w.scrollStep = step;
        if (p.refill)
            MD_FillCells();
        if (step != 0) {
            w.scrollPos += step;
            SetScrollPos(m_hWnd, SB_VERT, w.scrollPos, TRUE);
        }
        if (s_->realSizeInMenu)
            InvalidateRect(m_hWnd, nullptr, FALSE);
    }

    LRESULT MD_GetMinMaxInfo(UINT msg, WPARAM wParam, LPARAM lParam)
    {
        if (!s_ || !s_->work || (CellW() == 0 && CellH() == 0))
            return 0;
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize.x = 3 * CellW() + 2 * GetSystemMetrics(SM_CXFRAME) + GetSystemMetrics(SM_CXVSCROLL) +
                                 dgt::SizeListWidth(CellW());
        info->ptMinTrackSize.y = CellH() + s_->menuToolbarHeight + s_->menuStatusBarHeight +
                                 2 * GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION);
        return Default(msg, wParam, lParam);
    }

    void MD_Command(int id, int code, HWND control)
    {
        DGT_Session* s = s_;
        if (!s || !s->work)
            return;
        if (id == dgt::MD_CLOSE || id == IDCANCEL || (id == dgt::MD_SIZELIST && code == LBN_SELCHANGE)) {
            const HWND main = s->mainWindow, tools = s->toolWindow, menu = m_hWnd;
            if (s->partnerKey == 0 || s->secondScreen || s->projector) {
                EnableWindow(main, TRUE);
                s->work->pieceMenu = nullptr;
                // The menu's object goes with its window: nothing of it is used below.
                DestroyWindow(menu);
            }
            SetFocus(main);
            if (tools)
                PostMessageA(tools, WM_SYSCOMMAND, DGT_SC_TOOLS_REFRESH, 0);
            return;
        }
        if (id == dgt::MD_SIZELIST)
            return;
        if (id == dgt::MD_REALSIZE) {
            s->realSizeInMenu = uint8_t(s->realSizeInMenu ? 0 : 1);
            InvalidateRect(m_hWnd, nullptr, TRUE);
            if (s->menuToolbar)
                SendMessageA(s->menuToolbar, TB_CHECKBUTTON, dgt::MD_REALSIZE, MAKELPARAM(s->realSizeInMenu != 0, 0));
            return;
        }
        if (s->mainWindow)
            SendMessageA(s->mainWindow, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
    }

    LRESULT MD_KeyDown(WPARAM key, LPARAM lParam)
    {
        DGT_Session* s = s_;
        if (key == VK_ESCAPE && s && s->secondScreen && !InArea(*s)) {
            const HWND main = s->mainWindow;
            SendMessageA(m_hWnd, WM_COMMAND, dgt::MD_CLOSE, 0);
            // The menu may be gone now: only the locals are used.
            SetFocus(main);
            SetActiveWindow(main);
            return 0;
        }
        return Default(WM_KEYUP, key, lParam);
    }

    DGT_Session* s_;
    LRECT common_;   // the largest width and height of the objects on the page (left, top)
    bool resizing_ = false;
    int32_t margins_ = 0;       // the toolbar's own, above and below its row (KeepToolbarMargins)
    bool bandChanged_ = false;  // the last sizing found the toolbar's band other than it took it
};

}  // namespace

LRESULT CALLBACK MenuDigitProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return msg == WM_NCCREATE ? dgt::CreateBoundObject<DigitMenu>(window, msg, wParam, lParam)
                              : sv::WindowObject::Proc(window, msg, wParam, lParam);
}

HWND StartMenuDigit(DGT_Session& s)
{
    if (!s.work || !s.mainWindow)
        return nullptr;
    const bool inArea = InArea(s), calibration = IsCalibration(s);
    RECT r = s.work->menuRect;
    if (r.right == 0 || r.bottom == 0) {
        GetClientRect(s.mainWindow, &r);
        r.right -= 5;
        r.bottom = r.top + (r.bottom - r.top) / 3;
    }
    const std::string title = dgt::MenuTitle(s);
    DWORD style = WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_VSCROLL | WS_THICKFRAME;
    if (inArea) {
        style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_VSCROLL;
        GetClientRect(s.mainWindow, &r);
    }
    const HWND host = s.menuHost ? s.menuHost : s.mainWindow;
    const HWND menu = CreateWindowExA(0, "NEWMenuDigit", title.c_str(), style, r.left, r.top, r.right - r.left, 50, host,
                                      nullptr, HN_ModuleInstance(), &s);
    s.work->pieceMenu = menu;
    if (!menu)
        return nullptr;
    // A child menu is the strip along the top of the table window that holds it.
    auto place = [&](RECT screen, int height) {
        if (inArea)
            GetClientRect(host, &screen);
        MoveWindow(menu, screen.left, screen.top, screen.right - screen.left, height, TRUE);
    };
    const HWND partnerMain = s.partnerKey ? (dgt::FindSide(s.partnerKey) ? dgt::FindSide(s.partnerKey)->mainWindow : nullptr)
                                          : nullptr;
    if (s.partnerKey == 0) {
        // A menu of its own keeps the main window from the operator while it is open; a menu
        // inside the main window does not: disabled, the window would take the menu with it
        // and nothing of the station would take a click.
        if (!(inArea || calibration || s.secondScreen))
            EnableWindow(s.mainWindow, FALSE);
        RECT m;
        GetWindowRect(s.mainWindow, &m);
        place(m, 50);
    } else {
        RECT m{};
        if (partnerMain)
            GetWindowRect(partnerMain, &m);
        if (partnerMain)
            place(m, !inArea && !s.secondScreen ? m.bottom - m.top : 50);
        if (!s.secondScreen && s.menuToolbar)
            SendMessageA(s.menuToolbar, TB_ENABLEBUTTON, dgt::MD_CLOSE, MAKELPARAM(FALSE, 0));
        EnableWindow(s.mainWindow, !inArea && s.secondScreen ? FALSE : TRUE);
    }
    dgt::RefreshTools(s);
    if (inArea && s.menuStatusBar)
        StatusBar_SetText(s.menuStatusBar, title.c_str(), 10001, 0);
    if (calibration && s.menuToolbar)
        for (int id : {int(dgt::MD_REALSIZE), int(dgt::MD_CALIBRATION_OFF)})
            SendMessageA(s.menuToolbar, TB_ENABLEBUTTON, WPARAM(id), MAKELPARAM(FALSE, 0));
    return menu;
}
