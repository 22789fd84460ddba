// The piece menu windows, their toolbar's status bar and the middle button of the nesting window.
#include "nesting/station/window/HN_PieceMenu.h"
#include "nesting/station/model/HN_CursorKus.h"
#include "nesting/station/model/HN_EndNest.h"
#include "nesting/station/model/HN_HandState.h"
#include "nesting/station/model/HN_Module.h"
#include "nesting/station/window/HN_FrameIds.h"
#include "nesting/station/model/HN_NameList.h"
#include "nesting/station/model/HN_NestLayout.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/window/HN_NestWindows.h"
#include "nesting/station/model/HN_NestView.h"
#include "nesting/station/model/HN_Options.h"
#include "nesting/station/window/HN_PieceView.h"
#include "nesting/station/window/HN_SessionWindow.h"
#include "nesting/station/window/HN_Toolbar.h"
#include "nesting/station/window/HN_ToolsView.h"
#include "common/CLS_Language.h"
#include "common/OPT_WindowPos.h"
#include "common/ScopedWin.h"
#include "common/SvHeap.h"
#include "runtime/Log.h"
#include "common/WinProc.h"
#include <commctrl.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

// Runs the piece menu: a grid of cells showing, page by page, the pieces that fit a size and width
// code and the chosen material and style. A new selection rebuilds menuList, then the cells of the
// current page are filled from it. Picking a cell, or releasing the middle button in the nesting
// window, turns a piece into the cursor piece the operator places. Both ways share HN_HandState,
// whose list positions and cell numbers start at 1 and leave entry 0 unused. The list must be
// built before cells or scroll range are set, since both read its count.
int NextMenuPosition(HN_NestSession& s)
{
    HN_HandState* h = s.pieceMenu;
    if (!h)
        return 0;
    // Counts on from the last pick and goes round: with three pieces listed, 0 gives 1, 2 gives 3,
    // and 3 gives 1 again. An empty list also gives 1, so the caller must still check the position
    // against menuList.
    ++h->menuPicked;
    if (h->menuPicked > h->menuCount)
        h->menuPicked = 1;
    return h->menuPicked;
}

