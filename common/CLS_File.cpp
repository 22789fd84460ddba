/*
 * Splits path names into their parts and wraps a Windows file handle for reading, writing, locking
 * and status. The path getters parse the name afresh through PathParts and copy the piece they
 * want with CopyPart. CLS_File methods report success by their return value and, for operations on
 * an open object, leave the Windows error code in m_error. File times pass through CLS_Time in
 * both directions, so they are kept to whole seconds. The lock retry settings are shared by the
 * CLS_File objects.
 */
#include "common/CLS_File.h"
#include <atomic>
#include <cstring>

namespace {

// Atomic because one thread may change the settings while another waits in LockRange.
std::atomic<uint32_t> g_lockTries{11};
std::atomic<uint32_t> g_lockSleep{1000};

// Copies at most size - 1 characters and terminates the result, so "report" in a buffer of 4
// becomes "rep". A count of 0 gives empty text, which is how the getters say that a part is
// absent. The buffer must not overlap the source.
char* CopyPart(char* out, size_t size, const char* from, size_t count)
{
    if (!out || !size)
        return out;
    if (count >= size)
        count = size - 1;
    memcpy(out, from, count);
    out[count] = 0;
    return out;
}

// The parts a path splits into, found as the rules of CLS_FileName state them.
struct PathParts {
    // Points into the caller's string, as the other pointers do, so a PathParts is usable only
    // while that string stays unchanged. It must be declared before length, whose initializer
    // reads it.
    const char* text;
    size_t length;
    const char* lastSlash;  // last backslash, or null
    const char* colon;      // first colon, or null
    const char* lastDot;    // last dot after the last backslash, or null

    explicit PathParts(const char* t) : text(t ? t : ""), length(strlen(text))
    {
        lastSlash = strrchr(text, '\\');
        colon = strchr(text, ':');
        // Searching after the last backslash keeps a dot in a directory name, as in "a.b\c", from
        // being taken for an extension.
        lastDot = strrchr(lastSlash ? lastSlash + 1 : text, '.');
    }
    // A colon at the very start has nothing before it and names no drive.
    bool HasDrive() const { return colon && colon > text; }
};

// The handle's information and a directory entry carry the same fields under the same names.
template <class Info>
void FillStatus(CLS_FileStatus& status, const Info& info)
{
    // A file time outside the range of CLS_Time becomes an invalid time, which SetStatus later
    // leaves untouched.
    status.ctime = CLS_Time(&info.ftCreationTime);
    status.mtime = CLS_Time(&info.ftLastWriteTime);
    status.atime = CLS_Time(&info.ftLastAccessTime);
    status.sizeHigh = info.nFileSizeHigh;
    status.sizeLow = info.nFileSizeLow;
    status.attributes = info.dwFileAttributes;
}

}  // namespace

// ---- CLS_FileName ----

char* CLS_FileName::GetPath(char* out, size_t size) const
{
    PathParts p(c_str());
    // Keeps the drive and the closing backslash: "C:\a\b.txt" gives "C:\a\".
    return CopyPart(out, size, p.text, p.lastSlash ? size_t(p.lastSlash - p.text) + 1 : 0);
}

char* CLS_FileName::GetDir(char* out, size_t size) const
{
    PathParts p(c_str());
    if (!p.lastSlash)
        return CopyPart(out, size, p.text, 0);
    // With a drive the closing backslash is kept, "C:\a\b.txt" giving "\a\"; without one it is
    // dropped, "a\b.txt" giving "a".
    if (p.HasDrive()) {
        const char* from = p.colon + 1;
        // A colon after the last backslash, as in "a\b:c", leaves no directory between the two,
        // and the length below must not go negative.
        if (from > p.lastSlash)
            return CopyPart(out, size, p.text, 0);
        return CopyPart(out, size, from, size_t(p.lastSlash - from) + 1);
    }
    return CopyPart(out, size, p.text, size_t(p.lastSlash - p.text));
}

char* CLS_FileName::GetDrive(char* out, size_t size) const
{
    PathParts p(c_str());
    return CopyPart(out, size, p.text, p.HasDrive() ? size_t(p.colon - p.text) : 0);
}

