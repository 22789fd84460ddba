// The piece menu windows of both builds on a frame window, driven by real messages; the list of
// the menu, its toolbar and the clock status bar.
#include "nesting/station/model/HN_CLS_IOKUS.h"
#include "nesting/station/model/HN_CursorKus.h"
#include "nesting/station/model/HN_HandState.h"
#include "nesting/station/model/HN_NameList.h"
#include "nesting/station/window/HN_NestFrame.h"
#include "nesting/station/model/HN_NestLayout.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/window/HN_NestWindows.h"
#include "nesting/station/model/HN_NestView.h"
#include "nesting/station/model/HN_Options.h"
#include "nesting/station/window/HN_PieceMenu.h"
#include "common/SvHeap.h"
#include "nesting/tests/RegistryFixture.h"
#include "nesting/tests/StationFixture.h"
#include "common/tests/support/SvTestSupport.h"

#include <gtest/gtest.h>
#include <commctrl.h>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// One input piece for Build. The strings are borrowed, so whatever they point to must stay alive
// and in place until Build has read them. There is no width here: Build gives each piece the width
// "G".
struct PieceRow {
    const char* name;
    const char* size;
    const char* material;
    const char* style;
};

// Holds one nesting session and its frame window for a test. A test calls Build first, which saves
// the options and fills the session, then OpenFrame, which makes the session active and opens the
// frame with its menu. After that the tests send messages to the menu, its cells or the frame and
// read the result back from the session's HN_HandState and layout. A test that only builds the
// list can leave OpenFrame out.
class PieceMenuTest : public regtest::StationRegistry {
protected:
    void SetUp() override
    {
        regtest::StationRegistry::SetUp();
        stationtest::EnsureAttached();
    }
    // Also called by hand inside tests that loop, followed by SetUp. It leaves s and frame null,
    // so a second run with nothing built in between skips the window and session parts.
    void TearDown() override
    {
        // The window goes first, while the session and its layout, options and piece menu still
        // exist for whatever its destruction runs.
        if (frame && IsWindow(frame))
            DestroyWindow(frame);
        // A WM_QUIT left in this thread's queue would otherwise still be waiting when the next
        // test pumps messages.
        MSG m;
        while (PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        if (s) {
            delete s->layout;
            delete s->options;
            if (s->pieceMenu) {
                // The cursor and the selection are released through the piece menu, so both must
                // go before it is deleted itself.
                delete s->pieceMenu->cursor;
                s->pieceMenu->FreeSelection();
            }
            delete s->pieceMenu;
        }
        // The pointer came from g_NestSessions, so it is dropped before the sessions are freed.
        s = nullptr;
        frame = nullptr;
        g_NestSessions.Free();
        regtest::StationRegistry::TearDown();
    }

    // The options the frame loads, then one session with the pieces.
    void Build(const std::vector<PieceRow>& rows, int newMenu, int viewMenuInNest)
    {
        // Loading before the two changes keeps every other option at its present value when the
        // whole set is saved. The save must come before the Load into s->options further down,
        // which is how the session gets the same two settings.
        Options seed;
        seed.Load(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
        seed.new_piece_menu = newMenu;
        seed.ViewMenuInNest = uint8_t(viewMenuInNest);
        seed.Save(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
        g_NestSessions.Alloc(1);
        s = g_NestSessions.Add(0);
        s->layout = new HN_NestLayout(int32_t(s->key), 0);
        // One entry more than there are rows, so the array is never of length zero, even for an
        // empty list.
        s->layout->pieces = SvHeapAllocArray<HN_NestKus*>(rows.size() + 1);
        for (const PieceRow& p : rows) {
            HN_CLS_IOKUS r;
            r.SetName(p.name, p.size, "G", p.style);
            snprintf(r.materialText, sizeof r.materialText, "%s", p.material);
            // A closed rectangle of 400 by 200: the fifth point repeats the first, and the
            // boundary box below covers the same extent.
            const tagAPOINT pts[] = {{0, 0, ATR()}, {400, 0, ATR()}, {400, 200, ATR()}, {0, 200, ATR()}, {0, 0, ATR()}};
            r.SetPoints(pts, 5, 5);
            r.boundaryBox.SetF(0.0f, 200.0f, 400.0f, 0.0f);
            // Both sides get a quantity, so a piece whose own side is used up can still be offered
            // flipped.
            r.orderedOriginals = r.orderedFlipped = 2;
            s->layout->AddInputPiece(r, false, true);
        }
        s->options = new Options;
        s->options->Load(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
        s->pieceMenu = new HN_HandState();
        s->withQuantities = 1;
        s->matWidth = 4000;
        s->matLength = 2000;
    }
    void OpenFrame()
    {
        // The creation call below passes no session, so the right one has to be active before the
        // window exists.
        g_NestSessions.SetActive(s->key);
        frame = CreateWindowExA(WS_EX_CLIENTEDGE, "TICPROCDLL", "Projector Nesting",
                                WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 900, 600, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(frame, nullptr);
        ShowWindow(frame, SW_SHOWNOACTIVATE);
        ASSERT_NE(menu(), nullptr);
        ShowWindow(menu(), SW_SHOW);
        UpdateWindow(menu());
        svtest::PumpMessages(100);
    }
    HWND menu() const { return s->pieceMenu->menuWindow; }
    // Cells count from 1, like the entries of menuList: cell k of the first page shows
    // menuList[k].
    HWND cell(int k) const { return GetDlgItem(menu(), MENU_CELL_BASE + k); }
    // A real click in the middle of a cell.
    void Click(int k, UINT down, UINT up)
    {
        // The client rectangle starts at 0,0, so half of right and bottom is the middle. Both
        // messages are sent directly and handled before the call returns; the pump afterwards
        // takes care of anything they posted.
        HWND c = cell(k);
        RECT r;
        GetClientRect(c, &r);
        const LPARAM at = MAKELPARAM(r.right / 2, r.bottom / 2);
        SendMessageA(c, down, 0, at);
        SendMessageA(c, up, 0, at);
        svtest::PumpMessages(30);
    }
    void DropCursor()
    {
        // Setting the pointer to null matters: TearDown deletes the cursor again, which does
        // nothing on null.
        delete s->pieceMenu->cursor;
        s->pieceMenu->cursor = nullptr;
    }

    // Belongs to g_NestSessions, but the layout, options and piece menu that Build hangs on it are
    // deleted by TearDown.
    HN_NestSession* s = nullptr;
    HWND frame = nullptr;
};

// Four pieces of size 38 and one of size 39. "Vamp" comes twice, at layout indices 0 and 2, with
// different material and style, so grouping by name and filtering by either one give different
// lists.
const std::vector<PieceRow> Shoe = {
    {"Vamp", "38", "Calf", "Oxford"}, {"Quarter", "38", "Calf", "Derby"}, {"Vamp", "38", "Kid", "Derby"},
    {"Tongue", "38", "Kid", "Oxford"}, {"Heel", "39", "Calf", "Oxford"},
};

// Names of the listed pieces in menu order. Entry 0 of menuList is a placeholder, so reading
// starts at 1; each entry is a layout index, which leads to the piece and through its nameIndex to
// the name.
std::vector<std::string> Listed(const HN_NestSession& s)
{
    std::vector<std::string> names;
    for (int p = 1; p <= s.pieceMenu->menuCount; ++p)
        names.push_back(s.layout->pieceNames.Get(s.layout->pieces[s.pieceMenu->menuList[size_t(p)]]->nameIndex)->c_str());
    return names;
}

}  // namespace

// Hours 0 and 12 both show as 12, with AM and PM telling them apart, and 13 becomes 1. A one-digit
// hour gets a leading blank, so all the texts are 11 characters long.
TEST(MenuClock, TwelveHourText)
{
    const struct {
        WORD h, m, sec;
        const char* text;
    } rows[] = {{0, 5, 9, "12:05:09 AM"}, {13, 0, 0, " 1:00:00 PM"}, {12, 30, 1, "12:30:01 PM"}, {9, 59, 59, " 9:59:59 AM"}};
    for (const auto& r : rows) {
        SYSTEMTIME t{};
        t.wHour = r.h;
        t.wMinute = r.m;
        t.wSecond = r.sec;
        char text[32];
        HN_ClockText(t, text, sizeof text);
        EXPECT_STREQ(text, r.text);
    }
}

TEST_F(PieceMenuTest, TheListByNameMaterialAndStyle)
{
    Build(Shoe, 0, 1);
    HN_NestLayout& l = *s->layout;
    // No menu window is opened here, so the placeholder entry 0 is put in by hand before the list
    // is built.
    s->pieceMenu->menuList.assign(1, 0);
    const int32_t size38 = MakeNameCode(l.sizeNames.Find("38"), l.widthNames.Find("G"));
    // A selection equal to the number of names stands for "all", one past the last real index:
    // with two styles, 0 and 1 pick one style and 2 picks both.
    const int32_t materials = int32_t(l.materialNames.GetCount()), styles = int32_t(l.styleNames.GetCount());
    const int32_t calf = 0, derby = l.styleNames.Find("Derby"), oxford = l.styleNames.Find("Oxford");
    // Names keep the order in which the layout first met them, even if that first piece is
    // filtered out. For Derby the list is 2, 1: Vamp comes before Quarter because piece 0 was a
    // Vamp, although piece 0 is an Oxford.
    const struct {
        const char* what;
        int32_t material, style;
        std::vector<std::string> names;
        std::vector<int32_t> pieces;  // layout indices: one name's pieces in layout order
    } rows[] = {
        {"all materials and styles", materials, styles, {"Vamp", "Vamp", "Quarter", "Tongue"}, {0, 2, 1, 3}},
        {"calf, all styles", calf, styles, {"Vamp", "Quarter"}, {0, 1}},
        {"all materials, derby", materials, derby, {"Vamp", "Quarter"}, {2, 1}},
        {"calf and oxford", calf, oxford, {"Vamp"}, {0}},
    };
    for (const auto& r : rows) {
        l.materialSelection = r.material;
        l.styleSelection = r.style;
        MenuNest_BuildList(*s, size38);
        EXPECT_EQ(Listed(*s), r.names) << r.what;
        EXPECT_EQ(std::vector<int32_t>(s->pieceMenu->menuList.begin() + 1, s->pieceMenu->menuList.end()), r.pieces)
            << r.what;
    }
    // A size nothing matches lists nothing.
    MenuNest_BuildList(*s, MakeNameCode(l.sizeNames.Find("39"), l.widthNames.Find("G")) + 1);
    EXPECT_EQ(s->pieceMenu->menuCount, 0);
    // The placeholder stays even in an empty list, so the size is always one more than menuCount.
    EXPECT_EQ(s->pieceMenu->menuList.size(), 1u);
}

TEST_F(PieceMenuTest, ThreeHundredPiecesAreListedAndPaged)
{
    // The rows keep pointers into these strings. All names are added before the first c_str() is
    // taken, because a growing vector moves its strings and short ones carry their characters with
    // them.
    std::vector<std::string> names;
    std::vector<PieceRow> rows;
    for (int i = 0; i < 300; ++i) {
        char n[16];
        snprintf(n, sizeof n, "P%03d", i);
        names.push_back(n);
    }
    for (const std::string& n : names)
        rows.push_back({n.c_str(), "38", "Calf", "Oxford"});
    Build(rows, 1, 1);
    OpenFrame();
    HN_HandState& h = *s->pieceMenu;
    EXPECT_EQ(h.menuCount, 300);
    // 101 cells: the array holds them all.
    const int cw = h.cellRect.right, ch = h.cellRect.bottom;
    RECT c;
    GetClientRect(menu(), &c);
    // The size message is sent by hand with a made-up client size, so the layout does not depend
    // on the screen. The width is 101 cells plus about two thirds of one, the height the toolbar
    // plus one row.
    SendMessageA(menu(), WM_SIZE, 0, MAKELPARAM(int(0.67 * cw) + 101 * cw, s->windows->menuToolbarHeight + ch));
    EXPECT_EQ(h.menuColumns, 101);
    EXPECT_EQ(h.menuRows, 1);
    EXPECT_EQ(h.menuCells, 101);
    EXPECT_GE(h.menuCellCapacity, 102);
    // 300 pieces at 101 to a page need three pages, and scroll positions count from 0, so the last
    // is 2.
    EXPECT_EQ(h.menuScrollMax, 2);
    // A small window: at least three columns for this build, one row.
    SendMessageA(menu(), WM_SIZE, 0, MAKELPARAM(10, 10));
    EXPECT_EQ(h.menuColumns, 3);
    EXPECT_EQ(h.menuRows, 1);
    EXPECT_EQ(h.menuCells, 3);
    // Three cells to a page make 100 pages, positions 0 to 99.
    EXPECT_EQ(h.menuScrollMax, 99);
    SendMessageA(menu(), WM_VSCROLL, SB_PAGEDOWN, 0);
    // menuPage counts from 1 and menuScrollPos from 0. The first piece of a page is (page - 1) *
    // cells + 1: page 2 starts at 4, and thumb position 10 is page 11, which starts at 10 * 3 + 1
    // = 31.
    EXPECT_EQ(h.menuFirst, 4);
    EXPECT_EQ(h.menuPage, 2);
    EXPECT_EQ(h.menuScrollPos, 1);
    SendMessageA(menu(), WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 10), 0);
    EXPECT_EQ(h.menuPage, 11);
    EXPECT_EQ(h.menuFirst, 31);
    SendMessageA(menu(), WM_VSCROLL, SB_LINEUP, 0);
    EXPECT_EQ(h.menuPage, 10);
}

TEST_F(PieceMenuTest, PicksOfBothBuildsByRealButtonsOnTheCells)
{
    // The saved new_piece_menu value chooses the window class: 0 opens NEWMenuNest, 1 opens
    // MenuNest2. The same clicks must give the same picks in both.
    for (int build = 0; build < 2; ++build) {
        SCOPED_TRACE(build == 0 ? "NEWMenuNest" : "MenuNest2");
        Build(Shoe, build, 1);
        OpenFrame();
        char cls[32] = {};
        GetClassNameA(menu(), cls, sizeof cls);
        EXPECT_STREQ(cls, build == 0 ? "NEWMenuNest" : "MenuNest2");
        HN_HandState& h = *s->pieceMenu;
        ASSERT_GE(h.menuCells, 4);
        // Only the four pieces of size 38 are listed; the Heel belongs to the second entry of the
        // size list.
        ASSERT_EQ(h.menuCount, 4);
        svtest::SaveScreenshot(build == 0 ? "PieceMenuNew" : "PieceMenu2");

        Click(1, WM_LBUTTONDOWN, WM_LBUTTONUP);
        ASSERT_NE(h.cursor, nullptr);
        EXPECT_EQ(h.side, 0);
        EXPECT_EQ(h.repeatKus, s->layout->pieces[h.menuList[1]]);
        // Bit 0 of the flags marks a mirrored piece: clear after a left click, set after a right
        // click, in step with h.side.
        EXPECT_EQ(h.cursor->GetKus(0)->flags & 1, 0);
        EXPECT_NE(menu(), nullptr) << "a menu inside the nesting window stays open";
        POINT p;
        GetCursorPos(&p);
        RECT fr;
        GetWindowRect(frame, &fr);
        // A pick moves the real pointer to the middle of the frame. Both values are in screen
        // coordinates, and one pixel is allowed for rounding.
        EXPECT_NEAR(p.x, (fr.left + fr.right) / 2, 1);
        EXPECT_NEAR(p.y, (fr.top + fr.bottom) / 2, 1);

        Click(2, WM_RBUTTONDOWN, WM_RBUTTONUP);
        ASSERT_NE(h.cursor, nullptr);
        EXPECT_EQ(h.side, 1);
        EXPECT_EQ(h.cursor->GetKus(0)->flags & 1, 1) << "mirrored";

        Click(3, WM_MBUTTONDOWN, WM_MBUTTONUP);
        EXPECT_EQ(h.side, build == 0 ? 1 : 1) << "the middle button picks as the right one (or as the last click)";

        // Beyond the quantity: a beep, no cursor, the menu stays.
        DropCursor();
        // The piece's own side is full once placed reaches quantity. With CheckPlanNest set the
        // pick is refused, and the piece remembered for repeating is cleared as well.
        HN_NestKus& t = *s->layout->pieces[h.menuList[1]];
        t.placed = t.quantity;
        s->options->system.CheckPlanNest = 1;
        Click(1, WM_LBUTTONDOWN, WM_LBUTTONUP);
        EXPECT_EQ(h.cursor, nullptr);
        EXPECT_EQ(h.repeatKus, nullptr);
        EXPECT_NE(menu(), nullptr);
        // An empty cell beeps and picks nothing.
        Click(h.menuCells, WM_LBUTTONDOWN, WM_LBUTTONUP);
        EXPECT_EQ(h.cursor, nullptr);
        // Gives the next build a fresh session and frame. The reference h dies with this turn of
        // the loop, as the object behind it is deleted here.
        TearDown();
        SetUp();
    }
}

TEST_F(PieceMenuTest, AFloatingMenuOfASingleWindowClosesOnAPick)
{
    Build(Shoe, 0, 0);
    OpenFrame();
    HN_HandState& h = *s->pieceMenu;
    EXPECT_FALSE(IsWindowEnabled(frame)) << "the nesting window waits for the floating menu";
    // Escape does not close a floating single-window menu without projector or screen mode A.
    SendMessageA(menu(), WM_KEYDOWN, VK_ESCAPE, 0);
    ASSERT_NE(menu(), nullptr);
    // The wheel steps the size and width list round its ends.
    HWND list = GetDlgItem(menu(), IDC_MENU_LIST);
    ASSERT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 2);
    // The high word carries the wheel distance, and -120 is one notch towards the user. The list
    // has two entries, so the first notch goes from 0 to 1 and the second wraps back to 0.
    SendMessageA(menu(), WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-120)), 0);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(h.menuCount, 1) << "the Heel of size 39";
    SendMessageA(menu(), WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-120)), 0);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(h.menuCount, 4);
    // Styles cycle 0, 1, all.
    HN_NestLayout& l = *s->layout;
    const int32_t styles = int32_t(l.styleNames.GetCount());
    // The menu starts with all styles, so the first command wraps to 0. With two styles the
    // selection then runs 1, 2 (all) and 0 again.
    for (int32_t want : {0, 1, styles, 0}) {
        SendMessageA(menu(), WM_COMMAND, LM_STYLESEL, 0);
        EXPECT_EQ(l.styleSelection, want);
    }
    // Two more steps go from 0 through 1 back to all styles, so cell 1 is clicked with the full
    // list showing.
    SendMessageA(menu(), WM_COMMAND, LM_STYLESEL, 0);
    SendMessageA(menu(), WM_COMMAND, LM_STYLESEL, 0);
    Click(1, WM_LBUTTONDOWN, WM_LBUTTONUP);
    // The window is gone by now, but the HN_HandState belongs to the session and outlives it, so h
    // can still be read.
    EXPECT_NE(h.cursor, nullptr);
    EXPECT_EQ(menu(), nullptr) << "picked: the floating menu of a single window closes";
    EXPECT_TRUE(IsWindowEnabled(frame));
}

