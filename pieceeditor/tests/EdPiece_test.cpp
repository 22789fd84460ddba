// Editor pieces: building from records and point arrays, write-back, line removal and the
// rectangle queries, and the piece list box's OK toggle.
#include "pieceeditor/editor/CLS_EdPiece.h"
#include "pieceeditor/tests/EdLineFixture.h"
#include "pieceeditor/editor/CLS_EdLine.h"
#include "pieceeditor/editor/OPT_Editor.h"
#include "common/CLS_Kuk.h"
#include "common/CLS_OtherText.h"
#include "common/IOKUS.h"
#include "common/SvHeap.h"
#include "common/tests/support/SvTestSupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// A record of the given points and outline count, with names, the record values and a text.
std::unique_ptr<CLS_IOKUS> Record(const std::vector<tagAPOINT>& pts, int outline)
{
    std::unique_ptr<CLS_IOKUS> r(new CLS_IOKUS());
    r->SetName("P1", "42", "F", "Style", "src.cut", "style.sty");
    if (!pts.empty())
        r->SetPoints(pts.data(), int(pts.size()), outline);
    r->fullBox = FRECT(0.0f, 90.0f, 120.0f, 10.0f);
    r->pieceNumber = 3;
    r->markValue = 2.5f;
    r->flags = 0x2u | 0x4u;
    return r;
}

// Ten points, pen up at 0, 4 and 9.
std::vector<tagAPOINT> TenPoints()
{
    std::vector<tagAPOINT> v;
    for (int i = 0; i < 10; ++i)
        v.push_back(PenPt(float(i * 10), float(i % 3 * 10), !(i == 0 || i == 4 || i == 9), uint16_t(i)));
    return v;
}

// A line reduced to plain values, so expected lines can be written as a table. firstSource and
// lastSource are zero-based positions in the input array, both inclusive: 4 and 8 mean five
// points.
struct LineShape {
    int type;
    int firstSource, lastSource;
    int points;
    int pen;
};

std::vector<LineShape> Shapes(const CLS_EdPiece& piece)
{
    std::vector<LineShape> out;
    for (const CLS_EdLine* l = piece.GetFirstLine(); l; l = l->GetNext())
        out.push_back({l->GetLineType(), l->GetFirstSource(), l->GetLastSource(), l->CountPoints(), l->GetPen()});
    return out;
}

// Line numbers 1.. and point indexes 1.. through the chain, back links consistent.
void ExpectNumbered(const CLS_EdPiece& piece)
{
    int number = 1, index = 1;
    const CLS_EdLine* prev = nullptr;
    for (const CLS_EdLine* l = piece.GetFirstLine(); l; prev = l, l = l->GetNext(), ++number) {
        EXPECT_EQ(number, l->GetNumber());
        EXPECT_EQ(prev, l->GetPrev());
        for (const CLS_EdPoint* p = l->FirstPoint(); p; p = p->GetNext())
            EXPECT_EQ(index++, p->index);
    }
    EXPECT_EQ(number - 1, piece.GetLineCount());
}

// Finds a line by its one-based place in the chain, not by its stored number. For n = 2 the count
// drops to 1 and one step is taken, then to 0 and the walk ends. Past the end the result is null.
CLS_EdLine* LineNo(const CLS_EdPiece& piece, int n)
{
    CLS_EdLine* l = piece.GetFirstLine();
    while (l && --n > 0)
        l = l->GetNext();
    return l;
}

}  // namespace

