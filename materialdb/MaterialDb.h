// The data layer of the material database: the class and material tables with their
// compound index, the material record and its PIECE_INFO block, the rows of the current class.
#pragma once
#include "materialdb/DbEngine.h"
#include "materialdb/SVBaseParams.h"
#include "common/CLS_ListNames.h"
#include "common/SvExport.h"

#include <windows.h>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

// Drops the blanks that pad a fixed-width field's text.
inline void TrimRight(char* s)
{
    size_t n = strlen(s);
    while (n > 0 && s[n - 1] == ' ')
        s[--n] = 0;
}

// Result of Open when a table is not of the material database's layout.
constexpr int MDB_ERR_LAYOUT = 20000;

// Record bytes of the material table: the mark, then the fourteen fields.
constexpr int kMaterialRecordLength = 221;
constexpr int kClassRecordLength = 33;

class HIDEBOOK_API CLS_MaterialRecord {
public:
    CLS_MaterialRecord() { Clear(); }
    // Copies a raw record (mark byte and fields) and parses it; 0 for NULL or an empty one.
    int Load(const char* raw);
    int Parse();
    // An empty block: empty texts, the floats -1 and DBFCODE -1.
    void Clear();
    void CopyBlock(PIECE_INFO* out) const;
    const PIECE_INFO& Block() const { return m_info; }
    PIECE_INFO& Block() { return m_info; }
    int IsDeleted() const { return m_deleted; }

private:
    std::vector<char> m_raw;  // the raw record, empty until loaded
    PIECE_INFO m_info;
    int m_deleted = 0;
};

struct MarkEntry {
    int32_t record;
    int32_t marked;
};

class HIDEBOOK_API CLS_MaterialRows {
public:
    CLS_MaterialRows();
    int Count() const { return int(m_rows.size()); }
    void Clear();
    void Add(int32_t record);
    // The row's record number, -1 outside the list.
    int32_t RecordNumber(int row) const;
    int Selected() const { return m_selected; }
    void SetSelected(int row) { m_selected = row; }
    int widths[6];
    CLS_MaterialRecord record;

private:
    std::vector<MarkEntry> m_rows;
    int m_selected = -1;
};

class HIDEBOOK_API CLS_MaterialDb {
public:
    // Opens the tables when the block names both; `*result` becomes Open's result (else 0).
    CLS_MaterialDb(HWND owner, SVBaseParams* block, int* result);
    ~CLS_MaterialDb();
    CLS_MaterialDb(const CLS_MaterialDb&) = delete;
    CLS_MaterialDb& operator=(const CLS_MaterialDb&) = delete;

    // 1; MDB_ERR_LAYOUT when a table is not of our layout (nothing left open); else the
    // engine's error code.
    int Open(const char* classTable, const char* materialTable);
    void Close();
    int IsOpen() const { return m_material != nullptr; }
    // Builds the index file anew; 0 when there is no index file, else 1.
    int Reindex();
    // The index file beside a table: the table's extension replaced by ".CDX".
    static std::string IndexPathFor(const char* table);
    const std::string& IndexPath() const { return m_indexPath; }

    // Sort kinds 0 name, 1 type, 2 code, 3 colour; 1 when the mode changed.
    int SetSortMode(int kind);
    int SortMode() const { return m_sortMode; }
    void SetTypesAsSubclass(int on) { m_typesAsSubclass = on ? 1 : 0; }
    int TypesAsSubclass() const { return m_typesAsSubclass; }
    void FillRows(int mode);

    int SetClass(int index);
    void GetClassName(char* out) const;  // 33 bytes
    int SetType(const char* name, int index);
    int GetClassNameAt(int index, char* out);  // 33 bytes, blank-padded as stored
    const char* CurrentType() const { return m_typeName; }
    int CurrentClass() const { return m_classIndex; }

    void LoadClassNames();
    // Index in the class name list of a name equal without case, -1 when none.
    int FindClassName(const char* name) const;
    int AddClass(const char* name);
    int DeleteClass(int index);
    // The class table could not be packed (or rewritten) because another station has it open;
    // the pack is tried again at the next class deletion and when the database closes.
    bool ClassTableInUse() const { return m_classPackPending; }
    int ReorderClasses();
    CLS_ListNames& ClassNames() { return m_classNames; }
    int ClassCount() const { return m_classCount; }
    int RecordCount() const { return m_recordCount; }

    // The raw record, or NULL for a number outside the table.
    const char* ReadRecord(int32_t record);
    // Modes 0 edit, 1 copy, 2 new. 1 on success. An edit given the material as it was read
    // (`readAs`) writes only the fields that differ from it, over what is stored now; it is
    // refused (0, EngineError DB_ERR_CHANGED) when another station changed one of those fields
    // too since it was read, or (DB_ERR_DELETED) deleted the material.
    int WriteMaterial(PIECE_INFO info, int32_t record, int mode, const PIECE_INFO* readAs = nullptr);
    // The table engine's code of the last failure.
    int EngineError() const { return m_context.Error(); }
    int DeleteMaterial(int row);
    int ReturnSelected();
    int Renumber();
    // The distinct types in 128-byte entries on the process heap; 1, or 0 without a buffer.
    int ReadTypeList(char** buffer, int32_t* count, int intoBlock);
    // The distinct non-empty types (trailing blanks removed) of the live materials of a class,
    // in the order of the "TYPES" tag.
    std::vector<std::string> ClassTypes(int classIndex);
    int Lookup();

    CLS_MaterialRows& Rows() { return m_rows; }
    SVBaseParams* Block() { return m_block; }
    HWND Owner() const { return m_owner; }
    CLS_DbTag* TagOfMode(int mode) { return (mode >= 0 && mode < 8) ? m_tags[mode] : nullptr; }
    CLS_DbTable* ClassTable() { return m_class; }
    CLS_DbTable* MaterialTable() { return m_material; }

    // The child windows of the material window that shows this database.
    struct Views {
        HWND toolbar = nullptr;
        HWND operatorText = nullptr;
        HWND tree = nullptr;
        HWND list = nullptr;
        HWND status = nullptr;
    } views;

    // Called after the rows were refilled (the window refreshes its status bar and list).
    std::function<void()> onRowsChanged;

private:
    SVBaseParams* m_block;
    HWND m_owner;
    int m_rowCount = 0;
    int m_recordCount = 0;
    int m_typeIndex = 1;
    int m_classIndex = 0;
    int m_classCount = 0;
    char m_className[33];
    char m_typeName[33];
    int m_sortMode = 0;
    int m_typesAsSubclass = 1;
    CLS_MaterialRows m_rows;
    CLS_ListNames m_classNames;
    CLS_DbContext m_context;
    CLS_DbTable* m_material = nullptr;
    CLS_DbTable* m_class = nullptr;
    bool m_classPackPending = false;
    CLS_DbTag* m_tags[8] = {};
    CLS_DbField* m_fields[15] = {};
    std::string m_indexPath;
    std::string m_classPath;
    std::string m_materialPath;

    int SetFields(const PIECE_INFO& info);
};
