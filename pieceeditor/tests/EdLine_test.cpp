// The editor's lines: selection, searches, edits, versions and offsets on small fixtures.
#include "common/SvHeap.h"
#include "runtime/CLS_Spline.h"
#include "pieceeditor/tests/EdLineFixture.h"
#include "common/tests/support/SvTestSupport.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <fstream>

using Coord = std::vector<std::pair<float, float>>;

namespace {
// A closed square of side 1000, counter-clockwise.
std::unique_ptr<CLS_EdLine> Square(int type = CLS_EdLine::INTERNAL)
{
    return MakeLine({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}}, nullptr, type);
}
}  // namespace

TEST(EdPoint, NeighboursDistancesAndAttributes)
{
    auto line = MakeLine({{0, 0}, {0, 0}, {100, 0}});
    CLS_EdPoint* a = NthPoint(*line, 1);
    CLS_EdPoint* b = NthPoint(*line, 2);
    CLS_EdPoint* c = NthPoint(*line, 3);
    EXPECT_EQ(b, a->CoincidentNeighbour());
    EXPECT_EQ(a, b->CoincidentNeighbour());  // the next is tried first, then the previous
    EXPECT_EQ(nullptr, c->CoincidentNeighbour());
    // Beyond the end of the segment: measured to the nearer end point.
    EXPECT_FLOAT_EQ(50.0f, c->DistanceToSegment(150, 0));
    EXPECT_FLOAT_EQ(30.0f, c->DistanceToSegment(50, 30));
    EXPECT_FLOAT_EQ(5.0f, a->DistanceToSegment(3, 4));  // no previous point: to the point
    EXPECT_EQ(FLT_MAX, c->DistanceToNextSegment(0, 0));

    EdPointRecord r = {};
    r.add = 1;
    r.turn = 1;
    r.axis = 1;
    c->ApplyAttributes(r);
    EXPECT_TRUE(c->point.atr.IsTurn());
    EXPECT_EQ(13, c->point.atr.GetTypPoint());
    r = {};
    r.add = 1;
    r.smooth = 1;
    r.sizeNotch = 1;
    c->ApplyAttributes(r);
    EXPECT_FALSE(c->point.atr.IsTurn());
    EXPECT_TRUE(c->point.atr.IsSm());
    r = {};
    r.add = 1;
    r.widthNotch = 1;
    c->ApplyAttributes(r);
    EXPECT_TRUE(c->point.atr.IsWNotch());
    EXPECT_FALSE(c->point.atr.IsSNotch());
    // Removing the annotation flag from an axis point keeps it an axis point; the axis flag
    // clears it.
    r = {};
    r.annotation = 1;
    c->ApplyAttributes(r);
    EXPECT_EQ(13, c->point.atr.GetTypPoint());
    r.axis = 1;
    c->ApplyAttributes(r);
    EXPECT_EQ(0, c->point.atr.GetTypPoint());
    // A text type through a text flag, read back as a record.
    r = {};
    r.add = 1;
    r.text = 1;
    r.type = 8;
    c->ApplyAttributes(r);
    EdPointRecord back = {};
    c->GetAttributes(&back);
    EXPECT_EQ(1, back.text);
    EXPECT_EQ(8, back.type);
    EXPECT_EQ(100.0f, back.x);
    EXPECT_EQ(3, back.index);
}

