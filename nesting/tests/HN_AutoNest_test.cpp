// The automatic placement in the nesting window: the bump repeat and the rectangular repeat of a
// nested sample, checked on the placed outlines (the copies written out for the shapely
// cross-check nesting_autonest_xcheck), every path that ends early, and both window commands
// through real messages to a running nest.
#include "nesting/station/model/HN_AutoNest.h"
#include "nesting/station/window/HN_AutoPages.h"
#include "nesting/station/model/HN_CLS_IOKUS.h"
#include "nesting/station/model/HN_EndNest.h"
#include "nesting/station/window/HN_Commands.h"
#include "nesting/station/model/HN_HandState.h"
#include "nesting/station/model/HN_NestInput.h"
#include "nesting/station/model/HN_NestKus.h"
#include "nesting/station/model/HN_NestLayout.h"
#include "nesting/station/window/HN_NestRun.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/model/HN_NestView.h"
#include "nesting/station/model/HN_Options.h"
#include "drivers/material/DRV_Material.h"
#include "common/tests/support/SvTestSupport.h"
#include "nesting/tests/OneSessionFixture.h"
#include "nesting/tests/RunFixture.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

HN_CLS_IOKUS RectRecord(const char* name, float w, float h, int32_t quantity)
{
    HN_CLS_IOKUS r;
    r.SetName(name, "38", "G", "Oxford");
    const tagAPOINT pts[] = {{0, 0, ATR()}, {0, h, ATR()}, {w, h, ATR()}, {w, 0, ATR()}, {0, 0, ATR()}};
    r.SetPoints(pts, 5, 5);
    r.boundaryBox.SetF(0.0f, h, w, 0.0f);
    r.fullBox = r.boundaryBox;
    r.orderedOriginals = r.orderedFlipped = quantity;
    return r;
}

struct Box {
    float left, bottom, right, top;
};

std::ofstream& OracleFile()
{
    static std::ofstream f(std::string(SV_TEST_BINARY_DIR) + "/nesting_autonest_xcheck.txt");
    return f;
}

class AutoNestTest : public stationtest::OneSessionTest {
protected:
    void SetUp() override
    {
        OneSessionTest::SetUp();
        Options& o = *s->options;
        o.bump.opakovani_uskok = 5;
        o.bump.uskok = 5000;
        o.bump.odskok = 2500;
        o.bump.doraz = 10000;
        o.bump.offset_acept = 1;  // every piece keeps the session's gap; none at the table's edge
        o.bump.offset_mat_acept = 1;
        o.bump.all_offset_ignore = 0;
        o.system.CheckPlanNest = 0;
        o.TypeNestomat = 0;
        o.StartXNestomat = 0;
        o.StartYNestomat = 0;
        o.SizeXNestomat = 10500;
        o.SizeYNestomat = 6500;
        s->pieceMenu->gap = 80;
        s->withQuantities = 1;
        v->m_World = LRECT(0, 30000, 40000, 0);
        v->m_Device = {0, 0, 1600, 1200};
        v->workArea = FRECT(0.0f, 30000.0f, 40000.0f, 0.0f);
        s->layout->pieces = SvHeapAllocArray<HN_NestKus*>(2);
    }
    void TearDown() override
    {
        FreeAutoPieces(*v);
        v->FreeKus();
        OneSessionTest::TearDown();
    }

