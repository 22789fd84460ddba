// dBASE tables: header and field checks, records, appends under a lock, journalled rewrites
// and packing into a replacing file.
#include "materialdb/DbEngine.h"

#include "materialdb/DbBytes.h"
#include "common/KeyHash.h"
#include "common/SafeSave.h"

#include <intrin.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <atomic>
#include <mutex>

using namespace dbbytes;

namespace {

constexpr uint32_t kHeaderSize = 32;
constexpr uint32_t kDescriptorSize = 32;
constexpr uint32_t kBacklinkSize = 263;
constexpr uint32_t kMaxFields = 255;
constexpr uint32_t kMaxHeader = kHeaderSize + kDescriptorSize * kMaxFields + 1 + kBacklinkSize;
constexpr uint32_t kCacheBytes = 64 * 1024;
// A record away from the cached ones (a keyed look-up, a walk in key order) fills only this
// much: a full refill cost more than the look-up itself. Reading on from the cache fills it all.
constexpr uint32_t kNearBytes = 1024;
// A scan reads on in the block of records read with its last check of the table for at most
// this long: each record the next of the one read before, without a check of its own.
constexpr ULONGLONG kScanFreshMs = 10;
// How long a check of the file's size and name stands for the read of the record a look-up found,
// in processor cycles: at most 100 microseconds on a processor of 1 GHz or more. The cycle counter
// costs a few nanoseconds where the performance counter costs a tenth of the check; a counter
// seen going back (another core) is taken as the window passed. The check shared so took the
// keyed look-up (bench dbengine) from 4.5 x std::lower_bound to 3.1-4.2 x.
constexpr uint64_t kSharedCheckCycles = 100000;

uint64_t CyclesNow()
{
    return __rdtsc();
}
// The lock byte lies far past any record, so locking never blocks a reader of the data.
constexpr DWORD kLockOffset = 0x7FFFFFF0;
// Beside it, the byte every station holding the table keeps a shared lock of: a pack or a
// re-creation needs it alone. A byte-range lock is a lock of the file itself, which every
// machine sharing the folder sees (a file opened without sharing is seen only by the stations
// of the same machine).
constexpr DWORD kHoldOffset = 0x7FFFFFE0;
// The index file is written whole before the ring of the last changes (kLogSlots) would hold
// no longer every change since its last writing: at this many changes or appends.
constexpr uint32_t kIndexLag = 224;
// A journal holds one record's rewrite: "SVJ1" (as earlier stations write it) the new bytes
// alone; "SVJ2" also the table's change counter and the record's bytes as the writer found them,
// so that a later open or commit can tell whether the record is still as the writer left it.
constexpr uint32_t kJournalMagic = 0x314A5653;   // "SVJ1"
constexpr uint32_t kJournalMagic2 = 0x324A5653;  // "SVJ2"
// Every change to the table other than an append adds 1 to this counter in the header (bytes
// the format keeps for multi-user use), so that other stations know to read it again.
constexpr uint32_t kChangesOffset = 16;
// Beside it, in the same reserved bytes: the record that change touched, and the counter's
// value it belongs to (a writer that does not name its record, or a rewrite, leaves them
// belonging to another value). A station one change behind reads that record alone.
constexpr uint32_t kChangedRecOffset = 20;
constexpr uint32_t kChangedForOffset = 24;
constexpr uint32_t kChangeInfoEnd = 28;
// The stamp of the table's last change counted by this build, a number drawn anew at every such
// change, in the bytes the format leaves reserved around them (12-13 low half, 30-31 high half;
// earlier builds leave both as they are). The ring of the last changes keeps each change's
// stamp and the one before it, so a station tells that the ring beside the table is this
// table's: a ring of another table (one of a copy restored beside it) does not lead from the
// stamp this station last saw to the one the header shows now.
constexpr uint32_t kStampLowOffset = 12;
constexpr uint32_t kStampHighOffset = 30;
constexpr uint32_t kHeadRead = 32;  // the header's bytes a station reads to learn what changed

uint32_t HeadStamp(const char* head)
{
    return Get16(head + kStampLowOffset) | (Get16(head + kStampHighOffset) << 16);
}

void PutStamp(char* head, uint32_t stamp)
{
    Put16(head + kStampLowOffset, stamp & 0xFFFF);
    Put16(head + kStampHighOffset, stamp >> 16);
}

// A stamp no other change is likely to draw: never 0 (what a table of the earlier build holds).
uint32_t NewStamp(uint32_t changes)
{
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    static std::atomic<uint32_t> drawn{0};
    uint64_t z = uint64_t(t.QuadPart) ^ (uint64_t(GetCurrentProcessId()) << 40) ^ (uint64_t(changes) << 20) ^
                 (uint64_t(++drawn) * 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    const uint32_t stamp = uint32_t(z ^ (z >> 32));
    return stamp ? stamp : 1;
}

// Beside the table, a ring of the last kLogSlots changes counted, each with the record as that
// change left it ("SVC1", the counter's value, the record's number, its length, its bytes, a
// checksum), in the slot of its counter value. A station that many changes behind or fewer
// takes them from there in one read, each record's keys anew; further behind, or when a slot
// does not hold the change its counter names (a writer that keeps no ring, a rewrite of the
// whole table), it builds its tags anew from the table.
constexpr uint32_t kLogMagic = 0x31435653;  // "SVC1"
constexpr uint32_t kLogSlots = 256;
// A slot: the magic at its start, then these; the sum of all before it in its last four bytes.
constexpr uint32_t kSlotCounter = 4;
constexpr uint32_t kSlotRecord = 8;   // the record's number
constexpr uint32_t kSlotLength = 12;  // the record's length
constexpr uint32_t kSlotBytes = 16;   // the record's bytes
constexpr uint32_t kSlotOverhead = kSlotBytes + 4;
// Behind the slots, a pair of stamps a slot: the change's stamp before, and its own.
constexpr uint32_t kStampPair = 8;
// The tables this process has open, by file: a rewrite that replaces the file lets go of
// this process's other handles of it for the moment and gives them the new file afterwards.
std::mutex g_openMutex;
std::multimap<std::string, CLS_DbTable*>& OpenTables()
{
    static std::multimap<std::string, CLS_DbTable*> open;
    return open;
}

std::string FileKey(const std::string& path)
{
    char full[MAX_PATH * 2];
    const DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    std::string k = n > 0 && n < sizeof full ? std::string(full) : path;
    for (char& c : k)
        c = c == '/' ? '\\' : DbUpperChar(c);
    return k;
}

bool IsVisualFoxPro(uint8_t version)
{
    return version == 0x30 || version == 0x31 || version == 0x32;
}

bool KnownVersion(uint8_t version)
{
    switch (version) {
    case 0x03: case 0x83: case 0x04: case 0x8B: case 0xF5: case 0xFB:
    case 0x30: case 0x31: case 0x32:
        return true;
    default:
        return false;
    }
}

// Widths the format allows for a type; 0 for an unknown type.
bool WidthAllowed(char type, int width, int decimals)
{
    switch (type) {
    case 'C':
        return width >= 1 && width <= 65535;
    case 'N':
    case 'F':
        return width >= 1 && width <= 20 && decimals >= 0 && decimals <= 15 &&
               (decimals == 0 || decimals <= width - 2);
    case 'D': case 'L': case 'M': case 'I': case 'B': case 'G': case 'T': case 'Y':
    case '0': case 'V': case 'Q': case 'W': case '@': case '+': case 'O':
        return width >= 1 && width <= 255;
    default:
        return false;
    }
}

uint32_t Checksum(const char* data, size_t size)
{
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < size; ++i)
        h = sv::HashStep<uint32_t>(h, uint8_t(data[i]));
    return h;
}

// The sum of a ring slot, four runs of eight bytes side by side (a station far behind checks
// many slots), then the bytes past the last whole 32 one at a time. This is the sum before those
// last bytes.
uint64_t SlotRuns(const char* data, size_t size)
{
    uint64_t h0 = 14695981039346656037ull, h1 = 1099511628211ull, h2 = 0x9E3779B97F4A7C15ull,
             h3 = 0xC2B2AE3D27D4EB4Full;
    auto step = [](uint64_t& h, const char* p) {
        uint64_t w;
        memcpy(&w, p, 8);
        h = sv::HashStep(h, w);
        h ^= h >> 29;
    };
    for (size_t i = 0; i + 32 <= size; i += 32) {
        step(h0, data + i);
        step(h1, data + i + 8);
        step(h2, data + i + 16);
        step(h3, data + i + 24);
    }
    return h0 ^ (h1 * 31) ^ (h2 * 1031) ^ (h3 * 65537);
}

uint32_t SlotSum(const char* data, size_t size)
{
    uint64_t all = SlotRuns(data, size);
    for (size_t i = size / 32 * 32; i < size; ++i)
        all = sv::HashStep<uint64_t>(all, uint8_t(data[i]));
    return uint32_t(all ^ (all >> 32));
}

// The sums of `n` slots `stride` bytes apart, each as SlotSum of its first `size` bytes. The
// bytes past the last whole 32 go into each sum one at a time, a multiply waiting for the one
// before: those of four slots are taken side by side.
void SlotSums(const char* data, size_t stride, size_t size, size_t n, uint32_t* out)
{
    const size_t tail = size / 32 * 32;
    size_t s = 0;
    for (; s + 4 <= n; s += 4) {
        const char* p = data + s * stride;
        uint64_t a0 = SlotRuns(p, size), a1 = SlotRuns(p + stride, size), a2 = SlotRuns(p + 2 * stride, size),
                 a3 = SlotRuns(p + 3 * stride, size);
        for (size_t i = tail; i < size; ++i) {
            a0 = sv::HashStep<uint64_t>(a0, uint8_t(p[i]));
            a1 = sv::HashStep<uint64_t>(a1, uint8_t(p[stride + i]));
            a2 = sv::HashStep<uint64_t>(a2, uint8_t(p[2 * stride + i]));
            a3 = sv::HashStep<uint64_t>(a3, uint8_t(p[3 * stride + i]));
        }
        out[s] = uint32_t(a0 ^ (a0 >> 32));
        out[s + 1] = uint32_t(a1 ^ (a1 >> 32));
        out[s + 2] = uint32_t(a2 ^ (a2 >> 32));
        out[s + 3] = uint32_t(a3 ^ (a3 >> 32));
    }
    for (; s < n; ++s)
        out[s] = SlotSum(data + s * stride, size);
}

}  // namespace