TEST_F(PieceMenuTest, TheMiddleButtonTakesTheNextPieceAndTriesTheOtherSide)
{
    Build(Shoe, 0, 1);
    OpenFrame();
    HN_HandState& h = *s->pieceMenu;
    g_NestSessions.SetActive(s->key);
    // Without this the quantities would not hold a pick back, and the steps below depend on
    // used-up sides being passed over.
    s->options->system.CheckPlanNest = 1;
    NS_MButtonUp(frame);
    ASSERT_NE(h.cursor, nullptr);
    EXPECT_EQ(h.menuPicked, 1);
    EXPECT_EQ(h.side, 0);
    // The next piece's own side is used up: it comes flipped.
    HN_NestKus& second = *s->layout->pieces[h.menuList[2]];
    // Only the own side is filled; the flipped quantity is still open, which is why the same piece
    // can come with side 1.
    second.placed = second.quantity;
    NS_MButtonUp(frame);
    EXPECT_EQ(h.menuPicked, 2);
    EXPECT_EQ(h.side, 1);
    // Every piece used up on both sides: a beep and an empty cursor.
    for (uint32_t i = 0; i < s->layout->pieceCount; ++i) {
        s->layout->pieces[i]->placed = s->layout->pieces[i]->quantity;
        s->layout->pieces[i]->placedFlipped = s->layout->pieces[i]->quantityFlipped;
    }
    DropCursor();
    // The beep count runs on from earlier beeps, so the test compares the difference and not the
    // total.
    const long beeps = HN_BeepCount();
    NS_MButtonUp(frame);
    EXPECT_EQ(h.repeatKus, nullptr);
    EXPECT_EQ(HN_BeepCount(), beeps + 1);

    // The middle double click steps the size and width list.
    HWND list = GetDlgItem(menu(), IDC_MENU_LIST);
    NS_SelectNextPiece(frame);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 1);
}

