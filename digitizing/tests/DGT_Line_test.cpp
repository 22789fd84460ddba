// Digitized lines and their conversion into pieces and hides: which line becomes the outer
// boundary, the order and pens the points are stored with, the names, the area, the menu list;
// and the attribute rules of the next digitized points.
#include "digitizing/model/DGT_Kus.h"
#include "digitizing/model/DGT_Layout.h"
#include "digitizing/model/DGT_Digitized.h"
#include "digitizing/model/DGT_Line.h"
#include "digitizing/model/DGT_Session.h"
#include "common/SvHeap.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Feeds hand-made points into digitized lines and compares what comes out with values worked out
// beforehand. The simpler tests call DGT_Line, DGT_LineSet or the free functions directly. The
// conversion tests build a Station, finish lines in its line set, call MakeDigitizedPiece or
// MakeDigitizedMaterial on its session, and read the resulting DGT_Kus back through Stored,
// ExpectPoints and ExpectPens. A line has to be finished, so that currentLine has moved past it,
// before a conversion or zone check takes it in. Converted objects stay in the Station's layout
// and menu, so cases that must not affect each other use a new Station.
struct P { float x, y; };

// A square of side a from (x, y), clockwise (y up): up, right, down; closed when asked.
std::vector<P> Square(float x, float y, float a, bool clockwise = true, bool closed = false)
{
    // Both directions start at (x, y), so the counter-clockwise square is not simply this list
    // reversed: reversing it starts at its former last corner.
    std::vector<P> v = {{x, y}, {x, y + a}, {x + a, y + a}, {x + a, y}};
    if (!clockwise)
        v = {{x, y}, {x + a, y}, {x + a, y + a}, {x, y + a}};
    // Closing appends a copy of the first corner, so a closed square has five points, and counts
    // taken from its size include that copy.
    if (closed)
        v.push_back(v.front());
    return v;
}

// A session with its layout, line set and work record, as the main window has them.
struct Station {
    // The session holds plain pointers into the three objects owned below, so it can be used only
    // while its Station lives.
    DGT_Session s{};
    std::unique_ptr<DGT_Layout> layout;
    std::unique_ptr<DGT_LineSet> lines;
    std::unique_ptr<DGT_WorkRecord> work;

    explicit Station(int32_t key = 1000, int32_t partner = 0)
    {
                s.key = key;
        s.partnerKey = partner;
        layout = std::make_unique<DGT_Layout>(key, -1);
        layout->Reserve(500);
        lines = std::make_unique<DGT_LineSet>();
        work = std::make_unique<DGT_WorkRecord>();
        // The zeroing has to come before Reset; done afterwards it would wipe out what Reset sets
        // up.
        memset(work.get(), 0, sizeof *work);
        work->Reset(1, 1);
        s.layout = layout.get();
        s.lines = lines.get();
        s.work = work.get();
        Texts("Vamp", "Oxford", "42", "G");
    }
    // A destructor's body runs before the members are destroyed, so the layout and the line set
    // still exist while the work record frees its objects.
    ~Station() { work->FreeObjects(); }

    // The constructor fills in defaults. A test that clears the line set has to call this again
    // before the next conversion, because Clear empties the texts.
    void Texts(const char* name, const char* style, const char* size, const char* width)
    {
        strcpy(lines->name, name);
        strcpy(lines->style, style);
        strcpy(lines->size, size);
        strcpy(lines->width, width);
    }
    // Digitizes a line of that kind and closes it.
    void Line(const std::vector<P>& points, int kind = DGT_Line::KindBoundary)
    {
        // Current gives null once all 50 lines are finished. A fatal check here leaves only this
        // helper, not the calling test, which carries on with fewer lines than it meant to have.
        DGT_Line* l = lines->Current();
        ASSERT_NE(nullptr, l);
        l->SetKind(kind);
        // Each point is marked as a turn so that ExpectPens can later tell that the conversion
        // kept the digitized attribute while it set the pens.
        ATR a;
        a.SetTurn(1);
        for (const P& p : points)
            ASSERT_EQ(1, l->AddPoint(p.x, p.y, a));
        // CloseLine finishes the line without adding a closing point: three open squares later
        // give 12 stored points, not 15. It refuses a line of one point, so the index is moved on
        // by hand in that case.
        if (points.size() > 1)
            ASSERT_EQ(1, lines->CloseLine());
        else
            ++lines->currentLine;  // a line of one point, finished as the window finishes it
    }
    std::string Text(const HN_StringList<HN_StringListKind::Widths>& l, int i) { return l.GetAt(i) ? l.GetAt(i) : "?"; }
};

// Copies the run from..from+n-1 without a range check. The outer boundary is stored first, from 0
// to outerCount-1, and the other lines follow in the order they were digitized.
std::vector<P> Stored(const DGT_Kus& k, int from, int n)
{
    std::vector<P> v;
    for (int i = from; i < from + n; ++i)
        v.push_back({k.points[i].x, k.points[i].y});
    return v;
}

