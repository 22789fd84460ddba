// Drive letters of a given type under Wine, for tests of code that treats network drives apart.
#pragma once

#include <windows.h>
#include <winioctl.h>

#include <cstring>
#include <string>
#include <vector>

namespace svtest {

// Wine's mount manager: defines letter as a drive of the given type on a Unix folder; a null
// folder removes the letter again.
inline bool DefineWineDrive(char letter, const char* unixPath, ULONG driveType = DRIVE_REMOTE)
{
    struct WineUnixDrive {
        ULONG size;
        ULONG type;
        ULONG fsType;
        DWORD serial;
        ULONGLONG unixDev;
        WCHAR letter;
        USHORT mountPointOffset;
        USHORT deviceOffset;
        USHORT labelOffset;
    };
    const DWORD defineUnixDrive =
        CTL_CODE(0x6D, 32, METHOD_BUFFERED, FILE_READ_ACCESS | FILE_WRITE_ACCESS);
    std::vector<char> block(sizeof(WineUnixDrive) + (unixPath ? std::strlen(unixPath) + 1 : 0));
    auto* d = reinterpret_cast<WineUnixDrive*>(block.data());
    d->size = ULONG(block.size());
    d->type = driveType;
    d->letter = WCHAR(letter);
    if (unixPath) {
        d->mountPointOffset = sizeof(WineUnixDrive);
        std::strcpy(block.data() + sizeof(WineUnixDrive), unixPath);
    }
    // The mount manager runs in Wine's device service, which the prefix starts beside the
    // program's own start: early in a program it may not be there yet. It is asked again for up
    // to 20 s.
    for (int attempt = 0;; ++attempt) {
        HANDLE mgr = CreateFileA("\\\\.\\MountPointManager", GENERIC_READ | GENERIC_WRITE,
            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        BOOL ok = FALSE;
        if (mgr != INVALID_HANDLE_VALUE) {
            DWORD got = 0;
            ok = DeviceIoControl(mgr, defineUnixDrive, block.data(), DWORD(block.size()), nullptr,
                0, &got, nullptr);
            CloseHandle(mgr);
        }
        if (ok)
            return true;
        if (attempt == 200)
            return false;
        Sleep(100);
    }
}

// The Unix path of a Windows path, empty when Wine cannot tell.
inline std::string WineUnixPath(const std::string& dosPath)
{
    typedef char*(CDECL * ToUnix)(LPCWSTR);
    auto toUnix = reinterpret_cast<ToUnix>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (!toUnix)
        return std::string();
    WCHAR wide[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, dosPath.c_str(), -1, wide, MAX_PATH);
    char* unix = toUnix(wide);
    if (!unix)
        return std::string();
    std::string out = unix;
    HeapFree(GetProcessHeap(), 0, unix);
    return out;
}

}  // namespace svtest
