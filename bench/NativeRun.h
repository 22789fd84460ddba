// Peers of the benchmarks that run on the Unix side (hp2xx, dxflib, the native record walks
// of bench/native): started from under Wine and waited for, with the file names as the Unix
// side sees them.
#pragma once

#include "common/tests/support/WineDrive.h"

#include <windows.h>

#include <string>
#include <vector>

namespace svbench {

// The Unix name of a Windows path; empty when there is none (not Wine).
inline std::string UnixName(const std::string& windowsPath) { return svtest::WineUnixPath(windowsPath); }

// A script of bench/native by its Unix path; empty without SV_ROOT.
inline std::string NativeScript(const char* name)
{
    char root[MAX_PATH];
    const DWORD n = GetEnvironmentVariableA("SV_ROOT", root, sizeof root);
    if (!n || n >= sizeof root)
        return std::string();
    return std::string(root) + "/bench/native/" + name;
}

// Runs a Unix program to its end in the C locale (the Windows side's locale name need not
// exist there): its exit code, or -1 when it cannot be started (not Wine).
inline int RunUnix(const std::vector<std::string>& args)
{
    typedef LONG(CDECL * Spawn)(char* const argv[], int wait);
    const Spawn spawn = reinterpret_cast<Spawn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "__wine_unix_spawnvp")));
    if (!spawn || args.empty())
        return -1;
    std::vector<std::string> all = {"/usr/bin/env", "LC_ALL=C"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    return static_cast<int>(spawn(argv.data(), 1));
}

}  // namespace svbench
