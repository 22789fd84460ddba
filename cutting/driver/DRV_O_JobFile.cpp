// Job file access of DRV_O_Jobs. The file is opened for each operation and closed after it.
// Every entry is checked against the file before anything is allocated; the owner's entries
// are found by scanning the file in order, so a damaged or reordered chain cannot hang a
// walk or make two live entries share a key.
#include "cutting/driver/DRV_O_JobFile.h"

#include "cutting/driver/DRV_O_Jobs.h"

#include "common/CLS_Language.h"
#include "common/SafeSave.h"
#include "common/SvHeap.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <vector>

namespace DRV_O_JobFile {

// The 23 characters and their NUL fill the array exactly. OpenJobFile compares all 24 bytes, so a
// changed text would keep existing older files from being recognised for conversion.
const char SIGNATURE[24] = "JobFile (c)Velmont,1998";

// Three mark bytes come first, then the version at offset 3 and the signature at offset 7. The
// version lies unaligned, which is why it is copied with memcpy here and wherever it is read.
void MakeHeader(unsigned char* header, int32_t version)
{
    memset(header, 0, HEADER_SIZE);
    header[0] = 0x66;
    header[1] = 0x10;
    header[2] = 0x05;
    memcpy(header + 3, &version, 4);
    memcpy(header + 7, SIGNATURE, sizeof(SIGNATURE));
}

// Live kinds are 0 for a job and 1 for a multiple job; their deleted forms are -1 and -2. A
// deleted entry keeps its full size so that a walk can step over it. The result 0 marks an unknown
// kind, which the walks treat as damage.
uint32_t PayloadSize(int32_t kind)
{
    if (kind == 0 || kind == -1)
        return JOB_SIZE;
    if (kind == 1 || kind == -2)
        return MJOB_SIZE;
    return 0;
}

namespace {

// One entry taken out of an old file. The chain links are left behind, because ConvertToCurrent
// builds new ones for the new offsets.
struct OldEntry
{
    uint32_t owner;
    int32_t key;
    int32_t kind;
    std::string payload;  // already in the current arrangement
};

// Tool count of a 303/304 job, clamped to the 16 records the layout has room for.
int ClampTools(int16_t count)
{
    if (count <= 0)
        return 0;
    return count > 16 ? 16 : count;
}

// A 303/304 job payload (4509 bytes) to a 305 one.
std::string ConvertJobFile304(const std::string& p)
{
    std::string q(JOB_SIZE, '\0');
    memcpy(&q[0], p.data(), 29);
    // The old layout has a two-byte tool count at offset 29. The new one has none, so the 64 bytes
    // after it move from 31 to 29.
    memcpy(&q[29], p.data() + 31, 64);
    int16_t count;
    memcpy(&count, p.data() + 29, 2);
    int n = ClampTools(count);
    for (int j = 0; j < 32; ++j) {
        // The new layout always has 32 records, so the old ones are repeated in turn. With a count
        // of 10, record 10 copies old record 0 and record 31 copies old record 1; with a count of
        // 0 all 32 copy old record 0.
        int from = n == 0 ? 0 : j % n;
        memcpy(&q[93 + j * 75], p.data() + 95 + from * 75, 75);
    }
    // The tail follows the tool records: 95 + 16 * 75 = 1295 in the old layout, 93 + 32 * 75 =
    // 2493 in the new one.
    memcpy(&q[2493], p.data() + 1295, 32);
    q[2525] = p[1327];
    return q;
}

// A 305 job payload to a current one.
std::string ConvertJobFile305(const std::string& p)
{
    // A freshly constructed record is the base, so what the 305 layout does not have keeps its
    // constructor value instead of zero.
    DRV_O_JobRec rec;
    std::string q(reinterpret_cast<const char*>(&rec), sizeof(rec));
    memcpy(&q[0], p.data(), 29);
    memcpy(&q[29], p.data() + 29, 64);
    for (int j = 0; j < 32; ++j) {
        DRV_O_ToolRec tool;
        // The 75 old bytes cover only the front of the new record. The remainder, up to the new
        // stride of 130, keeps the values of a new DRV_O_ToolRec.
        memcpy(static_cast<void*>(&tool), p.data() + 93 + j * 75, 75);
        memcpy(&q[93 + j * 130], &tool, sizeof(tool));
    }
    // The tail moves again, to 93 + 32 * 130 = 4253.
    memcpy(&q[4253], p.data() + 2493, 32);
    q[4285] = p[2525];
    return q;
}

// The blocks of a file without header as entries of version-304 jobs, each with its key as
// its job id. false when the file is not made of whole blocks.
bool ConvertOldestJobFile(const std::string& old, std::vector<OldEntry>& entries)
{
    // Such a file has no mark to recognise it by, so its length is the one test that it really
    // consists of these blocks.
    if (old.size() % OLDEST_BLOCK != 0)
        return false;
    for (size_t pos = 0; pos < old.size(); pos += OLDEST_BLOCK) {
        uint32_t owner;
        int32_t key, kind;
        memcpy(&owner, old.data() + pos, 4);
        memcpy(&key, old.data() + pos + 4, 4);
        memcpy(&kind, old.data() + pos + 8, 4);
        // The head of this layout takes 20 bytes, of which owner, key and kind are the first 12;
        // the payload follows it.
        std::string payload = old.substr(pos + 20, JOB_SIZE);
        memcpy(&payload[0], &key, 4);
        entries.push_back({owner, key, kind, payload});
    }
    return true;
}

bool ReadEntries(const std::string& old, size_t from, std::vector<OldEntry>& out)
{
    size_t pos = from;
    while (pos < old.size()) {
        if (old.size() - pos < HEAD_SIZE)
            return false;
        DRV_O_JobHead h;
        memcpy(&h, old.data() + pos, HEAD_SIZE);
        uint32_t want = PayloadSize(h.Kind);
        // The room left is found by subtraction, so a huge Size in a damaged head cannot wrap a
        // sum and pass. One bad entry fails the whole conversion; nothing is silently cut off.
        if (want == 0 || h.Size != want || old.size() - pos - HEAD_SIZE < h.Size)
            return false;
        out.push_back({h.Owner, h.Key, h.Kind, old.substr(pos + HEAD_SIZE, h.Size)});
        pos += HEAD_SIZE + h.Size;
    }
    return true;
}

}  // namespace

// Works wholly in memory: the caller gets a complete new file image or false, and nothing on disk
// is touched. The result is laid out with new offsets, so no position in the old file stays valid.
bool ConvertToCurrent(const std::string& old, std::string& out)
{
    std::vector<OldEntry> entries;
    int version = 0;  // 0: headerless
    if (old.size() >= 3 && static_cast<unsigned char>(old[0]) == 0x66 && static_cast<unsigned char>(old[1]) == 0x10 &&
        static_cast<unsigned char>(old[2]) == 0x05) {
        if (old.size() < HEADER_SIZE)
            return false;
        int32_t v;
        memcpy(&v, old.data() + 3, 4);
        version = v;
        if (!ReadEntries(old, HEADER_SIZE, entries))
            return false;
    } else {
        if (!ConvertOldestJobFile(old, entries))
            return false;
        // The oldest blocks carry job payloads of the 304 layout, so from here on they take the
        // same steps as a 304 file.
        version = 304;
    }
    // 304 -> 305 -> 306 for jobs; deleted entries are dropped, multiple jobs kept.
    std::vector<OldEntry> kept;
    for (OldEntry& e : entries) {
        if (e.kind != 0 && e.kind != 1)
            continue;
        if (e.kind == 0) {
            if (e.payload.size() != JOB_SIZE)
                return false;
            // The two steps build on each other: a 303 or 304 job passes through both, a 305 job
            // only through the second. Their order matters, since the second expects the offsets
            // the first one produces.
            if (version < 305)
                e.payload = ConvertJobFile304(e.payload);
            if (version < 306)
                e.payload = ConvertJobFile305(e.payload);
        } else if (e.payload.size() != MJOB_SIZE) {
            return false;
        }
        kept.push_back(e);
    }
    // Written anew, each owner's entries chained in the order read.
    out.assign(HEADER_SIZE, '\0');
    MakeHeader(reinterpret_cast<unsigned char*>(&out[0]), VERSION);
    // Offset in the new image of the entry last written for each owner. For owners A, B, A the
    // third entry gets the first as its Prev, the first gets the third as its Next, and B keeps -1
    // on both sides.
    std::map<uint32_t, size_t> lastOf;
    for (const OldEntry& e : kept) {
        size_t at = out.size();
        DRV_O_JobHead h{e.owner, e.key, static_cast<uint32_t>(e.payload.size()), e.kind, -1, -1};
        auto it = lastOf.find(e.owner);
        if (it != lastOf.end()) {
            h.Prev = static_cast<int32_t>(it->second);
            int32_t next = static_cast<int32_t>(at);
            // Next is the sixth four-byte field of the head, hence offset 20. The earlier entry is
            // already in the image and is patched there.
            memcpy(&out[it->second + 20], &next, 4);
        }
        lastOf[e.owner] = at;
        out.append(reinterpret_cast<const char*>(&h), HEAD_SIZE);
        out.append(e.payload);
    }
    return true;
}

}  // namespace DRV_O_JobFile

