// The piece-menu strip, the first point of each line and the tool window as the operator sees
// them, read from the screen in one run driven by real clicks and keys:
// - the strip's cells show their tops (their border and the first rows of their pictures) below
//   the strip's toolbar, with no piece open and with one open;
// - the first point of a line shows its mark as it is clicked, as a repaint draws it: a lone drill,
//   a boundary line's first point, an internal line's first point; once the line has more points
//   that mark goes (the points' marks are off);
// - Opt, then OK (with nothing changed, and with a change) leaves the strip on the screen, listing
//   the pieces stored before;
// - the tool window stays on the screen, inside the station's window, when that window is made
//   smaller.
#include "digitizing/tests/EntryFixture.h"
#include "digitizing/tests/ShownPicture.h"
#include "digitizing/tests/SheetClicks.h"
#include "digitizing/tests/PieceDefinition.h"
#include "digitizing/window/DigitMenu.h"
#include "digitizing/window/DGT_OptionsSheetRes.h"
#include "digitizing/window/DGT_Tools.h"
#include "digitizing/model/DGT_Line.h"
#include "digitizing/model/DGT_View.h"
#include "digitizing/model/DGT_Session.h"
#include "digitizing/model/DGT_Options.h"

#include <commctrl.h>
#include <memory>
#include <prsht.h>
#include <string>
#include <vector>

