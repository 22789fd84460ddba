// Steps of a system test on the program's windows from outside its process: a fresh
// installation of the program, waits, the process's top-level windows, its file dialog and
// message boxes, and the order read back.
#pragma once
#include "ordermanager/OM_Options.h"
#include "ordermanager/PswFile.h"
#include "ordermanager/order/OrderIO.h"
#include "ordermanager/order/OrderPieces.h"
#include "common/OPT_RegOptions.h"
#include "common/tests/support/SvTestSupport.h"
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

namespace systest {

// The first top-level window of process pid (in z-order, the front first) that match accepts;
// null when none does.
inline HWND ProcessWindow(DWORD pid, const std::function<bool(HWND)>& match)
{
    struct Seek {
        DWORD pid;
        const std::function<bool(HWND)>* match;
        HWND found;
    } seek{pid, &match, nullptr};
    EnumWindows([](HWND w, LPARAM l) -> BOOL {
        Seek& k = *reinterpret_cast<Seek*>(l);
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if (owner != k.pid || !(*k.match)(w))
            return TRUE;
        k.found = w;
        return FALSE;
    }, reinterpret_cast<LPARAM>(&seek));
    return seek.found;
}

inline std::string ClassOf(HWND window)
{
    char cls[64] = "";
    GetClassNameA(window, cls, sizeof cls);
    return cls;
}

// The installation's key as an installer leaves it (salt, install account, log-in asked), the
// debug log beside the program on, and the program (its libraries and SarvelMan.exe from bin)
// copied into the program folder.
inline void InstallProgram(const std::string& bin, const std::string& program, const char* installPassword)
{
    const OPT_RegOptions system(om::kRoot, om::kProduct, "System");
    uint8_t salt[16];
    for (int i = 0; i < 16; ++i)
        salt[i] = uint8_t(GetTickCount() * 31 + i * 7);
    system.WriteBinary("psw salt", salt, sizeof salt, om::kMachine);
    system.WriteString("install initials", "IN", om::kMachine);
    system.WriteString("install password", psw::HashPassword(installPassword).c_str(), om::kMachine);
    system.WriteInt("start", 1, om::kMachine);
    system.WriteInt("stx", 0, om::kMachine);
    OPT_RegOptions(om::kRoot, om::kProduct, "").WriteInt("Syslog", 2, om::kUser);
    CreateDirectoryA(program.c_str(), nullptr);
    WIN32_FIND_DATAA d;
    for (const char* pattern : {"*.dll", "SarvelMan.exe"}) {
        HANDLE h = FindFirstFileA((bin + pattern).c_str(), &d);
        if (h == INVALID_HANDLE_VALUE)
            continue;
        do
            CopyFileA((bin + d.cFileName).c_str(), (program + "\\" + d.cFileName).c_str(), FALSE);
        while (FindNextFileA(h, &d));
        FindClose(h);
    }
}

// Ends the program if it still runs (after a failure) and lets go of its handles.
inline void EndProgram(PROCESS_INFORMATION& program)
{
    if (!program.hProcess)
        return;
    if (WaitForSingleObject(program.hProcess, 0) == WAIT_TIMEOUT)
        TerminateProcess(program.hProcess, 99);
    WaitForSingleObject(program.hProcess, 10000);
    CloseHandle(program.hProcess);
    CloseHandle(program.hThread);
    program = PROCESS_INFORMATION{};
}


// Waits for a condition, polling; false when it did not come within ms.
inline bool WaitFor(const std::function<bool()>& done, DWORD ms = 60000)
{
    const DWORD start = GetTickCount();
    do {
        if (done())
            return true;
        Sleep(40);
    } while (GetTickCount() - start < ms);
    return done();
}

// Waits until a condition has held for holdMs on end (a window order that the display settles
// a moment after a change); false when it did not within ms.
inline bool WaitSteady(const std::function<bool()>& done, DWORD holdMs, DWORD ms = 20000)
{
    DWORD since = 0;
    return WaitFor([&] {
        const bool now = done();
        if (!now)
            since = 0;
        else if (!since)
            since = GetTickCount();
        return now && GetTickCount() - since >= holdMs;
    }, ms);
}

struct Found {
    DWORD pid;
    const char* cls;
    const char* caption;  // null: any; else a part of the caption
    HWND window;
    std::function<bool(HWND)> also;  // null: no further test
};

inline BOOL CALLBACK FindOfProcess(HWND window, LPARAM lParam)
{
    Found& f = *reinterpret_cast<Found*>(lParam);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid != f.pid || !IsWindowVisible(window))
        return TRUE;
    char cls[64] = "";
    GetClassNameA(window, cls, sizeof cls);
    if (f.cls && strcmp(cls, f.cls) != 0)
        return TRUE;
    if (f.caption && svtest::WindowText(window).find(f.caption) == std::string::npos)
        return TRUE;
    if (f.also && !f.also(window))
        return TRUE;
    f.window = window;
    return FALSE;
}

