// Gap tests of the nesting station: every point of a 500-point piece against a 5,000-point hide
// boundary, on the boundary itself and on its offset copy, beside a plain crossing count of the
// same points against every edge of the boundary.
#include "drivers/material/DRV_Material.h"
#include "bench/BenchTimer.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

}  // namespace

// The goals: ratios to the reference timed beside each figure in the same run.
const double GoalGap = 1.73;
const double GoalPlain = 1.73;

int main()
{
    const double pi = 3.14159265358979;
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    const std::string path = std::string(dir) + "material_bench.mth";
    std::vector<tagFPOINT> hide;
    for (int i = 0; i < 5000; ++i) {
        const double a = 2 * pi * i / 5000;
        const double r = 1200 + 80 * std::sin(9 * a) + 30 * std::sin(37 * a);
        hide.push_back(tagFPOINT(float(1500 + r * std::cos(a)), float(1300 + r * std::sin(a))));
    }
    hide.push_back(hide.front());
    {
        DRV_Material w;
        w.CreateF2(const_cast<char*>(path.c_str()));
        w.PutBoundaryPoints(hide.data(), int(hide.size()));
        w.PutMaterialInfo(const_cast<char*>("Bench"), const_cast<char*>(""), 0, 0, 0);
    }
    std::vector<tagAPOINT> piece;
    for (int i = 0; i < 500; ++i) {
        const double a = 2 * pi * i / 500;
        piece.push_back(tagAPOINT(float(1500 + 300 * std::cos(a)), float(1300 + 200 * std::sin(a)), ATR()));
    }
    // The reference: each point's crossings counted over every edge of the boundary.
    int plainInside = 0;
    const double plain = svbench::MedianOfMs(5, [&] {
        plainInside = 0;
        for (const tagAPOINT& p : piece)
            plainInside += svbench::CrossingInside(hide.data(), hide.size(), p.x, p.y);
    });
    std::printf("plain crossing count of 500 points over 5,001 edges: %.3f ms (%d inside)\n", plain, plainInside);
    DRV_Material m(path.c_str(), 0);
    for (float gap : {0.0f, 5.0f * 25.400309f}) {
        m.SetOffset(gap);
        m.IsPointInBoundary(piece[0]);  // the offset copy is made once, on first use
        // The median of several runs.
        std::vector<double> runs;
        int inside = 0;
        for (int run = 0; run < 10; ++run) {
            const int rounds = 50;
            inside = 0;
            const double t0 = svbench::NowSeconds();
            for (int r = 0; r < rounds; ++r)
                for (const tagAPOINT& p : piece)
                    inside += m.IsPointInBoundary(p);
            runs.push_back((svbench::NowSeconds() - t0) * 1000 / rounds);
        }
        const double best = svbench::Median(runs);
        std::printf("500 points against a 5,000-point boundary, gap %.0f: %.3f ms per piece (%d inside)\n",
                    double(gap), best, inside / 50);
        svbench::Ratio(gap > 0.0f ? "500 points against the boundary, with a gap" : "500 points against the boundary",
                       best, "a plain crossing count", plain, gap > 0.0f ? GoalGap : GoalPlain);
    }
    m.SetOffset(0);
    DeleteFileA(path.c_str());
    return 0;
}