TEST_F(PieceMenuTest, ToolbarAndClockOfTheMenu)
{
    Build(Shoe, 1, 1);
    OpenFrame();
    ASSERT_NE(s->windows->menuToolbar, nullptr);
    EXPECT_EQ(SendMessageA(s->windows->menuToolbar, TB_BUTTONCOUNT, 0, 0), 35);
    ASSERT_NE(s->windows->menuStatusBar, nullptr);
    // A fixed clock makes the text predictable. The lambda captures nothing, so it can be passed
    // as a plain function pointer.
    HN_SetClockSource([](SYSTEMTIME* t) {
        *t = SYSTEMTIME{};
        t->wHour = 0;
        t->wMinute = 5;
        t->wSecond = 9;
    });
    // Sending the timer message directly refreshes the clock at once, without waiting for a real
    // tick.
    SendMessageA(menu(), WM_TIMER, MENU_CLOCK_TIMER, 0);
    char text[64] = {};
    // This message takes no buffer size, so the buffer must be large enough for the whole text of
    // part 0.
    SendMessageA(s->windows->menuStatusBar, SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(text));
    // The source is put back before the check, so the fixed time does not carry over into later
    // tests.
    HN_SetClockSource(nullptr);
    EXPECT_STREQ(text, "12:05:09 AM");
}

