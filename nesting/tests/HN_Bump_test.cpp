// The bump: the cases of the travel ranges, frames and searches on plain rectangles, and shoe
// pieces bumped in eight directions against nested pieces, a concave hide with bad areas and
// the table, written out for the shapely cross-check (nesting_bump_xcheck).
#include "nesting/station/model/HN_Bump.h"
#include "nesting/station/model/HN_BumpCore.h"
#include "nesting/station/model/HN_HandState.h"
#include "nesting/station/model/HN_NestKus.h"
#include "nesting/station/model/HN_NestLayout.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/model/HN_NestView.h"
#include "nesting/station/model/HN_Options.h"
#include "nesting/station/model/HN_OutlineOffset.h"
#include "drivers/material/DRV_Material.h"
#include "nesting/tests/NestShapes.h"
#include "nesting/tests/OneSessionFixture.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using nestshapes::Piece;
using nestshapes::Rect;
using nestshapes::ShoeOutline;

struct Outcome {
    int found = 0;
    tagAPOINT pos;
};

class BumpTest : public stationtest::OneSessionTest {
protected:
    void SetUp() override
    {
        OneSessionTest::SetUp();
        Bump_opt& b = s->options->bump;
        b.opakovani_uskok = 5;
        b.uskok = 5000;
        b.odskok = 2500;
        b.doraz = 10000;
        b.offset_acept = 1;
        b.offset_mat_acept = 1;
        b.all_offset_ignore = 0;
        s->pieceMenu->gap = 80;
    }
    void TearDown() override
    {
        for (HN_NestKus* k : nested)
            delete k;
        OneSessionTest::TearDown();
    }

    HN_NestKus* Nest(const std::vector<tagAPOINT>& outline)
    {
        nested.push_back(Piece(outline));
        return nested.back();
    }

    // A single bump of the piece (outline about its own centre) from pos.
    Outcome Single(HN_NestKus& mover, float x, float y, float angle, int32_t mode = 0, int32_t sideSteps = 1,
                   int32_t distance = -1, float split = 0, const FRECT* area = nullptr, DRV_Material* m = nullptr)
    {
        mover.MoveToOrigin();
        Outcome r;
        r.pos.x = x;
        r.pos.y = y;
        HN_NestKus* movers[1] = {&mover};
        Bump b(m, *s->options, s->key, nested.data(), int32_t(nested.size()), r.pos, angle, movers, mode, -1,
               FRECT(), sideSteps, distance, split, area);
        lastTests = 0;
        r.found = b.BodyToBody(&r.pos, -1);
        lastTests = b.Geometry().tests;
        lastForward = b.Geometry().ranges.forwardLimit;
        return r;
    }

    std::vector<HN_NestKus*> nested;
    long lastTests = 0;
    float lastForward = 0;
};

// The square piece of side 1000 about its centre.
std::unique_ptr<HN_NestKus> Square(float side = 1000)
{
    return std::unique_ptr<HN_NestKus>(Piece(Rect(0, 0, side, side)));
}

const FRECT kWide(-100000.0f, 100000.0f, 100000.0f, -100000.0f);

}  // namespace

// ---------------------------------------------------------------------------------------------
// The cases of the travel ranges and the frames

TEST_F(BumpTest, FreeRoomTravelsTheWholeWindowAndTheFramesStopIt)
{
    auto sq = Square();
    // Nothing met: the whole "doraz" down.
    Outcome r = Single(*sq, 0, 0, 360, 0, 1, -1, 0, &kWide);
    ASSERT_EQ(r.found, 1);
    EXPECT_NEAR(r.pos.y, -10000, 0.01);
    EXPECT_NEAR(r.pos.x, 0, 0.01);

    // The given area: the bottom at 0, the piece's lower edge at 4500, the gap 80.
    const FRECT area(-20000.0f, 20000.0f, 20000.0f, 0.0f);
    r = Single(*sq, 0, 5000, 360, 0, 1, -1, 0, &area);
    ASSERT_EQ(r.found, 1);
    EXPECT_NEAR(r.pos.y, 500 + 80, 0.05);

    // The table inside the margins and half the accepted gap (offset taken: the gap itself).
    s->options->bump.all_offset_ignore = 1;
    s->options->area = LRECT(100, 200, 300, 400);
    r = Single(*sq, 20000, 5000, 360);
    ASSERT_EQ(r.found, 1);
    EXPECT_NEAR(r.pos.y, 400 + 40 + 80 + 500, 0.05);
    // To the left: "Area left" + g/2 + gap + half the side.
    r = Single(*sq, 2000, 15000, 90);
    ASSERT_EQ(r.found, 1);
    EXPECT_NEAR(r.pos.x, 100 + 40 + 80 + 500, 0.05);
}

