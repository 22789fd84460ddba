// The view of a session in one window: the mapping from table coordinates to the window, the
// pieces placed in that window with their device points, and the cursor marks' positions.
#pragma once
#include "common/CLS_Kuk.h"
#include "common/Points.h"
#include "digitizing/HandDgtArea.h"
#include "nesting/station/model/HN_ViewMap.h"
#include <windows.h>
#include <cstdint>

struct DGT_Kus;
struct DGT_Session;
class MirrCalib;
class VacuumTable;

class DGT_View final : public CLS_Kuk, public HN_ViewMap {
public:
    static const int32_t StartCapacity = 50;
    static const int32_t NoCross = -10000;
    static const int32_t GrowBy = 50;

    // Throws TEState::TEMemory, with nothing left behind, when its arrays cannot be made.
    explicit DGT_View(int32_t key);
    ~DGT_View();
    DGT_View(const DGT_View&) = delete;
    DGT_View& operator=(const DGT_View&) = delete;

    // Deletes every placed piece and frees its device points and attributes; piece count 0.
    void FreeKus();
    // FreeKus, then the three arrays back to StartCapacity empty slots (a larger array is kept
    // when it cannot be made smaller); spare word and anchor point 0.
    void Reset();
    // Room for n placed pieces (the three arrays grown together by whole steps of GrowBy);
    // 0 and nothing changed when the heap refuses.
    int Reserve(int32_t n);
    // The device points of every placed piece, each table point through the calibration first.
    void ToScreen(const MirrCalib* calib);

    // Table to device and back through origin, scale and the CLS_Kuk mapping.
    long WorldToDevX(int32_t x) const;
    long WorldToDevY(int32_t y) const;
    long WorldToDevX(float x) const;
    long WorldToDevY(float y) const;
    int32_t DevToWorldX(int32_t x) const;
    int32_t DevToWorldY(int32_t y) const;
    float DevToWorldXF(int32_t x) const;
    float DevToWorldYF(int32_t y) const;
    tagLPOINT DevToWorld(LPARAM position) const;
    tagLPOINT DevToWorld(int32_t x, int32_t y) const;
    tagFPOINT DevToWorldF(LPARAM position) const;
    tagFPOINT DevToWorldF(int32_t x, int32_t y) const;
    tagLPOINT WorldToDev(int32_t x, int32_t y) const;
    tagLPOINT WorldToDev(float x, float y) const;
    POINTS WorldToDevShort(int32_t x, int32_t y) const;
    POINTS WorldToDevShort(float x, float y) const;
    FRECT DevToWorldRectF(int32_t left, int32_t top, int32_t right, int32_t bottom) const;
    LRECT WorldToDevRect(float left, float top, float right, float bottom) const;
    POINT MapToDevice(float x, float y) const override;

    // World units per pixel; y negative (it grows upwards). Of a session's view by its key:
    // DGT_GetScaleX / DGT_GetScaleY of the window wing (digitizing/window/DGT_Messages.h).
    float ScaleX() const;
    float ScaleY() const;
    // Table units one window pixel spans, in the view's own precision (y negative): what
    // DevToWorldXF / DevToWorldYF change by per pixel.
    double TableUnitsPerPixelX() const;
    double TableUnitsPerPixelY() const;

    int IsKusInRect(const MirrCalib* calib, int32_t left, int32_t top, int32_t right, int32_t bottom, float boxLeft,
                    float boxTop, float boxRight, float boxBottom) const;
    // Painting through the view is the window wing's (digitizing/window/DGT_ViewDraw.h).

    int32_t words[3] = {0, 0, 0};
    tagAPOINT point;
    FRECT firstRect;
    int32_t key;
    float originX = 0.0f, originY = 0.0f;  // added to table coordinates before scaling
    float scaleX = 1.0f, scaleY = 1.0f;
    DGT_Kus** pieces = nullptr;            // process heap, pieceCapacity slots
    tagLPOINT** devicePoints = nullptr;    // per piece, process heap
    ATR** deviceAttributes = nullptr;      // per piece, process heap; with one, inner lines get device points
    int32_t anchorX = 0, anchorY = 0;      // device position of the measuring anchor
    int32_t cursorX = 0, cursorY = 0;      // full-window cross and measuring arrow
    tagAPOINT anchorPoint;                 // table position of the measuring anchor
    int32_t pieceCount = 0;
    int32_t pieceCapacity = 0;
    int32_t spareWord = 0;
    int32_t reserved1 = 0;
    int32_t crossX = NoCross, crossY = NoCross;  // where the cursor cross was last drawn
    int32_t xOffset = 0;                   // device x of this window's part of a shared table (projector)
    FRECT workArea;                        // the table inside the option margins
    VacuumTable* vacuum = nullptr;         // the entry's; a projector area's two views share one
    HandDgtNestFn notify = nullptr;        // the input area's callback
    int32_t lastWord = 0;
    // Counts the changes to the placed pieces: whatever places or removes pieces, gives the
    // arrays new room or writes a placed piece's points calls PiecesChanged. The window's kept
    // picture knows by it that the pieces it shows are still those of the view, without reading
    // their points (thousands of placed pieces hold megabytes of them).
    uint64_t pieceRevision = 0;
    void PiecesChanged() { ++pieceRevision; }

private:
    void FreeArrays();
};