TEST(EdPiece, BuildsLinesFromRecords)
{
    struct Case {
        const char* what;
        std::vector<tagAPOINT> pts;
        int outline;
        std::vector<LineShape> lines;
    };
    std::vector<tagAPOINT> boundaryAndInner = {PenPt(0, 0, false, 5), PenPt(100, 0, true), PenPt(100, 80, true),
                                               PenPt(0, 0, true), PenPt(20, 20, false, 9), PenPt(40, 20, true),
                                               PenPt(60, 60, false, 11)};
    // Expected fields are type, first and last source, point count and pen, in that order. The pen
    // is that of the line's first point. Outline 4 makes points 0 to 3 the boundary (type 0); what
    // follows is split at the pen-up points into internal lines (type 1), so point 6 alone is a
    // line.
    const Case cases[] = {
        {"ten points, outline 0: the final single point stays a line of its own", TenPoints(), 0,
         {{1, 0, 3, 4, 0}, {1, 4, 8, 5, 4}, {1, 9, 9, 1, 9}}},
        {"outline 4, then an internal line and a drill", boundaryAndInner, 4,
         {{0, 0, 3, 4, 5}, {1, 4, 5, 2, 9}, {1, 6, 6, 1, 11}}},
        {"no points", {}, 0, {}},
    };
    OPT_Dilec options;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<CLS_IOKUS> r = Record(c.pts, c.outline);
        CLS_EdPiece piece(*r, &options);
        const std::vector<LineShape> got = Shapes(piece);
        ASSERT_EQ(c.lines.size(), got.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(c.lines[i].type, got[i].type) << i;
            EXPECT_EQ(c.lines[i].firstSource, got[i].firstSource) << i;
            EXPECT_EQ(c.lines[i].lastSource, got[i].lastSource) << i;
            EXPECT_EQ(c.lines[i].points, got[i].points) << i;
            EXPECT_EQ(c.lines[i].pen, got[i].pen) << i;
        }
        ExpectNumbered(piece);
        // linesBuilt stays 0 for a record without points, unlike the default-built piece further
        // down, which starts with 1.
        EXPECT_EQ(c.lines.empty() ? 0 : 1, piece.linesBuilt);
        EXPECT_FALSE(piece.IsOk());
        EXPECT_STREQ("P1", piece.GetName(CLS_EdPiece::NAME_PIECE));
        EXPECT_STREQ("src.cut", piece.GetName(CLS_EdPiece::NAME_FILE));
        EXPECT_EQ(3u, piece.recordWord);
        EXPECT_EQ(2.5f, piece.recordFloat);
        EXPECT_EQ(1, piece.recordFlagA);
        EXPECT_EQ(1, piece.recordFlagB);
        // The rectangle is the record's box as given, not one measured from the points, which
        // reach only x = 90 in the first case.
        EXPECT_EQ(FRECT(0.0f, 90.0f, 120.0f, 10.0f), piece.GetRect());
        EXPECT_EQ(60.0f, piece.centre.x);
        EXPECT_EQ(-40.0f, piece.centre.y);
    }
}

TEST(EdPiece, BuildsFromPointArraysAndEmpty)
{
    std::vector<tagAPOINT> pts = TenPoints();
    // The number 17 becomes the piece's first name as text. A piece built this way carries the OK
    // mark from the start, where one built from a record does not.
    CLS_EdPiece piece(pts.data(), int(pts.size()), 17, nullptr);
    EXPECT_TRUE(piece.IsOk());
    EXPECT_STREQ("17", piece.GetName(0));
    EXPECT_STREQ("", piece.GetName(3));
    ASSERT_EQ(3, piece.GetLineCount());
    for (const LineShape& s : Shapes(piece))
        EXPECT_EQ(CLS_EdLine::INTERNAL, s.type);
    // Here the rectangle does come from the points: x 0 to 90 and y 0 to 20, given as left, top,
    // right, bottom with y upwards.
    EXPECT_EQ(FRECT(0.0f, 20.0f, 90.0f, 0.0f), piece.GetRect());
    ExpectNumbered(piece);

    CLS_EdPiece empty;
    EXPECT_TRUE(empty.IsOk());
    EXPECT_EQ(1u, empty.recordWord);
    EXPECT_EQ(1, empty.linesBuilt);
    EXPECT_EQ(nullptr, empty.GetFirstLine());
    EXPECT_STREQ("", empty.GetName(0));
}