TEST_F(BumpTest, StopsAtTheHideBoundaryAtTheAcceptedGap)
{
    const std::string path = std::string(SV_TEST_BINARY_DIR) + "/bump_hide.mat";
    {
        DRV_Material w;
        w.CreateF2(const_cast<char*>(path.c_str()));
        std::vector<tagFPOINT> b = {{0, 0}, {0, 30000}, {40000, 30000}, {40000, 0}, {0, 0}};
        w.PutBoundaryPoints(b.data(), int(b.size()));
        std::vector<tagFPOINT> bad = {{9000, 9000}, {9000, 11000}, {11000, 11000}, {11000, 9000}, {9000, 9000}};
        w.PutBadPoints(bad.data(), int(bad.size()));
        w.PutMaterialInfo(const_cast<char*>("Hide"), const_cast<char*>(""), 0, 0, 0);
    }
    DRV_Material m(path.c_str(), 0);
    s->hasMaterial = 1;
    auto sq = Square();
    // The material's own boundary (accepted gap 0): the piece keeps its gap of 80 above y = 0.
    Outcome r = Single(*sq, 20000, 5000, 360, 0, 1, -1, 0, nullptr, &m);
    ASSERT_EQ(r.found, 1);
    EXPECT_NEAR(r.pos.y, 500 + 80, 1.0);
    // The bad area is an obstacle: dropped above it, the piece rests on its top edge.
    r = Single(*sq, 10000, 14000, 360, 0, 0, -1, 0, nullptr, &m);
    ASSERT_EQ(r.found, 1);
    EXPECT_NEAR(r.pos.y, 11000 + 80 + 500, 1.0);
    // With the gap accepted at the material edge the boundary is taken at that offset.
    s->options->bump.all_offset_ignore = 1;
    m.SetOffset(80);
    const float offsetBottom = m.GetFRectLine(m.GetBoundaryIdx())->bottom;
    m.SetOffset(0);
    ASSERT_NE(offsetBottom, 0.0f);
    r = Single(*sq, 20000, 5000, 360, 0, 1, -1, 0, nullptr, &m);
    ASSERT_EQ(r.found, 1);
    EXPECT_NEAR(r.pos.y, offsetBottom + 80 + 500, 1.0);
    // The material's offset is back at 0.
    EXPECT_FLOAT_EQ(m.GetFRectLine(m.GetBoundaryIdx())->bottom, 0.0f);
}

TEST_F(BumpTest, EscapesSidewaysOrBacksOffOrFails)
{
    Nest(Rect(-1000, 0, 1000, 3000));
    auto sq = Square();
    const tagAPOINT before{0, 2000, ATR()};
    // Overlapping the obstacle's top, no side steps: backed off upwards, then rests on it.
    Outcome r = Single(*sq, 0, 2800, 360, 0, 0, -1, 0, &kWide);
    ASSERT_EQ(r.found, 1);
    EXPECT_NEAR(r.pos.x, 0, 0.01);
    EXPECT_NEAR(r.pos.y, 3000 + 80 + 500, 0.05);
    // With side steps the piece slides off the obstacle and travels the whole way down.
    r = Single(*sq, 0, 1500, 360, 0, 1, -1, 0, &kWide);
    ASSERT_EQ(r.found, 1);
    EXPECT_GE(std::fabs(r.pos.x), 1000 + 80 + 500 - 0.05);
    EXPECT_NEAR(r.pos.y, 1500 - 10000, 0.05);
    // Deep inside without side steps and beyond the back-off: no place, position unchanged.
    s->options->bump.odskok = 500;
    r = Single(*sq, before.x, before.y, 360, 0, 0, -1, 0, &kWide);
    EXPECT_EQ(r.found, 0);
    EXPECT_EQ(r.pos.x, before.x);
    EXPECT_EQ(r.pos.y, before.y);
}