namespace {

// While this is null the status bar shows the local system time.
void (*g_clock)(SYSTEMTIME*) = nullptr;

// Names the window property that holds the page's two int32 values. MenuNest_OnCreate allocates
// them and WM_NCDESTROY frees them.
const char* const PageProp = "HN_MenuPage";

// The page's largest piece (width, height), one per menu so that the two menus of a pair do not
// disturb each other.
int32_t* PageSize(HWND menu)
{
    // Null until creation has set the property, so callers must check it.
    return static_cast<int32_t*>(GetPropA(menu, PageProp));
}

HN_NestSession* MenuSession(HWND menu)
{
    return HN_FrameSession(menu);
}

// Told by the window class that StartMenuNest chose. The answer decides the smallest column count,
// the inner contours in the cells, the toolbar's buttons and whether the middle button counts.
bool IsNewBuild(HWND menu)
{
    char cls[32] = {};
    GetClassNameA(menu, cls, sizeof cls);
    return strcmp(cls, "NEWMenuNest") == 0;
}

int ListWidth(const HN_HandState& h)
{
    // Two thirds of a cell's width, cut to whole pixels: a cell 120 wide gives a list 80 wide. The
    // client rectangle starts at 0, so its right edge is the width.
    return int(0.67 * h.cellRect.right);
}

bool ViewMenuInNest(const HN_NestSession& s)
{
    return s.options && s.options->ViewMenuInNest;
}

// In a pair the session with the larger key is the right one (1). A session without a partner
// counts as left (0), which also selects the settings section its menu position is kept in.
int SideOfSession(const HN_NestSession& s)
{
    return s.partnerKey && s.key > s.partnerKey ? 1 : 0;
}

// Code 12034 gives size 12 and width 34. The width has three decimal digits, so it comes back
// below 1000.
void SplitNameCode(int32_t code, int32_t* size, int32_t* width)
{
    *size = code / 1000;
    *width = code % 1000;
}

bool AllMaterials(const HN_NestLayout& l)
{
    // A selection outside the name list stands for all materials: with three names, 0 to 2 choose
    // one, while 3 or -1 means all. An empty name list therefore counts as all too.
    return uint32_t(l.materialSelection) >= l.materialNames.GetCount() || l.materialSelection < 0;
}

bool AllStyles(const HN_NestLayout& l)
{
    // Same rule as for materials. It lets the style button reach "all" simply by counting one past
    // the last name.
    return uint32_t(l.styleSelection) >= l.styleNames.GetCount() || l.styleSelection < 0;
}

std::string Title(const HN_NestSession& s)
{
    // Checked first, so that a calibration session gets its title without its layout being
    // touched.
    if (s.flags & HN_NestSession::FlagNoInputPieces)
        return HN_String(2740, "Calibrate Modes");
    const HN_NestLayout& l = *s.layout;
    std::string material, style;
    // The empty list must be tested before AllMaterials, which is also true for an empty list and
    // would show "All Materials" instead of "unknown".
    if (l.materialNames.GetCount() == 0)
        material = HN_String(2732, "unknown");
    else if (AllMaterials(l))
        material = HN_String(2741, "All Materials");
    else if (const HN_NameRec* r = l.materialNames.Get(uint32_t(l.materialSelection)))
        material = r->name1.c_str();
    if (l.styleNames.GetCount() == 0)
        style = HN_String(2732, "unknown");
    else if (AllStyles(l))
        style = HN_String(2733, "All Styles");
    else
        style = l.styleNames.GetAt(l.styleSelection) ? l.styleNames.GetAt(l.styleSelection) : "";
    return HN_String(2734, "Material :") + " " + material + " / " + HN_String(2735, "Style :") + " " + style;
}

void ShowTitle(HWND menu, const HN_NestSession& s)
{
    const std::string t = Title(s);
    SetWindowTextA(menu, t.c_str());
    // Pane id 10001 is pane 1, the one beside the clock.
    if (ViewMenuInNest(s) && s.windows->menuStatusBar)
        StatusBar_SetText(s.windows->menuStatusBar, t.c_str(), 10001, 0);
}

// What a piece needs to be listed: the size and width of the code, and the material and the style
// chosen, each unless all are chosen.
struct MenuFilter {
    // Takes the selections as they are now. A filter kept across a change of material or style
    // would go on matching the old choice.
    MenuFilter(const HN_NestLayout& l, int32_t code)
        : anyMaterial(AllMaterials(l)), anyStyle(AllStyles(l)), material(l.materialSelection), style(l.styleSelection)
    {
        SplitNameCode(code, &size, &width);
    }
    bool Matches(const HN_NestKus& k) const
    {
        // Size and width must always agree; material and style are compared only where a single
        // one is chosen.
        return int32_t(k.sizeIndex) == size && int32_t(k.widthIndex) == width &&
               (anyMaterial || k.materialNameIndex == material) && (anyStyle || int32_t(k.styleIndex) == style);
    }
    int32_t size = 0, width = 0;
    bool anyMaterial, anyStyle;
    int32_t material, style;
};

// Colours tell apart what the list mixes. With all materials listed the material decides, even if
// all styles are listed too; with one material and all styles the style decides.
COLORREF CellColour(const HN_NestSession& s, const HN_NestKus& k)
{
    const HN_NestLayout& l = *s.layout;
    const Color& c = s.options->color;
    if (AllMaterials(l)) {
        // The host's colours are used in rotation: with 10 of them, material 12 takes colour 2. A
        // negative index must not reach the modulo and goes to the default colour below.
        if (s.options->system.NewMenuColor && g_HostColours && g_HostColourCount > 0 && k.materialNameIndex >= 0)
            return g_HostColours[k.materialNameIndex % g_HostColourCount];
        if (k.materialNameIndex >= 0 && k.materialNameIndex <= 9)
            return c[Color::Material1 + k.materialNameIndex];
        return c[Color::MaterialDefault];
    }
    if (AllStyles(l)) {
        if (k.styleIndex <= 9)
            return c[Color::Styl1 + int(k.styleIndex)];
        return c[Color::StylDefault];
    }
    // One material and one style leave nothing to tell apart, so the colour is black.
    return 0;
}

HWND Cell(const HN_HandState& h, int c)
{
    // The array holds menuCellCapacity + 1 handles, so the capacity itself is still a valid index.
    // Entry 0 is refused.
    return h.menuCellWindows && c >= 1 && c <= h.menuCellCapacity ? h.menuCellWindows[c] : nullptr;
}

void MenuNest_FillCells(HWND menu, HN_NestSession& s)
{
    HN_HandState& h = *s.pieceMenu;
    int32_t* page = PageSize(menu);
    // The largest width and height count for the shown page alone, so they start again from zero
    // at every fill.
    if (page)
        page[0] = page[1] = 0;
    const bool inner = IsNewBuild(menu);
    for (int c = 1; c <= h.menuCells; ++c) {
        HWND cell = Cell(h, c);
        if (!cell)
            continue;
        // menuFirst is the list position in cell 1: with menuFirst 7, cell 3 shows position 9.
        const int32_t p = h.menuFirst + c - 1;
        // Cells behind the last piece are emptied, or they would keep the picture of the page
        // shown before. The second test guards the list itself, whose size is the count plus one.
        if (p > h.menuCount || size_t(p) >= h.menuList.size()) {
            SendMessageA(cell, PV_LINECOLOR, 0, 0);
            SendMessageA(cell, PV_NOPIECE, 0, 0);
        } else {
            const HN_NestKus& k = *s.layout->pieces[h.menuList[size_t(p)]];
            // The message carries the address of the layout's own piece, not of a copy made here.
            SendMessageA(cell, PV_SHOWPIECE, 0, reinterpret_cast<LPARAM>(&k));
            if (inner)
                SendMessageA(cell, PV_SHOWINNER, 0, 1);
            if (page) {
                page[0] = std::max(page[0], int32_t(k.box.right - k.box.left));
                // The height is top minus bottom because the piece boxes have y growing upwards.
                page[1] = std::max(page[1], int32_t(k.box.top - k.box.bottom));
            }
            SendMessageA(cell, PV_LINECOLOR, 0, LPARAM(CellColour(s, k)));
        }
    }
    // The cells are created without WS_VISIBLE and become visible here, after their contents are
    // set.
    for (int c = 1; c <= h.menuCells; ++c)
        if (HWND cell = Cell(h, c)) {
            SendMessageA(cell, PV_BACKCOLOR, 0, LPARAM(s.options->color[Color::MenuBackground]));
            ShowWindow(cell, SW_SHOW);
        }
}

void SetScrollRange(HWND menu, HN_HandState& h, bool thumbAtZero)
{
    const int cells = std::max(1, h.menuCells);
    // The highest page index counted from 0: 10 pieces in 4 cells give 9 / 4 = 2, so the thumb has
    // places 0, 1 and 2. Subtracting one keeps 12 pieces at 2 as well, without an empty page.
    h.menuScrollMax = (h.menuCount - 1) / cells;
    if (h.menuScrollMax < 1) {
        // A single page keeps the range 0 to 1 with the bar disabled. An empty range of 0 to 0
        // would make Windows hide the bar, which changes the client width.
        h.menuScrollMax = 1;
        EnableScrollBar(menu, SB_VERT, ESB_DISABLE_BOTH);
    } else {
        EnableScrollBar(menu, SB_VERT, ESB_ENABLE_BOTH);
    }
    // A new list starts at the top, while a resize keeps the thumb and only holds it inside the
    // new range.
    if (thumbAtZero)
        h.menuScrollPos = 0;
    h.menuScrollPos = std::min(h.menuScrollPos, h.menuScrollMax);
    // This five-argument call is the Win32 function, found through its HWND argument although the
    // enclosing function has the same name. It does not redraw; the position call after it does so
    // once for both.
    SetScrollRange(menu, SB_VERT, 0, h.menuScrollMax, FALSE);
    SetScrollPos(menu, SB_VERT, h.menuScrollPos, TRUE);
}

// Closes the menu where the layout lets it close (a floating menu of a single window, screen mode
// A or projector mode).
void CloseWhereAllowed(HWND menu, HN_NestSession& s, bool whatever)
{
    HN_HandState& h = *s.pieceMenu;
    // The menu of a paired session stays open unless screenFlagA or projector is set. The
    // parameter whatever lifts just the ViewMenuInNest condition, not this one.
    const bool closes = !s.partnerKey || s.screenFlagA || s.projector;
    if (!closes || (!whatever && ViewMenuInNest(s)))
        return;
    // The nesting window must be enabled before the menu is destroyed. Were it still disabled,
    // Windows would activate some other window instead.
    if (s.windows->hwnd)
        EnableWindow(s.windows->hwnd, TRUE);
    // Saved while the window still exists, in the same section that StartMenuNest restores from.
    if (s.options && s.options->system.SavePieceMenu) {
        char section[32];
        snprintf(section, sizeof section, "Settings\\%s", SideOfSession(s) ? "Right" : "Left");
        OPT_WindowPos pos("Ombrel", "Sarvel\\Nest", section);
        pos.Save("Menu", menu);
    }
    // WM_DESTROY is handled inside this call, so MenuNest_OnDestroy has already stored the
    // rectangle and released the cell array when it returns.
    DestroyWindow(menu);
    h.menuWindow = nullptr;
}

void Pick(HWND menu, HN_NestSession& s, int k)
{
    HN_HandState& h = *s.pieceMenu;
    HN_NestLayout& l = *s.layout;
    // The pieces left from this page on: with 10 pieces, 4 cells and page 3, 10 - 8 = 2, so cell 3
    // is empty and only beeps.
    if (k > h.menuCount - (h.menuPage - 1) * h.menuCells) {
        MessageBeep(0xFFFFFFFF);
        return;
    }
    if (s.badCutMode)
        return;
    // Remembers the page, so that ShowPageOf can return to it when the menu is opened again.
    l.menuPosition = h.menuFirst;
    // Sent, not posted: the nesting window has dealt with the command before the selection and the
    // cursor piece are changed below.
    if (h.groupMode && s.windows->hwnd)
        SendMessageA(s.windows->hwnd, WM_COMMAND, 456, 0);
    h.selectionLast = -1;
    // The position over all pages: page 3 with 4 cells and cell 2 gives 2 * 4 + 2 = 10.
    const int32_t position = (h.menuPage - 1) * h.menuCells + k;
    if (position < 1 || size_t(position) >= h.menuList.size())
        return;
    HN_NestKus* piece = l.pieces[h.menuList[size_t(position)]];
    // Button 1 gives side 0, the others side 1. Side 1 makes the cursor piece mirrored further
    // down.
    h.side = h.menuButton == 1 ? 0 : 1;
    if (h.cursor) {
        // The old cursor piece is drawn off the window while the object still exists; after the
        // delete nothing could do that.
        if (h.cursor->IsShown() && s.windows->hwnd)
            h.cursor->Draw(1, s.windows->hwnd);
        delete h.cursor;
        h.cursor = nullptr;
    }
    // The quantity check receives the session but not the piece, so repeatKus must be set before
    // it. A refusal sets it back to null.
    h.repeatKus = piece;
    const int check = s.options ? s.options->system.CheckPlanNest : 0;
    if (!CheckKusQuantity(s, 1, 1, check)) {
        MessageBeep(0xFFFFFFFF);
        h.repeatKus = nullptr;
        return;
    }
    try {
        h.cursor = new DSP_CursorKus(&s, piece);
    } catch (...) {
        // The old cursor piece is already gone and h.cursor is null, so a failed construction
        // leaves the hand empty, with repeatKus cleared to match.
        h.repeatKus = nullptr;
        MessageBeep(0xFFFFFFFF);
        return;
    }
    if (h.side == 1)
        h.cursor->MirrorX();
    POINT p;
    GetCursorPos(&p);
    h.cursor->SetPosition(p.x, p.y);
    h.cursorParked = 0;
    // The middle button goes on from here: its next piece is the one after this position.
    h.menuPicked = position;
    if (HN_NestView* v = s.View())
        v->clickStep = 0;
    // This may destroy the menu, so its handle must not be used below. It also enables the nesting
    // window again, which it needs in order to take the focus.
    CloseWhereAllowed(menu, s, false);
    if (s.windows->hwnd) {
        SetFocus(s.windows->hwnd);
        RECT r;
        GetWindowRect(s.windows->hwnd, &r);
        // The mouse moves to the middle of the nesting window: edges at 100 and 500 put it at 300.
        SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        InvalidateRect(s.windows->hwnd, nullptr, TRUE);
    }
    // Posted, so it is handled after this pick has finished. The piece must still exist by then.
    if (s.windows->viewWindow)
        PostMessageA(s.windows->viewWindow, WM_VIEWPIECE, 0, reinterpret_cast<LPARAM>(piece));
    if (s.windows->toolsWindow)
        PostMessageA(s.windows->toolsWindow, WM_SYSCOMMAND, HN_SC_TOOLSREFRESH, 0);
}

// Shared by the size list and the material and style buttons. Whatever changed, the menu returns
// to page 1 and the list, cells, title and scroll bar are renewed in that order.
void SizeWidthChanged(HWND menu, HN_NestSession& s)
{
    HN_HandState& h = *s.pieceMenu;
    h.menuFirst = 1;
    h.menuPage = 1;
    HWND list = GetDlgItem(menu, IDC_MENU_LIST);
    const LRESULT sel = SendMessageA(list, LB_GETCURSEL, 0, 0);
    // Without a selection in the list box the last code stays in force.
    if (sel != LB_ERR)
        s.layout->currentSizeWidth = int32_t(SendMessageA(list, LB_GETITEMDATA, WPARAM(sel), 0));
    MenuNest_BuildList(s, s.layout->currentSizeWidth);
    MenuNest_FillCells(menu, s);
    ShowTitle(menu, s);
    SetScrollRange(menu, h, true);
    // The middle button starts over with the first piece of the new list.
    h.menuPicked = 0;
    // The new page has another largest piece. Painting the menu passes that size on to the cells
    // through MenuNest_RefreshCells.
    if (s.realPieceSize)
        InvalidateRect(menu, nullptr, FALSE);
}

void ShowPageOf(HWND menu, HN_NestSession& s)
{
    HN_HandState& h = *s.pieceMenu;
    // A list shorter than one page has only page 1. The test for less than one cell also keeps the
    // division below from dividing by zero.
    if (h.menuCount < h.menuCells || h.menuCells < 1) {
        h.menuFirst = 1;
        h.menuPage = 1;
    } else {
        // The stored position is the first one of a page: with 6 cells, 7 / 6 = 1 gives first
        // position 7 on page 2.
        const int q = s.layout->menuPosition / h.menuCells;
        h.menuFirst = h.menuCells * q + 1;
        h.menuPage = q + 1;
    }
    MenuNest_FillCells(menu, s);
}

void Close(HWND menu, HN_NestSession& s)
{
    // An explicit close also closes a menu shown inside the nesting window, which a pick leaves
    // open.
    CloseWhereAllowed(menu, s, true);
    if (s.windows->hwnd)
        SetFocus(s.windows->hwnd);
    // With a cursor piece in hand its parked state is left alone.
    if (s.pieceMenu && !s.pieceMenu->cursor)
        s.pieceMenu->cursorParked = 0;
    if (s.windows->toolsWindow)
        PostMessageA(s.windows->toolsWindow, WM_SYSCOMMAND, HN_SC_TOOLSREFRESH, 0);
}

void MenuNest_OnCommand(HWND menu, HN_NestSession& s, WPARAM wParam, LPARAM lParam)
{
    HN_HandState& h = *s.pieceMenu;
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    // Cell ids run from the base plus 1 to the base plus menuCells, so the difference is the cell
    // number Pick expects.
    if (id > MENU_CELL_BASE && id <= MENU_CELL_BASE + h.menuCells) {
        Pick(menu, s, id - MENU_CELL_BASE);
        return;
    }
    switch (id) {
    case 2:
    case 507:
        Close(menu, s);
        return;
    case LM_REALSIZE:
        s.realPieceSize = s.realPieceSize ? 0 : 1;
        InvalidateRect(menu, nullptr, TRUE);
        // The button is set from the session's value, so it stays right even if the command did
        // not come from the button.
        if (s.windows->menuToolbar)
            SendMessageA(s.windows->menuToolbar, TB_CHECKBUTTON, LM_REALSIZE, MAKELPARAM(s.realPieceSize, 0));
        return;
    case LM_STYLESEL:
        // Steps through the styles and then all: with three styles 0, 1, 2, 3 (all) and back to 0.
        s.layout->styleSelection = AllStyles(*s.layout) ? 0 : s.layout->styleSelection + 1;
        SizeWidthChanged(menu, s);
        return;
    case LM_MATERIALSEL:
        s.layout->materialSelection = AllMaterials(*s.layout) ? 0 : s.layout->materialSelection + 1;
        SizeWidthChanged(menu, s);
        return;
    case IDC_MENU_LIST:
        if (code == LBN_SELCHANGE) {
            SizeWidthChanged(menu, s);
            // The click in the list gives the keyboard back to the table: the station's keys
            // (Esc, F11, F9) work at once.
            HWND list = GetDlgItem(menu, IDC_MENU_LIST);
            // A disabled window cannot work with the keyboard, so in that case the menu itself
            // takes the focus.
            if (list && GetFocus() == list)
                SetFocus(s.windows->hwnd && IsWindowEnabled(s.windows->hwnd) ? s.windows->hwnd : menu);
        }
        return;
    case LM_MENUPAGE:
        ShowPageOf(menu, s);
        return;
    // Commands the menu does not know, such as other toolbar buttons, are carried out by the
    // nesting window.
    default:
        if (s.windows->hwnd)
            SendMessageA(s.windows->hwnd, WM_COMMAND, wParam, lParam);
    }
}

// Sizes the bars first, since the grid gets the height they leave. It then brings the number of
// cell windows in line with the grid, fills them, fits the window to whole cells and places
// everything.
void MenuNest_OnSize(HWND menu, HN_NestSession& s, int W, int H)
{
    HN_HandState& h = *s.pieceMenu;
    const bool isNew = IsNewBuild(menu);
    if (s.windows->menuToolbar) {
        SendMessageA(s.windows->menuToolbar, WM_SIZE, 0, MAKELPARAM(W, H));
        RECT r{};
        SendMessageA(s.windows->menuToolbar, TB_SETROWS, MAKEWPARAM(1, TRUE), reinterpret_cast<LPARAM>(&r));
        GetWindowRect(s.windows->menuToolbar, &s.windows->menuToolbarRect);
        s.windows->menuToolbarHeight = s.windows->menuToolbarRect.bottom - s.windows->menuToolbarRect.top + 2;
    }
    // Zero first, so that a menu without a status bar reserves no room for one.
    s.windows->menuStatusHeight = 0;
    if (ViewMenuInNest(s) && s.windows->menuStatusBar) {
        SendMessageA(s.windows->menuStatusBar, WM_SIZE, 0, MAKELPARAM(W, H));
        StatusBar_SetClockPart(menu, s.windows->menuStatusBar);
        // The time at once, not the sizing's placeholder until the clock's next tick.
        StatusBar_ShowClock(s.windows->menuStatusBar);
        RECT r;
        GetWindowRect(s.windows->menuStatusBar, &r);
        s.windows->menuStatusHeight = r.bottom - r.top;
    }
    // At least 1, because both are divisors below.
    const int cw = std::max(1, int(h.cellRect.right)), ch = std::max(1, int(h.cellRect.bottom));
    const int list = ListWidth(h);
    // The new menu keeps at least two columns and the other three, even if the window is too
    // narrow. For example, 700 wide with a list of 80 and cells of 120 gives 620 / 120 = 5.
    const int columns = std::max(isNew ? 2 : 3, (W - list) / cw);
    const int rows = std::max(1, (H - s.windows->menuToolbarHeight - s.windows->menuStatusHeight) / ch);
    const int cells = columns * rows;
    if (cells != h.menuCells) {
        // The page number is kept where the list still reaches it. With 10 pieces on page 3, going
        // from 4 to 6 cells gives 12 > 11, so the menu returns to page 1.
        if (cells * (h.menuPage - 1) > h.menuCount + 1)
            h.menuPage = 1;
        h.menuPage = std::max(1, h.menuPage);
        h.menuFirst = cells * (h.menuPage - 1) + 1;
    }
    // Room for the cells 1 .. cells (entry 0 is not used).
    if (h.menuCellCapacity < cells + 1) {
        const int capacity = cells + (isNew ? 2 : 3);
        auto* grown = static_cast<HWND*>(SvHeapRealloc(h.menuCellWindows, size_t(capacity + 1) * sizeof(HWND)));
        if (!grown)
            return;
        // New entries must be null, because the loop further down creates a window wherever it
        // finds null. Entry 0 needs this just once, at the first allocation.
        for (int i = h.menuCellCapacity + 1; i <= capacity; ++i)
            grown[i] = nullptr;
        if (!h.menuCellWindows)
            grown[0] = nullptr;
        h.menuCellWindows = grown;
        h.menuCellCapacity = capacity;
    }
    // Surplus windows go but the array keeps its size; their null entries let a later enlargement
    // create them again.
    for (int i = cells + 1; i <= h.menuCellCapacity; ++i)
        if (h.menuCellWindows[i]) {
            DestroyWindow(h.menuCellWindows[i]);
            h.menuCellWindows[i] = nullptr;
        }
    // Existing cells are reused. The id carries the cell number back to MenuNest_OnCommand.
    for (int i = 1; i <= cells; ++i)
        if (!h.menuCellWindows[i])
            h.menuCellWindows[i] =
                CreateWindowExA(0, "kukilckus", "", WS_CHILD | WS_BORDER, 0, 0, cw, ch, menu,
                                HMENU(INT_PTR(MENU_CELL_BASE + i)), HN_ModuleInstance(), &s);
    // Must be set before the fill, which runs up to this count.
    h.menuCells = cells;
    MenuNest_FillCells(menu, s);

    // Whole cells only. The size message of the new size lays the window out (once: a size the
    // system does not grant is taken as it comes).
    static int refitting = 0;
    const int frameW = GetSystemMetrics(SM_CXFRAME), frameH = GetSystemMetrics(SM_CYFRAME);
    // The outer width that holds exactly the whole columns: 5 columns of 120, a list of 80, a
    // scroll bar of 17 and frames of 4 give 600 + 12 + 17 + 80 = 709.
    const int width = columns * cw + 3 * frameW + GetSystemMetrics(SM_CXVSCROLL) + list;
    int height = s.windows->menuToolbarHeight + rows * ch + s.windows->menuStatusHeight;
    RECT wr;
    GetWindowRect(menu, &wr);
    if (!refitting) {
        const bool floating = !ViewMenuInNest(s);
        if (floating)
            height += 2 * frameH + GetSystemMetrics(SM_CYSMCAPTION);
        // A menu inside the nesting window is not refitted when the screen is split; there it
        // keeps the size it was given.
        if ((floating || s.screenSplit == 0) && (wr.right - wr.left != width || wr.bottom - wr.top != height)) {
            refitting = 1;
            // The WM_SIZE of the new size runs inside this call with refitting set. That inner
            // pass places the list and the cells, so the outer one returns afterwards with its
            // outdated numbers.
            SetWindowPos(menu, nullptr, 0, 0, width, height,
                         SWP_NOZORDER | SWP_NOACTIVATE | (floating ? SWP_NOMOVE : 0));
            refitting = 0;
            return;
        }
    }
    if (HWND lb = GetDlgItem(menu, IDC_MENU_LIST))
        MoveWindow(lb, 0, s.windows->menuToolbarHeight, list, std::max(1, H - s.windows->menuToolbarHeight - s.windows->menuStatusHeight), TRUE);
    // Cells are numbered row by row: with 5 columns, row 2 and column 3 is cell 8.
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= columns; ++c)
            if (HWND cell = h.menuCellWindows[(r - 1) * columns + c])
                MoveWindow(cell, (c - 1) * cw + list, (r - 1) * ch + s.windows->menuToolbarHeight, cw, ch, TRUE);
    h.menuColumns = columns;
    h.menuRows = rows;
    SetScrollRange(menu, h, false);
}

