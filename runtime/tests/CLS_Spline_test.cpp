#include "runtime/CLS_Spline.h"
#include "common/SvHeap.h"
#include "runtime/tests/OutlineFixtures.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <string>
#include <vector>

using outline::P3;
using outline::Pt;

namespace {

std::vector<tagAPOINT> Curve(int n, float scale = 10.0f)
{
    std::vector<tagAPOINT> v;
    for (int i = 0; i < n; ++i) {
        const float x = scale * i + 0.7f * i * i;  // uneven spacing
        v.push_back(Pt(x, 40.0f * std::sin(x / 25.0f)));
    }
    return v;
}

}  // namespace

TEST(CLS_Spline, BetaSplineWeightsAttributesAndCounts)
{
    CLS_Spline spline;
    std::vector<tagAPOINT> p = Curve(7);
    p[0].atr.SetPenAll(3);
    p[0].atr.SetUpDown(0);
    p[1].atr.SetPenAll(9);
    p[1].atr.SetUpDown(0);
    int count = 42;
    EXPECT_EQ(nullptr, spline.BetaSpline(p.data(), 6, count, 0));
    EXPECT_EQ(42, count);

    tagAPOINT* out = spline.BetaSpline(p.data(), 7, count, 0);
    ASSERT_NE(nullptr, out);
    ASSERT_EQ(10, count);  // first, two per span (4 spans), last
    EXPECT_EQ(p[0].x, out[0].x);
    EXPECT_EQ(0, out[0].atr.IsPen());  // first and last keep their attributes
    EXPECT_EQ(3, out[0].atr.GetTypPenAll());
    EXPECT_EQ(p[6].x, out[9].x);
    for (int i = 0; i < 4; ++i) {
        const tagAPOINT* q = &p[i];
        EXPECT_NEAR((q[0].x + 4 * q[1].x + q[2].x) / 6, out[1 + 2 * i].x, 1e-3);
        EXPECT_NEAR((q[0].y + 4 * q[1].y + q[2].y) / 6, out[1 + 2 * i].y, 1e-3);
        EXPECT_NEAR((q[0].x + 23 * q[1].x + 23 * q[2].x + q[3].x) / 48, out[2 + 2 * i].x, 1e-3);
        EXPECT_NEAR((q[0].y + 23 * q[1].y + 23 * q[2].y + q[3].y) / 48, out[2 + 2 * i].y, 1e-3);
        for (int k = 1; k <= 2; ++k) {
            EXPECT_EQ(1, out[k + 2 * i].atr.IsSm());
            EXPECT_EQ(1, out[k + 2 * i].atr.IsPen());
            EXPECT_EQ(q[0].atr.GetTypPenAll(), out[k + 2 * i].atr.GetTypPenAll());
        }
    }

    // Corners stay where they are, with Sm cleared and (plane points) the pen down.
    p[2].atr.SetTurn(1);
    p[2].atr.SetSm(1);
    p[2].atr.SetUpDown(0);
    out = spline.BetaSpline(p.data(), 7, count, 1);
    ASSERT_EQ(9, count);
    EXPECT_EQ(p[2].x, out[5].x);
    EXPECT_EQ(p[2].y, out[5].y);
    EXPECT_EQ(0, out[5].atr.IsSm());
    EXPECT_EQ(1, out[5].atr.IsPen());
    EXPECT_EQ(1, out[5].atr.IsTurn());

    // Space points blend z too; a kept corner keeps its pen flag.
    std::vector<tagA3POINT> s;
    for (int i = 0; i < 8; ++i)
        s.push_back(P3(float(i * 10), float(i % 2), float(i * i)));
    s[3].atr.SetTurn(1);
    tagA3POINT* o3 = spline.BetaSpline(s.data(), 8, count, 1);
    ASSERT_NE(nullptr, o3);
    ASSERT_EQ(1 + 2 + 2 + 2 + 1 + 2 + 1, count);
    EXPECT_NEAR((0 + 4 * 1 + 4) / 6.0f, o3[1].z, 1e-4);
    EXPECT_NEAR((0 + 23 * 1 + 23 * 4 + 9) / 48.0f, o3[2].z, 1e-4);
    EXPECT_EQ(30.0f, o3[7].x);
    EXPECT_EQ(0, o3[7].atr.IsPen());
}