// A visible top-level window of the process, by class, a part of its caption and a further test.
inline HWND WindowOf(DWORD pid, const char* cls, const char* caption = nullptr, std::function<bool(HWND)> also = nullptr)
{
    Found f{pid, cls, caption, nullptr, std::move(also)};
    EnumWindows(FindOfProcess, reinterpret_cast<LPARAM>(&f));
    return f.window;
}

inline HWND WaitWindow(DWORD pid, const char* cls, const char* caption = nullptr, DWORD ms = 60000)
{
    HWND w = nullptr;
    WaitFor([&] { return (w = WindowOf(pid, cls, caption)) != nullptr; }, ms);
    return w;
}

inline bool LogIn(HWND login, const char* initials, const char* password);

// The greeting that follows every log-in ("Sarvel", over the main window for two seconds) has
// come and gone and the main window takes input again. It comes a moment after the log-in
// dialog has gone: a test that went on before it came would give its keys to the greeting.
// A start that shows a box at once after the greeting (`boxAfter`, a part of its text: the offer
// of a crash nest) has that box over a disabled main window then. The box has the greeting's
// caption: it is told apart by its text, and once it shows the main window takes input only
// through it.
inline bool WaitGreetingCameAndWent(DWORD pid, HWND main, DWORD ms = 60000, const char* boxAfter = nullptr)
{
    const auto isBox = [boxAfter](HWND w) {
        HWND says = boxAfter ? GetDlgItem(w, 0xFFFF) : nullptr;
        return says && svtest::WindowText(says).find(boxAfter) != std::string::npos;
    };
    bool seen = false;
    return WaitFor([&] {
        const HWND greeting = WindowOf(pid, "#32770", "Sarvel",
                                       [&](HWND w) { return svtest::WindowText(w) == "Sarvel" && !isBox(w); });
        if (greeting && GetWindow(greeting, GW_OWNER) == main)
            seen = true;
        if (!seen || greeting)
            return false;
        return IsWindowEnabled(main) || (boxAfter && WindowOf(pid, "#32770", nullptr, isBox) != nullptr);
    }, ms);
}

// SarvelMan of the program folder started there (on the order, when one is named) and the
// operator logged in: its main window once enabled and the greeting gone; null when a step did
// not come.
inline HWND StartLoggedIn(const std::string& program, const char* order, const char* initials, const char* password,
                          PROCESS_INFORMATION& started, const char* boxAfter = nullptr)
{
    std::string command = "\"" + program + "\\SarvelMan.exe\"";
    if (order)
        command += std::string(" \"") + order + "\"";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, program.c_str(), &si, &started))
        return nullptr;
    const DWORD pid = started.dwProcessId;
    HWND login = WaitWindow(pid, "#32770", "Security Login");
    if (!login)
        return nullptr;
    if (!LogIn(login, initials, password))
        return nullptr;
    HWND main = nullptr;
    if (!WaitFor([&] { return (main = WindowOf(pid, "OrderManager")) != nullptr; }))
        return nullptr;
    return WaitGreetingCameAndWent(pid, main, 60000, boxAfter) ? main : nullptr;
}

// The top-level windows of the process in z-order with their class, caption, visibility and
// place, and what their boxes say: what a failed wait reports.
inline std::string WindowsOf(DWORD pid)
{
    struct Seen {
        DWORD pid;
        std::string text;
    } seen{pid, std::string()};
    EnumWindows([](HWND w, LPARAM l) -> BOOL {
        Seen& s = *reinterpret_cast<Seen*>(l);
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if (owner != s.pid)
            return TRUE;
        char cls[64] = "";
        GetClassNameA(w, cls, sizeof cls);
        RECT r{};
        GetWindowRect(w, &r);
        s.text += std::string(cls) + " '" + svtest::WindowText(w) + "' " + (IsWindowVisible(w) ? "shown " : "hidden ") +
                  std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
                  std::to_string(r.bottom);
        if (strcmp(cls, "#32770") == 0 && IsWindowVisible(w))  // a box: what it says
            for (HWND c = GetWindow(w, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
                char childClass[32] = "";
                GetClassNameA(c, childClass, sizeof childClass);
                if (_stricmp(childClass, "Static") == 0 && !svtest::WindowText(c).empty())
                    s.text += " \"" + svtest::WindowText(c) + "\"";
            }
        s.text += "\n";
        return TRUE;
    }, reinterpret_cast<LPARAM>(&seen));
    return seen.text;
}

// Every message the window's thread had before this one is handled (so it has painted).
inline void Settle(HWND window)
{
    DWORD_PTR r = 0;
    SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &r);
}


