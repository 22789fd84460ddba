/*
 * Puts one read buffer and one write buffer, or a single block serving both, between callers and
 * the plain file calls of CLS_File. At any time the object is either reading or writing, as
 * FlagWriteMode says, and the position callers see is computed from the buffer state, not taken
 * from the system's file pointer. Switching from writing to reading sends the pending bytes out
 * first. Open may redirect the work to a local copy of a network file, and Close then puts a
 * changed copy back, so Close's result tells whether the data arrived.
 */
#include "common/CLS_BFile.h"
#include "common/SvHeap.h"
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Settings for the whole process, atomic because files on several threads may read them while
// SetCopyBackRetry changes them.
std::atomic<uint32_t> g_copyBackTries{5};
std::atomic<uint32_t> g_copyBackSleep{1000};

const uint32_t kDefaultSize = 4000;
const size_t kLineStep = 1000;

uint8_t* AllocBuffer(uint32_t size)
{
    return static_cast<uint8_t*>(SvHeapAlloc(size ? size : 1));
}


void Log(const char* what, const char* name, const char* detail)
{
    // Longer text is cut off by snprintf, which still ends it with a null.
    char text[3 * MAX_PATH];
    snprintf(text, sizeof text, "CLS_BFile: %s %s%s%s\n", what, name ? name : "",
        detail ? " " : "", detail ? detail : "");
    OutputDebugStringA(text);
}

}  // namespace

CLS_BFile::CLS_BFile() : CLS_File()
{
    InitMembers();
}

CLS_BFile::CLS_BFile(HANDLE h) : CLS_File(h)
{
    InitMembers();
    // Only Open allocates buffers, so a file built on an existing handle passes its calls straight
    // to CLS_File.
    m_flags = FlagUnbuffered;
}

CLS_BFile::CLS_BFile(const CLS_File& other) : CLS_File(other)
{
    InitMembers();
    m_flags = FlagUnbuffered;
}

CLS_BFile::CLS_BFile(const char* name, DWORD disposition, DWORD access, DWORD share, DWORD flags)
    : CLS_File()
{
    InitMembers();
    // The result is dropped here; IsOpen and GetError tell the caller how it went.
    Open(name, disposition, access, share, flags);
}

CLS_BFile::~CLS_BFile()
{
    // Asks CLS_File::IsOpen, because this class's IsOpen is also false for an open handle whose
    // buffers could not be allocated.
    if (CLS_File::IsOpen() && !m_owns) {
        // A handle we were only lent stays open; what we buffered still goes out.
        if (Buffered() && !WritePending())
            Log("pending bytes not written:", m_givenName, nullptr);
    } else if (CLS_File::IsOpen() || (m_flags & FlagWorkingCopy)) {
        // Noted before Close, which clears both marks.
        bool pending = m_writeDirty || (m_flags & FlagCopyBack);
        if (!Close() && pending)
            Log("closing failed, data may be lost:", m_givenName,
                (m_flags & FlagWorkingCopy) ? m_workingName : nullptr);
    }
    FreeBuffers();
    FreeNames();
    SvHeapFree(m_line);
}

void CLS_BFile::InitMembers()
{
    m_readBuffer = m_writeBuffer = nullptr;
    m_workingName = m_givenName = nullptr;
    m_guard.Reset();
    m_readValid = m_writeDirty = false;
    m_readCursor = m_readPosition = m_readFill = 0;
    m_writePending = m_writePosition = 0;
    m_readSize = m_writeSize = 0;
    for (int i = 0; i < 3; ++i) {
        m_size[i] = kDefaultSize;
        m_limit[i] = 0;
    }
    m_flags = 0;
    m_line = nullptr;
}

void CLS_BFile::FreeBuffers()
{
    // In single-buffer mode both pointers name the same block, which must be freed once.
    if (m_writeBuffer != m_readBuffer)
        SvHeapFree(m_writeBuffer);
    SvHeapFree(m_readBuffer);
    m_readBuffer = m_writeBuffer = nullptr;
}

void CLS_BFile::FreeNames()
{
    // Without a working copy both names share one string, so it too is freed once.
    if (m_workingName != m_givenName)
        SvHeapFree(m_workingName);
    SvHeapFree(m_givenName);
    m_workingName = m_givenName = nullptr;
}

// On failure the old pointer stays. A string already held in it is not freed, so callers clear the
// name first.
bool CLS_BFile::StoreName(char*& to, const char* name)
{
    char* copy = SvHeapStrNDup(name);
    if (!copy)
        return false;
    to = copy;
    return true;
}

