/*
 * Exercises CLS_LineKus, which holds a garment piece as two separate sets of lines plus names and
 * text blocks. Point lists enter through Prepare or AddLine, or through assignment from a float or
 * integer record, and are cut into lines with derived closed flags, directions, rectangles and
 * subtypes. MakeArray goes the other way and joins the first set into one array that the caller
 * hands back to FreeArray. The remaining tests check that copies own their memory and that
 * equality notices changes in points, names and texts.
 */
#include "runtime/CLS_LineKus.h"
#include "runtime/tests/OutlineFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using outline::Pt;

namespace {

// A point reached with the pen up, which is where a new line may begin.
tagAPOINT Up(float x, float y) { return Pt(x, y, false); }

// Compares the attribute word as well as the coordinates, so a lost pen-up, notch or drill mark
// also counts as a difference. Exact float comparison is right here because the points are
// expected to be copied, not recomputed.
bool SameXY(const std::vector<tagAPOINT>& a, const std::vector<tagAPOINT>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].atr.GetAtr() != b[i].atr.GetAtr())
            return false;
    return true;
}

// A piece record: a closed boundary of 5 points, then an inner line of 3 points (a pen-up
// move to its start), a drill and a notch line of 2 points.
CLS_IOKUS Record()
{
    std::vector<tagAPOINT> pts = {Pt(0, 0), Pt(300, 0), Pt(300, 200), Pt(0, 200), Pt(0, 0),
                                  Up(50, 50), Pt(150, 50), Pt(150, 120),
                                  Up(250, 150), Up(260, 30), Pt(270, 30)};
    pts[8].atr.SetDrill(1);
    pts[9].atr.SetNotch(1);
    CLS_IOKUS r;
    r.SetName("Vamp", "42", "F", "Style 7", "C:\\cut\\a.cut", "style.sty");
    r.SetDieBreak("d1", nullptr, "d3");
    // The 5 is the boundary count: points 0 to 4 form the outline and the other six belong to the
    // inner lines. Tests below rely on this split and on the total of 11.
    r.SetPoints(pts.data(), int(pts.size()), 5);
    // FRECT takes left, top, right, bottom with y growing upwards, so the largest y comes second
    // and the smallest last.
    r.boundaryBox = FRECT(0.0f, 200.0f, 300.0f, 0.0f);
    r.fullBox = FRECT(0.0f, 200.0f, 300.0f, 0.0f);
    r.code = 65535;
    r.filePosition = 1234;
    r.pieceNumber = 2;
    tagAPOINT at = Pt(100, 100);
    r.AddOtherText(CLS_OtherText("Vamp", &at, 8, 0.0f, 0, 30, 0, 1));
    return r;
}

}  // namespace

TEST(CLS_LineKus, PrepareSplitsAtPenUpMovesAndClosesLoops)
{
    // A pen-up start, four points back near the start, a pen-up 200 away, two more points.
    std::vector<tagAPOINT> pts = {Up(0, 0), Pt(100, 0), Pt(100, 100), Pt(0, 100), Pt(5, 5),
                                  Up(205, 205), Pt(300, 200), Pt(300, 300)};
    // The pen word of the first point is expected to become the pen of the whole line, checked
    // below as 15.
    pts[0].atr.SetPenAll(15);
    CLS_LineKus piece;
    ASSERT_EQ(1, piece.Prepare(pts.data(), int(pts.size())));
    ASSERT_EQ(2, piece.GetNumLines());
    const CLS_LK* a = piece.GetLine(0);
    const CLS_LK* b = piece.GetLine(1);
    EXPECT_EQ(nullptr, piece.GetLine(2));
    EXPECT_EQ(CLS_LK::LINE_INNER, a->type);
    EXPECT_EQ(CLS_LK::SUB_PLAIN, a->subtype);
    EXPECT_EQ(5, a->count);
    // A prepared line gets room for one point more than it holds, unlike AppendPoints on an empty
    // CLS_LK, which reserves ten more.
    EXPECT_EQ(6, a->capacity);
    // The last point (5, 5) lies close enough to the start (0, 0) to count as a loop, although the
    // two are not equal.
    EXPECT_EQ(1, a->closed);
    EXPECT_EQ(0, a->direct);  // counter-clockwise
    EXPECT_EQ(15, a->pen);
    EXPECT_TRUE(a->rect == FRECT(0.0f, 100.0f, 100.0f, 0.0f));
    EXPECT_EQ(3, b->count);
    EXPECT_EQ(0, b->closed);
    EXPECT_TRUE(b->rect == FRECT(205.0f, 300.0f, 300.0f, 200.0f));

    // The same loop listed clockwise.
    std::vector<tagAPOINT> cw = {Up(0, 0), Pt(0, 100), Pt(100, 100), Pt(100, 0), Pt(5, 5)};
    CLS_LineKus other;
    other.Prepare(cw.data(), 5);
    EXPECT_EQ(1, other.GetLine(0)->direct);
}