TEST(EdLine, SelectionTable)
{
    auto line = MakeLine({{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}, {50, 0}, {60, 0}});
    line->SelectEvery(2);
    EXPECT_EQ((std::vector<int>{1, 4, 7}), SelectedIndexes(*line));
    EXPECT_EQ(3, line->SelectedCount());
    line->SelectAll(0);
    EXPECT_EQ(0, line->SelectedCount());
    EXPECT_FALSE(line->HasSelectedPoints());
    line->TogglePointsInRect(FRECT(15.0f, 5.0f, 45.0f, -5.0f));
    EXPECT_EQ((std::vector<int>{3, 4, 5}), SelectedIndexes(*line));
    line->TogglePointsInRect(FRECT(25.0f, 5.0f, 65.0f, -5.0f));
    EXPECT_EQ((std::vector<int>{3, 6, 7}), SelectedIndexes(*line));
    EXPECT_EQ(3, line->SelectedCount());

    auto one = MakeLine({{5, 5}});
    one->SelectEvery(3);
    EXPECT_EQ((std::vector<int>{1}), SelectedIndexes(*one));

    // The first point of a closed line toggles the last with it, and back.
    auto sq = Square();
    sq->ToggleNearestPoint(tagFPOINT(1, 1));
    EXPECT_EQ((std::vector<int>{1, 5}), SelectedIndexes(*sq));
    EXPECT_EQ(2, sq->SelectedCount());
    sq->ToggleNearestPoint(tagFPOINT(1, 1));
    EXPECT_EQ(0, sq->SelectedCount());
    // A coincident neighbour is the partner on an open line too.
    auto dup = MakeLine({{0, 0}, {50, 0}, {50, 0}, {100, 0}});
    dup->ToggleNearestPoint(tagFPOINT(49, 1));
    EXPECT_EQ((std::vector<int>{2, 3}), SelectedIndexes(*dup));
}

TEST(EdLine, SearchesAndRectangles)
{
    auto line = MakeLine({{0, 0}, {100, 0}, {100, 100}});
    EXPECT_EQ(NthPoint(*line, 2), line->NearestPoint(tagFPOINT(90, 10)));
    EXPECT_EQ(NthPoint(*line, 2), line->NearestSegment(tagFPOINT(110, 60)));  // segment 2-3
    EXPECT_EQ(NthPoint(*line, 1), line->NearestSegment(tagFPOINT(50, -5)));
    EXPECT_FLOAT_EQ(10.0f, line->DistanceTo(tagFPOINT(110, 50), 1));
    EXPECT_NEAR(50.99f, line->DistanceTo(tagFPOINT(110, 50), 0), 0.01f);
    FRECT r = line->GetRect();
    EXPECT_EQ(0.0f, r.left);
    EXPECT_EQ(100.0f, r.right);
    EXPECT_EQ(0.0f, r.bottom);
    EXPECT_EQ(100.0f, r.top);
    EXPECT_TRUE(line->AnyPointInRect(FRECT(100.0f, 100.0f, 200.0f, 50.0f)));  // bounds inclusive
    EXPECT_FALSE(line->AnyPointInRect(FRECT(101.0f, 100.0f, 200.0f, 50.0f)));
    CLS_EdPoint** in = line->PointsInRect(FRECT(-1.0f, 1.0f, 150.0f, -1.0f));
    ASSERT_NE(nullptr, in);
    EXPECT_EQ(NthPoint(*line, 1), in[0]);
    EXPECT_EQ(NthPoint(*line, 2), in[1]);
    EXPECT_EQ(nullptr, in[2]);
    SvHeapFree(in);
    EXPECT_EQ(NthPoint(*line, 2), line->FirstOf(NthPoint(*line, 3), NthPoint(*line, 2)));

    CLS_EdLine empty;
    EXPECT_EQ(nullptr, empty.NearestPoint(tagFPOINT(0, 0)));
    EXPECT_EQ(0.0f, empty.DistanceTo(tagFPOINT(5, 5), 1));
    EXPECT_EQ(nullptr, empty.PointsInRect(FRECT(0.0f, 1.0f, 1.0f, 0.0f)));
    EXPECT_EQ(0, empty.SelectedCount());
}

