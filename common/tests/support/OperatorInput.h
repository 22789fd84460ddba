// The operator's input and what the display shows, for tests whose windows run on the test's own
// thread (or in another process): real input through the system's input queue, given once the
// display shows the window where the input goes, and what the display shows of a window. Every
// wait runs the thread's messages meanwhile. The input is only queued, not run: the loop that
// runs the window (a dialog's, a menu's, a module's own) takes it as it takes the operator's.
#pragma once
#include "common/tests/support/SvTestSupport.h"
#include <windows.h>
#include <commctrl.h>
#include <algorithm>
#include <cctype>
#include <functional>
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
inline bool ChooseMenu(HWND window, const std::vector<int>& path)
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

inline bool ChooseMenu(HWND window, std::initializer_list<int> path)
{
    return ChooseMenu(window, std::vector<int>(path));
}

// The path of a command in a menu as ChooseMenu takes it (each step counts the items of its
// menu without the separators); empty when the menu has no such command.
inline std::vector<int> MenuPath(HMENU menu, UINT command)
{
    const int n = menu ? GetMenuItemCount(menu) : 0;
    for (int i = 0, item = 0; i < n; ++i) {
        MENUITEMINFOA info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU;
        if (!GetMenuItemInfoA(menu, UINT(i), TRUE, &info) || (info.fType & MFT_SEPARATOR))
            continue;
        if (info.hSubMenu) {
            std::vector<int> below = MenuPath(info.hSubMenu, command);
            if (!below.empty()) {
                below.insert(below.begin(), item);
                return below;
            }
        } else if (info.wID == command) {
            return {item};
        }
        ++item;
    }
    return {};
}

// A command of the window's menu bar chosen by the keyboard, wherever the bar holds it.
inline bool ChooseMenuCommand(HWND window, UINT command)
{
    return ChooseMenu(window, MenuPath(GetMenu(window), command));
}

// Runs this thread's messages until `done` holds or ms passed; whether it holds at the end.
inline bool WaitUntil(const std::function<bool()>& done, DWORD ms = 10000)
{
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > ms)
            return done();
        Pump(20);
    }
    return true;
}

// An item of a combo box chosen as the operator chooses it: the box opened by a click on its
// arrow, the item clicked in the list that drops down (reached by the arrow keys and Enter when
// the list would have to scroll to show it), and the choice waited for. The box then tells its
// dialog as it does for the operator (the selection changed, the choice made, the list closed).
inline bool ChooseInCombo(HWND combo, int index, DWORD ms = 10000)
{
    COMBOBOXINFO info = {};
    info.cbSize = sizeof info;
    if (!combo || !GetComboBoxInfo(combo, &info) || index < 0 ||
        index >= int(SendMessageA(combo, CB_GETCOUNT, 0, 0)))
        return false;
    auto dropped = [combo] { return SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0) != 0; };
    if (!dropped()) {
        POINT arrow = MiddleOf(info.rcButton);
        ClientToScreen(combo, &arrow);
        if (!ClickAt(combo, arrow, ms) || !WaitUntil(dropped, ms))
            return false;
    }
    HWND list = info.hwndList;
    RECT item{}, client{};
    GetClientRect(list, &client);
    const bool inView = SendMessageA(list, LB_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&item)) != LB_ERR &&
                        item.top >= client.top && item.bottom <= client.bottom;
    if (inView) {
        // The dropped list lies over every window, and the display keeps no window of its own
        // for it to be asked about: the box it drops from was in sight.
        POINT p = MiddleOf(item);
        ClientToScreen(list, &p);
        Click(p);
    } else {
        const int from = int(SendMessageA(list, LB_GETCURSEL, 0, 0));
        std::vector<std::vector<UINT>> keys;
        if (from < 0)
            keys.push_back({VK_HOME});
        const int start = from < 0 ? 0 : from;
        keys.insert(keys.end(), size_t(index > start ? index - start : start - index),
                    {index > start ? UINT(VK_DOWN) : UINT(VK_UP)});
        keys.push_back({VK_RETURN});
        if (!ReadyForKeys(GetAncestor(combo, GA_ROOT), ms))
            return false;
        QueueKeys(keys);
    }
    return WaitUntil([&] { return !dropped() && int(SendMessageA(combo, CB_GETCURSEL, 0, 0)) == index; }, ms);
}

