/*
 * Keeps the views, layout pieces and name lists that the one or two windows of an input area
 * share. AddInputPiece turns each input record into a piece that holds indexes into the name
 * lists, and the Find methods and UncountKus later compare pieces by these indexes. Those indexes
 * mean something only while the lists stay as they are, which is why ClearPieces drops pieces and
 * names together. The pieces array has to exist, with room for the new piece, before AddInputPiece
 * is called.
 */
#include "nesting/station/model/HN_NestLayout.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/model/HN_CLS_IOKUS.h"
#include "nesting/station/model/HN_NestView.h"
#include "common/geom/TEState.h"
#include "common/SvHeap.h"

#include <cstring>
#include <new>
#include <strings.h>

HN_NestLayout::HN_NestLayout(int32_t key1, int32_t key2)
{
    if (key1 < 1)
        throw TEState::TEInvalidParam();
    viewKeys[0] = key1;
    viewKeys[1] = key2;
    try {
        views[0] = new HN_NestView(uint32_t(key1));
        viewCount = 1;
        if (key2 > 0) {
            views[1] = new HN_NestView(uint32_t(key2));
            viewCount = 2;
        }
    } catch (const std::bad_alloc&) {
        // The destructor does not run for an object whose constructor throws, so the first view is
        // deleted here. If making the second view threw, views[1] is still null.
        delete views[0];
        throw TEState::TEMemory();
    } catch (...) {
        delete views[0];
        throw;
    }
}

HN_NestLayout::~HN_NestLayout()
{
    // The vacuum tables of the views: one each, or one shared by a projector area's two views.
    VacuumTable* first = views[0] ? views[0]->vacuum : nullptr;
    VacuumTable* second = views[1] ? views[1]->vacuum : nullptr;
    // A table shared by both views is passed to HN_ReleaseVacuum as first only, so it is released
    // once. Both pointers are read before the views that hold them are deleted.
    for (VacuumTable* t : {first, second != first ? second : nullptr})
        HN_ReleaseVacuum(t);
    FreePieces();
    delete views[0];
    delete views[1];
}

void HN_NestLayout::FreePieces()
{
    if (pieces)
        for (uint32_t i = 0; i < pieceCount; ++i)
            delete pieces[i];
    SvHeapFree(pieces);
    // The null pointer and zero count let the destructor run after ClearPieces without freeing
    // twice, and they make AddInputPiece return 0 until a new array is set.
    pieces = nullptr;
    pieceCount = 0;
}

HN_NestView* HN_NestLayout::GetView(uint32_t key) const
{
    // The sign is tested before the cast: an unused key of -1 would otherwise equal a search key
    // of 4294967295.
    for (uint32_t i = 0; i < viewCount; ++i)
        if (viewKeys[i] > 0 && uint32_t(viewKeys[i]) == key)
            return views[i];
    throw TEState::TERange();
}

const HN_NestView* HN_NestLayout::OtherView(uint32_t key) const
{
    // Both keys must be positive, so a layout with one window has no other view and the result is
    // null.
    if (viewKeys[0] > 0 && uint32_t(viewKeys[0]) == key && viewKeys[1] > 0)
        return views[1];
    if (viewKeys[1] > 0 && uint32_t(viewKeys[1]) == key && viewKeys[0] > 0)
        return views[0];
    return nullptr;
}

int HN_NestLayout::GetOtherView(HN_NestKus*** outPieces, int32_t*** outPoints, ATR*** outAtrs, int32_t* outCount,
                                uint32_t key) const
{
    const HN_NestView* other = OtherView(key);
    if (!other)
        return 0;
    // Each output is optional. The pointers handed out are the other view's own arrays, not
    // copies, so the caller must not free them.
    if (outPieces)
        *outPieces = other->pieces;
    if (outPoints)
        *outPoints = other->screenPoints;
    if (outAtrs)
        *outAtrs = other->screenAtrs;
    if (outCount)
        *outCount = other->count;
    return 1;
}

