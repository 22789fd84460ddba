// What the operator of the digitizing station sees and reaches, read from the screen, in one run
// driven by real clicks and keys with the info window shown ("Hide info window" off) and no marks
// on the lines' points:
// - the tool window's first place leaves the piece-menu strip's toolbar and its first cell in sight;
// - a lone drill (Drill on the keypad, one click, a new line) shows its mark on the table;
// - a table click inside the info window adds the point there, as a click elsewhere does;
// - with three pieces stored and a fourth open, the strip's status line lies below the cells' last
//   row, which the screen shows whole.
#include "digitizing/tests/EntryFixture.h"
#include "digitizing/tests/ShownPicture.h"
#include "digitizing/tests/PieceDefinition.h"
#include "digitizing/window/DigitMenu.h"
#include "digitizing/window/DGT_Tools.h"
#include "digitizing/model/DGT_Line.h"
#include "digitizing/model/DGT_View.h"
#include "digitizing/model/DGT_Session.h"
#include "digitizing/model/DGT_Options.h"

#include <commctrl.h>
#include <string>
#include <vector>

namespace {

using dgttest::Call;
using dgttest::Driver;
using dgttest::CommandPoint;
using dgttest::MarkAt;
using dgttest::ScreenRect;
using dgttest::Square;

class OperatorSees : public dgttest::EntryTest {};

int Changed(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    int n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        n += a[i] != b[i];
    return n;
}

}  // namespace