TEST(EdPiece, PieceWithoutOkMarkGoesBackAsItsInput)
{
    std::unique_ptr<CLS_IOKUS> r = Record(TenPoints(), 0);
    CLS_OtherText text("label", &r->outline[1], 1, 0.0f, 1, 10, 0, 1);
    r->AddOtherText(text);
    IOKUS input;
    // input is made to differ from the record the piece was built from, so equality with it below
    // shows that WriteRecord returns a copy of its argument rather than one of the record.
    input = *r;
    input.nestValues[3] = 7.0f;
    input.dieBreak1 = SvHeapStrDup("db");
    CLS_EdPiece piece(*r, nullptr);
    // Edits do not reach the caller without the OK mark.
    piece.GetFirstLine()->FirstPoint()->point.x = 555.0f;
    piece.RemoveLines(LineNo(piece, 2));
    std::unique_ptr<IOKUS> out(piece.WriteRecord(&input));
    ASSERT_TRUE(out);
    EXPECT_TRUE(*out == input);
    EXPECT_STREQ("db", out->dieBreak1);

    int n = -1;
    // The same rule for arrays: without the mark the points passed in come back in a new block,
    // which the caller releases with SvHeapFree.
    tagAPOINT* arr = piece.WriteArray(r->outline, int(r->outlineCount), &n);
    ASSERT_TRUE(arr);
    EXPECT_EQ(10, n);
    EXPECT_EQ(0, memcmp(arr, r->outline, 10 * sizeof(tagAPOINT)));
    SvHeapFree(arr);
}

TEST(EdPiece, OkPieceWritesNamesRectangleCountsAndPoints)
{
    // 0.7 and 80.9 show that coordinates are cut off, not rounded, on the way to whole numbers:
    // they become 0 and 80.
    std::vector<tagAPOINT> pts = {PenPt(0.7f, 0, false, 5, 2), PenPt(100, 0, true), PenPt(100, 80.9f, true), PenPt(0, 0, true),
                                  PenPt(20, 20, false, 9), PenPt(40, 20, true, 9, 13), PenPt(60, 60, false, 11)};
    std::unique_ptr<CLS_IOKUS> r = Record(pts, 4);
    CLS_OtherText text("label", &pts[1], 1, 0.0f, 1, 10, 0, 1);
    r->AddOtherText(text);
    CLS_EdPiece piece(*r, nullptr);
    piece.SetOk(1);
    piece.GetFirstLine()->SetPen(21);
    // The piece still holds the record's box at this point. UpdateRect replaces it by one measured
    // from the points, which gives the bounds 0, 80, 100, 0 expected below.
    piece.UpdateRect();
    IOKUS input;
    input = *r;
    std::unique_ptr<IOKUS> out(piece.WriteRecord(&input));
    ASSERT_TRUE(out);
    EXPECT_STREQ("P1", out->name1);
    EXPECT_STREQ("42", out->name2);
    EXPECT_STREQ("F", out->name3);
    EXPECT_STREQ("Style", out->name4);
    EXPECT_STREQ("src.cut", out->name5);
    EXPECT_EQ(nullptr, out->name6);
    EXPECT_EQ(3, out->pieceNumber);
    EXPECT_EQ(LRECT(0, 80, 100, 0), out->bounds);
    EXPECT_EQ(7u, out->pointCount);
    EXPECT_EQ(4u, out->boundaryCount);
    ASSERT_EQ(1u, out->textCount);
    EXPECT_STREQ("label", out->texts[0].GetText());
    const int expectX[] = {0, 100, 100, 0, 20, 40, 60};
    const int expectY[] = {0, 0, 80, 0, 20, 20, 60};
    const int expectPen[] = {21, 21, 21, 21, 9, 9, 11};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(expectX[i], out->points[i].x) << i;
        EXPECT_EQ(expectY[i], out->points[i].y) << i;
        EXPECT_EQ(expectPen[i], out->attributes[i].GetTypPenAll()) << i;
        EXPECT_EQ(pts[size_t(i)].atr.GetAtr(), out->attributes[i].GetAtr()) << i;
        EXPECT_EQ(pts[size_t(i)].atr.GetTypPoint(), out->attributes[i].GetTypPoint()) << i;
    }

    // The same piece as a 13-byte record.
    std::unique_ptr<CLS_IOKUS> cls(piece.WriteClsRecord(r.get()));
    ASSERT_TRUE(cls);
    EXPECT_EQ(7u, cls->outlineCount);
    EXPECT_EQ(4u, cls->outlineBoundaryCount);
    EXPECT_EQ(40.0f, cls->outline[5].x);
}

