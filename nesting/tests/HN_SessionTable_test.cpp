/*
 * Checks how nest sessions are created, found, sent commands, switched and closed, with plain spy
 * windows standing in for the real frames, Tools and View windows. The tests work on the one
 * global table, g_NestSessions: Alloc must come before the first Add, and Free before another
 * Alloc. Commands go by session key to the session's window, where the spy's window procedure
 * counts them for the test to read back. Closing and switching are tested on two sessions that
 * name each other as partner, since the outcome depends on both.
 */
#include "nesting/station/model/HN_HandState.h"
#include "nesting/station/model/HN_NestLayout.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/window/HN_NestWindows.h"
#include "nesting/station/window/HN_NestSessionWin.h"
#include "nesting/station/model/HN_NestView.h"
#include "nesting/station/model/HN_Options.h"
#include "common/geom/TEState.h"
#include "nesting/tests/RegistryFixture.h"
#include "nesting/tests/StationFixture.h"
#include "common/tests/support/SvTestSupport.h"
#include "common/tests/support/OperatorInput.h"

#include <gtest/gtest.h>
#include <map>

namespace {

// Counts what reaches a window: session messages and system commands.
struct Spy {
    // Function-local statics outlive a single test, so a test that relies on exact counts clears
    // its map first. Indexing with a window that got no message yields 0, so absence can be tested
    // directly.
    static std::map<HWND, int>& Sessions() { static std::map<HWND, int> m; return m; }
    static std::map<HWND, int>& Refreshes() { static std::map<HWND, int> m; return m; }
    static WPARAM& LastWParam() { static WPARAM w; return w; }
    static LRESULT CALLBACK Proc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
    {
        if (msg == HN_WM_SESSION) {
            ++Sessions()[w];
            LastWParam() = wp;
            // The answer is derived from lp so that a test can tell a delivered message from the
            // plain 0 of a failed send: 41 goes in, 42 comes back.
            return lp + 1;
        }
        if (msg == WM_SYSCOMMAND && wp == HN_SC_TOOLSREFRESH) {
            ++Refreshes()[w];
            return 0;
        }
        // Creation messages such as WM_NCCREATE arrive here too and need the default answer, or
        // CreateWindowExA would fail.
        return DefWindowProcA(w, msg, wp, lp);
    }
    static HWND Make(const char* title, DWORD style = WS_POPUP)
    {
        // The initialiser runs on the first call only, because registering the same class name a
        // second time in the process would fail.
        static const char* cls = [] {
            WNDCLASSA wc{};
            wc.lpfnWndProc = Proc;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.lpszClassName = "HnSpyWindow";
            RegisterClassA(&wc);
            return "HnSpyWindow";
        }();
        return CreateWindowExA(0, cls, title, style, 0, 0, 200, 150, nullptr, nullptr, GetModuleHandleA(nullptr),
                               nullptr);
    }
};

class SessionTable : public ::testing::Test {
protected:
    // The table is global, so it is released after each test; otherwise the next Alloc would throw
    // and the keys would not restart at 1000.
    void TearDown() override { g_NestSessions.Free(); }
};

}  // namespace