namespace {

bool SameNames(const HN_NestKus& a, const HN_NestKus& b)
{
    // The four indexes identify a piece. Comparing numbers is enough because both pieces refer to
    // the same name lists.
    return a.styleIndex == b.styleIndex && a.nameIndex == b.nameIndex && a.sizeIndex == b.sizeIndex &&
           a.widthIndex == b.widthIndex;
}

int NameIndex(CLS_ListNames& list, const char* text)
{
    // A null text is looked up and added as an empty one. The result is negative only when adding
    // fails, which AddInputPiece treats as lack of memory.
    const int found = list.IndexOfText(text ? text : "");
    return found >= 0 ? found : list.AddText(text ? text : "");
}

}  // namespace

int HN_NestLayout::AddInputPiece(const HN_CLS_IOKUS& r, bool pairMode, bool withQuantityLimits)
{
    if (!pieces)
        return 0;
    auto* k = new (std::nothrow) HN_NestKus;
    if (!k)
        return 0;
    try {
        k->box = r.boundaryBox;
        k->position.x = (r.boundaryBox.left + r.boundaryBox.right) / 2;
        k->position.y = (r.boundaryBox.top + r.boundaryBox.bottom) / 2;
        k->homePosition = k->position;
        const int name = NameIndex(pieceNames, r.name1);
        const int size = sizeNames.Add(r.name2, 0);
        const int width = widthNames.Add(r.name3, 0);
        const int style = styleNames.Add(r.name4, 0);
        const int material = materialNames.FindOrAdd(r.materialText, r.materialText, "", "");
        if (name < 0 || material < 0)
            throw TEState::TEMemory();
        k->nameIndex = uint32_t(name);
        k->sizeIndex = uint32_t(size);
        k->widthIndex = uint32_t(width);
        k->styleIndex = uint32_t(style);
        k->materialNameIndex = material;
        k->materialIndex = r.materialIndex < 0 ? 0 : r.materialIndex;
        // In pair mode one number of pairs stands for both sides: 6 pairs give 6 originals and 6
        // flipped.
        k->orderedOriginals = pairMode ? r.orderedPairs : r.orderedOriginals;
        k->orderedFlipped = pairMode ? r.orderedPairs : r.orderedFlipped;
        k->pointCount = int32_t(r.outlineCount);
        k->outerCount = int32_t(r.outlineBoundaryCount);
        k->inputWord = r.filePosition;
        k->gap = r.gap;
        k->pieceType = r.pieceType;

        if (!withQuantityLimits) {
            k->quantity = k->quantityFlipped = -1;
        } else if (pairMode) {
            k->quantity = k->quantityFlipped = r.orderedPairs;
        } else if (r.pieceType == 1) {
            // For type 1 the two sides change places: 4 originals and 1 flipped ordered give
            // quantity 1 and quantityFlipped 4. The ordered counts above keep the record's sides.
            k->quantity = r.orderedFlipped;
            k->quantityFlipped = r.orderedOriginals;
        } else {
            k->quantity = r.orderedOriginals;
            k->quantityFlipped = r.orderedFlipped;
        }
        // Type 2 doubles both limits. Type 4 multiplies each side by its own share of a pair:
        // limits of 5 and 5 with 2 originals and 1 flipped per pair become 10 and 5.
        if (r.pieceType == 2) {
            k->quantity *= 2;
            k->quantityFlipped *= 2;
        } else if (r.pieceType == 4) {
            k->quantity *= r.originalsPerPair;
            k->quantityFlipped *= r.flippedPerPair;
        }
        k->placed = r.cutOriginals;
        k->placedFlipped = r.cutFlipped;

        if (r.outline && r.outlineCount > 0) {
            k->points = SvHeapAllocArray<tagAPOINT>(size_t(r.outlineCount) + 1);
            if (!k->points)
                throw TEState::TEMemory();
            memcpy(static_cast<void*>(k->points), r.outline, size_t(r.outlineCount) * sizeof(tagAPOINT));
        } else {
            k->pointCount = 0;
            k->outerCount = 0;
        }
        // The outer boundary is the leading part of the points, so its count may not exceed
        // theirs: 12 of 10 becomes 10. This has to come before ComputeArea, which reads outerCount
        // points.
        if (k->outerCount > k->pointCount)
            k->outerCount = k->pointCount;
        k->ComputeArea();
        for (uint32_t i = 0; i < r.textCount && r.texts; ++i) {
            const CLS_OtherText& t = r.texts[i];
            // The first text with record 'X' gives the label box and ends the search. With x = 10
            // and a box length of 40 it spans 10 to 50 in x.
            if (t.GetRecord() == 'X') {
                const float x = t.GetPosTxt_X(), y = t.GetPosTxt_Y();
                k->labelBox.SetF(x, y, x + t.GetBoxLength(), y + t.GetBoxWidth());
                break;
            }
        }
    } catch (...) {
        // Deleting the piece also frees its outline. Names already added to the lists stay there,
        // and a later record with the same name finds them.
        delete k;
        return 0;
    }
    pieces[pieceCount++] = k;
    return 1;
}

