// The cutter's material table for the whole nesting run: per material how many pieces one
// placement counts as on the normal and on the flipped side, and its traverse. Read from the
// cutting interface at the start of a run; the cutting threads read it without a lock while the
// interface thread leaves it unchanged.
#pragma once
#include <windows.h>
#include <cstdint>

struct MaterialEntry
{
    char* name;              // 65-byte buffer
    int32_t stratification;
    int32_t traverse;
    int32_t flipped;
};
static_assert(sizeof(MaterialEntry) == 24, "MaterialEntry: a name pointer and three int32");

class HN_MaterialTable {
public:
    static const int NameSize = 65;

    // The accessors check the index: one the table does not hold, or no table, gives 1 (with a
    // log line for an index outside a table that exists).
    static int32_t GetMaterialStratification(int32_t i);
    static int32_t GetMaterialFlipped(int32_t i);
    static int32_t GetTraverse(int32_t i);
    static const char* GetName(int32_t i);  // null outside the table
    static int32_t GetCount();
    static bool IsRead();
    // Frees the table; refused (false) while a cutting run of a session reads it.
    static bool Free();
};

class CLS_String;

// The cutter's material names for the order manager, through device 1 in millimetres: at most
// capacity names into names[0..], the number written; -1 when the device cannot be used.
int32_t HN_GetMaterialTableNames(CLS_String** names, int32_t capacity);

// Reads the cutter's table into the process-wide one: 0 success; 1 the cutting interface is too
// old; 2 the table cannot be read or stored; 3 no cutting device can be selected or made.
int ReadMaterialTable();

// Tells the operator, over owner, that the cutting interface is of another version (string
// 1010 with the station's title, string 2709, or titleFallback as caption).
void HN_ReportCuttingModuleVersion(HWND owner, const char* titleFallback);
