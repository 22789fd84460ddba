// The digitizing station's tool window in the operator's reach, read from the screen itself: it
// stays in front of the full-screen station window for ten seconds after right clicks on the
// table and after a click on one of its buttons, and the keys typed next go to the table.
#include "EntryFixture.h"
#include "digitizing/DGT_Messages.h"
#include "digitizing/DGT_Session.h"
#include "common/WinProc.h"
#include "nesting/tests/PaletteInFront.h"

#include <commctrl.h>
#include <algorithm>
#include <string>
#include <vector>

namespace {

using dgttest::Call;
using dgttest::Driver;
using dgttest::EntryTest;
using dgttest::MainWindows;

void InputRightClick(int x, int y)
{
    svtest::InputMouseMove(x, y);
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_MOUSE;
    in[0].mi.dwFlags = MOUSEEVENTF_RIGHTDOWN;
    in[1].mi.dwFlags = MOUSEEVENTF_RIGHTUP;
    SendInput(2, in, sizeof in[0]);
    svtest::PumpMessages(50);
}

// The main window's procedure under a test: the keys it receives are counted.
WNDPROC g_mainProc = nullptr;
std::vector<UINT> g_keys;
LRESULT Counting(HWND w, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_KEYDOWN)
        g_keys.push_back(UINT(wParam));
    return CallWindowProcA(g_mainProc, w, msg, wParam, lParam);
}

void Count(HWND main)
{
    g_keys.clear();
    g_mainProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(main, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(sv::GuardedWndProc<Counting>)));
}

void StopCounting(HWND main)
{
    if (g_mainProc && IsWindow(main))
        SetWindowLongPtrA(main, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_mainProc));
    g_mainProc = nullptr;
}

// The screen point at the middle of a toolbar button.
POINT ButtonPoint(HWND bar, int index)
{
    RECT b{};
    SendMessageA(bar, TB_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&b));
    POINT p{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
    ClientToScreen(bar, &p);
    return p;
}

// The one main window and its tool window shown: the session and the window.
bool StationUp(DGT_Session*& s, HWND& main)
{
    if (MainWindows().size() != 1 || !IsWindowVisible(MainWindows()[0]))
        return false;
    s = g_DgtSessions.GetActive();
    main = MainWindows()[0];
    return s && s->toolWindow && IsWindowVisible(s->toolWindow);
}

using PalettesInFront = EntryTest;

}  // namespace

TEST_F(PalettesInFront, TheToolWindowAfterRightClicksAndAButtonWithTheKeysOnTheTable)
{
    Call c(parent, HandDgtArea::FLAG_WINDOWS | HandDgtArea::FLAG_SECOND_SCREEN);  // as the order manager opens it
    Driver d(parent, 60000);
    DGT_Session* s = nullptr;
    HWND main = nullptr;
    stationtest::Watch watch;
    std::vector<std::string> problems;
    int rightClicks = 0;
    d.steps.push_back([&] {
        if (!StationUp(s, main))
            return false;
        svtest::SaveScreenshot("dgt_tools_in_front_start");
        const std::string now = stationtest::NotInFront(s->toolWindow);
        if (!now.empty())
            problems.push_back("at the start: " + now);
        Count(main);
        return true;
    });
    // Three right clicks on the table, away from the palettes, a second apart.
    d.steps.push_back([&] {
        RECT r;
        GetClientRect(main, &r);
        POINT p{r.right / 3, r.bottom * 2 / 3};
        ClientToScreen(main, &p);
        InputRightClick(p.x + rightClicks * 20, p.y);
        return ++rightClicks == 3;
    });
    d.steps.push_back([&] { return watch.Look(s->toolWindow, "right clicks on the table"); });
    // A click on the toolbar's last button that is enabled (the magnifier), then the numeric pad.
    d.steps.push_back([&] {
        HWND bar = s->toolsToolbar;
        const int n = int(SendMessageA(bar, TB_BUTTONCOUNT, 0, 0));
        for (int i = n - 1; i >= 0; --i) {
            TBBUTTON b{};
            SendMessageA(bar, TB_GETBUTTON, WPARAM(i), reinterpret_cast<LPARAM>(&b));
            if (!(b.fsStyle & TBSTYLE_SEP) && (b.fsState & TBSTATE_ENABLED)) {
                const POINT p = ButtonPoint(bar, i);
                svtest::InputClick(p.x, p.y);
                return true;
            }
        }
        problems.push_back("no enabled button on the tool window");
        return true;
    });
    d.steps.push_back([&] {
        g_keys.clear();
        svtest::InputKey(VK_NUMPAD7);
        return true;
    });
    d.steps.push_back([&] {
        if (std::find(g_keys.begin(), g_keys.end(), UINT(VK_NUMPAD7)) == g_keys.end()) {
            HWND focus = GetFocus();
            char cls[64] = "";
            GetClassNameA(focus, cls, sizeof cls);
            problems.push_back(std::string("the numeric pad's 7 after a tool button went to ") + cls);
        }
        return true;
    });
    d.steps.push_back([&] { return watch.Look(s->toolWindow, "a tool button"); });
    d.steps.push_back([&] {
        StopCounting(main);
        EXPECT_EQ(1, CloseDgtSession(s->key));
        return true;
    });
    ASSERT_EQ(1, c.Run());
    StopCounting(main);
    EXPECT_FALSE(d.timedOut);
    if (!watch.problem.empty())
        problems.push_back(watch.problem);
    for (const std::string& p : problems)
        ADD_FAILURE() << p;
}
