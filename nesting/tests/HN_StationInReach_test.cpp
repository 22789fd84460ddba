// The nesting station in the operator's reach: its Tools window stays in front of its full-screen
// frame, as the screen itself shows it, for ten seconds after each click that once put it under
// the frame (a size in the piece menu's list, a piece put on the table); the station's keys work
// after each such click without another one; the first view shows the whole table below the
// piece menu in the nest; the cutting dialog takes its own keys (Tab, Enter, Esc), and Drop All
// after a cut takes the pieces off the table with the Tools window in front.
#include "nesting/station/cut/Cutclass.h"
#include "nesting/station/model/HN_CLS_IOKUS.h"
#include "nesting/station/model/HN_CursorKus.h"
#include "nesting/station/model/HN_HandState.h"
#include "nesting/station/model/HN_NestInput.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/model/HN_NestView.h"
#include "nesting/station/model/HN_Notify.h"
#include "nesting/station/model/HN_Options.h"
#include "nesting/station/window/CutEntriesWin.h"
#include "nesting/station/window/HN_Commands.h"
#include "nesting/station/window/HN_NestFrame.h"
#include "nesting/station/window/HN_NestRun.h"
#include "nesting/station/window/HN_NestWindows.h"
#include "nesting/station/window/HN_PieceMenu.h"
#include "nesting/tests/CutterRig.h"
#include "nesting/tests/PaletteInFront.h"
#include "nesting/tests/RunFixture.h"
#include "nesting/tests/StationClicks.h"
#include "nesting/tests/StationCutFixture.h"
#include "nesting/tests/StationFixture.h"
#include "nesting/tests/StationInSight.h"
#include "common/tests/support/SvTestSupport.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using StationInReach = stationtest::RunTest;
using stationtest::ClickAt;
using stationtest::ClickControlAt;
using stationtest::ClickMiddle;
using stationtest::KeyPress;
using stationtest::MoveOwnerAside;
using stationtest::OneAtATime;
using stationtest::ScreenCentre;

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

