// The table engine of the material database: dBASE tables (".DBF") with a FoxPro compound
// index (".CDX"), written from the public description of the two formats.
//
// One context per database object owns its tables; a table owns its fields and its index
// file, an index file its tags. Handles stay valid until the table is closed. No exception
// leaves this interface: failures return the values documented below and leave their code in
// the context (`CLS_DbContext::Error`).
#pragma once
#include "common/SvExport.h"
#include <windows.h>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Return and error codes of the engine.
enum : int {
    DB_OK = 0,
    DB_EOF = 3,              // bottom of an empty table, skip past the last key
    DB_UNIQUE_CONTINUE = 25, // tag unique code: a key already present is silently left out
    DB_ERR_CREATE = -10,
    DB_ERR_LOCK = -50,
    DB_ERR_IN_USE = -52,     // the table is open at another station: a pack needs it to itself
    DB_ERR_OPEN = -60,
    DB_ERR_REPLACED = -62,   // the table's name leads to another file than the one held (a pack,
                             // a restore or a re-creation elsewhere): nothing written, the table
                             // opened anew (or closed, when its fields are not the same)
    DB_ERR_READ = -70,
    DB_ERR_RECNO = -80,      // record number outside the table
    DB_ERR_WRITE = -120,
    DB_ERR_FIELD = -210,     // bad field description (name, type, width, decimals)
    DB_ERR_VALUE = -230,     // a value that does not fit its field
    DB_ERR_CHANGED = -240,   // a field this write changes was changed at another station since it was read
    DB_ERR_DELETED = -241,   // the record this write changes was deleted at another station since it was read
    DB_ERR_EXPR = -400,      // key expression the engine cannot evaluate
    DB_ERR_TAG = -410,       // bad tag description
    DB_ERR_INDEX = -420,     // index file damaged or not of the compound kind
    DB_ERR_STATE = -500,     // operation not possible in the table's state
    DB_ERR_MEMORY = -920,
    // Damaged tables: checked before anything is allocated from the header.
    DB_ERR_SHORT_FILE = -201,     // empty file or shorter than its header
    DB_ERR_VERSION = -202,        // not a dBASE table
    DB_ERR_HEADER_LENGTH = -203,  // header length does not match the field list
    DB_ERR_RECORD_LENGTH = -204,  // record length is not 1 + the sum of the widths
    DB_ERR_FIELD_BOUNDS = -205,   // a field lies outside the record
    DB_ERR_FIELD_LIMIT = -206,    // field count, type or width outside the format
    DB_ERR_COUNT = -207,          // more records than the file holds
    DB_ERR_TERMINATOR = -208,     // no field list terminator
    DB_ERR_DAMAGED_FIELD = -209,  // a record's N, F, D or L field that is not of its kind
};

// Description of a field to create: type 'C' or 'N'.
struct DbFieldInfo {
    const char* name;
    char type;
    int width;
    int decimals;
};

// Description of a tag to create: ascending only, no filter; unique 0 or DB_UNIQUE_CONTINUE.
struct DbTagInfo {
    const char* name;
    const char* expression;
    const char* filter;
    int unique;
    int descending;
};

// The engine's one upper-casing: ASCII letters only, independent of the user's locale, so
// that key order and every "without case" comparison agree.
HIDEBOOK_API char DbUpperChar(char c);
HIDEBOOK_API void DbUpper(char* text, size_t length);
// memcmp over `length` bytes, both sides upper-cased as above.
HIDEBOOK_API int DbCompareNoCase(const char* a, const char* b, size_t length);

class CLS_DbContext;
class CLS_DbTable;
class CLS_DbIndex;
class CLS_DbTag;

class HIDEBOOK_API CLS_DbField {
public:
    const char* Name() const { return m_name; }
    char Type() const { return m_type; }
    int Width() const { return m_width; }
    int Decimals() const { return m_decimals; }
    int Offset() const { return m_offset; }

