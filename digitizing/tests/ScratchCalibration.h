// The digitizing station's calibration sets of both table sides in a fresh file of the test's
// own: an empty file holds no set and the station says nothing about it.
#pragma once
#include <windows.h>
#include <string>

namespace dgttest {

inline const char* const CalibrateKey = "Software\\Ombrel\\Sarvel\\Calibrate";

// The file named for both sides; false when the registry refused.
inline bool UseScratchCalibration(const std::string& file)
{
    DeleteFileA(file.c_str());
    for (const char* side : {"Left", "Right"}) {
        HKEY key;
        const std::string path = std::string(CalibrateKey) + "\\" + side;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
            ERROR_SUCCESS)
            return false;
        const LONG set = RegSetValueExA(key, "CalibFile", 0, REG_SZ, reinterpret_cast<const BYTE*>(file.c_str()),
                                        DWORD(file.size() + 1));
        RegCloseKey(key);
        if (set != ERROR_SUCCESS)
            return false;
    }
    return true;
}

inline void DropScratchCalibration(const std::string& file)
{
    RegDeleteTreeA(HKEY_CURRENT_USER, CalibrateKey);
    DeleteFileA(file.c_str());
}

}  // namespace dgttest
