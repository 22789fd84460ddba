#include "runtime/Geometry.h"
#include "runtime/tests/OutlineFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using outline::P3;
using outline::Poly;
using outline::Pt;

TEST(Geometry3D, ConversionsTruncateAndKeepAttributes)
{
    tagL3POINT l(tagF3POINT(-2.7f, 2.7f, 3.9f));
    EXPECT_EQ(-2, l.x);
    EXPECT_EQ(2, l.y);
    EXPECT_EQ(3, l.z);
    tagL3POINT fromF(tagFPOINT(-1.5f, 9.99f));
    EXPECT_EQ(-1, fromF.x);
    EXPECT_EQ(9, fromF.y);
    EXPECT_EQ(0, fromF.z);

    ATR turn;
    turn.SetTurn(1);
    tagA3POINT a(1, 2, 3, turn);
    a = Pt(7, 8);  // x, y from the plane point, z 0, attribute unchanged
    EXPECT_EQ(7.0f, a.x);
    EXPECT_EQ(8.0f, a.y);
    EXPECT_EQ(0.0f, a.z);
    EXPECT_EQ(1, a.atr.IsTurn());
    EXPECT_EQ(0, a.atr.IsPen());

    tagA3POINT fromL(tagL3POINT(4, 5, 6));
    EXPECT_EQ(6.0f, fromL.z);
    EXPECT_EQ(0, fromL.atr.GetAtr());
}

TEST(Geometry, AngleAtVertex)
{
    struct {
        tagA3POINT p1, v, p2;
        float degrees;
    } cases[] = {
        {P3(10, 0), P3(0, 0), P3(0, 5), 90.0f},
        {P3(10, 0), P3(0, 0), P3(-3, 0), 180.0f},
        {P3(10, 0), P3(0, 0), P3(4, 0), 0.0f},
        {P3(1, 1), P3(0, 0), P3(0, 7), 45.0f},
        // Rounding puts the cosine of these (anti)parallel legs just outside [-1, 1].
        {P3(0.1f, 0.3f), P3(0, 0), P3(0.1f, 0.3f), 0.0f},
        {P3(0.1f, 0.3f), P3(0, 0), P3(0.4f, 1.2f), 0.0f},
        {P3(0.1f, 0.3f), P3(0, 0), P3(-0.1f, -0.3f), 180.0f},
        // A leg without length.
        {P3(0, 0), P3(0, 0), P3(5, 5), 0.0f},
    };
    for (auto& c : cases) {
        const float a = Uhel2DDegree(c.p1, c.v, c.p2);
        EXPECT_FALSE(std::isnan(a));
        EXPECT_NEAR(c.degrees, a, 2e-4) << c.p1.x << "," << c.p1.y << " " << c.p2.x << "," << c.p2.y;
    }
}

