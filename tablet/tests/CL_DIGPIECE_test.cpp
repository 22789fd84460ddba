// The digitized piece: point flags by mode, thresholds, lines, smoothing, copies and dragging.
#include "tablet/CL_DIGPIECE.h"
#include "tablet/DigitiseState.h"
#include <gtest/gtest.h>
#include <climits>
#include <cmath>
#include <functional>

namespace {

class DigPiece : public ::testing::Test {
protected:
    void SetUp() override { ResetDigiState(); }
    void TearDown() override { ResetDigiState(); }
    DigitiseState& st = DigiState();
    CL_DIGPIECE piece;

    void StartLine()
    {
        st.firstPointOfLine = true;
        piece.NewLine();
    }
    // As the window adds a point to point position.
    void Add(int x, int y, int smoothing = 0)
    {
        piece.AddPoint(tagLPOINT(x, y), smoothing);
        st.firstPointOfLine = false;
    }
};

}  // namespace

TEST_F(DigPiece, FlagsFollowThePointModes)
{
    struct Case {
        const char* what;
        std::function<void(DigitiseState&)> mode;
        uint16_t flags;  // of a point in the middle of a line
        uint16_t pen;
    };
    const Case cases[] = {
        {"turn", [](DigitiseState&) {}, DIGPOINT::F_TURN, 1},
        {"curve", [](DigitiseState& s) { s.curvePoint = true; s.turnPoint = false; }, DIGPOINT::F_CURVE, 1},
        {"stencil", [](DigitiseState& s) { s.stencilPoint = true; }, DIGPOINT::F_TURN | DIGPOINT::F_STENCIL, 1},
        {"grade shift", [](DigitiseState& s) { s.gradeShift = true; }, DIGPOINT::F_TURN | DIGPOINT::F_GRADESHIFT, 1},
        {"drill layer 3", [](DigitiseState& s) { s.drillLayer = 3; }, DIGPOINT::F_TURN | DIGPOINT::F_DRILL, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        piece.Clear();
        ResetDigiState();
        piece.lineNumber = 12;
        StartLine();
        Add(100, 100);
        c.mode(st);
        Add(200, 100);
        EXPECT_EQ(c.flags, piece.Point(1).flags);
        EXPECT_EQ(c.pen, piece.Point(1).pen);
        EXPECT_EQ(12, piece.Point(1).line);
    }
}

TEST_F(DigPiece, ALinesFirstPointIsATurnAndMarksThePendingNewLine)
{
    StartLine();
    Add(100, 100);
    Add(200, 100);
    Add(300, 200);
    EXPECT_EQ(DIGPOINT::F_TURN | DIGPOINT::F_NEWLINE, piece.Point(0).flags);
    EXPECT_EQ(DIGPOINT::F_TURN, piece.Point(1).flags);
    EXPECT_EQ(DIGPOINT::F_TURN, piece.Point(2).flags);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(1, piece.Point(i).pen);
    // Curve mode does not reach a line's first point; a drill layer does.
    st.curvePoint = true;
    st.turnPoint = false;
    st.drillLayer = 2;
    StartLine();
    Add(400, 400);
    EXPECT_EQ(DIGPOINT::F_TURN | DIGPOINT::F_NEWLINE | DIGPOINT::F_DRILL, piece.Point(3).flags);
    EXPECT_EQ(2, piece.Point(3).pen);
    EXPECT_EQ(3, piece.LineStart(2));
}

TEST_F(DigPiece, DistanceThresholds)
{
    // Trace spacing 80: 79 refused, 80 taken; squares in 64 bits (65,536 counts would wrap a
    // 32-bit sum of squares to 0).
    EXPECT_EQ(1, piece.AddTracePoint(tagLPOINT(0, 0), 80.0f));
    EXPECT_EQ(0, piece.AddTracePoint(tagLPOINT(79, 0), 80.0f));
    EXPECT_EQ(1, piece.AddTracePoint(tagLPOINT(80, 0), 80.0f));
    EXPECT_EQ(1, piece.AddTracePoint(tagLPOINT(60080, 0), 80.0f));
    EXPECT_EQ(1, piece.AddTracePoint(tagLPOINT(60080 + 65536, 0), 1000.0f));
    EXPECT_EQ(4, piece.GetPointCount());

    // Axis: the second point must lie more than 1220 counts from the first.
    ASSERT_EQ(1, piece.BeginAxisLine());
    EXPECT_EQ(1, piece.AddAxisPoint(nullptr, 0, tagLPOINT(1000, 1000)));
    EXPECT_EQ(0, piece.AddAxisPoint(nullptr, 1, tagLPOINT(2220, 1000)));
    EXPECT_EQ(1, piece.AddAxisPoint(nullptr, 1, tagLPOINT(2221, 1000)));
    EXPECT_EQ(DIGPOINT::F_TURN | DIGPOINT::F_AXIS, piece.GetAxisPoint(1, 1)->flags);
    for (int i = 1; i < 5; ++i)
        EXPECT_EQ(1, piece.BeginAxisLine());
    EXPECT_EQ(0, piece.BeginAxisLine());
    EXPECT_EQ(5, piece.GetAxisCount());

    // Grade points: one 1269 counts from the last is ignored, 1270 taken, a sixth refused.
    EXPECT_EQ(1, piece.AddGradePoint(nullptr, tagLPOINT(0, 0)));
    EXPECT_EQ(0, piece.AddGradePoint(nullptr, tagLPOINT(1269, 0)));
    EXPECT_EQ(1, piece.AddGradePoint(nullptr, tagLPOINT(1270, 0)));
    for (int i = 2; i < 5; ++i)
        EXPECT_EQ(1, piece.AddGradePoint(nullptr, tagLPOINT(1270 * (i + 1), 0)));
    EXPECT_EQ(0, piece.AddGradePoint(nullptr, tagLPOINT(20000, 0)));
    EXPECT_EQ(5, piece.GetGradeCount());
}

TEST_F(DigPiece, DeletingTheOnlyPointClearsEverything)
{
    StartLine();
    Add(10, 10);
    piece.BeginAxisLine();
    piece.AddAxisPoint(nullptr, 0, tagLPOINT(0, 0));
    piece.AddGradePoint(nullptr, tagLPOINT(5, 5));
    st.pointSinceNewLine = false;
    EXPECT_EQ(1, piece.DeleteLast(nullptr));
    EXPECT_EQ(0, piece.GetPointCount());
    EXPECT_EQ(0, piece.GetAxisCount());
    EXPECT_EQ(0, piece.GetGradeCount());
    EXPECT_EQ(0, piece.GetLineCount());
    EXPECT_TRUE(st.pointSinceNewLine);
    EXPECT_EQ(0, piece.DeleteLast(nullptr));
    EXPECT_EQ(0, piece.SetLastFlag(1));
    EXPECT_EQ(0, piece.ClearLastFlags());
}

TEST_F(DigPiece, EndLineOpenAndClosed)
{
    StartLine();
    Add(0, 0);
    st.curvePoint = true;
    st.turnPoint = false;
    Add(1000, 0);
    Add(1000, 1000);
    // Open: the last point takes point 0's flags without the new-line mark.
    EXPECT_EQ(1, piece.EndLine(nullptr, 0));
    EXPECT_EQ(DIGPOINT::F_TURN, piece.GetLastFlags());
    // Closed: a copy of the line's first point is appended, masked.
    st.closeLine = true;
    EXPECT_EQ(1, piece.EndLine(nullptr, 0));
    ASSERT_EQ(4, piece.GetPointCount());
    EXPECT_EQ(0, piece.Point(3).x);
    EXPECT_EQ(0, piece.Point(3).y);
    EXPECT_EQ(DIGPOINT::F_TURN, piece.Point(3).flags);
    // Too few points.
    CL_DIGPIECE small;
    EXPECT_EQ(0, small.EndLine(nullptr, 0));
    st.closeLine = false;
    EXPECT_EQ(0, small.EndLine(nullptr, 0));
}

TEST_F(DigPiece, SmoothingInsertsPointsOnlyBetweenCurvePoints)
{
    StartLine();
    Add(0, 0, 2);
    Add(1000, 0, 2);  // turn to turn: nothing inserted
    st.curvePoint = true;
    st.turnPoint = false;
    Add(2000, 500, 2);
    Add(3000, 0, 2);
    st.curvePoint = false;
    st.turnPoint = true;
    Add(4000, 500, 2);  // the turn point ends the curve run
    // 0 T, 1000 T, [2 inserted], 2000 C, [2], 3000 C, [2], 4000 T
    ASSERT_EQ(11, piece.GetPointCount());
    const int digitized[] = {0, 1, 4, 7, 10};
    for (int i : digitized)
        EXPECT_EQ(0, piece.Point(i).flags & DIGPOINT::F_SMOOTHED) << i;
    for (int i : {2, 3, 5, 6, 8, 9}) {
        EXPECT_EQ(DIGPOINT::F_SMOOTHED | DIGPOINT::F_CURVE, piece.Point(i).flags) << i;
        EXPECT_GT(piece.Point(i).x, piece.Point(i - 1).x) << i;
    }
    EXPECT_EQ(2000, piece.Point(4).x);
    EXPECT_EQ(4000, piece.Point(10).x);
    EXPECT_EQ(11, piece.GetCurveStart());
}

TEST_F(DigPiece, PointsOnTopOfEachOtherAreNotSmoothedIntoNonsense)
{
    StartLine();
    Add(0, 0, 3);
    st.curvePoint = true;
    st.turnPoint = false;
    Add(1000, 500, 3);
    Add(1000, 500, 3);  // the same place again
    Add(2000, 0, 3);
    st.curvePoint = false;
    st.turnPoint = true;
    Add(3000, 200, 3);
    ASSERT_GT(piece.GetPointCount(), 4);
    for (int i = 0; i < piece.GetPointCount(); ++i) {
        EXPECT_NE(INT_MIN, piece.Point(i).x) << i;
        EXPECT_GE(piece.Point(i).x, -1000) << i;
        EXPECT_LE(piece.Point(i).x, 4000) << i;
    }
    EXPECT_EQ(3000, piece.Point(piece.GetPointCount() - 1).x);
}

TEST_F(DigPiece, CopyOutMovesTheCopyToTheOrigin)
{
    StartLine();
    Add(5000, 3000);
    Add(9000, 3000);
    Add(9000, 8000);
    LRECT r;
    ASSERT_EQ(1, piece.CopyOut(&r, false));
    EXPECT_EQ(5000, r.left);
    EXPECT_EQ(8000, r.top);
    EXPECT_EQ(9000, r.right);
    EXPECT_EQ(3000, r.bottom);
    ASSERT_EQ(1, piece.CopyOut(&r, true));
    EXPECT_EQ(0, r.left);
    EXPECT_EQ(5000, r.top);
    EXPECT_EQ(4000, r.right);
    EXPECT_EQ(0, r.bottom);
    DIGPOINT p;
    ASSERT_TRUE(piece.GetCopyPoint(0, &p));
    EXPECT_EQ(0, p.x);
    EXPECT_EQ(0, p.y);
    EXPECT_EQ(5000, piece.Point(0).x);  // the piece itself stays
    EXPECT_FALSE(piece.GetCopyPoint(3, &p));

    // Points below 0 (dragged there) give their own box, not one clamped at 0.
    CL_DIGPIECE neg;
    neg.AddPoint(tagLPOINT(-500, -300), 0);
    neg.AddPoint(tagLPOINT(-100, -50), 0);
    ASSERT_EQ(1, neg.CopyOut(&r, false));
    EXPECT_EQ(-500, r.left);
    EXPECT_EQ(-50, r.top);
    EXPECT_EQ(-100, r.right);
    EXPECT_EQ(-300, r.bottom);
}

TEST_F(DigPiece, TheFiveHundredFirstLineIsRefused)
{
    for (int i = 0; i < 500; ++i) {
        ASSERT_EQ(i, piece.NewLine());
        piece.AddPoint(tagLPOINT(i * 100, 0), 0);
    }
    EXPECT_EQ(-1, piece.NewLine());
    EXPECT_EQ(500, piece.GetLineCount());
    EXPECT_EQ(499, piece.LineStart(500));
}

TEST_F(DigPiece, SelectAndDragInWindowPixels)
{
    // 18000 x 12000 counts on 1800 x 1200 pixels: 10 counts a pixel.
    piece.View().m_Device = RECT{0, 0, 1800, 1200};
    StartLine();
    Add(1000, 11000);  // pixel (100, 100)
    Add(5000, 11000);  // pixel (500, 100)
    Add(1000, 11000);  // closed: the last point is the first again
    piece.ToggleSelect(nullptr, 106, 100);  // 6 pixels off: nothing
    EXPECT_EQ(0, piece.Point(0).flags & DIGPOINT::F_SELECTED);
    EXPECT_FALSE(piece.MoveSelected(nullptr, 1, 100, 100));
    piece.ToggleSelect(nullptr, 103, 102);
    EXPECT_NE(0, piece.Point(0).flags & DIGPOINT::F_SELECTED);
    EXPECT_NE(0, piece.Point(2).flags & DIGPOINT::F_SELECTED);  // point 0 takes the closing point along
    EXPECT_EQ(0, piece.Point(1).flags & DIGPOINT::F_SELECTED);

    ASSERT_TRUE(piece.MoveSelected(nullptr, 1, 100, 100));
    EXPECT_TRUE(piece.MoveSelected(nullptr, 2, 110, 95));
    EXPECT_EQ(1100, piece.Point(0).x);
    EXPECT_EQ(11050, piece.Point(0).y);
    EXPECT_EQ(1100, piece.Point(2).x);
    EXPECT_EQ(5000, piece.Point(1).x);
    EXPECT_TRUE(piece.MoveSelected(nullptr, 3, 110, 95));
    EXPECT_FALSE(piece.MoveSelected(nullptr, 2, 120, 95));  // no drag without a press

    // A press and release 3 pixels apart is a click, not a drag.
    ASSERT_TRUE(piece.MoveSelected(nullptr, 1, 110, 95));
    EXPECT_FALSE(piece.MoveSelected(nullptr, 3, 113, 95));
}
