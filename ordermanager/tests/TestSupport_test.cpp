// The order manager's test support (no tests of its own live here).
#include "ordermanager/tests/OmTestSupport.h"
#include "common/ModulePath.h"
#include "ordermanager/OM_Options.h"
#include "ordermanager/PswFile.h"
#include "common/tests/support/SvTestSupport.h"
#include "runtime/CLS_History.h"
#include <gtest/gtest.h>
#include <fstream>
#include <sstream>

namespace omtest {

namespace {
// Gives tests a cleared registry, small file helpers and child processes they can watch from
// outside. RegistrySandbox copies existing keys below this root before clearing them, and
// SetInstallation writes the values a test needs. ProgramCopy places the program in a temporary
// folder, starts it there and keeps the process handles until its destructor. Its wait methods
// work against a time limit, so a hung program does not block the test run.
const char* const kSaveRoot = "OmbrelTestSaved";
}

RegistrySandbox::RegistrySandbox()
{
    const OPT_RegOptions reg;
    saved_ = {{"Ombrel", "Sarvel\\Manager", 1, false},
              {"Ombrel", "Sarvel\\Nest", 1, false},
              {"Velmont", "", 1, false},
              {"Ombrel", "Sarvel\\Manager", 0, false}};
    for (Saved& s : saved_) {
        // A run that ended without its destructor can leave an old copy here; removing it first
        // keeps stale values from mixing with the new copy.
        reg.DeleteKey(kSaveRoot, (s.root + "\\" + s.application).c_str(), "", s.hive);
        s.had = OPT_RegOptions(s.root.c_str(), s.application.c_str(), "").KeyExists(s.hive) != 0;
        // Absent keys are only marked by had, as there is nothing to copy. CopyKey takes its
        // destination first and its source second.
        if (s.had)
            reg.CopyKey(kSaveRoot, (s.root + "\\" + s.application).c_str(), "", s.root.c_str(), s.application.c_str(), "",
                        s.hive, s.hive);
    }
    // Comes after the whole loop, since Clear deletes the very keys that are being copied.
    Clear();
}

void RegistrySandbox::Clear()
{
    const OPT_RegOptions reg;
    for (const Saved& s : saved_)
        reg.DeleteKey(s.root.c_str(), s.application.c_str(), "", s.hive);
}

RegistrySandbox::~RegistrySandbox()
{
    Clear();
    const OPT_RegOptions reg;
    for (const Saved& s : saved_) {
        if (s.had)
            reg.CopyKey(s.root.c_str(), s.application.c_str(), "", kSaveRoot, (s.root + "\\" + s.application).c_str(), "",
                        s.hive, s.hive);
        reg.DeleteKey(kSaveRoot, "", "", s.hive);
    }
}

std::string RegQuery(const std::string& key)
{
    // Wine's reg.exe by its full path with its output in a file of ours: no command interpreter
    // between (cmd.exe, asked to find "reg.exe", now and then said it could not).
    const std::string out = svtest::TempDir() + "\\reg.txt";
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE file = CreateFileA(out.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::string();
    char system[MAX_PATH] = "";
    GetSystemDirectoryA(system, sizeof system);
    std::string command = "\"" + std::string(system) + "\\reg.exe\" query \"" + key + "\"";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = nullptr;
    si.hStdOutput = file;
    // Errors share the output's handle and file position, so a failed query returns reg.exe's
    // message rather than an empty string.
    si.hStdError = file;
    PROCESS_INFORMATION pi{};
    const BOOL started =
        CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi);
    CloseHandle(file);
    if (!started)
        return std::string();
    WaitForSingleObject(pi.hProcess, 30000);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return ReadFile(out);
}

void SetInstallation(const char* initials, const char* password, int start, int stx)
{
    const OPT_RegOptions key(om::kRoot, om::kProduct, "System");
    const uint8_t salt[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    key.WriteBinary("psw salt", salt, sizeof salt, om::kMachine);
    key.WriteString("install initials", initials, om::kMachine);
    key.WriteString("install password", psw::HashPassword(password).c_str(), om::kMachine);
    key.WriteInt("start", start, om::kMachine);
    key.WriteInt("stx", stx, om::kMachine);
}

// A file that cannot be opened gives an empty string, the same as an empty file. Binary mode keeps
// CR LF pairs as they are on disk.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// While the handle is open, others may read the file but cannot open it for writing or delete it.
// The caller closes it; failure is INVALID_HANDLE_VALUE, not null.
HANDLE HoldForReading(const std::string& path)
{
    return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
}

bool WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return bool(out);
}

HANDLE StartChildTest(const char* test, const char* variable, const std::string& value)
{
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    std::string command = std::string("\"") + self + "\" --gtest_filter=" + test;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // The child gets a copy of this process's environment when it is created, so the variable is
    // set just before and removed right after; later children do not see it.
    SetEnvironmentVariableA(variable, value.c_str());
    const BOOL ok = CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
    SetEnvironmentVariableA(variable, nullptr);
    if (!ok)
        return nullptr;
    CloseHandle(pi.hThread);
    return pi.hProcess;
}

ProgramCopy::ProgramCopy() : folder_(svtest::TempDir())
{
    const std::string bin = GetProgramFolder();
    for (const char* f : {"SarvelMan.exe", "YRDLL.dll", "Drivers.dll", "libstdc++-6.dll", "libgcc_s_seh-1.dll",
                          "libwinpthread-1.dll"})
        CopyFileA((bin + f).c_str(), (folder_ + "\\" + f).c_str(), FALSE);
}

ProgramCopy::~ProgramCopy()
{
    for (HANDLE p : processes_) {
        // A process still running is ended with exit code 99. TerminateProcess returns before the
        // process is gone, so the second wait gives it up to five seconds.
        if (WaitForSingleObject(p, 0) == WAIT_TIMEOUT)
            TerminateProcess(p, 99);
        WaitForSingleObject(p, 5000);
        CloseHandle(p);
    }
}

HANDLE ProgramCopy::Start(const std::string& arguments)
{
    std::string command = "\"" + Exe() + "\"" + (arguments.empty() ? "" : " " + arguments);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(Exe().c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, folder_.c_str(), &si, &pi))
        return nullptr;
    CloseHandle(pi.hThread);
    // The destructor closes this handle, so callers may wait on it but must not close it.
    processes_.push_back(pi.hProcess);
    return pi.hProcess;
}