// nunispl of chord-length pieces; the midpoints are compared with scipy's natural cubic spline
// by the cross-check of the build.
TEST(CLS_Spline, ChordLengthSplineSamplesForCrossCheck)
{
    CLS_Spline spline;
    FILE* f = outline::OpenOutput("splines.csv");
    ASSERT_NE(nullptr, f);
    struct Case {
        std::string name;
        std::vector<tagA3POINT> pts;
    };
    std::vector<Case> cases;
    {
        Case c{"wave", {}};
        for (auto& p : Curve(12))
            c.pts.push_back(P3(p.x, p.y, 5.0f));
        cases.push_back(c);
    }
    cases.push_back({"three", {P3(0, 0), P3(30, 40), P3(100, 0)}});
    cases.push_back({"loop", {P3(0, 0), P3(100, 0), P3(150, 80), P3(100, 160), P3(0, 160), P3(-50, 80), P3(0, 1)}});
    {
        Case c{"uneven", {}};
        const float xs[] = {0, 1, 1.5f, 7, 7.2f, 20, 21, 40};
        for (float x : xs)
            c.pts.push_back(P3(x * 10, 100 * std::cos(x / 6)));
        cases.push_back(c);
    }
    for (auto& c : cases) {
        int m = 0;
        tagA3POINT* out = nullptr;
        ASSERT_EQ(1, spline.nunispl(c.pts.data(), int(c.pts.size()), m, &out, 0)) << c.name;
        ASSERT_EQ(2 * int(c.pts.size()) - 1, m);
        std::fprintf(f, "%s,%d,%d\n", c.name.c_str(), int(c.pts.size()), m);
        for (auto& p : c.pts)
            std::fprintf(f, "%.6f,%.6f\n", p.x, p.y);
        for (int i = 0; i < m; ++i) {
            std::fprintf(f, "%.6f,%.6f\n", out[i].x, out[i].y);
            EXPECT_EQ(0.0f, out[i].z);
        }
        // The midpoint of span 0 takes the second point's attribute, the others their span's.
        EXPECT_EQ(c.pts[1].atr.GetAtr(), out[1].atr.GetAtr());
        SvHeapFree(out);
    }
    std::fclose(f);
}

TEST(CLS_Spline, EqualArcLengthStepsAndDegenerateInput)
{
    CLS_Spline spline;
    std::vector<tagA3POINT> pts;
    for (auto& p : Curve(10))
        pts.push_back(P3(p.x, p.y));
    pts[1].atr.SetPenAll(5);
    pts[9].atr.SetPenAll(6);
    int m = 0;
    tagA3POINT* out = nullptr;
    ASSERT_EQ(1, spline.nunispl(pts.data(), 10, m, &out, 25));
    ASSERT_EQ(25, m);
    EXPECT_EQ(pts[0].x, out[0].x);
    EXPECT_EQ(pts[9].x, out[24].x);
    EXPECT_EQ(6, out[24].atr.GetTypPenAll());
    std::vector<double> gaps;
    for (int i = 1; i < m; ++i) {
        gaps.push_back(std::hypot(double(out[i].x) - out[i - 1].x, double(out[i].y) - out[i - 1].y));
        if (i < m - 1) {
            EXPECT_EQ(5, out[i].atr.GetTypPenAll());
        }
    }
    double mean = 0;
    for (double g : gaps)
        mean += g / gaps.size();
    for (double g : gaps)
        EXPECT_NEAR(mean, g, 0.15 * mean);  // the parameter is mapped linearly within a span
    SvHeapFree(out);

    // Repeated points make zero chords: still finite, no division by zero.
    std::vector<tagA3POINT> rep = {P3(0, 0), P3(0, 0), P3(10, 5), P3(20, 0), P3(20, 0)};
    ASSERT_EQ(1, spline.nunispl(rep.data(), 5, m, &out, 0));
    for (int i = 0; i < m; ++i) {
        EXPECT_TRUE(std::isfinite(out[i].x) && std::isfinite(out[i].y)) << i;
        EXPECT_LE(std::fabs(out[i].x), 40.0f);
    }
    SvHeapFree(out);

    EXPECT_EQ(-1, spline.nunispl(rep.data(), 2, m, &out, 0));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(-1, spline.nunispl(rep.data(), 5, m, &out, -3));
}

