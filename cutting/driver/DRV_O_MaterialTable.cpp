#include "cutting/driver/DRV_O_MaterialTable.h"

#include "common/CLS_Language.h"
#include "common/ModulePath.h"
#include "common/OPT_Options.h"
#include "common/SafeSave.h"
#include "common/ScopedWin.h"
#include "common/SvHeap.h"
#include "runtime/Log.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {
MaterialRec g_row;
char g_rowName[64];
MaterialRec g_undefined;
char g_undefinedName[65];

std::string Key(const char* stem, int i)
{
    char key[40];
    snprintf(key, sizeof(key), "%s%02d", stem, i);
    return key;
}

const char* UndefinedText()
{
    return LangKeptText(1174, "Undefined Material");
}

// A private copy of the table file, read in one go: the profile functions open the file anew
// for every key, and a save of another station between two keys would mix two tables.
class Snapshot
{
public:
    explicit Snapshot(const std::string& file) : m_path(file)
    {
        char dir[MAX_PATH], name[MAX_PATH];
        if (GetFileAttributesA(file.c_str()) == INVALID_FILE_ATTRIBUTES || !GetTempPathA(sizeof(dir), dir) ||
            !GetTempFileNameA(dir, "mat", 0, name))
            return;
        m_copy = name;
        if (CopyFileA(file.c_str(), name, FALSE))
            m_path = m_copy;
    }
    ~Snapshot()
    {
        if (!m_copy.empty())
            DeleteFileA(m_copy.c_str());
    }
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    std::string m_copy;
};

// A reader of the table may have the file open for a moment: the replacement waits for it.
bool CommitWaiting(sv::TempFileBeside& temp)
{
    for (int attempt = 0;; ++attempt) {
        DWORD error = 0;
        if (temp.Commit(&error))
            return true;
        if ((error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED && error != ERROR_LOCK_VIOLATION) ||
            attempt >= 100)
            return false;
        Sleep(20);
    }
}
}  // namespace

DRV_O_MaterialTable::DRV_O_MaterialTable(const char* brandRoot, const char* productKey)
    : m_productKey(productKey ? productKey : ""), m_brandRoot(brandRoot ? brandRoot : ""), m_file("")
{
    m_table.Rows = nullptr;
    m_table.Count = ROWS;
    m_table.NameSize = NAME_SIZE;
}

DRV_O_MaterialTable::~DRV_O_MaterialTable()
{
    if (m_table.Rows) {
        for (int i = 0; i < ROWS; ++i) {
            if (m_table.Rows[i])
                SvHeapFree(m_table.Rows[i]->Name);
            SvHeapFree(m_table.Rows[i]);
        }
        SvHeapFree(m_table.Rows);
    }
}

int DRV_O_MaterialTable::SetFile(const char* path)
{
    m_file = path ? path : "";
    return 1;
}

char* DRV_O_MaterialTable::DefaultFile(char* buffer, int size)
{
    snprintf(buffer, size, "%sSV_CAMAT.TAB", GetProgramFolder().c_str());
    return buffer;
}

std::string DRV_O_MaterialTable::TableFile() const
{
    if (m_file.length())
        return m_file.c_str();
    char buffer[MAX_PATH];
    return DefaultFile(buffer, sizeof(buffer));
}

MaterialRec* DRV_O_MaterialTable::ReadRow(int i)
{
    m_fault.clear();
    const Snapshot snapshot(TableFile());
    return ReadRowFrom(snapshot.Path(), i);
}

// The whole number under key, def when the key is absent. A value that is no whole number a
// row can hold ("99999999999999999999", "1e309", "nan") throws 13, the file and the key kept
// in m_fault: the profile functions would wrap it, or read 1 or 0, without a word.
int32_t DRV_O_MaterialTable::ReadNumber(const OPT_Options& ini, const std::string& file, const std::string& key,
                                        int32_t def)
{
    char text[128];
    const char absent[] = "\x01";
    ini.GetString(key.c_str(), absent, text, sizeof(text), 0);
    if (strcmp(text, absent) == 0)
        return def;
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    // An empty value reads as it always did.
    if (!*p)
        return ini.GetInt(key.c_str(), def, 0);
    const char* digits = p + (*p == '-' || *p == '+' ? 1 : 0);
    const char* end = digits;
    int64_t v = 0;
    while (*end >= '0' && *end <= '9' && v <= int64_t(INT32_MAX) + 1) {
        v = v * 10 + (*end - '0');
        ++end;
    }
    const char* rest = end;
    while (*rest == ' ' || *rest == '\t')
        ++rest;
    if (*p == '-')
        v = -v;
    if (end == digits || *rest || (*end >= '0' && *end <= '9') || v > INT32_MAX || v < INT32_MIN) {
        char said[400];
        snprintf(said, sizeof(said), "%s: %s = %s is no whole number a material row can hold", file.c_str(),
                 key.c_str(), text);
        m_fault = said;
        log_msg("Cutter material table %s", said);
        throw 13;
    }
    return int32_t(v);
}