TEST_F(PieceMenuTest, APickedPieceIsPutByAClickOnTheNestingWindow)
{
    Build(Shoe, 0, 1);
    OpenFrame();
    HN_HandState& h = *s->pieceMenu;
    Click(1, WM_LBUTTONDOWN, WM_LBUTTONUP);
    ASSERT_NE(h.cursor, nullptr);
    HN_NestKus& picked = *s->layout->pieces[h.menuList[1]];
    EXPECT_EQ(picked.placed, 0);
    // The pick moved the pointer to the middle of the nesting window: the click lands there.
    POINT p;
    GetCursorPos(&p);
    // GetCursorPos gives screen coordinates, while mouse messages carry client coordinates of the
    // window that gets them.
    ScreenToClient(frame, &p);
    const LPARAM at = MAKELPARAM(p.x, p.y);
    SendMessageA(frame, WM_MOUSEMOVE, 0, at);
    SendMessageA(frame, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(frame, WM_LBUTTONUP, 0, at);
    svtest::PumpMessages(50);
    // Must hold before pieces[0] is read on the next line, so it stops the test on failure.
    ASSERT_EQ(s->View()->count, 1) << "the nest holds the piece";
    EXPECT_EQ(s->layout->FindKus(*s->View()->pieces[0]), int32_t(h.menuList[1])) << "the piece that was picked";
    EXPECT_EQ(picked.placed, 1) << "and its cell counts it placed";
    UpdateWindow(frame);
    UpdateWindow(menu());
    svtest::SaveScreenshot("PieceMenuPut");
}

TEST_F(PieceMenuTest, EscapeClosesTheMenuOnlyOnTheProjectorOrInScreenModeA)
{
    // The projector closes the menu even when it sits inside the nesting window. Screen mode A
    // does so only for a menu that stands apart, and with neither flag Escape leaves it open.
    const struct {
        const char* what;
        uint8_t projector, screenA, viewMenuInNest;
        bool closes;
    } rows[] = {{"projector", 1, 0, 1, true},
                {"screen mode A, menu apart", 0, 1, 0, true},
                {"screen mode A, menu inside", 0, 1, 1, false},
                {"monitor", 0, 0, 1, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        Build(Shoe, 0, r.viewMenuInNest);
        OpenFrame();
        // The flags are set after the window is open and cleared again before TearDown, so opening
        // and destroying both run as for an ordinary monitor; only the key press sees them.
        s->projector = r.projector;
        s->screenFlagA = r.screenA;
        SendMessageA(menu(), WM_KEYDOWN, VK_ESCAPE, 0);
        svtest::PumpMessages(30);
        EXPECT_EQ(menu() == nullptr, r.closes);
        s->projector = s->screenFlagA = 0;
        TearDown();
        SetUp();
    }
}

// The size list keeps the keys that move in it and hands the menu the others.
TEST_F(PieceMenuTest, TheSizeListKeepsItsArrowsAndHandsTheMenuItsOtherKeys)
{
    Build(Shoe, 0, 1);
    OpenFrame();
    // On the projector an Escape that reaches the menu closes it, which makes it visible whether
    // the list passed the key on.
    s->projector = 1;
    HWND list = GetDlgItem(menu(), IDC_MENU_LIST);
    ASSERT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 2);
    // Starts from a known entry, so the Down key must lead to 1 if the list handled it itself.
    SendMessageA(list, LB_SETCURSEL, 0, 0);
    svtest::SendKey(list, VK_DOWN);
    svtest::PumpMessages(30);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 1);
    ASSERT_NE(menu(), nullptr);
    svtest::SendKey(list, VK_ESCAPE);
    svtest::PumpMessages(30);
    EXPECT_EQ(menu(), nullptr) << "Escape in the list closes the projector's menu";
    s->projector = 0;
}

