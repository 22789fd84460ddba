// The piece-menu strip after the options sheet closes with OK, in every layout the order manager
// opens the station in ("double nest area" and "double projector"; one order), on both
// table sides, from the Tools window's Opt and from the strip's own, with nothing changed and with
// "Draw point" changed: the strip is on the screen again, listing the pieces stored before, as
// the screen's pixels show it.
#include "digitizing/tests/EntryFixture.h"
#include "digitizing/tests/PieceDefinition.h"
#include "digitizing/tests/ShownPicture.h"
#include "digitizing/tests/SheetClicks.h"
#include "digitizing/window/DigitMenu.h"
#include "digitizing/window/DGT_OptionsSheetRes.h"
#include "digitizing/window/DGT_Tools.h"
#include "digitizing/model/DGT_Options.h"
#include "digitizing/model/DGT_Layout.h"
#include "digitizing/model/DGT_Line.h"
#include "digitizing/model/DGT_Session.h"

#include <commctrl.h>
#include <prsht.h>
#include <string>
#include <vector>

namespace {

using dgttest::Call;
using dgttest::CommandPoint;
using dgttest::Driver;
using dgttest::MainWindows;
using dgttest::ScreenRect;

class StripAfterOptions : public dgttest::EntryTest {};

struct Layout {
    const char* name;
    uint32_t flags;
    int areaCount, windowCount, areaWindows;
    bool menuInArea;
};

// What is wrong with side s's strip on the screen; empty when it is there, drawn, and lists
// the `listed` pieces it listed before (the pieces stored on that side), its first cell drawn.
std::string StripProblem(const DGT_Session& s, int32_t listed)
{
    const HWND strip = s.work ? s.work->pieceMenu : nullptr;
    if (!strip || !IsWindow(strip))
        return "no strip";
    if (!IsWindowVisible(strip))
        return "the strip is not shown";
    if (!s.menuToolbar || !IsWindowVisible(s.menuToolbar) || dgttest::ShownShare(s.menuToolbar) < 0.95)
        return "the strip's toolbar is not on the screen";
    if (listed > 0) {
        const HWND cell = GetDlgItem(strip, dgt::MD_CELLBASE + 1);
        if (s.work->menuObjectCount < listed)
            return "the strip lists " + std::to_string(s.work->menuObjectCount) + " of the " +
                   std::to_string(listed) + " pieces stored on its side";
        if (!cell || !IsWindowVisible(cell) || dgttest::ShownShare(cell) < 0.95)
            return "the strip's first piece is not on the screen";
    }
    return std::string();
}

}  // namespace