inline std::string BinFolder()
{
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string s(path);
    return s.substr(0, s.find_last_of('\\') + 1);
}

inline void DeleteTree(const std::string& dir)
{
    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &d);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = d.cFileName;
            if (name == "." || name == "..")
                continue;
            const std::string p = dir + "\\" + name;
            if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                DeleteTree(p);
            else {
                SetFileAttributesA(p.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(p.c_str());
            }
        } while (FindNextFileA(h, &d));
        FindClose(h);
    }
    RemoveDirectoryA(dir.c_str());
}

// A fresh installation: every key of the product (the other tests of a run leave theirs, such as
// the nesting station's device choice) and the workspace, when one is named.
inline void ClearInstallation(const char* workspace)
{
    for (const auto& key : {std::make_pair(HKEY_CURRENT_USER, "Software\\Ombrel\\Sarvel"),
                            std::make_pair(HKEY_LOCAL_MACHINE, "SOFTWARE\\Ombrel\\Sarvel")}) {
        RegDeleteTreeA(key.first, key.second);
        RegDeleteKeyA(key.first, key.second);
    }
    if (workspace)
        DeleteTree(workspace);
    // The nesting station's crash nests of an earlier test that stopped mid-cut: the next start
    // would ask whether to load them.
    char temp[MAX_PATH] = "";
    GetTempPathA(sizeof temp, temp);
    for (const char* crash : {"Tmp_Save_Cut.HNS", "Tmp_Save_Cut_R.HNS"})
        DeleteFileA((std::string(temp) + crash).c_str());
}

// What the order document's reader gives of an order: every piece variant with its names,
// quantities and cut counts, one line each.
inline std::string OrderText(const char* path)
{
    CLS_Order order;
    if (LoadOrder(order, nullptr, path) != 1)
        return "<not read>";
    std::string out;
    char line[256];
    for (uint32_t i = 0; i < order.pieces->GetCount(); ++i) {
        const CLS_OrderPiece* p = order.pieces->GetPiece(int(i));
        for (int j = 0; j < p->GetVariantCount(); ++j) {
            const CLS_PieceVariant* v = p->variants.GetAt(j);
            snprintf(line, sizeof line, "%s %s/%s style %s: %d+%d pairs %d cut %d+%d points %u\n",
                     p->name.c_str() ? p->name.c_str() : "?", p->sizes.GetName(j) ? p->sizes.GetName(j) : "?",
                     p->widths.GetName(j) ? p->widths.GetName(j) : "?", v->name4 ? v->name4 : "?",
                     int(v->originals), int(v->flipped), int(v->pairs), int(v->cutOriginals),
                     int(v->cutFlipped), unsigned(v->outlineCount));
            out += line;
        }
    }
    return out;
}


// The file dialog of the program (the explorer dialog with its file-name box).
inline HWND WaitFileDialog(DWORD pid)
{
    HWND w = nullptr;
    WaitFor([&] {
        w = WindowOf(pid, "#32770", nullptr, [](HWND d) { return GetDlgItem(d, 0x47c) || GetDlgItem(d, 0x480); });  // cmb13, edt1
        return w != nullptr;
    });
    return w;
}

inline bool TypePathAndOpen(HWND dialog, const std::string& path);

// Types a full path into the file dialog and presses Open, by the keyboard and a click.
inline void ChooseFile(HWND dialog, const std::string& path)
{
    TypePathAndOpen(dialog, path);
}


// A message box of the program that says text.
inline HWND WaitMessageBox(DWORD pid, const char* text)
{
    HWND w = nullptr;
    WaitFor([&] {
        w = WindowOf(pid, "#32770", nullptr, [text](HWND box) {
            HWND says = GetDlgItem(box, 0xFFFF);
            return says && svtest::WindowText(says).find(text) != std::string::npos;
        });
        return w != nullptr;
    });
    return w;
}

// The window lies inside the screen.
inline bool Inside(HWND window)
{
    RECT r{};
    GetWindowRect(window, &r);
    return r.left >= 0 && r.top >= 0 && r.right <= GetSystemMetrics(SM_CXSCREEN) &&
           r.bottom <= GetSystemMetrics(SM_CYSCREEN);
}