char DbUpperChar(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

void DbUpper(char* text, size_t length)
{
    for (size_t i = 0; i < length && text[i]; ++i)
        text[i] = DbUpperChar(text[i]);
}

int DbCompareNoCase(const char* a, const char* b, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        const uint8_t x = uint8_t(DbUpperChar(a[i]));
        const uint8_t y = uint8_t(DbUpperChar(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Context

CLS_DbContext::CLS_DbContext(int version) : m_version(version) {}

CLS_DbContext::~CLS_DbContext()
{
    CloseAll();
}

CLS_DbTable* CLS_DbContext::CreateTable(const char* path, const DbFieldInfo* fields, int count)
{
    m_error = 0;
    try {
        std::unique_ptr<CLS_DbTable> t(new CLS_DbTable(this));
        if (t->CreateNew(path, fields, count) != 0)
            return nullptr;
        m_tables.push_back(std::move(t));
        return m_tables.back().get();
    } catch (...) {
        m_error = DB_ERR_MEMORY;
        return nullptr;
    }
}

CLS_DbTable* CLS_DbContext::OpenTable(const char* path)
{
    m_error = 0;
    try {
        std::unique_ptr<CLS_DbTable> t(new CLS_DbTable(this));
        if (t->Load(path) != 0)
            return nullptr;
        m_tables.push_back(std::move(t));
        return m_tables.back().get();
    } catch (...) {
        m_error = DB_ERR_MEMORY;
        return nullptr;
    }
}

int CLS_DbContext::CloseTable(CLS_DbTable* table)
{
    for (size_t i = 0; i < m_tables.size(); ++i) {
        if (m_tables[i].get() == table) {
            const int rc = table->Close();
            m_tables.erase(m_tables.begin() + long(i));
            return rc;
        }
    }
    return -1;
}

int CLS_DbContext::CloseAll()
{
    int rc = 0;
    for (auto& t : m_tables)
        if (t->Close() != 0)
            rc = -1;
    m_tables.clear();
    return rc;
}

// ---------------------------------------------------------------------------------------------
// Table: files

CLS_DbTable::~CLS_DbTable()
{
    Close();
}

int CLS_DbTable::Fail(int code)
{
    m_context->SetError(code);
    return -1;
}

void CLS_DbTable::HeaderDate(char* out) const
{
    SYSTEMTIME st;
    GetLocalTime(&st);
    out[0] = char(uint8_t((st.wYear - 1900) & 0xFF));
    out[1] = char(uint8_t(st.wMonth));
    out[2] = char(uint8_t(st.wDay));
}

int CLS_DbTable::OpenHandle()
{
    m_file = ::CreateFileA(m_path.c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_file == INVALID_HANDLE_VALUE)
        return Fail(DB_ERR_OPEN);
    HoldTable();
    MapFile();
    if (!m_registered) {
        std::lock_guard<std::mutex> hold(g_openMutex);
        OpenTables().emplace(FileKey(m_path), this);
        m_registered = true;
    }
    return 0;
}

// The file seen through a view of it: a read of the header or of a record is a copy from memory,
// where a read through the handle is a call into the system (two under Wine: the read and the
// move of the file's position). The view shows what every station writes into the file at once;
// records appended past it are read through the handle until the view is made again. Best effort:
// without a view every read goes through the handle.
void CLS_DbTable::MapFile()
{
    UnmapFile();
    LARGE_INTEGER size;
    if (!GetFileSizeEx(m_file, &size))
        return;
    m_fileSize = uint64_t(size.QuadPart);
    if (size.QuadPart <= 0)
        return;
    m_mapping = CreateFileMappingA(m_file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (!m_mapping)
        return;
    m_view = static_cast<const char*>(MapViewOfFile(m_mapping, FILE_MAP_READ, 0, 0, 0));
    if (!m_view) {
        CloseHandle(m_mapping);
        m_mapping = nullptr;
        return;
    }
    m_viewSize = uint64_t(size.QuadPart);
}

namespace {
// The file a handle holds, as the system sees it now: its size, and whether a name in its folder
// still leads to it (a file replaced by a rename, or deleted, has none).
bool FileState(HANDLE file, uint64_t& size, bool& named)
{
    FILE_STANDARD_INFO info;
    if (!GetFileInformationByHandleEx(file, FileStandardInfo, &info, sizeof info))
        return false;
    size = uint64_t(info.EndOfFile.QuadPart);
    named = info.NumberOfLinks > 0 && !info.DeletePending;
    return true;
}

bool LockByte(HANDLE file, DWORD offset, bool exclusive)
{
    OVERLAPPED ov = {};
    ov.Offset = offset;
    return LockFileEx(file, (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0) | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &ov) != 0;
}

void UnlockByte(HANDLE file, DWORD offset)
{
    OVERLAPPED ov = {};
    ov.Offset = offset;
    UnlockFileEx(file, 0, 1, 0, &ov);
}

// Whether a station (of any machine) holds the table at `path`: its hold byte cannot be had
// alone. A file that cannot be opened for writing is taken as held.
bool HeldElsewhere(const std::string& path)
{
    HANDLE h = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return GetLastError() != ERROR_FILE_NOT_FOUND && GetLastError() != ERROR_PATH_NOT_FOUND;
    const bool alone = LockByte(h, kHoldOffset, true);
    if (alone)
        UnlockByte(h, kHoldOffset);
    CloseHandle(h);
    return !alone;
}

// A view of a file let go, with its mapping.
void ReleaseView(HANDLE& mapping, const char*& view, uint64_t& size)
{
    if (view)
        UnmapViewOfFile(view);
    if (mapping)
        CloseHandle(mapping);
    view = nullptr;
    mapping = nullptr;
    size = 0;
}
}  // namespace

void CLS_DbTable::UnmapFile()
{
    ReleaseView(m_mapping, m_view, m_viewSize);
}

// Best effort: a station that cannot have it (a pack elsewhere holds it alone for the moment)
// reads on; the pack's probe then finds the table in use by the file kept open without sharing
// only on this machine.
void CLS_DbTable::HoldTable()
{
    LockByte(m_file, kHoldOffset, false);
}

// A view reaching past the file's end (the file cut, or a shorter copy put over it) would fault
// at the first read there: it is made again over the file as it is. A file no name leads to any
// more is the table no longer: the station opens what the name leads to now (`reopen`), or
// refuses.
int CLS_DbTable::CheckFile(bool reopen)
{
    uint64_t size = 0;
    bool named = true;
    if (!FileState(m_file, size, named))
        return Fail(DB_ERR_READ);
    // While the name leads nowhere (a table deleted, its successor not yet moved in) the station
    // keeps what it holds and answers with the error; it opens the new file at a later look.
    if (!named)
        return reopen && GetFileAttributesA(m_path.c_str()) != INVALID_FILE_ATTRIBUTES ? Reopen()
                                                                                       : Fail(DB_ERR_REPLACED);
    if (size < m_viewSize)
        MapFile();
    m_fileSize = size;
    m_fileCheckedAt = CyclesNow();
    m_checkToShare = false;
    return 0;
}

// Whether the check just made (by the look-up that found the record about to be read) stands for
// this read too: once, and only microseconds after it (a file cut beneath in between is the race
// a check and its read have anyway; a rename in between reads the old file, and the next commit
// refuses).
bool CLS_DbTable::TakeSharedCheck()
{
    const bool fresh = m_checkToShare && CyclesNow() - m_fileCheckedAt <= kSharedCheckCycles;
    m_checkToShare = false;
    return fresh;
}

// The table's name leads to another file than the one held (a pack, a restore by a rename, a
// table created anew at another station): that file is opened in its place when its fields are
// the same, its tags built when next asked; otherwise the table is closed. 0 when opened anew.
int CLS_DbTable::Reopen()
{
    CloseFile();
    CloseLog();
    if (OpenHandle() != 0)
        return Fail(DB_ERR_REPLACED);
    std::vector<char> header(m_headerLength);
    bool same = m_fileSize >= m_headerLength && ReadAt(0, header.data(), m_headerLength) == 0 &&
                header[0] == m_header[0] && Get16(header.data() + 8) == m_headerLength &&
                Get16(header.data() + 10) == m_recordLength &&
                memcmp(header.data() + kHeaderSize, m_header.data() + kHeaderSize, m_headerLength - kHeaderSize) == 0;
    const uint32_t count = same ? Get32(header.data() + 4) : 0;
    same = same && uint64_t(m_headerLength) + uint64_t(count) * m_recordLength <= m_fileSize;
    if (!same) {
        CloseFile();
        return Fail(DB_ERR_REPLACED);
    }
    m_header = std::move(header);
    m_count = count;
    m_changes = Get32(m_header.data() + kChangesOffset);
    m_stamp = HeadStamp(m_header.data());
    m_flags = uint8_t(m_header[28]);
    if (m_recNo > int32_t(m_count) && !m_appending)
        m_recNo = 0;
    DropCache();
    RebuildLater();
    m_indexDue = true;
    return 0;
}

// Whether the table's name opens the file this station holds (the same volume and file number).
bool CLS_DbTable::SameFile()
{
    HANDLE named = ::CreateFileA(m_path.c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (named == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION held, now;
    const bool same = GetFileInformationByHandle(m_file, &held) && GetFileInformationByHandle(named, &now) &&
                      held.dwVolumeSerialNumber == now.dwVolumeSerialNumber &&
                      held.nFileIndexHigh == now.nFileIndexHigh && held.nFileIndexLow == now.nFileIndexLow;
    CloseHandle(named);
    return same;
}

// A commit checks under its lock that it writes into the table: into a file no longer the
// table's it would answer success for bytes no station reads again. Refused, and the table
// opened anew (the caller reads the record again and repeats).
int CLS_DbTable::LockForCommit()
{
    if (Lock() != 0)
        return -1;
    if (SameFile())
        return 0;
    Unlock();
    if (GetFileAttributesA(m_path.c_str()) != INVALID_FILE_ATTRIBUTES)
        Reopen();
    return Fail(DB_ERR_REPLACED);
}

void CLS_DbTable::CloseFile()
{
    UnmapFile();
    if (m_file != INVALID_HANDLE_VALUE)
        CloseHandle(m_file);
    m_file = INVALID_HANDLE_VALUE;
}

// The view again when the records counted now reach past it.
void CLS_DbTable::CoverRecords()
{
    if (m_file != INVALID_HANDLE_VALUE &&
        uint64_t(m_headerLength) + uint64_t(m_count) * m_recordLength > m_viewSize)
        MapFile();
}

void CLS_DbTable::Unregister()
{
    if (!m_registered)
        return;
    std::lock_guard<std::mutex> hold(g_openMutex);
    auto range = OpenTables().equal_range(FileKey(m_path));
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == this) {
            OpenTables().erase(it);
            break;
        }
    m_registered = false;
}

std::vector<CLS_DbTable*> CLS_DbTable::Siblings()
{
    std::vector<CLS_DbTable*> out;
    std::lock_guard<std::mutex> hold(g_openMutex);
    auto range = OpenTables().equal_range(FileKey(m_path));
    for (auto it = range.first; it != range.second; ++it)
        if (it->second != this && it->second->m_file != INVALID_HANDLE_VALUE)
            out.push_back(it->second);
    return out;
}


// Reads through the view where it holds the bytes; past it (records appended since the view was
// made, or no view) through the handle. A table's handle is used by one thread.
int CLS_DbTable::ReadAt(uint64_t offset, void* data, uint32_t size)
{
    if (m_view && offset + size <= m_viewSize) {
        memcpy(data, m_view + offset, size);
        return 0;
    }
    return ReadFrom(m_file, offset, data, size);
}

int CLS_DbTable::ReadFrom(HANDLE file, uint64_t offset, void* data, uint32_t size)
{
    LARGE_INTEGER at;
    at.QuadPart = LONGLONG(offset);
    DWORD got = 0;
    if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN) || !ReadFile(file, data, size, &got, nullptr) ||
        got != size)
        return Fail(DB_ERR_READ);
    return 0;
}

int CLS_DbTable::WriteAt(uint64_t offset, const void* data, uint32_t size)
{
    LARGE_INTEGER at;
    at.QuadPart = LONGLONG(offset);
    DWORD put = 0;
    if (!SetFilePointerEx(m_file, at, nullptr, FILE_BEGIN) || !WriteFile(m_file, data, size, &put, nullptr) ||
        put != size)
        return Fail(DB_ERR_WRITE);
    return 0;
}

namespace {
// The field list ends at the first descriptor that starts with the terminator: the number of
// descriptors before it, or the error that the header shows.
int CountFieldDescriptors(const std::vector<char>& header, uint32_t& fields)
{
    const uint32_t headerLength = uint32_t(header.size());
    fields = 0;
    uint32_t pos = kHeaderSize;
    for (;;) {
        if (pos >= headerLength)
            return DB_ERR_TERMINATOR;
        if (uint8_t(header[pos]) == 0x0D)
            break;
        if (pos + kDescriptorSize > headerLength)
            return DB_ERR_TERMINATOR;
        if (++fields > kMaxFields)
            return DB_ERR_FIELD_LIMIT;
        pos += kDescriptorSize;
    }
    return fields == 0 ? DB_ERR_FIELD_LIMIT : 0;
}
}  // namespace

// The field descriptors, each checked against the record's length.
int CLS_DbTable::ReadFieldList(const std::vector<char>& header, uint32_t fields, bool vfp, uint32_t recordLength,
                               std::vector<std::unique_ptr<CLS_DbField>>& list)
{
    uint32_t sum = 1;
    for (uint32_t i = 0; i < fields; ++i) {
        const char* d = header.data() + kHeaderSize + kDescriptorSize * i;
        std::unique_ptr<CLS_DbField> f(new CLS_DbField);
        f->m_table = this;
        memcpy(f->m_name, d, 10);
        f->m_name[10] = 0;
        f->m_type = d[11];
        f->m_width = uint8_t(d[16]);
        f->m_decimals = uint8_t(d[17]);
        // A character field wider than 255 keeps the high byte of its width where a number
        // keeps its decimals, as the other readers of the format take it.
        if (f->m_type == 'C' && f->m_decimals != 0) {
            f->m_width += 256 * f->m_decimals;
            f->m_decimals = 0;
        }
        if (!f->m_name[0] || !WidthAllowed(f->m_type, f->m_width, f->m_decimals))
            return Fail(DB_ERR_FIELD_LIMIT);
        f->m_offset = int(sum);
        // FoxPro kinds store each field's place in the record: it must be where the widths
        // put it.
        if (vfp) {
            const uint32_t stored = Get32(d + 12);
            if (stored != sum || stored + uint32_t(f->m_width) > recordLength)
                return Fail(DB_ERR_FIELD_BOUNDS);
        }
        sum += uint32_t(f->m_width);
        if (sum > recordLength && !vfp)
            return Fail(DB_ERR_RECORD_LENGTH);
        list.push_back(std::move(f));
    }
    if (sum != recordLength)
        return Fail(DB_ERR_RECORD_LENGTH);
    return 0;
}

int CLS_DbTable::Load(const char* path)
{
    if (!path || !*path)
        return Fail(DB_ERR_OPEN);
    m_path = path;
    sv::RemoveStaleTemporaries(m_path);  // a station killed while it saved the table
    if (OpenHandle() != 0)
        return -1;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(m_file, &size))
        return Fail(DB_ERR_READ);
    const uint64_t fileSize = uint64_t(size.QuadPart);
    if (fileSize < kHeaderSize)
        return Fail(DB_ERR_SHORT_FILE);
    char head[kHeaderSize];
    if (ReadAt(0, head, kHeaderSize) != 0)
        return -1;
    const uint8_t version = uint8_t(head[0]);
    if (!KnownVersion(version))
        return Fail(DB_ERR_VERSION);
    const bool vfp = IsVisualFoxPro(version);
    const uint32_t headerLength = Get16(head + 8);
    const uint32_t recordLength = Get16(head + 10);
    const uint32_t count = Get32(head + 4);
    const uint32_t minHeader = kHeaderSize + kDescriptorSize + 1 + (vfp ? kBacklinkSize : 0);
    if (headerLength > fileSize)
        return Fail(DB_ERR_SHORT_FILE);
    if (headerLength < minHeader)
        return Fail(DB_ERR_HEADER_LENGTH);
    if (headerLength > kMaxHeader)
        return Fail(DB_ERR_FIELD_LIMIT);  // room for more fields than the format holds
    std::vector<char> header(headerLength);
    if (ReadAt(0, header.data(), headerLength) != 0)
        return -1;
    uint32_t fields = 0;
    if (const int error = CountFieldDescriptors(header, fields))
        return Fail(error);
    if (headerLength != kHeaderSize + kDescriptorSize * fields + 1 + (vfp ? kBacklinkSize : 0))
        return Fail(DB_ERR_HEADER_LENGTH);
    std::vector<std::unique_ptr<CLS_DbField>> list;
    if (ReadFieldList(header, fields, vfp, recordLength, list) != 0)
        return -1;
    if (uint64_t(headerLength) + uint64_t(count) * recordLength > fileSize)
        return Fail(DB_ERR_COUNT);

    m_version = version;
    m_flags = uint8_t(head[28]);
    m_codePage = uint8_t(head[29]);
    m_headerLength = headerLength;
    m_recordLength = recordLength;
    m_count = count;
    m_header = std::move(header);
    m_changes = Get32(m_header.data() + kChangesOffset);
    m_stamp = HeadStamp(m_header.data());
    m_fields = std::move(list);
    m_record.assign(recordLength, ' ');
    m_recNo = 0;
    m_appending = false;
    DropCache();
    const int rc = ReplayJournal();
    if (rc == 0)
        MarkEndOfRecords();
    return rc;
}

int CLS_DbTable::CreateNew(const char* path, const DbFieldInfo* fields, int count)
{
    if (!path || !*path)
        return Fail(DB_ERR_CREATE);
    if (!fields || count < 1 || count > int(kMaxFields))
        return Fail(DB_ERR_FIELD);
    uint32_t recordLength = 1;
    std::vector<char> header(kHeaderSize + kDescriptorSize * uint32_t(count) + 1, 0);
    for (int i = 0; i < count; ++i) {
        const DbFieldInfo& f = fields[i];
        const size_t n = f.name ? strlen(f.name) : 0;
        if (n < 1 || n > 10 || (f.type != 'C' && f.type != 'N') ||
            !WidthAllowed(f.type, f.width, f.decimals) || (f.type == 'C' && f.decimals != 0))
            return Fail(DB_ERR_FIELD);
        for (size_t k = 0; k < n; ++k) {
            const char c = f.name[k];
            if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  c == '_'))
                return Fail(DB_ERR_FIELD);
        }
        for (int j = 0; j < i; ++j)
            if (strlen(fields[j].name) == n && DbCompareNoCase(fields[j].name, f.name, n) == 0)
                return Fail(DB_ERR_FIELD);
        char* d = header.data() + kHeaderSize + kDescriptorSize * uint32_t(i);
        for (size_t k = 0; k < n; ++k)
            d[k] = DbUpperChar(f.name[k]);
        d[11] = f.type;
        Put32(d + 12, recordLength);
        d[16] = char(uint8_t(f.width));
        d[17] = char(uint8_t(f.decimals));
        recordLength += uint32_t(f.width);
    }
    if (recordLength > 0xFFFF)
        return Fail(DB_ERR_FIELD);
    header[0] = 0x03;
    HeaderDate(header.data() + 1);
    Put32(header.data() + 4, 0);
    Put16(header.data() + 8, uint32_t(header.size()));
    Put16(header.data() + 10, recordLength);
    header[29] = 0x03;  // code page 1252
    header.back() = 0x0D;
    header.push_back(0x1A);
    // A table created anew in place of one a station holds would leave that station on the old.
    if (HeldElsewhere(path))
        return Fail(DB_ERR_IN_USE);
    DWORD err = 0;
    if (!sv::SaveFileReplacing(path, header.data(), header.size(), &err))
        return Fail(DB_ERR_CREATE);
    DeleteFileA((std::string(path) + ".jnl").c_str());
    DeleteFileA((std::string(path) + ".chg").c_str());  // a new table counts its changes from 0
    return Load(path);
}

int CLS_DbTable::Close()
{
    int rc = 0;
    if (m_file != INVALID_HANDLE_VALUE) {
        m_indexDue = true;
        if (Flush() != 0)
            rc = -1;
        CloseFile();
    }
    CloseLog();
    Unregister();
    m_index.reset();
    return rc;
}

int CLS_DbTable::Lock()
{
    // Short waits: the writers hold the lock only for one record or one rewrite.
    for (int i = 0; i < 2000; ++i) {
        OVERLAPPED ov = {};
        ov.Offset = kLockOffset;
        if (LockFileEx(m_file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                       &ov))
            return 0;
        Sleep(i < 50 ? 1 : 10);
    }
    return Fail(DB_ERR_LOCK);
}

void CLS_DbTable::Unlock()
{
    OVERLAPPED ov = {};
    ov.Offset = kLockOffset;
    UnlockFileEx(m_file, 0, 1, 0, &ov);
}

// A writer stopped between an appended record and the count in the header leaves that record
// past the count, where the end mark behind the counted records was: readers of the format that
// read up to the mark take it for a record. The mark goes back behind the counted records (best
// effort: a table this station may not write stays as it is).
void CLS_DbTable::MarkEndOfRecords()
{
    const uint64_t end = uint64_t(m_headerLength) + uint64_t(m_count) * m_recordLength;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(m_file, &size) || uint64_t(size.QuadPart) <= end)
        return;
    const int error = m_context->Error();
    char mark = 0;
    if (ReadAt(end, &mark, 1) == 0 && mark != 0x1A && Lock() == 0) {
        // Under the lock no writer is between its record and its count.
        char c[4];
        if (ReadAt(4, c, 4) == 0 && Get32(c) == m_count) {
            const char eof = 0x1A;
            if (WriteAt(end, &eof, 1) == 0)
                FlushFileBuffers(m_file);
        }
        Unlock();
    }
    m_context->SetError(error);
}

