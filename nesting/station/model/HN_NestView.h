// The nest of one nesting window: the nested pieces in cutting order with their outlines in
// window coordinates, the material laid on the table, the mapping between nest units and window
// pixels (the CLS_Kuk base plus the view origin), the two position marks, the drag state, the
// host's save and load callbacks and the vacuum zones of the table.
#pragma once
#include "common/CLS_Kuk.h"
#include "nesting/station/model/HN_NestHeader.h"
#include "nesting/station/model/HN_NestKus.h"
#include "nesting/station/model/HN_ViewMap.h"
#include "common/Points.h"
#include <cstdint>
#include <memory>
#include <vector>

class DRV_Material;
class VacuumTable;
class MirrCalib;
struct HN_NestSession;

// A nest point moved through the projector calibration (direction 0 forward, 1 back); nothing
// happens without a calibration object. 1 when the point was mapped.
int HN_CalibMap(const MirrCalib* calib, float* x, float* y, int direction);
// The calibration grid as the drawing code sees it. Nodes are numbered (iy, ix): iy counts along
// the table's length (y), ix along its width (x); node (iy, 0) lies on x = 0, node (0, ix) on
// y = 0. The counts are 0 while no node arrays are allocated (or without a calibration object).
// AllocGrid 1 allocates the node arrays when none are, 0 frees them.
int HN_CalibNodesY(const MirrCalib* calib);
int HN_CalibNodesX(const MirrCalib* calib);
tagFPOINT HN_CalibMeasured(const MirrCalib* calib, int iy, int ix);
int HN_CalibIsGridAllocated(const MirrCalib* calib);
int HN_CalibAllocGrid(MirrCalib* calib, int allocate);

// The material lines as painting draws them (resampled so that the calibration can bend them),
// kept until the material or its lines change.
struct HN_MaterialPicture
{
    const DRV_Material* material = nullptr;
    std::vector<float> key;           // per line: kind, point count and bounding rectangle
    std::vector<tagAPOINT> points;    // nest units, every line one after the other
    std::vector<int32_t> lineStart;   // per line, and one past the last
    std::vector<uint8_t> lineKind;    // per line: 0 keeps the pen of the line before, 1 boundary, 2 bad, 3 thin
};

// What painting keeps of a view between paints: the window wing's own record, freed with the
// view.
class HN_PaintCache {
public:
    virtual ~HN_PaintCache() = default;
};

class HN_NestView final : public CLS_Kuk, public HN_ViewMap {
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
    // The first nested piece with the given piece's style, name, size and width; null when none.
    HN_NestKus* FindKus(const HN_NestKus& piece) const;

    // Nest units to window pixels through the view origin and the CLS_Kuk mapping, and back.
    long WorldToDevX(float x) const { return ToDeviceXF(x + originX); }
    long WorldToDevY(float y) const { return ToDeviceYF(y + originY); }
    long WorldToDevXi(int32_t x) const { return ToDeviceX(long(x) + long(originX)); }
    long WorldToDevYi(int32_t y) const { return ToDeviceY(long(y) + long(originY)); }
    int32_t DevToWorldX(int32_t x) const { return int32_t(float(ToWorldX(x)) - originX); }
    int32_t DevToWorldY(int32_t y) const { return int32_t(float(ToWorldY(y)) - originY); }
    // A mouse message's position (signed 16-bit words).
    void DevToWorldF(tagFPOINT* out, LPARAM position) const;
    void WorldToDev(tagLPOINT* out, const tagAPOINT& p) const;
    void WorldToDevShort(POINTS* out, const tagAPOINT& p) const;
    void WorldToDevRect(RECT* out, const FRECT& r) const;
    POINT MapToDevice(float x, float y) const override { return {WorldToDevX(x), WorldToDevY(y)}; }

    // Hit tests: box corners go through the calibration first when one is given.
    int HitBox(const MirrCalib* calib, int32_t px, int32_t py, int32_t left, int32_t top, int32_t right,
               int32_t bottom) const;
    int HitBoxEx(const MirrCalib* calib, int32_t rl, int32_t rt, int32_t rr, int32_t rb, int32_t left,
                 int32_t top, int32_t right, int32_t bottom) const;
    int IsKusInRect(const MirrCalib* calib, int32_t x1, int32_t y1, int32_t x2, int32_t y2, float left,
                    float top, float right, float bottom) const;
    // The smallest distance from the window point to piece i's window points; 32767 without.
    int16_t DistanceToKus(int32_t px, int32_t py, int32_t i) const;
    static int32_t Distance(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

    // The window points of every nested piece from its outline; 1. Painting draws each piece
    // from them (the window wing's HN_Paint.h).
    int UpdateScreenPoints(HN_NestSession& session);
    static COLORREF InvertColor(COLORREF colour);

    // Placement (HN_Placement.cpp); 1 done, 0 refused with nothing changed. Putpiece copies the
    // piece (outline relative to its reference point) to pos, plus its anchor when useAnchor;
    // check tests its box, widened by the allowance, against the work area or the material's
    // boundary rectangle; link gives every earlier overlapping piece a link to it.
    int Putpiece(tagAPOINT pos, const HN_NestKus& piece, float angle, uint16_t mirror, uint16_t bumped, int32_t side,
                 tagAPOINT home, int32_t selectIndex, bool useAnchor, bool check, const MirrCalib* calib, bool link);
    int MoveRotatePiece(tagAPOINT delta, int32_t index, float angle, bool check, const MirrCalib* calib, bool link);
    int MoveLoadPiece(tagAPOINT delta, int32_t index, bool check, const MirrCalib* calib, bool link);
    // The whole nest about the centre of its pieces and marks; with check every turned piece
    // must fit the limit and the material, or the nest is turned back.
    int RotateLoadPiece(float angle, bool check, const MirrCalib* calib, int32_t unused);
    // The bump of the piece or group from *position along the drag (dragStart to dragEnd);
    // *position becomes the resting place. 1 when one was found.
    int BumpSingle(tagAPOINT* position, HN_NestKus* const* movers, int32_t mode, int32_t sideSteps,
                   int32_t distance, const FRECT* area);
    int BumpGroup(tagAPOINT* position, HN_NestKus* const* movers, int32_t mode, int32_t moverCount, FRECT groupBox,
                  int32_t sideSteps, int32_t distance, const FRECT* area);
    // The bump direction of the drag, whole degrees (360 for a drag straight down).
    float BumpAngle() const;
    // The nested pieces in the given order of view indices (each exactly once; anything else
    // is refused with 0); relink rebuilds the links from the overlapping boxes.
    int ChangeSequencePieces(const int32_t* order, int32_t n, bool relink);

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
    // Counts the changes to what the window buffers hold: whatever writes points or attributes
    // into a piece's buffers, or gives a piece new ones, calls ScreenPointsChanged. The window's
    // kept picture knows by it that the outlines it shows are still those of the nest, without
    // reading them (a nest of thousands of pieces holds megabytes of window points).
    uint64_t screenRevision = 0;
    void ScreenPointsChanged() { ++screenRevision; }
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
    HN_MaterialPicture materialPicture;
    std::unique_ptr<HN_PaintCache> paintCache;

private:
    void FreeArrays();
};

// Pixels per nest unit of the session's view; y negative (it grows upwards).
float GetViewScaleX(const HN_NestSession& session);
float GetViewScaleY(const HN_NestSession& session);
