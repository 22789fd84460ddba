// Buffered file access for the file drivers and the order manager's files: buffers sized by
// the file's length, a line reader, and a local working copy of a file on a network drive.
#pragma once
#include "common/CLS_File.h"
#include "common/ScopedWin.h"

class CLS_API CLS_BFile : public CLS_File {
public:
    // Mode and state bits (SetOption takes the mode bits 2, 4, 8 and 16).
    enum : uint32_t {
        FlagWriteMode = 0x1,
        FlagWorkingCopies = 0x2,
        FlagSingleBuffer = 0x4,
        FlagUnbuffered = 0x8,
        FlagCreated = 0x800,
        FlagReopen = 0x1000,
        FlagCopyBack = 0x2000,
        FlagWorkingCopy = 0x4000,
    };
    // SetOption bits that choose buffer sizes and the file-length limits between them.
    enum : uint32_t {
        OptNormal = 0x10,
        OptSize1 = 0x20,
        OptSize2 = 0x40,
        OptSize3 = 0x80,
        OptLimit1 = 0x100,
        OptLimit2 = 0x200,
        OptLimit3 = 0x400,
    };

    CLS_BFile();
    explicit CLS_BFile(HANDLE h);
    explicit CLS_BFile(const CLS_File& other);
    CLS_BFile(const char* name, DWORD disposition, DWORD access, DWORD share, DWORD flags);
    // A buffered file owns heap blocks and perhaps a working copy: it is never copied.
    CLS_BFile(const CLS_BFile&) = delete;
    CLS_BFile& operator=(const CLS_BFile&) = delete;
    // Closes the file; a failed close (pending bytes or a working copy that could not be
    // written back) is logged. Callers that care call Close themselves.
    ~CLS_BFile();

    void InitMembers();
    // 0; -1 for contradictory mode bits; -2 when the file is open (nothing changes).
    int SetOption(uint32_t value, uint32_t bits);
    // 1 when open; 0 when the file cannot be opened (or is open already); -1 when a buffer
    // cannot be allocated (the handle is then open, IsOpen false and GetError 8).
    int Open(const char* name, DWORD disposition, DWORD access, DWORD share, DWORD flags);
    // Writes pending bytes, closes, and writes a changed working copy back over the network
    // file. 0 when anything of that failed; a working copy that could not go back is kept.
    int Close();
    // Creates the file anew (empty), open for reading and writing at position 0. 1 on success.
    int Create(const char* name);

    // Bytes delivered (fewer only at the end of the file); 0 at the end; -1 on a system error.
    int32_t Read(void* buffer, int32_t count);
    // count, or -1 when a system write or move failed (the buffered bytes are kept).
    int32_t Write(const void* buffer, int32_t count);
    // The next non-empty line without its line break, owned by this object until the next
    // call; null at the end of the file or when memory runs out.
    char* ReadLine();
    // The new position, or -1 when the move fails (the position is unchanged).
    int32_t Seek(int32_t offset, uint32_t origin);
    int32_t SeekToBegin();
    int32_t SeekToEnd();
    int Flush();
    int32_t GetPosition();
    uint32_t GetLength() { return CLS_File::GetLength(); }
    int SetLength(int32_t length) { return CLS_File::SetLength(length); }
    bool IsOpen() const;
    uint32_t GetError() const;

    // The root GetDriveTypeA needs for a name: "C:\", "\\server\share\", or empty.
    static char* GetRoot(const char* name, char* out);

    // Tries of writing a working copy back and the sleep between them (5 and 1000 ms).
    static void SetCopyBackRetry(uint32_t tries, uint32_t sleepMs);

private:
    bool Buffered() const { return !(m_flags & FlagUnbuffered); }
    void FreeBuffers();
    void FreeNames();
    bool StoreName(char*& to, const char* name);
    void MakeWorkingCopy(DWORD share);
    void DropWorkingCopy();
    bool CopyBack();
    bool WriteAt(int32_t position, const void* data, int32_t count);
    bool WritePending();
    void ResetBuffers(int32_t position);
    int32_t SeekToEdge(uint32_t origin);
    int32_t Logical() const;

    uint8_t* m_readBuffer;
    uint8_t* m_writeBuffer;
    char* m_workingName;
    char* m_givenName;
    // While a working copy is in use the network file stays open here, sharing reading
    // only, so no other station writes it in the meantime.
    sv::ScopedHandle m_guard;  // keeps others from writing the original while we work on a copy
    bool m_readValid;
    bool m_writeDirty;
    int32_t m_readCursor;
    int32_t m_readPosition;
    int32_t m_readFill;
    int32_t m_writePending;
    int32_t m_writePosition;
    uint32_t m_readSize;
    uint32_t m_writeSize;
    uint32_t m_size[3];
    int32_t m_limit[3];
    uint32_t m_flags;
    char* m_line;
};