// Changes two things side by side: menuFirst and menuPage choose the pieces shown, while step
// moves the thumb and is limited at the end.
void MenuNest_OnVScroll(HWND menu, HN_NestSession& s, WPARAM wParam)
{
    HN_HandState& h = *s.pieceMenu;
    const int t = HIWORD(wParam);
    int step = 0;
    switch (LOWORD(wParam)) {
    // Line and page steps both turn one whole page.
    case SB_LINEUP:
    case SB_PAGEUP:
        step = -1;
        if (h.menuFirst < 2) {
            h.menuFirst = 1;
            h.menuPage = 1;
        } else {
            h.menuFirst = std::max(1, h.menuFirst - h.menuCells);
            h.menuPage = std::max(1, h.menuPage - 1);
        }
        MenuNest_FillCells(menu, s);
        break;
    case SB_LINEDOWN:
    case SB_PAGEDOWN:
        step = 1;
        if (h.menuCount < h.menuCells) {
            h.menuFirst = 1;
            h.menuPage = 1;
        } else if (h.menuFirst < h.menuCount - h.menuCells + 1) {
            h.menuFirst += h.menuCells;
            h.menuPage += 1;
            MenuNest_FillCells(menu, s);
        }
        break;
    // Counts the pages anew from the first, so earlier thumb tracking does not matter. With 4
    // cells and 10 pieces, thumb 2 leads over 5 to 9; a step past the last piece is taken back.
    case SB_THUMBPOSITION:
        step = t - h.menuScrollPos;
        h.menuFirst = 1;
        h.menuPage = 1;
        for (int i = 0; i < t; ++i) {
            h.menuFirst += h.menuCells;
            h.menuPage += 1;
            if (h.menuFirst > h.menuCount) {
                h.menuFirst -= h.menuCells;
                h.menuPage -= 1;
                break;
            }
        }
        MenuNest_FillCells(menu, s);
        break;
    case SB_THUMBTRACK: step = t - h.menuScrollPos; break;
    case SB_TOP: step = -h.menuScrollPos; break;
    case SB_BOTTOM: step = h.menuScrollMax - h.menuScrollPos; break;
    default: step = 0;
    }
    // Keeps the thumb between 0 and the maximum: at 2 of 2, a step of 1 becomes 0.
    step = std::max(-h.menuScrollPos, std::min(step, h.menuScrollMax - h.menuScrollPos));
    h.menuScrollDelta = step;
    if (step) {
        h.menuScrollPos += step;
        SetScrollPos(menu, SB_VERT, h.menuScrollPos, TRUE);
    }
    if (s.realPieceSize)
        InvalidateRect(menu, nullptr, FALSE);
}

