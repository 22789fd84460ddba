// The mouse on a real nest frame window under the display: click and bump placements, refusals
// and the overlap questions, lifting and copying by the right button, the rubber band, the
// rotation drag and the hit test.
#include "nesting/station/model/HN_CursorKus.h"
#include "nesting/station/model/HN_HandState.h"
#include "nesting/station/window/HN_Mouse.h"
#include "nesting/station/window/HN_NestFrame.h"
#include "nesting/station/model/HN_NestKus.h"
#include "nesting/station/model/HN_NestLayout.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/model/HN_NestView.h"
#include "nesting/station/model/HN_Notify.h"
#include "nesting/station/model/HN_Options.h"
#include "nesting/station/model/MirrCalib.h"
#include "common/SvHeap.h"
#include "nesting/tests/NestShapes.h"
#include "nesting/tests/OneSessionFixture.h"
#include "common/tests/support/SvTestSupport.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using nestshapes::Piece;
using nestshapes::Rect;

std::vector<UINT> g_codes;
std::vector<UINT> g_commands;
WNDPROC g_frameProc = nullptr;

LRESULT CALLBACK SpyProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == HN_WM_SESSION)
        g_codes.push_back(LOWORD(wp));
    if (msg == WM_COMMAND)
        g_commands.push_back(LOWORD(wp));
    return CallWindowProcA(g_frameProc, w, msg, wp, lp);
}

bool Seen(UINT code)
{
    for (UINT c : g_codes)
        if (c == code)
            return true;
    return false;
}

class MouseTest : public stationtest::OneSessionTest {
protected:
    void SetUp() override
    {
        OneSessionTest::SetUp();
        oldDoubleClick = GetDoubleClickTime();
        SetDoubleClickTime(20);
        s->options->system.ShowMagnify = 0;
        // Two layout pieces: squares of 1000 and 600.
        AddLayoutPieces({{1000.0f, 1000.0f}, {600.0f, 600.0f}});
        g_NestSessions.SetActive(s->key);
        frame = CreateWindowExA(0, "TICPROCDLL", "Projector Nesting", WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                                0, 0, 400, 300, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(frame, nullptr);
        ShowWindow(frame, SW_SHOWNOACTIVATE);
        // The mouse works on the bare nest: the piece menu the frame opened is closed again and
        // the view takes the whole window.
        if (HWND menu = s->pieceMenu->menuWindow) {
            DestroyWindow(menu);
            s->pieceMenu->menuWindow = nullptr;
            EnableWindow(frame, TRUE);
            RECT c;
            GetClientRect(frame, &c);
            SendMessageA(frame, WM_SIZE, 0, MAKELPARAM(c.right, c.bottom));
        }
        UpdateWindow(frame);
        g_frameProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SpyProc)));
        Options& o = *s->options;
        o.bump.offset_acept = 1;
        o.bump.all_offset_ignore = 1;
        o.bump.overlaped = 0;
        o.bump.OverlapedMaterial = 0;
        o.CursorOffset = 0;
        s->pieceMenu->gap = 0;
        g_codes.clear();
        svtest::PumpMessages(20);
    }
    void TearDown() override
    {
        if (IsWindow(frame)) {
            SetWindowLongPtrA(frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_frameProc));
            DestroyWindow(frame);
        }
        MSG m;
        while (PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        HN_HandState& h = *s->pieceMenu;
        delete h.cursor;
        if (h.groupKus) {
            for (int32_t i = 0; i < h.groupCount; ++i)
                delete h.groupKus[i];
            SvHeapFree(h.groupKus);
        }
        h.FreeSelection();
        h.cursor = nullptr;
        h.groupKus = nullptr;
        SetDoubleClickTime(oldDoubleClick);
        OneSessionTest::TearDown();
    }

    HN_HandState& H() { return *s->pieceMenu; }
    HN_NestKus& Layout(int i) { return *s->layout->pieces[i]; }

    void GiveCursor(int layoutIndex, int x, int y)
    {
        H().repeatKus = &Layout(layoutIndex);
        H().side = 0;
        H().cursor = new DSP_CursorKus(s, H().repeatKus);
        Move(x, y);
    }
    void Move(int x, int y, WPARAM keys = 0) { SendMessageA(frame, WM_MOUSEMOVE, keys, MAKELPARAM(x, y)); }
    void Down(int x, int y, bool right = false)
    {
        SendMessageA(frame, right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, right ? MK_RBUTTON : MK_LBUTTON,
                     MAKELPARAM(x, y));
    }
    void Up(int x, int y, bool right = false)
    {
        SendMessageA(frame, right ? WM_RBUTTONUP : WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    }
    // A press, moves to the release point and the release.
    void Drag(int x0, int y0, int x1, int y1)
    {
        Down(x0, y0);
        Move(x1, y1, MK_LBUTTON);
        Up(x1, y1);
    }
    // Puts a layout piece at a window point without the mouse.
    void Nest(int layoutIndex, int x, int y)
    {
        tagAPOINT p(float(v->DevToWorldX(x)), float(v->DevToWorldY(y)), ATR());
        ASSERT_EQ(v->Putpiece(p, Layout(layoutIndex), 0, 0, 0, 0, tagAPOINT(), -1, false, false, nullptr, false), 1);
    }
    POINT Pointer()
    {
        POINT p;
        GetCursorPos(&p);
        ScreenToClient(frame, &p);
        return p;
    }

    UINT oldDoubleClick = 500;
    HWND frame = nullptr;
};

}  // namespace