TEST(EdPiece, WriteBackLeavesNoGapsForDroppedAndFurtherBoundaryLines)
{
    // Boundary, internal, a second boundary; the internal line is not kept.
    std::vector<tagAPOINT> pts = {PenPt(0, 0, false), PenPt(10, 0, true), PenPt(10, 10, true), PenPt(50, 50, false), PenPt(60, 50, true),
                                  PenPt(70, 70, false), PenPt(80, 70, true), PenPt(80, 80, true)};
    std::unique_ptr<CLS_IOKUS> r = Record(pts, 3);
    CLS_EdPiece piece(*r, nullptr);
    ASSERT_EQ(3, piece.GetLineCount());
    piece.SetOk(1);
    LineNo(piece, 2)->SetKept(0);
    // boundaryCount stays at 3 although two lines now have the boundary type: just the first one's
    // points are counted.
    LineNo(piece, 3)->SetLineType(CLS_EdLine::BOUNDARY);
    std::unique_ptr<IOKUS> out(piece.WriteRecord(nullptr));
    ASSERT_TRUE(out);
    ASSERT_EQ(6u, out->pointCount);
    EXPECT_EQ(3u, out->boundaryCount);
    const int expectX[] = {0, 10, 10, 70, 80, 80};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(expectX[i], out->points[i].x) << i;
    // The second boundary keeps its pen-up start, so it isn't joined to the one before it.
    EXPECT_EQ(0, out->attributes[3].IsPen());

    int n = 0;
    tagAPOINT* arr = piece.WriteArray(nullptr, 0, &n);
    ASSERT_TRUE(arr);
    EXPECT_EQ(6, n);
    EXPECT_EQ(70.0f, arr[3].x);
    SvHeapFree(arr);

    // A piece whose lines all went writes no points at all.
    piece.SelectAllLines(1);
    // A null argument stands for all selected lines.
    piece.RemoveLines(nullptr);
    out.reset(piece.WriteRecord(nullptr));
    ASSERT_TRUE(out);
    EXPECT_EQ(0u, out->pointCount);
    EXPECT_EQ(0u, out->boundaryCount);
    EXPECT_EQ(nullptr, out->points);
}

// Offsetting one line of a piece of two lines changes that line alone: the other keeps its
// points through the write-back and through a second editing run on the written record.
TEST(EdPiece, OffsettingOneLineKeepsTheOtherThroughWriteBackAndReopen)
{
    const std::vector<tagAPOINT> pts = {PenPt(0, 0, false),      PenPt(1000, 0, true),   PenPt(1000, 1000, true),
                                        PenPt(0, 1000, true),    PenPt(0, 0, true),      PenPt(200, 300, false),
                                        PenPt(500, 400, true),   PenPt(800, 300, true)};
    const int boundary = 5;
    auto points = [](const CLS_IOKUS& r, int from, int to) {
        std::vector<std::pair<float, float>> v;
        for (int i = from; i < to; ++i)
            v.push_back({r.outline[i].x, r.outline[i].y});
        return v;
    };
    for (int offsetLine : {1, 2}) {
        SCOPED_TRACE(offsetLine == 1 ? "boundary offset" : "inner line offset");
        std::unique_ptr<CLS_IOKUS> in = Record(pts, boundary);
        CLS_EdPiece piece(*in, nullptr);
        ASSERT_EQ(2, piece.GetLineCount());
        piece.SetOk(1);
        ASSERT_EQ(1, LineNo(piece, offsetLine)->Offset(40.0f));
        piece.UpdateRect();
        std::unique_ptr<CLS_IOKUS> saved(piece.WriteClsRecord(in.get()));
        ASSERT_TRUE(saved);
        const int nb = int(saved->outlineBoundaryCount), n = int(saved->outlineCount);
        // Offsetting the boundary replaces its points, and their number may change, so the inner
        // line is looked up from the saved boundary count nb, not from the original 5.
        if (offsetLine == 1) {
            EXPECT_EQ(points(*in, boundary, int(pts.size())), points(*saved, nb, n)) << "the inner line";
            EXPECT_NE(points(*in, 0, boundary), points(*saved, 0, nb));
        } else {
            // An inner line's offset is a new line beside it; the line itself stays.
            EXPECT_EQ(points(*in, 0, boundary), points(*saved, 0, nb)) << "the boundary";
            // The inner line's three points come first after the boundary, the new line behind
            // them; the check also keeps the read of nb + 3 points within the array.
            ASSERT_GT(n, nb + 3);
            EXPECT_EQ(points(*in, boundary, int(pts.size())), points(*saved, nb, nb + 3));
        }
        // Opened again and saved untouched: every point as written the first time.
        CLS_EdPiece again(*saved, nullptr);
        EXPECT_EQ(offsetLine == 1 ? 2 : 3, again.GetLineCount());
        again.SetOk(1);
        std::unique_ptr<CLS_IOKUS> resaved(again.WriteClsRecord(saved.get()));
        ASSERT_TRUE(resaved);
        EXPECT_EQ(saved->outlineBoundaryCount, resaved->outlineBoundaryCount);
        EXPECT_EQ(points(*saved, 0, n), points(*resaved, 0, int(resaved->outlineCount)));
    }
}