std::vector<P> Reversed(std::vector<P> v)
{
    return std::vector<P>(v.rbegin(), v.rend());
}

void ExpectPoints(const std::vector<P>& want, const std::vector<P>& got, const char* what)
{
    // The sizes are compared fatally first, so the loop below cannot index past the shorter list.
    ASSERT_EQ(want.size(), got.size()) << what;
    // The comparison is exact because conversion is expected to copy or reorder coordinates, not
    // to recompute them.
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(want[i].x, got[i].x) << what << " point " << i;
        EXPECT_EQ(want[i].y, got[i].y) << what << " point " << i;
    }
}

// The pen state of a stored run: pen word as given, the first pen up, the others down.
void ExpectPens(const DGT_Kus& k, int from, int n, int penWord, const char* what)
{
    // For a run of 4 from index 4, point 4 must be pen up and points 5 to 7 pen down, so that no
    // stroke joins this line to the one stored before it.
    for (int i = from; i < from + n; ++i) {
        EXPECT_EQ(penWord, k.points[i].atr.GetTypPenAll()) << what << " point " << i;
        EXPECT_EQ(i == from ? 0 : 1, k.points[i].atr.IsPen()) << what << " point " << i;
        // Holds only for lines entered through Station::Line, which sets the turn flag on each
        // point.
        EXPECT_EQ(1, k.points[i].atr.IsTurn()) << what << " keeps the digitized attribute, point " << i;
    }
}

TEST(DgtLine, PointsGrowWithASpareSlotAndDeleteMovesTheRestDown)
{
    DGT_Line l;
    EXPECT_EQ(50, l.capacity);
    EXPECT_EQ(1, l.secondWord);
    // 49 points leave one slot of the 50 free, so nothing grows yet. The 50th point would use up
    // the spare, and the capacity goes to 100.
    for (int i = 0; i < 49; ++i)
        ASSERT_EQ(1, l.AddPoint(float(i), float(2 * i)));
    EXPECT_EQ(50, l.capacity);
    ASSERT_EQ(1, l.AddPoint(49, 98));
    EXPECT_EQ(100, l.capacity) << "one spare slot is always kept";
    EXPECT_EQ(49.0f, l.points[49].x);
    EXPECT_EQ(1, l.DeletePoint(49));
    EXPECT_EQ(49, l.count);
    EXPECT_EQ(1, l.DeletePoint(0));
    EXPECT_EQ(1.0f, l.points[0].x);
    // Two deletions have left 48 points with valid indexes 0 to 47, so 48 is one past the end and
    // is refused just as -1 is.
    EXPECT_EQ(0, l.DeletePoint(48));
    EXPECT_EQ(0, l.DeletePoint(-1));
    EXPECT_EQ(0, l.IsClosed());
    // The points now run from (1, 2) to (48, 96). Appending a copy of the first makes both ends
    // equal, which is what IsClosed reports.
    ASSERT_EQ(1, l.AddFirstPoint());
    EXPECT_EQ(1, l.IsClosed());
    // Clear drops the capacity to 0, so the next AddPoint has to get new memory before it can
    // store anything.
    l.Clear();
    EXPECT_EQ(0, l.capacity);
    EXPECT_EQ(1, l.AddPoint(3, 4)) << "a cleared line takes points again";
}

