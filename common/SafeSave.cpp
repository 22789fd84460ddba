#include "SafeSave.h"
#include "ScopedWin.h"
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace sv {

namespace {

bool Fail(DWORD* error, DWORD code)
{
    if (error)
        *error = code ? code : ERROR_GEN_FAILURE;
    return false;
}

// "<base>.~1a2b.new" gives 0x1a2b; 0 when the name is not of that form.
DWORD OwnerOf(const std::string& name, const std::string& base)
{
    if (name.size() <= base.size() + 6 || name.compare(name.size() - 4, 4, ".new") != 0)
        return 0;
    const std::string digits = name.substr(base.size() + 2, name.size() - base.size() - 6);
    if (digits.empty() || digits.size() > 8 || digits.find_first_not_of("0123456789abcdef") != std::string::npos)
        return 0;
    return DWORD(std::strtoul(digits.c_str(), nullptr, 16));
}

bool Running(DWORD pid)
{
    ScopedHandle p(OpenProcess(SYNCHRONIZE, FALSE, pid));
    if (!p)
        return GetLastError() == ERROR_ACCESS_DENIED;  // there, but not ours to look at
    return WaitForSingleObject(p.Get(), 0) == WAIT_TIMEOUT;
}

}  // namespace

std::string SaveTempName(const std::string& path)
{
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".~%lx.new", static_cast<unsigned long>(GetCurrentProcessId()));
    return path + suffix;
}

void RemoveSaveLeftovers(const std::string& path)
{
    DeleteFileA((path + ".new").c_str());
    const size_t slash = path.find_last_of("\\/");
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string base = path.substr(folder.size());
    WIN32_FIND_DATAA fd;
    ScopedFind find(FindFirstFileA((path + ".~*.new").c_str(), &fd));
    if (!find)
        return;
    do {
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        const DWORD owner = OwnerOf(fd.cFileName, base);
        if (owner && owner != GetCurrentProcessId() && !Running(owner))
            DeleteFileA((folder + fd.cFileName).c_str());
    } while (FindNextFileA(find.Get(), &fd));
}

bool SaveFileReplacing(const std::string& path, const void* data, size_t size, DWORD* error)
{
    if (path.empty())
        return Fail(error, ERROR_INVALID_NAME);
    if (size > 0x7fffffff)
        return Fail(error, ERROR_FILE_TOO_LARGE);
    RemoveSaveLeftovers(path);
    const std::string temp = SaveTempName(path);
    {
        ScopedHandle f(CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_ARCHIVE, nullptr));
        if (!f)
            return Fail(error, GetLastError());
        DWORD written = 0;
        if ((size && !WriteFile(f.Get(), data, DWORD(size), &written, nullptr)) || written != size ||
            !FlushFileBuffers(f.Get())) {
            DWORD code = GetLastError();
            f.Reset();
            DeleteFileA(temp.c_str());
            return Fail(error, code);
        }
    }
    if (!MoveFileExA(temp.c_str(), path.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DWORD code = GetLastError();
        DeleteFileA(temp.c_str());
        return Fail(error, code);
    }
    if (error)
        *error = 0;
    return true;
}

bool LoadWholeFile(const std::string& path, std::string& out, size_t maxSize, DWORD* error)
{
    out.clear();
    ScopedHandle f(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f)
        return Fail(error, GetLastError());
    LARGE_INTEGER size;
    if (!GetFileSizeEx(f.Get(), &size))
        return Fail(error, GetLastError());
    if (size.QuadPart < 0 || uint64_t(size.QuadPart) > maxSize)
        return Fail(error, ERROR_FILE_TOO_LARGE);
    out.resize(size_t(size.QuadPart));
    DWORD got = 0;
    if (!out.empty() && (!ReadFile(f.Get(), &out[0], DWORD(out.size()), &got, nullptr) ||
                         got != out.size())) {
        out.clear();
        return Fail(error, GetLastError());
    }
    if (error)
        *error = 0;
    return true;
}

}  // namespace sv