TEST(EdLine, SetFirstPointCases)
{
    // The next point coincides: cut between them, the next one first.
    auto a = MakeLine({{0, 0}, {100, 0}, {100, 0}, {100, 100}});
    EXPECT_EQ(1, a->SetFirstPoint(NthPoint(*a, 2)));
    EXPECT_EQ((Coord{{100, 0}, {100, 100}, {0, 0}, {100, 0}}), Coords(*a));
    EXPECT_TRUE(a->FirstPoint()->IsMarked());
    // The previous point coincides: the node first, the previous last.
    auto b = MakeLine({{0, 0}, {100, 0}, {100, 0}, {100, 100}});
    EXPECT_EQ(1, b->SetFirstPoint(NthPoint(*b, 3)));
    EXPECT_EQ((Coord{{100, 0}, {100, 100}, {0, 0}, {100, 0}}), Coords(*b));
    // No coincident neighbour: a selected copy ends the line; from the selection the new first
    // point lifts the pen.
    auto c = MakeLine({{0, 0}, {100, 0}, {200, 0}, {300, 0}});
    c->SelectPoint(NthPoint(*c, 3), 1);
    EXPECT_EQ(1, c->SetFirstPoint(nullptr));
    EXPECT_EQ((Coord{{200, 0}, {300, 0}, {0, 0}, {100, 0}, {200, 0}}), Coords(*c));
    EXPECT_EQ(2, c->SelectedCount());
    EXPECT_TRUE(c->LastPoint()->IsSelected());
    EXPECT_FALSE(c->FirstPoint()->point.atr.IsPen());
    EXPECT_EQ(4, c->LastPoint()->GetPrev()->index);  // renumbered from the first
    // The first point already: nothing.
    EXPECT_EQ(0, c->SetFirstPoint(c->FirstPoint()));
}

TEST(EdLine, CloseAndReverse)
{
    auto line = MakeLine({{0, 0}, {1000, 0}, {1000, 1000}});
    line->FirstPoint()->Mark(0);
    const int cw = line->Clockwise();
    EXPECT_EQ(1, line->Close());
    EXPECT_EQ(4, line->CountPoints());
    EXPECT_TRUE(line->IsClosed());
    EXPECT_FALSE(line->FirstPoint()->point.atr.IsPen());
    EXPECT_TRUE(line->LastPoint()->point.atr.IsPen());
    EXPECT_EQ(0, line->Close());  // already closed
    EXPECT_EQ(cw, line->Clockwise());
    // Counter-clockwise square; reversing inverts the bit and moves the mark to the new first.
    auto sq = Square();
    EXPECT_EQ(0, sq->Clockwise());
    sq->FirstPoint()->Mark(1);  // becomes the last point: the mark moves to the new first
    sq->Reverse();
    EXPECT_EQ(1, sq->Clockwise());
    EXPECT_EQ((Coord{{0, 0}, {0, 1000}, {1000, 1000}, {1000, 0}, {0, 0}}), Coords(*sq));
    EXPECT_FALSE(sq->FirstPoint()->point.atr.IsPen());
    EXPECT_TRUE(sq->LastPoint()->point.atr.IsPen());
    EXPECT_TRUE(sq->FirstPoint()->IsMarked());
    EXPECT_FALSE(sq->LastPoint()->IsMarked());
    EXPECT_EQ(1, sq->FirstPoint()->index);
}

