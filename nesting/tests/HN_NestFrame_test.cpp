/*
 * Exercises the nest frame windows, the operator's selection state and two pure geometry helpers.
 * The fixture seeds options in the registry, builds two sessions that load them, and lets a test
 * create real Win32 frames for those sessions. Sessions, active key and hover index are global, so
 * the outcome of a step depends on which session was made active last and on which frames already
 * exist. The geometry tests need no windows and run from tables of inputs and expected rectangles.
 * The message tests put spy procedures in front of the real ones to record what the frames send.
 */
#include "nesting/station/model/HN_HandState.h"
#include "nesting/station/window/HN_NestFrame.h"
#include "nesting/station/model/HN_NestLayout.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/window/HN_NestWindows.h"
#include "nesting/station/model/HN_NestView.h"
#include "nesting/station/model/HN_Options.h"
#include "common/SvHeap.h"
#include "runtime/win/DSP_Magnify.h"
#include "nesting/tests/RegistryFixture.h"
#include "nesting/tests/StationFixture.h"
#include "common/tests/support/SvTestSupport.h"
#include "common/tests/support/OperatorInput.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <vector>

namespace {

// Options seeded in the registry of the test prefix before the sessions load them.
void SeedOptions(int ntHide, int niHide, int toolExtent, float offset, uint8_t viewMenuInNest = 0)
{
    Options o;
    // Loading first keeps the current value of every option this helper does not set, since the
    // saves below write the whole object.
    o.Load(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    o.system.NThide = ntHide;
    o.system.NIhide = niHide;
    o.system.ToolExtent = toolExtent;
    o.bump.offset = offset;
    o.ViewMenuInNest = viewMenuInNest;
    // Both slots are written because the fixture's two sessions load slots 0 and 1 respectively.
    o.Save(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    o.Save(nullptr, nullptr, nullptr, nullptr, nullptr, 1);
}

// Owns what the sessions point to (layout, options, piece menu) and the frames created through
// Frame, and releases them in TearDown. Tests may change the sessions' fields freely before they
// create a frame.
class FrameTest : public regtest::StationRegistry {
protected:
    void SetUp() override
    {
        regtest::StationRegistry::SetUp();
        stationtest::EnsureAttached();
        // Has to run after the registry fixture is up and before the loop below loads the options.
        // The values come back in the tests: NThide 1 and NIhide 0 as hidden Tools and shown View,
        // 123 as the gap after a Reset.
        SeedOptions(1, 0, 0, 123.0f);
        g_NestSessions.Alloc(2);
        for (int i = 0; i < 2; ++i) {
            HN_NestSession* s = g_NestSessions.Add(i);
            s->layout = new HN_NestLayout(int32_t(s->key), 0);
            s->options = new Options;
            s->options->Load(nullptr, nullptr, nullptr, nullptr, nullptr, i);
            s->pieceMenu = new HN_HandState();
            s->matWidth = 1000;
            s->matLength = 1000;
            sessions.push_back(s);
        }
    }
    void TearDown() override
    {
        // Frames go first: DestroyWindow calls the window procedure synchronously, and at that
        // point the session's layout, options and piece menu still exist. IsWindow skips a frame
        // that is already gone.
        for (HWND w : frames)
            if (IsWindow(w))
                DestroyWindow(w);
        // Takes any quit message out of the thread's queue; one left behind would end the message
        // loop of a later test.
        MSG m;
        while (PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        for (HN_NestSession* s : sessions) {
            delete s->layout;
            delete s->options;
            if (s->pieceMenu)
                s->pieceMenu->FreeSelection();
            delete s->pieceMenu;
        }
        g_NestSessions.Free();
        regtest::StationRegistry::TearDown();
    }

    // Makes the session active before creating its window, because creation picks up the active
    // session; a null session sets the active key to 0. The value in param reaches the window
    // procedure as the creation parameter. Returns null when creation is refused, and then there
    // is nothing to track for TearDown.
    HWND Frame(HN_NestSession* s, intptr_t param, int x = 0, int w = 600)
    {
        g_NestSessions.SetActive(s ? s->key : 0);
        HWND f = CreateWindowExA(WS_EX_CLIENTEDGE, "TICPROCDLL", "Projector Nesting",
                                 WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, x, 0, w, 500, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), reinterpret_cast<LPVOID>(param));
        if (f) {
            frames.push_back(f);
            ShowWindow(f, SW_SHOWNOACTIVATE);
        }
        return f;
    }

    std::vector<HN_NestSession*> sessions;
    std::vector<HWND> frames;
};

}  // namespace

TEST_F(FrameTest, ResetAndTheSelectionGrowth)
{
    HN_HandState h{};
    h.selection = SvHeapAllocArray<HN_SelectionEntry>(100);
    // Remembered to prove that Reset reuses an existing array and its capacity of 100 and only
    // empties it, setting selectionLast to -1.
    HN_SelectionEntry* kept = h.selection;
    h.selectionCapacity = 100;
    h.selectionLast = 7;
    h.menuList.assign(5, 3);
    h.cursorParked = 1;
    h.Reset(*sessions[0]->options);
    EXPECT_EQ(h.selection, kept);
    EXPECT_EQ(h.selectionCapacity, 100);
    EXPECT_EQ(h.selectionLast, -1);
    EXPECT_EQ(h.bumpShift, 1);
    EXPECT_EQ(h.cursorParked, 0);
    EXPECT_FLOAT_EQ(h.gap, 123.0f);
    EXPECT_FLOAT_EQ(h.rotateStep, 0.1f);
    EXPECT_FLOAT_EQ(h.moveStep, 5.0f);
    EXPECT_EQ(h.toolExtent, 0);
    EXPECT_TRUE(h.menuList.empty());
    EXPECT_EQ(h.menuColumns, 2);
    EXPECT_EQ(h.menuCellCapacity, 100);
    h.FreeSelection();

    HN_HandState g{};
    g.Reset(*sessions[0]->options);
    ASSERT_EQ(g.selectionCapacity, 50);
    // Moves the end of the list directly instead of appending 48 entries; the skipped entries 0 to
    // 47 are not read. The next append fills index 48 and leaves the capacity at 50. The one after
    // fills index 49, the last slot of 50, and the capacity is already 100 when it returns, so a
    // free slot remains behind the last entry.
    g.selectionLast = 47;
    ASSERT_EQ(g.AppendSelection(1, 2), 1);
    EXPECT_EQ(g.selectionLast, 48);
    EXPECT_EQ(g.selectionCapacity, 50);
    ASSERT_EQ(g.AppendSelection(3, 4), 1);
    EXPECT_EQ(g.selectionLast, 49);
    EXPECT_EQ(g.selectionCapacity, 100);
    EXPECT_EQ(g.selection[48].viewIndex, 1);
    EXPECT_EQ(g.selection[49].layoutIndex, 4);
    // Removing index 48 closes the hole: the entry (3, 4) from index 49 moves down to 48.
    g.RemoveSelection(48);
    EXPECT_EQ(g.selectionLast, 48);
    EXPECT_EQ(g.selection[48].viewIndex, 3);
    g.FreeSelection();

    // A reset whose allocation failed: the next append makes the array, or beeps.
    HN_HandState f{};
    // With 0 the next allocation fails, and -1 ends the failing. It is armed around a single call
    // so that the checks and later allocations run normally.
    SvHeapFailAfter(0);
    f.Reset(*sessions[0]->options);
    SvHeapFailAfter(-1);
    EXPECT_EQ(f.selection, nullptr);
    EXPECT_EQ(f.selectionCapacity, 0);
    const long beeps = HN_BeepCount();
    SvHeapFailAfter(0);
    EXPECT_EQ(f.AppendSelection(5, 6), 0);
    SvHeapFailAfter(-1);
    EXPECT_EQ(HN_BeepCount(), beeps + 1);
    // The failed append left the list empty, so the retry allocates the first 50 entries and lands
    // at index 0.
    EXPECT_EQ(f.AppendSelection(5, 6), 1);
    EXPECT_EQ(f.selectionCapacity, 50);
    EXPECT_EQ(f.selection[0].viewIndex, 5);
    f.FreeSelection();
}

TEST_F(FrameTest, SecondWindowPairsWithTheKeyBelow)
{
    HWND f1 = Frame(sessions[0], 0);
    ASSERT_NE(f1, nullptr);
    EXPECT_EQ(HN_FrameSession(f1), sessions[0]);
    EXPECT_NE(sessions[0]->windows->toolsWindow, nullptr);
    EXPECT_NE(sessions[0]->windows->viewWindow, nullptr);
    // The check after the second frame applies only if the first frame made a menu window at all.
    const bool firstMenu = sessions[0]->pieceMenu->menuWindow != nullptr;
    // The second frame passes its own session's key as the creation parameter, where the first
    // passed 0. At x 600 it stands directly to the right of the first, which is 600 wide.
    HWND f2 = Frame(sessions[1], intptr_t(sessions[1]->key), 600);
    ASSERT_NE(f2, nullptr);
    // The second frame moves the piece menus to their new hosts; it closes neither table's.
    if (firstMenu) {
        EXPECT_TRUE(IsWindow(sessions[0]->pieceMenu->menuWindow));
    }
    EXPECT_EQ(sessions[0]->partnerKey, sessions[1]->key);
    EXPECT_EQ(sessions[1]->partnerKey, sessions[0]->key);
    // Side by side without the menu in the nest: each hosts the other's piece menu.
    EXPECT_EQ(sessions[0]->windows->pairedWindow, f2);
    EXPECT_EQ(sessions[1]->windows->pairedWindow, f1);
    EXPECT_EQ(g_NestSessions.GetActiveKey(), sessions[1]->key);
    // The second title says Right, while the first keeps the Left (Single) text it was created
    // with, even though it now has a partner.
    EXPECT_EQ(svtest::WindowText(sessions[1]->windows->toolsWindow), "Tools on the  Right - F11 piece menu, F9 cut, Esc drop / end");
    EXPECT_EQ(svtest::WindowText(sessions[0]->windows->toolsWindow), "Tools on the  Left (Single) - F11 piece menu, F9 cut, Esc drop / end");
    // The companions follow the seeded switches: Tools hidden, View shown.
    for (HN_NestSession* s : sessions) {
        EXPECT_FALSE(optest::OnDisplay(s->windows->toolsWindow, false));
        EXPECT_TRUE(optest::OnDisplay(s->windows->viewWindow));
        EXPECT_EQ(s->windows->toolsHidden, 1);
        EXPECT_EQ(s->windows->viewHidden, 0);
    }
    svtest::PumpMessages(50);
    svtest::SaveScreenshot("NestFrames");
}

TEST_F(FrameTest, ScreenModeAKeepsEachMenuOnItsOwnFrame)
{
    // Set before either frame exists, as pairing happens during creation. The flag on the second
    // session alone is enough to make both frames host their own menu instead of each other's.
    sessions[1]->screenFlagA = 1;
    HWND f1 = Frame(sessions[0], 0);
    HWND f2 = Frame(sessions[1], intptr_t(sessions[1]->key), 600);
    ASSERT_TRUE(f1 && f2);
    EXPECT_EQ(sessions[0]->windows->pairedWindow, f1);
    EXPECT_EQ(sessions[1]->windows->pairedWindow, f2);
}

TEST_F(FrameTest, CreationWithoutSessionOrPartnerIsRefusedAndLeavesNothing)
{
    // The snapshot of this thread's windows lets the later call list only newcomers, so companion
    // windows left over from a refused creation would show up.
    const std::vector<HWND> before = stationtest::ThreadWindowsExcept({});
    EXPECT_EQ(Frame(nullptr, 0), nullptr);
    // 1007 is the key of no session here, so the frame finds no partner although its own session
    // is valid.
    EXPECT_EQ(Frame(sessions[1], 1007), nullptr);
    EXPECT_TRUE(stationtest::ThreadWindowsExcept(before).empty());
    EXPECT_EQ(sessions[1]->windows->toolsWindow, nullptr);
    EXPECT_EQ(sessions[1]->windows->hwnd, nullptr);
    EXPECT_EQ(sessions[1]->windows->magnifier, nullptr);
}

TEST(FrameGeometry, WorldRectangles)
{
    // One world-per-pixel ratio serves both axes, the larger of W / width and H / height, so the
    // mat always fits. For 2000 x 1000 on 800 x 800 that is 2.5, giving 2000 x 2000: uncentred,
    // the top stays at 1000 and the bottom drops to -1000. A scale of 0.8 enlarges the world to
    // 2500 wide; centred about (1000, 500) on the same device it spans -250 to 2250 and 1750 to
    // -750.
    const struct { int32_t W, H; float s; RECT device; bool centre; LRECT want; } rows[] = {
        {2000, 1000, 1.0f, {0, 0, 800, 400}, false, LRECT(0, 1000, 2000, 0)},
        {2000, 1000, 1.0f, {0, 0, 800, 800}, false, LRECT(0, 1000, 2000, -1000)},
        {2000, 1000, 1.0f, {0, 0, 1600, 400}, false, LRECT(0, 1000, 4000, 0)},
        {2000, 1000, 0.8f, {0, 0, 800, 400}, false, LRECT(0, 1250, 2500, 0)},
        {2000, 1000, 1.0f, {0, 0, 800, 400}, true, LRECT(0, 1000, 2000, 0)},
        {2000, 1000, 0.8f, {0, 0, 800, 800}, true, LRECT(-250, 1750, 2250, -750)},
        {2000, 1000, 1.0f, {0, 0, 400, 800}, true, LRECT(0, 2500, 2000, -1500)},
    };
    for (const auto& r : rows) {
        const LRECT w = HN_FrameWorld(r.W, r.H, r.s, r.s, r.device, r.centre);
        EXPECT_EQ(w.left, r.want.left) << r.s << r.centre << r.device.right << "x" << r.device.bottom;
        EXPECT_EQ(w.top, r.want.top) << r.s << r.centre << r.device.right << "x" << r.device.bottom;
        EXPECT_EQ(w.right, r.want.right) << r.s << r.centre << r.device.right << "x" << r.device.bottom;
        EXPECT_EQ(w.bottom, r.want.bottom) << r.s << r.centre << r.device.right << "x" << r.device.bottom;
    }
}

TEST(FrameGeometry, PieceMenuPlaceByScreenMode)
{
    Options o;
    HN_NestSession s{};
    s.options = &o;
    const RECT own = {100, 0, 700, 900}, partner = {700, 0, 1300, 900};
    // The split is decided first and ignores both frame rectangles: half the screen (1280 / 2 =
    // 640) with a set and p clear, otherwise a third (1280 / 3 = 426, rounded down). Without a
    // split, the menu in the nest or flag a gives a strip 50 high at the top of the own frame, a
    // partner key gives the partner's rectangle, and neither gives the whole own frame.
    const struct { int split; uint8_t a, p; uint32_t partnerKey; int viewMenuInNest; RECT want; } rows[] = {
        {0, 0, 0, 0, 0, own},
        {0, 0, 0, 0, 1, {100, 0, 700, 50}},
        {0, 1, 0, 0, 0, {100, 0, 700, 50}},
        {0, 0, 0, 1001, 0, partner},
        {1, 1, 0, 0, 0, {0, 0, 640, 1024}},
        {1, 0, 0, 0, 0, {0, 0, 426, 1024}},
        {1, 1, 1, 0, 0, {0, 0, 426, 1024}},
    };
    for (const auto& r : rows) {
        s.screenSplit = r.split;
        s.screenFlagA = r.a;
        s.projector = r.p;
        s.partnerKey = r.partnerKey;
        o.ViewMenuInNest = uint8_t(r.viewMenuInNest);
        const RECT got = HN_MenuWindowRect(s, own, &partner, 1280, 1024);
        EXPECT_TRUE(EqualRect(&got, &r.want)) << r.split << int(r.a) << int(r.p) << r.partnerKey << r.viewMenuInNest
                                              << ": " << got.left << "," << got.top << "," << got.right << ","
                                              << got.bottom;
    }
}

namespace {

// Window procedures receive no test context, so the spies record into globals, and the tests clear
// them before use.
std::vector<std::pair<UINT, WPARAM>> g_keys;
std::vector<std::pair<HWND, LPARAM>> g_viewPieces;
WNDPROC g_frameProc = nullptr;
WNDPROC g_viewProc = nullptr;

LRESULT CALLBACK KeySpy(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_KEYDOWN)
        g_keys.push_back({msg, wp});
    return CallWindowProcA(g_frameProc, w, msg, wp, lp);
}

// Forwards to one saved procedure for both view windows.
LRESULT CALLBACK ViewSpy(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_VIEWPIECE)
        g_viewPieces.push_back({w, lp});
    return CallWindowProcA(g_viewProc, w, msg, wp, lp);
}

// Sent rather than posted, so the frame has handled the move when this returns. Coordinates are
// client pixels and the real pointer stays where it is.
void Move(HWND w, int x, int y)
{
    SendMessageA(w, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
}

}  // namespace

TEST_F(FrameTest, RealMessages)
{
    HWND f1 = Frame(sessions[0], 0);
    HWND f2 = Frame(sessions[1], intptr_t(sessions[1]->key), 600);
    ASSERT_TRUE(f1 && f2);
    // Creating the second frame left its session active, and the hover steps below start on the
    // first frame.
    g_NestSessions.SetActive(sessions[0]->key);

    // Neither Alt+F4 nor the system close command closes a frame.
    const LPARAM alt = LPARAM(1) | (LPARAM(1) << 29);
    PostMessageA(f1, WM_SYSKEYDOWN, VK_F4, alt);
    // Bits 30 and 31 mark a key that was down and is being released, as a real key-up message
    // carries them.
    PostMessageA(f1, WM_SYSKEYUP, VK_F4, alt | (LPARAM(3) << 30));
    PostMessageA(f1, WM_SYSCOMMAND, SC_CLOSE, 0);
    svtest::PumpMessages(100);
    EXPECT_TRUE(IsWindow(f1));

    // The wheel turns into arrow keys.
    g_keys.clear();
    g_frameProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(f1, GWLP_WNDPROC, LONG_PTR(KeySpy)));
    PostMessageA(f1, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(50, 50));
    PostMessageA(f1, WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-WHEEL_DELTA)), MAKELPARAM(50, 50));
    svtest::PumpMessages(100);
    SetWindowLongPtrA(f1, GWLP_WNDPROC, LONG_PTR(g_frameProc));
    // Without a wheel on the machine the key check is skipped.
    if (GetSystemMetrics(SM_MOUSEWHEELPRESENT)) {
        ASSERT_EQ(g_keys.size(), 2u);
        EXPECT_EQ(g_keys[0].second, WPARAM(VK_LEFT));
        EXPECT_EQ(g_keys[1].second, WPARAM(VK_RIGHT));
    }

    // One piece in each view: the hover information once per change, one index for both frames.
    HN_NestKus* pieces[2];
    for (int i = 0; i < 2; ++i) {
        HN_NestView* v = sessions[i]->View();
        v->m_World = LRECT(0, 1000, 1000, 0);
        v->m_Device = {0, 0, 500, 500};
        v->originX = v->originY = 0;
        pieces[i] = new HN_NestKus;
        pieces[i]->box.SetF(100.0f, 400.0f, 300.0f, 200.0f);  // window x 50..150, y 300..400
        v->pieces[0] = pieces[i];
        v->count = 1;
    }
    g_viewPieces.clear();
    g_viewProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(sessions[0]->windows->viewWindow, GWLP_WNDPROC, LONG_PTR(ViewSpy)));
    SetWindowLongPtrA(sessions[1]->windows->viewWindow, GWLP_WNDPROC, LONG_PTR(ViewSpy));
    // Onto the piece, within it, off it, over empty space, back on: only the first, third and
    // fifth moves change the hover, giving three messages. The second frame's move then reports 0
    // to its own view, although that frame never hovered a piece, because the shared index still
    // held the first frame's piece.
    Move(f1, 100, 350);
    Move(f1, 120, 360);
    Move(f1, 400, 100);
    Move(f1, 410, 100);
    Move(f1, 100, 350);
    g_NestSessions.SetActive(sessions[1]->key);
    Move(f2, 400, 100);  // empty space of the other frame
    Move(f1, 100, 350);  // the inactive frame does nothing
    ASSERT_EQ(g_viewPieces.size(), 4u);
    EXPECT_EQ(g_viewPieces[0], std::make_pair(sessions[0]->windows->viewWindow, LPARAM(pieces[0])));
    EXPECT_EQ(g_viewPieces[1], std::make_pair(sessions[0]->windows->viewWindow, LPARAM(0)));
    EXPECT_EQ(g_viewPieces[2], std::make_pair(sessions[0]->windows->viewWindow, LPARAM(pieces[0])));
    EXPECT_EQ(g_viewPieces[3], std::make_pair(sessions[1]->windows->viewWindow, LPARAM(0)));
    EXPECT_EQ(HN_LastHoverIndex(), -1);
    for (HN_NestSession* s : sessions)
        SetWindowLongPtrA(s->windows->viewWindow, GWLP_WNDPROC, LONG_PTR(g_viewProc));

    // The magnifier follows only past 10 / zoom pixels.
    HN_NestSession* s = sessions[1];
    ASSERT_NE(s->windows->magnifier, nullptr);
    // max keeps a zoom of 0 from dividing by zero. At zoom 2 the step is 5: a move of 4 on both
    // axes leaves the stored position at 200, while 5 along x alone updates it. A step of 1 or
    // less leaves no shorter move to try.
    const int step = 10 / std::max(1, s->windows->magnifier->GetZoom());
    s->windows->magnifierLastX = 200;
    s->windows->magnifierLastY = 200;
    if (step > 1) {
        Move(f2, 200 + step - 1, 200 + step - 1);
        EXPECT_EQ(s->windows->magnifierLastX, 200);
    }
    Move(f2, 200 + step, 200);
    EXPECT_EQ(s->windows->magnifierLastX, 200 + step);
    EXPECT_EQ(s->windows->magnifierLastY, 200);

    // NS_Size: the work area from the margins.
    s->options->area.Set(10, 20, 30, 40);
    SetWindowPos(f2, nullptr, 600, 0, 500, 400, SWP_NOZORDER);
    // World y grows upwards on the 1000 x 1000 mat, so the margins 10, 20, 30, 40 give left 10,
    // top 1000 - 20 = 980, right 1000 - 30 = 970 and bottom 40.
    const FRECT& wa = s->View()->workArea;
    EXPECT_EQ(wa.left, 10.0f);
    EXPECT_EQ(wa.top, 980.0f);
    EXPECT_EQ(wa.right, 970.0f);
    EXPECT_EQ(wa.bottom, 40.0f);
    RECT client;
    // The client edge makes the client area narrower than the 500 set for the window, so the
    // device width is compared with the measured one.
    GetClientRect(f2, &client);
    EXPECT_EQ(s->View()->m_Device.right, client.right);
}
