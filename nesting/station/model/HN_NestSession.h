// The nesting sessions of a run: one record per nesting window (options, calibration, cutting
// object, interaction state; its windows in the window half), kept in the library's one table and
// found by key. Keys are 1000 + the position in the table; one session is the active one.
#pragma once
#include <windows.h>
#include <cstdint>
#include <string>
#include "nesting/station/model/HN_RecordTable.h"

class MirrCalib;
class HN_NestLayout;
class HN_NestView;
class Options;
struct HN_HandState;
class Cutclass;
class VacuumTable;
class MTH_Units;

// The nesting-session message: wParam = MAKEWPARAM(code, extra).
const UINT HN_WM_SESSION = WM_USER + 500;
// System command to the Tools window: recompute its toolbar's states.
const UINT HN_SC_TOOLSREFRESH = 966;

struct HN_NestWindows;

// The window half of a session (frame, view, tools, toolbars, status bar, vacuum window, magnifier,
// cursors, list procedure): the window wing makes it on first use and frees it with the table;
// the model never looks inside. Plain, so that the zeroed table holds it.
struct HN_WindowsRef
{
    mutable HN_NestWindows* p;
    HN_NestWindows* operator->() const;
    HN_NestWindows* get() const { return p; }
};
using HN_WindowsMaker = HN_NestWindows* (*)();
using HN_WindowsRelease = void (*)(HN_NestWindows* windows);
void HN_SetWindowsHalf(HN_WindowsMaker make, HN_WindowsRelease release);
// Frees the window half (nothing without one).
void HN_ReleaseWindows(HN_WindowsRef& windows);

// The model half of a nesting session: key, area, partner, layout, options, calibration and its
// selection, units, material, modes, cut sequence, flags. A plain record: the zeroed table
// constructs it.
struct HN_NestSession
{
    // flags
    enum : uint32_t {
        FlagCalibPrefix = 0x02,
        FlagMeasuring = 0x04,
        FlagCalibChanged = 0x08,
        FlagNoInputPieces = 0x10,
        FlagNestCalib = 0x20,
        FlagScaleX = 0x80,
        FlagScaleY = 0x100,
    };

    uint32_t key;
    int32_t areaIndex;
    uint32_t partnerKey;           // 0 when alone
    MirrCalib* calib;              // owned; null when none
    int32_t calibSelColumn;
    int32_t calibSelRow;
    int32_t calibCurColumn;
    int32_t calibCurRow;
    uint8_t dragActive;
    uint32_t flags;
    float calibOriginX;
    float calibOriginY;
    float calibScaleX;
    float calibScaleY;
    HN_NestLayout* layout;         // owned per area (shared by a two-window area)
    Options* options;              // owned
    HN_HandState* pieceMenu;       // the interaction record; owned
    Cutclass* cutting;             // owned; null when none
    uint8_t realPieceSize;
    uint8_t screenFlagA;
    uint8_t projector;
    int32_t screenSplit;
    int32_t* cutSequence;          // two header words in front: n, current position
    uint32_t badCutMode;
    uint32_t areaNestMode;
    uint32_t hasMaterial;
    uint32_t withQuantities;
    uint32_t inputMark;            // 11035 once the input pieces were taken over
    int32_t matScale;
    MTH_Units* units;              // owned
    int32_t matWidth;
    int32_t matLength;
    int32_t matOffset;
    uint32_t cuttingActive;
    char* matDir;                  // owned
    char* matName;                 // owned
    uint8_t wholeNestMode;
    uint32_t mode;                 // 0 normal, 10 nest-save positioning
    HN_WindowsRef windows;         // the window half, the window wing's

    // This session's view of the layout; null when it has none.
    HN_NestView* View() const;
};

// The nesting station's table: the shared storage, and the window half of every record released
// with it.
class HN_SessionTable : public HN_RecordTable<HN_NestSession> {
public:
    HN_SessionTable() = default;
    ~HN_SessionTable() { Free(); }

    HN_NestSession* Add(int32_t areaIndex)
    {
        HN_NestSession* s = HN_RecordTable<HN_NestSession>::Add(areaIndex);
        s->mode = 0;
        return s;
    }
    void Free();
};

// The library's table.
extern HN_SessionTable g_NestSessions;

HN_NestSession* FindNestSession(uint32_t key);
bool IsActiveSessionKey(uint32_t key);
int IsActiveAndIdle(uint32_t key);

// The simple beep of the station (refused placements and the like).
void HN_Beep();
// Beeps given since the library was loaded (tests).
long HN_BeepCount();
// The two beeps of a refused switching-on.
void HN_TwoBeeps();
// A message of the station to the operator over owner (centred on it, or on the desktop without
// one) with the caption of the language text captionId, else fallback; shown by the window wing
// through the session events (HN_TellOperator), nothing without it.
void HN_MessageBox(HWND owner, const std::string& text, uint16_t captionId, const char* fallback, UINT style);
// The side of the session's calibration: 1 when its second layer is chosen, 0 for the first or
// without a calibration.
int HN_CalibSide(const HN_NestSession* s);
inline int HN_CalibSide(const HN_NestSession& s)
{
    return HN_CalibSide(&s);
}
// The calibration set and file of the session's options, its grid freed, on the given layer.
void HN_SelectCalibration(HN_NestSession& s, int32_t layer);
// The session record of a window of a session (its frame, Tools, View or piece menu); null when
// none is bound. The window wing keeps the record on its window objects and installs the lookup.
HN_NestSession* HN_FrameSession(HWND window);
using HN_FrameSessionLookup = HN_NestSession* (*)(HWND window);
void HN_SetFrameSessionLookup(HN_FrameSessionLookup lookup);

// The cutting object of a session and the vacuum tables of its views are the cutting wing's; the
// model frees them through what that wing installs when it is linked in (it makes them all).
using HN_CuttingRelease = void (*)(Cutclass* cutting);
using HN_VacuumRelease = void (*)(VacuumTable* table);
void HN_SetCuttingRelease(HN_CuttingRelease release);
void HN_SetVacuumRelease(HN_VacuumRelease release);
void HN_ReleaseCutting(Cutclass* cutting);
void HN_ReleaseVacuum(VacuumTable* table);
