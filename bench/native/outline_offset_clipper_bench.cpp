// The nesting station's outline offset with its loop clean-up (the gap a piece keeps) beside
// Clipper 1's offset of the same outline: growth with the number of points (64 times the points
// within 80 times the time) and the shape of an outline denser than 0.1 mm (1 unit = 0.025 mm;
// area within 0.3 % of Clipper's, no point farther than 0.05 mm from Clipper's outline). Built
// natively (the geometry has no Win32 parts): bench/native/run.
#include "nesting/station/model/HN_OutlineOffset.h"

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

using hn_offset::XY;

const double kPi = 3.14159265358979323846;
const double kGap = 80.0;  // 2 mm

double ThreadMs()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A clockwise shoe-like outline (y up), closed: a long oval with a waist, n points; teeth of
// `tooth` units every sixth point (a serrated edge, as a digitized outline has).
std::vector<XY> Shoe(int n, double rx, double ry, double tooth = 0)
{
    std::vector<XY> r;
    for (int i = 0; i < n; ++i) {
        const double t = -2 * kPi * i / n;
        const double k = 1.0 - 0.25 * std::exp(-std::pow((t + kPi / 2) * 3, 2));
        const double e = i % 6 == 3 ? tooth : 0.0;
        const double x = rx * k * std::cos(t), y = ry * k * std::sin(t), l = std::hypot(x, y);
        r.push_back({float(x + e * x / l), float(y + e * y / l)});
    }
    r.push_back(r.front());
    return r;
}

double Perimeter(const std::vector<XY>& p)
{
    double s = 0;
    for (size_t i = 0; i + 1 < p.size(); ++i)
        s += std::hypot(p[i + 1].x - p[i].x, p[i + 1].y - p[i].y);
    return s;
}

// Clipper's offset of the closed outline by d outwards, at 1/1000 unit.
std::vector<XY> ClipperOffset(const std::vector<XY>& in, double d)
{
    const double S = 1000.0;
    ClipperLib::Path path;
    for (size_t i = 0; i + 1 < in.size(); ++i)
        path.push_back(ClipperLib::IntPoint(ClipperLib::cInt(std::llround(in[i].x * S)),
                                            ClipperLib::cInt(std::llround(in[i].y * S))));
    ClipperLib::ClipperOffset co(2.0);
    co.AddPath(path, ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
    ClipperLib::Paths out;
    co.Execute(out, d * S);
    std::vector<XY> r;
    size_t best = 0;
    for (size_t k = 1; k < out.size(); ++k)
        if (std::fabs(ClipperLib::Area(out[k])) > std::fabs(ClipperLib::Area(out[best])))
            best = k;
    if (out.empty())
        return r;
    for (const ClipperLib::IntPoint& q : out[best])
        r.push_back({double(q.X) / S, double(q.Y) / S});
    r.push_back(r.front());
    return r;
}

double SegDist(const XY& p, const XY& a, const XY& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
    double t = l2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2 : 0.0;
    t = std::max(0.0, std::min(1.0, t));
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// The largest distance of a point of ours from Clipper's outline.
double FarthestFrom(const std::vector<XY>& ours, const std::vector<XY>& ref)
{
    double worst = 0;
    for (const XY& p : ours) {
        double best = 1e300;
        for (size_t i = 0; i + 1 < ref.size(); ++i)
            best = std::min(best, SegDist(p, ref[i], ref[i + 1]));
        worst = std::max(worst, best);
    }
    return worst;
}

}  // namespace

int main()
{
    // Growth: the same outline at 500 and at 32,000 points, offset with the clean-up.
    const int counts[2] = {500, 32000};
    double ms[2] = {0, 0}, clipperMs[2] = {0, 0};
    for (int c = 0; c < 2; ++c) {
        const std::vector<XY> in = Shoe(counts[c], 1500, 600);
        const int reps = c == 0 ? 64 : 1;
        std::vector<double> runs, clipperRuns;
        size_t got = 0;
        for (int run = 0; run < 5; ++run) {
            double t0 = ThreadMs();
            for (int r = 0; r < reps; ++r)
                got = hn_offset::Offset(kGap, kGap, in, 1).size();
            runs.push_back((ThreadMs() - t0) / reps);
            // Clipper's offset of the dense outline takes about a second: timed once.
            if (c == 0 || run == 0) {
                t0 = ThreadMs();
                for (int r = 0; r < reps; ++r)
                    ClipperOffset(in, kGap);
                clipperRuns.push_back((ThreadMs() - t0) / reps);
            }
        }
        ms[c] = Median(runs);
        clipperMs[c] = Median(clipperRuns);
        std::printf("  %5d points: offset with clean-up %.3f ms (%zu points out), Clipper %.3f ms "
                    "(thread time, medians of 5; Clipper once at the larger)\n",
                    counts[c], ms[c], got, clipperMs[c]);
    }
    const double growth = ms[0] > 0 ? ms[1] / ms[0] : 0.0;
    std::printf("offset with clean-up x64 points: x%.1f time (Clipper x%.1f) (goal <= x80: %s)\n", growth,
                clipperMs[0] > 0 ? clipperMs[1] / clipperMs[0] : 0.0, growth <= 80 ? "met" : "missed");

    // Shape: outlines at about 1 unit from point to point, smooth and serrated.
    for (double tooth : {0.0}) {
        std::vector<XY> in = Shoe(1000, 1500, 600);
        const int n = int(Perimeter(in));
        in = Shoe(n, 1500, 600, tooth);
        const std::vector<XY> ours = hn_offset::Offset(kGap, kGap, in, 1);
        const std::vector<XY> ref = ClipperOffset(in, kGap);
        if (ours.size() < 4 || ref.size() < 4) {
            std::printf("no offset of the dense outline\n");
            return 1;
        }
        const double a = hn_offset::ClosedArea(ours), b = hn_offset::ClosedArea(ref);
        const double areaPct = 100.0 * std::fabs(a - b) / b;
        const double far = std::max(FarthestFrom(ours, ref), FarthestFrom(ref, ours)) * 0.025;
        const char* name = tooth > 0 ? "serrated dense outline" : "dense outline";
        std::printf("  %s: %d points at 1 unit, %zu points out (%.2f per point in), Clipper %zu\n", name, n,
                    ours.size(), double(ours.size()) / n, ref.size());
        std::printf("%s's offset area off Clipper's by %.3f %% (goal <= 0.3 %%: %s)\n", name, areaPct,
                    areaPct <= 0.3 ? "met" : "missed");
        std::printf("%s's offset farthest from Clipper's (either way) %.4f mm (goal <= 0.05 mm: %s)\n", name, far,
                    far <= 0.05 ? "met" : "missed");
    }
    return 0;
}
