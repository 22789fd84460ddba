// Where modules live: every DLL, language library and help file is loaded by full path from
// the program's own folder, never by bare name through the search order.
#pragma once
#include <windows.h>
#include <string>

// The folder of a module, with a trailing backslash ("C:\\prog\\").
std::string GetModuleFolder(HMODULE module);
// The folder of the program (the .exe) of this process.
std::string GetProgramFolder();
// The module this code was linked into (the exe or the DLL that carries the call).
HMODULE GetOwnModule();
// fileName + the program's folder; nullptr when fileName holds a path element or is empty.
HMODULE LoadModuleFromProgramFolder(const char* fileName, DWORD flags = 0);
// Sets f to the entry `name` of module m (null when it has none); true when it was found.
template <class F> bool BindEntry(HMODULE m, const char* name, F& f)
{
    f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, name)));
    return f != nullptr;
}
