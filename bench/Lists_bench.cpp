// Iterating a long list and filling name lists.
#include "common/CLS_ListNames.h"
#include "common/MK_LIST.h"

#include <windows.h>
#include <cstdio>
#include <string>

namespace {

double Ms(LARGE_INTEGER a, LARGE_INTEGER b)
{
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return double(b.QuadPart - a.QuadPart) * 1000.0 / double(f.QuadPart);
}

LARGE_INTEGER Now()
{
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t;
}

} // namespace

int main()
{
    const int n = 10000;
    MK_LIST<ASSIGNMENT> list;
    ASSIGNMENT a{};
    LARGE_INTEGER t0 = Now();
    for (int i = 0; i < n; ++i) {
        snprintf(a.name, sizeof a.name, "layer %d", i);
        a.number = i;
        list.Add(&a);
    }
    LARGE_INTEGER t1 = Now();
    long long sum = 0;
    for (int round = 0; round < 100; ++round)
        if (list.GoHead())
            do
                sum += list.GetCurrent()->number;
            while (list.GoNext());
    LARGE_INTEGER t2 = Now();
    printf("MK_LIST: %d adds %.2f ms; 100 walks GoHead/GoNext %.2f ms (%.2f ns a record, sum %lld)\n",
           n, Ms(t0, t1), Ms(t1, t2), Ms(t1, t2) * 1e6 / (100.0 * n), sum);
    LARGE_INTEGER t3 = Now();
    for (uint16_t i = 0; i < list.GetCount(); ++i)
        sum += list.GetAt(i)->number;
    LARGE_INTEGER t4 = Now();
    printf("MK_LIST: one walk by GetAt index %.2f ms (each GetAt walks the nodes; sum %lld)\n",
           Ms(t3, t4), sum);

    for (uint32_t unique : {0u, 1u}) {
        CLS_ListNames names(unique);
        LARGE_INTEGER s = Now();
        for (int i = 0; i < n; ++i)
            names.AddText(("material " + std::to_string(i)).c_str());
        LARGE_INTEGER e = Now();
        printf("CLS_ListNames unique %u: %d adds %.2f ms\n", unique, n, Ms(s, e));
    }
    return 0;
}
