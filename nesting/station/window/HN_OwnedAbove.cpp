#include "nesting/station/window/HN_OwnedAbove.h"

#include <algorithm>
#include <vector>

namespace {

// Whether `frame` owns w, or a window it owns owns it.
bool OwnedBy(HWND w, HWND frame)
{
    for (HWND o = w ? GetWindow(w, GW_OWNER) : nullptr; o; o = GetWindow(o, GW_OWNER))
        if (o == frame)
            return true;
    return false;
}

// Hands what this thread asked of the display (a restack, a map) to it now. The display's driver
// sends its queued requests when the thread waits for input; a look at the queue that finds a
// message there sends nothing. A wait of no time always does.
void FlushDisplay()
{
    MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_ALLINPUT, 0);
}

const UINT LiftFlags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_NOSENDCHANGING;

// Brings windows (visible, from the back of the order up) to the front of the window order and
// of the display, their order kept. A window's move to the front reaches the display only when
// the window order changes with it: a window that is first in the order already (the Tools
// window raised with its frame, which the display then put under the frame) is left where the
// display has it, and so is any window placed where it stands. Only a show restacks it on the
// display whatever the order says, so each is marked hidden for the lift (nothing is drawn
// meanwhile; it stays mapped) and shown again by its own move to the front.
void LiftOnScreen(const std::vector<HWND>& fromBack)
{
    for (HWND w : fromBack)
        SetWindowLongPtrA(w, GWL_STYLE, GetWindowLongPtrA(w, GWL_STYLE) & ~LONG_PTR(WS_VISIBLE));
    for (HWND w : fromBack)
        SetWindowPos(w, HWND_TOP, 0, 0, 0, 0, LiftFlags | SWP_SHOWWINDOW);
    if (!fromBack.empty())
        FlushDisplay();
}

// The frames this thread watches, and its one hook that sees their messages after their
// procedures (and those of the windows inside and owned by them) have answered.
struct StackingWatch {
    HHOOK hook = nullptr;
    std::vector<HWND> frames;
    bool lifting = false;  // a lift's own moves are no new event
};
thread_local StackingWatch g_watch;

// The watched frame that w is, lies inside, or is owned by; null when none.
HWND WatchedFrameOf(HWND w)
{
    HWND root = w ? GetAncestor(w, GA_ROOT) : nullptr;
    for (HWND f : g_watch.frames)
        if (root == f || OwnedBy(root, f))
            return f;
    return nullptr;
}

// The messages at which the display's order may have changed: the focus (the display raises its
// frame), the activation, and a top-level window shown or moved in the window order.
bool ChangesStacking(const CWPRETSTRUCT& c)
{
    switch (c.message) {
    case WM_SETFOCUS:
        return true;
    case WM_ACTIVATE:
        return LOWORD(c.wParam) != WA_INACTIVE;
    case WM_WINDOWPOSCHANGED: {
        const auto* pos = reinterpret_cast<const WINDOWPOS*>(c.lParam);
        return pos && (!(pos->flags & SWP_NOZORDER) || (pos->flags & SWP_SHOWWINDOW)) &&
               GetAncestor(c.hwnd, GA_ROOT) == c.hwnd;
    }
    default:
        return false;
    }
}

LRESULT CALLBACK StackingHook(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* c = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (code == HC_ACTION && c && !g_watch.lifting && ChangesStacking(*c))
        if (HWND frame = WatchedFrameOf(c->hwnd)) {
            g_watch.lifting = true;
            HN_KeepOwnedAbove(frame);
            g_watch.lifting = false;
        }
    return CallNextHookEx(g_watch.hook, code, wParam, lParam);
}

}  // namespace

void HN_KeepOwnedAbove(HWND frame)
{
    if (!frame || !IsWindowVisible(frame))
        return;
    // The frame's windows and theirs (the cutting dialog's preview, a box over a dialog), from
    // the front of the order back.
    std::vector<HWND> owned;
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT))
        if (w != frame && IsWindowVisible(w) && OwnedBy(w, frame))
            owned.push_back(w);
    if (owned.empty())
        return;
    // With the frame or one of its windows active, or nothing but its own windows before the
    // frame, its windows belong in front of all: every one of them is lifted, from the back up.
    HWND active = GetActiveWindow();
    HWND first = nullptr;
    for (HWND w = GetTopWindow(nullptr); w && !first; w = GetWindow(w, GW_HWNDNEXT))
        if (IsWindowVisible(w) && !OwnedBy(w, frame))
            first = w;
    if (active == frame || OwnedBy(active, frame) || first == frame) {
        LiftOnScreen(std::vector<HWND>(owned.rbegin(), owned.rend()));
        return;
    }
    // Else only those the order has below the frame, from the bottom up.
    std::vector<HWND> below;
    for (HWND w = GetWindow(frame, GW_HWNDNEXT); w; w = GetWindow(w, GW_HWNDNEXT))
        if (IsWindowVisible(w) && OwnedBy(w, frame))
            below.push_back(w);
    LiftOnScreen(std::vector<HWND>(below.rbegin(), below.rend()));
}

void HN_WatchStacking(HWND frame, bool on)
{
    std::vector<HWND>& frames = g_watch.frames;
    const auto at = std::find(frames.begin(), frames.end(), frame);
    if (on && at == frames.end()) {
        frames.push_back(frame);
        if (!g_watch.hook)
            g_watch.hook = SetWindowsHookExA(WH_CALLWNDPROCRET, StackingHook, nullptr, GetCurrentThreadId());
    } else if (!on && at != frames.end()) {
        frames.erase(at);
        if (frames.empty() && g_watch.hook) {
            UnhookWindowsHookEx(g_watch.hook);
            g_watch.hook = nullptr;
        }
    }
}