TEST(Geometry, ArcDirectionIsClockwiseWhenTheEndComesFirst)
{
    // From S counter-clockwise about C: 1 when E is met no later than the third point, i.e. the
    // arc S -> third -> E runs clockwise (y up).
    const tagA3POINT C = P3(0, 0), S = P3(10, 0), E = P3(0, 10);
    EXPECT_EQ(0, ArcDirect2D(S, C, E, P3(7, 7)));
    EXPECT_EQ(1, ArcDirect2D(S, C, E, P3(-7, -7)));
    EXPECT_EQ(1, ArcDirect2D(S, C, E, E));
    EXPECT_EQ(0, ArcDirect2D(E, C, S, P3(-7, -7)));
    EXPECT_EQ(1, ArcDirect2D(E, C, S, P3(7, 7)));

    // Cases for the HP-GL renderer cross-check: with the cutting library's convention (sweep
    // negative when the result is 1) every arc must pass through its third point.
    FILE* f = outline::OpenOutput("arcs.csv");
    ASSERT_NE(nullptr, f);
    const float r = 2000;
    const double turn = 6.283185307179586;
    for (int i = 0; i < 24; ++i) {
        const double a0 = turn * i / 24.0, sweep = (20.0 + 7.0 * i) * turn / 360.0;
        const double dir = (i % 2) ? -1.0 : 1.0;
        tagA3POINT c = P3(3000 + 100.0f * i, 4000 - 50.0f * i);
        tagA3POINT s = P3(float(c.x + r * std::cos(a0)), float(c.y + r * std::sin(a0)));
        tagA3POINT e = P3(float(c.x + r * std::cos(a0 + dir * sweep)), float(c.y + r * std::sin(a0 + dir * sweep)));
        tagA3POINT m = P3(float(c.x + r * std::cos(a0 + dir * sweep / 2)), float(c.y + r * std::sin(a0 + dir * sweep / 2)));
        const int cw = ArcDirect2D(s, c, e, m);
        EXPECT_EQ(dir < 0 ? 1 : 0, cw) << i;
        std::fprintf(f, "%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%d,%.6f\n", s.x, s.y, c.x, c.y, e.x, e.y,
                     m.x, m.y, cw, Uhel2DDegree(s, c, e));
    }
    std::fclose(f);
}

