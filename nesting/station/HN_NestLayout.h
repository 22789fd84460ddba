// What one input area has in common: the view of each of its one or two nesting windows, the
// layout pieces (one per input record, with ordered quantities and placed counters) and the
// name lists the pieces refer to by index.
#pragma once
#include "common/CLS_ListNames.h"
#include "common/CLS_String.h"
#include "HN_NameList.h"
#include "HN_NestKus.h"
#include "HN_StringList.h"
#include <cstdint>

class HN_NestView;

class HN_NestLayout {
public:
    // One view for key1, a second for key2 unless it is -1. Throws TEState::TEMemory (with
    // nothing left behind) when a view cannot be made.
    HN_NestLayout(int32_t key1, int32_t key2);
    ~HN_NestLayout();
    HN_NestLayout(const HN_NestLayout&) = delete;
    HN_NestLayout& operator=(const HN_NestLayout&) = delete;

    // The view of that session key; throws TEState::TERange for a key of no window.
    HN_NestView* GetView(uint32_t key) const;
    // The other view of a two-window layout and its key; 0 (and key untouched) otherwise.
    HN_NestView* GetOtherView(uint32_t key, uint32_t* otherKey) const;

    uint32_t viewCount = 0;
    HN_NestView* views[2] = {nullptr, nullptr};
    int32_t viewKeys[2] = {0, 0};
    CLS_ListNames pieceNames;
    HN_NameList materialNames;
    HN_StringList<HN_StringListKind::Unique> styleNames;
    HN_StringList<HN_StringListKind::Sizes> sizeNames;
    HN_StringList<HN_StringListKind::Widths> widthNames;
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

    // Deletes the layout pieces and frees their array.
    void FreePieces();
};
