// The view of a session in one window: the mapping from table coordinates to the window, the
// pieces placed in that window with their device points, and the cursor marks' positions.
#pragma once
#include "common/CLS_Kuk.h"
#include "common/Points.h"
#include "digitizing/HandDgtArea.h"
#include <cstdint>

struct DGT_Kus;
class VacuumTable;

class DGT_View : public CLS_Kuk {
public:
    static const int32_t StartCapacity = 50;
    static const int32_t NoCross = -10000;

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

private:
    void FreeArrays();
};
