// The station with two tables in each of its layouts, read from the display itself: the side on
// screen has its table window where the layout puts it and in front, and its tool window, info
// window and piece menu inside the screen, drawn (not an unpainted black box) and in front where
// a click lands in them; after a real click on "Switch Nesting Areas" the other side likewise.
#include "digitizing/tests/EntryFixture.h"
#include "digitizing/model/DGT_Options.h"
#include "digitizing/window/DGT_Messages.h"
#include "digitizing/window/DGT_Tools.h"
#include "nesting/tests/PaletteInFront.h"

#include <commctrl.h>
#include <string>
#include <vector>

namespace {

using dgttest::Call;
using dgttest::Driver;
using dgttest::EntryTest;
using dgttest::MainWindows;

std::string Text(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// The screen's pixels in the window's rectangle: most of them black is a window that was never
// painted (the station's table background is not black by default, nor any palette).
bool MostlyBlack(HWND window)
{
    RECT r{};
    GetWindowRect(window, &r);
    const svtest::Bitmap screen = svtest::CaptureScreen();
    size_t black = 0, all = 0;
    for (int y = std::max(0L, r.top); y < std::min(LONG(screen.height), r.bottom); ++y)
        for (int x = std::max(0L, r.left); x < std::min(LONG(screen.width), r.right); ++x) {
            ++all;
            black += (screen.At(x, y) & 0xFFFFFF) == 0;
        }
    return all == 0 || black * 2 > all;
}

// What is wrong with a palette of the side (tool window, info window, piece menu) as the
// display shows it; empty when nothing is. A palette that passes clicks hands those on what it
// shows to the table window under it.
std::string ClassName(HWND w)
{
    char cls[64] = "";
    GetClassNameA(w, cls, sizeof cls);
    return cls;
}

std::string PaletteProblem(HWND window, HWND main, bool passesClicks = false)
{
    const HWND table = main;
    if (!window || !IsWindowVisible(window))
        return "is not shown";
    RECT r{}, screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}, both{};
    GetWindowRect(window, &r);
    IntersectRect(&both, &r, &screen);
    if (!EqualRect(&both, &r))
        return "lies off the screen (" + Text(r) + ")";
    // A palette inside the station's window lies within its table window's client area.
    if (GetWindowLongPtrA(window, GWL_STYLE) & WS_CHILD) {
        RECT c{};
        GetClientRect(main, &c);
        MapWindowPoints(main, nullptr, reinterpret_cast<POINT*>(&c), 2);
        IntersectRect(&both, &r, &c);
        if (!EqualRect(&both, &r))
            return "lies outside its table window (" + Text(r) + " in " + Text(c) + ")";
    }
    std::string why;
    const bool strip = (GetWindowLongPtrA(window, GWL_STYLE) & (WS_CHILD | WS_CAPTION)) == WS_CHILD;
    if (strip) {
        // The piece-menu strip across the table window's top has the tool window over its left
        // end: its cells, to the right, are in front.
        POINT p{r.left + (r.right - r.left) * 3 / 4, (r.top + r.bottom) / 2};
        const HWND at = WindowFromPoint(p);
        if (!svtest::InFrontOnDisplay(GetAncestor(window, GA_ROOT), &why, &p))
            return "is not in front: " + why;
        if (at != window && !IsChild(window, at))
            return "takes no click at its cells";
    } else if (!svtest::InFrontOnDisplay(window, &why)) {
        return "is not in front: " + why;
    }
    if (!svtest::DrawnOnScreen(window) || MostlyBlack(window))
        return "is not drawn (black on the screen)";
    if (GetWindowLongPtrA(window, GWL_STYLE) & WS_CAPTION) {
        // Its own pixels on the screen, and a click on its middle and its caption reaches it; the
        // info window hands a click on what it shows to the table under it (a table click there
        // adds the point), so there only its caption counts.
        std::string shown = stationtest::NotInFront(window);
        if (passesClicks) {
            RECT c{};
            GetClientRect(window, &c);
            POINT middle{c.right / 2, c.bottom / 2};
            ClientToScreen(window, &middle);
            const std::string line = "a click at " + std::to_string(middle.x) + "," + std::to_string(middle.y) +
                                     " reaches " + ClassName(table) + "\n";
            const size_t at = shown.find(line);
            if (at != std::string::npos)
                shown.erase(at, line.size());
        }
        return shown.empty() ? std::string() : "is not what the screen shows there: " + shown;
    }
    return std::string();
}

// Places of both sides' tool and info windows as a run on a second screen stored them: towards
// the right and the bottom of a frame of the whole screen.
void StorePlacesOfAWholeScreenFrame()
{
    const int W = GetSystemMetrics(SM_CXSCREEN), H = GetSystemMetrics(SM_CYSCREEN);
    for (const char* side : {"Left", "Right"})
        for (const char* name : {"ToolWin", "ViewWin"}) {
            WINDOWPLACEMENT p{};
            p.length = sizeof p;
            p.showCmd = SW_RESTORE;
            p.rcNormalPosition = name[0] == 'T' ? RECT{W - 400, 200, W - 100, 300} : RECT{W - 300, H - 320, W - 140, H - 90};
            const std::string key = std::string("Software\\Ombrel\\Sarvel\\Digit\\Settings\\") + side;
            RegSetKeyValueA(HKEY_CURRENT_USER, key.c_str(), name, REG_BINARY, &p, sizeof p);
        }
}

struct Layout {
    const char* name;
    uint32_t flags;
    int areaCount, windowCount, areaWindows;
    bool fullScreen;  // each window fills the screen; else the left and the right half
    bool storedPlaces = false;  // the palettes' places stored by a run on a second screen
    bool menuOverOtherSide = false;  // "menu in the digitizing area" off
};

// What is wrong with side s on the screen now; empty when it is all there.
std::vector<std::string> SideProblems(const Layout& l, DGT_Session& s)
{
    std::vector<std::string> out;
    const int W = GetSystemMetrics(SM_CXSCREEN), H = GetSystemMetrics(SM_CYSCREEN);
    const RECT place = l.fullScreen ? RECT{0, 0, W, H} : s.IsLeftSide() ? RECT{0, 0, W / 2, H} : RECT{W / 2, 0, W, H};
    const HWND main = s.mainWindow;
    if (!main || !IsWindowVisible(main))
        return {"the table window is not shown"};
    RECT r{};
    GetWindowRect(main, &r);
    if (!EqualRect(&r, &place))
        out.push_back("the table window lies at " + Text(r) + ", not " + Text(place));
    // The table in front at nine points spread over it (no other window of the station on it).
    RECT c{};
    GetClientRect(main, &c);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            POINT p{c.right * i / 4, c.bottom * j / 4};
            ClientToScreen(main, &p);
            std::string why;
            if (!svtest::InFrontOnDisplay(main, &why, &p)) {
                out.push_back("the table window at " + std::to_string(p.x) + "," + std::to_string(p.y) + ": " + why);
                i = j = 4;
            }
        }
    const bool calibration = (s.calibFlags & DGT_Session::CALIB_SESSION) != 0;
    const std::string tools = s.toolsHidden ? std::string() : PaletteProblem(s.toolWindow, main);
    if (!tools.empty())
        out.push_back("the tool window " + tools);
    const std::string info = s.infoHidden || calibration ? std::string() : PaletteProblem(s.infoWindow, main, true);
    if (!info.empty())
        out.push_back("the info window " + info);
    if (s.work && s.work->pieceMenu) {
        const std::string menu = PaletteProblem(s.work->pieceMenu, GetParent(s.work->pieceMenu));
        if (!menu.empty())
            out.push_back("the piece menu " + menu);
    }
    return out;
}

