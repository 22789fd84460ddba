// The station as the operator first meets it, started as the order manager starts it: every
// window it shows lies on the screen, the Tools window is in sight inside its frame above the
// piece menu in the nest, names the keys of the road in its caption, and offers the piece menu, the cut and the end
// in its first row, in one row and in two.
#include "nesting/station/model/HN_HandState.h"
#include "nesting/station/model/HN_NestInput.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/model/HN_Options.h"
#include "nesting/station/window/HN_NestFrame.h"
#include "nesting/station/window/HN_NestRun.h"
#include "nesting/station/window/HN_NestWindows.h"
#include "nesting/station/window/HN_ToolsView.h"
#include "nesting/tests/RunFixture.h"
#include "nesting/tests/StationFixture.h"
#include "common/tests/support/SvTestSupport.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

namespace {

using StationScreen = stationtest::RunTest;

std::string Describe(HWND w)
{
    char cls[64] = "";
    GetClassNameA(w, cls, sizeof cls);
    RECT r{};
    GetWindowRect(w, &r);
    return std::string(cls) + " '" + svtest::WindowText(w) + "' at " + std::to_string(r.left) + "," +
           std::to_string(r.top) + "-" + std::to_string(r.right) + "," + std::to_string(r.bottom);
}

// Each visible top-level window of this thread that lies outside the screen.
std::string OffTheScreen()
{
    std::string out;
    EnumThreadWindows(GetCurrentThreadId(), [](HWND w, LPARAM p) -> BOOL {
        RECT r;
        if (!IsWindowVisible(w) || !GetWindowRect(w, &r) || r.right <= r.left || r.bottom <= r.top)
            return TRUE;
        char cls[64] = "";
        GetClassNameA(w, cls, sizeof cls);
        if (strcmp(cls, "tooltips_class32") == 0)
            return TRUE;
        MONITORINFO m{};
        m.cbSize = sizeof m;
        GetMonitorInfoA(MonitorFromWindow(w, MONITOR_DEFAULTTONEAREST), &m);
        // Companions and questions keep to the work area; a frame may take the whole monitor.
        const RECT& area = strcmp(cls, "TICPROCDLL") == 0 ? m.rcMonitor : m.rcWork;
        if (r.left < area.left || r.top < area.top || r.right > area.right || r.bottom > area.bottom)
            *reinterpret_cast<std::string*>(p) += Describe(w) + "\n";
        return TRUE;
    }, reinterpret_cast<LPARAM>(&out));
    return out;
}

// What the operator cannot see or reach of the Tools window of the active session.
std::string ToolsProblems(const HN_NestSession& s)
{
    HWND tools = s.windows->toolsWindow, frame = s.windows->hwnd;
    if (!tools || !IsWindowVisible(tools))
        return "no Tools window in sight";
    std::string out;
    RECT r;
    GetWindowRect(tools, &r);
    const POINT middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    HWND menu = s.pieceMenu ? s.pieceMenu->menuWindow : nullptr;
    // A floating piece menu covers the whole frame, the Tools window inside it included, until a
    // piece is picked (the frame takes no input meanwhile).
    const bool floatingMenu = menu && IsWindowVisible(menu) && !(GetWindowLongPtrA(menu, GWL_STYLE) & WS_CHILD);
    HWND at = WindowFromPoint(middle);
    if (!floatingMenu && (!at || (at != tools && !IsChild(tools, at))))
        out += "the Tools window is covered by " + (at ? Describe(at) : "nothing") + "\n";
    // The Tools window is a palette of its frame: owned by it, above it in the window order and
    // inside its client area.
    RECT inside, client;
    GetClientRect(frame, &client);
    MapWindowPoints(frame, nullptr, reinterpret_cast<POINT*>(&client), 2);
    bool above = false;
    for (HWND w = GetWindow(frame, GW_HWNDPREV); w && !above; w = GetWindow(w, GW_HWNDPREV))
        above = w == tools;
    if (GetWindow(tools, GW_OWNER) != frame || (GetWindowLongPtrA(tools, GWL_STYLE) & WS_CHILD) || !above)
        out += "the Tools window is not a palette above its frame\n";
    if (!IntersectRect(&inside, &r, &client) || !EqualRect(&inside, &r))
        out += "the Tools window lies beyond its frame's client area\n";
    const std::string caption = svtest::WindowText(tools);
    for (const char* key : {"F11", "F9", "Esc"})
        if (caption.find(key) == std::string::npos)
            out += std::string("the caption does not name ") + key + ": " + caption + "\n";
    // The first row: the buttons on the top of the first button.
    HWND bar = s.windows->toolbar;
    RECT first{};
    SendMessageA(bar, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
    for (int command : {502, 453, 503}) {
        const LRESULT i = SendMessageA(bar, TB_COMMANDTOINDEX, WPARAM(command), 0);
        RECT b{};
        if (i < 0 || !SendMessageA(bar, TB_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&b)))
            out += "no button " + std::to_string(command) + " (piece menu in the nest: " +
                   std::to_string(s.options ? s.options->ViewMenuInNest : -1) + ")\n";
        else if (b.top != first.top)
            out += "button " + std::to_string(command) + " is not in the first row\n";
        else if (b.right > r.right - r.left)
            out += "button " + std::to_string(command) + " lies beyond the Tools window's edge\n";
    }
    return out;
}

}  // namespace

