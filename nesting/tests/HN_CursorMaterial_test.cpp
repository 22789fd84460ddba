// The material of a nest (fit test, choosing a file, the default rectangle), the outline offset
// and the piece cursor on a real window.
#include "nesting/station/model/HN_CursorKus.h"
#include "nesting/station/model/HN_EndNest.h"
#include "nesting/station/model/HN_HandState.h"
#include "nesting/station/model/HN_NestKus.h"
#include "nesting/station/model/HN_NestLayout.h"
#include "nesting/station/model/HN_NestMaterial.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/window/HN_NestWindows.h"
#include "nesting/station/model/HN_NestView.h"
#include "nesting/station/model/HN_Options.h"
#include "nesting/station/model/HN_OutlineOffset.h"
#include "drivers/material/DRV_Material.h"
#include "common/SvHeap.h"
#include "common/geom/TEState.h"
#include "nesting/tests/NestShapes.h"
#include "nesting/tests/RegistryFixture.h"
#include "nesting/tests/StationFixture.h"
#include "common/tests/support/SvTestSupport.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using nestshapes::kPi;
using nestshapes::Pen;
using nestshapes::Piece;
using nestshapes::Ring;
using nestshapes::ShoeOutline;

// The buffer holds four output points per input point, the most OffsetOutline may write. The call
// returns how many it did write, and the vector is then cut to that number, so size() in the tests
// is the true point count. The distance d is passed for both distance arguments.
std::vector<tagAPOINT> Offset(double d, const std::vector<tagAPOINT>& in, int cleanUp = 1)
{
    std::vector<tagAPOINT> out(in.size() * 4);
    const int n = OffsetOutline(d, d, out.data(), in.data(), int(in.size()), cleanUp);
    out.resize(size_t(n));
    return out;
}

// Returns the failAfter hook of the heap inside Drivers.dll, found through the module handle. The
// tests pass 0 to make an allocation in the driver fail and -1 to end that. The pointer is tested
// for null before it is called.
void (*DriversHeapFailAfter())(long)
{
    return SvHeapHooksOf(GetModuleHandleA("Drivers.dll")).failAfter;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Outline offset

TEST(OffsetOutline, RectangleGivesSidesAtTheDistanceAndThreePointsPerCorner)
{
    // Clockwise with y up: the offset runs outwards.
    const auto rect = Ring({{0, 0}, {0, 100}, {200, 100}, {200, 0}});
    const auto out = Offset(10, rect);
    ASSERT_EQ(out.size(), 13u);  // 4 corners x 3, closed
    EXPECT_EQ(out.front().x, out.back().x);
    EXPECT_EQ(out.front().y, out.back().y);
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    int bisector = 0;
    for (const auto& p : out) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
        // A point squarely out from a side end, such as (-10, 0) for the corner (0, 0), is also 10
        // away but shares a coordinate with the corner. The last two conditions rule such points
        // out, so what counts is a point like (-7.07, -7.07).
        for (auto c : {std::make_pair(0.f, 0.f), {0.f, 100.f}, {200.f, 100.f}, {200.f, 0.f}})
            if (std::fabs(std::hypot(p.x - c.first, p.y - c.second) - 10) < 1e-3 && p.x != c.first &&
                p.y != c.second)
                ++bisector;
    }
    EXPECT_FLOAT_EQ(minX, -10);
    EXPECT_FLOAT_EQ(maxX, 210);
    EXPECT_FLOAT_EQ(minY, -10);
    EXPECT_FLOAT_EQ(maxY, 110);
    EXPECT_EQ(bisector, 4) << "one middle point per corner at the distance, on the bisector";
}

TEST(OffsetOutline, GentleCornerGivesOneMiterPoint)
{
    // A square with one corner cut into two 5-degree turns... a long side bent by 10 degrees.
    const double a = 10.0 * kPi / 180;
    // The vertex after the bend lies 100 units on, in a direction turned down by 10 degrees: about
    // (198.5, 82.6) once 100 is added to by. Both sides that meet at the bend are therefore long
    // compared with the offset of 10.
    const float bx = float(100 + 100 * std::cos(a)), by = float(100 * std::sin(-a));
    const auto ring = Ring({{0, 0}, {0, 100}, {100, 100}, {bx, by + 100}, {bx, -50}, {0, -50}});
    const auto out = Offset(10, ring);
    // The bend at (100, 100) turns by 10 degrees: one point at d / cos(5 deg) from the vertex.
    int close = 0;
    // The window of 20 around the bend takes in the miter point, which lies about 10.04 away. The
    // neighbouring vertices are 100 away, so their own offset points cannot be counted by mistake.
    for (const auto& p : out)
        if (std::hypot(p.x - 100, p.y - 100) < 20) {
            ++close;
            EXPECT_NEAR(std::hypot(p.x - 100, p.y - 100), 10 / std::cos(a / 2), 1e-3);
        }
    EXPECT_EQ(close, 1);
}