// The screen point at the middle of a toolbar button, or false when the toolbar has no enabled
// button with that command.
bool EnabledButtonPoint(HWND bar, int command, POINT& p)
{
    const LRESULT i = bar ? SendMessageA(bar, TB_COMMANDTOINDEX, WPARAM(command), 0) : -1;
    if (i < 0 || !SendMessageA(bar, TB_ISBUTTONENABLED, WPARAM(command), 0))
        return false;
    RECT b{};
    SendMessageA(bar, TB_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&b));
    p = POINT{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
    ClientToScreen(bar, &p);
    return true;
}

std::string ShotName(const Layout& l, const char* side)
{
    std::string name = std::string("dgt_two_tables_") + l.name + "_" + side;
    for (char& ch : name)
        if (ch == ' ' || ch == ',')
            ch = '_';
    return name;
}

// No settings stored from the case before, the piece menu where the layout has it.
void FreshSettings(const Layout& l)
{
    for (const char* side : {"Left", "Right"})
        RegDeleteTreeA(HKEY_CURRENT_USER, (std::string("Software\\Ombrel\\Sarvel\\Digit\\Settings\\") + side).c_str());
    dgt::Options o;
    o.Load(nullptr, nullptr, nullptr, 0);
    o.ViewMenuInNest = l.menuOverOtherSide ? 0 : 1;
    o.Save(nullptr, nullptr, nullptr, 0);
}

