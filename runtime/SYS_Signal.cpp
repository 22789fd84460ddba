#include "runtime/CLS_FIFO.h"
#include "common/SvHeap.h"
#include <cstring>
#include <map>
#include <new>

// --- shared memory ---

SYS_MemShare::SYS_MemShare(const char* name, uint32_t size)
{
    m_name = SvHeapStrDup(name);
    // CreateFileMapping opens an existing mapping of the name; a smaller one cannot be mapped
    // at this size, so the view stays null rather than reaching past its end.
    m_mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, name);
    if (m_mapping) {
        m_view = MapViewOfFile(m_mapping, FILE_MAP_WRITE, 0, 0, size);
    }
}

SYS_MemShare::~SYS_MemShare()
{
    if (m_view)
        UnmapViewOfFile(m_view);
    if (m_mapping)
        CloseHandle(m_mapping);
    SvHeapFree(m_name);
}

// --- named event ---

SYS_Signal::SYS_Signal(const char* name)
{
    // Only the rights the object uses: set, reset and wait.
    m_event = OpenEventA(EVENT_MODIFY_STATE | SYNCHRONIZE, FALSE, name);
    if (!m_event)
        m_event = CreateEventA(nullptr, TRUE, TRUE, name);
}

SYS_Signal::~SYS_Signal()
{
    if (m_event)
        CloseHandle(m_event);
}

void SYS_Signal::Signalized()
{
    if (m_event)
        SetEvent(m_event);
}

void SYS_Signal::UnSignalized()
{
    if (m_event)
        ResetEvent(m_event);
}

bool SYS_Signal::IsSignalized(int32_t timeout)
{
    if (!m_event)
        return false;
    // A negative time would be an endless wait.
    DWORD ms = timeout > 0 ? DWORD(timeout) : 0;
    return WaitForSingleObject(m_event, ms) == WAIT_OBJECT_0;
}

// --- lock on an address ---

// One recursive lock per address, shared by every library of the process through this
// library's table. No kernel name: another process can neither hold nor forge it.
struct SYS_SynchroLock::Entry {
    CRITICAL_SECTION section;
    int users = 0;  // holders and waiters; the entry goes when the last one leaves
};

namespace {

SRWLOCK g_tableLock = SRWLOCK_INIT;

std::map<const void*, SYS_SynchroLock::Entry*>& Table()
{
    static auto* table = new std::map<const void*, SYS_SynchroLock::Entry*>();
    return *table;
}

}  // namespace

SYS_SynchroLock::SYS_SynchroLock(const void* address) : m_entry(nullptr)
{
    AcquireSRWLockExclusive(&g_tableLock);
    try {
        Entry*& slot = Table()[address];
        if (!slot) {
            slot = new Entry();
            InitializeCriticalSection(&slot->section);
        }
        m_entry = slot;
        ++m_entry->users;
    } catch (...) {
        ReleaseSRWLockExclusive(&g_tableLock);
        throw;
    }
    ReleaseSRWLockExclusive(&g_tableLock);
    EnterCriticalSection(&m_entry->section);
    // Remember the address for the release.
    m_address = address;
}

SYS_SynchroLock::~SYS_SynchroLock()
{
    LeaveCriticalSection(&m_entry->section);
    AcquireSRWLockExclusive(&g_tableLock);
    if (--m_entry->users == 0) {
        Table().erase(m_address);
        DeleteCriticalSection(&m_entry->section);
        delete m_entry;
    }
    ReleaseSRWLockExclusive(&g_tableLock);
}

// --- file existence ---

extern "C" int IsFileExist(const char* path)
{
    if (!path)
        return 0;
    if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES)
        return 1;
    // Only a file held by someone else exists without telling its attributes.
    DWORD error = GetLastError();
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ? 1 : 0;
}
