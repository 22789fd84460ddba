// A program under test on a fresh installation, and its top-level windows found from outside
// its process.
#pragma once
#include "ordermanager/OM_Options.h"
#include "ordermanager/PswFile.h"
#include "common/OPT_RegOptions.h"
#include <windows.h>
#include <functional>
#include <string>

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

}  // namespace systest

// ---------------------------------------------------------------------------------------------
// The test's own folder, a folder's removal, waiting, the place of a window, and the right
// mouse button.

namespace systest {

// The folder of the test program (the build's bin folder), with its last backslash.
inline std::string BinFolder()
{
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string s(path);
    return s.substr(0, s.find_last_of('\\') + 1);
}

// A folder with everything in it, read-only files too.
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
            if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                DeleteTree(p);
            } else {
                SetFileAttributesA(p.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(p.c_str());
            }
        } while (FindNextFileA(h, &d));
        FindClose(h);
    }
    RemoveDirectoryA(dir.c_str());
}

// Polls done until it holds or ms pass; says which.
inline bool Until(const std::function<bool()>& done, DWORD ms = 60000)
{
    for (const DWORD start = GetTickCount(); GetTickCount() - start < ms; Sleep(40))
        if (done())
            return true;
    return done();
}

// The whole window lies on the screen.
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

// The shown top-level windows of the process, front first: class, caption and place, one a line
// (what a failed wait reports).
inline std::string ShownWindows(DWORD pid)
{
    std::string text;
    ProcessWindow(pid, [&](HWND w) {
        if (!IsWindowVisible(w))
            return false;
        char caption[128] = "";
        GetWindowTextA(w, caption, sizeof caption);
        RECT r{};
        GetWindowRect(w, &r);
        text += ClassOf(w) + " '" + caption + "' " + std::to_string(r.left) + "," + std::to_string(r.top) + "-" +
                std::to_string(r.right) + "," + std::to_string(r.bottom) + "\n";
        return false;
    });
    return text;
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

}  // namespace systest
