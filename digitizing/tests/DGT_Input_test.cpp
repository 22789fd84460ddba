// The mouse, the keys and the commands of a digitizing main window, driven by real messages on
// a window made from a session record as the entry makes it: points added by left releases,
// the numeric pad, the calibration drags and picks, starting and finishing objects, new lines,
// the palette, quitting the calibration and the return with save.
#include "digitizing/window/DGT_Commands.h"
#include "digitizing/window/DGT_Companions.h"
#include "digitizing/window/DGT_Frame.h"
#include "digitizing/window/DGT_InfoView.h"
#include "digitizing/window/DGT_Input.h"
#include "digitizing/model/DGT_Layout.h"
#include "digitizing/model/DGT_Line.h"
#include "digitizing/window/DGT_DialogsRes.h"
#include "digitizing/model/DGT_Options.h"
#include "digitizing/model/DGT_Session.h"
#include "digitizing/window/DGT_SessionTable.h"
#include "digitizing/model/DGT_Kus.h"
#include "digitizing/window/DGT_Tools.h"
#include "digitizing/model/DGT_View.h"
#include "common/SvHeap.h"
#include "common/WinProc.h"
#include "common/tests/support/SvTestSupport.h"
#include "digitizing/tests/PieceDefinition.h"
#include "digitizing/tests/StationWindows.h"
#include "digitizing/tests/ToolbarRecords.h"
#include "digitizing/tests/TestClasses.h"
#include "nesting/station/model/MirrCalib.h"
#include "runtime/win/DSP_Magnify.h"

#include <gtest/gtest.h>
#include <commctrl.h>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

HINSTANCE Module()
{
    return GetModuleHandleA(nullptr);
}

// These stand in for the station's session table. The functions installed in SetUp capture nothing
// and can reach the test's sessions only through these two globals.
std::vector<DGT_Session*> g_sides;
int32_t g_active = 0;

// An unknown key gives null, which is also what a search finds after TearDown has emptied the
// list.
DGT_Session* Find(int32_t key)
{
    for (DGT_Session* s : g_sides)
        if (s->key == key)
            return s;
    return nullptr;
}