    // The field of the record buffer, blank-padded to its width and NUL-terminated (a buffer
    // of the field owned by the field, valid until its next call).
    const char* Str();
    // The field's number; blank reads 0 (a record whose number is damaged is refused by Go). A
    // number beyond a 32-bit whole number reads 0 with DB_ERR_DAMAGED_FIELD set and the table's
    // DamagedField naming this field.
    int32_t Int();
    double Double();
    // C: left-justified, blank-padded and cut to the width. N: right-justified with the
    // field's decimals; a value that does not fit gives DB_ERR_VALUE and leaves the buffer.
    int AssignStr(const char* text);
    int AssignInt(int32_t value);
    int AssignDouble(double value);

private:
    friend class CLS_DbTable;
    CLS_DbField() = default;
    CLS_DbTable* m_table = nullptr;
    char m_name[11] = {};
    char m_type = 'C';
    int m_width = 0;
    int m_decimals = 0;
    int m_offset = 0;
    std::vector<char> m_text;
    int AssignNumber(const char* digits);
    // Whether the field's bytes in a record are of its kind (N, F, D, L; others always are).
    bool IsSound(const char* record) const;
};

class HIDEBOOK_API CLS_DbTag {
public:
    const char* Name() const { return m_name.c_str(); }
    const char* Expression() const { return m_expression.c_str(); }
    int Unique() const { return m_unique; }
    int KeyLength() const { return m_keyLength; }
    // Number of keys the tag holds (after the unique rule), what other stations changed
    // included, as Top takes it in.
    int32_t KeyCount();

    // Top and Seek first take in what other stations changed in the table since this one last
    // looked (a scan started with them sees the table as it is then).
    // 0 on the first key, DB_EOF for an empty tag.
    int Top();
    // Moves `n` keys on (only forward): the keys moved, 0 at the end.
    int Skip(int n = 1);
    // Lower bound: positions on the first key not less than `key` (compared over its length,
    // blank-padded to the key length). 0 found at or after, DB_EOF when every key is less.
    int Seek(const char* key, size_t length);
    // The current key, blank-padded to the key length; "" when not positioned.
    const char* Key();
    // The current key's record number, 0 when not positioned.
    int32_t RecNo() const;
    // How the tag took the batches of changes: built anew, or each batch placed among its
    // recent keys.
    struct Placements {
        uint32_t built = 0;
        uint32_t ownRun = 0;   // a run of recent keys of its own
        uint32_t joined = 0;   // merged into the last run
        uint32_t settled = 0;  // then, with every recent key, among the loose keys
    };
    const Placements& BatchPlacements() const { return m_placements; }

private:
    friend class CLS_DbIndex;
    friend class CLS_DbTable;
    struct Part {
        int field;  // index into the table's fields
        bool upper;
        int offset;  // the field's place in the record and its width
        int width;
    };
    CLS_DbTag() = default;
    CLS_DbTable* m_table = nullptr;
    std::string m_name;
    std::string m_expression;
    int m_unique = 0;
    int m_keyLength = 0;
    std::vector<Part> m_parts;
    // Every record's key, sorted by key then record number. A unique tag keeps them all too
    // and shows only the first of equal keys.
    std::vector<char> m_keys;
    std::vector<uint32_t> m_recs;
    // The first eight bytes of every kSampleStep-th key, as a number in memcmp's order: a seek
    // narrows to one run of keys in this small array before it reads the keys themselves.
    std::vector<uint64_t> m_samples;
    // Records changed or added since the sorted keys were made: their entries there are passed
    // over (by record number), their keys as they are now stand apart, each in order (key, then
    // record number): those of the last changes among the recent keys, the earlier ones among
    // the loose keys (where the key of a record with a recent key is passed over).
    std::vector<uint64_t> m_masked;  // a bit per record number
    std::vector<char> m_looseKeys;
    std::vector<uint32_t> m_looseRecs;
    // The recent keys stand in a few runs one after the other, each in order and no record in
    // two of them: a batch of changes comes in as a run of its own (or joins the last run when
    // one of the two is small), and the runs go among the loose keys together once there are
    // more than kRuns of them or more than so many keys.
    std::vector<char> m_recentKeys;
    std::vector<uint32_t> m_recentRecs;
    std::vector<uint32_t> m_runEnds;     // where each run ends
    std::vector<uint64_t> m_recentMask;  // a bit per record number with a recent key
    static constexpr size_t kRuns = 4;
    size_t RunBegin(size_t run) const { return run ? m_runEnds[run - 1] : 0; }
    // A key being put in order: sixteen of its bytes as two numbers in memcmp's order, and its
    // place among the keys sorted. Both sorts of keys (a tag built, a batch of changes) use it.
    struct SortKey {
        uint64_t first, second;
        uint32_t at;
    };
    static void SortKeys(std::vector<SortKey>& order, std::vector<SortKey>& spare, const char* keys,
                         const uint32_t* recs, size_t kl);
    // A batch of changes being taken in, kept for the next one.
    using BatchKey = SortKey;
    std::vector<char> m_batchKeys;
    std::vector<uint32_t> m_batchRecs;
    std::vector<BatchKey> m_batchOrder;
    std::vector<BatchKey> m_batchSpare;
    std::vector<uint32_t> m_batchAt;
    std::vector<size_t> m_batchGone;
    std::vector<size_t> m_batchPlaces;
    // A place in all three: the next sorted entry not passed over, the next loose one, the next
    // recent one, and which of them is the current key.
    struct Cursor {
        enum From : uint8_t { kSorted, kLoose, kRecent, kEnd };
        size_t sorted = 0;
        size_t looseAt = 0;
        uint32_t recentAt[kRuns] = {};  // in each run of recent keys, from its start
        From from = kEnd;
        uint8_t run = 0;  // the run, when the current key is a recent one
    };
    Cursor m_cursor;
    int32_t m_pos = -1;  // 0 positioned on m_cursor, -1 not positioned
    std::string m_keyText;