// A rewrite left in the journal by a writer that stopped between journal and table is put
// into the table; a journal that was not completely written is dropped (the table was not
// touched yet).
int CLS_DbTable::ReplayJournal()
{
    if (GetFileAttributesA(JournalPath().c_str()) == INVALID_FILE_ATTRIBUTES)
        return 0;
    if (Lock() != 0)
        return -1;
    // The counter as it stands now, under the lock: the journal is judged against it.
    int rc = RefreshLocked();
    if (rc == 0)
        rc = SettleJournal(0);
    Unlock();
    DropCache();
    return rc;
}

// Under the lock, at open (`commit` 0) and before every commit (the record it changes, 0 for
// none or for all): a journal found now is a writer's that stopped between its journal and the
// journal's removal (a writer removes it before it lets go of the lock). Its record is put as
// the journal holds it only while the record is as that writer left it: no change counted
// since but the writer's own, every byte the old one or the new one. A later commit to the
// record (another station's delete, recall or edit) stays, and the journal is dropped. A commit
// that comes now to the same record takes its place, once a torn record is made whole; a commit
// to another record, or an append, leaves the replay to be done.
int CLS_DbTable::SettleJournal(int32_t commit)
{
    const std::string jpath = JournalPath();
    if (GetFileAttributesA(jpath.c_str()) == INVALID_FILE_ATTRIBUTES)
        return 0;
    std::string j;
    const char* image = nullptr;  // the new bytes
    const char* found = nullptr;  // the bytes as the writer found them ("SVJ2")
    uint32_t offset = 0, counter = 0;
    const uint32_t length = m_recordLength;
    if (sv::LoadWholeFile(jpath, j, 20 + 2 * 0x10000) && j.size() >= 16 && Get32(j.data() + 8) == length) {
        offset = Get32(j.data() + 4);
        if (Get32(j.data()) == kJournalMagic && j.size() == 16 + size_t(length) &&
            Checksum(j.data(), 12 + length) == Get32(j.data() + 12 + length)) {
            image = j.data() + 12;
        } else if (Get32(j.data()) == kJournalMagic2 && j.size() == 20 + 2 * size_t(length) &&
                   Checksum(j.data(), 16 + 2 * size_t(length)) == Get32(j.data() + 16 + 2 * length)) {
            counter = Get32(j.data() + 12);
            found = j.data() + 16;
            image = found + length;
        }
    }
    // A journal not written whole: the table was not touched yet.
    if (!image || offset < m_headerLength ||
        uint64_t(offset) + length > uint64_t(m_headerLength) + uint64_t(m_count) * m_recordLength ||
        (offset - m_headerLength) % m_recordLength != 0) {
        DeleteFileA(jpath.c_str());
        return 0;
    }
    const uint32_t rec = (offset - m_headerLength) / m_recordLength + 1;
    std::vector<char> now(length);
    if (ReadAt(offset, now.data(), length) != 0)
        return -1;
    const bool written = memcmp(now.data(), image, length) == 0;
    bool asLeft = true;
    bool counted = false;  // the writer's change counted: it stopped only before removing the journal
    bool torn = false;
    // The record as the journal's image but for its deletion mark: the writer's bytes reached
    // the table and a later delete or recall changed the mark alone (a station of the earlier
    // build does so without settling the journal). That later commit stays; a journal of the new
    // form tells it by a change counted since (none counted: the writer only changed the mark
    // and had not written yet).
    const bool markedSince = !written && now[0] != image[0] && memcmp(now.data() + 1, image + 1, length - 1) == 0;
    if (markedSince && (!found || m_changes != counter))
        asLeft = false;
    if (found && asLeft) {
        for (uint32_t i = 0; i < length && asLeft; ++i)
            asLeft = now[i] == found[i] || now[i] == image[i];
        const uint32_t changedRec = Get32(m_header.data() + kChangedRecOffset);
        const uint32_t changedFor = Get32(m_header.data() + kChangedForOffset);
        counted = m_changes == counter + 1 && changedRec == rec && changedFor == m_changes;
        asLeft = asLeft && (m_changes == counter || counted);
        torn = asLeft && !written && memcmp(now.data(), found, length) != 0;
    }
    // A journal of the earlier form does not tell how the writer found the record: a commit to
    // the record drops it, and so does a record that shows the writer's bytes under another mark.
    if (asLeft && (commit != int32_t(rec) || torn) && (!written || !counted)) {
        // Other stations learn of the record as of any other write.
        if ((!written && WriteAt(offset, image, length) != 0) || CountChange(rec) != 0 || !FlushFileBuffers(m_file))
            return Fail(DB_ERR_WRITE);
        if (m_index) {
            const std::pair<const char*, uint32_t> one(image, rec);
            Queue(&one, 1);
            m_index->m_dirty = true;
        }
        DropCache();
    }
    DeleteFileA(jpath.c_str());
    return 0;
}