TEST(EdLine, InsertAndDelete)
{
    auto line = MakeLine({{0, 0}, {100, 0}, {100, 100}});
    line->SelectPoint(NthPoint(*line, 1), 1);
    line->SelectPoint(NthPoint(*line, 3), 1);
    line->InsertBeforeSelected();
    EXPECT_EQ((Coord{{-10, -10}, {0, 0}, {100, 0}, {100, 50}, {100, 100}}), Coords(*line));
    EXPECT_EQ(2, line->SelectedCount());
    EXPECT_EQ(-10.0f, line->GetRect().left);

    EXPECT_EQ(1, line->DeleteSelected());
    EXPECT_EQ((Coord{{-10, -10}, {100, 0}, {100, 50}}), Coords(*line));
    EXPECT_EQ(0, line->SelectedCount());

    // Every point selected: asked first; No keeps everything.
    line->SelectAll(1);
    {
        svtest::DialogAnswerer no("Editor Message", [](HWND d) { svtest::ClickDialogButton(d, IDNO); });
        EXPECT_EQ(0, line->DeleteSelected());
        EXPECT_TRUE(no.Answered());
    }
    EXPECT_EQ(3, line->CountPoints());
    EXPECT_EQ(3, line->SelectedCount());
    {
        svtest::DialogAnswerer yes("Editor Message", [](HWND d) { svtest::ClickDialogButton(d, IDYES); });
        EXPECT_EQ(1, line->DeleteSelected());
    }
    EXPECT_EQ(0, line->CountPoints());

    auto t = MakeLine({{0, 0}, {10, 0}, {20, 0}, {30, 0}});
    EXPECT_EQ(1, t->TruncateFrom(NthPoint(*t, 3)));
    EXPECT_EQ((Coord{{0, 0}, {10, 0}}), Coords(*t));
    EXPECT_EQ(10.0f, t->GetRect().right);
    EXPECT_EQ(1, t->DeletePoint(t->LastPoint()));
    EXPECT_EQ(1, t->CountPoints());
}

TEST(EdLine, SplitAndMerge)
{
    auto line = MakeLine({{0, 0}, {100, 0}, {200, 0}, {300, 0}});
    line->SetNumber(3);
    CLS_EdLine* after = new CLS_EdLine;
    line->SetNext(after);
    after->SetPrev(line.get());
    CLS_EdLine* part = line->SplitAt(tagFPOINT(190, 5));
    ASSERT_NE(nullptr, part);
    EXPECT_EQ((Coord{{0, 0}, {100, 0}, {200, 0}}), Coords(*line));
    EXPECT_EQ((Coord{{200, 0}, {300, 0}}), Coords(*part));
    EXPECT_EQ(4, part->GetNumber());
    EXPECT_EQ(-1, part->GetFirstSource());
    EXPECT_TRUE(part->Kept());
    EXPECT_EQ(part, line->GetNext());
    EXPECT_EQ(line.get(), part->GetPrev());
    EXPECT_EQ(after, part->GetNext());
    EXPECT_EQ(part, after->GetPrev());
    EXPECT_EQ(nullptr, line->SplitAt(tagFPOINT(0, 0)));  // the first point: no split
    // Merging the split part back restores the points (the shared point is doubled).
    EXPECT_EQ(1, line->Merge(part));
    EXPECT_EQ((Coord{{0, 0}, {100, 0}, {200, 0}, {200, 0}, {300, 0}}), Coords(*line));
    EXPECT_EQ(after, line->GetNext());
    EXPECT_EQ(line.get(), after->GetPrev());
    EXPECT_EQ(0, line->Merge(after));  // no points
    after->Unlink();
    delete after;

    // Orientations differ: the other line is reversed before it is appended.
    auto ccw = Square();
    auto* cw = MakeLine({{2000, 0}, {2000, 100}, {2100, 100}, {2100, 0}, {2000, 0}}).release();
    ASSERT_NE(ccw->Clockwise(), cw->Clockwise());
    ccw->SetNext(cw);
    cw->SetPrev(ccw.get());
    EXPECT_EQ(1, ccw->Merge(cw));
    EXPECT_EQ(10, ccw->CountPoints());
    EXPECT_EQ(std::make_pair(2000.0f, 0.0f), Coords(*ccw)[5]);
    EXPECT_EQ(std::make_pair(2100.0f, 0.0f), Coords(*ccw)[6]);
    EXPECT_EQ(nullptr, ccw->GetNext());
}