MaterialRec* DRV_O_MaterialTable::ReadRowFrom(const std::string& file, int i)
{
    OPT_Options ini(file.c_str(), m_productKey.c_str());
    ini.GetString(Key("MatName", i).c_str(), UndefinedText(), g_rowName, sizeof(g_rowName), 0);
    g_row.Name = g_rowName;
    const std::string& named = TableFile();
    g_row.Spread = ReadNumber(ini, named, Key("MatStratification", i), 1);
    g_row.Traverse = ReadNumber(ini, named, Key("MatTraverse", i), 1);
    g_row.Flipped = ReadNumber(ini, named, Key("MatFliped", i), 0);
    return &g_row;
}

MaterialInf* DRV_O_MaterialTable::ReadTable()
{
    m_fault.clear();
    m_table.Count = ROWS;
    m_table.NameSize = NAME_SIZE;
    if (!m_table.Rows) {
        m_table.Rows = SvHeapAllocArray<MaterialRec*>(ROWS);
        if (!m_table.Rows)
            throw 10;
    }
    const Snapshot snapshot(TableFile());
    for (int i = 0; i < ROWS; ++i) {
        if (!m_table.Rows[i]) {
            MaterialRec* row = static_cast<MaterialRec*>(SvHeapAlloc(sizeof(MaterialRec)));
            if (!row)
                throw 10;
            row->Name = static_cast<char*>(SvHeapAlloc(NAME_SIZE + 1));
            if (!row->Name) {
                SvHeapFree(row);
                throw 10;
            }
            m_table.Rows[i] = row;
        }
        const MaterialRec* r = ReadRowFrom(snapshot.Path(), i);
        snprintf(m_table.Rows[i]->Name, NAME_SIZE + 1, "%s", r->Name);
        m_table.Rows[i]->Spread = r->Spread;
        m_table.Rows[i]->Traverse = r->Traverse;
        m_table.Rows[i]->Flipped = r->Flipped;
    }
    return &m_table;
}

int DRV_O_MaterialTable::WriteRow(int i, const char* name, int32_t spread, int32_t traverse, int32_t flipped)
{
    return WriteRowTo(TableFile(), i, name, spread, traverse, flipped);
}

int DRV_O_MaterialTable::WriteRowTo(const std::string& file, int i, const char* name, int32_t spread,
                                    int32_t traverse, int32_t flipped)
{
    OPT_Options ini(file.c_str(), m_productKey.c_str());
    // Every key is checked: a table that cannot be written must not look saved.
    return ini.WriteString(Key("MatName", i).c_str(), name ? name : "", 0) &&
                   ini.WriteInt(Key("MatStratification", i).c_str(), spread, 0) &&
                   ini.WriteInt(Key("MatTraverse", i).c_str(), traverse, 0) &&
                   ini.WriteInt(Key("MatFliped", i).c_str(), flipped, 0)
               ? 1
               : 0;
}

int DRV_O_MaterialTable::WriteTable(MaterialInf* table)
{
    if (!table || !table->Rows)
        throw 11;
    // The rows go into a copy of the file beside it, which then replaces it: a reader, or a
    // save that is stopped half-way, sees the old table or the new one, never a mix.
    const std::string target = TableFile();
    sv::TempFileBeside temp(target);
    if (!temp.CreateClosed())
        return 0;
    if (GetFileAttributesA(target.c_str()) != INVALID_FILE_ATTRIBUTES &&
        !CopyFileA(target.c_str(), temp.Path().c_str(), FALSE))
        return 0;
    // Held open while the rows are written by path, so that another station's save cannot take
    // it for the leftover of a killed one.
    sv::ScopedHandle guard(CreateFileA(temp.Path().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    for (int i = 0; i < ROWS; ++i) {
        MaterialRec* row = table->Rows[i];
        if (!row)
            continue;
        if (row->Name && strlen(row->Name) > NAME_SIZE)
            row->Name[NAME_SIZE] = '\0';
        if (!WriteRowTo(temp.Path(), i, row->Name, row->Spread, row->Traverse, row->Flipped))
            return 0;
    }
    // The profile functions may keep what they wrote in memory until told to write it out.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, temp.Path().c_str());
    guard.Reset();
    return CommitWaiting(temp) ? 1 : 0;
}

MaterialRec* DRV_O_MaterialTable::GetUndefinedRow()
{
    snprintf(g_undefinedName, sizeof(g_undefinedName), "%s", UndefinedText());
    g_undefined.Name = g_undefinedName;
    g_undefined.Spread = 1;
    g_undefined.Traverse = 1;
    g_undefined.Flipped = 0;
    return &g_undefined;
}