// Whether Esc, typed at keyAt, brought the question to end the nest (cancelled here), or the
// three seconds it may take are over.
bool EndQuestionCancelled(bool& asked, DWORD keyAt, const char* shot = nullptr)
{
    if (HWND q = svtest::FindThreadDialog("Nesting")) {
        asked = true;
        if (shot)
            svtest::SaveScreenshot(shot);
        svtest::ClickDialogButton(q, IDCANCEL);
        return true;
    }
    return GetTickCount() - keyAt > 3000;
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
        auto step = [&](std::function<bool()> f) { OneAtATime(d, inStep, std::move(f)); };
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
        step([&] { return EndQuestionCancelled(endAsked, keyAt, "tools_in_front_end_question"); });
        // A piece from the menu, put down by a click on the table.
        step([&] {
            HN_NestSession* s = session();
            HWND cell = GetDlgItem(s->pieceMenu->menuWindow, MENU_CELL_BASE + 1);
            if (!cell || svtest::FindThreadDialog("Nesting"))
                return false;
            ClickMiddle(cell);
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
            return true;
        });
        stationtest::PushEndSteps(d, [] {
            HN_NestSession* s = g_NestSessions.GetActive();
            return s ? s->windows->hwnd : nullptr;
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

namespace {

// A nest of one piece cut on a plotter that writes to a file (device 1, no device choice), the
// station opened as the order manager opens one table. The steps put the piece on the table by
// real clicks (the first cell, then the table) and open the cutting dialog by F9.
class CutFromTheStation : public stationtest::CutAtTheStation {
protected:
    CutFromTheStation() : CutAtTheStation("station_cut_by_keys.plt") {}

    // The control of the dialog that has the keyboard; 0 when the keyboard is elsewhere.
    static int FocusIn(HWND dialog)
    {
        HWND f = GetFocus();
        return dialog && f && IsChild(dialog, f) ? GetDlgCtrlID(f) : 0;
    }

    // The station up, the piece on the table by real clicks, its place on the screen kept
    // before and after; F9 opens the cutting dialog.
    void PlaceAndOpenTheCut()
    {
        PlaceThePiece();
        Key(VK_F9);
        WaitStep(10000, [] { return CutDialog() != nullptr && FocusIn(CutDialog()) != 0; },
                 "F9 opened no cutting dialog with the keyboard");
    }
    // The station up, the piece on the table by real clicks, its place on the screen kept
    // before and after.
    void PlaceThePiece()
    {
        Step([this] {
            if (!stationtest::StationInSight(Session()))
                return false;
            emptyShot = svtest::CaptureScreen();
            return stationtest::ClickMenuCell(Session(), 1);
        });
        WaitStep(8000, [] { return Session()->pieceMenu->cursor != nullptr; }, "the first cell gave no piece");
        Step([this] {
            RECT c;
            GetClientRect(Frame(), &c);
            POINT p{c.right / 2, c.bottom * 2 / 3};
            ClientToScreen(Frame(), &p);
            svtest::InputMouseMove(p.x - 20, p.y - 20);
            svtest::InputMouseMove(p.x, p.y);
            svtest::InputClick(p.x, p.y);
            return true;
        });
        WaitStep(8000, [] { return Session()->View() && Session()->View()->count == 1; }, "the click put no piece");
        Step([this] {
            HN_NestView* v = Session()->View();
            if (!v || v->count != 1)
                return true;
            RECT r;
            v->WorldToDevRect(&r, v->pieces[0]->box);
            if (r.top > r.bottom)
                std::swap(r.top, r.bottom);
            InflateRect(&r, 2, 2);
            MapWindowPoints(Frame(), nullptr, reinterpret_cast<POINT*>(&r), 2);
            pieceOnScreen = r;
            RedrawWindow(Frame(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
            placedShot = svtest::CaptureScreen();
            return true;
        });
    }

    // A click on Start of the open cutting dialog, then the wait for the cut's end.
    void StartTheCut()
    {
        Step([this] {
            if (HWND c = CutDialog())
                ClickControlAt(GetDlgItem(c, IDC_CUT_START));
            return true;
        });
        WaitStep(30000, [] {
            HWND c = CutDialog();
            return c && svtest::WindowText(GetDlgItem(c, IDC_CUT_STATUS)) == "Cutting done" &&
                   IsWindowEnabled(GetDlgItem(c, IDC_CUT_EXIT));
        }, "the click on Start cut nothing");
    }

    // The share of the piece's place on the screen that looks as it did in the shot.
    double SameAsIn(const svtest::Bitmap& shot) const
    {
        const svtest::Bitmap now = svtest::CaptureScreen();
        size_t same = 0, all = 0;
        for (long y = std::max(0L, pieceOnScreen.top); y < std::min(long(now.height), pieceOnScreen.bottom); ++y)
            for (long x = std::max(0L, pieceOnScreen.left); x < std::min(long(now.width), pieceOnScreen.right); ++x) {
                ++all;
                same += (now.At(int(x), int(y)) & 0xFFFFFF) == (shot.At(int(x), int(y)) & 0xFFFFFF);
            }
        return all ? double(same) / double(all) : 0.0;
    }

    RECT pieceOnScreen{};
    svtest::Bitmap emptyShot, placedShot;
    int startFocus = 0, tabs = 0, tabFrom = 0;
};

}  // namespace

// The cutting dialog is run by its keys as the operator types them: Tab walks its buttons, Esc
// closes it as its close box does (the table takes clicks again), Enter presses the button that
// has the keyboard (Start first, then Exit), and the keys never reach the table behind it.
TEST_F(CutFromTheStation, TheCuttingDialogTakesTabEnterAndEsc)
{
    stationtest::ShownArea run(parent, {Record("Vamp", "38", 300, 200)});
    run.area.flags = HN_LOADAREA::ShowWindow | HN_LOADAREA::ScreenModeA;
    MoveOwnerAside(parent);
    d.deadline = GetTickCount() + 90000;
    bool asked = false;
    PlaceAndOpenTheCut();
    Step([this] {
        svtest::SaveScreenshot("cutting_dialog_keys_open");
        startFocus = FocusIn(CutDialog());
        return true;
    });
    Key(VK_TAB);
    WaitStep(3000, [this] { return FocusIn(CutDialog()) != 0 && FocusIn(CutDialog()) != startFocus; },
             "Tab left the keyboard on the same control of the cutting dialog");
    Key(VK_ESCAPE);
    WaitStep(3000, [] { return CutDialog() == nullptr; }, "Esc left the cutting dialog open");
    // As after the close box, the station asks what became of the pieces: Re-nest keeps the
    // piece that was not cut on the table.
    Step([this] {
        // A dialog that Esc did not close is closed here so that the rest can run.
        if (HWND left = CutDialog())
            SendMessageA(left, WM_SYSCOMMAND, SC_CLOSE, 0);
        if (svtest::FindThreadDialog("Nesting"))
            problems.push_back("Esc in the cutting dialog reached the table behind it");
        return true;
    });
    Step([this] {
        HWND q = svtest::FindThreadDialog("Sarvel Nest");
        if (q && GetDlgItem(q, 1018)) {
            svtest::ClickDialogButton(q, 1018);
            since = 0;
            return true;
        }
        if (!since)
            since = GetTickCount();
        if (GetTickCount() - since < 5000)
            return false;
        problems.push_back("after Esc the station did not ask what became of the pieces");
        since = 0;
        return true;
    });
    WaitStep(3000, [] { return Session()->cuttingActive == 0 && Session()->View()->count == 1; },
             "after Esc the table stays in its cutting state or lost its piece");
    // Enter at once presses Start, the dialog's default button: the cut goes to the file.
    Key(VK_F9);
    WaitStep(10000, [] { return CutDialog() != nullptr && FocusIn(CutDialog()) == IDC_CUT_START; },
             "F9 opened no cutting dialog with the keyboard on Start");
    Key(VK_RETURN);
    WaitStep(30000, [this] {
        HWND c = CutDialog();
        return c && svtest::WindowText(GetDlgItem(c, IDC_CUT_STATUS)) == "Cutting done" &&
               !svtest::ReadFileBytes(plot).empty();
    }, "Enter on the cutting dialog cut nothing");
    // Tab up to Exit, each press moving the keyboard; Enter there ends the run. (The key is
    // typed in one tick and looked for in the next: the station's own loop must take it.)
    Step([this] {
        HWND c = CutDialog();
        if (!c)
            return true;
        if (tabFrom) {
            if (FocusIn(c) != tabFrom && FocusIn(c) != 0) {
                tabFrom = 0;
                since = 0;
                return false;
            }
            if (GetTickCount() - since < 3000)
                return false;
            problems.push_back("Tab did not move the keyboard from control " + std::to_string(tabFrom));
            return true;
        }
        if (FocusIn(c) == IDC_CUT_EXIT || ++tabs > 10)
            return true;
        tabFrom = FocusIn(c);
        since = GetTickCount();
        KeyPress(VK_TAB);
        return false;
    });
    Key(VK_RETURN);
    Step([&] {
        if (HWND q = svtest::FindThreadDialog("Sarvel Nest")) {
            if (!GetDlgItem(q, IDC_CLEAR_KEEP))
                return false;
            asked = true;
            svtest::SaveScreenshot("cutting_dialog_keys_after_the_cut");
            svtest::ClickDialogButton(q, IDC_CLEAR_KEEP);
            return true;
        }
        if (!since)
            since = GetTickCount();
        if (GetTickCount() - since < 5000)
            return false;
        since = 0;
        return true;
    });
    RunTheStation(run);
    EXPECT_TRUE(asked) << "Enter on Exit brought no question after the cut";
    ReportProblems();
}

// Drop All on the question after a cut takes the cut pieces off the table: the nest holds none,
// the double cross goes back to the table's corner, the screen shows the table empty where the
// piece lay, the Tools window stays in front for ten seconds and Esc works at once.
TEST_F(CutFromTheStation, DropAllAfterTheCutTakesThePiecesOffTheTableWithTheToolsInFront)
{
    stationtest::ShownArea run(parent, {Record("Vamp", "38", 300, 200)});
    run.area.flags = HN_LOADAREA::ShowWindow | HN_LOADAREA::ScreenModeA;
    MoveOwnerAside(parent);
    d.deadline = GetTickCount() + 90000;
    stationtest::Watch watch;
    std::string question;
    bool dropped = false, endAsked = false;
    double shownPlaced = 1.0, shownAfter = 0.0;
    tagAPOINT cross1{}, cross2{};
    DWORD keyAt = 0;
    auto click = [](HWND control) { ClickControlAt(control); };
    PlaceAndOpenTheCut();
    Step([&] {
        shownPlaced = SameAsIn(emptyShot);
        click(GetDlgItem(CutDialog(), IDC_CUT_START));
        return true;
    });
    WaitStep(30000, [this] {
        HWND c = CutDialog();
        return c && svtest::WindowText(GetDlgItem(c, IDC_CUT_STATUS)) == "Cutting done" &&
               IsWindowEnabled(GetDlgItem(c, IDC_CUT_EXIT));
    }, "the click on Start cut nothing");
    Step([&] {
        if (HWND c = CutDialog())
            click(GetDlgItem(c, IDC_CUT_EXIT));
        return true;
    });
    Step([&] {
        HWND q = svtest::FindThreadDialog("Sarvel Nest");
        if (!q || !GetDlgItem(q, IDC_CLEAR_KEEP) || !IsWindowVisible(GetDlgItem(q, IDC_CLEAR_KEEP))) {
            if (!since)
                since = GetTickCount();
            if (GetTickCount() - since < 10000)
                return false;
            since = 0;
            return true;
        }
        since = 0;
        question = svtest::WindowText(GetDlgItem(q, IDC_AFTERCUT_TEXT));
        svtest::SaveScreenshot("drop_all_question");
        click(GetDlgItem(q, IDC_CLEAR_KEEP));
        return true;
    });
    WaitStep(10000, [] { return !svtest::FindThreadDialog("Sarvel Nest") && Session()->View()->count == 0; },
             "Drop All left pieces in the nest");
    Step([&] {
        HN_NestView* v = Session()->View();
        dropped = v->count == 0;
        cross1 = v->cross1Pos;
        cross2 = v->cross2Pos;
        return true;
    });
    Step([&] { return watch.Look(Session()->windows->toolsWindow, "Drop All"); });
    Step([&] {
        shownAfter = SameAsIn(emptyShot);
        svtest::SaveScreenshot("drop_all_table_empty");
        KeyPress(VK_ESCAPE);
        keyAt = GetTickCount();
        return true;
    });
    Step([&] { return EndQuestionCancelled(endAsked, keyAt); });
    RunTheStation(run);
    EXPECT_EQ("Pieces are cut.\r\n", question) << "the question after a whole cut";
    EXPECT_TRUE(dropped);
    EXPECT_LT(shownPlaced, 0.5) << "the placed piece was on the screen";
    EXPECT_GT(shownAfter, 0.98) << "the screen shows the table empty where the piece lay";
    EXPECT_EQ(0.0f, cross2.x);
    EXPECT_EQ(0.0f, cross2.y);
    EXPECT_EQ(cross2.x, cross1.x);
    EXPECT_EQ(cross2.y, cross1.y);
    EXPECT_TRUE(endAsked) << "Esc after Drop All asked nothing";
    if (!watch.problem.empty())
        problems.push_back(watch.problem);
    ReportProblems();
}

namespace {

// The preview window of this thread on the screen, null when none.
HWND ShownPreview()
{
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), [](HWND w, LPARAM p) -> BOOL {
        char cls[64] = "";
        GetClassNameA(w, cls, sizeof cls);
        if (strcmp(cls, "_Preview_LIB") == 0 && IsWindowVisible(w)) {
            *reinterpret_cast<HWND*>(p) = w;
            return FALSE;
        }
        return TRUE;
    }, reinterpret_cast<LPARAM>(&found));
    return found;
}

// Whether window lies above frame in the window order of the screen's top-level windows.
bool Above(HWND window, HWND frame)
{
    for (HWND w = GetWindow(frame, GW_HWNDPREV); w; w = GetWindow(w, GW_HWNDPREV))
        if (w == window)
            return true;
    return false;
}

}  // namespace

// F9, Preview in the cutting dialog: a click on the nest (on the table, beside both windows)
// leaves the cutting dialog and the preview above it, in the window order and on the screen,
// and the toolbar's buttons take no second device choice behind them.
TEST_F(CutFromTheStation, TheCuttingDialogAndThePreviewStayAboveTheNestAfterAClickOnIt)
{
    stationtest::ShownArea run(parent, {Record("Vamp", "38", 300, 200)});
    run.area.flags = HN_LOADAREA::ShowWindow | HN_LOADAREA::ScreenModeA;
    MoveOwnerAside(parent);
    d.deadline = GetTickCount() + 90000;
    HWND preview = nullptr;
    PlaceAndOpenTheCut();
    Step([this] {
        HWND b = GetDlgItem(CutDialog(), IDC_CUT_PREVIEW);
        RECT r;
        GetClientRect(b, &r);
        const POINT p = ScreenCentre(b, r);
        svtest::InputClick(p.x, p.y);
        return true;
    });
    WaitStep(20000, [&] { return (preview = ShownPreview()) != nullptr; }, "Preview opened no preview window");
    // The preview leaves the dialog's buttons in sight: the display shows the dialog at each.
    WaitStep(10000, [&] {
        for (int id : {IDC_CUT_START, IDC_CUT_STOP, IDC_CUT_PAUSE, IDC_CUT_EXIT}) {
            HWND b = GetDlgItem(CutDialog(), id);
            RECT r;
            if (!b || !GetClientRect(b, &r))
                continue;
            const POINT p = ScreenCentre(b, r);
            if (!svtest::InFrontOnDisplay(CutDialog(), nullptr, &p))
                return false;
        }
        return true;
    }, "the preview covers the cutting dialog's buttons");
    WaitStep(20000, [this] {
        HWND c = CutDialog();
        return c && svtest::WindowText(GetDlgItem(c, IDC_CUT_STATUS)) == "Cutting done";
    }, "the preview run did not end");
    // The operator moves the preview beside the dialog (at a smaller size), so that both lie
    // whole on the screen.
    Step([&] {
        RECT dr;
        if (!preview || !GetWindowRect(CutDialog(), &dr))
            return true;
        const int w = 400, h = 300;
        const int x = dr.left >= w + 20 ? dr.left - w - 10 : int(dr.right) + 10;
        SetWindowPos(preview, nullptr, x, dr.top, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
        return true;
    });
    // A click on the table where neither window lies.
    Step([&] {
        if (!preview)
            return true;
        RECT c, dr, pr, both;
        GetClientRect(Frame(), &c);
        GetWindowRect(CutDialog(), &dr);
        GetWindowRect(preview, &pr);
        for (POINT p : {POINT{c.right - 40, c.bottom - 40}, POINT{40, c.bottom - 40}, POINT{c.right - 40, c.bottom / 2}}) {
            ClientToScreen(Frame(), &p);
            const RECT at{p.x - 1, p.y - 1, p.x + 1, p.y + 1};
            if (IntersectRect(&both, &at, &dr) || IntersectRect(&both, &at, &pr))
                continue;
            svtest::InputClick(p.x, p.y);
            since = GetTickCount();
            return true;
        }
        problems.push_back("no free place on the table to click");
        return true;
    });
    // For three seconds both stay in front (two bad looks in a row count: a repaint may reach
    // the screen a tick later).
    int bad[2] = {0, 0};
    bool told[2] = {false, false};
    Step([&] {
        if (!preview)
            return true;
        HWND windows[2] = {CutDialog(), preview};
        const char* names[2] = {"the cutting dialog", "the preview"};
        for (int i = 0; i < 2; ++i) {
            std::string now = stationtest::NotInFront(windows[i]);
            if (windows[i] && !Above(windows[i], Frame()))
                now += "below the nest in the window order\n";
            bad[i] = now.empty() ? 0 : bad[i] + 1;
            if (bad[i] >= 2 && !told[i]) {
                told[i] = true;
                svtest::SaveScreenshot(std::string("covered_after_a_click_on_the_nest_") + (i ? "preview" : "cutting"));
                problems.push_back("after a click on the nest " + std::string(names[i]) + ": " + now);
            }
        }
        return GetTickCount() - since > 3000;
    });
    Step([&] {
        svtest::SaveScreenshot("cutting_and_preview_after_a_click_on_the_nest");
        if (HWND p = ShownPreview())
            SendMessageA(p, WM_CLOSE, 0, 0);
        if (HWND c = CutDialog())
            SendMessageA(c, WM_COMMAND, IDCANCEL, 0);
        return true;
    });
    RunTheStation(run);
    EXPECT_NE(nullptr, preview);
    ReportProblems();
}


// Every question the nest asks its operator is drawn where the operator looks: the screen shows
// the box's face over it and something drawn on each of its controls (its text, its icon, its
// buttons), and a click on it reaches it. Each is
// asked as the operator meets it: Esc on an idle table ("End nesting"), Clr ("Are you sure you
// want to remove the nested pieces ?"), F9 on a nest whose pieces are cut already (as a nest
// brought back from its crash copy after a complete cut: "Cut them again?"), and Exit after the
// cut ("Pieces are cut."). Each is answered by a real click on its button.
TEST_F(CutFromTheStation, EveryQuestionOfTheNestIsDrawnOnTheScreen)
{
    stationtest::ShownArea run(parent, {Record("Vamp", "38", 300, 200)});
    run.area.flags = HN_LOADAREA::ShowWindow | HN_LOADAREA::ScreenModeA;
    MoveOwnerAside(parent);
    d.deadline = GetTickCount() + 120000;
    std::vector<std::string> seen;
    // The box of caption (and, when given, with control id) is awaited, looked at for a moment
    // (two bad looks in a row count), then answered by a click on button.
    auto question = [&](const char* name, const char* caption, int id, int button) {
        auto bad = std::make_shared<int>(0);
        auto shown = std::make_shared<DWORD>(0);
        Step([=, &seen] {
            HWND q = svtest::FindThreadDialog(caption);
            if (!q || (id && !GetDlgItem(q, id))) {
                if (!since)
                    since = GetTickCount();
                if (GetTickCount() - since < 10000)
                    return false;
                problems.push_back(std::string("no question ") + name);
                since = 0;
                return true;
            }
            since = 0;
            if (!*shown)
                *shown = GetTickCount();
            const std::string now = stationtest::NotDrawn(q);
            *bad = now.empty() ? 0 : *bad + 1;
            if (*bad >= 2 || (!now.empty() && GetTickCount() - *shown > 1500)) {
                svtest::SaveScreenshot(std::string("question_not_drawn_") + name);
                problems.push_back(std::string("the question ") + name + ": " + now);
            } else if (GetTickCount() - *shown < 600 || !now.empty()) {
                return false;  // looked at again
            }
            seen.push_back(name);
            svtest::SaveScreenshot(std::string("question_") + name);
            // The end question opens in the middle of its nest window, not in a corner of the screen.
            RECT box{}, frame{};
            if (std::string(name) == "end_nesting" && GetWindowRect(q, &box) && GetWindowRect(Frame(), &frame) &&
                (std::abs((box.left + box.right) - (frame.left + frame.right)) > 4 ||
                 std::abs((box.top + box.bottom) - (frame.top + frame.bottom)) > 4))
                problems.push_back("the question end_nesting is not centred on its nest window: at " +
                                   std::to_string(box.left) + "," + std::to_string(box.top) + " over a window at " +
                                   std::to_string(frame.left) + "," + std::to_string(frame.top) + "-" +
                                   std::to_string(frame.right) + "," + std::to_string(frame.bottom));
            ClickControlAt(GetDlgItem(q, button));
            return true;
        });
        WaitStep(5000, [caption, id] {
            HWND q = svtest::FindThreadDialog(caption);
            return !q || (id && !GetDlgItem(q, id));
        }, std::string("the click did not answer ") + name);
    };
    PlaceThePiece();
    // The next copy hangs on the cursor after the placement: Esc drops it, the next Esc asks.
    Key(VK_ESCAPE);
    WaitStep(3000, [] { return Session()->pieceMenu->cursor == nullptr; }, "Esc left the piece on the cursor");
    Key(VK_ESCAPE);
    question("end_nesting", "Nesting", 0, IDCANCEL);
    // Clr on the Tools window.
    Step([this] {
        HWND bar = Session()->windows->toolbar;
        RECT b{};
        const LRESULT i = SendMessageA(bar, TB_COMMANDTOINDEX, LM_CLEAR, 0);
        if (i < 0 || !SendMessageA(bar, TB_ISBUTTONENABLED, LM_CLEAR, 0) ||
            !SendMessageA(bar, TB_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&b)))
            return false;
        ClickAt(ScreenCentre(bar, b));
        return true;
    });
    question("clear", "Sarvel Nest", IDC_CLEAR_NO, IDC_CLEAR_NO);
    // The piece stands as cut (the state a complete cut leaves in the nest and its crash copy).
    Step([] {
        HN_NestView* v = Session()->View();
        if (v && v->count == 1)
            HN_SetCutState(v->pieces[0]->flags, 3);
        return true;
    });
    Key(VK_F9);
    question("cut_again", "Sarvel Nesting", 59999, IDYES);
    WaitStep(10000, [] { return CutDialog() != nullptr; }, "Yes to cutting again opened no cutting dialog");
    StartTheCut();
    Step([this] {
        if (HWND c = CutDialog())
            ClickControlAt(GetDlgItem(c, IDC_CUT_EXIT));
        return true;
    });
    question("pieces_are_cut", "Sarvel Nest", IDC_CLEAR_KEEP, IDC_CLEAR_KEEP);
    RunTheStation(run);
    EXPECT_EQ((std::vector<std::string>{"end_nesting", "clear", "cut_again", "pieces_are_cut"}), seen);
    ReportProblems();
}

// F9 on a piece whose drawing holds closed inner contours inside, across and wholly beyond its
// outline (a pattern export's holes and the outlines it drew beside the piece): before the cut
// the station names the piece and says that what lies beyond is not cut; the knife cuts the
// contour inside whole.
TEST_F(CutFromTheStation, F9NamesAPieceWithInnerContoursBeyondItsOutline)
{
    HN_CLS_IOKUS vamp;
    vamp.SetName("Vamp", "38", "G", "Oxford");
    std::vector<tagAPOINT> pts;
    auto add = [&](float x, float y, int down) {
        ATR a;
        a.SetPen(2, down);
        pts.push_back(tagAPOINT(x, y, a));
    };
    auto square = [&](float x, float y, float e) {
        add(x, y, 0), add(x + e, y, 1), add(x + e, y + e, 1), add(x, y + e, 1), add(x, y, 1);
    };
    for (const auto& c : {std::array<float, 2>{0, 0}, {0, 200}, {300, 200}, {300, 0}, {0, 0}})
        pts.push_back(tagAPOINT(c[0], c[1], ATR()));  // the outline as the layout stores it
    square(100, 60, 60);  // inside
    square(270, 60, 60);  // across the right side
    square(350, 60, 40);  // wholly beyond
    vamp.SetPoints(pts.data(), int32_t(pts.size()), 5);
    vamp.boundaryBox.SetF(0.0f, 200.0f, 300.0f, 0.0f);
    vamp.fullBox = vamp.boundaryBox;
    vamp.orderedOriginals = vamp.orderedFlipped = 20;
    stationtest::ShownArea run(parent, {vamp});
    run.area.flags = HN_LOADAREA::ShowWindow | HN_LOADAREA::ScreenModeA;
    MoveOwnerAside(parent);
    d.deadline = GetTickCount() + 120000;
    std::string told;
    std::vector<tagAPOINT> inside;  // the inside contour where the piece lies on the table
    PlaceThePiece();
    Step([&] {
        HN_NestView* v = Session()->View();
        if (v && v->count == 1 && v->pieces[0]->pointCount >= 10)
            inside.assign(v->pieces[0]->points + 5, v->pieces[0]->points + 10);
        return true;
    });
    Key(VK_F9);
    Step([&] {
        HWND q = svtest::FindThreadDialog("Inner contours");
        if (!q) {
            if (!since)
                since = GetTickCount();
            if (GetTickCount() - since < 10000 && !CutDialog())
                return false;
            problems.push_back("F9 said nothing of the inner contours beyond the outline");
            since = 0;
            return true;
        }
        since = 0;
        told = cutrig::BoxText(q);
        ClickControlAt(GetDlgItem(q, IDOK));
        return true;
    });
    WaitStep(10000, [] { return CutDialog() != nullptr; }, "F9 opened no cutting dialog");
    StartTheCut();
    std::string hpgl;
    Step([&] {
        hpgl = svtest::ReadFileBytes(plot);
        if (HWND c = CutDialog())
            ClickControlAt(GetDlgItem(c, IDC_CUT_EXIT));
        return true;
    });
    Step([&] {
        HWND q = svtest::FindThreadDialog("Sarvel Nest");
        if (!q || !GetDlgItem(q, IDC_CLEAR_KEEP))
            return false;
        ClickControlAt(GetDlgItem(q, IDC_CLEAR_KEEP));
        return true;
    });
    RunTheStation(run);
    ReportProblems();
    EXPECT_NE(std::string::npos,
              told.find("1 piece(s) have inner contours beyond their outline: what lies beyond the outline is left out "
                        "of the cut:"))
        << told;
    EXPECT_NE(std::string::npos, told.find("Vamp 38 (2)")) << told;
    // The knife's strokes (HP-GL units of 0.025 mm, the nest's of a thousandth of an inch).
    std::vector<std::array<double, 4>> strokes;
    double x = 0, y = 0;
    for (const auto& m : cutrig::HpglMoves(hpgl)) {
        const double nx = m[0] / 1.016, ny = m[1] / 1.016;
        if (m[2])
            strokes.push_back({x, y, nx, ny});
        x = nx, y = ny;
    }
    ASSERT_EQ(5u, inside.size());
    for (size_t i = 0; i + 1 < inside.size(); ++i) {
        bool cut = false;
        for (const auto& s : strokes)
            cut = cut || (std::hypot(s[0] - inside[i].x, s[1] - inside[i].y) < 2.0 &&
                          std::hypot(s[2] - inside[i + 1].x, s[3] - inside[i + 1].y) < 2.0);
        EXPECT_TRUE(cut) << "side " << i << " of the inside contour, " << inside[i].x << "," << inside[i].y << " to "
                         << inside[i + 1].x << "," << inside[i + 1].y << "\n"
                         << hpgl;
    }
}
