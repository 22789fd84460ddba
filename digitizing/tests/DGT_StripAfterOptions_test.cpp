// The piece-menu strip after the options sheet closes with OK, in every layout the order manager
// opens the station in ("double nest area" and "double projector"; one order), on both
// table sides, from the Tools window's Opt and from the strip's own, with nothing changed and with
// "Draw point" changed, with 1, 2 and 10 pieces stored on each side: the strip is on the screen
// again, listing the pieces stored before, each in a cell on the screen from the same first piece
// and none of those shown before out of sight, and pieces beyond its cells (ten pieces on a strip
// of three) are paged through with its scroll bar's arrows before and after, as the screen's
// pixels show it. One piece is tried in every layout; 2 and 10 pieces in the two layouts whose
// strips are made apart (inside the side's area on a second screen, and a window of its own over
// the other side), which keeps the run to a few minutes.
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
#include <algorithm>
#include <cstdio>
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

// What a side's strip shows: the pieces it lists, its cells and the first piece they show, its
// scroll bar's range, and what the screen shows of each cell.
struct StripView {
    enum Cell : char { Hidden = '.', Empty = 'o', Piece = '#' };
    int32_t listed = 0, cells = 0, first = 0, scrollMax = 0;
    std::string shown;  // cell k (from 1) at [k - 1]

    std::string Describe() const
    {
        return std::to_string(listed) + " listed, " + std::to_string(cells) + " cells [" + shown + "] from piece " +
               std::to_string(first) + ", scroll range " + std::to_string(scrollMax);
    }
};

// What the screen shows of a cell: its own picture there or not, and whether that picture is a
// piece's (its name and size lines, its outline) or the cross of an empty cell.
StripView::Cell CellOnScreen(HWND cell, const svtest::Bitmap& screen)
{
    if (!cell || !IsWindowVisible(cell))
        return StripView::Hidden;
    const svtest::Bitmap own = svtest::CaptureWindow(cell, true);
    POINT origin{0, 0};
    ClientToScreen(cell, &origin);
    int same = 0, mine = 0, dark = 0;
    for (int y = 0; y < own.height; ++y)
        for (int x = 0; x < own.width; ++x) {
            const int sx = origin.x + x, sy = origin.y + y;
            if (sx < 0 || sy < 0 || sx >= screen.width || sy >= screen.height)
                continue;
            const uint32_t c = own.At(x, y) & 0xFFFFFF, on = screen.At(sx, sy) & 0xFFFFFF;
            if (c == 0xFFFFFF)
                continue;
            ++mine;
            same += c == on;
            if ((on & 0xFF) < 0x60 && ((on >> 8) & 0xFF) < 0x60 && ((on >> 16) & 0xFF) < 0x60)
                ++dark;
        }
    if (mine <= 100 || same < 0.95 * mine)
        return StripView::Hidden;
    // The empty cell's cross is one line corner to corner; a piece's texts and outline are far more.
    return dark > 2 * std::max(own.width, own.height) ? StripView::Piece : StripView::Empty;
}

StripView ViewOf(const DGT_Session& s)
{
    StripView v;
    const DGT_WorkRecord* w = s.work;
    if (!w)
        return v;
    v.listed = w->menuObjectCount;
    v.cells = w->cells;
    v.first = w->first;
    v.scrollMax = w->scrollMax;
    const svtest::Bitmap screen = svtest::CaptureScreen();
    for (int32_t k = 1; k <= w->cells; ++k)
        v.shown += char(CellOnScreen(w->pieceMenu ? GetDlgItem(w->pieceMenu, dgt::MD_CELLBASE + k) : nullptr, screen));
    return v;
}