TEST_F(BumpTest, SideStepsOffMoveStraightAndTiesKeepThePlaceInBetween)
{
    // Two obstacles at equal distance on either side of the drop column.
    Nest(Rect(-3000, 0, -1000, 1000));
    Nest(Rect(1000, 0, 3000, 1000));
    auto sq = Square(800);
    Outcome r = Single(*sq, 0, 6000, 360, 0, 0, -1, 0, &kWide);
    ASSERT_EQ(r.found, 1);
    EXPECT_EQ(r.pos.x, 0.0f);
    // With side steps the refinement finds more room in the middle column than over either
    // obstacle, and equal room on both sides keeps the earlier candidate (in place).
    r = Single(*sq, 0, 6000, 360, 0, 1, -1, 0, &kWide);
    ASSERT_EQ(r.found, 1);
    EXPECT_EQ(r.pos.x, 0.0f);
    EXPECT_NEAR(r.pos.y, 6000 - 10000, 0.05);
}

TEST_F(BumpTest, ProbeModeStaysWithinOneUnit)
{
    Nest(Rect(-2000, 0, 2000, 1000));
    auto sq = Square();
    Outcome r = Single(*sq, 0, 1000 + 80 + 500 + 0.4f, 360, 1, 1, -1, 0, &kWide);
    ASSERT_EQ(r.found, 1);
    EXPECT_NEAR(r.pos.y, 1580, 0.05);
    EXPECT_FLOAT_EQ(lastForward, 1.0f);
    // Free further than a unit: it moves by one.
    r = Single(*sq, 0, 5000, 360, 1, 1, -1, 0, &kWide);
    ASSERT_EQ(r.found, 1);
    EXPECT_NEAR(r.pos.y, 4999, 0.01);
    // Overlapping in probe mode: no side steps, no way out.
    r = Single(*sq, 0, 900, 360, 1, 1, -1, 0, &kWide);
    EXPECT_EQ(r.found, 0);
}

TEST_F(BumpTest, SmallAndNegativeGapsOffsetBySix)
{
    Nest(Rect(-2000, 0, 2000, 1000));
    auto sq = Square();
    struct Case {
        float pieceGap, sessionGap;
        int offsetAccept;
    } cases[] = {{-5, -3, 0}, {3, 80, 0}, {6, 80, 0}, {80, -20, 1}, {80, 4, 1}};
    for (const Case& c : cases) {
        sq->gap = c.pieceGap;
        s->pieceMenu->gap = c.sessionGap;
        s->options->bump.offset_acept = c.offsetAccept;
        Outcome r = Single(*sq, 0, 5000, 360, 0, 0, -1, 0, &kWide);
        ASSERT_EQ(r.found, 1);
        EXPECT_NEAR(r.pos.y, 1000 + 6 + 500, 0.05) << c.pieceGap << " " << c.sessionGap;
    }
}

TEST_F(BumpTest, CallerDistanceGivesItsWindowAndSideRange)
{
    auto sq = Square();
    sq->MoveToOrigin();
    HN_NestKus* movers[1] = {sq.get()};
    tagAPOINT p{0, 0, ATR()};
    Bump b(nullptr, *s->options, s->key, nullptr, 0, p, 360, movers, 0, -1, FRECT(), 1, 12, 0, &kWide);
    EXPECT_FLOAT_EQ(b.Geometry().ranges.backLimit, -2.0f);
    EXPECT_FLOAT_EQ(b.Geometry().ranges.forwardLimit, 12.0f);
    EXPECT_EQ(b.Geometry().ranges.sideStep, 2);
    EXPECT_EQ(b.Geometry().ranges.backStep, 2);
    EXPECT_EQ(b.Geometry().ranges.forwardStop, 12);
    ASSERT_EQ(b.BodyToBody(&p, -1), 1);
    EXPECT_NEAR(p.y, -12, 0.01);
    // Below 1 repeats count as 1; the options' ranges.
    s->options->bump.opakovani_uskok = 0;
    Bump o(nullptr, *s->options, s->key, nullptr, 0, p, 360, movers, 0, -1, FRECT(), 1, -1, 0, &kWide);
    EXPECT_EQ(o.Geometry().ranges.sideRepeats, 1);
    EXPECT_EQ(o.Geometry().ranges.sideStep, 5000);
    EXPECT_FLOAT_EQ(o.Geometry().ranges.backLimit, -2500.0f);
}