char* CLS_FileName::GetName(char* out, size_t size) const
{
    PathParts p(c_str());
    const char* end = p.text + p.length;
    if (p.lastSlash) {
        const char* from = p.lastSlash + 1;
        // Cuts at the last dot, so "a\b.tar.gz" gives "b.tar".
        return CopyPart(out, size, from, size_t((p.lastDot ? p.lastDot : end) - from));
    }
    if (p.HasDrive()) {
        const char* from = p.colon + 1;
        bool dot = p.lastDot && p.lastDot > p.text;
        if (dot && p.lastDot < from)  // the dot stands before the colon: no extension
            dot = false;
        return CopyPart(out, size, from, size_t((dot ? p.lastDot : end) - from));
    }
    if (!p.lastDot)
        return CopyPart(out, size, p.text, p.length);
    // A leading dot is skipped rather than treated as the start of an extension: ".profile" gives
    // "profile".
    if (p.lastDot == p.text)
        return CopyPart(out, size, p.text + 1, p.length - 1);
    return CopyPart(out, size, p.text, size_t(p.lastDot - p.text));
}

char* CLS_FileName::GetExt(char* out, size_t size) const
{
    PathParts p(c_str());
    if (!p.lastDot)
        return CopyPart(out, size, p.text, 0);
    return CopyPart(out, size, p.lastDot + 1, size_t(p.text + p.length - p.lastDot - 1));
}

char* CLS_FileName::GetDotExt(char* out, size_t size) const
{
    PathParts p(c_str());
    // A path whose last dot is its first character counts as having no extension here.
    if (!p.lastDot || p.lastDot == p.text)
        return CopyPart(out, size, p.text, 0);
    return CopyPart(out, size, p.lastDot, size_t(p.text + p.length - p.lastDot));
}

char* CLS_FileName::GetNameExt(char* out, size_t size) const
{
    char name[256], ext[256];
    GetName(name, sizeof name);
    if (!name[0])
        return CopyPart(out, size, "", 0);
    GetExt(ext, sizeof ext);
    // Room for two parts of up to 255 characters, the dot and the terminator.
    char whole[sizeof name + sizeof ext + 1];
    size_t n = strlen(name);
    memcpy(whole, name, n);
    whole[n] = '.';
    strcpy(whole + n + 1, ext);
    return CopyPart(out, size, whole, strlen(whole));
}

// ---- CLS_File ----

CLS_File::CLS_File() : m_handle(INVALID_HANDLE_VALUE), m_owns(0), m_reserved(0), m_error(0) {}

// Wraps a handle that belongs to the caller: the destructor leaves it open, though an explicit
// Close does close it.
CLS_File::CLS_File(HANDLE h) : m_handle(h), m_owns(0), m_reserved(0), m_error(0) {}

// The copy gets its own duplicate handle and closes it itself. Both handles refer to the same open
// file, so they share one file position. If duplication fails, the copy holds no handle and
// m_error says why.
CLS_File::CLS_File(const CLS_File& other)
    : m_handle(INVALID_HANDLE_VALUE), m_owns(1), m_reserved(0), m_error(0)
{
    HANDLE dup = INVALID_HANDLE_VALUE;
    if (other.IsOpen()) {
        HANDLE self = GetCurrentProcess();
        if (DuplicateHandle(self, other.m_handle, self, &dup, 0, FALSE, DUPLICATE_SAME_ACCESS))
            m_handle = dup;
        else
            m_error = GetLastError();
    }
}

CLS_File::CLS_File(const char* name, DWORD disposition, DWORD access, DWORD share, DWORD flags)
    : m_handle(INVALID_HANDLE_VALUE), m_owns(1), m_reserved(0), m_error(0)
{
    // The result is not returned here; callers have to look at IsOpen.
    Open(name, disposition, access, share, flags);
}

CLS_File::~CLS_File()
{
    if (IsOpen() && m_owns)
        CloseHandle(m_handle);
}