// What is wrong with side s's strip on the screen; empty when it is there, drawn, and lists the
// `stored` pieces it listed once its side's pieces were stored, each cell that lists one showing
// it and the others empty, and (once `before` is known) from the same first piece with no fewer
// cells than before: a piece the operator saw before stays in sight (a strip made before its
// side had a partner has the fewest cells, three, until it is made again). The scroll range
// covers the pieces beyond its cells.
std::string StripProblem(const DGT_Session& s, int32_t stored, const StripView* before)
{
    const HWND strip = s.work ? s.work->pieceMenu : nullptr;
    if (!strip || !IsWindow(strip))
        return "no strip";
    if (!IsWindowVisible(strip))
        return "the strip is not shown";
    if (!s.menuToolbar || !IsWindowVisible(s.menuToolbar) || dgttest::ShownShare(s.menuToolbar) < 0.95)
        return "the strip's toolbar is not on the screen";
    if (stored <= 0)
        return std::string();
    const StripView v = ViewOf(s);
    if (v.listed != stored)
        return "the strip lists " + std::to_string(v.listed) + " of the " + std::to_string(stored) +
               " pieces it listed once they were stored";
    if (v.cells < 1)
        return "the strip has no cells";
    for (int32_t k = 1; k <= v.cells; ++k) {
        const bool listing = v.first + k - 1 <= v.listed;
        if (v.shown[size_t(k - 1)] != (listing ? StripView::Piece : StripView::Empty))
            return "the strip's cell " + std::to_string(k) + (listing ? " does not show piece " + std::to_string(v.first + k - 1)
                                                                      : std::string(" shows no empty cell")) +
                   ": " + v.Describe();
    }
    if (before && (v.first != before->first || v.cells < before->cells))
        return "the strip shows " + v.Describe() + ", before the sheet " + before->Describe();
    if (v.scrollMax != std::max(int32_t(1), (v.listed - 1) / v.cells))
        return "the strip's scroll range does not cover its pieces: " + v.Describe();
    return std::string();
}

// The screen point of a strip's scroll-bar arrow (up or down).
POINT ArrowPoint(HWND strip, bool down)
{
    SCROLLBARINFO info{};
    info.cbSize = sizeof info;
    RECT r{};
    int arrow = GetSystemMetrics(SM_CYVSCROLL);
    if (GetScrollBarInfo(strip, OBJID_VSCROLL, &info)) {
        r = info.rcScrollBar;
        if (info.dxyLineButton > 0)
            arrow = info.dxyLineButton;
    }
    return POINT{(r.left + r.right) / 2, down ? r.bottom - arrow / 2 - 1 : r.top + arrow / 2 + 1};
}

// The piece definition as the operator fills it, each piece named apart.
void DefinePiece(HWND dialog, int number)
{
    SetDlgItemTextA(dialog, IDC_DGT_FILE, "C:\\Data\\Shoe12.CUT");
    SetDlgItemTextA(dialog, IDC_DGT_NAME, ("Vamp" + std::to_string(number)).c_str());
    SetDlgItemTextA(dialog, IDC_DGT_STYLE, "Oxford");
    SetDlgItemTextA(dialog, IDC_DGT_SIZE, "42");
    SetDlgItemTextA(dialog, IDC_DGT_WIDTH, "G");
    svtest::ClickDialogButton(dialog, IDOK);
}

