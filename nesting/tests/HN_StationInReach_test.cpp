// The nesting station in the operator's reach: its Tools window stays in front of its full-screen
// frame, as the screen itself shows it, for ten seconds after each click that once put it under
// the frame (a size in the piece menu's list, a piece put on the table); the station's keys work
// after each such click without another one; the first view shows the whole table below the
// piece menu in the nest.
#include "nesting/station/model/HN_CLS_IOKUS.h"
#include "nesting/station/model/HN_CursorKus.h"
#include "nesting/station/model/HN_HandState.h"
#include "nesting/station/model/HN_NestInput.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/model/HN_NestView.h"
#include "nesting/station/model/HN_Options.h"
#include "nesting/station/window/HN_NestFrame.h"
#include "nesting/station/window/HN_NestRun.h"
#include "nesting/station/window/HN_NestWindows.h"
#include "nesting/station/window/HN_PieceMenu.h"
#include "PaletteInFront.h"
#include "RunFixture.h"
#include "StationFixture.h"
#include "common/tests/support/SvTestSupport.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using StationInReach = stationtest::RunTest;

HN_CLS_IOKUS Record(const char* name, const char* size, float w, float h)
{
    HN_CLS_IOKUS r;
    r.SetName(name, size, "G", "Oxford");
    const tagAPOINT pts[] = {{0, 0, ATR()}, {0, h, ATR()}, {w, h, ATR()}, {w, 0, ATR()}, {0, 0, ATR()}};
    r.SetPoints(pts, 5, 5);
    r.boundaryBox.SetF(0.0f, h, w, 0.0f);
    r.fullBox = r.boundaryBox;
    r.orderedOriginals = r.orderedFlipped = 20;
    return r;
}

// A key typed by the operator. Not handled here: the key may open a question whose own loop must
// run the next steps.
void KeyPress(WORD vk)
{
    INPUT in[2] = {};
    for (INPUT& i : in) {
        i.type = INPUT_KEYBOARD;
        i.ki.wVk = vk;
        i.ki.wScan = WORD(MapVirtualKeyA(vk, 0));
    }
    in[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, in, sizeof in[0]);
}

// The order manager's stand-in out of the way of the station's windows (the size list and the
// Tools window lie where it was made).
void MoveOwnerAside(HWND parent)
{
    SetWindowPos(parent, nullptr, 400, GetSystemMetrics(SM_CYSCREEN) - 120, 200, 100, SWP_NOZORDER | SWP_NOACTIVATE);
}

// A tooltip window of this thread on the screen.
bool VisibleTip()
{
    bool found = false;
    EnumThreadWindows(GetCurrentThreadId(), [](HWND w, LPARAM p) -> BOOL {
        char cls[64] = "";
        GetClassNameA(w, cls, sizeof cls);
        if (strcmp(cls, "tooltips_class32") == 0 && IsWindowVisible(w))
            *reinterpret_cast<bool*>(p) = true;
        return TRUE;
    }, reinterpret_cast<LPARAM>(&found));
    return found;
}

POINT ScreenCentre(HWND w, const RECT& client)
{
    POINT p{(client.left + client.right) / 2, (client.top + client.bottom) / 2};
    ClientToScreen(w, &p);
    return p;
}

}  // namespace

