// The display settings of a preview handle and its 32 layer colours, kept under
// HKEY_CURRENT_USER\Software\<root>\<application>\Preview2D, and the two property pages that
// edit them.
#pragma once
#include "common/OPT_WindowPos.h"
#include <windows.h>
#include <prsht.h>
#include <cstdint>
#include <string>

class CLS_String;
class PreviewWindow;

struct PreviewSettings {
    PreviewSettings(const char* root, const char* app);
    ~PreviewSettings();
    PreviewSettings(const PreviewSettings&) = delete;
    PreviewSettings& operator=(const PreviewSettings&) = delete;

    CLS_String* appKey;
    CLS_String* rootKey;
    int32_t markType = 3;
    int32_t displayPoints = 0;
    int32_t repeatDelay = 1000;
    int32_t stepsPerSecond = 60;
    int32_t viewInstructions = 1;
    int32_t pointSize = 6;
    int32_t unit = 0;
    int32_t showMoves = 0;
    OPT_WindowPos position;
};

namespace pv {

extern const char kSettingsSection[];    // "Preview2D"
extern const char kPlacementValue[];     // "View_PreviewPos"
extern const COLORREF kDefaultLayerColours[32];

// Reads the eight values (each keeps its current value when missing or of another type or
// size) and the 32 colours (default colours first); 1, or 102 without a registry object.
int ReadSettings(PreviewSettings* settings, COLORREF* colours);
int WriteSettings(const PreviewSettings* settings, const COLORREF* colours);
// The window's keys into its view settings and colours; the placement onto `frame` when given.
int LoadIntoWindow(PreviewWindow* window, HWND frame);
void SavePlacement(PreviewWindow* window, HWND frame);

// The library's help file by its full path beside the library; empty when it is not there.
std::string HelpFilePath();

// Fills the library's one description of each page (shared by every handle).
PROPSHEETPAGEA* ViewPageDescription(PreviewSettings* settings);
PROPSHEETPAGEA* ColourPageDescription(COLORREF* colours);

}  // namespace pv
