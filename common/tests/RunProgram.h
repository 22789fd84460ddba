// Runs a program of the system (regedit, reg) as another process and waits for it.
#pragma once
#include <windows.h>
#include <string>

namespace svtest {

// The exit code; -1 when it could not be started, -2 when it did not end within a minute.
inline DWORD RunProgram(std::string commandLine)
{
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return DWORD(-1);
    DWORD rc = WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0 ? 0 : DWORD(-2);
    if (rc == 0)
        GetExitCodeProcess(pi.hProcess, &rc);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return rc;
}

}  // namespace svtest