TEST(EdPiece, RemoveLinesRenumbers)
{
    struct Case {
        const char* what;
        std::vector<int> remove;  // line numbers at the start, 0: the selected ones
        std::vector<int> select;
        std::vector<int> firstSources;  // of the lines left
    };
    const Case cases[] = {
        {"the first line: its successor becomes line 1", {1}, {}, {4, 9}},
        {"a middle line", {2}, {}, {0, 9}},
        {"the last line", {3}, {}, {0, 4}},
        {"the selected lines", {0}, {1, 3}, {4}},
        {"every line", {0}, {1, 2, 3}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<tagAPOINT> pts = TenPoints();
        CLS_EdPiece piece(pts.data(), 10, 1, nullptr);
        // Line pointers are looked up before anything is removed, since numbers shift when an
        // earlier line goes. A null entry, from 0 in the table, asks for the selected lines.
        std::vector<CLS_EdLine*> lines;
        for (int n : c.remove)
            lines.push_back(n ? LineNo(piece, n) : nullptr);
        for (int n : c.select)
            EXPECT_EQ(1, piece.SelectLine(n, 1));
        for (CLS_EdLine* l : lines)
            piece.RemoveLines(l);
        std::vector<int> sources;
        for (const LineShape& s : Shapes(piece))
            sources.push_back(s.firstSource);
        EXPECT_EQ(c.firstSources, sources);
        ExpectNumbered(piece);
        EXPECT_EQ(c.firstSources.empty(), piece.GetFirstLine() == nullptr);
    }
    CLS_EdPiece piece;
    EXPECT_EQ(0, piece.SelectLine(1, 1));
}

TEST(EdPiece, RemovingTheLastPointOfALineRemovesTheLine)
{
    std::vector<tagAPOINT> pts = TenPoints();
    CLS_EdPiece piece(pts.data(), 10, 1, nullptr);
    CLS_EdLine* drill = LineNo(piece, 3);
    piece.RemovePoints(drill->FirstPoint());
    EXPECT_EQ(2, piece.GetLineCount());
    EXPECT_EQ(nullptr, LineNo(piece, 2)->GetNext());
    EXPECT_EQ(FRECT(0.0f, 20.0f, 80.0f, 0.0f), piece.GetRect());
}

TEST(EdPiece, LinesInAndTouchingARectangle)
{
    // Line 1 spans x 0.5..30.9, y 0..20; line 2 x 40..80; line 3 the single point (90, 0).
    std::vector<tagAPOINT> pts = {PenPt(0.5f, 0, false), PenPt(10, 10, true), PenPt(30.9f, 20, true), PenPt(40, 0, false),
                                  PenPt(80, 0, true), PenPt(90, 0, false)};
    CLS_EdPiece piece(pts.data(), int(pts.size()), 1, nullptr);
    ASSERT_EQ(3, piece.GetLineCount());
    struct Case {
        FRECT r;  // y up
        std::vector<int> inside, touching;
    };
    const Case cases[] = {
        {FRECT(0.0f, 20.0f, 30.0f, 0.0f), {1}, {1}},    // line 1 truncated to 0..30 fits
        {FRECT(1.0f, 20.0f, 30.0f, 0.0f), {}, {1}},     // its truncated left edge 0 is outside
        {FRECT(5.0f, 30.0f, 100.0f, -5.0f), {2, 3}, {1, 2, 3}},
        {FRECT(200.0f, 30.0f, 300.0f, -5.0f), {}, {}},
    };
    for (const Case& c : cases) {
        // The queries return a null-terminated array that the caller frees with SvHeapFree, or
        // null when nothing was found. The lambda takes either and frees it, so the test for null
        // comes before it.
        auto numbers = [](CLS_EdLine** a) {
            std::vector<int> out;
            for (CLS_EdLine** p = a; p && *p; ++p)
                out.push_back((*p)->GetNumber());
            SvHeapFree(a);
            return out;
        };
        CLS_EdLine** in = piece.LinesInRect(c.r);
        CLS_EdLine** touch = piece.LinesTouchingRect(c.r);
        EXPECT_EQ(c.inside.empty(), in == nullptr);
        EXPECT_EQ(c.inside, numbers(in)) << c.r.left;
        EXPECT_EQ(c.touching, numbers(touch)) << c.r.left;
    }
}

TEST(EdPiece, SelectionQueriesAndMove)
{
    std::vector<tagAPOINT> pts = TenPoints();
    CLS_EdPiece piece(pts.data(), 10, 1, nullptr);
    EXPECT_FALSE(piece.AnySelected());
    EXPECT_FALSE(piece.AnyLineSelected());
    piece.SelectLine(2, 1);
    LineNo(piece, 3)->SelectAll(1);
    EXPECT_EQ(LineNo(piece, 2), piece.FirstSelectedLine());
    EXPECT_EQ(nullptr, piece.NextSelectedLine(LineNo(piece, 2)));
    EXPECT_EQ(LineNo(piece, 3), piece.FirstLineWithSelectedPoints());
    EXPECT_EQ(1, piece.SelectedPointCount());
    EXPECT_EQ(LineNo(piece, 3), piece.LineContaining(LineNo(piece, 3)->FirstPoint()));
    EXPECT_EQ(LineNo(piece, 3), piece.NearestLineByPoints(tagFPOINT(91, 1)));

    // The call with 1 sets the starting point, the one with 0 moves by the difference: (15 - 5, 25
    // - 5) = (10, 20).
    piece.Move(tagFPOINT(5, 5), 1);
    piece.Move(tagFPOINT(15, 25), 0);
    // Line 2 (selected) and line 3 (selected point) moved by (10, 20); line 1 stayed.
    EXPECT_EQ(0.0f, LineNo(piece, 1)->FirstPoint()->point.x);
    EXPECT_EQ(50.0f, LineNo(piece, 2)->FirstPoint()->point.x);
    EXPECT_EQ(100.0f, LineNo(piece, 3)->FirstPoint()->point.x);
    EXPECT_EQ(20.0f, LineNo(piece, 3)->FirstPoint()->point.y);
    EXPECT_EQ(100.0f, piece.GetRect().right);
    EXPECT_EQ(40.0f, piece.GetRect().top);
}

namespace {

// Supplies the list code with pieces by index. The vector owns them, and PieceAt doesn't check its
// index, so it must be below PieceCount.
struct ListHost : EdPieceListHost {
    std::vector<std::unique_ptr<CLS_EdPiece>> pieces;
    int32_t PieceCount() const override { return int32_t(pieces.size()); }
    CLS_EdPiece* PieceAt(int32_t i) const override { return pieces[size_t(i)].get(); }
};

UINT g_notifies = 0;

LRESULT CALLBACK FrameProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_NOTIFY && w == 77)
        ++g_notifies;
    return DefWindowProcA(h, m, w, l);
}

}  // namespace