// Whatever changes a line's points gives it a revision no line had before: a window's kept
// picture knows its finished lines by them (a line taken back and digitized anew with as many
// points, in the same memory, must not pass for the old one).
TEST(DgtLine, EveryChangeOfThePointsGivesANewRevision)
{
    DGT_Line l, other;
    std::vector<uint64_t> seen = {l.revision, other.revision};
    EXPECT_NE(l.revision, other.revision) << "two new lines";
    // The changes run in this order, each on the state the one before left. The line has 3 points
    // once closed, 2 after the deletion and 3 again after the next addition, so a point count
    // could not tell those states apart. The first point after the clear repeats (1, 2), yet needs
    // a new revision too.
    const struct {
        const char* what;
        std::function<int()> change;
    } changes[] = {
        {"a point added", [&] { return l.AddPoint(1, 2); }},
        {"a point with its attribute added", [&] { return l.AddPoint(3, 4, ATR()); }},
        {"the line closed", [&] { return l.AddFirstPoint(); }},
        {"a point deleted", [&] { return l.DeletePoint(1); }},
        {"a point added in its place", [&] { return l.AddPoint(5, 6); }},
        {"the line cleared", [&] { l.Clear(); return 1; }},
        {"a point of the cleared line", [&] { return l.AddPoint(1, 2); }},
        {"a point of the other line", [&] { return other.AddPoint(1, 2); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(1, c.change());
        for (uint64_t r : {l.revision, other.revision})
            if (std::find(seen.begin(), seen.end(), r) == seen.end())
                seen.push_back(r);
        // The list starts with two revisions and each change must add exactly one: 3 after the
        // first change, 10 after the eighth. A reused number leaves the list short, and a change
        // that also touched the other line would make it too long.
        EXPECT_EQ(size_t(&c - changes) + 3, seen.size()) << "a revision seen before";
    }
    // The line holds a single point here, so index 7 is out of range and the refusal must leave
    // the revision alone.
    const uint64_t kept = l.revision;
    EXPECT_EQ(0, l.DeletePoint(7));
    EXPECT_EQ(kept, l.revision) << "a refused change changes nothing";
}

TEST(DgtLine, BoxStartsAtTheFirstPoint)
{
    DGT_Line farOut;
    for (const P& p : Square(50000, 60000, 10))
        farOut.AddPoint(p.x, p.y);
    // The values are left, top, right, bottom with y up, so top is the larger y. A box grown from
    // the origin would have 0 for left and bottom instead of 50000 and 60000.
    EXPECT_EQ(FRECT(50000.0f, 60010.0f, 50010.0f, 60000.0f), farOut.GetBox());
    DGT_Line empty;
    EXPECT_EQ(FRECT(), empty.GetBox());
}

TEST(DgtLine, DirectionIsTestedAsIfClosed)
{
    // The open corner (0,0), (0,100), (100,100) encloses 5000 square units once the segment back
    // to the start is counted, which gives it a direction. A straight line encloses nothing and
    // counts as clockwise, while a single point does not.
    struct Case { const char* what; std::vector<P> points; int clockwise; int closed; };
    const Case cases[] = {
        {"clockwise square", Square(0, 0, 100), 1, 0},
        {"counter-clockwise square", Square(0, 0, 100, false), 0, 0},
        {"closed clockwise square", Square(0, 0, 100, true, true), 1, 1},
        {"open corner, clockwise when closed", {{0, 0}, {0, 100}, {100, 100}}, 1, 0},
        {"open corner, counter-clockwise when closed", {{0, 0}, {100, 0}, {100, 100}}, 0, 0},
        {"straight line", {{0, 0}, {100, 100}, {200, 200}}, 1, 0},
        {"one point", {{5, 5}}, 0, 0},
    };
    for (const Case& c : cases) {
        DGT_Line l;
        for (const P& p : c.points)
            l.AddPoint(p.x, p.y);
        EXPECT_EQ(c.clockwise, l.IsClockwise()) << c.what;
        EXPECT_EQ(c.closed, l.IsClosed()) << c.what;
    }
}

TEST(DgtLineSet, AFiftyFirstLineIsRefused)
{
    DGT_LineSet set;
    for (int i = 0; i < 50; ++i) {
        DGT_Line* l = set.Current();
        ASSERT_NE(nullptr, l) << i;
        l->AddPoint(0, 0);
        // The refusal leaves the same line current, so the second point goes into it and the next
        // CloseLine succeeds.
        EXPECT_EQ(0, set.CloseLine()) << "a line of one point is not finished";
        l->AddPoint(1, 1);
        ASSERT_EQ(1, set.CloseLine()) << i;
    }
    // currentLine is both the number of finished lines and the index of the open one. At 50 there
    // is no slot left, so Current gives null and CloseLine changes nothing.
    EXPECT_EQ(50, set.currentLine);
    EXPECT_EQ(nullptr, set.Current());
    EXPECT_EQ(0, set.CloseLine());
    EXPECT_EQ(50, set.currentLine);
    EXPECT_EQ(50, set.DrawnLines());

    strcpy(set.name, "n");
    strcpy(set.fileName, "f");
    set.materialMode = 1;
    set.penNumber = 3;
    set.Clear();
    EXPECT_STREQ("", set.name);
    EXPECT_STREQ("f", set.fileName);
    EXPECT_EQ(1, set.materialMode);
    EXPECT_EQ(0, set.penNumber);
    // Clear empties the points and the name but keeps the file name, the material mode and this
    // index. Whoever wants to fill the set again from the first slot must set it to 0 as well.
    EXPECT_EQ(50, set.currentLine);
    EXPECT_EQ(0, set.lines[0].count);
}

TEST(DgtConvert, TheLargestBoundaryLineIsTheOuterOne)
{
    Station st;
    const auto small = Square(1000, 1000, 100), large = Square(0, 0, 5000), medium = Square(2000, 2000, 1000);
    st.Line(small);
    st.Line(large);
    st.Line(medium);
    DGT_Kus* k = MakeDigitizedPiece(&st.s);
    ASSERT_NE(nullptr, k);
    EXPECT_EQ(12, k->pointCount);
    EXPECT_EQ(4, k->outerCount);
    ExpectPoints(large, Stored(*k, 0, 4), "outer");
    // The pen word follows the line's kind: 0 for a boundary, 1 for an internal line, 2 for a bad
    // area.
    ExpectPens(*k, 0, 4, 0, "outer");
    // The small square comes first and is the candidate until the large one beats it, and then its
    // kind in the line set itself is changed to bad area. The medium square comes after the large
    // one, never leads, and so stays a boundary with pen word 0.
    EXPECT_EQ(DGT_Line::KindBadArea, st.lines->lines[0].GetKind()) << "the beaten candidate";
    EXPECT_EQ(DGT_Line::KindBoundary, st.lines->lines[2].GetKind());
    ExpectPoints(small, Stored(*k, 4, 4), "small");
    ExpectPens(*k, 4, 4, 2, "small");
    ExpectPoints(medium, Stored(*k, 8, 4), "medium");
    ExpectPens(*k, 8, 4, 0, "medium");
    EXPECT_EQ(FRECT(0.0f, 5000.0f, 5000.0f, 0.0f), k->box);
    // Position and anchor lie at the middle of the box, which runs from 0 to 5000 both ways.
    EXPECT_EQ(2500.0f, k->position.x);
    EXPECT_EQ(2500.0f, k->anchor.y);
    EXPECT_EQ(-1, k->sourceIndex);
    EXPECT_EQ(1, st.layout->objectCount);
    EXPECT_EQ(k, st.layout->objects[0]);
}

TEST(DgtConvert, ASmallLineFarOutDoesNotBeatALargerOneNearTheOrigin)
{
    const auto nearBig = Square(10, 10, 1000), farSmall = Square(50000, 50000, 10);
    // Both orders are tried because the outer line is found by comparing candidates in turn. With
    // boxes measured from the origin, the 10-unit square at 50000 would look 50010 wide and beat
    // the 1000-unit one.
    for (bool bigFirst : {true, false}) {
        Station st;
        st.Line(bigFirst ? nearBig : farSmall);
        st.Line(bigFirst ? farSmall : nearBig);
        DGT_Kus* k = MakeDigitizedPiece(&st.s);
        ASSERT_NE(nullptr, k);
        ExpectPoints(nearBig, Stored(*k, 0, 4), bigFirst ? "big first" : "big second");
    }
}

TEST(DgtConvert, LinesAreStoredClockwise)
{
    struct Case {
        const char* what;
        std::vector<P> outer;
        std::vector<P> inner;
        bool outerReversed, innerReversed;
        // Bit 5 of the flags tells how the outer line was digitized: 1 when it was already
        // clockwise, zero area included, and 0 when it had to be reversed.
        int bit5;
    };
    const std::vector<P> open = {{0, 0}, {0, 100}, {100, 100}};
    const std::vector<P> straight = {{0, 0}, {100, 100}, {200, 200}};
    const Case cases[] = {
        {"clockwise", Square(0, 0, 500), Square(100, 100, 50, false), false, true, 1},
        {"counter-clockwise", Square(0, 0, 500, false), Square(100, 100, 50), true, false, 0},
        {"open line", open, {}, false, false, 1},
        {"zero area", straight, {}, false, false, 1},
    };
    for (const Case& c : cases) {
        Station st;
        st.Line(c.outer);
        if (!c.inner.empty())
            st.Line(c.inner, DGT_Line::KindInternal);
        DGT_Kus* k = MakeDigitizedPiece(&st.s);
        ASSERT_NE(nullptr, k) << c.what;
        EXPECT_EQ(int(c.outer.size() + c.inner.size()), k->pointCount) << c.what << ": only the digitized points";
        // A reversed line starts at its former last point: the counter-clockwise square is stored
        // as (0,500), (500,500), (500,0), (0,0). Each line is turned on its own account, so the
        // first case reverses only the inner line and the second only the outer one.
        ExpectPoints(c.outerReversed ? Reversed(c.outer) : c.outer, Stored(*k, 0, int(c.outer.size())), c.what);
        if (!c.inner.empty()) {
            ExpectPoints(c.innerReversed ? Reversed(c.inner) : c.inner,
                         Stored(*k, int(c.outer.size()), int(c.inner.size())), c.what);
            // The pens are set for the stored order, so after a reversal the pen-up point is the
            // one that was digitized last.
            ExpectPens(*k, int(c.outer.size()), int(c.inner.size()), 1, c.what);
        }
        EXPECT_EQ(c.bit5, (k->flags >> 5) & 1) << c.what;
    }
}

TEST(DgtConvert, OnePointLineIsCopied)
{
    Station st;
    st.Line(Square(0, 0, 500));
    st.Line({{250, 250}}, DGT_Line::KindInternal);
    DGT_Kus* k = MakeDigitizedPiece(&st.s);
    ASSERT_NE(nullptr, k);
    // Fatal because point 4 is read next. The lone point is stored once, pen up, unlike a lone
    // drill, which becomes two points.
    ASSERT_EQ(5, k->pointCount);
    EXPECT_EQ(250.0f, k->points[4].x);
    EXPECT_EQ(0, k->points[4].atr.IsPen());
    EXPECT_EQ(1, k->points[4].atr.GetTypPenAll());
}

// Drills reach the piece as drills at the clicked place: a drill chosen for an outline point
// leaves the outline an ordinary closed line and follows it as a pen-up and a pen-down drill
// point; a line of one drill point (kept where other one-point lines are dropped) becomes the
// same pair, and no outline of its own.
TEST(DgtConvert, DrillsBecomePairsBehindAnOutlineWithoutDrills)
{
    Station st;
    st.lines->Current()->SetKind(DGT_Line::KindBoundary);
    ATR plain, drill;
    drill.SetDrill(1);
    const auto outline = Square(0, 0, 500, true, true);
    // The points are added by hand because Station::Line gives one attribute to a whole line,
    // while here only corner 2, at (500, 500), is to carry the drill.
    for (size_t i = 0; i < outline.size(); ++i)
        ASSERT_EQ(1, st.lines->Current()->AddPoint(outline[i].x, outline[i].y, i == 2 ? drill : plain));
    ASSERT_EQ(1, st.lines->CloseLine());
    ASSERT_EQ(1, st.lines->Current()->AddPoint(250, 125, drill));
    EXPECT_TRUE(st.lines->Current()->IsLoneDrill());
    ++st.lines->currentLine;  // as "new line" and the piece's end keep it
    DGT_Kus* k = MakeDigitizedPiece(&st.s);
    ASSERT_NE(nullptr, k);
    ASSERT_EQ(int(outline.size()), k->outerCount) << "the drill line is no outline";
    // Five outline points, closing copy included, plus one pair for the corner's drill and one for
    // the lone drill make 9.
    ASSERT_EQ(int(outline.size()) + 4, k->pointCount);
    for (int i = 0; i < k->outerCount; ++i)
        EXPECT_EQ(0, k->points[i].atr.IsDrill()) << "outline point " << i;
    ExpectPoints(outline, Stored(*k, 0, k->outerCount), "outline");
    // The pairs follow the order of digitizing: the corner's at indexes 5 and 6, the lone drill's
    // at 7 and 8.
    const P want[4] = {outline[2], outline[2], {250, 125}, {250, 125}};
    for (int d = 0; d < 4; ++d) {
        const tagAPOINT& p = k->points[k->outerCount + d];
        SCOPED_TRACE(d);
        EXPECT_EQ(want[d].x, p.x);
        EXPECT_EQ(want[d].y, p.y);
        EXPECT_EQ(1, p.atr.IsDrill());
        EXPECT_EQ(d % 2, p.atr.IsPen()) << "pen up, then pen down";
        EXPECT_EQ(1, p.atr.GetTypPenAll()) << "the drill layer";
    }
}

TEST(DgtConvert, NoBoundaryLineGivesNothing)
{
    Station st;
    st.Line(Square(0, 0, 500), DGT_Line::KindInternal);
    st.Line(Square(0, 0, 50), DGT_Line::KindBadArea);
    EXPECT_EQ(nullptr, MakeDigitizedPiece(&st.s));
    EXPECT_EQ(0, st.layout->objectCount);
    // A conversion that finds no boundary must not leave its texts behind in the layout's name
    // list either.
    EXPECT_EQ(0u, st.layout->objectNames.GetCount());
    Station none;
    EXPECT_EQ(nullptr, MakeDigitizedMaterial(&none.s));
}

TEST(DgtConvert, AreaOfTheOuterBoundaryWithoutItsClosingSegment)
{
    // Summing width times mean height over the open square's segments gives 100 x 1100 = 110000;
    // the missing segment would take off 100 x 1000 and leave 10000. The squares sit at y = 1000
    // because at y = 0 that segment would add nothing and the difference would not show.
    struct Case { const char* what; std::vector<P> outer; float area; };
    const Case cases[] = {
        {"closed clockwise", Square(0, 1000, 100, true, true), 10000.0f},
        {"closed counter-clockwise, stored clockwise", Square(0, 1000, 100, false, true), 10000.0f},
        // Open: the segment back from (100, 1000) to (0, 1000) is not added.
        {"open clockwise", Square(0, 1000, 100), 110000.0f},
    };
    for (const Case& c : cases) {
        Station st;
        st.Line(c.outer);
        DGT_Kus* k = MakeDigitizedPiece(&st.s);
        ASSERT_NE(nullptr, k) << c.what;
        EXPECT_FLOAT_EQ(c.area, k->area) << c.what;
    }
}

TEST(DgtConvert, PieceNamesAreFoundOrAddedAndTheMenuListsEachObject)
{
    Station st;
    st.lines->materialChoice = 2;
    st.Line(Square(0, 0, 500));
    DGT_Kus* a = MakeDigitizedPiece(&st.s);
    ASSERT_NE(nullptr, a);
    st.lines->Clear();
    // Clear keeps the index, so it is set back here for the next piece to start in the first slot
    // again.
    st.lines->currentLine = 0;
    st.Texts("Vamp", "Derby", "43", "G");
    st.Line(Square(0, 0, 400));
    DGT_Kus* b = MakeDigitizedPiece(&st.s);
    ASSERT_NE(nullptr, b);
    // A text already listed gives its old index and a new one is appended: "Vamp" and "G" are
    // shared, while "Derby" and "43" each become entry 1.
    EXPECT_EQ(a->nameIndex, b->nameIndex);
    EXPECT_EQ(0, a->styleIndex);
    EXPECT_EQ(1, b->styleIndex);
    EXPECT_EQ(1, b->sizeIndex);
    EXPECT_EQ(a->widthIndex, b->widthIndex);
    EXPECT_EQ(2, a->materialIndex);
    // Clear also put the material choice of 2 back to 0, so the second piece does not inherit it.
    EXPECT_EQ(0, b->materialIndex);
    EXPECT_EQ(2, st.work->menuObjectCount);
    // Menu entries count from 1 but hold the object's index in the layout, which counts from 0.
    EXPECT_EQ(0, st.work->MenuEntry(1));
    EXPECT_EQ(1, st.work->MenuEntry(2));
}

TEST(DgtConvert, HideNamesTellTheSide)
{
    // In the rows with a partner, the lower key of the pair gives "L" and the higher one "R". Only
    // the two low bits of the choice reach the flags, so choice 5 is stored as 1.
    struct Case { int32_t key, partner, choice; const char* width; uint16_t lowBits; };
    const Case cases[] = {
        {1000, 0, 0, "M", 0},
        {1000, 0, 1, "L", 1},
        {1000, 1001, 2, "L", 2},
        {1001, 1000, 3, "R", 3},
        {1001, 1000, 5, "R", 1},
    };
    for (const Case& c : cases) {
        Station st(c.key, c.partner);
        st.lines->materialMode = 1;
        st.lines->materialChoice = c.choice;
        st.Line(Square(0, 0, 500));
        DGT_Kus* k = MakeDigitizedMaterial(&st.s);
        ASSERT_NE(nullptr, k);
        EXPECT_STREQ("MAT", st.layout->sizes.GetAt(k->sizeIndex));
        EXPECT_STREQ(c.width, st.layout->widths.GetAt(k->widthIndex)) << c.key << " choice " << c.choice;
        // A hide carries its choice in the flags; its material index stays -1, which sets it apart
        // from a piece.
        EXPECT_EQ(-1, k->materialIndex);
        EXPECT_EQ(c.lowBits, k->flags & 3) << c.choice;
        EXPECT_EQ(1, (k->flags >> 5) & 1);
    }
}

TEST(DgtConvert, AnObjectTheLayoutCannotTakeIsNotKept)
{
    Station st;
    DGT_Layout& l = *st.layout;
    l.Clear();
    // With room for 2 the first object fits, but the second needs a grow, which brings the
    // allocations of the growing itself under test.
    ASSERT_EQ(1, l.Reserve(2));
    st.Line(Square(0, 0, 500));
    ASSERT_NE(nullptr, MakeDigitizedPiece(&st.s));  // count 1: the next one needs a grow
    // Each allocation refused in turn, up to the first that lets the object through: a refused
    // one leaves the layout, the menu and the heap as they were.
    for (long n = 0;; ++n) {
        // Counted before failures are switched on, so that after a refusal the same number shows
        // that each block taken on the way was given back.
        const long live = SvHeapLiveBlocks();
        SvHeapFailAfter(n);
        DGT_Kus* k = MakeDigitizedPiece(&st.s);
        // Failures are switched off before the checks, so that nothing but the conversion runs
        // with them. The finished line stays in the set, and the next pass converts it again with
        // one more allocation let through.
        SvHeapFailAfter(-1);
        if (k) {
            EXPECT_EQ(2, l.objectCount);
            // The layout grows by 100 slots, from 2 to 102.
            EXPECT_EQ(102, l.capacity);
            EXPECT_EQ(2, st.work->menuObjectCount);
            break;
        }
        EXPECT_EQ(1, l.objectCount) << n;
        EXPECT_EQ(2, l.capacity) << n;
        EXPECT_EQ(1, st.work->menuObjectCount) << n;
        EXPECT_EQ(live, SvHeapLiveBlocks()) << "refused after " << n;
        // Ends the loop with a failure if the object still does not get through with 20
        // allocations allowed.
        ASSERT_LT(n, 20);
    }
}

TEST(DgtPointAttributes, PrecedencesOfTheArguments)
{
    // The names index the args in the order in which SetDigPointAttributes takes them, so both
    // must change together.
    enum { TURN, SM, ST, DRILL, NOTCH, SN, WN, AXIS, ARC, TEXT, ANN };
    struct Case {
        const char* what;
        uint16_t flagsBefore;
        uint8_t typeBefore;
        // -1 leaves an attribute as it is, 0 clears it and any other value sets it. The flags are
        // bits that can stand together, but axis, text and annotation share the single point type:
        // a non-zero axis gives 13 whatever the other two say, otherwise annotation gives 17 over
        // text's 3.
        int args[11];
        uint16_t flagsAfter;
        uint8_t typeAfter;
    };
    const uint16_t T = ATR::FL_TURN, S = ATR::FL_SM, SNo = ATR::FL_SNOTCH, WNo = ATR::FL_WNOTCH;
    const Case cases[] = {
        {"all -1 leaves everything", 0x1FF, 8, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}, 0x1FF, 8},
        {"turn clears smooth", S, 0, {1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}, T, 0},
        {"turn and smooth: turn wins", 0, 0, {1, 1, -1, -1, -1, -1, -1, -1, -1, -1, -1}, T, 0},
        {"no turn and smooth: smooth", T, 0, {0, 1, -1, -1, -1, -1, -1, -1, -1, -1, -1}, S, 0},
        {"smooth alone clears turn", T, 0, {-1, 1, -1, -1, -1, -1, -1, -1, -1, -1, -1}, S, 0},
        {"smooth 0 alone keeps turn", T | S, 0, {-1, 0, -1, -1, -1, -1, -1, -1, -1, -1, -1}, T, 0},
        {"any non-zero sets", 0, 0, {-1, -1, 2, 4, 8, -1, -1, -1, 16, -1, -1},
         uint16_t(ATR::FL_ST | ATR::FL_DRILL | ATR::FL_NOTCH | ATR::FL_ARC), 0},
        {"S- and W-notch: S wins", 0, 0, {-1, -1, -1, -1, -1, 1, 1, -1, -1, -1, -1}, SNo, 0},
        {"W-notch alone clears S", SNo, 0, {-1, -1, -1, -1, -1, -1, 1, -1, -1, -1, -1}, WNo, 0},
        {"W-notch with S 0", SNo, 0, {-1, -1, -1, -1, -1, 0, 1, -1, -1, -1, -1}, WNo, 0},
        {"axis", 0, 3, {-1, -1, -1, -1, -1, -1, -1, 1, -1, -1, -1}, 0, 13},
        {"axis beats text", 0, 0, {-1, -1, -1, -1, -1, -1, -1, 1, -1, 1, -1}, 0, 13},
        {"axis and text given: annotation ignored", 0, 0, {-1, -1, -1, -1, -1, -1, -1, 1, -1, 1, 1}, 0, 13},
        {"axis 0 with annotation", 0, 13, {-1, -1, -1, -1, -1, -1, -1, 0, -1, -1, 1}, 0, 17},
        {"text then annotation", 0, 0, {-1, -1, -1, -1, -1, -1, -1, -1, -1, 1, 1}, 0, 17},
        {"text alone", 0, 17, {-1, -1, -1, -1, -1, -1, -1, -1, -1, 1, -1}, 0, 3},
        {"text 0 clears the type", 0, 9, {-1, -1, -1, -1, -1, -1, -1, -1, -1, 0, -1}, 0, 0},
    };
    for (const Case& c : cases) {
        ATR a;
        a.SetAtr(c.flagsBefore);
        a.SetTypPoint(c.typeBefore);
        // The pen word is given a value of its own so that each row also shows that setting flags
        // and type does not disturb it.
        a.SetPenAll(12);
        const int* v = c.args;
        SetDigPointAttributes(&a, v[TURN], v[SM], v[ST], v[DRILL], v[NOTCH], v[SN], v[WN], v[AXIS], v[ARC], v[TEXT],
                              v[ANN]);
        EXPECT_EQ(c.flagsAfter, a.GetAtr()) << c.what;
        EXPECT_EQ(c.typeAfter, a.GetTypPoint()) << c.what;
        EXPECT_EQ(12, a.GetTypPenAll()) << c.what;
    }
}

}  // namespace