    void AddLayout(const char* name, float w, float h, int32_t quantity = 1000)
    {
        s->layout->AddInputPiece(RectRecord(name, w, h, quantity), false, true);
    }
    // Nests layout piece i with its centre at (x, y), counted as a hand placement is.
    void Nest(uint32_t i, float x, float y)
    {
        HN_NestKus k(*s->layout->pieces[i]);
        k.MoveToOrigin();
        ASSERT_EQ(v->Putpiece(tagAPOINT(x, y, ATR()), k, 0, 0, 0, 0, tagAPOINT(), -1, false, false, nullptr, false), 1);
        s->pieceMenu->repeatKus = s->layout->pieces[i];
        s->pieceMenu->side = 0;
        CountPlacedKus(s->key);
    }
    std::vector<Box> Boxes() const
    {
        std::vector<Box> b;
        for (int32_t i = 0; i < v->count; ++i)
            b.push_back({v->pieces[i]->box.left, v->pieces[i]->box.bottom, v->pieces[i]->box.right,
                         v->pieces[i]->box.top});
        return b;
    }
    // The nest for the shapely check: the work rectangle, the hide and its bad areas, the pieces.
    void WriteOracle(const char* name, const FRECT& area, const std::vector<std::vector<tagFPOINT>>& hide = {},
                     const std::vector<std::vector<tagFPOINT>>& bad = {})
    {
        std::ofstream& f = OracleFile();
        f << "case " << name << ' ' << s->pieceMenu->gap << '\n';
        f << "area " << area.left << ' ' << area.bottom << ' ' << area.right << ' ' << area.top << '\n';
        auto ring = [&f](const char* kind, const std::vector<tagFPOINT>& p) {
            f << kind << ' ' << p.size();
            for (const tagFPOINT& q : p)
                f << ' ' << q.x << ' ' << q.y;
            f << '\n';
        };
        for (const auto& h : hide)
            ring("hide", h);
        for (const auto& b : bad)
            ring("bad", b);
        for (int32_t i = 0; i < v->count; ++i) {
            const HN_NestKus& k = *v->pieces[i];
            std::vector<tagFPOINT> p;
            for (int32_t j = 0; j < k.outerCount; ++j)
                p.push_back({k.points[j].x, k.points[j].y});
            ring("piece", p);
        }
        f << "end\n";
        f.flush();
    }

    // What each path that ends early must leave: the sample where it was and the counters.
    struct Before {
        int32_t count;
        std::vector<float> x, y;
        std::vector<int32_t> placed;
        HN_NestKus* repeat;
        int32_t side;
    };
    Before Take() const
    {
        Before b{v->count, {}, {}, {}, s->pieceMenu->repeatKus, s->pieceMenu->side};
        for (int32_t i = 0; i < v->count; ++i) {
            b.x.push_back(v->pieces[i]->position.x);
            b.y.push_back(v->pieces[i]->position.y);
        }
        for (uint32_t i = 0; i < s->layout->pieceCount; ++i) {
            b.placed.push_back(s->layout->pieces[i]->placed);
            b.placed.push_back(s->layout->pieces[i]->placedFlipped);
        }
        return b;
    }
    void ExpectUnchanged(const Before& b, const char* what) const
    {
        const Before a = Take();
        ASSERT_EQ(a.count, b.count) << what;
        for (size_t i = 0; i < b.x.size(); ++i) {
            EXPECT_NEAR(a.x[i], b.x[i], 0.05) << what;
            EXPECT_NEAR(a.y[i], b.y[i], 0.05) << what;
        }
        EXPECT_EQ(a.placed, b.placed) << what;
        EXPECT_EQ(a.repeat, b.repeat) << what;
        EXPECT_EQ(a.side, b.side) << what;
        EXPECT_EQ(v->autoPieces, nullptr) << what;
        EXPECT_EQ(v->autoCount, 0) << what;
    }
};

// The copies go in column by column from the bottom: the first column is the nest's first
// pieces up to the first that starts lower again.
size_t FirstColumn(const std::vector<Box>& b)
{
    size_t n = 1;
    while (n < b.size() && b[n].bottom > b[n - 1].bottom - 100)
        ++n;
    return n;
}

}  // namespace