    void MakeKey(const char* record, char* out) const;
    size_t LowerBound(const char* key, uint32_t rec) const;
    void Sample(size_t from = 0);
    // The record's key as the record now stands (added or changed); of many records at once.
    void Change(const char* record, uint32_t rec);
    void ChangeMany(const std::pair<const char*, uint32_t>* changes, size_t count);
    Placements m_placements;
    void Prepare();
    void SettleRecent();
    void Merge();
    void ClearLoose();
    bool Masked(uint32_t rec) const
    {
        return rec / 64 < m_masked.size() && (m_masked[rec / 64] >> (rec % 64) & 1);
    }
    // The first loose key, or key of a run of recent keys, not less than `key` then `rec`.
    size_t LooseBound(const char* key, uint32_t rec) const;
    size_t RunBound(size_t run, const char* key, uint32_t rec) const;
    void OrderBatch();
    void PlaceBatch(bool join);
    void DropRecent(const std::vector<size_t>& places);
    void RecentOrder(std::vector<uint32_t>& at) const;
    void Build(const char* records, uint32_t count, uint32_t recLength);
    // The table's changes this tag has taken (a place in the table's waiting changes), and
    // whether it is to be built anew from the table when next asked.
    uint64_t m_seen = 0;
    bool m_stale = false;
    Cursor First() const;
    void Settle(Cursor& c) const;
    bool AtEnd(const Cursor& c) const;
    const char* KeyAt(const Cursor& c) const;
    uint32_t RecAt(const Cursor& c) const;
    void Advance(Cursor& c) const;
    bool Next(Cursor& c) const;
};

class HIDEBOOK_API CLS_DbIndex {
public:
    const char* Path() const { return m_path.c_str(); }
    int TagCount() const { return int(m_tags.size()); }
    CLS_DbTag* TagAt(int i) { return m_tags[size_t(i)].get(); }
    // Writes the whole index file now, as the table stands (it is otherwise written by the
    // table's flush after a change). 0, or -1 with the error set.
    int Rewrite();

private:
    friend class CLS_DbTable;
    CLS_DbIndex() = default;
    CLS_DbTable* m_table = nullptr;
    std::string m_path;
    std::vector<std::unique_ptr<CLS_DbTag>> m_tags;
    bool m_dirty = false;

