// The editor frame driven through real messages: commands as WM_COMMAND, the mouse as button
// and move messages at the device points the frame's own view gives for world points. Pick
// tolerances, click against rectangle, dragging, reorder, line move, armed operations and the
// Find Item mode, the status texts, the context menu and the shared-name line removal.
#include "pieceeditor/ClipData.h"
#include "pieceeditor/frame/FrameIds.h"
#include "pieceeditor/frame/LineClick.h"
#include "pieceeditor/frame/WIN_EditPiece.h"
#include "common/tests/support/OperatorInput.h"
#include "pieceeditor/editor/CLS_EdLine.h"
#include "pieceeditor/editor/CLS_EdPiece.h"
#include "pieceeditor/editor/DSP_Info.h"
#include "pieceeditor/editor/OPT_Editor.h"
#include "pieceeditor/view/KUKUC.h"
#include "common/IOKUS.h"
#include "common/tests/support/SvTestSupport.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The up/down attribute is what splits a flat point array into lines: false starts a new line,
// true continues the one before.
tagAPOINT P(float x, float y, bool down)
{
    ATR a;
    a.SetUpDown(down ? 1 : 0);
    return tagAPOINT(x, y, a);
}

// A square boundary 0..10000 that fixes the view's extent, and internal lines given as point
// lists (each a line of its own).
std::unique_ptr<CLS_IOKUS> Record(const char* name, const std::vector<std::vector<std::pair<float, float>>>& lines)
{
    // Five points for four corners, because the last repeats the first to close the square. The
    // internal lines follow in the same array.
    std::vector<tagAPOINT> pts = {P(0, 0, false), P(10000, 0, true), P(10000, 10000, true), P(0, 10000, true),
                                  P(0, 0, true)};
    for (const auto& l : lines)
        for (size_t i = 0; i < l.size(); ++i)
            pts.push_back(P(l[i].first, l[i].second, i != 0));
    std::unique_ptr<CLS_IOKUS> r(new CLS_IOKUS());
    r->SetName(name, "40", "W", "Style", "");
    // The 5 matches the five boundary points at the head of pts and has to change with them. With
    // one internal line of two points, pts.size() is 7.
    r->SetPoints(pts.data(), int(pts.size()), 5);
    // Both boxes are set by hand to the boundary's square, so an internal line reaching outside
    // 0..10000 would not widen them here.
    r->boundaryBox.SetF(0.0f, 10000.0f, 10000.0f, 0.0f);
    r->fullBox.SetF(0.0f, 10000.0f, 10000.0f, 0.0f);
    return r;
}

// The pre-decrement makes n = 1 stop at the first point and n = 5 take four steps. Past the last
// point it gives -1, a value that no point in these tests has as its x.
float NthPointX(const CLS_EdLine* l, int n)  // 1-based
{
    const CLS_EdPoint* p = l->FirstPoint();
    while (p && --n > 0)
        p = p->GetNext();
    return p ? p->point.x : -1.0f;
}

// The boundary is a line of the chain too, so a piece made with one internal line counts 2.
int CountLines(const CLS_EdPiece* p)
{
    int n = 0;
    for (CLS_EdLine* l = p->firstLine; l; l = l->GetNext())
        ++n;
    return n;
}

// The boundary is number 1, so the first internal line is LineNo(p, 2). A k beyond the chain gives
// null, which the caller has to rule out before using it.
CLS_EdLine* LineNo(const CLS_EdPiece* p, int k)  // 1-based in chain order
{
    CLS_EdLine* l = p->firstLine;
    while (l && --k > 0)
        l = l->GetNext();
    return l;
}

// Part 0 holds the cursor position and part 2 the prompt of the current mode. SB_GETTEXTA is not
// told the size of the buffer, so a part's text must stay below 256 characters.
std::string StatusPart(const WIN_EditPiece& f, int part)
{
    char text[256] = "";
    SendMessageA(f.statusBar, SB_GETTEXTA, WPARAM(part), reinterpret_cast<LPARAM>(text));
    return text;
}

// SetUp makes only the caller window; a test gets its frame from Open, once it has chosen its
// pieces. Commands go to the frame window and mouse messages to its view, both sent synchronously,
// so the state can be checked on the next line. A test that opens frames in a loop drops the old
// one at the end of a pass.
struct EditFrame : ::testing::Test {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    HWND caller = nullptr;
    std::unique_ptr<WIN_EditPiece> frame;