// A hide's lines against its boundary, as the station checks them before it stores the hide:
// a zone inside (touching the edge too), outside, across, around the boundary, two zones
// overlapping; the boundary being the boundary line of the largest box.
TEST(DgtConvert, HideZonesLieInsideTheBoundaryApart)
{
    const std::vector<P> outline = {{0, 0}, {0, 100}, {200, 100}, {200, 0}};
    // The zone kinds matter for choosing the boundary: in the "around" row the surrounding line
    // has the larger box, but being a bad area it is no candidate, so the small square remains the
    // boundary.
    const int bad = DGT_Line::KindBadArea, thin = DGT_Line::KindInternal, bnd = DGT_Line::KindBoundary;
    const struct Row {
        const char* what;
        std::vector<std::pair<std::vector<P>, int>> lines;
        DgtHideFault::Kind fault;
        // Indexes into the line set, counted from 0: the faulty line, then the one it conflicts
        // with, which is the boundary or, for an overlap, the earlier zone.
        int line, other;
    } rows[] = {
        {"a zone inside", {{outline, bnd}, {Square(20, 20, 20), bad}}, DgtHideFault::None, -1, -1},
        {"a zone on the edge", {{outline, bnd}, {Square(0, 20, 20), thin}}, DgtHideFault::None, -1, -1},
        {"a zone outside", {{outline, bnd}, {Square(220, 20, 20), bad}}, DgtHideFault::Outside, 1, 0},
        {"a zone across", {{outline, bnd}, {Square(190, 20, 20), bad}}, DgtHideFault::Across, 1, 0},
        {"a zone around the boundary", {{Square(20, 20, 20), bnd}, {{{-10, -10}, {-10, 110}, {210, 110}, {210, -10}}, bad}},
         DgtHideFault::Around, 1, 0},
        {"a second boundary line outside", {{outline, bnd}, {Square(300, 20, 20), bnd}}, DgtHideFault::Outside, 1, 0},
        {"two zones overlapping", {{outline, bnd}, {Square(20, 20, 20), bad}, {Square(30, 30, 20), bad}},
         DgtHideFault::Overlap, 2, 1},
        {"a zone inside a zone", {{outline, bnd}, {Square(20, 20, 40), bad}, {Square(30, 30, 10), thin}},
         DgtHideFault::Overlap, 2, 1},
        {"a zone as large as the hide", {{outline, bnd}, {outline, bad}}, DgtHideFault::NoArea, 1, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Station st;
        st.lines->materialMode = 1;
        for (const auto& l : r.lines)
            st.Line(l.first, l.second);
        // currentLine is passed as the number of lines to check, since each of them has been
        // finished.
        const DgtHideFault f = CheckHideZones(*st.lines, st.lines->currentLine);
        EXPECT_EQ(r.fault, f.kind);
        // Without a fault there is no pair of lines to compare.
        if (r.fault == DgtHideFault::None)
            continue;
        EXPECT_EQ(r.line, f.line);
        EXPECT_EQ(r.other, f.other);
    }
}

// A line as the station takes it for a hide's ring: the same click twice is one point, a last
// click beside the first point (much nearer to it than to the click before) is the return, a
// small zone's own corners stay; and where a line meets itself, in the station's words' numbers.
TEST(DgtLine, RingsAndSelfMeetingsAsTheStationTakesThem)
{
    const struct Ring {
        const char* what;
        std::vector<P> p;
        // The indexes of the points that are kept. The click at (-111, 111) lies about 157 units
        // from the first point and is dropped as the return; the one at (-167, 167) lies about 236
        // away and stays. In the 80-unit zone the corner (0, 80) is also close to the first point,
        // but no closer than to the click before it, so it stays.
        std::vector<int32_t> ring;
    } rings[] = {
        {"the first point clicked twice", {{0, 0}, {0, 0}, {500, 0}, {500, 500}}, {0, 2, 3}},
        {"a last click 1 unit off on the first edge", {{0, 0}, {500, 0}, {500, 500}, {0, 500}, {1, 0}}, {0, 1, 2, 3}},
        {"a last click 4 mm off", {{0, 0}, {5000, 0}, {5000, 5000}, {0, 5000}, {-111, 111}}, {0, 1, 2, 3}},
        {"a last click 6 mm off stays", {{0, 0}, {5000, 0}, {5000, 5000}, {0, 5000}, {-167, 167}}, {0, 1, 2, 3, 4}},
        {"a zone of 2 mm keeps its corners", {{0, 0}, {80, 0}, {80, 80}, {0, 80}, {0, 0}}, {0, 1, 2, 3}},
    };
    for (const Ring& r : rings) {
        SCOPED_TRACE(r.what);
        DGT_Line line;
        for (const P& p : r.p)
            line.AddPoint(p.x, p.y);
        EXPECT_EQ(r.ring, DgtRingPoints(line));
    }
    const struct Meeting {
        const char* what;
        std::vector<P> p;
        bool meets, crossing;
        // Segments are named by their starting point, counted from 0. In the hourglass, segment 0
        // from (0,0) to (200,150) and segment 2 from (200,0) to (0,150) cross at (100,75). The
        // crossing flag is true only when they cut through each other; a shared vertex or a
        // stretch run twice meets without it.
        int32_t earlier, later;
    } meetings[] = {
        {"an hourglass", {{0, 0}, {200, 150}, {200, 0}, {0, 150}, {0, 0}}, true, true, 0, 2},
        {"a click on the crossing", {{0, 0}, {200, 150}, {200, 0}, {100, 75}, {0, 150}, {0, 0}}, true, false, 0, 2},
        {"back along its own edge", {{0, 0}, {200, 0}, {200, 150}, {200, 60}, {0, 150}}, true, false, 1, 2},
        {"a loop touching at a vertex", {{0, 0}, {200, 0}, {200, 150}, {260, 200}, {260, 150}, {200, 150}, {0, 150}},
         true, false, 1, 4},
        {"a square with its first point clicked twice, closed", {{0, 0}, {0, 0}, {200, 0}, {200, 150}, {0, 150}, {0, 0}},
         false, false, 0, 0},
    };
    for (const Meeting& m : meetings) {
        SCOPED_TRACE(m.what);
        DGT_Line line;
        for (const P& p : m.p)
            line.AddPoint(p.x, p.y);
        // -1 is no valid segment, so an output left unset fails the comparisons below.
        int32_t earlier = -1, later = -1;
        bool crossing = false;
        ASSERT_EQ(m.meets, FindSelfCrossing(line, &earlier, &later, &crossing));
        // A repeated first click and the closing segment's return to the start are not meetings,
        // so the last row reports none and has no segments to compare.
        if (!m.meets)
            continue;
        EXPECT_EQ(m.crossing, crossing);
        EXPECT_EQ(m.earlier, earlier);
        EXPECT_EQ(m.later, later);
    }
}