int CLS_File::Open(const char* name, DWORD disposition, DWORD access, DWORD share, DWORD flags)
{
    // Opening over a held handle would lose it, so Close must come first.
    if (IsOpen())
        return 0;
    m_error = 0;
    m_handle = CreateFileA(name, access, share, nullptr, disposition, flags, nullptr);
    if (m_handle == INVALID_HANDLE_VALUE) {
        m_error = GetLastError();
        return 0;
    }
    // The handle was made here, so it is ours to close.
    m_owns = 1;
    return 1;
}

int CLS_File::Close()
{
    m_error = 0;
    int result = 1;
    if (IsOpen() && !CloseHandle(m_handle)) {
        m_error = GetLastError();
        result = 0;
    }
    // Reset even when closing failed, so that the destructor does not try the same handle again.
    m_handle = INVALID_HANDLE_VALUE;
    return result;
}

uint32_t CLS_File::GetPosition()
{
    return SetFilePointer(m_handle, 0, nullptr, FILE_CURRENT);
}

uint32_t CLS_File::GetLength()
{
    return GetFileSize(m_handle, nullptr);
}

uint32_t CLS_File::Seek(int32_t offset, uint32_t origin)
{
    // A successful move leaves the last error alone, so it is cleared first and read only
    // when the result says the move may have failed.
    m_error = 0;
    SetLastError(0);
    DWORD pos = SetFilePointer(m_handle, offset, nullptr, origin);
    // 0xFFFFFFFF can also be a real position; the last error is then still the 0 set above, and
    // m_error stays 0. Callers must therefore check both, as SetLength does.
    if (pos == INVALID_SET_FILE_POINTER)
        m_error = GetLastError();
    return pos;
}

int CLS_File::SetLength(int32_t length)
{
    m_error = 0;
    if (length < 0) {
        m_error = ERROR_INVALID_PARAMETER;
        return -1;
    }
    uint32_t position = GetPosition();
    // Extending goes through the end-of-file mark as well: the system fills with zeros.
    if (Seek(length, FILE_BEGIN) == INVALID_SET_FILE_POINTER && m_error)
        return -1;
    if (!SetEndOfFile(m_handle)) {
        // Saved first, because the Seek that restores the position clears m_error.
        uint32_t err = GetLastError();
        Seek(int32_t(position), FILE_BEGIN);
        m_error = err;
        return -1;
    }
    // The old position is restored only if it still lies inside the file. From position 100, a
    // length of 500 returns to 100, while a length of 40 leaves the position at the new end, 40.
    if (uint32_t(length) > position)
        Seek(int32_t(position), FILE_BEGIN);
    return 1;
}

int32_t CLS_File::Read(void* buffer, uint32_t count)
{
    m_error = 0;
    DWORD got = 0;
    if (!ReadFile(m_handle, buffer, count, &got, nullptr)) {
        m_error = GetLastError();
        return -1;
    }
    // 0 means end of file, distinct from -1 for a failure. The count is returned signed, so
    // requests should stay below 2 GB.
    return int32_t(got);
}

int32_t CLS_File::Write(const void* buffer, uint32_t count)
{
    m_error = 0;
    DWORD put = 0;
    if (!WriteFile(m_handle, buffer, count, &put, nullptr)) {
        m_error = GetLastError();
        return -1;
    }
    return int32_t(put);
}

int CLS_File::Flush()
{
    if (!FlushFileBuffers(m_handle)) {
        m_error = GetLastError();
        return 0;
    }
    return 1;
}

int CLS_File::LockRange(uint32_t offset, uint32_t length)
{
    m_error = 0;
    // Read once, so a change of the settings applies from the next call on.
    uint32_t tries = g_lockTries.load();
    uint32_t sleepMs = g_lockSleep.load();
    for (uint32_t attempt = 1;; ++attempt) {
        if (LockFile(m_handle, offset, 0, length, 0))
            return 1;
        DWORD err = GetLastError();
        // Only a range held by someone else is worth waiting for; other errors end the attempt at
        // once.
        if (err != ERROR_LOCK_VIOLATION) {
            m_error = err;
            return 0;
        }
        // The pause also follows the last failed attempt: with 11 tries and 1000 ms, the call
        // gives up after about 11 seconds.
        Sleep(sleepMs);
        if (attempt >= tries) {
            m_error = LockTimeoutError;
            return 0;
        }
    }
}

