#pragma once
// The station's pieces of the bump scene, for the benchmarks that run the station's own code.

#include "bench/BumpScene.h"
#include "nesting/station/model/HN_NestKus.h"
#include "common/SvHeap.h"

#include <vector>

namespace bumpscene {

// A nest piece with the ring as its one outer line, moved to the origin.
inline HN_NestKus* PieceOf(const std::vector<Pt>& ring)
{
    auto* k = new HN_NestKus;
    k->pointCount = k->outerCount = int32_t(ring.size());
    k->points = SvHeapAllocArray<tagAPOINT>(ring.size() + 1);
    for (size_t i = 0; i < ring.size(); ++i) {
        ATR a;
        a.SetPen(1, i > 0);
        k->points[i] = tagAPOINT(ring[i].x, ring[i].y, a);
    }
    k->Move(tagAPOINT());
    return k;
}

}  // namespace bumpscene