int CLS_BFile::SetOption(uint32_t value, uint32_t bits)
{
    // Only all three mode bits together are refused. With two of them the later test below wins:
    // unbuffered plus single buffer ends as single buffer.
    const uint32_t modes = FlagSingleBuffer | FlagUnbuffered | OptNormal;
    if ((bits & modes) == modes)
        return -1;
    if (CLS_File::IsOpen())
        return -2;
    // One value serves every size and limit bit in the call, so different values need separate
    // calls.
    if (bits & OptSize1)
        m_size[0] = value;
    if (bits & OptSize2)
        m_size[1] = value;
    if (bits & OptSize3)
        m_size[2] = value;
    if (bits & OptLimit1)
        m_limit[0] = int32_t(value);
    if (bits & OptLimit2)
        m_limit[1] = int32_t(value);
    if (bits & OptLimit3)
        m_limit[2] = int32_t(value);
    if (bits & FlagUnbuffered)
        m_flags = (m_flags | FlagUnbuffered) & ~FlagSingleBuffer;
    if (bits & FlagSingleBuffer)
        m_flags = (m_flags | FlagSingleBuffer) & ~FlagUnbuffered;
    if (bits & OptNormal)
        m_flags &= ~(FlagSingleBuffer | FlagUnbuffered);
    if (bits & FlagWorkingCopies)
        m_flags ^= FlagWorkingCopies;
    return 0;
}

// For "C:\dir\a.txt" the result is "C:\"; for "\\srv\vol\a.txt" it is "\\srv\vol\". A relative
// name, or a share without a backslash after it, gives an empty string, and Open then makes no
// working copy. The caller's buffer must hold MAX_PATH characters.
char* CLS_BFile::GetRoot(const char* name, char* out)
{
    out[0] = 0;
    if (!name || !name[0])
        return out;
    if (name[1] == ':') {
        out[0] = name[0];
        out[1] = ':';
        out[2] = '\\';
        out[3] = 0;
    } else if (name[0] == '\\' && name[1] == '\\') {
        const char* server = strchr(name + 2, '\\');
        const char* share = server && server[1] ? strchr(server + 1, '\\') : nullptr;
        if (share && share - name + 1 < MAX_PATH) {
            size_t n = size_t(share - name) + 1;
            memcpy(out, name, n);
            out[n] = 0;
        }
    }
    return out;
}

