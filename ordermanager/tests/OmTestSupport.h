// Support of the order manager's tests: the settings keys saved and emptied around a test,
// and the program run from a scratch folder of its own.
#pragma once
#include "common/OPT_RegOptions.h"
#include "common/ScopedWin.h"
#include <windows.h>
#include <string>
#include <vector>

namespace omtest {

// The order manager's keys (the user's product key, the installation's key and the earlier
// brand root) are moved aside for the life of the object and put back after it.
class RegistrySandbox {
public:
    RegistrySandbox();
    ~RegistrySandbox();
    RegistrySandbox(const RegistrySandbox&) = delete;
    RegistrySandbox& operator=(const RegistrySandbox&) = delete;
    // Empties the keys again.
    void Clear();

private:
    struct Saved {
        std::string root, application;
        uint32_t hive;
        bool had;
    };
    std::vector<Saved> saved_;
};

// The text of reg.exe's answer for a key.
std::string RegQuery(const std::string& key);

// Sets up what the password file needs at a first start: salt, install initials and the
// install password's hash; "start" and "stx" as given.
void SetInstallation(const char* initials, const char* password, int start, int stx);

std::string ReadFile(const std::string& path);
// A handle that reads the file and lets others only read it (so it can be opened read-only).
HANDLE HoldForReading(const std::string& path);
bool WriteFile(const std::string& path, const std::string& bytes);

// This test program once more as a child process running one test, with the environment
// variable set to value (the test runs only when it is set); the process handle.
HANDLE StartChildTest(const char* test, const char* variable, const std::string& value);

// A copy of SarvelMan.exe and the libraries it needs in a scratch folder.
class ProgramCopy {
public:
    ProgramCopy();
    ~ProgramCopy();
    const std::string& Folder() const { return folder_; }
    std::string Exe() const { return folder_ + "\\SarvelMan.exe"; }
    // Starts the program with the argument text; the process handle.
    HANDLE Start(const std::string& arguments = std::string());
    // The main window of a running copy (the one with the instance marker), within ms.
    HWND WaitForMainWindow(DWORD ms = 20000) const;
    // Waits until the window takes input (no modal greeting or dialog), within ms.
    bool WaitEnabled(HWND window, DWORD ms = 20000) const;
    // Waits until the greeting that follows the log-in has come and gone.
    bool WaitGreetingGone(HWND main, DWORD ms = 20000) const;
    // Exit code of a process, waiting up to ms; STILL_ACTIVE on a time-out.
    static DWORD WaitExit(HANDLE process, DWORD ms = 20000);
    std::string DebugLog() const { return ReadFile(folder_ + "\\SV_Man.Log"); }
    std::vector<std::string> HistoryLines() const;

private:
    std::string folder_;
    std::vector<HANDLE> processes_;
};

}  // namespace omtest
