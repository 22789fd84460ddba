// A placed piece of four points in a digitizing view, as the placing tools leave one: the view
// owns it from here (its FreeKus or Reset deletes it).
#pragma once
#include "digitizing/model/DGT_Kus.h"
#include "digitizing/model/DGT_View.h"
#include "common/SvHeap.h"

namespace dgttest {

// False when the view had no room and could not be given more.
inline bool PlacePiece(DGT_View& v)
{
    if (!v.Reserve(v.pieceCount + 1))
        return false;
    auto* k = new DGT_Kus;
    k->pointCount = k->outerCount = 4;
    k->points = SvHeapAllocArray<tagAPOINT>(4);
    v.pieces[v.pieceCount] = k;
    v.devicePoints[v.pieceCount] = SvHeapAllocArray<tagLPOINT>(4);
    ++v.pieceCount;
    return true;
}

}  // namespace dgttest
