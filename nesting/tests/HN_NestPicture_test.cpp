// The nest frame's kept picture under real input (SendInput): after each change the operator
// makes (pieces placed, selected, lifted onto the cursor, carried, put down elsewhere, moved and
// turned by keys, taken off the table; the colours switched; the window resized) the repaints
// of the window, as exposes make them, show on the display exactly what the nest painted anew
// straight into the window shows, whether they paint it straight or copy the kept picture; and
// once the picture is drawn, an expose with nothing changed draws nothing anew.
#include "nesting/station/model/HN_CursorKus.h"
#include "nesting/station/model/HN_HandState.h"
#include "nesting/station/model/HN_NestKus.h"
#include "nesting/station/model/HN_NestLayout.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/model/HN_NestView.h"
#include "nesting/station/model/HN_Options.h"
#include "nesting/station/window/HN_NestPicture.h"
#include "nesting/station/window/HN_NestWindows.h"
#include "nesting/tests/OneSessionFixture.h"
#include "common/tests/support/SvTestSupport.h"

#include <gtest/gtest.h>
#include <string>

namespace {

void RightButton(bool down)
{
    INPUT in = {};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = down ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP;
    SendInput(1, &in, sizeof in);
    svtest::PumpMessages(50);
}

class NestPictureTest : public stationtest::OneSessionTest {
protected:
    void SetUp() override
    {
        OneSessionTest::SetUp();
        s->options->system.ShowMagnify = 0;
        AddLayoutPieces({{3000.0f, 2100.0f}, {2000.0f, 1400.0f}});
        g_NestSessions.SetActive(s->key);
        frame = CreateWindowExA(0, "TICPROCDLL", "Projector Nesting", WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                                0, 0, 480, 360, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(frame, nullptr);
        // The bare nest: the piece menu and the companions out of the way of the pointer.
        if (HWND menu = s->pieceMenu->menuWindow) {
            DestroyWindow(menu);
            s->pieceMenu->menuWindow = nullptr;
            EnableWindow(frame, TRUE);
        }
        for (HWND w : {s->windows->toolsWindow, s->windows->viewWindow})
            if (w)
                ShowWindow(w, SW_HIDE);
        ShowWindow(frame, SW_SHOW);
        SetForegroundWindow(frame);
        SetFocus(frame);
        RECT c;
        GetClientRect(frame, &c);
        SendMessageA(frame, WM_SIZE, 0, MAKELPARAM(c.right, c.bottom));
        Options& o = *s->options;
        o.view_piece = 1;
        o.view_work_area = 1;
        o.bump.offset_acept = 1;
        o.bump.all_offset_ignore = 1;
        o.bump.overlaped = 0;
        o.CursorOffset = 0;
        s->pieceMenu->gap = 0;
        InvalidateRect(frame, nullptr, TRUE);
        UpdateWindow(frame);
        svtest::PumpMessages(30);
    }
    void TearDown() override
    {
        // The pointer off the pieces (the hover index all frames share goes back to none), then
        // parked in the screen's corner, away from the windows of the tests after this one.
        if (IsWindow(frame)) {
            RECT c;
            GetClientRect(frame, &c);
            MoveTo(c.right - 2, c.bottom - 2);
        }
        svtest::InputMouseMove(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
        if (IsWindow(frame))
            DestroyWindow(frame);
        MSG m;
        while (PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        HN_HandState& h = *s->pieceMenu;
        delete h.cursor;
        h.cursor = nullptr;
        h.FreeSelection();
        OneSessionTest::TearDown();
    }

    POINT Screen(int x, int y)
    {
        POINT p = {x, y};
        ClientToScreen(frame, &p);
        return p;
    }
    void MoveTo(int x, int y)
    {
        const POINT p = Screen(x, y);
        svtest::InputMouseMove(p.x, p.y);
    }
    void Click(int x, int y)
    {
        const POINT p = Screen(x, y);
        svtest::InputClick(p.x, p.y);
    }
    HN_NestPicture* Picture() { return s->windows->picture; }
    // Esc lets the cursor go (without one it would ask to end the nest).
    void LetGo()
    {
        ASSERT_NE(s->pieceMenu->cursor, nullptr);
        svtest::InputKey(VK_ESCAPE);
        ASSERT_EQ(s->pieceMenu->cursor, nullptr);
    }

    void Expose()
    {
        InvalidateRect(frame, nullptr, TRUE);
        UpdateWindow(frame);
        GdiFlush();
    }
    // What the display shows after the window repaints itself as at an expose: the first time
    // after a change (the nest drawn into the picture and copied, or copied from a picture that
    // holds it), and the third time (copied from the picture, nothing drawn anew), equals what
    // it shows after the nest is painted anew straight into the window, pixel for pixel.
    void ExpectExposeShowsAFullRepaint(const std::string& step)
    {
        SCOPED_TRACE(step);
        svtest::PumpMessages(30);
        Expose();
        const svtest::Bitmap first = stationtest::ShownPixels(frame);
        ASSERT_NE(Picture(), nullptr);
        Expose();
        const long redraws = Picture()->Redraws(), straight = Picture()->StraightPaints();
        Expose();
        const svtest::Bitmap kept = stationtest::ShownPixels(frame);
        EXPECT_EQ(Picture()->Redraws(), redraws);
        EXPECT_EQ(Picture()->StraightPaints(), straight);
        Picture()->DropStraight();
        Expose();
        const svtest::Bitmap full = stationtest::ShownPixels(frame);
        EXPECT_EQ(Picture()->Redraws(), redraws);
        EXPECT_EQ(Picture()->StraightPaints(), straight + 1);
        ASSERT_EQ(kept.pixels.size(), full.pixels.size());
        ASSERT_EQ(first.pixels.size(), full.pixels.size());
        size_t differKept = 0, differFirst = 0;
        for (size_t i = 0; i < kept.pixels.size(); ++i) {
            differKept += kept.pixels[i] != full.pixels[i];
            differFirst += first.pixels[i] != full.pixels[i];
        }
        EXPECT_EQ(differKept, 0u);
        EXPECT_EQ(differFirst, 0u);
        shots.push_back(full);
        steps.push_back(step);
    }
    // The display changed since the step before (the step did something).
    void ExpectChanged()
    {
        ASSERT_GE(shots.size(), 2u);
        EXPECT_TRUE(shots[shots.size() - 1].pixels != shots[shots.size() - 2].pixels) << steps.back();
    }

    HWND frame = nullptr;
    std::vector<svtest::Bitmap> shots;
    std::vector<std::string> steps;
};

}  // namespace

TEST_F(NestPictureTest, EveryChangeToTheNestShowsAtTheNextExpose)
{
    HN_HandState& h = *s->pieceMenu;
    HN_NestView& view = *v;
    ExpectExposeShowsAFullRepaint("empty nest");

    // A piece on the cursor (the piece menu's part), put down by two clicks.
    h.repeatKus = s->layout->pieces[0];
    h.side = 0;
    h.cursor = new DSP_CursorKus(s, h.repeatKus);
    MoveTo(120, 120);
    ExpectExposeShowsAFullRepaint("piece on the cursor");
    ExpectChanged();
    Click(120, 120);
    ASSERT_EQ(view.count, 1);
    ExpectExposeShowsAFullRepaint("first piece placed");
    Click(300, 140);
    ASSERT_EQ(view.count, 2);
    MoveTo(300, 280);
    ExpectExposeShowsAFullRepaint("second piece placed, the next one carried away");
    ExpectChanged();

    // The cursor let go; a click selects the first piece.
    ASSERT_NO_FATAL_FAILURE(LetGo());
    ExpectExposeShowsAFullRepaint("cursor let go");
    Click(120, 120);
    ASSERT_EQ(h.selectionLast, 0);
    ExpectExposeShowsAFullRepaint("first piece selected");
    ExpectChanged();

    // The right button lifts it onto the cursor; carried over the nest and put down elsewhere.
    RightButton(true);
    RightButton(false);
    ASSERT_NE(h.cursor, nullptr);
    ASSERT_EQ(view.count, 1);
    ExpectExposeShowsAFullRepaint("first piece lifted");
    ExpectChanged();
    for (int x = 120; x <= 200; x += 20) {
        MoveTo(x, 120 + (x - 120));
        ExpectExposeShowsAFullRepaint("carried to " + std::to_string(x));
    }
    Click(200, 200);
    ASSERT_EQ(view.count, 2);
    ExpectExposeShowsAFullRepaint("put down elsewhere");
    ExpectChanged();

    // Moved and turned by the keys while selected.
    ASSERT_NO_FATAL_FAILURE(LetGo());
    Click(300, 140);
    ASSERT_EQ(h.selectionLast, 0);
    ExpectExposeShowsAFullRepaint("second piece selected");
    // The biggest steps (+), that a few keys move and turn it by some pixels.
    for (int i = 0; i < 10; ++i)
        svtest::InputKey(VK_ADD);
    const float x0 = view.pieces[0]->position.x;
    for (int i = 0; i < 10; ++i)
        svtest::InputKey(VK_RIGHT);
    ASSERT_NE(view.pieces[0]->position.x, x0);
    ExpectExposeShowsAFullRepaint("moved by the keys");
    ExpectChanged();
    for (int i = 0; i < 10; ++i)
        svtest::InputKey(VK_NEXT);
    ExpectExposeShowsAFullRepaint("turned by the keys");
    ExpectChanged();

    // Lifted and let go: off the table.
    RightButton(true);
    RightButton(false);
    ASSERT_NO_FATAL_FAILURE(LetGo());
    ASSERT_EQ(view.count, 1);
    ExpectExposeShowsAFullRepaint("taken off the table");
    ExpectChanged();

    // The colours of the nest switched; the window resized (the view's mapping changes).
    svtest::InputKey(VK_F12);
    ExpectExposeShowsAFullRepaint("colours switched");
    SetWindowPos(frame, nullptr, 0, 0, 560, 400, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    svtest::PumpMessages(30);
    ExpectExposeShowsAFullRepaint("window resized");
    ExpectChanged();
    svtest::SaveScreenshot("nesting_kept_picture");
}

// A changed nest is drawn into the picture and copied where it repaints most of the window, and
// painted straight into the window where only a small part of it repaints; both show what the
// straight paint of the whole window shows.
TEST_F(NestPictureTest, AChangedNestGoesThroughThePictureOnlyWhereMostOfTheWindowRepaints)
{
    HN_HandState& h = *s->pieceMenu;
    h.repeatKus = s->layout->pieces[0];
    h.side = 0;
    h.cursor = new DSP_CursorKus(s, h.repeatKus);
    MoveTo(120, 120);
    Click(120, 120);
    ASSERT_EQ(v->count, 1);
    ASSERT_NO_FATAL_FAILURE(LetGo());
    svtest::PumpMessages(30);
    Expose();

    Picture()->DropStraight();
    Expose();
    const svtest::Bitmap full = stationtest::ShownPixels(frame);

    struct Case {
        const char* name;
        bool whole;  // the whole window repaints, else a small part of it
    } cases[] = {{"whole window", true}, {"small part", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const long redraws = Picture()->Redraws(), straight = Picture()->StraightPaints();
        Picture()->Drop();
        RECT part = {100, 100, 140, 140};
        InvalidateRect(frame, c.whole ? nullptr : &part, TRUE);
        UpdateWindow(frame);
        GdiFlush();
        EXPECT_EQ(Picture()->Redraws(), redraws + (c.whole ? 1 : 0));
        EXPECT_EQ(Picture()->StraightPaints(), straight + (c.whole ? 0 : 1));
        const svtest::Bitmap shown = stationtest::ShownPixels(frame);
        ASSERT_EQ(shown.pixels.size(), full.pixels.size());
        size_t differ = 0;
        for (size_t i = 0; i < shown.pixels.size(); ++i)
            differ += shown.pixels[i] != full.pixels[i];
        EXPECT_EQ(differ, 0u);
    }
}