int CLS_DbTable::ReadRecord(uint32_t rec, char* out)
{
    const uint64_t at = uint64_t(m_headerLength) + uint64_t(rec - 1) * m_recordLength;
    if (m_view && at + m_recordLength <= m_viewSize) {
        memcpy(out, m_view + at, m_recordLength);
        return 0;
    }
    if (rec < m_cacheFirst || rec >= m_cacheFirst + m_cacheCount) {
        const uint32_t bytes = rec == m_cacheNext || rec == 1 ? kCacheBytes : kNearBytes;
        const uint32_t per = std::max<uint32_t>(1, bytes / m_recordLength);
        const uint32_t n = std::min(per, m_count - rec + 1);
        m_cache.resize(size_t(n) * m_recordLength);
        m_cacheCount = 0;
        if (ReadAt(uint64_t(m_headerLength) + uint64_t(rec - 1) * m_recordLength, m_cache.data(),
                   n * m_recordLength) != 0)
            return -1;
        m_cacheFirst = rec;
        m_cacheCount = n;
        m_cacheNext = rec + n;
        m_checkedAt = GetTickCount64();
    }
    memcpy(out, m_cache.data() + size_t(rec - m_cacheFirst) * m_recordLength, m_recordLength);
    return 0;
}

int CLS_DbTable::ReadAllRecords(std::vector<char>& out)
{
    out.resize(size_t(m_count) * m_recordLength);
    if (m_count == 0)
        return 0;
    return ReadAt(m_headerLength, out.data(), uint32_t(out.size()));
}

// Records that another station appended since this one last looked: counted and indexed.
int CLS_DbTable::SyncNewRecords()
{
    char c[4];
    if (ReadAt(4, c, 4) != 0)
        return -1;
    const uint32_t disk = Get32(c);
    if (disk <= m_count)
        return 0;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(m_file, &size) ||
        uint64_t(m_headerLength) + uint64_t(disk) * m_recordLength > uint64_t(size.QuadPart))
        return Fail(DB_ERR_COUNT);
    std::vector<char> fresh(size_t(disk - m_count) * m_recordLength);
    if (ReadAt(uint64_t(m_headerLength) + uint64_t(m_count) * m_recordLength, fresh.data(),
               uint32_t(fresh.size())) != 0)
        return -1;
    if (m_index) {
        std::vector<std::pair<const char*, uint32_t>> added(disk - m_count);
        for (uint32_t r = m_count; r < disk; ++r)
            added[r - m_count] = {fresh.data() + size_t(r - m_count) * m_recordLength, r + 1};
        Queue(added.data(), added.size());
        m_index->m_dirty = true;
    }
    m_count = disk;
    DropCache();
    CoverRecords();
    return 0;
}

int CLS_DbTable::Refresh()
{
    if (m_file == INVALID_HANDLE_VALUE)
        return Fail(DB_ERR_STATE);
    if (CheckFile() != 0)
        return -1;
    m_checkToShare = true;  // the read of the record a look-up finds now needs no check of its own
    char head[kHeadRead];
    if (ReadAt(0, head, sizeof head) != 0)
        return -1;
    if ((Get32(head + 4) == m_count && Get32(head + kChangesOffset) == m_changes && HeadStamp(head) == m_stamp &&
         Covers(m_count)) ||
        ApplyLog(head)) {
        m_checkedAt = GetTickCount64();
        m_mustCheck = false;
        return 0;  // nothing changed since this station last looked, or the ring told what did
    }
    if (Lock() != 0)
        return -1;
    const int rc = RefreshLocked();
    Unlock();
    if (rc == 0) {
        m_checkedAt = GetTickCount64();
        m_mustCheck = false;
    }
    return rc;
}

