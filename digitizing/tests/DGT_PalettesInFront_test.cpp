// The digitizing station's palettes in the operator's reach, read from the screen itself: the tool
// window stays in front of the full-screen station window for ten seconds after right clicks on
// the table and after a click on one of its buttons, and the keys typed next go to the table; the
// Calibrations window of a calibration run is drawn over the piece-menu strip and each of its
// buttons takes a real click; the piece-menu strip's toolbar shows whole pictures inside the strip,
// on one row, also while pieces are digitized and after they are stored.
#include "digitizing/tests/EntryFixture.h"
#include "digitizing/tests/ShownPicture.h"
#include "digitizing/tests/PieceDefinition.h"
#include "digitizing/window/DGT_Messages.h"
#include "digitizing/window/DigitCalib.h"
#include "digitizing/window/DigitMenu.h"
#include "digitizing/window/DGT_Tools.h"
#include "digitizing/model/DGT_Line.h"
#include "digitizing/model/DGT_View.h"
#include "digitizing/model/DGT_Session.h"
#include "common/WinProc.h"
#include "nesting/station/model/MirrCalib.h"
#include "nesting/tests/PaletteInFront.h"

#include <commctrl.h>
#include <algorithm>
#include <set>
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

// The main window's procedure under a test: the keys and commands it receives are counted; the
// calibration commands are kept from it (a plot or the end of the run is not this test's).
WNDPROC g_mainProc = nullptr;
std::vector<UINT> g_keys;
std::set<int> g_commands;
bool g_keepCommands = false;
LRESULT Counting(HWND w, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_KEYDOWN)
        g_keys.push_back(UINT(wParam));
    if (msg == WM_COMMAND && g_keepCommands) {
        g_commands.insert(LOWORD(wParam));
        return 0;
    }
    return CallWindowProcA(g_mainProc, w, msg, wParam, lParam);
}

void Count(HWND main)
{
    g_keys.clear();
    g_commands.clear();
    g_mainProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(main, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(sv::GuardedWndProc<Counting>)));
}

void StopCounting(HWND main)
{
    if (g_mainProc && IsWindow(main))
        SetWindowLongPtrA(main, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_mainProc));
    g_mainProc = nullptr;
    g_keepCommands = false;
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

// What the strip's toolbar shows wrongly: a button smaller than its picture (cx x cy), two that
// overlap, a button beyond the strip's client area, or the buttons on more than one row.
void ToolbarProblems(HWND bar, HWND strip, int cx, int cy, const std::string& when,
                     std::vector<std::string>& problems)
{
    RECT inside;
    GetClientRect(strip, &inside);
    MapWindowPoints(strip, bar, reinterpret_cast<POINT*>(&inside), 2);
    const int n = int(SendMessageA(bar, TB_BUTTONCOUNT, 0, 0));
    RECT last{0, 0, 0, 0};
    bool first = true;
    LONG rowTop = 0;
    for (int i = 0; i < n; ++i) {
        TBBUTTON t{};
        RECT b{};
        SendMessageA(bar, TB_GETBUTTON, WPARAM(i), reinterpret_cast<LPARAM>(&t));
        SendMessageA(bar, TB_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&b));
        if (t.fsState & TBSTATE_HIDDEN)
            continue;
        const std::string name = when + "button " + std::to_string(t.idCommand);
        if (first)
            rowTop = b.top;
        first = false;
        if (b.top != rowTop)
            problems.push_back(name + " lies on another row (top " + std::to_string(b.top) + ", the first at " +
                               std::to_string(rowTop) + ")");
        if (t.fsStyle & TBSTYLE_SEP) {
            last = b;
            continue;
        }
        if (b.right - b.left < cx + 2 || b.bottom - b.top < cy + 2)
            problems.push_back(name + " is smaller than its picture");
        RECT both;
        if (IntersectRect(&both, &b, &last))
            problems.push_back(name + " overlaps the one before it");
        if (b.left < inside.left || b.right > inside.right || b.bottom > inside.bottom)
            problems.push_back(name + " lies beyond the strip's edge (right " + std::to_string(b.right) +
                               ", the strip's " + std::to_string(inside.right) + ")");
        last = b;
    }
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