// window lies above owner in the z-order.
inline bool Above(HWND window, HWND owner)
{
    for (HWND w = GetWindow(window, GW_HWNDNEXT); w; w = GetWindow(w, GW_HWNDNEXT))
        if (w == owner)
            return true;
    return false;
}

// A palette of class cls of one of the process's windows of class frameClass: inside the frame
// (the digitizing station's Tools window) or owned by it (the nesting station's), the first that
// `also` accepts when given.
inline HWND PaletteOf(DWORD pid, const char* frameClass, const char* cls, std::function<bool(HWND)> also = nullptr)
{
    HWND found = nullptr;
    ProcessWindow(pid, [&](HWND w) {
        if (ClassOf(w) == cls && GetWindow(w, GW_OWNER) && ClassOf(GetWindow(w, GW_OWNER)) == frameClass &&
            (!also || also(w))) {
            found = w;
            return true;
        }
        if (ClassOf(w) != frameClass)
            return false;
        for (HWND c = FindWindowExA(w, nullptr, cls, nullptr); c; c = FindWindowExA(w, c, cls, nullptr))
            if (!also || also(c)) {
                found = c;
                return true;
            }
        return false;
    });
    return found;
}

// On the display, the top-level window lies in front of `under`, or a window inside `under` (the
// stations' palettes) shows in front of everything of it: what the screen shows.
inline bool AboveOnDisplay(HWND window, HWND under, std::string* why = nullptr);

// window lies in front of frame on the display: an owned window above it, a palette inside it
// above every window of the frame that overlaps it.
inline bool InFront(HWND window, HWND frame, std::string* why = nullptr)
{
    return AboveOnDisplay(window, frame, why);
}