// One item down (or up) in the size and width list, round the ends, as a selection change.
void StepList(HWND menu, int direction)
{
    HWND list = GetDlgItem(menu, IDC_MENU_LIST);
    const LRESULT n = SendMessageA(list, LB_GETCOUNT, 0, 0);
    // An empty list has nothing to step to and would make the modulo below divide by zero.
    if (n < 1)
        return;
    LRESULT sel = SendMessageA(list, LB_GETCURSEL, 0, 0);
    // Adding the count keeps the sum from going negative: of 5 items, going up from 0 gives (0 - 1
    // + 5) % 5 = 4. Without a selection the first item is taken.
    sel = sel == LB_ERR ? 0 : (sel + direction + n) % n;
    SendMessageA(list, LB_SETCURSEL, WPARAM(sel), 0);
    // LB_SETCURSEL sends no notification of its own, so the change is reported by hand and takes
    // the same path as a click.
    SendMessageA(menu, WM_COMMAND, MAKEWPARAM(IDC_MENU_LIST, LBN_SELCHANGE), 65536);
}

void MenuNest_OnKeyDown(HWND menu, HN_NestSession& s, WPARAM vk, LPARAM lParam)
{
    if (vk == VK_ESCAPE) {
        // Escape closes the menu in these modes. Otherwise it is swallowed here and never reaches
        // the nesting window.
        if (s.projector || (s.screenFlagA && !ViewMenuInNest(s))) {
            SendMessageA(menu, WM_COMMAND, 507, 0);
            if (s.windows->hwnd) {
                SetFocus(s.windows->hwnd);
                SetActiveWindow(s.windows->hwnd);
            }
        }
        return;
    }
    if (s.windows->hwnd)
        HN_CallFrame(s.windows->hwnd, WM_KEYDOWN, vk, lParam);
}

