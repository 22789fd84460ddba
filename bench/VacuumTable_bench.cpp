// The zones under 1,000 pieces of 1,000 outline points each on a 4 x 10 zone table, beside one walk
// over the same points marking each point's zone.
#include "bench/BenchTimer.h"
#include "common/SvHeap.h"
#include "nesting/station/model/HN_NestKus.h"
#include "nesting/station/cut/VacuumTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

// The goals: ratios to the reference timed beside each figure in the same run.
const double GoalVacuum = 3.8;

int main()
{
    const int Pieces = 1000, Points = 1000;
    const float W = 100000.0f, D = 40000.0f;
    MK_LIST<HN_NestKus> list;
    for (int j = 0; j < Pieces; ++j) {
        HN_NestKus k;
        k.points = SvHeapAllocArray<tagAPOINT>(Points + 1);
        const float cx = float(j % 40) * 2500.0f + 1200.0f, cy = float(j / 40) * 1600.0f + 800.0f;
        for (int i = 0; i < Points; ++i) {
            const double a = 2.0 * 3.14159265358979 * i / (Points - 1);
            const float r = 900.0f + 250.0f * float(std::sin(5 * a));
            k.points[i] = tagAPOINT(cx + r * float(std::cos(a)), cy + 0.6f * r * float(std::sin(a)), ATR());
        }
        k.pointCount = k.outerCount = Points;
        k.Move(tagAPOINT());
        list.Add(&k);
    }
    uint32_t sink = 0;
    const double ms = svbench::MedianOfMs(5, [&] {
        VacuumTable t;
        t.InitVacuum(&list, W, D, 150.0f, -75.0f, 0);
        sink += t.GetRow(1);
    });
    // The reference: one walk over every point of every piece, each point's zone of the 4 x 10
    // table marked, the least that finding the zones under the pieces needs.
    std::vector<const HN_NestKus*> kept;
    for (const HN_NestKus& k : list)
        kept.push_back(&k);
    const double ref = svbench::ZoneWalkMs(kept, W, D, 5, sink);
    printf("VacuumTable::InitVacuum, %d pieces of %d points: %.1f ms; one walk over the points %.1f ms\n", Pieces,
           Points, ms, ref);
    svbench::Ratio("VacuumTable::InitVacuum", ms, "one walk marking each point's zone", ref, GoalVacuum);
    return sink == 0xFFFFFFFF ? 1 : 0;
}