using namespace DRV_O_JobFile;

namespace {

using Entry = DRV_O_JobEntry;

// Fewer bytes than asked for count as failure, so callers never work on a half-filled buffer. Each
// call sets the file position itself and relies on none left by another.
bool ReadAt(HANDLE h, int64_t offset, void* data, DWORD size)
{
    LARGE_INTEGER li;
    li.QuadPart = offset;
    if (!SetFilePointerEx(h, li, nullptr, FILE_BEGIN))
        return false;
    DWORD got = 0;
    return ReadFile(h, data, size, &got, nullptr) && got == size;
}

// Writing at the present end makes the file longer; WriteEntry appends new entries this way.
bool WriteAt(HANDLE h, int64_t offset, const void* data, DWORD size)
{
    LARGE_INTEGER li;
    li.QuadPart = offset;
    if (!SetFilePointerEx(h, li, nullptr, FILE_BEGIN))
        return false;
    DWORD put = 0;
    return WriteFile(h, data, size, &put, nullptr) && put == size;
}

// Reads of the file through a window of 64 KiB: a walk over the entry heads, one every 4.5 KB,
// takes one read a window instead of one a head.
class WindowReader
{
public:
    explicit WindowReader(HANDLE h, int64_t end) : m_file(h), m_end(end), m_buffer(WINDOW) {}

