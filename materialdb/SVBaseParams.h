// The material block of a piece and the parameter block of the material database's entry.
// PIECE_INFO is stored byte for byte in order files and crosses module boundaries, so its
// layout is fixed: packed, 208 bytes.
#pragma once
#include <windows.h>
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

// The block the order manager passes to SVBase. Packed; pointers and handles are 8 bytes.
// dwFlags: 2 window maximized, 4 owner disabled while the window is open, 8 type list request,
// 16 look-up request (8 wins over 16; neither: the window).
#pragma pack(push, 1)
struct SVBaseParams
{
    HWND hwndParent;
    uint16_t wLanguage;
    const char* pszTitle;
    uint32_t dwFlags;
    const char* pszClassTable;
    const char* pszMaterialTable;
    const char* pszOperator;
    const char* pszNestAreaFile;
    uint32_t dwReserved;
    char* pJobNames;      // 128-byte entries; for the type list a process-heap buffer (or NULL)
    int32_t nJobNames;
    PIECE_INFO Material;
    int32_t nResult;
};
#pragma pack(pop)

static_assert(sizeof(SVBaseParams) == 282, "SVBaseParams is 282 bytes");
static_assert(offsetof(SVBaseParams, wLanguage) == 8, "SVBaseParams layout");
static_assert(offsetof(SVBaseParams, dwFlags) == 18, "SVBaseParams layout");
static_assert(offsetof(SVBaseParams, pJobNames) == 58, "SVBaseParams layout");
static_assert(offsetof(SVBaseParams, nJobNames) == 66, "SVBaseParams layout");
static_assert(offsetof(SVBaseParams, Material) == 70, "SVBaseParams layout");
static_assert(offsetof(SVBaseParams, nResult) == 278, "SVBaseParams layout");

enum : uint32_t {
    SVBASE_MAXIMIZED = 2,
    SVBASE_DISABLE_OWNER = 4,
    SVBASE_TYPE_LIST = 8,
    SVBASE_LOOKUP = 16,
};

// The entry, exported undecorated by Hidebook.
typedef int(__cdecl* SVBaseFn)(SVBaseParams*);