TEST_F(PieceMenuTest, APaintOfTheMenuDrawsAgainOnlyTheCellsUnderItsInvalidPart)
{
    Build(Shoe, 1, 1);
    // Pieces of different sizes, so that one scale for the page changes the smaller ones.
    for (uint32_t j = 0; j < s->layout->pieceCount; ++j) {
        // Piece j grows to j + 1 times its size from its left and bottom edges, giving widths of
        // 400, 800, 1200, 1600 and 2000. This is done before the frame opens, so the menu draws
        // these sizes from the start.
        FRECT& b = s->layout->pieces[j]->box;
        b.right = b.left + (b.right - b.left) * float(j + 1);
        b.top = b.bottom + (b.top - b.bottom) * float(j + 1);
    }
    OpenFrame();
    HN_HandState& h = *s->pieceMenu;
    ASSERT_GE(h.menuCells, 3);
    auto inMenu = [&](HWND w) {
        RECT r;
        GetWindowRect(w, &r);
        // The rectangle is passed as two points, and null as the source window means screen
        // coordinates.
        MapWindowPoints(nullptr, menu(), reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    // Which cells wait to be drawn after the menu alone painted the part `part` (the whole
    // menu for nullptr).
    auto waiting = [&](const RECT* part) {
        // Every cell is first marked as drawn, so a cell found waiting afterwards was made invalid
        // by the menu's own paint.
        for (int k = 1; k <= h.menuCells; ++k)
            ValidateRect(cell(k), nullptr);
        ValidateRect(menu(), nullptr);
        InvalidateRect(menu(), part, TRUE);
        // Paints the menu at once but none of its children, so a cell it marks keeps its update
        // region. Pumping messages before the check would let the cells paint and lose the marks.
        RedrawWindow(menu(), nullptr, nullptr, RDW_UPDATENOW | RDW_NOCHILDREN);
        std::string w;
        for (int k = 1; k <= h.menuCells; ++k)
            w += GetUpdateRect(cell(k), nullptr, FALSE) ? '#' : '.';
        return w;
    };
    const std::string all(size_t(h.menuCells), '#'), none(size_t(h.menuCells), '.');
    EXPECT_EQ(all, waiting(nullptr)) << "a menu made invalid whole shows every cell again";
    const RECT list = inMenu(GetDlgItem(menu(), IDC_MENU_LIST));
    EXPECT_EQ(none, waiting(&list)) << "the list's part holds no cell";
    RECT second = inMenu(cell(2));
    // Shrinking by two pixels on each side keeps the part clear of the neighbouring cells.
    InflateRect(&second, -2, -2);
    std::string only2 = none;
    only2[1] = '#';
    EXPECT_EQ(only2, waiting(&second));
    // The real-size switch puts the page at the scale of its largest piece: every other cell
    // with a piece draws itself again.
    float largest = 0;
    for (int k = 1; k <= h.menuCount; ++k) {
        const FRECT& b = s->layout->pieces[h.menuList[size_t(k)]]->box;
        largest = std::max(largest, b.right - b.left);
    }
    SendMessageA(menu(), WM_COMMAND, LM_REALSIZE, 0);
    EXPECT_EQ(1, s->realPieceSize);
    std::string rescaled = none;
    for (int k = 1; k <= h.menuCells && k <= h.menuCount; ++k) {
        const FRECT& b = s->layout->pieces[h.menuList[size_t(k)]]->box;
        // The listed widths are 400, 1200, 800 and 1600, so the first three cells are expected to
        // redraw and the fourth, already at the page's scale, is not.
        rescaled[size_t(k - 1)] = b.right - b.left < largest ? '#' : '.';
    }
    // Guards the next check: if no cell were expected to change, it would pass without showing
    // anything.
    EXPECT_NE(none, rescaled);
    // The list's part touches no cell, so these marks can come only from the changed scale. A
    // second paint of the same part must then find nothing left to mark.
    EXPECT_EQ(rescaled, waiting(&list));
    EXPECT_EQ(none, waiting(&list)) << "nothing changed since";
}