TEST_F(AutoNestTest, BumpRepeatFillsThePlainWorkAreaColumnThenRows)
{
    AddLayout("Vamp", 1000, 1000);
    Nest(0, 20000, 15000);
    const HN_NestKus* repeat = s->pieceMenu->repeatKus;
    const long beeps = HN_BeepCount();
    EXPECT_EQ(AutoHandNest(*v, 0x20), 0) << "the one-piece variant ends with an empty list";
    EXPECT_EQ(HN_BeepCount(), beeps);
    const std::vector<Box> b = Boxes();
    ASSERT_GT(b.size(), 1u);

    // Up the column every step is the size, the gap and the rounding allowance of one unit; the
    // column starts in the corner at the gap (the bump stops within a few units).
    const size_t rows = FirstColumn(b);
    ASSERT_GT(rows, 1u);
    ASSERT_LT(rows, b.size());
    EXPECT_NEAR(b[0].left, 80, 6);
    EXPECT_NEAR(b[0].bottom, 80, 6);
    for (size_t i = 1; i < rows; ++i)
        EXPECT_NEAR(b[i].bottom - b[i - 1].bottom, 1081, 0.5) << i;
    // Across, the column's copies 30 units higher at the step where they rest on the one before:
    // at least the size and the gap, at most a few units more.
    const float sx = b[rows].left - b[0].left;
    EXPECT_GE(sx, 1080.5f);
    EXPECT_LE(sx, 1093.0f);
    EXPECT_NEAR(b[rows].bottom - b[0].bottom, 30, 0.5);

    // The reference: a column from the corner copy up while the next step's middle stays below
    // the top, then the column repeated while its middle stays left of the right edge, each
    // copy whole inside the work area.
    const float pitch = 1081, gx = b[0].left + 500, gy = b[0].bottom + 500;
    size_t expectRows = 1;
    while (gy + expectRows * pitch + pitch / 2 < 6500)
        ++expectRows;
    EXPECT_EQ(rows, expectRows);
    size_t expected = rows;
    for (int c = 1; gx + c * sx + sx / 2 <= 10500; ++c)
        for (size_t r = 0; r < rows; ++r)
            if (b[r].top + 30 <= 6500 && b[r].right + c * sx <= 10500)
                ++expected;
    EXPECT_EQ(b.size(), expected);
    for (const Box& p : b) {
        EXPECT_GE(p.left, 0);
        EXPECT_GE(p.bottom, 0);
        EXPECT_LE(p.right, 10500);
        EXPECT_LE(p.top, 6500);
    }
    // Each copy counted once; the repeat piece and side given back.
    EXPECT_EQ(s->layout->pieces[0]->placed, int32_t(b.size()));
    EXPECT_EQ(s->pieceMenu->repeatKus, repeat);
    WriteOracle("bump_plain_one", FRECT(0.0f, 6500.0f, 10500.0f, 0.0f));
}

TEST_F(AutoNestTest, TheRubberBandChoosesTheWorkArea)
{
    AddLayout("Vamp", 1000, 1000);
    Nest(0, 20000, 15000);
    s->options->TypeNestomat = 1;
    HN_HandState& h = *s->pieceMenu;
    h.bandStart[0] = 440;  // drawn from the lower right to the upper left
    h.bandStart[1] = 1100;
    h.bandEnd[0] = 40;
    h.bandEnd[1] = 900;
    const FRECT band = HN_AutoNestArea(*s);
    EXPECT_FLOAT_EQ(band.left, float(v->DevToWorldX(40)));
    EXPECT_FLOAT_EQ(band.right, float(v->DevToWorldX(440)));
    EXPECT_FLOAT_EQ(band.top, float(v->DevToWorldY(900)));
    EXPECT_FLOAT_EQ(band.bottom, float(v->DevToWorldY(1100)));
    ASSERT_GT(band.top - band.bottom, 3000);
    EXPECT_EQ(AutoHandNest(*v, 0x20), 0);
    ASSERT_GT(v->count, 3);
    for (int32_t i = 0; i < v->count; ++i)
        EXPECT_TRUE(band.Contains(v->pieces[i]->box)) << i;
    WriteOracle("bump_band_one", band);
}

