// The nesting run: one interactive nesting request from HandNest's block to its results, and
// the library's start and end.
#pragma once
#include <windows.h>
#include <cstdint>
#include <string>

struct HN_NESTINPUT;

// Attach: module instance, window classes, language, common controls, cutting options.
void HN_Attach(HINSTANCE instance);
// Detach: the classes unregistered, the cutting options deleted.
void HN_Detach();

// One run. 1 when the block's status ends 0, else 0.
int32_t HN_HandNest(HN_NESTINPUT* block);

// The frame class's background brush becomes a solid brush of colour; the brush it replaces is
// deleted when the station made it.
void HN_SetFrameBrush(HWND frame, COLORREF colour);
// Deletes the brush the station made last (at detach, once its classes are gone).
void HN_FreeFrameBrush();

// The nesting options sheet outside a run, owned by parent: one nesting session of key 10 with
// its options (side 0), units and calibration while the sheet is shown; a sheet that cannot be
// made is reported in a message box. The table keeps its record afterwards.
void HN_Properties(HWND parent, uint16_t languageId, uint32_t optionsMode);

// The frame's x and width on a screen of width W (integer divisions).
struct HN_FramePlace
{
    int x;
    int width;
};
HN_FramePlace HN_FramePlacement(bool firstOfRun, bool singleLayout, int screenSplit, bool screenFlagA,
                                bool projector, int W);

// "<folder><name><L|R>.mth" for a material file "<folder><name>.<ext>": L for the first window
// of the run, R for a later one.
std::string HN_DerivedMaterialName(const char* materialFile, bool laterWindow);