int32_t HN_NestLayout::FindKus(const HN_NestKus& piece) const
{
    for (uint32_t i = 0; i < pieceCount; ++i)
        if (SameNames(*pieces[i], piece))
            return int32_t(i);
    return -1;
}

uint32_t HN_NestLayout::FindKusByName(uint32_t nameIndex) const
{
    for (uint32_t i = 0; i < pieceCount; ++i)
        if (pieces[i]->nameIndex == nameIndex)
            return i;
    // A miss is reported as pieceCount here, and not as -1 as in FindKus, so callers compare with
    // pieceCount.
    return pieceCount;
}

int32_t HN_NestLayout::UncountKus(const HN_NestKus& piece, int mirrored, int keep, int withQuantities)
{
    for (uint32_t i = 0; i < pieceCount; ++i) {
        HN_NestKus& k = *pieces[i];
        if (k.nameIndex != piece.nameIndex || k.sizeIndex != piece.sizeIndex || k.widthIndex != piece.widthIndex ||
            k.styleIndex != piece.styleIndex)
            continue;
        // Just the counter of the placement's own side goes down by one. With keep set, neither
        // branch runs and the call is a plain search for the index.
        if (!keep && !withQuantities) {
            --(mirrored ? k.placedFlipped : k.placed);
        } else if (!keep) {
            int32_t a = 1, b = 0;
            HN_PlacementCounts(k.materialIndex, &a, &b);
            // The counts are given for an unmirrored placement, so a mirrored one swaps them:
            // counts of 2 and 1 take 1 from placed and 2 from placedFlipped.
            if (mirrored) {
                const int32_t t = a;
                a = b;
                b = t;
            }
            k.placed -= a;
            k.placedFlipped -= b;
        }
        return int32_t(i);
    }
    return int32_t(pieceCount);
}

int32_t HN_NestLayout::FindKusByPrefix(int32_t sizeIndex, const char* text) const
{
    if (!text || !*text)
        return -1;
    const size_t n = strlen(text);
    for (uint32_t i = 0; i < pieceCount; ++i) {
        const HN_NestKus& k = *pieces[i];
        const CLS_String* name = pieceNames.Get(k.nameIndex);
        // Names shorter than the text cannot begin with it and are passed over, so the comparison
        // below covers n characters of both.
        if (!name || int32_t(k.sizeIndex) != sizeIndex || name->length() < n)
            continue;
        if (strncasecmp(name->c_str(), text, n) == 0)
            return int32_t(i);
    }
    return -1;
}

void HN_NestLayout::ClearPieces()
{
    // The pieces go first because they refer to the name lists by index. The pointer array goes
    // with them, so a new one must be set before pieces are added again.
    FreePieces();
    currentSizeWidth = 0;
    styleSelection = 0;
    materialSelection = 0;
    startPiece = -1;
    pieceNames.DeleteAll();
    materialNames.Clear();
    styleNames.Clear();
}

// The session's view through its area's layout: the session record stays below the layout.
HN_NestView* HN_NestSession::View() const
{
    if (!layout)
        return nullptr;
    try {
        // GetView throws for a key without a window. Here that becomes null, so callers need a
        // single test for both a missing layout and an unknown key.
        return layout->GetView(key);
    } catch (const TEState::TERange&) {
        return nullptr;
    }
}
