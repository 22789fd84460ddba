// Cut-line preparation (back-up moves, merged turn points, lead-ins), piece labels and the cut
// page.
#include "nesting/tests/StationFixture.h"
#include "nesting/station/model/CLS_Noname.h"
#include "nesting/station/model/CutPage.h"
#include "nesting/station/model/HN_Module.h"
#include "nesting/station/model/HN_NestKus.h"
#include "nesting/station/model/HN_Options.h"
#include "nesting/station/model/PieceLabel.h"
#include "common/DRV_VectText.h"
#include "common/SvHeap.h"
#include "common/tests/support/SvTestSupport.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// One outline point in short form: down becomes the pen attribute and turn the turn mark when
// Point builds the real point. The pen attribute belongs to the move that arrives at the point,
// not to the one that leaves it.
struct P {
    float x, y;
    bool down;
    bool turn;
};

tagAPOINT Point(const P& p)
{
    ATR a;
    a.SetPen(0, p.down ? 1 : 0);
    a.SetTurn(p.turn ? 1 : 0);
    return tagAPOINT(p.x, p.y, a);
}

// A piece of an outer boundary and inner points, all pen down unless said.
HN_NestKus Piece(const std::vector<P>& outer, const std::vector<P>& inner = {})
{
    HN_NestKus k;
    const size_t n = outer.size() + inner.size();
    // One element more than the points, so the request is never for zero elements, even with two
    // empty lists. The array comes from the SvHeap, so it counts in the live blocks that the page
    // test compares.
    k.points = SvHeapAllocArray<tagAPOINT>(n + 1);
    size_t i = 0;
    for (const P& p : outer)
        k.points[i++] = Point(p);
    for (const P& p : inner)
        k.points[i++] = Point(p);
    k.pointCount = int32_t(n);
    k.outerCount = int32_t(outer.size());
    k.Move(tagAPOINT());
    return k;
}

// Five points, counter-clockwise, with the first repeated at the end: Square(0, 0, 1000) runs
// (0,0), (1000,0), (1000,1000), (0,1000), (0,0). The tests that count points depend on the closing
// one.
std::vector<P> Square(float x, float y, float side)
{
    return {{x, y, true, false}, {x + side, y, true, false}, {x + side, y + side, true, false},
            {x, y + side, true, false}, {x, y, true, false}};
}

// An inner closed square: the pen goes up to its first corner.
std::vector<P> InnerSquare(float x, float y, float side)
{
    std::vector<P> s = Square(x, y, side);
    s[0].down = false;
    return s;
}

// Changes the global cutting options for the length of a block. Declare it before the call under
// test and keep it alive until that call has returned.
struct CutOptionsScope {
    explicit CutOptionsScope(int fullBoundary, int internal = 0)
    {
        // Must come first, because the next lines read the global options pointer and then
        // dereference it.
        stationtest::EnsureAttached();
        c = g_CuttingOptions;
        // The whole structure is copied before a single field changes, so the destructor can put
        // back everything and not just the four fields set here.
        saved = *c;
        c->BackupDistanceBoundary = 1;
        c->BackupDistanceInternal = internal;
        c->FullControlBoundary = fullBoundary;
        c->FullControlInternal = 0;
    }
    // Runs on every way out of the block, also when a failed ASSERT returns early, so one test's
    // options do not leak into the next.
    ~CutOptionsScope() { *c = saved; }
    CUTOPT* c;
    // These strings only satisfy the constructor of CUTOPT; the body above overwrites the whole
    // object before it is used.
    CUTOPT saved{"Ombrel", "Sarvel\\Nest", "Cutting"};
};

// Compares coordinates only, each within 0.001. Pen and turn attributes are not looked at, which
// is why the tests check IsPen separately.
bool At(const tagAPOINT& p, float x, float y) { return std::fabs(p.x - x) < 1e-3f && std::fabs(p.y - y) < 1e-3f; }

}  // namespace