    bool Read(int64_t offset, void* data, DWORD size)
    {
        // The window is empty at first, so the first call always falls through to a load. A range
        // that lies only partly inside the window is loaded anew from its own offset.
        if (offset < m_from || offset + size > m_from + m_size) {
            if (size > WINDOW || offset + size > m_end)
                return ReadAt(m_file, offset, data, size);
            const int64_t left = m_end - offset;
            // The window begins at the offset asked for and reaches forward, which suits a walk
            // towards the end: with entries of about 4.5 KB one load serves some 14 heads.
            const DWORD want = left < WINDOW ? static_cast<DWORD>(left) : WINDOW;
            LARGE_INTEGER li;
            li.QuadPart = offset;
            DWORD got = 0;
            if (!SetFilePointerEx(m_file, li, nullptr, FILE_BEGIN) ||
                !ReadFile(m_file, m_buffer.data(), want, &got, nullptr) || got < size) {
                // A failed load may already have overwritten part of the buffer, so the window is
                // declared empty and later calls cannot take old offsets for valid ones.
                m_size = 0;
                return false;
            }
            m_from = offset;
            m_size = got;
        }
        memcpy(data, m_buffer.data() + (offset - m_from), size);
        return true;
    }

private:
    enum : DWORD { WINDOW = 64 * 1024 };
    HANDLE m_file;
    int64_t m_end;
    int64_t m_from = 0;
    DWORD m_size = 0;
    std::vector<unsigned char> m_buffer;
};

int AskConversion()
{
    // The built-in English text stands in when the language table gives none. It is copied into a
    // string before the message box uses it.
    const LangString caption(1163);
    std::string cap = caption ? caption : "DerOda - Jobs";
    const LangString text(1164);
    std::string txt = text ? text : "File is obsolete version!\r\n Convert this file into new format ?";
    return MessageBoxA(GetActiveWindow(), txt.c_str(), cap.c_str(), MB_YESNO | MB_ICONINFORMATION | MB_TOPMOST);
}

void ShowRefusal()
{
    const LangString caption(1163);
    std::string cap = caption ? caption : "DerOda - Jobs";
    const LangString text(1165);
    std::string txt = text ? text : "Please, remove the old job file !";
    MessageBoxA(GetActiveWindow(), txt.c_str(), cap.c_str(), MB_OK | MB_ICONSTOP | MB_TOPMOST);
}

// The next free "old_jobs.job", "old_jobs1.job", ... beside the job file.
std::string BackupName(const std::string& jobFile)
{
    size_t slash = jobFile.find_last_of("\\/");
    // The separator is kept with the folder. A bare file name gives an empty folder, so the backup
    // goes to the current directory, where the job file itself is looked up.
    std::string folder = slash == std::string::npos ? std::string() : jobFile.substr(0, slash + 1);
    for (int n = 0; n < 10000; ++n) {
        std::string name = folder + (n == 0 ? std::string("old_jobs.job") : "old_jobs" + std::to_string(n) + ".job");
        // A name counts as free when its attributes cannot be read. The copy in OpenJobFile
        // refuses to overwrite, so a wrong guess costs the conversion and not an existing file.
        if (GetFileAttributesA(name.c_str()) == INVALID_FILE_ATTRIBUTES)
            return name;
    }
    // With all 10000 names taken the result is empty, and the conversion is given up.
    return std::string();
}

}  // namespace

