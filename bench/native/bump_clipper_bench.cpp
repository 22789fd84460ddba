// The bump's geometry beside Clipper 1 (the system's polyclipping library): the bump of the
// benchmark nest (bench/BumpScene.h) in eight directions, and the same intersection tests done
// with Clipper's intersection: the offset moving outline against each obstacle of the search box,
// at every position the search tested. Built natively (the geometry has no Win32 parts):
// bench/native/run.
#include "bench/BumpScene.h"
#include "nesting/station/model/HN_BumpCore.h"

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

using hn_bump::BumpBody;
using hn_bump::BumpGeometry;
using hn_bump::Pt;

double Ms(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// The geometry of one bump as the station builds it: the moving outline offset by the gap,
// obstacles whose turned boxes meet the search box, the hide as the frame.
BumpGeometry Build(const bumpscene::Scene& s, double angle)
{
    BumpGeometry g;
    g.ranges.sideRepeats = 5;
    g.ranges.sideStep = 5000;
    g.ranges.backStep = 2500;
    g.ranges.forwardStop = 10000;
    g.ranges.backLimit = -2500;
    g.ranges.forwardLimit = 10000;
    g.bodies.resize(1);
    double box[4];
    hn_bump::BuildMovingBody(s.moving, s.gap, s.dropX, s.dropY, angle, g.bodies[0], box);
    box[0] -= g.ranges.sideStep;
    box[2] += g.ranges.sideStep;
    box[1] += g.ranges.backStep;
    box[3] -= g.ranges.forwardStop;
    for (const auto& r : s.placed) {
        double b[4] = {1e300, -1e300, -1e300, 1e300};
        for (const Pt& q : r) {
            b[0] = std::min<double>(b[0], q.x);
            b[2] = std::max<double>(b[2], q.x);
            b[3] = std::min<double>(b[3], q.y);
            b[1] = std::max<double>(b[1], q.y);
        }
        hn_bump::TurnRect(&b[0], &b[1], &b[2], &b[3], angle);
        if (!hn_bump::BoxesMeet(b, box))
            continue;
        std::vector<Pt> p = r;
        hn_bump::TurnPoints(p.data(), p.size(), angle);
        g.bodies.emplace_back();
        hn_bump::BuildBody(std::move(p), g.bodies.back());
    }
    std::vector<Pt> frame = s.hide;
    hn_bump::TurnPoints(frame.data(), frame.size(), angle);
    hn_bump::BuildBody(std::move(frame), g.frame);
    g.hasFrame = true;
    return g;
}

ClipperLib::Path ToPath(const std::vector<Pt>& p, double dx = 0, double dy = 0)
{
    ClipperLib::Path r;
    for (size_t i = 0; i + 1 < p.size(); ++i)
        r.push_back(ClipperLib::IntPoint(ClipperLib::cInt((p[i].x + dx) * 16), ClipperLib::cInt((p[i].y + dy) * 16)));
    return r;
}

double ThreadMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main()
{
    const bumpscene::Scene scene = bumpscene::Make();
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        double load = 0;
        if (std::fscanf(f, "%lf", &load) == 1)
            std::printf("machine load %.2f\n", load);
        std::fclose(f);
    }
    std::printf("bump of a 500-point piece among 200 placed pieces on a 5,000-point hide, beside Clipper 1\n");
    double totalOurs = 0, totalClipper = 0, totalClipperAll = 0;
    for (int a = 0; a < 8; ++a) {
        const double angle = a == 0 ? 360 : a * 45;
        std::vector<double> runs;
        std::vector<std::pair<double, double>> log;
        size_t obstacles = 0;
        BumpGeometry::Result res;
        for (int run = 0; run < 5; ++run) {
            BumpGeometry g = Build(scene, angle);
            std::vector<std::pair<double, double>> runLog;
            const auto t0 = std::chrono::steady_clock::now();
            g.testLog = &runLog;
            res = g.SearchSingle();
            runs.push_back(Ms(std::chrono::steady_clock::now() - t0));
            log = runLog;
            obstacles = g.bodies.size() - 1;
        }
        const double best = Median(runs);
        // The same tests with Clipper: the offset outline where each test found it, intersected
        // with every obstacle of the search box.
        BumpGeometry g = Build(scene, angle);
        const BumpBody& m = g.bodies[0];
        const double x0 = m.left, y0 = m.bottom;
        std::vector<ClipperLib::Path> obstaclePaths;
        for (size_t i = 1; i < g.bodies.size(); ++i)
            obstaclePaths.push_back(ToPath(g.bodies[i].points));
        size_t meetings = 0;
        // boxCheck: only obstacles whose box meets the moving outline's box at that position go to
        // Clipper, the pre-check the bump itself makes.
        auto clipperTests = [&](bool boxCheck) {
            meetings = 0;
            const auto t0 = std::chrono::steady_clock::now();
            for (const auto& at : log) {
                const double dx = at.first - x0, dy = at.second - y0;
                const double mb[4] = {m.left + dx, m.top + dy, m.right + dx, m.bottom + dy};
                const ClipperLib::Path moving = ToPath(m.points, dx, dy);
                for (size_t i = 0; i < obstaclePaths.size(); ++i) {
                    const BumpBody& ob = g.bodies[i + 1];
                    const double obb[4] = {ob.left, ob.top, ob.right, ob.bottom};
                    if (boxCheck && !hn_bump::BoxesMeet(mb, obb))
                        continue;
                    ClipperLib::Clipper c;
                    c.AddPath(moving, ClipperLib::ptSubject, true);
                    c.AddPath(obstaclePaths[i], ClipperLib::ptClip, true);
                    ClipperLib::Paths out;
                    c.Execute(ClipperLib::ctIntersection, out);
                    meetings += out.empty() ? 0 : 1;
                }
            }
            return Ms(std::chrono::steady_clock::now() - t0);
        };
        const double clipperAll = clipperTests(false);
        std::vector<double> clipperRuns;
        for (int run = 0; run < 5; ++run)
            clipperRuns.push_back(clipperTests(true));
        const double clipper = Median(clipperRuns);
        totalOurs += best;
        totalClipper += clipper;
        totalClipperAll += clipperAll;
        std::printf("  direction %3.0f: bump %7.3f ms (%s, %zu tests, %zu obstacles); Clipper with the box "
                    "pre-check %8.3f ms (%zu overlaps), without %8.3f ms; Clipper / bump %.1f\n",
                    angle, best, res.found ? "placed" : "no place", log.size(), obstacles, clipper, meetings,
                    clipperAll, best > 0 ? clipper / best : 0.0);
    }
    std::printf("all directions: bump %.3f ms, Clipper with the box pre-check %.3f ms (without %.3f ms), "
                "Clipper / bump %.1f (goal >= 1: %s)\n",
                totalOurs, totalClipper, totalClipperAll, totalOurs > 0 ? totalClipper / totalOurs : 0.0,
                totalClipper >= totalOurs ? "met" : "missed");

    // The moving body's build (offset by the gap, turned, its chains) at x1, x4 and x16 points:
    // linear growth keeps x16 within x20 of the time. Timed on the thread's own clock, so that
    // a loaded machine's waits do not pass for growth.
    double buildMs[3] = {0, 0, 0};
    const int counts[3] = {500, 2000, 8000};
    for (int c = 0; c < 3; ++c) {
        const std::vector<Pt> outline = bumpscene::Shoe(counts[c], 1500, 600, 0, 0);
        std::vector<double> runs;
        for (int run = 0; run < 5; ++run) {
            const double b0 = ThreadMs();
            const int reps = 20;
            for (int r = 0; r < reps; ++r) {
                BumpBody body;
                double box[4];
                if (!hn_bump::BuildMovingBody(outline, scene.gap, scene.dropX, scene.dropY, 45, body, box)) {
                    std::printf("the moving body of %d points was not built\n", counts[c]);
                    return 1;
                }
            }
            runs.push_back((ThreadMs() - b0) / reps);
        }
        buildMs[c] = Median(runs);
        std::printf("  moving body of %5d points: %.3f ms (thread time, median of 5)\n", counts[c], buildMs[c]);
    }
    const double growth = buildMs[0] > 0 ? buildMs[2] / buildMs[0] : 0.0;
    std::printf("moving body build x16 points: x%.1f time (goal <= x20: %s)\n", growth,
                growth <= 20 ? "met" : "missed");
    return 0;
}