TEST(EdLine, SplitAndMergeOfVersionedLines)
{
    auto line = MakeLine({{0, 0}, {100, 0}, {200, 0}, {300, 0}, {400, 0}, {500, 0}, {600, 0}, {700, 0}});
    ASSERT_EQ(1, line->Smooth());
    const Coord shown = Coords(*line);
    CLS_EdLine* part = line->SplitAt(tagFPOINT(shown[4].first, 0));
    ASSERT_NE(nullptr, part);
    // The shown points were taken as the line's own: no version left, nothing duplicated.
    EXPECT_EQ(nullptr, line->GetSmoothed());
    EXPECT_EQ(shown.size() + 1, Coords(*line).size() + Coords(*part).size());
    line->RestoreSmoothing();
    EXPECT_EQ(Coord(shown.begin(), shown.begin() + 5), Coords(*line));
    EXPECT_EQ(1, line->Merge(part));
    EXPECT_EQ(nullptr, line->GetSmoothed());
}

TEST(EdLine, VersionPrecedenceAndSmoothing)
{
    auto few = MakeLine({{0, 0}, {10, 0}, {20, 5}, {30, 0}, {40, 5}, {50, 0}});
    EXPECT_EQ(0, few->Smooth());  // 6 points: the spline gives nothing
    EXPECT_EQ(nullptr, few->GetSmoothed());

    auto line = MakeLine({{0, 0}, {100, 0}, {200, 100}, {300, 0}, {400, 100}, {500, 0}, {600, 100}, {700, 0}}, nullptr,
                         CLS_EdLine::BOUNDARY);
    const Coord own = Coords(*line);
    ASSERT_EQ(1, line->Smooth());
    const Coord once = Coords(*line);
    EXPECT_NE(own, once);
    EXPECT_EQ(once.size(), size_t(line->CountPoints()));
    ASSERT_EQ(1, line->Smooth());
    const Coord twice = Coords(*line);
    EXPECT_NE(once, twice);  // the smoothed version was smoothed again
    line->RestoreSmoothing();
    EXPECT_EQ(own, Coords(*line));

    // Setters reach both versions.
    ASSERT_EQ(1, line->Smooth());
    line->SetNumber(7);
    line->SetPen(9);
    line->Highlight(1);
    EXPECT_EQ(7, line->GetSmoothed()->GetNumber());
    EXPECT_EQ(9, line->GetSmoothed()->GetPen());
    EXPECT_TRUE(line->GetSmoothed()->Highlighted());

    // SmoothBetween keeps the points outside the pair.
    auto between = MakeLine({{0, 0}, {100, 0}, {200, 100}, {300, 0}, {400, 100}, {500, 0}, {600, 100},
                             {700, 0}, {800, 100}, {900, 0}, {1000, 0}});
    ASSERT_EQ(1, between->SmoothBetween(tagFPOINT(700, 0), tagFPOINT(100, 0)));
    const Coord s = Coords(*between);
    EXPECT_EQ(std::make_pair(0.0f, 0.0f), s.front());
    EXPECT_EQ(std::make_pair(700.0f, 0.0f), s[s.size() - 4]);
    EXPECT_EQ((Coord{{800, 100}, {900, 0}, {1000, 0}}), Coord(s.end() - 3, s.end()));
    between->RestoreSmoothing();
    EXPECT_EQ(11, between->CountPoints());
}