namespace {
BOOL CALLBACK FindMarked(HWND window, LPARAM lParam)
{
    char cls[64] = "";
    GetClassNameA(window, cls, sizeof cls);
    if (strcmp(cls, "OrderManager") == 0 && GetWindowLongPtrA(window, GWLP_USERDATA) == 0x53764D31) {
        *reinterpret_cast<HWND*>(lParam) = window;
        return FALSE;
    }
    return TRUE;
}
}  // namespace

HWND ProgramCopy::WaitForMainWindow(DWORD ms) const
{
    const DWORD start = GetTickCount();
    // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 gives
    // 32 ms.
    while (GetTickCount() - start < ms) {
        HWND found = nullptr;
        EnumWindows(FindMarked, reinterpret_cast<LPARAM>(&found));
        if (found)
            return found;
        Sleep(50);
    }
    return nullptr;
}

bool ProgramCopy::WaitEnabled(HWND window, DWORD ms) const
{
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < ms) {
        if (IsWindowEnabled(window) && IsWindowVisible(window))
            return true;
        Sleep(50);
    }
    return false;
}

bool ProgramCopy::WaitGreetingGone(HWND main, DWORD ms) const
{
    const DWORD start = GetTickCount();
    bool seen = false;
    while (GetTickCount() - start < ms) {
        // The greeting must first be seen as a dialog owned by main; only then do its absence and
        // an enabled main window count as gone. A call made after it has closed therefore times
        // out with false.
        HWND greeting = FindWindowA("#32770", "Sarvel");
        if (greeting && GetWindow(greeting, GW_OWNER) == main)
            seen = true;
        else if (seen && IsWindowEnabled(main))
            return true;
        Sleep(30);
    }
    return false;
}

DWORD ProgramCopy::WaitExit(HANDLE process, DWORD ms)
{
    // A timeout returns STILL_ACTIVE, which is 259, so a process that itself exits with 259 looks
    // the same.
    if (WaitForSingleObject(process, ms) != WAIT_OBJECT_0)
        return STILL_ACTIVE;
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    return code;
}

std::vector<std::string> ProgramCopy::HistoryLines() const
{
    std::vector<std::string> lines;
    CLS_History history((folder_ + "\\SV_HistAccess.Log").c_str(), 100);
    // The last byte counted by length is left off: 6 gives five characters, and 0 gives an empty
    // string. Null entries are skipped, so there may be fewer lines than GetCount says.
    for (int32_t i = 0; i < history.GetCount(); ++i)
        if (const CLS_History::CLS_History_obj* e = history.Get(i))
            lines.emplace_back(e->data, e->length > 0 ? size_t(e->length - 1) : 0);
    return lines;
}

}  // namespace omtest