TEST(CLS_Spline, NoUniformSplinePiecesBetweenCorners)
{
    CLS_Spline spline;
    // A straight line of equal steps comes back with its midpoints.
    std::vector<tagAPOINT> line;
    for (int i = 0; i < 6; ++i)
        line.push_back(Pt(10.0f * i, 0));
    int count = 0;
    tagAPOINT* out = spline.NoUniformSpline(line.data(), 6, count, 0);
    ASSERT_NE(nullptr, out);
    ASSERT_EQ(11, count);
    for (int i = 0; i < 11; ++i) {
        EXPECT_NEAR(5.0f * i, out[i].x, 1e-3) << i;
        EXPECT_NEAR(0.0f, out[i].y, 1e-3) << i;
    }

    // Repeated points are dropped first; the count is added to what the caller holds.
    std::vector<tagAPOINT> rep = {Pt(0, 0), Pt(10, 0), Pt(10, 0), Pt(20, 0), Pt(20, 0), Pt(30, 0)};
    count = 5;
    out = spline.NoUniformSpline(rep.data(), 6, count, 0);
    EXPECT_EQ(5 + 7, count);

    // A corner alone passes through (Sm cleared); a two-point piece ending at a corner is
    // passed through; the next piece starts after the corner.
    std::vector<tagAPOINT> mixed = {Pt(0, 0, true, true), Pt(10, 0), Pt(20, 5, true, true),
                                    Pt(30, 0), Pt(40, 10), Pt(50, 0)};
    mixed[0].atr.SetSm(1);
    count = 0;
    out = spline.NoUniformSpline(mixed.data(), 6, count, 0);
    ASSERT_EQ(1 + 2 + 5, count);
    EXPECT_EQ(0.0f, out[0].x);
    EXPECT_EQ(0, out[0].atr.IsSm());
    EXPECT_EQ(10.0f, out[1].x);
    EXPECT_EQ(20.0f, out[2].x);
    EXPECT_EQ(30.0f, out[3].x);
    EXPECT_EQ(50.0f, out[7].x);
}

// With steps equal to the input count, every piece keeps its own number of points: a long
// first piece followed by many short ones once wrote far past a buffer sized for 20 n.
TEST(CLS_Spline, SameCountModeKeepsEachPiecesCount)
{
    std::vector<tagAPOINT> pts;
    for (int i = 0; i < 150; ++i)
        pts.push_back(Pt(float(i * 4), 30.0f * std::sin(i / 10.0f), true, i == 149));
    for (int k = 0; k < 50; ++k)
        for (int j = 0; j < 3; ++j)
            pts.push_back(Pt(600.0f + k * 20 + j * 6, float(j == 1 ? 5 : 0), true, j == 2));
    ASSERT_EQ(300u, pts.size());
    CLS_Spline spline;
    int count = 0;
    tagAPOINT* out = spline.NoUniformSpline(pts.data(), 300, count, 300);
    ASSERT_NE(nullptr, out);
    EXPECT_EQ(300, count);
    EXPECT_EQ(0.0f, out[0].x);
    EXPECT_NEAR(149 * 4.0f, out[149].x, 1e-3);
    EXPECT_NEAR(600.0f + 49 * 20 + 12, out[299].x, 1e-3);

    // A longer result later still fits: the buffer follows each call.
    count = 0;
    out = spline.NoUniformSpline(pts.data(), 300, count, 0);
    EXPECT_EQ(299 + 50 * 5, count);
}