TEST(OffsetOutline, ZeroDistanceTinyOutlinesAndSpikesTerminate)
{
    const auto rect = Ring({{0, 0}, {0, 100}, {200, 100}, {200, 0}});
    // A distance of 0.5 counts as none: the outline must come back with its own points, not as a
    // rectangle half a unit larger.
    const auto same = Offset(0.5, rect);
    ASSERT_EQ(same.size(), rect.size());
    for (size_t i = 0; i < rect.size(); ++i)
        EXPECT_EQ(same[i].x, rect[i].x);

    // Every point within 4 units: given back closed and unchanged.
    const auto tiny = Ring({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    const auto t = Offset(50, tiny);
    ASSERT_EQ(t.size(), tiny.size());
    // Point 2 is the corner (1, 1). An offset of 50 that was really applied would have moved it
    // far away.
    EXPECT_EQ(t[2].x, 1.0f);
    // A single point repeated.
    const auto dot = Ring({{5, 5}, {5, 5}, {5, 5}});
    // With equal points no side has a direction to offset along. The call must still end and hand
    // back as many points as it was given.
    EXPECT_EQ(Offset(50, dot).size(), dot.size());

    // A spike narrower than half the distance loses its tip.
    const auto spike = Ring({{0, 0}, {0, 100}, {100, 100}, {101, 400}, {102, 100}, {200, 100}, {200, 0}});
    // The spike is 2 wide at its base and rises from y 100 to 400. Its base side moves out to
    // about y 120, so the limit of 150 leaves room for that side but not for a remnant of the tip.
    const auto s = Offset(20, spike);
    for (const auto& p : s)
        EXPECT_LT(p.y, 150) << "no trace of the spike";
    // The buffer rule: never more than 4 points per input point.
    for (int n : {3, 4, 5, 9}) {
        // The points jump between y 0 and 300 while moving on by 10, so the corners are far
        // sharper than the offset of 40 can follow. For n = 3 they are (0, 0), (10, 300), (20, 0)
        // and the closing copy: 4 points, so at most 16 may come back.
        std::vector<tagAPOINT> zig;
        for (int i = 0; i < n; ++i)
            zig.push_back(tagAPOINT(float(i * 10), float((i % 2) * 300), Pen(i > 0)));
        zig.push_back(zig.front());
        EXPECT_LE(Offset(40, zig).size(), zig.size() * 4);
    }
}

namespace {

// A clockwise circle whose points lie `step` apart: far enough apart to carry directions, yet
// each point's second neighbour is closer than half of an offset of 25.
std::vector<tagAPOINT> DenseCircle(double radius, double step)
{
    // Cutting the count down to a whole number makes the spacing along the arc slightly larger
    // than step, not smaller: radius 400 and step 5 give 502 points about 5.006 apart.
    const int n = int(2 * kPi * radius / step);
    std::vector<tagAPOINT> r;
    for (int i = 0; i < n; ++i) {
        // The negative angle runs the circle clockwise with y up, the direction in which an offset
        // grows the outline.
        const double t = -2 * kPi * i / n;
        r.push_back(tagAPOINT(float(radius * std::cos(t)), float(radius * std::sin(t)), Pen(i > 0)));
    }
    r.push_back(r.front());
    // The copied start point carries the flag of a first point. As the closing point it ends a
    // side, so it gets the flag the other following points have.
    r.back().atr = Pen(true);
    return r;
}

}  // namespace

TEST(OffsetOutline, DenseSmoothOutlineKeepsEveryPoint)
{
    // In each row two steps are shorter than half the distance: 10 against 12.5, 9 against 20, and
    // 12 against 12.5, the last one only just. A clean-up that drops points by their closeness to
    // a second neighbour would thin these smooth outlines.
    struct Row {
        double radius, step, d;
    } rows[] = {{400, 5, 25}, {400, 4.5, 40}, {2000, 6, 25}};
    for (const Row& r : rows) {
        const auto ring = DenseCircle(r.radius, r.step);
        const auto out = Offset(r.d, ring);
        // Every corner is gentle: one miter point per input point, closed.
        ASSERT_EQ(out.size(), ring.size()) << r.radius << " step " << r.step;
        // The miter adds next to nothing to the radius here: with 502 points the half turn at a
        // corner is about 0.36 degrees, so 25 / cos(0.36 deg) is about 25.0005, well within the
        // tolerance of 0.05.
        for (const auto& p : out)
            EXPECT_NEAR(std::hypot(p.x, p.y), r.radius + r.d, 0.05);
        // Each input point has its own output point straight out from it.
        for (size_t i = 0; i + 1 < ring.size(); ++i) {
            // Matching is done by direction from the centre. std::remainder brings the difference
            // into -pi to pi, so angles on either side of the jump at pi still match. The limit of
            // 1e-4 is far below the angle between neighbours, at least 0.003, so a neighbour
            // cannot stand in for a dropped point.
            const double a = std::atan2(ring[i].y, ring[i].x);
            double nearest = 1e9;
            for (const auto& p : out)
                nearest = std::min(nearest, std::fabs(std::remainder(a - std::atan2(p.y, p.x), 2 * kPi)));
            EXPECT_LT(nearest, 1e-4) << "no output point straight out from input point " << i;
        }
    }
}

// Writes outlines and their offsets for the outside comparison (nesting_offset_xcheck).
TEST(OffsetOutline, CasesForTheOutsideComparison)
{
    // The cases mix smooth, concave and narrow outlines. The test itself asserts little about the
    // results; it hands each input with its offset to the outside comparison, which therefore
    // needs the distance as well as both point lists.
    struct Case {
        const char* name;
        double d;
        std::vector<tagAPOINT> ring;
    };
    std::vector<Case> cases;
    cases.push_back({"shoe500", 10, ShoeOutline(500)});
    cases.push_back({"shoe500_d25", 25, ShoeOutline(500)});
    // A deep narrow notch: the offset closes it and must leave no loop behind.
    cases.push_back({"notch", 20, Ring({{0, 0}, {0, 400}, {180, 400}, {195, 100}, {210, 400}, {400, 400}, {400, 0}})});
    cases.push_back({"ell", 25, Ring({{0, 0}, {0, 600}, {200, 600}, {200, 200}, {600, 200}, {600, 0}})});
    cases.push_back({"circle_dense", 25, DenseCircle(400, 5)});
    // The slots are 50 wide and each of their sides moves in by 15, so 20 stays open. In the notch
    // case above, the gap is at most 30 wide against 2 x 20 and closes.
    cases.push_back({"comb", 15, Ring({{0, 0}, {0, 300}, {50, 300}, {50, 100}, {100, 100}, {100, 300}, {150, 300},
                                       {150, 100}, {200, 100}, {200, 300}, {250, 300}, {250, 0}})});
    std::ofstream f(std::string(SV_TEST_BINARY_DIR) + "/nesting_offset_xcheck.txt");
    for (const auto& c : cases) {
        const auto out = Offset(c.d, c.ring);
        // A closed outline with any area needs at least four points, closing point included, so
        // more than four shows that the offset did not collapse.
        ASSERT_GT(out.size(), 4u) << c.name;
        // A case takes three lines: its name and distance, then "in" with the input as x y pairs,
        // then "out" with the offset in the same form. The pen flags are not written, so a reader
        // must take each list as one closed ring.
        f << "case " << c.name << " " << c.d << "\n in";
        for (const auto& p : c.ring)
            f << " " << p.x << " " << p.y;
        f << "\n out";
        for (const auto& p : out)
            f << " " << p.x << " " << p.y;
        f << "\n";
    }
}

// ---------------------------------------------------------------------------------------------
// Material of the nest

namespace {

// Builds one nest session by hand, without the program's own start-up, and offers helpers that
// write and install hides. The layout, options and piece menu are allocated in SetUp and deleted
// in TearDown, so a test must not delete them itself.
class MaterialTest : public regtest::StationRegistry {
protected:
    void SetUp() override
    {
        regtest::StationRegistry::SetUp();
        stationtest::EnsureAttached();
        // Room for the session has to be made before Add can hand one out. The pointer s belongs
        // to g_NestSessions and is valid until Free in TearDown.
        g_NestSessions.Alloc(1);
        s = g_NestSessions.Add(0);
        s->layout = new HN_NestLayout(int32_t(s->key), 0);
        s->options = new Options;
        s->options->x_size = 5000;
        s->options->y_size = 4000;
        // These are margins, not a rectangle on the sheet. With 5000 by 4000 they leave x from 100
        // to 5000 - 300 = 4700 and y from 400 to 4000 - 200 = 3800.
        s->options->area = LRECT(100, 200, 300, 400);  // left, top, right, bottom
        s->pieceMenu = new HN_HandState();
        s->pieceMenu->gap = 100;
        s->matWidth = 5000;
        s->matLength = 4000;
        dir = svtest::TempDir() + "\\hn_material";
        // The result is ignored because the folder may be there from an earlier test, which is
        // just as good.
        CreateDirectoryA(dir.c_str(), nullptr);
    }
    void TearDown() override
    {
        // Allocation failure is switched off first. A test that stopped between fail(0) and
        // fail(-1) would otherwise leave the driver failing during this clean-up and in the tests
        // that follow.
        if (auto fail = DriversHeapFailAfter())
            fail(-1);
        // This must run while the piece menu still exists, because it deletes the cursor held
        // there and clears the pointer. The session itself goes last, since the deletes in between
        // reach their objects through it.
        FreeNestWindow(*s);
        delete s->layout;
        delete s->options;
        delete s->pieceMenu;
        g_NestSessions.Free();
        regtest::StationRegistry::TearDown();
    }

    HN_NestView& View() { return *s->View(); }

    // A material file with the given boundary (nest units) written by the driver itself.
    std::string WriteHide(const char* name, const std::vector<tagAPOINT>& boundary,
                          const std::vector<tagAPOINT>& badArea = {})
    {
        // An old file of the same name is removed first, so the driver starts from nothing and a
        // test cannot read a hide left by an earlier one.
        const std::string path = dir + "\\" + name;
        DeleteFileA(path.c_str());
        DRV_Material m;
        // Tells how far the writing got when the driver throws: 0 is creating the file, 1 is the
        // boundary and bad points, 2 is the material info. The catch turns the exception into a
        // test failure and the path is still returned.
        int step = 0;
        try {
            m.CreateF2(const_cast<char*>(path.c_str()));
            step = 1;
            std::vector<tagAPOINT> b(boundary);
            m.PutBoundaryPoints(b.data(), int(b.size()));
            std::vector<tagAPOINT> bad(badArea);
            if (!bad.empty())
                m.PutBadPoints(bad.data(), int(bad.size()));
            step = 2;
            m.PutMaterialInfo(const_cast<char*>("H"), const_cast<char*>(""), 0, 0, 0);
        } catch (...) {
            ADD_FAILURE() << "writing the hide failed at step " << step;
        }
        return path;
    }

    // The hide takes the whole way through a file: WriteHide writes it and DRV_Material reads it
    // back, so the fit tests work on what the driver makes of the points. Calling it again
    // replaces both the file and the material in the view.
    void UseHide(const std::vector<tagAPOINT>& boundary)
    {
        const std::string path = WriteHide("hide.mth", boundary);
        delete View().material;
        try {
            View().material = new DRV_Material(path.c_str(), 0);
        } catch (...) {
            ADD_FAILURE() << "reading the hide failed";
        }
        s->hasMaterial = 1;
    }

    HN_NestSession* s = nullptr;
    std::string dir;
};

}  // namespace

TEST_F(MaterialTest, WorkAreaFitIncludesItsEdges)
{
    // Work area: x 100 .. 4700, y 400 .. 3800.
    std::unique_ptr<HN_NestKus> k(Piece(Ring({{-50, -50}, {-50, 50}, {50, 50}, {50, -50}})));
    // The piece reaches 50 each way from its origin, so it fits at x 150 to 4650 and y 450 to
    // 3750. The first two rows lie exactly on those limits, and the last four are one unit past
    // the left, right, top and bottom limit in turn.
    struct Row {
        float x, y;
        int result;
    } rows[] = {
        {150, 450, 0}, {4650, 3750, 0}, {2000, 2000, 0}, {149, 450, 1}, {4651, 2000, 1}, {2000, 3751, 1}, {2000, 449, 1},
    };
    for (const Row& r : rows) {
        // The beep counter is not reset between rows, so only its growth is compared. The result,
        // 0 for a fit and 1 for a refusal, is also the number of beeps expected.
        const long beeps = HN_BeepCount();
        EXPECT_EQ(IsKusInMaterial(*s, tagAPOINT(r.x, r.y, ATR()), *k), r.result) << r.x << "," << r.y;
        EXPECT_EQ(HN_BeepCount() - beeps, r.result) << "one beep per refusal";
    }
}

TEST_F(MaterialTest, MaterialFitTestsVerticesAndEdgesAtTheAcceptedOffset)
{
    // A concave hide: a U whose notch runs down from the top between x 2000 and 3000.
    UseHide(Ring({{0, 0}, {0, 4000}, {2000, 4000}, {2000, 1500}, {3000, 1500}, {3000, 4000}, {5000, 4000}, {5000, 0}}));
    // The gap applies to the material edge.
    s->options->bump.all_offset_ignore = 1;
    s->options->bump.offset_acept = 1;
    s->pieceMenu->gap = 400;
    DRV_Material& m = *View().material;
    const int b = m.GetBoundaryIdx();
    const FRECT plain = *m.GetFRectLine(b);
    // Measures where the edge lies at the offset that session options and gap give, using the same
    // GetAcceptedOffset value a fit should be judged by. The offset is then put back to 0 so that
    // the fit test starts from the plain edge.
    m.SetOffset(GetAcceptedOffset(*s, s->pieceMenu->gap));
    const FRECT offset = *m.GetFRectLine(b);
    m.SetOffset(0);
    // If the offset did not move the edge, there would be no band between the two edges and the
    // second row below would test nothing.
    ASSERT_NE(offset.left, plain.left);
    // Between the plain and the offset edge: it fits exactly when the offset edge lies outside.
    const float band = (offset.left + plain.left) / 2;
    // The expected result follows from the direction in which the edge moved. Were it to go from 0
    // out to -40, band would be -20 and the box would fit; were it to go in to 40, band would be
    // 20 and the box would be refused.
    const int inBand = offset.left < plain.left ? 0 : 1;
    const float outside = std::min(offset.left, plain.left) - 2;

    std::unique_ptr<HN_NestKus> box(Piece(Ring({{0, 0}, {0, 200}, {200, 200}, {200, 0}})));
    // Its vertices at x 1000 and 4000 lie in the two arms, its top edge crosses the notch.
    std::unique_ptr<HN_NestKus> bridge(Piece(Ring({{0, 0}, {0, 200}, {3000, 200}, {3000, 0}})));
    // The bridge rows differ only in height. At y 800 the piece ends at 1000, below the notch
    // floor of 1500. At y 3000 its four vertices all lie in the arms, so testing vertices alone
    // would let it pass; the edge test has to refuse it.
    struct Row {
        const char* what;
        const HN_NestKus* piece;
        float x, y;
        int result;
    } rows[] = {
        {"inside", box.get(), 1000, 1000, 0},
        {"left vertices between the edges", box.get(), band, 1000, inBand},
        {"left vertices outside the offset edge", box.get(), outside, 1000, 1},
        {"outside", box.get(), -500, 1000, 1},
        {"low bridge under the notch", bridge.get(), 1000, 800, 0},
        {"bridge across the notch", bridge.get(), 1000, 3000, 1},
    };
    for (const Row& r : rows) {
        const long beeps = HN_BeepCount();
        EXPECT_EQ(IsKusInMaterial(*s, tagAPOINT(r.x, r.y, ATR()), *r.piece), r.result) << r.what;
        EXPECT_EQ(HN_BeepCount() - beeps, r.result) << r.what;
        // The fit test works by setting the offset on the material the view shares. An offset left
        // behind would shift the edge for the next user of that material, so it must be back after
        // a fit and after a refusal alike.
        EXPECT_EQ(*m.GetFRectLine(b), plain) << r.what << ": the offset is back at 0";
    }
    // The material fails inside the test (its point copy cannot be had): refused, offset 0.
    auto fail = DriversHeapFailAfter();
    ASSERT_NE(fail, nullptr);
    fail(0);
    // The same box at the same place fits in the first row above, so the 1 here comes from the
    // failure alone: a fit that cannot be worked out counts as a refusal.
    EXPECT_EQ(IsKusInMaterial(*s, tagAPOINT(1000, 1000, ATR()), *box), 1);
    fail(-1);
    EXPECT_EQ(*m.GetFRectLine(b), plain);
}

TEST_F(MaterialTest, BadAreasAreLeftToTheBump)
{
    const std::string path = WriteHide("bad.mth", Ring({{0, 0}, {0, 4000}, {5000, 4000}, {5000, 0}}),
                                       Ring({{900, 900}, {900, 1300}, {1300, 1300}, {1300, 900}}));
    View().material = new DRV_Material(path.c_str(), 0);
    s->hasMaterial = 1;
    std::unique_ptr<HN_NestKus> box(Piece(Ring({{0, 0}, {0, 200}, {200, 200}, {200, 0}})));
    // The box covers 1000 to 1200 both ways and so lies wholly inside the bad area of 900 to 1300,
    // yet it is accepted. This test looks at the boundary only.
    EXPECT_EQ(IsKusInMaterial(*s, tagAPOINT(1000, 1000, ATR()), *box), 0);
}

namespace {

// Answers the open-file dialog by typing a name and pressing Open, or by cancelling.
struct FileDialogAnswer {
    // Must exist before LeatherMake is called, because that call does not return until its dialog
    // has been answered. An empty name stands for Cancel.
    explicit FileDialogAnswer(const std::string& typed)
        : answer(nullptr, [typed](HWND d) {
              if (typed.empty()) {
                  svtest::ClickDialogButton(d, IDCANCEL);
                  return;
              }
              // The name field is a combo box (cmb13) in some styles of the common file dialog and
              // a plain edit field (edt1) in others, so the one that exists is used.
              HWND name = GetDlgItem(d, cmb13) ? GetDlgItem(d, cmb13) : GetDlgItem(d, edt1);
              SetWindowTextA(name, typed.c_str());
              svtest::ClickDialogButton(d, IDOK);
          })
    {
    }
    svtest::DialogAnswerer answer;
};

std::string Header(bool signature, int32_t count, size_t size = 265)
{
    std::string h(size, '\0');
    // The 11 characters of the signature are copied with their terminating zero, 12 bytes in all.
    // The wrong one fills the same 12 bytes with letters.
    if (signature)
        memcpy(&h[0], "YR661005MT2", 12);
    else
        memcpy(&h[0], "NOTAMATERIAL", 12);
    // The line count takes bytes 206 to 209, so it is written only into a header of at least 210
    // bytes. The 100-byte file has no room for it.
    if (size >= 210)
        memcpy(&h[206], &count, 4);
    return h;
}

}  // namespace

// A hide chosen with Material select that cannot be used is refused in words, naming what is
// wrong in it, and the material laid before stays.
TEST_F(MaterialTest, LeatherMakeKeepsThePreviousMaterialOnEveryReadError)
{
    // Lays the default rectangle first, so there is a material whose pointer can be compared after
    // each refusal.
    ClearMaterial(*s);
    ASSERT_NE(View().material, nullptr);
    // Each file gets further than the one before: a wrong signature, a right one cut off at 100
    // bytes, a full header that promises three lines, and a header that is consistent but
    // describes no boundary. Each thus has its own reason to be reported.
    struct Row {
        const char* file;
        std::string bytes;
        const char* why;  // what the operator is told of it
    } rows[] = {
        {"format.mth", Header(false, 0), "its signature (header bytes 0 to 11) is not \"YR661005MT2\""},
        {"short.mth", Header(true, 0, 100), "it ends early, inside its header"},
        // three lines announced, none there
        {"lines.mth", Header(true, 3), "the line count (header byte 206) is 3: below 0, or more than the file holds"},
        {"noboundary.mth", Header(true, 0), "it has no boundary line with points"},
    };
    s->windows->hwnd = stationtest::MakeWindow("Nest", 0, 0, 300, 200);
    for (const Row& r : rows) {
        const std::string path = dir + "\\" + r.file;
        ASSERT_TRUE(svtest::WriteFileBytes(path, r.bytes));
        DRV_Material* before = View().material;
        const long beeps = HN_BeepCount();
        std::string said;
        {
            // Two dialogs come up within the one LeatherMake call, the file dialog and then the
            // refusal, so both answerers are set up before it. The words are gathered from the
            // child windows into said, which is declared outside the block because it is read
            // after the answerers are gone.
            svtest::DialogAnswerer box("Sarvel Nesting", [&](HWND d) {
                for (HWND w = GetWindow(d, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
                    said += "|" + svtest::WindowText(w);
                svtest::ClickDialogButton(d, IDOK);
            });
            FileDialogAnswer a(path);
            LeatherMake(*s);
            EXPECT_TRUE(a.answer.Answered()) << r.file;
            EXPECT_FALSE(a.answer.Failed()) << r.file;
            EXPECT_TRUE(box.Answered()) << r.file << " was refused without a word";
        }
        EXPECT_NE(std::string::npos, said.find(r.file)) << said;
        EXPECT_NE(std::string::npos, said.find("cannot be used as a hide")) << said;
        EXPECT_NE(std::string::npos, said.find(r.why)) << said;
        EXPECT_EQ(View().material, before) << r.file;
        EXPECT_STREQ(s->matName, r.file) << "the chosen file is named once confirmed";
        EXPECT_LE(HN_BeepCount() - beeps, 1) << r.file;
    }
    DestroyWindow(s->windows->hwnd);
}

TEST_F(MaterialTest, LeatherMakeInstallsAFileAndCancelChangesNothing)
{
    const std::string path = WriteHide("good.mth", Ring({{0, 0}, {0, 3000}, {4000, 3000}, {4000, 0}}));
    s->windows->hwnd = stationtest::MakeWindow("Nest", 0, 0, 300, 200);
    {
        FileDialogAnswer a(path);
        LeatherMake(*s);
        EXPECT_TRUE(a.answer.Answered());
    }
    ASSERT_NE(View().material, nullptr);
    EXPECT_NEAR(View().material->GetFRectLine(View().material->GetBoundaryIdx())->right, 4000, 1);
    EXPECT_STREQ(s->matName, "good.mth");
    // The session's width and length stay as SetUp left them, although the boundary of the
    // installed hide is 4000 by 3000.
    EXPECT_EQ(s->matWidth, 5000);
    EXPECT_EQ(s->matLength, 4000);
    const std::string folder = s->matDir;
    EXPECT_EQ(folder.back(), '\\');

    DRV_Material* before = View().material;
    // The session's folder string is a block of the Sv heap, so it is released and replaced with
    // that heap's own calls. A string from new or malloc would not match the SvHeapFree that
    // releases it.
    SvHeapFree(s->matDir);
    s->matDir = SvHeapStrDup((dir + "\\").c_str());
    const std::string dirBefore = s->matDir;
    {
        FileDialogAnswer a("");
        LeatherMake(*s);
        EXPECT_TRUE(a.answer.Answered());
    }
    EXPECT_EQ(View().material, before);
    EXPECT_EQ(std::string(s->matDir), dirBefore);
    EXPECT_STREQ(s->matName, "good.mth");
    DestroyWindow(s->windows->hwnd);
}

TEST_F(MaterialTest, AFileThatCannotBeOpenedGivesTheDefaultRectangleAndSaysSo)
{
    const std::string path = WriteHide("locked.mth", Ring({{0, 0}, {0, 3000}, {4000, 3000}, {4000, 0}}));
    // Held open by another without sharing: it exists, but cannot be opened.
    HANDLE lock = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    // If the file were not really held, LeatherMake would simply install it and the test would
    // check the wrong case. While this handle is open with share mode 0, another open fails with
    // system error 32, a sharing violation.
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    s->windows->hwnd = stationtest::MakeWindow("Nest", 0, 0, 300, 200);
    bool told = false;
    std::string said;
    {
        svtest::DialogAnswerer box("Sarvel Nesting", [&](HWND d) {
            told = svtest::WindowText(d) == "Sarvel Nesting";
            for (HWND w = GetWindow(d, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
                said += "|" + svtest::WindowText(w);
            svtest::ClickDialogButton(d, IDOK);
        });
        FileDialogAnswer a(path);
        LeatherMake(*s);
        EXPECT_TRUE(a.answer.Answered());
        EXPECT_TRUE(box.Answered());
    }
    CloseHandle(lock);
    EXPECT_TRUE(told);
    // Why, as the system says it: the file is there, held by another.
    EXPECT_NE(std::string::npos, said.find("(it cannot be opened (system error 32))")) << said;
    ASSERT_NE(View().material, nullptr);
    // The default size of 5000 by 4000 shows which material was installed; 4000 by 3000 would mean
    // the locked file had been read after all. Unlike an unreadable hide, a file that cannot be
    // opened does lead to a new material.
    const FRECT r = *View().material->GetFRectLine(View().material->GetBoundaryIdx());
    EXPECT_NEAR(r.right, 5000, 1);
    EXPECT_NEAR(r.top, 4000, 1);
    DestroyWindow(s->windows->hwnd);
}

TEST_F(MaterialTest, ClearMaterialInstallsTheDefaultRectangle)
{
    // Both are wiped so that the 5000 and 4000 found afterwards must have been filled in by
    // ClearMaterial and cannot be left over from SetUp. The options still hold those numbers as
    // x_size and y_size.
    s->matWidth = s->matLength = 0;
    ClearMaterial(*s);
    ASSERT_NE(View().material, nullptr);
    const FRECT r = *View().material->GetFRectLine(View().material->GetBoundaryIdx());
    EXPECT_NEAR(r.left, 0, 1e-3);
    EXPECT_NEAR(r.right, 5000, 1);
    EXPECT_NEAR(r.top, 4000, 1);
    EXPECT_EQ(s->matWidth, 5000);
    EXPECT_EQ(s->matLength, 4000);
}

// ---------------------------------------------------------------------------------------------
// Piece cursor

namespace {

// Adds a visible window to the session, because the cursor is checked by the pixels it leaves
// there. The tests draw through DSP_CursorKus and compare what Shot reads back before and after.
class CursorTest : public MaterialTest {
protected:
    void SetUp() override
    {
        MaterialTest::SetUp();
        window = stationtest::MakeWindow("Cursor", 0, 0, 400, 400);
        // The window is kept on top because Shot copies from its screen area, where a window lying
        // over it could spoil the pixels.
        SetWindowPos(window, HWND_TOPMOST, 0, 0, 400, 400, SWP_SHOWWINDOW | SWP_NOACTIVATE);
        UpdateWindow(window);
        // Lets the first paint finish before a test draws. A paint arriving later would wipe the
        // cursor or change the picture between two shots.
        svtest::PumpMessages(50);
        HN_NestView& v = View();
        // The world is 10000 units across 400 pixels, so one pixel is 25 units, and its y runs up
        // while the window's runs down. The cursor position (200, 200) used by the tests is the
        // middle of the window.
        v.m_World = LRECT(0, 10000, 10000, 0);
        v.m_Device = {0, 0, 400, 400};
        Options& o = *s->options;
        o.color[Color::PieceCursor] = RGB(0, 0, 0);
        o.color[Color::PieceCursorFlipped] = RGB(0, 0, 255);
        o.color[Color::CursorAxis] = RGB(255, 0, 0);
        // SetCrossCursorKus takes no session argument, so the session under test has to be the
        // active one.
        g_NestSessions.SetActive(s->key);
    }
    void TearDown() override
    {
        DestroyWindow(window);
        MaterialTest::TearDown();
    }

    // The window's own pixels (the cursor draws straight onto it, no repaint).
    svtest::Bitmap Shot()
    {
        // GDI may hold drawing calls back in a batch. They are flushed here so the cursor is in
        // the window before it is copied, and again after BitBlt so the bits are complete before
        // memcpy reads them.
        GdiFlush();
        svtest::Bitmap b;
        b.width = b.height = 400;
        b.pixels.resize(400 * 400);
        HDC dc = GetDC(window);
        HDC mem = CreateCompatibleDC(dc);
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = 400;
        // The negative height makes a top-down bitmap: row 0 is the top row, as in window
        // coordinates.
        bi.bmiHeader.biHeight = -400;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HBITMAP bm = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = SelectObject(mem, bm);
        BitBlt(mem, 0, 0, 400, 400, dc, 0, 0, SRCCOPY);
        GdiFlush();
        memcpy(b.pixels.data(), bits, b.pixels.size() * 4);
        // A bitmap must not be deleted while it is selected into a device context, so the old one
        // is put back first.
        SelectObject(mem, old);
        DeleteObject(bm);
        DeleteDC(mem);
        ReleaseDC(window, dc);
        return b;
    }

    HWND window = nullptr;
};

// A piece with an inner line and an axis line.
HN_NestKus* PieceWithInner(float cx, float cy)
{
    std::vector<tagAPOINT> outer = Ring({{cx - 1500, cy - 1000}, {cx - 1500, cy + 1000}, {cx + 1500, cy + 1000},
                                         {cx + 1500, cy - 1000}});
    std::vector<tagAPOINT> inner = {
        tagAPOINT(cx - 500, cy, Pen(false)), tagAPOINT(cx + 500, cy, Pen(true)),
        tagAPOINT(cx, cy - 800, Pen(false, 13)), tagAPOINT(cx, cy + 800, Pen(true, 13)),
    };
    return Piece(outer, inner);
}

}  // namespace

TEST_F(CursorTest, ShowThenHideLeavesThePixelsForEveryKindAndMode)
{
    std::unique_ptr<HN_NestKus> a(PieceWithInner(2000, 2000)), b(PieceWithInner(6000, 3000));
    HN_NestKus* group[] = {a.get(), b.get()};
    const tagAPOINT shape[] = {tagAPOINT(-1000, -1000, Pen(false)), tagAPOINT(0, 1000, Pen(true)),
                               tagAPOINT(1000, -1000, Pen(true)), tagAPOINT(-1000, -1000, Pen(true))};
    s->options->view_cursor_internal = 1;
    s->options->view_cursor_axis = 1;
    for (int kind = 0; kind < 3; ++kind)
        for (int offset = 0; offset < 2; ++offset)
            for (int fill = 0; fill < 2; ++fill) {
                s->options->CursorOffset = offset;
                s->options->CursorFill = fill;
                std::unique_ptr<DSP_CursorKus> c(kind == 0   ? new DSP_CursorKus(s, a.get())
                                                 : kind == 1 ? new DSP_CursorKus(s, group, 2)
                                                             : new DSP_CursorKus(s, shape, 4));
                c->SetPosition(200, 200);
                const svtest::Bitmap before = Shot();
                // Mode 0 shows and mode 1 hides. Since drawing inverts pixels, hiding a cursor
                // that is not shown would paint it, and showing it twice would erase it. The state
                // therefore has to turn such calls into nothing, which the repeated calls here
                // check.
                c->Draw(1, window);  // not shown yet: nothing
                EXPECT_EQ(Shot().pixels, before.pixels);
                c->Draw(0, window);
                EXPECT_NE(Shot().pixels, before.pixels) << kind << offset << fill;
                EXPECT_TRUE(c->IsShown());
                c->Draw(0, window);  // shown already: nothing
                c->Draw(1, window);
                EXPECT_EQ(Shot().pixels, before.pixels) << kind << offset << fill;
                EXPECT_FALSE(c->IsShown());
            }
}

TEST_F(CursorTest, DrawStatesAndTurns)
{
    std::unique_ptr<HN_NestKus> a(PieceWithInner(2000, 2000));
    DSP_CursorKus c(s, a.get());
    c.SetPosition(200, 200);
    EXPECT_EQ(c.GetDrawState(), 1);
    // Mode 2 acts only on a shown cursor. The first step leaves the hidden cursor at state 1;
    // after mode 0 has shown it, mode 2 takes it to state 2 and a repeat keeps it there, until
    // mode 0 brings it back to 0.
    struct Step {
        int mode, state;
    } steps[] = {{2, 1}, {1, 1}, {0, 0}, {2, 2}, {2, 2}, {0, 0}, {1, 1}, {2, 1}};
    for (const Step& st : steps) {
        c.Draw(st.mode, window);
        EXPECT_EQ(c.GetDrawState(), st.state) << st.mode;
    }
    EXPECT_EQ(c.GetKus(1), nullptr);
    EXPECT_EQ(c.GetKus(-1), nullptr);
    ASSERT_NE(c.GetKus(0), nullptr);
    EXPECT_EQ(c.GetKus(0)->position.x, 0.0f);
    EXPECT_EQ(c.GetKus(0)->homePosition.x, 2000.0f);

    // A turn leaves the cursor shown, also when it was hidden.
    for (float step : {90.0f, -90.0f}) {
        // Four quarter turns must end at exactly 0, not at 360 or -360, in both directions. The
        // Draw(1) after each turn hides the cursor, so the next turn starts from a hidden one.
        for (int i = 0; i < 4; ++i) {
            c.Rotate(step, window);
            EXPECT_EQ(c.GetDrawState(), 0);
            c.Draw(1, window);
        }
        EXPECT_EQ(c.GetAngle(), 0.0f) << step;
    }
    // Mirroring twice gives the outline and the flags back.
    const std::vector<tagAPOINT> start(c.GetKus(0)->points, c.GetKus(0)->points + c.GetKus(0)->pointCount);
    c.MirrorX();
    EXPECT_EQ(c.GetKus(0)->flags & 3, 1);
    c.MirrorY();
    EXPECT_EQ(c.GetKus(0)->flags & 3, 3);
    c.MirrorY();
    c.MirrorX();
    EXPECT_EQ(c.GetKus(0)->flags & 3, 0);
    for (size_t i = 0; i < start.size(); ++i) {
        EXPECT_NEAR(c.GetKus(0)->points[i].x, start[i].x, 1e-3);
        EXPECT_NEAR(c.GetKus(0)->points[i].y, start[i].y, 1e-3);
    }
}

TEST_F(CursorTest, GroupTurnKeepsTheAnchorsAtThePieces)
{
    std::unique_ptr<HN_NestKus> a(PieceWithInner(2000, 2000)), b(PieceWithInner(7000, 5000));
    HN_NestKus* group[] = {a.get(), b.get()};
    DSP_CursorKus c(s, group, 2);
    EXPECT_TRUE(c.IsGroup());
    // The grab point is the centre of the box around both pieces. In x that box runs from 2000 -
    // 1500 = 500 to 7000 + 1500 = 8500, giving 4500. Anchors are measured from it, so the first
    // piece's anchor has x 2000 - 4500 = -2500.
    EXPECT_FLOAT_EQ(c.GetGrab().x, (500.0f + 8500.0f) / 2);
    EXPECT_FLOAT_EQ(c.GetGrab().y, (1000.0f + 6000.0f) / 2);
    EXPECT_FLOAT_EQ(c.GetKus(0)->anchor.x, 2000 - c.GetGrab().x);
    c.MirrorX();  // nothing for a group
    EXPECT_EQ(c.GetKus(0)->flags & 3, 0);
    c.SetPosition(200, 200);
    for (float step : {30.0f, 90.0f, -45.0f}) {
        c.Rotate(step, window);
        for (int i = 0; i < 2; ++i) {
            const HN_NestKus& k = *c.GetKus(i);
            // After a turn each anchor must again be the centre of its piece's new box; an anchor
            // left unturned would part from its outline. The angles add up over the loop: 30 + 90
            // - 45 = 75.
            EXPECT_FLOAT_EQ(k.anchor.x, (k.box.left + k.box.right) / 2) << step;
            EXPECT_FLOAT_EQ(k.anchor.y, (k.box.top + k.box.bottom) / 2) << step;
        }
        EXPECT_NEAR(c.GetGrab().x, (c.GetBox().left + c.GetBox().right) / 2, 1e-2);
    }
    EXPECT_FLOAT_EQ(c.GetAngle(), 75.0f);
    // The distance between the two pieces is kept by the turn.
    const double d = std::hypot(c.GetKus(0)->anchor.x - c.GetKus(1)->anchor.x,
                                c.GetKus(0)->anchor.y - c.GetKus(1)->anchor.y);
    // The centres start 5000 apart in x and 3000 in y, about 5831 in a straight line. The
    // tolerance of 1 allows for float rounding over three turns.
    EXPECT_NEAR(d, std::hypot(5000.0, 3000.0), 1.0);
    c.Draw(1, window);
}

TEST_F(CursorTest, ReducePointsListsOnlyFarPoints)
{
    std::unique_ptr<HN_NestKus> shoe(Piece(ShoeOutline(500)));
    s->options->reduce_points = 1;
    s->options->min_dist_cursor_points = 1e7f;
    {
        DSP_CursorKus c(s, shoe.get());
        // No point is 1e7 away from the first, so just the two ends of the outline remain, index 0
        // and the closing point 500. The piece's inputWord carries the length of this list.
        ASSERT_EQ(c.GetDrawIndex(0).size(), 2u);
        EXPECT_EQ(c.GetDrawIndex(0)[0], 0);
        EXPECT_EQ(c.GetDrawIndex(0)[1], 500);
        EXPECT_EQ(c.GetKus(0)->inputWord, 2u);
    }
    s->options->min_dist_cursor_points = 100;
    {
        DSP_CursorKus c(s, shoe.get());
        const auto& list = c.GetDrawIndex(0);
        EXPECT_LT(list.size(), 501u);
        EXPECT_GT(list.size(), 10u);
        // Distances are taken from the last listed point, not from the neighbour in the outline.
        // The final entry is left out of the check, because the closing point is listed however
        // near it is, as the block above shows.
        for (size_t i = 1; i + 1 < list.size(); ++i) {
            const tagAPOINT& p = c.GetKus(0)->points[list[i]];
            const tagAPOINT& q = c.GetKus(0)->points[list[i - 1]];
            EXPECT_GE(std::hypot(p.x - q.x, p.y - q.y), 100.0f);
        }
    }
    s->options->reduce_points = 0;
    DSP_CursorKus c(s, shoe.get());
    EXPECT_EQ(c.GetDrawIndex(0).size(), 501u);
}

TEST_F(CursorTest, AllowanceOutlineIsKeptUntilATurnOrANewGap)
{
    std::unique_ptr<HN_NestKus> a(PieceWithInner(2000, 2000));
    a->gap = 150;
    s->options->CursorOffset = 1;
    DSP_CursorKus c(s, a.get());
    c.SetPosition(200, 200);
    // Five rounds of showing and hiding may compute the outline once. The points do not change in
    // between, so the kept outline is drawn again.
    for (int i = 0; i < 5; ++i) {
        c.Draw(0, window);
        c.Draw(1, window);
    }
    EXPECT_EQ(c.GetOffsetComputations(), 1);
    c.Rotate(10, window);
    c.Draw(1, window);
    EXPECT_EQ(c.GetOffsetComputations(), 2);
    // The gap is changed directly on the cursor's piece, with no call to announce it. The next
    // Draw has to notice that the kept outline belongs to another gap.
    c.GetKus(0)->gap = 200;
    c.Draw(0, window);
    c.Draw(1, window);
    EXPECT_EQ(c.GetOffsetComputations(), 3);
    // A gap of 0.01 or less draws no allowance outline.
    c.GetKus(0)->gap = 0.01f;
    const long before = c.GetOffsetComputations();
    c.Draw(0, window);
    c.Draw(1, window);
    EXPECT_EQ(c.GetOffsetComputations(), before);
}

TEST_F(CursorTest, AxisLinesOfEveryGroupPieceUseTheAxisPen)
{
    // Only the axis lines: outline and inner pen are white on white (XOR of white changes
    // nothing under the inverted exclusive-or), the axis pen is red.
    s->options->color[Color::PieceCursor] = RGB(255, 255, 255);
    s->options->view_cursor_internal = 1;
    s->options->view_cursor_axis = 1;
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    HDC dc = GetDC(window);
    RECT all = {0, 0, 400, 400};
    // The window is painted white so that the white pens leave no trace and any other colour must
    // come from the axis pen.
    FillRect(dc, &all, white);
    ReleaseDC(window, dc);
    DeleteObject(white);
    std::unique_ptr<HN_NestKus> a(PieceWithInner(2000, 2000)), b(PieceWithInner(7000, 5000));
    HN_NestKus* group[] = {a.get(), b.get()};
    DSP_CursorKus c(s, group, 2);
    c.SetPosition(200, 200);
    c.Draw(0, window);
    const svtest::Bitmap shot = Shot();
    c.Draw(1, window);
    // The vertical axis line of each piece, at its centre column, is drawn (not white).
    for (int i = 0; i < 2; ++i) {
        const HN_NestKus& k = *c.GetKus(i);
        POINT p;
        // The probe lies 400 units, or 16 pixels, above the piece's centre: still on the axis
        // line, which reaches 800 up, but clear of the horizontal inner line. One column to each
        // side is accepted for rounding, and the mask drops the unused top byte of the pixel.
        c.ToScreen(&p, tagAPOINT(k.anchor.x, k.anchor.y + 400, ATR()));
        bool coloured = false;
        for (int dx = -1; dx <= 1; ++dx)
            coloured |= (shot.At(p.x + dx, p.y) & 0xFFFFFF) != 0xFFFFFF;
        EXPECT_TRUE(coloured) << "piece " << i;
    }
}

TEST_F(CursorTest, ScreenshotOfAGroupWithItsAllowance)
{
    s->options->CursorOffset = 1;
    s->options->view_cursor_internal = 1;
    s->pieceMenu->gap = 200;
    std::unique_ptr<HN_NestKus> a(Piece(ShoeOutline(500, 2000, 2000))), b(PieceWithInner(7000, 5000));
    a->gap = -1;  // the interaction record's gap
    b->gap = 300;
    HN_NestKus* group[] = {a.get(), b.get()};
    DSP_CursorKus c(s, group, 2);
    c.SetPosition(200, 200);
    // The turn also shows the cursor, so the picture needs no Draw(0) before it. The test checks
    // only that the image could be saved.
    c.Rotate(15, window);
    CreateDirectoryA(svtest::ScreenshotDir().c_str(), nullptr);
    EXPECT_TRUE(svtest::SavePng(Shot(), svtest::ScreenshotDir() + "/nesting_group_cursor.png"));
    c.Draw(1, window);
}

TEST_F(CursorTest, CrossMarksOnTheCursor)
{
    View().cross1Scale = 1.0f;
    View().cross2Scale = 1.0f;
    // The argument is one more than the crossKind it sets: 2 stores 1 and 1 stores 0. With 3 there
    // is no such cross; the call returns 0 and the cursor held so far is removed.
    EXPECT_EQ(SetCrossCursorKus(2, window), 1);
    ASSERT_NE(s->pieceMenu->cursor, nullptr);
    EXPECT_EQ(View().crossKind, 1);
    EXPECT_EQ(s->pieceMenu->cursor->GetKus(0)->outerCount, 5);
    // A turn by 0 changes no point but leaves the cursor shown, so the next call has to replace a
    // cursor that is on the screen.
    s->pieceMenu->cursor->Rotate(0, window);
    EXPECT_EQ(SetCrossCursorKus(1, window), 1);
    EXPECT_EQ(View().crossKind, 0);
    EXPECT_EQ(SetCrossCursorKus(3, window), 0);
    EXPECT_EQ(s->pieceMenu->cursor, nullptr);
    // The window's teardown deletes a cursor it still holds.
    SetCrossCursorKus(1, window);
    // TearDown calls FreeNestWindow again on the same session, so the pointer must be null by then
    // or the cursor would be deleted twice.
    FreeNestWindow(*s);
    EXPECT_EQ(s->pieceMenu->cursor, nullptr);
}

TEST_F(CursorTest, AConstructorThatCannotAllocateKeepsNothing)
{
    EXPECT_THROW(DSP_CursorKus(s, static_cast<const HN_NestKus*>(nullptr)), TEState::TEMemory);
    std::unique_ptr<HN_NestKus> a(PieceWithInner(2000, 2000));
    HN_NestKus* group[] = {a.get(), nullptr};
    // C++ does not run the destructor of an object whose constructor throws, so the constructor
    // has to release what it took for the first piece. The count is read after a is built, so the
    // comparison covers the cursor's own blocks.
    const long live = SvHeapLiveBlocks();
    EXPECT_THROW(DSP_CursorKus(s, group, 2), TEState::TEMemory);
    EXPECT_EQ(SvHeapLiveBlocks(), live);
    // The outline copy of a second piece cannot be had.
    HN_NestKus* two[] = {a.get(), a.get()};
    // The 3 is tied to how many blocks the constructor takes before the second piece's outline. If
    // that number changes, a different allocation fails here and the value has to follow.
    SvHeapFailAfter(3);
    EXPECT_THROW(DSP_CursorKus(s, two, 2), TEState::TEMemory);
    SvHeapFailAfter(-1);
    EXPECT_EQ(SvHeapLiveBlocks(), live);
}
