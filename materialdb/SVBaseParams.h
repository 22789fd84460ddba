// The material block of a piece and the parameter block of the material database's entry.
// PIECE_INFO is stored byte for byte in order files and crosses module boundaries, so its
// layout is fixed: packed, 208 bytes.
#pragma once
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct PIECE_INFO
{
    char GROUP[33];      // class name of the material
    char NAME[33];       // material name (the material text of an order piece)
    char CODE[17];
    char CHARACT[17];
    char TYPE[17];
    char COLOR[13];
    char UNIT[6];
    char CURRENCY[6];
    char DIMENSION[17];  // nest-area preset name
    char NOTE[33];
    float PRICE;
    float ARREA;         // cutter material job number of the material
    float COEF;          // coefficient in percent
    int32_t DBFCODE;     // material number; -1 for none
};
#pragma pack(pop)

static_assert(sizeof(PIECE_INFO) == 208, "PIECE_INFO is 208 bytes");
static_assert(offsetof(PIECE_INFO, GROUP) == 0, "PIECE_INFO layout");
static_assert(offsetof(PIECE_INFO, NAME) == 33, "PIECE_INFO layout");
static_assert(offsetof(PIECE_INFO, CODE) == 66, "PIECE_INFO layout");
static_assert(offsetof(PIECE_INFO, CHARACT) == 83, "PIECE_INFO layout");
static_assert(offsetof(PIECE_INFO, TYPE) == 100, "PIECE_INFO layout");
static_assert(offsetof(PIECE_INFO, COLOR) == 117, "PIECE_INFO layout");
static_assert(offsetof(PIECE_INFO, UNIT) == 130, "PIECE_INFO layout");
static_assert(offsetof(PIECE_INFO, CURRENCY) == 136, "PIECE_INFO layout");
static_assert(offsetof(PIECE_INFO, DIMENSION) == 142, "PIECE_INFO layout");
static_assert(offsetof(PIECE_INFO, NOTE) == 159, "PIECE_INFO layout");
static_assert(offsetof(PIECE_INFO, PRICE) == 192, "PIECE_INFO layout");
static_assert(offsetof(PIECE_INFO, ARREA) == 196, "PIECE_INFO layout");
static_assert(offsetof(PIECE_INFO, COEF) == 200, "PIECE_INFO layout");
static_assert(offsetof(PIECE_INFO, DBFCODE) == 204, "PIECE_INFO layout");
