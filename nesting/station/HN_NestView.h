// The nest of one nesting window: the nested pieces in cutting order with their outlines in
// window coordinates, the material laid on the table, the mapping between nest units and window
// pixels (the CLS_Kuk base plus the view origin), the two position marks, the drag state, the
// host's save and load callbacks and the vacuum zones of the table.
#pragma once
#include "common/CLS_Kuk.h"
#include "HN_NestHeader.h"
#include "HN_NestKus.h"
#include "common/Points.h"
#include <cstdint>

class DRV_Material;
class VacuumTable;

class HN_NestView : public CLS_Kuk {
public:
    static const uint32_t InitialCapacity = 50;

    // Throws TEState::TEMemory (after freeing what it made) when the arrays cannot be had.
    explicit HN_NestView(uint32_t sessionKey);
    ~HN_NestView();
    HN_NestView(const HN_NestView&) = delete;
    HN_NestView& operator=(const HN_NestView&) = delete;

    // Deletes every nested piece and its window buffers; the arrays keep their capacity.
    void FreeKus();
    // FreeKus, then the arrays back to 50 entries.
    void Reset();
    // Resizes the three per-piece arrays together (new entries zeroed); 0 and nothing changed
    // when the heap refuses or n is below the count.
    int Resize(uint32_t n);

    HN_NestKus** autoPieces = nullptr;
    int32_t autoCount = 0;
    tagAPOINT autoOrigin;
    FRECT autoBox;
    uint32_t sessionKey;
    float originX = 0.0f;
    float originY = 0.0f;
    DRV_Material* material = nullptr;   // owned
    HN_NestKus** pieces = nullptr;      // owned, the index is the cutting sequence
    int32_t** screenPoints = nullptr;   // per piece: x, y pairs in window coordinates
    ATR** screenAtrs = nullptr;         // per piece: attributes of the inner-line points
    int32_t dragStartX = 0;
    int32_t dragStartY = 0;
    int32_t dragEndX = 0;
    int32_t dragEndY = 0;
    tagAPOINT mouseWorld;
    tagAPOINT cross1Pos;
    tagAPOINT cross2Pos;
    float cross1Angle = 0.0f;
    float cross2Angle = 0.0f;
    float cross1Scale = 1.0f;
    float cross2Scale = 1.0f;
    int32_t crossKind = 0;
    int32_t count = 0;
    uint32_t capacity = 0;
    int32_t clickStep = 0;
    int32_t dragAngle = 0;
    int32_t windowOffsetX = 0;
    FRECT workArea;
    HN_SaveInfNestFn saveNestFn = nullptr;
    HN_LoadInfNestFn loadNestFn = nullptr;
    VacuumTable* vacuum = nullptr;

private:
    void FreeArrays();
};