TEST_F(BumpTest, SplitKeepsOneHalfOfTheTableOrTheHide)
{
    auto sq = Square();
    s->options->bump.all_offset_ignore = 1;
    s->pieceMenu->gap = 0;
    sq->gap = 0;
    // +x keeps the right half: travelling left, the piece stops at the split.
    Outcome r = Single(*sq, 30000, 15000, 90, 0, 0, -1, 20000);
    ASSERT_EQ(r.found, 1);
    EXPECT_NEAR(r.pos.x, 20000 + 6 + 500, 0.05);
    // -x keeps the left half: travelling right it stops there.
    r = Single(*sq, 10000, 15000, 270, 0, 0, -1, -20000);
    ASSERT_EQ(r.found, 1);
    EXPECT_NEAR(r.pos.x, 20000 - 6 - 500, 0.05);
    // A piece on the wrong side of the split finds no place.
    r = Single(*sq, 10000, 15000, 90, 0, 0, -1, 20000);
    EXPECT_EQ(r.found, 0);

    // The hide boundary is clipped at the line in the same way.
    std::vector<hn_bump::Pt> hide = {{0, 0}, {0, 30000}, {40000, 30000}, {40000, 0}, {0, 0}};
    const auto right = hn_bump::ClipAtSplit(hide, 20000, 30000);
    const auto left = hn_bump::ClipAtSplit(hide, -20000, 30000);
    float minR = 1e9f, maxL = -1e9f;
    for (const auto& q : right)
        minR = std::min(minR, q.x);
    for (const auto& q : left)
        maxL = std::max(maxL, q.x);
    EXPECT_FLOAT_EQ(minR, 20000);
    EXPECT_FLOAT_EQ(maxL, 20000);
    EXPECT_EQ(right.front().x, right.back().x);
    EXPECT_EQ(right.front().y, right.back().y);
}

TEST_F(BumpTest, ChainsOfAnOutline)
{
    // A clockwise rectangle: its vertical sides belong to both a rising and a falling chain.
    hn_bump::BumpBody b;
    hn_bump::BuildBody({{0, 0}, {0, 10}, {20, 10}, {20, 0}, {0, 0}}, b);
    ASSERT_EQ(b.rising.size(), 1u);
    ASSERT_EQ(b.falling.size(), 2u);
    EXPECT_EQ(b.rising[0].first, 0);
    EXPECT_EQ(b.rising[0].last, 3);
    EXPECT_EQ(b.falling[0].first, 0);
    EXPECT_EQ(b.falling[0].last, 1);
    EXPECT_EQ(b.falling[1].first, 2);
    EXPECT_EQ(b.falling[1].last, 4);
    // Boxes are floored and ceiled, so moves by fractions keep them around the points.
    hn_bump::MoveBody(0.5, -0.25, b);
    EXPECT_EQ(b.rising[0].left, 0);
    EXPECT_EQ(b.rising[0].right, 21);
    EXPECT_EQ(b.rising[0].bottom, -1);
    EXPECT_EQ(b.rising[0].top, 10);
    EXPECT_TRUE(hn_bump::PointInBody(b, 10, 5));
    EXPECT_FALSE(hn_bump::PointInBody(b, 30, 5));
}

// ---------------------------------------------------------------------------------------------
// Regressions

