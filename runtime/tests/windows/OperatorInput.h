// The operator's input and what the display shows, for tests whose windows run on the test's own
// thread (or in another process): real input through the system's input queue, given once the
// display shows the window where the input goes, and what the display shows of a window. Every
// wait runs the thread's messages meanwhile. The input is only queued, not run: the loop that
// runs the window (a dialog's, a menu's, a module's own) takes it as it takes the operator's.
#pragma once
#include "common/tests/support/SvTestSupport.h"
#include <windows.h>
#include <commctrl.h>
#include <initializer_list>
#include <string>
#include <vector>

namespace optest {

// Runs this thread's messages for ms (until the queue is empty when 0), leaving a WM_QUIT to the
// loop it is meant for: a window that input closes may end its own modal loop with one, and a
// pump that swallowed it would leave that loop running.
inline void Pump(DWORD ms = 0)
{
    const DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                PostQuitMessage(int(msg.wParam));
                return;
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (ms == 0 || GetTickCount() - start >= ms)
            return;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

inline POINT MiddleOf(const RECT& r)
{
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// The display shows the top-level window of `window` in front at the screen point `p` and the
// window takes input, within ms; the window is brought forward once when something else lies
// over it. False when that did not come.
inline bool WaitInSight(HWND window, POINT p, DWORD ms = 10000)
{
    HWND top = GetAncestor(window, GA_ROOT);
    const DWORD start = GetTickCount();
    bool brought = false;
    for (;;) {
        if (IsWindowEnabled(window) && svtest::InFrontOnDisplay(top, nullptr, &p))
            return true;
        if (GetTickCount() - start > ms)
            return false;
        if (!brought && GetTickCount() - start > 500) {
            SetForegroundWindow(top);
            brought = true;
        }
        Pump(20);
    }
}

// A click of the left button at a screen point, the pointer there first.
inline void Click(POINT p)
{
    SetCursorPos(p.x, p.y);
    svtest::InputButton(MOUSEEVENTF_LEFTDOWN, p.x, p.y);
    svtest::InputButton(MOUSEEVENTF_LEFTUP, p.x, p.y);
}

// A real click at a screen point of a window once the display shows the window there.
inline bool ClickAt(HWND window, POINT p, DWORD ms = 10000)
{
    if (!WaitInSight(window, p, ms))
        return false;
    Click(p);
    return true;
}

// A real click in the middle of a control (or window) once the display shows it.
inline bool ClickInSight(HWND control, DWORD ms = 10000)
{
    RECT r{};
    return control && GetWindowRect(control, &r) && ClickAt(control, MiddleOf(r), ms);
}

// A real click on a dialog's button.
inline bool ClickButton(HWND dialog, int id, DWORD ms = 10000)
{
    return ClickInSight(GetDlgItem(dialog, id), ms);
}

// A real click on the button of a toolbar of this thread by its command.
inline bool ClickToolbarButton(HWND toolbar, int command, DWORD ms = 10000)
{
    const LRESULT index = SendMessageA(toolbar, TB_COMMANDTOINDEX, WPARAM(command), 0);
    RECT r{};
    if (index < 0 || !SendMessageA(toolbar, TB_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&r)))
        return false;
    MapWindowPoints(toolbar, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return ClickAt(toolbar, MiddleOf(r), ms);
}

// A real click on the close box of a window's caption (found by asking the window where it is).
inline bool ClickCloseBox(HWND window)
{
    RECT r{};
    if (!window || !GetWindowRect(window, &r))
        return false;
    auto close = [window](int x, int y) { return SendMessageA(window, WM_NCHITTEST, 0, MAKELPARAM(x, y)) == HTCLOSE; };
    for (int y = r.top + 2; y < r.top + 40; y += 2)
        for (int x = r.right - 2; x > (r.left + r.right) / 2; x -= 2)
            if (close(x, y)) {
                // The first point found is the box's top right corner: its middle from there.
                int left = x, bottom = y;
                while (close(left - 1, y))
                    --left;
                while (close(x, bottom + 1))
                    ++bottom;
                return ClickAt(window, POINT{(left + x) / 2, (y + bottom) / 2});
            }
    return false;
}

// The top-level window in front on the display and the foreground window (brought there when
// it is not), so that keys reach it; false when that did not come within ms.
inline bool ReadyForKeys(HWND window, DWORD ms = 10000)
{
    RECT r{};
    GetWindowRect(window, &r);
    if (!WaitInSight(window, MiddleOf(r), ms))
        return false;
    if (GetForegroundWindow() != window)
        SetForegroundWindow(window);
    const DWORD start = GetTickCount();
    while (GetForegroundWindow() != window) {
        if (GetTickCount() - start > ms)
            return false;
        Pump(20);
    }
    return true;
}

// Keys put into the input queue at once, one chord after another (the keys of a chord pressed
// in order and let go in reverse: {VK_MENU, VK_F4} is Alt+F4).
inline void QueueKeys(const std::vector<std::vector<UINT>>& chords)
{
    std::vector<INPUT> in;
    auto key = [&in](UINT vk, bool up) {
        INPUT i = {};
        i.type = INPUT_KEYBOARD;
        i.ki.wVk = WORD(vk);
        i.ki.wScan = WORD(MapVirtualKeyA(vk, 0));
        i.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        in.push_back(i);
    };
    for (const auto& chord : chords) {
        for (UINT vk : chord)
            key(vk, false);
        for (auto k = chord.end(); k != chord.begin();)
            key(*--k, true);
    }
    SendInput(UINT(in.size()), in.data(), sizeof in[0]);
}

// Real keys held together for a top-level window once it can take them ({VK_ESCAPE}).
inline bool KeyTo(HWND window, std::initializer_list<UINT> keys, DWORD ms = 10000)
{
    if (!ReadyForKeys(window, ms))
        return false;
    QueueKeys({std::vector<UINT>(keys)});
    return true;
}

// A command of the window's menu bar chosen by the keyboard, as the operator reaches an item that
// has no access key: Alt selects the bar, the right arrow moves path[0] times to the menu's
// title, Down opens it; in each menu the down arrow moves path[k] times from its first item
// (separators are passed over: count items only), the right arrow opens a submenu, and Enter
// chooses the last. The keys go into the queue at once, since the menu runs its own loop inside
// the window's thread and takes them from there; this thread's messages run afterwards for ms
// (until the queue is empty when 0), so that the menu of a window of its own runs.
inline bool ChooseMenu(HWND window, std::initializer_list<int> path, DWORD ms = 0)
{
    if (path.size() < 2 || !ReadyForKeys(window))
        return false;
    std::vector<std::vector<UINT>> keys{{VK_MENU}};
    auto step = path.begin();
    keys.insert(keys.end(), size_t(*step), {VK_RIGHT});
    keys.push_back({VK_DOWN});
    for (++step; step != path.end(); ++step) {
        keys.insert(keys.end(), size_t(*step), {VK_DOWN});
        if (step + 1 != path.end())
            keys.push_back({VK_RIGHT});
    }
    keys.push_back({VK_RETURN});
    QueueKeys(keys);
    Pump(ms);
    return true;
}

// Text typed into a dialog's box as the operator types it: a click into the box, its old text
// chosen whole (Home, then Shift+End) and deleted, then the keys.
inline bool TypeInto(HWND box, const std::string& text)
{
    if (!ClickInSight(box))
        return false;
    QueueKeys({{VK_HOME}, {VK_SHIFT, VK_END}, {VK_DELETE}});
    svtest::InputText(text);
    return true;
}

// What the display shows of a window, waited for until it is `shown` or ms passed (the display
// takes a moment after a window is shown or hidden); the display's answer at the end. A
// top-level window: mapped on the display, whatever lies over it. A control: shown in front
// inside its window, and that window in front on the display where the control lies.
inline bool OnDisplay(HWND window, bool shown = true, DWORD ms = 5000)
{
    auto now = [window] {
        HWND top = GetAncestor(window, GA_ROOT);
        if (top != window)
            return svtest::InFrontOnDisplay(window);
        const unsigned long long id = svtest::DisplayWindowOf(top);
        for (const svtest::DisplayWindow& w : svtest::DisplayStack())
            if (id && w.id == id)
                return w.viewable;
        return false;
    };
    const DWORD start = GetTickCount();
    bool is = now();
    while (is != shown && GetTickCount() - start < ms) {
        Pump(50);
        is = now();
    }
    return is;
}

}  // namespace optest
