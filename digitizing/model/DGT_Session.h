// The session of one digitizing main window: its windows, its objects and its settings, and
// the work record with the window and piece-menu state. Records live zero-filled in the
// session table; every pointer field is owned as the comments say.
#pragma once
#include "common/Points.h"
#include <windows.h>
#include <cstdint>

struct DGT_Kus;
class DGT_Layout;
class DGT_LineSet;
class MirrCalib;
class Cutclass;
class DSP_Magnify;
class MTH_Gonio;
class MTH_Units;
namespace dgt {
class Options;
}

// Window and menu state of a session, zero-filled when made.
struct DGT_WorkRecord
{
    static const int32_t StartObjects = 50;
    static const int32_t MenuEntries = 256;

    DGT_Kus* current;            // the object of the info window and the middle button
    DGT_Kus** objects;           // the record's own objects, process heap, owned
    uint8_t internalLines;       // the info window's preview shows internal lines
    int32_t objectCount;
    int32_t lastButton;          // 1 after a left, 2 after a right release in the menu
    int32_t menuObjectCount;     // entries of menuObjects in use
    int32_t scrollMax, scrollPos, scrollStep;
    RECT menuRect;               // the menu window's last screen rectangle
    RECT cellRect;               // client rectangle of a fresh cell
    int32_t columns, rows, cells, first, cellCapacity, page;
    int32_t extendedToolbar;     // the tool window shows the two-row toolbar
    int32_t* menuObjects;        // process heap, menuCapacity slots: entry k (from 1) at [k - 1], an
    int32_t menuCapacity;        // index into the layout's objects; grows with the objects stored
    HWND* cellWindows;           // process heap, numbered from 1
    HWND pieceMenu;              // 0 while no piece menu is open
    uint8_t drawingBusy;         // a handler draws into the main window
    int32_t cycleIndex;          // middle-button cycle
    // Further state the reset gives its start values.
    int32_t objectCapacity;      // slots of objects
    int32_t markIndex;           // -1 after the reset
    uint8_t dragFlags;
    RECT savedRects[2];
    HWND vacuumWindow;
    int32_t wasteMethod;
    int32_t hundred;             // 100 after the reset
    int32_t one;                 // 1 after the reset
    int32_t zeroA, zeroB;        // 0 after the reset

    // The start state when a main window is made: an object array of StartObjects slots when
    // there is none (capacity 0 when the heap refuses), no objects, the menu grid 2 x 1 from
    // object 1, page 1, every window field cleared; the waste method only when it is still 0,
    // the extended toolbar from the full-toolbar switch always.
    void Reset(int32_t optionWasteMethod, int32_t optionFullToolbar);
    // The same with the waste method and the full-toolbar switch of the session's options.
    void Reset(const dgt::Options& options);
    // Menu entry k (from 1): 0 outside the entries held. SetMenuEntry grows the list as needed
    // (MenuEntries slots at first) and refuses (0) a k below 1 or a list the heap cannot grow.
    int32_t MenuEntry(int32_t k) const { return k >= 1 && k <= menuCapacity && menuObjects ? menuObjects[k - 1] : 0; }
    int SetMenuEntry(int32_t k, int32_t objectIndex);
    // Deletes the record's own objects and frees their array and the menu's list; current
    // object none.
    void FreeObjects();
};

struct DGT_Session
{
    enum : uint16_t {
        CALIB_SESSION = 0x10u,   // made for an area with the calibration flag
        CALIB_SCALE_MODE = 0x20u,
        CALIB_SCALE_Y = 0x100u,
    };
    enum : int32_t { CursorPiece, CursorFree, CursorFree2, CursorCalibrate, CursorGroup, CursorCount };
    static const int32_t PropertyKey = 10;

    int32_t key;                 // 1000 + index in the table; PropertyKey for the property sheet
    int32_t areaIndex;
    int32_t partnerKey;          // the other session of a pair, 0 for none
    MirrCalib* mirror;           // owned
    int32_t calibColumn, calibRow;          // selected grid column and row, -1 none
    int32_t calibNodeColumn, calibNodeRow;  // current node
    uint8_t dragState;
    uint16_t calibFlags;         // CALIB_*; the other bits belong to calibration input
    float calibOffsetX, calibOffsetY, calibScaleX, calibScaleY;
    HWND menuHost;               // the main window hosting the piece menu
    DGT_Layout* layout;          // shared by a pair, deleted once
    dgt::Options* options;       // owned
    DGT_WorkRecord* work;        // owned
    Cutclass* cutting;           // owned
    uint8_t realSizeInMenu;
    uint8_t secondScreen;
    uint8_t projector;
    DSP_Magnify* magnifier;
    HWND toolWindow, menuToolbar, toolsToolbar, menuStatusBar;
    HWND mainWindow;
    int32_t menuToolbarHeight, menuStatusBarHeight;
    RECT toolbarRows;
    HWND infoWindow;
    uint8_t infoHidden, toolsHidden;
    MTH_Gonio* sines;            // owned
    int32_t exitCommand;         // 400: end by storing without asking
    int32_t widthMultiplier;
    MTH_Units* units;            // owned, thousandths of an inch
    HCURSOR cursors[CursorCount];
    int32_t tableWidth, tableLength;  // thousandths of an inch
    int32_t lengthReduction;
    int32_t lastMagnifierX, lastMagnifierY;
    int32_t busy;
    DGT_LineSet* lines;          // owned, made with the main window
    ATR pointAttr;               // of the next digitized points
    uint8_t modal;
    char fileName[150];          // bare file name last accepted in the definition dialog
    char objectName[50];         // object name last accepted there

    // The left (single) side: no partner, or the smaller key of the pair.
    bool IsLeftSide() const { return partnerKey == 0 || key < partnerKey; }
};

// Takes down a session's digitized state: its view reset and its layout cleared, the work
// record's own objects, the sine table, the length converter, the cutting job and the line
// set deleted (their pointers cleared). The layout, options, mirror and work record stay.
void FreeDgtSession(DGT_Session* session);