namespace {

// The Calibrations window of a calibration run in one of the layouts the order manager opens:
// drawn over the piece-menu strip (the screen shows its own pixels), each of its buttons
// taking a real click.
void CalibrationsWindowIn(HWND parent, uint32_t layout, const std::string& name)
{
    SCOPED_TRACE(name);
    Call c(parent, layout | HandDgtArea::FLAG_CALIBRATION);
    Driver d(parent, 60000);
    DGT_Session* s = nullptr;
    HWND main = nullptr, calib = nullptr, bar = nullptr;
    std::vector<std::string> problems;
    std::vector<int> clicked;
    int next = 0;
    d.steps.push_back([&] {
        s = g_DgtSessions.GetActive();
        main = s ? s->mainWindow : nullptr;
        if (!main || !IsWindowVisible(main) || !s->toolWindow || !IsWindowVisible(s->toolWindow))
            return false;
        // A set of the table's size (the scratch file holds none), then the tool window's
        // Calibration button opens the Calibrations window with its grid.
        if (!s->mirror || s->mirror->Define("Marks", "", float(s->tableWidth), float(s->tableLength), 2, 3) != 1) {
            problems.push_back("no calibration set");
            dgttest::DestroyMainWindows();
            return true;
        }
        const LRESULT i = SendMessageA(s->toolsToolbar, TB_COMMANDTOINDEX, 460, 0);
        if (i < 0) {
            problems.push_back("no Calibration button on the tool window");
            dgttest::DestroyMainWindows();
            return true;
        }
        const POINT p = ButtonPoint(s->toolsToolbar, int(i));
        svtest::InputClick(p.x, p.y);
        return true;
    });
    d.steps.push_back([&] {
        calib = GetDlgItem(main, dgt::CALIB_WINDOW_ID);
        if (!calib || !IsWindowVisible(calib))
            return false;
        bar = GetDlgItem(calib, dgt::CALIB_TOOLBAR_ID);
        svtest::PumpMessages(200);
        svtest::SaveScreenshot("dgt_calibrations_window_" + name);
        const std::string now = stationtest::NotInFront(calib);
        if (!now.empty())
            problems.push_back("the Calibrations window: " + now);
        // Its toolbar is all of its client area.
        const double shown = bar ? dgttest::ShownShare(bar) : 0.0;
        if (shown < 0.95)
            problems.push_back("the screen shows " + std::to_string(int(shown * 100.0 + 0.5)) +
                               " % of the Calibrations window's own pixels (its toolbar) where it lies");
        Count(main);
        g_keepCommands = true;
        return bar != nullptr;
    });
    d.steps.push_back([&] {
        const int n = int(SendMessageA(bar, TB_BUTTONCOUNT, 0, 0));
        for (; next < n; ++next) {
            TBBUTTON b{};
            SendMessageA(bar, TB_GETBUTTON, WPARAM(next), reinterpret_cast<LPARAM>(&b));
            if (!(b.fsStyle & TBSTYLE_SEP) && (b.fsState & TBSTATE_ENABLED)) {
                const POINT p = ButtonPoint(bar, next);
                svtest::InputClick(p.x, p.y);
                clicked.push_back(b.idCommand);
                ++next;
                return false;
            }
        }
        return true;
    });
    d.steps.push_back([&] {
        svtest::PumpMessages(100);
        for (int id : clicked)
            if (!g_commands.count(id))
                problems.push_back("a click on the Calibrations button " + std::to_string(id) + " reached nothing");
        StopCounting(main);
        dgttest::DestroyMainWindows();
        return true;
    });
    c.Run();
    StopCounting(main);
    EXPECT_FALSE(d.timedOut);
    EXPECT_GE(clicked.size(), 4u) << "the Calibrations window offers its buttons";
    for (const std::string& p : problems)
        ADD_FAILURE() << p;
}

}  // namespace