namespace {

using dgttest::Call;
using dgttest::Driver;
using dgttest::CommandPoint;
using dgttest::MarkAt;
using dgttest::ScreenRect;
using dgttest::Square;

class StripDrillsTools : public dgttest::EntryTest {};

POINT Middle(const RECT& r)
{
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// What is wrong with the tops of the strip's first row of cells on the screen: each cell lies
// below the toolbar, and the screen shows its top border (the frame colour) along its width and
// the first rows of its own picture below it.
std::string CellTops(const DGT_Session& s)
{
    HWND strip = s.menuToolbar ? GetParent(s.menuToolbar) : nullptr;
    if (!strip || !IsWindowVisible(strip))
        return "no strip on the screen";
    const RECT bar = ScreenRect(s.menuToolbar);
    const svtest::Bitmap screen = svtest::CaptureScreen();
    const uint32_t frame = GetSysColor(COLOR_WINDOWFRAME) & 0xFFFFFF;
    const uint32_t framePixel = (GetRValue(frame) << 16) | (GetGValue(frame) << 8) | GetBValue(frame);
    std::string out;
    for (int32_t col = 1; col <= s.work->columns; ++col) {
        HWND cell = GetDlgItem(strip, dgt::MD_CELLBASE + col);
        if (!cell || !IsWindowVisible(cell)) {
            out += " cell " + std::to_string(col) + " is not shown;";
            continue;
        }
        const RECT r = ScreenRect(cell);
        RECT both{};
        if (IntersectRect(&both, &r, &bar))
            out += " the toolbar lies over cell " + std::to_string(col) + " down to y " +
                   std::to_string(bar.bottom - ScreenRect(strip).top) + ";";
        int framed = 0, n = 0;
        for (int x = r.left + 1; x < r.right - 1 && x < screen.width; ++x, ++n)
            framed += (screen.At(x, r.top) & 0xFFFFFF) == framePixel;
        if (n == 0 || framed < n * 9 / 10)
            out += " the screen shows no top border of cell " + std::to_string(col) + ";";
        // The top quarter of the cell's own picture, as the screen shows it.
        const svtest::Bitmap own = svtest::CaptureWindow(cell, true);
        POINT o{0, 0};
        ClientToScreen(cell, &o);
        int same = 0, all = 0;
        for (int y = 0; y < own.height / 4; ++y)
            for (int x = 0; x < own.width; ++x) {
                const int sx = o.x + x, sy = o.y + y;
                if (sx < 0 || sy < 0 || sx >= screen.width || sy >= screen.height)
                    continue;
                ++all;
                same += (own.At(x, y) & 0xFFFFFF) == (screen.At(sx, sy) & 0xFFFFFF);
            }
        if (all == 0 || same < all * 98 / 100)
            out += " the screen shows " + std::to_string(all ? 100 * same / all : 0) + " % of the top of cell " +
                   std::to_string(col) + ";";
    }
    return out;
}

}  // namespace

TEST_F(StripDrillsTools, TheStripsCellsFirstPointsOptionsOkAndTheToolWindow)
{
    // The first point of a line shows by the mark a line of one point has.
    dgttest::SavePointMarksOff();
    Call c(parent, HandDgtArea::FLAG_WINDOWS | HandDgtArea::FLAG_SECOND_SCREEN);
    Driver d(parent, 90000);
    svtest::DialogAnswerer define("Piece definition", [](HWND dlg) { dgttest::FillPieceDefinition(dlg); }, 60000, 4);
    // The question as the station closes, answered by one made for it then (one made at the
    // start would spend its answers on the boxes before).
    bool closing = false;
    std::unique_ptr<svtest::DialogAnswerer> closeQuestion;
    // The options sheet answered by a real click on OK; the second time with "Draw point" checked
    // on the View page first.
    int sheets = 0;
    svtest::DialogAnswerer sheet("Digitize options", [&](HWND dlg) {
        ++sheets;
        if (sheets == 2) {
            dgttest::ClickDrawPoint(dlg);
        }
        const POINT ok = Middle(ScreenRect(GetDlgItem(dlg, IDOK)));
        svtest::InputClick(ok.x, ok.y);
    }, 60000, 2);
    DGT_Session* s = nullptr;
    HWND main = nullptr;
    std::vector<std::string> problems;
    // A box of the station's (a piece left open) is a fault of the steps: said, and answered.
    svtest::DialogAnswerer stationBox("Manual Digitizing", [&](HWND box) {
        problems.push_back("the station said: " + svtest::WindowText(GetDlgItem(box, 0xFFFF)));
        svtest::ClickDialogButton(box, IDOK);
    }, 90000, 4);
    const auto table = [&](int x, int y) {
        RECT r;
        GetClientRect(main, &r);
        POINT p{r.right / 3 + x, r.bottom / 2 + y};
        ClientToScreen(main, &p);
        return p;
    };
    const auto click = [&](HWND bar, UINT command) {
        const POINT p = CommandPoint(bar, command);
        svtest::InputClick(p.x, p.y);
    };
    const auto noteTops = [&](const char* when) {
        const std::string wrong = CellTops(*s);
        if (!wrong.empty())
            problems.push_back(std::string(when) + ":" + wrong);
    };
    // The strip after the options sheet: there, drawn on the screen, with its toolbar.
    const auto stripAfterOk = [&](const char* shot) {
        HWND strip = s->work ? s->work->pieceMenu : nullptr;
        svtest::PumpMessages(200);
        svtest::SaveScreenshot(shot);
        if (!strip || !IsWindow(strip) || !IsWindowVisible(strip))
            problems.push_back(std::string(shot) + ": no piece-menu strip after OK");
        else if (!s->menuToolbar || !IsWindowVisible(s->menuToolbar) || dgttest::ShownShare(s->menuToolbar) < 0.95)
            problems.push_back(std::string(shot) + ": the strip's toolbar is not on the screen after OK");
        // The pieces stored before stay listed, the first one drawn in the first cell.
        else if (s->layout->objectCount > 0) {
            HWND cell = GetDlgItem(strip, dgt::MD_CELLBASE + 1);
            if (s->work->menuObjectCount < s->layout->objectCount || !cell || dgttest::ShownShare(cell) < 0.95)
                problems.push_back(std::string(shot) + ": the strip lists " + std::to_string(s->work->menuObjectCount) +
                                   " of the " + std::to_string(s->layout->objectCount) + " pieces stored");
        }
    };

    d.steps.push_back([&] {
        s = g_DgtSessions.GetActive();
        main = s ? s->mainWindow : nullptr;
        if (!main || !IsWindowVisible(main) || !s->toolWindow || !IsWindowVisible(s->toolWindow) || !s->menuToolbar ||
            !IsWindowVisible(s->menuToolbar))
            return false;
        svtest::PumpMessages(200);
        svtest::SaveScreenshot("dgt_strip_1_no_piece");
        noteTops("no piece open");
        // Opt, then OK with nothing changed.
        click(s->menuToolbar, dgt::CMD_PROPERTIES);
        return true;
    });
    d.steps.push_back([&] {
        if (sheets < 1 || svtest::FindThreadDialog("Digitize options"))
            return false;
        stripAfterOk("dgt_strip_2_after_ok");
        noteTops("after OK");
        click(s->toolsToolbar, dgt::CMD_NEW_PIECE);
        return true;
    });

    // The first points, each read as it is clicked (the mouse moved away), then after a repaint.
    struct FirstPoint {
        const char* what;
        UINT key;           // before the click (0: none)
        UINT lineButton;    // a line type chosen on the tool window first (0: none)
        POINT at;
        std::vector<uint32_t> before;
    };
    std::vector<FirstPoint> points = {
        {"a lone drill", VK_NUMPAD6, 0, {40, -60}, {}},
        {"a boundary line's first point", 0, 0, {120, -60}, {}},
        {"an internal line's first point", 0, dgt::CMD_PIECE_INTERNAL, {200, -60}, {}},
    };
    const int half = 6;
    for (size_t i = 0; i < points.size(); ++i) {
        d.steps.push_back([&, i] {
            if (!s->lines || !s->lines->active)
                return false;
            if (i == 0) {
                svtest::PumpMessages(200);
                svtest::SaveScreenshot("dgt_strip_3_piece_open");
                noteTops("a piece open");
            }
            FirstPoint& f = points[i];
            if (f.lineButton)
                click(s->toolsToolbar, f.lineButton);
            // A new line for each but the first.
            SetFocus(main);
            if (i > 0)
                svtest::InputKey(VK_NUMPAD4);
            const POINT p = table(f.at.x, f.at.y);
            f.at = p;
            const POINT away = table(500, 200);
            svtest::InputMouseMove(away.x, away.y);
            svtest::PumpMessages(100);
            f.before = Square(p, half);
            if (f.key)
                svtest::InputKey(f.key);
            svtest::InputClick(p.x, p.y);
            return true;
        });
        d.steps.push_back([&, i] {
            const DGT_Line* line = s->lines->Current();
            if (!line || line->count < 1)
                return false;
            FirstPoint& f = points[i];
            const POINT away = table(500, 200 + 20 * int(i));
            svtest::InputMouseMove(away.x, away.y);
            svtest::PumpMessages(100);
            const std::vector<uint32_t> clicked = Square(f.at, half);
            svtest::SaveScreenshot(("dgt_strip_4_first_point_" + std::to_string(i + 1)).c_str());
            RedrawWindow(main, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
            svtest::PumpMessages(100);
            const std::vector<uint32_t> repainted = Square(f.at, half);
            if (!MarkAt(f.before, clicked, half))
                problems.push_back(std::string(f.what) + ": no mark as it is clicked");
            if (clicked != repainted)
                problems.push_back(std::string(f.what) + ": drawn otherwise than a repaint draws it");
            if (!MarkAt(f.before, repainted, half))
                problems.push_back(std::string(f.what) + ": no mark after a repaint");
            return true;
        });
    }
    // A line of more points: its first point keeps no mark (the points' marks are off), as a
    // repaint shows it. Then the piece closed and stored; a second Opt, then OK with "Draw
    // point" changed.
    d.steps.push_back([&] {
        click(s->toolsToolbar, dgt::CMD_PIECE_BOUNDARY);
        SetFocus(main);
        svtest::InputKey(VK_NUMPAD4);
        for (POINT p : {table(300, 0), table(400, 0), table(400, 90), table(300, 90)})
            svtest::InputClick(p.x, p.y);
        return true;
    });
    d.steps.push_back([&] {
        const DGT_Line* line = s->lines->Current();
        if (!line || line->count < 4)
            return false;
        const POINT away = table(500, 260);
        svtest::InputMouseMove(away.x, away.y);
        svtest::PumpMessages(100);
        const POINT first = table(300, 0);
        const std::vector<uint32_t> shown = Square(first, half);
        RedrawWindow(main, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        svtest::PumpMessages(100);
        if (shown != Square(first, half))
            problems.push_back("a line's first point, once the line has more: drawn otherwise than a repaint draws it");
        click(s->toolsToolbar, dgt::CMD_CLOSE_LINE);
        click(s->toolsToolbar, dgt::CMD_NEW_PIECE);
        return true;
    });
    d.steps.push_back([&] {
        if (s->lines->active || s->layout->objectCount < 1)
            return false;
        click(s->toolsToolbar, dgt::CMD_PROPERTIES);
        return true;
    });
    d.steps.push_back([&] {
        if (sheets < 2 || svtest::FindThreadDialog("Digitize options"))
            return false;
        stripAfterOk("dgt_strip_5_after_ok_changed");
        if (!s->options->view_PointsOnLine)
            problems.push_back("the change on the View page was not taken");
        return true;
    });
    // The station's window made smaller: the tool window stays inside it, on the screen.
    const SIZE smaller[] = {{1000, 800}, {700, 600}};
    for (size_t i = 0; i < sizeof smaller / sizeof smaller[0]; ++i)
        d.steps.push_back([&, i] {
            // The station's window has no frame to drag: its size comes from the display's layout,
            // set here as a change of it sets it.
            SetWindowPos(main, nullptr, 0, 0, smaller[i].cx, smaller[i].cy, SWP_NOZORDER | SWP_NOACTIVATE);
            svtest::PumpMessages(300);
            const std::string name = std::to_string(smaller[i].cx) + "x" + std::to_string(smaller[i].cy);
            svtest::SaveScreenshot(("dgt_strip_6_tools_" + name).c_str());
            RECT client{}, inside{};
            GetClientRect(main, &client);
            MapWindowPoints(main, nullptr, reinterpret_cast<POINT*>(&client), 2);
            const RECT tools = ScreenRect(s->toolWindow);
            const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
            IntersectRect(&inside, &client, &screen);
            RECT both{};
            IntersectRect(&both, &tools, &inside);
            if (!IsWindowVisible(s->toolWindow) || !EqualRect(&both, &tools))
                problems.push_back("at " + name + " the tool window lies at " + std::to_string(tools.left) + "," +
                                   std::to_string(tools.top) + "-" + std::to_string(tools.right) + "," +
                                   std::to_string(tools.bottom) + ", outside the window's " +
                                   std::to_string(inside.right) + "x" + std::to_string(inside.bottom));
            else if (!svtest::DrawnOnScreen(s->toolWindow))
                problems.push_back("at " + name + " the tool window is not drawn");
            return true;
        });
    d.steps.push_back([&] {
        if (DGT_View* v = s->layout->GetView(s->key))
            v->FreeKus();
        closing = true;
        closeQuestion = dgttest::AnswerClosing(&closing, "dgt_strip_close_question", 20000);
        dgttest::DestroyMainWindows();
        return true;
    });
    c.Run();
    EXPECT_FALSE(d.timedOut);
    EXPECT_EQ(2, sheets);
    for (const std::string& p : problems)
        ADD_FAILURE() << p;
}
