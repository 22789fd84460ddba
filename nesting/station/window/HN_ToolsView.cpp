/*
 * Handles the messages of the Tools and View windows that accompany a nesting frame. Both
 * procedures find the session kept at WM_CREATE and read the window handles and hidden flags it
 * holds, so a handler must cope with a session, toolbar or child that does not exist yet or is
 * already gone. Toolbar clicks and typed keys travel on to the nesting window, while the View
 * window is fed by its own messages carrying a piece or an angle. HN_ToolsRefresh turns the
 * session's present state into enabled and pressed buttons on both toolbars, and has to run again
 * after a toolbar is rebuilt. The last functions look after the stacking order and visibility of
 * the Tools window.
 */
#include "nesting/station/window/HN_ToolsView.h"
#include "nesting/station/cut/Cutclass.h"
#include "nesting/station/model/HN_HandState.h"
#include "nesting/station/model/HN_Module.h"
#include "nesting/station/window/HN_FrameIds.h"
#include "nesting/station/model/HN_NestLayout.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/window/HN_NestWindows.h"
#include "nesting/station/model/HN_NestView.h"
#include "nesting/station/model/HN_Options.h"
#include "nesting/station/window/HN_PieceView.h"
#include "nesting/station/window/HN_SessionWindow.h"
#include "nesting/station/window/HN_Toolbar.h"
#include "common/MTH_Units.h"
#include "common/OnScreen.h"
#include "common/WinProc.h"
#include "runtime/Log.h"
#include "runtime/win/DSP_Magnify.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The reduced system menu: Move, a separator, Hide and one toggle.
void BuildSystemMenu(HWND window, UINT hide, UINT toggle, uint16_t toggleText, const char* fallback)
{
    // With FALSE, Windows hands out this window's own copy of the system menu, so the changes
    // below do not reach other windows.
    HMENU m = GetSystemMenu(window, FALSE);
    if (!m)
        return;
    // Position 0 is deleted each time because the remaining items move up. Calls made after the
    // menu is empty simply fail.
    for (int i = 0; i < 9; ++i)
        DeleteMenu(m, 0, MF_BYPOSITION);
    // SC_MOVE is the system's own command: the window procedures pass it on to DefWindowProc,
    // which does the moving.
    AppendMenuA(m, MF_STRING, SC_MOVE, HN_String(3730, "&Move").c_str());
    AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(m, MF_STRING, hide, HN_String(3731, "&Hide").c_str());
    AppendMenuA(m, MF_STRING, toggle, HN_String(toggleText, fallback).c_str());
}

// The item is found by its command and gets the same command back, so only the text changes and
// the toggle can be found again next time.
void SetToggleText(HWND window, UINT toggle, uint16_t id, const char* fallback)
{
    HMENU m = GetSystemMenu(window, FALSE);
    if (m)
        ModifyMenuA(m, toggle, MF_BYCOMMAND | MF_STRING, toggle, HN_String(id, fallback).c_str());
}

// Keys typed in a companion go to the frame's own key handling.
void ForwardKey(const HN_NestSession* s, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Without a session or a nesting window the key is dropped.
    if (!s || !s->windows->hwnd)
        return;
    // Through the frame's procedure as the window has it now (a hook included), at once.
    const LPARAM rebuilt = MAKELPARAM(LOWORD(lParam), HIWORD(lParam));
    SendMessageA(s->windows->hwnd, msg, wParam, rebuilt);
}

// ---------------------------------------------------------------------------------------------
// Tools

void DeleteCommand(HWND bar, int command)
{
    // TB_DELETEBUTTON wants a position, not a command id. The position is looked up right before
    // each deletion, since a deletion shifts the buttons behind it; -1 means the bar has no such
    // button.
    const LRESULT i = SendMessageA(bar, TB_COMMANDTOINDEX, WPARAM(command), 0);
    if (i >= 0)
        SendMessageA(bar, TB_DELETEBUTTON, WPARAM(i), 0);
}

// The buttons a session never offers: material loading without a material, the sorting when the
// cut order is automatic. The piece menu's button stays when the menu lives in the nest: F11
// opens it there too, and the button is where the operator looks for it.
void DeleteUnoffered(HN_NestSession& s)
{
    // A deleted button stays away for the life of this toolbar: a refresh only enables or presses.
    // It can return only with a rebuilt toolbar, which is why both places that make one call this
    // function.
    if (!s.windows->toolbar || !s.options)
        return;
    if (!ToolbarState::Take(s).CanMaterial()) {
        DeleteCommand(s.windows->toolbar, 487);
        DeleteCommand(s.windows->toolbar, 488);
    }
    if (s.options->ManualAutoSequenceCut)
        DeleteCommand(s.windows->toolbar, 482);
}

