// The digitizing station's vacuum zones of 300 pieces of 500 outline points each on a 4 x 10
// zone table. Budget 5 ms.
#include "bench/BenchTimer.h"
#include "common/SvHeap.h"
#include "digitizing/DGT_Kus.h"
#include "digitizing/DGT_Vacuum.h"
#include "nesting/station/cut/VacuumTable.h"

#include <cmath>
#include <cstdio>
#include <vector>

int main()
{
    const int Pieces = 300, Points = 500;
    const float W = 100000.0f, H = 40000.0f;
    std::vector<DGT_Kus*> list;
    for (int j = 0; j < Pieces; ++j) {
        auto* k = new DGT_Kus;
        k->points = SvHeapAllocArray<tagAPOINT>(Points);
        const float cx = float(j % 30) * 3300.0f + 1500.0f, cy = float(j / 30) * 3900.0f + 1900.0f;
        for (int i = 0; i < Points; ++i) {
            const double a = 2.0 * 3.14159265358979 * i / (Points - 1);
            const float r = 1200.0f + 300.0f * float(std::sin(5 * a));
            k->points[i] = tagAPOINT(cx + r * float(std::cos(a)), cy + 0.8f * r * float(std::sin(a)), ATR());
        }
        k->pointCount = k->outerCount = Points;
        k->Move(tagAPOINT());
        list.push_back(k);
    }
    uint32_t sink = 0;
    bool active = true;
    const double ms = svbench::BestOfMs(9, [&] {
        VacuumTable t;
        dgt::InitVacuum(t, list.data(), int32_t(list.size()), W, H, 150.0f, -75.0f, 0);
        sink += t.GetRow(1);
        active = active && t.IsActive();
    });
    for (DGT_Kus* k : list)
        delete k;
    if (!active || sink == 0) {
        printf("DGT_Vacuum InitVacuum: no zones marked\n");
        return 1;
    }
    printf("dgt::InitVacuum, %d pieces of %d points: %.2f ms (budget 5 ms)\n", Pieces, Points, ms);
    return 0;
}
