// The mirror calibration's mapping on a 21 x 21 grid with a smooth distortion: forward for
// 10^6 random points (budget 50 ms) and back for 10^5 points that mostly lie a few cells away
// from the first cell tried (budget 200 ms).
#include "bench/BenchTimer.h"
#include "nesting/station/model/MirrCalib.h"

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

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
    printf("MirrCalib::Map forward, 10^6 points: %.1f ms (budget 50 ms)\n", forward);
    svbench::Figure("MirrCalib::Map forward, 10^6 points", forward, " ms", 50.0);
    printf("MirrCalib::Map inverse, 10^5 points: %.1f ms (budget 200 ms), worst round trip %.2f\n", inverse, worst);
    svbench::Figure("MirrCalib::Map inverse, 10^5 points", inverse, " ms", 200.0);
    return sink == 12345.678 ? 1 : 0;
}