TEST(Geometry, SurfaceAndOrientationOfClosedAndOpenLists)
{
    struct {
        std::vector<tagAPOINT> pts;
        double area;
        int clockwise;
    } cases[] = {
        {Poly({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true), 100, 0},
        {Poly({{0, 0}, {0, 10}, {10, 10}, {10, 0}}, true), -100, 1},
        // Open lists get their closing term: the triangle, not 100.
        {Poly({{10, 0}, {10, 10}, {0, 10}}), 50, 0},
        // Far from the origin the missing closing term would even flip the orientation.
        {Poly({{-100, -100}, {-90, -100}, {-100, -90}}), 50, 0},
        {Poly({{-100, -100}, {-100, -90}, {-90, -100}}), -50, 1},
        {Poly({{0, 0}, {5, 5}, {10, 10}}), 0, -1},
        {Poly({{3, 4}}), 0, -1},
    };
    for (auto& c : cases) {
        EXPECT_DOUBLE_EQ(c.area, Surface(c.pts.data(), int(c.pts.size()))) << c.pts.size();
        EXPECT_EQ(c.clockwise, ClockWise(c.pts.data(), int(c.pts.size()))) << c.area;
    }
    EXPECT_EQ(0.0, Surface(nullptr, 5));
    EXPECT_EQ(-1, ClockWise(nullptr, 0));
}

namespace {

struct TestPolygon {
    const char* name;
    std::vector<tagAPOINT> pts;
};

// A star of 24 corners on the half-unit grid: long enough for the four-at-a-time classing.
std::vector<tagAPOINT> Star()
{
    std::vector<tagAPOINT> v;
    for (int i = 0; i < 24; ++i) {
        const double a = i * 3.141592653589793 / 12, r = (i % 2) ? 3.0 : 7.5;
        v.push_back(Pt(float(std::round(2 * (6 + r * std::cos(a))) / 2), float(std::round(2 * (6 + r * std::sin(a))) / 2)));
    }
    v.push_back(v.front());
    return v;
}

std::vector<TestPolygon> PointInAreaPolygons()
{
    return {
        {"star", Star()},
        {"square", Poly({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true)},
        // Every edge runs parallel to the ray.
        {"diamond", Poly({{5, 0}, {10, 5}, {5, 10}, {0, 5}}, true)},
        {"ell", Poly({{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}}, true)},
        // A notch whose bottom and one side lie on the diagonal through two corners.
        {"notch", Poly({{0, 0}, {10, 0}, {10, 10}, {7, 7}, {4, 10}, {0, 10}}, true)},
        {"comb", Poly({{0, 0}, {12, 0}, {12, 8}, {9, 5}, {6, 8}, {3, 5}, {0, 8}}, true)},
        {"stairs", Poly({{0, 0}, {8, 0}, {8, 2}, {10, 4}, {10, 10}, {4, 10}, {2, 8}, {0, 8}}, true)},
        // Not closed: the closing segment is implied.
        {"open-triangle", Poly({{10, 0}, {10, 10}, {0, 10}})},
    };
}

}  // namespace

TEST(Geometry, PointInAreaFixturesThatTheRayCastingGotWrong)
{
    auto polys = PointInAreaPolygons();
    auto find = [&](const char* n) -> const std::vector<tagAPOINT>& {
        for (auto& p : polys)
            if (std::string(p.name) == n)
                return p.pts;
        throw std::runtime_error(n);
    };
    struct {
        const char* poly;
        float x, y;
        int inside;
    } cases[] = {
        {"square", 5, 5, 1},
        {"square", 15, 5, 0},
        {"square", -5, 5, 0},    // the ray only touches the corner (0, 10)
        {"square", -5, -5, 0},   // the ray runs through two opposite corners
        {"square", 10, 5, 1},    // boundary: edge
        {"square", 0, 0, 1},     // boundary: corner
        {"diamond", 12, 7, 0},   // on the extension of an edge parallel to the ray
        {"diamond", 2, -3, 0},
        {"diamond", 7.5f, 2.5f, 1},  // on that edge itself
        {"diamond", 5, 5, 1},
        {"notch", -2, -2, 0},    // the ray runs along the notch's side
        {"notch", 5, 5, 1},
        {"notch", 8, 8, 1},      // on the side
        {"notch", 7, 8, 0},      // inside the notch
        {"notch", 11, 11, 0},
        {"open-triangle", 8, 8, 1},
        {"open-triangle", 2, 2, 0},  // would count the top edge without the closing segment
    };
    for (auto& c : cases) {
        const auto& pts = find(c.poly);
        EXPECT_EQ(c.inside, IsPointInArea(Pt(c.x, c.y), pts.data(), int(pts.size())))
            << c.poly << " " << c.x << "," << c.y;
    }
    EXPECT_EQ(0, IsPointInArea(Pt(0, 0), nullptr, 4));
}

// Writes a grid of answers (every half unit around each polygon: corners, edges, collinear
// extensions) for the shapely cross-check of the build.
TEST(Geometry, PointInAreaGridForCrossCheck)
{
    FILE* f = outline::OpenOutput("point_in_area.csv");
    ASSERT_NE(nullptr, f);
    int rows = 0;
    for (auto& poly : PointInAreaPolygons()) {
        std::fprintf(f, "P,%s,%d,%.1f", poly.name, ClockWise(poly.pts.data(), int(poly.pts.size())),
                     Surface(poly.pts.data(), int(poly.pts.size())));
        for (auto& p : poly.pts)
            std::fprintf(f, ",%.9g,%.9g", p.x, p.y);
        std::fprintf(f, "\n");
        for (float y = -3; y <= 15; y += 0.5f)
            for (float x = -3; x <= 15; x += 0.5f) {
                std::fprintf(f, "T,%s,%g,%g,%d\n", poly.name, x, y,
                             IsPointInArea(Pt(x, y), poly.pts.data(), int(poly.pts.size())));
                ++rows;
            }
    }
    std::fclose(f);
    EXPECT_GT(rows, 10000);
}

TEST(Geometry, CrossVectors)
{
    struct {
        tagAPOINT a1, a2, b1, b2;
        int result;
        bool written;
        float x, y;
    } cases[] = {
        {Pt(0, 0), Pt(2, 0), Pt(1, -1), Pt(1, 1), 1, true, 1, 0},
        {Pt(0, 0), Pt(2, 0), Pt(2, 0), Pt(3, 5), 1, true, 2, 0},      // touching ends
        {Pt(0, 0), Pt(4, 4), Pt(0, 4), Pt(4, 0), 1, true, 2, 2},
        {Pt(0, 0), Pt(2, 0), Pt(0, 1), Pt(2, 1), 0, false, 0, 0},     // parallel
        {Pt(0, 0), Pt(1, 0), Pt(2, -1), Pt(2, 1), 0, false, 0, 0},    // beyond a
        {Pt(0, 0), Pt(2, 0), Pt(1, 1), Pt(1, 2), 0, true, 1, 0},      // on a, beyond b
        {Pt(0, 0), Pt(2, 0), Pt(1, 0), Pt(1, 0), 0, false, 0, 0},     // b without length
    };
    for (auto& c : cases) {
        tagAPOINT x = Pt(-99, -99);
        EXPECT_EQ(c.result, CrossVectors(c.a1, c.a2, c.b1, c.b2, &x)) << c.b1.x << "," << c.b1.y;
        EXPECT_EQ(c.written ? c.x : -99.0f, x.x);
        EXPECT_EQ(c.written ? c.y : -99.0f, x.y);
    }
}

TEST(Geometry, PointPlumbResultsAndFeet)
{
    const tagAPOINT corner[3] = {Pt(0, 0), Pt(10, 0), Pt(10, 10)};
    const tagAPOINT straight[3] = {Pt(0, 0), Pt(10, 0), Pt(20, 0)};
    const tagAPOINT firstEmpty[3] = {Pt(0, 0), Pt(0, 0), Pt(10, 0)};
    struct {
        const tagAPOINT* abc;
        tagAPOINT p;
        int result, segment;
        float fx, fy, gx, gy;  // foot, second foot (99 = not written)
    } cases[] = {
        {corner, Pt(5, -3), 1, 0, 5, 0, 99, 99},
        {corner, Pt(13, 5), 1, 1, 10, 5, 99, 99},
        {corner, Pt(7, 3), 2, 0, 7, 0, 10, 3},
        {corner, Pt(-3, -5), 4, 0, -3, 0, 10, -5},
        {corner, Pt(-3, -15), 3, 0, -3, 0, 99, 99},
        {corner, Pt(-15, -5), 3, 1, 10, -5, 99, 99},
        {corner, Pt(-15, -15), 0, 0, 99, 99, 99, 99},
        {corner, Pt(10, 0), 1, 0, 10, 0, 99, 99},        // P is the middle point
        {straight, Pt(25, 0), 0, 0, 99, 99, 99, 99},     // beyond C on the line
        {firstEmpty, Pt(4, 2), 3, 1, 4, 0, 99, 99},      // zero-length first segment
        {firstEmpty, Pt(-4, 2), 3, 1, -4, 0, 99, 99},
    };
    for (auto& c : cases) {
        tagAPOINT f = Pt(99, 99, false, true), g = Pt(99, 99, false, true);
        int seg = 7;
        EXPECT_EQ(c.result, PointPlumb(c.p, c.abc, &f, &g, &seg)) << c.p.x << "," << c.p.y;
        EXPECT_EQ(c.segment, seg) << c.p.x << "," << c.p.y;
        EXPECT_FLOAT_EQ(c.fx, f.x) << c.p.x << "," << c.p.y;
        EXPECT_FLOAT_EQ(c.fy, f.y) << c.p.x << "," << c.p.y;
        EXPECT_FLOAT_EQ(c.gx, g.x) << c.p.x << "," << c.p.y;
        EXPECT_FLOAT_EQ(c.gy, g.y) << c.p.x << "," << c.p.y;
        EXPECT_EQ(1, f.atr.IsTurn());  // the feet keep the caller's attributes
    }
}

TEST(Geometry, DistanceAndTolerance)
{
    tagAPOINT a = Pt(1, 1), b = Pt(4, 5);
    EXPECT_FLOAT_EQ(5.0f, DistancePoints(&a, &b));
    struct {
        double value, reference, tolerance;
        bool percent, result;
    } cases[] = {
        {10.5, 10, 5, true, true}, {10.6, 10, 5, true, false}, {9.5, 10, 5, true, true},
        {12, 10, 2, false, true},  {7.9, 10, 2, false, false}, {8, 10, 2, false, true},
    };
    for (auto& c : cases)
        EXPECT_EQ(c.result, Tolerance(c.value, c.reference, c.tolerance, c.percent)) << c.value;
}

TEST(Geometry, ArcParameters)
{
    tagFPOINT centre(-9, -9);
    float r = -9;
    EXPECT_EQ(1, ArcParameters(P3(1, 0), P3(0, 1), P3(-1, 0), &centre, &r));
    EXPECT_NEAR(0.0f, centre.x, 1e-6);
    EXPECT_NEAR(0.0f, centre.y, 1e-6);
    EXPECT_FLOAT_EQ(1.0f, r);
    EXPECT_EQ(1, ArcParameters(P3(60, 10), P3(50, 20), P3(40, 10), &centre, nullptr));
    EXPECT_FLOAT_EQ(50.0f, centre.x);
    EXPECT_FLOAT_EQ(10.0f, centre.y);
    EXPECT_EQ(1, ArcParameters(P3(60, 10), P3(50, 20), P3(40, 10), nullptr, &r));
    EXPECT_FLOAT_EQ(10.0f, r);

    centre = tagFPOINT(-9, -9);
    r = -9;
    EXPECT_EQ(0, ArcParameters(P3(0, 0), P3(1, 1), P3(3, 3), &centre, &r));
    EXPECT_EQ(-9.0f, centre.x);
    EXPECT_EQ(-9.0f, r);
}

TEST(Geometry, IsCircle)
{
    auto circle = [](int n, float radius, float arc) {
        std::vector<tagAPOINT> v;
        for (int i = 0; i < n; ++i) {
            const double a = arc * i / (n - 1) * 3.141592653589793 / 180.0;
            v.push_back(Pt(float(100 + radius * std::cos(a)), float(50 + radius * std::sin(a))));
        }
        return v;
    };
    std::vector<tagAPOINT> full = circle(12, 50, 330), four = circle(4, 50, 90), five = circle(5, 50, 90);
    std::vector<tagAPOINT> bumped = circle(8, 50, 180);
    bumped[4].x += 8;
    std::vector<tagAPOINT> wobbly = circle(8, 50, 180);
    wobbly[5].y += 0.05f;  // radii of the triples change by well under 2 units
    std::vector<tagAPOINT> doubled = circle(7, 50, 120);
    doubled.insert(doubled.begin(), doubled.front());  // first triple collinear
    std::vector<tagAPOINT> line = Poly({{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}});

    EXPECT_EQ(1, IsCircle(full.data(), int(full.size())));
    EXPECT_EQ(1, IsCircle(five.data(), 5));
    EXPECT_EQ(0, IsCircle(four.data(), 4));
    EXPECT_EQ(0, IsCircle(bumped.data(), int(bumped.size())));
    EXPECT_EQ(1, IsCircle(wobbly.data(), int(wobbly.size())));
    EXPECT_EQ(1, IsCircle(doubled.data(), int(doubled.size())));
    EXPECT_EQ(0, IsCircle(line.data(), int(line.size())));
    EXPECT_EQ(0, IsCircle(nullptr, 9));

    // Exact radii for 3-D points: integer points of the circle of radius 50 about the origin.
    std::vector<tagA3POINT> exact = {P3(50, 0), P3(40, 30), P3(30, 40), P3(0, 50), P3(-30, 40), P3(-40, 30), P3(-50, 0)};
    std::vector<tagA3POINT> offCircle = exact;
    offCircle[3].y = 50.5f;
    EXPECT_EQ(1, IsCircle3P(exact.data(), int(exact.size())));
    EXPECT_EQ(0, IsCircle3P(offCircle.data(), int(offCircle.size())));
    EXPECT_EQ(0, IsCircle3P(exact.data(), 4));
}