// A real click in the middle of a control.
inline void ClickControl(HWND control)
{
    RECT r{};
    GetWindowRect(control, &r);
    svtest::InputClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// The screen rectangle of a toolbar's button by its command, in a toolbar of another process
// (the rectangle is asked for in a block of that process); false when the toolbar has no such
// button or it is hidden.
inline bool ToolbarButtonRect(HWND toolbar, int command, RECT& out)
{
    const LRESULT index = SendMessageA(toolbar, TB_COMMANDTOINDEX, WPARAM(command), 0);
    if (index < 0)
        return false;
    DWORD pid = 0;
    GetWindowThreadProcessId(toolbar, &pid);
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    if (!process)
        return false;
    void* remote = VirtualAllocEx(process, nullptr, sizeof(RECT), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    bool ok = false;
    if (remote) {
        RECT r{};
        SIZE_T read = 0;
        ok = SendMessageA(toolbar, TB_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(remote)) != 0 &&
             ReadProcessMemory(process, remote, &r, sizeof r, &read) && read == sizeof r && r.right > r.left;
        if (ok) {
            MapWindowPoints(toolbar, nullptr, reinterpret_cast<POINT*>(&r), 2);
            out = r;
        }
        VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    }
    CloseHandle(process);
    return ok;
}

// A click of the right button at a screen point through the system's input queue.
inline void InputRightClick(int x, int y)
{
    SetCursorPos(x, y);
    svtest::InputButton(MOUSEEVENTF_RIGHTDOWN, x, y);
    svtest::InputButton(MOUSEEVENTF_RIGHTUP, x, y);
}

// A real click on a toolbar's button; false when there is no such button.
inline bool ClickToolbarButton(HWND toolbar, int command)
{
    RECT r{};
    if (!ToolbarButtonRect(toolbar, command, r))
        return false;
    svtest::InputClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    return true;
}


// ---- The operator's input and what the display shows ----
// The steps below reach the program as its operator does: real clicks and keys through the
// system's input queue, focus by a click, menus by the keyboard, and checks of what the display
// shows (the X server's stacking order and the screen's pixels), not of what the windows say of
// themselves.

// The top-level window is in front on the display within ms (see svtest::InFrontOnDisplay);
// else false with what is wrong in `why`.
inline bool WaitInFront(HWND window, DWORD ms = 10000, std::string* why = nullptr, const POINT* point = nullptr)
{
    std::string said;
    const bool ok = WaitFor([&] { return svtest::InFrontOnDisplay(window, &said, point); }, ms);
    if (why)
        *why = said;
    return ok;
}

// The window (or a control's top-level window) is in front on the display and drawn there.
inline bool Shows(HWND window, std::string* why = nullptr)
{
    HWND top = GetAncestor(window, GA_ROOT);
    RECT r{};
    GetWindowRect(window, &r);
    const POINT middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    if (!svtest::InFrontOnDisplay(top, why, &middle))
        return false;
    if (!svtest::DrawnOnScreen(window)) {
        if (why)
            *why = "nothing is drawn where it lies";
        return false;
    }
    return true;
}

inline bool WaitShows(HWND window, DWORD ms = 10000, std::string* why = nullptr)
{
    std::string said;
    const bool ok = WaitFor([&] { return Shows(window, &said); }, ms);
    if (why)
        *why = said;
    return ok;
}

// The operator gives a window the focus with a click: on its caption, or at `at` (screen
// coordinates) for a window without one; then it is the foreground window within ms. The
// click is given again (at most three times) when the window did not come to the front, as an
// operator clicks again on a window that did not answer.
inline bool FocusByClick(HWND window, const POINT* at = nullptr, DWORD ms = 10000)
{
    POINT p{};
    if (at)
        p = *at;
    else {
        RECT r{};
        GetWindowRect(window, &r);
        const int caption = GetSystemMetrics(SM_CYCAPTION), frame = GetSystemMetrics(SM_CYFRAME);
        p = POINT{(r.left + r.right) / 2, r.top + frame + caption / 2};
    }
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (GetForegroundWindow() == window)
            return true;
        svtest::InputClick(p.x, p.y);
        if (WaitFor([&] { return GetForegroundWindow() == window; }, ms / 3))
            return true;
    }
    return GetForegroundWindow() == window;
}

// A real click on a dialog's button: once the dialog is in front on the display over the button
// and the button is enabled, a click in its middle. False (with why) when that did not come.
inline bool ClickButton(HWND dialog, int id, std::string* why = nullptr, DWORD ms = 10000)
{
    HWND button = GetDlgItem(dialog, id);
    if (!button) {
        if (why)
            *why = "the dialog has no button " + std::to_string(id);
        return false;
    }
    RECT r{};
    GetWindowRect(button, &r);
    const POINT middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    std::string said;
    if (!WaitFor([&] { return IsWindowEnabled(button) && svtest::InFrontOnDisplay(GetAncestor(dialog, GA_ROOT), &said, &middle); },
                 ms)) {
        if (why)
            *why = "the button " + svtest::WindowText(button) + " is not in sight: " +
                   (IsWindowEnabled(button) ? said : std::string("disabled"));
        return false;
    }
    svtest::InputClick(middle.x, middle.y);
    return true;
}

// What a box of another process holds now (asked of the box itself: the caption the system
// keeps for another process's window does not follow typing).
inline std::string BoxText(HWND box)
{
    char text[1024] = "";
    SendMessageA(box, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    return text;
}

// Text typed into a dialog's box as the operator types it: a click into the box, its old text
// chosen whole (Ctrl+A does not reach an edit box of every kind: Home, then Shift+End), then
// the keys.
inline void TypeInto(HWND box, const std::string& text)
{
    ClickControl(box);
    svtest::InputKey(VK_HOME);
    svtest::InputChord({VK_SHIFT, VK_END});
    svtest::InputKey(VK_DELETE);
    svtest::InputText(text);
}

// The visible popup menus of the process (class "#32768").
inline int OpenMenus(DWORD pid)
{
    struct Count {
        DWORD pid;
        int n;
    } c{pid, 0};
    EnumWindows([](HWND w, LPARAM l) -> BOOL {
        Count& k = *reinterpret_cast<Count*>(l);
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if (owner == k.pid && IsWindowVisible(w) && ClassOf(w) == "#32768" && svtest::DisplayWindowOf(w) != 0)
            ++k.n;
        return TRUE;
    }, reinterpret_cast<LPARAM>(&c));
    return c.n;
}

// A command of the window's menu bar chosen by the keyboard, as the operator reaches a menu that
// has no access key: the window in front with the focus (by a click on its caption), Alt selects
// the bar, the right arrow moves path[0] times to the menu's title, Down opens it; in each menu
// the down arrow moves path[k] times from its first item (separators are passed over, so count
// items only), the right arrow opens a submenu, and Enter chooses the last. Every menu opened is
// waited for on the display. False (with why) when the window did not take the focus or a menu
// did not open.
inline bool ChooseMenu(HWND window, std::initializer_list<int> path, std::string* why = nullptr)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    auto fail = [&](const std::string& what) {
        if (why)
            *why = what;
        svtest::SaveScreenshot("menu_not_chosen");
        svtest::InputKey(VK_ESCAPE);
        svtest::InputKey(VK_ESCAPE);
        svtest::InputKey(VK_ESCAPE);
        return false;
    };
    if (path.size() < 2)
        return fail("a menu path names the bar's menu and an item");
    // A click on the caption first, also when the window is in front already: the keys go to
    // the window the operator last clicked.
    RECT frame{};
    GetWindowRect(window, &frame);
    const POINT caption{(frame.left + frame.right) / 2,
                        frame.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2};
    if (!FocusByClick(window, &caption) || (svtest::InputClick(caption.x, caption.y), false))
        return fail("the window does not take the focus");
    Settle(window);
    svtest::InputKey(VK_MENU);
    auto step = path.begin();
    for (int i = 0; i < *step; ++i)
        svtest::InputKey(VK_RIGHT);
    svtest::InputKey(VK_DOWN);
    int level = 1;
    for (++step; step != path.end(); ++step, ++level) {
        if (!WaitFor([&] { return OpenMenus(pid) >= level; }, 10000))
            return fail("menu " + std::to_string(level) + " of the path did not open");
        for (int i = 0; i < *step; ++i)
            svtest::InputKey(VK_DOWN);
        if (step + 1 != path.end())
            svtest::InputKey(VK_RIGHT);
    }
    svtest::InputKey(VK_RETURN);
    if (!WaitFor([&] { return OpenMenus(pid) == 0; }, 10000))
        return fail("the menu stays open after the choice");
    return true;
}


// The log-in dialog answered as the operator answers it: the initials and the password typed
// into their boxes, OK clicked; true once the dialog has gone.
inline bool LogIn(HWND login, const char* initials, const char* password)
{
    if (!WaitInFront(login, 30000))
        return false;
    TypeInto(GetDlgItem(login, 7107), initials);
    TypeInto(GetDlgItem(login, 7106), password);
    if (!ClickButton(login, IDOK))
        return false;
    return WaitFor([&] { return !IsWindow(login); });
}

// The file dialog's name box (the combo box's edit, or the plain edit) typed into, then Open
// clicked; false when the dialog has no name box or its Open button is not in sight.
inline bool TypePathAndOpen(HWND dialog, const std::string& path)
{
    HWND box = nullptr;
    if (HWND combo = GetDlgItem(dialog, 0x47c))
        box = FindWindowExA(combo, nullptr, "Edit", nullptr) ? FindWindowExA(combo, nullptr, "Edit", nullptr) : combo;
    if (!box)
        box = GetDlgItem(dialog, 0x480);
    if (!box || !WaitInFront(dialog, 30000))
        return false;
    TypeInto(box, path);
    if (!WaitFor([&] { return BoxText(box) == path; }, 5000))
        return false;
    return ClickButton(dialog, IDOK);
}


// What the stacking order of the screen says, not the windows' own z-order.
inline bool AboveOnDisplay(HWND window, HWND under, std::string* why)
{
    if ((GetWindowLongPtrA(window, GWL_STYLE) & WS_CHILD) && IsChild(under, window))
        return svtest::InFrontOnDisplay(window, why);
    const unsigned long long a = svtest::DisplayWindowOf(window), b = svtest::DisplayWindowOf(under);
    int at = -1, below = -1, i = 0;
    svtest::DisplayWindow self, other;
    for (const svtest::DisplayWindow& w : svtest::DisplayStack()) {
        if (w.id == a) {
            at = i;
            self = w;
        }
        if (w.id == b) {
            below = i;
            other = w;
        }
        ++i;
    }
    RECT common{};
    const bool overlap = IntersectRect(&common, &self.rect, &other.rect) != FALSE;
    // Where the two do not overlap, the other cannot hide it.
    const bool ok = self.viewable && at >= 0 && below >= 0 && (at < below || !other.viewable || !overlap);
    auto text = [](const RECT& r) {
        return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
               std::to_string(r.bottom);
    };
    if (!ok && why)
        *why = at < 0 ? "it has no window on the display" : !self.viewable ? "the display does not show it"
               : below < 0 ? "the other window is not on the display"
                           : "the display shows it (" + text(self.rect) + ") behind the other (" + text(other.rect) + ")";
    return ok;
}

// A real click on a toolbar's button once the display shows the button's window in front at
// that place; false (with why) when there is no such button or it stayed out of sight.
inline bool ClickToolbarButtonInSight(HWND toolbar, int command, std::string* why = nullptr, DWORD ms = 10000)
{
    RECT r{};
    if (!ToolbarButtonRect(toolbar, command, r)) {
        if (why)
            *why = "no button " + std::to_string(command);
        return false;
    }
    const POINT middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    if (!WaitInFront(GetAncestor(toolbar, GA_ROOT), ms, why, &middle)) {
        if (why)
            *why = "the button " + std::to_string(command) + " is not in sight: " + *why;
        return false;
    }
    svtest::InputClick(middle.x, middle.y);
    return true;
}

// The program closed as its operator closes it: its main window given the focus by a click,
// then Alt+F4.
inline bool CloseByKeys(HWND main)
{
    if (!FocusByClick(main))
        return false;
    svtest::InputChord({VK_MENU, VK_F4});
    return true;
}

// ---- The nesting station ----

// The piece menu of the station: inside the nest window or a window of its own.
inline HWND PieceMenuOf(DWORD pid, HWND nest)
{
    for (const char* cls : {"NEWMenuNest", "MenuNest2"}) {
        Found f{pid, cls, nullptr, nullptr, nullptr};
        EnumChildWindows(nest, FindOfProcess, reinterpret_cast<LPARAM>(&f));
        if (f.window)
            return f.window;
        if (HWND top = WindowOf(pid, cls))
            return top;
    }
    return nullptr;
}

// The Tools window of one table of the station ("Left" or "Right" in its title), null when none.
inline HWND ToolsOf(DWORD pid, const char* side)
{
    return PaletteOf(pid, "TICPROCDLL", "Tools", [side](HWND w) {
        const std::string title = svtest::WindowText(w);
        return title.find("Tools on the") == 0 && title.find(side) != std::string::npos;
    });
}

// The display's windows of the station's frames (both tables'), shown or not.
inline std::vector<unsigned long long> FramesOnDisplay(DWORD pid)
{
    std::vector<unsigned long long> ids;
    ProcessWindow(pid, [&](HWND w) {
        if (ClassOf(w) == "TICPROCDLL" && svtest::DisplayWindowOf(w))
            ids.push_back(svtest::DisplayWindowOf(w));
        return false;
    });
    return ids;
}

// Waits until `tools` has stayed in front on the display for `steadyMs` on end (what the operator
// sees once the station has come up, not a moment of it); false with why when it did not within ms.
inline bool StaysInFront(HWND tools, DWORD steadyMs, DWORD ms, std::string* why)
{
    const DWORD start = GetTickCount();
    DWORD since = 0;
    bool inFront = false;
    while (GetTickCount() - start < ms) {
        const DWORD looked = GetTickCount();
        if (svtest::InFrontOnDisplay(tools, why)) {
            if (!inFront)
                since = looked;
            inFront = true;
            if (GetTickCount() - since >= steadyMs)
                return true;
        } else {
            inFront = false;
        }
        Sleep(20);
    }
    return false;
}

// Waits for the station to come up: the second table of the pair hands over to the first (the
// left one), whose Tools window then stays in sight for half a second. Its frame, or null with
// what is wrong in `why`.
inline HWND SettledNest(DWORD pid, HWND nest, std::string* why)
{
    HWND tools = nullptr;
    *why = "no Tools window of the left table";
    WaitFor([&] {
        Settle(nest);
        tools = ToolsOf(pid, "Left");
        return tools && svtest::InFrontOnDisplay(tools, why);
    }, 20000);
    return tools && StaysInFront(tools, 500, 20000, why) ? GetParent(tools) : nullptr;
}

// The nest window in front with the keyboard, given as the operator gives it: a click on the
// empty window below the table (nothing lies there to pick or put down).
inline bool NestInFront(HWND nest)
{
    if (GetForegroundWindow() == nest)
        return true;
    RECT client;
    GetClientRect(nest, &client);
    POINT empty{client.right / 2, client.bottom - 40};
    ClientToScreen(nest, &empty);
    return FocusByClick(nest, &empty);
}

// A question of the process by its whole caption, shown or not (a box placed off the screen
// may never be mapped).
inline HWND QuestionOf(DWORD pid, const char* caption)
{
    return ProcessWindow(pid, [&](HWND w) { return ClassOf(w) == "#32770" && svtest::WindowText(w) == caption; });
}

const int kAround = 60;  // pixels each side of the placing point that the piece must change

inline POINT ScreenOf(HWND window, int x, int y)
{
    POINT p{x, y};
    ClientToScreen(window, &p);
    return p;
}

// A click by the operator's mouse in the middle of a window.
inline void InputClickMiddle(HWND window)
{
    RECT r;
    GetClientRect(window, &r);
    const POINT p = ScreenOf(window, r.right / 2, r.bottom / 2);
    svtest::InputClick(p.x, p.y);
    Settle(window);
}

// A middle click on a piece-menu cell takes its piece onto the cursor: the station puts the mouse
// on the middle of the nest window then. Moves made before that would be undone by it.
// On a loaded machine a click can come while the station is still busy with the menu and go
// unanswered: as an operator would, it clicks again when nothing happened (at most three times).
// The screenshots of such clicks are named after `shots`.
inline bool PickFromCell(HWND cell, HWND nest, const std::string& shots)
{
    RECT frame;
    GetWindowRect(nest, &frame);
    const auto picked = [&] {
        POINT at{};
        GetCursorPos(&at);
        return std::abs(at.x - (frame.left + frame.right) / 2) <= 1 && std::abs(at.y - (frame.top + frame.bottom) / 2) <= 1;
    };
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt > 0) {
            std::printf("%s: a click on a piece-menu cell went unanswered, clicking again\n", shots.c_str());
            svtest::SaveScreenshot(shots + (attempt == 1 ? "_cell_unanswered_1" : "_cell_unanswered_2"));
        }
        Settle(GetParent(cell));
        InputClickMiddle(cell);
        if (WaitFor(picked, 15000))
            return true;
    }
    return false;
}