TEST_F(BumpTest, ChainsWhoseWholeNumberBoxesMeetButNotTheirPointsGiveNoGap)
{
    // x ranges 0 .. 10.2 and 10.6 .. 20: the boxes (ceiled / floored) overlap, the points do not.
    hn_bump::BumpBody a, o;
    hn_bump::BuildBody({{0, 0}, {0, 5}, {10.2f, 5}, {10.2f, 0}, {0, 0}}, a);
    hn_bump::BuildBody({{10.6f, -10}, {10.6f, -5}, {20, -5}, {20, -10}, {10.6f, -10}}, o);
    double mn = 0, mx = 0;
    EXPECT_FALSE(hn_bump::BumpGeometry::ChainGap(a, a.falling.back(), false, o, o.rising[0], true, &mn, &mx));
}

namespace {

// The contact rule over every chain pair of every obstacle and of the frame, without any of the
// passes-over that make the contact test quick: the oracle that the test must match.
int ContactOverEveryPair(const hn_bump::BumpGeometry& g, double back, double forward, double* distance)
{
    using hn_bump::BumpBody;
    using hn_bump::BumpChain;
    const double touch = 0.01;
    const BumpBody& m = g.bodies[0];
    auto gaps = [&](const BumpBody& o, double* room) {
        for (int a = 0; a < 2; ++a)
            for (const BumpChain& y : a ? m.falling : m.rising)
                for (int b = 0; b < 2; ++b)
                    for (const BumpChain& x : b ? o.falling : o.rising) {
                        double mn, mx;
                        if (!hn_bump::BumpGeometry::ChainGap(m, y, a == 0, o, x, b == 0, &mn, &mx))
                            continue;
                        if (mn < -touch && mx > touch)
                            return true;
                        if (mn >= -touch)
                            *room = std::min(*room, std::max(0.0, mn));
                    }
        return false;
    };
    auto mostlyInside = [](const BumpBody& outer, const BumpBody& inner) {
        const size_t n = inner.points.size() - 1;
        int in = 0;
        for (size_t i : {size_t(0), n / 3, (2 * n) / 3})
            in += hn_bump::PointInBody(outer, inner.points[i].x, inner.points[i].y) ? 1 : 0;
        return in >= 2;
    };
    auto boxWithin = [touch](const BumpBody& i, const BumpBody& o) {
        return i.left >= o.left - touch && i.right <= o.right + touch && i.bottom >= o.bottom - touch &&
               i.top <= o.top + touch;
    };
    double room = std::max(0.0, forward);
    for (size_t i = 1; i < g.bodies.size(); ++i) {
        const BumpBody& o = g.bodies[i];
        if (gaps(o, &room) || (boxWithin(m, o) && mostlyInside(o, m)) || (boxWithin(o, m) && mostlyInside(m, o)))
            return 1;
    }
    if (gaps(g.frame, &room) || !mostlyInside(g.frame, m) || room < back)
        return 1;
    *distance = room;
    return 0;
}

}  // namespace

