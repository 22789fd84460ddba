// Test helper: holds a byte-range lock on a file from a process of its own.
// LockHolder <file> <offset> <length> <locked-event> <release-event>
// Locks the range, signals the first event, waits for the second (at most a minute), unlocks.
#include <windows.h>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 6)
        return 2;
    HANDLE file = CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE,
        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 3;
    DWORD offset = DWORD(strtoul(argv[2], nullptr, 10));
    DWORD length = DWORD(strtoul(argv[3], nullptr, 10));
    HANDLE locked = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[4]);
    HANDLE release = OpenEventA(SYNCHRONIZE, FALSE, argv[5]);
    if (!locked || !release || !LockFile(file, offset, 0, length, 0))
        return 4;
    SetEvent(locked);
    DWORD waited = WaitForSingleObject(release, 60000);
    UnlockFile(file, offset, 0, length, 0);
    CloseHandle(file);
    return waited == WAIT_OBJECT_0 ? 0 : 5;
}