TEST(CutLines, TurnAtLeastCountsNinetyAndEightyNineButNotEightyEight)
{
    // The first leg runs along the x axis, so placing c at angle t around b makes the turn at b
    // exactly t. For 90 degrees c is (100, 100), for 88 about (103.5, 99.9). The limit passed is
    // 90 each time, so the expected results put the tolerance between one and two degrees.
    const tagFPOINT a(0, 0), b(100, 0);
    for (const auto& r : {std::make_pair(90.0, true), std::make_pair(89.0, true), std::make_pair(88.0, false)}) {
        const double t = r.first * 3.14159265358979 / 180.0;
        const tagFPOINT c(float(100 + 100 * std::cos(t)), float(100 * std::sin(t)));
        EXPECT_EQ(r.second, CLS_Noname::TurnAtLeast(a, b, c, 90.0f)) << r.first;
    }
    CLS_Noname n;
    // Both points are 5 away from the origin, and a tie must give 0. In the next check (1, 1) is
    // about 1.41 away against 5, so the third argument wins and the result is 1.
    EXPECT_EQ(0, n.IsNearer(tagFPOINT(0, 0), tagFPOINT(3, 4), tagFPOINT(4, 3))) << "equal distances";
    EXPECT_EQ(1, n.IsNearer(tagFPOINT(0, 0), tagFPOINT(3, 4), tagFPOINT(1, 1)));
}

TEST(CutLines, LongApproachesGetFivePointsAndShortOnesFour)
{
    CutOptionsScope options(1);
    CLS_Noname n;
    {
        HN_NestKus k = Piece(Square(0, 0, 1000));
        // With a distance of 100 on sides of 1000, B lies 100 before each corner, at (900, 0) for
        // the first. One start point, four points for each of the first three corners and three
        // for the last give 1 + 3 * 4 + 3 = 16. The second C of a corner also serves as the start
        // of the next line.
        ASSERT_EQ(1, n.PrepareCutLines(&k, 100.0f, 45.0f));
        // S, B, C, B, C at the first corner, and so on; the last corner ends the line S, B, C, B.
        ASSERT_EQ(16, k.pointCount);
        const float want[16][2] = {{0, 0},      {900, 0},     {1000, 0},  {900, 0},   {1000, 0},    {1000, 900},
                                   {1000, 1000}, {1000, 900}, {1000, 1000}, {100, 1000}, {0, 1000}, {100, 1000},
                                   {0, 1000},   {0, 100},     {0, 0},     {0, 100}};
        for (int i = 0; i < 16; ++i)
            EXPECT_TRUE(At(k.points[i], want[i][0], want[i][1])) << i << ": " << k.points[i].x << "," << k.points[i].y;
        EXPECT_FALSE(k.points[2].atr.IsPen()) << "the corner itself is a pen-up move";
        EXPECT_TRUE(k.points[1].atr.IsPen());
        // The piece has no inner points, so both counts must grow together; a stale outerCount
        // would turn the added points into inner ones.
        EXPECT_EQ(k.pointCount, k.outerCount);
    }
    {
        HN_NestKus k = Piece(Square(0, 0, 1000));
        // The distance of 2000 is longer than the side of 1000, so no back-up point fits on the
        // line and its start point takes that place. The first line becomes (0,0), (1000,0),
        // (0,0), (1000,0).
        ASSERT_EQ(1, n.PrepareCutLines(&k, 2000.0f, 45.0f));
        // S, C, S, C; at the line's last corner the line ends with C and S.
        ASSERT_GE(k.pointCount, 6);
        EXPECT_TRUE(At(k.points[0], 0, 0));
        EXPECT_TRUE(At(k.points[1], 1000, 0));
        EXPECT_FALSE(k.points[1].atr.IsPen());
        EXPECT_TRUE(At(k.points[2], 0, 0));
        EXPECT_TRUE(k.points[2].atr.IsPen()) << "the start point of the line: pen down only";
        EXPECT_TRUE(At(k.points[3], 1000, 0));
        EXPECT_TRUE(At(k.points[k.pointCount - 2], 0, 0));
        EXPECT_FALSE(k.points[k.pointCount - 2].atr.IsPen());
        // The last line runs from (0, 1000) to (0, 0), so backing up from its corner ends at its
        // own start.
        EXPECT_TRUE(At(k.points[k.pointCount - 1], 0, 1000));
    }
}

