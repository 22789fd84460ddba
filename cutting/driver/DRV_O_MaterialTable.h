// The cutter material table: 30 rows of name, spread, traverse and flipped, kept in a private
// profile file (by default "SV_CAMAT.TAB" beside the program) under the product key's section.
// Failures are thrown as integers: 10 memory, 11 a table without rows, 12 no settings object,
// 13 a number of the file that no row can hold (GetFault names the file and the key).
#pragma once

#include "cutting/driver/DRV_O_Records.h"

#include "common/CLS_String.h"

#include <cstdint>
#include <string>

class OPT_Options;

class DRV_O_MaterialTable
{
public:
    enum { ROWS = 30, NAME_SIZE = 64 };

    DRV_O_MaterialTable(const char* brandRoot, const char* productKey);
    ~DRV_O_MaterialTable();
    DRV_O_MaterialTable(const DRV_O_MaterialTable&) = delete;
    DRV_O_MaterialTable& operator=(const DRV_O_MaterialTable&) = delete;

    int SetFile(const char* path);
    const char* GetFile() const { return m_file.c_str(); }
    // The object's own table, read afresh from the file.
    MaterialInf* ReadTable();
    // 1 all rows written, 0 when a row could not be written (the file is then as it was).
    int WriteTable(MaterialInf* table);
    // Row i in a static row of the library; the next call overwrites it.
    MaterialRec* ReadRow(int i);
    // 1 written, 0 when the file refused a key.
    int WriteRow(int i, const char* name, int32_t spread, int32_t traverse, int32_t flipped);
    static MaterialRec* GetUndefinedRow();
    static MaterialRec* GetUndefinedMaterial() { return GetUndefinedRow(); }
    // "SV_CAMAT.TAB" in the folder of the program's .exe.
    static char* DefaultFile(char* buffer, int size);
    // Why the last read threw 13, in words naming the file and the key; empty otherwise.
    const std::string& GetFault() const { return m_fault; }

private:
    std::string TableFile() const;
    MaterialRec* ReadRowFrom(const std::string& file, int i);
    int32_t ReadNumber(const OPT_Options& ini, const std::string& file, const std::string& key, int32_t def);
    int WriteRowTo(const std::string& file, int i, const char* name, int32_t spread, int32_t traverse,
                   int32_t flipped);

    MaterialInf m_table;
    CLS_String m_productKey;
    CLS_String m_brandRoot;
    CLS_String m_file;
    std::string m_fault;
};
