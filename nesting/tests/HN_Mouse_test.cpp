// The mouse on a real nest frame window under the display: click and bump placements, refusals
// and the overlap questions, lifting and copying by the right button, the rubber band, the
// rotation drag and the hit test.
#include "nesting/station/HN_CursorKus.h"
#include "nesting/station/HN_HandState.h"
#include "nesting/station/HN_Mouse.h"
#include "nesting/station/HN_NestFrame.h"
#include "nesting/station/HN_NestKus.h"
#include "nesting/station/HN_NestLayout.h"
#include "nesting/station/HN_NestSession.h"
#include "nesting/station/HN_NestView.h"
#include "nesting/station/HN_Notify.h"
#include "nesting/station/HN_Options.h"
#include "common/SvHeap.h"
#include "NestShapes.h"
#include "OneSessionFixture.h"
#include "common/tests/support/SvTestSupport.h"

#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using nestshapes::Piece;
using nestshapes::Rect;

std::vector<UINT> g_codes;
WNDPROC g_frameProc = nullptr;

LRESULT CALLBACK SpyProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == HN_WM_SESSION)
        g_codes.push_back(LOWORD(wp));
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
        HN_NestLayout& l = *s->layout;
        l.pieces = SvHeapAllocArray<HN_NestKus*>(3);
        for (float side : {1000.0f, 600.0f}) {
            HN_NestKus* k = Piece(Rect(0, 0, side, side));
            k->MoveToOrigin();
            k->nameIndex = l.pieceCount;
            k->quantity = k->quantityFlipped = 100;
            l.pieces[l.pieceCount++] = k;
        }
        g_NestSessions.SetActive(s->key);
        frame = CreateWindowExA(0, "TICPROCDLL", "Projector Nesting", WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                                0, 0, 400, 300, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(frame, nullptr);
        ShowWindow(frame, SW_SHOWNOACTIVATE);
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