// The handle is stored even when creation fails, so the session then holds null and the other
// handlers skip the toolbar. The piece menu's toolExtent chooses the full bar; without a piece
// menu the short one is made.
HWND MakeToolbar(HWND window, HN_NestSession& s)
{
    const int extent = s.pieceMenu ? s.pieceMenu->toolExtent : 0;
    s.windows->toolbar = CreateAppToolbarILC(window, HN_TOOLBAR_ID, extent);
    return s.windows->toolbar;
}

// Returning -1 from WM_CREATE makes the window's creation fail. The session is attached first,
// because the messages that follow find it through the window.
LRESULT Tools_OnCreate(HWND window, const CREATESTRUCTA* cs)
{
    auto* s = static_cast<HN_NestSession*>(cs->lpCreateParams);
    if (!s)
        return -1;
    if (!HN_SessionWindow::Keep(window, s))
        return -1;
    const int extent = s->pieceMenu ? s->pieceMenu->toolExtent : 0;
    // The item names the state it leads to, not the present one: with the extended bar it offers
    // the standard tools, and the other way round.
    BuildSystemMenu(window, SC_TOOLSSHOW, SC_TOOLSEXTENT, extent ? 3732 : 3733,
                    extent ? "&Standart Tools" : "&Extend Tools (2 rows)");
    if (!MakeToolbar(window, *s)) {
        // The session is taken off the window again before the creation is refused.
        HN_SessionWindow::Keep(window, nullptr);
        return -1;
    }
    SendMessageA(s->windows->toolbar, TB_ENABLEBUTTON, LM_SWITCHNEST, FALSE);
    DeleteUnoffered(*s);
    return 0;
}

// Fits the window to the toolbar rather than the toolbar to the window. The SetWindowPos below can
// cause another WM_SIZE, which lands here again; the sequence ends once the computed size equals
// the present one.
void Tools_OnSize(HWND window, WPARAM wParam, LPARAM lParam)
{
    HN_NestSession* s = HN_FrameSession(window);
    if (!s || !s->windows->toolbar)
        return;
    SendMessageA(s->windows->toolbar, WM_SIZE, wParam, lParam);
    const int extent = s->pieceMenu ? s->pieceMenu->toolExtent : 0;
    RECT r{};
    // TB_SETROWS writes the bounding rectangle of the new layout into r, and the window size below
    // is taken from it. TRUE lets the toolbar use more rows than asked for if it cannot split them
    // evenly.
    SendMessageA(s->windows->toolbar, TB_SETROWS, MAKEWPARAM(extent ? 2 : 1, TRUE), reinterpret_cast<LPARAM>(&r));
    // The extended bar gets one more frame height. With a bar 60 high, a frame of 4 and a caption
    // of 20, the window becomes 60 + 3 * 4 + 20 = 92 high.
    const int n = extent ? 3 : 2;
    SetWindowPos(window, nullptr, 0, 0, r.right + 2 * GetSystemMetrics(SM_CXFRAME),
                 r.bottom + n * GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // A stored place from another desk (or a grown toolbar) may leave the tools off the screen.
    sv::KeepInOwnerArea(window);
    // The offset box is a child window, not a button, so the toolbar's own layout does not move
    // it. It is put 3 pixels right of button 484 after the rows are settled.
    if (extent) {
        RECT b{};
        const LRESULT i = SendMessageA(s->windows->toolbar, TB_COMMANDTOINDEX, 484, 0);
        if (i >= 0 && SendMessageA(s->windows->toolbar, TB_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&b)))
            if (HWND box = GetDlgItem(s->windows->toolbar, HN_OFFSET_BOX))
                MoveWindow(box, b.right + 3, b.top, 100, 200, TRUE);
    }
}

