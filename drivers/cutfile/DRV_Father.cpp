// Driver base classes.
#include "drivers/cutfile/DRV_Father.h"
#include "common/SvHeap.h"

#include <windows.h>

#include <cstring>

#include "common/CLS_File.h"
#include "common/CLS_String.h"

namespace {


// The callers' name texts hold 35 bytes.
const size_t kSWNameMax = 34;

void CopyToken(char* out, const char* token)
{
    if (!out)
        return;
    if (!token || !*token)
        token = "-";
    size_t n = strnlen(token, kSWNameMax);
    std::memcpy(out, token, n);
    out[n] = '\0';
}

char* NextToken(char*& p)
{
    while (*p == ' ')
        ++p;
    if (!*p)
        return nullptr;
    char* token = p;
    while (*p && *p != ' ')
        ++p;
    if (*p)
        *p++ = '\0';
    return token;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// DRV_Father

DRV_Father::DRV_Father()
    : m_readMode(1), m_name(nullptr), m_end(0), m_ok(0), m_numPieces(0), m_unit(0.0f)
{
}

DRV_Father::DRV_Father(const char* name)
    : m_readMode(1), m_name(name ? SvHeapStrNDup(name) : nullptr), m_end(0), m_ok(0), m_numPieces(-1),
      m_unit(0.0f)
{
}

DRV_Father::~DRV_Father()
{
    SvHeapRelease(m_name);
}

int DRV_Father::SetName(const char* name)
{
    char* copy = SvHeapStrNDup(name);
    if (!copy)
        return 0;
    SvHeapRelease(m_name);
    m_name = copy;
    return 1;
}

int DRV_Father::CompNames(const char* a1, const char* a2, const char* a3, const char* a4,
                          const char* b1, const char* b2, const char* b3, const char* b4)
{
    const char* wanted[4] = {a1, a2, a3, a4};
    const char* have[4] = {b1, b2, b3, b4};
    for (int i = 0; i < 4; ++i) {
        if (!wanted[i])
            continue;
        if (!have[i] || std::strcmp(wanted[i], have[i]) != 0)
            return 0;
    }
    return 1;
}

void DRV_Father::MakeSWNames(char* src, char* size, char* width)
{
    char* p = src;
    char* first = p ? NextToken(p) : nullptr;
    char* second = first ? NextToken(p) : nullptr;
    CopyToken(size, first);
    CopyToken(width, second);
}

// ---------------------------------------------------------------------------------------------
// DRV_FileFather

DRV_FileFather::DRV_FileFather(int write)
    : CLS_BFile(), DRV_Father(), m_write(write), m_lockHeld(0), m_lockStart(0), m_lockLength(0)
{
}

DRV_FileFather::DRV_FileFather(const char* name, int write)
    : CLS_BFile(), DRV_Father(name), m_write(write), m_lockHeld(0), m_lockStart(0),
      m_lockLength(0)
{
    // Reads and writes of the drivers go straight to the system (Read, Write); buffers would only
    // hold a stale view of a file that another process may change between two locks.
    SetOption(20000, 8);
    if (name)
        Open(name, OPEN_EXISTING, write ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
             FILE_SHARE_READ | FILE_SHARE_WRITE, 0);
}

DRV_FileFather::DRV_FileFather(DRV_FileFather& other, int write)
    : CLS_BFile(static_cast<const CLS_File&>(other)), DRV_Father(other.m_name), m_write(write),
      m_lockHeld(0), m_lockStart(0), m_lockLength(0)
{
}

DRV_FileFather::~DRV_FileFather()
{
    UnLock();
    Close();
}

int DRV_FileFather::Lock(long start, long length)
{
    if (m_lockHeld)
        UnLock();
    if (start < 0)
        return 0;
    if (length == -1)
        length = static_cast<long>(CLS_File::GetLength()) - start;
    // An empty range locks nothing; the whole-file lock of an empty file still has to keep the
    // other writers out, so it takes the first byte (locks may reach past the end of a file).
    if (length <= 0)
        length = 1;
    if (!LockRange(static_cast<uint32_t>(start), static_cast<uint32_t>(length)))
        return 0;
    m_lockHeld = 1;
    m_lockStart = start;
    m_lockLength = length;
    return 1;
}

int DRV_FileFather::UnLock()
{
    if (m_lockHeld && CLS_File::IsOpen())
        UnlockRange(static_cast<uint32_t>(m_lockStart), static_cast<uint32_t>(m_lockLength));
    m_lockHeld = 0;
    m_lockStart = 0;
    m_lockLength = 0;
    return 1;
}

template <typename Transfer>
int DRV_FileFather::Locked(Transfer transfer)
{
    if (m_lockHeld)
        return transfer();
    if (!Lock(0, -1))
        return -1;
    int n = transfer();
    UnLock();
    return n;
}

int DRV_FileFather::Read(void* buffer, int n)
{
    if (n < 0)
        return -1;
    return Locked([&] { return CLS_File::Read(buffer, static_cast<uint32_t>(n)); });
}

int DRV_FileFather::Write(const void* buffer, int n)
{
    if (!m_write || n < 0)
        return -1;
    const int written = Locked([&] { return CLS_File::Write(buffer, static_cast<uint32_t>(n)); });
    AfterWrite();
    return written;
}

int DRV_FileFather::Create(char* name)
{
    UnLock();
    Close();
    SetOption(20000, 8);
    if (name && !SetName(name))
        return 0;
    m_lockHeld = 0;
    if (!m_name)
        return 0;
    const DWORD access = GENERIC_READ | GENERIC_WRITE;
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    // Opening with create-always empties an existing file; the file is then used opened as an
    // existing one, as every other driver opens its file.
    if (Open(m_name, CREATE_ALWAYS, access, share, FILE_ATTRIBUTE_NORMAL) != 1)
        return 0;
    Close();
    if (Open(m_name, OPEN_EXISTING, access, share, FILE_ATTRIBUTE_NORMAL) != 1)
        return 0;
    SeekToBegin();
    m_write = 1;
    return 1;
}

int DRV_FileFather::Create(CLS_String& name)
{
    return Create(const_cast<char*>(name.c_str()));
}

int DRV_FileFather::Create(CLS_FileName* name)
{
    return Create(name ? const_cast<char*>(name->c_str()) : nullptr);
}
