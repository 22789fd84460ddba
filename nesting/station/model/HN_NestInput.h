// The parameter block of HandNest and LoadCrashCut: what the order manager hands the nesting
// station, the input areas (one per cutting table) and the result entries of areas prepared
// without a window. Laid out by the order manager, read and partly written by the station;
// packed, 64-bit pointers and handles. Names in brackets are the order manager's names of a
// field where they differ; the meaning is the station's.
#pragma once
#include <windows.h>
#include <cstddef>
#include <cstdint>
#include "nesting/station/model/HN_NestHeader.h"
#include "common/Points.h"

struct HN_CLS_IOKUS;

#pragma pack(push, 1)

// One nested piece of a result buffer.
struct HN_RESULTKUS
{
    tagAPOINT position;   // reference point, nest units
    float angle;          // degrees
    uint16_t flags;       // bit 0 mirrored in x, bit 1 in y, bit 2 bumped, bits 3-4 cut state
    uint32_t reserved1;
    char name[34];        // piece name, at most 33 characters
    int32_t countSide;
    int32_t window;       // 1 the area's first window, 2 its second
    uint32_t reserved2;
};

// A result buffer: entries on the process heap (owned by the host) and their count.
struct HN_RESULTPAIR
{
    HN_RESULTKUS* entries;
    uint32_t count;
};

// One input area: one cutting table.
struct HN_LOADAREA
{
    // flags
    enum : uint32_t {
        LeatherMode = 0x2,              // the material outline comes from materialFile
        PairQuantities = 0x100,
        ShowWindow = 0x200,             // open a window; at the end counts go into the input records
        NoInputPieces = 0x400,
        SplitScreen = 0x1000000,
        ScreenModeA = 0x2000000,
        Projector = 0x4000000,          // two windows on one area
        DeriveMaterialName = 0x8000000, // "<name>L.mth" / "<name>R.mth"
    };
    // status bits
    enum : uint32_t {
        StatusInconsistent = 0x2,
        StatusNoWindow = 0x4,
        StatusNoObject = 0x8,
        StatusMaterialSize = 0x10,
        StatusMaterialFile = 0x20,
        StatusNoLeatherFile = 0x40,
        StatusNoResultValue = 0x80,
    };

    uint32_t flags;
    int32_t windows;               // 1 or 2
    char* materialFile;            // material (hide) file for leather mode, may be null
    int32_t unitMode;              // 0 inches, 1 millimetres; other values keep the base unit
                                   // (the order manager's calibrationMode)
    int32_t quantityMode;          // 1 or more: counts quantities; 0: no quantity limits (viewOption1)
    int32_t viewOption2;
    int32_t* widthRef;             // material width: -1 the options' table size, > 0 used
    int32_t* lengthRef;            // material length, as widthRef
    int32_t lengthOffset;          // subtracted from the length during the run
    int32_t widthFactor;           // at least 1, multiplies the width during the run
    int32_t pieceCount;
    HN_CLS_IOKUS** pieces;         // pieceCount input records
    uint32_t reserved1;
    uint32_t reserved2;
    HN_RESULTPAIR* previousResults;  // an earlier result buffer, or null (results)
    uint32_t* resultValueRef;      // set to 0 at the end; must be given (nestValue)
    HN_SaveInfNestFn saveNestFn;   // may be null
    HN_LoadInfNestFn loadNestFn;   // may be null
    HN_NESTHEADER* storedNest;     // a nest to load at the start, or null (resultCount)
    uint32_t status;               // written
    uint8_t reserved3;
    char currentSize[8];           // a size name (the three texts: the order's material texts)
    char currentWidth[6];          // a width name
    char currentText[33];          // preselects the first layout piece whose name begins with it
};

// The block of HandNest.
struct HN_NESTINPUT
{
    // status bits
    enum : uint32_t {
        StatusNoParent = 0x1,
        StatusInputError = 0x2,
        StatusResultBuffer = 0x8,
        StatusMaterialTable = 0x100,
        StatusCuttingInterface = 0x400,
    };

