/*
 * Moves windows that stick out of the visible area back into it without resizing them. KeepInArea
 * does the work: it picks a monitor, narrows its work area to a parent or owner where one applies,
 * clamps the window's corner and moves the window only if the corner changed. Dialogs reach it
 * directly, through the property sheet callback, or through a thread hook that lasts as long as
 * its OnScreenDialogs object.
 */
#include "common/OnScreen.h"
#include <prsht.h>

namespace sv {

POINT ClampIntoArea(const RECT& work, int x, int y, int w, int h)
{
    POINT p = {x, y};
    if (p.x + w > work.right)
        p.x = work.right - w;
    if (p.y + h > work.bottom)
        p.y = work.bottom - h;
    // The left and top tests come last so that they win for an oversized window. With a work area
    // from 0 to 1000, x = 50 and w = 1200, the right edge test gives -200 and this one brings it
    // back to 0.
    if (p.x < work.left)
        p.x = work.left;
    if (p.y < work.top)
        p.y = work.top;
    return p;
}

RECT ShownClientArea(HWND parent, const RECT& work)
{
    RECT client;
    GetClientRect(parent, &client);
    // The work area is in screen coordinates, so the client rectangle must be too before they are
    // intersected.
    MapWindowPoints(parent, nullptr, reinterpret_cast<POINT*>(&client), 2);
    RECT both;
    return IntersectRect(&both, &work, &client) ? both : work;
}

namespace {

// insideOwner: an owned pop-up is kept inside its owner's client area as a child is in its
// parent's.
void KeepInArea(HWND window, bool insideOwner)
{
    RECT r;
    if (!window || !GetWindowRect(window, &r))
        return;
    const bool child = (GetWindowLongPtrA(window, GWL_STYLE) & WS_CHILD) != 0;
    HWND parent = child ? GetParent(window) : nullptr;
    HWND owner = child ? parent : GetWindow(window, GW_OWNER);
    // A hidden owner says nothing about where the user is looking, so the window's own position
    // then picks the monitor.
    HMONITOR monitor = MonitorFromWindow(owner && IsWindowVisible(owner) ? owner : window, MONITOR_DEFAULTTONEAREST);
    MONITORINFO info = {};
    info.cbSize = sizeof info;
    if (!monitor || !GetMonitorInfoA(monitor, &info))
        return;
    // A child palette stays inside the part of its parent that the work area shows.
    HWND frame = parent ? parent : insideOwner && owner && IsWindowVisible(owner) ? owner : nullptr;
    const RECT area = frame ? ShownClientArea(frame, info.rcWork) : info.rcWork;
    const int w = r.right - r.left, h = r.bottom - r.top;
    POINT p = ClampIntoArea(area, r.left, r.top, w, h);
    if (p.x == r.left && p.y == r.top)
        return;
    // Clamping was done in screen coordinates, but SetWindowPos takes a child's position relative
    // to its parent's client area.
    if (parent)
        ScreenToClient(parent, &p);
    SetWindowPos(window, nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

void KeepInWorkArea(HWND window)
{
    KeepInArea(window, false);
}

void KeepInOwnerArea(HWND window)
{
    KeepInArea(window, true);
}

void KeepDialogInWorkArea(HWND dialog)
{
    if (dialog && IsWindow(dialog) && !(GetWindowLongPtrA(dialog, GWL_STYLE) & WS_CHILD))
        KeepInWorkArea(dialog);
}

int CALLBACK OnScreenSheetCallback(HWND sheet, UINT msg, LPARAM)
{
    // The sheet's window exists by this message.
    if (msg == PSCB_INITIALIZED)
        KeepDialogInWorkArea(sheet);
    return 0;
}

namespace {

// This kind of hook runs after the window procedure has returned, so a position set during
// WM_INITDIALOG is already in place.
LRESULT CALLBACK AfterInitDialog(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION) {
        const CWPRETSTRUCT* m = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
        if (m->message == WM_INITDIALOG)
            KeepDialogInWorkArea(m->hwnd);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

} // namespace

// The hook covers the constructing thread only. If it cannot be installed, hook_ is null and
// dialogs simply stay where they open.
OnScreenDialogs::OnScreenDialogs()
    : hook_(SetWindowsHookExA(WH_CALLWNDPROCRET, AfterInitDialog, nullptr, GetCurrentThreadId()))
{
}

OnScreenDialogs::~OnScreenDialogs()
{
    if (hook_)
        UnhookWindowsHookEx(hook_);
}

} // namespace sv