void CLS_BFile::MakeWorkingCopy(DWORD share)
{
    // Hold the network file against writers first, so the copy is not changed under us and
    // nobody else writes the file until the copy has gone back.
    m_guard.Reset(CreateFileA(m_givenName, GENERIC_READ, share & FILE_SHARE_READ, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    // A file that does not exist yet cannot be held, so it is opened directly without a working
    // copy.
    if (!m_guard)
        return;
    char folder[MAX_PATH], temp[MAX_PATH];
    DWORD n = GetTempPathA(sizeof folder, folder);
    if (n && n < sizeof folder && GetTempFileNameA(folder, "Drv", 0, temp)) {
        // GetTempFileNameA has already created the empty file, so the copy must be allowed to
        // overwrite it; if the copy or the name fails, that file is deleted again.
        if (CopyFileA(m_givenName, temp, FALSE) && StoreName(m_workingName, temp)) {
            m_flags |= FlagWorkingCopy;
            return;
        }
        DeleteFileA(temp);
    }
    m_guard.Reset();
}

// Throws the local copy away without writing it back. The working name is pointed at the given
// name again, so that FreeNames does not free it twice.
void CLS_BFile::DropWorkingCopy()
{
    m_guard.Reset();
    if ((m_flags & FlagWorkingCopy) && m_workingName && m_workingName != m_givenName) {
        DeleteFileA(m_workingName);
        SvHeapFree(m_workingName);
        m_workingName = m_givenName;
    }
    m_flags &= ~(FlagWorkingCopy | FlagCopyBack);
}

int CLS_BFile::Open(const char* name, DWORD disposition, DWORD access, DWORD share, DWORD flags)
{
    if (CLS_File::IsOpen())
        return 0;
    m_readValid = m_writeDirty = false;
    // On the second open made by Create, the names and state bits of the first one are kept.
    if (!(m_flags & FlagReopen)) {
        DropWorkingCopy();
        m_flags &= ~(FlagCreated | FlagCopyBack | FlagWorkingCopy | FlagWriteMode);
        FreeNames();
        if (!name || !StoreName(m_givenName, name))
            return 0;
        char root[MAX_PATH];
        if ((m_flags & FlagWorkingCopies) && GetRoot(name, root)[0] &&
            GetDriveTypeA(root) == DRIVE_REMOTE)
            MakeWorkingCopy(share);
        if (!(m_flags & FlagWorkingCopy))
            m_workingName = m_givenName;
        // Emptying the file is itself a change: the copy has to go back even if nothing is written
        // to it.
        if (disposition == CREATE_ALWAYS) {
            m_flags |= FlagCreated;
            if (m_flags & FlagWorkingCopy)
                m_flags |= FlagCopyBack;
        }
    }
    if (!CLS_File::Open(m_workingName, disposition, access, share, flags)) {
        if (!(m_flags & FlagReopen))
            DropWorkingCopy();
        return 0;
    }

    // Buffer size by the file's length; lengths compare as signed values.
    int32_t length = int32_t(CLS_File::GetLength());
    // The limits start at 0, so by default an ordinary length fails all three tests and gets 2 *
    // 4000 = 8000 bytes. A length of 2 GB or more turns negative as int32_t and takes the first
    // size, 4000.
    uint64_t size = length < m_limit[0] ? m_size[0]
        : length < m_limit[1]           ? m_size[1]
        : length < m_limit[2]           ? m_size[2]
                                        : uint64_t(m_size[2]) * 2;
    FreeBuffers();
    // A size beyond INT32_MAX would not fit the signed counters; it becomes 0, no buffer is
    // allocated and Open returns -1.
    m_readSize = m_writeSize = size <= uint64_t(INT32_MAX) ? uint32_t(size) : 0;
    ResetBuffers(0);
    m_flags &= ~FlagWriteMode;
    if (Buffered()) {
        if (m_readSize)
            m_readBuffer = AllocBuffer(m_readSize);
        if (m_flags & FlagSingleBuffer)
            m_writeBuffer = m_readBuffer;
        else if (m_readBuffer)
            m_writeBuffer = AllocBuffer(m_writeSize);
        if (!m_readBuffer || !m_writeBuffer)
            return -1;
    }
    return 1;
}

int CLS_BFile::Close()
{
    if (!CLS_File::IsOpen()) {
        DropWorkingCopy();
        return 0;
    }
    bool flushed = true;
    // Has to come before the handle closes, as the pending bytes exist only in memory.
    if (Buffered() && m_writeDirty)
        flushed = WritePending();
    int result = CLS_File::Close();
    if (!flushed)
        result = 0;
    m_writeDirty = false;
    m_writePending = 0;
    // The guard shares neither writing nor deletion, so CopyBack could not replace the network
    // file while it is held.
    m_guard.Reset();
    if (m_flags & FlagWorkingCopy) {
        bool keep = false;
        if (m_flags & FlagCopyBack) {
            // After a failed flush the local copy is incomplete, so CopyBack is not even tried and
            // the network file keeps its old content.
            if (!flushed || !CopyBack()) {
                // The local copy holds the only full state of the changes: keep it.
                Log("working copy not written back:", m_givenName, m_workingName);
                keep = true;
                result = 0;
            }
        }
        if (!keep)
            DeleteFileA(m_workingName);
        if (m_workingName != m_givenName)
            SvHeapFree(m_workingName);
        m_workingName = m_givenName;
        m_flags &= ~(FlagWorkingCopy | FlagCopyBack);
    }
    return result;
}

bool CLS_BFile::CopyBack()
{
    // Written beside the network file first and then put in its place, so a failure half-way
    // leaves the network file as it was.
    char folder[MAX_PATH];
    CLS_FileName(m_givenName).GetPath(folder, sizeof folder);
    // A name without a folder part means the current folder.
    if (!folder[0])
        strcpy(folder, ".");
    uint32_t tries = g_copyBackTries.load();
    // With the default settings there are five tries and four sleeps, so a lasting failure holds
    // the caller for at least 4 s.
    for (uint32_t attempt = 1; attempt <= tries; ++attempt) {
        if (attempt > 1)
            Sleep(g_copyBackSleep.load());
        char beside[MAX_PATH];
        if (!GetTempFileNameA(folder, "Drv", 0, beside))
            continue;
        // The temporary file is in the same folder as the target, so the move is a rename within
        // one volume and not a second copy.
        if (CopyFileA(m_workingName, beside, FALSE) &&
            MoveFileExA(beside, m_givenName, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        m_error = GetLastError();
        DeleteFileA(beside);
    }
    return false;
}

int CLS_BFile::Create(const char* name)
{
    // Open refuses an object that is already open, so an earlier file is closed first.
    Close();
    int result = Open(name, CREATE_ALWAYS, GENERIC_READ | GENERIC_WRITE,
        FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_ATTRIBUTE_NORMAL);
    if (result != 1)
        return result;
    // A working copy is already empty and open for reading and writing; it goes back at
    // Close. A direct file is opened once more as an existing file.
    if (!(m_flags & FlagWorkingCopy)) {
        // Close leaves this bit alone, so the next Open keeps the stored name. The bit is cleared
        // again right after, whatever that Open returned.
        m_flags |= FlagReopen;
        Close();
        result = Open(name, OPEN_EXISTING, GENERIC_READ | GENERIC_WRITE,
            FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_ATTRIBUTE_NORMAL);
        m_flags &= ~(FlagReopen | FlagCreated);
        if (result != 1)
            return result;
    }
    SeekToBegin();
    return 1;
}

// Forgets both buffers without writing anything; callers that still need pending bytes run
// WritePending first.
void CLS_BFile::ResetBuffers(int32_t position)
{
    m_readValid = false;
    m_writeDirty = false;
    m_readCursor = 0;
    m_readFill = 0;
    m_readPosition = position;
    m_writePending = 0;
    m_writePosition = position;
}

// The position the caller sees. With a buffer read from 8000 and 120 bytes of it consumed this is
// 8120, although the system's pointer already stands at the end of the buffer.
int32_t CLS_BFile::Logical() const
{
    if (m_flags & FlagWriteMode)
        return m_writePosition + m_writePending;
    return m_readPosition + m_readCursor;
}

bool CLS_BFile::WriteAt(int32_t position, const void* data, int32_t count)
{
    // 0xFFFFFFFF can also be a genuine low half of a position, so it counts as a failure only
    // together with an error code.
    if (CLS_File::Seek(position, FILE_BEGIN) == INVALID_SET_FILE_POINTER && m_error)
        return false;
    int32_t put = CLS_File::Write(data, uint32_t(count));
    if (put != count) {
        // A short write comes with no system error of its own, so one is supplied here.
        if (put >= 0)
            m_error = ERROR_WRITE_FAULT;
        return false;
    }
    return true;
}

bool CLS_BFile::WritePending()
{
    if (!m_writeDirty || m_writePending == 0) {
        m_writeDirty = false;
        return true;
    }
    // On failure the position, count and dirty mark stay as they are, so a later call can try the
    // same bytes again.
    if (!WriteAt(m_writePosition, m_writeBuffer, m_writePending))
        return false;
    m_writePosition += m_writePending;
    m_writePending = 0;
    m_writeDirty = false;
    return true;
}

int32_t CLS_BFile::Read(void* buffer, int32_t count)
{
    if (!Buffered())
        return CLS_File::Read(buffer, uint32_t(count < 0 ? 0 : count));
    if (count <= 0)
        return 0;
    if (!m_readBuffer)
        return CLS_File::Read(buffer, uint32_t(count));
    if (m_flags & FlagWriteMode) {
        // Reading after writing: the written bytes go out first, then reading goes on from
        // the position the writing reached.
        if (!WritePending())
            return -1;
        // Worked out while the mode bit is still set; once it is cleared, Logical would use the
        // read fields.
        int32_t at = Logical();
        m_flags &= ~FlagWriteMode;
        ResetBuffers(at);
    }
    uint8_t* out = static_cast<uint8_t*>(buffer);
    int32_t done = 0;
    while (done < count) {
        if (m_readValid && m_readCursor < m_readFill) {
            int32_t take = m_readFill - m_readCursor;
            if (take > count - done)
                take = count - done;
            memcpy(out + done, m_readBuffer + m_readCursor, size_t(take));
            m_readCursor += take;
            done += take;
            continue;
        }
        // The buffer is used up: the next one starts where it ended.
        if (m_readValid) {
            m_readPosition += m_readFill;
            m_readCursor = 0;
            m_readValid = false;
        }
        // The system's pointer is set before each physical read, because writes, Flush or a seek
        // within the buffer may have left it elsewhere.
        if (CLS_File::Seek(m_readPosition + m_readCursor, FILE_BEGIN) ==
                INVALID_SET_FILE_POINTER && m_error)
            return done ? done : -1;
        // With an 8000-byte buffer, a request of 20,000 first takes what is buffered, say 500
        // bytes, and reads the other 19,500 straight into the caller's memory. A request of 10,000
        // goes through the buffer.
        if (count >= int32_t(2 * m_readSize) && count - done >= int32_t(m_readSize)) {
            // Large requests bypass the buffer.
            int32_t got = CLS_File::Read(out + done, uint32_t(count - done));
            if (got < 0)
                return done ? done : -1;
            m_readPosition += m_readCursor + got;
            m_readCursor = 0;
            done += got;
            break;
        }
        m_readPosition += m_readCursor;
        m_readCursor = 0;
        int32_t got = CLS_File::Read(m_readBuffer, m_readSize);
        if (got < 0)
            return done ? done : -1;
        if (got == 0)
            break;  // end of the file; the next read looks again
        m_readFill = got;
        m_readValid = true;
    }
    return done;
}

int32_t CLS_BFile::Write(const void* buffer, int32_t count)
{
    if (!Buffered())
        return CLS_File::Write(buffer, uint32_t(count < 0 ? 0 : count));
    if (count < 0)
        return -1;
    // Marked before anything is written, so even a write that fails later counts as a change.
    if (m_flags & FlagWorkingCopy)
        m_flags |= FlagCopyBack;
    if (!m_writeBuffer)
        return CLS_File::Write(buffer, uint32_t(count));
    if (!(m_flags & FlagWriteMode)) {
        // Writing after reading: the read buffer no longer matches the file where the
        // writing lands, so it is dropped; writing starts at the position reached.
        ResetBuffers(Logical());
        m_flags |= FlagWriteMode;
    }
    const uint8_t* in = static_cast<const uint8_t*>(buffer);
    int32_t size = int32_t(m_writeSize);
    // Data as large as the buffer gains nothing from it. The pending bytes lie before this data in
    // the file and go out first.
    if (count >= size) {
        if (!WritePending() || !WriteAt(m_writePosition, in, count))
            return -1;
        m_writePosition += count;
        return count;
    }
    // The test is strict: a buffer that becomes exactly full is written at once below, so fewer
    // than size bytes are ever pending.
    if (m_writePending + count < size) {
        memcpy(m_writeBuffer + m_writePending, in, size_t(count));
        m_writePending += count;
        m_writeDirty = true;
        return count;
    }
    // The buffer fills up: it goes out whole, the rest starts the next one.
    int32_t first = size - m_writePending;
    memcpy(m_writeBuffer + m_writePending, in, size_t(first));
    if (!WriteAt(m_writePosition, m_writeBuffer, size))
        return -1;  // the earlier pending bytes are still there, this call's are not
    m_writePosition += size;
    m_writePending = count - first;
    memcpy(m_writeBuffer, in + first, size_t(m_writePending));
    m_writeDirty = m_writePending > 0;
    return count;
}

int CLS_BFile::Flush()
{
    if (!Buffered())
        return CLS_File::Flush();
    if (!WritePending())
        return 0;
    int result = CLS_File::Flush();
    // Puts the system's pointer where the caller believes it is; after reading it stands at the
    // end of the buffered bytes, further on.
    CLS_File::Seek(Logical(), FILE_BEGIN);
    return result;
}

int32_t CLS_BFile::Seek(int32_t offset, uint32_t origin)
{
    if (!Buffered() || !m_readBuffer)
        return int32_t(CLS_File::Seek(offset, origin));
    if (origin > FILE_END) {
        m_error = ERROR_INVALID_PARAMETER;
        return -1;
    }
    // Pending bytes go out before any move, as they may lengthen the file and so shift the end
    // that FILE_END counts from.
    if (m_flags & FlagWriteMode) {
        if (!WritePending())
            return -1;
    }
    // -1 marks the end of the file as origin; only the system knows that place, so this case is
    // handed to it.
    int64_t base = origin == FILE_BEGIN ? 0 : origin == FILE_CURRENT ? Logical() : -1;
    if (base < 0) {
        uint32_t end = CLS_File::Seek(offset, FILE_END);
        if (end == INVALID_SET_FILE_POINTER && m_error)
            return -1;
        m_flags &= ~FlagWriteMode;
        ResetBuffers(int32_t(end));
        return int32_t(end);
    }
    // Added in 64 bits, so 2,000,000,000 plus 500,000,000 is refused by the range test and does
    // not wrap.
    int64_t target = base + offset;
    if (target < 0 || target > INT32_MAX) {
        m_error = ERROR_NEGATIVE_SEEK;
        return -1;
    }
    m_error = 0;
    if (m_flags & FlagWriteMode) {
        m_flags &= ~FlagWriteMode;
        ResetBuffers(int32_t(target));
        return int32_t(target);
    }
    // Stepping back or forward within the buffered bytes costs no system call.
    if (m_readValid && target >= m_readPosition && target <= int64_t(m_readPosition) + m_readFill) {
        m_readCursor = int32_t(target - m_readPosition);
        return int32_t(target);
    }
    ResetBuffers(int32_t(target));
    return int32_t(target);
}

int32_t CLS_BFile::SeekToBegin()
{
    return SeekToEdge(FILE_BEGIN);
}

int32_t CLS_BFile::SeekToEnd()
{
    return SeekToEdge(FILE_END);
}

int32_t CLS_BFile::SeekToEdge(uint32_t origin)
{
    if (Buffered()) {
        WritePending();
        m_flags &= ~FlagWriteMode;
    }
    uint32_t pos = CLS_File::Seek(0, origin);
    if (pos == INVALID_SET_FILE_POINTER && m_error)
        return -1;
    // The buffer is dropped even when it covers the new position, so the next Read fetches from
    // the file again.
    if (Buffered())
        ResetBuffers(int32_t(pos));
    return int32_t(pos);
}

int32_t CLS_BFile::GetPosition()
{
    if (!Buffered())
        return int32_t(CLS_File::GetPosition());
    return Logical();
}

bool CLS_BFile::IsOpen() const
{
    if (!CLS_File::IsOpen())
        return false;
    if (!Buffered())
        return true;
    // An open handle alone is not enough: without both buffers the file counts as not open, and
    // GetError reports the lack of memory.
    return m_readBuffer && m_writeBuffer;
}

uint32_t CLS_BFile::GetError() const
{
    if (CLS_File::IsOpen() && Buffered() && (!m_readBuffer || !m_writeBuffer))
        return ERROR_NOT_ENOUGH_MEMORY;
    return CLS_File::GetError();
}

char* CLS_BFile::ReadLine()
{
    // The line handed out by the previous call becomes invalid here.
    SvHeapFree(m_line);
    size_t capacity = kLineStep;
    m_line = static_cast<char*>(SvHeapAlloc(capacity));
    if (!m_line)
        return nullptr;
    size_t length = 0;
    bool ended = false;
    unsigned char c;
    for (;;) {
        // A read error ends the line just as the end of the file does; what was gathered so far is
        // still returned.
        if (Read(&c, 1) != 1) {
            ended = true;
            break;
        }
        if (c == '\r' || c == '\n') {
            if (length > 0)
                break;
            continue;  // empty lines are skipped
        }
        // Grows while one byte is still free: at length 999 of 1000 the block becomes 2000, so the
        // closing null always has room.
        if (length + 1 >= capacity) {
            void* grown = SvHeapRealloc(m_line, capacity + kLineStep);
            if (!grown)
                return nullptr;
            m_line = static_cast<char*>(grown);
            capacity += kLineStep;
        }
        m_line[length++] = char(c);
    }
    if (length == 0)
        return nullptr;
    if (!ended) {
        // Drop the rest of the line break; the first byte of the next line is read again.
        for (;;) {
            if (Read(&c, 1) != 1)
                break;
            if (c != '\r' && c != '\n') {
                // That byte was just taken from the read buffer, so in buffered mode stepping back
                // only moves the cursor.
                Seek(-1, FILE_CURRENT);
                break;
            }
        }
    }
    m_line[length] = 0;
    // Gives back the unused room: a line of 12 characters keeps 22 bytes. If shrinking fails, the
    // larger block remains valid and is returned.
    void* shrunk = SvHeapRealloc(m_line, length + 10);
    if (shrunk)
        m_line = static_cast<char*>(shrunk);
    return m_line;
}

void CLS_BFile::SetCopyBackRetry(uint32_t tries, uint32_t sleepMs)
{
    // At least one try, since with zero the loop in CopyBack would not run and every write-back
    // would fail.
    g_copyBackTries = tries ? tries : 1;
    g_copyBackSleep = sleepMs;
}