// Computes the width of the first row and sets it as both minimum and maximum, so the operator
// cannot change the width by dragging. Windows can send this message before WM_CREATE, when there
// is no toolbar to measure; the system's limits then stay.
void Tools_OnGetMinMaxInfo(HWND window, MINMAXINFO* info)
{
    HN_NestSession* s = HN_FrameSession(window);
    if (!s || !s->windows->toolbar || !info)
        return;
    HWND bar = s->windows->toolbar;
    int c = int(SendMessageA(bar, TB_BUTTONCOUNT, 0, 0));
    int separators = 0, f = 0;
    auto button = [bar](int i) {
        TBBUTTON b{};
        SendMessageA(bar, TB_GETBUTTON, WPARAM(i), reinterpret_cast<LPARAM>(&b));
        return b;
    };
    const bool twoRows = s->pieceMenu && s->pieceMenu->toolExtent;
    if (!twoRows) {
        // In one row, f keeps the first separator as the sample to measure.
        bool first = true;
        for (int i = 0; i < c; ++i)
            if (button(i).fsStyle & TBSTYLE_SEP) {
                ++separators;
                if (first)
                    f = i;
                first = false;
            }
        // From here c is the index of the row's last item, as in the two-row branch, where it is
        // the index of the wrapping item.
        c = c - 1;
    } else {
        // Only the first row counts: the scan stops at the item that carries the wrap state. That
        // item is tested as a separator before the stop, so it is included, and f ends as the last
        // separator seen.
        int i = 0;
        for (; i < c; ++i) {
            const TBBUTTON b = button(i);
            if (b.fsStyle & TBSTYLE_SEP) {
                ++separators;
                f = i;
            }
            if (b.fsState & TBSTATE_WRAP)
                break;
        }
        c = i;
    }
    RECT first{}, sep{};
    SendMessageA(bar, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
    const int w = first.right;
    // The + 1 turns the last index back into a count. For 22 items with 4 separators, c is 21 and
    // 21 - 4 + 1 = 18 buttons; at 24 pixels each, 8 per separator and a frame of 4, the width is
    // 432 + 8 + 32 = 472.
    int width = (c - separators + 1) * w + 2 * GetSystemMetrics(SM_CXFRAME);
    int bottom = first.bottom;
    if (separators > 0) {
        SendMessageA(bar, TB_GETITEMRECT, WPARAM(f), reinterpret_cast<LPARAM>(&sep));
        width += separators * (sep.right - sep.left);
        bottom = sep.bottom;
    }
    info->ptMinTrackSize.x = width;
    info->ptMinTrackSize.y = 3 * GetSystemMetrics(SM_CYFRAME) + bottom;
    info->ptMaxTrackSize.x = width;
}

// The command is a reference because a rebuild changes it: ToolsBody then gives the default
// procedure the refresh command instead of the toggle.
void Tools_OnSysCommand(HWND window, WPARAM& command)
{
    HN_NestSession* s = HN_FrameSession(window);
    if (!s)
        return;
    if (command == SC_TOOLSSHOW) {
        s->windows->toolsHidden = s->windows->toolsHidden ? 0 : 1;
        ShowWindow(window, s->windows->toolsHidden ? SW_HIDE : SW_SHOW);
        return;
    }
    if (command == SC_TOOLSEXTENT) {
        // The flag must change before MakeToolbar, which reads it to choose the bar.
        if (s->pieceMenu)
            s->pieceMenu->toolExtent = s->pieceMenu->toolExtent ? 0 : 1;
        if (s->windows->toolbar)
            DestroyWindow(s->windows->toolbar);
        // Cleared between destroying and making, so that nothing reached in the meantime uses the
        // dead handle.
        s->windows->toolbar = nullptr;
        if (!MakeToolbar(window, *s))
            return;
        const int extent = s->pieceMenu ? s->pieceMenu->toolExtent : 0;
        SetToggleText(window, SC_TOOLSEXTENT, extent ? 3732 : 3733, extent ? "&Standart Tools" : "&Extend Tools (2 rows)");
        // The unoffered buttons go before the WM_SIZE, so that Tools_OnSize measures the bar
        // without them.
        DeleteUnoffered(*s);
        SendMessageA(window, WM_SIZE, 655370, 0);
        // Falls into the refresh below: the new toolbar knows nothing of the states set on the old
        // one.
        command = HN_SC_TOOLSREFRESH;
    }
    if (command == HN_SC_TOOLSREFRESH)
        HN_ToolsRefresh(*s);
    // A new toolbar (and its tip window) can leave the Tools window under its frame.
    HN_KeepToolsInSight(*s);
}

// ---------------------------------------------------------------------------------------------
// View

LRESULT View_OnCreate(HWND window, const CREATESTRUCTA* cs)
{
    // A missing child does not stop the creation; the later handlers look each one up by its id
    // and skip it when absent.
    auto* s = static_cast<HN_NestSession*>(cs->lpCreateParams);
    if (!s)
        return -1;
    if (!HN_SessionWindow::Keep(window, s))
        return -1;
    const int internal = s->pieceMenu ? s->pieceMenu->viewInternal : 0;
    BuildSystemMenu(window, SC_VIEWSHOW, HN_SC_VIEWINTERNAL, internal ? 3728 : 3729,
                    internal ? "&Boundary" : "&Internal lines");
    RECT r;
    GetClientRect(window, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    const HINSTANCE inst = HN_ModuleInstance();
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_BORDER;
    HWND piece = CreateWindowExA(0, "kukkus", "View", style, r.left, r.top, w, h * 3 / 5, window,
                                 HMENU(INT_PTR(HN_VIEW_PIECE)), inst, nullptr);
    // The new piece view is told the session's stored choice, so it agrees with the menu text set
    // above.
    if (piece)
        SendMessageA(piece, PV_SHOWINNER, WPARAM(0), LPARAM(internal));
    // The list starts one pixel below the piece view. For a client height of 200 the view takes
    // 120, and the list begins at 121 with a height of 80.
    CreateWindowExA(0, "LISTBOX", "ViewText", style | WS_VSCROLL | LBS_NOTIFY, r.left, r.top + 1 + h * 3 / 5, w,
                    h * 2 / 5, window, HMENU(INT_PTR(HN_VIEW_LIST)), inst, nullptr);
    return 0;
}

void View_OnSize(HWND window)
{
    RECT r;
    GetClientRect(window, &r);
    int top = 0, list = 0;
    // Uses the default limit of 75 pixels for the list, unlike the plain fifths at creation. A
    // height of 200 now gives 125 and 75.
    HN_ViewSplit(r.bottom - r.top, &top, &list);
    const int w = r.right - r.left;
    if (HWND piece = GetDlgItem(window, HN_VIEW_PIECE)) {
        MoveWindow(piece, r.left, r.top, w, top, TRUE);
        // Sent after the move, so that the piece view already has its new size.
        SendMessageA(piece, PV_REFIT, 0, 0);
    }
    if (HWND box = GetDlgItem(window, HN_VIEW_LIST))
        MoveWindow(box, r.left, r.top + top + 1, w, list, TRUE);
}

// Both toggles keep their state in the session, not in the window, so a View window made later
// with the same session starts with the chosen inner-line setting.
void View_OnSysCommand(HWND window, WPARAM command)
{
    HN_NestSession* s = HN_FrameSession(window);
    if (!s)
        return;
    if (command == SC_VIEWSHOW) {
        s->windows->viewHidden = s->windows->viewHidden ? 0 : 1;
        ShowWindow(window, s->windows->viewHidden ? SW_HIDE : SW_SHOW);
    } else if (command == HN_SC_VIEWINTERNAL && s->pieceMenu) {
        s->pieceMenu->viewInternal = s->pieceMenu->viewInternal ? 0 : 1;
        const int internal = s->pieceMenu->viewInternal;
        SetToggleText(window, HN_SC_VIEWINTERNAL, internal ? 3728 : 3729, internal ? "&Boundary" : "&Internal lines");
        if (HWND piece = GetDlgItem(window, HN_VIEW_PIECE))
            SendMessageA(piece, PV_SHOWINNER, 0, LPARAM(internal));
    }
}

// The bits are 1 for a mirrored x and 2 for a mirrored y. Either one alone gives the first word,
// both together the second, none an empty string.
std::string MirrorWord(int bits)
{
    if (bits == 1 || bits == 2)
        return HN_String(1918, "Flipped");
    if (bits == 3)
        return HN_String(1919, "Flopped");
    return std::string();
}

void AddLine(HWND box, const char* text)
{
    SendMessageA(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}

// Fills the rows in a fixed order: name, size, rotation, direction, then the overlap when there
// are links. HN_ViewSetAngleRows relies on the rotation being at index 2, so a new row must not be
// put before it.
void View_ShowPiece(HWND window, const HN_NestKus* k)
{
    HN_NestSession* s = HN_FrameSession(window);
    HWND piece = GetDlgItem(window, HN_VIEW_PIECE);
    HWND box = GetDlgItem(window, HN_VIEW_LIST);
    const HN_NestLayout* l = s ? s->layout : nullptr;
    if (piece) {
        if (!k) {
            SendMessageA(piece, PV_NOPIECE, 0, 0);
            InvalidateRect(piece, nullptr, TRUE);
        } else if (l) {
            // A piece not found in the layout leaves the drawing as it was; the list below is
            // still filled from k.
            const int32_t i = l->FindKus(*k);
            if (i >= 0)
                SendMessageA(piece, PV_SHOWPIECE, 0, reinterpret_cast<LPARAM>(l->pieces[i]));
        }
    }
    if (!box)
        return;
    SendMessageA(box, LB_RESETCONTENT, 0, 0);
    if (!k || !l) {
        AddLine(box, HN_String(3735, "\"No actual piece\"").c_str());
        return;
    }
    // The name lookups may yield null, which must not be appended to a std::string, so an empty
    // text takes its place.
    const CLS_String* name = l->pieceNames.Get(k->nameIndex);
    AddLine(box, (HN_String(1915, "Name") + "  : " + (name ? name->c_str() : "")).c_str());
    const char* size = l->sizeNames.GetAt(int(k->sizeIndex));
    const char* width = l->widthNames.GetAt(int(k->widthIndex));
    AddLine(box, (HN_String(3736, "Size") + "  : " + (size ? size : "") + " " + (width ? width : "")).c_str());
    AddLine(box, (HN_String(1917, "Rotate") + ": " + std::to_string(HN_ViewAngle(k->angle)) + " " +
                  MirrorWord((k->IsMirroredX() ? 1 : 0) | (k->IsMirroredY() ? 2 : 0)))
                     .c_str());
    AddLine(box, (k->flags & HN_NestKus::FLAG_CLOCKWISE) ? HN_String(1927, "Is Clockwise").c_str()
                                                          : HN_String(1928, "Is CounterClockwise").c_str());
    if (k->flags & HN_NestKus::FLAG_HAS_LINKS)
        AddLine(box, HN_String(1929, "Is Overlapped").c_str());
}

void View_ShowAngle(HWND window, LPARAM value)
{
    HWND box = GetDlgItem(window, HN_VIEW_LIST);
    if (!box)
        return;
    // The low word is read as signed: 65446 becomes -90, and the row shows -90.
    const std::string line = HN_String(1917, "Rotate") + ": " + std::to_string(HN_ViewAngle(float(int16_t(LOWORD(value)))));
    // This is a code, not the bit set MirrorWord takes: here 2 stands for the second word, while
    // there 2 gives the first.
    const int mirror = HIWORD(value);
    std::string b;
    if (mirror == 1)
        b = HN_String(1918, "Flipped");
    else if (mirror == 2)
        b = HN_String(1919, "Flopped");
    HN_ViewSetAngleRows(box, line.c_str(), b.c_str());
}

}  // namespace

// The fraction is cut before the range is folded. The remainder keeps the sign of the angle, so
// negatives are lifted by 360 first: 270 becomes -90, -180 becomes 180, and 359.9 becomes 359 and
// then -1.
int HN_ViewAngle(float angle)
{
    int a = int(angle) % 360;
    if (a < 0)
        a += 360;
    if (a > 180)
        a -= 360;
    return a;
}

void HN_ViewSetAngleRows(HWND box, const char* rotation, const char* mirror)
{
    // The same index is deleted twice because the row after it moves up, so this removes rows 2
    // and 3. On a list holding just the no-piece line, the deletions and insertions fail and the
    // line stays.
    SendMessageA(box, LB_DELETESTRING, 2, 0);
    SendMessageA(box, LB_DELETESTRING, 2, 0);
    SendMessageA(box, LB_INSERTSTRING, 2, reinterpret_cast<LPARAM>(rotation));
    if (mirror && *mirror)
        SendMessageA(box, LB_INSERTSTRING, 3, reinterpret_cast<LPARAM>(mirror));
}

void HN_ViewSplit(int height, int* pieceHeight, int* listHeight, int maxList)
{
    // Zero or less means no limit, and the split is done in integers.
    if (maxList <= 0) {
        *pieceHeight = height * 3 / 5;
        *listHeight = height * 2 / 5;
        return;
    }
    const float h = float(height);
    float u = 0.6f;
    float l = 1.0f - u;
    // The limit takes effect only when two fifths exceed it, with 75 from a height of 188 on. The
    // height is then surely positive, so the division is sound; a height of 0 never reaches it.
    if (0.4f * h > float(maxList)) {
        l = float(maxList) / h;
        u = 1.0f - l;
    }
    *pieceHeight = int(h * u);
    *listHeight = int(h * l);
}

namespace {

// The frame's toolbar and the piece menu's toolbar, either of which may be missing.
struct ToolBars {
    // Both handles are borrowed from the session for one refresh. A null bar is skipped, and a bar
    // without a given id ignores the message, so the same ids can be sent to both bars.
    HWND frame;
    HWND menu;

    static void Enable(HWND bar, int id, bool on)
    {
        // The button is addressed by command id, and the new state travels in the low word.
        if (bar)
            SendMessageA(bar, TB_ENABLEBUTTON, WPARAM(id), MAKELPARAM(on ? TRUE : FALSE, 0));
    }
    static void Press(HWND bar, int id, bool on)
    {
        if (bar)
            SendMessageA(bar, TB_CHECKBUTTON, WPARAM(id), MAKELPARAM(on ? TRUE : FALSE, 0));
    }
    void Both(int id, bool on) const
    {
        Enable(menu, id, on);
        Enable(frame, id, on);
    }
};

// The pair switch (512), the piece-menu button (453) and the menu's close button (507).
void RefreshPairButtons(const HN_NestSession& s, const ToolBars& b, const ToolbarState& st, bool viewMenuInNest,
                        bool pressedSwitch)
{
    // Without a partner there is nothing to switch to: the switch is disabled and also released,
    // since disabling alone would leave it looking pressed.
    if (!s.partnerKey) {
        ToolBars::Enable(b.frame, 512, false);
        ToolBars::Press(b.frame, 512, false);
        ToolBars::Enable(b.frame, 453, st.MenuButtonOn());
        ToolBars::Enable(b.menu, 507, !viewMenuInNest);
        return;
    }
    ToolBars::Enable(b.frame, 512, true);
    ToolBars::Press(b.frame, 512, pressedSwitch);
    if (viewMenuInNest) {
        // The piece menu in the nest opens as F11 opens it.
        ToolBars::Enable(b.frame, 453, st.MenuButtonOn());
        ToolBars::Enable(b.menu, 507, false);
    } else if (!s.screenFlagA && !s.projector) {
        // With a partner, no menu in the nest, and neither screenFlagA nor a projector, the piece
        // menu can be neither opened nor closed from the bars.
        ToolBars::Enable(b.frame, 453, false);
        ToolBars::Enable(b.menu, 507, false);
    } else {
        ToolBars::Enable(b.frame, 453, st.MenuButtonOn());
        ToolBars::Enable(b.menu, 507, st.IsActiveIdle());
    }
}

// Cut (503), clear (461), the automatic nests (485, 491, 486): only with the cutting window
// closed and outside the bad-cut and area modes.
void RefreshCutButtons(const HN_NestSession& s, const ToolBars& b, const ToolbarState& st)
{
    // Relies on RefreshForNesting having set these buttons first. While the cutting window is open
    // neither branch below applies, so cut, clear, 485 and 491 stay off and 486 keeps the state
    // given there.
    if (s.badCutMode || s.areaNestMode) {
        for (int id : {503, 461, 485, 491, 486})
            b.Both(id, false);
        return;
    }
    // A missing cutting object counts as a closed cutting window.
    const bool cutClosed = !s.cutting || s.cutting->IsClosed();
    if (cutClosed && st.CanCut()) {
        b.Both(503, true);
        b.Both(461, true);
        b.Both(485, !st.IsWholeNest());
        b.Both(491, !st.IsWholeNest());
        b.Both(486, false);
    }
    // CanCut needs pieces and CanSynthetic needs none, so 486 is not on together with the cut
    // button.
    if (!st.IsWholeNest() && cutClosed && !st.CanCut())
        b.Both(486, st.CanSynthetic());
}

// Takes one snapshot and derives the buttons from it, so they agree with each other. The cut group
// is first switched off and may be switched on again by RefreshCutButtons, which therefore has to
// come later.
void RefreshForNesting(HN_NestSession& s, const ToolBars& b, HWND box, bool pressedSwitch)
{
    const ToolbarState st = ToolbarState::Take(s);
    const Options* o = s.options;
    const bool pieceDescription = o && o->pieceDescription;
    for (int id : {503, 461, 485, 491})
        b.Both(id, false);
    b.Both(486, st.CanSynthetic());
    b.Both(483, st.CanSave());
    b.Both(490, st.CanLoad());
    for (int id : {458, 456, 513, 457})
        b.Both(id, st.CanPlain());
    b.Both(511, st.CanBadCut());
    b.Both(484, st.CanMagnify());
    // The pressed state follows the magnifier window itself, not the last click, so it is also
    // right after the magnifier was closed in another way.
    const bool magnifierShown = s.windows->magnifier && s.windows->magnifier->IsShow();
    ToolBars::Press(b.menu, 484, magnifierShown);
    ToolBars::Press(b.frame, 484, magnifierShown);
    b.Both(460, st.CanPlain() && g_OptionsMode == 0);
    b.Both(502, st.IsActiveIdle());
    b.Both(487, st.CanMaterial());
    b.Both(488, st.CanMaterial());
    RefreshPairButtons(s, b, st, o && o->ViewMenuInNest, pressedSwitch);
    ToolBars::Press(b.frame, 1234, pieceDescription);
    ToolBars::Press(b.menu, 1234, pieceDescription);
    RefreshCutButtons(s, b, st);
    // With ManualAutoSequenceCut set, DeleteUnoffered has removed 482 from the frame's bar; the
    // piece menu's bar shows it disabled.
    const bool sortable = st.hasPieces && !st.hasCutSequence && !st.badCut && st.activeIdle &&
                          !(o && o->ManualAutoSequenceCut);
    ToolBars::Enable(b.frame, 482, sortable);
    ToolBars::Enable(b.menu, 482, sortable);
    // Without options the offset box is disabled, as it is when offset_acept is zero.
    if (box)
        EnableWindow(box, o && o->bump.offset_acept ? TRUE : FALSE);
}

// A session without pieces to put in: only the pair switch and the pressed states are shown.
void RefreshWithoutInput(const HN_NestSession& s, const ToolBars& b, HWND box, bool pressedSwitch)
{
    const bool pieceDescription = s.options && s.options->pieceDescription;
    const bool group = s.pieceMenu && s.pieceMenu->groupMode;
    ToolBars::Enable(b.frame, 512, true);
    // Pressed and enabled are separate states of a button: the presses set here stay visible on
    // buttons that the loops disable.
    ToolBars::Press(b.frame, 512, pressedSwitch);
    ToolBars::Enable(b.frame, 453, false);
    ToolBars::Press(b.frame, 1234, pieceDescription);
    ToolBars::Press(b.frame, 456, group);
    for (int id : {483, 490, 1234, 506, 509, 461, 503, 458, 456, 513, 457, 504, 511, 482, 484, 485, 491, 486, 487, 488})
        ToolBars::Enable(b.frame, id, false);
    ToolBars::Enable(b.menu, 507, false);
    ToolBars::Enable(b.menu, 482, false);
    ToolBars::Press(b.menu, 1234, pieceDescription);
    ToolBars::Press(b.menu, 456, group);
    for (int id : {1234, 506, 509, 461, 503, 458, 456, 513, 457, 504, 511, 483, 490, 484, 485, 491, 486, 487, 488})
        ToolBars::Enable(b.menu, id, false);
    if (box)
        EnableWindow(box, FALSE);
    // Comes last to overrule the enabling at the top when the session has no partner.
    if (!s.partnerKey)
        ToolBars::Enable(b.frame, 512, false);
}

}  // namespace

// The offset box exists only in the full toolbar, so box may be null and both branches test it. Of
// a pair with keys 7 and 8, session 8 shows the switch pressed and session 7 does not; a session
// without a partner shows it released.
void HN_ToolsRefresh(HN_NestSession& s)
{
    const ToolBars bars{s.windows->toolbar, s.windows->menuToolbar};
    HWND box = bars.frame ? GetDlgItem(bars.frame, HN_OFFSET_BOX) : nullptr;
    // The lower key of a pair has the switch unpressed.
    const bool pressedSwitch = s.partnerKey && s.key > s.partnerKey;
    if (!(s.flags & HN_NestSession::FlagNoInputPieces))
        RefreshForNesting(s, bars, box, pressedSwitch);
    else
        RefreshWithoutInput(s, bars, box, pressedSwitch);
}

namespace {

// The cast holds because the tooltip record begins with the NMHDR. Other notifications are
// answered with 0.
LRESULT Tools_OnNotify(HWND window, NMHDR* hdr)
{
    if (hdr && hdr->code == TTN_NEEDTEXTA)
        return ToolbarTooltipText(window, reinterpret_cast<NMTTDISPINFOA*>(hdr));
    return 0;
}

// The toolbars' commands go to the nesting window as the command id alone.
void Tools_OnCommand(HWND window, WPARAM wParam, LPARAM lParam)
{
    // Posted, not sent, so the toolbar finishes handling its click before the nesting window acts
    // on the command. LOWORD drops the notification code from the upper half.
    if (HN_NestSession* s = HN_FrameSession(window))
        if (s->windows->hwnd)
            PostMessageA(s->windows->hwnd, WM_COMMAND, LOWORD(wParam), lParam);
}

// Only the minimum is set; the maximum stays as the system filled it in.
void View_OnGetMinMaxInfo(MINMAXINFO* info)
{
    if (info) {
        info->ptMinTrackSize.x = 80;
        info->ptMinTrackSize.y = 120;
    }
}

// The list box's notifications stay here; every other command gets the default processing.
void View_OnCommand(HWND window, WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) != HN_VIEW_LIST)
        DefWindowProcA(window, WM_COMMAND, wParam, lParam);
}

// For WM_SIZE and WM_GETMINMAXINFO the window's own handling runs first and the default processing
// afterwards, with its result replaced by 0.
LRESULT CALLBACK ToolsBody(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CREATE:
        return Tools_OnCreate(window, reinterpret_cast<const CREATESTRUCTA*>(lParam));
    case WM_SIZE:
        Tools_OnSize(window, wParam, lParam);
        return DefWindowProcA(window, msg, wParam, lParam), 0;
    case WM_GETMINMAXINFO:
        Tools_OnGetMinMaxInfo(window, reinterpret_cast<MINMAXINFO*>(lParam));
        return DefWindowProcA(window, msg, wParam, lParam), 0;
    case WM_NOTIFY:
        return Tools_OnNotify(window, reinterpret_cast<NMHDR*>(lParam));
    case WM_KEYDOWN:
    case WM_KEYUP:
        ForwardKey(HN_FrameSession(window), msg, wParam, lParam);
        return 0;
    case WM_COMMAND:
        Tools_OnCommand(window, wParam, lParam);
        return 0;
    case WM_SYSCOMMAND: {
        // A copy, because Tools_OnSysCommand may replace the command before the default procedure
        // sees it.
        WPARAM command = wParam;
        Tools_OnSysCommand(window, command);
        DefWindowProcA(window, msg, command, lParam);
        return 0;
    }
    case WM_NCDESTROY:
        if (HN_NestSession* s = HN_FrameSession(window)) {
            // The handle is cleared only if it is still this window's, so a successor already
            // recorded in the session is kept. The toolbar, a child, is destroyed before this
            // message arrives.
            if (s->windows->toolsWindow == window)
                s->windows->toolsWindow = nullptr;
            s->windows->toolbar = nullptr;
        }
        break;
    default:
        break;
    }
    return DefWindowProcA(window, msg, wParam, lParam);
}