TEST_F(PalettesInFront, TheCalibrationsWindowIsDrawnOverTheStripAndEachButtonTakesAClick)
{
    const struct { uint32_t flags; const char* name; } layouts[] = {
        {HandDgtArea::FLAG_WINDOWS | HandDgtArea::FLAG_PROJECTOR, "projector"},
        {HandDgtArea::FLAG_WINDOWS, "windows"},
        {HandDgtArea::FLAG_WINDOWS | HandDgtArea::FLAG_SECOND_SCREEN, "second_screen"},
    };
    for (const auto& l : layouts) {
        CalibrationsWindowIn(parent, l.flags, l.name);
        g_DgtSessions.Free();
    }
}

TEST_F(PalettesInFront, ThePieceMenuToolbarShowsWholePicturesInButtonsInsideTheStrip)
{
    Call c(parent, HandDgtArea::FLAG_WINDOWS | HandDgtArea::FLAG_SECOND_SCREEN);
    Driver d(parent, 20000);
    DGT_Session* s = nullptr;
    HWND main = nullptr;
    std::vector<std::string> problems;
    bool seen = false;
    d.steps.push_back([&] {
        if (!StationUp(s, main))
            return false;
        HWND bar = s->menuToolbar;
        HWND strip = bar ? GetParent(bar) : nullptr;
        if (!strip || !IsWindowVisible(strip))
            return false;
        svtest::SaveScreenshot("dgt_piece_menu_toolbar");
        // The strip's pictures are 15 x 18 (bitmap 125, 30 of them side by side): the toolbar
        // must cut them so, or each button shows parts of two.
        int cx = 0, cy = 0;
        HIMAGELIST pictures = reinterpret_cast<HIMAGELIST>(SendMessageA(bar, TB_GETIMAGELIST, 0, 0));
        if (!pictures || !ImageList_GetIconSize(pictures, &cx, &cy) || cx != 15 || cy != 18)
            problems.push_back("pictures cut " + std::to_string(cx) + " x " + std::to_string(cy));
        ToolbarProblems(bar, strip, cx, cy, "", problems);
        seen = true;
        dgttest::DestroyMainWindows();
        return true;
    });
    c.Run();
    EXPECT_TRUE(seen);
    for (const std::string& p : problems)
        ADD_FAILURE() << p;
}