TEST(EdPieceList, RightClickTogglesTheOkMark)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = FrameProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "EdPieceListTestFrame";
    RegisterClassA(&wc);
    HWND frame = CreateWindowExA(0, wc.lpszClassName, "pieces", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 400,
                                 nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_TRUE(frame);
    ListHost host;
    std::vector<tagAPOINT> pts = TenPoints();
    std::unique_ptr<CLS_IOKUS> r = Record(pts, 0);
    host.pieces.emplace_back(new CLS_EdPiece(*r, nullptr));
    host.pieces.emplace_back(new CLS_EdPiece(*r, nullptr));
    ASSERT_EQ(1, CreatePieceList(frame, &host));
    ASSERT_TRUE(host.pieceList);
    EXPECT_EQ(PIECE_LIST_ID, GetDlgCtrlID(host.pieceList));
    EXPECT_TRUE(host.toolTip);
    // The third piece joins after the list exists, so it needs its own AddPieceListItem call with
    // its index, which the item then carries as data.
    host.pieces.emplace_back(new CLS_EdPiece(*r, nullptr));
    EXPECT_EQ(1, AddPieceListItem(&host, 2));
    MoveWindow(host.pieceList, 0, 0, 120, 380, TRUE);
    EXPECT_EQ(3, SendMessageA(host.pieceList, LB_GETCOUNT, 0, 0));
    EXPECT_EQ(2, SendMessageA(host.pieceList, LB_GETITEMDATA, 2, 0));
    EXPECT_EQ(0, SendMessageA(host.pieceList, LB_GETCURSEL, 0, 0));
    // Clicks are aimed by item height: h + h / 2 is the middle of the second item (y = 30 for h =
    // 20), and 3 * h + 20 lies 20 pixels below the last of three.
    const int h = int(SendMessageA(host.pieceList, LB_GETITEMHEIGHT, 0, 0));
    EXPECT_EQ(PieceListItemHeight() + 1, h);

    // A right click on the second item toggles its mark, twice back; one below the items none.
    svtest::SendMouseClick(host.pieceList, 10, h + h / 2, true);
    EXPECT_FALSE(host.pieces[0]->IsOk());
    EXPECT_TRUE(host.pieces[1]->IsOk());
    svtest::SendMouseClick(host.pieceList, 10, h + h / 2, true);
    EXPECT_FALSE(host.pieces[1]->IsOk());
    svtest::SendMouseClick(host.pieceList, 10, 3 * h + 20, true);
    for (const auto& p : host.pieces)
        EXPECT_FALSE(p->IsOk());

    // A WM_NOTIFY sent to the list must arrive at the frame with its id, 77, in wParam, which is
    // where FrameProc counts it.
    NMHDR nm = {host.pieceList, 77, 0};
    SendMessageA(host.pieceList, WM_NOTIFY, 77, reinterpret_cast<LPARAM>(&nm));
    EXPECT_EQ(1u, g_notifies);
    DestroyWindow(frame);
}