// Test seam: a conversion whose final write fails.
bool g_JobFileFailConversionWrite = false;

// Gives 1 with the file open and m_writable set, or 0 with no handle held. A call while the file
// is open changes nothing, so operations can call it freely. Without create, a missing file is not
// made.
int DRV_O_Jobs::OpenJobFile(bool create)
{
    if (m_jobFile != INVALID_HANDLE_VALUE)
        return 1;
    const char* name = m_jobFileName.c_str();
    DWORD attrs = GetFileAttributesA(name);
    if (attrs == INVALID_FILE_ATTRIBUTES && !create) {
        const DWORD why = GetLastError();
        // A missing file only means that no jobs are stored yet: 0 with m_error at 0. Other
        // reasons go on to CreateFileA, whose failure is reported as ERR_FILE.
        if (why == ERROR_FILE_NOT_FOUND || why == ERROR_PATH_NOT_FOUND) {
            m_writable = 0;
            m_error = 0;
            return 0;
        }
    }
    bool readOnly = attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_READONLY);
    // Share mode 0 keeps everyone else out while the handle is open, so a scan stays true until
    // the write that relies on it. A read-only file is opened for reading alone, since asking for
    // write access would fail.
    m_jobFile = CreateFileA(name, readOnly ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_jobFile == INVALID_HANDLE_VALUE) {
        m_writable = 0;
        m_error = ERR_FILE;
        return 0;
    }
    m_writable = readOnly ? 0 : 1;
    unsigned char header[HEADER_SIZE];
    DWORD got = 0;
    // One or two bytes are too few even for the mark and cannot be a file just created, so they
    // are refused.
    if (!ReadFile(m_jobFile, header, HEADER_SIZE, &got, nullptr) || (got > 0 && got < 3)) {
        CloseJobFile();
        m_error = ERR_FILE;
        return 0;
    }
    // An empty file, such as one CreateFileA has just made, gets its header here. A read-only one
    // cannot, and is reported as ERR_READONLY.
    if (got == 0) {
        if (!m_writable) {
            CloseJobFile();
            m_error = ERR_READONLY;
            return 0;
        }
        MakeHeader(header, VERSION);
        if (!WriteAt(m_jobFile, 0, header, HEADER_SIZE)) {
            CloseJobFile();
            m_error = ERR_FILE;
            return 0;
        }
        return 1;
    }
    bool marked = header[0] == 0x66 && header[1] == 0x10 && header[2] == 0x05;
    int32_t version = 0;
    if (marked) {
        if (got < HEADER_SIZE) {
            CloseJobFile();
            m_error = ERR_FILE;
            return 0;
        }
        memcpy(&version, header + 3, 4);
        // A signed file of version 303, 304 or 305 goes on to the conversion. Other marked files
        // are opened as they are, and ScanOwner checks their entries on each use. Files without
        // the mark also go on, as the oldest layout.
        if (memcmp(header + 7, SIGNATURE, sizeof(SIGNATURE)) != 0 || version < 303 || version >= 306)
            return 1;
    }
    // An older layout: convert after the operator agrees.
    CloseJobFile();
    // The handle has to be closed by now: the steps below open the file again by name, which its
    // share mode of 0 would prevent.
    if (AskConversion() != IDYES) {
        ShowRefusal();
        m_error = ERR_FILE;
        return 0;
    }
    std::string old, converted;
    // The new image is complete before anything on disk changes, and the backup exists before the
    // job file is replaced. A failure at one of these steps therefore leaves the old jobs
    // readable.
    if (!sv::LoadWholeFile(m_jobFileName.c_str(), old, 0x7fffffff) || !ConvertToCurrent(old, converted)) {
        m_error = ERR_FILE;
        return 0;
    }
    std::string backup = BackupName(m_jobFileName.c_str());
    if (backup.empty() || !CopyFileA(name, backup.c_str(), TRUE)) {
        m_error = ERR_FILE;
        return 0;
    }
    if (g_JobFileFailConversionWrite || !sv::SaveFileReplacing(m_jobFileName.c_str(), converted.data(), converted.size())) {
        // The original stays where it was; the copy beside it is not needed.
        DeleteFileA(backup.c_str());
        m_error = ERR_FILE;
        return 0;
    }
    // The file now carries the current header, so this second pass opens it without asking again.
    return OpenJobFile();
}

