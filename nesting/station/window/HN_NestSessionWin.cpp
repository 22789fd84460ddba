/*
 * Moves the screen from one nesting session of a pair to the other, closes a session with its
 * partner, and sends commands to session frames. Sessions are reached by key and linked through
 * partnerKey; one without a partner can be closed but not switched to. Closing first checks both
 * sessions for remaining pieces, then saves window placements, and only then destroys frames, so a
 * refusal leaves every window standing. Commands travel as synchronous HN_WM_SESSION messages, to
 * one frame or to all in the session table.
 */
#include "nesting/station/window/HN_NestSessionWin.h"
#include "nesting/station/model/HN_HandState.h"
#include "nesting/station/model/HN_Module.h"
#include "nesting/station/model/HN_NestLayout.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/window/HN_NestWindows.h"
#include "nesting/station/window/HN_ToolsView.h"
#include "nesting/station/model/HN_NestView.h"
#include "nesting/station/model/HN_Options.h"
#include "nesting/station/model/MirrCalib.h"
#include "common/MTH_Units.h"
#include "runtime/Log.h"
#include "runtime/win/YrnMessageBox.h"

#include <cstdio>

namespace {

// RDW_UPDATENOW makes RedrawWindow paint before it returns, so the tools refresh sent afterwards
// in SwitchActive follows finished painting.
const UINT RedrawAll = RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_ERASENOW | RDW_FRAME;

void ShowAndUpdate(HWND w, int show)
{
    if (!w)
        return;
    ShowWindow(w, show);
    UpdateWindow(w);
}

HWND MenuWindow(const HN_NestSession& s)
{
    return s.pieceMenu ? s.pieceMenu->menuWindow : nullptr;
}

int ViewMenuInNest(const HN_NestSession& s)
{
    return s.options ? s.options->ViewMenuInNest : 0;
}

// A session without a view counts as empty and so never blocks closing.
int PieceCount(const HN_NestSession& s)
{
    const HN_NestView* v = s.View();
    return v ? v->count : 0;
}

// Side 0 ("Left") for a session alone or with the lower key of a pair.
int SideOf(const HN_NestSession& s, const HN_NestSession* partner)
{
    // With keys 4 and 7, session 4 gets side 0 and session 7 side 1.
    return !partner || s.key < partner->key ? 0 : 1;
}

// Reads positions from live windows, so it has to run before any frame is destroyed.
void SavePlacements(HN_NestSession& s, int side)
{
    if (!s.options)
        return;
    s.options->system.Save(s.windows->toolsWindow, s.windows->viewWindow, nullptr, s.windows->vacuumWindow, nullptr, side);
    const HWND menu = MenuWindow(s);
    if (menu && s.options->system.SavePieceMenu) {
        // "Settings\" takes 9 of the 32 bytes, leaving 22 characters for the side name; snprintf
        // cuts a longer one.
        char section[32];
        snprintf(section, sizeof section, "Settings\\%s", HN_SideName(side));
        OPT_WindowPos place("Ombrel", "Sarvel\\Nest", section);
        place.Save("Menu", menu);
    }
}

void EnableTools(HN_NestSession& a, HN_NestSession* b, BOOL on)
{
    if (a.windows->toolsWindow)
        EnableWindow(a.windows->toolsWindow, on);
    if (b && b->windows->toolsWindow)
        EnableWindow(b->windows->toolsWindow, on);
}

// The refusal: the nest of `side` still holds pieces.
void RefuseClose(HN_NestSession& n, HN_NestSession* p, HN_NestSession& owner, int side)
{
    // The tools windows of both sessions are blocked while the box is up, whichever of them owns
    // the remaining pieces.
    EnableTools(n, p, FALSE);
    const std::string text = HN_String(3738, "Remove pieces from the nesting area before closing !");
    const std::string area = HN_String(3737, "Nest area");
    const std::string sideText = HN_String(side == 0 ? 2715 : 2716, side == 0 ? "Left (Single)" : "Right");
    const std::string caption = area + " " + sideText + " ";
    const HN_NestView* v = owner.View();
    YrnMsgBoxPlacement place = {v ? v->windowOffsetX : 0, 0, owner.windows->hwnd};
    YrnMessageBox(owner.windows->hwnd, text.c_str(), caption.c_str(), 0x50030, HN_ModuleInstance(), &place, 768);
    EnableTools(n, p, TRUE);
}

}  // namespace

