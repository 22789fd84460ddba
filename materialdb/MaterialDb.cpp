// The material and class tables on the table engine.
#include "materialdb/MaterialDb.h"

#include "common/SvHeap.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The order must match the Field enum, and the widths must match the offsets in kTexts and Parse.
// One deletion byte plus the 220 bytes of fields puts DBFCODE at offset 213. Open refuses a table
// that differs in name, type, width, decimals or position.
const DbFieldInfo kMaterialFields[] = {
    {"GROUP", 'C', 32, 0},   {"NAME", 'C', 32, 0},     {"CODE", 'C', 16, 0},
    {"CHARACT", 'C', 16, 0}, {"TYPE", 'C', 16, 0},     {"COLOR", 'C', 12, 0},
    {"UNIT", 'C', 5, 0},     {"CURRENCY", 'C', 5, 0},  {"DIMENSION", 'C', 16, 0},
    {"PRICE", 'N', 10, 3},   {"ARREA", 'N', 10, 3},    {"COEF", 'N', 10, 3},
    {"NOTE", 'C', 32, 0},    {"DBFCODE", 'N', 8, 0},
};
const DbFieldInfo kClassFields[] = {{"GROUPNAME", 'C', 32, 0}};

// The position in this list is the sort mode and the index into m_tags, so the order must not
// change: ClassTypes and Lookup use 1, ReadTypeList uses 7. Tags 0 to 6 begin with the class,
// which lets a seek on the class name find its materials together; ONLYTYPE has no class in its
// key and so covers the types of all classes.
const DbTagInfo kTags[] = {
    {"NAMES", "UPPER(GROUP)+UPPER(TYPE)+UPPER(NAME)+UPPER(CODE)", nullptr, 0, 0},
    {"TYPES", "UPPER(GROUP)+UPPER(TYPE)", nullptr, 0, 0},
    {"CODES", "UPPER(GROUP)+UPPER(TYPE)+UPPER(CODE)+UPPER(NAME)", nullptr, 0, 0},
    {"COLORS", "UPPER(GROUP)+UPPER(TYPE)+UPPER(COLOR)+UPPER(NAME)", nullptr, 0, 0},
    {"NAMESALL", "UPPER(GROUP)+UPPER(NAME)+UPPER(CODE)", nullptr, 0, 0},
    {"CODESALL", "UPPER(GROUP)+UPPER(CODE)+UPPER(NAME)", nullptr, 0, 0},
    {"COLORSALL", "UPPER(GROUP)+UPPER(COLOR)+UPPER(NAME)", nullptr, 0, 0},
    {"ONLYTYPE", "TYPE", nullptr, DB_UNIQUE_CONTINUE, 0},
};

// Indexes into m_fields. The first 14 belong to the material table in the order of
// kMaterialFields; F_GROUPNAME comes after them and belongs to the class table.
enum Field { F_GROUP, F_NAME, F_CODE, F_CHARACT, F_TYPE, F_COLOR, F_UNIT, F_CURRENCY,
             F_DIMENSION, F_PRICE, F_ARREA, F_COEF, F_NOTE, F_DBFCODE, F_GROUPNAME };

// Where each text of PIECE_INFO comes from in the record: offset, width.
struct TextMap {
    size_t block;
    int offset;
    int width;
};
// Offsets count from the start of the record, where byte 0 is the deletion mark. Each target in
// PIECE_INFO needs one byte more than the width, for the terminator Parse adds.
const TextMap kTexts[] = {
    {offsetof(PIECE_INFO, GROUP), 1, 32},      {offsetof(PIECE_INFO, NAME), 33, 32},
    {offsetof(PIECE_INFO, CODE), 65, 16},      {offsetof(PIECE_INFO, CHARACT), 81, 16},
    {offsetof(PIECE_INFO, TYPE), 97, 16},      {offsetof(PIECE_INFO, COLOR), 113, 12},
    {offsetof(PIECE_INFO, UNIT), 125, 5},      {offsetof(PIECE_INFO, CURRENCY), 130, 5},
    {offsetof(PIECE_INFO, DIMENSION), 135, 16}, {offsetof(PIECE_INFO, NOTE), 181, 32},
};

