/*
 * Keeps a fixed number of material rows in an options file, under the product key, and hands them
 * out as a MaterialInf. ReadTable pulls each row through ReadRow into heap memory the object owns,
 * and WriteTable sends a caller's table back through WriteRow. Both directions build the same
 * numbered keys and ask TableFile for the path each time, so a SetFile call takes effect at the
 * next read or write.
 */
#include "DRV_O_MaterialTable.h"

#include "common/CLS_Language.h"
#include "common/ModulePath.h"
#include "common/OPT_Options.h"
#include "common/SvHeap.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {
// These records are shared by all table objects: ReadRow and GetUndefinedRow return pointers to
// them, and the next call of the same method overwrites the contents.
MaterialRec g_row;
char g_rowName[64];
MaterialRec g_undefined;
char g_undefinedName[65];

// Key("MatName", 7) gives "MatName07"; the two digits are a minimum width, so the stored keys
// depend on this format staying as it is.
std::string Key(const char* stem, int i)
{
    char key[40];
    snprintf(key, sizeof(key), "%s%02d", stem, i);
    return key;
}

const char* UndefinedText()
{
    const char* s = LangLoadString(1174);
    return s ? s : "Undefined Material";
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
    // No separator is added here, so the folder has to come with its trailing backslash.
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
    OPT_Options ini(TableFile().c_str(), m_productKey.c_str());
    ini.GetString(Key("MatName", i).c_str(), UndefinedText(), g_rowName, sizeof(g_rowName), 0);
    g_row.Name = g_rowName;
    g_row.Spread = ini.GetInt(Key("MatStratification", i).c_str(), 1, 0);
    g_row.Traverse = ini.GetInt(Key("MatTraverse", i).c_str(), 1, 0);
    // The key is spelled "MatFliped" here and in WriteRow; changing either one would lose the
    // values already stored.
    g_row.Flipped = ini.GetInt(Key("MatFliped", i).c_str(), 0, 0);
    return &g_row;
}

// Rows and name buffers are allocated once and refilled by later calls, so pointers from an
// earlier call stay valid but show the new contents. They belong to this object and go with its
// destructor. A failed allocation throws 10.
MaterialInf* DRV_O_MaterialTable::ReadTable()
{
    m_table.Count = ROWS;
    m_table.NameSize = NAME_SIZE;
    if (!m_table.Rows) {
        m_table.Rows = SvHeapAllocArray<MaterialRec*>(ROWS);
        if (!m_table.Rows)
            throw 10;
    }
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
            // The row enters the table only once it has its name buffer, so a throw above leaves
            // no half-built row for the destructor.
            m_table.Rows[i] = row;
        }
        const MaterialRec* r = ReadRow(i);
        snprintf(m_table.Rows[i]->Name, NAME_SIZE + 1, "%s", r->Name);
        m_table.Rows[i]->Spread = r->Spread;
        m_table.Rows[i]->Traverse = r->Traverse;
        m_table.Rows[i]->Flipped = r->Flipped;
    }
    return &m_table;
}

int DRV_O_MaterialTable::WriteRow(int i, const char* name, int32_t spread, int32_t traverse, int32_t flipped)
{
    OPT_Options ini(TableFile().c_str(), m_productKey.c_str());
    // Every key is checked: a table that cannot be written must not look saved.
    return ini.WriteString(Key("MatName", i).c_str(), name ? name : "", 0) &&
                   ini.WriteInt(Key("MatStratification", i).c_str(), spread, 0) &&
                   ini.WriteInt(Key("MatTraverse", i).c_str(), traverse, 0) &&
                   ini.WriteInt(Key("MatFliped", i).c_str(), flipped, 0)
               ? 1
               : 0;
}

// Runs over ROWS slots whatever table->Count says, so the caller's array must be that long. A null
// row is skipped and its stored entry left alone. An overlong name is cut in the caller's own
// buffer, and the first failed row ends the call with the earlier rows already written.
int DRV_O_MaterialTable::WriteTable(MaterialInf* table)
{
    if (!table || !table->Rows)
        throw 11;
    for (int i = 0; i < ROWS; ++i) {
        MaterialRec* row = table->Rows[i];
        if (!row)
            continue;
        if (row->Name && strlen(row->Name) > NAME_SIZE)
            row->Name[NAME_SIZE] = '\0';
        if (!WriteRow(i, row->Name, row->Spread, row->Traverse, row->Flipped))
            return 0;
    }
    return 1;
}

MaterialRec* DRV_O_MaterialTable::GetUndefinedRow()
{
    // The text is fetched again at each call, so it follows the language in use at that moment.
    snprintf(g_undefinedName, sizeof(g_undefinedName), "%s", UndefinedText());
    g_undefined.Name = g_undefinedName;
    g_undefined.Spread = 1;
    g_undefined.Traverse = 1;
    g_undefined.Flipped = 0;
    return &g_undefined;
}