TEST(CutLines, WhichLinesAndCornersGetBackups)
{
    CLS_Noname n;
    const struct {
        // The second and third rows each switch on one option against the first, so a change in
        // the outline or in the inner square can be put down to that option alone.
        const char* what;
        int fullBoundary, internal;
        bool outlineChanged, innerChanged;
    } rows[] = {
        {"convex outline corners lie outside: none without full control", 0, 0, false, false},
        {"full control of the outline", 1, 0, true, false},
        {"inner lines on: their corners point inside", 0, 1, false, true},
    };
    for (const auto& r : rows) {
        CutOptionsScope options(r.fullBoundary, r.internal);
        HN_NestKus k = Piece(Square(0, 0, 1000), InnerSquare(300, 300, 200));
        // Taken before the call, since preparing the lines changes the counts. The inner number is
        // a difference, so growth of the outline alone does not look like a change inside.
        const int32_t outer = k.outerCount, inner = k.pointCount - k.outerCount;
        ASSERT_EQ(1, n.PrepareCutLines(&k, 50.0f, 45.0f)) << r.what;
        EXPECT_EQ(r.outlineChanged, k.outerCount != outer) << r.what;
        EXPECT_EQ(r.innerChanged, k.pointCount - k.outerCount != inner) << r.what;
    }
    HN_NestKus k = Piece(Square(0, 0, 1000));
    // A missing piece gives -1, while a zero distance or a zero angle gives 0. Callers can tell
    // these from the 1 of a finished preparation.
    EXPECT_EQ(-1, n.PrepareCutLines(nullptr, 100, 45));
    EXPECT_EQ(0, n.PrepareCutLines(&k, 0, 45));
    EXPECT_EQ(0, n.PrepareCutLines(&k, 100, 0));
}

TEST(CutLines, AHeapFailureKeepsTheOutline)
{
    CutOptionsScope options(1);
    CLS_Noname n;
    HN_NestKus k = Piece(Square(0, 0, 1000));
    const tagAPOINT* before = k.points;
    const std::vector<tagAPOINT> copy(k.points, k.points + k.pointCount);
    // Set only after the piece and the comparison copy exist, so the failure hits the allocation
    // inside PrepareCutLines. The result is stored and the heap put back to normal before the
    // checks run.
    SvHeapFailAfter(0);
    const int r = n.PrepareCutLines(&k, 100.0f, 45.0f);
    SvHeapFailAfter(-1);
    EXPECT_EQ(0, r);
    // The same pointer is required, not just equal contents: after a failure the piece must still
    // hold its old array. The memcmp then covers the attributes as well as the coordinates.
    EXPECT_EQ(before, k.points);
    EXPECT_EQ(5, k.pointCount);
    EXPECT_EQ(0, memcmp(copy.data(), k.points, copy.size() * sizeof(tagAPOINT)));
}

TEST(CutLines, MarkTurnsMergesNearPairsOnTheOutlineAndExactOnesInside)
{
    CLS_Noname n;
    // The outline pair at (100, 0) is about 0.45 apart and merges, so 5 points become 4. Inside,
    // the pair 0.4 apart stays and only the doubled (20, 20) merges, so 7 become 6. In both pairs
    // the points carry the turn mark and the second is reached with the pen up.
    HN_NestKus k = Piece({{0, 0, true, false}, {100, 0, true, true}, {100.4f, 0.2f, false, true}, {100, 100, true, false},
                          {0, 0, true, false}},
                         {{10, 10, false, false}, {20, 10, true, true}, {20.4f, 10, false, true}, {20, 20, true, true},
                          {20, 20, false, true}, {10, 20, true, false}, {10, 10, true, false}});
    EXPECT_EQ(0, n.MarkTurns(&k));
    EXPECT_EQ(4, k.outerCount) << "0.4 apart on the outline: merged";
    EXPECT_EQ(4 + 6, k.pointCount) << "inside only the pair that coincides";
    // The merged point keeps the place of the first of the pair, (100, 0), not that of the second
    // or a mean of the two.
    EXPECT_TRUE(At(k.points[1], 100, 0));
    EXPECT_TRUE(At(k.points[2], 100, 100));
    EXPECT_EQ(-1, n.MarkTurns(nullptr));
}

TEST(CutLines, MarkTurnsLastOuterPairMergedStaysInsideItsArray)
{
    // Regression data: the outline's last two points are the merged pair.
    CLS_Noname n;
    // This outline is given open: it does not end on its first point. Merging the last two, about
    // 0.36 apart, leaves 3 points and closing adds one, so the result needs 4 places, just as many
    // as the piece came with.
    HN_NestKus k = Piece({{0, 0, true, false}, {100, 0, true, false}, {100, 100, true, true}, {100.3f, 100.2f, false, true}});
    ASSERT_EQ(0, n.MarkTurns(&k));
    ASSERT_EQ(4, k.outerCount);
    ASSERT_EQ(4, k.pointCount);
    EXPECT_TRUE(At(k.points[2], 100, 100));
    EXPECT_TRUE(At(k.points[3], 0, 0)) << "closed again with its first point";
}