TEST(CLS_LineKus, PrepareRulesTable)
{
    tagAPOINT drillEnd = Pt(2, 2);
    drillEnd.atr.SetDrill(1);
    struct {
        const char* what;
        std::vector<tagAPOINT> pts;
        std::vector<int> counts;  // points per line
        std::vector<int> closed;
        // Prepare2 follows other rules than Prepare. In this table it drops the one-point line
        // between two pen-ups, so 2, 1, 3 becomes 2, 3, and it yields no line for the lists that
        // Prepare leaves in one piece.
        std::vector<int> counts2;  // Prepare2
    } cases[] = {
        {"a short pen-up move stays in the line",
         {Pt(0, 0), Pt(50, 0), Up(58, 8), Pt(60, 50)}, {4}, {0}, {}},
        {"two pen-ups in a row",
         {Pt(0, 0), Pt(50, 0), Up(60, 20), Up(200, 200), Pt(210, 200), Pt(220, 220)},
         {2, 1, 3}, {0, 0, 0}, {2, 3}},
        {"a drill at the end never closes",
         {Pt(0, 0), Pt(100, 0), Pt(100, 100), drillEnd}, {4}, {0}, {}},
        {"ends near in x only are not closed",
         {Pt(0, 0), Pt(100, 50), Pt(60, 150), Pt(5, 200)}, {4}, {0}, {}},
        {"three points are too few to close",
         {Pt(0, 0), Pt(100, 0), Pt(3, 3)}, {3}, {0}, {}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        CLS_LineKus piece;
        ASSERT_EQ(1, piece.Prepare(c.pts.data(), int(c.pts.size())));
        ASSERT_EQ(int(c.counts.size()), piece.GetNumLines());
        for (int i = 0; i < piece.GetNumLines(); ++i) {
            EXPECT_EQ(c.counts[i], piece.GetLine(i)->count) << i;
            EXPECT_EQ(c.closed[i], piece.GetLine(i)->closed) << i;
        }
        // Run on the same piece, so the second set is filled while the first still holds its
        // lines.
        ASSERT_EQ(1, piece.Prepare2(c.pts.data(), int(c.pts.size())));
        ASSERT_EQ(int(c.counts2.size()), piece.GetNumLines2());
        for (int i = 0; i < piece.GetNumLines2(); ++i)
            EXPECT_EQ(c.counts2[i], piece.GetLine2(i)->count) << i;
    }
    CLS_LineKus piece;
    // A null list is refused with 0, while a valid pointer with zero points succeeds and gives no
    // lines.
    EXPECT_EQ(0, piece.Prepare(nullptr, 3));
    tagAPOINT one = Pt(1, 1);
    EXPECT_EQ(1, piece.Prepare(&one, 0));
    EXPECT_EQ(0, piece.GetNumLines());
}

TEST(CLS_LineKus, PrepareKeepsEveryLineOfALongList)
{
    // 6000 dashes: more lines than any fixed table of splits would hold.
    std::vector<tagAPOINT> pts;
    for (int i = 0; i < 6000; ++i) {
        // Each dash is 5 long and the pen-up gap to the next one is 15, for example from x = 5 to
        // x = 20, which is wide enough to split. The last dash starts at 5999 * 20 = 119980, a
        // value a float holds exactly.
        pts.push_back(Up(float(i * 20), 0));
        pts.push_back(Pt(float(i * 20 + 5), 0));
    }
    CLS_LineKus piece;
    ASSERT_EQ(1, piece.Prepare(pts.data(), int(pts.size())));
    ASSERT_EQ(6000, piece.GetNumLines());
    EXPECT_EQ(2, piece.GetLine(5999)->count);
    EXPECT_EQ(119980.0f, piece.GetLine(5999)->points[0].x);
}

TEST(CLS_LineKus, AddLineClosesOnlyLoopsAndDerivesSubtypes)
{
    CLS_LineKus piece;
    std::vector<tagAPOINT> open = {Pt(0, 0), Pt(100, 50), Pt(5, 200)};  // near in x only
    // Ends at (4, -6), near the start in both axes, so it closes. That last point also pulls the
    // lower edge of the rectangle down to -6.
    std::vector<tagAPOINT> loop = {Pt(0, 0), Pt(0, 100), Pt(100, 100), Pt(100, 0), Pt(4, -6)};
    // Near ends alone are not enough: with two points the line stays open.
    std::vector<tagAPOINT> pair = {Pt(0, 0), Pt(3, 3)};
    std::vector<tagAPOINT> marked = {Pt(10, 10), Pt(20, 10)};
    marked[0].atr.SetNotch(1);
    marked[0].atr.SetArc(1);  // the later tests win: arc over notch
    std::vector<tagAPOINT> text = {Pt(10, 10)};
    text[0].atr.SetDrill(1);
    // Together with the drill mark this must give SUB_TEXT, so the text test outranks the drill
    // test.
    text[0].atr.SetTypPoint(8);
    EXPECT_EQ(1, piece.AddLine(open.data(), 3, CLS_LK::LINE_INNER, CLS_LK::SUB_PLAIN));
    EXPECT_EQ(1, piece.AddLine(loop.data(), 5, CLS_LK::LINE_OUTLINE, CLS_LK::SUB_PLAIN));
    EXPECT_EQ(1, piece.AddLine(pair.data(), 2, CLS_LK::LINE_INNER, CLS_LK::SUB_PLAIN));
    EXPECT_EQ(1, piece.AddLine(marked.data(), 2, CLS_LK::LINE_INNER, CLS_LK::SUB_FROM_POINT));
    EXPECT_EQ(1, piece.AddLine(text.data(), 1, CLS_LK::LINE_INNER, CLS_LK::SUB_FROM_POINT));
    // A null list reports success but adds nothing, which is why five lines are expected after six
    // calls.
    EXPECT_EQ(1, piece.AddLine(nullptr, 3, CLS_LK::LINE_INNER, CLS_LK::SUB_PLAIN));
    ASSERT_EQ(5, piece.GetNumLines());
    EXPECT_EQ(0, piece.GetLine(0)->closed);
    EXPECT_EQ(1, piece.GetLine(1)->closed);
    EXPECT_EQ(1, piece.GetLine(1)->direct);
    EXPECT_TRUE(piece.GetLine(1)->rect == FRECT(0.0f, 100.0f, 100.0f, -6.0f));
    EXPECT_EQ(0, piece.GetLine(2)->closed);
    EXPECT_EQ(CLS_LK::SUB_ARC, piece.GetLine(3)->subtype);
    EXPECT_EQ(CLS_LK::SUB_TEXT, piece.GetLine(4)->subtype);

    // The second set takes the line as it is: no closed flag, pen word or rectangle.
    EXPECT_EQ(1, piece.AddLine2(marked.data(), 2, CLS_LK::LINE_PARAM2, CLS_LK::SUB_FROM_POINT));
    ASSERT_EQ(1, piece.GetNumLines2());
    EXPECT_EQ(CLS_LK::SUB_ARC, piece.GetLine2(0)->subtype);
    EXPECT_EQ(CLS_LK::LINE_PARAM2, piece.GetLine2(0)->type);
    EXPECT_TRUE(piece.GetLine2(0)->rect == FRECT(0.0f, 0.0f, 0.0f, 0.0f));
}

TEST(CLS_LineKus, MakeArrayPutsTheOutlineFirstAndCountsWhatItCopies)
{
    CLS_LineKus piece;
    std::vector<tagAPOINT> inner3 = {Up(10, 10), Pt(20, 10), Pt(20, 20)};
    std::vector<tagAPOINT> inner4 = {Up(30, 30), Pt(40, 30), Pt(40, 40), Pt(30, 40)};
    std::vector<tagAPOINT> unused = {Pt(1, 1), Pt(2, 2)};
    std::vector<tagAPOINT> outline = {Pt(0, 0), Pt(100, 0), Pt(100, 100), Pt(0, 100), Pt(0, 0)};
    piece.AddLine(inner3.data(), 3, CLS_LK::LINE_INNER, CLS_LK::SUB_PLAIN);
    piece.AddLine(unused.data(), 2, CLS_LK::LINE_INNER, CLS_LK::SUB_PLAIN);
    // The kind is changed after adding, so the line stays in the table and MakeArray has to skip
    // its 2 points: 5 + 3 + 4 = 12.
    piece.GetLine(1)->type = CLS_LK::LINE_UNUSED;
    piece.AddLine(outline.data(), 5, CLS_LK::LINE_OUTLINE, CLS_LK::SUB_PLAIN);
    piece.AddLine(inner4.data(), 4, CLS_LK::LINE_INNER, CLS_LK::SUB_PLAIN);
    tagAPOINT* arr = nullptr;
    int outlineCount = -1, total = -1;
    ASSERT_EQ(1, piece.MakeArray(&arr, &outlineCount, &total));
    EXPECT_EQ(5, outlineCount);
    EXPECT_EQ(12, total);
    std::vector<tagAPOINT> want = outline;
    want.insert(want.end(), inner3.begin(), inner3.end());
    want.insert(want.end(), inner4.begin(), inner4.end());
    EXPECT_TRUE(SameXY(want, std::vector<tagAPOINT>(arr, arr + total)));
    // The array must be released before arr is reused for the second MakeArray call, or the first
    // one would leak.
    piece.FreeArray(arr);

    // A second line of kind 0: the last one is the outline, the earlier one is kept with the
    // inner lines instead of leaving zero points in its place.
    piece.AddLine(inner3.data(), 3, CLS_LK::LINE_OUTLINE, CLS_LK::SUB_PLAIN);
    ASSERT_EQ(1, piece.MakeArray(&arr, &outlineCount, &total));
    EXPECT_EQ(3, outlineCount);
    EXPECT_EQ(15, total);
    want = inner3;
    want.insert(want.end(), inner3.begin(), inner3.end());
    want.insert(want.end(), outline.begin(), outline.end());
    want.insert(want.end(), inner4.begin(), inner4.end());
    EXPECT_TRUE(SameXY(want, std::vector<tagAPOINT>(arr, arr + total)));
    piece.FreeArray(arr);
}

TEST(CLS_LineKus, RecordsRoundTripThroughTheLines)
{
    CLS_IOKUS r = Record();
    CLS_LineKus piece;
    piece = r;
    // outline line, then the inner line, the drill point, the notch line
    ASSERT_EQ(4, piece.GetNumLines());
    EXPECT_EQ(CLS_LK::LINE_OUTLINE, piece.GetLine(0)->type);
    EXPECT_EQ(1, piece.GetLine(0)->closed);
    EXPECT_EQ(CLS_LK::SUB_DRILL, piece.GetLine(2)->subtype);
    EXPECT_EQ(CLS_LK::SUB_NOTCH, piece.GetLine(3)->subtype);
    EXPECT_STREQ("Style 7", piece.name4);
    EXPECT_STREQ("d3", piece.dieBreak3);
    EXPECT_EQ(nullptr, piece.dieBreak2);
    // Equal text at a different address shows that the piece has its own copy of the names.
    EXPECT_NE(r.name1, piece.name1);
    EXPECT_EQ(1234u, piece.filePosition);
    EXPECT_TRUE(piece.GetRect() == r.boundaryBox);
    ASSERT_EQ(1, piece.textCount);
    EXPECT_STREQ("Vamp", piece.texts[0].GetText());

    tagAPOINT* arr = nullptr;
    int outlineCount = 0, total = 0;
    ASSERT_EQ(1, piece.MakeArray(&arr, &outlineCount, &total));
    EXPECT_EQ(5, outlineCount);
    // The round trip reproduces the record's order because its boundary comes first and its inner
    // lines follow in the order they were split.
    EXPECT_TRUE(SameXY(std::vector<tagAPOINT>(r.outline, r.outline + r.outlineCount),
                       std::vector<tagAPOINT>(arr, arr + total)));
    piece.FreeArray(arr);

    // Without a boundary count every point goes through Prepare.
    CLS_IOKUS flat = Record();
    flat.outlineBoundaryCount = 0;
    CLS_LineKus all;
    all = flat;
    EXPECT_EQ(CLS_LK::LINE_INNER, all.GetLine(0)->type);
    // The split falls in the same places as before, 5 + 3 + 1 + 2 points, but the first line is
    // now an inner line because nothing marks it as the boundary.
    EXPECT_EQ(11, all.GetLine(0)->count + all.GetLine(1)->count + all.GetLine(2)->count + all.GetLine(3)->count);
}

TEST(CLS_LineKus, IntegerRecordsGiveTheSamePieceAsTheirFloatRecord)
{
    CLS_IOKUS r = Record();
    IOKUS io;
    io = r;
    CLS_IOKUS back;
    back = io;  // the float record of the integer one: same points, boxes from the bounds
    CLS_LineKus fromInt, fromFloat;
    fromInt = io;
    // Both pieces start from io, so anything the step from r to integers changes is the same on
    // both sides and cannot upset the comparison.
    fromFloat = back;
    EXPECT_TRUE(fromInt == fromFloat);
    EXPECT_EQ(4, fromInt.GetNumLines());
    EXPECT_EQ(0, fromInt.GetNumLines2());
}

TEST(CLS_LineKus, ASecondContourFillsTheSecondSetOnly)
{
    CLS_IOKUS r = Record();
    std::vector<tagAPOINT> second = {Pt(10, 10), Pt(290, 10), Pt(290, 190), Pt(10, 190), Pt(10, 10),
                                     Up(60, 60), Pt(140, 60)};
    // The boundary count of 5 leaves 2 of the 7 points for the inner line of the second set.
    r.SetPoints2(second.data(), int(second.size()), 5);
    CLS_LineKus piece;
    piece = r;
    EXPECT_EQ(4, piece.GetNumLines());  // built once, not twice
    ASSERT_EQ(2, piece.GetNumLines2());
    EXPECT_EQ(5, piece.GetLine2(0)->count);
    EXPECT_EQ(CLS_LK::LINE_OUTLINE, piece.GetLine2(0)->type);
    EXPECT_EQ(2, piece.GetLine2(1)->count);
}

TEST(CLS_LineKus, CopiesCompareAndFreeDeeply)
{
    CLS_LineKus piece;
    piece = Record();
    // The source points belong to a line of the first set; the new line goes into the second, so
    // both sets take part in the copy checks below.
    piece.AddLine2(piece.GetLine(1)->points, 3, CLS_LK::LINE_INNER, CLS_LK::SUB_PLAIN);
    CLS_LineKus copy(piece);
    EXPECT_TRUE(copy == piece);
    EXPECT_NE(copy.GetLine(0)->points, piece.GetLine(0)->points);
    EXPECT_EQ(copy.GetLine(0)->count + 1, copy.GetLine(0)->capacity);
    copy.GetLine(1)->points[1].x += 1;
    EXPECT_TRUE(copy != piece);
    copy = piece;
    EXPECT_TRUE(copy == piece);
    copy.GetLine2(0)->points[0].y = -1;
    EXPECT_TRUE(copy != piece);
    copy = piece;
    // A null argument leaves that name as it is, so six nulls change nothing and the next call
    // replaces name2 alone.
    copy.SetName(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(copy == piece);
    char size[] = "43";
    EXPECT_EQ(1, copy.SetName(nullptr, size, nullptr, nullptr, nullptr, nullptr));
    EXPECT_STREQ("43", copy.name2);
    EXPECT_STREQ("Vamp", copy.name1);
    EXPECT_TRUE(copy != piece);

    copy.Free();
    EXPECT_EQ(1, copy.IsFree());
    EXPECT_EQ(0, piece.IsFree());
    CLS_LineKus empty;
    EXPECT_EQ(1, empty.IsFree());
    // For this to hold, Free must return whatever the comparison looks at to the state of a newly
    // built piece.
    EXPECT_TRUE(empty == copy);
}

TEST(CLS_LineKus, TextBlocks)
{
    CLS_LineKus piece;
    tagAPOINT at = Pt(5, 5);
    CLS_OtherText a("A", &at, 3, 0.0f, 0, 30, 0, 1), b("B", &at, 3, 0.0f, 0, 30, 0, 1),
        c("C", &at, 3, 90.0f, 1, 30, 0, 1);
    EXPECT_EQ(0, piece.DelOtherText(&a));
    EXPECT_EQ(1, piece.AddOtherText(&a));
    EXPECT_EQ(1, piece.AddOtherText(&b));
    EXPECT_EQ(0, piece.DelOtherText(5));
    // Nothing is removed, since c has not been added yet. The texts are stored as objects, so a
    // block is found by its content and not by the address passed in.
    EXPECT_EQ(0, piece.DelOtherText(&c));
    EXPECT_EQ(1, piece.AddOtherText(&c));
    EXPECT_EQ(1, piece.DelOtherText(&b));
    ASSERT_EQ(2, piece.textCount);
    EXPECT_STREQ("A", piece.texts[0].GetText());
    // C has moved down from slot 2 to slot 1: a removal closes the gap and keeps the order, so
    // indexes after it shift by one.
    EXPECT_STREQ("C", piece.texts[1].GetText());
    EXPECT_EQ(1, piece.AddOtherText(&b));  // into the slot the removal emptied
    EXPECT_STREQ("B", piece.texts[2].GetText());
    CLS_LineKus copy(piece);
    EXPECT_TRUE(copy == piece);
    EXPECT_NE(copy.texts[0].GetText(), piece.texts[0].GetText());
    // A literal 0 selects the index overload rather than the pointer one, so this removes "A" from
    // the copy and leaves piece untouched.
    copy.DelOtherText(0);
    EXPECT_TRUE(copy != piece);
    piece.FreeOtherText();
    EXPECT_EQ(0, piece.textCount);
    EXPECT_EQ(nullptr, piece.texts);
}
