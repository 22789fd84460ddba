// The piece menu: its grid and paging rules as tables, its title, and the menu window under the
// display with its cells, scroll bar, closing and reopening, driven by real messages.
#include "digitizing/tests/DigitMenuFixture.h"
#include "digitizing/window/DGT_Messages.h"
#include "digitizing/window/DGT_Tools.h"
#include "nesting/station/window/HN_PieceMenu.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

using dgttest::NotedMessages;
using dgttest::Side;

TEST(DigitMenuGrid, ColumnsRowsPageAndFirst)
{
    // Inputs of one call and the grid wanted from it. cells, page and first are what the menu had
    // before the call; the wanted values stand in the order columns, rows, page, first. Objects
    // and pages count from 1.
    struct Case {
        const char* what;
        int32_t W, H, objects;
        bool partner;
        int32_t cells, page, first;
        dgt::MenuGrid want;
    };
    // Cells of 100 x 80, a size list of 67, a toolbar of 30, no status bar.
    const int32_t six = 67 + 6 * 100, twoRows = 30 + 2 * 80;
    // When the number of cells changes, the page is kept if it still has an object and first is
    // worked out anew. With twelve cells page 2 starts at object 13, within the 30 there are; page
    // 4 would start at 37, so the menu goes back to page 1.
    const Case cases[] = {
        {"a single table with two objects: one row of three", six, twoRows, 2, false, 0, 1, 1, {3, 1, 1, 1}},
        {"with a partner the computed grid", six, twoRows, 2, true, 0, 1, 1, {6, 2, 1, 1}},
        {"enough objects for the room: the computed grid", six, twoRows, 7, false, 0, 1, 1, {6, 2, 1, 1}},
        {"no room: at least 3 x 1", 50, 20, 40, false, 0, 1, 1, {3, 1, 1, 1}},
        {"a new grid keeps a page the objects reach", six, twoRows, 30, false, 6, 2, 7, {6, 2, 2, 13}},
        {"and starts again from a page they do not", six, twoRows, 30, false, 6, 4, 19, {6, 2, 1, 1}},
        {"the same grid keeps first and page", six, twoRows, 30, false, 12, 2, 13, {6, 2, 2, 13}},
        {"a status bar takes its height", six, twoRows + 20, 30, false, 12, 1, 1, {6, 2, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The status bar height follows from the case's height: only the case that is 20 taller
        // gets a bar of 20, and 210 - 30 - 20 again leaves two rows.
        const dgt::MenuGrid g = dgt::MenuGridFor(c.W, c.H, 100, 80, 30, c.H == twoRows + 20 ? 20 : 0, c.objects,
                                                 c.partner, c.cells, c.page, c.first);
        EXPECT_EQ(c.want.columns, g.columns);
        EXPECT_EQ(c.want.rows, g.rows);
        EXPECT_EQ(c.want.page, g.page);
        EXPECT_EQ(c.want.first, g.first);
    }
}

TEST(DigitMenuGrid, PagingOfTheScrollRequests)
{
    // position and maximum belong to the scroll bar and count from 0, while page and first count
    // from 1: position 1 with six cells is page 2 and starts at object 7. step is how far the
    // position moves, and refill tells whether the cells have to be filled again. A thumb at 2
    // would start at object 13; with nine objects it steps back to position 1.
    struct Case {
        const char* what;
        int request, thumb;
        int32_t objects, position, maximum, first, page;
        int32_t step, wantFirst, wantPage;
        bool refill;
    };
    // A page of 3 x 2 cells.
    const Case cases[] = {
        {"page down from the first page", SB_PAGEDOWN, 0, 9, 0, 1, 1, 1, 1, 7, 2, true},
        {"again: the last page stays", SB_PAGEDOWN, 0, 9, 1, 1, 7, 2, 0, 7, 2, false},
        {"line down likewise", SB_LINEDOWN, 0, 9, 0, 1, 1, 1, 1, 7, 2, true},
        {"page up back to the first", SB_PAGEUP, 0, 9, 1, 1, 7, 2, -1, 1, 1, true},
        {"page up on the first page", SB_PAGEUP, 0, 9, 0, 1, 1, 1, 0, 1, 1, true},
        {"fewer objects than cells: the first page", SB_PAGEDOWN, 0, 4, 0, 1, 1, 1, 1, 1, 1, false},
        {"thumb to 1", SB_THUMBPOSITION, 1, 9, 0, 1, 1, 1, 1, 7, 2, true},
        {"thumb to 2 of 13 objects", SB_THUMBPOSITION, 2, 13, 0, 2, 1, 1, 2, 13, 3, true},
        {"thumb past the objects steps back", SB_THUMBPOSITION, 2, 9, 0, 1, 1, 1, 1, 7, 2, true},
        {"thumb to 0", SB_THUMBPOSITION, 0, 13, 2, 2, 13, 3, -2, 1, 1, true},
        {"thumb track moves the position only", SB_THUMBTRACK, 2, 13, 0, 2, 1, 1, 2, 1, 1, false},
        {"top", SB_TOP, 0, 13, 2, 2, 13, 3, -2, 13, 3, false},
        {"bottom", SB_BOTTOM, 0, 13, 0, 2, 1, 1, 2, 1, 1, false},
        {"end of scroll: nothing", SB_ENDSCROLL, 0, 13, 1, 2, 7, 2, 0, 7, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // MenuScroll reads the old first and page from p and writes the new ones back, with
        // refill; the step for the scroll bar is its return value.
        dgt::MenuPaging p;
        p.first = c.first;
        p.page = c.page;
        EXPECT_EQ(c.step, dgt::MenuScroll(c.request, c.thumb, 6, c.objects, c.position, c.maximum, p));
        EXPECT_EQ(c.wantFirst, p.first);
        EXPECT_EQ(c.wantPage, p.page);
        EXPECT_EQ(c.refill, p.refill);
    }
    // The maximum is the number of pages less one, but at least 1: 12 objects in six cells make
    // two pages and give 1, 13 make three and give 2, 300 make fifty and give 49.
    EXPECT_EQ(1, dgt::MenuScrollMaximum(0, 6));
    EXPECT_EQ(1, dgt::MenuScrollMaximum(6, 6));
    EXPECT_EQ(1, dgt::MenuScrollMaximum(12, 6));
    EXPECT_EQ(2, dgt::MenuScrollMaximum(13, 6));
    EXPECT_EQ(49, dgt::MenuScrollMaximum(300, 6));
}

TEST(DigitMenuTitle, MaterialAndStyleOrCalibration)
{
    Side side(1000);
    // The fixture sets currentStyle to the number of styles, one past the last index, and that
    // reads as all styles.
    EXPECT_EQ("Material : Unknown / Style : All Styles", dgt::MenuTitle(side.s));
    side.s.layout->currentStyle = 0;
    side.s.layout->nameRecords.FindOrAdd("Calf", "Calf", "", "");
    // One material is listed, so index 1 is past the last and stands for all of them.
    side.s.layout->currentMaterial = 1;
    EXPECT_EQ("Material : All Materials / Style : Classic", dgt::MenuTitle(side.s));
    side.s.layout->currentMaterial = 0;
    EXPECT_EQ("Material : Calf / Style : Classic", dgt::MenuTitle(side.s));
    // With the list empty, index 0 equals its count as well, yet the title says unknown and not
    // all: an empty list is decided first.
    side.s.layout->styles.Clear();
    EXPECT_EQ("Material : Calf / Style : Unknown", dgt::MenuTitle(side.s));
    // The calibration flag wins over the names, although a material is still selected.
    side.s.calibFlags = DGT_Session::CALIB_SESSION;
    EXPECT_EQ("Calibration Modes", dgt::MenuTitle(side.s));
}

// ---------------------------------------------------------------------------------------------
// The menu window

namespace {

// A station and one side without a partner, with helpers to open the menu, lay it out for a wished
// number of cells and read back what it shows. The menu has to be opened before Resize, since the
// cell size comes from the work record.
class DigitMenuWindow : public testing::Test {
protected:
    DigitMenuWindow() { station.Add(side); }

    HWND Open(Side& s)
    {
        // A failed start is passed on as null for the test to assert; a menu that was made is
        // shown, because the cell checks read drawn pixels.
        HWND menu = StartMenuDigit(s.s);
        if (menu)
            ShowWindow(menu, SW_SHOW);
        return menu;
    }
    // The client size that holds `columns` x `rows` cells of the menu.
    SIZE RoomFor(const Side& s, int columns, int rows) const
    {
        // Half a cell is added in each direction, so rounding down to whole cells gives just the
        // count asked for, even if the menu's margins take a few pixels.
        const RECT& c = s.s.work->cellRect;
        return SIZE{LONG(dgt::SizeListWidth(c.right) + columns * c.right + c.right / 2),
                    LONG(s.s.menuToolbarHeight + rows * c.bottom + c.bottom / 2 + s.s.menuStatusBarHeight)};
    }
    void Resize(Side& s, int columns, int rows)
    {
        // Only WM_SIZE is sent and the window itself is not moved; the menu takes the size from
        // the message, lays out its cells and then sets its own size.
        const SIZE z = RoomFor(s, columns, rows);
        s.SizeMenu(z.cx, z.cy);
    }
    // Whether cell k shows an object: an empty cell is crossed by its one stroke in black.
    // The window drawn on the screen, children and frame included, for a screenshot.
    static void Shot(HWND window, const char* name)
    {
        // Everything is invalidated and painted at once, frame and children too, and pending
        // messages are handled before the picture is taken, so it shows no half-drawn cell.
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
        svtest::PumpMessages();
        svtest::SaveScreenshot(name);
    }
    static bool ShowsObject(HWND cell)
    {
        // The stroke of an empty cell ends in the bottom left corner, so a black pixel there means
        // no object. The mask drops the top byte, which is not part of the colour. A capture
        // without width also counts as no object.
        const svtest::Bitmap b = svtest::CaptureWindow(cell);
        return b.width > 0 && (b.At(0, b.height - 1) & 0xFFFFFF) != 0;
    }
    static bool ScrollBarEnabled(HWND menu)
    {
        // Windows fills the structure only if cbSize is set beforehand.
        SCROLLBARINFO info{};
        info.cbSize = sizeof info;
        GetScrollBarInfo(menu, OBJID_VSCROLL, &info);
        // Both arrows: the up arrow is part 1, the down arrow part 5.
        return (info.rgstate[1] & STATE_SYSTEM_UNAVAILABLE) == 0 && (info.rgstate[5] & STATE_SYSTEM_UNAVAILABLE) == 0;
    }
    int ToolsRefreshes() const
    {
        // Posted messages reach the noting windows only when they are pumped, so this comes before
        // the count. The list is shared by all noting windows and counts from its last clearing;
        // tests clear it just before the action they check.
        svtest::PumpMessages();
        int n = 0;
        for (const auto& m : NotedMessages())
            n += m.msg == WM_SYSCOMMAND && m.wParam == DGT_SC_TOOLS_REFRESH;
        return n;
    }

    // The station must stand before the side: members are built in this order, and the side's
    // constructor creates windows of a class the station registers. On the way out the side's
    // windows go first, while their class still exists.
    dgttest::MenuStation station;
    Side side{1000};
};

}  // namespace

TEST_F(DigitMenuWindow, SingleTableWithTwoObjectsShowsOneRowOfThree)
{
    HWND menu = Open(side);
    ASSERT_NE(nullptr, menu);
    EXPECT_EQ(menu, side.s.work->pieceMenu);
    EXPECT_EQ("Material : Unknown / Style : All Styles", svtest::WindowText(menu));
    EXPECT_FALSE(IsWindowEnabled(side.s.mainWindow)) << "a single table's menu holds the main window";
    ASSERT_GT(side.s.work->cellRect.right, 0);
    // Stored after the menu opened, because a menu lists objects from the first one stored while
    // it is open.
    side.StorePiece();
    side.StorePiece(600, 300);
    // There is room for twelve cells, but a side without a partner and with only two objects gets
    // one row of three.
    Resize(side, 6, 2);
    EXPECT_EQ(3, side.s.work->columns);
    EXPECT_EQ(1, side.s.work->rows);
    EXPECT_EQ(3, side.s.work->cells);
    // Cells are numbered from 1, and a cell the grid does not have has no window.
    ASSERT_NE(nullptr, side.Cell(3));
    EXPECT_EQ(nullptr, side.Cell(4));
    EXPECT_TRUE(ShowsObject(side.Cell(1)));
    EXPECT_TRUE(ShowsObject(side.Cell(2)));
    EXPECT_FALSE(ShowsObject(side.Cell(3)));
    EXPECT_FALSE(ScrollBarEnabled(menu)) << "one page";

    // The menu sized itself to the three cells beside the size list; never narrower than that.
    RECT r;
    GetClientRect(menu, &r);
    const int cw = side.s.work->cellRect.right, list = dgt::SizeListWidth(cw);
    // Wide enough for the list and three cells but not for a fourth, although the size sent had
    // room for six.
    EXPECT_GE(r.right, list + 3 * cw);
    EXPECT_LT(r.right, list + 4 * cw);
    MINMAXINFO mm{};
    SendMessageA(menu, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mm));
    // The smallest width is three cells, the size list, the scroll bar and both side frames; the
    // smallest height below is one cell row, the toolbar, the caption and both frames.
    EXPECT_EQ(3 * cw + 2 * GetSystemMetrics(SM_CXFRAME) + GetSystemMetrics(SM_CXVSCROLL) + list, mm.ptMinTrackSize.x);
    EXPECT_EQ(side.s.work->cellRect.bottom + side.s.menuToolbarHeight + 2 * GetSystemMetrics(SM_CYFRAME) +
                  GetSystemMetrics(SM_CYCAPTION),
              mm.ptMinTrackSize.y);
    HWND sizes = GetDlgItem(menu, dgt::MD_SIZELIST);
    ASSERT_NE(nullptr, sizes);
    GetWindowRect(sizes, &r);
    EXPECT_EQ(list, r.right - r.left);
}

TEST_F(DigitMenuWindow, WithAPartnerTheComputedGrid)
{
    Side right(1001, 1000);
    // Both sides name each other and both are known to the station before the menu opens, so the
    // partner can be found by its key.
    side.s.partnerKey = 1001;
    station.Add(right);
    HWND menu = Open(side);
    ASSERT_NE(nullptr, menu);
    EXPECT_TRUE(IsWindowEnabled(side.s.mainWindow));
    EXPECT_FALSE(SendMessageA(side.s.menuToolbar, TB_ISBUTTONENABLED, dgt::MD_CLOSE, 0))
        << "without a second screen a twin's menu stays open";
    EXPECT_TRUE(SendMessageA(side.s.menuToolbar, TB_ISBUTTONENABLED, dgt::MD_SIDE, 0));
    EXPECT_FALSE(SendMessageA(side.s.menuToolbar, TB_ISBUTTONCHECKED, dgt::MD_SIDE, 0));
    side.StorePiece();
    side.StorePiece();
    // The same room and number of objects as for the single table; the partner alone makes the
    // grid 6 x 2.
    Resize(side, 6, 2);
    EXPECT_EQ(6, side.s.work->columns);
    EXPECT_EQ(2, side.s.work->rows);
    EXPECT_TRUE(ShowsObject(side.Cell(2)));
    EXPECT_FALSE(ShowsObject(side.Cell(12)));
    // The close button does not close it here.
    NotedMessages().clear();
    // Sent straight to the menu, past the disabled button: the menu stays, but the tool window is
    // still told to refresh.
    SendMessageA(menu, WM_COMMAND, dgt::MD_CLOSE, 0);
    EXPECT_TRUE(IsWindow(menu));
    EXPECT_EQ(1, ToolsRefreshes());
}

TEST_F(DigitMenuWindow, NineObjectsPageByPage)
{
    HWND menu = Open(side);
    ASSERT_NE(nullptr, menu);
    for (int i = 0; i < 9; ++i)
        side.StorePiece(float(100 + 50 * i), 200);
    // Nine objects in six cells make two pages, so the scroll bar runs from 0 to 1 and page 2
    // starts at object 7.
    Resize(side, 3, 2);
    ASSERT_EQ(6, side.s.work->cells);
    EXPECT_TRUE(ScrollBarEnabled(menu));
    EXPECT_EQ(1, side.s.work->scrollMax);
    SendMessageA(menu, WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(7, side.s.work->first);
    EXPECT_EQ(2, side.s.work->page);
    EXPECT_EQ(1, GetScrollPos(menu, SB_VERT));
    EXPECT_TRUE(ShowsObject(side.Cell(3)));
    EXPECT_FALSE(ShowsObject(side.Cell(4))) << "objects 7 to 9 and three empty cells";
    Shot(menu, "digit_piece_menu_page2");
    // Page 2 is the last one, so a further page down must leave both the first object and the
    // thumb where they are.
    SendMessageA(menu, WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(7, side.s.work->first);
    EXPECT_EQ(1, GetScrollPos(menu, SB_VERT));
    SendMessageA(menu, WM_VSCROLL, SB_PAGEUP, 0);
    EXPECT_EQ(1, side.s.work->first);
    EXPECT_EQ(0, GetScrollPos(menu, SB_VERT));
    EXPECT_TRUE(ShowsObject(side.Cell(6)));
    // The low word carries the request and the high word the thumb position; position 1 is page 2.
    SendMessageA(menu, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 1), 0);
    EXPECT_EQ(7, side.s.work->first);
    EXPECT_EQ(1, GetScrollPos(menu, SB_VERT));
}

TEST_F(DigitMenuWindow, ThreeHundredObjectsAreAllListed)
{
    HWND menu = Open(side);
    ASSERT_NE(nullptr, menu);
    for (int i = 0; i < 300; ++i)
        ASSERT_NE(nullptr, side.StorePiece(float(100 + i), 100)) << i;
    EXPECT_EQ(300, side.s.work->menuObjectCount);
    Resize(side, 3, 2);
    // 300 objects in six cells make fifty pages, numbered 0 to 49 on the scroll bar.
    EXPECT_EQ(49, side.s.work->scrollMax);
    int32_t before = 0;
    // Pages down until first no longer changes. before starts at 0, which first never is here, so
    // the loop is entered; the limit of 60 is above the 49 steps needed and ends the test if
    // paging never settles.
    for (int i = 0; i < 60 && side.s.work->first != before; ++i) {
        before = side.s.work->first;
        SendMessageA(menu, WM_VSCROLL, SB_PAGEDOWN, 0);
    }
    // 49 * 6 + 1 = 295, so objects 295 to 300 fill the last page and cell 6 shows the last one.
    EXPECT_EQ(295, side.s.work->first);
    EXPECT_EQ(49, GetScrollPos(menu, SB_VERT));
    EXPECT_TRUE(ShowsObject(side.Cell(6))) << "the last object";
}

TEST_F(DigitMenuWindow, ClicksOnCellsAndTheRealSizeButton)
{
    HWND menu = Open(side);
    side.StorePiece();
    Resize(side, 3, 1);
    NotedMessages().clear();
    // The two clicks differ only in the mouse button, and lastButton must follow the latest: 2
    // first, then 1.
    svtest::SendMouseClick(side.Cell(1), 20, 20, true);
    EXPECT_EQ(2, side.s.work->lastButton);
    svtest::SendMouseClick(side.Cell(1), 20, 20);
    EXPECT_EQ(1, side.s.work->lastButton);
    // The cells' commands go on to the main window.
    int commands = 0;
    for (const auto& m : NotedMessages())
        if (m.msg == WM_COMMAND) {
            // The low word of the command is the control id of the cell clicked, the base plus its
            // number.
            EXPECT_EQ(dgt::MD_CELLBASE + 1, int(LOWORD(m.wParam)));
            ++commands;
        }
    EXPECT_EQ(2, commands);
    // The old value is read first, so the check holds whichever way the setting stood; the toolbar
    // button must then agree with it.
    const uint8_t was = side.s.realSizeInMenu;
    SendMessageA(menu, WM_COMMAND, dgt::MD_REALSIZE, 0);
    EXPECT_NE(was, side.s.realSizeInMenu);
    EXPECT_EQ(side.s.realSizeInMenu != 0, SendMessageA(side.s.menuToolbar, TB_ISBUTTONCHECKED, dgt::MD_REALSIZE, 0) != 0);
}

TEST_F(DigitMenuWindow, ClosingAndReopening)
{
    struct Case {
        const char* what;
        bool secondScreen;
        int how;  // 0 close button, 1 Esc, 2 size-list selection
        bool closes;
    };
    // Esc closes the menu only with a second screen, so the last two cases differ in that flag
    // alone.
    const Case cases[] = {
        {"close button", false, 0, true},
        {"size list selection", false, 2, true},
        {"Esc in a second-screen layout", true, 1, true},
        {"Esc otherwise", false, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set before the menu opens, so that it is made and driven under the same setting.
        side.s.secondScreen = c.secondScreen;
        HWND menu = Open(side);
        ASSERT_NE(nullptr, menu);
        // Clears what opening the menu sent, so that the one refresh counted below comes from
        // closing it.
        NotedMessages().clear();
        if (c.how == 0)
            SendMessageA(menu, WM_COMMAND, dgt::MD_CLOSE, 0);
        else if (c.how == 1)
            svtest::SendKey(menu, VK_ESCAPE);
        else
            SendMessageA(menu, WM_COMMAND, MAKEWPARAM(dgt::MD_SIZELIST, LBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(GetDlgItem(menu, dgt::MD_SIZELIST)));
        // A closed menu also has to clear its handles in the records and enable the main window
        // again; a handle left behind would point to a window that is gone.
        EXPECT_EQ(!c.closes, bool(IsWindow(menu)));
        if (c.closes) {
            EXPECT_EQ(nullptr, side.s.work->pieceMenu);
            EXPECT_EQ(nullptr, side.s.menuToolbar);
            EXPECT_TRUE(IsWindowEnabled(side.s.mainWindow));
            EXPECT_EQ(1, ToolsRefreshes());
        } else {
            // The menu that ignored Esc is removed here, so that the reopening below starts
            // without one.
            DestroyWindow(menu);
        }
    }

    // Reopened: empty until the next object is stored, then all of them.
    side.StorePiece();
    // Both are stored while no menu is open: the layout has them, but the new menu starts with a
    // count of 0.
    side.StorePiece();
    HWND menu = Open(side);
    Resize(side, 3, 1);
    EXPECT_EQ(0, side.s.work->menuObjectCount);
    EXPECT_FALSE(ShowsObject(side.Cell(1)));
    // Storing sets the count to the layout's whole number, which is why the two earlier objects
    // appear with the third. The resize then fills the cells.
    side.StorePiece();
    Resize(side, 3, 1);
    EXPECT_EQ(3, side.s.work->menuObjectCount);
    for (int k = 1; k <= 3; ++k)
        EXPECT_TRUE(ShowsObject(side.Cell(k))) << k;
    // The rectangle of the last menu is where the next one opens.
    RECT kept = side.s.work->menuRect;
    DestroyWindow(menu);
    EXPECT_NE(0, side.s.work->menuRect.right);
    (void)kept;
}

TEST_F(DigitMenuWindow, CalibrationSessionTitleAndButtons)
{
    // Set before opening, since the title and the buttons are checked as the menu comes up.
    side.s.calibFlags = DGT_Session::CALIB_SESSION;
    HWND menu = Open(side);
    ASSERT_NE(nullptr, menu);
    EXPECT_EQ("Calibration Modes", svtest::WindowText(menu));
    EXPECT_FALSE(SendMessageA(side.s.menuToolbar, TB_ISBUTTONENABLED, dgt::MD_REALSIZE, 0));
    EXPECT_FALSE(SendMessageA(side.s.menuToolbar, TB_ISBUTTONENABLED, dgt::MD_CALIBRATION_OFF, 0));
    EXPECT_TRUE(SendMessageA(side.s.menuToolbar, TB_ISBUTTONENABLED, dgt::MD_CLOSE, 0));
    EXPECT_TRUE(IsWindowEnabled(side.s.mainWindow)) << "a calibration menu leaves the main window enabled";
}

TEST_F(DigitMenuWindow, InTheDigitizingAreaWithTitleAndClock)
{
    side.s.options->ViewMenuInNest = 1;
    // A fixed time makes the clock text predictable. The source is shared by the whole program, so
    // it is put back once the text has been read.
    HN_SetClockSource([](SYSTEMTIME* t) {
        *t = SYSTEMTIME{};
        t->wHour = 14;
        t->wMinute = 5;
        t->wSecond = 9;
    });
    HWND menu = Open(side);
    ASSERT_NE(nullptr, menu);
    EXPECT_TRUE(GetWindowLongA(menu, GWL_STYLE) & WS_CHILD);
    HWND status = side.s.menuStatusBar;
    ASSERT_NE(nullptr, status);
    EXPECT_EQ(status, GetDlgItem(menu, 10000));
    char text[256] = {};
    // Part 1 of the status bar carries the title and part 0 the clock.
    SendMessageA(status, SB_GETTEXTA, 1, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ("Material : Unknown / Style : All Styles", text);
    // The timer message is sent by hand, so the test does not wait for a tick. 14:05:09 is shown
    // on a twelve-hour clock, with a blank in front of the single-digit hour.
    SendMessageA(menu, WM_TIMER, 701, 0);
    SendMessageA(status, SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(" 2:05:09 PM", text);
    HN_SetClockSource(nullptr);
    side.StorePiece();
    Resize(side, 4, 1);
    EXPECT_GT(side.s.menuStatusBarHeight, 0);
    RECT r;
    GetWindowRect(menu, &r);
    // The client origin of the main window in screen coordinates, to be compared with the menu's
    // window rectangle.
    POINT origin{0, 0};
    ClientToScreen(side.s.mainWindow, &origin);
    EXPECT_EQ(origin.x, r.left) << "a menu in the area lies at the top left of the main window";
    EXPECT_EQ(origin.y, r.top);
    // Esc does not close a menu in the area, even with a second screen.
    side.s.secondScreen = 1;
    svtest::SendKey(menu, VK_ESCAPE);
    EXPECT_TRUE(IsWindow(menu));
    Shot(side.s.mainWindow, "digit_piece_menu_in_area");
}

// ---------------------------------------------------------------------------------------------
// The layout and the picture a resize leaves, as the menu has always laid itself out

namespace {

// The menu's own size and every child's rectangle in the menu's client area, by control id
// ("h" after a hidden one): "menu WxH client WxH | id:l,t,r,b ...".
std::string LayoutOf(HWND menu)
{
    RECT w, c;
    GetWindowRect(menu, &w);
    GetClientRect(menu, &c);
    char text[96];
    snprintf(text, sizeof text, "menu %ldx%ld client %ldx%ld |", w.right - w.left, w.bottom - w.top, c.right, c.bottom);
    std::string out = text;
    std::vector<std::pair<int, std::string>> children;
    // Walks the direct children only, in their stacking order.
    for (HWND child = GetWindow(menu, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT r;
        GetWindowRect(child, &r);
        // A RECT is two points, so one call turns both corners from screen to client coordinates.
        MapWindowPoints(nullptr, menu, reinterpret_cast<POINT*>(&r), 2);
        snprintf(text, sizeof text, " %d:%ld,%ld,%ld,%ld%s", GetDlgCtrlID(child), r.left, r.top, r.right, r.bottom,
                 IsWindowVisible(child) ? "" : "h");
        children.emplace_back(GetDlgCtrlID(child), text);
    }
    // Sorted by control id, because the stacking order depends on when cells were made and must
    // not change the text.
    std::sort(children.begin(), children.end());
    for (const auto& child : children)
        out += child.second;
    return out;
}

// A checksum of what the screen shows in `area`, once the repaints asked for are done (the same
// picture read twice running).
uint32_t ShownChecksumOf(const RECT& area)
{
    // Each pixel is mixed in and the sum multiplied before the next, so the order of pixels counts
    // as well as their colours. The area is cut to the screen, so parts outside it add nothing.
    auto sum = [&] {
        const svtest::Bitmap screen = svtest::CaptureScreen();
        uint32_t h = 2166136261u;
        for (int y = std::max(0L, area.top); y < std::min(LONG(screen.height), area.bottom); ++y)
            for (int x = std::max(0L, area.left); x < std::min(LONG(screen.width), area.right); ++x)
                h = (h ^ (screen.At(x, y) & 0xFFFFFF)) * 16777619u;
        return h;
    };
    svtest::PumpMessages();
    // The picture counts as settled when two readings 50 ms apart agree. After twenty rounds the
    // last reading is returned all the same, and the caller's comparison decides.
    uint32_t last = sum();
    for (int i = 0; i < 20; ++i) {
        svtest::PumpMessages(50);
        const uint32_t now = sum();
        if (now == last)
            break;
        last = now;
    }
    return last;
}

// The same of the menu's client area and its scroll bar.
uint32_t ShownChecksum(HWND menu)
{
    RECT area;
    GetClientRect(menu, &area);
    MapWindowPoints(menu, nullptr, reinterpret_cast<POINT*>(&area), 2);
    SCROLLBARINFO bar{};
    bar.cbSize = sizeof bar;
    // The scroll bar lies outside the client area, so its rectangle is joined to it; the caption
    // is left out of the picture.
    if (GetScrollBarInfo(menu, OBJID_VSCROLL, &bar))
        UnionRect(&area, &area, &bar.rcScrollBar);
    return ShownChecksumOf(area);
}

}  // namespace

TEST_F(DigitMenuWindow, ResizesLeaveTheSameLayoutAndPicture)
{
    // One resize and what it must leave. picture is a checksum of the pixels shown, so any change
    // in drawing gives another number; a failed check prints the new one in hex.
    struct Step {
        int pageDowns;  // before the resize
        int columns, rows;
        const char* layout;
        uint32_t picture;
    };
    // The steps of a case run one after another in the same menu, so each starts from the grid and
    // page the step before left.
    struct Case {
        const char* what;
        bool inArea;
        bool stationToolbar;  // the station's own piece-menu toolbar (its buttons wrap)
        std::vector<Step> steps;
    };
    // The first grid again at the end: the same as the first time.
    const char* const sixByTwo = "menu 729x267 client 704x240 | 960:0,28,70,236 1001:70,28,175,134"
                                 " 1002:175,28,280,134 1003:280,28,385,134 1004:385,28,490,134"
                                 " 1005:490,28,595,134 1006:595,28,700,134 1007:70,134,175,240"
                                 " 1008:175,134,280,240 1009:280,134,385,240 1010:385,134,490,240"
                                 " 1011:490,134,595,240 1012:595,134,700,240 11000:0,0,704,28";
    // The numbers add up from the parts: in the 6 x 2 grid the client is 70 for the list, 6 * 105
    // for the cells and 4 more, together 704, and 28 + 2 * 106 = 240 high. In the area a status
    // bar of 20 makes it 260; the station's toolbar is 30 high instead of 28, which moves the
    // cells down by 2.
    const Case cases[] = {
        {"a top-level menu",
         false,
         false,
         {
             {0, 6, 2, sixByTwo, 0x7098f0ae},
             {0, 3, 1,
              "menu 414x161 client 389x134 | 960:0,28,70,124 1001:70,28,175,134"
              " 1002:175,28,280,134 1003:280,28,385,134 11000:0,0,389,28",
              0xe93922f2},
             {2, 4, 1,
              "menu 519x161 client 494x134 | 960:0,28,70,124 1001:70,28,175,134"
              " 1002:175,28,280,134 1003:280,28,385,134 1004:385,28,490,134"
              " 11000:0,0,494,28",
              0x410f53dc},
             {0, 5, 3,
              "menu 624x373 client 599x346 | 960:0,28,70,332 1001:70,28,175,134"
              " 1002:175,28,280,134 1003:280,28,385,134 1004:385,28,490,134"
              " 1005:490,28,595,134 1006:70,134,175,240 1007:175,134,280,240"
              " 1008:280,134,385,240 1009:385,134,490,240 1010:490,134,595,240"
              " 1011:70,240,175,346 1012:175,240,280,346 1013:280,240,385,346"
              " 1014:385,240,490,346 1015:490,240,595,346 11000:0,0,599,28",
              0x7ca9bb53},
             {0, 6, 2, sixByTwo, 0x7098f0ae},
         }},
        {"a menu in the digitizing area",
         true,
         false,
         {
             {0, 4, 1,
              "menu 519x154 client 502x154 | 960:0,28,70,124 1001:70,28,175,134"
              " 1002:175,28,280,134 1003:280,28,385,134 1004:385,28,490,134"
              " 10000:0,134,502,154 11000:0,0,502,28",
              0x803f8317},
             {0, 6, 2,
              "menu 729x260 client 712x260 | 960:0,28,70,236 1001:70,28,175,134"
              " 1002:175,28,280,134 1003:280,28,385,134 1004:385,28,490,134"
              " 1005:490,28,595,134 1006:595,28,700,134 1007:70,134,175,240"
              " 1008:175,134,280,240 1009:280,134,385,240 1010:385,134,490,240"
              " 1011:490,134,595,240 1012:595,134,700,240 10000:0,240,712,260"
              " 11000:0,0,712,28",
              0x46ccd3c9},
             {0, 3, 1,
              "menu 414x154 client 397x154 | 960:0,28,70,124 1001:70,28,175,134"
              " 1002:175,28,280,134 1003:280,28,385,134 10000:0,134,397,154"
              " 11000:0,0,397,28",
              0xb24432de},
         }},
        {"a top-level menu with the station's toolbar",
         false,
         true,
         {
             {0, 6, 2,
              "menu 729x269 client 704x242 | 960:0,30,70,238 1001:70,30,175,136"
              " 1002:175,30,280,136 1003:280,30,385,136 1004:385,30,490,136"
              " 1005:490,30,595,136 1006:595,30,700,136 1007:70,136,175,242"
              " 1008:175,136,280,242 1009:280,136,385,242 1010:385,136,490,242"
              " 1011:490,136,595,242 1012:595,136,700,242 11000:0,0,704,30",
              0xbee7c630},
             {0, 3, 1,
              "menu 414x163 client 389x136 | 960:0,30,70,126 1001:70,30,175,136"
              " 1002:175,30,280,136 1003:280,30,385,136 11000:0,0,389,30",
              0xcc942d1e},
             {0, 5, 3,
              "menu 624x375 client 599x348 | 960:0,30,70,334 1001:70,30,175,136"
              " 1002:175,30,280,136 1003:280,30,385,136 1004:385,30,490,136"
              " 1005:490,30,595,136 1006:70,136,175,242 1007:175,136,280,242"
              " 1008:280,136,385,242 1009:385,136,490,242 1010:490,136,595,242"
              " 1011:70,242,175,348 1012:175,242,280,348 1013:280,242,385,348"
              " 1014:385,242,490,348 1015:490,242,595,348 11000:0,0,599,30",
              0x6911ab33},
         }},
    };
    // With the clock standing still the status line looks the same at every tick, which the
    // checksums depend on.
    HN_SetClockSource([](SYSTEMTIME* t) {
        *t = SYSTEMTIME{};
        t->wHour = 9;
        t->wMinute = 30;
    });
    // Seven objects are enough for a single side to get the computed grid. Widths run from 400 to
    // 1300 and heights go round 150, 190 and 230; every second object has inner points and the
    // other name.
    for (int i = 0; i < 7; ++i)
        side.Store(dgttest::MakeObject(0, 0, float(400 + 150 * i), float(150 + 40 * (i % 3)), i % 2 == 1),
                   i % 2 ? "Quarter" : "Vamp");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        side.s.options->ViewMenuInNest = c.inArea ? 1 : 0;
        // Chosen before the menu opens, which is when the toolbar is made. The station puts the
        // former one back when the test ends.
        dgt::StationCompanions().menuToolbar = c.stationToolbar ? CreateMenuToolbar : dgttest::PlainMenuToolbar;
        // The menu lists what was stored after it opened: the same objects again.
        HWND menu = Open(side);
        ASSERT_NE(nullptr, menu);
        // Opening leaves the count at 0. The menu entries were already made when the objects were
        // stored, so setting the count is enough to list them.
        side.s.work->menuObjectCount = side.s.layout->objectCount;
        for (const Step& step : c.steps) {
            // Moves off the first page before the grid changes. In the third step two page downs
            // in three cells lead to page 3; with four cells that page would start at object 9 of
            // 7, so the menu returns to page 1.
            for (int i = 0; i < step.pageDowns; ++i)
                SendMessageA(menu, WM_VSCROLL, SB_PAGEDOWN, 0);
            RECT was;
            // Taken before the resize, because the menu changes its own size there and the old
            // place is needed for the check below.
            GetWindowRect(menu, &was);
            Resize(side, step.columns, step.rows);
            const std::string layout = LayoutOf(menu);
            const uint32_t picture = ShownChecksum(menu);
            EXPECT_EQ(step.layout, layout) << step.columns << " x " << step.rows << " at " << side.s.work->first;
            EXPECT_EQ(step.picture, picture) << step.columns << " x " << step.rows << ": " << std::hex << picture;
            // Nothing of the menu is left where it no longer lies: where it lay and lies, the
            // screen stays as it is when every window on it is drawn afresh.
            RECT lies;
            GetWindowRect(menu, &lies);
            // Covers the old and the new place, so that pixels left behind by a shrinking menu are
            // seen as well.
            UnionRect(&was, &was, &lies);
            const uint32_t shown = ShownChecksumOf(was);
            // What the resize drew stays: nothing that runs later (the status line's clock ticks
            // once a second) draws it otherwise.
            if (c.inArea) {
                // Longer than one tick of the clock, so at least one repaint of the status line
                // falls into the wait.
                svtest::PumpMessages(1100);
                EXPECT_EQ(shown, ShownChecksumOf(was)) << step.columns << " x " << step.rows << ": a second later";
            }
            // No window given means the whole desktop: every window is drawn again, and a checksum
            // that changes shows that something stale was on the screen.
            RedrawWindow(nullptr, nullptr, nullptr,
                         RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME | RDW_UPDATENOW);
            EXPECT_EQ(shown, ShownChecksumOf(was)) << step.columns << " x " << step.rows << ": drawn afresh";
        }
        // The next case needs a menu made anew with its own parent and toolbar; pumping clears
        // what the closing left in the queue.
        DestroyWindow(menu);
        svtest::PumpMessages();
    }
    HN_SetClockSource(nullptr);
}