// The smoothed version holds the spline's points as a line appended point by point would: the
// same points and attributes, the links both ways, the rectangle, no point selected, the
// options of the line's points; a long line too, and lines freed in any order leave the others
// as they were.
TEST(EdLine, SmoothedVersionIsTheSplineAsAppendedPoints)
{
    OPT_Line options;
    for (int n : {8, 5000}) {
        SCOPED_TRACE(n);
        std::unique_ptr<CLS_EdLine> line(new CLS_EdLine(&options));
        for (int i = 0; i < n; ++i) {
            tagAPOINT p = PenPt(float(i * 7), float(300 * std::sin(i * 0.3)), i > 0, uint16_t(i % 3), uint8_t(i % 5));
            p.atr.SetTurn(i % 11 == 4);
            line->AddPoint(p);
        }
        int count = 0, own = 0;
        std::unique_ptr<tagAPOINT[]> pts(line->CopyPoints(&own));
        CLS_Spline spline;
        const tagAPOINT* r = spline.BetaSpline(pts.get(), own, count, 1);
        ASSERT_NE(nullptr, r);
        CLS_EdLine appended(&options);
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(1, appended.AddPoint(r[i]));

        ASSERT_EQ(1, line->Smooth());
        const CLS_EdLine* v = line->GetSmoothed();
        ASSERT_NE(nullptr, v);
        ASSERT_EQ(count, v->CountPoints());
        const CLS_EdPoint* a = appended.FirstPoint();
        const CLS_EdPoint* prev = nullptr;
        for (const CLS_EdPoint* p = v->FirstPoint(); p; prev = p, p = p->GetNext(), a = a->GetNext()) {
            ASSERT_EQ(0, std::memcmp(&a->point, &p->point, sizeof p->point));
            EXPECT_EQ(prev, p->GetPrev());
            EXPECT_EQ(a->options, p->options);
            EXPECT_EQ(a->state, p->state);
        }
        EXPECT_EQ(prev, v->LastPoint());
        EXPECT_EQ(0, std::memcmp(&appended.rect, &v->rect, sizeof v->rect));
        EXPECT_EQ(0, v->SelectedCount());
    }
    // Lines made and freed in turns: each keeps its own points.
    std::vector<std::unique_ptr<CLS_EdLine>> lines;
    for (int l = 0; l < 6; ++l) {
        lines.push_back(std::unique_ptr<CLS_EdLine>(new CLS_EdLine));
        for (int i = 0; i < 700; ++i)
            lines.back()->AddPoint(Pt(float(l), float(i)));
        lines.back()->Smooth();
    }
    lines.erase(lines.begin() + 1);
    lines.erase(lines.begin() + 3);
    lines[0]->RestoreSmoothing();
    lines[2]->RestoreSmoothing();
    for (int i = 0; i < 900; ++i)
        lines[2]->AddPoint(Pt(-1, float(i)));
    for (size_t l = 0; l < lines.size(); ++l) {
        lines[l]->RestoreSmoothing();
        const float x = l == 0 ? 0.0f : l == 1 ? 2.0f : l == 2 ? 3.0f : 5.0f;
        int i = 0;
        for (const CLS_EdPoint* p = lines[l]->FirstPoint(); p; p = p->GetNext(), ++i) {
            ASSERT_EQ(i < 700 ? x : -1.0f, p->point.x) << l;
            ASSERT_EQ(float(i < 700 ? i : i - 700), p->point.y) << l;
        }
        EXPECT_EQ(l == 2 ? 1600 : 700, i);
    }
}

TEST(EdLine, OffsetOfOtherLinesAddsANeighbour)
{
    auto line = MakeLine({{0, 0}, {500, 0}, {1000, 0}, {1000, 250}, {1000, 500}, {1000, 750}, {1000, 1000}});
    line->SetNumber(2);
    ASSERT_EQ(1, line->Smooth());
    const Coord before = Coords(*line);
    EXPECT_EQ(0, line->Offset(0.5f));  // below one unit
    EXPECT_EQ(0, line->Offset(-0.0f));
    EXPECT_EQ(nullptr, line->GetNext());
    ASSERT_EQ(1, line->Offset(-50.0f));
    EXPECT_EQ(before, Coords(*line));
    CLS_EdLine* n = line->GetNext();
    ASSERT_NE(nullptr, n);
    EXPECT_EQ(3, n->GetNumber());
    EXPECT_EQ(line.get(), n->GetPrev());
    EXPECT_TRUE(n->Kept());
    // The smoothed form stays shown; side -1 (a negative value) lies left of the way.
    EXPECT_NE(nullptr, line->GetSmoothed());
    EXPECT_NEAR(50.0f, n->FirstPoint()->point.y, 0.01f);
    EXPECT_FALSE(n->FirstPoint()->point.atr.IsPen());
    EXPECT_TRUE(n->LastPoint()->point.atr.IsPen());
    n->Unlink();
    delete n;
}

