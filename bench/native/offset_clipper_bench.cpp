// Speed of the contour offset engine beside Clipper 1 (the system's polyclipping library) on the
// same outlines: geared rings of 200 to 50,000 vertices whose every tooth gap is tighter than
// the offset, so both have loops to remove. Built natively (the engine has no Win32 parts):
// bench/native/run.
#include "drivers/offset/MTH_OffsetEngine.h"

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

struct XY {
    double x, y;
};

// Vertices 40 units apart, a tooth every 25 vertices, 250 units deep.
std::vector<XY> Gear(int n)
{
    const double pi = 3.14159265358979;
    const double r = n * 40.0 / (2 * pi);
    const int teeth = n / 25;
    std::vector<XY> v;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * pi * i / n;
        const double rad = r + 250.0 * std::sin(teeth * a);
        v.push_back({rad * std::cos(a), rad * std::sin(a)});
    }
    v.push_back(v.front());
    return v;
}

// The best time per call over several batches: other work on the machine only adds time.
template <class F> double MicrosPerCall(F f)
{
    using clock = std::chrono::steady_clock;
    double best = 1e30;
    for (int batch = 0; batch < 7; ++batch) {
        int calls = 0;
        const auto start = clock::now();
        double elapsed = 0;
        do {
            f();
            ++calls;
            elapsed = std::chrono::duration<double, std::micro>(clock::now() - start).count();
        } while (elapsed < 50000.0);
        best = std::min(best, elapsed / calls);
    }
    return best;
}

}  // namespace

int main()
{
    const double d = 150.0;  // outward
    std::printf("%8s %12s %12s %8s %10s %10s\n", "vertices", "engine us", "clipper us", "ratio",
                "engine/vx", "points out");
    for (int n : {200, 1000, 5000, 50000}) {
        const std::vector<XY> ring = Gear(n);
        std::vector<MTH_OffsetPoint> pts(ring.size());
        for (size_t i = 0; i < ring.size(); ++i) {
            pts[i].x = float(ring[i].x);
            pts[i].y = float(ring[i].y);
            pts[i].state = pts[i].attr = i ? 1u : 0u;
        }
        int outCount = 0;
        MTH_OffsetEngine engine;
        const double te = MicrosPerCall([&] {
            engine.Run(pts.data(), int(pts.size()), float(-d), float(d));
            outCount = engine.GetResultCount();
        });

        ClipperLib::Path path;
        for (size_t i = 0; i + 1 < ring.size(); ++i)
            path.push_back(ClipperLib::IntPoint(ClipperLib::cInt(std::llround(ring[i].x * 100)),
                                                ClipperLib::cInt(std::llround(ring[i].y * 100))));
        const double tc = MicrosPerCall([&] {
            ClipperLib::ClipperOffset co(5.0);
            co.AddPath(path, ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
            ClipperLib::Paths out;
            co.Execute(out, d * 100);
        });
        std::printf("%8d %12.1f %12.1f %8.2f %10.4f %10d\n", n, te, tc, te / tc, te / n, outCount);
    }
    std::printf("ratio = engine time / Clipper 1 time (below 1: the engine is faster)\n");
    return 0;
}
