// The interaction record of a nesting window: what the operator's hand is doing (the piece or
// group on the cursor, the repeat piece, the selection, button and drag flags, the rubber band,
// the gap, the keyboard steps) and the state of the window's piece menu.
#pragma once
#include <windows.h>
#include <cstdint>
#include <vector>

class DSP_CursorKus;
struct HN_NestKus;
class Options;

// One selected nested piece.
struct HN_SelectionEntry
{
    int32_t viewIndex;     // position in the view's pieces
    int32_t layoutIndex;   // position of its layout piece in the layout's pieces
};
static_assert(sizeof(HN_SelectionEntry) == 8, "selection entries are 8 bytes");

// Value-initialised by the run (every number 0, every pointer null), reset when its window is
// created.
struct HN_HandState
{
    DSP_CursorKus* cursor;          // owned
    HN_NestKus* repeatKus;          // into the layout's pieces
    HN_NestKus** groupKus;          // owned with its pieces (process heap)
    uint8_t leftPressed;
    uint8_t rightDrag;
    uint8_t captured;
    uint8_t groupMode;
    uint8_t copyMode;
    uint8_t bumpShift;
    uint8_t rubberBand;
    uint8_t cursorParked;
    uint8_t viewInternal;
    HN_SelectionEntry* selection;   // owned (process heap)
    int32_t selectionCapacity;
    int32_t groupCount;
    int32_t selectionLast;          // -1 nothing selected
    int32_t side;                   // 0 originals, 1 flipped
    int32_t menuButton;
    int32_t menuCount;
    float rotateStep;
    float moveStep;
    int32_t menuScrollMax;
    int32_t menuScrollPos;
    int32_t menuScrollDelta;
    int16_t bandStart[2];
    int16_t bandEnd[2];
    RECT menuWindowRect;
    RECT cellRect;
    int32_t menuColumns;
    int32_t menuRows;
    int32_t menuCells;
    int32_t menuFirst;
    int32_t menuCellCapacity;
    int32_t menuPage;
    int32_t toolExtent;
    std::vector<int32_t> menuList;  // layout indices at positions 1 .. menuCount (0 unused)
    HWND* menuCellWindows;          // owned by the open menu (process heap)
    HWND menuWindow;
    uint8_t drawing;
    int32_t menuPicked;
    float gap;                      // nest units
    uint32_t areaNestCommand;

    // The reset values from the nesting session's options.
    void Reset(const Options& options);
    // Appends a selection entry, growing the array by 50 when fewer than three are left (making
    // one of 50 when there is none); 0 with the simple beep when the memory cannot be had.
    int AppendSelection(int32_t viewIndex, int32_t layoutIndex);
    // Removes entry i, moving the later ones down.
    void RemoveSelection(int32_t i);
    // Frees what the record owns apart from the cursor and the group (selection).
    void FreeSelection();
};