TEST(EdLine, BoundaryOffsetThroughTheEngine)
{
    // A square grows by the value on every side; its ring goes to shapely's buffer check.
    std::ofstream f(std::string(SV_TEST_BINARY_DIR) + "/pieceeditor_boundary_xcheck.txt");
    for (float v : {50.0f, 120.0f}) {
        auto plain = Square(CLS_EdLine::BOUNDARY);
        ASSERT_EQ(1, plain->Offset(v));
        const FRECT r = plain->GetRect();
        EXPECT_NEAR(-v, r.left, 1.0f);
        EXPECT_NEAR(1000.0f + v, r.right, 1.0f);
        EXPECT_NEAR(-v, r.bottom, 1.0f);
        EXPECT_NEAR(1000.0f + v, r.top, 1.0f);
        f << "ring square" << int(v) << " " << v << " 1\nin";
        for (const auto& p : Coord{{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}})
            f << " " << p.first << " " << p.second;
        f << "\nout";
        for (const auto& p : Coords(*plain))
            f << " " << p.first << " " << p.second;
        f << "\n";
        plain->RestoreOffset();
        EXPECT_EQ(1000.0f, plain->GetRect().right);
    }
    // The offset version replaces a smoothed one.
    auto sq = MakeLine({{0, 0}, {500, 0}, {1000, 0}, {1000, 500}, {1000, 1000}, {500, 1000}, {0, 1000}, {0, 500}, {0, 0}},
                       nullptr, CLS_EdLine::BOUNDARY);
    ASSERT_EQ(1, sq->Smooth());
    sq->RestoreSmoothing();
    ASSERT_EQ(1, sq->Smooth());
    ASSERT_EQ(1, sq->Offset(50.0f));
    EXPECT_EQ(nullptr, sq->GetSmoothed());
    ASSERT_NE(nullptr, sq->GetOffsetVersion());
    // Too few points for the engine: unchanged.
    auto tri = MakeLine({{0, 0}, {100, 0}, {0, 0}}, nullptr, CLS_EdLine::BOUNDARY);
    EXPECT_EQ(0, tri->Offset(20.0f));
    EXPECT_EQ(nullptr, tri->GetOffsetVersion());
}