TEST_F(StationInReach, ToolsInFrontAfterASizeClickAndAPlacementWithTheKeysAtOnce)
{
    {
        Options seed;
        seed.Load(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
        seed.ViewMenuInNest = 1;
        seed.system.ShowMagnify = 0;
        seed.Save(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    }
    stationtest::ShownArea run(parent, {Record("Vamp", "38", 300, 200), Record("Heel", "39", 200, 150)});
    run.area.flags = HN_LOADAREA::ShowWindow | HN_LOADAREA::ScreenModeA;  // as the order manager opens one table
    MoveOwnerAside(parent);
    std::vector<std::string> problems;
    bool endAsked = false, dropped = false, placed = false, tipShown = false;
    stationtest::Watch watch;
    DWORD keyAt = 0;
    {
        stationtest::Driver d;
        d.deadline = GetTickCount() + 60000;
        // A step's own input pumps messages, and the driver's timer would run the next steps
        // inside it: one step at a time.
        bool inStep = false;
        auto step = [&](std::function<bool()> f) {
            d.steps.push_back([&inStep, f] {
                if (inStep)
                    return false;
                inStep = true;
                const bool done = f();
                inStep = false;
                return done;
            });
        };
        auto session = [] { return g_NestSessions.GetActive(); };
        auto tools = [&] { return session() ? session()->windows->toolsWindow : nullptr; };
        HWND list = nullptr;
        step([&] {
            HN_NestSession* s = session();
            if (!s || !s->windows->hwnd || !IsWindowVisible(s->windows->hwnd) || !s->pieceMenu->menuWindow)
                return false;
            list = GetDlgItem(s->pieceMenu->menuWindow, IDC_MENU_LIST);
            svtest::SaveScreenshot("tools_in_front_start");
            const std::string now = stationtest::NotInFront(tools());
            if (!now.empty())
                problems.push_back("at the start: " + now);
            return list != nullptr;
        });
        // The mouse resting on a Tools button tells its tip before any click.
        step([&] {
            HWND bar = session()->windows->toolbar;
            RECT b{};
            SendMessageA(bar, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&b));
            const POINT p = ScreenCentre(bar, b);
            svtest::InputMouseMove(p.x - 1, p.y);
            svtest::InputMouseMove(p.x, p.y);
            keyAt = GetTickCount();
            return true;
        });
        step([&] {
            if (VisibleTip()) {
                tipShown = true;
                svtest::SaveScreenshot("tools_tip_at_once");
                return true;
            }
            return GetTickCount() - keyAt > 4000;
        });
        // A click on the second size of the list.
        step([&] {
            RECT item{};
            if (SendMessageA(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item)) == LB_ERR)
                return false;
            const POINT p = ScreenCentre(list, item);
            svtest::InputClick(p.x, p.y);
            return true;
        });
        step([&] { return watch.Look(tools(), "a size click"); });
        // Esc, typed at once, asks whether to end the nest.
        step([&] {
            KeyPress(VK_ESCAPE);
            keyAt = GetTickCount();
            return true;
        });
        step([&] {
            if (HWND q = svtest::FindThreadDialog("Nesting")) {
                endAsked = true;
                svtest::SaveScreenshot("tools_in_front_end_question");
                svtest::ClickDialogButton(q, IDCANCEL);
                return true;
            }
            return GetTickCount() - keyAt > 3000;
        });
        // A piece from the menu, put down by a click on the table.
        step([&] {
            HN_NestSession* s = session();
            HWND cell = GetDlgItem(s->pieceMenu->menuWindow, MENU_CELL_BASE + 1);
            if (!cell || svtest::FindThreadDialog("Nesting"))
                return false;
            RECT r;
            GetClientRect(cell, &r);
            const POINT p = ScreenCentre(cell, r);
            svtest::InputClick(p.x, p.y);
            return true;
        });
        step([&] {
            HN_NestSession* s = session();
            if (!s->pieceMenu->cursor)
                return false;
            POINT p;
            GetCursorPos(&p);
            svtest::InputClick(p.x, p.y);
            return true;
        });
        step([&] {
            HN_NestSession* s = session();
            placed = s->View() && s->View()->count >= 1;
            return placed || GetTickCount() - keyAt > 8000;
        });
        step([&] { return watch.Look(tools(), "a placement"); });
        // Esc drops the piece that hangs on the cursor, or asks to end when none does.
        step([&] {
            KeyPress(VK_ESCAPE);
            keyAt = GetTickCount();
            return true;
        });
        step([&] {
            HN_NestSession* s = session();
            if (HWND q = svtest::FindThreadDialog("Nesting")) {
                dropped = true;
                svtest::ClickDialogButton(q, IDCANCEL);
                return true;
            }
            if (!s->pieceMenu->cursor) {
                dropped = true;
                return true;
            }
            return GetTickCount() - keyAt > 3000;
        });
        step([&] {
            // The nest holds a piece: its end would ask what to keep. The window closes as a
            // crash of the order manager would close it.
            if (HN_NestSession* s = session())
                DestroyWindow(s->windows->hwnd);
            return true;
        });
        EXPECT_EQ(HN_HandNest(&run.in), 1);
        EXPECT_FALSE(d.timedOut);
    }
    if (!watch.problem.empty())
        problems.push_back(watch.problem);
    EXPECT_TRUE(tipShown) << "no tip for the Tools button under the mouse";
    EXPECT_TRUE(endAsked) << "Esc after the size click asked nothing";
    EXPECT_TRUE(placed) << "the click on the table put no piece";
    EXPECT_TRUE(dropped) << "Esc after the placement did nothing";
    for (const std::string& p : problems)
        ADD_FAILURE() << p;
}

TEST_F(StationInReach, TheFirstViewShowsTheTableBelowThePieceMenu)
{
    {
        Options seed;
        seed.Load(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
        seed.ViewMenuInNest = 1;
        seed.view_NestOnCentre = 0;
        seed.Save(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    }
    stationtest::ShownArea run(parent, {Record("Vamp", "38", 300, 200)});
    run.area.flags = HN_LOADAREA::ShowWindow | HN_LOADAREA::ScreenModeA;
    run.width = 2400;
    run.length = 1600;  // a tall table: the fit is by its length
    RECT client{}, menu{};
    long top = 0, bottom = 0, right = 0;
    bool seen = false;
    {
        stationtest::Driver d;
        d.steps.push_back([&] {
            HN_NestSession* s = g_NestSessions.GetActive();
            if (!s || !s->windows->hwnd || !IsWindowVisible(s->windows->hwnd) || !s->pieceMenu->menuWindow ||
                !IsWindowVisible(s->pieceMenu->menuWindow))
                return false;
            HWND frame = s->windows->hwnd;
            GetClientRect(frame, &client);
            GetWindowRect(s->pieceMenu->menuWindow, &menu);
            MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&menu), 2);
            const HN_NestView* v = s->View();
            top = v->WorldToDevYi(s->matLength);
            bottom = v->WorldToDevYi(0);
            right = v->WorldToDevXi(s->matWidth);
            svtest::SaveScreenshot("first_view_below_the_piece_menu");
            seen = true;
            PostMessageA(frame, WM_COMMAND, 502, 0);
            return true;
        });
        EXPECT_EQ(HN_HandNest(&run.in), 1);
        EXPECT_FALSE(d.timedOut);
    }
    ASSERT_TRUE(seen);
    EXPECT_GT(menu.bottom, 50) << "the menu fits itself to a row of cells";
    EXPECT_GE(top, menu.bottom - 1) << "the table's far edge lies below the piece menu";
    EXPECT_LE(bottom, client.bottom + 1) << "the table's near edge lies on the window";
    EXPECT_LE(right, client.right + 1);
    EXPECT_GT(bottom - top, (client.bottom - menu.bottom) * 9 / 10) << "the table fills the free part";
}
