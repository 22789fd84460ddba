// Point-in-area of a 500-point piece against a 5,000-point boundary (2.5M edge tests), beside a
// plain crossing count of the same points over the same edges.
#include "runtime/Geometry.h"
#include "bench/BenchTimer.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

// The goals: ratios to the reference timed beside each figure in the same run.
const double GoalArea = 0.68;

int main()
{
    // A wavy closed boundary about (0, 0) and a piece of points spread inside and around it.
    std::vector<tagAPOINT> boundary;
    const int nb = 5000;
    for (int i = 0; i < nb; ++i) {
        const double a = 2 * 3.141592653589793 * i / (nb - 1);
        const double r = 20000 + 1500 * std::sin(17 * a);
        boundary.push_back(tagAPOINT(float(r * std::cos(a)), float(r * std::sin(a)), ATR()));
    }
    boundary.back() = boundary.front();
    std::vector<tagAPOINT> piece;
    for (int i = 0; i < 500; ++i) {
        const double a = 2 * 3.141592653589793 * i / 500;
        const double r = 15000 + 8000 * std::sin(5 * a);
        piece.push_back(tagAPOINT(float(r * std::cos(a)), float(r * std::sin(a)), ATR()));
    }

    std::vector<double> ms;
    int inside = 0;
    for (int rep = 0; rep < 50; ++rep) {
        ms.push_back(svbench::MedianOfMs(1, [&] {
            int in = 0;
            for (const tagAPOINT& p : piece)
                in += IsPointInArea(p, boundary.data(), nb);
            inside = in;
        }));
    }
    std::sort(ms.begin(), ms.end());
    std::printf("IsPointInArea 500 x 5000 edges: min %.3f ms, median %.3f ms (%d inside)\n", ms.front(),
                ms[ms.size() / 2], inside);
    int plainInside = 0;
    const double plain = svbench::MedianOfMs(50, [&] {
        int in = 0;
        for (const tagAPOINT& p : piece)
            in += svbench::CrossingInside(boundary.data(), boundary.size(), p.x, p.y);
        plainInside = in;
    });
    std::printf("a plain crossing count of the same: median %.3f ms (%d inside)\n", plain, plainInside);
    svbench::Ratio("IsPointInArea 500 x 5000 edges", ms[ms.size() / 2], "a plain crossing count", plain, GoalArea);
    return 0;
}