void DRV_O_Jobs::CloseJobFile()
{
    if (m_jobFile != INVALID_HANDLE_VALUE)
        CloseHandle(m_jobFile);
    m_jobFile = INVALID_HANDLE_VALUE;
    // A kept scan is true only while the exclusive handle is held; after closing, another program
    // may change the file.
    m_scanKept = false;
}

namespace {

// Every entry of one owner, in file order. false (error -900) when an entry does not fit the
// file or has a size its kind does not allow, or when the owner's chain runs in a circle.
bool ScanOwner(HANDLE file, uint32_t owner, std::vector<Entry>& out)
{
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size))
        return false;
    int64_t end = size.QuadPart;
    int64_t pos = HEADER_SIZE;
    if (end > 0x7fffffff)
        return false;  // offsets are 32-bit in the file
    WindowReader reader(file, end);
    while (pos < end) {
        // All entries are checked, also those of other owners, because the next offset comes from
        // the size of the present one. Damage in one owner's entry therefore makes the scan fail
        // for every owner whose jobs share the file.
        Entry e;
        if (end - pos < HEAD_SIZE || !reader.Read(pos, &e.head, HEAD_SIZE))
            return false;
        uint32_t want = PayloadSize(e.head.Kind);
        if (want == 0 || e.head.Size != want || end - pos - HEAD_SIZE < static_cast<int64_t>(e.head.Size))
            return false;
        e.offset = pos;
        if (e.head.Owner == owner)
            out.push_back(e);
        pos += HEAD_SIZE + e.head.Size;
    }
    if (!out.empty()) {
        std::map<int64_t, size_t> at;
        for (size_t i = 0; i < out.size(); ++i)
            at[out[i].offset] = i;
        // The chain is followed from the first entry in the file. A link must lead to an entry of
        // the same owner not visited before, so the loop ends after at most as many steps as there
        // are entries. Entries the chain does not reach are still listed.
        std::set<int64_t> seen;
        int64_t link = out[0].offset;
        while (link != -1) {
            auto it = at.find(link);
            if (it == at.end() || !seen.insert(link).second)
                return false;
            link = out[it->second].head.Next;
        }
    }
    return true;
}

}  // namespace