TEST(CutLines, LeadInsAt39Or19OrNone)
{
    CLS_Noname n;
    // On the bisector of a right angle a lead-in of 39 moves about 27.6 in x and in y, which fits
    // a side of 200 but leaves a square of 25. The 19 moves about 13.4, which fits the 25 but not
    // the 10. In the last row the path passes straight through (1100, 1000), so there is no corner
    // to halve and the lead-in goes straight up to (1100, 1039).
    const struct {
        const char* what;
        std::vector<P> inner;
        bool changed;
        float qx, qy;
    } rows[] = {
        {"wide: 39 along the corner's bisector", InnerSquare(1000, 1000, 200), true, 1000 + 39 / std::sqrt(2.0f),
         1000 + 39 / std::sqrt(2.0f)},
        {"narrower: 19", InnerSquare(1000, 1000, 25), true, 1000 + 19 / std::sqrt(2.0f), 1000 + 19 / std::sqrt(2.0f)},
        {"too narrow: none", InnerSquare(1000, 1000, 10), false, 0, 0},
        {"straight through its start: turned by 90 degrees",
         {{1100, 1000, false, false}, {1200, 1000, true, false}, {1200, 1200, true, false}, {1000, 1200, true, false},
          {1000, 1000, true, false}, {1100, 1000, true, false}},
         true, 1100, 1039},
    };
    for (const auto& r : rows) {
        HN_NestKus k = Piece(Square(0, 0, 3000), r.inner);
        const int32_t before = k.pointCount;
        ASSERT_EQ(1, n.MergeShortSegments(&k)) << r.what;
        if (!r.changed) {
            EXPECT_EQ(before, k.pointCount) << r.what;
            continue;
        }
        // Two points are added: the lead-in before the contour and a return to it after the
        // contour.
        ASSERT_EQ(before + 2, k.pointCount) << r.what;
        // The lead-in is the first inner point, so it sits at outerCount; this holds because the
        // outline itself is expected to keep its length.
        const tagAPOINT& q = k.points[k.outerCount];
        EXPECT_NEAR(r.qx, q.x, 0.01) << r.what;
        EXPECT_NEAR(r.qy, q.y, 0.01) << r.what;
        // The pen-up approach moves to the new point. The old first corner is then reached with
        // the pen down, otherwise the lead-in would not be cut.
        EXPECT_FALSE(q.atr.IsPen()) << "the lead-in takes the old first point's attribute";
        EXPECT_TRUE(k.points[k.outerCount + 1].atr.IsPen());
        EXPECT_TRUE(At(k.points[k.pointCount - 1], q.x, q.y));
        EXPECT_TRUE(k.points[k.pointCount - 1].atr.IsPen());
    }
    // A missing piece gives 0 here, unlike the -1 of PrepareCutLines and MarkTurns.
    EXPECT_EQ(0, n.MergeShortSegments(nullptr));
}

// ---- labels -----------------------------------------------------------------------------

namespace {

// Builds a record whose points are all one outline, with both boxes set from its extent, so a
// label can be placed without loading a pattern.
CLS_IOKUS Record(const std::vector<P>& outline, const char* name, const char* size, const char* width)
{
    CLS_IOKUS r;
    std::vector<tagAPOINT> pts;
    for (const P& p : outline)
        pts.push_back(Point(p));
    r.SetPoints(pts.data(), int(pts.size()), int(pts.size()));
    // The box starts inside out, so the first point sets all four sides. The top is the larger y.
    FRECT box(1e9f, -1e9f, -1e9f, 1e9f);
    for (const auto& p : pts) {
        box.left = std::min(box.left, p.x), box.right = std::max(box.right, p.x);
        box.bottom = std::min(box.bottom, p.y), box.top = std::max(box.top, p.y);
    }
    r.boundaryBox = r.fullBox = box;
    r.SetName(name, size, width);
    return r;
}

}  // namespace