LRESULT CALLBACK ViewBody(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CREATE:
        return View_OnCreate(window, reinterpret_cast<const CREATESTRUCTA*>(lParam));
    case WM_SIZE:
        View_OnSize(window);
        return DefWindowProcA(window, msg, wParam, lParam), 0;
    case WM_GETMINMAXINFO:
        View_OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam));
        return DefWindowProcA(window, msg, wParam, lParam), 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
        ForwardKey(HN_FrameSession(window), msg, wParam, lParam);
        return 0;
    case WM_COMMAND:
        View_OnCommand(window, wParam, lParam);
        return 0;
    case WM_SYSCOMMAND:
        View_OnSysCommand(window, wParam);
        DefWindowProcA(window, msg, wParam, lParam);
        return 0;
    case WM_VIEWANGLE:
        View_ShowAngle(window, lParam);
        return 1;
    case WM_VIEWPIECE:
        // The piece pointer is used only during this call and is not kept by the window.
        View_ShowPiece(window, reinterpret_cast<const HN_NestKus*>(lParam));
        return 1;
    case WM_NCDESTROY:
        if (HN_NestSession* s = HN_FrameSession(window))
            if (s->windows->viewWindow == window)
                s->windows->viewWindow = nullptr;
        break;
    default:
        break;
    }
    return DefWindowProcA(window, msg, wParam, lParam);
}

}  // namespace