int DRV_O_Jobs::FindEntry(int32_t key, int32_t* kind, void** payload, uint32_t* size)
{
    *payload = nullptr;
    if (!OpenJobFile())
        return 0;
    std::vector<Entry> entries;
    if (!ScanOwner(m_jobFile, m_owner, entries)) {
        m_error = ERR_FILE;
        return 0;
    }
    const Entry* hit = nullptr;
    for (const Entry& e : entries) {
        // The key -1 takes the owner's first entry whatever its kind; other keys match live
        // entries only. The kind is handed back for the caller to judge.
        if (key == -1 || (e.head.Key == key && (e.head.Kind == 0 || e.head.Kind == 1))) {
            hit = &e;
            break;
        }
    }
    // No match gives 0 and leaves m_error as it was. On success the file stays open and the caller
    // owns the payload.
    if (!hit || !ReadEntry(hit->offset, hit->head, payload))
        return 0;
    *kind = hit->head.Kind;
    *size = hit->head.Size;
    return 1;
}

// Hands over a block from SvHeapAlloc, which the caller must release with SvHeapFree. After a
// failure the block is already freed and *payload is untouched. m_cursor moves only once the read
// has succeeded.
int DRV_O_Jobs::ReadEntry(int64_t offset, const DRV_O_JobHead& head, void** payload)
{
    void* p = SvHeapAlloc(head.Size);
    if (!p) {
        m_error = ERR_MEMORY;
        return 0;
    }
    ++m_fileReads;
    if (!ReadAt(m_jobFile, offset + HEAD_SIZE, p, head.Size)) {
        SvHeapFree(p);
        m_error = ERR_FILE;
        return 0;
    }
    m_cursor = offset;
    *payload = p;
    return 1;
}

