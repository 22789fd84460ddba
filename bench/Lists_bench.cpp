// Iterating a long list and filling name lists.
#include "common/CLS_ListNames.h"
#include "bench/BenchTimer.h"
#include "common/MK_LIST.h"

#include <windows.h>
#include <cstdio>
#include <string>

namespace {

double Ms(double a, double b) { return b - a; }

} // namespace

int main()
{
    const int n = 10000;
    MK_LIST<ASSIGNMENT> list;
    ASSIGNMENT a{};
    const double t0 = svbench::NowMs();
    for (int i = 0; i < n; ++i) {
        snprintf(a.name, sizeof a.name, "layer %d", i);
        a.number = i;
        list.Add(&a);
    }
    const double t1 = svbench::NowMs();
    long long sum = 0;
    for (int round = 0; round < 100; ++round)
        if (list.GoHead())
            do
                sum += list.GetCurrent()->number;
            while (list.GoNext());
    const double t2 = svbench::NowMs();
    printf("MK_LIST: %d adds %.2f ms; 100 walks GoHead/GoNext %.2f ms (%.2f ns a record, sum %lld)\n",
           n, Ms(t0, t1), Ms(t1, t2), Ms(t1, t2) * 1e6 / (100.0 * n), sum);
    const double t3 = svbench::NowMs();
    for (uint16_t i = 0; i < list.GetCount(); ++i)
        sum += list.GetAt(i)->number;
    const double t4 = svbench::NowMs();
    printf("MK_LIST: one walk by GetAt index %.2f ms (each GetAt walks the nodes; sum %lld)\n",
           Ms(t3, t4), sum);

    for (uint32_t unique : {0u, 1u}) {
        CLS_ListNames names(unique);
        const double s = svbench::NowMs();
        for (int i = 0; i < n; ++i)
            names.AddText(("material " + std::to_string(i)).c_str());
        const double e = svbench::NowMs();
        printf("CLS_ListNames unique %u: %d adds %.2f ms\n", unique, n, Ms(s, e));
    }
    return 0;
}