    static void SetUpTestSuite()
    {
        HINSTANCE inst = GetModuleHandleA(nullptr);
        // ICC_BAR_CLASSES brings in the status bar class, whose texts StatusPart reads.
        INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_BAR_CLASSES | ICC_WIN95_CLASSES};
        InitCommonControlsEx(&icc);
        RegisterEditFrameClass(inst);
        KUKUCRegisterClass(inst, KUKUCProfileYRPE);
        DSP_InfoRegisterClass(inst);
        WNDCLASSA wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = inst;
        wc.lpszClassName = "EditFrameCaller";
        RegisterClassA(&wc);
    }

    void SetUp() override
    {
        // This time applies to the whole system, not just to this process, so TearDown has to put
        // it back; passing 0 there selects the system's default.
        SetDoubleClickTime(40);
        caller = CreateWindowExA(0, "EditFrameCaller", "caller", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100,
                                 nullptr, nullptr, instance, nullptr);
    }
    void TearDown() override
    {
        // The frame goes before the caller window it was built with, and the global pointer is
        // cleared so that it does not outlive the frame.
        frame.reset();
        g_editFrame = nullptr;
        DestroyWindow(caller);
        svtest::PumpMessages(20);
        // Takes out a WM_QUIT that closing the frame may have left in the thread's queue; it would
        // end the first message loop of the next test.
        MSG m;
        PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
        SetDoubleClickTime(0);
    }

    // The frame at a fixed size with the pieces, fitted to the first one.
    void Open(const std::vector<std::unique_ptr<CLS_IOKUS>>& records)
    {
        // reset builds the new frame before it deletes the old one. Loops therefore call
        // frame.reset() themselves first, or two frames would exist for a moment.
        frame.reset(new WIN_EditPiece(caller, "", instance));
        ASSERT_TRUE(frame->IsCreated());
        g_editFrame = frame.get();
        for (const auto& r : records)
            frame->AddPiece(*r);
        frame->SetState(WIN_EditPiece::PointMenuRule, false);
        frame->Show(1);
        // The size is fixed before the fit, because the scale follows from it. Resizing afterwards
        // would put device points already taken from Dev on other world points.
        MoveWindow(frame->hwnd, 0, 0, 800, 600, TRUE);
        frame->FitToPiece(0);
        svtest::PumpMessages(50);
    }
    CLS_EdPiece* Piece() const { return frame->Current(); }

    // A device point is a whole pixel, so Dev followed by World does not give back exactly the
    // same coordinates. Tests that need an exact distance start from World of the pixel instead of
    // the point they asked for.
    POINT Dev(float x, float y) const
    {
        return POINT{frame->zoomView->WorldToDevX(int(std::lround(x))), frame->zoomView->WorldToDevY(int(std::lround(y)))};
    }
    tagFPOINT World(POINT d) const
    {
        tagFPOINT w = {};
        frame->zoomView->DevToWorldF(&w, d.x, d.y);
        return w;
    }
    void Command(int id) { SendMessageA(frame->hwnd, WM_COMMAND, WPARAM(id), 0); }
    void Mouse(UINT message, POINT d, WPARAM keys = 0)
    {
        // The message goes straight to the view's window procedure with client coordinates. The
        // real cursor stays where it is, and the buttons held are whatever keys says.
        SendMessageA(frame->view, message, keys, MAKELPARAM(d.x, d.y));
    }
    void Click(POINT d)
    {
        // Press and release share one pixel with no move between them, so this stays well within
        // the four-pixel limit for a click.
        Mouse(WM_LBUTTONDOWN, d, MK_LBUTTON);
        Mouse(WM_LBUTTONUP, d);
    }
    // A horizontal line through (x0..x1, y) added to the current piece after the view was
    // fitted, so the mapping stays as it is.
    CLS_EdLine* AddLine(float x0, float x1, float y, float xm = -1)
    {
        // Borrows the options of the piece's first line, so the piece must already have one.
        CLS_EdLine* line = new CLS_EdLine(Piece()->firstLine->GetLineOptions());
        line->AddPoint(P(x0, y, false));
        // A negative xm means halfway: AddLine(2000, 6000, 5000) has points at x 2000, 4000 and
        // 6000. The pick tests pass xm to put the middle point exactly over the cursor.
        line->AddPoint(P(xm >= 0 ? xm : (x0 + x1) / 2, y, true));
        line->AddPoint(P(x1, y, true));
        line->SetLineType(CLS_EdLine::INTERNAL);
        // The line is hung on the end of the chain by hand, so everything that adding it normally
        // implies is done here too: links both ways, the next line number, point numbers from 1
        // and the bounding rectangle. The returned pointer is for inspection; tests do not delete
        // it.
        CLS_EdLine* last = Piece()->firstLine;
        while (last->GetNext())
            last = last->GetNext();
        last->SetNext(line);
        line->SetPrev(last);
        line->SetNumber(last->GetNumber() + 1);
        line->RenumberPoints(1);
        line->UpdateRect();
        return line;
    }
};

// Built with push_back because the elements of an initializer list can only be copied, which
// unique_ptr does not allow.
std::vector<std::unique_ptr<CLS_IOKUS>> One(const char* name,
                                            const std::vector<std::vector<std::pair<float, float>>>& lines)
{
    std::vector<std::unique_ptr<CLS_IOKUS>> v;
    v.push_back(Record(name, lines));
    return v;
}

// The y at distance d (or the smallest float beyond it) above w.y, as the line measures it.
float YAtDistance(float wy, float d, bool atLeast)
{
    // The sum is rounded to a float, so y - wy can come out slightly below d. With atLeast, y
    // climbs one float at a time, steps of about 0.0005 near 5000, until the difference is no
    // longer short; 1e30f merely gives the direction.
    float y = wy + d;
    if (atLeast)
        while (y - wy < d)
            y = std::nextafter(y, 1e30f);
    return y;
}

// Split arms operation 500 without Find Item. After that, commands that would arm another
// operation, switch a look mode or edit must leave everything as it is until Escape.
TEST_F(EditFrame, ArmedOperationIgnoresTheCommandsThatWouldArmOrChangeModes)
{
    Open(One("A", {{{2000, 2000}, {3000, 2000}}}));
    Command(CMD_EP_SPLIT);
    ASSERT_EQ(500, frame->operation);
    EXPECT_EQ("Line to Split", StatusPart(*frame, 2));
    // Taken after arming, so a command that changes a flag or a state bit without touching the
    // operation is caught as well.
    const uint32_t flags = frame->viewFlags, state = frame->state;
    for (int id : {CMD_EP_LOOK_LINE, CMD_EP_LOOK_POINT, CMD_EP_SPLIT, CMD_EP_MERGE, CMD_EP_SPLINE, CMD_EP_SPLINE2,
                   CMD_EP_SPLINE_REDIST, CMD_EP_SMOOTH_BETWEEN, CMD_EP_SMOOTH_RESTORE, CMD_EP_OFFSET_RESTORE,
                   CMD_EP_REMOVE_LINES, CMD_EP_REMOVE_POINTS, CMD_EP_POINT_PROPERTIES, CMD_EP_LINE_PROPERTIES,
                   CMD_EP_OFFSET, CMD_EP_SET_FIRST_POINT, CMD_EP_LINE_MOVE}) {
        Command(id);
        EXPECT_EQ(500, frame->operation) << id;
        EXPECT_EQ(flags, frame->viewFlags) << id;
        EXPECT_EQ(state, frame->state) << id;
    }
    EXPECT_EQ(2, CountLines(Piece())) << "nothing removed";
    Command(CMD_EP_ESCAPE);
    EXPECT_EQ(0, frame->operation);
    // Escape has to clear the pick bits along with the operation, or the next click would still be
    // taken as a pick.
    EXPECT_EQ(0u, frame->state & (WIN_EditPiece::LinePick | WIN_EditPiece::PointPick));
    EXPECT_EQ("Ready", StatusPart(*frame, 2));
}