// The screen's pixels around a point (a square of 2 * half + 1 on a side).
inline svtest::Bitmap Around(POINT p, int half)
{
    const svtest::Bitmap screen = svtest::CaptureScreen();
    svtest::Bitmap out;
    out.width = out.height = 2 * half + 1;
    out.pixels.assign(size_t(out.width) * out.height, 0);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            const int sx = p.x - half + x, sy = p.y - half + y;
            if (sx >= 0 && sy >= 0 && sx < screen.width && sy < screen.height)
                out.pixels[size_t(y) * out.width + x] = screen.At(sx, sy) & 0xFFFFFF;
        }
    return out;
}

inline int Differing(const svtest::Bitmap& a, const svtest::Bitmap& b)
{
    int n = 0;
    for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i)
        n += a.pixels[i] != b.pixels[i];
    return n;
}

// The piece taken from the cell put down at `there` (screen) as the operator puts it: moved there
// by way of `first` (turned on the way by `turnKey` when given), and clicked once the display
// shows it on the cursor there (the screen around the point differs from `empty`, what lay
// there before the piece was taken); false with the screenshot `shot` when it did not show.
inline bool PutDown(HWND nest, const svtest::Bitmap& empty, POINT first, POINT there, UINT turnKey, const std::string& shot)
{
    svtest::InputMouseMove(first.x, first.y);
    Settle(nest);
    if (turnKey) {
        svtest::InputKey(turnKey);
        Settle(nest);
    }
    svtest::InputMouseMove(there.x, there.y);
    Settle(nest);
    if (!WaitFor([&] { return Differing(empty, Around(there, kAround)) >= 40; }, 15000)) {
        svtest::SaveScreenshot(shot);
        return false;
    }
    svtest::InputClick(there.x, there.y);
    Settle(nest);
    return true;
}

