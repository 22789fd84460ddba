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

}  // namespace

int main()
{
    const bumpscene::Scene scene = bumpscene::Make();
    std::printf("bump of a 500-point piece among 200 placed pieces on a 5,000-point hide, beside Clipper 1\n");
    double totalOurs = 0, totalClipper = 0;
    for (int a = 0; a < 8; ++a) {
        const double angle = a == 0 ? 360 : a * 45;
        double best = 1e300;
        std::vector<std::pair<double, double>> log;
        size_t obstacles = 0;
        BumpGeometry::Result res;
        for (int run = 0; run < 5; ++run) {
            BumpGeometry g = Build(scene, angle);
            std::vector<std::pair<double, double>> runLog;
            const auto t0 = std::chrono::steady_clock::now();
            g.testLog = &runLog;
            res = g.SearchSingle();
            const double ms = Ms(std::chrono::steady_clock::now() - t0);
            if (ms < best) {
                best = ms;
                log = runLog;
                obstacles = g.bodies.size() - 1;
            }
        }
        // The same tests with Clipper: the offset outline where each test found it, intersected
        // with every obstacle of the search box.
        BumpGeometry g = Build(scene, angle);
        const BumpBody& m = g.bodies[0];
        const double x0 = m.left, y0 = m.bottom;
        std::vector<ClipperLib::Path> obstaclePaths;
        for (size_t i = 1; i < g.bodies.size(); ++i)
            obstaclePaths.push_back(ToPath(g.bodies[i].points));
        size_t meetings = 0;
        const auto t0 = std::chrono::steady_clock::now();
        for (const auto& at : log) {
            const ClipperLib::Path moving = ToPath(m.points, at.first - x0, at.second - y0);
            for (const ClipperLib::Path& o : obstaclePaths) {
                ClipperLib::Clipper c;
                c.AddPath(moving, ClipperLib::ptSubject, true);
                c.AddPath(o, ClipperLib::ptClip, true);
                ClipperLib::Paths out;
                c.Execute(ClipperLib::ctIntersection, out);
                meetings += out.empty() ? 0 : 1;
            }
        }
        const double clipper = Ms(std::chrono::steady_clock::now() - t0);
        totalOurs += best;
        totalClipper += clipper;
        std::printf("  direction %3.0f: bump %7.3f ms (%s, %zu tests, %zu obstacles); Clipper %8.3f ms (%zu "
                    "overlaps); ratio %.1f\n",
                    angle, best, res.found ? "placed" : "no place", log.size(), obstacles, clipper, meetings,
                    best > 0 ? clipper / best : 0.0);
    }
    std::printf("all directions: bump %.3f ms, Clipper %.3f ms, Clipper / bump %.1f\n", totalOurs, totalClipper,
                totalOurs > 0 ? totalClipper / totalOurs : 0.0);
    return 0;
}