// In Find Item an editing command does not act on the selection but waits for a click on its
// target. The mode itself survives Escape, so one Find Item command serves the whole table.
TEST_F(EditFrame, FindItemMakesTheCommandsArmTheirOperation)
{
    Open(One("A", {{{2000, 2000}, {3000, 2000}}}));
    const struct {
        int command;
        int32_t operation;
        uint32_t pick;
        const char* status;
    } rows[] = {
        {CMD_EP_REMOVE_LINES, 100, WIN_EditPiece::LinePick, "View Line"},
        {CMD_EP_REMOVE_POINTS, 101, WIN_EditPiece::PointPick, "View Line"},
        {CMD_EP_OFFSET, 300, WIN_EditPiece::LinePick, "Line to Offset"},
        {CMD_EP_OFFSET_RESTORE, 301, WIN_EditPiece::LinePick, "View Line"},
        {CMD_EP_SPLINE, 400, WIN_EditPiece::LinePick, "Line to Smooth"},
        {CMD_EP_SPLINE2, 400, WIN_EditPiece::LinePick, "Line to Smooth"},
        {CMD_EP_SPLINE_REDIST, 400, WIN_EditPiece::LinePick, "Line to Smooth"},
        {CMD_EP_SMOOTH_RESTORE, 402, WIN_EditPiece::LinePick, "View Line"},
        {CMD_EP_LINE_PROPERTIES, 700, WIN_EditPiece::LinePick, "View Line"},
        {CMD_EP_POINT_PROPERTIES, 701, WIN_EditPiece::PointPick, "View Line"},
        {CMD_EP_SET_FIRST_POINT, 800, WIN_EditPiece::PointPick, "View Line"},
        // These arm whatever the mode.
        {CMD_EP_SMOOTH_BETWEEN, 401, WIN_EditPiece::PointPick, "Smooth 2Pt"},
        {CMD_EP_SPLIT, 500, WIN_EditPiece::PointPick, "Line to Split"},
        {CMD_EP_MERGE, 600, WIN_EditPiece::LinePick, "Line to Pool"},
    };
    Command(CMD_EP_FIND_ITEM);
    ASSERT_TRUE(frame->GetState(WIN_EditPiece::FindItem));
    for (const auto& r : rows) {
        // Works for every row because the Escape at the end of the pass has disarmed the previous
        // operation; an armed one would swallow this command.
        Command(r.command);
        EXPECT_EQ(r.operation, frame->operation) << r.command;
        EXPECT_TRUE(frame->GetState(r.pick)) << r.command;
        EXPECT_TRUE(frame->GetViewFlag(WIN_EditPiece::LookLine)) << r.command;
        // LookLine is on for both kinds of pick; LookPoint is added just for the rows that pick a
        // point.
        EXPECT_EQ(r.pick == WIN_EditPiece::PointPick, frame->GetViewFlag(WIN_EditPiece::LookPoint) != 0) << r.command;
        EXPECT_EQ(r.status, StatusPart(*frame, 2)) << r.command;
        // The editing menus are greyed while a look mode is on.
        EXPECT_TRUE(GetMenuState(frame->menu, 3, MF_BYPOSITION) & MF_GRAYED) << r.command;
        Command(CMD_EP_ESCAPE);
        EXPECT_EQ(0, frame->operation);
        EXPECT_FALSE(frame->GetViewFlag(WIN_EditPiece::LookLine | WIN_EditPiece::LookPoint));
    }
    // Position 3, counted from 0, is the Piece menu; it has to come back once no look mode is
    // left.
    EXPECT_FALSE(GetMenuState(frame->menu, 3, MF_BYPOSITION) & MF_GRAYED);
    Command(CMD_EP_SELECTED_ITEMS);
    EXPECT_FALSE(frame->GetState(WIN_EditPiece::FindItem));
    EXPECT_EQ(2, CountLines(Piece()));
}

// Both limits are strict: 49.9 picks a line and 50.0 does not, 119.9 picks a point and 120.0 does
// not. Each row removes what was picked, so the counts show whether the click hit.
TEST_F(EditFrame, LinesArePickedNearerThanFiftyAndPointsNearerThanOneHundredTwenty)
{
    const struct {
        const char* what;
        int command;  // armed in Find Item
        float distance;
        bool atLeast;
        bool picked;
    } rows[] = {
        {"line at 49.9", CMD_EP_REMOVE_LINES, 49.9f, false, true},
        {"line at 50.0", CMD_EP_REMOVE_LINES, 50.0f, true, false},
        {"point at 119.9", CMD_EP_REMOVE_POINTS, 119.9f, false, true},
        {"point at 120.0", CMD_EP_REMOVE_POINTS, 120.0f, true, false},
    };
    for (const auto& r : rows) {
        Open(One("A", {}));
        // The distance is built from World(d), the world point the frame itself computes for this
        // pixel. Measuring from 5000 would add the pixel's rounding, which is far coarser than the
        // 0.1 that separates the rows.
        const POINT d = Dev(5000, 5000);
        const tagFPOINT w = World(d);
        const float y = YAtDistance(w.y, r.distance, r.atLeast);
        // For the point rows the nearest point is the middle one, straight above the cursor.
        CLS_EdLine* line = AddLine(w.x - 2000, w.x + 2000, y, w.x);
        // The point rows measure to the points, the line rows to the segments. Both give the same
        // distance here, since the line is horizontal and its middle point lies straight over the
        // cursor; the ends are 2000 away and out of reach.
        const int bySegments = r.command == CMD_EP_REMOVE_LINES ? 1 : 0;
        // Checks the set-up with the line's own measure before clicking, so that a failure further
        // down speaks about the tolerance and not about the geometry. The 0.01 allows for a sum
        // that was rounded upwards.
        if (r.atLeast)
            ASSERT_GE(line->DistanceTo(w, bySegments), r.distance) << r.what;
        else
            ASSERT_LT(line->DistanceTo(w, bySegments), r.distance + 0.01f) << r.what;
        const int lines = CountLines(Piece()), points = line->CountPoints();
        Command(CMD_EP_FIND_ITEM);
        Command(r.command);
        Click(d);
        if (r.command == CMD_EP_REMOVE_LINES)
            EXPECT_EQ(r.picked ? lines - 1 : lines, CountLines(Piece())) << r.what;
        else
            EXPECT_EQ(r.picked ? points - 1 : points, line->CountPoints()) << r.what;
        // The line pointer dies with the frame; the next row starts from a fresh piece.
        frame.reset();
    }
}