TEST(EdLine, PolylineOffsetCasesForShapely)
{
    struct Case {
        const char* name;
        std::vector<tagAPOINT> pts;
        float d;
        int side;
        int expectCount;  // -1: not fixed
    };
    const std::vector<Case> cases = {
        // A shallow bend: r <= 1.15, the midpoint.
        {"shallow", {Pt(0, 0, false), Pt(1000, 0), Pt(2000, 200)}, 50, 1, 3},
        {"shallow-left", {Pt(0, 0, false), Pt(1000, 0), Pt(2000, 200)}, 50, -1, 3},
        // A right angle turning left (cross > 0): side +1 goes round the outside with three points.
        {"round-outer", {Pt(0, 0, false), Pt(1000, 0), Pt(1000, 1000)}, 50, 1, 5},
        // The same corner on the inner side: the mitre (r = 1.41).
        {"mitre-inner", {Pt(0, 0, false), Pt(1000, 0), Pt(1000, 1000)}, 50, -1, 3},
        // A right angle turning right: the roles swap.
        {"round-outer-r", {Pt(0, 0, false), Pt(1000, 0), Pt(1000, -1000)}, 50, -1, 5},
        {"mitre-inner-r", {Pt(0, 0, false), Pt(1000, 0), Pt(1000, -1000)}, 50, 1, 3},
        // A sharp inner corner (r >= 2.5): two points.
        {"sharp-inner", {Pt(0, 0, false), Pt(1000, 0), Pt(0, 200)}, 50, -1, 4},
        // Short segments (< d/2) removed.
        {"short", {Pt(0, 0, false), Pt(1000, 0), Pt(1010, 0), Pt(1020, 0), Pt(2000, 0)}, 50, 1, 3},
        {"zigzag", {Pt(0, 0, false), Pt(500, 300), Pt(1000, 0), Pt(1500, 300), Pt(2000, 0)}, 40, 1, -1},
    };
    std::ofstream f(std::string(SV_TEST_BINARY_DIR) + "/pieceeditor_offset_xcheck.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<tagAPOINT> out(c.pts.size() * 4);
        const int k = PolylineOffset(c.pts.data(), int(c.pts.size()), c.d, c.side, out.data());
        if (c.expectCount >= 0) {
            EXPECT_EQ(c.expectCount, k);
        }
        EXPECT_FALSE(out[0].atr.IsPen());
        for (int i = 1; i < k; ++i)
            EXPECT_TRUE(out[i].atr.IsPen());
        f << "case " << c.name << " " << c.d << " " << c.side << "\nin";
        for (const tagAPOINT& p : c.pts)
            f << " " << p.x << " " << p.y;
        f << "\nout";
        for (int i = 0; i < k; ++i)
            f << " " << out[i].x << " " << out[i].y;
        f << "\n";
    }
    // A single point, and points that all collapse: unchanged copies, no NaN.
    for (const std::vector<tagAPOINT>& pts : {std::vector<tagAPOINT>{Pt(5, 5, false)},
                                              std::vector<tagAPOINT>{Pt(0, 0, false), Pt(1, 0), Pt(2, 0)}}) {
        std::vector<tagAPOINT> out(pts.size() * 4);
        ASSERT_EQ(int(pts.size()), PolylineOffset(pts.data(), int(pts.size()), 50, 1, out.data()));
        for (size_t i = 0; i < pts.size(); ++i) {
            EXPECT_EQ(pts[i].x, out[i].x);
            EXPECT_EQ(pts[i].y, out[i].y);
        }
    }
}

TEST(EdLine, OrientationNumberingAndMove)
{
    // Open: closed for the test by a copy of the first point (x and y both compared).
    auto open = MakeLine({{0, 0}, {0, 1000}, {1000, 1000}, {1000, 0}});
    EXPECT_EQ(1, open->Clockwise());
    auto sameX = MakeLine({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}});
    EXPECT_EQ(0, sameX->Clockwise());

    auto a = MakeLine({{0, 0}, {1, 0}});
    auto* b = MakeLine({{2, 0}, {3, 0}, {4, 0}}).release();
    a->SetNext(b);
    b->SetPrev(a.get());
    a->RenumberPoints(1);
    a->RenumberLines();
    EXPECT_EQ(3, b->FirstPoint()->index);
    EXPECT_EQ(5, b->LastPoint()->index);
    EXPECT_EQ(2, b->GetNumber());

    b->SelectPoint(NthPoint(*b, 2), 1);
    b->Move(tagFPOINT(10, 10));
    EXPECT_EQ((Coord{{2, 0}, {13, 10}, {4, 0}}), Coords(*b));
    EXPECT_EQ(10.0f, b->GetRect().top);
    b->Select(1);
    b->Move(tagFPOINT(1, 0));
    EXPECT_EQ((Coord{{3, 0}, {14, 10}, {5, 0}}), Coords(*b));
    b->Unlink();
    delete b;

    auto props = Square();
    props->ApplyLineProperties(5, CLS_EdLine::BOUNDARY, 1);
    EXPECT_EQ(5, props->GetPen());
    EXPECT_EQ(CLS_EdLine::BOUNDARY, props->GetLineType());
    EXPECT_EQ(1, props->Clockwise());
    EXPECT_EQ(std::make_pair(0.0f, 1000.0f), Coords(*props)[1]);
}