// The Creation object is a temporary that lives until the whole call expression ends, so what
// Param refers to in it stays usable while Proc runs. Splitting the line would need a named object
// with the same lifetime.
LRESULT CALLBACK ToolsWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return sv::WindowObject::Proc(window, msg, wParam, HN_SessionWindow::Creation(ToolsBody, window, msg, lParam).Param());
}

LRESULT CALLBACK ViewWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return sv::WindowObject::Proc(window, msg, wParam, HN_SessionWindow::Creation(ViewBody, window, msg, lParam).Param());
}

namespace {

// Brings `upper` to the front when it lies below `lower`.
void PutAbove(HWND upper, HWND lower)
{
    // GW_HWNDPREV steps towards the top, so meeting upper on the way means it already lies above
    // and the order is left alone.
    for (HWND w = GetWindow(lower, GW_HWNDPREV); w; w = GetWindow(w, GW_HWNDPREV))
        if (w == upper)
            return;
    // To the top: a place after a hidden window (the other table's frame) is not kept.
    SetWindowPos(upper, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

}  // namespace

// Goes through the windows above the palette and raises it at the first visible one that shares
// some area with it. One raise clears them all, so the search ends there; rectangles that merely
// touch do not count, as IntersectRect then reports none.
void HN_KeepPaletteOnTop(HWND palette)
{
    if (!palette || !IsWindowVisible(palette))
        return;
    RECT mine;
    GetWindowRect(palette, &mine);
    for (HWND w = GetWindow(palette, GW_HWNDPREV); w; w = GetWindow(w, GW_HWNDPREV)) {
        RECT other, both;
        if (IsWindowVisible(w) && GetWindowRect(w, &other) && IntersectRect(&both, &mine, &other)) {
            SetWindowPos(palette, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            return;
        }
    }
}

void HN_KeepToolsInSight(const HN_NestSession& s)
{
    HWND tools = s.windows.get() ? s.windows->toolsWindow : nullptr;
    if (!tools || !IsWindowVisible(tools))
        return;
    // A child is stacked among its siblings, a window without WS_CHILD among the top-level
    // windows. The two orders cannot be compared, so the piece menu matters below only when it is
    // no child either.
    if (GetWindowLongPtrA(tools, GWL_STYLE) & WS_CHILD) {
        HN_KeepPaletteOnTop(tools);
        return;
    }
    HWND menu = s.pieceMenu ? s.pieceMenu->menuWindow : nullptr;
    if (menu && menu != tools && IsWindowVisible(menu) && !(GetWindowLongPtrA(menu, GWL_STYLE) & WS_CHILD))
        PutAbove(tools, menu);
}

// Respects the hidden flag that SC_TOOLSSHOW toggles. SWP_NOACTIVATE leaves the activation where
// it is, so showing the tools does not interrupt typing elsewhere.
void HN_ShowTools(const HN_NestSession& s)
{
    HWND tools = s.windows.get() ? s.windows->toolsWindow : nullptr;
    if (!tools)
        return;
    if (s.windows->toolsHidden)
        ShowWindow(tools, SW_HIDE);
    else
        SetWindowPos(tools, HWND_TOP, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}