TEST(PieceLabels, TheAttemptsShortenTheTextAsTheFormatSays)
{
    CLS_IOKUS r = Record(Square(0, 0, 4000), "Vamp", "41", "-");
    const struct {
        uint32_t number, flags;
        const char* text;
        // One list of lines for each of the five attempts. In the first row the name starts on the
        // number's line, is dropped, moves to a line of its own, and is dropped again. The second
        // row gives up the size only at the last attempt. The numbers 1000 and 0 are not printed,
        // while 999 is. Trailing blanks are part of the expected text.
        std::vector<std::vector<std::string>> attempts;
    } rows[] = {
        {5, 0x4, nullptr, {{"5  Vamp"}, {"5 "}, {"5 ", "Vamp"}, {"5 "}, {"5 "}}},
        {999, 0x1 | 0x2, nullptr, {{"999 41 "}, {"999 41 "}, {"999 41 "}, {"999 41 "}, {"999 "}}},
        {1000, 0x8, "User", {{"", "User"}, {""}, {""}, {""}, {""}}},
        {0, 0x4 | 0x8, "User", {{" Vamp", "User"}, {" Vamp"}, {" Vamp"}, {""}, {""}}},
    };
    for (const auto& row : rows)
        for (int a = 0; a < 5; ++a) {
            std::string lines[3];
            // The return value is the number of lines filled, so only those are compared; an empty
            // first line still counts, as the user text rows show.
            const int n = PieceLabeler::ComposeLines(&r, row.text, row.number, row.flags, a, "", lines);
            std::vector<std::string> got(lines, lines + n);
            EXPECT_EQ(row.attempts[size_t(a)], got) << row.number << " attempt " << a;
        }
    // The perimeter goes below the others.
    std::string lines[3];
    // The perimeter is passed in as finished text. It matches the square: 4 * 4000 thousandths of
    // an inch are 16 inches, which is 40.64 cm.
    EXPECT_EQ(3, PieceLabeler::ComposeLines(&r, "User", 7, 0x8 | 0x10, 0, "40.64 cm", lines));
    EXPECT_EQ("40.64 cm", lines[2]);
}

// The label of the demo's settings (size and piece name, font size 210 / 7, no number, no
// rotation) on a piece of a pattern export: 79 x 72 mm and 300 x 200 mm, a ten-letter name and a
// six-letter one, the size "-" (an export's "no size") or "7". A size "-" is left out as a width
// "-" is, so the name is in the label whenever it fits on its own; a real size stays first.
TEST(PieceLabels, ASizeOfASingleMinusIsLeftOutAndTheNameStaysWhileItFits)
{
    // Piece coordinates are in thousandths of an inch, so 79 mm becomes about 3110 units.
    const float mm = 1000.0f / 25.4f;
    const struct {
        const char* what;
        float w, h;
    } pieces[] = {{"79 x 72 mm", 79 * mm, 72 * mm}, {"300 x 200 mm", 300 * mm, 200 * mm}};
    const char* names[] = {"FRONTPANEL", "COLLAR"};
    const char* sizes[] = {"-", "7"};
    DRV_VectText font;
    const int size = int(210.0f / 7.0f);
    // Gives the number of stroke points a text needs. A label is appended to the outline, so the
    // growth of the outline can be matched against this number to tell which text was written,
    // wherever it was placed.
    const auto strokes = [&](const std::string& t) {
        CLS_IOKUS* k = font.TextToKus(0, 0, 1000, 0, t.c_str(), size, 0, 2);
        const uint32_t n = k ? k->outlineCount : 0;
        delete k;
        return n;
    };
    int namedBoth = 0;
    for (const auto& p : pieces)
        for (const char* name : names)
            for (const char* sz : sizes) {
                const std::vector<P> outline = {{0, 0, true, false}, {p.w, 0, true, false}, {p.w, p.h, true, false},
                                                {0, p.h, true, false}, {0, 0, true, false}};
                CLS_IOKUS r = Record(outline, name, sz, "-");
                const uint32_t before = r.outlineCount;
                PieceLabeler l;
                l.BuildPieceLabel(&r, nullptr, 0, 0x1 | 0x4, size, 0, 2, FRECT(0.0f, 0.0f, 0.0f, 0.0f));
                const uint32_t got = r.outlineCount - before;
                const std::string row = std::string(p.what) + ", " + name + ", size \"" + sz + "\"";
                // Does the name fit on its own (one line, angle 0)?
                CLS_IOKUS alone = Record(outline, name, "", "");
                PieceLabeler probe;
                // The same piece with an empty size and width and only the name asked for. Its
                // result decides what the label with the size "-" has to show, so the test holds
                // no fixed list of which names fit.
                const bool fits = probe.BuildPieceLabel(&alone, nullptr, 0, 0x4, size, 0, 2, FRECT(0, 0, 0, 0)) == 1;
                const bool minus = strcmp(sz, "-") == 0;
                if (minus) {
                    EXPECT_NE(strokes("-"), got) << row << ": a lone minus names nothing";
                    // The expected text starts with a blank because the name follows an empty
                    // number, as in " Vamp" above.
                    if (fits)
                        EXPECT_EQ(strokes(std::string(" ") + name), got) << row << ": the name alone";
                    else
                        EXPECT_EQ(0u, got) << row << ": nothing to write";
                } else {
                    const std::string both = std::string(sz) + "  " + name;
                    // Three outcomes are allowed for a real size: size and name on one line, the
                    // name on a second line, or the size alone when the name has no room.
                    EXPECT_TRUE(got == strokes(both) || got == strokes(std::string(sz) + " ") + strokes(name) ||
                                got == strokes(std::string(sz) + " "))
                        << row << ": " << got;
                    // Adds one for each label that holds more than the size. Without the check
                    // after the loops, the test would also pass if every label had fallen back to
                    // the size alone.
                    namedBoth += got != strokes(std::string(sz) + " ");
                }
                EXPECT_TRUE(fits || strcmp(p.what, "79 x 72 mm") == 0) << row << ": the large piece takes any name";
            }
    EXPECT_GT(namedBoth, 0) << "a real size goes with the name where both fit";
    // The small piece: the ten-letter name fits alone, not after "- " (the label that named nothing).
    CLS_IOKUS small = Record({{0, 0, true, false}, {79 * mm, 0, true, false}, {79 * mm, 72 * mm, true, false},
                              {0, 72 * mm, true, false}, {0, 0, true, false}},
                             "FRONTPANEL", "", "");
    PieceLabeler l;
    EXPECT_EQ(1, l.BuildPieceLabel(&small, nullptr, 0, 0x4, size, 0, 2, FRECT(0, 0, 0, 0)));
}