bool CLS_DbTable::OpenLog(bool create)
{
    // The ring as its file is now: a view of it reaching past the file's end (a shorter ring put
    // over it) would fault; a ring no name leads to any more is not the table's.
    uint64_t size = 0;
    bool named = true;
    if (m_log != INVALID_HANDLE_VALUE && (!FileState(m_log, size, named) || !named))
        CloseLog();
    else if (m_logView && size < m_logViewSize)
        ReleaseView(m_logMapping, m_logView, m_logViewSize);
    if (m_log == INVALID_HANDLE_VALUE)
        m_log = ::CreateFileA(LogPath().c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              create ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_log == INVALID_HANDLE_VALUE)
        return false;
    if (!m_logView) {
        // The ring read through a view of it, as the table is (a station behind by one change
        // reads its slot and stamps without a call into the system): a writer lays out the whole
        // ring at once, so that the view holds every slot (under the lock, as every write of it).
        const uint64_t whole = RingBytes();
        LARGE_INTEGER size;
        if (GetFileSizeEx(m_log, &size) && uint64_t(size.QuadPart) < whole && create) {
            LARGE_INTEGER end;
            end.QuadPart = LONGLONG(whole);
            if (SetFilePointerEx(m_log, end, nullptr, FILE_BEGIN) && SetEndOfFile(m_log))
                size = end;
        }
        if (uint64_t(size.QuadPart) >= whole) {
            m_logMapping = CreateFileMappingA(m_log, nullptr, PAGE_READONLY, 0, 0, nullptr);
            m_logView = m_logMapping ? static_cast<const char*>(MapViewOfFile(m_logMapping, FILE_MAP_READ, 0, 0, 0))
                                     : nullptr;
            m_logViewSize = m_logView ? uint64_t(size.QuadPart) : 0;
            if (!m_logView && m_logMapping) {
                CloseHandle(m_logMapping);
                m_logMapping = nullptr;
            }
        }
    }
    return true;
}

uint64_t CLS_DbTable::RingBytes() const
{
    return uint64_t(kLogSlots) * (kSlotOverhead + uint64_t(m_recordLength)) + uint64_t(kLogSlots) * kStampPair;
}

int CLS_DbTable::ReadLog(uint64_t offset, void* data, uint32_t size)
{
    if (m_logView && offset + size <= m_logViewSize) {
        memcpy(data, m_logView + offset, size);
        return 0;
    }
    return ReadFrom(m_log, offset, data, size);
}

void CLS_DbTable::CloseLog()
{
    ReleaseView(m_logMapping, m_logView, m_logViewSize);
    if (m_log != INVALID_HANDLE_VALUE)
        CloseHandle(m_log);
    m_log = INVALID_HANDLE_VALUE;
}

// Under the lock, after the counter went one on for a change of record `rec`: the record as it
// stands now into the counter's slot of the ring (best effort: a slot not written only sends the
// others to build their tags anew).
void CLS_DbTable::LogChange(uint32_t rec, uint32_t before)
{
    const uint32_t n = m_recordLength;
    std::vector<char> e(kSlotOverhead + size_t(n));
    const int error = m_context->Error();
    if (!OpenLog(true) ||
        ReadAt(uint64_t(m_headerLength) + uint64_t(rec - 1) * n, e.data() + kSlotBytes, n) != 0) {
        m_context->SetError(error);
        return;
    }
    Put32(e.data(), kLogMagic);
    Put32(e.data() + kSlotCounter, m_changes);
    Put32(e.data() + kSlotRecord, rec);
    Put32(e.data() + kSlotLength, n);
    Put32(e.data() + kSlotBytes + n, SlotSum(e.data(), kSlotBytes + size_t(n)));
    LARGE_INTEGER at;
    at.QuadPart = LONGLONG(uint64_t(m_changes % kLogSlots) * e.size());
    DWORD put = 0;
    if (SetFilePointerEx(m_log, at, nullptr, FILE_BEGIN))
        WriteFile(m_log, e.data(), DWORD(e.size()), &put, nullptr);
    // Behind the slots, where stations of the earlier build never look: the change's stamp and
    // the one before it.
    char stamps[kStampPair];
    Put32(stamps, before);
    Put32(stamps + 4, m_stamp);
    at.QuadPart = LONGLONG(uint64_t(kLogSlots) * e.size() + uint64_t(m_changes % kLogSlots) * kStampPair);
    if (SetFilePointerEx(m_log, at, nullptr, FILE_BEGIN))
        WriteFile(m_log, stamps, sizeof stamps, &put, nullptr);
}

// The changes counted since this station last looked, from the ring, when it holds every one of
// them (`head`: the table's first kChangeInfoEnd bytes as read now): appends first, then each
// changed record's keys. Needs no lock: a writer fills a slot after it counts its change, so a
// slot not yet written, or written over meanwhile, shows another counter value or a wrong sum,
// and the caller takes the changes in under the lock.
bool CLS_DbTable::ApplyLog(const char* head)
{
    const uint32_t changes = Get32(head + kChangesOffset);
    const uint32_t behind = changes - m_changes;
    if (behind == 0 || behind > kLogSlots || Get32(head + 4) < m_count || !Covers(m_count) ||
        Get32(head + kChangedForOffset) != changes || !OpenLog(false))
        return false;
    const int error = m_context->Error();
    const size_t slot = PendingSlot();
    if (m_index && m_pendingRecs.size() + behind > kMaxPending)
        LetPendingGo();
    // The slots are read straight into the room of the waiting changes (each waiting change is
    // kept as a slot of the ring) and checked there: the changes are copied once. Appends among
    // the changes, or changes past that room, go through a buffer of their own.
    const bool direct = m_index && Get32(head + 4) == m_count && m_pendingRecs.size() + behind <= kMaxPending &&
                        m_pendingBytes.size() >= (m_pendingRecs.size() + behind) * slot;
    char* ring;
    if (direct) {
        ring = m_pendingBytes.data() + m_pendingRecs.size() * slot;
    } else {
        std::vector<char>& buffer = m_ringBuffer;  // kept: a station behind reads it again and again
        if (buffer.size() < size_t(kLogSlots) * slot)
            buffer.resize(size_t(kLogSlots) * slot);  // the whole ring's room, touched once
        ring = buffer.data();
    }
    const uint32_t first = (m_changes + 1) % kLogSlots;
    const uint32_t run = std::min(behind, kLogSlots - first);
    bool ok = ReadLog(uint64_t(first) * slot, ring, uint32_t(run * slot)) == 0;
    if (ok && behind > run)
        ok = ReadLog(0, ring + run * slot, uint32_t((behind - run) * slot)) == 0;
    uint32_t sums[kLogSlots];
    if (ok)
        SlotSums(ring, slot, slot - 4, behind, sums);
    for (uint32_t i = 0; ok && i < behind; ++i) {
        const char* e = ring + i * slot;
        ok = Get32(e) == kLogMagic && Get32(e + kSlotCounter) == m_changes + 1 + i && Get32(e + kSlotRecord) >= 1 &&
             Get32(e + kSlotLength) == m_recordLength && sums[i] == Get32(e + slot - 4);
    }
    ok = ok && Get32(ring + (behind - 1) * slot + kSlotRecord) == Get32(head + kChangedRecOffset);
    if (ok) {
        // The ring is this table's: its stamps lead from the one this station last saw to the
        // one the header holds now.
        // Those of the changes behind, as their slots lie (the ring's file ends where its last
        // write ended).
        char stamps[kLogSlots * kStampPair];
        const uint64_t base = uint64_t(kLogSlots) * slot;
        ok = ReadLog(base + uint64_t(first) * kStampPair, stamps, run * kStampPair) == 0;
        if (ok && behind > run)
            ok = ReadLog(base, stamps + run * kStampPair, (behind - run) * kStampPair) == 0;
        uint32_t last = m_stamp;
        for (uint32_t i = 0; ok && i < behind; ++i) {
            const char* s = stamps + i * kStampPair;
            ok = last != 0 && Get32(s) == last;
            last = Get32(s + 4);
        }
        ok = ok && last != 0 && last == HeadStamp(head);
    }
    if (ok && Get32(head + 4) != m_count)
        ok = SyncNewRecords() == 0;
    for (uint32_t i = 0; ok && i < behind; ++i)
        ok = Get32(ring + i * slot + kSlotRecord) <= m_count;
    if (!ok) {
        m_context->SetError(error);
        return false;
    }
    if (direct) {
        for (uint32_t i = 0; i < behind; ++i)
            m_pendingRecs.push_back(Get32(ring + i * slot + kSlotRecord));
    } else if (m_index) {
        std::vector<std::pair<const char*, uint32_t>>& changed = m_ringChanges;
        changed.resize(behind);
        for (uint32_t i = 0; i < behind; ++i)
            changed[i] = {ring + i * slot + kSlotBytes, Get32(ring + i * slot + kSlotRecord)};
        Queue(changed.data(), changed.size());
    }
    TakeChangeInfo(head);
    DropCache();
    return true;
}

size_t CLS_DbTable::PendingSlot() const
{
    return kSlotOverhead + size_t(m_recordLength);
}

// Under the lock: the table as the other stations left it.
int CLS_DbTable::RefreshLocked()
{
    if (CheckFile(false) != 0)
        return -1;
    char head[kHeadRead];
    if (ReadAt(0, head, sizeof head) != 0)
        return -1;
    const uint32_t changes = Get32(head + kChangesOffset);
    const uint32_t count = Get32(head + 4);
    // Records go only by a rewrite: a count below this station's, a file shorter than its
    // records or another stamp is a table restored or cut beneath it.
    const bool grown = count >= m_count && Covers(m_count);
    if (changes == m_changes && HeadStamp(head) == m_stamp && grown)
        return SyncNewRecords();  // appends only
    if (grown && ApplyLog(head))
        return 0;
    const uint32_t changed = Get32(head + kChangedRecOffset);
    if (changes == m_changes + 1 && Get32(head + kChangedForOffset) == changes && changed >= 1 &&
        changed <= count && grown && StampFollows(head)) {
        // One record changed elsewhere (besides appends): that record's keys alone.
        if (SyncNewRecords() != 0)
            return -1;
        if (changed > m_count)
            return Fail(DB_ERR_COUNT);
        if (m_index) {
            std::vector<char> record(m_recordLength);
            if (ReadAt(uint64_t(m_headerLength) + uint64_t(changed - 1) * m_recordLength, record.data(),
                       m_recordLength) != 0)
                return -1;
            const std::pair<const char*, uint32_t> one(record.data(), changed);
            Queue(&one, 1);
        }
        TakeChangeInfo(head);
        DropCache();
        return 0;
    }
    if (!Covers(count))
        return Fail(DB_ERR_COUNT);
    m_count = count;
    memcpy(m_header.data(), head, 8);
    DropCache();
    CoverRecords();
    RebuildLater();
    TakeChangeInfo(head);
    return 0;
}

// Whether the file as last checked holds `count` records.
bool CLS_DbTable::Covers(uint32_t count) const
{
    return uint64_t(m_headerLength) + uint64_t(count) * m_recordLength <= m_fileSize;
}