TEST_F(EditFrame, AReleaseLessThanFourPixelsAsideInEitherDirectionIsAClick)
{
    const struct {
        const char* what;
        int dx, dy;
        bool selected;
    } rows[] = {
        {"3 aside, 40 lower: a click on the nearest line", 3, 40, true},
        {"40 aside, 3 lower: a click", 40, 3, true},
        {"4 x 4: a rectangle that holds no line", 4, 4, false},
    };
    for (const auto& r : rows) {
        Open(One("A", {}));
        CLS_EdLine* line = AddLine(3000, 4000, 3000);
        // The press is about 300 from the line, well beyond the 50 allowed for an armed pick.
        // Select Line takes the nearest line without that limit.
        const POINT d = Dev(3500, 3300);
        Command(CMD_EP_SELECT_LINE);
        EXPECT_TRUE(frame->GetState(WIN_EditPiece::Selecting));
        EXPECT_EQ("Select Line", StatusPart(*frame, 2));
        Mouse(WM_LBUTTONDOWN, d, MK_LBUTTON);
        const POINT e = {d.x + r.dx, d.y + r.dy};
        Mouse(WM_MOUSEMOVE, e, MK_LBUTTON);
        Mouse(WM_LBUTTONUP, e);
        EXPECT_EQ(r.selected, line->Selected() != 0) << r.what;
        // The mode lasts for one selection and ends on release, even when the rectangle caught
        // nothing.
        EXPECT_FALSE(frame->GetState(WIN_EditPiece::Selecting)) << r.what;
        frame.reset();
    }
}

TEST_F(EditFrame, ARectangleTogglesTheLinesInsideAndThePointsInside)
{
    Open(One("A", {}));
    CLS_EdLine* inside = AddLine(3000, 4000, 3000);
    CLS_EdLine* across = AddLine(2000, 6000, 5000);
    Command(CMD_EP_SELECT_LINE);
    // The rectangle covers x 2500 to 4500 and y 2500 to 3500, which holds all of the first line
    // and nothing of the second at y 5000.
    Mouse(WM_LBUTTONDOWN, Dev(2500, 3500), MK_LBUTTON);
    Mouse(WM_MOUSEMOVE, Dev(4500, 2500), MK_LBUTTON);
    Mouse(WM_LBUTTONUP, Dev(4500, 2500));
    EXPECT_TRUE(inside->Selected());
    EXPECT_FALSE(across->Selected());
    // Points: the rectangle takes the points of the long line between x 3500 and 6500.
    Command(CMD_EP_SELECT_POINT);
    EXPECT_EQ("Select Point", StatusPart(*frame, 2));
    // No move is sent this time: the release point alone has to give the second corner.
    Mouse(WM_LBUTTONDOWN, Dev(3500, 5500), MK_LBUTTON);
    Mouse(WM_LBUTTONUP, Dev(6500, 4500));
    // The points are at x 2000, 4000 and 6000. The rectangle runs from 3500 to 6500, so it takes
    // the last two and leaves the first.
    EXPECT_EQ(2, across->SelectedCount());
    EXPECT_FALSE(across->FirstPoint()->IsSelected());
    svtest::SaveScreenshot("editor_frame_selection");
}

TEST_F(EditFrame, DraggingMovesTheSelectionByTheWorldDistance)
{
    Open(One("A", {}));
    CLS_EdLine* line = AddLine(3000, 4000, 3000);
    line->Select(1);
    // The press is some 500 from the selected line: with a selection present and no mode armed, a
    // drag may start away from the line.
    const POINT a = Dev(3500, 3500), b = {a.x + 30, a.y - 20};
    // The expected shift is the difference of two converted pixels, so it includes the pixel
    // rounding and the view's own direction of y.
    const tagFPOINT wa = World(a), wb = World(b);
    Mouse(WM_LBUTTONDOWN, a, MK_LBUTTON);
    EXPECT_TRUE(frame->GetState(WIN_EditPiece::Moving));
    EXPECT_EQ("Move Sel. Items", StatusPart(*frame, 2));
    // A move without displacement comes first and must add nothing to the shift.
    Mouse(WM_MOUSEMOVE, a, MK_LBUTTON);
    Mouse(WM_MOUSEMOVE, b, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, b);
    EXPECT_FALSE(frame->GetState(WIN_EditPiece::Moving));
    EXPECT_NEAR(3000 + (wb.x - wa.x), line->FirstPoint()->point.x, 0.01);
    EXPECT_NEAR(3000 + (wb.y - wa.y), line->FirstPoint()->point.y, 0.01);
    EXPECT_EQ(0.0f, Piece()->firstLine->FirstPoint()->point.x) << "unselected lines stay";
}

// Each click gives the clicked line the next number from 1 and moves it there in the chain; the
// lines not yet clicked follow in their old order.
TEST_F(EditFrame, ReorderNumbersTheLinesInTheOrderClicked)
{
    Open(One("A", {}));
    CLS_EdLine* l2 = AddLine(2000, 3000, 2000);
    CLS_EdLine* l3 = AddLine(2000, 3000, 4000);
    CLS_EdLine* l4 = AddLine(2000, 3000, 6000);
    CLS_EdLine* l1 = Piece()->firstLine;
    // Switched on first so that the check below proves that entering Reorder switches it off.
    frame->SetViewFlag(WIN_EditPiece::ViewPoints, true);
    // Sent to the view and not, as Command does, to the frame, so this also covers the view's own
    // handling of commands.
    SendMessageA(frame->view, WM_COMMAND, CMD_EP_REORDER, 0);
    ASSERT_TRUE(frame->GetState(WIN_EditPiece::Reorder));
    EXPECT_FALSE(frame->GetViewFlag(WIN_EditPiece::ViewPoints));
    Click(Dev(2500, 6000));
    Click(Dev(2500, 2000));
    std::vector<CLS_EdLine*> order;
    for (CLS_EdLine* l = Piece()->firstLine; l; l = l->GetNext())
        order.push_back(l);
    // Clicking l4 and then l2 leaves l1 and l3 behind them, so l3 goes from number 3 to 4 without
    // being clicked.
    EXPECT_EQ((std::vector<CLS_EdLine*>{l4, l2, l1, l3}), order);
    EXPECT_EQ(1, l4->GetNumber());
    EXPECT_EQ(2, l2->GetNumber());
    EXPECT_EQ(4, l3->GetNumber());
    // The loop above followed only the forward links; the backward links are checked separately,
    // including the null at the head.
    EXPECT_EQ(l4, l2->GetPrev());
    EXPECT_EQ(nullptr, l4->GetPrev());
    Command(CMD_EP_ESCAPE);
    EXPECT_FALSE(frame->GetState(WIN_EditPiece::Reorder));
    (void)l3;
}

