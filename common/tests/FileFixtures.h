// Small file helpers for the file tests: whole-file reads and writes straight through Win32,
// and reproducible byte patterns.
#pragma once
#include <windows.h>
#include "common/tests/support/SvTestSupport.h"
#include <gtest/gtest.h>
#include <string>

namespace filefix {

// The file's bytes, or "<missing>" when there is no such file.
inline std::string ReadAll(const std::string& path)
{
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        return "<missing>";
    return svtest::ReadFileBytes(path);
}

inline void WriteAll(const std::string& path, const std::string& data)
{
    ASSERT_TRUE(svtest::WriteFileBytes(path, data)) << path;
}

inline std::string Pattern(size_t n, unsigned seed = 0)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = char((i * 7 + i / 251 + seed * 13) & 0xFF);
    return s;
}

}  // namespace filefix
