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
#include <cstdio>
#include <cstring>
#include <functional>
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

// SarvelMan of the program folder started there (on the order, when one is named) and the
// operator logged in: its main window once enabled and the greeting gone; null when a step did
// not come.
inline HWND StartLoggedIn(const std::string& program, const char* order, const char* initials, const char* password,
                          PROCESS_INFORMATION& started)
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
    SendMessageA(GetDlgItem(login, 7107), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(initials));
    SendMessageA(GetDlgItem(login, 7106), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(password));
    PostMessageA(login, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    if (!WaitFor([&] { return !IsWindow(login); }))
        return nullptr;
    HWND main = nullptr;
    const bool up = WaitFor([&] {
        main = WindowOf(pid, "OrderManager");
        return main && IsWindowEnabled(main) && !WindowOf(pid, "#32770", "Sarvel");
    });
    return up ? main : nullptr;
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

// Types a full path into the file dialog and presses Open.
inline void ChooseFile(HWND dialog, const std::string& path)
{
    for (int id : {0x47c, 0x480})
        if (HWND box = GetDlgItem(dialog, id))
            SendMessageA(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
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

// A palette of class cls inside one of the process's windows of class frameClass (the stations'
// Tools windows live inside their frames), the first that `also` accepts when given.
inline HWND PaletteOf(DWORD pid, const char* frameClass, const char* cls, std::function<bool(HWND)> also = nullptr)
{
    HWND found = nullptr;
    ProcessWindow(pid, [&](HWND w) {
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

// window lies in front of frame: a palette inside it is shown and no shown window of the frame
// above it overlaps it; an owned window lies above it in the z-order.
inline bool InFront(HWND window, HWND frame)
{
    if (!(GetWindowLongPtrA(window, GWL_STYLE) & WS_CHILD))
        return Above(window, frame);
    if (GetParent(window) != frame || !IsWindowVisible(window))
        return false;
    RECT mine{};
    GetWindowRect(window, &mine);
    for (HWND w = GetWindow(window, GW_HWNDPREV); w; w = GetWindow(w, GW_HWNDPREV)) {
        RECT other{}, both{};
        if (IsWindowVisible(w) && GetWindowRect(w, &other) && IntersectRect(&both, &mine, &other))
            return false;
    }
    return true;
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
    INPUT in[3] = {};
    in[0].type = INPUT_MOUSE;
    in[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    in[0].mi.dx = LONG((int64_t(x) * 65536 + 32768) / GetSystemMetrics(SM_CXSCREEN));
    in[0].mi.dy = LONG((int64_t(y) * 65536 + 32768) / GetSystemMetrics(SM_CYSCREEN));
    in[1].type = in[2].type = INPUT_MOUSE;
    in[1].mi.dwFlags = MOUSEEVENTF_RIGHTDOWN;
    in[2].mi.dwFlags = MOUSEEVENTF_RIGHTUP;
    SendInput(3, in, sizeof in[0]);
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

}  // namespace systest