TEST_F(EditFrame, LineMoveSelectsTheClickedSegmentsPointsAndEnds)
{
    Open(One("A", {}));
    CLS_EdLine* line = AddLine(2000, 4000, 3000);
    Command(CMD_EP_LINE_MOVE);
    EXPECT_TRUE(frame->GetState(WIN_EditPiece::LineMove));
    EXPECT_TRUE(frame->GetViewFlag(WIN_EditPiece::LookMove));
    Mouse(WM_MOUSEMOVE, Dev(3500, 3010));
    svtest::SaveScreenshot("editor_frame_line_move");
    Click(Dev(3500, 3010));
    // The points are at x 2000, 3000 and 4000. A click at 3500 falls on the second segment, so the
    // points at 3000 and 4000 are selected and the first is not. The mode ends with that click.
    EXPECT_EQ(2, line->SelectedCount());
    EXPECT_FALSE(line->FirstPoint()->IsSelected());
    EXPECT_FALSE(frame->GetState(WIN_EditPiece::LineMove));
    EXPECT_FALSE(frame->GetViewFlag(WIN_EditPiece::LookMove));
}

TEST_F(EditFrame, RemovingLinesOfASharedNameRemovesTheSameNumbersInTheOthers)
{
    std::vector<std::unique_ptr<CLS_IOKUS>> v;
    for (const char* name : {"S", "S", "T", "S"})
        v.push_back(Record(name, {{{1000, 1000}, {2000, 1000}}, {{1000, 3000}, {2000, 3000}}}));
    Open(v);
    ASSERT_EQ(3, CountLines(frame->PieceAt(0)));
    LineNo(Piece(), 2)->Select(1);
    Command(CMD_EP_REMOVE_LINES);
    for (int i : {0, 1, 3}) {
        EXPECT_EQ(2, CountLines(frame->PieceAt(i))) << i;
        // The count would not tell which line went. The former third line, at y 3000, must now be
        // the second.
        EXPECT_FLOAT_EQ(3000.0f, LineNo(frame->PieceAt(i), 2)->FirstPoint()->point.y) << i;
    }
    EXPECT_EQ(3, CountLines(frame->PieceAt(2))) << "another name";
}

TEST_F(EditFrame, StatusBarShowsTheCursorInTheBaseUnit)
{
    Open(One("A", {}));
    const POINT d = Dev(2540, 5080);
    const tagFPOINT w = World(d);
    // The factor turns world units into the displayed unit. A world x of 2540 shows as 2540.00
    // with unit 5, 64.52 with unit 2 and 2.54 with unit 7.
    const struct {
        int32_t unit;
        double factor;
    } rows[] = {{5, 1.0}, {2, 25.40031 / 1000.0}, {7, 1.0 / 1000.0}};
    for (const auto& r : rows) {
        // Written straight into the options, so the next mouse move has to read the unit afresh.
        frame->options->baseUnit = r.unit;
        Mouse(WM_MOUSEMOVE, d);
        char want[64];
        // Narrowed to float before printing, so that the expected digits carry float rounding at
        // two decimals.
        snprintf(want, sizeof want, "%.2f x %.2f", double(float(w.x * r.factor)), double(float(w.y * r.factor)));
        EXPECT_EQ(want, StatusPart(*frame, 0)) << r.unit;
    }
}

// The context menu's entries, read from the menu window while it is open.
int g_menuItems = -1;
// Runs from the message loop of the open menu, since the test itself is stuck in the right-button
// message until the menu closes. If no menu window exists yet, it returns with the timer still
// running and tries again on the next tick.
void CALLBACK ReadPopup(HWND, UINT, UINT_PTR id, DWORD)
{
    // #32768 is the system's window class for menus.
    HWND menuWindow = FindWindowA("#32768", nullptr);
    if (!menuWindow)
        return;
    HMENU m = reinterpret_cast<HMENU>(SendMessageA(menuWindow, MN_GETHMENU, 0, 0));
    // GetMenuItemCount counts separators as well. A result of -2 means that a menu window was
    // found without a handle, while -1 means that no menu was ever read.
    g_menuItems = m ? GetMenuItemCount(m) : -2;
    KillTimer(nullptr, id);
    // Closes the menu, which lets the right-button message return to the test.
    EndMenu();
}

TEST_F(EditFrame, TheContextMenuLeavesOutTheSelectionEntriesInALookMode)
{
    Open(One("A", {}));
    const struct {
        int look;
        int items;
    } rows[] = {{0, 11}, {CMD_EP_LOOK_LINE, 1}, {CMD_EP_LOOK_POINT, 1}};
    for (const auto& r : rows) {
        if (r.look)
            Command(r.look);
        g_menuItems = -1;
        // Must be set before the button press, which does not return while the menu is open.
        SetTimer(nullptr, 0, 50, ReadPopup);
        const POINT d = Dev(5000, 5000);
        Mouse(WM_RBUTTONDOWN, d, MK_RBUTTON);
        EXPECT_EQ(r.items, g_menuItems) << r.look;
        if (r.look)
            Command(r.look);
    }
}

