/*
 * Runs the frame window of a nesting session from creation to destruction. NS_Create binds the
 * active session to the window's user data, and the later handlers fetch it from there through
 * HN_FrameSession, so the session has to be active in g_NestSessions before the window is created.
 * The close commands go through EndSession, which clears the session's mouse and cut state before
 * closing its windows, and destruction unbinds the handle and posts the quit message.
 */
#include "HN_NestFrame.h"
#include "HN_HandState.h"
#include "HN_NestLayout.h"
#include "HN_NestSession.h"
#include "HN_NestView.h"
#include "HN_Options.h"
#include "runtime/Log.h"
#include "common/SvHeap.h"

HN_NestSession* HN_FrameSession(HWND window)
{
    // Messages that arrive before WM_CREATE has stored the record find 0 here, which is why
    // callers test for null.
    return reinterpret_cast<HN_NestSession*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

namespace {

LRESULT NS_Create(HWND window, const CREATESTRUCTA* cs)
{
    log_debug("REdev-ns->NS_Create, start");
    HN_NestSession* s = g_NestSessions.GetActive();
    if (!s)
        return -1;
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(s));
    if (s->pieceMenu && s->options)
        s->pieceMenu->Reset(*s->options);
    // The window is its own pair until a partner is linked further down.
    s->pairedWindow = window;
    s->hwnd = window;
    if (s->options && s->options->system.RealPSM)
        s->realPieceSize = 1;

    if (HN_NestView* v = s->View()) {
        GetClientRect(window, &v->m_Device);
        v->m_World.Set(0, s->matLength, s->matWidth, 0);
    }
    if (s->layout) {
        // A selection equal to the count lies past the last index: with 3 materials it starts at
        // 3, which is none of 0 to 2.
        s->layout->materialSelection = int32_t(s->layout->materialNames.GetCount());
        s->layout->styleSelection = int32_t(s->layout->styleNames.GetCount());
        s->layout->menuPosition = 1;
    }
    if (s->pieceMenu)
        s->pieceMenu->groupMode = 0;

    // The creation parameter is the partner's key plus one, so that 0 can mean a single window.
    const intptr_t param = reinterpret_cast<intptr_t>(cs->lpCreateParams);
    if (param >= 1) {
        log_debug("REdev-ns->NS_Create, Dual");
        HN_NestSession* partner = FindNestSession(uint32_t(param) - 1);
        if (!partner) {
            SetWindowLongPtrA(window, GWLP_USERDATA, 0);
            return -1;
        }
        // The parameter is stored as this session's key too, so the new session must have the key
        // right after its partner's: for partner 4 the parameter is 5, and the partner then refers
        // to session 5.
        partner->partnerKey = uint32_t(param);
        s->partnerKey = partner->key;
        const int viewMenuInNest = s->options ? s->options->ViewMenuInNest : 0;
        if (!s->screenFlagA && !viewMenuInNest && !s->projector) {
            s->pairedWindow = partner->hwnd;
            partner->pairedWindow = window;
        }
        g_NestSessions.SetActive(s->key);
    }
    log_debug("REdev-ns->NS_Create, stop");
    return 0;
}

void NS_Konec(HWND window)
{
    log_debug("REdev-ns->NS_Konec, start");
    if (HN_NestSession* s = HN_FrameSession(window)) {
        if (s->pieceMenu)
            s->pieceMenu->FreeSelection();
        // A record that already refers to another window keeps that handle.
        if (s->hwnd == window)
            s->hwnd = nullptr;
    }
    log_debug("REdev-ns->NS_Konec, stop");
    PostQuitMessage(0);
}

void EndSession(HN_NestSession& s)
{
    log_debug("REdev-ns->NS_Hlavni->LM_CLOSE,LM_RETURN, start");
    if (s.pieceMenu) {
        s.pieceMenu->selectionLast = -1;
        s.pieceMenu->leftPressed = 0;
        s.pieceMenu->rightDrag = 0;
    }
    if (s.cutSequence) {
        // cutSequence points two elements into its heap block, so the block's real start has to be
        // passed to the heap. The pointer is cleared before the tools window is told, because
        // SendMessageA runs that refresh at once.
        SvHeapFree(s.cutSequence - 2);
        s.cutSequence = nullptr;
        if (s.toolsWindow)
            SendMessageA(s.toolsWindow, WM_SYSCOMMAND, HN_SC_TOOLSREFRESH, 0);
    }
    CloseSessionWindows(s.key);
}

LRESULT NS_Hlavni(HWND window, UINT id, LPARAM lParam, UINT code)
{
    HN_NestSession* s = HN_FrameSession(window);
    if (!s)
        return DefWindowProcA(window, WM_COMMAND, MAKEWPARAM(id, code), lParam);
    switch (id) {
    case LM_RETURN:
    case LM_CLOSE:
    case LM_RETURN_KEY:
        EndSession(*s);
        return 0;
    case LM_SWITCHNEST:
        if (s->partnerKey > 0)
            SwitchActive(s->partnerKey);
        return 0;
    default:
        return DefWindowProcA(window, WM_COMMAND, MAKEWPARAM(id, code), lParam);
    }
}

LRESULT NS_CHA(HWND window, WPARAM wParam, LPARAM)
{
    HN_NestSession* s = HN_FrameSession(window);
    if (!s)
        return 0;
    switch (LOWORD(wParam)) {
    case CHA_ACTIVATE:
        if (s->partnerKey)
            SwitchActive(s->key);
        else
            g_NestSessions.SetActive(s->key);
        return 0;
    default:
        return 0;
    }
}

}  // namespace

LRESULT CALLBACK NestFrameProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CREATE:
        return NS_Create(window, reinterpret_cast<const CREATESTRUCTA*>(lParam));
    case WM_DESTROY:
        NS_Konec(window);
        return 0;
    case WM_COMMAND:
        return NS_Hlavni(window, LOWORD(wParam), lParam, HIWORD(wParam));
    // The system uses the low four bits of wParam itself, so they are masked off before comparing:
    // 0xF063 still counts as SC_CLOSE, 0xF060.
    case WM_SYSCOMMAND:
        // Neither the caption button nor Alt+F4 closes a frame: the close commands do.
        if ((wParam & 0xFFF0) == SC_CLOSE)
            return 0;
        return DefWindowProcA(window, msg, wParam, lParam);
    case HN_WM_SESSION:
        return NS_CHA(window, wParam, lParam);
    default:
        return DefWindowProcA(window, msg, wParam, lParam);
    }
}