// The operator's steps that store a piece on the active side s: New, the four corners of a
// rectangle `o` pixels off the table's middle, Close line and New again. Each step passes at once
// while *storing is false (a side that takes no piece).
template <class Click, class Table>
void StorePieceSteps(Driver& d, DGT_Session*& s, Click& click, Table& table, int o, const bool* storing)
{
    d.steps.push_back([&, storing] {
        if (*storing)
            click(s->toolsToolbar, dgt::CMD_NEW_PIECE);
        return true;
    });
    d.steps.push_back([&, o, storing] {
        if (!*storing)
            return true;
        if (!s->lines || !s->lines->active)
            return false;
        for (POINT p : {table(o, o), table(120 + o, o), table(120 + o, 90 + o), table(o, 90 + o)})
            svtest::InputClick(p.x, p.y);
        return true;
    });
    d.steps.push_back([&, storing] {
        if (!*storing)
            return true;
        const DGT_Line* line = s->lines->Current();
        if (!line || line->count < 4)
            return false;
        click(s->toolsToolbar, dgt::CMD_CLOSE_LINE);
        click(s->toolsToolbar, dgt::CMD_NEW_PIECE);
        return true;
    });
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
    struct Case {
        int layout;
        int pieces;  // stored on each side that takes pieces
    };
    const Case cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {0, 2}, {3, 2}, {0, 10}, {3, 10}};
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
    size_t storingSides = 0;            // sides that took their pieces
    bool paged = false;                 // a strip was paged through more pieces than its cells
    for (const Case& k : cases) {
        const Layout& l = layouts[k.layout];
        const std::string caseName = std::string(l.name) + ", " + std::to_string(k.pieces) + " piece(s) a side";
        SCOPED_TRACE(caseName);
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
        const DWORD limit = 150000 + 30000 * DWORD(k.pieces);
        Driver d(parent, limit);
        int defined = 0;
        svtest::DialogAnswerer define("Piece definition", [&](HWND dlg) { DefinePiece(dlg, ++defined); }, limit,
                                      2 * k.pieces);
        bool change = false;
        int sheets = 0;
        svtest::DialogAnswerer sheet("Digitize options", [&](HWND dlg) {
            ++sheets;
            if (change)
                dgttest::ClickDrawPoint(dlg);
            const RECT ok = ScreenRect(GetDlgItem(dlg, IDOK));
            svtest::InputClick((ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2);
        }, limit, opens);
        // The close asks whether to keep the nest of the stored pieces: No.
        svtest::DialogAnswerer ending("End digitizing", [](HWND dlg) { svtest::ClickDialogButton(dlg, IDNO); },
                                      limit, 2);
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
        int32_t stored = 0;        // what the active side's strip listed once its pieces were stored
        StripView before;          // the active side's strip once its pieces were stored
        bool beforeKnown = false;
        // Waits (eight seconds at most) for the active side's strip to be all there; true when
        // it is or the time is up, the problem noted then.
        const auto stripThere = [&](const std::string& when) {
            if (!until)
                until = GetTickCount() + 8000;
            const std::string wrong = StripProblem(*s, stored, beforeKnown ? &before : nullptr);
            if (!wrong.empty() && GetTickCount() < until)
                return false;
            if (!wrong.empty()) {
                problems.push_back(when + ": " + wrong);
                svtest::SaveScreenshot("dgt_strip_after_options_wrong");
            }
            until = 0;
            return true;
        };
        // Pages the active side's strip down with its scroll bar's arrow to the page of its last
        // piece, each page's first cell on the screen, then back up to the first page; true when
        // done (or the time is up, the problem noted).
        int32_t pageWanted = 0;
        bool goingDown = true;
        const auto pageThrough = [&](const std::string& when) {
            DGT_WorkRecord& w = *s->work;
            if (stored <= w.cells)
                return true;
            if (!until) {
                until = GetTickCount() + 10000;
                goingDown = true;
                pageWanted = w.first;
            }
            const auto fail = [&](const std::string& what) {
                problems.push_back(when + ", paging: " + what + " (" + ViewOf(*s).Describe() + ")");
                svtest::SaveScreenshot("dgt_strip_after_options_paging");
                until = 0;
                return true;
            };
            if (w.first != pageWanted) {
                if (GetTickCount() > until)
                    return fail("the strip shows piece " + std::to_string(w.first) + " first, not " +
                                std::to_string(pageWanted));
                return false;
            }
            const StripView v = ViewOf(*s);
            for (int32_t c = 1; c <= v.cells && v.first + c - 1 <= v.listed; ++c)
                if (v.shown[size_t(c - 1)] != StripView::Piece) {
                    if (GetTickCount() > until)
                        return fail("piece " + std::to_string(v.first + c - 1) + " is not on the screen");
                    return false;
                }
            if (goingDown && w.first + w.cells <= stored) {
                pageWanted = w.first + w.cells;
            } else if (w.first > 1) {
                if (goingDown)
                    paged = true;
                goingDown = false;
                pageWanted = std::max(int32_t(1), w.first - w.cells);
            } else {
                until = 0;
                return true;
            }
            const POINT p = ArrowPoint(s->work->pieceMenu, goingDown);
            svtest::InputClick(p.x, p.y);
            return false;
        };
        for (int sideNumber = 0; sideNumber < 2; ++sideNumber) {
            const std::string sideName = sideNumber == 0 ? "first side" : "second side";
            // The side active and its strip there.
            d.steps.push_back([&, sideNumber] {
                stored = 0;
                beforeKnown = false;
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
            // The pieces stored on the side: New, a closed outline, New again, each. Every side
            // takes them, the one just switched to as well: its New is on once the switch is done.
            d.steps.push_back([&] {
                storing = SendMessageA(s->toolsToolbar, TB_ISBUTTONENABLED, dgt::CMD_NEW_PIECE, 0) != 0;
                if (storing)
                    ++storingSides;
                return storing;
            });
            for (int piece = 0; piece < k.pieces; ++piece) {
                StorePieceSteps(d, s, click, table, 6 * piece, &storing);
                d.steps.push_back([&, piece] {
                    if (!storing)
                        return true;
                    if (s->lines->active || s->layout->objectCount < piece + 1)
                        return false;
                    // The strip lists what the side's layout holds: with one order both
                    // tables' pieces.
                    stored = s->work->menuObjectCount;
                    if (stored < piece + 1)
                        problems.push_back("the strip lists " + std::to_string(stored) + " pieces, " +
                                           std::to_string(piece + 1) + " stored on its side");
                    return true;
                });
            }
            // The strip as the stored pieces left it, paged through as it pages before any sheet.
            d.steps.push_back([&, sideName] {
                if (!stripThere(sideName + ", the pieces stored"))
                    return false;
                return true;
            });
            d.steps.push_back([&, sideName] { return pageThrough(sideName + ", before the sheet"); });
            d.steps.push_back([&, sideName] {
                if (!stripThere(sideName + ", paged back"))
                    return false;
                before = ViewOf(*s);
                beforeKnown = stored > 0;
                svtest::SaveScreenshot(("dgt_strip_before_options_" + sideName).c_str());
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
                d.steps.push_back([&, when] { return pageThrough(when); });
            }
            if (sideNumber == 0)
                d.steps.push_back([&] { return click(s->toolsToolbar, dgt::CMD_SWITCH) || true; });
        }
        d.steps.push_back([&] {
            dgttest::DestroyMainWindows();
            return true;
        });
        const DWORD started = GetTickCount();
        c.Run();
        std::printf("%s: %lu ms, %zu problems, step %zu of %zu\n", caseName.c_str(),
                    (unsigned long)(GetTickCount() - started), problems.size(), d.next, d.steps.size());
        std::fflush(stdout);
        EXPECT_FALSE(d.timedOut);
        EXPECT_EQ(opens, sheets) << "options sheets answered";
        for (const std::string& p : problems)
            ADD_FAILURE() << p;
    }
    // Both sides of each case took pieces, so their strips are seen listing them, and ten pieces
    // were paged through.
    EXPECT_EQ(2 * sizeof cases / sizeof cases[0], storingSides) << "sides that took pieces";
    EXPECT_TRUE(paged) << "no strip held more pieces than its cells";
}

namespace {

// Every button of a toolbar as the screen shows it: its command, and whether it is enabled,
// checked, hidden.
std::string ButtonStates(HWND bar)
{
    std::string all;
    const int n = bar ? int(SendMessageA(bar, TB_BUTTONCOUNT, 0, 0)) : 0;
    for (int i = 0; i < n; ++i) {
        TBBUTTON b{};
        SendMessageA(bar, TB_GETBUTTON, WPARAM(i), reinterpret_cast<LPARAM>(&b));
        if (b.fsStyle & TBSTYLE_SEP)
            continue;
        all += std::to_string(b.idCommand) + ((b.fsState & TBSTATE_ENABLED) ? "+" : "-") +
               ((b.fsState & TBSTATE_CHECKED) ? "x" : "") + ((b.fsState & TBSTATE_HIDDEN) ? "h" : "") + " ";
    }
    return all;
}

}  // namespace

// Opt > OK changes the settings and nothing else, in the two-table layouts: with two pieces stored
// on one side, OK on the other side (from the Tools window) leaves that side's buttons as they
// were and the first side's strip listing its pieces when the operator comes back to it; OK while
// a piece (Tools' Opt) or a material (the strip's Opt) is open leaves the strip's toolbar with the
// open object's line-type set and every button's state as it was.
TEST_F(StripAfterOptions, OkChangesNothingButTheSettingsOnEitherSideWithAnObjectOpen)
{
    const uint32_t win = HandDgtArea::FLAG_WINDOWS, second = HandDgtArea::FLAG_SECOND_SCREEN;
    const Layout layouts[] = {
        {"one screen (two tables)", win, 1, 2, 2, true},
        {"second screen", win | second, 1, 2, 2, true},
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.name);
        for (const char* side : {"Left", "Right"})
            RegDeleteTreeA(HKEY_CURRENT_USER, (std::string("Software\\Ombrel\\Sarvel\\Digit\\Settings\\") + side).c_str());
        Call c(parent, l.flags);
        c.block.areaCount = l.areaCount;
        c.block.windowCount = l.windowCount;
        c.areas[0].windows = c.areas[1].windows = l.areaWindows;
        const DWORD limit = 150000;
        Driver d(parent, limit);
        int defined = 0;
        svtest::DialogAnswerer define("Piece definition", [&](HWND dlg) { DefinePiece(dlg, ++defined); }, limit, 3);
        svtest::DialogAnswerer material("Material definition", [](HWND dlg) {
            SetDlgItemTextA(dlg, IDC_DGT_NAME, "Hide 11");
            SetDlgItemTextA(dlg, IDC_DGT_STYLE, "Calf");
            svtest::ClickDialogButton(dlg, IDOK);
        }, limit);
        int sheets = 0;
        svtest::DialogAnswerer sheet("Digitize options", [&](HWND dlg) {
            ++sheets;
            const RECT ok = ScreenRect(GetDlgItem(dlg, IDOK));
            svtest::InputClick((ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2);
        }, limit, 3);
        svtest::DialogAnswerer ending("End digitizing", [](HWND dlg) { svtest::ClickDialogButton(dlg, IDNO); }, limit, 2);
        svtest::DialogAnswerer words("Sarvel Digitizing", [](HWND dlg) { svtest::ClickDialogButton(dlg, IDOK); }, limit, 5);
        std::vector<std::string> problems;
        DGT_Session* s = nullptr;
        DGT_Session* first = nullptr;
        const auto click = [&](HWND bar, UINT command) {
            if (!bar || SendMessageA(bar, TB_COMMANDTOINDEX, command, 0) < 0) {
                problems.push_back("no button " + std::to_string(command) + " to click");
                return;
            }
            const POINT p = CommandPoint(bar, command);
            svtest::InputClick(p.x, p.y);
        };
        const auto table = [&](int x, int y) {
            RECT r;
            GetClientRect(s->mainWindow, &r);
            POINT p{r.right / 3 + x, r.bottom / 2 + y};
            ClientToScreen(s->mainWindow, &p);
            return p;
        };
        // The side that comes to the front: the first one, or the other one.
        const auto sideActive = [&](bool other) {
            if (MainWindows().size() != 2)
                return false;
            DGT_Session* a = g_DgtSessions.GetActive();
            if (!a || !a->mainWindow || !IsWindowVisible(a->mainWindow) || !a->toolWindow ||
                (first && (other ? a == first : a != first)))
                return false;
            s = a;
            if (!first)
                first = a;
            return true;
        };
        std::string tools, strip;  // the buttons before the sheet
        int opened = 0;
        DWORD until = 0;
        // Opt clicked (on the strip or the Tools window), then, once the sheet is gone, both
        // toolbars compared with what they showed before.
        const auto options = [&](bool onStrip, const std::string& when) {
            d.steps.push_back([&, onStrip] {
                tools = ButtonStates(s->toolsToolbar);
                strip = ButtonStates(s->menuToolbar);
                ++opened;
                click(onStrip ? s->menuToolbar : s->toolsToolbar, dgt::CMD_PROPERTIES);
                return true;
            });
            d.steps.push_back([&, when] {
                if (sheets < opened || svtest::FindThreadDialog("Digitize options"))
                    return false;
                svtest::PumpMessages(200);
                if (!until)
                    until = GetTickCount() + 3000;
                const bool same = ButtonStates(s->toolsToolbar) == tools && ButtonStates(s->menuToolbar) == strip;
                if (!same && GetTickCount() < until)
                    return false;
                until = 0;
                if (ButtonStates(s->toolsToolbar) != tools)
                    problems.push_back(when + ": the Tools window's buttons were " + tools + "and are " +
                                       ButtonStates(s->toolsToolbar));
                if (ButtonStates(s->menuToolbar) != strip)
                    problems.push_back(when + ": the strip's buttons were " + strip + "and are " +
                                       ButtonStates(s->menuToolbar));
                return true;
            });
        };
        d.steps.push_back([&] { return sideActive(false); });
        const bool storing = true;
        for (int piece = 0; piece < 2; ++piece) {
            StorePieceSteps(d, s, click, table, 8 * piece, &storing);
            d.steps.push_back([&, piece] { return !s->lines->active && s->layout->objectCount >= piece + 1; });
        }
        int32_t listed = 0;
        d.steps.push_back([&] {
            listed = s->work->menuObjectCount;
            click(s->toolsToolbar, dgt::CMD_SWITCH);
            return true;
        });
        // The other side, its Tools Opt > OK; then a piece open there, and Opt > OK again.
        d.steps.push_back([&] { return sideActive(true); });
        options(false, "the other side");
        d.steps.push_back([&] {
            click(s->toolsToolbar, dgt::CMD_NEW_PIECE);
            return true;
        });
        d.steps.push_back([&] { return s->lines && s->lines->active; });
        options(false, "the other side, a piece open");
        d.steps.push_back([&] {
            click(s->toolsToolbar, dgt::CMD_SWITCH);
            return true;
        });
        // Back on the first side: its strip lists its pieces; a material opened, the strip's
        // Opt > OK.
        d.steps.push_back([&] {
            if (!sideActive(false))
                return false;
            if (!until)
                until = GetTickCount() + 8000;
            const std::string wrong = StripProblem(*s, listed, nullptr);
            if (!wrong.empty() && GetTickCount() < until)
                return false;
            until = 0;
            if (!wrong.empty()) {
                problems.push_back("the first side after the other side's Opt > OK: " + wrong);
                svtest::SaveScreenshot("dgt_strip_other_side_options");
            }
            click(s->toolsToolbar, dgt::CMD_NEW_MATERIAL);
            return true;
        });
        d.steps.push_back([&] { return s->lines && s->lines->active; });
        options(true, "the first side, a material open");
        d.steps.push_back([&] {
            dgttest::DestroyMainWindows();
            return true;
        });
        c.Run();
        EXPECT_FALSE(d.timedOut) << "step " << d.next << " of " << d.steps.size();
        EXPECT_EQ(3, sheets) << "options sheets answered";
        EXPECT_EQ(2, listed) << "the first side's strip listed its two pieces";
        for (const std::string& p : problems)
            ADD_FAILURE() << p;
    }
}