TEST_F(SessionTable, UnallocatedFullAndFreed)
{
    // Before Alloc, lookups and senders answer null or 0, while Add throws.
    EXPECT_FALSE(g_NestSessions.IsAllocated());
    EXPECT_EQ(FindNestSession(1000), nullptr);
    EXPECT_EQ(g_NestSessions.GetActive(), nullptr);
    EXPECT_EQ(SendSessionCommand(1000, 1, 0, 0), 0);
    EXPECT_EQ(BroadcastSessionCommand(1, 0, 0), 0);
    EXPECT_THROW(g_NestSessions.Add(0), TEState::TERange);

    // Alloc(2) reports a capacity of 3 but accepts two sessions: the third Add below throws
    // TERange.
    EXPECT_EQ(g_NestSessions.Alloc(2), 1);
    EXPECT_EQ(g_NestSessions.GetCapacity(), 3);
    EXPECT_THROW(g_NestSessions.Alloc(2), TEState::TENextAccess);
    HN_NestSession* a = g_NestSessions.Add(4);
    HN_NestSession* b = g_NestSessions.Add(5);
    // Keys count up from 1000 in the order of Add, whatever area index is passed: Add(4) gives
    // 1000 and Add(5) gives 1001.
    EXPECT_EQ(a->key, 1000u);
    EXPECT_EQ(b->key, 1001u);
    EXPECT_EQ(b->areaIndex, 5);
    EXPECT_EQ(b->partnerKey, 0u);
    EXPECT_THROW(g_NestSessions.Add(6), TEState::TERange);
    EXPECT_EQ(g_NestSessions.GetCount(), 2);
    EXPECT_EQ(FindNestSession(1001), b);
    EXPECT_EQ(FindNestSession(1002), nullptr);
    // This lookup goes by area index, not by slot or key, so 4 finds the first session.
    EXPECT_EQ(g_NestSessions.FindByIndex(4), a);
    EXPECT_EQ(g_NestSessions.FindByIndex(7), nullptr);

    g_NestSessions.SetActive(1001);
    EXPECT_EQ(g_NestSessions.GetActive(), b);
    EXPECT_TRUE(IsActiveSessionKey(1001));
    EXPECT_EQ(IsActiveAndIdle(1001), 1);
    // Idle means no cutting in progress: the same key that gave 1 now gives 0. Key 1000 gives 0 as
    // well, because it is not the active session.
    b->cuttingActive = 1;
    EXPECT_EQ(IsActiveAndIdle(1001), 0);
    EXPECT_EQ(IsActiveAndIdle(1000), 0);

    g_NestSessions.Free();
    EXPECT_FALSE(g_NestSessions.IsAllocated());
    EXPECT_EQ(FindNestSession(1000), nullptr);
    EXPECT_EQ(g_NestSessions.GetActive(), nullptr);
    EXPECT_EQ(g_NestSessions.GetActiveKey(), 0u);
    // A freed table can be sized again, keys restart.
    g_NestSessions.Alloc(1);
    EXPECT_EQ(g_NestSessions.Add(0)->key, 1000u);
}

TEST_F(SessionTable, SendersReachTheSessionWindowsOnly)
{
    HWND w1 = Spy::Make("one");
    HWND w2 = Spy::Make("two");
    Spy::Sessions().clear();
    g_NestSessions.Alloc(3);
    g_NestSessions.Add(0)->windows->hwnd = w1;
    g_NestSessions.Add(0)->windows->hwnd = w2;
    g_NestSessions.Add(1);  // no window yet

    // The command and its extra value travel packed in wParam, 9 in the low word and 3 in the high
    // word; lParam passes through unchanged.
    EXPECT_EQ(SendSessionCommand(1001, 9, 3, 41), 42);
    EXPECT_EQ(Spy::LastWParam(), WPARAM(MAKEWPARAM(9, 3)));
    // Two ways to reach nobody: key 1005 is not in the table, and session 1002 exists but has no
    // window. Both give 0, and the counts below prove that neither went to another window.
    EXPECT_EQ(SendSessionCommand(1005, 9, 0, 41), 0);
    EXPECT_EQ(SendSessionCommand(1002, 9, 0, 41), 0);
    EXPECT_EQ(Spy::Sessions()[w1], 0);
    EXPECT_EQ(Spy::Sessions()[w2], 1);
    // The broadcast passes over the session without a window and adds one message to each of the
    // other two: w1 goes from 0 to 1, w2 from 1 to 2.
    EXPECT_EQ(BroadcastSessionCommand(2, 0, 0), 1);
    EXPECT_EQ(Spy::Sessions()[w1], 1);
    EXPECT_EQ(Spy::Sessions()[w2], 2);
    DestroyWindow(w1);
    DestroyWindow(w2);
}

