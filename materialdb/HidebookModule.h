// This module's instance and its texts, for code that has no module global at hand.
#pragma once
#include <windows.h>
#include <string>
#include "common/CLS_Language.h"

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

// A string of the language library, else of the module, whole; `fallback` when neither has it.
inline std::string HidebookText(UINT id, const char* fallback = "")
{
    return LangText(uint16_t(id), fallback);
}
