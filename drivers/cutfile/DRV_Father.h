// Base classes of the piece file drivers: the abstract piece reader and writer, and its binding
// to one file shared between processes under byte-range locks.
#pragma once

#include <cstdint>

#include "common/SvExport.h"
#include "common/CLS_BFile.h"

class CLS_String;
class CLS_FileName;
struct IOKUS;

// Two 32-bit values of the cutting width, kept by the driver library for its callers; the class
// offers only their assignment.
class DRIVERS_API DRV_Kerf {
public:
    int32_t first = 0;
    int32_t second = 0;
    DRV_Kerf& operator=(const DRV_Kerf& other)
    {
        first = other.first;
        second = other.second;
        return *this;
    }
};
static_assert(sizeof(DRV_Kerf) == 8, "DRV_Kerf holds two 32-bit values");
struct CLS_IOKUS;

class DRIVERS_API DRV_Father {
public:
    DRV_Father();
    explicit DRV_Father(const char* name);
    virtual ~DRV_Father();

    // A driver owns its name and file; a copy would free them twice.
    DRV_Father(const DRV_Father&) = delete;
    DRV_Father& operator=(const DRV_Father&) = delete;

    virtual void GetInfo(long& a, long& b) = 0;
    // Create the named file empty and open it for writing: 1 when it is open, 0 when not.
    virtual int Create(char* name) = 0;
    virtual int Create(CLS_String& name) = 0;
    virtual int Create(CLS_FileName* name) = 0;
    virtual int ExportCut(CLS_String& name) = 0;
    virtual int ImportCut(CLS_String& name) = 0;
    virtual IOKUS* ReadNextKus(char* name, char* size, char* width, char* fourth) = 0;
    virtual IOKUS* ReadKus(char* name, char* size, char* width, char* fourth, int cont) = 0;
    virtual IOKUS* ReadKus(long offset) = 0;
    virtual IOKUS* ReadPoints(IOKUS& piece) = 0;
    virtual IOKUS* ReadPoints(long offset) = 0;
    virtual CLS_IOKUS* ReadNextKusEx(char* name, char* size, char* width, char* fourth) = 0;
    virtual CLS_IOKUS* ReadKusEx(char* name, char* size, char* width, char* fourth, int cont) = 0;
    virtual CLS_IOKUS* ReadKusEx(long offset) = 0;
    virtual CLS_IOKUS* ReadPointsEx(CLS_IOKUS& piece) = 0;
    virtual CLS_IOKUS* ReadPointsEx(long offset) = 0;
    virtual long WriteKus(IOKUS& piece, int mode) = 0;

    int IsOK() const { return m_ok; }
    void SetTypeRead(char c) { m_readMode = c; }
    void SetUnit(float f) { m_unit = f; }

protected:
    // 1 when every wanted name (a) that is given equals the piece's (b), case-sensitively.
    static int CompNames(const char* a1, const char* a2, const char* a3, const char* a4,
                         const char* b1, const char* b2, const char* b3, const char* b4);
    // Splits a size-and-width label at blanks (src is tokenised in place) into size and width;
    // a missing token gives "-". Each output receives at most 34 characters and a terminator.
    static void MakeSWNames(char* src, char* size, char* width);
    // Replaces the driver's name by a heap copy of name; 0 when the copy cannot be made.
    int SetName(const char* name);

    char m_readMode;
    char* m_name;       // process heap, strlen + 2 bytes, zero-filled
    int32_t m_end;      // the last piece search met the job end or the file end
    int32_t m_ok;
    int32_t m_numPieces;
    float m_unit;
};

class DRIVERS_API DRV_FileFather : public CLS_BFile, public DRV_Father {
public:
    explicit DRV_FileFather(int write);
    DRV_FileFather(const char* name, int write);
    // A second driver on the file that other has open, through a duplicate of its handle.
    DRV_FileFather(DRV_FileFather& other, int write);
    ~DRV_FileFather() override;

    int IsWrite() const { return m_write; }

    // Locks length bytes from start (-1: to the end of the file). 1 when the lock is held, 0
    // when it could not be had (another process holds an overlapping lock).
    int Lock(long start, long length);
    int UnLock();
    // Read and write straight through the system, under a lock of the whole file unless the
    // caller holds one: the count transferred, -1 when the lock cannot be had, when the system
    // call fails or (Write) when the file may not be written.
    int Read(void* buffer, int n);
    int Write(const void* buffer, int n);

    int Create(char* name) override;
    int Create(CLS_String& name) override;
    int Create(CLS_FileName* name) override;

protected:
    // Runs one system transfer under the caller's lock, or under a whole-file lock of its own.
    template <typename Transfer>
    int Locked(Transfer transfer);
    // After every Write: a driver that keeps bytes of the file drops what was written over.
    virtual void AfterWrite() {}

    int32_t m_write;
    int32_t m_lockHeld;
    int32_t m_lockStart;
    int32_t m_lockLength;
};