namespace {

// Two sessions of a two-window area with real windows: frames, Tools and View windows.
class SessionWindows : public regtest::StationRegistry {
protected:
    void SetUp() override
    {
        regtest::StationRegistry::SetUp();
        stationtest::EnsureAttached();
        // On a fresh table the two sessions get keys 1000 (left) and 1001 (right), which the close
        // cases use as literals.
        g_NestSessions.Alloc(2);
        left = g_NestSessions.Add(0);
        right = g_NestSessions.Add(0);
        layout = new HN_NestLayout(int32_t(left->key), int32_t(right->key));
        int i = 0;
        for (HN_NestSession* s : {left, right}) {
            s->layout = layout;
            s->options = new Options;
            s->options->ViewMenuInNest = 0;
            s->pieceMenu = new HN_HandState();
            s->windows->hwnd = Spy::Make(i == 0 ? "frame L" : "frame R", WS_POPUP | WS_VISIBLE);
            s->windows->pairedWindow = s->windows->hwnd;
            s->windows->toolsWindow = Spy::Make("tools", WS_POPUP | WS_VISIBLE);
            s->windows->viewWindow = Spy::Make("view", WS_POPUP | WS_VISIBLE);
            ++i;
        }
        // The cross references need both keys and both frames, so they can only be set once the
        // loop has finished.
        left->partnerKey = right->key;
        right->partnerKey = left->key;
        // Side by side without the menu in the nest: each hosts the other's piece menu.
        left->windows->pairedWindow = right->windows->hwnd;
        right->windows->pairedWindow = left->windows->hwnd;
        // Starting with the left session active makes the later switch to the right one a real
        // change.
        g_NestSessions.SetActive(left->key);
    }
    void TearDown() override
    {
        for (HN_NestSession* s : {left, right}) {
            // The closing tests have already destroyed frames by now, hence the IsWindow test
            // before each DestroyWindow.
            for (HWND w : {s->windows->hwnd, s->windows->toolsWindow, s->windows->viewWindow})
                if (IsWindow(w))
                    DestroyWindow(w);
            delete s->options;
            delete s->pieceMenu;
        }
        // Both sessions point to this one layout, so it is deleted once, outside the loop. The
        // table goes after it, since the loop still reaches windows and options through the
        // sessions.
        delete layout;
        g_NestSessions.Free();
        regtest::StationRegistry::TearDown();
    }
    // Makes a nest count as occupied without going through the placement code. It overwrites slot
    // 0, so the nest must be emptied beforehand.
    void Place(HN_NestSession* s)
    {
        HN_NestView* v = s->View();
        v->pieces[0] = new HN_NestKus;
        v->count = 1;
    }

    HN_NestSession* left = nullptr;
    HN_NestSession* right = nullptr;
    HN_NestLayout* layout = nullptr;
};

}  // namespace

TEST_F(SessionWindows, CloseIsRefusedWhileEitherNestHoldsPieces)
{
    // The refusal names the closing session's own nest if that holds pieces, otherwise the
    // partner's. In the third row both are occupied and 1001 closes, so the right one is named; in
    // the fourth only the left holds pieces, so closing 1001 names the left.
    const struct { bool leftPieces, rightPieces; uint32_t closing; const char* caption; HWND* owner; } cases[] = {
        {true, false, 1000, "Nest area Left (Single) ", &left->windows->hwnd},
        {false, true, 1000, "Nest area Right ", &right->windows->hwnd},
        {true, true, 1001, "Nest area Right ", &right->windows->hwnd},
        {true, false, 1001, "Nest area Left (Single) ", &left->windows->hwnd},
    };
    for (const auto& c : cases) {
        left->View()->FreeKus();
        right->View()->FreeKus();
        if (c.leftPieces)
            Place(left);
        if (c.rightPieces)
            Place(right);
        std::string caption, text;
        HWND owner = nullptr;
        bool toolsDisabled = false;
        // The answerer has to exist before the close call, which waits on the message box. What is
        // true only while the box is open, such as its owner and the disabled Tools windows, is
        // recorded in this callback and compared afterwards.
        svtest::DialogAnswerer answer(nullptr, [&](HWND d) {
            caption = svtest::WindowText(d);
            owner = GetWindow(d, GW_OWNER);
            toolsDisabled = !IsWindowEnabled(left->windows->toolsWindow) && !IsWindowEnabled(right->windows->toolsWindow);
            char buf[256] = {};
            // EnumChildWindows takes a plain function pointer, so the lambda cannot capture and
            // gets the buffer through LPARAM. Returning TRUE continues to the next child.
            EnumChildWindows(d, [](HWND child, LPARAM p) -> BOOL {
                char t[256];
                GetWindowTextA(child, t, sizeof t);
                if (strstr(t, "Remove pieces"))
                    strcpy(reinterpret_cast<char*>(p), t);
                return TRUE;
            }, LPARAM(buf));
            text = buf;
            svtest::ClickDialogButton(d, IDOK);
        });
        EXPECT_EQ(CloseSessionWindows(c.closing), 0);
        EXPECT_TRUE(answer.Answered());
        EXPECT_EQ(caption, c.caption) << c.closing;
        EXPECT_EQ(text, "Remove pieces from the nesting area before closing !");
        EXPECT_EQ(owner, *c.owner);
        EXPECT_TRUE(toolsDisabled);
        // The Tools windows must be usable again once the message is answered, and a refused close
        // leaves both frames standing.
        EXPECT_TRUE(IsWindowEnabled(left->windows->toolsWindow) && IsWindowEnabled(right->windows->toolsWindow));
        EXPECT_TRUE(IsWindow(left->windows->hwnd) && IsWindow(right->windows->hwnd));
    }
}

