// The button bars of the nesting station: the main toolbar of the Tools window (with the piece
// offset box), the calibration and the vacuum toolbars, their tooltip texts, and the snapshot of
// a nesting session from which the owning windows enable and press the buttons.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <cstdint>

struct HN_NestSession;

// Control id of the piece offset box inside the full main toolbar.
const int HN_OFFSET_BOX = 104;

// The main toolbar: 30 records with the offset box when full, else the first 22 and no box.
HWND CreateAppToolbarILC(HWND parent, uint16_t id, int full);
HWND CreateAppToolbarILCCal(HWND parent, uint16_t id);
// The piece menu's toolbar: 35 buttons and separators, one row.
HWND CreateAppToolbarPieceMenuILC(HWND parent, uint16_t id);
HWND CreateAppToolbarVacuum(HWND parent, uint16_t id);

// TTN_NEEDTEXT answers: the text of the control id, none for other ids; 0.
LRESULT ToolbarTooltipText(HWND window, NMTTDISPINFOA* info);
LRESULT VacuumToolbarTooltipText(HWND window, NMTTDISPINFOA* info);

// The 15 piece offsets (millimetres) in the unit given (an MTH_Units code), with its short name.
void FillOffsetBox(HWND combo, int unit);
// Selects the offset equal to value (the first entry for -1.0), else shows "%.2f ".
void ShowOffsetValue(HWND combo, float value);
// The offsets of the box, millimetres.
extern const float HN_PieceOffsets[15];

// The automatic nesting library can be loaded (false until the station loads it).
bool HN_NestomatPresent();

// What the button states depend on, taken from one nesting session.
struct ToolbarState
{
    int32_t hasCutSequence;
    int32_t hasSaveFn;
    int32_t hasLoadFn;
    int32_t hasPieces;
    int32_t activeIdle;
    int32_t materialLoaded;
    int32_t nestomatPresent;
    int32_t wholeNest;
    int32_t materialValue;
    int32_t menuOpen;
    int32_t badCut;

    static ToolbarState Take(const HN_NestSession& session);

    bool CanSave() const { return !wholeNest && hasSaveFn && hasPieces && !hasCutSequence && activeIdle; }
    bool CanLoad() const { return hasLoadFn && !hasPieces && !hasCutSequence && activeIdle; }
    bool CanSynthetic() const { return !wholeNest && nestomatPresent && !hasPieces && !materialLoaded; }
    bool CanPlain() const { return !wholeNest && !hasCutSequence && activeIdle; }
    bool CanBadCut() const { return !wholeNest && badCut && activeIdle; }
    bool CanMagnify() const { return !wholeNest && activeIdle; }
    bool IsActiveIdle() const { return activeIdle != 0; }
    bool CanMaterial() const { return !wholeNest && materialValue && activeIdle && !hasCutSequence && !hasPieces; }
    bool MenuButtonOn() const { return wholeNest || !menuOpen || !activeIdle; }
    bool CanCut() const { return hasPieces && !hasCutSequence && activeIdle; }
    bool IsWholeNest() const { return wholeNest != 0; }
};
