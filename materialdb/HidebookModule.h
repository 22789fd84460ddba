// This module's instance and its texts, for code that has no module global at hand.
#pragma once
#include <windows.h>
#include <string>

inline HINSTANCE HidebookModule()
{
    static const HINSTANCE module = [] {
        HMODULE m = nullptr;
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                               GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCSTR>(&HidebookModule), &m);
        return m;
    }();
    return module;
}

// A string resource of the module, or `fallback` when it has none.
inline std::string HidebookText(UINT id, const char* fallback = "")
{
    char buf[256] = {};
    if (!LoadStringA(HidebookModule(), id, buf, sizeof buf))
        return fallback;
    return buf;
}
