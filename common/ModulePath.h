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
