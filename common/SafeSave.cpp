#include "SafeSave.h"
#include "ScopedWin.h"
#include <cstdint>

namespace sv {

namespace {

bool Fail(DWORD* error, DWORD code)
{
    if (error)
        *error = code ? code : ERROR_GEN_FAILURE;
    return false;
}

}  // namespace

bool SaveFileReplacing(const std::string& path, const void* data, size_t size, DWORD* error)
{
    if (path.empty())
        return Fail(error, ERROR_INVALID_NAME);
    if (size > 0x7fffffff)
        return Fail(error, ERROR_FILE_TOO_LARGE);
    const std::string temp = path + ".new";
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