TEST_F(EditFrame, LookPointMarksTheNearestPointAndLookLineHighlights)
{
    Open(One("A", {}));
    CLS_EdLine* line = AddLine(2000, 4000, 3000);
    Command(CMD_EP_LOOK_LINE);
    EXPECT_EQ("View Line", StatusPart(*frame, 2));
    // A cursor 20 from the line highlights it; 500 away, the highlight has to go again.
    Mouse(WM_MOUSEMOVE, Dev(3000, 3020));
    EXPECT_TRUE(line->Highlighted());
    svtest::SaveScreenshot("editor_frame_look_line");
    Mouse(WM_MOUSEMOVE, Dev(3000, 3500));
    EXPECT_FALSE(line->Highlighted());
    Command(CMD_EP_LOOK_POINT);
    EXPECT_EQ("View Point", StatusPart(*frame, 2));
    Mouse(WM_MOUSEMOVE, Dev(3010, 3030));
    // The cursor at (3010, 3030) is nearest to the middle point of the line, at (3000, 3000).
    EXPECT_TRUE(line->NearestPoint(tagFPOINT{3000, 3000})->IsMarked());
    EXPECT_EQ(line, g_editMouse.markedLine);
    svtest::SaveScreenshot("editor_frame_look_point");
    // A press in a look mode starts no drag.
    Mouse(WM_LBUTTONDOWN, Dev(3010, 3030), MK_LBUTTON);
    EXPECT_FALSE(frame->GetState(WIN_EditPiece::Moving));
    Mouse(WM_LBUTTONUP, Dev(3010, 3030));
}

