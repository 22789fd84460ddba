#include "nesting/station/model/HN_OutlineOffset.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

const double kPi = 3.14159265358979323846;

// A clockwise circle (y up) of radius r about (cx, cy) with points `step` units apart, closed.
std::vector<hn_offset::XY> Circle(double r, double step, double cx = 0, double cy = 0)
{
    const int n = int(2 * kPi * r / step);
    std::vector<hn_offset::XY> p;
    for (int i = 0; i < n; ++i) {
        const double t = -2 * kPi * i / n;
        p.push_back({double(float(cx + r * std::cos(t))), double(float(cy + r * std::sin(t)))});
    }
    p.push_back(p.front());
    return p;
}

}  // namespace

// Outlines digitized or imported with points closer than 0.1 mm (4 units) keep their points
// through the offset and the loop clean-up, and the offset follows the exact one.
TEST(OutlineOffset, DenseOutlinesKeepTheirPointsAndShape)
{
    struct Case {
        double radius, step, gap;
        int cleanUp;
    } const cases[] = {
        {300, 1.0, 40, 1}, {300, 2.0, 40, 1}, {60, 0.5, 80, 1}, {1500, 1.0, 6, 1}, {300, 1.0, 40, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "radius " << c.radius << " step " << c.step << " gap " << c.gap);
        const std::vector<hn_offset::XY> in = Circle(c.radius, c.step, 5000, 3000);
        const std::vector<hn_offset::XY> out = hn_offset::Offset(c.gap, c.gap, in, c.cleanUp);
        ASSERT_GE(out.size(), 4u);
        EXPECT_GE(double(out.size()), 0.9 * double(in.size()));
        double worst = 0;
        for (const hn_offset::XY& q : out)
            worst = std::max(worst, std::fabs(std::hypot(q.x - 5000, q.y - 3000) - (c.radius + c.gap)));
        // 0.05 mm.
        EXPECT_LE(worst, 2.0);
        const double exact = kPi * (c.radius + c.gap) * (c.radius + c.gap);
        EXPECT_NEAR(hn_offset::ClosedArea(out), exact, 0.003 * exact);
    }
}

// A dense outline with an inner corner: the loops the offset makes there go, and the offset of
// the points of the straight runs stay.
TEST(OutlineOffset, DenseInnerCornerLoopsGo)
{
    // A clockwise L of 1-unit steps: 400 x 400 with a 200 x 200 bite out of its top right.
    std::vector<hn_offset::XY> in;
    auto run = [&in](double x0, double y0, double x1, double y1) {
        const int n = int(std::hypot(x1 - x0, y1 - y0));
        for (int i = 0; i < n; ++i)
            in.push_back({x0 + (x1 - x0) * i / n, y0 + (y1 - y0) * i / n});
    };
    run(0, 0, 0, 400);
    run(0, 400, 200, 400);
    run(200, 400, 200, 200);
    run(200, 200, 400, 200);
    run(400, 200, 400, 0);
    run(400, 0, 0, 0);
    in.push_back(in.front());
    const std::vector<hn_offset::XY> out = hn_offset::Offset(20, 20, in, 1);
    ASSERT_GE(out.size(), 4u);
    EXPECT_GE(double(out.size()), 0.9 * double(in.size()));
    // Every point at the gap from the L (the bevels' too): a loop left at the inner corner
    // would come closer.
    for (const hn_offset::XY& q : out) {
        double best = 1e300;
        for (size_t i = 0; i + 1 < in.size(); ++i) {
            const hn_offset::XY& a = in[i];
            const hn_offset::XY& b = in[i + 1];
            const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
            const double t = std::max(0.0, std::min(1.0, ((q.x - a.x) * dx + (q.y - a.y) * dy) / l2));
            best = std::min(best, std::hypot(q.x - a.x - t * dx, q.y - a.y - t * dy));
        }
        EXPECT_NEAR(best, 20.0, 0.01) << q.x << ' ' << q.y;
    }
}

// An outline that crosses itself far along its course (a figure eight of a large and a small
// lobe, its points a unit or two apart) keeps the larger lobe; one that does not cross itself
// stays as it is.
TEST(OutlineOffset, AnOutlineCrossingItselfKeepsItsLargerLobe)
{
    // x = a sin t, y = 400 sin 2t: the lobe of t in [0, pi] has a = 800, the other a = 400; a
    // lobe's area is 2/3 of 800 a.
    std::vector<hn_offset::XY> eight, oval;
    const int n = 2001;
    for (int i = 0; i < n; ++i) {
        const double t = 2 * kPi * i / n;
        eight.push_back({(t < kPi ? 800 : 400) * std::sin(t), 400 * std::sin(2 * t)});
        oval.push_back({800 * std::cos(t), 400 * std::sin(t)});
    }
    eight.push_back(eight.front());
    oval.push_back(oval.front());
    std::vector<hn_offset::XY> p = eight;
    hn_offset::RemoveGlobalLoops(p);
    EXPECT_NEAR(hn_offset::ClosedArea(p), 800.0 * 800 * 2 / 3, 0.01 * 800 * 800 * 2 / 3);
    for (const hn_offset::XY& q : p)
        EXPECT_GE(q.x, -0.5) << "a point of the small lobe at " << q.x << ' ' << q.y;
    p = oval;
    hn_offset::RemoveGlobalLoops(p);
    ASSERT_EQ(oval.size(), p.size());
    for (size_t i = 0; i < p.size(); ++i)
        EXPECT_TRUE(p[i].x == oval[i].x && p[i].y == oval[i].y) << i;
}
