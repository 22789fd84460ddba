// One input area of the digitizing station's entry HandDgt (index 0 the left table side, index 1
// the right): filled by the caller, partly written back by the station.
#pragma once
#include <cstddef>
#include <cstdint>

struct HN_CLS_IOKUS;
struct HN_NESTHEADER;

// Stored in the area's views; the station calls it with its nest header. It may do nothing.
typedef void (*HandDgtNestFn)(HN_NESTHEADER* header);

#pragma pack(push, 1)
struct HandDgtArea
{
    uint32_t flags;            // HandDgtArea::FLAG_*
    int32_t windows;           // session windows of the area, 1 or 2 (0: the area is not used)
    int32_t unitSystem;        // 0 inches, 1 millimetres, other: the options' unit stays
    int32_t reserved1;         // the order manager passes 1; not read
    int32_t reserved2;         // the order manager passes 0; kept, not used
    int32_t* tableWidth;       // in/out, thousandths of an inch; -1: the options' width
    int32_t* tableLength;      // in/out, thousandths of an inch; -1: the options' length
    int32_t lengthReduction;   // taken off the table length
    int32_t widthMultiplier;   // the table width is multiplied by it
    int32_t resultCount;       // out: records written into the result array
    HN_CLS_IOKUS** result;     // out: receives the result array (resultCount + 1 records, process heap)
    HandDgtNestFn callback;    // a function that may do nothing
    const void* restoreRecord; // a session to restore, or null
    uint32_t areaStatus;       // out: HandDgtArea::AREA_*, 0 when the area got its windows
    uint8_t spare;

    enum : uint32_t {
        FLAG_WINDOWS = 0x200u,          // digitized in station windows
        FLAG_CALIBRATION = 0x400u,      // a calibration run of the projector mirror
        FLAG_SECOND_SCREEN = 0x2000000u,
        FLAG_PROJECTOR = 0x4000000u,    // two windows sharing one vacuum table
    };
    enum : uint32_t {
        AREA_NO_RESULT = 2u,      // no result pointer, or projector mode refused
        AREA_NO_WINDOW = 4u,
        AREA_NO_MEMORY = 8u,
        AREA_TABLE_SIZE = 0x10u,  // table width or length missing or invalid
    };
};
#pragma pack(pop)

static_assert(sizeof(HandDgtArea) == 77, "HandDgtArea is a packed 77-byte record");
static_assert(offsetof(HandDgtArea, windows) == 4 && offsetof(HandDgtArea, unitSystem) == 8 &&
                  offsetof(HandDgtArea, reserved1) == 12 && offsetof(HandDgtArea, reserved2) == 16 &&
                  offsetof(HandDgtArea, tableWidth) == 20 && offsetof(HandDgtArea, tableLength) == 28 &&
                  offsetof(HandDgtArea, lengthReduction) == 36 && offsetof(HandDgtArea, widthMultiplier) == 40 &&
                  offsetof(HandDgtArea, resultCount) == 44 && offsetof(HandDgtArea, result) == 48 &&
                  offsetof(HandDgtArea, callback) == 56 && offsetof(HandDgtArea, restoreRecord) == 64 &&
                  offsetof(HandDgtArea, areaStatus) == 72 && offsetof(HandDgtArea, spare) == 76,
              "HandDgtArea layout");
