// The contour offset engine on its own: outlines in, offset outlines out.
#include "drivers/offset/MTH_OffsetEngine.h"
#include "drivers/tests/OffsetCorpus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Pt = MTH_OffsetPoint;
struct XY {
    float x, y;
};
using Ring = std::vector<XY>;

std::vector<Pt> ToPoints(const Ring& r)
{
    std::vector<Pt> v;
    for (size_t i = 0; i < r.size(); ++i) {
        Pt p;
        p.x = r[i].x;
        p.y = r[i].y;
        p.state = p.attr = (i == 0) ? 0u : 1u;
        v.push_back(p);
    }
    return v;
}

Ring Result(const MTH_OffsetEngine& e)
{
    Ring r;
    for (int i = 0; i < e.GetResultCount(); ++i)
        r.push_back({e.GetResult()[i].x, e.GetResult()[i].y});
    return r;
}

Ring Reversed(Ring r)
{
    std::reverse(r.begin(), r.end());
    return r;
}

Ring Moved(Ring r, float dx, float dy)
{
    for (XY& p : r) {
        p.x += dx;
        p.y += dy;
    }
    return r;
}

// The signed sum the engine orients by: not negative for its result.
double Sum(const Ring& r)
{
    double s = 0;
    for (size_t i = 0; i + 1 < r.size(); ++i)
        s += (double(r[i + 1].x) - r[i].x) * (double(r[i + 1].y) + r[i].y);
    return s / 2;
}

// Distance of p from the segment a-b.
double SegDist(XY p, XY a, XY b)
{
    const double vx = b.x - a.x, vy = b.y - a.y;
    const double l2 = vx * vx + vy * vy;
    double t = l2 > 0 ? ((p.x - a.x) * vx + (p.y - a.y) * vy) / l2 : 0;
    t = std::max(0.0, std::min(1.0, t));
    const double dx = a.x + t * vx - p.x, dy = a.y + t * vy - p.y;
    return std::sqrt(dx * dx + dy * dy);
}

double RingDist(XY p, const Ring& r)
{
    double best = 1e30;
    for (size_t i = 0; i + 1 < r.size(); ++i)
        best = std::min(best, SegDist(p, r[i], r[i + 1]));
    return best;
}

bool Contains(const Ring& r, XY p)
{
    for (const XY& q : r)
        if (std::fabs(q.x - p.x) < 0.01f && std::fabs(q.y - p.y) < 0.01f)
            return true;
    return false;
}

const Ring kSquare = {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}};
const Ring kEll = {{0, 0}, {1000, 0}, {1000, 300}, {300, 300}, {300, 1000}, {0, 1000}, {0, 0}};

Ring Comb()
{
    Ring r = {{0, 0}, {1000, 0}, {1000, 1000}};
    for (int k = 0; k < 5; ++k) {
        const float x = 1000.0f - 200.0f * k;
        r.insert(r.end(), {{x - 50, 1000}, {x - 50, 400}, {x - 150, 400}, {x - 150, 1000}});
    }
    r.insert(r.end(), {{0, 1000}, {0, 0}});
    return r;
}

// A wavy round outline of n points.
Ring Wavy(int n, float cx, float cy)
{
    Ring r;
    const double pi = 3.14159265358979;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * pi * i / n;
        const double rad = 3000 + 300 * std::sin(7 * a);
        r.push_back({float(cx + rad * std::cos(a)), float(cy + rad * std::sin(a))});
    }
    r.push_back(r.front());
    return r;
}

// A star of random radii (fixed generator, so the cases are the same on every run).
Ring Star(unsigned& seed, int n, float r0, float r1)
{
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return ((seed >> 8) & 0xFFFF) / 65535.0;
    };
    Ring r;
    const double pi = 3.14159265358979;
    for (int i = 0; i < n; ++i) {
        const double rad = r0 + (r1 - r0) * next();
        const double a = 2 * pi * i / n;
        r.push_back({float(rad * std::cos(a) - 7000), float(rad * std::sin(a) + 500)});
    }
    r.push_back(r.front());
    return r;
}

// A rectangle with notch spikes: two pointing in from the bottom edge, one from the top.
Ring Notched()
{
    return {{0, 0},     {300, 0},    {300, 200},  {300, 0},   {700, 0},
            {700, 150}, {700, 0},    {1000, 0},   {1000, 600}, {500, 600},
            {500, 400}, {500, 600},  {0, 600},    {0, 0}};
}

}  // namespace