    int AddTag(const DbTagInfo& info);
    int Write();
    std::vector<char> Serialize() const;
};

class HIDEBOOK_API CLS_DbTable {
public:
    ~CLS_DbTable();
    CLS_DbTable(const CLS_DbTable&) = delete;
    CLS_DbTable& operator=(const CLS_DbTable&) = delete;

    const char* Path() const { return m_path.c_str(); }
    int FieldCount() const { return int(m_fields.size()); }
    CLS_DbField* FieldAt(int i) { return m_fields[size_t(i)].get(); }
    CLS_DbField* Field(const char* name);
    CLS_DbTag* Tag(const char* name);
    CLS_DbIndex* Index() { return m_index.get(); }
    uint8_t Version() const { return m_version; }
    uint8_t CodePage() const { return m_codePage; }
    uint8_t Flags() const { return m_flags; }
    uint32_t HeaderLength() const { return m_headerLength; }
    uint32_t RecordLength() const { return m_recordLength; }

    // The index file: created with its tags built over the existing records, or opened (its
    // tag list read; the keys are built from the table). NULL with the context's error set.
    CLS_DbIndex* CreateIndex(const char* path, const DbTagInfo* tags, int count);
    CLS_DbIndex* OpenIndex(const char* path);

    // Records, deleted ones included.
    int32_t RecordCount() const { return int32_t(m_count); }
    // The current record number: 0 before the first go, count + 1 after bottom of an empty
    // table or while appending.
    int32_t RecNo() const { return m_recNo; }
    // The record as stored now, what other stations wrote included. 0, or -1 with the error
    // set; a record with a damaged N, F, D or L field is refused (DB_ERR_DAMAGED_FIELD) and
    // DamagedField names that field.
    int Go(int32_t rec);
    const char* DamagedField() const { return m_damagedField.c_str(); }
    // The last record, other stations' appends included: 0, DB_EOF for an empty table (blank
    // buffer), -1 on failure.
    int Bottom();
    int AppendStart(int useMemo = 0);
    // 0, or -1. With a serial field: that field of the new record is given the last stored
    // record's number plus one (1 in an empty table) inside the append's lock, so two stations
    // appending at once never give one number twice.
    int Append(CLS_DbField* serial = nullptr);
    int Write(int32_t rec);  // 0, or -1
    // Writes the fields of the record buffer that differ from `readAs` (the record as this
    // station read it, RecordLength bytes); every other field, and the deletion mark, keep what
    // is stored, so that what another station wrote since is not put back. When another station
    // changed one of those fields too (to another value), nothing is written: -1 with
    // DB_ERR_CHANGED; when it deleted the record, -1 with DB_ERR_DELETED. The buffer holds the
    // record as written.
    int Write(int32_t rec, const char* readAs);
    int Deleted() const { return m_record.empty() ? 0 : m_record[0] == '*'; }
    // Set or clear the current record's mark; a stored record is written at once.
    int Delete();
    int Recall();
    char* Record() { return m_record.data(); }
    // The table's bytes to the disk. The index file is written whole only when it is due: at
    // close, after a rewrite of the table, and before the ring of the last changes would hold
    // no longer every change or append since the file was last written (a station that opens
    // the table builds its tags from the records either way).
    int Flush();
    // Needs the table to itself: while another station has it open, on this machine or another,
    // DB_ERR_IN_USE and nothing changes (the marked records stay marked).
    int Pack();
    // Takes in what other stations changed since this one last looked: appended records are
    // counted and indexed; records changed elsewhere get their keys anew, taken from the ring
    // of the last changes beside the table (the file named as the table with ".chg" added), or
    // for one change from the record the header names; further behind than the ring holds,
    // after a rewrite elsewhere or when the ring does not hold every change, the tags are built
    // anew. 0, or -1 with the error set.
    int Refresh();
    // Replaces every record with `count` records of the given bytes (each a mark byte and the
    // fields) in one rewrite: a stop leaves the old table or the new one. Same rules as Pack.
    int ReplaceRecords(const char* records, int32_t count);
    int Close();
    CLS_DbContext* Context() { return m_context; }

private:
    friend class CLS_DbContext;
    friend class CLS_DbField;
    friend class CLS_DbIndex;
    friend class CLS_DbTag;
    explicit CLS_DbTable(CLS_DbContext* context) : m_context(context) {}