TEST_F(AutoNestTest, BumpRepeatOfAGroupKeepsToAConcaveHideAndOffItsBadArea)
{
    const std::string path = std::string(SV_TEST_BINARY_DIR) + "/autonest_hide.mat";
    // A notch cut into the top edge and a bad area in the lower right part.
    const std::vector<tagFPOINT> hide = {{0, 0},         {0, 12000},     {8000, 12000},  {8000, 7000},
                                         {12500, 7000}, {12500, 12000}, {20000, 12000}, {20000, 0},
                                         {0, 0}};
    const std::vector<tagFPOINT> bad = {{14000, 2000}, {14000, 4500}, {16500, 4500}, {16500, 2000}, {14000, 2000}};
    {
        DRV_Material w;
        w.CreateF2(const_cast<char*>(path.c_str()));
        std::vector<tagFPOINT> h = hide, b = bad;
        w.PutBoundaryPoints(h.data(), int(h.size()));
        w.PutBadPoints(b.data(), int(b.size()));
        w.PutMaterialInfo(const_cast<char*>("Hide"), const_cast<char*>(""), 0, 0, 0);
    }
    v->material = new DRV_Material(path.c_str(), 0);
    s->hasMaterial = 1;
    s->options->SizeXNestomat = 40000;
    s->options->SizeYNestomat = 30000;
    AddLayout("Vamp", 1200, 800);
    AddLayout("Tongue", 600, 600);
    Nest(0, 4000, 4000);
    Nest(1, 4000 + 600 + 200 + 300, 3900);
    EXPECT_EQ(AutoHandNest(*v, 1), 1);
    const int32_t n = v->count;
    ASSERT_GT(n, 2);
    EXPECT_EQ(s->layout->pieces[0]->placed + s->layout->pieces[1]->placed, n);

    // The reference: every place of the grid the copies stand on where a member, inflated by the
    // gap, lies inside the hide's two rectangles and off the bad area, holds a copy of it; none
    // stands where its bare box would leave the hide or meet the bad area.
    auto insideHide = [](float l, float b, float r, float t) {
        const bool lower = l >= 0 && r <= 20000 && b >= 0 && t <= 7000;
        const bool leftPart = l >= 0 && r <= 8000 && b >= 0 && t <= 12000;
        const bool rightPart = l >= 12500 && r <= 20000 && b >= 0 && t <= 12000;
        return lower || leftPart || rightPart;
    };
    auto offBad = [](float l, float b, float r, float t) {
        return r <= 14000 || l >= 16500 || t <= 2000 || b >= 4500;
    };
    for (int32_t i = 0; i < n; ++i) {
        const FRECT& k = v->pieces[i]->box;
        EXPECT_TRUE(insideHide(k.left, k.bottom, k.right, k.top)) << i;
        EXPECT_TRUE(offBad(k.left, k.bottom, k.right, k.top)) << i;
    }
    // The places: the first column repeated at the row step, 30 units higher.
    const std::vector<Box> all = Boxes();
    const size_t inColumn = FirstColumn(all);
    ASSERT_LT(inColumn, all.size());
    const std::vector<Box> firstColumn(all.begin(), all.begin() + long(inColumn));
    const float stepX = all[inColumn].left - all[0].left;
    EXPECT_GE(stepX, 2000 + 80 + 0.5f) << "the group's width and the gap";
    EXPECT_LE(stepX, 2000 + 80 + 13.0f);
    const float g = 80;
    int lower = int(firstColumn.size()), upper = int(firstColumn.size());
    for (int c = 1; c < 20; ++c)
        for (const Box& p : firstColumn) {
            const float l = p.left + c * stepX, r = p.right + c * stepX, b = p.bottom + 30, t = p.top + 30;
            if (r > 20000 + 1)
                continue;
            if (insideHide(l - g, b - g, r + g, t + g) && offBad(l - g, b - g, r + g, t + g))
                ++lower;
            if (insideHide(l, b, r, t) && offBad(l, b, r, t))
                ++upper;
        }
    EXPECT_GE(n, lower);
    EXPECT_LE(n, upper);
    WriteOracle("bump_hide_two", FRECT(0.0f, 12000.0f, 20000.0f, 0.0f), {hide}, {bad});
}