int SwitchActive(uint32_t key)
{
    HN_NestSession* n = FindNestSession(key);
    if (!n || !n->partnerKey)
        return 0;
    HN_NestSession* p = FindNestSession(n->partnerKey);
    if (!p)
        return 0;

    ShowAndUpdate(p->windows->toolsWindow, SW_HIDE);
    ShowAndUpdate(p->windows->viewWindow, SW_HIDE);
    ShowAndUpdate(MenuWindow(*p), SW_HIDE);
    ReleaseCapture();
    if (p->pieceMenu) {
        // The drag arrow and the cursor pieces are drawn by XOR and vanish with the hidden
        // windows' next repaint; the flags end the drag.
        p->pieceMenu->leftPressed = 0;
        p->pieceMenu->rightDrag = 0;
        p->pieceMenu->captured = 0;
    }
    // The new frame appears before the old one goes, so the screen is never without either; in
    // other cases both frames keep their visibility.
    if (p->screenFlagA || p->projector) {
        ShowAndUpdate(n->windows->hwnd, SW_SHOW);
        ShowAndUpdate(p->windows->hwnd, SW_HIDE);
    }

    // The steps below, from HN_ShowTools on, run with this key already active.
    g_NestSessions.SetActive(key);

    HN_ShowTools(*n);
    if (n->windows->toolsWindow)
        UpdateWindow(n->windows->toolsWindow);
    if (!(n->flags & HN_NestSession::FlagNoInputPieces))
        ShowAndUpdate(n->windows->viewWindow, n->windows->viewHidden ? SW_HIDE : SW_SHOW);
    if (n->windows->hwnd)
        SetFocus(n->windows->hwnd);

    const HWND menu = MenuWindow(*n);
    if (menu) {
        // The frame is disabled only when ViewMenuInNest is 0 and screenFlagA is set; every other
        // combination enables it. The menu then takes the focus given to the frame above.
        if (n->windows->hwnd)
            EnableWindow(n->windows->hwnd, !ViewMenuInNest(*n) && n->screenFlagA ? FALSE : TRUE);
        ShowAndUpdate(menu, SW_SHOW);
        SetFocus(menu);
    }
    // Without an open piece menu the frame opens one when it is created; a closed one stays
    // closed here until the piece menu can be reopened from this table.

    // The frame shown and given the keyboard here was raised on the display over its companions,
    // which its watch of its stacking lifted again at once (HN_OwnedAbove.h).
    for (HWND w : {n->windows->hwnd, n->windows->toolsWindow, n->windows->viewWindow, MenuWindow(*n)})
        if (w)
            RedrawWindow(w, nullptr, nullptr, RedrawAll);
    if (n->windows->toolsWindow)
        SendMessageA(n->windows->toolsWindow, WM_SYSCOMMAND, HN_SC_TOOLSREFRESH, 0);
    HN_KeepToolsInSight(*n);
    return 1;
}

int CloseSessionWindows(uint32_t key)
{
    HN_NestSession* n = FindNestSession(key);
    if (!n)
        return 0;
    HN_NestSession* p = n->partnerKey ? FindNestSession(n->partnerKey) : nullptr;
    const int nSide = SideOf(*n, p);
    const int pSide = 1 - nSide;

    // The partner is named only when this session is empty; if both hold pieces, the next check
    // reports this session's side.
    if (PieceCount(*n) == 0 && p && PieceCount(*p) > 0) {
        RefuseClose(*n, p, *p, pSide);
        return 0;
    }
    if (PieceCount(*n) > 0) {
        RefuseClose(*n, p, *n, nSide);
        return 0;
    }

    if (p)
        SavePlacements(*p, pSide);
    SavePlacements(*n, nSide);
    // Handles are read before anything is destroyed: destroying a frame may change records.
    const HWND nFrame = n->windows->hwnd;
    // In this case the partner's own frame is not destroyed directly, only pairedWindow and this
    // frame. The comparison keeps one handle from being destroyed twice.
    if (p && !n->screenFlagA && !ViewMenuInNest(*n) && !n->projector) {
        const HWND paired = n->windows->pairedWindow;
        if (paired && paired != nFrame)
            DestroyWindow(paired);
        DestroyWindow(nFrame);
    } else if (p) {
        const HWND pFrame = p->windows->hwnd;
        if (pFrame)
            DestroyWindow(pFrame);
        DestroyWindow(nFrame);
    } else {
        DestroyWindow(nFrame);
    }
    return 1;
}

LRESULT SendSessionCommand(uint32_t key, uint16_t code, uint16_t extra, LPARAM lParam)
{
    // A result of 0 can mean no session, no frame, or the frame's own answer.
    const HN_NestSession* s = FindNestSession(key);
    if (!s || !s->windows->hwnd)
        return 0;
    // The code goes in the low word and extra in the high word: code 5 with extra 2 gives
    // 0x00020005.
    return SendMessageA(s->windows->hwnd, HN_WM_SESSION, MAKEWPARAM(code, extra), lParam);
}

int BroadcastSessionCommand(uint16_t code, uint16_t extra, LPARAM lParam)
{
    if (!g_NestSessions.IsAllocated())
        return 0;
    // Frames' replies are dropped, and the result is 1 even when no session has a frame.
    for (int32_t i = 0; i < g_NestSessions.GetCount(); ++i) {
        const HWND w = g_NestSessions.At(i)->windows->hwnd;
        if (w)
            SendMessageA(w, HN_WM_SESSION, MAKEWPARAM(code, extra), lParam);
    }
    return 1;
}
