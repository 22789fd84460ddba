// Unit conversion of one million coordinates, as a cut file's points are read.
#include "common/MTH_Units.h"
#include "bench/BenchTimer.h"

#include <windows.h>

#include <cstdio>
#include <vector>

// The goals: ratios to the reference timed beside each figure in the same run.
const double GoalUnits = 5.6;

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
    // The reference: the same coordinates multiplied by the factor in a plain loop.
    volatile float factor = 2540.0f;
    double plain = 0.0;
    const double ref = svbench::MedianOfMs(5, [&] {
        const float f = factor;
        double s = 0.0;
        for (size_t i = 0; i < n; ++i)
            s += double(xs[i] * f);
        plain = s;
    });
    printf("MTH_Units: 1M coordinates inch -> mm/100: median of 5 %.2f ms (checksum %.6g); plain loop %.2f ms (%.6g)\n",
           best, sum, ref, plain);
    svbench::Ratio("MTH_Units, 1M coordinates", best, "a plain multiplying loop", ref, GoalUnits);
    return 0;
}