// Chooses one of three places for the record: over the same key when the size fits, in a deleted
// place of the same family, or at the end of the file. The file stays open afterwards; closing it
// is left to the caller.
int DRV_O_Jobs::WriteEntry(int32_t key, int32_t kind, const void* payload, uint32_t size)
{
    if (!OpenJobFile(true))
        return 0;
    if (!m_writable) {
        m_scanKept = false;
        m_error = ERR_READONLY;
        return 0;
    }
    std::vector<Entry> entries;
    if (!OwnerEntries(entries)) {
        m_error = ERR_FILE;
        return 0;
    }
    // Jobs and multiple jobs differ in payload size, so a job may take over only a place of kind
    // -1 and a multiple job only one of kind -2.
    int32_t deletedKind = kind == 1 || kind == -2 ? -2 : -1;
    const Entry* same = nullptr;
    const Entry* reuse = nullptr;
    for (const Entry& e : entries) {
        if (e.head.Key == key && (e.head.Kind == 0 || e.head.Kind == 1))
            same = &e;
        if (e.head.Kind == deletedKind)
            reuse = &e;
    }
    DRV_O_JobHead h{m_owner, key, size, kind, -1, -1};
    int64_t at;
    if (same && same->head.Size == size) {
        // The same key in a place of the same size: in place.
        h.Prev = same->head.Prev;
        // Both links are carried over, so the neighbours in the chain need no change.
        h.Next = same->head.Next;
        at = same->offset;
    } else {
        if (same) {
            // The key changes its kind: its old place is marked deleted first.
            DRV_O_JobHead old = same->head;
            old.Kind = old.Kind == 1 ? -2 : -1;
            if (!WriteAt(m_jobFile, same->offset, &old, HEAD_SIZE)) {
                m_error = ERR_FILE;
                return 0;
            }
        }
        if (reuse && reuse->head.Size == size && (kind == 0 || kind == 1)) {
            // The deleted entry is still a member of the owner's chain. Taking over its links puts
            // the new record at the same point of the chain, and the file does not grow.
            h.Prev = reuse->head.Prev;
            h.Next = reuse->head.Next;
            at = reuse->offset;
        } else {
            LARGE_INTEGER end;
            // Offsets are stored as signed 32-bit numbers, and ScanOwner refuses a larger file, so
            // growth stops before that limit.
            if (!GetFileSizeEx(m_jobFile, &end) || end.QuadPart + HEAD_SIZE + size > 0x7fffffff) {
                m_error = ERR_FILE;
                return 0;
            }
            at = end.QuadPart;
            if (!entries.empty()) {
                // Appended after the chain's last entry.
                const Entry* last = &entries.back();
                // File order need not be chain order, since places are used again. The end of the
                // chain is the entry without a Next; the last entry in the file serves if none is
                // found.
                for (const Entry& e : entries)
                    if (e.head.Next == -1)
                        last = &e;
                DRV_O_JobHead lh = last->head;
                lh.Next = static_cast<int32_t>(at);
                if (!WriteAt(m_jobFile, last->offset, &lh, HEAD_SIZE)) {
                    m_error = ERR_FILE;
                    return 0;
                }
                h.Prev = static_cast<int32_t>(last->offset);
            }
        }
    }
    // The head and the record in one write.
    std::vector<unsigned char> block(HEAD_SIZE + size_t(size));
    memcpy(block.data(), &h, HEAD_SIZE);
    if (size)
        memcpy(block.data() + HEAD_SIZE, payload, size);
    if (!WriteAt(m_jobFile, at, block.data(), static_cast<DWORD>(block.size()))) {
        m_error = ERR_FILE;
        return 0;
    }
    m_error = 0;
    return 1;
}

bool DRV_O_Jobs::OwnerEntries(std::vector<Entry>& out)
{
    out.clear();
    if (m_scanKept) {
        // Used once: the write that follows changes the file.
        m_scanKept = false;
        // The swap takes the entries without copying them and leaves m_scan empty.
        out.swap(m_scan);
        return true;
    }
    return ScanOwner(m_jobFile, m_owner, out);
}

// Gives the lowest key from 1 to MAX_KEY that no live entry of this owner has. With 1, 2 and 4 in
// use the answer is 3; keys of deleted entries are free again.
int32_t DRV_O_Jobs::NewJobKey()
{
    // Asked only for a job about to be stored: the file is made here when missing.
    m_scanKept = false;
    if (!OpenJobFile(true))
        return 0;
    std::vector<Entry>& entries = m_scan;
    entries.clear();
    if (!ScanOwner(m_jobFile, m_owner, entries)) {
        m_error = ERR_FILE;
        return 0;
    }
    // The write of the new job finds the same entries while the file stays open.
    m_scanKept = true;
    std::vector<bool> used(MAX_KEY + 1, false);
    // The range test protects the index into used: a key from the file may be negative or larger
    // than MAX_KEY.
    for (const Entry& e : entries)
        if ((e.head.Kind == 0 || e.head.Kind == 1) && e.head.Key >= 1 && e.head.Key <= static_cast<int32_t>(MAX_KEY))
            used[e.head.Key] = true;
    for (int32_t k = 1; k <= static_cast<int32_t>(MAX_KEY); ++k)
        if (!used[k])
            return k;
    // Keys begin at 1, so 0 cannot be mistaken for one and tells the caller that no key is to be
    // had.
    return 0;
}