// Pieces digitized as the operator does it: the tool window's New Piece button, the definition
// answered, four points clicked on the table, Close line, New Piece again to store it. While a
// piece is open the strip's toolbar carries its line-type buttons too; then and after each piece
// is stored it must keep one row, every button whole inside the strip, and the strip its cells.
TEST_F(PalettesInFront, ThePieceMenuToolbarStaysOnOneRowInsideTheStripAsPiecesAreAdded)
{
    Call c(parent, HandDgtArea::FLAG_WINDOWS | HandDgtArea::FLAG_SECOND_SCREEN);
    Driver d(parent, 60000);
    int defined = 0;
    svtest::DialogAnswerer define("Piece definition", [&](HWND dlg) {
        ++defined;
        dgttest::FillPieceDefinition(dlg);
    }, 20000, 2);
    // Whatever the close asks, its shot is kept and it is cancelled.
    svtest::DialogAnswerer other(nullptr, [](HWND dlg) {
        if (svtest::WindowText(dlg) == "Piece definition")
            return;
        svtest::SaveScreenshot("dgt_piece_menu_close_question");
        PostMessageA(dlg, WM_CLOSE, 0, 0);
    }, 30000, 3);
    DGT_Session* s = nullptr;
    HWND main = nullptr;
    std::vector<std::string> problems;
    int stored = 0;
    const auto clickTool = [&](int command, const char* name) {
        const LRESULT i = SendMessageA(s->toolsToolbar, TB_COMMANDTOINDEX, command, 0);
        if (i < 0) {
            problems.push_back(std::string("no ") + name + " button on the tool window");
            dgttest::DestroyMainWindows();
            return;
        }
        const POINT p = ButtonPoint(s->toolsToolbar, int(i));
        svtest::InputClick(p.x, p.y);
    };
    const auto clickNewPiece = [&] { clickTool(dgt::CMD_NEW_PIECE, "New Piece"); };
    const auto check = [&](const std::string& when) {
        HWND bar = s->menuToolbar;
        HWND strip = bar ? GetParent(bar) : nullptr;
        if (!strip || !IsWindowVisible(strip)) {
            problems.push_back(when + "no piece-menu strip");
            return;
        }
        ToolbarProblems(bar, strip, 15, 18, when, problems);
        const DGT_WorkRecord& w = *s->work;
        if (w.columns < 3 || w.cells != w.columns * w.rows)
            problems.push_back(when + "the grid is " + std::to_string(w.columns) + " x " + std::to_string(w.rows) +
                               " with " + std::to_string(w.cells) + " cells");
        RECT inside;
        GetClientRect(strip, &inside);
        for (int32_t k = 1; k <= w.cells; ++k) {
            HWND cell = GetDlgItem(strip, dgt::MD_CELLBASE + k);
            RECT r{};
            if (!cell || !IsWindowVisible(cell)) {
                problems.push_back(when + "cell " + std::to_string(k) + " is not shown");
                continue;
            }
            GetWindowRect(cell, &r);
            MapWindowPoints(nullptr, strip, reinterpret_cast<POINT*>(&r), 2);
            if (r.right > inside.right || r.bottom > inside.bottom)
                problems.push_back(when + "cell " + std::to_string(k) + " lies beyond the strip's edge");
        }
    };
    for (int piece = 1; piece <= 2; ++piece) {
        const std::string when = "piece " + std::to_string(piece) + ": ";
        d.steps.push_back([&] {
            if (!StationUp(s, main) || !s->menuToolbar)
                return false;
            clickNewPiece();
            return true;
        });
        d.steps.push_back([&, when] {
            if (!s->lines || !s->lines->active)
                return false;
            svtest::SaveScreenshot("dgt_piece_menu_piece_open");
            check(when + "open, ");
            return true;
        });
        d.steps.push_back([&, piece] {
            RECT r;
            GetClientRect(main, &r);
            const int x0 = r.right / 4 + piece * 30, y0 = r.bottom / 2 + piece * 30;
            for (POINT p : {POINT{x0, y0}, POINT{x0 + 120, y0}, POINT{x0 + 120, y0 + 120}, POINT{x0, y0 + 120}}) {
                ClientToScreen(main, &p);
                svtest::InputClick(p.x, p.y);
            }
            clickTool(dgt::CMD_CLOSE_LINE, "Close line");
            clickNewPiece();
            return true;
        });
        d.steps.push_back([&, when, piece] {
            if (!s->layout || s->layout->objectCount < piece || s->lines->active)
                return false;
            stored = piece;
            svtest::SaveScreenshot("dgt_piece_menu_pieces_added");
            check(when + "stored, ");
            return true;
        });
    }
    // The side holds pieces now: they are taken off, or closing would ask to remove them first.
    d.steps.push_back([&] {
        for (const std::string& p : problems)
            ADD_FAILURE() << p;
        problems.clear();
        if (DGT_View* v = s->layout ? s->layout->GetView(s->key) : nullptr)
            v->FreeKus();
        svtest::SaveScreenshot("dgt_piece_menu_closing");
        dgttest::DestroyMainWindows();
        return true;
    });
    c.Run();
    EXPECT_FALSE(d.timedOut);
    EXPECT_EQ(2, stored);
    EXPECT_EQ(2, defined) << "the piece definition asked for each piece";
    for (const std::string& p : problems)
        ADD_FAILURE() << p;
}