TEST(OffsetEngine, SquareGrowsAboutItsCentreInBothOrientations)
{
    const Ring expected = {{-50, -50}, {-50, 1050}, {1050, 1050}, {1050, -50}, {-50, -50}};
    for (const Ring& in : {kSquare, Reversed(kSquare)}) {
        MTH_OffsetEngine e;
        std::vector<Pt> pts = ToPoints(in);
        ASSERT_EQ(1, e.Run(pts.data(), int(pts.size()), -50, 50));
        EXPECT_EQ(0, e.GetError());
        const Ring out = Result(e);
        ASSERT_EQ(expected.size(), out.size());
        for (size_t i = 0; i < out.size(); ++i) {
            EXPECT_FLOAT_EQ(expected[i].x, out[i].x) << i;
            EXPECT_FLOAT_EQ(expected[i].y, out[i].y) << i;
        }
        EXPECT_EQ(0u, e.GetResult()[0].state & Pt::StatePen);  // the outline starts pen up
        EXPECT_NE(0u, e.GetResult()[1].state & Pt::StatePen);
    }
}

TEST(OffsetEngine, FailsWhenTheBoundaryCompactsToFewerThanFourPoints)
{
    const Ring tiny = {{0, 0}, {3, 0}, {3, 3}, {0, 3}, {0, 0}};
    const Ring three = {{0, 0}, {1000, 0}, {0, 1000}};
    for (const Ring& in : {tiny, three}) {
        MTH_OffsetEngine e;
        std::vector<Pt> pts = ToPoints(in);
        EXPECT_EQ(0, e.Run(pts.data(), int(pts.size()), -50, 50));
        EXPECT_EQ(MTH_OffsetEngine::ErrTooFew, e.GetError());
        EXPECT_EQ(0, e.GetResultCount());
    }
    MTH_OffsetEngine e;
    EXPECT_EQ(0, e.Run(nullptr, 10, 1, 1));
    EXPECT_EQ(MTH_OffsetEngine::ErrTooFew, e.GetError());
}

// An offset that leaves nothing of the outline is refused, not reported as a point: an octagon
// 130 units across moved 100 towards its inside, and a square moved by more than its half width.
TEST(OffsetEngine, AnOffsetThatLeavesNoOutlineFailsWithErrorThree)
{
    const Ring octagon = {{0, 0},    {60, -10}, {120, 0},  {130, 60}, {120, 120},
                          {60, 130}, {0, 120},  {-10, 60}, {0, 0}};
    struct {
        Ring ring;
        float d;
    } cases[] = {{octagon, 100}, {Reversed(octagon), 100}, {kSquare, 501}, {kSquare, 5000}};
    for (const auto& c : cases) {
        MTH_OffsetEngine e;
        std::vector<Pt> pts = ToPoints(c.ring);
        EXPECT_EQ(0, e.Run(pts.data(), int(pts.size()), c.d, c.d)) << c.d;
        EXPECT_EQ(MTH_OffsetEngine::ErrTooFew, e.GetError());
        EXPECT_EQ(0, e.GetResultCount());
    }
    // Just inside the half width a thin square is left.
    MTH_OffsetEngine e;
    std::vector<Pt> pts = ToPoints(kSquare);
    ASSERT_EQ(1, e.Run(pts.data(), int(pts.size()), 490, 490));
    EXPECT_EQ(5, e.GetResultCount());
    EXPECT_TRUE(Contains(Result(e), {510, 510}));
}

// Two lobes joined by a neck narrower than twice the distance: the offset parts in two, and the
// larger part is the outline that remains (a simple one, with the engine's orientation); the
// corner attributes that survive stay on their points.
TEST(OffsetEngine, AnOutlineThatPartsKeepsItsLargerPart)
{
    const uint32_t turn = 1u << 1;
    const Ring lobes = {{0, 0},       {2000, 0},    {2000, 950}, {2600, 950}, {2600, 0},
                        {3600, 0},    {3600, 1000}, {2600, 1000}, {2600, 1050}, {2000, 1050},
                        {2000, 2000}, {0, 2000},    {0, 0}};
    for (const Ring& in : {lobes, Reversed(lobes)}) {
        std::vector<Pt> pts = ToPoints(in);
        for (Pt& p : pts)
            if (p.x == 0 && p.y == 2000)
                p.attr |= turn;
        MTH_OffsetEngine e;
        ASSERT_EQ(1, e.Run(pts.data(), int(pts.size()), 100, 100));
        const Ring out = Result(e);
        EXPECT_GT(Sum(out), 0.0);
        // The left lobe's square (a cut may leave a point on one of its sides).
        for (XY p : {XY{100, 100}, XY{1900, 100}, XY{1900, 1900}, XY{100, 1900}})
            EXPECT_TRUE(Contains(out, p)) << p.x << "," << p.y;
        for (XY p : out)
            EXPECT_TRUE(p.x == 100 || p.x == 1900 || p.y == 100 || p.y == 1900)
                << p.x << "," << p.y;
        EXPECT_LE(out.size(), 6u);
        int turns = 0;
        for (int i = 0; i < e.GetResultCount(); ++i)
            if (e.GetResult()[i].attr & turn) {
                ++turns;
                EXPECT_EQ(100.0f, e.GetResult()[i].x);
                EXPECT_EQ(1900.0f, e.GetResult()[i].y);
            }
        EXPECT_EQ(1, turns);
    }
}

