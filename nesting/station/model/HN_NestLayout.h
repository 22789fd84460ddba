// What one input area has in common: the view of each of its one or two nesting windows, the
// layout pieces (one per input record, with ordered quantities and placed counters) and the
// name lists the pieces refer to by index (HN_PieceNames).
#pragma once
#include "common/CLS_String.h"
#include "nesting/station/model/HN_NestKus.h"
#include "nesting/station/model/HN_PieceNames.h"
#include <cstdint>

class HN_NestView;
struct HN_CLS_IOKUS;

class HN_NestLayout : public HN_PieceNames {
public:
    // A view for key1 and, when key2 > 0, one for key2. Throws TEState::TEInvalidParam for a
    // key1 below 1 and TEState::TEMemory (with nothing left behind) when a view cannot be made.
    HN_NestLayout(int32_t key1, int32_t key2);
    ~HN_NestLayout();
    HN_NestLayout(const HN_NestLayout&) = delete;
    HN_NestLayout& operator=(const HN_NestLayout&) = delete;

    // The view of that session key; throws TEState::TERange for a key of no window.
    HN_NestView* GetView(uint32_t key) const;
    // The other window's nest of a two-window layout; 0 (and the outputs untouched) otherwise.
    int GetOtherView(HN_NestKus*** pieces, int32_t*** screenPoints, ATR*** screenAtrs, int32_t* count,
                     uint32_t key) const;
    // The same view whole; null when there is none.
    const HN_NestView* OtherView(uint32_t key) const;

    // A layout piece made from an input record, appended to pieces (which the run sized for
    // every record); its names are found in the lists or added. 0 when it cannot be made.
    int AddInputPiece(const HN_CLS_IOKUS& record, bool pairMode, bool withQuantityLimits);
    // Index of the first layout piece with the piece's style, name, size and width; -1 none.
    int32_t FindKus(const HN_NestKus& piece) const;
    // Index of the first layout piece of that name index; pieceCount when none.
    uint32_t FindKusByName(uint32_t nameIndex) const;
    // Takes one placement of the piece back from its layout piece's counters unless keep; the
    // layout piece's index, pieceCount when none.
    // withQuantities: as the session counts placements (CountPlacedKus); without quantities a
    // placement counted one piece on its own side, and that one is taken back.
    int32_t UncountKus(const HN_NestKus& piece, int mirrored, int keep, int withQuantities = 1);
    // Index of the first layout piece of that size whose name begins with text (without regard
    // to case); -1 when none or for a null or empty text.
    int32_t FindKusByPrefix(int32_t sizeIndex, const char* text) const;
    // Deletes the layout pieces and empties the piece, material and style names; sizes and
    // widths stay.
    void ClearPieces();

    uint32_t viewCount = 0;
    HN_NestView* views[2] = {nullptr, nullptr};
    int32_t viewKeys[2] = {0, 0};
    HN_NestKus** pieces = nullptr;     // owned, input order
    uint32_t pieceCount = 0;
    int32_t startPiece = -1;
    int32_t styleSelection = 0;
    int32_t materialSelection = 0;
    int32_t currentSizeWidth = 0;
    int32_t menuPosition = 0;
    char firstSize[12] = {};
    char firstWidth[12] = {};
    char firstStyle[40] = {};
    CLS_String currentMaterialText;

private:
    void FreePieces();
};

// How many pieces one placement on a material counts: its stratification and flipped counts in
// the cutter material table (1 and 1 while no table has been read).
void HN_PlacementCounts(int32_t materialIndex, int32_t* stratification, int32_t* flipped);