// Whether the one change counted since this station last looked is the one the ring names after
// the stamp this station saw (a writer of the earlier build leaves the stamp as it was).
bool CLS_DbTable::StampFollows(const char* head)
{
    const uint32_t now = HeadStamp(head);
    if (now == m_stamp)
        return true;
    const int error = m_context->Error();
    char stamps[8];
    const uint64_t at =
        uint64_t(kLogSlots) * PendingSlot() + uint64_t(Get32(head + kChangesOffset) % kLogSlots) * kStampPair;
    const bool follows = OpenLog(false) && ReadLog(at, stamps, sizeof stamps) == 0 && Get32(stamps) == m_stamp &&
                         Get32(stamps + 4) == now;
    m_context->SetError(error);
    return follows;
}

// The change counter, the record it names and the stamp as `head` (kHeadRead bytes) holds them.
void CLS_DbTable::TakeChangeInfo(const char* head)
{
    memcpy(m_header.data() + kChangesOffset, head + kChangesOffset, kChangeInfoEnd - kChangesOffset);
    PutStamp(m_header.data(), HeadStamp(head));
    m_changes = Get32(head + kChangesOffset);
    m_stamp = HeadStamp(head);
}

// ---------------------------------------------------------------------------------------------
// Changes waiting for the tags

// Records changed or added (each as it stood after its change), in the order they came: every
// tag takes them when it is next asked, so a look-up after changes elsewhere gives the keys anew
// in the tag it looks in alone. Far behind, a tag is built anew when it is asked instead.
void CLS_DbTable::Queue(const std::pair<const char*, uint32_t>* changes, size_t count)
{
    if (!m_index || count == 0)
        return;
    if (m_pendingRecs.size() + count > kMaxPending)
        LetPendingGo();
    const size_t slot = PendingSlot();
    const size_t at = m_pendingRecs.size();
    if (m_pendingBytes.size() < (at + count) * slot)
        m_pendingBytes.resize(std::max(kMaxPending, at + count) * slot);
    for (size_t i = 0; i < count; ++i) {
        memcpy(m_pendingBytes.data() + (at + i) * slot + kSlotBytes, changes[i].first, m_recordLength);
        m_pendingRecs.push_back(changes[i].second);
    }
}

// The waiting changes let go: a tag that has not taken them all is built anew when next asked.
void CLS_DbTable::LetPendingGo()
{
    const uint64_t end = PendingEnd();
    for (auto& t : m_index->m_tags)
        if (t->m_seen != end)
            t->m_stale = true;
    m_pendingRecs.clear();
    m_pendingFirst = end;
}

// Every tag built anew from the table when it is next asked.
void CLS_DbTable::RebuildLater()
{
    if (!m_index)
        return;
    m_pendingFirst = PendingEnd();
    m_pendingRecs.clear();
    for (auto& t : m_index->m_tags)
        t->m_stale = true;
}

// Every tag of the index (the table's, or one about to be) from these records, now.
void CLS_DbTable::BuildAll(CLS_DbIndex& index, const char* records, uint32_t count)
{
    m_pendingFirst = PendingEnd();
    // The room of the waiting changes laid out now, its memory touched once (not at a change
    // another station made).
    if (m_pendingRecs.capacity() < kMaxPending)
        m_pendingRecs.resize(kMaxPending);
    m_ringChanges.reserve(kLogSlots);
    if (m_pendingBytes.size() < kMaxPending * PendingSlot())
        m_pendingBytes.resize(kMaxPending * PendingSlot());
    m_pendingRecs.clear();
    for (auto& t : index.m_tags) {
        t->Build(records, count, m_recordLength);
        t->m_stale = false;
        t->m_seen = m_pendingFirst;
    }
}

// The tag as the table stood at this station's last look. 0, or -1 (the records could not be
// read: the tag stays as it was, to be built at its next asking).
int CLS_DbTable::CatchUp(CLS_DbTag& t)
{
    const uint64_t end = PendingEnd();
    if (t.m_stale) {
        const uint64_t bytes = uint64_t(m_count) * m_recordLength;
        if (m_view && m_headerLength + bytes <= m_viewSize) {
            t.Build(m_view + m_headerLength, m_count, m_recordLength);
        } else {
            std::vector<char> all;
            if (ReadAllRecords(all) != 0)
                return -1;
            t.Build(all.data(), m_count, m_recordLength);
        }
        t.m_stale = false;
    } else if (t.m_seen < end) {
        const size_t from = size_t(t.m_seen - m_pendingFirst);
        std::vector<std::pair<const char*, uint32_t>>& changes = m_ringChanges;
        changes.resize(m_pendingRecs.size() - from);
        for (size_t i = from; i < m_pendingRecs.size(); ++i)
            changes[i - from] = {m_pendingBytes.data() + i * PendingSlot() + kSlotBytes, m_pendingRecs[i]};
        t.ChangeMany(changes.data(), changes.size());
    }
    t.m_seen = end;
    // Once every tag has them, the changes are let go.
    bool all = true;
    for (auto& other : m_index->m_tags)
        all = all && !other->m_stale && other->m_seen == end;
    if (all) {
        m_pendingFirst = end;
        m_pendingRecs.clear();
    }
    return 0;
}

int CLS_DbTable::CatchUpAll()
{
    if (!m_index)
        return 0;
    for (auto& t : m_index->m_tags)
        if (CatchUp(*t) != 0)
            return -1;
    return 0;
}