int CLS_File::UnlockRange(uint32_t offset, uint32_t length)
{
    m_error = 0;
    // Windows releases a range only if offset and length match those it was locked with.
    if (!UnlockFile(m_handle, offset, 0, length, 0)) {
        m_error = GetLastError();
        return 0;
    }
    return 1;
}

int CLS_File::GetStatus(CLS_FileStatus& status)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(m_handle, &info)) {
        m_error = GetLastError();
        return 0;
    }
    FillStatus(status, info);
    // The handle information carries no names, so these are emptied; fullName is left as it was.
    status.name[0] = 0;
    status.shortName[0] = 0;
    return 1;
}

int CLS_File::GetStatus(const char* name, CLS_FileStatus& status)
{
    DWORD n = GetFullPathNameA(name, sizeof status.fullName, status.fullName, nullptr);
    // A result as large as the buffer or larger is the size needed, not a finished path.
    if (n == 0 || n >= sizeof status.fullName) {
        status.fullName[0] = 0;
        return 0;
    }
    WIN32_FIND_DATAA found;
    // Reads the directory entry without opening the file, so it also works while another process
    // holds the file exclusively.
    HANDLE find = FindFirstFileA(status.fullName, &found);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    FindClose(find);
    FillStatus(status, found);
    CopyPart(status.name, sizeof status.name, found.cFileName, strlen(found.cFileName));
    CopyPart(status.shortName, sizeof status.shortName, found.cAlternateFileName,
        strlen(found.cAlternateFileName));
    return 1;
}

// Applies times, length and attributes in that order, and a failure midway leaves the earlier
// steps in place. The length is applied too, so sizeLow must hold the wanted size: 0 empties the
// file.
int CLS_File::SetStatus(const char* name, const CLS_FileStatus& status)
{
    DWORD attributes = GetFileAttributesA(name);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY))
        return 0;
    // An invalid time leaves that time of the file as it is.
    FILETIME c, a, m;
    const FILETIME* pc = status.ctime.ToFileTime(&c) ? &c : nullptr;
    const FILETIME* pa = status.atime.ToFileTime(&a) ? &a : nullptr;
    const FILETIME* pm = status.mtime.ToFileTime(&m) ? &m : nullptr;
    CLS_File file(name, OPEN_EXISTING, GENERIC_READ | GENERIC_WRITE, 0, 0);
    if (!file.IsOpen())
        return 0;
    if (!SetFileTime(file.m_handle, pc, pa, pm))
        return 0;
    // A sizeLow of 0x80000000 or more turns negative in the cast, and SetLength refuses it.
    if (file.SetLength(int32_t(status.sizeLow)) != 1)
        return 0;
    // The times are set again: cutting or extending the file counts as a write.
    SetFileTime(file.m_handle, pc, pa, pm);
    file.Close();
    // Attributes come last, because a read-only mark set earlier would make the open for writing
    // fail.
    return SetFileAttributesA(name, status.attributes) ? 1 : 0;
}

int CLS_File::Remove(const char* name)
{
    // Failure is the negated Windows error, so a missing file gives -2.
    return DeleteFileA(name) ? 1 : -int(GetLastError());
}

int CLS_File::Rename(const char* from, const char* to)
{
    // An existing target is not replaced; the call then returns -183.
    return MoveFileA(from, to) ? 1 : -int(GetLastError());
}

void CLS_File::SetLockRetry(uint32_t tries, uint32_t sleepMs)
{
    // Zero is raised to 1, so GetLockTries matches the single attempt that LockRange makes in any
    // case.
    g_lockTries = tries ? tries : 1;
    g_lockSleep = sleepMs;
}

uint32_t CLS_File::GetLockTries()
{
    return g_lockTries.load();
}

uint32_t CLS_File::GetLockSleep()
{
    return g_lockSleep.load();
}
