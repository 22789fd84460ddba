// Steps of the demo workspace's tests: the test's program folder, a fresh installation's keys
// and the demo workspace made by SvDemoWorkspace as tools/run makes it.
#pragma once
#include "common/OPT_RegOptions.h"
#include "common/tests/support/SvTestSupport.h"
#include "ordermanager/OM_Options.h"
#include "ordermanager/PswFile.h"
#include <windows.h>
#include <string>

namespace demotest {

inline std::string BinFolder()
{
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string s(path);
    return s.substr(0, s.find_last_of('\\') + 1);
}

inline void ClearKeys()
{
    for (const char* k : {"Software\\Ombrel\\Sarvel\\Manager", "Software\\Ombrel\\Sarvel\\DerOda",
                          "Software\\Ombrel\\Sarvel\\Digit", "Software\\Ombrel\\Sarvel\\Calibrate"})
        RegDeleteTreeA(HKEY_CURRENT_USER, k);
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Ombrel\\Sarvel\\Manager");
}

// A fresh installation's key (as an installer leaves it) and the demo workspace made in ws.
inline bool MakeDemo(const std::string& ws, const std::string& program, const char* password = "demo-device-pw")
{
    ClearKeys();
    const OPT_RegOptions system(om::kRoot, om::kProduct, "System");
    const uint8_t salt[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    system.WriteBinary("psw salt", salt, sizeof salt, om::kMachine);
    system.WriteString("install initials", "IN", om::kMachine);
    system.WriteString("install password", psw::HashPassword("install-demo").c_str(), om::kMachine);
    CreateDirectoryA(ws.c_str(), nullptr);
    CreateDirectoryA(program.c_str(), nullptr);
    return svtest::RunWithInput("\"" + BinFolder() + "SvDemoWorkspace.exe\" \"" + ws + "\" \"" + program + "\"",
                                password) == 0;
}

}  // namespace demotest