TEST(EdPiece, OutlineDrawingThroughAMapping)
{
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // The bitmap is made from the screen's DC, because a new memory DC holds a 1 by 1 monochrome
    // bitmap and would yield another monochrome one.
    HBITMAP bmp = CreateCompatibleBitmap(screen, 100, 100);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bmp);
    auto clear = [&] {
        RECT all = {0, 0, 100, 100};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    };
    auto dark = [&](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += GetPixel(dc, x, y) == RGB(0, 0, 0) ? 1 : 0;
        return n;
    };
    // A horizontal stroke across the middle and a pen-up jump to a second stroke at the bottom.
    const std::vector<tagAPOINT> pts = {PenPt(0, 500, false), PenPt(1000, 500, true), PenPt(0, 100, false),
                                        PenPt(1000, 100, true)};
    CLS_EdPiece piece(pts.data(), int(pts.size()), 1, nullptr);
    CLS_Kuk mapping;
    // World 0 to 1000 with y up lands on 100 by 100 pixels with y down, so y = 500 is drawn near
    // row 50 and y = 100 near row 90.
    mapping.m_World.Set(0, 1000, 1000, 0);
    mapping.m_Device = {0, 0, 100, 100};
    mapping.m_hDC = dc;
    clear();
    piece.DrawOutline(&mapping, dc);
    // The strip is 80 columns wide and a few rows deep, so more than 70 dark pixels means a stroke
    // nearly all the way across and allows for small shifts in row.
    EXPECT_GT(dark(10, 48, 90, 53), 70);
    EXPECT_GT(dark(10, 88, 90, 93), 70);
    // A stroke along the jump would run from the right end of row 50 to the left end of row 90 and
    // cross rows 55 to 84.
    EXPECT_EQ(0, dark(0, 55, 100, 85)) << "no stroke along the pen-up jump";

    CLS_EdPiece empty;
    clear();
    empty.DrawOutline(&mapping, dc);
    EXPECT_GT(dark(30, 30, 100, 50), 0) << "\"No Lines\"";
    // The old bitmap goes back first, since a bitmap can't be deleted while selected into a DC.
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
}
