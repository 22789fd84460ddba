// Unit conversion of one million coordinates, as a cut file's points are read.
#include "common/MTH_Units.h"

#include <windows.h>

#include <cstdio>
#include <vector>

int main()
{
    const size_t n = 1000000;
    std::vector<float> xs(n);
    for (size_t i = 0; i < n; ++i)
        xs[i] = float(i % 100000) * 0.37f;
    const MTH_Units units(MTH_Units::MM_100);
    LARGE_INTEGER f, t0, t1;
    QueryPerformanceFrequency(&f);
    double best = 1e30, sum = 0.0;
    for (int run = 0; run < 5; ++run) {
        QueryPerformanceCounter(&t0);
        double s = 0.0;
        for (size_t i = 0; i < n; ++i)
            s += units.FromUnit(MTH_Units::INCH, xs[i]);
        QueryPerformanceCounter(&t1);
        sum = s;
        const double ms = double(t1.QuadPart - t0.QuadPart) * 1000.0 / double(f.QuadPart);
        if (ms < best)
            best = ms;
    }
    printf("MTH_Units: 1M coordinates inch -> mm/100: best of 5 %.2f ms (checksum %.6g)\n", best, sum);
    return 0;
}
