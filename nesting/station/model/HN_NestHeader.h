// A stored nest as the nesting station and its host exchange it: the station describes a nest in
// a header and hands it to the host's save callback; to load, it hands a zeroed header to the
// host's load callback (mode 0), copies what it needs and calls the callback again (mode 1) so
// the host can release what it put in.
//
// In a header filled by the host, the three texts, `pieces` and the records it points to belong
// to the host until the mode-1 call. In a header built for saving, everything belongs to the
// station, which frees it after the save callback returns. Blocks on the process heap.
#pragma once
#include <windows.h>
#include <cstddef>
#include <cstdint>
#include "common/Points.h"

struct HN_CLS_IOKUS;

#pragma pack(push, 1)
struct HN_NESTHEADER
{
    int32_t tableSide;             // side of the cutting table, non-zero = right
    HWND mainWindow;               // main nesting window (owner of the host's dialogs)
    LRECT workArea;                // table work area of the nesting options
    int32_t materialWidth;
    int32_t materialLength;
    float gap;
    char* calibFile;               // mirror-calibration file name (save: 2503-byte buffer)
    char* calibSet;                // calibration set name (save: 303-byte buffer)
    char* materialFile;            // material file name, null without one
    int32_t pieceCount;            // nested pieces
    int32_t layoutCount;           // layout pieces
    HN_CLS_IOKUS** pieces;         // pieceCount + 1 pointers, the last null
    HN_CLS_IOKUS* layoutPieces;    // layoutCount + 1 consecutive records, the last zeroed
    tagAPOINT mark1Position;       // single cross mark
    tagAPOINT mark2Position;       // double cross mark
    float mark1Angle;
    float mark2Angle;
    float mark1Scale;
    float mark2Scale;
    uint32_t direct;               // 0: the host asks for a file; 1: it uses fileName
    char fileName[1024];
};
#pragma pack(pop)

static_assert(sizeof(HN_NESTHEADER) == 1158, "HN_NESTHEADER is a 1158-byte packed record");
static_assert(offsetof(HN_NESTHEADER, mainWindow) == 4, "HN_NESTHEADER layout");
static_assert(offsetof(HN_NESTHEADER, workArea) == 12, "HN_NESTHEADER layout");
static_assert(offsetof(HN_NESTHEADER, materialWidth) == 28, "HN_NESTHEADER layout");
static_assert(offsetof(HN_NESTHEADER, gap) == 36, "HN_NESTHEADER layout");
static_assert(offsetof(HN_NESTHEADER, calibFile) == 40, "HN_NESTHEADER layout");
static_assert(offsetof(HN_NESTHEADER, materialFile) == 56, "HN_NESTHEADER layout");
static_assert(offsetof(HN_NESTHEADER, pieceCount) == 64, "HN_NESTHEADER layout");
static_assert(offsetof(HN_NESTHEADER, pieces) == 72, "HN_NESTHEADER layout");
static_assert(offsetof(HN_NESTHEADER, layoutPieces) == 80, "HN_NESTHEADER layout");
static_assert(offsetof(HN_NESTHEADER, mark1Position) == 88, "HN_NESTHEADER layout");
static_assert(offsetof(HN_NESTHEADER, mark2Position) == 101, "HN_NESTHEADER layout");
static_assert(offsetof(HN_NESTHEADER, mark1Angle) == 114, "HN_NESTHEADER layout");
static_assert(offsetof(HN_NESTHEADER, mark2Scale) == 126, "HN_NESTHEADER layout");
static_assert(offsetof(HN_NESTHEADER, direct) == 130, "HN_NESTHEADER layout");
static_assert(offsetof(HN_NESTHEADER, fileName) == 134, "HN_NESTHEADER layout");

// Host callbacks kept with each input area; their results are ignored.
// Store the described nest.
typedef void (*HN_SaveInfNestFn)(HN_NESTHEADER* header);
// Mode 0: fill the header with a stored nest; mode 1: release what mode 0 put into it.
typedef void (*HN_LoadInfNestFn)(HN_NESTHEADER* header, uint8_t mode);