// The call's block as the order manager fills it for the layout.
void FillBlock(Call& c, const Layout& l)
{
    c.block.areaCount = l.areaCount;
    c.block.windowCount = l.windowCount;
    c.areas[0].windows = c.areas[1].windows = l.areaWindows;
}

// The case's steps closed by destroying the station's windows, run, and what they found reported.
void RunAndReport(Call& c, Driver& d, const std::vector<std::string>& problems)
{
    d.steps.push_back([] {
        dgttest::DestroyMainWindows();
        return true;
    });
    c.Run();
    EXPECT_FALSE(d.timedOut);
    for (const std::string& p : problems)
        ADD_FAILURE() << p;
}

using TwoTables = EntryTest;

}  // namespace

TEST_F(TwoTables, EachSidesWindowsAreOnTheScreenDrawnAndInFrontInEveryLayout)
{
    const uint32_t win = HandDgtArea::FLAG_WINDOWS, second = HandDgtArea::FLAG_SECOND_SCREEN,
                   projector = HandDgtArea::FLAG_PROJECTOR, calib = HandDgtArea::FLAG_CALIBRATION;
    // As the order manager fills the block from "double nest area", "double order" and "double
    // projector" (two tables each time), for digitizing and for calibration.
    const Layout layouts[] = {
        {"second screen, one order", win | second, 1, 2, 2, true},
        {"second screen, two orders", win | second, 2, 2, 1, true},
        {"one screen, one order", win, 1, 2, 2, false},
        {"one screen, two orders", win, 2, 2, 1, false},
        {"projector", win | projector, 1, 1, 1, true},
        {"calibration, second screen, one order", win | second | calib, 1, 2, 2, true},
        {"calibration, second screen, two orders", win | second | calib, 2, 2, 1, true},
        {"calibration, one screen, one order", win | calib, 1, 2, 2, false},
        {"calibration, one screen, two orders", win | calib, 2, 2, 1, false},
        {"calibration, projector", win | projector | calib, 1, 1, 1, true},
        {"one screen, one order, places from a second screen", win, 1, 2, 2, false, true},
        {"one screen, two orders, places from a second screen", win, 2, 2, 1, false, true},
        {"one screen, one order, menu over the other side", win, 1, 2, 2, false, false, true},
        {"one screen, two orders, menu over the other side", win, 2, 2, 1, false, false, true},
        {"second screen, one order, menu as a window", win | second, 1, 2, 2, true, false, true},
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.name);
        // No places stored from the row before; the info window shown, as the operator sets it
        // ("Hide info window" off).
        FreshSettings(l);
        {
            dgt::System sys;
            sys.Load(nullptr, nullptr, 0);
            sys.NIhide = 0;
            sys.Save(nullptr, nullptr, 0);
        }
        if (l.storedPlaces)
            StorePlacesOfAWholeScreenFrame();
        Call c(parent, l.flags);
        FillBlock(c, l);
        Driver d(parent, 60000);
        std::vector<std::string> problems;
        DGT_Session* first = nullptr;
        DWORD until = 0;
        // The side on screen, looked at until it is all there (a window just shown reaches the
        // display a little later), for at most eight seconds.
        auto look = [&](const char* side, DGT_Session*& s) {
            return [&, side] {
                if (MainWindows().size() != 2)
                    return false;
                s = g_DgtSessions.GetActive();
                if (!s || (first && s == first))
                    return false;
                if (!until)
                    until = GetTickCount() + 8000;
                const std::vector<std::string> now = SideProblems(l, *s);
                if (!now.empty() && GetTickCount() < until)
                    return false;
                svtest::SaveScreenshot(ShotName(l, side));
                for (const std::string& p : now)
                    problems.push_back(std::string(side) + ": " + p);
                until = 0;
                return true;
            };
        };
        DGT_Session* shown = nullptr;
        DGT_Session* other = nullptr;
        d.steps.push_back(look("at the start", shown));
        // A real click on the tool window's "Switch Nesting Areas".
        d.steps.push_back([&] {
            first = shown;
            POINT p{};
            if (!shown->toolWindow || !EnabledButtonPoint(shown->toolsToolbar, dgt::CMD_SWITCH, p)) {
                problems.push_back("no Switch Nesting Areas button to click");
                d.next = d.steps.size() - 1;
                return false;
            }
            svtest::InputClick(p.x, p.y);
            return true;
        });
        d.steps.push_back(look("after the switch", other));
        RunAndReport(c, d, problems);
    }
}

