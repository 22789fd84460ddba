// File names cut into their parts, and a thin owner of one Win32 file handle with byte-range
// locks that wait for other processes.
#pragma once
#include "common/SvExport.h"
#include "common/CLS_Date.h"
#include "common/CLS_String.h"
#include <windows.h>
#include <cstddef>
#include <cstdint>

// Whether something stands at a path. Only "not found", "too many open files" and "access
// denied" count as absent; any other failure to look (sharing, a busy share) counts as there.
inline bool PathIsTaken(const char* path)
{
    if (!path)
        return false;
    if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES)
        return true;
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_TOO_MANY_OPEN_FILES:
    case ERROR_ACCESS_DENIED:
        return false;
    default:
        return true;
    }
}

// A path held as a string. Each part is written into the caller's buffer, which is also
// returned; `size` is that buffer's size and the part is cut to fit.
class CLS_API CLS_FileName : public CLS_String {
public:
    CLS_FileName() {}
    CLS_FileName(const char* path) : CLS_String(path) {}
    CLS_FileName(const CLS_FileName& other) : CLS_String(other) {}
    CLS_FileName& operator=(const CLS_FileName& other)
    {
        CLS_String::operator=(other);
        return *this;
    }
    virtual ~CLS_FileName() {}

    // Up to and including the last backslash.
    char* GetPath(char* out, size_t size = MAX_PATH) const;
    // With a drive: from after the colon up to and including the last backslash; without one:
    // the text before the last backslash.
    char* GetDir(char* out, size_t size = MAX_PATH) const;
    char* GetDrive(char* out, size_t size = MAX_PATH) const;
    char* GetName(char* out, size_t size = MAX_PATH) const;
    // Name, a dot and the extension (a name without extension ends in a dot).
    char* GetNameExt(char* out, size_t size = MAX_PATH) const;
    char* GetExt(char* out, size_t size = MAX_PATH) const;
    char* GetDotExt(char* out, size_t size = MAX_PATH) const;
};

// What GetStatus reports of a file and SetStatus puts back. Kept in memory only.
struct CLS_FileStatus {
    CLS_Time ctime{0u};
    CLS_Time mtime{0u};
    CLS_Time atime{0u};
    uint32_t sizeHigh = 0;
    uint32_t sizeLow = 0;
    uint32_t attributes = 0;
    char fullName[260] = {};
    char name[260] = {};
    char shortName[14] = {};
};

class CLS_API CLS_File {
public:
    // Error stored when a range stays locked by someone else through every try.
    static constexpr uint32_t LockTimeoutError = 1053;

    CLS_File();
    explicit CLS_File(HANDLE h);
    // Duplicates the other's handle; this object owns the duplicate.
    CLS_File(const CLS_File& other);
    CLS_File& operator=(const CLS_File&) = delete;
    CLS_File(const char* name, DWORD disposition, DWORD access, DWORD share, DWORD flags);
    ~CLS_File();

    // 0 when already open or when CreateFileA fails (its error is kept); the object then owns
    // the handle it opened.
    int Open(const char* name, DWORD disposition, DWORD access, DWORD share, DWORD flags);
    int Close();
    HANDLE GetHandle() const { return m_handle; }
    int SetHandle(HANDLE h)
    {
        m_handle = h;
        return 1;
    }
    bool IsOpen() const { return m_handle != INVALID_HANDLE_VALUE; }
    uint32_t GetError() const { return m_error; }

    uint32_t GetPosition();
    uint32_t GetLength();
    // The new position; 0xFFFFFFFF with the error kept when the move fails.
    uint32_t Seek(int32_t offset, uint32_t origin);
    uint32_t SeekToBegin() { return Seek(0, FILE_BEGIN); }
    uint32_t SeekToEnd() { return Seek(0, FILE_END); }
    // Cuts or extends (with zero bytes); the position is kept when it lies within the new
    // length. 1, or -1 with the error kept.
    int SetLength(int32_t length);
    int32_t Read(void* buffer, uint32_t count);
    int32_t Write(const void* buffer, uint32_t count);
    int Flush();
    // Waits while another process holds the range: retried as SetLockRetry says, then 0 with
    // LockTimeoutError. Any other failure ends at once with its error.
    int LockRange(uint32_t offset, uint32_t length);
    int UnlockRange(uint32_t offset, uint32_t length);

    int GetStatus(CLS_FileStatus& status);
    static int GetStatus(const char* name, CLS_FileStatus& status);
    static int SetStatus(const char* name, const CLS_FileStatus& status);
    // 1, or the negated system error code.
    static int Remove(const char* name);
    static int Rename(const char* from, const char* to);

    // Tries of LockRange and the sleep after each refused try (11 and 1000 ms).
    static void SetLockRetry(uint32_t tries, uint32_t sleepMs);
    static uint32_t GetLockTries();
    static uint32_t GetLockSleep();

protected:
    HANDLE m_handle;
    uint32_t m_owns;
    uint32_t m_reserved;
    uint32_t m_error;
};