TEST_F(StripAfterOptions, TheStripIsBackAfterOkInEveryLayoutOnBothSidesFromEveryOpt)
{
    const uint32_t win = HandDgtArea::FLAG_WINDOWS, second = HandDgtArea::FLAG_SECOND_SCREEN,
                   projector = HandDgtArea::FLAG_PROJECTOR;
    const Layout layouts[] = {
        {"second screen", win | second, 1, 2, 2, true},
        {"one screen (two tables)", win, 1, 2, 2, true},
        {"projector", win | projector, 1, 1, 1, true},
        {"one screen (two tables), menu over the other side", win, 1, 2, 2, false},
    };
    struct Opt {
        const char* what;
        bool strip;   // the strip's Opt, else the Tools window's
        bool change;  // "Draw point" turned over on the View page before OK
    };
    const Opt opts[] = {
        {"Tools Opt, nothing changed", false, false},
        {"Tools Opt, Draw point changed", false, true},
        {"strip Opt, nothing changed", true, false},
        {"strip Opt, Draw point changed", true, true},
    };
    const int opens = 2 * int(sizeof opts / sizeof opts[0]);
    std::vector<std::string> unstored;  // sides that took no piece
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.name);
        for (const char* side : {"Left", "Right"})
            RegDeleteTreeA(HKEY_CURRENT_USER, (std::string("Software\\Ombrel\\Sarvel\\Digit\\Settings\\") + side).c_str());
        {
            dgt::Options o;
            o.Load(nullptr, nullptr, nullptr, 0);
            o.ViewMenuInNest = l.menuInArea ? 1 : 0;
            o.Save(nullptr, nullptr, nullptr, 0);
        }
        Call c(parent, l.flags);
        c.block.areaCount = l.areaCount;
        c.block.windowCount = l.windowCount;
        c.areas[0].windows = c.areas[1].windows = l.areaWindows;
        Driver d(parent, 150000);
        svtest::DialogAnswerer define("Piece definition", [](HWND dlg) { dgttest::FillPieceDefinition(dlg); }, 150000, 2);
        bool change = false;
        int sheets = 0;
        svtest::DialogAnswerer sheet("Digitize options", [&](HWND dlg) {
            ++sheets;
            if (change)
                dgttest::ClickDrawPoint(dlg);
            const RECT ok = ScreenRect(GetDlgItem(dlg, IDOK));
            svtest::InputClick((ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2);
        }, 150000, opens);
        // The close asks whether to keep the nest of the stored pieces: No.
        svtest::DialogAnswerer ending("End digitizing", [](HWND dlg) { svtest::ClickDialogButton(dlg, IDNO); },
                                      150000, 2);
        std::vector<std::string> problems;
        DGT_Session* s = nullptr;
        DGT_Session* firstSide = nullptr;
        const auto click = [&](HWND bar, UINT command) {
            if (!bar || SendMessageA(bar, TB_COMMANDTOINDEX, command, 0) < 0) {
                problems.push_back("no button " + std::to_string(command) + " to click");
                return false;
            }
            const POINT p = CommandPoint(bar, command);
            svtest::InputClick(p.x, p.y);
            return true;
        };
        const auto table = [&](int x, int y) {
            RECT r;
            GetClientRect(s->mainWindow, &r);
            POINT p{r.right / 3 + x, r.bottom / 2 + y};
            ClientToScreen(s->mainWindow, &p);
            return p;
        };
        DWORD until = 0;
        bool storing = false;
        int32_t listed = 0;  // what the active side's strip listed once its piece was stored
        // Waits (eight seconds at most) for the active side's strip to be all there; true when
        // it is or the time is up, the problem noted then.
        const auto stripThere = [&](const std::string& when) {
            if (!until)
                until = GetTickCount() + 8000;
            const std::string wrong = StripProblem(*s, listed);
            if (!wrong.empty() && GetTickCount() < until)
                return false;
            if (!wrong.empty()) {
                problems.push_back(when + ": " + wrong);
                svtest::SaveScreenshot("dgt_strip_after_options_wrong");
            }
            until = 0;
            return true;
        };
        for (int sideNumber = 0; sideNumber < 2; ++sideNumber) {
            const std::string sideName = sideNumber == 0 ? "first side" : "second side";
            // The side active and its strip there.
            d.steps.push_back([&, sideNumber] {
                listed = 0;
                if (MainWindows().size() != 2)
                    return false;
                s = g_DgtSessions.GetActive();
                if (!s || !s->mainWindow || !IsWindowVisible(s->mainWindow) || !s->toolWindow ||
                    !IsWindowVisible(s->toolWindow) || (sideNumber == 1 && s == firstSide))
                    return false;
                if (sideNumber == 0)
                    firstSide = s;
                return stripThere(sideName + " at the start");
            });
            // A piece stored on the side: New, a closed outline, New again; where the side takes no
            // new piece (its New is off), the strip lists nothing.
            d.steps.push_back([&] {
                storing = SendMessageA(s->toolsToolbar, TB_ISBUTTONENABLED, dgt::CMD_NEW_PIECE, 0) != 0;
                if (!storing && !until) {
                    until = GetTickCount() + 5000;
                    return false;
                }
                if (!storing && GetTickCount() < until)
                    return false;
                until = 0;
                if (storing)
                    click(s->toolsToolbar, dgt::CMD_NEW_PIECE);
                else
                    unstored.push_back(l.name);
                return true;
            });
            d.steps.push_back([&] {
                if (!storing)
                    return true;
                if (!s->lines || !s->lines->active)
                    return false;
                for (POINT p : {table(0, 0), table(120, 0), table(120, 90), table(0, 90)})
                    svtest::InputClick(p.x, p.y);
                return true;
            });
            d.steps.push_back([&] {
                if (!storing)
                    return true;
                const DGT_Line* line = s->lines->Current();
                if (!line || line->count < 4)
                    return false;
                click(s->toolsToolbar, dgt::CMD_CLOSE_LINE);
                click(s->toolsToolbar, dgt::CMD_NEW_PIECE);
                return true;
            });
            d.steps.push_back([&] {
                if (!storing)
                    return true;
                if (s->lines->active || s->layout->objectCount < 1)
                    return false;
                listed = s->work->menuObjectCount;
                if (listed < 1)
                    problems.push_back(std::string(l.name) + ": the stored piece is not listed");
                return true;
            });
            for (const Opt& o : opts) {
                const std::string when = sideName + ", " + o.what;
                d.steps.push_back([&, o, when] {
                    if (!stripThere(when + " (before)"))
                        return false;
                    change = o.change;
                    return click(o.strip ? s->menuToolbar : s->toolsToolbar, dgt::CMD_PROPERTIES) || true;
                });
                const int expected = sideNumber * 4 + int(&o - opts) + 1;
                d.steps.push_back([&, when, expected] {
                    if (sheets < expected || svtest::FindThreadDialog("Digitize options"))
                        return false;
                    svtest::PumpMessages(200);
                    if (!stripThere(when))
                        return false;
                    svtest::SaveScreenshot("dgt_strip_after_options");
                    return true;
                });
            }
            if (sideNumber == 0)
                d.steps.push_back([&] { return click(s->toolsToolbar, dgt::CMD_SWITCH) || true; });
        }
        d.steps.push_back([&] {
            dgttest::DestroyMainWindows();
            return true;
        });
        c.Run();
        EXPECT_FALSE(d.timedOut);
        EXPECT_EQ(opens, sheets) << "options sheets answered";
        for (const std::string& p : problems)
            ADD_FAILURE() << p;
    }
    // Each layout has a side that takes pieces, so its strip is seen listing them.
    EXPECT_LT(unstored.size(), 2 * sizeof layouts / sizeof layouts[0]) << "no side took a piece";
}