// A click on a list box's item (scrolled into view first) as the operator chooses it; false
// when it did not become the chosen one.
inline bool ClickListItem(HWND list, int index)
{
    SendMessageA(list, LB_SETTOPINDEX, index, 0);
    RECT r{};
    if (SendMessageA(list, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r)) == LB_ERR || r.bottom <= r.top)
        return false;
    const POINT p = ScreenOf(list, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    svtest::InputClick(p.x, p.y);
    Settle(list);
    return WaitFor([&] { return SendMessageA(list, LB_GETCURSEL, 0, 0) == index; }, 5000);
}

// The steps of one installed program, run in order: the first step that fails or cannot be
// taken stops the run, and every step after it is skipped naming it. Steps (the fixture itself)
// may say what to keep of a stop in its own static Stopped.
template <class Steps>
class StepRun : public ::testing::Test {
protected:
    static inline PROCESS_INFORMATION program{};
    static inline std::string stoppedAt;

    // A fresh installation of the program into its own folder, beside an empty workspace.
    static void Install(const char* workspace, const char* programFolder, const char* installPassword)
    {
        ClearInstallation(workspace);
        CreateDirectoryA(workspace, nullptr);
        InstallProgram(BinFolder(), programFolder, installPassword);
    }

    static void EndAndClear(const char* workspace)
    {
        EndProgram(program);
        ClearInstallation(workspace);
    }

    static void Stopped(const std::string&) {}

    void SetUp() override
    {
        if (!stoppedAt.empty())
            GTEST_SKIP() << "stopped before: " << stoppedAt;
    }

    void TearDown() override
    {
        if (stoppedAt.empty() && (HasFailure() || IsSkipped())) {
            stoppedAt = ::testing::UnitTest::GetInstance()->current_test_info()->name();
            Steps::Stopped(stoppedAt);
        }
    }
};

}  // namespace systest