// Under the lock, after a change this station made: the counter in the header one on, with the
// record changed.
int CLS_DbTable::CountChange(uint32_t rec)
{
    // Bytes 12 to 31 in one write: the stamp's halves around the counter, the bytes between
    // them as stored.
    char c[kHeadRead - kStampLowOffset];
    memcpy(c, m_header.data() + kStampLowOffset, sizeof c);
    char* at = c - kStampLowOffset;  // header offsets into c
    const uint32_t before = m_stamp, stamp = NewStamp(m_changes);
    Put32(at + kChangesOffset, m_changes + 1);
    Put32(at + kChangedRecOffset, rec);
    Put32(at + kChangedForOffset, rec ? m_changes + 1 : m_changes);
    PutStamp(at, stamp);
    if (WriteAt(kStampLowOffset, c, sizeof c) != 0)
        return -1;
    ++m_changes;
    m_stamp = stamp;
    memcpy(m_header.data() + kStampLowOffset, c, sizeof c);
    if (rec)
        LogChange(rec, before);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Table: records

CLS_DbField* CLS_DbTable::Field(const char* name)
{
    if (!name)
        return nullptr;
    const size_t n = strlen(name);
    for (auto& f : m_fields)
        if (strlen(f->m_name) == n && DbCompareNoCase(f->m_name, name, n) == 0)
            return f.get();
    return nullptr;
}

CLS_DbTag* CLS_DbTable::Tag(const char* name)
{
    if (!name || !m_index)
        return nullptr;
    const size_t n = strlen(name);
    for (auto& t : m_index->m_tags)
        if (t->m_name.size() == n && DbCompareNoCase(t->m_name.c_str(), name, n) == 0)
            return t.get();
    return nullptr;
}

int CLS_DbTable::Go(int32_t rec)
{
    if (m_file == INVALID_HANDLE_VALUE)
        return Fail(DB_ERR_STATE);
    // A record read from the file now is as other stations left it. One in the read cache may
    // be older than what they committed since (the caller may read the record a look-up found
    // at any time later): the table is checked for their changes first, and so it is for a
    // record past the count (they may have appended it). A scan alone reads on in the block
    // read with it, as that block was then, for a few milliseconds: the records of one block
    // are one reading of the table, as a reader of the whole file has them.
    // A record in the view of the file is read as it stands now, the view checked against the
    // file first (a check of the look-up that found the record stands for it).
    if (!TakeSharedCheck() && CheckFile() != 0)
        return -1;
    const bool viewed = m_view && rec >= 1 && uint32_t(rec) <= m_count &&
                        uint64_t(m_headerLength) + uint64_t(rec) * m_recordLength <= m_viewSize;
    const bool cached = !viewed && uint32_t(rec) >= m_cacheFirst && uint32_t(rec) < m_cacheFirst + m_cacheCount;
    const bool scanning = cached && !m_appending && m_recNo >= 1 && rec == m_recNo + 1 &&
                          GetTickCount64() - m_checkedAt <= kScanFreshMs;
    if ((rec < 1 || uint32_t(rec) > m_count || (cached && !scanning) || m_mustCheck) && Refresh() != 0)
        return -1;
    m_checkToShare = false;
    if (rec < 1 || uint32_t(rec) > m_count)
        return Fail(DB_ERR_RECNO);
    if (ReadRecord(uint32_t(rec), m_record.data()) != 0)
        return -1;
    m_recNo = rec;
    m_appending = false;
    m_damagedField.clear();
    for (const auto& f : m_fields)
        if (!f->IsSound(m_record.data())) {
            // A damaged number read as 0, or as its leading digits, would pass for a value.
            m_damagedField = f->Name();
            char line[400];
            snprintf(line, sizeof line, "Table %s: record %ld, field %s is damaged\n", m_path.c_str(), long(rec),
                     f->Name());
            OutputDebugStringA(line);
            return Fail(DB_ERR_DAMAGED_FIELD);
        }
    return 0;
}

int CLS_DbTable::Bottom()
{
    if (m_file == INVALID_HANDLE_VALUE)
        return Fail(DB_ERR_STATE);
    // The last record is the last one any station appended.
    if (Refresh() != 0)
        return -1;
    if (m_count == 0) {
        std::fill(m_record.begin(), m_record.end(), ' ');
        m_recNo = 1;
        m_appending = false;
        return DB_EOF;
    }
    return Go(int32_t(m_count));
}

int CLS_DbTable::AppendStart(int)
{
    if (m_file == INVALID_HANDLE_VALUE)
        return Fail(DB_ERR_STATE);
    if (m_recNo < 1 || uint32_t(m_recNo) > m_count)
        std::fill(m_record.begin(), m_record.end(), ' ');
    // The new record is a copy of the current one, but never born deleted.
    m_record[0] = ' ';
    m_appending = true;
    m_recNo = int32_t(m_count + 1);
    return 0;
}

int CLS_DbTable::Append(CLS_DbField* serial)
{
    if (m_file == INVALID_HANDLE_VALUE || !m_appending || (serial && serial->m_table != this))
        return Fail(DB_ERR_STATE);
    if (LockForCommit() != 0)
        return -1;
    int rc = RefreshLocked();
    if (rc == 0 && serial) {
        // The last record as stored now, other stations' appends included.
        int32_t last = 0;
        if (m_count > 0) {
            std::vector<char> stored(m_recordLength);
            rc = ReadAt(uint64_t(m_headerLength) + uint64_t(m_count - 1) * m_recordLength, stored.data(),
                        m_recordLength);
            if (rc == 0) {
                const std::string digits(stored.data() + serial->m_offset, size_t(serial->m_width));
                last = int32_t(strtol(digits.c_str(), nullptr, 10));
            }
        }
        if (rc == 0 && serial->AssignInt(last + 1) != 0)
            rc = -1;
    }
    if (rc == 0) {
        // The record and the end byte go past the count first; only then does the count
        // grow, so a stop in between leaves the old table.
        std::vector<char> out(m_record.begin(), m_record.end());
        out.push_back(0x1A);
        rc = WriteAt(uint64_t(m_headerLength) + uint64_t(m_count) * m_recordLength, out.data(),
                     uint32_t(out.size()));
        if (rc == 0 && !FlushFileBuffers(m_file))
            rc = Fail(DB_ERR_WRITE);
        if (rc == 0) {
            char head[8];
            memcpy(head, m_header.data(), 8);
            HeaderDate(head + 1);
            Put32(head + 4, m_count + 1);
            rc = WriteAt(0, head, 8);
            if (rc == 0)
                memcpy(m_header.data(), head, 8);
        }
    }
    if (rc == 0) {
        ++m_count;
        CoverRecords();
        m_recNo = int32_t(m_count);
        m_appending = false;
        if (m_index) {
            const std::pair<const char*, uint32_t> one(m_record.data(), m_count);
            Queue(&one, 1);
            m_index->m_dirty = true;
        }
    }
    DropCache();
    Unlock();
    return rc == 0 ? 0 : -1;
}

int CLS_DbTable::Write(int32_t rec)
{
    return WriteRecord(rec, nullptr);
}

int CLS_DbTable::Write(int32_t rec, const char* readAs)
{
    if (!readAs)
        return Fail(DB_ERR_STATE);
    return WriteRecord(rec, readAs);
}

// Under the lock, against the record as stored (`old`): the fields this station changed since
// it read the record as `readAs`, the others as they are now.
int CLS_DbTable::MergeWithStored(const std::vector<char>& old, const char* readAs)
{
    std::vector<char> merged(old);
    const bool deleted = old[0] == '*' && readAs[0] != '*';
    bool clash = false;
    for (const auto& f : m_fields) {
        if (SameValue(*f, m_record.data(), readAs))
            continue;  // not changed here: what is stored stays
        if (!SameValue(*f, old.data(), readAs) && !SameValue(*f, old.data(), m_record.data()))
            clash = true;  // changed here and elsewhere, each its own way
        memcpy(merged.data() + f->m_offset, m_record.data() + f->m_offset, size_t(f->m_width));
    }
    if (deleted)
        return Fail(DB_ERR_DELETED);
    if (clash)
        return Fail(DB_ERR_CHANGED);
    memcpy(m_record.data(), merged.data(), m_recordLength);
    return 0;
}

// The journal of a record's rewrite, flushed: the record as found and as it will be, and the
// change counter.
int CLS_DbTable::WriteJournal(const std::string& jpath, uint64_t offset, const std::vector<char>& old)
{
    const uint32_t n = m_recordLength;
    std::vector<char> j(20 + 2 * size_t(n));
    Put32(j.data(), kJournalMagic2);
    Put32(j.data() + 4, uint32_t(offset));
    Put32(j.data() + 8, n);
    Put32(j.data() + 12, m_changes);
    memcpy(j.data() + 16, old.data(), n);
    memcpy(j.data() + 16 + n, m_record.data(), n);
    Put32(j.data() + 16 + 2 * n, Checksum(j.data(), 16 + 2 * size_t(n)));
    HANDLE h = ::CreateFileA(jpath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return Fail(DB_ERR_WRITE);
    DWORD put = 0;
    int rc = 0;
    if (!WriteFile(h, j.data(), DWORD(j.size()), &put, nullptr) || put != j.size() || !FlushFileBuffers(h))
        rc = Fail(DB_ERR_WRITE);
    CloseHandle(h);
    return rc;
}

// A tag that holds every change so far takes the record written (`old` before) at once, and
// only where its key moved; the others take it with the changes before it, when they are asked.
void CLS_DbTable::TagsTakeChange(const std::vector<char>& old, int32_t rec)
{
    const uint64_t end = PendingEnd();
    bool behind = false;
    for (auto& t : m_index->m_tags) {
        if (t->m_stale || t->m_seen != end) {
            behind = true;
            continue;
        }
        std::vector<char> a(size_t(t->m_keyLength)), b(size_t(t->m_keyLength));
        t->MakeKey(old.data(), a.data());
        t->MakeKey(m_record.data(), b.data());
        if (a != b) {
            t->Change(m_record.data(), uint32_t(rec));
            m_index->m_dirty = true;
        }
    }
    if (!behind)
        return;
    std::vector<CLS_DbTag*> current;
    for (auto& t : m_index->m_tags)
        if (!t->m_stale && t->m_seen == end)
            current.push_back(t.get());
    const std::pair<const char*, uint32_t> one(m_record.data(), uint32_t(rec));
    Queue(&one, 1);
    for (CLS_DbTag* t : current)
        if (!t->m_stale)
            t->m_seen = PendingEnd();
    m_index->m_dirty = true;
}

int CLS_DbTable::WriteRecord(int32_t rec, const char* readAs)
{
    if (m_file == INVALID_HANDLE_VALUE)
        return Fail(DB_ERR_STATE);
    if (rec < 1 || uint32_t(rec) > m_count)
        return Fail(DB_ERR_RECNO);
    if (LockForCommit() != 0)
        return -1;
    // The tags must hold what the other stations wrote, or the old key taken out below is not
    // the one they hold.
    if (RefreshLocked() != 0) {
        Unlock();
        return -1;
    }
    const uint64_t offset = uint64_t(m_headerLength) + uint64_t(rec - 1) * m_recordLength;
    std::vector<char> old(m_recordLength);
    int rc = SettleJournal(rec);
    if (rc == 0)
        rc = ReadAt(offset, old.data(), m_recordLength);
    if (rc == 0 && readAs)
        rc = MergeWithStored(old, readAs);
    // The new bytes go to a flushed journal first, so a stop in the middle of the table's
    // write is repaired by the next open; with them the record as found and the change
    // counter, by which a later open or commit tells whether the record changed since.
    const std::string jpath = JournalPath();
    if (rc == 0)
        rc = WriteJournal(jpath, offset, old);
    if (rc == 0)
        rc = WriteAt(offset, m_record.data(), m_recordLength);
    if (rc == 0)
        rc = CountChange(uint32_t(rec));
    if (rc == 0 && !FlushFileBuffers(m_file))
        rc = Fail(DB_ERR_WRITE);
    if (rc == 0)
        DeleteFileA(jpath.c_str());
    if (rc == 0 && m_index)
        TagsTakeChange(old, rec);
    DropCache();
    Unlock();
    if (rc == 0) {
        m_recNo = rec;
        m_appending = false;
    }
    return rc == 0 ? 0 : -1;
}

int CLS_DbTable::Delete()
{
    if (m_record.empty())
        return Fail(DB_ERR_STATE);
    if (m_appending || m_recNo < 1 || uint32_t(m_recNo) > m_count) {
        m_record[0] = '*';
        return 0;
    }
    if (m_record[0] == '*')
        return 0;
    return WriteDeletionFlag('*');
}

int CLS_DbTable::Recall()
{
    if (m_record.empty())
        return Fail(DB_ERR_STATE);
    if (m_appending || m_recNo < 1 || uint32_t(m_recNo) > m_count) {
        m_record[0] = ' ';
        return 0;
    }
    if (m_record[0] != '*')
        return 0;
    return WriteDeletionFlag(' ');
}

// Delete and Recall change the flag byte alone: writing the whole cached record would put back
// fields another station changed since this one read the record.
int CLS_DbTable::WriteDeletionFlag(char flag)
{
    if (m_file == INVALID_HANDLE_VALUE)
        return Fail(DB_ERR_STATE);
    if (LockForCommit() != 0)
        return -1;
    const uint64_t offset = uint64_t(m_headerLength) + uint64_t(m_recNo - 1) * m_recordLength;
    int rc = RefreshLocked();
    if (rc == 0)
        rc = SettleJournal(m_recNo);
    if (rc == 0)
        rc = WriteAt(offset, &flag, 1);
    if (rc == 0)
        rc = CountChange(uint32_t(m_recNo));
    if (rc == 0 && !FlushFileBuffers(m_file))
        rc = Fail(DB_ERR_WRITE);
    DropCache();
    Unlock();
    if (rc != 0)
        return -1;
    m_record[0] = flag;
    return 0;
}

int CLS_DbTable::Flush()
{
    if (m_file == INVALID_HANDLE_VALUE)
        return Fail(DB_ERR_STATE);
    int rc = 0;
    if (!FlushFileBuffers(m_file))
        rc = Fail(DB_ERR_WRITE);
    if (m_index && m_index->m_dirty &&
        (m_indexDue || m_changes - m_indexChanges >= kIndexLag || m_count >= m_indexCount + kIndexLag ||
         m_count < m_indexCount)) {
        // The index file is written as the table is now, other stations' changes included.
        if (Lock() != 0)
            return -1;
        if (RefreshLocked() != 0 || m_index->Write() != 0)
            rc = -1;
        Unlock();
    }
    return rc;
}

// The whole table into a new file that replaces the old one.
int CLS_DbTable::RewriteWhole(const std::vector<char>& records, uint32_t count)
{
    std::vector<char> out(m_header);
    HeaderDate(out.data() + 1);
    Put32(out.data() + 4, count);
    Put32(out.data() + kChangesOffset, m_changes + 1);
    Put32(out.data() + kChangedRecOffset, 0);
    Put32(out.data() + kChangedForOffset, m_changes);  // every record: no single one named
    const uint32_t stamp = NewStamp(m_changes);
    PutStamp(out.data(), stamp);
    out.insert(out.end(), records.begin(), records.end());
    out.push_back(0x1A);
    // A file that is open cannot be replaced: this station lets go of it for the moment; while
    // another station has it open, nothing changes.
    Unlock();
    CloseFile();
    const std::vector<CLS_DbTable*> siblings = Siblings();
    for (CLS_DbTable* t : siblings)
        t->CloseFile();
    // Opened with no sharing at all, the file shows whether any other station of this machine
    // has it open (stations of the earlier build among them); its hold byte had alone, that no
    // station of any machine holds it.
    HANDLE alone = ::CreateFileA(m_path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD aloneError = alone == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    if (alone != INVALID_HANDLE_VALUE) {
        if (LockByte(alone, kHoldOffset, true)) {
            UnlockByte(alone, kHoldOffset);
        } else {
            aloneError = ERROR_LOCK_VIOLATION;
        }
        CloseHandle(alone);
        if (aloneError)
            alone = INVALID_HANDLE_VALUE;
    }
    DWORD err = 0;
    bool saved = false;
    if (alone != INVALID_HANDLE_VALUE)
        saved = sv::SaveFileReplacing(m_path, out.data(), out.size(), &err);
    // This process's other tables of the file read it anew at their next look (its change
    // counter has moved on).
    for (CLS_DbTable* t : siblings) {
        t->OpenHandle();
        t->DropCache();
        t->m_mustCheck = true;  // its records may stand elsewhere now
    }
    if (OpenHandle() != 0)
        return -1;
    if (alone == INVALID_HANDLE_VALUE)
        return Fail(aloneError == ERROR_SHARING_VIOLATION || aloneError == ERROR_LOCK_VIOLATION ||
                            aloneError == ERROR_ACCESS_DENIED
                        ? DB_ERR_IN_USE
                        : DB_ERR_OPEN);
    if (!saved)
        return Fail(err == ERROR_ACCESS_DENIED || err == ERROR_SHARING_VIOLATION ? DB_ERR_IN_USE
                                                                                  : DB_ERR_WRITE);
    memcpy(m_header.data() + kChangesOffset, out.data() + kChangesOffset, kChangeInfoEnd - kChangesOffset);
    PutStamp(m_header.data(), stamp);
    ++m_changes;
    m_stamp = stamp;
    return 0;
}

int CLS_DbTable::Pack()
{
    if (m_file == INVALID_HANDLE_VALUE)
        return Fail(DB_ERR_STATE);
    if (LockForCommit() != 0)
        return -1;
    std::vector<char> all;
    int rc = RefreshLocked();
    if (rc == 0)
        rc = SettleJournal(0);
    if (rc == 0)
        rc = ReadAllRecords(all);
    uint32_t kept = 0;
    if (rc == 0) {
        for (uint32_t r = 0; r < m_count; ++r) {
            const char* src = all.data() + size_t(r) * m_recordLength;
            if (*src == '*')
                continue;
            if (kept != r)
                memmove(all.data() + size_t(kept) * m_recordLength, src, m_recordLength);
            ++kept;
        }
        all.resize(size_t(kept) * m_recordLength);
        rc = RewriteWhole(all, kept);  // releases the lock
    } else {
        Unlock();
    }
    DropCache();
    if (rc != 0)
        return -1;
    m_count = kept;
    Put32(m_header.data() + 4, kept);
    m_recNo = 0;
    m_appending = false;
    std::fill(m_record.begin(), m_record.end(), ' ');
    DropCache();
    if (m_index) {
        BuildAll(*m_index, all.data(), kept);
        m_index->m_dirty = true;
        m_indexDue = true;
    }
    return 0;
}

int CLS_DbTable::ReplaceRecords(const char* records, int32_t count)
{
    if (m_file == INVALID_HANDLE_VALUE || count < 0 || (count && !records))
        return Fail(DB_ERR_STATE);
    std::vector<char> all(records, records + size_t(count) * m_recordLength);
    if (LockForCommit() != 0)
        return -1;
    // A journal left behind is settled first: should the file not be replaced (another station
    // has it open), its record is not left torn.
    if (RefreshLocked() != 0 || SettleJournal(0) != 0) {
        Unlock();
        return -1;
    }
    if (RewriteWhole(all, uint32_t(count)) != 0)  // releases the lock
        return -1;
    m_count = uint32_t(count);
    Put32(m_header.data() + 4, m_count);
    m_recNo = 0;
    m_appending = false;
    std::fill(m_record.begin(), m_record.end(), ' ');
    DropCache();
    if (m_index) {
        BuildAll(*m_index, all.data(), m_count);
        m_index->m_dirty = true;
        m_indexDue = true;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Fields

const char* CLS_DbField::Str()
{
    m_text.resize(size_t(m_width) + 1);
    memcpy(m_text.data(), m_table->m_record.data() + m_offset, size_t(m_width));
    m_text[size_t(m_width)] = 0;
    return m_text.data();
}

int32_t CLS_DbField::Int()
{
    const double v = strtod(Str(), nullptr);
    if (!(v == v) || v > 2147483647.0 || v < -2147483648.0) {
        // A number beyond a 32-bit whole number ("3e9") read as 0 would pass for a value: the
        // field is damaged for this reading, named as Go names a damaged field.
        m_table->m_damagedField = m_name;
        char line[400];
        snprintf(line, sizeof line, "Table %s: record %ld, field %s holds %s, beyond a whole number\n",
                 m_table->m_path.c_str(), long(m_table->m_recNo), m_name, Str());
        OutputDebugStringA(line);
        m_table->m_context->SetError(DB_ERR_DAMAGED_FIELD);
        return 0;
    }
    return int32_t(v);
}

double CLS_DbField::Double()
{
    const double v = strtod(Str(), nullptr);
    return v == v ? v : 0.0;
}

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Blanks around it, a sign, digits with one decimal point, an exponent; all blanks is empty.
bool IsNumberText(const char* p, size_t n)
{
    size_t a = 0, b = n;
    while (a < b && p[a] == ' ')
        ++a;
    while (b > a && p[b - 1] == ' ')
        --b;
    if (a == b)
        return true;
    if (p[a] == '+' || p[a] == '-')
        ++a;
    size_t digits = 0;
    while (a < b && IsDigit(p[a]))
        ++a, ++digits;
    if (a < b && p[a] == '.') {
        ++a;
        while (a < b && IsDigit(p[a]))
            ++a, ++digits;
    }
    if (digits == 0)
        return false;
    if (a < b && (p[a] == 'e' || p[a] == 'E')) {
        ++a;
        if (a < b && (p[a] == '+' || p[a] == '-'))
            ++a;
        size_t exponent = 0;
        while (a < b && IsDigit(p[a]))
            ++a, ++exponent;
        if (exponent == 0)
            return false;
    }
    return a == b;
}

// YYYYMMDD of a real day; blanks (or zeros, which some writers store) are empty.
bool IsDateText(const char* p, size_t n)
{
    bool empty = true;
    for (size_t i = 0; i < n; ++i)
        empty &= p[i] == ' ' || p[i] == '0';
    if (empty)
        return true;
    if (n != 8)
        return false;
    for (size_t i = 0; i < 8; ++i)
        if (!IsDigit(p[i]))
            return false;
    const int year = (p[0] - '0') * 1000 + (p[1] - '0') * 100 + (p[2] - '0') * 10 + (p[3] - '0');
    const int month = (p[4] - '0') * 10 + (p[5] - '0');
    const int day = (p[6] - '0') * 10 + (p[7] - '0');
    static const int days[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > days[month - 1])
        return false;
    return !(month == 2 && day == 29 && !((year % 4 == 0 && year % 100 != 0) || year % 400 == 0));
}

}  // namespace

bool CLS_DbField::IsSound(const char* record) const
{
    const char* p = record + m_offset;
    const size_t n = size_t(m_width);
    switch (m_type) {
    case 'N':
    case 'F': {
        if (!IsNumberText(p, n))
            return false;
        // A number beyond a double ("1e999") would read as infinity: damaged like the rest.
        // Without an exponent a field narrower than a double's range cannot be one.
        if (n <= 300 && !memchr(p, 'e', n) && !memchr(p, 'E', n))
            return true;
        const std::string text(p, n);
        return std::isfinite(strtod(text.c_str(), nullptr));
    }
    case 'D':
        return IsDateText(p, n);
    case 'L':
        if (n < 1 || p[0] == '\0' || !strchr("TtYyFfNn? ", p[0]))
            return false;
        for (size_t i = 1; i < n; ++i)
            if (p[i] != ' ')
                return false;
        return true;
    default:
        return true;
    }
}

bool CLS_DbTable::SameValue(const CLS_DbField& f, const char* a, const char* b)
{
    const size_t n = size_t(f.m_width);
    const char* x = a + f.m_offset;
    const char* y = b + f.m_offset;
    if (memcmp(x, y, n) == 0)
        return true;
    // A number another writer stored in its own way ("1.5" for "     1.500") is the same number.
    if ((f.m_type == 'N' || f.m_type == 'F') && IsNumberText(x, n) && IsNumberText(y, n)) {
        const std::string s(x, n), t(y, n);
        return strtod(s.c_str(), nullptr) == strtod(t.c_str(), nullptr);
    }
    return false;
}

int CLS_DbField::AssignNumber(const char* digits)
{
    const size_t n = strlen(digits);
    if (n > size_t(m_width)) {
        m_table->m_context->SetError(DB_ERR_VALUE);
        return -1;
    }
    char* dst = m_table->m_record.data() + m_offset;
    memset(dst, ' ', size_t(m_width) - n);
    memcpy(dst + (size_t(m_width) - n), digits, n);
    return 0;
}

int CLS_DbField::AssignStr(const char* text)
{
    if (!text)
        text = "";
    if (m_type == 'N' || m_type == 'F') {
        // A number given as text: right-justified as it stands, blanks around it dropped.
        while (*text == ' ')
            ++text;
        std::string t(text);
        while (!t.empty() && t.back() == ' ')
            t.pop_back();
        return AssignNumber(t.c_str());
    }
    char* dst = m_table->m_record.data() + m_offset;
    size_t n = 0;
    while (n < size_t(m_width) && text[n])
        ++n;
    memcpy(dst, text, n);
    memset(dst + n, ' ', size_t(m_width) - n);
    return 0;
}

int CLS_DbField::AssignInt(int32_t value)
{
    if (m_type == 'N' || m_type == 'F')
        return AssignDouble(double(value));
    char buf[32];
    snprintf(buf, sizeof buf, "%ld", long(value));
    return AssignStr(buf);
}

int CLS_DbField::AssignDouble(double value)
{
    if (!std::isfinite(value) || std::fabs(value) > 1e20) {
        m_table->m_context->SetError(DB_ERR_VALUE);
        return -1;
    }
    char buf[64];
    snprintf(buf, sizeof buf, "%.*f", m_decimals, value);
    // "-0.000" is zero.
    if (buf[0] == '-' && strtod(buf, nullptr) == 0.0)
        memmove(buf, buf + 1, strlen(buf));
    if (m_type != 'N' && m_type != 'F')
        return AssignStr(buf);
    return AssignNumber(buf);
}