// Piece > Select/Unselect holds Unselect beside Select: chosen on the menu by the keyboard, it
// unselects every line and every point of the piece.
TEST_F(EditFrame, PieceMenuUnselectsEveryLineAndPoint)
{
    Open(One("A", {}));
    CLS_EdLine* line = AddLine(2000, 4000, 3000);
    // Positions count from 0: the fourth menu of the bar, its fourth entry, and the second entry
    // of that submenu.
    const std::vector<int> path = optest::MenuPath(frame->menu, CMD_EP_UNSELECT_ALL);
    ASSERT_EQ(std::vector<int>({3, 3, 1}), path) << "Piece > Select/Unselect > Unselect";
    char text[64] = "";
    GetMenuStringA(GetSubMenu(GetSubMenu(frame->menu, 3), 3), CMD_EP_UNSELECT_ALL, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ("&Unselect", text);
    // What there is to unselect: every line (Select on the same menu) and a point of a line.
    ASSERT_TRUE(optest::ChooseMenuCommand(frame->hwnd, CMD_EP_SELECT_ALL_LINES));
    ASSERT_TRUE(optest::WaitUntil([&] { return line->Selected() && Piece()->firstLine->Selected(); }));
    // Line selection and point selection are separate, so a point is selected on top of the
    // selected lines; otherwise Unselect could pass by clearing lines alone.
    Mouse(WM_LBUTTONDBLCLK, Dev(2010, 3010));
    ASSERT_TRUE(line->FirstPoint()->IsSelected());
    ASSERT_TRUE(optest::ChooseMenuCommand(frame->hwnd, CMD_EP_UNSELECT_ALL));
    EXPECT_TRUE(optest::WaitUntil([&] {
        for (CLS_EdLine* l = Piece()->firstLine; l; l = l->GetNext())
            if (l->Selected() || l->SelectedCount() > 0)
                return false;
        return true;
    }));
}

TEST_F(EditFrame, DoubleClickTogglesThePointUnderTheCursor)
{
    Open(One("A", {}));
    CLS_EdLine* line = AddLine(2000, 4000, 3000);
    // The double-click message is sent ready-made, so the double-click time plays no part. The
    // cursor is about 14 from the first point, well within reach of it.
    Mouse(WM_LBUTTONDBLCLK, Dev(2010, 3010));
    EXPECT_TRUE(line->FirstPoint()->IsSelected());
    Mouse(WM_LBUTTONDBLCLK, Dev(2010, 3010));
    EXPECT_FALSE(line->FirstPoint()->IsSelected());
}

TEST_F(EditFrame, SplitAndMergeByClicks)
{
    Open(One("A", {}));
    CLS_EdLine* line = AddLine(2000, 4000, 3000);
    Command(CMD_EP_SPLIT);
    Click(Dev(3000, 3010));
    EXPECT_EQ(3, CountLines(Piece()));
    EXPECT_EQ(0, frame->operation) << "the mode ends";
    // The split at x 3000 keeps the first half in the old line object and puts the rest directly
    // behind it in the chain.
    CLS_EdLine* tail = line->GetNext();
    ASSERT_NE(nullptr, tail);
    Command(CMD_EP_MERGE);
    EXPECT_EQ("Line to Pool", StatusPart(*frame, 2));
    // Merging takes two clicks, one on each half; the operation ends after the second, and the
    // joined line is number 2 again.
    Click(Dev(2500, 3010));
    Click(Dev(3700, 3010));
    EXPECT_EQ(2, CountLines(Piece()));
    EXPECT_EQ(0, frame->operation);
    EXPECT_EQ(2, LineNo(Piece(), 2)->GetNumber());
}

// The line clicks of every operation on a piece of a boundary and one internal line of nine
// points; the dialog operations answered as an operator would.
TEST_F(EditFrame, EachArmedOperationActsOnTheClickedLine)
{
    // One row runs on a fresh frame: before prepares the target line, answer deals with the dialog
    // if there is one, and check receives the target after the click. The check for removal
    // ignores that pointer, because the line is gone by then.
    struct Row {
        const char* what;
        int32_t operation;
        const char* dialog;                           // caption of the dialog answered, or null
        std::function<void(HWND)> answer;             // what the operator does in it
        std::function<void(CLS_EdLine*)> before;      // the line's state before the click
        int clicks;                                   // two for the two-point smoothing
        std::function<void(EditFrame&, CLS_EdLine*)> check;
    };
    const Row rows[] = {
        {"remove line", 100, nullptr, nullptr, nullptr, 1,
         [](EditFrame& t, CLS_EdLine*) { EXPECT_EQ(1, CountLines(t.Piece())); }},
        {"delete point", 101, nullptr, nullptr, nullptr, 1,
         [](EditFrame&, CLS_EdLine* l) { EXPECT_EQ(8, l->CountPoints()); }},
        {"offset by the dialog's millimetres", 300, "Offset size",
         [](HWND d) {
             // A world unit is about 0.0254 mm, so 2.54 mm is an offset of 100 units. The check
             // takes the absolute value and so accepts either side of the line.
             optest::TypeInto(GetDlgItem(d, 32000), "2.54");
             optest::ClickButton(d, IDOK);
         },
         nullptr, 1,
         [](EditFrame& t, CLS_EdLine* l) {
             ASSERT_EQ(3, CountLines(t.Piece())) << "a line beside it";
             EXPECT_NEAR(100.0f, std::fabs(l->GetNext()->FirstPoint()->point.y - 3000.0f), 0.5f);
         }},
        {"restore offset", 301, nullptr, nullptr, [](CLS_EdLine*) {}, 1,
         [](EditFrame&, CLS_EdLine* l) { EXPECT_EQ(nullptr, l->GetOffsetVersion()); }},
        {"smooth", 400, nullptr, nullptr, nullptr, 1,
         [](EditFrame&, CLS_EdLine* l) { EXPECT_NE(nullptr, l->GetSmoothed()); }},
        {"smooth between two points", 401, nullptr, nullptr, nullptr, 2,
         [](EditFrame&, CLS_EdLine* l) { EXPECT_NE(nullptr, l->GetSmoothed()); }},
        {"restore smoothing", 402, nullptr, nullptr, [](CLS_EdLine* l) { l->Smooth(); }, 1,
         [](EditFrame&, CLS_EdLine* l) { EXPECT_EQ(nullptr, l->GetSmoothed()); }},
        {"split", 500, nullptr, nullptr, nullptr, 1,
         [](EditFrame& t, CLS_EdLine*) { EXPECT_EQ(3, CountLines(t.Piece())); }},
        {"line properties", 700, "Line properties",
         [](HWND d) {
             // The list index counts from 0 and the pen from 1, so index 4 gives pen 5.
             // CB_SETCURSEL sends no change notification, so the dialog has to read the choice
             // when OK is pressed.
             SendDlgItemMessageA(d, 32000, CB_SETCURSEL, 4, 0);
             optest::ClickButton(d, IDOK);
         },
         nullptr, 1, [](EditFrame&, CLS_EdLine* l) { EXPECT_EQ(5, l->GetPen()); }},
        {"point properties", 701, "Point properties",
         [](HWND d) {
             optest::TypeInto(GetDlgItem(d, 32013), "1234.00");
             optest::ClickButton(d, IDOK);
         },
         nullptr, 1,
         [](EditFrame&, CLS_EdLine* l) { EXPECT_FLOAT_EQ(1234.0f, NthPointX(l, 5)); }},
        {"set first point", 800, nullptr, nullptr, nullptr, 1,
         [](EditFrame&, CLS_EdLine* l) { EXPECT_NE(2000.0f, l->FirstPoint()->point.x); }},
    };
    for (const Row& r : rows) {
        // x runs from 2000 to 6000 in steps of 500, which makes 4000 the fifth point.
        std::vector<std::pair<float, float>> nine;
        for (int i = 0; i < 9; ++i)
            nine.push_back({2000.0f + 500.0f * float(i), 3000.0f});
        Open(One("A", {nine}));
        CLS_EdLine* line = LineNo(Piece(), 2);
        ASSERT_NE(nullptr, line) << r.what;
        // The offset restore works on the boundary, which needs an offset to take back.
        if (r.operation == 301)
            Piece()->firstLine->Offset(20.0f);
        if (r.before)
            r.before(r.operation == 301 ? Piece()->firstLine : line);
        CLS_EdLine* target = r.operation == 301 ? Piece()->firstLine : line;
        // Armed directly, without going through a command or Find Item, so just the click handling
        // is tested.
        frame->SetOperation(r.operation);
        // The answerer must exist before the click, because a modal dialog keeps the click from
        // returning. It refers to answered and r, so it may not outlive this pass.
        std::unique_ptr<svtest::DialogAnswerer> answer;
        bool answered = false;
        if (r.dialog)
            answer.reset(new svtest::DialogAnswerer(r.dialog, [&](HWND d) {
                answered = true;
                r.answer(d);
            }));
        // The fifth point (4000, 3000); the boundary's bottom edge for the offset restore; the
        // two ends of the line for the two-point smoothing (a spline needs seven points).
        if (r.clicks == 2) {
            // The clicks need only be near the end points, not on the line: 3050 is 50 off the
            // line but well inside the 120 allowed for a point.
            Click(Dev(2000, 3000));
            Click(Dev(6000, 3050));
        } else {
            // (5000, 10) is 10 away from the boundary's bottom edge and far from the internal line
            // at y 3000.
            Click(r.operation == 301 ? Dev(5000, 10) : Dev(4000, 3000));
        }
        if (r.dialog) {
            EXPECT_TRUE(answered) << r.what;
        }
        r.check(*this, target);
        EXPECT_EQ(0, frame->operation) << r.what << ": the mode ends";
        frame.reset();
    }
}

// Puts a triangle piece "Pasted" on the clipboard as the order manager's piece information
// copies one.
static void PutAPieceOnTheClipboard(HWND owner, const char* source)
{
    ClipData clip(source, ClipData::WRITER_FLAG);
    ClipPieceHeader h;
    h.SetName1("Pasted");
    h.SetName2("41");
    const tagAPOINT pts[4] = {P(0, 0, false), P(500, 0, true), P(500, 500, true), P(0, 0, true)};
    // The counts go in before AddItem, since no other argument tells it how much room the points
    // need.
    h.firstCount = 4;
    h.secondCount = 0;
    h.extraSize = 0;
    h.kind = ClipItemHeader::KIND_PIECE;
    h.outlineCount = 4;
    uint8_t* space = nullptr;
    ASSERT_EQ(1, clip.AddItem(h, nullptr, &space, nullptr, nullptr));
    // AddItem hands back room inside the block; the points have to be in it before the block goes
    // to the clipboard.
    std::memcpy(space, pts, sizeof pts);
    ASSERT_EQ(1, clip.PutOnClipboard(owner));
}

TEST_F(EditFrame, PasteTakesAPieceFromTheOrderManagersBlock)
{
    Open(One("A", {}));
    PutAPieceOnTheClipboard(frame->hwnd, "Harbrek");
    Command(CMD_EP_PASTE);
    ASSERT_EQ(2, frame->GetPieceCount());
    EXPECT_STREQ("Pasted", frame->PieceAt(1)->GetName(0));
    // The piece list box has to grow along with the frame's own count.
    EXPECT_EQ(2, int(SendMessageA(frame->pieceList, LB_GETCOUNT, 0, 0)));
    // A block of another source is left alone.
    {
        ClipData clip("Elsewhere", ClipData::WRITER_FLAG);
        ClipPieceHeader h;
        const tagAPOINT pts[2] = {P(0, 0, false), P(500, 0, true)};
        h.firstCount = 2;
        h.kind = ClipItemHeader::KIND_PIECE;
        uint8_t* space = nullptr;
        ASSERT_EQ(1, clip.AddItem(h, nullptr, &space, nullptr, nullptr));
        std::memcpy(space, pts, sizeof pts);
        ASSERT_EQ(1, clip.PutOnClipboard(frame->hwnd));
    }
    Command(CMD_EP_PASTE);
    EXPECT_EQ(2, frame->GetPieceCount());
}

// Close with Save asks once about the edited pieces that lack the OK mark: Yes marks them (and
// only them), No leaves every mark as it was; with nothing edited there is no question.
TEST_F(EditFrame, SaveAndExitAsksOnceToMarkTheEditedPieces)
{
    struct Case {
        const char* what;
        std::vector<int> edit;  // pieces whose second boundary point moves
        int answer;             // IDYES, IDNO, or 0: no question expected
        std::vector<int> ok;    // the OK marks afterwards
    };
    const Case cases[] = {
        {"two edited, Yes", {0, 2}, IDYES, {1, 0, 1, 1}},
        {"two edited, No", {0, 2}, IDNO, {0, 0, 0, 1}},
        {"nothing edited", {}, 0, {0, 0, 0, 1}},
        {"only the marked one edited", {3}, 0, {0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::unique_ptr<CLS_IOKUS>> records;
        for (const char* name : {"A", "B", "C", "D"})
            records.push_back(Record(name, {{{2000, 3000}, {6000, 3000}}}));
        Open(records);
        // The fourth piece carries the OK mark from the start, so it must never be part of the
        // question, edited or not.
        frame->PieceAt(3)->SetOk(1);
        // Moves the second boundary point from x 10000 to 10100 directly in the data. No editing
        // command runs, so the edit has to be noticed from the geometry itself.
        for (int i : c.edit)
            frame->PieceAt(i)->firstLine->FirstPoint()->GetNext()->point.x += 100.0f;
        int asked = 0;
        std::string text;
        svtest::DialogAnswerer answer("Editor Message", [&](HWND d) {
            ++asked;
            // The lambda captures nothing, as a Windows callback requires, so the string travels
            // through the LPARAM. The bar keeps the texts of neighbouring controls apart.
            EnumChildWindows(
                d,
                [](HWND child, LPARAM all) {
                    *reinterpret_cast<std::string*>(all) += svtest::WindowText(child) + "|";
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&text));
            svtest::SaveScreenshot("editor_frame_mark_edited");
            // An unexpected question is answered No, so that the test goes on and fails on the
            // count below instead of hanging.
            svtest::ClickDialogButton(d, c.answer ? c.answer : IDNO);
        }, c.answer ? 10000 : 300);
        Command(CMD_EP_SAVE_EXIT);
        EXPECT_EQ(c.answer ? 1 : 0, asked);
        if (c.answer) {
            EXPECT_NE(std::string::npos, text.find("2 edited piece(s)")) << text;
        }
        // Checks all four marks: Yes has to leave the untouched second piece unmarked, and No must
        // not clear the mark of the fourth.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(c.ok[size_t(i)], frame->IsPieceOk(i)) << i;
        frame.reset();
        g_editFrame = nullptr;
    }
}

// Ctrl+V and Shift+Insert reach the paste through the frame's accelerators; the bare keys and
// other modifiers do not.
TEST_F(EditFrame, CtrlVAndShiftInsertPaste)
{
    Open(One("A", {}));
    HACCEL table = LoadAcceleratorsA(instance, MAKEINTRESOURCEA(IDA_EP_ACCEL));
    ASSERT_NE(nullptr, table);
    struct Key {
        UINT vk;
        UINT modifier;  // 0: none
        bool pastes;
    };
    const Key keys[] = {{'V', VK_CONTROL, true},   {VK_INSERT, VK_SHIFT, true}, {'V', 0, false},
                        {VK_INSERT, 0, false},     {'V', VK_SHIFT, false},      {VK_INSERT, VK_CONTROL, false}};
    // A running total: the first two keys raise it to 3, and the remaining four must leave it
    // there.
    int pieces = 1;
    for (const Key& k : keys) {
        SCOPED_TRACE(testing::Message() << k.vk << " with " << k.modifier);
        // Filled again for each key, so a key that pastes nothing cannot owe that to an empty
        // clipboard.
        PutAPieceOnTheClipboard(frame->hwnd, "YRPE");
        // The accelerator lookup takes Ctrl and Shift from the thread's key state and not from the
        // message. The high bit, 0x80, means that the key is held down.
        BYTE state[256] = {};
        if (k.modifier)
            state[k.modifier] = 0x80;
        SetKeyboardState(state);
        MSG msg{frame->view, WM_KEYDOWN, k.vk, 1, GetTickCount(), {}};
        EXPECT_EQ(k.pastes, frame->TranslateAccel(table, &msg) != 0);
        if (k.pastes)
            ++pieces;
        EXPECT_EQ(pieces, frame->GetPieceCount());
    }
    // Without this the last modifier would stay held for the tests that follow on this thread.
    BYTE clear[256] = {};
    SetKeyboardState(clear);
    svtest::SaveScreenshot("editor_frame_pasted_by_keys");
}

}  // namespace