// One side (key 1000), made as the entry makes it, with the real main, tool and info windows.
class Side : public testing::Test {
protected:
    // The order matters: the window classes and the session lookup come first, then the complete
    // session, and the window last. Creating the window already builds the tool window and
    // toolbars for the session, as the checks after it show.
    void SetUp() override
    {
        classes_ = dgttest::StationWindowClasses();
        sides_ = dgt::StationSides();
        dgt::StationSides() = dgt::Sides{Find, [] { return g_active; }, [](int32_t k) { g_active = k; },
                                         [] { return int32_t(g_sides.size()); },
                                         [](int32_t i) { return i >= 0 && size_t(i) < g_sides.size() ? g_sides[size_t(i)] : nullptr; }};
        s = SvHeapAllocArray<DGT_Session>(1);
        s->key = 1000;
        g_sides = {s};
        g_active = s->key;
        layout_ = new DGT_Layout(s->key, -1);
        s->layout = layout_;
        s->options = new dgt::Options;
        s->options->system.ShowMagnify = 0;
        s->mirror = new MirrCalib(Module());
        s->work = SvHeapAllocArray<DGT_WorkRecord>(1);
        s->tableWidth = 3000;
        s->tableLength = 2000;
        s->calibRow = s->calibColumn = -1;
        // A popup without a border has a client area as large as the window, so the tests can
        // count on 600 x 400 pixels for their mouse positions.
        main = CreateWindowExA(0, "DigitArrea", "Digit", WS_POPUP | WS_VISIBLE, 20, 20, 600, 400, nullptr, nullptr,
                               Module(), nullptr);
        ASSERT_NE(nullptr, main);
        ASSERT_NE(nullptr, s->toolWindow);
        ASSERT_NE(nullptr, s->toolsToolbar);
        svtest::PumpMessages(30);
        view = DGT_SessionView(s);
        ASSERT_NE(nullptr, view);
    }
    // The window goes first, while the session and the lookup its messages may need are still in
    // place. Then the session's own contents are freed, then what SetUp attached to it, then the
    // record, and the layout last.
    void TearDown() override
    {
        if (main && IsWindow(main))
            DestroyWindow(main);
        svtest::PumpMessages(20);
        MSG m;
        // A WM_QUIT left in the thread's queue would end the first message loop of a later test,
        // so it is taken out here.
        while (PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        FreeDgtSession(s);
        delete s->options;
        delete s->mirror;
        s->work->FreeObjects();
        SvHeapFree(s->work);
        SvHeapFree(s);
        delete layout_;
        g_sides.clear();
        g_active = 0;
        dgt::StationSides() = sides_;
        classes_.reset();
    }
    // An object open as the definition dialog leaves it.
    void Open(bool piece)
    {
        // Sets the line set by hand, without the dialog: mode 0 is a piece, 1 a material. The
        // matching line-type buttons must be inserted too, because the material keys also change
        // the checked button.
        s->lines->materialMode = piece ? 0 : 1;
        s->lines->active = 1;
        s->lines->currentLine = 0;
        if (piece)
            InsertPieceLineButtons(s->toolsToolbar, s->menuToolbar, s->toolWindow);
        else
            InsertMaterialLineButtons(s->toolsToolbar, s->menuToolbar, s->toolWindow);
    }
    // Looked up afresh on each call, because a new line changes which slot is current. A reference
    // kept across such a command would still mean the old line.
    DGT_Line& Line() { return *s->lines->Current(); }
    // A 5 x 4 grid over the table, allocated: the window is in a calibration mode.
    void Calibrate()
    {
        // The row count comes before the column count: 4 rows and 5 columns over 3000 x 2000.
        ASSERT_EQ(1, s->mirror->Define("test", "", 3000.0f, 2000.0f, 4, 5));
        ASSERT_EQ(1, s->mirror->AllocGrid(1));
    }
    // SendMessage returns only after the window has handled the command, dialogs included, so the
    // result can be checked on the next line.
    void Command(UINT id) { SendMessageA(main, WM_COMMAND, MAKEWPARAM(id, 0), 0); }

    DGT_Session* s = nullptr;
    HWND main = nullptr;
    DGT_View* view = nullptr;

private:
    std::unique_ptr<dgttest::StationClassSwap> classes_;
    dgt::Sides sides_{};
    DGT_Layout* layout_ = nullptr;
};

TEST_F(Side, LeftReleasesAddTheTablePointsOfTheOpenObject)
{
    // No object open: nothing.
    svtest::SendMouseClick(main, 100, 80);
    // The line set exists from the start, but clicks add points only once an object is open.
    EXPECT_EQ(0, Line().count);

    Open(true);
    SetDigPointAttributes(&s->pointAttr, 1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const struct {
        int x, y;
        UINT key;  // chosen before the click, 0 none
    } clicks[] = {{100, 80, 0}, {300, 200, VK_NUMPAD0}, {450, 90, 0}, {470, 150, VK_NUMPAD6}, {480, 220, 0}};
    // The key is sent before its click, since the kind applies to the next point. The click after
    // a notch or drill has no key, which shows that the kind is used up by one point while the
    // turn attribute stays.
    for (const auto& c : clicks) {
        if (c.key)
            svtest::SendKey(main, c.key);
        svtest::SendMouseClick(main, c.x, c.y);
    }
    ASSERT_EQ(5, Line().count);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const ATR& a = Line().attributes[i];
        // The points are stored in table units. The expected value goes through the view's own
        // conversion, so the test holds whatever scale the window ends up with.
        EXPECT_EQ(float(view->DevToWorldX(clicks[i].x)), Line().points[i].x);
        EXPECT_EQ(float(view->DevToWorldY(clicks[i].y)), Line().points[i].y);
        EXPECT_TRUE(a.IsTurn()) << "the piece's points carry the point attribute";
        // A notch or a drill marks only the point it was chosen for.
        EXPECT_EQ(clicks[i].key == VK_NUMPAD0, a.IsNotch() != 0);
        EXPECT_EQ(clicks[i].key == VK_NUMPAD6, a.IsDrill() != 0);
    }
    EXPECT_FALSE(s->pointAttr.IsNotch() || s->pointAttr.IsDrill()) << "the next piece starts plain";
    // The other side is active: this one ignores the mouse.
    g_active = 1001;
    svtest::SendMouseClick(main, 200, 200);
    EXPECT_EQ(5, Line().count);
    g_active = s->key;
    svtest::SaveScreenshot("dgt_input_three_points");
}

TEST_F(Side, TheNumericPadSetsPointKindsOfAPieceAndLineTypesOfAMaterial)
{
    Open(true);
    struct PieceKey {
        UINT vk;
        bool (*is)(const ATR&);
    };
    // With Num Lock off the pad sends other codes, Home for 7 and Clear for 5. Home must choose
    // the same kind as the 7, while Clear is paired with the turn kind of the 8.
    const PieceKey pieceKeys[] = {
        {VK_NUMPAD7, [](const ATR& a) { return a.IsSm() != 0; }},     {VK_HOME, [](const ATR& a) { return a.IsSm() != 0; }},
        {VK_NUMPAD8, [](const ATR& a) { return a.IsTurn() != 0; }},   {VK_CLEAR, [](const ATR& a) { return a.IsTurn() != 0; }},
        {VK_NUMPAD9, [](const ATR& a) { return a.IsSt() != 0; }},     {VK_NUMPAD6, [](const ATR& a) { return a.IsDrill() != 0; }},
        {VK_NUMPAD0, [](const ATR& a) { return a.IsNotch() != 0; }},  {VK_NUMPAD1, [](const ATR& a) { return a.IsArc() != 0; }},
        {VK_NUMPAD3, [](const ATR& a) { return a.IsAxis() != 0; }},   {VK_NUMPAD2, [](const ATR& a) { return a.IsAnnotation() != 0; }},
    };
    for (const PieceKey& k : pieceKeys) {
        SCOPED_TRACE(k.vk);
        // Cleared before each key, so a kind left over from the previous one cannot make the check
        // pass.
        s->pointAttr.ClearAtr();
        svtest::SendKey(main, k.vk);
        EXPECT_TRUE(k.is(s->pointAttr));
    }
    // Left starts a new line, Delete takes the last point back.
    svtest::SendMouseClick(main, 100, 100);
    svtest::SendMouseClick(main, 200, 100);
    svtest::SendMouseClick(main, 200, 200);
    svtest::SendKey(main, VK_DELETE);
    EXPECT_EQ(2, Line().count);
    // The line holds two points after the Delete, enough to be kept, so the 4 moves on to slot 1.
    // A line of a single point would be emptied and its slot used again.
    svtest::SendKey(main, VK_NUMPAD4);
    EXPECT_EQ(1, s->lines->currentLine);
}

TEST_F(Side, MaterialKeysSetTheLineTypeAndTheCheckedButton)
{
    // The second half of the list is what the same pad keys send with Num Lock off: Up for 8, Page
    // Up for 9 and Home for 7.
    Open(false);
    const struct {
        UINT vk;
        int type;
    } keys[] = {{VK_NUMPAD8, dgt::MAT_BAD}, {VK_NUMPAD9, dgt::MAT_THIN}, {VK_NUMPAD7, dgt::MAT_BOUNDARY},
                {VK_UP, dgt::MAT_BAD}, {VK_PRIOR, dgt::MAT_THIN}, {VK_HOME, dgt::MAT_BOUNDARY}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.vk);
        svtest::SendKey(main, k.vk);
        EXPECT_EQ(k.type, Line().GetKind());
        // The type is held in two places, the current line and the checked toolbar button, and a
        // key has to change both.
        EXPECT_EQ(k.type, GetMaterialLineType(s->toolsToolbar));
    }
    // Point kinds are a piece's: a material's attribute stays.
    s->pointAttr.ClearAtr();
    svtest::SendKey(main, VK_NUMPAD6);
    EXPECT_FALSE(s->pointAttr.IsDrill());
}