// The size list's hook: the keys that do not move in the list go to the nesting window as the
// menu's own keys. Made with the list; taken off when the menu goes.
class MenuListHook : public sv::SubclassObject {
protected:
    // Up, Down, Page Up and Page Down must reach the list box, or the keyboard could no longer
    // move its selection. Other messages than key presses go through unchanged.
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        HWND menu = GetParent(m_hWnd);
        HN_NestSession* s = menu ? MenuSession(menu) : nullptr;
        if (msg == WM_KEYDOWN && s) {
            switch (wParam) {
            case VK_SHIFT:
            case VK_PRIOR:
            case VK_NEXT:
            case VK_UP:
            case VK_DOWN:
            case VK_LSHIFT:
            case VK_RSHIFT:
            case VK_LCONTROL:
            case VK_RCONTROL:
                break;
            default:
                MenuNest_OnKeyDown(menu, *s, wParam, lParam);
                return 0;
            }
        }
        return Default(msg, wParam, lParam);
    }
    // The hook is made with new and owns itself from a successful Attach on, until this message or
    // MenuNest_OnDestroy ends it.
    void OnFinalMessage() override { delete this; }
};

LRESULT MenuNest_OnCreate(HWND menu, const CREATESTRUCTA* cs)
{
    auto* s = static_cast<HN_NestSession*>(cs ? cs->lpCreateParams : nullptr);
    // Returning -1 from WM_CREATE makes Windows destroy the window, and StartMenuNest then
    // receives a null handle.
    if (!s || !s->pieceMenu || !s->layout || !s->options)
        return -1;
    // From here on MenuSession finds the session by the window; messages handled further down
    // depend on it.
    if (!HN_SessionWindow::Keep(menu, s))
        return -1;
    auto* page = static_cast<int32_t*>(SvHeapAlloc(2 * sizeof(int32_t)));
    if (!page)
        return -1;
    page[0] = page[1] = 0;
    SetPropA(menu, PageProp, page);
    HN_HandState& h = *s->pieceMenu;
    HN_NestLayout& l = *s->layout;
    // A temporary cell, made just to learn the client size of a cell. The list width and the whole
    // grid are worked out from it, so it comes first.
    if (HWND probe = CreateWindowExA(0, "kukilckus", "", WS_CHILD, 0, 0, 0, 0, menu, nullptr, HN_ModuleInstance(), s)) {
        GetClientRect(probe, &h.cellRect);
        DestroyWindow(probe);
    }
    // LBS_NOTIFY is what makes selection changes arrive as commands. There is no sorting style, so
    // the items keep the order in which they are added and their indices match entries.
    HWND list = CreateWindowExA(0, "LISTBOX", "ViewSIZEWIDTH", WS_CHILD | WS_VSCROLL | LBS_NOTIFY, 0, 0, ListWidth(h),
                                h.cellRect.bottom, menu, HMENU(INT_PTR(IDC_MENU_LIST)), HN_ModuleInstance(), nullptr);
    if (list) {
        if (auto* hook = new (std::nothrow) MenuListHook)
            if (!hook->Attach(list))
                delete hook;
        ShowWindow(list, SW_SHOW);
        SendMessageA(list, LB_RESETCONTENT, 0, 0);
    }
    h.menuCells = 0;
    h.menuFirst = 1;
    h.menuPage = 1;
    h.menuCount = 0;
    h.menuList.assign(1, 0);
    if (!(s->flags & HN_NestSession::FlagNoInputPieces) && list) {
        // One entry per distinct size and width text, in the layout's order; told apart by code.
        std::vector<std::pair<std::string, int32_t>> entries;
        for (uint32_t i = 0; i < l.pieceCount; ++i) {
            const HN_NestKus& k = *l.pieces[i];
            char text[50];
            // A missing name is replaced by an empty text, since a null pointer must not be
            // printed with %s.
            snprintf(text, sizeof text, "%s %s", l.sizeNames.GetAt(int(k.sizeIndex)) ? l.sizeNames.GetAt(int(k.sizeIndex)) : "",
                     l.widthNames.GetAt(int(k.widthIndex)) ? l.widthNames.GetAt(int(k.widthIndex)) : "");
            const int32_t code = MakeNameCode(int32_t(k.sizeIndex), int32_t(k.widthIndex));
            if (std::none_of(entries.begin(), entries.end(), [&](const auto& e) { return e.second == code; }))
                entries.emplace_back(text, code);
        }
        // The first entry is chosen unless the layout's current code is found again in the list.
        int chosen = 0;
        for (size_t i = 0; i < entries.size(); ++i) {
            const LRESULT at = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entries[i].first.c_str()));
            if (at >= 0)
                SendMessageA(list, LB_SETITEMDATA, WPARAM(at), LPARAM(entries[i].second));
            if (l.currentSizeWidth >= 0 && entries[i].second == l.currentSizeWidth)
                chosen = int(i);
        }
        if (!entries.empty()) {
            SendMessageA(list, LB_SETCURSEL, WPARAM(chosen), 0);
            // Setting the selection sends no notification, so the piece list is built directly
            // here.
            MenuNest_BuildList(*s, entries[size_t(chosen)].second);
        }
    }
    // Starts without cell windows; the sizing allocates the array for this menu.
    h.menuCellCapacity = 0;
    SvHeapFree(h.menuCellWindows);
    h.menuCellWindows = nullptr;
    s->windows->menuToolbar = CreateAppToolbarPieceMenuILC(menu, IDC_MENU_TOOLBAR);
    if (!s->windows->menuToolbar)
        return -1;
    // The rectangle of this menu's bar (the bar's maker keeps it for the active session).
    SendMessageA(s->windows->menuToolbar, TB_SETROWS, MAKEWPARAM(1, TRUE), reinterpret_cast<LPARAM>(&s->windows->menuToolbarRect));
    s->windows->menuToolbarHeight = s->windows->menuToolbarRect.bottom - s->windows->menuToolbarRect.top;
    SendMessageA(s->windows->menuToolbar, TB_ENABLEBUTTON, 512, MAKELPARAM(s->partnerKey ? TRUE : FALSE, 0));
    // Pressed for the session with the larger key, the one SideOfSession calls right.
    SendMessageA(s->windows->menuToolbar, TB_CHECKBUTTON, 512, MAKELPARAM(s->partnerKey && s->partnerKey < s->key, 0));
    SendMessageA(s->windows->menuToolbar, TB_CHECKBUTTON, LM_REALSIZE, MAKELPARAM(s->realPieceSize ? TRUE : FALSE, 0));
    if (IsNewBuild(menu)) {
        const ToolbarState st = ToolbarState::Take(*s);
        std::vector<int> gone;
        if (!st.CanMaterial()) {
            gone.push_back(487);
            gone.push_back(488);
        }
        if (ViewMenuInNest(*s))
            gone.push_back(507);
        if (s->options->ManualAutoSequenceCut)
            gone.push_back(482);
        for (int id : gone) {
            // The index is looked up again for every id, because deleting a button moves those
            // behind it.
            const LRESULT i = SendMessageA(s->windows->menuToolbar, TB_COMMANDTOINDEX, WPARAM(id), 0);
            if (i >= 0)
                SendMessageA(s->windows->menuToolbar, TB_DELETEBUTTON, WPARAM(i), 0);
        }
    }
    if (ViewMenuInNest(*s)) {
        s->windows->menuStatusBar = CreateMenuStatusBar(menu);
        if (!s->windows->menuStatusBar)
            return -1;
    }
    h.menuPicked = 0;
    if (s->screenSplit == 0) {
        RECT r;
        GetWindowRect(menu, &r);
        // One pixel wider, so that the size really changes and WM_SIZE lays the menu out now that
        // its bars and list exist.
        SetWindowPos(menu, nullptr, 0, 0, r.right - r.left + 1, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    SetFocus(menu);
    return 0;
}

void MenuNest_OnDestroy(HWND menu, HN_NestSession& s)
{
    HN_HandState& h = *s.pieceMenu;
    GetWindowRect(menu, &h.menuWindowRect);
    // The first position of the page is kept for the next opening.
    if (s.layout)
        s.layout->menuPosition = h.menuFirst;
    // Only the array is released; the cells are child windows and Windows destroys them with the
    // menu.
    SvHeapFree(h.menuCellWindows);
    h.menuCellWindows = nullptr;
    h.menuCellCapacity = 0;
    h.menuCells = 0;
    s.windows->menuToolbar = nullptr;
    s.windows->menuStatusBar = nullptr;
    KillTimer(menu, MENU_CLOCK_TIMER);
    // A window gets WM_DESTROY before its children do, so the list still exists here and its hook
    // can be found and removed.
    if (HWND list = GetDlgItem(menu, IDC_MENU_LIST))
        delete sv::SubclassObject::Find<MenuListHook>(list);  // comes off the list
    // Left alone if another menu window has already taken this place.
    if (h.menuWindow == menu)
        h.menuWindow = nullptr;
}

void MenuNest_OnGetMinMaxInfo(HWND menu, const HN_NestSession& s, MINMAXINFO* mm)
{
    const HN_HandState& h = *s.pieceMenu;
    // Without a measured cell no smallest size can be worked out, and the system's own limits
    // stay.
    if (h.cellRect.right > 0 && (!IsNewBuild(menu) || s.screenSplit == 0)) {
        const int fw = GetSystemMetrics(SM_CXFRAME), fh = GetSystemMetrics(SM_CYFRAME);
        // The same smallest column counts as in MenuNest_OnSize, so the window cannot be dragged
        // narrower than its grid. In height one row must fit.
        const int cells = IsNewBuild(menu) ? 2 : 3, frames = IsNewBuild(menu) ? 3 : 2;
        mm->ptMinTrackSize.x = cells * h.cellRect.right + frames * fw + GetSystemMetrics(SM_CXVSCROLL) + ListWidth(h);
        mm->ptMinTrackSize.y = h.cellRect.bottom + s.windows->menuToolbarHeight + s.windows->menuStatusHeight + 2 * fh +
                               GetSystemMetrics(SM_CYCAPTION);
    }
}

// The wheel turned towards the user steps the size/width list down, away from the user up.
void MenuNest_OnMouseWheel(HWND menu, WPARAM wParam)
{
    // The wheel's turn is the signed high word: 0xFF88 read as short is -120, a turn towards the
    // user.
    StepList(menu, short(HIWORD(wParam)) < 0 ? 1 : -1);
}

}  // namespace