TEST_F(AutoNestTest, EveryEarlyEndLeavesTheSampleAndTheCountersAsTheyWere)
{
    AddLayout("Vamp", 1000, 1000);
    struct Case {
        const char* what;
        int32_t startX, startY, sizeX, sizeY;  // the option rectangle
        LRECT margins;
        FRECT limit;                           // Putpiece's work area
        long beeps;
    } cases[] = {
        {"no corner: the area is smaller than the sample", 100, 100, 600, 600, LRECT(0, 0, 0, 0),
         FRECT(0.0f, 30000.0f, 40000.0f, 0.0f), 1},
        {"the corner lies left of the table's origin", -3000, 0, 10000, 10000, LRECT(-3000, 0, 0, 0),
         FRECT(-3000.0f, 30000.0f, 40000.0f, 0.0f), 3},
        {"the sample is refused at the corner and 30 further", 0, 0, 10000, 10000, LRECT(0, 0, 0, 0),
         FRECT(8000.0f, 30000.0f, 40000.0f, 0.0f), 1},
    };
    Nest(0, 20000, 15000);
    for (const Case& c : cases) {
        s->options->StartXNestomat = c.startX;
        s->options->StartYNestomat = c.startY;
        s->options->SizeXNestomat = c.sizeX;
        s->options->SizeYNestomat = c.sizeY;
        s->options->area = c.margins;
        v->workArea = c.limit;
        const Before before = Take();
        const long beeps = HN_BeepCount();
        EXPECT_EQ(AutoHandNest(*v, 1), 0) << c.what;
        EXPECT_EQ(HN_BeepCount() - beeps, c.beeps) << c.what;
        ExpectUnchanged(before, c.what);
    }
    // The rectangular repeat: the measure puts the sample back; a placing whose every place
    // Putpiece refuses does too.
    v->workArea = FRECT(0.0f, 30000.0f, 10000.0f, 0.0f);
    const Before before = Take();
    RectAutoParams p{0, 0, 0, 0};
    EXPECT_EQ(AutoHandNestCR(*v, 0x80, &p), 1);
    ExpectUnchanged(before, "measure");
    EXPECT_EQ(AutoHandNestCR(*v, 0, &p), 0) << "the work area refuses the sample";
    ExpectUnchanged(before, "a refused placing");
    // An empty nest: nothing to prepare.
    v->FreeKus();
    EXPECT_EQ(PrepareNestomat(*v), 0);
    float d = 0, size[2];
    EXPECT_EQ(PrepareNestomatCR(*v, 1, &d, 1, size), 0);
    p = RectAutoParams{5, 5, 10, 10};
    EXPECT_EQ(AutoHandNestCR(*v, 0x80, &p), 0);
    EXPECT_EQ(p.rows, 0);
    EXPECT_EQ(p.columns, 0);
    EXPECT_EQ(v->count, 0);
}

