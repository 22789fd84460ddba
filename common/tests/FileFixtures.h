// Small file helpers for the file tests: whole-file reads and writes straight through Win32,
// and reproducible byte patterns.
#pragma once
#include <windows.h>
#include <gtest/gtest.h>
#include <string>

namespace filefix {

inline std::string ReadAll(const std::string& path)
{
    std::string out;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
        nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return "<missing>";
    char buf[65536];
    DWORD got;
    while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got)
        out.append(buf, got);
    CloseHandle(h);
    return out;
}

inline void WriteAll(const std::string& path, const std::string& data)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h) << path;
    DWORD put;
    ASSERT_TRUE(WriteFile(h, data.data(), DWORD(data.size()), &put, nullptr));
    CloseHandle(h);
}

inline std::string Pattern(size_t n, unsigned seed = 0)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = char((i * 7 + i / 251 + seed * 13) & 0xFF);
    return s;
}

}  // namespace filefix