// Sorts by name in linear time: count the matches per name, turn the counts into start positions,
// then put every match in its place.
void MenuNest_BuildList(HN_NestSession& s, int32_t code)
{
    HN_HandState& h = *s.pieceMenu;
    const HN_NestLayout& l = *s.layout;
    const MenuFilter filter(l, code);
    const bool single = !filter.anyMaterial && !filter.anyStyle;
    const uint32_t names = l.pieceNames.GetCount();
    // One walk of the pieces: the matching ones with their names, counted by name (with a single
    // material and style, only the first of each name); then each put in its name's run, in
    // layout order, the names in their order.
    std::vector<uint32_t> runs(size_t(names) + 1, 0);
    std::vector<std::pair<uint32_t, int32_t>> matching;  // name, piece
    matching.reserve(l.pieceCount);
    for (uint32_t j = 0; j < l.pieceCount; ++j) {
        const HN_NestKus& k = *l.pieces[j];
        const uint32_t n = k.nameIndex;
        // Pieces whose name index lies outside the name list are left out; they would write past
        // runs. The count of a name doubles as the mark that its first piece is already taken.
        if (n < names && !(single && runs[n + 1]) && filter.Matches(k)) {
            ++runs[n + 1];
            matching.emplace_back(n, int32_t(j));
        }
    }
    // Counts become starts: names with 2, 0 and 3 pieces turn runs from 0, 2, 0, 3 into 0, 2, 2,
    // 5.
    for (uint32_t n = 0; n < names; ++n)
        runs[n + 1] += runs[n];
    h.menuList.assign(matching.size() + 1, 0);
    // Raising the start before its use makes the positions begin at 1: in that example name 0
    // fills 1 and 2, and name 2 fills 3 to 5.
    for (const auto& m : matching)
        h.menuList[++runs[m.first]] = m.second;
    h.menuCount = int32_t(matching.size());
}

void MenuNest_RefreshCells(HWND menu, HRGN invalid)
{
    HN_NestSession* s = MenuSession(menu);
    if (!s || !s->pieceMenu)
        return;
    HN_HandState& h = *s->pieceMenu;
    for (int c = 1; c <= h.menuCells; ++c)
        if (HWND cell = Cell(h, c)) {
            // Every cell gets the page's largest size and the real size switch, even if it is not
            // painted now; just the invalidation depends on the region.
            SendMessageA(cell, PV_PAGESIZE, 0, reinterpret_cast<LPARAM>(PageSize(menu)));
            SendMessageA(cell, PV_REALSIZE, 0, LPARAM(s->realPieceSize));
            RECT r;
            GetWindowRect(cell, &r);
            // The region is in the menu's client coordinates, so the cell's screen rectangle is
            // converted before the two are compared.
            MapWindowPoints(nullptr, menu, reinterpret_cast<POINT*>(&r), 2);
            if (!invalid || RectInRegion(invalid, &r))
                InvalidateRect(cell, nullptr, TRUE);
        }
}