TEST_F(AutoNestTest, RectangularRepeatMeasuresThenPutsRowsTimesColumnsAndKeepsThePlan)
{
    AddLayout("Vamp", 1200, 800);
    AddLayout("Tongue", 600, 600);
    Nest(0, 1000, 900);
    Nest(1, 1000 + 600 + 200 + 300, 800);
    const Before before = Take();
    RectAutoParams p{0, 0, 0, 0};
    ASSERT_EQ(AutoHandNestCR(*v, 0x80, &p), 1);
    ExpectUnchanged(before, "the measure puts the sample back");
    // The sample 2000 x 800: at its size, the gap and one unit; as many as fit whole from the
    // sample to the option rectangle's top (6500) and right (10500).
    EXPECT_NEAR(p.columnDistance, 2000 + 80 + 1, 0.01);
    EXPECT_NEAR(p.rowDistance, 800 + 80 + 1, 0.01);
    const float gx = 1400, gy = 900;  // the group's centre (the probe moves it at most one unit down)
    EXPECT_EQ(p.columns, int(std::floor((10500 - (gx + 1000)) / 2081.0)) + 1);
    EXPECT_EQ(p.rows, int(std::floor((6500 - (gy + 400)) / 881.0)) + 1);
    ASSERT_GT(p.rows, 1);
    ASSERT_GT(p.columns, 1);

    ASSERT_EQ(AutoHandNestCR(*v, 0, &p), 1);
    EXPECT_EQ(v->count, 2 * p.rows * p.columns);
    EXPECT_EQ(s->layout->pieces[0]->placed, p.rows * p.columns);
    EXPECT_EQ(s->layout->pieces[1]->placed, p.rows * p.columns);
    // On the grid at the distances, from the sample's place.
    for (int32_t i = 0; i < v->count; ++i) {
        const HN_NestKus& k = *v->pieces[i];
        const bool vamp = k.box.dX() > 1000;
        const float x0 = vamp ? 1000 : 2100, y0 = vamp ? 900 : 800;
        const double cx = (k.position.x - x0) / p.columnDistance, cy = (k.position.y - y0) / p.rowDistance;
        EXPECT_NEAR(cx, std::round(cx), 0.01) << i;
        EXPECT_NEAR(cy, std::round(cy), 0.01) << i;
    }
    WriteOracle("rect_two", FRECT(-1.0e6f, 1.0e6f, 1.0e6f, -1.0e6f));

    // With the plan checked, the Vamp stops at its quantity; the Tongue fills every place.
    v->FreeKus();
    for (uint32_t i = 0; i < 2; ++i)
        s->layout->pieces[i]->placed = s->layout->pieces[i]->placedFlipped = 0;
    s->layout->pieces[0]->quantity = s->layout->pieces[0]->quantityFlipped = 5;
    s->options->system.CheckPlanNest = 1;
    Nest(0, 1000, 900);
    Nest(1, 1000 + 600 + 200 + 300, 800);
    RectAutoParams q{3, 4, p.rowDistance, p.columnDistance};
    ASSERT_EQ(AutoHandNestCR(*v, 0, &q), 1);
    EXPECT_EQ(s->layout->pieces[0]->placed, 5);
    EXPECT_EQ(s->layout->pieces[1]->placed, 12);
    EXPECT_EQ(v->count, 17);
}

// ---------------------------------------------------------------------------------------------
// The window commands on a running nest

namespace {

using AutoNestRun = stationtest::RunTest;

// The sample: the first layout piece at (x, y), counted.
void NestSample(HN_NestSession& s, float x, float y)
{
    HN_NestView& v = *s.View();
    HN_NestKus k(*s.layout->pieces[0]);
    k.MoveToOrigin();
    v.Putpiece(tagAPOINT(x, y, ATR()), k, 0, 0, 0, 0, tagAPOINT(), -1, false, false, s.calib, false);
    s.pieceMenu->repeatKus = s.layout->pieces[0];
    s.pieceMenu->side = 0;
    CountPlacedKus(s.key);
}

}  // namespace

