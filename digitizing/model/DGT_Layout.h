// The digitized objects of one input area and the lists of the texts that name them; the two
// sessions of a two-window area share one layout, each window with a view of its own.
#pragma once
#include "common/CLS_ListNames.h"
#include "nesting/station/model/HN_NameList.h"
#include "nesting/station/model/HN_StringList.h"
#include <cstdint>
#include <memory>

struct DGT_Kus;
class DGT_View;
class VacuumTable;

// The layout's vacuum table is freed through the cutting wing's release (closed, then deleted).
struct DGT_VacuumRelease
{
    void operator()(VacuumTable* table) const;
};

class DGT_Layout {
public:
    static const int32_t GrowStep = 100;

    // A view for key1 and, when key2 > 0, one for key2. Throws TEState::TEInvalidParam for a
    // key1 below 1 and TEState::TEMemory, with nothing left behind, when a view cannot be made.
    DGT_Layout(int32_t key1, int32_t key2);
    ~DGT_Layout();
    DGT_Layout(const DGT_Layout&) = delete;
    DGT_Layout& operator=(const DGT_Layout&) = delete;

    // The view of that session key; throws TEState::TERange for any other key.
    DGT_View* GetView(int32_t key) const;
    // Room for `slots` objects (never fewer than held): 1, or 0 when the heap refuses.
    int Reserve(int32_t slots);
    // Takes ownership of k and appends it, growing the array by GrowStep when count + 1 reaches
    // the capacity: 1. 0 when it cannot grow: the layout keeps what it had and k stays the
    // caller's.
    int AddKus(DGT_Kus* k);
    // Deletes every object and frees the array; empties the object names, the name records and
    // the style descriptors (sizes and widths keep theirs); current style and material 0.
    void Clear();

    int32_t viewCount = 0;
    DGT_View* views[2] = {nullptr, nullptr};
    int32_t keys[2] = {0, -1};
    CLS_ListNames objectNames{1};  // name 1 of the objects, each text once
    HN_NameList nameRecords;       // stays empty in this station
    HN_StringList<HN_StringListKind::Unique> styles;  // name 4
    HN_StringList<HN_StringListKind::Sizes> sizes;    // name 2, added with flag 0
    HN_StringList<HN_StringListKind::Widths> widths;  // name 3, added with flag 0
    DGT_Kus** objects = nullptr;   // owned, process heap, in the order they were added
    int32_t objectCount = 0;
    int32_t capacity = 0;
    int32_t currentStyle = 0;      // index into styles; their count means all styles
    int32_t currentMaterial = 0;   // index into the name records, read the same way
    std::unique_ptr<VacuumTable, DGT_VacuumRelease> vacuum;  // the vacuum zones of the area, made on first use

private:
    void FreeObjects();
};