// A concave corner and its loop: the L grows outward, the inner corner is cut at the crossing
// of its two moved edges. Far from the origin on the negative side the same must happen (the
// crossing searches must not assume positive coordinates).
TEST(OffsetEngine, ConcaveCornerLoopIsCutAtItsCrossingAnywhereInThePlane)
{
    const Ring expected = {{-50, -50},  {-50, 1050}, {350, 1050}, {350, 350},
                           {1050, 350}, {1050, -50}, {-50, -50}};
    for (float shift : {0.0f, -250000.0f}) {
        for (const Ring& base : {kEll, Reversed(kEll)}) {
            MTH_OffsetEngine e;
            std::vector<Pt> pts = ToPoints(Moved(base, shift, shift));
            ASSERT_EQ(1, e.Run(pts.data(), int(pts.size()), -50, 50));
            const Ring out = Result(e);
            ASSERT_EQ(expected.size(), out.size()) << shift;
            for (const XY& p : expected)
                EXPECT_TRUE(Contains(out, {p.x + shift, p.y + shift})) << p.x << "," << p.y;
            EXPECT_GE(Sum(out), 0.0);
        }
    }
}

// Slots narrower than the offset close up; every point of the result keeps its distance.
TEST(OffsetEngine, NarrowSlotsCloseAndEveryPointKeepsItsDistance)
{
    const Ring comb = Comb();
    for (float d : {-30.0f, -60.0f, 40.0f}) {
        MTH_OffsetEngine e;
        std::vector<Pt> pts = ToPoints(comb);
        ASSERT_EQ(1, e.Run(pts.data(), int(pts.size()), d, std::fabs(d)));
        const Ring out = Result(e);
        for (const XY& p : out) {
            const double dist = RingDist(p, comb);
            EXPECT_GE(dist, std::fabs(d) - 0.01) << d << " at " << p.x << "," << p.y;
        }
        if (d == -60.0f) {
            // A plain rectangle: the slots are gone.
            for (const XY& p : out)
                EXPECT_TRUE(p.x == -60 || p.x == 1060 || p.y == -60 || p.y == 1060)
                    << p.x << "," << p.y;
        }
    }
}

// A near reversal would put a miter point many times the distance away; the corner is cut
// instead, no point moves farther than five times the distance.
TEST(OffsetEngine, SharpCornersStayWithinTheMiterLimit)
{
    const Ring wedge = {{0, 0}, {2000, 40}, {0, 80}, {-500, 500}, {-500, -500}, {0, 0}};
    for (const Ring& in : {wedge, Reversed(wedge)}) {
        MTH_OffsetEngine e;
        std::vector<Pt> pts = ToPoints(in);
        ASSERT_EQ(1, e.Run(pts.data(), int(pts.size()), -20, 20));
        for (const XY& p : Result(e)) {
            const double dist = RingDist(p, in);
            EXPECT_LE(dist, 5 * 20 * 1.05) << p.x << "," << p.y;
            EXPECT_GE(dist, 20 - 0.01) << p.x << "," << p.y;
        }
    }
}

// Notch spikes are lifted out and put back with their length, based on the new outline, and
// they keep their flags; the point they stood on does not carry the notch twice.
TEST(OffsetEngine, NotchSpikesKeepTheirLengthOnTheNewOutline)
{
    const uint32_t notch = 1u << 5, turn = 1u << 1;
    for (bool reverse : {false, true}) {
        Ring in = Notched();
        if (reverse)
            in = Reversed(in);
        std::vector<Pt> pts = ToPoints(in);
        for (Pt& p : pts) {
            if ((p.x == 300 && p.y == 200) || (p.x == 700 && p.y == 150))
                p.attr |= notch;
            if (p.x == 1000 && p.y == 600)
                p.attr |= turn;
        }
        MTH_OffsetEngine e;
        ASSERT_EQ(1, e.Run(pts.data(), int(pts.size()), -25, 25));
        EXPECT_EQ(0, e.GetError());
        const Ring out = Result(e);
        // Base on the moved edge, tip shifted with it: the same length as before.
        for (XY tip : {XY{300, 175}, XY{700, 125}, XY{500, 425}})
            EXPECT_TRUE(Contains(out, tip)) << tip.x << "," << tip.y;
        for (XY foot : {XY{300, -25}, XY{700, -25}, XY{500, 625}})
            EXPECT_TRUE(Contains(out, foot)) << foot.x << "," << foot.y;
        int notches = 0;
        bool turnKept = false;
        for (int i = 0; i < e.GetResultCount(); ++i) {
            const Pt& p = e.GetResult()[i];
            if (p.attr & notch) {
                ++notches;
                EXPECT_TRUE(p.y == 175 || p.y == 125) << p.x << "," << p.y;
            }
            if ((p.attr & turn) && p.x == 1025 && p.y == 625)
                turnKept = true;
        }
        EXPECT_EQ(2, notches);
        EXPECT_TRUE(turnKept);
        EXPECT_EQ(14u, out.size());
    }
}

