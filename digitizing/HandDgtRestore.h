// The record that puts the pieces of an earlier result back on a station window (LoadDGT):
// an input area's restore record. The caller owns it and everything it points to.
#pragma once
#include <cstddef>
#include <cstdint>

struct HN_CLS_IOKUS;

#pragma pack(push, 1)
struct HandDgtRestore
{
    int32_t window;              // 0 the first window of the area, 1 the second of a pair
    int32_t reserved1;           // not read
    int32_t margins[4];          // left, top, right, bottom margins of the table area, mils
    int32_t tableWidth;          // mils
    int32_t tableLength;         // mils
    int32_t reserved2;           // not read
    const char* calibFile;       // the mirror calibration file, or null
    const char* calibSet;        // the calibration set's name, or null
    int32_t pieceCount;          // entries of pieces
    HN_CLS_IOKUS* const* pieces; // result records of the station (an entry may be null)
};
#pragma pack(pop)

static_assert(sizeof(HandDgtRestore) == 64, "HandDgtRestore is a packed 64-byte record");
static_assert(offsetof(HandDgtRestore, margins) == 8 && offsetof(HandDgtRestore, tableWidth) == 24 &&
                  offsetof(HandDgtRestore, tableLength) == 28 && offsetof(HandDgtRestore, reserved2) == 32 &&
                  offsetof(HandDgtRestore, calibFile) == 36 && offsetof(HandDgtRestore, calibSet) == 44 &&
                  offsetof(HandDgtRestore, pieceCount) == 52 && offsetof(HandDgtRestore, pieces) == 56,
              "HandDgtRestore layout");