TEST_F(MouseTest, AReleaseWithinTenPixelsPlacesWhereItWasReleased)
{
    GiveCursor(0, 100, 100);
    ASSERT_TRUE(H().cursor->IsShown());
    Drag(100, 100, 106, 108);  // exactly 10.0 pixels: a click
    ASSERT_EQ(v->count, 1);
    const HN_NestKus& k = *v->pieces[0];
    EXPECT_NEAR(k.position.x, v->DevToWorldX(106), 1.01);
    EXPECT_NEAR(k.position.y, v->DevToWorldY(108), 1.01);
    EXPECT_EQ(k.flags & 0x04, 0);  // not bumped
    EXPECT_TRUE(Seen(CHA_PUT));
    EXPECT_EQ(Layout(0).placed, 1);
    // The next copy is on the cursor at the release point.
    ASSERT_NE(H().cursor, nullptr);
    EXPECT_EQ(H().cursor->GetPosX(), 106);
    EXPECT_EQ(H().cursor->GetPosY(), 108);
    EXPECT_EQ(H().leftPressed, 0);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(MouseTest, AClickWhileTheCursorIsNotDrawnPlacesNothingAndRenewsIt)
{
    H().repeatKus = &Layout(0);
    H().cursor = new DSP_CursorKus(s, H().repeatKus);
    H().cursor->Rotate(30, frame);
    H().cursor->Draw(1, frame);
    const DSP_CursorKus* old = H().cursor;
    ASSERT_FALSE(old->IsShown());
    Down(120, 120);
    Up(120, 120);
    EXPECT_EQ(v->count, 0);
    EXPECT_TRUE(Seen(CHA_PUT));
    ASSERT_NE(H().cursor, nullptr);
    EXPECT_EQ(H().cursor->GetAngle(), 0.0f);  // a fresh, unturned copy
    EXPECT_EQ(H().cursor->GetPosX(), 120);
}

TEST_F(MouseTest, AReleaseFartherThanTenPixelsBumpsFromThePressPoint)
{
    Nest(0, 100, 180);
    H().bumpShift = 0;  // straight along the drag, no side probes
    GiveCursor(0, 100, 100);
    Drag(100, 100, 101, 110);  // 10.05 pixels: a bump drag downwards
    ASSERT_EQ(v->count, 2);
    const HN_NestKus& k = *v->pieces[1];
    EXPECT_EQ(k.flags & 0x04, 0x04);  // bumped
    EXPECT_TRUE(Seen(CHA_BUMP));
    EXPECT_FALSE(Seen(CHA_PUT));
    // It came down onto the nested piece, keeping the gap of 6 (x from the press point).
    EXPECT_NEAR(k.box.bottom, v->pieces[0]->box.top + 6, 20.0);
    EXPECT_GT(k.box.bottom, v->pieces[0]->box.top);
    // The repeat cursor and the pointer are back at the press point.
    ASSERT_NE(H().cursor, nullptr);
    EXPECT_EQ(H().cursor->GetPosX(), 100);
    EXPECT_EQ(H().cursor->GetPosY(), 100);
    const POINT p = Pointer();
    EXPECT_EQ(p.x, 100);
    EXPECT_EQ(p.y, 100);
    svtest::SaveScreenshot("nesting_mouse_placements");
}

TEST_F(MouseTest, ADropOntoAPieceIsRefusedOrAskedAbout)
{
    Nest(0, 200, 150);
    GiveCursor(0, 200, 150);
    const float angle = H().cursor->GetAngle();
    const long beeps = HN_BeepCount();
    Drag(200, 150, 200, 150);
    // "overlaped" off: nothing changes, one beep, the cursor stays.
    EXPECT_EQ(v->count, 1);
    EXPECT_EQ(Layout(0).placed, 0);
    EXPECT_EQ(HN_BeepCount(), beeps + 1);
    ASSERT_NE(H().cursor, nullptr);
    EXPECT_EQ(H().cursor->GetAngle(), angle);
    EXPECT_EQ(H().cursor->GetPosX(), 200);
    EXPECT_FALSE(Seen(CHA_PUT));

    // "overlaped" with "OverlapedMaterial": the operator is asked; OK places it as an overlap.
    s->options->bump.overlaped = 1;
    s->options->bump.OverlapedMaterial = 1;
    {
        svtest::DialogAnswerer ok("Overlapping pieces!", [](HWND d) { svtest::ClickDialogButton(d, IDOK); });
        Drag(200, 150, 200, 150);
        EXPECT_TRUE(ok.Answered());
        EXPECT_FALSE(ok.Failed());
    }
    ASSERT_EQ(v->count, 2);
    EXPECT_EQ(v->pieces[0]->linkCount, 1);  // the accepted overlap is linked
    ASSERT_NE(H().cursor, nullptr);
    {
        svtest::DialogAnswerer cancel("Overlapping pieces!", [](HWND d) { svtest::ClickDialogButton(d, IDCANCEL); });
        Drag(200, 150, 200, 150);
        EXPECT_TRUE(cancel.Answered());
    }
    EXPECT_EQ(v->count, 2);
    ASSERT_NE(H().cursor, nullptr);
}

TEST_F(MouseTest, AClickOutsideTheWorkAreaIsAskedAbout)
{
    // The table's frame for the bump lies half the (negative) accepted gap outside the work
    // area, so the probe finds room where the point is already outside the work area.
    Options& o = *s->options;
    o.area = LRECT(0, 0, 20000, 0);
    o.bump.offset_acept = 0;
    o.bump.offset_mat_acept = 1;
    o.bump.all_offset_ignore = 0;
    o.bump.overlaped = 1;
    H().gap = 2000;
    const int x = v->WorldToDevX(20100.0f), y = 150;
    GiveCursor(1, x, y);
    std::string text;
    {
        svtest::DialogAnswerer ok("Overlapping pieces!", [&text](HWND d) {
            text = svtest::WindowText(GetDlgItem(d, 59999));
            svtest::ClickDialogButton(d, IDOK);
        });
        Drag(x, y, x, y);
        EXPECT_TRUE(ok.Answered());
    }
    EXPECT_NE(text.find("out of work area"), std::string::npos) << text;
    ASSERT_EQ(v->count, 1);
    EXPECT_NEAR(v->pieces[0]->position.x, 20100, 1.01);
    // Off: refused with a beep.
    o.bump.overlaped = 0;
    const long beeps = HN_BeepCount();
    Drag(x, y, x, y);
    EXPECT_EQ(v->count, 1);
    EXPECT_EQ(HN_BeepCount(), beeps + 1);
}

TEST_F(MouseTest, ARefusedGroupClickPutsNothingAndKeepsTheCursor)
{
    // A group of the two layout pieces side by side, the second 1500 units right of the grab.
    HN_HandState& h = H();
    h.groupMode = 1;
    h.groupKus = SvHeapAllocArray<HN_NestKus*>(3);
    for (int i = 0; i < 2; ++i) {
        HN_NestKus* g = new HN_NestKus(Layout(i));
        g->Move(tagAPOINT(i * 1500.0f, 0, ATR()));
        h.groupKus[h.groupCount++] = g;
    }
    h.cursor = new DSP_CursorKus(s, h.groupKus, h.groupCount);
    // Near the right edge of the table: the second piece leaves the work area.
    const int edge = v->WorldToDevX(40000.0f) - 10;
    Move(edge, 150);
    const long beeps = HN_BeepCount();
    Drag(edge, 150, edge, 150);
    EXPECT_EQ(v->count, 0);
    EXPECT_EQ(Layout(0).placed + Layout(1).placed, 0);
    EXPECT_GE(HN_BeepCount(), beeps + 1);
    EXPECT_NE(h.cursor, nullptr);
    // In the middle it is put whole and the group comes back on the cursor.
    Move(150, 150);
    Drag(150, 150, 150, 150);
    EXPECT_EQ(v->count, 2);
    EXPECT_EQ(Layout(0).placed, 1);
    EXPECT_EQ(Layout(1).placed, 1);
    EXPECT_NE(h.cursor, nullptr);
    EXPECT_TRUE(h.cursor->IsGroup());
}

TEST_F(MouseTest, LiftingSingleGroupAndCopyByTheRightButton)
{
    for (int i = 0; i < 9; ++i)
        Nest(i % 2, 30 + i * 40, 150);
    for (HN_NestKus* k : {&Layout(0), &Layout(1)})
        k->placed = 0;
    Layout(0).placed = 5;
    Layout(1).placed = 4;
    // Single: click a piece, right button: it is lifted onto the cursor and uncounted.
    Down(30 + 3 * 40, 150);
    Up(30 + 3 * 40, 150);
    ASSERT_EQ(H().selectionLast, 0);
    HN_NestKus* third = v->pieces[3];
    (void)third;
    Down(30 + 3 * 40, 150, true);
    EXPECT_EQ(v->count, 8);
    ASSERT_NE(H().cursor, nullptr);
    EXPECT_EQ(H().repeatKus, &Layout(1));
    EXPECT_EQ(Layout(1).placed, 3);
    EXPECT_EQ(H().selectionLast, -1);
    EXPECT_TRUE(Seen(CHA_PIECEUP));
    Up(30 + 3 * 40, 150, true);
    delete H().cursor;
    H().cursor = nullptr;

    // Group of view indices 2, 7, 4 (by clicks in group mode): those three leave, the others stay.
    H().groupMode = 1;
    std::vector<HN_NestKus*> keep;
    for (int i = 0; i < v->count; ++i)
        if (i != 2 && i != 7 && i != 4)
            keep.push_back(v->pieces[i]);
    auto xOf = [&](int viewIndex) { return int((v->screenPoints[viewIndex][0] + v->screenPoints[viewIndex][4]) / 2); };
    for (int i : {2, 7, 4}) {
        const int x = xOf(i);
        Down(x, 150);
        Up(x, 150);
    }
    ASSERT_EQ(H().selectionLast, 2);
    Down(10, 10, true);
    ASSERT_EQ(v->count, 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(v->pieces[i], keep[size_t(i)]) << i;
    ASSERT_NE(H().cursor, nullptr);
    EXPECT_EQ(H().cursor->GetCount(), 3);
    EXPECT_EQ(H().groupCount, 3);
    EXPECT_EQ(H().selectionLast, -1);
    Up(10, 10, true);
    delete H().cursor;
    H().cursor = nullptr;

    // Copy: the pieces stay, the counters too; beyond the quantity it is refused with a beep.
    H().groupMode = 0;
    const int x = xOf(0);
    Down(x, 150);
    Up(x, 150);
    H().copyMode = 1;
    const int32_t placed = Layout(v->pieces[0]->nameIndex).placed;
    Down(x, 150, true);
    EXPECT_EQ(v->count, 5);
    ASSERT_NE(H().cursor, nullptr);
    EXPECT_EQ(Layout(v->pieces[0]->nameIndex).placed, placed);
    EXPECT_EQ(H().copyMode, 0);
    Up(x, 150, true);
    delete H().cursor;
    H().cursor = nullptr;
    // The same by the "Copy selected" command.
    Down(x, 150);
    Up(x, 150);
    SendMessageA(frame, WM_COMMAND, 457, 0);
    EXPECT_EQ(v->count, 5);
    ASSERT_NE(H().cursor, nullptr);
    EXPECT_EQ(Layout(v->pieces[0]->nameIndex).placed, placed);
    EXPECT_EQ(H().copyMode, 0);
    delete H().cursor;
    H().cursor = nullptr;
    s->withQuantities = 1;
    s->options->system.CheckPlanNest = 1;
    Layout(v->pieces[0]->nameIndex).quantity = placed;
    Down(x, 150);
    Up(x, 150);
    H().copyMode = 1;
    const long beeps = HN_BeepCount();
    Down(x, 150, true);
    EXPECT_EQ(H().cursor, nullptr);
    EXPECT_EQ(H().copyMode, 0);
    EXPECT_GE(HN_BeepCount(), beeps + 1);
}

TEST_F(MouseTest, RubberBandSelectsTheBoxesEntirelyInside)
{
    Nest(1, 100, 100);  // 600 units: 6 pixels wide
    Nest(1, 200, 100);
    H().groupMode = 1;
    const int l = v->screenPoints[0][0], t = v->screenPoints[0][3];
    // Five pixels: nothing.
    Down(l - 1, t - 1, true);
    EXPECT_EQ(H().rubberBand, 1);
    Move(l + 4, t + 4, MK_RBUTTON);
    Up(l + 4, t + 4, true);
    EXPECT_EQ(H().rubberBand, 0);
    EXPECT_EQ(H().selectionLast, -1);
    // Round the first piece: it alone.
    Down(l - 3, t - 3, true);
    Move(l + 9, t + 9, MK_RBUTTON);
    Up(l + 9, t + 9, true);
    ASSERT_EQ(H().selectionLast, 0);
    EXPECT_EQ(H().selection[0].viewIndex, 0);
    // A piece clicked into the selection while the band runs is not added twice.
    H().selectionLast = -1;
    Down(l - 3, t - 3, true);
    Down(l + 3, t + 3);
    Up(l + 3, t + 3);
    ASSERT_EQ(H().selectionLast, 0);
    Move(l + 9, t + 9, MK_RBUTTON);
    Up(l + 9, t + 9, true);
    EXPECT_EQ(H().selectionLast, 0);
}

TEST_F(MouseTest, RotationDragTurnsOutsideTenPixelsAndBeepsWhenNothingTurned)
{
    GiveCursor(0, 150, 150);
    const long beeps = HN_BeepCount();
    Down(150, 150, true);
    EXPECT_EQ(H().rightDrag, 1);
    Move(155, 155, MK_RBUTTON);
    Up(155, 155, true);
    EXPECT_EQ(H().rightDrag, 0);
    EXPECT_EQ(HN_BeepCount(), beeps + 1);
    EXPECT_EQ(H().cursor->GetAngle(), 0.0f);
    // Straight up by 20 pixels: 90 degrees; the pointer back at the start.
    Down(150, 150, true);
    Move(150, 130, MK_RBUTTON);
    Up(150, 130, true);
    EXPECT_EQ(HN_BeepCount(), beeps + 1);
    EXPECT_FLOAT_EQ(H().cursor->GetAngle(), 90.0f);
    const POINT p = Pointer();
    EXPECT_EQ(p.x, 150);
    EXPECT_EQ(p.y, 150);
}

TEST_F(MouseTest, HitTestTakesTheFirstNineteenAndTheNearestOutline)
{
    // 25 squares round one point; the smallest (nearest outline) is the 21st and is not a
    // candidate; of the first 19 the smallest two are equal and the earlier wins.
    std::vector<std::unique_ptr<HN_NestKus>> shapes;
    for (int i = 0; i < 25; ++i) {
        float side = 8000.0f - i * 200;
        if (i == 20)
            side = 500;
        if (i == 6)
            side = 8000.0f - 18 * 200;  // the same as index 18
        shapes.emplace_back(Piece(Rect(0, 0, side, side)));
        shapes.back()->MoveToOrigin();
        tagAPOINT p(20000, 15000, ATR());
        ASSERT_EQ(v->Putpiece(p, *shapes.back(), 0, 0, 0, 0, tagAPOINT(), -1, false, false, nullptr, false), 1);
    }
    const int x = v->WorldToDevX(20000.0f), y = v->WorldToDevY(15000.0f);
    EXPECT_EQ(FindKusAtPoint(*s, x, y), 6);
    EXPECT_EQ(FindKusAtPoint(*s, 2, 2), -1);
}

TEST_F(MouseTest, SpecialModesBadCutsSequenceAndArea)
{
    for (int i = 0; i < 3; ++i)
        Nest(i % 2, 40 + i * 60, 150);
    HN_NestKus* a = v->pieces[0];
    HN_NestKus* b = v->pieces[1];
    HN_NestKus* c = v->pieces[2];
    // Bad cuts: a click toggles the piece in the selection, in or out of group mode.
    s->badCutMode = 1;
    Down(40, 150);
    Down(160, 150);
    ASSERT_EQ(H().selectionLast, 1);
    EXPECT_EQ(H().selection[1].viewIndex, 2);
    Down(40, 150);
    ASSERT_EQ(H().selectionLast, 0);
    EXPECT_EQ(H().selection[0].viewIndex, 2);
    s->badCutMode = 0;
    H().selectionLast = -1;

    // Cutting sequence: C, (empty table), A, C again (already ordered: ignored), B.
    SendMessageA(frame, WM_COMMAND, 482, 0);
    ASSERT_NE(s->cutSequence, nullptr);
    Down(160, 150);
    Down(400, 400);
    EXPECT_EQ(s->cutSequence[-1], 1);
    Down(40, 150);
    Down(160, 150);
    EXPECT_EQ(s->cutSequence[-1], 2);
    Down(100, 150);
    EXPECT_EQ(s->cutSequence, nullptr) << "the mode ends with the last piece";
    ASSERT_EQ(v->count, 3);
    EXPECT_EQ(v->pieces[0], c);
    EXPECT_EQ(v->pieces[1], a);
    EXPECT_EQ(v->pieces[2], b);

    // Area rectangle: its release sends the command that switched the mode on.
    s->areaNestMode = 1;
    H().areaNestCommand = 40002;
    g_commands.clear();
    Down(300, 50);
    EXPECT_EQ(H().rubberBand, 1);
    Move(380, 120, MK_LBUTTON);
    Up(390, 130);
    EXPECT_EQ(H().rubberBand, 0);
    EXPECT_EQ(H().bandStart[0], 300);
    EXPECT_EQ(H().bandEnd[0], 390);
    EXPECT_EQ(H().bandEnd[1], 130);
    EXPECT_NE(std::find(g_commands.begin(), g_commands.end(), 40002u), g_commands.end());
    s->areaNestMode = 0;
}

TEST_F(MouseTest, WholeNestMovesAllOrNothingAndTurnsAboutItsCentre)
{
    for (int i = 0; i < 3; ++i)
        Nest(i % 2, 40 + i * 60, 150);
    std::vector<tagAPOINT> before;
    for (int i = 0; i < v->count; ++i)
        before.push_back(v->pieces[i]->position);
    s->wholeNestMode = 1;
    v->cross1Pos = tagAPOINT(100.0f, 100.0f, ATR());
    // A drag of 10 pixels to the right moves every piece and the cross by the same nest distance.
    Down(100, 150);
    Move(110, 150, MK_LBUTTON);
    Up(110, 150);
    const float d = float(v->DevToWorldX(110) - v->DevToWorldX(100));
    ASSERT_GT(d, 0.0f);
    for (int i = 0; i < v->count; ++i) {
        EXPECT_NEAR(v->pieces[i]->position.x, before[size_t(i)].x + d, 1.0f) << i;
        EXPECT_NEAR(v->pieces[i]->position.y, before[size_t(i)].y, 1.0f) << i;
    }
    EXPECT_NEAR(v->cross1Pos.x, 100.0f + d, 1.0f);
    // A drag that would push the nest off the table leaves every piece and the cross in place.
    std::vector<tagAPOINT> moved;
    for (int i = 0; i < v->count; ++i)
        moved.push_back(v->pieces[i]->position);
    const float cross = v->cross1Pos.x;
    const int beyond = v->WorldToDevX(60000.0f);
    Down(100, 150);
    Move(beyond, 150, MK_LBUTTON);
    Up(beyond, 150);
    for (int i = 0; i < v->count; ++i)
        EXPECT_NEAR(v->pieces[i]->position.x, moved[size_t(i)].x, 1.0f) << i;
    EXPECT_NEAR(v->cross1Pos.x, cross, 1.0f);
    // The turn starts at the centre of the pieces: a drag that stays near it turns nothing.
    Down(0, 0, true);
    EXPECT_EQ(H().rightDrag, 1);
    const int cx = v->dragStartX, cy = v->dragStartY;
    Move(cx + 5, cy, MK_RBUTTON);
    EXPECT_EQ(v->dragAngle, 0);
    Move(cx, cy - 50, MK_RBUTTON);
    EXPECT_NE(v->dragAngle, 0);
    Up(cx, cy - 50, true);
    EXPECT_EQ(H().rightDrag, 0);
    EXPECT_EQ(H().captured, 0);
    s->wholeNestMode = 0;
}

TEST_F(MouseTest, SaveReferenceCrossesPlacedByReleasesAndTurnedByTheRightButton)
{
    Nest(0, 60, 150);
    SendMessageA(frame, WM_COMMAND, 483, 0);
    ASSERT_EQ(s->mode, 10);
    ASSERT_NE(H().cursor, nullptr);
    EXPECT_EQ(v->crossKind, 0);
    // A press does nothing; the release places the single cross and the double one comes.
    Move(100, 100);
    Down(100, 100);
    EXPECT_EQ(v->crossKind, 0);
    Up(100, 100);
    EXPECT_EQ(v->crossKind, 1);
    EXPECT_NEAR(v->cross1Pos.x, float(v->DevToWorldX(100)), 1.0f);
    EXPECT_NEAR(v->cross1Pos.y, float(v->DevToWorldY(100)), 1.0f);
    ASSERT_NE(H().cursor, nullptr);
    // A right drag turns the double cross; its release keeps the angle for it.
    Move(200, 200);
    Down(200, 200, true);
    EXPECT_EQ(H().rightDrag, 1);
    Move(200, 150, MK_RBUTTON);
    Up(200, 150, true);
    EXPECT_EQ(H().rightDrag, 0);
    EXPECT_EQ(H().captured, 0);
    EXPECT_NE(v->cross2Angle, 0.0f);
    EXPECT_EQ(v->cross2Angle, H().cursor->GetAngle());
    // The second release places it, saves and leaves the mode.
    Move(220, 120);
    Up(220, 120);
    EXPECT_EQ(s->mode, 0);
    EXPECT_EQ(v->crossKind, 0);
    EXPECT_NEAR(v->cross2Pos.x, float(v->DevToWorldX(220)), 1.0f);
}

TEST_F(MouseTest, CalibrationGridNodesOriginAndScales)
{
    s->calib = new MirrCalib(GetModuleHandleA(nullptr));
    ASSERT_EQ(s->calib->Define("Test", "", 4000.0f, 3000.0f, 5, 5), 1);
    ASSERT_EQ(s->calib->AllocGrid(1), 1);
    s->calibSelColumn = s->calibSelRow = -1;
    s->calibCurColumn = s->calibCurRow = 0;
    s->calibScaleX = s->calibScaleY = 1.0f;
    MirrCalib& c = *s->calib;
    // A right click makes the node nearest to it current.
    const int nx = v->WorldToDevX(2000.0f), ny = v->WorldToDevY(1500.0f);
    Down(nx + 1, ny + 1, true);
    Up(nx + 1, ny + 1, true);
    const tagFPOINT node = c.GetMeasured(s->calibCurRow, s->calibCurColumn);
    EXPECT_NEAR(node.x, 2000.0f, 1.0f);
    EXPECT_NEAR(node.y, 1500.0f, 1.0f);
    // A left drag moves only that node, by the nest size of the pixels dragged.
    const float sx = float(v->DevToWorldX(2) - v->DevToWorldX(1));
    const tagFPOINT other = c.GetMeasured(0, 0);
    Down(nx, ny);
    Move(nx + 10, ny, MK_LBUTTON);
    Up(nx + 10, ny);
    EXPECT_NEAR(c.GetMeasured(s->calibCurRow, s->calibCurColumn).x, node.x + 10 * sx, 0.01f);
    EXPECT_EQ(c.GetMeasured(0, 0).x, other.x);
    EXPECT_NE(s->flags & HN_NestSession::FlagCalibChanged, 0u);
    // The scales: 40 pixels to the right raise X by 0.1, 30 pixels down lower Y by 0.1.
    s->flags |= HN_NestSession::FlagNestCalib | HN_NestSession::FlagScaleX;
    Down(100, 100);
    Move(120, 100, MK_LBUTTON);
    Move(140, 100, MK_LBUTTON);
    Up(140, 100);
    EXPECT_NEAR(s->calibScaleX, 1.1f, 1e-4f);
    EXPECT_NEAR(s->options->ilcalib.ScalingX, 1.1f, 1e-4f);
    s->flags = (s->flags & ~uint32_t(HN_NestSession::FlagScaleX)) | HN_NestSession::FlagScaleY;
    Down(100, 100);
    Move(100, 130, MK_LBUTTON);
    Up(100, 130);
    EXPECT_NEAR(s->calibScaleY, 0.9f, 1e-4f);
    EXPECT_NEAR(s->calibScaleX, 1.1f, 1e-4f);
    s->flags &= ~uint32_t(HN_NestSession::FlagNestCalib | HN_NestSession::FlagScaleY);
    c.AllocGrid(0);
}