TEST(PieceLabels, APlacedLabelGrowsTheOutlineByExactlyItsStrokes)
{
    CLS_IOKUS r = Record(Square(0, 0, 4000), "Vamp", "41", "W");
    const uint32_t before = r.outlineCount;
    PieceLabeler l;
    ASSERT_EQ(1, l.BuildPieceLabel(&r, nullptr, 12, 0x4, 30, 0, 3, FRECT(0.0f, 0.0f, 0.0f, 0.0f)));
    DRV_VectText font;
    // The same text, size and last two arguments as the label, drawn at the origin. Only the
    // number of points is compared, since the label's place depends on the search.
    CLS_IOKUS* strokes = font.TextToKus(0, 0, 1000, 0, "12  Vamp", 30, 0, 3);
    ASSERT_NE(strokes, nullptr);
    EXPECT_EQ(before + strokes->outlineCount, r.outlineCount);
    // The strokes follow the old outline, so the points from before onwards are the label alone.
    // The piece is a square from 0 to 4000, so plain range checks are enough to show they lie
    // inside.
    for (uint32_t i = before; i < r.outlineCount; ++i) {
        EXPECT_GT(r.outline[i].x, 0.0f);
        EXPECT_LT(r.outline[i].x, 4000.0f);
        EXPECT_GT(r.outline[i].y, 0.0f);
        EXPECT_LT(r.outline[i].y, 4000.0f);
    }
    EXPECT_EQ(nullptr, l.box) << "the search box lives for the call only";
}

TEST(PieceLabels, AGivenBoxPlacesAtItsCornerAndAPieceTooSmallGetsNone)
{
    CLS_IOKUS r = Record(Square(0, 0, 4000), "Vamp", "41", "W");
    const uint32_t before = r.outlineCount;
    PieceLabeler l;
    // A box that is not all zero replaces the search. This one lies wholly outside the 4000 square
    // and the label is still written, so the inside test does not apply to it.
    ASSERT_EQ(1, l.BuildPieceLabel(&r, nullptr, 3, 0, 30, 0, 1, FRECT(5000.0f, 6000.0f, 5400.0f, 5800.0f)));
    float minX = 1e9f, minY = 1e9f;
    for (uint32_t i = before; i < r.outlineCount; ++i)
        minX = std::min(minX, r.outline[i].x), minY = std::min(minY, r.outline[i].y);
    EXPECT_GE(minX, 5000.0f) << "outside the piece, at the box's left";
    // The lowest stroke may miss 6000 by one unit at most, so the label stands on the box's second
    // value and not on its fourth, 5800.
    EXPECT_GE(minY, 6000.0f - 1.0f);
    CLS_IOKUS tiny = Record(Square(0, 0, 40), "Vamp", "41", "W");
    const std::vector<tagAPOINT> was(tiny.outline, tiny.outline + tiny.outlineCount);
    // At font size 30 no attempt fits a square of 40. The call must then return 0 and leave the
    // number of outline points as it was.
    EXPECT_EQ(0, l.BuildPieceLabel(&tiny, nullptr, 3, 0x4, 30, 0, 1, FRECT(0.0f, 0.0f, 0.0f, 0.0f)));
    EXPECT_EQ(was.size(), tiny.outlineCount);
    // A record without an outline is refused with 0 as well.
    CLS_IOKUS none;
    EXPECT_EQ(0, l.BuildPieceLabel(&none, nullptr, 3, 0x4, 30, 0, 1, FRECT(0.0f, 0.0f, 0.0f, 0.0f)));
}