TEST_F(AutoNestRun, BothRepeatCommandsFillTheTableThroughTheFrame)
{
    stationtest::ShownArea b(parent, {RectRecord("Vamp", 400, 200, 500)});
    int32_t afterBump = -1, afterRect = -1, shownRows = -1, shownColumns = -1, placedAfterRect = -1;
    bool overlapFree = true;
    {
        stationtest::Driver d;
        HWND frame = nullptr;
        std::unique_ptr<svtest::DialogAnswerer> answer;
        d.steps.push_back([&] {
            frame = stationtest::FindFrame();
            if (!frame || !IsWindowVisible(frame))
                return false;
            HN_NestSession* s = g_NestSessions.GetActive();
            Options& o = *s->options;
            o.TypeNestomat = 0;
            o.StartXNestomat = 0;
            o.StartYNestomat = 0;
            o.SizeXNestomat = 3000;  // beyond the table: the table's edge holds
            o.SizeYNestomat = 2000;
            o.area = LRECT(0, 0, 0, 0);
            o.bump.offset_acept = 1;
            o.bump.offset_mat_acept = 1;
            o.bump.all_offset_ignore = 0;
            s->pieceMenu->gap = 40;
            NestSample(*s, float(s->matWidth) / 2, float(s->matLength) / 2);
            SendMessageA(frame, WM_COMMAND, LM_NESTOMATBUMP, 0);
            afterBump = s->View()->count;
            const HN_NestView& v = *s->View();
            for (int32_t i = 0; i < v.count; ++i)
                for (int32_t j = i + 1; j < v.count; ++j) {
                    FRECT c;
                    if (v.pieces[i]->box.Intersect(v.pieces[j]->box, c) && c.dX() > 0.5f && c.dY() > 0.5f)
                        overlapFree = false;
                }
            UpdateWindow(frame);
            svtest::SaveScreenshot("AutoNestBumpRepeat");
            return true;
        });
        d.steps.push_back([&] {
            HN_NestSession* s = g_NestSessions.GetActive();
            s->View()->FreeKus();
            s->layout->pieces[0]->placed = s->layout->pieces[0]->placedFlipped = 0;
            NestSample(*s, 600, 400);
            InvalidateRect(frame, nullptr, TRUE);
            UpdateWindow(frame);
            answer.reset(new svtest::DialogAnswerer("Rectangular Nestomat", [&](HWND dlg) {
                BOOL ok = FALSE;
                shownRows = int32_t(GetDlgItemInt(dlg, IDC_AUNESTCR_ROWS, &ok, TRUE));
                shownColumns = int32_t(GetDlgItemInt(dlg, IDC_AUNESTCR_COLUMNS, &ok, TRUE));
                SetDlgItemTextA(dlg, IDC_AUNESTCR_ROWS, "2");
                SetDlgItemTextA(dlg, IDC_AUNESTCR_COLUMNS, "3");
                svtest::SaveScreenshot("AutoNestRectangularDialog");
                svtest::ClickDialogButton(dlg, IDOK);
            }));
            return true;
        });
        // The Rect button by a real click: the Tools palette takes it while the frame stands
        // disabled under its piece menu.
        d.steps.push_back([&] { return stationtest::ClickStationButton(frame, LM_NESTOMATCOLROW); });
        d.steps.push_back([&] {
            if (!answer->Answered())
                return false;
            HN_NestSession* s = g_NestSessions.GetActive();
            if (svtest::FindThreadDialog("Rectangular Nestomat"))
                return false;
            afterRect = s->View()->count;
            placedAfterRect = s->layout->pieces[0]->placed;
            UpdateWindow(frame);
            svtest::SaveScreenshot("AutoNestRectangularRepeat");
            s->View()->FreeKus();  // a frame closes only over an empty nest
            // The close command: no button or key gives it to the frame (the piece menu's close
            // button closes the menu), so it is posted.
            PostMessageA(frame, WM_COMMAND, 507, 0);
            return true;
        });
        EXPECT_EQ(HN_HandNest(&b.in), 1);
        EXPECT_FALSE(d.timedOut);
    }
    EXPECT_GT(afterBump, 10) << "the table is filled with copies";
    EXPECT_TRUE(overlapFree);
    EXPECT_GT(shownRows, 1);
    EXPECT_GT(shownColumns, 1);
    EXPECT_EQ(afterRect, 6) << "2 rows by 3 columns";
    EXPECT_EQ(placedAfterRect, 6);
}
