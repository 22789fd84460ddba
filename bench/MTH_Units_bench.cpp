// Unit conversion of one million coordinates, as a cut file's points are read.
#include "common/MTH_Units.h"
#include "bench/BenchTimer.h"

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
    double sum = 0.0;
    const double best = svbench::MedianOfMs(5, [&] {
        double s = 0.0;
        for (size_t i = 0; i < n; ++i)
            s += units.FromUnit(MTH_Units::INCH, xs[i]);
        sum = s;
    });
    printf("MTH_Units: 1M coordinates inch -> mm/100: median of 5 %.2f ms (checksum %.6g)\n", best, sum);
    // The goal: the conversion stays a small part of reading a large cut file (20 ms a million).
    svbench::Figure("MTH_Units, 1M coordinates", best, " ms", 20.0);
    return 0;
}