TEST(PieceLabels, RotatedLabelsFitALongDiagonalPiece)
{
    // A thin band along the diagonal: only a turned box fits.
    CLS_IOKUS r = Record({{0, 0, true, false}, {60, 0, true, false}, {6300, 6240, true, false}, {6300, 6300, true, false},
                          {6240, 6300, true, false}, {0, 60, true, false}, {0, 0, true, false}},
                         "A", "", "");
    PieceLabeler l;
    EXPECT_EQ(0, l.BuildPieceLabel(&r, nullptr, 0, 0x4, 10, 0, 1, FRECT(0.0f, 0.0f, 0.0f, 0.0f))) << "no rotation";
    const uint32_t before = r.outlineCount;
    // Only the added flag 0x20, which allows turned labels, differs from the call that failed
    // above.
    ASSERT_EQ(1, l.BuildPieceLabel(&r, nullptr, 0, 0x4 | 0x20, 10, 0, 1, FRECT(0.0f, 0.0f, 0.0f, 0.0f)));
    // The polygon passed is only the first part of the outline. With the appended strokes
    // included, the even-odd count would run over the label's own lines.
    for (uint32_t i = before; i < r.outlineCount; ++i)
        EXPECT_EQ(1, LabelBox::IsInside(tagFPOINT(r.outline[i].x, r.outline[i].y), r.outline, int(before))) << i;
}

TEST(PieceLabels, CandidatesAndTheInsideTest)
{
    LabelBox b;
    // The arguments are left, bottom, width and height. Candidate 16 shows it: x is 100 plus 5
    // percent of 1000, and y is 200 plus 95 percent of 2000.
    b.SetPieceBox(100, 200, 1000, 2000);
    float x, y;
    ASSERT_EQ(1, b.GetCandidate(13, &x, &y));
    EXPECT_FLOAT_EQ(850, x);
    ASSERT_EQ(1, b.GetCandidate(63, &x, &y));
    float x2, y2;
    ASSERT_EQ(1, b.GetCandidate(64, &x2, &y2));
    EXPECT_EQ(x, x2);
    EXPECT_EQ(y, y2);
    ASSERT_EQ(1, b.GetCandidate(16, &x, &y));
    EXPECT_FLOAT_EQ(100 + 50, x);
    EXPECT_FLOAT_EQ(200 + 0.95f * 2000, y);
    // Candidate numbers start at 1, and both 0 and 68 are refused. A search can therefore stop at
    // the first 0 it gets back.
    EXPECT_EQ(0, b.GetCandidate(68, &x, &y));
    EXPECT_EQ(0, b.GetCandidate(0, &x, &y));
    // A concave outline (a U) with the even-odd rule.
    std::vector<tagAPOINT> u;
    for (const auto& p : std::vector<std::pair<float, float>>{{0, 0}, {300, 0}, {300, 300}, {200, 300}, {200, 100},
                                                              {100, 100}, {100, 300}, {0, 300}, {0, 0}})
        u.push_back(tagAPOINT(p.first, p.second, ATR()));
    // The notch of the U lies between x = 100 and 200 above y = 100. From (150, 200) a ray to the
    // right crosses the edges at 200 and 300, an even number, so the point is outside. From (150,
    // 50), below the notch, it crosses only the edge at 300 and the point is inside.
    const struct { float x, y; int in; } pts[] = {{50, 50, 1}, {150, 200, 0}, {250, 250, 1}, {150, 50, 1}, {350, 50, 0}, {-1, 150, 0}};
    for (const auto& p : pts)
        EXPECT_EQ(p.in, LabelBox::IsInside(tagFPOINT(p.x, p.y), u.data(), int(u.size()))) << p.x << "," << p.y;
}

// ---- pages ------------------------------------------------------------------------------

