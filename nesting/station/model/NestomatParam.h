// The argument block of the automatic nesting library's entry `NestomatDll` and its records, as
// the station and a library with the entry share them. Packed, little-endian; the block's
// pointers are 8 bytes.
#pragma once
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct NESTOMAT_PIECE
{
    int32_t PointCount;   // outer boundary points of the piece
    int32_t FirstPoint;   // index in Points of its first point
    uint32_t Quantity;    // copies still wanted
    int32_t Id;           // (layout index + 1) x side: +1 normal, -1 flipped (mirrored in x)
    uint8_t reserved[36];
};

struct NESTOMAT_POINT
{
    uint16_t Flags;       // bit 0 clear on the first point of a piece
    double X;
    double Y;
};

struct NESTOMAT_RESULT
{
    uint8_t reserved1[12];
    int32_t Id;           // of the piece record this copy is of
    uint8_t reserved2[12];
    double Angle;         // radians, counter-clockwise about the reference point
    double X;             // where the reference point goes
    double Y;
};

struct NESTOMAT_PARAM
{
    uint8_t reserved[8];
    int32_t PieceCount;
    NESTOMAT_PIECE* Pieces;      // the caller's (process heap)
    NESTOMAT_POINT* Points;      // the caller's (process heap)
    int32_t ResultCount;         // out
    NESTOMAT_RESULT* Results;    // out: the library's, released with VirtualFree
    void* Extra;                 // out: the library's, released with VirtualFree when set
    int32_t Flag1;               // 1
    double AreaLeft;             // nest units, y upwards: top above bottom
    double AreaTop;
    double AreaRight;
    double AreaBottom;
    double Gap;
    int32_t Flag2;               // 1
    uint8_t Rotation;            // 0 none, 2 by 90, 1 by 180, 6 free
    uint8_t Method;              // 0 or 6
};
#pragma pack(pop)

static_assert(sizeof(NESTOMAT_PIECE) == 52, "NESTOMAT_PIECE is 52 bytes");
static_assert(sizeof(NESTOMAT_POINT) == 18, "NESTOMAT_POINT is 18 bytes");
static_assert(sizeof(NESTOMAT_RESULT) == 52 && offsetof(NESTOMAT_RESULT, Id) == 12 &&
                  offsetof(NESTOMAT_RESULT, Angle) == 28 && offsetof(NESTOMAT_RESULT, Y) == 44,
              "NESTOMAT_RESULT layout");
static_assert(sizeof(NESTOMAT_PARAM) == 98 && offsetof(NESTOMAT_PARAM, PieceCount) == 8 &&
                  offsetof(NESTOMAT_PARAM, Pieces) == 12 && offsetof(NESTOMAT_PARAM, Points) == 20 &&
                  offsetof(NESTOMAT_PARAM, ResultCount) == 28 && offsetof(NESTOMAT_PARAM, Results) == 32 &&
                  offsetof(NESTOMAT_PARAM, Extra) == 40 && offsetof(NESTOMAT_PARAM, Flag1) == 48 &&
                  offsetof(NESTOMAT_PARAM, AreaLeft) == 52 && offsetof(NESTOMAT_PARAM, AreaTop) == 60 &&
                  offsetof(NESTOMAT_PARAM, AreaRight) == 68 && offsetof(NESTOMAT_PARAM, AreaBottom) == 76 &&
                  offsetof(NESTOMAT_PARAM, Gap) == 84 && offsetof(NESTOMAT_PARAM, Flag2) == 92 &&
                  offsetof(NESTOMAT_PARAM, Rotation) == 96 && offsetof(NESTOMAT_PARAM, Method) == 97,
              "NESTOMAT_PARAM layout");

// The library's entry.
typedef int32_t (*NestomatDllFn)(NESTOMAT_PARAM* param);