bool FileExists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A width-bounded copy of a numeric field, read by its leading numeric part.
double Number(const char* raw, int offset, int width)
{
    // Fields lie side by side with no terminator, so strtod on the record itself could run on into
    // the next field. The width must stay below 32.
    char buf[32];
    memcpy(buf, raw + offset, size_t(width));
    buf[width] = 0;
    const double v = strtod(buf, nullptr);
    // strtod accepts the text "nan"; a NaN is unequal to itself and becomes 0 here.
    return v == v ? v : 0.0;
}

bool FieldMatches(CLS_DbField* f, const DbFieldInfo& want)
{
    return f && f->Type() == want.type && f->Width() == want.width &&
           f->Decimals() == want.decimals;
}

// Cuts the text to size - 1 characters and terminates it; size must be at least 1.
void CopyText(char* dst, size_t size, const char* src)
{
    size_t n = 0;
    while (n + 1 < size && src[n])
        ++n;
    memcpy(dst, src, n);
    dst[n] = 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Record

void CLS_MaterialRecord::Clear()
{
    memset(&m_info, 0, sizeof m_info);
    // -1 stands for "not set" in these numbers; MaterialJobText, for one, shows an ARREA of -1 as
    // an empty job.
    m_info.PRICE = -1.0f;
    m_info.ARREA = -1.0f;
    m_info.COEF = -1.0f;
    m_info.DBFCODE = -1;
    m_deleted = 0;
}

int CLS_MaterialRecord::Load(const char* raw)
{
    // The first byte of a stored record is its deletion mark, a blank or '*', so a zero there
    // means there is no record.
    if (!raw || !*raw)
        return 0;
    // Copied because the caller usually passes the table's own buffer, which changes with the next
    // move to another record.
    m_raw.assign(raw, raw + kMaterialRecordLength);
    return Parse();
}

int CLS_MaterialRecord::Parse()
{
    if (m_raw.size() < size_t(kMaterialRecordLength))
        return 0;
    const char* raw = m_raw.data();
    char* block = reinterpret_cast<char*>(&m_info);
    for (const TextMap& t : kTexts) {
        char* dst = block + t.block;
        memcpy(dst, raw + t.offset, size_t(t.width));
        dst[t.width] = 0;
        TrimRight(dst);
    }
    m_info.PRICE = float(Number(raw, 151, 10));
    m_info.ARREA = float(Number(raw, 161, 10));
    m_info.COEF = float(Number(raw, 171, 10));
    const double code = Number(raw, 213, 8);
    // Clamped while still a double, since converting a value outside the int32_t range is
    // undefined. Eight characters can hold such a value in exponent form, for example "9e99".
    m_info.DBFCODE = int32_t(std::max(-2147483648.0, std::min(2147483647.0, code)));
    m_deleted = raw[0] == '*';
    return 1;
}

void CLS_MaterialRecord::CopyBlock(PIECE_INFO* out) const
{
    if (out)
        memcpy(out, &m_info, sizeof m_info);
}

// ---------------------------------------------------------------------------------------------
// Rows

CLS_MaterialRows::CLS_MaterialRows()
{
    for (int& w : widths)
        w = 75;
    m_rows.reserve(50);
}

void CLS_MaterialRows::Clear()
{
    m_rows.clear();
    m_selected = -1;
}

void CLS_MaterialRows::Add(int32_t record)
{
    // Room grows in steps of 50 rows: the 51st row raises the reserve to at least 100.
    if (m_rows.size() == m_rows.capacity())
        m_rows.reserve(m_rows.size() + 50);
    m_rows.push_back({record, 0});
}

// -1 for a row outside the list, which includes the -1 of "nothing selected", so callers can pass
// Selected() straight in and test for a negative result.
int32_t CLS_MaterialRows::RecordNumber(int row) const
{
    if (row < 0 || size_t(row) >= m_rows.size())
        return -1;
    return m_rows[size_t(row)].record;
}

// ---------------------------------------------------------------------------------------------
// Database object

CLS_MaterialDb::CLS_MaterialDb(HWND owner, SVBaseParams* block, int* result)
    : m_block(block), m_owner(owner), m_classNames(1), m_context(6001)
{
    memset(m_className, 0, sizeof m_className);
    // This name stands for "no type chosen"; FillRows then searches with a blank type.
    strcpy(m_typeName, "default");
    // Stays 0 unless the block names both tables, so a caller can tell missing paths from a
    // numbered open error.
    int rc = 0;
    if (block && block->pszClassTable && block->pszMaterialTable)
        rc = Open(block->pszClassTable, block->pszMaterialTable);
    if (result)
        *result = rc;
}

CLS_MaterialDb::~CLS_MaterialDb()
{
    Close();
}

std::string CLS_MaterialDb::IndexPathFor(const char* table)
{
    std::string p = table ? table : "";
    const size_t slash = p.find_last_of("\\/:");
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // The dot counts only within the file name: "C:\a.b\mat.dbf" gives "C:\a.b\mat.CDX", and
    // "a.b\mat" gives "a.b\mat.CDX".
    const size_t dot = p.rfind('.');
    if (dot != std::string::npos && dot >= nameStart)
        p.resize(dot);
    return p + ".CDX";
}

void CLS_MaterialDb::Close()
{
    // A pack another station held up runs now if the table has become free (else it waits on).
    if (m_class && m_classPackPending && m_class->Pack() == 0)
        m_classPackPending = false;
    m_context.CloseAll();
    // Tables, tags and fields were handed out by the context just closed, so no pointer to them
    // may be kept. The paths stay, because Reindex opens the same files again.
    m_material = nullptr;
    m_class = nullptr;
    for (auto& t : m_tags)
        t = nullptr;
    for (auto& f : m_fields)
        f = nullptr;
}

// Returns 1 when open, 0 when a path is missing, else an error number. A database already open is
// closed first, and a failure part of the way through closes what had been opened, so the object
// is not left half open.
int CLS_MaterialDb::Open(const char* classTable, const char* materialTable)
{
    Close();
    if (!classTable || !materialTable)
        return 0;
    m_classPath = classTable;
    m_materialPath = materialTable;
    // The error number is passed in as an argument, so it is read before Close can change it.
    auto fail = [this](int code) {
        Close();
        return code;
    };
    // A table that does not exist is created empty with our layout, so opening a new path starts a
    // new database.
    m_class = FileExists(classTable) ? m_context.OpenTable(classTable)
                                     : m_context.CreateTable(classTable, kClassFields, 1);
    if (!m_class)
        return fail(m_context.Error());
    m_material = FileExists(materialTable) ? m_context.OpenTable(materialTable)
                                           : m_context.CreateTable(materialTable, kMaterialFields, 14);
    if (!m_material)
        return fail(m_context.Error());
    // Both tables must be of our layout before a byte of them is used.
    if (m_class->RecordLength() != uint32_t(kClassRecordLength) ||
        m_material->RecordLength() != uint32_t(kMaterialRecordLength) ||
        m_material->FieldCount() != 14 || m_class->FieldCount() < 1)
        return fail(MDB_ERR_LAYOUT);
    // Each field must start where the one before ends, the first at 1 behind the deletion mark,
    // because Parse reads the record by fixed offsets and not through the field objects.
    for (int i = 0; i < 14; ++i) {
        m_fields[i] = m_material->Field(kMaterialFields[i].name);
        if (!FieldMatches(m_fields[i], kMaterialFields[i]) ||
            m_fields[i]->Offset() != (i == 0 ? 1 : m_fields[i - 1]->Offset() + m_fields[i - 1]->Width()))
            return fail(MDB_ERR_LAYOUT);
    }
    m_fields[F_GROUPNAME] = m_class->Field("GROUPNAME");
    if (!FieldMatches(m_fields[F_GROUPNAME], kClassFields[0]))
        return fail(MDB_ERR_LAYOUT);

    m_indexPath = IndexPathFor(materialTable);
    CLS_DbIndex* index = nullptr;
    if (FileExists(m_indexPath))
        index = m_material->OpenIndex(m_indexPath.c_str());
    // A missing or damaged index file is built anew from the table.
    if (!index && (!FileExists(m_indexPath) || m_context.Error() == DB_ERR_INDEX))
        index = m_material->CreateIndex(m_indexPath.c_str(), kTags, 8);
    if (!index)
        return fail(m_context.Error());
    for (int i = 0; i < 8; ++i)
        m_tags[i] = m_material->Tag(kTags[i].name);
    m_classCount = m_class->RecordCount();
    m_recordCount = m_material->RecordCount();
    return 1;
}

int CLS_MaterialDb::Reindex()
{
    if (m_indexPath.empty() || !FileExists(m_indexPath))
        return 0;
    // The index file must be closed before it can be deleted. Open then finds it missing and
    // builds it from the table.
    Close();
    if (DeleteFileA(m_indexPath.c_str()))
        Open(m_classPath.c_str(), m_materialPath.c_str());
    return 1;
}

int CLS_MaterialDb::SetSortMode(int kind)
{
    // Maps the column kind to a position in kTags, depending on whether types are shown as
    // subclasses. Kind 2 gives 2 (CODES) with them and 5 (CODESALL) without.
    static const int withTypes[4] = {0, 0, 2, 3};
    static const int without[4] = {4, 0, 5, 6};
    if (kind < 0 || kind > 3)
        return 0;
    const int mode = m_typesAsSubclass ? withTypes[kind] : without[kind];
    // An unchanged mode returns 0 and does not refill the rows, so after a change of class or type
    // FillRows must be called directly.
    if (mode == m_sortMode)
        return 0;
    m_sortMode = mode;
    FillRows(m_sortMode);
    return 1;
}

void CLS_MaterialDb::FillRows(int mode)
{
    // Tag 1 ends its key at the type and gives no order within one, so the rows are read through
    // NAMES instead.
    if (mode == 1)
        mode = 0;
    m_rows.Clear();
    m_rowCount = 0;
    CLS_DbTag* tag = TagOfMode(mode);
    // No look at the record count first: it is this station's, and the seek takes in what
    // other stations added.
    if (m_material && tag) {
        // Laid out like the key: class in bytes 0 to 31, type in 32 to 47, short names padded with
        // blanks. Without the padding the comparison with the fixed-width keys would fail.
        char prefix[64];
        memset(prefix, ' ', sizeof prefix);
        memcpy(prefix, m_className, strnlen(m_className, 32));
        size_t length = 32;
        if (m_typesAsSubclass) {
            // With "default" the type part stays blank, so the rows are the materials that have no
            // type. The count of 8 takes in the terminator, so a type called "default2" is still a
            // type of its own.
            if (DbCompareNoCase(m_typeName, "default", 8) != 0)
                memcpy(prefix + 32, m_typeName, strnlen(m_typeName, 16));
            length = 48;
        }
        DbUpper(prefix, length);
        // The keys of the class are together in the tag: from the first not below the prefix
        // to the first that no longer starts with it.
        int steps = 0;
        for (int rc = tag->Seek(prefix, length); rc == 0; ++steps) {
            // The step limit ends the walk even if the index were to lead round in a circle.
            if (steps >= m_material->RecordCount() ||
                DbCompareNoCase(tag->Key(), prefix, length) != 0)
                break;
            const int32_t rec = tag->RecNo();
            // Records marked deleted still have keys in the tag, so they have to be sorted out
            // here.
            if (m_material->Go(rec) == 0 && !m_material->Deleted())
                m_rows.Add(rec);
            if (tag->Skip(1) != 1)
                break;
        }
        m_rowCount = m_rows.Count();
    }
    // Called even when there was no table or no match, so that the view also learns of an emptied
    // list.
    if (onRowsChanged)
        onRowsChanged();
}

// The index is the class's record number, counted from 1. Only the current class changes; the rows
// stay as they are until FillRows runs.
int CLS_MaterialDb::SetClass(int index)
{
    if (!m_class || index < 1 || index > m_classCount)
        return 0;
    if (m_class->Go(index) != 0)
        return 0;
    m_classIndex = index;
    memset(m_className, 0, sizeof m_className);
    memcpy(m_className, m_fields[F_GROUPNAME]->Str(), 32);
    return 1;
}

void CLS_MaterialDb::GetClassName(char* out) const
{
    memcpy(out, m_className, sizeof m_className);
}

int CLS_MaterialDb::SetType(const char* name, int index)
{
    // Without subclasses the type plays no part, so the call succeeds and changes nothing.
    if (!m_typesAsSubclass)
        return 1;
    if (!name || index <= 0)
        return 0;
    CopyText(m_typeName, sizeof m_typeName, name);
    m_typeIndex = index;
    return 1;
}

// out needs 33 bytes and keeps the trailing blanks of the field. The call moves the class table to
// that record.
int CLS_MaterialDb::GetClassNameAt(int index, char* out)
{
    if (!m_class || index < 1 || index > m_classCount || m_class->Go(index) != 0)
        return 0;
    memcpy(out, m_fields[F_GROUPNAME]->Str(), 32);
    out[32] = 0;
    return 1;
}

void CLS_MaterialDb::LoadClassNames()
{
    m_classNames.DeleteAll();
    if (!m_class)
        return;
    // Deleted classes are skipped, so a position in the list is not a record number: with record 2
    // of 3 deleted, record 3 stands at position 1.
    for (int i = 1; i <= m_classCount; ++i) {
        if (m_class->Go(i) != 0 || m_class->Deleted())
            continue;
        char name[33];
        memcpy(name, m_fields[F_GROUPNAME]->Str(), 32);
        name[32] = 0;
        TrimRight(name);
        m_classNames.AddText(name);
    }
}

// Returns a position in the loaded list, counted from 0, or -1. Case and trailing blanks do not
// matter.
int CLS_MaterialDb::FindClassName(const char* name) const
{
    if (!name)
        return -1;
    char want[64];
    CopyText(want, sizeof want, name);
    TrimRight(want);
    for (uint32_t i = 0; i < m_classNames.GetCount(); ++i) {
        char have[64];
        CopyText(have, sizeof have, m_classNames[i].c_str());
        TrimRight(have);
        // Equal lengths are needed first, otherwise "Oak" would match the start of "Oak veneer".
        if (strlen(have) == strlen(want) && DbCompareNoCase(have, want, strlen(want)) == 0)
            return int(i);
    }
    return -1;
}

int CLS_MaterialDb::AddClass(const char* name)
{
    if (!m_class || !name || !*name)
        return 0;
    // The order is fixed: start a new record, fill it, append it, flush it. The first step that
    // fails ends the chain. Duplicate names are not checked here, and the list from LoadClassNames
    // is not refreshed.
    if (m_class->AppendStart() != 0 || m_fields[F_GROUPNAME]->AssignStr(name) != 0 ||
        m_class->Append() != 0 || m_class->Flush() != 0)
        return 0;
    m_classCount = m_class->RecordCount();
    return 1;
}

int CLS_MaterialDb::DeleteClass(int index)
{
    if (!m_class || index == -1)
        return 0;
    if (m_class->Go(index) != 0)
        return 0;
    if (!m_class->Deleted())
        m_class->Delete();
    // Packing needs the table to itself; while another station has it open the class only
    // stays marked, which every list skips, and the pack waits for a later chance.
    m_class->Context()->ClearError();
    m_classPackPending = m_class->Pack() != 0 && m_class->Context()->Error() == DB_ERR_IN_USE;
    m_class->Flush();
    // A finished pack moves later records down: with record 3 of 5 gone, the old record 4 is
    // number 3. Count and names are therefore read anew, and class numbers held elsewhere must be
    // renewed too.
    m_classCount = m_class->RecordCount();
    LoadClassNames();
    return index >= 1 ? 1 : 0;
}

// Writes the class table from m_classNames in its present order, so that list must be loaded and
// complete beforehand: a class missing from it is missing from the new records.
int CLS_MaterialDb::ReorderClasses()
{
    if (!m_class)
        return 0;
    const uint32_t n = m_classNames.GetCount();
    // Filled with blanks, which gives each record a blank deletion mark in byte 0 and pads the
    // name that starts at byte 1.
    std::vector<char> records(size_t(n) * kClassRecordLength, ' ');
    for (uint32_t i = 0; i < n; ++i) {
        const char* name = m_classNames[i].c_str();
        memcpy(records.data() + size_t(i) * kClassRecordLength + 1, name, strnlen(name, 32));
    }
    const int rc = m_class->ReplaceRecords(records.data(), int32_t(n));
    m_class->Flush();
    m_classCount = m_class->RecordCount();
    LoadClassNames();
    return rc == 0 ? 1 : 0;
}

// Returns the table's own record buffer, not a copy. It holds this record only until the table
// moves again, so use or copy it at once.
const char* CLS_MaterialDb::ReadRecord(int32_t record)
{
    if (!m_material || record < 0 || record > m_material->RecordCount())
        return nullptr;
    if (m_material->Go(record) != 0)
        return nullptr;
    return m_material->Record();
}

// Fills only the table's record buffer; the caller does the writing. DBFCODE is left out because
// an append assigns it under the lock, while a rewrite sets it separately.
int CLS_MaterialDb::SetFields(const PIECE_INFO& info)
{
    const char* texts[10] = {info.GROUP, info.NAME, info.CODE, info.CHARACT, info.TYPE,
                             info.COLOR, info.UNIT, info.CURRENCY, info.DIMENSION, info.NOTE};
    const int fields[10] = {F_GROUP, F_NAME, F_CODE, F_CHARACT, F_TYPE, F_COLOR, F_UNIT,
                            F_CURRENCY, F_DIMENSION, F_NOTE};
    for (int i = 0; i < 10; ++i) {
        char text[40];
        memcpy(text, texts[i], 33 < sizeof text ? 33 : sizeof text);
        // Cuts the text at the width of its field, 16 for CODE and 32 for GROUP, which also drops
        // any bytes copied from beyond a shorter text.
        text[std::min<size_t>(32, size_t(m_fields[fields[i]]->Width()))] = 0;
        if (m_fields[fields[i]]->AssignStr(text) != 0)
            return 0;
    }
    if (m_fields[F_PRICE]->AssignDouble(info.PRICE) != 0 ||
        m_fields[F_ARREA]->AssignDouble(info.ARREA) != 0 ||
        m_fields[F_COEF]->AssignDouble(info.COEF) != 0)
        return 0;
    return 1;
}

// Modes 1 and 2 append a new record and ignore both the record number and the DBFCODE passed in;
// other modes rewrite the given record. With readAs, the values the operator started from, the
// write can tell which fields were changed.
int CLS_MaterialDb::WriteMaterial(PIECE_INFO info, int32_t record, int mode, const PIECE_INFO* readAs)
{
    if (!m_material)
        return 0;
    if (mode == 1 || mode == 2) {
        // The last physical record's number plus one, given inside the append's lock (another
        // station may append in between): deleted numbers are never given again.
        if (m_material->Bottom() < 0)
            return 0;
        m_material->AppendStart();
        if (!SetFields(info))
            return 0;
        if (m_material->Append(m_fields[F_DBFCODE]) != 0)
            return 0;
        if (m_material->Deleted())
            m_material->Recall();
        m_material->Flush();
        m_recordCount = m_material->RecordCount();
        return 1;
    }
    if (m_material->Go(record) != 0)
        return 0;
    // The record as the operator read it, in the table's form: the fields that differ from it
    // are the ones changed here.
    std::vector<char> base;
    if (readAs) {
        // The table's buffer serves to put the old values into stored form, so that they compare
        // byte for byte: a PRICE of 1.5 becomes the text 1.500, just as in the record. On failure
        // Go reads the stored record back.
        if (m_fields[F_DBFCODE]->AssignInt(readAs->DBFCODE) != 0 || !SetFields(*readAs)) {
            m_material->Go(record);
            return 0;
        }
        base.assign(m_material->Record(), m_material->Record() + m_material->RecordLength());
        base[0] = ' ';  // the list shows live materials only
    }
    if (m_fields[F_DBFCODE]->AssignInt(info.DBFCODE) != 0 || !SetFields(info)) {
        m_material->Go(record);  // the buffer back as stored
        return 0;
    }
    if ((readAs ? m_material->Write(record, base.data()) : m_material->Write(record)) != 0) {
        // Going back to the record can change the context's error, so the one from Write is kept
        // and set again for the caller.
        const int error = m_context.Error();
        m_material->Go(record);
        m_context.SetError(error);
        return 0;
    }
    m_material->Flush();
    return 1;
}

// Takes a row of the list, not a record number; -1 means the selected row. The record is only
// marked deleted, and one already marked counts as success.
int CLS_MaterialDb::DeleteMaterial(int row)
{
    if (row == -1)
        row = m_rows.Selected();
    const int32_t rec = m_rows.RecordNumber(row);
    if (rec < 0 || !m_material || m_material->Go(rec) != 0)
        return 0;
    if (!m_material->Deleted() && m_material->Delete() != 0)
        return 0;
    m_material->Flush();
    FillRows(m_sortMode);
    // The selection moves to the row above: deleting row 4 selects row 3. Deleting row 0 selects
    // the new row 0, or nothing when the list is empty.
    if (row > 0)
        m_rows.SetSelected(row - 1);
    else
        m_rows.SetSelected(m_rows.Count() > 0 ? 0 : -1);
    return 1;
}

// Hands the selected material back through the request block, with nResult 1 as the sign of a
// choice. With no selection or an unreadable record, the block is left untouched.
int CLS_MaterialDb::ReturnSelected()
{
    if (!m_block)
        return 0;
    const int32_t rec = m_rows.RecordNumber(m_rows.Selected());
    if (rec < 0)
        return 0;
    const char* raw = ReadRecord(rec);
    if (!raw || !m_rows.record.Load(raw))
        return 0;
    m_rows.record.CopyBlock(&m_block->Material);
    m_block->nResult = 1;
    return 1;
}

// Gives each record its own record number as DBFCODE, deleted ones included. A failed write stops
// the run, and the records before it keep their new numbers.
int CLS_MaterialDb::Renumber()
{
    if (!m_material)
        return 0;
    for (int32_t r = 1; r <= m_material->RecordCount(); ++r) {
        if (m_material->Go(r) != 0)
            continue;
        // Only the number: what another station writes to the record meanwhile stays.
        const std::vector<char> read(m_material->Record(), m_material->Record() + m_material->RecordLength());
        m_fields[F_DBFCODE]->AssignInt(r);
        if (m_material->Write(r, read.data()) != 0)
            return 0;
        m_material->Flush();
    }
    return 1;
}

// count is the capacity in entries of 128 bytes on the way in and the number of types on the way
// out. A null buffer is allocated with SvHeapAlloc and passes to the caller. One that is given
// must come from the same heap, since it may be reallocated and its address may change.
int CLS_MaterialDb::ReadTypeList(char** buffer, int32_t* count, int intoBlock)
{
    char** buf = buffer;
    int32_t* cnt = count;
    if (intoBlock && m_block) {
        buf = &m_block->pJobNames;
        cnt = &m_block->nJobNames;
    }
    if (!buf || !cnt)
        return 0;
    int32_t capacity = *cnt;
    if (!*buf) {
        // With no usable capacity, room for 100 entries is made, 12800 bytes.
        if (capacity < 1)
            capacity = 100;
        *buf = static_cast<char*>(SvHeapAlloc(size_t(capacity) * 128));
        if (!*buf)
            return 0;
        memset(*buf, 0, size_t(capacity) * 128);
    } else if (capacity < 0) {
        capacity = 0;
    }
    int32_t n = 0;
    CLS_DbTag* tag = m_tags[7];
    if (tag) {
        for (int rc = tag->Top(); rc == 0;) {
            if (n >= capacity) {
                // Kept in a separate pointer, so that a failed reallocation leaves the old buffer
                // and its entries with the caller.
                char* grown = static_cast<char*>(SvHeapRealloc(*buf, size_t(capacity + 100) * 128));
                if (!grown)
                    break;
                memset(grown + size_t(capacity) * 128, 0, 100 * 128);
                *buf = grown;
                capacity += 100;
            }
            char* entry = *buf + size_t(n) * 128;
            memset(entry, 0, 128);
            // The entry was zeroed and at most 16 of its 128 bytes are filled, so the text is
            // terminated.
            memcpy(entry, tag->Key(), std::min(16, tag->KeyLength()));
            TrimRight(entry);
            ++n;
            if (tag->Skip(1) != 1)
                break;
        }
    }
    *cnt = n;
    return 1;
}

// Lists the types used by the live materials of one class, in tag order. Blank types are left out,
// and of spellings that differ only in case the first one met is kept.
std::vector<std::string> CLS_MaterialDb::ClassTypes(int classIndex)
{
    std::vector<std::string> types;
    char name[33] = {};
    if (!m_material || !GetClassNameAt(classIndex, name))
        return types;
    CLS_DbTag* tag = m_tags[1];
    if (!tag)
        return types;
    char prefix[32];
    memset(prefix, ' ', sizeof prefix);
    memcpy(prefix, name, strnlen(name, 32));
    DbUpper(prefix, 32);
    int steps = 0;
    for (int rc = tag->Seek(prefix, 32); rc == 0; ++steps) {
        if (steps >= m_material->RecordCount() || DbCompareNoCase(tag->Key(), prefix, 32) != 0)
            break;
        const int32_t rec = tag->RecNo();
        if (m_material->Go(rec) == 0 && !m_material->Deleted()) {
            char type[17];
            // Taken from the record, because the tag key holds the type in upper case.
            memcpy(type, m_fields[F_TYPE]->Str(), 16);
            type[16] = 0;
            TrimRight(type);
            // Keys of one type lie together: a new type differs from the last one kept.
            if (type[0] && (types.empty() || _stricmp(types.back().c_str(), type) != 0))
                types.push_back(type);
        }
        if (tag->Skip(1) != 1)
            break;
    }
    return types;
}

// Searches for the material with the request's DBFCODE. Results: 31 no code, 32 no class, 34 not
// found, 30 record not loadable, 1 live with the same name, 35 deleted with the same name, 36
// deleted with another name, 37 live with another name.
int CLS_MaterialDb::Lookup()
{
    if (!m_block)
        return 0;
    PIECE_INFO& want = m_block->Material;
    if (want.DBFCODE == -1)
        return 31;
    if (!want.GROUP[0])
        return 32;
    CLS_DbTag* tag = m_tags[1];
    if (!m_material || !tag)
        return 34;  // an empty table is found empty by the tag's top
    char wantName[33];
    CopyText(wantName, sizeof wantName, want.NAME);
    TrimRight(wantName);
    // No tag is sorted by DBFCODE, so the whole TYPES tag is walked from its top and the first
    // match decides. The class is only required to be present; it is not compared.
    for (int rc = tag->Top(); rc == 0;) {
        const int32_t rec = tag->RecNo();
        // A code beyond a whole number reads 0 with the field named damaged: it is no match.
        if (m_material->Go(rec) == 0 && m_fields[F_DBFCODE]->Int() == want.DBFCODE &&
            !*m_material->DamagedField()) {
            char name[33];
            memcpy(name, m_fields[F_NAME]->Str(), 32);
            name[32] = 0;
            TrimRight(name);
            const bool same = strlen(name) == strlen(wantName) &&
                              DbCompareNoCase(name, wantName, strlen(name)) == 0;
            const bool deleted = m_material->Deleted() != 0;
            const int result = same ? (deleted ? 35 : 1) : (deleted ? 36 : 37);
            if (!m_rows.record.Load(m_material->Record()))
                return 30;
            // Overwrites the request's own values, so it must come after the name comparison. It
            // is done for 35, 36 and 37 as well, which lets the caller see the record that holds
            // the code.
            m_rows.record.CopyBlock(&want);
            return result;
        }
        if (tag->Skip(1) != 1)
            break;
    }
    return 34;
}