TEST(BumpContact, TheQuickContactTestAnswersAsTheTestOfEveryChainPair)
{
    // A tight nest of shoe pieces (some turned) on a wavy hide; the moving piece at random
    // places in four directions and three travel windows.
    std::mt19937 rng(8989);
    std::uniform_real_distribution<double> jitter(-300, 300), ux(3000, 57000), uy(2000, 28000);
    std::vector<std::vector<hn_bump::Pt>> placed;
    for (int col = 0; col < 9; ++col)
        for (int row = 0; row < 10; ++row) {
            std::vector<tagAPOINT> r = nestshapes::ShoeOutline(200 + 40 * ((col + row) % 4), 0, 0, 0.5f);
            std::vector<hn_bump::Pt> p;
            for (const tagAPOINT& q : r)
                p.push_back({q.x, q.y});
            hn_bump::TurnPoints(p.data(), p.size(), (col * 7 + row) % 3 ? 0 : 25.0 + row * 9);
            const double cx = 5000 + col * 6200 + jitter(rng), cy = 3000 + row * 2600 + jitter(rng);
            for (hn_bump::Pt& q : p) {
                q.x = float(q.x + cx);
                q.y = float(q.y + cy);
            }
            placed.push_back(p);
        }
    std::vector<hn_bump::Pt> hide;
    for (int i = 0; i < 3000; ++i) {
        const double t = -2 * nestshapes::kPi * i / 3000;
        const double r = 1.0 + 0.03 * std::sin(t * 23);
        hide.push_back({float(30000 + 31000 * r * std::cos(t)), float(15000 + 16000 * r * std::sin(t))});
    }
    hide.push_back(hide.front());
    std::vector<tagAPOINT> mover = nestshapes::ShoeOutline(300, 0, 0, 0.5f);
    std::vector<hn_bump::Pt> moving;
    for (const tagAPOINT& q : mover)
        moving.push_back({q.x, q.y});

    const struct {
        double back, forward;
    } windows[] = {{-2500, 10000}, {0, 1500}, {-400, 300}};
    int free = 0, blocked = 0;
    for (double angle : {360.0, 45.0, 90.0, 200.0}) {
        hn_bump::BumpGeometry g;
        for (const auto& r : placed) {
            std::vector<hn_bump::Pt> p = r;
            hn_bump::TurnPoints(p.data(), p.size(), angle);
            g.bodies.emplace_back();
            hn_bump::BuildBody(std::move(p), g.bodies.back());
        }
        std::vector<hn_bump::Pt> frame = hide;
        hn_bump::TurnPoints(frame.data(), frame.size(), angle);
        hn_bump::BuildBody(std::move(frame), g.frame);
        g.hasFrame = true;
        g.bodies.insert(g.bodies.begin(), hn_bump::BumpBody());
        for (int t = 0; t < 60; ++t) {
            double box[4];
            ASSERT_TRUE(hn_bump::BuildMovingBody(moving, 40, ux(rng), uy(rng), angle, g.bodies[0], box));
            for (const auto& w : windows) {
                double quick = -1, every = -1;
                g.SetTravelWindow(w.back, w.forward);
                const int q = g.ContactTest(&quick);
                const int e = ContactOverEveryPair(g, w.back, w.forward, &every);
                ASSERT_EQ(e, q) << "angle " << angle << " test " << t << " window " << w.forward;
                if (q == 0) {
                    EXPECT_EQ(every, quick) << "angle " << angle << " test " << t << " window " << w.forward;
                    ++free;
                } else {
                    ++blocked;
                }
            }
        }
    }
    // Both answers, and free rooms short of the whole window, are in the sample.
    EXPECT_GT(free, 100);
    EXPECT_GT(blocked, 100);
}

TEST_F(BumpTest, DeepOverlapOfALongPieceEndsQuickly)
{
    // A long thin piece dropped across a large obstacle: no escape within the side range, so it
    // backs off or fails after a bounded number of tests.
    Nest(Rect(-20000, -20000, 20000, 20000));
    std::unique_ptr<HN_NestKus> bar(Piece(Rect(0, 0, 30000, 200)));
    Outcome r = Single(*bar, 0, 0, 360, 0, 1, -1, 0, &kWide);
    EXPECT_EQ(r.found, 0);
    EXPECT_LT(lastTests, 500);
}

TEST_F(BumpTest, AnObjectWhoseConstructorEndedEarlyFindsNoPlace)
{
    // A session with a material that holds nothing: the bad areas cannot be taken.
    DRV_Material empty;
    s->hasMaterial = 1;
    auto sq = Square();
    sq->MoveToOrigin();
    HN_NestKus* movers[1] = {sq.get()};
    tagAPOINT p{100, 200, ATR()};
    Bump b(&empty, *s->options, s->key, nullptr, 0, p, 360, movers, 0, -1, FRECT(), 1, -1, 0, nullptr);
    EXPECT_FALSE(b.IsUsable());
    EXPECT_EQ(b.BodyToBody(&p, -1), 0);
    EXPECT_EQ(p.x, 100.0f);
    EXPECT_EQ(p.y, 200.0f);
}

// ---------------------------------------------------------------------------------------------
// Shoe pieces against the shapely oracle

