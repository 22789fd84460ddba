// Registry helpers for the station's option tests: the station's keys deleted before each case,
// values read back with their registry type and size.
#pragma once
#include <windows.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace regtest {

// Both keys are relative to HKEY_CURRENT_USER, the root that each helper below passes itself.
inline const char* const NestKey = "Software\\Ombrel\\Sarvel\\Nest";
inline const char* const CalibKey = "Software\\Ombrel\\Sarvel\\Calibrate";

// The results are ignored on purpose: a key that is not there fails to delete, and for the caller
// that is the wished state.
inline void DeleteStationKeys()
{
    RegDeleteTreeA(HKEY_CURRENT_USER, NestKey);
    RegDeleteTreeA(HKEY_CURRENT_USER, CalibKey);
}

// A null or empty sub gives the base key itself, without a trailing backslash.
inline std::string Path(const char* base, const char* sub)
{
    return sub && *sub ? std::string(base) + "\\" + sub : std::string(base);
}

inline bool KeyExists(const std::string& path)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

struct Value
{
    bool found = false;
    DWORD type = 0;
    std::vector<BYTE> data;
    // Checks the size, not the type; a stored 0xDEADBEEF cannot be told from a miss, so ask found
    // where that matters.
    DWORD Dword() const { return data.size() == 4 ? *reinterpret_cast<const DWORD*>(data.data()) : 0xDEADBEEF; }
    double Double() const { return data.size() == 8 ? *reinterpret_cast<const double*>(data.data()) : -12345.0; }
    std::string Text() const { return type == REG_SZ && !data.empty() ? std::string(reinterpret_cast<const char*>(data.data())) : ""; }
};

inline Value Read(const std::string& path, const char* name)
{
    Value v;
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return v;
    DWORD size = 0;
    // The first query, without a buffer, tells the size; the second fills the buffer made to it.
    if (RegQueryValueExA(key, name, nullptr, &v.type, nullptr, &size) == ERROR_SUCCESS) {
        v.data.resize(size);
        v.found = RegQueryValueExA(key, name, nullptr, &v.type, v.data.data(), &size) == ERROR_SUCCESS;
        v.data.resize(size);
    }
    RegCloseKey(key);
    return v;
}

inline void Write(const std::string& path, const char* name, DWORD type, const void* data, DWORD size)
{
    HKEY key;
    // ASSERT_EQ leaves just this function on a failure; the calling test goes on.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
}

inline void WriteText(const std::string& path, const char* name, const std::string& text)
{
    // The size of a REG_SZ value counts its closing null, hence the + 1.
    Write(path, name, REG_SZ, text.c_str(), DWORD(text.size() + 1));
}

class StationRegistry : public ::testing::Test {
protected:
    void SetUp() override { DeleteStationKeys(); }
    void TearDown() override { DeleteStationKeys(); }
};

}  // namespace regtest