    CLS_DbContext* m_context;
    std::string m_path;
    HANDLE m_file = INVALID_HANDLE_VALUE;
    HANDLE m_log = INVALID_HANDLE_VALUE;  // the ring of the last changes, beside the table
    HANDLE m_logMapping = nullptr;        // and a view of it
    const char* m_logView = nullptr;
    uint64_t m_logViewSize = 0;
    HANDLE m_mapping = nullptr;           // a view of the file, for reads
    const char* m_view = nullptr;
    uint64_t m_viewSize = 0;
    std::vector<char> m_ringBuffer;
    std::vector<std::pair<const char*, uint32_t>> m_ringChanges;
    uint8_t m_version = 0x03;
    uint8_t m_codePage = 0x03;
    uint8_t m_flags = 0;
    uint32_t m_headerLength = 0;
    uint32_t m_recordLength = 0;
    uint32_t m_count = 0;
    std::vector<char> m_header;  // the whole header as stored
    std::vector<std::unique_ptr<CLS_DbField>> m_fields;
    std::vector<char> m_record;
    int32_t m_recNo = 0;
    bool m_appending = false;
    std::string m_damagedField;
    uint32_t m_changes = 0;  // the table's change counter as this station last saw it
    uint32_t m_stamp = 0;    // and the stamp of that change
    bool m_registered = false;
    std::unique_ptr<CLS_DbIndex> m_index;
    // Read cache of consecutive records, dropped on every write.
    std::vector<char> m_cache;
    uint32_t m_cacheFirst = 0;
    uint32_t m_cacheCount = 0;
    uint32_t m_cacheNext = 0;  // the record after the last fill: reading on from there fills it all