    HWND parentWindow;             // owner of the nesting windows
    uint16_t languageId;           // 0 is replaced by 0x409 and written back
    char* nameText;
    char* codeText;
    int32_t windowCount;           // nesting windows the areas ask for, every window counted (areaCount)
    HN_LOADAREA* areas;
    int32_t areaCount;             // (recordCount)
    uint32_t* colours;             // may be null
    int32_t colourCount;
    uint32_t status;               // written
    uint32_t optionsMode;          // (restricted)
};

#pragma pack(pop)

static_assert(sizeof(HN_RESULTKUS) == 69, "HN_RESULTKUS is a 69-byte packed record");
static_assert(offsetof(HN_RESULTKUS, angle) == 13 && offsetof(HN_RESULTKUS, flags) == 17 &&
                  offsetof(HN_RESULTKUS, name) == 23 && offsetof(HN_RESULTKUS, countSide) == 57 &&
                  offsetof(HN_RESULTKUS, window) == 61,
              "HN_RESULTKUS layout");
static_assert(sizeof(HN_RESULTPAIR) == 12 && offsetof(HN_RESULTPAIR, count) == 8, "HN_RESULTPAIR layout");

static_assert(sizeof(HN_LOADAREA) == 164, "HN_LOADAREA is a 164-byte packed record");
static_assert(offsetof(HN_LOADAREA, windows) == 4 && offsetof(HN_LOADAREA, materialFile) == 8 &&
                  offsetof(HN_LOADAREA, unitMode) == 16 && offsetof(HN_LOADAREA, quantityMode) == 20 &&
                  offsetof(HN_LOADAREA, viewOption2) == 24 && offsetof(HN_LOADAREA, widthRef) == 28 &&
                  offsetof(HN_LOADAREA, lengthRef) == 36 && offsetof(HN_LOADAREA, lengthOffset) == 44 &&
                  offsetof(HN_LOADAREA, widthFactor) == 48 && offsetof(HN_LOADAREA, pieceCount) == 52 &&
                  offsetof(HN_LOADAREA, pieces) == 56,
              "HN_LOADAREA layout");
static_assert(offsetof(HN_LOADAREA, reserved1) == 64 && offsetof(HN_LOADAREA, reserved2) == 68 &&
                  offsetof(HN_LOADAREA, previousResults) == 72 && offsetof(HN_LOADAREA, resultValueRef) == 80 &&
                  offsetof(HN_LOADAREA, saveNestFn) == 88 && offsetof(HN_LOADAREA, loadNestFn) == 96 &&
                  offsetof(HN_LOADAREA, storedNest) == 104 && offsetof(HN_LOADAREA, status) == 112 &&
                  offsetof(HN_LOADAREA, reserved3) == 116 && offsetof(HN_LOADAREA, currentSize) == 117 &&
                  offsetof(HN_LOADAREA, currentWidth) == 125 && offsetof(HN_LOADAREA, currentText) == 131,
              "HN_LOADAREA layout");

static_assert(sizeof(HN_NESTINPUT) == 62, "HN_NESTINPUT is a 62-byte packed record");
static_assert(offsetof(HN_NESTINPUT, languageId) == 8 && offsetof(HN_NESTINPUT, nameText) == 10 &&
                  offsetof(HN_NESTINPUT, codeText) == 18 && offsetof(HN_NESTINPUT, windowCount) == 26 &&
                  offsetof(HN_NESTINPUT, areas) == 30 && offsetof(HN_NESTINPUT, areaCount) == 38 &&
                  offsetof(HN_NESTINPUT, colours) == 42 && offsetof(HN_NESTINPUT, colourCount) == 50 &&
                  offsetof(HN_NESTINPUT, status) == 54 && offsetof(HN_NESTINPUT, optionsMode) == 58,
              "HN_NESTINPUT layout");
