/*
 * Derives folders from module file names and loads libraries by a full path built from the
 * program's folder; an empty folder string means failure and stops the load.
 */
#include "common/ModulePath.h"

extern "C" IMAGE_DOS_HEADER __ImageBase;

std::string GetModuleFolder(HMODULE module)
{
    char buffer[MAX_PATH * 2];
    DWORD n = GetModuleFileNameA(module, buffer, sizeof buffer);
    // A result equal to the buffer size means the path was cut, and a cut path could name a wrong
    // folder.
    if (n == 0 || n >= sizeof buffer)
        return std::string();
    std::string path(buffer, n);
    size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string GetProgramFolder()
{
    return GetModuleFolder(nullptr);
}

HMODULE GetOwnModule()
{
    // The linker puts __ImageBase at the module's load address, which is what an HMODULE holds.
    return reinterpret_cast<HMODULE>(&__ImageBase);
}

HMODULE LoadModuleFromProgramFolder(const char* fileName, DWORD flags)
{
    if (fileName == nullptr || *fileName == 0)
        return nullptr;
    for (const char* p = fileName; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':')
            return nullptr;
    std::string folder = GetProgramFolder();
    if (folder.empty())
        return nullptr;
    return LoadLibraryExA((folder + fileName).c_str(), nullptr, flags);
}