TEST_F(StationScreen, EveryWindowOnTheScreenAndTheToolsInSightWithTheirKeys)
{
    struct Case {
        const char* name;
        uint32_t flags;
        int areas;
        bool viewMenuInNest;
    };
    const Case cases[] = {
        {"projector", HN_LOADAREA::ShowWindow | HN_LOADAREA::Projector, 1, false},
        {"projector_menu_in_nest", HN_LOADAREA::ShowWindow | HN_LOADAREA::Projector, 1, true},
        {"one_table", HN_LOADAREA::ShowWindow, 1, false},
        {"two_tables", HN_LOADAREA::ShowWindow, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            Options seed;
            seed.Load(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
            seed.ViewMenuInNest = c.viewMenuInNest ? 1 : 0;
            seed.Save(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
        }
        stationtest::ShownArea run(parent, {});
        run.in.windowCount = c.areas;
        run.in.areaCount = 1;
        run.area.flags = c.flags;
        HN_LOADAREA areas[2] = {run.area, run.area};
        if (c.areas == 2) {
            run.in.areas = areas;
            run.in.areaCount = 2;
        }
        std::string problems;
        bool checked = false;
        {
            stationtest::Driver d;
            d.steps.push_back([&] {
                HN_NestSession* s = g_NestSessions.GetActive();
                const bool up = s && s->windows->hwnd && IsWindowVisible(s->windows->hwnd);
                return up;
            });
            for (int extent : {0, 1}) {
                d.steps.push_back([&, extent] {
                    HN_NestSession* s = g_NestSessions.GetActive();
                    if (!s || !s->windows->toolsWindow || !s->pieceMenu)
                        return false;
                    if (s->pieceMenu->toolExtent != extent)
                        SendMessageA(s->windows->toolsWindow, WM_SYSCOMMAND, SC_TOOLSEXTENT, 0);
                    return true;
                });
                d.steps.push_back([&, extent] {
                    HN_NestSession* s = g_NestSessions.GetActive();
                    svtest::SaveScreenshot(std::string("station_on_screen_") + c.name + (extent ? "_two_rows" : ""));
                    const std::string off = OffTheScreen();
                    if (!off.empty())
                        problems += "off the screen:\n" + off;
                    const std::string tools = ToolsProblems(*s);
                    if (!tools.empty())
                        problems += std::string(extent ? "two rows: " : "one row: ") + tools;
                    checked = true;
                    return true;
                });
            }
            stationtest::PushEndSteps(d, [] {
                HN_NestSession* s = g_NestSessions.GetActive();
                return s ? s->windows->hwnd : nullptr;
            });
            EXPECT_EQ(HN_HandNest(&run.in), 1);
            EXPECT_FALSE(d.timedOut);
        }
        EXPECT_TRUE(checked);
        EXPECT_EQ(problems, "");
        EXPECT_EQ(stationtest::FindFrame(), nullptr) << "the run ended";
    }
}