namespace {

LRESULT CALLBACK MenuNestBody(HWND menu, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Handled before the session lookup, because it is creation that ties the session to the
    // window.
    if (msg == WM_CREATE)
        return MenuNest_OnCreate(menu, reinterpret_cast<const CREATESTRUCTA*>(lParam));
    HN_NestSession* s = MenuSession(menu);
    // Stands before the session check so that the page memory is released even when no session is
    // found.
    if (msg == WM_NCDESTROY) {
        SvHeapFree(RemovePropA(menu, PageProp));
        return DefWindowProcA(menu, msg, wParam, lParam);
    }
    if (!s || !s->pieceMenu)
        return DefWindowProcA(menu, msg, wParam, lParam);
    HN_HandState& h = *s->pieceMenu;
    switch (msg) {
    case WM_DESTROY:
        MenuNest_OnDestroy(menu, *s);
        break;
    case WM_SIZE:
        MenuNest_OnSize(menu, *s, LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_PAINT: {
        // The cells under the part of the menu to be painted are drawn again (a whole menu made
        // invalid shows pieces whose counts changed), the others keep their pictures.
        sv::ScopedRgn invalid(CreateRectRgn(0, 0, 0, 0));
        // The update region must be read before DefWindowProc handles the paint, which marks it as
        // valid. If it is empty or cannot be read, a null region makes all cells redraw.
        const int kind = invalid ? GetUpdateRgn(menu, invalid.Get(), FALSE) : ERROR;
        MenuNest_RefreshCells(menu, kind == SIMPLEREGION || kind == COMPLEXREGION ? invalid.Get() : nullptr);
        break;
    }
    case WM_GETMINMAXINFO:
        MenuNest_OnGetMinMaxInfo(menu, *s, reinterpret_cast<MINMAXINFO*>(lParam));
        return 0;
    case WM_WINDOWPOSCHANGED: {
        // Shown or clicked, a piece menu of its own comes to the front: not over the tools.
        HN_KeepToolsInSight(*s);
        // A strip inside the frame that took another height: the view below it follows.
        const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
        if (pos && !(pos->flags & SWP_NOSIZE) && (GetWindowLongPtrA(menu, GWL_STYLE) & WS_CHILD))
            SendMessageA(GetParent(menu), WM_FRAMEFOLLOWMENU, 0, 0);
        // DefWindowProc must get this message: it is what sends WM_SIZE, without which the menu
        // would not be laid out.
        break;
    }
    case WM_NOTIFY: {
        auto* n = reinterpret_cast<NMHDR*>(lParam);
        if (n && n->code == TTN_NEEDTEXTA)
            return ToolbarTooltipText(menu, reinterpret_cast<NMTTDISPINFOA*>(lParam));
        return 0;
    }
    case WM_KEYDOWN:
        MenuNest_OnKeyDown(menu, *s, wParam, lParam);
        return 0;
    case WM_COMMAND:
        MenuNest_OnCommand(menu, *s, wParam, lParam);
        return 0;
    case WM_SYSCOMMAND:
        // Closing through the system menu or Alt+F4 is ignored. The low four bits are used by
        // Windows itself and are masked off before comparing.
        if ((wParam & 0xFFF0) == SC_CLOSE)
            return 0;
        break;
    case WM_TIMER:
        if (wParam == MENU_CLOCK_TIMER)
            StatusBar_UpdateClock(menu);
        break;
    case WM_VSCROLL:
        MenuNest_OnVScroll(menu, *s, wParam);
        break;
    case WM_LBUTTONUP:
        // Remembered for Pick, which derives the side of the piece from it.
        h.menuButton = 1;
        break;
    case WM_RBUTTONUP:
        h.menuButton = 2;
        break;
    case WM_MBUTTONUP:
        if (IsNewBuild(menu))
            h.menuButton = 3;
        break;
    case WM_MOUSEWHEEL:
        MenuNest_OnMouseWheel(menu, wParam);
        return 0;
    }
    return DefWindowProcA(menu, msg, wParam, lParam);
}

}  // namespace

LRESULT CALLBACK MenuNestProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return sv::WindowObject::Proc(window, msg, wParam, HN_SessionWindow::Creation(MenuNestBody, window, msg, lParam).Param());
}

HWND StartMenuNest(HN_NestSession& s)
{
    log_debug("wilcmenu->StartMenuNest, start");
    if (!s.pieceMenu || !s.options || !s.layout)
        return nullptr;
    HN_HandState& h = *s.pieceMenu;
    char section[32];
    snprintf(section, sizeof section, "Settings\\%s", SideOfSession(s) ? "Right" : "Left");
    OPT_WindowPos pos("Ombrel", "Sarvel\\Nest", section);
    // The cursor piece is taken off the nesting window before the menu comes up over it.
    if (h.cursor && h.cursor->IsShown() && s.windows->hwnd)
        h.cursor->Draw(1, s.windows->hwnd);
    HWND paired = s.windows->pairedWindow ? s.windows->pairedWindow : s.windows->hwnd;
    RECT start{0, 0, 400, 160};
    if (paired) {
        GetWindowRect(paired, &start);
        start.right -= 5;
        start.bottom /= 3;
    }
    if (s.screenSplit) {
        int W = GetSystemMetrics(SM_CXSCREEN), H = GetSystemMetrics(SM_CYSCREEN);
        // With several monitors the split covers the whole virtual screen.
        if (GetSystemMetrics(SM_CMONITORS) > 1) {
            W = std::max(W, GetSystemMetrics(SM_CXVIRTUALSCREEN));
            H = std::max(H, GetSystemMetrics(SM_CYVIRTUALSCREEN));
        }
        start = {0, 0, s.screenFlagA && !s.projector ? W / 2 : W / 3, H};
    }
    const std::string title = Title(s);
    DWORD style;
    if (!s.options->ViewMenuInNest)
        style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_VSCROLL | WS_CLIPCHILDREN;
    else if (s.screenSplit == 0)
        style = WS_CHILD | WS_VSCROLL | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;  // never painted over the palettes
    else
        style = WS_OVERLAPPED | WS_BORDER | WS_VSCROLL | WS_CLIPCHILDREN;
    const char* cls = s.options->new_piece_menu == 0 ? "NEWMenuNest" : "MenuNest2";
    RECT place = start;
    if (s.options->ViewMenuInNest && s.screenSplit == 0 && paired) {
        // A child window is placed in its parent's client coordinates, so the screen rectangle
        // used for the other styles does not fit here.
        GetClientRect(paired, &place);
        place.bottom = place.top + 160;
    }
    HWND menu = CreateWindowExA(WS_EX_TOOLWINDOW, cls, title.c_str(), style, place.left, place.top,
                                place.right - place.left, place.bottom - place.top, paired, nullptr, HN_ModuleInstance(),
                                &s);
    // MenuNest_OnCreate has already run inside the call above, so the toolbar, the status bar and
    // the piece list exist from here on.
    h.menuWindow = menu;
    if (!menu) {
        log_debug("wilcmenu->StartMenuNest, stop (no window)");
        return nullptr;
    }
    RECT def = start;
    if (!s.partnerKey) {
        const bool keepEnabled = (s.options->ViewMenuInNest && s.projector) ||
                                 (s.flags & HN_NestSession::FlagNoInputPieces) || s.screenFlagA;
        // A single session with a floating menu blocks the nesting window until a piece is picked
        // or the menu is closed; CloseWhereAllowed enables it again.
        if (s.windows->hwnd && !keepEnabled)
            EnableWindow(s.windows->hwnd, FALSE);
        if (s.screenSplit == 0 && s.windows->hwnd && !s.options->ViewMenuInNest) {
            RECT f;
            GetWindowRect(s.windows->hwnd, &f);
            def = {f.left, f.top, f.right, f.top + 160};
            SetWindowPos(menu, nullptr, def.left, def.top, def.right - def.left, 160, SWP_NOZORDER | SWP_NOACTIVATE);
        }
    } else {
        // In a pair the floating menu covers the partner's window, so the session's own nest stays
        // visible.
        HN_NestSession* partner = FindNestSession(s.partnerKey);
        if (s.screenSplit == 0 && partner && partner->windows->hwnd && !s.options->ViewMenuInNest) {
            RECT f;
            GetWindowRect(partner->windows->hwnd, &f);
            if (s.screenFlagA)
                f.bottom = f.top + 160;
            def = f;
            SetWindowPos(menu, nullptr, f.left, f.top, f.right - f.left, f.bottom - f.top, SWP_NOZORDER | SWP_NOACTIVATE);
        }
        if (!s.screenFlagA && s.windows->menuToolbar)
            SendMessageA(s.windows->menuToolbar, TB_ENABLEBUTTON, 507, MAKELPARAM(FALSE, 0));
        if (s.windows->hwnd)
            EnableWindow(s.windows->hwnd, !s.options->ViewMenuInNest && (s.screenFlagA || s.projector) ? FALSE : TRUE);
    }
    if (s.windows->toolsWindow)
        SendMessageA(s.windows->toolsWindow, WM_SYSCOMMAND, HN_SC_TOOLSREFRESH, 0);
    if (s.options->ViewMenuInNest && s.windows->menuStatusBar)
        StatusBar_SetText(s.windows->menuStatusBar, title.c_str(), 10001, 0);
    if ((s.flags & HN_NestSession::FlagNoInputPieces) && s.windows->menuToolbar)
        for (int id : {int(LM_STYLESEL), int(LM_MATERIALSEL), int(LM_REALSIZE), 506, 501})
            SendMessageA(s.windows->menuToolbar, TB_ENABLEBUTTON, WPARAM(id), MAKELPARAM(FALSE, 0));
    // Comes after the placing above, so that a stored position can replace it; def is handed over
    // as the default.
    if ((s.options->system.SavePieceMenu && s.screenSplit == 0) || s.screenSplit) {
        pos.SetDefault(def.left, def.top, def.right - def.left, def.bottom - def.top);
        pos.Restore("Menu", menu);
    }
    // Sent last, when the number of cells is settled, to leave page 1 for the page shown when the
    // menu was last closed.
    SendMessageA(menu, WM_COMMAND, LM_MENUPAGE, LPARAM(s.layout->menuPosition));
    log_debug("wilcmenu->StartMenuNest, stop");
    return menu;
}

