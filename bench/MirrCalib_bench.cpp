// The mirror calibration's mapping on a 21 x 21 grid with a smooth distortion: forward for
// 10^6 random points, beside a plain bilinear look-up in a 21 x 21 table of the same points, and
// back for 10^5 points that mostly lie a few cells away from the first cell tried, beside the
// forward map of as many points.
#include "bench/BenchTimer.h"
#include "nesting/station/model/MirrCalib.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

// The goals: ratios to the reference timed beside each figure in the same run.
const double GoalForward = 6.6;
const double GoalInverse = 25.0;

int main()
{
    const int n = 21;
    const float size = 60000.0f, step = size / float(n - 1);
    MirrCalib c(GetModuleHandleA(nullptr));
    c.Define("Bench", "", size, size, n, n);
    c.AllocGrid(1);
    // Drawing positions lean the grid over by up to seven cells at the far edge, so the inverse
    // walks rings there.
    for (int r = 0; r < n; ++r)
        for (int col = 0; col < n; ++col) {
            const tagFPOINT p = c.GetNominal(r, col);
            const float shift = 7.0f * step * float(r) / float(n - 1) * 0.5f;
            c.SetMeasured(r, col, tagFPOINT(p.x + shift + 40.0f * std::sin(p.y * 0.0003f), p.y - 30.0f));
        }
    c.AllocGrid(0);

    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(0.0f, size);
    std::vector<tagFPOINT> points(1000000);
    for (auto& p : points)
        p = tagFPOINT(u(rng), u(rng));
    std::vector<tagFPOINT> work(points);
    double sink = 0;
    const double forward = svbench::MedianOfMs(5, [&] {
        work = points;
        for (auto& p : work)
            c.Map(&p, 0);
        sink += work[17].x;
    });
    std::vector<tagFPOINT> drawn(points.begin(), points.begin() + 100000);
    for (auto& p : drawn)
        c.Map(&p, 0);
    std::vector<tagFPOINT> back;
    const double inverse = svbench::MedianOfMs(5, [&] {
        back = drawn;
        for (auto& p : back)
            c.Map(&p, 1);
        sink += back[17].y;
    });
    double worst = 0;
    for (size_t k = 0; k < back.size(); ++k)
        worst = std::max(worst, double(std::hypot(back[k].x - points[k].x, back[k].y - points[k].y)));
    // The reference: the same points through a plain bilinear look-up in a table of the grid.
    std::vector<tagFPOINT> table(size_t(n * n));
    for (int r = 0; r < n; ++r)
        for (int col = 0; col < n; ++col) {
            const tagFPOINT p = c.GetNominal(r, col);
            table[size_t(r * n + col)] = tagFPOINT(p.x + 3.0f, p.y - 30.0f);
        }
    const double bilinear = svbench::MedianOfMs(5, [&] {
        work = points;
        for (auto& p : work) {
            const float fx = std::min(p.x / step, float(n - 1) - 0.001f), fy = std::min(p.y / step, float(n - 1) - 0.001f);
            const int ix = int(fx), iy = int(fy);
            const float u = fx - float(ix), v = fy - float(iy);
            const tagFPOINT& a = table[size_t(iy * n + ix)];
            const tagFPOINT& b = table[size_t(iy * n + ix + 1)];
            const tagFPOINT& d = table[size_t((iy + 1) * n + ix)];
            const tagFPOINT& e = table[size_t((iy + 1) * n + ix + 1)];
            p = tagFPOINT((1 - v) * ((1 - u) * a.x + u * b.x) + v * ((1 - u) * d.x + u * e.x),
                          (1 - v) * ((1 - u) * a.y + u * b.y) + v * ((1 - u) * d.y + u * e.y));
        }
        sink += work[17].x;
    });
    std::vector<tagFPOINT> ahead;
    const double forward100k = svbench::MedianOfMs(5, [&] {
        ahead.assign(points.begin(), points.begin() + 100000);
        for (auto& p : ahead)
            c.Map(&p, 0);
        sink += ahead[17].x;
    });
    printf("MirrCalib::Map forward, 10^6 points: %.1f ms; plain bilinear look-up %.1f ms\n", forward, bilinear);
    svbench::Ratio("MirrCalib::Map forward, 10^6 points", forward, "a plain bilinear look-up", bilinear, GoalForward);
    printf("MirrCalib::Map inverse, 10^5 points: %.1f ms, forward %.2f ms, worst round trip %.2f\n", inverse,
           forward100k, worst);
    svbench::Ratio("MirrCalib::Map inverse, 10^5 points", inverse, "the forward map of 10^5 points", forward100k,
                   GoalInverse);
    return sink == 12345.678 ? 1 : 0;
}