// An outline handed in without its closing point keeps every vertex.
TEST(OffsetEngine, UnclosedOutlineKeepsItsLastVertex)
{
    Ring open = kSquare;
    open.pop_back();
    std::vector<Pt> pts = ToPoints(open);
    MTH_OffsetEngine e;
    ASSERT_EQ(1, e.Run(pts.data(), int(pts.size()), -50, 50));
    const Ring out = Result(e);
    ASSERT_EQ(5u, out.size());
    EXPECT_TRUE(Contains(out, {1050, -50}));
    EXPECT_TRUE(Contains(out, {-50, 1050}));
}

// Cases for the outside cross-check (offset_xcheck.py compares them with the buffers of an
// independent geometry library): input ring, offset distance, result ring.
TEST(OffsetEngine, WritesCasesForTheOutsideCrossCheck)
{
    struct Case {
        std::string name;
        Ring ring;
        float d;
    };
    std::vector<Case> cases = {
        {"square", kSquare, -50},         {"square_rev", Reversed(kSquare), -50},
        {"square_in", kSquare, 120},      {"ell", kEll, -50},
        {"ell_rev", Reversed(kEll), -50}, {"ell_in", kEll, 100},
        {"comb_narrow", Comb(), -30},     {"comb_closed", Comb(), -60},
        {"comb_rev", Reversed(Comb()), -60}, {"comb_in", Comb(), 40},
        {"wavy", Wavy(400, 0, 0), -100}, {"wavy_far", Wavy(400, -90000, 40000), -300},
        {"wavy_in", Wavy(400, 0, 0), 250}, {"notched", Notched(), -25},
        {"notched_rev", Reversed(Notched()), -25},
    };
    unsigned seed = 12345;
    for (int k = 0; k < 40; ++k) {
        const int n = 8 + k % 30;
        Ring r = Star(seed, n, 2500, 4000);
        if (k % 2)
            r = Reversed(r);
        const float widths[] = {50, 100, 200, 300};
        const float w = widths[k % 4];
        cases.push_back({"star" + std::to_string(k), r, (k % 3 == 0) ? w / 2 : -w / 2});
    }
    // The small part of the corpus of outlines (random concave outlines, shoes with notches,
    // hides, near-degenerate corners); bench/native runs the whole.
    for (const offset_corpus::Case& c : offset_corpus::Make(1)) {
        Ring r;
        for (const offset_corpus::XY& p : c.ring)
            r.push_back({p.x, p.y});
        cases.push_back({c.name, r, c.d});
    }
    const std::string path = std::string(SV_TEST_BINARY_DIR) + "\\offset_xcheck.txt";
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(nullptr, f) << path;
    for (const Case& c : cases) {
        std::vector<Pt> pts = ToPoints(c.ring);
        MTH_OffsetEngine e;
        // A refused offset is written as an empty result: the check holds it against the buffer.
        const int ok = e.Run(pts.data(), int(pts.size()), c.d, std::fabs(c.d));
        if (!ok) {
            EXPECT_EQ(MTH_OffsetEngine::ErrTooFew, e.GetError()) << c.name;
        }
        std::fprintf(f, "case %s %.6f\nin %d", c.name.c_str(), c.d, int(c.ring.size()));
        for (const XY& p : c.ring)
            std::fprintf(f, " %.4f %.4f", p.x, p.y);
        std::fprintf(f, "\nout %d", ok ? e.GetResultCount() : 0);
        for (const XY& p : ok ? Result(e) : Ring())
            std::fprintf(f, " %.4f %.4f", p.x, p.y);
        std::fprintf(f, "\n");
    }
    EXPECT_EQ(0, std::fclose(f));
}
