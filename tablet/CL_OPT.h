// The tablet module's settings, under HKEY_CURRENT_USER\Software\OMBREL\Digitise\System, with the
// main window's placement and the favourite folders of the save dialogs.
#pragma once
#include "common/OPT_RegLastFiles.h"
#include "common/OPT_RegOptions.h"
#include "common/OPT_WindowPos.h"
#include "common/SvExport.h"
#include <windows.h>
#include <cstdint>

// The registry root of the module's keys.
#define OMBREL "OMBREL"

enum TabletType : uint32_t {
    TABLET_UNIVERSAL = 0,
    TABLET_GRAPHICMASTER = 1,
    TABLET_ACCUGRID = 2,
    TABLET_KD5000 = 3,
    TABLET_WINTAB = 4,
    TABLET_GRIDMASTER = 5,
};

class DIGITISE_API CL_OPT : public OPT_RegOptions {
public:
    // Field selectors of SetDefault.
    enum : int {
        DEF_AUTOSAVE = 1, DEF_BASE_UNIT, DEF_X_SIZE, DEF_Y_SIZE, DEF_TRACE_SPACE, DEF_COM,
        DEF_PORT, DEF_USE_SPLINE, DEF_SMOOTHING, DEF_CURSOR_BUTTONS, DEF_TABLET_TYPE,
        DEF_BUTTON_FUNCTIONS,
    };
    static const uint32_t HIVE = 1;
    static const uint32_t DEFAULT_BUTTON_FUNCTIONS[16];

    CL_OPT(const char* root, const char* application, const char* section);
    ~CL_OPT() override;
    CL_OPT(const CL_OPT&) = delete;
    CL_OPT& operator=(const CL_OPT&) = delete;

    void SetDefault(int field);
    // Reads every setting; a number or binary value that is missing or stored with another type
    // or size keeps the field, a missing text gives its default. With a window, its placement
    // "Main" is restored.
    void Load(HWND window);
    void Save(HWND window);
    void SaveLastDir(const char* path);
    void SaveDefaults();
    void RefreshComText();

    char lastDir[260];
    uint32_t autoSavePlacement;
    uint32_t baseUnit;
    uint32_t xSize;
    uint32_t ySize;
    float traceSpace;
    OPT_WindowPos placement;
    uint32_t comPort;
    char comText[8];  // "COM%1d"; room for two digits
    DCB port;
    uint32_t useSpline;
    uint32_t smoothingPoints;
    uint32_t cursorButtons;
    uint32_t tabletType;
    char defaultStyle[64];
    char defaultSize[10];
    char defaultWidth[10];
    uint32_t buttonFunctions[16];
    OPT_RegListString* favourites = nullptr;  // attached by the entry, not owned
};