TEST(DgtCalibInput, NearestNodeAndTheNodesADragMoves)
{
    MirrCalib c(GetModuleHandleA(nullptr));
    int32_t row = -7, column = -7;
    EXPECT_EQ(0, dgt::NearestNode(c, 0, 0, &row, &column)) << "no grid";
    ASSERT_EQ(1, c.Define("g", "", 400.0f, 300.0f, 4, 5));  // nodes every 100 in both directions
    ASSERT_EQ(1, c.AllocGrid(1));
    // Points outside the grid go to the nearest edge node: (-500, 1000) gives row 3, column 0.
    // Halfway between two nodes the lower index wins, so x = 150 gives column 1 and y = 50 gives
    // row 0.
    const struct {
        float x, y;
        int32_t row, column;
    } picks[] = {{0, 0, 0, 0}, {401, 299, 3, 4}, {149, 51, 1, 1}, {150, 50, 0, 1}, {-500, 1000, 3, 0}};
    for (const auto& p : picks) {
        SCOPED_TRACE(testing::Message() << p.x << ", " << p.y);
        ASSERT_EQ(1, dgt::NearestNode(c, p.x, p.y, &row, &column));
        EXPECT_EQ(p.row, row);
        EXPECT_EQ(p.column, column);
    }
    struct Move {
        const char* name;
        int32_t selRow, selColumn;
        int moved;
    };
    // A selected row moves its 5 nodes and a selected column its 4. With both, the shared node
    // counts once, 5 + 4 - 1 = 8, and the offset check below shows that it is not shifted twice.
    for (const Move& m : {Move{"the current node", -1, -1, 1}, Move{"its row", 2, -1, 5}, Move{"its column", -1, 3, 4},
                          Move{"row and column", 2, 3, 8}}) {
        SCOPED_TRACE(m.name);
        MirrCalib g(GetModuleHandleA(nullptr));
        ASSERT_EQ(1, g.Define("g", "", 400.0f, 300.0f, 4, 5));
        ASSERT_EQ(1, g.AllocGrid(1));
        dgt::MoveNodes(g, 2, 3, m.selRow, m.selColumn, 10.0f, -5.0f);
        int moved = 0;
        for (int32_t i = 0; i < 4; ++i)
            for (int32_t j = 0; j < 5; ++j) {
                const tagFPOINT a = g.GetMeasured(i, j), n = g.GetNominal(i, j);
                // A fresh grid has its measured nodes on the nominal ones, so each difference here
                // comes from the move.
                if (a.x != n.x || a.y != n.y) {
                    ++moved;
                    EXPECT_FLOAT_EQ(n.x + 10.0f, a.x);
                    EXPECT_FLOAT_EQ(n.y - 5.0f, a.y);
                }
            }
        EXPECT_EQ(m.moved, moved);
    }
}

