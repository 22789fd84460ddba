#include "runtime/tests/OutlineFixtures.h"
#include "runtime/Resample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using outline::Pt;

namespace {

struct Chain {
    tagAPOINT* pts = nullptr;
    int n = 0;
    Chain(const std::vector<tagAPOINT>& in, float step) { n = InsetPt(in.data(), int(in.size()), &pts, step); }
    ~Chain() { InsetPtFree(&pts); }
    double Gap(int i) const { return std::hypot(double(pts[i].x) - pts[i - 1].x, double(pts[i].y) - pts[i - 1].y); }
};

bool OnGrid(float v)
{
    const double q = v / 0.08;
    return std::fabs(q - std::round(q)) < 1e-3;
}

double DistanceToPolyline(const tagAPOINT& p, const std::vector<tagAPOINT>& line)
{
    double best = 1e30;
    for (size_t i = 1; i < line.size(); ++i) {
        const double ax = line[i - 1].x, ay = line[i - 1].y, dx = line[i].x - ax, dy = line[i].y - ay;
        const double ll = dx * dx + dy * dy;
        double t = ll > 0 ? ((p.x - ax) * dx + (p.y - ay) * dy) / ll : 0;
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
        best = std::fmin(best, std::hypot(p.x - ax - t * dx, p.y - ay - t * dy));
    }
    return best;
}

}  // namespace

TEST(InsetPt, StraightRunsEndOnWholeSteps)
{
    {
        Chain c({Pt(0, 0), Pt(100, 0)}, 10);
        ASSERT_EQ(11, c.n);
        for (int i = 0; i < 11; ++i) {
            EXPECT_NEAR(10.0f * i, c.pts[i].x, 0.041) << i;
            EXPECT_EQ(0.0f, c.pts[i].y);
            EXPECT_EQ(1, c.pts[i].atr.GetTypPenAll());
            EXPECT_EQ(i == 0 ? 0 : 1, c.pts[i].atr.IsPen());
        }
    }
    {
        // Two points no more than 10 apart stay as they are.
        Chain c({Pt(1.03f, 2.01f), Pt(7, 10)}, 1);
        ASSERT_EQ(2, c.n);
        EXPECT_EQ(1.03f, c.pts[0].x);
        EXPECT_EQ(10.0f, c.pts[1].y);
        EXPECT_EQ(0, c.pts[0].atr.IsPen());
        EXPECT_EQ(1, c.pts[1].atr.IsPen());
    }
    {
        // Step 35 on a run of 1000: 35 until the last 10 steps' worth, then 335 in 10 steps.
        Chain c({Pt(0, 0), Pt(1000, 0)}, 35);
        ASSERT_EQ(30, c.n);
        for (int i = 1; i < c.n; ++i)
            EXPECT_NEAR(i <= 19 ? 35.0 : 33.5, c.Gap(i), 0.081) << i;
        EXPECT_EQ(1000.0f, c.pts[29].x);
        for (int i = 1; i < c.n - 1; ++i)
            EXPECT_TRUE(OnGrid(c.pts[i].x)) << c.pts[i].x;
    }
}

TEST(InsetPt, CornersAreKeptAndSidesDividedEvenly)
{
    std::vector<tagAPOINT> square = {Pt(0, 0, true, true), Pt(100, 0, true, true), Pt(100, 100, true, true),
                                     Pt(0, 100, true, true), Pt(0, 0, true, true)};
    Chain c(square, 40);
    ASSERT_EQ(13, c.n);
    for (int side = 0; side < 4; ++side) {
        const tagAPOINT& corner = c.pts[3 * side];
        EXPECT_EQ(square[side].x, corner.x) << side;
        EXPECT_EQ(square[side].y, corner.y) << side;
        for (int k = 1; k <= 2; ++k) {
            const tagAPOINT& p = c.pts[3 * side + k];
            EXPECT_TRUE(OnGrid(p.x) && OnGrid(p.y)) << p.x << "," << p.y;
            EXPECT_NEAR(33.333, c.Gap(3 * side + k), 0.1);
        }
    }
    EXPECT_EQ(0.0f, c.pts[12].x);
    EXPECT_EQ(0.0f, c.pts[12].y);
    EXPECT_NEAR(33.36f, c.pts[1].x, 1e-4);  // 33.333 on the 0.08 grid
    EXPECT_NEAR(66.64f, c.pts[2].x, 1e-4);
}

TEST(InsetPt, CrowdedCornersLoseTheirAnchor)
{
    // (50, 0) lies within half a step of the next corner: only (52, 0) anchors the chain.
    std::vector<tagAPOINT> pts = {Pt(0, 0), Pt(50, 0, true, true), Pt(52, 0, true, true), Pt(52, 100)};
    Chain c(pts, 10);
    bool has50 = false, has52 = false;
    for (int i = 0; i < c.n; ++i) {
        has50 |= c.pts[i].x == 50.0f && c.pts[i].y == 0.0f;
        has52 |= c.pts[i].x == 52.0f && c.pts[i].y == 0.0f;
    }
    EXPECT_FALSE(has50);
    EXPECT_TRUE(has52);
    EXPECT_EQ(52.0f, c.pts[c.n - 1].x);
    EXPECT_EQ(100.0f, c.pts[c.n - 1].y);
    // A corner right after the first point loses it too.
    Chain d({Pt(0, 0), Pt(2, 0, true, true), Pt(100, 0)}, 10);
    for (int i = 1; i < d.n; ++i)
        EXPECT_NE(2.0f, d.pts[i].x);
}

TEST(InsetPt, CurvesAreWalkedAcrossTheirVertices)
{
    // 72 vertices on a circle of radius 100, no corners: the chain steps across vertices with
    // the circle of one step about the last point.
    std::vector<tagAPOINT> ring;
    for (int i = 0; i <= 72; ++i) {
        const double a = i * 5.0 * 3.141592653589793 / 180.0;
        ring.push_back(Pt(float(100 * std::cos(a)), float(100 * std::sin(a))));
    }
    Chain c(ring, 20);
    ASSERT_GT(c.n, 30);
    ASSERT_LT(c.n, 35);
    for (int i = 0; i < c.n; ++i)
        EXPECT_LT(DistanceToPolyline(c.pts[i], ring), 0.06) << i;
    for (int i = 1; i < c.n; ++i) {
        EXPECT_GT(c.Gap(i), 17.0) << i;
        EXPECT_LT(c.Gap(i), 20.2) << i;
    }
    EXPECT_EQ(ring.back().x, c.pts[c.n - 1].x);
    EXPECT_EQ(ring.back().y, c.pts[c.n - 1].y);
}

TEST(InsetPt, RefusesWhatItCannotResample)
{
    std::vector<tagAPOINT> pts = {Pt(0, 0), Pt(100, 0)};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (float step : {0.0f, -5.0f, nan}) {
        tagAPOINT* out = reinterpret_cast<tagAPOINT*>(&pts);  // must be reset
        EXPECT_EQ(0, InsetPt(pts.data(), 2, &out, step)) << step;
        EXPECT_EQ(nullptr, out);
    }
    tagAPOINT* out = nullptr;
    EXPECT_EQ(0, InsetPt(pts.data(), 1, &out, 10));
    EXPECT_EQ(0, InsetPt(nullptr, 2, &out, 10));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(0, InsetPtFree(&out));
    EXPECT_EQ(0, InsetPtFree(nullptr));
}