TEST_F(OperatorSees, TheStripTheDrillTheInfoWindowAndTheStatusLine)
{
    // "Hide info window" off and the points' marks on lines off, as the options sheet saves them.
    dgttest::SavePointMarksOff();
    {
        dgt::System sys;
        sys.Load(nullptr, nullptr, 0);
        sys.NIhide = 0;
        sys.Save(nullptr, nullptr, 0);
    }
    Call c(parent, HandDgtArea::FLAG_WINDOWS | HandDgtArea::FLAG_SECOND_SCREEN);
    Driver d(parent, 90000);
    svtest::DialogAnswerer define("Piece definition", [](HWND dlg) { dgttest::FillPieceDefinition(dlg); }, 60000, 4);
    bool closing = false;
    const auto other = dgttest::AnswerClosing(&closing, "dgt_sees_close_question", 90000);
    DGT_Session* s = nullptr;
    HWND main = nullptr;
    std::vector<std::string> problems;
    POINT drill{}, inside{};
    std::vector<uint32_t> drillBefore, segmentBefore;
    POINT segment{};
    int stored = 0;
    bool done = false;
    DWORD clicked = 0;
    const auto table = [&](int x, int y) {
        RECT r;
        GetClientRect(main, &r);
        POINT p{r.right / 4 + x, r.bottom / 2 + y};
        ClientToScreen(main, &p);
        return p;
    };
    const auto newPiece = [&] {
        const POINT p = CommandPoint(s->toolsToolbar, dgt::CMD_NEW_PIECE);
        svtest::InputClick(p.x, p.y);
    };
    // A piece is finished as the operator finishes one: its outline closed first.
    const auto closeAndNewPiece = [&] {
        const POINT p = CommandPoint(s->toolsToolbar, dgt::CMD_CLOSE_LINE);
        svtest::InputClick(p.x, p.y);
        newPiece();
    };
    // A piece left open would be told in a box; said here, it is a fault of the steps.
    svtest::DialogAnswerer openOutline("Manual Digitizing", [&](HWND box) {
        problems.push_back("a piece was finished open: " + svtest::WindowText(GetDlgItem(box, 0xFFFF)));
        svtest::ClickDialogButton(box, IDOK);
    }, 90000, 4);
    d.steps.push_back([&] {
        s = g_DgtSessions.GetActive();
        main = s ? s->mainWindow : nullptr;
        if (!main || !IsWindowVisible(main) || !s->toolWindow || !IsWindowVisible(s->toolWindow) || !s->menuToolbar ||
            !IsWindowVisible(s->menuToolbar))
            return false;
        svtest::PumpMessages(200);
        svtest::SaveScreenshot("dgt_sees_1_station");
        // The tool window leaves the strip's toolbar and first cell in sight.
        RECT both{};
        const RECT tools = ScreenRect(s->toolWindow);
        HWND strip = GetParent(s->menuToolbar);
        HWND cell = strip ? GetDlgItem(strip, dgt::MD_CELLBASE + 1) : nullptr;
        const RECT bar = ScreenRect(s->menuToolbar);
        if (IntersectRect(&both, &tools, &bar))
            problems.push_back("the tool window lies over the strip's toolbar");
        if (!cell)
            problems.push_back("no first cell in the strip");
        const RECT first = cell ? ScreenRect(cell) : RECT{};
        if (cell && (IntersectRect(&both, &tools, &first) || dgttest::ShownShare(cell) < 0.95))
            problems.push_back("the strip's first cell is not in sight");
        if (!s->infoWindow || !IsWindowVisible(s->infoWindow))
            problems.push_back("the info window is not shown with \"Hide info window\" off");
        newPiece();
        return true;
    });
    // A lone drill: Drill on the keypad, one click, a new line.
    d.steps.push_back([&] {
        if (!s->lines || !s->lines->active)
            return false;
        SetFocus(main);
        drill = table(40, -60);
        drillBefore = Square(drill, 6);
        svtest::InputKey(VK_NUMPAD6);
        svtest::InputClick(drill.x, drill.y);
        return true;
    });
    d.steps.push_back([&] {
        const DGT_Line* line = s->lines->Current();
        if (!line || line->count < 1)
            return false;
        svtest::InputKey(VK_NUMPAD4);
        return true;
    });
    d.steps.push_back([&] {
        if (!s->lines || s->lines->currentLine < 1)
            return false;
        // The table drawn anew with the new line, the mouse (and its cross) moved away.
        const POINT away = table(500, 150);
        svtest::InputMouseMove(away.x, away.y);
        svtest::PumpMessages(200);
        svtest::SaveScreenshot("dgt_sees_2_lone_drill");
        if (!MarkAt(drillBefore, Square(drill, 6), 6))
            problems.push_back("the lone drill shows no mark on the table");
        if (!s->lines->lines[0].IsLoneDrill())
            problems.push_back("the drill was not kept as a line of one point");
        // A click on the table, then one inside the info window.
        const POINT a = table(0, 0);
        svtest::InputClick(a.x, a.y);
        const RECT info = ScreenRect(s->infoWindow);
        RECT client{};
        GetClientRect(s->infoWindow, &client);
        inside = POINT{client.right / 2, client.bottom / 2};
        ClientToScreen(s->infoWindow, &inside);
        // A pixel of the segment between the two points, outside the info window.
        const double t = (a.x < info.left ? double(info.left - 8 - a.x) : 0.0) / std::max(1.0, double(inside.x - a.x));
        segment = POINT{LONG(a.x + t * (inside.x - a.x)), LONG(a.y + t * (inside.y - a.y))};
        segmentBefore = Square(segment, 3);
        svtest::InputClick(inside.x, inside.y);
        clicked = GetTickCount();
        return true;
    });
    d.steps.push_back([&] {
        const DGT_Line* line = s->lines->Current();
        // A click the station does not take adds nothing: a few seconds tell.
        if ((!line || line->count < 2) && GetTickCount() - clicked < 3000)
            return false;
        if (!line || line->count < 2) {
            problems.push_back("the click inside the info window added no point");
            dgttest::DestroyMainWindows();
            return true;
        }
        svtest::PumpMessages(100);
        svtest::SaveScreenshot("dgt_sees_3_click_in_the_info_window");
        DGT_View* v = DGT_SessionView(s);
        POINT at = inside;
        ScreenToClient(main, &at);
        if (line->count != 2)
            problems.push_back("the line has " + std::to_string(line->count) + " points, not the two clicked");
        else if (v && (std::abs(v->MapToDevice(line->points[1].x, line->points[1].y).x - at.x) > 2 ||
                       std::abs(v->MapToDevice(line->points[1].x, line->points[1].y).y - at.y) > 2))
            problems.push_back("the point clicked in the info window lies elsewhere");
        if (Changed(segmentBefore, Square(segment, 3)) < 1)
            problems.push_back("no line drawn toward the point clicked in the info window");
        // Closed and stored; then two more pieces, and a fourth opened.
        const POINT b = table(60, 60);
        svtest::InputClick(b.x, b.y);
        closeAndNewPiece();
        return true;
    });
    for (int piece = 2; piece <= 4; ++piece) {
        // The piece before stored: the next one opened.
        d.steps.push_back([&, piece] {
            if (s->lines->active || s->layout->objectCount < piece - 1)
                return false;
            newPiece();
            return true;
        });
        if (piece < 4)
            d.steps.push_back([&] {
                if (!s->lines->active)
                    return false;
                for (POINT p : {table(200, 0), table(300, 0), table(300, 90), table(200, 90)})
                    svtest::InputClick(p.x, p.y);
                closeAndNewPiece();
                return true;
            });
    }
    d.steps.push_back([&] {
        if (!s->lines->active)
            return false;
        stored = s->layout->objectCount;
        svtest::PumpMessages(200);
        svtest::SaveScreenshot("dgt_sees_4_status_line");
        HWND strip = GetParent(s->menuToolbar);
        const DGT_WorkRecord& w = *s->work;
        RECT status = s->menuStatusBar ? ScreenRect(s->menuStatusBar) : RECT{};
        if (!s->menuStatusBar || !IsWindowVisible(s->menuStatusBar))
            problems.push_back("no status line on the strip");
        for (int32_t col = 1; col <= w.columns; ++col) {
            HWND cell = GetDlgItem(strip, dgt::MD_CELLBASE + (w.rows - 1) * w.columns + col);
            if (!cell)
                continue;
            RECT r = ScreenRect(cell), both{};
            if (IntersectRect(&both, &r, &status))
                problems.push_back("the status line lies over cell " + std::to_string((w.rows - 1) * w.columns + col));
            if (col == 1 && dgttest::ShownShare(cell) < 0.95)
                problems.push_back("the screen does not show the last row's first cell whole");
        }
        // Taken off, or closing asks to remove them first.
        if (DGT_View* v = s->layout->GetView(s->key))
            v->FreeKus();
        closing = true;
        done = true;
        dgttest::DestroyMainWindows();
        return true;
    });
    c.Run();
    EXPECT_FALSE(d.timedOut);
    EXPECT_TRUE(done) << "the run did not reach its end";
    EXPECT_GE(stored, 3);
    for (const std::string& p : problems)
        ADD_FAILURE() << p;
}
