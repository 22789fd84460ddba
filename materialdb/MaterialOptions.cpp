/*
 * Holds the material database settings in memory and moves them to and from registry values. The
 * constructor sets only defaults; the main values, column widths and column names are then read by
 * separate calls, so a caller must load each group it needs. Saving is split in a similar way,
 * with the window rectangle written alongside the main values or the widths. Reading and writing
 * meet only through the value names, which must stay identical on both sides.
 */
#include "materialdb/MaterialOptions.h"

#include <cstdio>
#include <cstring>

namespace {
// Passed with each read and write here, so that values are looked for where they were stored.
constexpr uint32_t kUser = 1;
constexpr int kDefaultPos = int(0x80000000u);  // CW_USEDEFAULT
}  // namespace

// These defaults repeat the ones given to the Load methods, so a change to one has to be made in
// both places.
CLOPTION_SYSTEM::CLOPTION_SYSTEM() : OPT_RegOptions("Ombrel", "Sarvel\\Database", "")
{
    exe[0] = materialDirectory[0] = 0;
    strcpy(nameGroupDbf, "GROUP.DBF");
    strcpy(nameMaterialDbf, "MATERIAL.DBF");
    areaUnit = 4;
    unitSystem = 1;
    useCustomerColumnWidth = 1;
    useCustomerColumnNames = 0;
    useTypesAsSubclass = 1;
    columnAlignment = 1;
    horizontal = vertical = width = height = kDefaultPos;
    for (int i = 0; i < 6; ++i) {
        columnWidth[i] = 75;
        columnName[i][0] = 0;
    }
}

void CLOPTION_SYSTEM::Load()
{
    GetString("exe", "", exe, sizeof exe, kUser);
    GetString("material directory", "", materialDirectory, sizeof materialDirectory, kUser);
    GetString("name group dbf", "GROUP.DBF", nameGroupDbf, sizeof nameGroupDbf, kUser);
    GetString("name material dbf", "MATERIAL.DBF", nameMaterialDbf, sizeof nameMaterialDbf, kUser);
    areaUnit = GetInt("area unit", 4, kUser);
    unitSystem = GetInt("unit system", 1, kUser);
    // A missing value gives 1, but a stored value other than 0 or 1, such as 5, becomes 0.
    if (unitSystem != 0 && unitSystem != 1)
        unitSystem = 0;
    useCustomerColumnWidth = GetInt("use customer column width", 1, kUser);
    useCustomerColumnNames = GetInt("use customer column names", 0, kUser);
    useTypesAsSubclass = GetInt("use types as subclass", 1, kUser);
    columnAlignment = GetInt("column alignment", 1, kUser);
    horizontal = GetInt("horizontal", kDefaultPos, kUser);
    vertical = GetInt("vertical", kDefaultPos, kUser);
    width = GetInt("width", kDefaultPos, kUser);
    height = GetInt("height", kDefaultPos, kUser);
}

void CLOPTION_SYSTEM::LoadColumnWidths()
{
    for (int i = 0; i < 6; ++i) {
        char name[64];
        // Value names count from 1 while the array counts from 0: columnWidth[0] is kept under
        // "... width 1". SaveEnvironment builds the same names.
        snprintf(name, sizeof name, "material database column width %i", i + 1);
        const int w = GetInt(name, 75, kUser);
        // 0 and 1000 are still accepted; -1 or 1001 falls back to 75.
        columnWidth[i] = (w < 0 || w > 1000) ? 75 : w;
    }
}

void CLOPTION_SYSTEM::LoadColumnNames()
{
    for (int i = 0; i < 6; ++i) {
        char name[64];
        snprintf(name, sizeof name, "material database column name %i", i + 1);
        // The size is that of one row, 63 bytes, which leaves 62 characters and the terminator.
        GetString(name, "", columnName[i], sizeof columnName[i], kUser);
    }
}

void CLOPTION_SYSTEM::SaveWindow(HWND window) const
{
    RECT r;
    // With no window, or when its rectangle can't be read, nothing is written and the rectangle
    // stored earlier remains.
    if (!window || !GetWindowRect(window, &r))
        return;
    WriteInt("horizontal", r.left, kUser);
    WriteInt("vertical", r.top, kUser);
    // Stored as a size, not as the right edge: left 100 and right 900 give 800.
    WriteInt("width", r.right - r.left, kUser);
    WriteInt("height", r.bottom - r.top, kUser);
}

// Column widths and names are not written here; they have their own methods. A null window stores
// the settings alone.
void CLOPTION_SYSTEM::Save(HWND window) const
{
    WriteString("exe", exe, kUser);
    WriteString("material directory", materialDirectory, kUser);
    WriteString("name group dbf", nameGroupDbf, kUser);
    WriteString("name material dbf", nameMaterialDbf, kUser);
    WriteInt("area unit", areaUnit, kUser);
    WriteInt("unit system", unitSystem, kUser);
    WriteInt("column alignment", columnAlignment, kUser);
    WriteInt("use customer column width", useCustomerColumnWidth, kUser);
    WriteInt("use customer column names", useCustomerColumnNames, kUser);
    WriteInt("use types as subclass", useTypesAsSubclass, kUser);
    SaveWindow(window);
}

void CLOPTION_SYSTEM::SaveEnvironment(HWND window) const
{
    for (int i = 0; i < 6; ++i) {
        char name[64];
        snprintf(name, sizeof name, "material database column width %i", i + 1);
        // Written without a range check, as LoadColumnWidths replaces values outside 0 to 1000
        // when reading.
        WriteInt(name, columnWidth[i], kUser);
    }
    SaveWindow(window);
}

void CLOPTION_SYSTEM::SaveColumnNames() const
{
    for (int i = 0; i < 6; ++i) {
        char name[64];
        snprintf(name, sizeof name, "material database column name %i", i + 1);
        WriteString(name, columnName[i], kUser);
    }
}

OPT_RegListString MakeFavouriteDirs()
{
    return OPT_RegListString("Velmont", "MaterialDatabase", "Favourite Dirs", kUser);
}
