// Settings of the material database under "Sarvel\Database" of the current user, and the
// favourite folders of its file dialogs.
#pragma once
#include "common/OPT_RegLastFiles.h"
#include "common/OPT_RegOptions.h"
#include "common/SvExport.h"

#include <windows.h>

class HIDEBOOK_API CLOPTION_SYSTEM : public OPT_RegOptions {
public:
    CLOPTION_SYSTEM();
    void Load();
    void LoadColumnWidths();
    void LoadColumnNames();
    // The main values, then the window's rectangle (when a window is given).
    void Save(HWND window) const;
    void SaveEnvironment(HWND window) const;
    void SaveColumnNames() const;

    char exe[512];
    char materialDirectory[512];
    char nameGroupDbf[512];
    char nameMaterialDbf[512];
    int areaUnit;
    int unitSystem;  // 0 imperial, 1 metric
    int useCustomerColumnWidth;
    int useCustomerColumnNames;
    int useTypesAsSubclass;
    int columnAlignment;
    int horizontal, vertical, width, height;
    int columnWidth[6];
    char columnName[6][63];

private:
    void SaveWindow(HWND window) const;
};

// The three-page sheet "Material Database options", opening on its second page; each page's
// Apply stores its own values. The sheet's result, -1 on error.
HIDEBOOK_API INT_PTR ShowOptions(HWND owner, CLOPTION_SYSTEM* options);

// "Velmont\MaterialDatabase\Favourite Dirs" of the current user.
HIDEBOOK_API OPT_RegListString MakeFavouriteDirs();