    int Fail(int code);
    int Load(const char* path);
    int ReadFieldList(const std::vector<char>& header, uint32_t fields, bool vfp, uint32_t recordLength,
                      std::vector<std::unique_ptr<CLS_DbField>>& list);
    int CreateNew(const char* path, const DbFieldInfo* fields, int count);
    int OpenHandle();
    // The file as the handle holds it now: a view of it made smaller when the file shrank, the
    // table opened anew when the name leads to another file. 0, or -1 with the error set.
    int CheckFile(bool reopen = true);
    bool TakeSharedCheck();
    uint64_t m_fileCheckedAt = 0;  // when the last check was made (processor cycles)
    bool m_checkToShare = false;  // and that no read has taken it since
    int Reopen();
    bool SameFile();
    // The lock of a commit, on the file the table's name opens now (else DB_ERR_REPLACED).
    int LockForCommit();
    // Every station holds a shared lock of a byte of the table while it has it open, which a
    // pack or a re-creation on any machine sees.
    void HoldTable();
    uint64_t m_fileSize = 0;  // the file's size as last checked
    bool Covers(uint32_t count) const;
    bool StampFollows(const char* head);
    void MapFile();
    void UnmapFile();
    void CloseFile();
    void CoverRecords();
    int ReadAt(uint64_t offset, void* data, uint32_t size);
    int ReadFrom(HANDLE file, uint64_t offset, void* data, uint32_t size);
    int WriteAt(uint64_t offset, const void* data, uint32_t size);
    int ReadRecord(uint32_t rec, char* out);
    int ReadAllRecords(std::vector<char>& out);
    int Lock();
    void Unlock();
    int ReplayJournal();
    int SettleJournal(int32_t commit);  // under the lock
    void MarkEndOfRecords();
    std::string JournalPath() const { return m_path + ".jnl"; }
    std::string LogPath() const { return m_path + ".chg"; }
    bool OpenLog(bool create);
    uint64_t RingBytes() const;  // the whole ring: its slots, then their stamps
    int ReadLog(uint64_t offset, void* data, uint32_t size);
    void CloseLog();
    // Under the lock; `before`: the stamp of the change before this one.
    void LogChange(uint32_t rec, uint32_t before);
    void TakeChangeInfo(const char* head);
    // Changes waiting for the tags that have not taken them yet: as many as the ring holds. A tag
    // further behind is built anew when it is next asked. The room stays small and is written
    // again from its start whenever every tag has taken its changes or they are let go: memory
    // not touched for a while costs some microseconds a page at a look-up right after another
    // station's turn (a room of 4096 changes, walked through, cost more than the changes' keys).
    static constexpr size_t kMaxPending = 256;
    // Each as a slot of the ring (the record 16 bytes in); the room stays laid out when they are
    // let go (its size is that room, the records' count tells how much of it holds changes).
    std::vector<char> m_pendingBytes;
    std::vector<uint32_t> m_pendingRecs;
    uint64_t m_pendingFirst = 0;  // the place of the first one
    uint64_t PendingEnd() const { return m_pendingFirst + m_pendingRecs.size(); }
    size_t PendingSlot() const;  // a slot of the ring
    void Queue(const std::pair<const char*, uint32_t>* changes, size_t count);
    void LetPendingGo();
    void RebuildLater();
    void BuildAll(CLS_DbIndex& index, const char* records, uint32_t count);  // the index's tags, now
    int CatchUp(CLS_DbTag& t);
    int CatchUpAll();
    bool ApplyLog(const char* head);
    int RewriteWhole(const std::vector<char>& records, uint32_t count);
    // The change counter and the record count when the index file was last written here, and
    // whether it must be written at the next flush whatever they say.
    uint32_t m_indexChanges = 0;
    uint32_t m_indexCount = 0;
    bool m_indexDue = false;
    int WriteIndex();
    int SyncNewRecords();
    int RefreshLocked();
    void Unregister();
    std::vector<CLS_DbTable*> Siblings();
    // The counter one on, naming the record changed (0: more than one record).
    int CountChange(uint32_t rec);
    int WriteRecord(int32_t rec, const char* readAs);
    int MergeWithStored(const std::vector<char>& old, const char* readAs);
    int WriteJournal(const std::string& jpath, uint64_t offset, const std::vector<char>& old);
    void TagsTakeChange(const std::vector<char>& old, int32_t rec);
    // Whether a field's bytes in two records hold the same value (numbers compared as numbers).
    static bool SameValue(const CLS_DbField& f, const char* a, const char* b);
    int WriteDeletionFlag(char flag);
    int BuildTags(CLS_DbIndex& index);  // under the lock
    ULONGLONG m_checkedAt = 0;  // when the read cache was last known to be as the table is (read or checked)
    bool m_mustCheck = false;  // another table of this process rewrote the file: check before reading
    void DropCache() { m_cacheCount = 0; }
    void HeaderDate(char* out) const;
};

class HIDEBOOK_API CLS_DbContext {
public:
    explicit CLS_DbContext(int version = 6001);
    ~CLS_DbContext();
    CLS_DbContext(const CLS_DbContext&) = delete;
    CLS_DbContext& operator=(const CLS_DbContext&) = delete;

    int Version() const { return m_version; }
    int Error() const { return m_error; }
    void SetError(int code) { m_error = code; }
    void ClearError() { m_error = 0; }

    // NULL with the error set; the context owns the table.
    CLS_DbTable* CreateTable(const char* path, const DbFieldInfo* fields, int count);
    CLS_DbTable* OpenTable(const char* path);
    // Closes (and frees) one table, or every table.
    int CloseTable(CLS_DbTable* table);
    int CloseAll();

private:
    int m_version;
    int m_error = 0;
    std::vector<std::unique_ptr<CLS_DbTable>> m_tables;
};