// ---------------------------------------------------------------------------------------------
// The status bar

void HN_SetClockSource(void (*source)(SYSTEMTIME*))
{
    // Passing null returns to the local time.
    g_clock = source;
}

void HN_ClockText(const SYSTEMTIME& t, char* out, size_t size)
{
    // Twelve-hour clock: 0 becomes 12 AM, 12 stays 12 PM and 13 becomes 1 PM, so 13:05:09 reads "
    // 1:05:09 PM".
    const int hour = t.wHour == 0 ? 12 : t.wHour > 12 ? t.wHour - 12 : t.wHour;
    snprintf(out, size, "%2d:%02d:%02d %s", hour, int(t.wMinute), int(t.wSecond), t.wHour >= 12 ? "PM" : "AM");
}

HWND CreateMenuStatusBar(HWND parent)
{
    HWND status = CreateStatusWindowA(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_BORDER, "", parent,
                                      IDC_MENU_STATUS);
    if (!status)
        return nullptr;
    StatusBar_SetClockPart(parent, status);
    StatusBar_ShowClock(status);
    // The timer belongs to the parent, whose WM_TIMER refreshes the clock every second;
    // MenuNest_OnDestroy stops it.
    SetTimer(parent, MENU_CLOCK_TIMER, 1000, nullptr);
    return status;
}

void StatusBar_SetClockPart(HWND parent, HWND status)
{
    int first = 0;
    if (HDC dc = GetDC(status)) {
        RECT r{};
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(status, WM_GETFONT, 0, 0)));
        // Measures a sample text in the bar's own font without drawing it. The 8 pixels added are
        // room beside the text.
        if (DrawTextA(dc, " 23: 23 am%", -1, &r, DT_CALCRECT | DT_SINGLELINE))
            first = r.right - r.left + 8;
        SelectObject(dc, old);
        ReleaseDC(status, dc);
    }
    RECT c;
    GetClientRect(parent, &c);
    // The parts are given by their right edges, and the second ends at the parent's width. This
    // must therefore be repeated whenever the menu is resized.
    int parts[2] = {first, c.right};
    SendMessageA(status, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(parts));
    SendMessageA(status, SB_SETTEXTA, 0 | SBT_NOBORDERS, reinterpret_cast<LPARAM>("0:0"));
}

LRESULT StatusBar_UpdateClock(HWND menu)
{
    HN_NestSession* s = MenuSession(menu);
    if (!s || !s->windows->menuStatusBar)
        return 0;
    StatusBar_ShowClock(s->windows->menuStatusBar);
    return 0;
}

void StatusBar_ShowClock(HWND status)
{
    if (!status)
        return;
    SYSTEMTIME t;
    if (g_clock)
        g_clock(&t);
    else
        GetLocalTime(&t);
    char text[32];
    HN_ClockText(t, text, sizeof text);
    SendMessageA(status, SB_SETTEXTA, 0 | SBT_NOBORDERS, reinterpret_cast<LPARAM>(text));
}

void StatusBar_SetText(HWND status, const char* text, int paneId, UINT flags)
{
    // Pane ids start at 10000, so 10001 means pane 1. The drawing flags share the word with the
    // pane number.
    if (status)
        SendMessageA(status, SB_SETTEXTA, WPARAM((paneId - 10000) | flags), reinterpret_cast<LPARAM>(text ? text : ""));
}

// ---------------------------------------------------------------------------------------------
// The middle button of the nesting window

void NS_MButtonUp(HWND window)
{
    HN_NestSession* s = HN_FrameSession(window);
    // The middle button does nothing while the session is busy, being calibrated or in a mode
    // without single pieces.
    if (!s || !s->pieceMenu || !s->layout || !IsActiveAndIdle(s->key) || HN_CalibIsGridAllocated(s->calib) ||
        s->wholeNestMode || (s->flags & HN_NestSession::FlagNoInputPieces) || s->badCutMode)
        return;
    if (IsDblClick(window, WM_MBUTTONDBLCLK))
        return;
    HN_HandState& h = *s->pieceMenu;
    if (h.groupMode)
        SendMessageA(window, WM_COMMAND, 456, 0);
    h.selectionLast = -1;
    const int check = s->options ? s->options->system.CheckPlanNest : 0;
    // At most one round through the list, starting after the last picked piece. An empty list goes
    // straight to the beep.
    for (int tries = 0; tries < h.menuCount; ++tries) {
        const int p = NextMenuPosition(*s);
        if (p < 1 || size_t(p) >= h.menuList.size())
            break;
        HN_NestKus* t = s->layout->pieces[h.menuList[size_t(p)]];
        if (h.cursor) {
            if (h.cursor->IsShown())
                h.cursor->Draw(1, window);
            delete h.cursor;
            h.cursor = nullptr;
        }
        h.repeatKus = t;
        // A piece refused on the current side is tried on the other. If both refuse, the side is
        // switched back, for example 0, 1, 0, and the next piece is tried.
        if (!CheckKusQuantity(*s, 1, 1, check)) {
            h.side = h.side ? 0 : 1;
            if (!CheckKusQuantity(*s, 1, 1, check)) {
                h.side = h.side ? 0 : 1;
                continue;
            }
        }
        try {
            h.cursor = new DSP_CursorKus(s, t);
        } catch (...) {
            // The old cursor piece is already deleted, so the hand stays empty; the beep below
            // reports it.
            break;
        }
        if (h.side == 1)
            h.cursor->MirrorX();
        h.repeatKus = t;
        POINT pt;
        GetCursorPos(&pt);
        // Two forms of the mouse position are needed: client coordinates for the piece, and screen
        // coordinates for putting the mouse back below.
        POINT c = pt;
        ScreenToClient(window, &c);
        h.cursor->SetPosition(c.x, c.y);
        h.cursor->Draw(0, window);
        h.cursorParked = 1;
        if (HN_NestView* v = s->View())
            v->clickStep = 0;
        SetFocus(window);
        SetCursorPos(pt.x, pt.y);
        if (s->windows->viewWindow)
            PostMessageA(s->windows->viewWindow, WM_VIEWPIECE, 0, reinterpret_cast<LPARAM>(t));
        if (s->windows->toolsWindow)
            PostMessageA(s->windows->toolsWindow, WM_SYSCOMMAND, HN_SC_TOOLSREFRESH, 0);
        InvalidateRect(window, nullptr, TRUE);
        return;
    }
    // Reached when no piece of the list could be taken; repeatKus must not keep the last one that
    // was tried.
    HN_Beep();
    h.repeatKus = nullptr;
}

void NS_SelectNextPiece(HWND window)
{
    HN_NestSession* s = HN_FrameSession(window);
    if (!s || !s->pieceMenu || !IsActiveAndIdle(s->key) || HN_CalibIsGridAllocated(s->calib) ||
        !s->pieceMenu->menuWindow)
        return;
    // Goes through the menu's own list, so the step renews cells and title just as a click would.
    // It needs an open menu window.
    StepList(s->pieceMenu->menuWindow, 1);
}