// Lists the owner's live entries in file order. Null means no jobs as well as failure, and m_error
// tells which: it stays 0 when there is no file or no live entry. The caller releases the list
// with FreeJobList.
DRV_O_JobListItem** DRV_O_Jobs::GetJobList()
{
    m_error = 0;
    std::vector<Entry> entries;
    if (!OpenJobFile())
        return nullptr;
    if (!ScanOwner(m_jobFile, m_owner, entries)) {
        m_error = ERR_FILE;
        CloseJobFile();
        return nullptr;
    }
    size_t live = 0;
    for (const Entry& e : entries)
        if (e.head.Kind == 0 || e.head.Kind == 1)
            ++live;
    if (live == 0) {
        CloseJobFile();
        return nullptr;
    }
    // One place more than there are live entries, for the null at which a walk such as the count
    // in FillInfoVCD stops.
    DRV_O_JobListItem** list = SvHeapAllocArray<DRV_O_JobListItem*>(live + 1);
    if (!list) {
        m_error = ERR_MEMORY;
        CloseJobFile();
        return nullptr;
    }
    size_t n = 0;
    for (const Entry& e : entries) {
        if (e.head.Kind != 0 && e.head.Kind != 1)
            continue;
        DRV_O_JobListItem* item = static_cast<DRV_O_JobListItem*>(SvHeapAlloc(sizeof(DRV_O_JobListItem)));
        if (!item) {
            m_error = ERR_MEMORY;
            // The entries gathered so far are still returned, so a list that is not null may be
            // incomplete; m_error shows it.
            break;
        }
        item->Key = e.head.Key;
        item->MultiJob = e.head.Kind == 1 ? 1 : 0;
        // The name lies 29 bytes into a job and 4 bytes into a multiple job, so it can be read
        // without loading the whole payload.
        int64_t nameAt = e.offset + HEAD_SIZE + (e.head.Kind == 1 ? 4 : 29);
        if (!ReadAt(m_jobFile, nameAt, item->Name, sizeof(item->Name))) {
            SvHeapFree(item);
            m_error = ERR_FILE;
            break;
        }
        // The bytes come straight from the file and may fill the field without a NUL.
        item->Name[sizeof(item->Name) - 1] = '\0';
        list[n++] = item;
    }
    CloseJobFile();
    return list;
}

// Marks the entry as deleted and moves nothing. The result is 1 when it was found and marked; 0
// with m_error at 0 means that no live entry has this key. The file is closed on every path that
// opened it.
int DRV_O_Jobs::DeleteJob(int32_t key)
{
    m_error = 0;
    if (!OpenJobFile())
        return 0;
    std::vector<Entry> entries;
    if (!ScanOwner(m_jobFile, m_owner, entries)) {
        m_error = ERR_FILE;
        CloseJobFile();
        return 0;
    }
    for (const Entry& e : entries) {
        if (e.head.Key != key || (e.head.Kind != 0 && e.head.Kind != 1))
            continue;
        if (!m_writable) {
            m_error = ERR_READONLY;
            CloseJobFile();
            return 0;
        }
        DRV_O_JobHead h = e.head;
        // Only Kind changes. Size and links stay, so walks and the chain still work and WriteEntry
        // can use the place again for a record of the same family.
        h.Kind = h.Kind == 1 ? -2 : -1;
        int ok = WriteAt(m_jobFile, e.offset, &h, HEAD_SIZE);
        CloseJobFile();
        if (!ok) {
            m_error = ERR_FILE;
            return 0;
        }
        // The deleted job may be the one held in memory, as a job or a multiple job; it then no
        // longer counts as loaded.
        if ((m_multiJob ? m_multiJobRec.JobId : m_job.JobId) == key || m_currentId == key)
            m_loaded = 0;
        return 1;
    }
    CloseJobFile();
    return 0;
}