// A row of a list box chosen by a click on it (the list scrolled there by the arrow keys first
// when the row is out of view), and the choice waited for.
inline bool ChooseInList(HWND list, int index, DWORD ms = 10000)
{
    if (!list || index < 0 || index >= int(SendMessageA(list, LB_GETCOUNT, 0, 0)))
        return false;
    RECT item{}, client{};
    GetClientRect(list, &client);
    auto inView = [&] {
        return SendMessageA(list, LB_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&item)) != LB_ERR &&
               item.top >= client.top && item.bottom <= client.bottom;
    };
    if (!inView()) {
        // A click on the first row in view gives the list the focus; the arrow keys go on from there.
        const int top = int(SendMessageA(list, LB_GETTOPINDEX, 0, 0));
        RECT first{};
        SendMessageA(list, LB_GETITEMRECT, WPARAM(top), reinterpret_cast<LPARAM>(&first));
        POINT p = MiddleOf(first);
        ClientToScreen(list, &p);
        if (!ClickAt(list, p, ms) ||
            !WaitUntil([&] { return int(SendMessageA(list, LB_GETCURSEL, 0, 0)) == top; }, ms))
            return false;
        QueueKeys(std::vector<std::vector<UINT>>(size_t(index > top ? index - top : top - index),
                                                 {index > top ? UINT(VK_DOWN) : UINT(VK_UP)}));
        return WaitUntil([&] { return int(SendMessageA(list, LB_GETCURSEL, 0, 0)) == index; }, ms);
    }
    POINT p = MiddleOf(item);
    ClientToScreen(list, &p);
    return ClickAt(list, p, ms) &&
           WaitUntil([&] { return int(SendMessageA(list, LB_GETCURSEL, 0, 0)) == index; }, ms);
}

// A row of a list box of several choices chosen or left out by a click with Ctrl held (which
// turns one row over in either kind of such list), and the change waited for.
inline bool ToggleInList(HWND list, int index, DWORD ms = 10000)
{
    RECT item{}, client{};
    GetClientRect(list, &client);
    if (!list || SendMessageA(list, LB_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&item)) == LB_ERR ||
        item.top < client.top || item.bottom > client.bottom)
        return false;
    POINT p = MiddleOf(item);
    ClientToScreen(list, &p);
    if (!WaitInSight(list, p, ms))
        return false;
    const LRESULT was = SendMessageA(list, LB_GETSEL, WPARAM(index), 0);
    INPUT key = {};
    key.type = INPUT_KEYBOARD;
    key.ki.wVk = VK_CONTROL;
    key.ki.wScan = WORD(MapVirtualKeyA(VK_CONTROL, 0));
    SendInput(1, &key, sizeof key);
    Click(p);
    key.ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(1, &key, sizeof key);
    return WaitUntil([&] { return SendMessageA(list, LB_GETSEL, WPARAM(index), 0) != was; }, ms);
}

// A command given to a window by the operator's input (`give` queues the click or the keys),
// waited for until the window's procedure has run it, as a sent command would have been: a
// dialog it opened has been answered and closed by then. The window's procedure is watched from
// outside meanwhile. False when `give` failed or the command was not run within ms.
struct CommandWatch {
    HWND window;
    int id;
    bool done;
    WNDPROC old;
};

inline std::vector<CommandWatch*>& CommandWatches()
{
    static std::vector<CommandWatch*> watches;
    return watches;
}

inline LRESULT CALLBACK WatchedWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    WNDPROC old = nullptr;
    for (CommandWatch* c : CommandWatches())
        if (c->window == w && c->old) {
            old = c->old;
            break;
        }
    const LRESULT r = CallWindowProcA(old, w, m, wp, lp);
    if (m == WM_COMMAND)
        for (CommandWatch* c : CommandWatches())
            if (c->window == w && c->id == int(LOWORD(wp)))
                c->done = true;
    return r;
}

inline bool CommandRun(HWND window, int id, const std::function<bool()>& give, DWORD ms = 20000)
{
    CommandWatch watch{window, id, false, nullptr};
    bool outer = true;
    for (CommandWatch* c : CommandWatches())
        if (c->window == window)
            outer = false;
    if (outer)
        watch.old = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WatchedWindowProc)));
    CommandWatches().push_back(&watch);
    const bool run = give() && WaitUntil([&watch] { return watch.done; }, ms);
    auto& all = CommandWatches();
    all.erase(std::find(all.begin(), all.end(), &watch));
    if (outer && IsWindow(window))
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(watch.old));
    return run;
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