TEST_F(SessionWindows, EmptyNestsSavePlacementsAndCloseBothFrames)
{
    MoveWindow(left->windows->toolsWindow, 33, 44, 120, 90, FALSE);
    MoveWindow(right->windows->viewWindow, 55, 66, 120, 90, FALSE);
    EXPECT_EQ(CloseSessionWindows(left->key), 1);
    EXPECT_FALSE(IsWindow(left->windows->hwnd));
    EXPECT_FALSE(IsWindow(right->windows->hwnd));
    const regtest::Value tools = regtest::Read(regtest::Path(regtest::NestKey, "Settings\\Left"), "ToolWin");
    const regtest::Value view = regtest::Read(regtest::Path(regtest::NestKey, "Settings\\Right"), "ViewWin");
    // 44 bytes is the size of a WINDOWPLACEMENT: three 32-bit values (12), two points (16) and a
    // rectangle (16). The size is asserted because the cast below reads the bytes as that
    // structure.
    ASSERT_EQ(tools.data.size(), 44u);
    ASSERT_EQ(view.data.size(), 44u);
    const auto* placement = reinterpret_cast<const WINDOWPLACEMENT*>(tools.data.data());
    EXPECT_EQ(placement->rcNormalPosition.left, 33);
    EXPECT_EQ(placement->rcNormalPosition.top, 44);
    // Both Tools windows were saved for their own side.
    EXPECT_TRUE(regtest::Read(regtest::Path(regtest::NestKey, "Settings\\Right"), "ToolWin").found);
    EXPECT_FALSE(regtest::Read(regtest::Path(regtest::NestKey, "Settings\\Left"), "Menu").found);
    EXPECT_EQ(CloseSessionWindows(1007), 0);
}

TEST_F(SessionWindows, AloneOnlyTheOwnFrameCloses)
{
    left->partnerKey = 0;
    right->partnerKey = 0;
    // The right session is the one closed here because its placement must then appear under
    // Settings\Left, which closing the left one could not show.
    EXPECT_EQ(CloseSessionWindows(right->key), 1);
    EXPECT_FALSE(IsWindow(right->windows->hwnd));
    EXPECT_TRUE(IsWindow(left->windows->hwnd));
    // Alone a session is the left table.
    EXPECT_TRUE(regtest::Read(regtest::Path(regtest::NestKey, "Settings\\Left"), "ToolWin").found);
}

TEST_F(SessionWindows, SwitchActiveShowsTheNewAndHidesThePartnersCompanions)
{
    Spy::Refreshes().clear();
    right->windows->viewHidden = 1;
    // Imitates a mouse press still under way in the nest being left; the switch must reset both
    // flags.
    left->pieceMenu->leftPressed = 1;
    left->pieceMenu->captured = 1;
    EXPECT_EQ(SwitchActive(right->key), 1);
    EXPECT_EQ(g_NestSessions.GetActiveKey(), right->key);
    EXPECT_FALSE(optest::OnDisplay(left->windows->toolsWindow, false));
    EXPECT_FALSE(optest::OnDisplay(left->windows->viewWindow, false));
    EXPECT_TRUE(optest::OnDisplay(right->windows->toolsWindow));
    EXPECT_FALSE(optest::OnDisplay(right->windows->viewWindow, false));  // hidden by its flag
    EXPECT_EQ(left->pieceMenu->leftPressed, 0);
    EXPECT_EQ(left->pieceMenu->captured, 0);
    // Only the Tools window of the newly active session is told to refresh, and only once.
    EXPECT_EQ(Spy::Refreshes()[right->windows->toolsWindow], 1);
    EXPECT_EQ(Spy::Refreshes()[left->windows->toolsWindow], 0);
    // Both frames stay shown in the side-by-side mode.
    EXPECT_TRUE(optest::OnDisplay(left->windows->hwnd) && optest::OnDisplay(right->windows->hwnd));

    // Projector or screen mode A: only the active frame is shown.
    right->projector = 1;
    // The projector flag is set on the session being switched away from, and that is enough to
    // hide its frame.
    EXPECT_EQ(SwitchActive(left->key), 1);
    EXPECT_TRUE(optest::OnDisplay(left->windows->hwnd));
    EXPECT_FALSE(optest::OnDisplay(right->windows->hwnd, false));
    EXPECT_TRUE(optest::OnDisplay(left->windows->viewWindow));

    left->partnerKey = 0;
    // The left session is already active here. Partner key 0 and the unknown key 1009 both make
    // the call return 0.
    EXPECT_EQ(SwitchActive(left->key), 0);
    left->partnerKey = 1009;
    EXPECT_EQ(SwitchActive(left->key), 0);
}