TEST(DgtCalibInput, NestScaleDragTakesItsDeltaOnTheFirstMove)
{
    struct Step {
        int32_t x, y;
        float scaleX, scaleY;
    };
    struct Case {
        const char* name;
        uint16_t flags;
        std::vector<Step> steps;
    };
    const uint16_t nest = dgt::CAL_NEST_SCALE;
    // Scaling counts from the first move, not from the press at (200, 100). In the first case that
    // is x = 201, so 251 gives 50 pixels or +0.5, and 301 gives +1.0. In y a move down lowers the
    // scale: 101 to 151 gives 0.5.
    const Case cases[] = {
        {"scale X: the first move changes nothing, +100 px is +1.0", uint16_t(nest | dgt::CAL_SCALE_X),
         {{201, 100, 1.0f, 1.0f}, {251, 100, 1.5f, 1.0f}, {301, 100, 2.0f, 1.0f}}},
        {"scale Y: down lowers y, x stays", uint16_t(nest | dgt::CAL_SCALE_Y),
         {{210, 101, 1.0f, 1.0f}, {260, 151, 1.0f, 0.5f}}},
        {"both", uint16_t(nest | dgt::CAL_SCALE_X | dgt::CAL_SCALE_Y), {{200, 100, 1.0f, 1.0f}, {100, 0, 0.0f, 2.0f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DGT_Session s{};
        s.calibFlags = c.flags;
        s.calibScaleX = s.calibScaleY = 1.0f;
        dgt::CalibDrag d;
        d.pressX = d.lastX = 200;
        d.pressY = d.lastY = 100;
        for (const Step& st : c.steps) {
            // The units per pixel passed here have no part in scaling: 50 pixels change the scale
            // by 0.5 whatever they are.
            dgt::CalibDragMove(s, d, st.x, st.y, 2.0f, -2.0f);
            EXPECT_FLOAT_EQ(st.scaleX, s.calibScaleX);
            EXPECT_FLOAT_EQ(st.scaleY, s.calibScaleY);
        }
        EXPECT_EQ(200, d.pressX) << "the press point stays while scaling";
        EXPECT_TRUE(s.calibFlags & dgt::CAL_MODIFIED);
    }
    // Neither scale: the offset follows the mouse, units per pixel.
    DGT_Session s{};
    s.calibFlags = nest;
    dgt::CalibDrag d;
    d.pressX = d.lastX = 200;
    d.pressY = d.lastY = 100;
    dgt::CalibDragMove(s, d, 210, 95, 2.0f, -3.0f);
    // The offset adds up over the moves: (10 + 5) x 2.0 = 30 in x and -5 x -3.0 = 15 in y. The
    // press point follows the mouse, so each move adds only its own distance.
    dgt::CalibDragMove(s, d, 215, 95, 2.0f, -3.0f);
    EXPECT_FLOAT_EQ(30.0f, s.calibOffsetX);
    EXPECT_FLOAT_EQ(15.0f, s.calibOffsetY);
    EXPECT_EQ(215, d.pressX);
}

TEST_F(Side, MirrorDragMovesTheCurrentNodeAndARightReleasePicksTheNearest)
{
    Calibrate();
    // The right release picks the node nearest to the table point under the mouse.
    const tagFPOINT target = s->mirror->GetMeasured(2, 3);
    const int px = int(view->WorldToDevX(target.x)), py = int(view->WorldToDevY(target.y));
    // The click is two pixels off the node on purpose, as a pick takes the nearest node and need
    // not hit it exactly.
    svtest::SendMouseClick(main, px + 2, py - 2, true);
    EXPECT_EQ(2, s->calibNodeRow);
    EXPECT_EQ(3, s->calibNodeColumn);

    // The table units a pixel spans, measured over the whole view: a drag moves the node by
    // the pixels times that, not by whole units per pixel.
    const double ux = (double(view->DevToWorldXF(601)) - view->DevToWorldXF(1)) / 600.0;
    const double uy = (double(view->DevToWorldYF(401)) - view->DevToWorldYF(1)) / 400.0;
    // A precondition of the test: with a whole number of units per pixel, a drag that rounded the
    // scale would pass unnoticed.
    ASSERT_GT(std::fabs(ux - std::trunc(ux)), 0.01) << "the view must not span whole units per pixel";
    // The press is not aimed at the node, since only the distance travelled counts. From (300,
    // 200) to (330, 176) that is +30 and -24 pixels, whatever the stop in between.
    SendMessageA(main, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(300, 200));
    svtest::SendMouseMove(main, 310, 204, MK_LBUTTON);
    svtest::SendMouseMove(main, 330, 176, MK_LBUTTON);
    SendMessageA(main, WM_LBUTTONUP, 0, MAKELPARAM(330, 176));
    const tagFPOINT moved = s->mirror->GetMeasured(2, 3), other = s->mirror->GetMeasured(2, 2);
    EXPECT_NEAR(target.x + 30 * ux, moved.x, 0.05);
    EXPECT_NEAR(target.y - 24 * uy, moved.y, 0.05);
    EXPECT_EQ(s->mirror->GetNominal(2, 2).x, other.x) << "only the current node";
    EXPECT_TRUE(s->calibFlags & dgt::CAL_MODIFIED);
    EXPECT_EQ(0, s->dragState);
    // After the release the mouse drags nothing.
    svtest::SendMouseMove(main, 400, 300, 0);
    EXPECT_FLOAT_EQ(moved.x, s->mirror->GetMeasured(2, 3).x);
}

TEST_F(Side, FThenSPicksTheNodeUnderTheCursorInsteadOfSaving)
{
    Calibrate();
    // The flag is set beforehand so the test can see whether S saved: a save clears it, a pick
    // leaves it.
    s->calibFlags = uint16_t(s->calibFlags | dgt::CAL_MODIFIED);
    const tagFPOINT target = s->mirror->GetMeasured(1, 4);
    POINT p{int(view->WorldToDevX(target.x)), int(view->WorldToDevY(target.y))};
    ClientToScreen(main, &p);
    // A key message carries no mouse position, so the pick has to ask for the real cursor, which
    // must be put on the node in screen coordinates.
    SetCursorPos(p.x, p.y);
    svtest::SendKey(main, 'F');
    EXPECT_TRUE(s->calibFlags & dgt::CAL_KEY_PREFIX);
    svtest::SendKey(main, 'S');
    EXPECT_EQ(1, s->calibNodeRow);
    EXPECT_EQ(4, s->calibNodeColumn);
    // The prefix is good for one key only. Without that, the next S would pick a node again
    // instead of saving.
    EXPECT_FALSE(s->calibFlags & dgt::CAL_KEY_PREFIX);
    EXPECT_TRUE(s->calibFlags & dgt::CAL_MODIFIED) << "not saved";
    // S alone saves: the modified flag goes.
    svtest::SendKey(main, 'S');
    EXPECT_FALSE(s->calibFlags & dgt::CAL_MODIFIED);
    // Cursor keys move the cursor; M switches the keyboard drag.
    svtest::SendKey(main, VK_NEXT);
    POINT q;
    GetCursorPos(&q);
    // The distance is taken from the place where the cursor was set above, so neither the pick nor
    // the save may have moved it.
    EXPECT_EQ(p.y + 5, q.y);
    svtest::SendKey(main, 'M');
    EXPECT_EQ(1, s->dragState);
    svtest::SendKey(main, 'M');
    EXPECT_EQ(0, s->dragState);
}

std::vector<dgttest::ToolbarRecord> Bar(HWND bar)
{
    return dgttest::ToolbarRecords(bar);
}

TEST_F(Side, StartingAndFinishingAPiece)
{
    const std::vector<dgttest::ToolbarRecord> before = Bar(s->toolsToolbar);
    {
        // The answerer is set up before the command because the command does not return while the
        // definition dialog is open.
        svtest::DialogAnswerer cancel("Piece definition", [](HWND d) { svtest::ClickDialogButton(d, IDCANCEL); });
        Command(dgt::CMD_NEW_PIECE);
        EXPECT_TRUE(cancel.Answered());
    }
    EXPECT_FALSE(s->lines->active) << "a cancelled definition opens nothing";
    EXPECT_EQ(0, s->modal);
    // The refresh may set states, but no button came or went.
    EXPECT_EQ(before.size(), Bar(s->toolsToolbar).size());

    {
        svtest::DialogAnswerer accept("Piece definition", [](HWND d) { dgttest::FillPieceDefinition(d); });
        Command(dgt::CMD_NEW_PIECE);
        ASSERT_TRUE(accept.Answered());
    }
    ASSERT_TRUE(s->lines->active);
    EXPECT_STREQ("Vamp", s->objectName);
    // Opening a piece adds its set of seven line-type buttons; the count before is kept for
    // comparison when the piece is finished.
    EXPECT_EQ(before.size() + 7, Bar(s->toolsToolbar).size());
    EXPECT_NE(0, SendMessageA(s->toolsToolbar, TB_ISBUTTONCHECKED, dgt::CMD_NEW_PIECE, 0)) << "the open piece";

    // A boundary of four points, then one stray point on a second line.
    for (auto xy : {std::make_pair(100, 100), std::make_pair(300, 100), std::make_pair(300, 300),
                    std::make_pair(100, 300)})
        svtest::SendMouseClick(main, xy.first, xy.second);
    Command(dgt::CMD_CLOSE_LINE);
    // Closing the line adds the first point again at the end, so four clicks make five points.
    EXPECT_EQ(5, Line().count);
    Command(dgt::CMD_PIECE_NEW_LINE);
    svtest::SendMouseClick(main, 200, 200);
    // A new line on a line of one point empties it and stays in the slot.
    Command(dgt::CMD_PIECE_NEW_LINE);
    EXPECT_EQ(1, s->lines->currentLine);
    EXPECT_EQ(0, Line().count);
    svtest::SendMouseClick(main, 200, 200);
    // Finishing drops the last line of one point and keeps the boundary.
    Command(dgt::CMD_NEW_PIECE);
    // The same command starts a piece and, while one is open, finishes it. The finished object has
    // the five points of the boundary and nothing of the stray one.
    EXPECT_FALSE(s->lines->active);
    ASSERT_EQ(1, s->layout->objectCount);
    EXPECT_EQ(5, s->layout->objects[0]->pointCount);
    EXPECT_EQ(before, Bar(s->toolsToolbar)) << "the line-type set is gone again";
}

TEST_F(Side, TheFiftyFirstLineBeepsAndTheLastSlotStays)
{
    Open(true);
    // Each round fills a line with two points, so NewLine has no reason to reuse the slot. The
    // last round asks for a line beyond MaxLines and must be refused.
    for (int k = 0; k < DGT_LineSet::MaxLines; ++k) {
        Line().AddPoint(float(k), 0.0f);
        Line().AddPoint(float(k), 10.0f);
        dgt::NewLine(main, *s);
    }
    EXPECT_EQ(DGT_LineSet::MaxLines - 1, s->lines->currentLine);
    ASSERT_NE(nullptr, s->lines->Current());
    EXPECT_EQ(2, Line().count) << "the last line is kept as it is";
    // Points still go to the last slot.
    svtest::SendMouseClick(main, 100, 100);
    EXPECT_EQ(3, Line().count);
}

TEST_F(Side, PaletteGoesRoundWithoutLeakingBrushes)
{
    s->options->ActualColor = 0;
    int seen[4] = {};
    for (int k = 0; k < 4; ++k) {
        Command(dgt::CMD_PALETTE);
        seen[k] = s->options->ActualColor;
    }
    EXPECT_EQ(1, seen[0]);
    EXPECT_EQ(2, seen[1]);
    EXPECT_EQ(3, seen[2]);
    EXPECT_EQ(0, seen[3]);
    EXPECT_EQ(s->options->colorTemplate[0][dgt::Color::Background], s->options->color[dgt::Color::Background]);
    // The baseline is taken after one full round, so objects created at first use are already
    // counted. A leak of even one brush per switch would add 100, far beyond the margin of 2.
    const DWORD gdi = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    for (int k = 0; k < 100; ++k)
        Command(dgt::CMD_PALETTE);
    EXPECT_LE(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), gdi + 2);
    // Indexes outside the four palettes, below or above, start again at 0.
    EXPECT_EQ(dgt::NextPalette(-3), 0);
    EXPECT_EQ(dgt::NextPalette(9), 0);
}

TEST_F(Side, QuitCalibrationAsksOnlyWhenModified)
{
    struct Case {
        bool modified;
        int button;  // 0: no question expected
    };
    for (const Case& c : {Case{false, 0}, Case{true, IDYES}, Case{true, IDNO}}) {
        SCOPED_TRACE(testing::Message() << c.modified << " " << c.button);
        Calibrate();
        s->calibFlags = uint16_t(c.modified ? dgt::CAL_MODIFIED : 0);
        int asked = 0;
        svtest::DialogAnswerer box(nullptr, [&](HWND d) {
            ++asked;
            // In the unmodified case no box should appear, but if one does it is answered with No,
            // so the test fails on the count instead of hanging.
            svtest::ClickDialogButton(d, c.button ? c.button : IDNO);
        });
        Command(dgt::CMD_CALIB_QUIT);
        EXPECT_EQ(c.button ? 1 : 0, asked);
        // Yes and No both leave the calibration; the answer does not keep the grid open.
        EXPECT_FALSE(s->mirror->IsGridAllocated());
        // The grid is dropped and the object replaced so that Calibrate can define it afresh for
        // the next case.
        s->mirror->AllocGrid(0);
        *s->mirror = MirrCalib(Module());
    }
}

TEST_F(Side, ReturnWithSaveSetsTheExitCommandAndClosesTheSide)
{
    Command(dgt::CMD_SAVE_RETURN);
    EXPECT_EQ(400, s->exitCommand);
    EXPECT_FALSE(IsWindow(main));
    // The window is already gone, and its handle value could be given to another window, so
    // TearDown must not use it.
    main = nullptr;
}

TEST_F(Side, ReturnWithSaveSetsThePartnersExitCommandToo)
{
    DGT_Session* p = SvHeapAllocArray<DGT_Session>(1);
    p->key = 1001;
    p->partnerKey = s->key;
    s->partnerKey = p->key;
    s->secondScreen = 1;  // each side hosts its own menu: only this side's window goes
    g_sides.push_back(p);
    Command(dgt::CMD_SAVE_RETURN);
    EXPECT_EQ(400, s->exitCommand);
    EXPECT_EQ(400, p->exitCommand);
    EXPECT_FALSE(IsWindow(main));
    main = nullptr;
    // The partner leaves the list and the partner key is cleared before its record is freed.
    // Otherwise TearDown could reach freed memory through the lookup.
    g_sides.pop_back();
    s->partnerKey = 0;
    SvHeapFree(p);
}

TEST_F(Side, TheMagnifierFollowsMovesOfTenPixelsOverItsZoom)
{
    ASSERT_NE(nullptr, s->magnifier);
    // With zoom 4 the threshold is 10 / 4 in whole numbers, that is 2: a move of 1 pixel is
    // ignored and one of 2 is followed.
    s->magnifier->Zoom(4);
    ASSERT_EQ(4, s->magnifier->GetZoom());
    svtest::SendMouseMove(main, 100, 100);
    ASSERT_EQ(100, s->lastMagnifierX);
    svtest::SendMouseMove(main, 101, 101);
    EXPECT_EQ(100, s->lastMagnifierX) << "1 pixel is below 10 / 4";
    svtest::SendMouseMove(main, 102, 100);
    EXPECT_EQ(102, s->lastMagnifierX);
    // Not while the left button is held.
    svtest::SendMouseMove(main, 150, 100, MK_LBUTTON);
    // The move of 48 pixels is far over the threshold, so only the held button can have stopped
    // it.
    EXPECT_EQ(102, s->lastMagnifierX);
}

TEST_F(Side, CommandsAreDroppedWhileADialogOfTheStationIsOpen)
{
    s->modal = 1;
    const int before = s->options->ActualColor;
    Command(dgt::CMD_PALETTE);
    EXPECT_EQ(before, s->options->ActualColor);
    // Reset so that TearDown closes the window as one without an open dialog.
    s->modal = 0;
}

}  // namespace