namespace {

std::ofstream& OracleFile()
{
    static std::ofstream f(std::string(SV_TEST_BINARY_DIR) + "/nesting_bump_xcheck.txt");
    return f;
}

void WriteRing(std::ofstream& f, const char* tag, const std::vector<tagAPOINT>& p)
{
    f << tag << ' ' << p.size();
    for (const tagAPOINT& q : p)
        f << ' ' << q.x << ' ' << q.y;
    f << '\n';
}

std::vector<tagAPOINT> Outer(const HN_NestKus& k, float dx = 0, float dy = 0)
{
    std::vector<tagAPOINT> r(k.points, k.points + k.outerCount);
    for (tagAPOINT& q : r) {
        q.x += dx;
        q.y += dy;
    }
    return r;
}

std::vector<tagAPOINT> OffsetOf(const std::vector<tagAPOINT>& in, double d)
{
    std::vector<tagAPOINT> out(in.size() * 4);
    int n = OffsetOutline(d, d, out.data(), in.data(), int(in.size()), 1);
    if (n < 0.6 * in.size())
        n = OffsetOutline(d, d, out.data(), in.data(), int(in.size()), 0);
    out.resize(size_t(n));
    return out;
}

}  // namespace

TEST_F(BumpTest, ShoePiecesInEightDirectionsAgainstNestHideAndBadAreas)
{
    // A concave hide with a bite out of its right side and two bad areas.
    const std::string path = std::string(SV_TEST_BINARY_DIR) + "/bump_shoes.mat";
    std::vector<tagFPOINT> hide, bad1, bad2;
    for (int i = 0; i < 400; ++i) {
        const double t = -2 * nestshapes::kPi * i / 400;
        double r = 1.0 - 0.3 * std::exp(-std::pow(t + 2 * nestshapes::kPi, 2) * 4) -
                   0.3 * std::exp(-std::pow(t, 2) * 4);
        hide.push_back({float(20000 + 19000 * r * std::cos(t)), float(15000 + 14000 * r * std::sin(t))});
    }
    hide.push_back(hide.front());
    for (int i = 0; i < 12; ++i) {
        const double t = -2 * nestshapes::kPi * i / 12;
        bad1.push_back({float(9000 + 900 * std::cos(t)), float(20000 + 700 * std::sin(t))});
        bad2.push_back({float(26000 + 600 * std::cos(t)), float(8000 + 1100 * std::sin(t))});
    }
    bad1.push_back(bad1.front());
    bad2.push_back(bad2.front());
    {
        DRV_Material w;
        w.CreateF2(const_cast<char*>(path.c_str()));
        w.PutBoundaryPoints(hide.data(), int(hide.size()));
        w.PutBadPoints(bad1.data(), int(bad1.size()));
        w.PutBadPoints(bad2.data(), int(bad2.size()));
        w.PutMaterialInfo(const_cast<char*>("Hide"), const_cast<char*>(""), 0, 0, 0);
    }
    DRV_Material m(path.c_str(), 0);

    // Nested shoes in a loose grid, some turned.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            HN_NestKus* k = Nest(ShoeOutline(500, 8000.0f + col * 11000, 6000.0f + row * 8500, 0.8f));
            if ((row + col) % 2)
                k->Rotate(30);
        }

    std::ofstream& f = OracleFile();
    auto run = [&](const char* name, bool withMaterial, float angle, float x, float y, bool group, float split) {
        s->hasMaterial = withMaterial ? 1 : 0;
        std::unique_ptr<HN_NestKus> a(Piece(ShoeOutline(500, 0, 0, 0.6f))), b(Piece(ShoeOutline(500, 0, 0, 0.5f)));
        a->MoveToOrigin();
        b->MoveToOrigin();
        tagAPOINT pos{x, y, ATR()};
        const tagAPOINT start = pos;
        int found;
        std::vector<HN_NestKus*> movers = {a.get()};
        if (group) {
            b->Rotate(90);
            a->anchor = tagAPOINT(-1000, 0, ATR());
            b->anchor = tagAPOINT(2600, 0, ATR());
            movers.push_back(b.get());
            const FRECT box(-1000 - 1800.0f, 1500.0f, 2600 + 600.0f, -1500.0f);
            Bump bump(&m, *s->options, s->key, nested.data(), int32_t(nested.size()), pos, angle, movers.data(), 0,
                      2, box, 1, -1, split, nullptr);
            found = bump.BodyToBody(&pos, 2);
        } else {
            Bump bump(&m, *s->options, s->key, nested.data(), int32_t(nested.size()), pos, angle, movers.data(), 0,
                      -1, FRECT(), 1, -1, split, nullptr);
            found = bump.BodyToBody(&pos, -1);
        }
        if (!found) {
            EXPECT_EQ(pos.x, start.x) << name;
            EXPECT_EQ(pos.y, start.y) << name;
        }
        // The travel direction in the nest: straight down turned back by the bump angle.
        double sn, cs;
        HN_QuadrantSinCos(-angle, &sn, &cs);
        const double dx = -(-1) * sn, dy = -1 * cs;
        const double travelled = (pos.x - start.x) * dx + (pos.y - start.y) * dy;
        const double gap = s->pieceMenu->gap;
        f << "case " << name << ' ' << found << ' ' << gap << ' ' << std::max(gap / 10, 2.0) << ' ' << dx << ' '
          << dy << ' ' << (travelled >= s->options->bump.doraz - 1 ? 1 : 0) << '\n';
        for (HN_NestKus* k : nested)
            WriteRing(f, "obstacle", Outer(*k));
        if (withMaterial) {
            for (const auto* bad : {&bad1, &bad2}) {
                std::vector<tagAPOINT> r;
                for (const tagFPOINT& q : *bad)
                    r.push_back(tagAPOINT(q.x, q.y, ATR()));
                WriteRing(f, "obstacle", r);
            }
            std::vector<hn_bump::Pt> r;
            for (const tagFPOINT& q : hide)
                r.push_back({q.x, q.y});
            r = hn_bump::ClipAtSplit(r, split, float(s->matLength));
            std::vector<tagAPOINT> ring;
            for (const hn_bump::Pt& q : r)
                ring.push_back(tagAPOINT(q.x, q.y, ATR()));
            WriteRing(f, "frame", ring);
        } else {
            const float left = split > 0 ? split : 0, right = split < 0 ? -split : float(s->matWidth);
            WriteRing(f, "frame", Rect(left, 0, right, float(s->matLength)));
        }
        for (HN_NestKus* k : movers) {
            const float ax = group ? k->anchor.x : 0, ay = group ? k->anchor.y : 0;
            const auto bare = Outer(*k, pos.x + ax, pos.y + ay);
            WriteRing(f, "bare", bare);
            WriteRing(f, "moving", OffsetOf(bare, std::max(gap, 6.0)));
        }
        f << "end\n";
        return found;
    };

    int found = 0, cases = 0;
    for (int a = 0; a < 8; ++a) {
        const float angle = float(a * 45 == 0 ? 360 : a * 45);
        for (const auto& p : {std::make_pair(13500.0f, 10500.0f), std::make_pair(19000.0f, 19500.0f),
                              std::make_pair(8000.0f, 10500.0f), std::make_pair(20000.0f, 6500.0f)}) {
            const std::string name = "a" + std::to_string(int(angle)) + "_" + std::to_string(int(p.first)) + "_" +
                                     std::to_string(int(p.second));
            found += run((name + "_hide").c_str(), true, angle, p.first, p.second, false, 0);
            found += run((name + "_table").c_str(), false, angle, p.first, p.second, false, 0);
            found += run((name + "_group").c_str(), true, angle, p.first, p.second, true, 0);
            cases += 3;
        }
        // Into overlaps (onto a nested shoe, onto a bad area) and with the split of two tables.
        const std::string name = "a" + std::to_string(int(angle));
        found += run((name + "_onto_piece").c_str(), true, angle, 19000, 14500, false, 0);
        found += run((name + "_onto_bad").c_str(), true, angle, 9000, 20000, false, 0);
        found += run((name + "_split_right_hide").c_str(), true, angle, 26000, 12000, false, 20000);
        found += run((name + "_split_left_table").c_str(), false, angle, 14000, 12000, false, -20000);
        found += run((name + "_split_group").c_str(), true, angle, 26000, 19500, true, 20000);
        cases += 5;
    }
    f.flush();
    // Most drops find a place; the oracle checks each one.
    EXPECT_GT(found, cases / 2);
}
