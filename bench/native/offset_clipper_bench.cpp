// Speed of the contour offset engine beside Clipper 1 (the system's polyclipping library) on the
// same outlines, 200 to 50,000 vertices: geared rings whose every tooth gap is tighter than the
// offset (both have loops to remove), hides, and shoe pieces with notches; each offset outwards
// and inwards. Built natively (the engine has no Win32 parts): bench/native/run, which also runs
// the whole offset corpus through the cross-check (`offset_clipper_bench --corpus FILE` writes
// it).
#include "drivers/offset/MTH_OffsetEngine.h"
#include "drivers/tests/OffsetCorpus.h"

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using offset_corpus::Ring;
using offset_corpus::XY;

// Vertices 40 units apart, a tooth every 25 vertices, 250 units deep.
Ring Gear(int n)
{
    const double pi = offset_corpus::kPi;
    const double r = n * 40.0 / (2 * pi);
    const int teeth = n / 25;
    Ring v;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * pi * i / n;
        const double rad = r + 250.0 * std::sin(teeth * a);
        v.push_back({float(rad * std::cos(a)), float(rad * std::sin(a))});
    }
    v.push_back(v.front());
    return v;
}

std::vector<MTH_OffsetPoint> ToPoints(const Ring& ring)
{
    std::vector<MTH_OffsetPoint> pts(ring.size());
    for (size_t i = 0; i < ring.size(); ++i) {
        pts[i].x = ring[i].x;
        pts[i].y = ring[i].y;
        pts[i].state = pts[i].attr = i ? 1u : 0u;
    }
    return pts;
}

// The best time per call over several batches: other work on the machine only adds time.
template <class F> double MicrosPerCall(F f)
{
    using clock = std::chrono::steady_clock;
    double best = 1e30;
    for (int batch = 0; batch < 5; ++batch) {
        int calls = 0;
        const auto start = clock::now();
        double elapsed = 0;
        do {
            f();
            ++calls;
            elapsed = std::chrono::duration<double, std::micro>(clock::now() - start).count();
        } while (elapsed < 40000.0);
        best = std::min(best, elapsed / calls);
    }
    return best;
}

int WriteCorpus(const char* path)
{
    FILE* f = std::fopen(path, "w");
    if (!f) {
        std::perror(path);
        return 1;
    }
    int refused = 0;
    const std::vector<offset_corpus::Case> cases = offset_corpus::Make(4);
    for (const offset_corpus::Case& c : cases) {
        std::vector<MTH_OffsetPoint> pts = ToPoints(c.ring);
        MTH_OffsetEngine e;
        const int ok = e.Run(pts.data(), int(pts.size()), c.d, std::fabs(c.d));
        refused += !ok;
        std::fprintf(f, "case %s %.6f\nin %d", c.name.c_str(), c.d, int(c.ring.size()));
        for (const XY& p : c.ring)
            std::fprintf(f, " %.4f %.4f", p.x, p.y);
        std::fprintf(f, "\nout %d", ok ? e.GetResultCount() : 0);
        for (int i = 0; ok && i < e.GetResultCount(); ++i)
            std::fprintf(f, " %.4f %.4f", e.GetResult()[i].x, e.GetResult()[i].y);
        std::fprintf(f, "\n");
    }
    std::printf("%d corpus cases written to %s (%d refused)\n", int(cases.size()), path, refused);
    return std::fclose(f) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--corpus") == 0)
        return WriteCorpus(argv[2]);
    std::printf("%-6s %8s %7s %12s %12s %8s %10s\n", "shape", "vertices", "d", "engine us",
                "clipper us", "ratio", "points out");
    double worst = 0;
    offset_corpus::Random g(7u);
    for (int n : {200, 500, 1000, 2000, 5000, 10000, 20000, 50000}) {
        struct Shape {
            const char* name;
            Ring ring;
        };
        // Hides and shoes with vertices about 8 units apart, so that the compaction keeps them.
        const double hideRadius = n * 8.0 / (2 * offset_corpus::kPi * 1.2);
        const Shape shapes[] = {
            {"gear", Gear(n)},
            {"hide", offset_corpus::Hide(g, n, hideRadius, 1.0)},
            {"shoe", offset_corpus::Shoe(g, n, 8)},
        };
        for (const Shape& s : shapes) {
            for (double d : {150.0, -60.0}) {  // outwards, inwards
                std::vector<MTH_OffsetPoint> pts = ToPoints(s.ring);
                int outCount = 0;
                MTH_OffsetEngine engine;
                const double te = MicrosPerCall([&] {
                    engine.Run(pts.data(), int(pts.size()), float(-d), float(std::fabs(d)));
                    outCount = engine.GetResultCount();
                });

                ClipperLib::Path path;
                for (size_t i = 0; i + 1 < s.ring.size(); ++i)
                    path.push_back(
                        ClipperLib::IntPoint(ClipperLib::cInt(std::llround(s.ring[i].x * 100.0)),
                                             ClipperLib::cInt(std::llround(s.ring[i].y * 100.0))));
                const double tc = MicrosPerCall([&] {
                    ClipperLib::ClipperOffset co(5.0);
                    co.AddPath(path, ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
                    ClipperLib::Paths out;
                    co.Execute(out, d * 100);
                });
                worst = std::max(worst, te / tc);
                std::printf("%-6s %8d %7.0f %12.1f %12.1f %8.2f %10d\n", s.name, n, d, te, tc,
                            te / tc, outCount);
            }
        }
    }
    std::printf("ratio = engine time / Clipper 1 time (below 1: the engine is faster); "
                "largest ratio %.2f\n",
                worst);
    return 0;
}