TEST(CutPages, DestructionFreesEveryBufferAndSkipsMissingPieces)
{
    // The baseline is read first because other objects may hold heap blocks already; only the
    // difference counts.
    const long before = SvHeapLiveBlocks();
    {
        CutPage page;
        EXPECT_EQ(50, page.capacity);
        EXPECT_EQ(0, page.count);
        EXPECT_EQ(before + 2, SvHeapLiveBlocks());
    }
    EXPECT_EQ(before, SvHeapLiveBlocks()) << "an empty page frees only its two arrays";
    {
        CutPage page;
        // The slots are filled by hand, so count must be set to cover both. The page takes over
        // the piece and the point arrays and frees them when the block ends.
        page.pieces[0] = new HN_NestKus(Piece(Square(0, 0, 10)));
        page.points[0] = SvHeapAllocArray<tagAPOINT>(7);
        // A slot without a piece still owns its points, so the destructor may not skip the whole
        // slot.
        page.pieces[1] = nullptr;
        page.points[1] = SvHeapAllocArray<tagAPOINT>(7);
        page.count = 2;
    }
    EXPECT_EQ(before, SvHeapLiveBlocks());
}

TEST(PieceLabels, InsideTestAndRotatedLabelsForTheShapelyCrossCheck)
{
    // Written for label_xcheck.py, which compares them with shapely.
    std::string out;
    // Writes one outline as a single line. The pt and stroke lines after it belong to this outline
    // until the next poly line, so the order of writing matters.
    auto poly = [&](const std::vector<tagAPOINT>& p) {
        out += "poly";
        for (const auto& q : p)
            out += " " + std::to_string(q.x) + " " + std::to_string(q.y);
        out += "\n";
    };
    auto ring = [](const std::vector<std::pair<float, float>>& xy) {
        std::vector<tagAPOINT> p;
        for (const auto& q : xy)
            p.push_back(tagAPOINT(q.first, q.second, ATR()));
        // Closes the ring by repeating its first point. The third outline already ends on (0, 0),
        // so it gets that point twice, one more edge of zero length for the inside test.
        p.push_back(p.front());
        return p;
    };
    std::vector<std::vector<tagAPOINT>> outlines = {
        ring({{0, 0}, {1000, 0}, {1500, 800}, {1000, 1600}, {0, 1600}, {-500, 800}}),                 // convex
        ring({{0, 0}, {3000, 0}, {3000, 3000}, {2000, 3000}, {2000, 1000}, {1000, 1000}, {1000, 3000}, {0, 3000}}),  // concave
        ring({{0, 0}, {2000, 0}, {2000, 0}, {2000, 2000}, {1000, 1000}, {1000, 1000}, {0, 2000}, {0, 1000}, {0, 0}}),  // repeated points
    };
    // A fixed seed, so repeated runs write the same points. The range from -700 to 3200 goes past
    // the outlines, which span -500 to 3000, and gives points on both sides of the edges.
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> u(-700.0f, 3200.0f);
    for (const auto& o : outlines) {
        poly(o);
        for (int k = 0; k < 400; ++k) {
            const tagFPOINT p(u(rng), u(rng));
            out += "pt " + std::to_string(p.x) + " " + std::to_string(p.y) + " " +
                   std::to_string(LabelBox::IsInside(p, o.data(), int(o.size()))) + "\n";
        }
    }
    // Labels at -45 and 45 on concave pieces: every stroke point inside the outline.
    for (const auto& band : {std::vector<std::pair<float, float>>{{0, 0}, {60, 0}, {6300, 6240}, {6300, 6300}, {6240, 6300}, {0, 60}},
                             std::vector<std::pair<float, float>>{{0, 6300}, {0, 6240}, {6240, 0}, {6300, 0}, {6300, 60}, {60, 6300}}}) {
        std::vector<P> pts;
        for (const auto& q : band)
            pts.push_back({q.first, q.second, true, false});
        pts.push_back(pts.front());
        CLS_IOKUS r = Record(pts, "A", "", "");
        const uint32_t before = r.outlineCount;
        PieceLabeler l;
        ASSERT_EQ(1, l.BuildPieceLabel(&r, nullptr, 0, 0x4 | 0x20, 10, 0, 1, FRECT(0.0f, 0.0f, 0.0f, 0.0f)));
        // Only the points up to before are written as the outline; the strokes behind them go out
        // as lines of their own.
        poly(std::vector<tagAPOINT>(r.outline, r.outline + before));
        for (uint32_t i = before; i < r.outlineCount; ++i)
            out += "stroke " + std::to_string(r.outline[i].x) + " " + std::to_string(r.outline[i].y) + "\n";
    }
    const std::string dir = std::string(SV_TEST_BINARY_DIR) + "\\label_out";
    // The result is ignored because the folder may be there from an earlier run. If it cannot be
    // made at all, the write below fails and reports it.
    CreateDirectoryA(dir.c_str(), nullptr);
    ASSERT_TRUE(svtest::WriteFileBytes(dir + "\\inside.txt", out));
}
