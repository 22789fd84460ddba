// The operator's input and what the display shows, for tests whose windows run on the test's own
// thread (or in another process): real input through the system's input queue, given once the
// display shows the window where the input goes, and what the display shows of a window. Every
// wait runs the thread's messages meanwhile. The input is only queued, not run: the loop that
// runs the window (a dialog's, a menu's, a module's own) takes it as it takes the operator's.
#pragma once
#include "common/tests/support/SvTestSupport.h"
#include <windows.h>
#include <commctrl.h>
#include <cctype>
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

// The window takes input: it and the windows it lies in are enabled (a control of a disabled
// window takes no click).
inline bool TakesInput(HWND window)
{
    for (HWND w = window; w; w = (GetWindowLongPtrA(w, GWL_STYLE) & WS_CHILD) ? GetParent(w) : nullptr)
        if (!IsWindowEnabled(w))
            return false;
    return window != nullptr;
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
        if (TakesInput(window) && svtest::InFrontOnDisplay(top, nullptr, &p))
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

// The display shows the top-level window: it is mapped there, whatever lies over it.
inline bool MappedOnDisplay(HWND top)
{
    const unsigned long long id = svtest::DisplayWindowOf(top);
    for (const svtest::DisplayWindow& w : svtest::DisplayStack())
        if (id && w.id == id)
            return w.viewable;
    return false;
}

// The window is the foreground window, or one it owns is (a palette, a menu of its own), so that
// keys given now go to the focus the window's program keeps.
inline bool KeysReach(HWND window)
{
    for (HWND w = GetForegroundWindow(); w; w = GetWindow(w, GW_OWNER))
        if (w == window)
            return true;
    return false;
}

// The top-level window shown on the display, taking input, and keys reaching it (brought to the
// foreground when they would not); false when that did not come within ms. Where it is covered
// does not matter to keys.
inline bool ReadyForKeys(HWND window, DWORD ms = 10000)
{
    const DWORD start = GetTickCount();
    while (!TakesInput(window) || !MappedOnDisplay(window)) {
        if (GetTickCount() - start > ms)
            return false;
        Pump(20);
    }
    if (!KeysReach(window))
        SetForegroundWindow(window);
    while (!KeysReach(window)) {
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

// The access key of a menu's item (the letter after its '&'), 0 when it has none.
inline UINT AccessKey(HMENU menu, int position)
{
    char text[128] = "";
    if (!menu || GetMenuStringA(menu, UINT(position), text, sizeof text, MF_BYPOSITION) <= 0)
        return 0;
    for (const char* c = text; *c; ++c)
        if (c[0] == '&' && c[1] && c[1] != '&' && isalnum(static_cast<unsigned char>(c[1])))
            return UINT(toupper(static_cast<unsigned char>(c[1])));
    return 0;
}

// A command of the window's menu bar chosen by the keyboard, as the operator reaches an item that
// has no access key: the bar's menu opened by Alt and its access key (by Alt, the right arrow
// path[0] times to its title and Down, when it has none); in each menu the down arrow moves
// path[k] times from its first item (separators are passed over: count items only), the right
// arrow opens a submenu, and Enter chooses the last. The keys go into the queue at once and are not run here: the menu runs its
// own loop inside the window's thread and takes them from the queue there, and the command it
// chooses runs in the loop that runs the window (a dialog it opens, too).
inline bool ChooseMenu(HWND window, std::initializer_list<int> path)
{
    if (path.size() < 2 || !ReadyForKeys(window))
        return false;
    std::vector<std::vector<UINT>> keys;
    auto step = path.begin();
    if (const UINT key = AccessKey(GetMenu(window), *step)) {
        keys.push_back({VK_MENU, key});
    } else {
        keys.push_back({VK_MENU});
        keys.insert(keys.end(), size_t(*step), {VK_RIGHT});
        keys.push_back({VK_DOWN});
    }
    for (++step; step != path.end(); ++step) {
        keys.insert(keys.end(), size_t(*step), {VK_DOWN});
        if (step + 1 != path.end())
            keys.push_back({VK_RIGHT});
    }
    keys.push_back({VK_RETURN});
    QueueKeys(keys);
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
// top-level window: mapped on the display. A control or a palette inside a window: shown in a
// window mapped on the display. Either whatever other windows lie over it.
inline bool OnDisplay(HWND window, bool shown = true, DWORD ms = 5000)
{
    auto now = [window] {
        HWND top = GetAncestor(window, GA_ROOT);
        return (top == window || IsWindowVisible(window)) && MappedOnDisplay(top);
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