// The side a real click on "Switch Nesting Areas" makes active takes a new piece at once: its
// Tools toolbar has New enabled as soon as the switch is done, and the side it left has New off;
// switched back, the same the other way.
TEST_F(TwoTables, TheSideSwitchedToHasNewEnabledAtOnce)
{
    const uint32_t win = HandDgtArea::FLAG_WINDOWS, second = HandDgtArea::FLAG_SECOND_SCREEN,
                   projector = HandDgtArea::FLAG_PROJECTOR;
    const Layout layouts[] = {
        {"second screen, one order", win | second, 1, 2, 2, true},
        {"one screen, one order", win, 1, 2, 2, false},
        {"projector", win | projector, 1, 1, 1, true},
    };
    const auto newOn = [](const DGT_Session* s) {
        const LRESULT state =
            s && s->toolsToolbar ? SendMessageA(s->toolsToolbar, TB_GETSTATE, dgt::CMD_NEW_PIECE, 0) : -1;
        return state >= 0 && (state & TBSTATE_ENABLED) != 0;
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.name);
        FreshSettings(l);
        Call c(parent, l.flags);
        FillBlock(c, l);
        Driver d(parent, 30000);
        std::vector<std::string> problems;
        DGT_Session* from = nullptr;
        for (int turn = 0; turn < 2; ++turn) {
            const std::string when = turn == 0 ? "after the switch" : "after the switch back";
            // The side on screen ready (a side is busy while it comes up), then a real click on
            // its Switch button.
            d.steps.push_back([&] {
                if (MainWindows().size() != 2)
                    return false;
                DGT_Session* s = g_DgtSessions.GetActive();
                if (!s || !s->toolWindow || !IsWindowVisible(s->toolWindow) ||
                    !IsDgtSessionReady(s->key))
                    return false;
                from = s;
                POINT p{};
                if (!EnabledButtonPoint(s->toolsToolbar, dgt::CMD_SWITCH, p)) {
                    problems.push_back("no Switch Nesting Areas button to click");
                    d.next = d.steps.size() - 1;
                    return false;
                }
                svtest::InputClick(p.x, p.y);
                return true;
            });
            // The switch is done once the other side is active: its New is on there and then.
            d.steps.push_back([&, when] {
                DGT_Session* s = g_DgtSessions.GetActive();
                if (!s || s == from)
                    return false;
                if (!IsDgtSessionReady(s->key))
                    problems.push_back(when + ": the side made active is not ready");
                if (!newOn(s))
                    problems.push_back(when + ": New is off on the side made active");
                if (newOn(from))
                    problems.push_back(when + ": New is on on the side left");
                return true;
            });
        }
        RunAndReport(c, d, problems);
    }
}
