// The piece pane, the size and width pane, the piece, size and width pane, the piece
// information dialog and the piece preview control, inside the real main window and driven by
// real messages.
#include "ordermanager/tests/OmTestSupport.h"
#include "common/tests/support/SvTestSupport.h"
#include "common/tests/support/OperatorInput.h"
#include "ordermanager/OM_App.h"
#include "common/CLS_Language.h"
#include "ordermanager/OM_Commands.h"
#include "ordermanager/OrderDialogs.h"
#include "ordermanager/Panes.h"
#include "ordermanager/PieceView.h"
#include "common/MTH_Units.h"
#include "common/SvHeap.h"
#include <gtest/gtest.h>
#include <commctrl.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Target window and command id of the WM_COMMAND messages the two hooks have seen. The list grows
// until someone clears it: SetUp does at the start of a test, and a test does it again before
// counting from a later point.
std::vector<std::pair<HWND, WPARAM>> g_commands;
HHOOK g_hook = nullptr;
// Sent messages pass through g_hook and posted ones through g_postHook, so both are needed to see
// a command whichever way the program delivers it.
HHOOK g_postHook = nullptr;

// Records posted commands as the message loop takes them from the queue. A command still waiting
// in the queue is not in g_commands yet, so a test has to pump messages before it counts a posted
// one.
LRESULT CALLBACK WatchPosted(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* m = reinterpret_cast<const MSG*>(lParam);
    // PM_REMOVE keeps a message that is first peeked at and later removed from being counted
    // twice. A zero lParam leaves out control notifications, which carry the control's handle
    // there.
    if (code >= 0 && wParam == PM_REMOVE && m->message == WM_COMMAND && m->lParam == 0)
        g_commands.emplace_back(m->hwnd, LOWORD(m->wParam));
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Records commands delivered by SendMessage, before the window procedure handles them. Messages
// handed out by DispatchMessage do not come through this kind of hook, so a posted command is not
// counted here a second time.
LRESULT CALLBACK WatchCommands(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* m = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code >= 0 && m->message == WM_COMMAND && m->lParam == 0)
        g_commands.emplace_back(m->hwnd, LOWORD(m->wParam));
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Counts sent and posted commands alike since the list was last cleared. The window must match as
// well as the id, because the same id goes to several panes.
int CommandsTo(HWND w, WPARAM id)
{
    int n = 0;
    for (const auto& c : g_commands)
        n += c.first == w && c.second == id ? 1 : 0;
    return n;
}

// Builds a record with a closed five-point rectangle from (0,0) to (w,h), all of it boundary.
// Coordinates are thousandths of an inch: PieceInformation turns 100 mm into 100 / 25.4 * 1000 =
// 3937 units.
CLS_IOKUS Rectangle(const char* piece, const char* size, const char* width, const char* style, float w, float h)
{
    CLS_IOKUS r;
    r.SetName(piece, size, width, style, "C:\\cut\\SOURCE.CUT", "JOB1");
    ATR up, down;
    up.SetPen(1, 0);
    down.SetPen(1, 1);
    const tagAPOINT pts[5] = {{0, 0, up}, {w, 0, down}, {w, h, down}, {0, h, down}, {0, 0, down}};
    r.SetPoints(pts, 5, 5);
    // The boxes are set by hand to the extent of the points, 0 to w across and 0 to h up, so a
    // test that changes the outline has to change them too.
    r.fullBox = FRECT(0.0f, h, w, 0.0f);
    r.boundaryBox = r.fullBox;
    return r;
}

const char* const kSizes[3] = {"36", "37", "38"};
const char* const kWidths[2] = {"A", "B"};

// An order of n pieces "P1".. of style "S1" (every fifth of style "S2"), each with variants for
// every size and width except 38/B, types 0..4 in turn.
void FillOrder(CLS_Order& order, int n)
{
    // The lists are emptied first because AddOrMerge would otherwise merge into pieces left from
    // an earlier fill.
    order.pieces->RemoveAll();
    order.sizes->RemoveAll();
    order.widths->RemoveAll();
    for (const char* s : kSizes)
        order.sizes->Add(s, 0);
    for (const char* w : kWidths)
        order.widths->Add(w, 0);
    for (int i = 0; i < n; ++i) {
        const std::string name = "P" + std::to_string(i + 1);
        // The fifth piece of each group of five gets the other style: i = 4 is P5, i = 9 is P10.
        // RenameInPlace needs P5 to differ in style from P1.
        const char* style = i % 5 == 4 ? "S2" : "S1";
        for (const char* s : kSizes)
            for (const char* w : kWidths) {
                // Leaves 3 * 2 - 1 = 5 variants a piece. 38/B is the empty cell that the drag in
                // the size grid later fills.
                if (std::string(s) == "38" && std::string(w) == "B")
                    continue;
                order.pieces->AddOrMerge(Rectangle(name.c_str(), s, w, style, 2000, 1000));
            }
        // Relies on the piece just added standing at index i. P1 gets type 0, P2 type 1, P5 type 4
        // and P6 type 0 again.
        order.pieces->SetType(i, i % 5);
    }
    // Puts the selection and scroll state back to the start, so row 0 on the screen is piece 0
    // until a test scrolls.
    order.pieces->current = 0;
    order.pieces->currentVariant = 0;
    order.pieces->firstRow = 0;
    order.pieces->hScroll = 0;
}

// Looks for one pixel of exactly this colour. The rectangle is cut to the bitmap, with right and
// bottom excluded, so an area wholly outside it gives false; a test expecting false should first
// make sure its area is on the bitmap.
bool HasColour(const svtest::Bitmap& b, RECT r, COLORREF c)
{
    // COLORREF keeps red in the low byte while the bitmap's pixels have blue there, so the bytes
    // are swapped: RGB(0, 0, 255) is 0xFF0000 as a COLORREF and 0x0000FF here. The comparison
    // masks off the pixel's top byte.
    const uint32_t want = (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
    for (int y = std::max<int>(0, r.top); y < std::min<int>(b.height, r.bottom); ++y)
        for (int x = std::max<int>(0, r.left); x < std::min<int>(b.width, r.right); ++x)
            if ((b.At(x, y) & 0xFFFFFF) == want)
                return true;
    return false;
}

// The whole display for a person, after every window has painted itself.
void Shot(const char* name)
{
    // Returning TRUE keeps the enumeration going through the thread's remaining windows.
    // RDW_UPDATENOW paints them before the call returns, so the picture does not catch a
    // half-drawn window.
    EnumThreadWindows(GetCurrentThreadId(), [](HWND w, LPARAM) {
        RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        return TRUE;
    }, 0);
    svtest::PumpMessages(50);
    svtest::SaveScreenshot(name);
}

// Gives each test a freshly opened main window with its panes, all on the test's own thread. SetUp
// fills App() first, then opens the window, then installs the hooks; TearDown goes the opposite
// way. Tests usually fill the order, call Refresh and then send input through Click or the message
// helpers.
class Panes : public ::testing::Test {
protected:
    void SetUp() override
    {
        OM_App& app = App();
        app.instance = GetModuleHandleA(nullptr);
        app.system.reset(new CLOPTION_SYSTEM());
        app.system->Load();
        // Overrides whatever Load found, so tests start from the default column widths; the
        // restart test turns the option on itself.
        app.system->useCustomerColumnWidth = 0;
        app.dirs.reset(new CLOPTION_DIR());
        app.dirs->unit = 2;  // millimetres
        app.placement.reset(new OPT_WindowPos(om::kRoot, om::kProduct));
        app.current.reset(new OM_Operator());
        CreateOrders();
        // Window classes belong to the process while the fixture is built anew for each test, and
        // registering the same class name twice fails.
        static bool registered = false;
        if (!registered) {
            RegisterMainWindowClass(app.instance);
            RegisterPaneClasses(app.instance);
            registered = true;
        }
        // App's options and orders are in place by now because the window takes its column widths
        // from them as it opens. The hooks come afterwards, so commands sent during start-up are
        // not counted.
        Open();
        g_commands.clear();
        // Both hooks are bound to this thread, which also runs the window, so the callbacks and
        // the tests use g_commands without a lock.
        g_hook = SetWindowsHookExA(WH_CALLWNDPROC, WatchCommands, nullptr, GetCurrentThreadId());
        g_postHook = SetWindowsHookExA(WH_GETMESSAGE, WatchPosted, nullptr, GetCurrentThreadId());
    }
    void Open()
    {
        // The fixed outer size keeps the pane's visible rows in a range the scrolling test can
        // work with, more than 3 and fewer than 30.
        window = CreateWindowExA(0, kMainClassName, "", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 1000, 740, nullptr,
                                 nullptr, App().instance, nullptr);
        ASSERT_NE(nullptr, window);
        ShowWindow(window, SW_SHOWNORMAL);
        svtest::PumpMessages(100);
    }
    void TearDown() override
    {
        // The hooks go first so that closing the window records nothing, and the window goes
        // before the orders and options that its panes use.
        UnhookWindowsHookEx(g_hook);
        UnhookWindowsHookEx(g_postHook);
        Close();
        ReleaseOrders();
        App().system.reset();
        App().dirs.reset();
        App().placement.reset();
        App().current.reset();
    }
    void Close()
    {
        // A test may already have closed the window by WM_CLOSE; then just the clean-up below is
        // left to do. Clearing the flags means that no order counts as changed while the window is
        // destroyed.
        if (IsWindow(window)) {
            for (auto& o : App().orders)
                o->flags = 0;
            DestroyWindow(window);
        }
        MSG msg;
        // Takes out any WM_QUIT left by the closed window, since the next message loop on this
        // thread would stop at it.
        while (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        App().mainWindow = nullptr;
        // Drops the stored pane handles, which no longer name live windows, so that Open can run
        // again in the same test.
        Frame() = MainFrame();
    }
    // Looks up the current order at the time of the call, so a reference kept by a test stays with
    // the old order if currentOrder changes.
    CLS_Order& Order() { return *App().currentOrder; }
    CLS_OrderPieces& Pieces() { return *App().currentOrder->pieces; }
    HWND Pane() { return Frame().pieces; }
    void Refresh()
    {
        // The program's own refresh of every pane (a language change, another order): no input
        // gives it.
        for (HWND p : {Frame().pieces, Frame().sizes, Frame().psw})
            SendMessageA(p, WM_COMMAND, kCmdRefreshAll, 0);
        // Runs after all three panes have had their command and paints them at once through
        // UpdateWindow, so a test can read values such as visibleRows straight after Refresh.
        for (HWND p : {Frame().pieces, Frame().sizes, Frame().psw}) {
            InvalidateRect(p, nullptr, TRUE);
            UpdateWindow(p);
        }
    }
    // Client point of the middle of a row of the piece pane in a column.
    POINT Cell(int screenRow, int column)
    {
        // Adds the widths of the columns before the wanted one and takes off 32 pixels for each
        // scroll step. With a first column of 100 pixels and no scrolling, column 2 gives
        // kRowNumberWidth + 100 + 10.
        const CLS_OrderPieces& t = Pieces();
        int x = kRowNumberWidth - 32 * t.hScroll;
        for (int k = 0; k < column - 1; ++k)
            x += t.columnWidth[k];
        // Column 0 is the row number and always gives x 10, so it is meant for an unscrolled pane:
        // after scrolling sideways x 10 can lie in the name column. The larger offset of 60
        // applies to column 1.
        x = column == 0 ? 10 : x + (column == 1 ? 60 : 10);
        return POINT{x, kPieceHeaderHeight + screenRow * PiecePaneRowHeight() + PiecePaneRowHeight() / 2};
    }
    // Sends the press and the release directly, so the handlers have run when Click returns. A
    // modal dialog opened by the click runs inside this call, and its answerer has to exist
    // beforehand.
    void Click(HWND w, POINT p, WPARAM keys = 0, bool right = false)
    {
        SendMessageA(w, right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, (right ? MK_RBUTTON : MK_LBUTTON) | keys,
                     MAKELPARAM(p.x, p.y));
        // The button flag is left out on release because the button is no longer down; Control and
        // Shift stay.
        SendMessageA(w, right ? WM_RBUTTONUP : WM_LBUTTONUP, keys, MAKELPARAM(p.x, p.y));
    }
    // As a member it is built before SetUp loads the options and destroyed after TearDown has
    // finished.
    omtest::RegistrySandbox sandbox;
    HWND window = nullptr;
};

TEST_F(Panes, PieceHitTestAndScrolling)
{
    FillOrder(Order(), 30);
    Refresh();
    CLS_OrderPieces& t = Pieces();
    const int rh = PiecePaneRowHeight();
    // Scrolling needs more rows than fit, and the steps below need several visible ones; outside
    // these bounds the expected values would mean nothing.
    ASSERT_GT(t.visibleRows, 3);
    ASSERT_LT(t.visibleRows, 30);
    // The columns add up to 341 pixels and start at x 32. The second is a single pixel wide to
    // test that the hit test skips it.
    const int32_t widths[5] = {100, 1, 80, 80, 80};
    for (int i = 0; i < 5; ++i)
        t.columnWidth[i] = widths[i];
    struct Case {
        int hScroll, x, y, column, row;
    } cases[] = {
        {0, 10, 30, 0, 0},                                   // row numbers
        {0, 40, 26 + 2 * rh + 1, 1, 2},                      // the name column
        {0, 132, 30, 3, 0},                                  // the 1-pixel column is passed over
        {0, 32 + 100 + 1 + 80 * 3 + 5, 30, -1, 0},           // right of the last column
        {0, 40, 10, 1, kHitHeader},                          // the header area
        {0, 40, 26 + t.visibleRows * rh, 1, kHitBelow},      // below the rows
        {2, 10, 30, 1, 0},                                   // scrolled by 64 pixels
        {2, 0, 30, 1, 0},
        {2, 37, 30, 3, 0},                                   // 32 - 64 + 100 + 1 = 69 > 37 > 68? no: 37 < 68 is column 1
    };
    // Replaces the last row of the table. With two scroll steps the columns begin at 32 - 64 =
    // -32, the name column ends at 68 and the 1-pixel column takes x 68, so x 69 is the first
    // pixel of column 3.
    cases[8] = Case{2, 69, 30, 3, 0};
    for (const Case& c : cases) {
        t.hScroll = c.hScroll;
        const PieceHit hit = PiecePaneHitTest(c.x, c.y);
        EXPECT_EQ(c.column, hit.column) << "x " << c.x << " hScroll " << c.hScroll;
        EXPECT_EQ(c.row, hit.row) << "y " << c.y;
    }
    t.hScroll = 0;

    // The vertical bar moves the first row and clamps at both ends.
    const int visible = t.visibleRows;
    // The requests run one after another from row 0, so each expected row builds on the one
    // before. A page is one row less than the visible count. With 12 visible rows the first rows
    // are 1, 12, 18, 18, 18, 17, 0, 0, 0, 4.
    struct Scroll {
        int request, thumb, firstRow;
    } scrolls[] = {
        {SB_LINEDOWN, 0, 1}, {SB_PAGEDOWN, 0, std::min(visible, 30 - visible)}, {SB_BOTTOM, 0, 30 - visible},
        {SB_LINEDOWN, 0, 30 - visible}, {SB_THUMBPOSITION, 29, 30 - visible}, {SB_LINEUP, 0, 29 - visible},
        {SB_TOP, 0, 0}, {SB_LINEUP, 0, 0}, {SB_PAGEUP, 0, 0}, {SB_THUMBTRACK, 4, 4},
    };
    for (const Scroll& s : scrolls) {
        SendMessageA(Pane(), WM_VSCROLL, MAKEWPARAM(s.request, s.thumb), 0);
        EXPECT_EQ(s.firstRow, t.firstRow) << "request " << s.request;
    }
    // The mouse wheel scrolls by the system's wheel lines a notch; half notches add up, the
    // ends clamp.
    UINT lines = 3;
    SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    // The system can be set to scroll a page for each notch; a page is then the same visible - 1
    // rows as for the scroll bar.
    const int step = lines == WHEEL_PAGESCROLL ? visible - 1 : int(lines);
    // Starts at row 4, where the thumb left it. With 3 lines a notch and 12 visible rows the first
    // row goes 7, 4, 4, 7, 0, 9: the first half notch moves nothing and the second completes it.
    struct Wheel {
        int delta, firstRow;
    } wheels[] = {
        {-WHEEL_DELTA, std::min(4 + step, 30 - visible)}, {WHEEL_DELTA, 4}, {-WHEEL_DELTA / 2, 4},
        {-WHEEL_DELTA / 2, std::min(4 + step, 30 - visible)}, {10 * WHEEL_DELTA, 0}, {-3 * WHEEL_DELTA, std::min(3 * step, 30 - visible)},
    };
    for (const Wheel& w : wheels) {
        POINT centre{50, 50};
        // WM_MOUSEWHEEL carries screen coordinates, unlike the button messages that Click sends
        // with client ones.
        ClientToScreen(Pane(), &centre);
        SendMessageA(Pane(), WM_MOUSEWHEEL, MAKEWPARAM(0, w.delta), MAKELPARAM(centre.x, centre.y));
        EXPECT_EQ(w.firstRow, t.firstRow) << "wheel " << w.delta;
    }
    // Returns to first row 4, which makes screen row 2 piece 6 for the click below.
    SendMessageA(Pane(), WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 4), 0);
    UpdateWindow(Pane());
    // A click lands on the piece of the scrolled row.
    Click(Pane(), Cell(2, 0));
    EXPECT_EQ(6, t.current);
    // One click must give exactly one refresh of the size pane and one follow command to the
    // piece, size and width pane; Refresh sends a different id and does not disturb the count.
    EXPECT_EQ(1, CommandsTo(Frame().sizes, kCmdRefreshSizes));
    EXPECT_EQ(1, CommandsTo(Frame().psw, kCmdPswFollow));
    // Below the rows nothing happens; the header area only takes the focus.
    Click(Pane(), POINT{10, 26 + visible * rh + 2});
    Click(Pane(), POINT{40, 5});
    EXPECT_EQ(6, t.current);

    // The horizontal bar: a table wider than the pane scrolls in steps of 32 pixels, clamped.
    for (int i = 0; i < 5; ++i)
        t.columnWidth[i] = 400;
    SendMessageA(Pane(), WM_COMMAND, kCmdRefreshAll, 0);  // the program's own refresh: no input gives it
    UpdateWindow(Pane());
    int low = 0, high = 0;
    ASSERT_TRUE(GetScrollRange(Pane(), SB_HORZ, &low, &high));
    RECT client;
    GetClientRect(Pane(), &client);
    // The five columns now take 2000 pixels, and the pane shows its client width less the 32 of
    // the row numbers. For a client width of 500 this is (2000 - 468) / 32 + 1 = 48 steps, rounded
    // so that the last column comes fully into view.
    EXPECT_EQ((2000 - (client.right - 32)) / 32 + 1, high);
    SendMessageA(Pane(), WM_HSCROLL, SB_LINERIGHT, 0);
    EXPECT_EQ(1, t.hScroll);
    SendMessageA(Pane(), WM_HSCROLL, SB_RIGHT, 0);
    EXPECT_EQ(high, t.hScroll);
    SendMessageA(Pane(), WM_HSCROLL, SB_LINERIGHT, 0);
    EXPECT_EQ(high, t.hScroll);
    // The line step after the jump to the left end checks that the position does not go below 0.
    SendMessageA(Pane(), WM_HSCROLL, SB_LEFT, 0);
    SendMessageA(Pane(), WM_HSCROLL, SB_LINELEFT, 0);
    EXPECT_EQ(0, t.hScroll);
}

TEST_F(Panes, RowColoursAndPlanTexts)
{
    FillOrder(Order(), 8);
    CLS_OrderPieces& t = Pieces();
    // Rows 0 to 3 are each put into one state, replacing part of what FillOrder chose: it would
    // give piece 2 type 2 and leave nothing selected.
    t.GetPiece(0)->selected = 0;   // current
    t.GetPiece(1)->selected = 1;   // selected
    t.GetPiece(2)->type = 1;       // other
    t.GetPiece(3)->type = 3;       // unused
    t.current = 0;
    Refresh();
    auto rowRect = [&](int row) {
        // Takes the first 50 pixels of the name column, one pixel inside the row at top and
        // bottom, so a neighbouring row's text does not count.
        return RECT{32, 26 + row * PiecePaneRowHeight() + 1, 32 + 50, 26 + (row + 1) * PiecePaneRowHeight() - 1};
    };
    svtest::Bitmap b = svtest::CaptureWindow(Pane());
    EXPECT_TRUE(HasColour(b, rowRect(0), RGB(0, 0, 255))) << "current";
    EXPECT_TRUE(HasColour(b, rowRect(1), RGB(255, 0, 0))) << "selected";
    EXPECT_TRUE(HasColour(b, rowRect(2), GetSysColor(COLOR_WINDOWTEXT))) << "other";
    EXPECT_TRUE(HasColour(b, rowRect(3), RGB(128, 128, 128))) << "type 3";
    EXPECT_FALSE(HasColour(b, rowRect(2), RGB(0, 0, 255)));
    t.GetPiece(0)->selected = 1;
    b = svtest::CaptureWindow(Pane());
    EXPECT_TRUE(HasColour(b, rowRect(0), RGB(255, 0, 255))) << "current and selected";
    Shot("om_piece_pane");

    // "Plan / Uncut" by pairs in production, by pieces in prototype mode.
    CLS_OrderPiece& p = *t.GetPiece(0);
    p.type = CLS_OrderPiece::TYPE_NORMAL;
    const CLS_String s36("36"), wA("A");
    // Gives 36/A a plan and some cut pieces, so that the planned and the remaining numbers come
    // from more than zeros.
    p.SetQuantities(&s36, &wA, 3, 2, 4);
    p.SetCutCounts(&s36, &wA, 1, 1);
    Order().prototype = 0;
    // The totals take 1 to count by pairs and 0 to count by pieces; the expected text is built
    // from them in the same order, planned first and remaining second.
    const int pairsPlan = p.GetTotalOriginal(1) + p.GetTotalFlipped(1);
    const int pairsLeft = p.GetRemainingOriginal(1) + p.GetRemainingFlipped(1);
    EXPECT_EQ(std::to_string(pairsPlan) + " / " + std::to_string(pairsLeft), PiecePlanText(0));
    Order().prototype = 1;
    const int piecesPlan = p.GetTotalOriginal(0) + p.GetTotalFlipped(0);
    const int piecesLeft = p.GetRemainingOriginal(0) + p.GetRemainingFlipped(0);
    EXPECT_EQ(std::to_string(piecesPlan) + " / " + std::to_string(piecesLeft), PiecePlanText(0));
    // Makes sure the two modes give different texts here; with equal totals the checks above would
    // pass even if the mode were ignored.
    EXPECT_NE(PiecePlanText(0), std::to_string(pairsPlan) + " / " + std::to_string(pairsLeft));
}

TEST_F(Panes, RenameInPlace)
{
    FillOrder(Order(), 6);  // P5 has style S2, the others S1
    Refresh();
    CLS_OrderPieces& t = Pieces();
    HWND edit = GetDlgItem(Pane(), kPieceEditId);
    ASSERT_NE(nullptr, edit);
    // One whole rename as a user does it: the click on the name opens the edit with the old name,
    // the typed text replaces it, and the loss of focus ends it. Whether the name was taken is
    // left to the caller to check.
    auto rename = [&](int row, const std::string& typed) {
        Click(Pane(), Cell(row, 1));
        EXPECT_TRUE(optest::OnDisplay(edit));
        EXPECT_EQ(t.GetName(row), svtest::WindowText(edit));
        // In a plain edit control a single Delete empties the field just when the whole name is
        // selected, which the empty-name case below depends on.
        SendMessageA(edit, WM_KEYDOWN, VK_DELETE, 0);
        for (char c : typed)
            svtest::SendChar(edit, c);
        Click(Pane(), POINT{40, 5});  // the header area: the edit loses the focus
        EXPECT_FALSE(optest::OnDisplay(edit, false));
    };
    rename(0, "P2");  // used in the same style: refused
    EXPECT_STREQ("P1", t.GetName(0));
    rename(0, "P5");  // used only in another style: taken
    EXPECT_STREQ("P5", t.GetName(0));
    EXPECT_TRUE(Order().flags & CLS_Order::FLAG_CHANGED);
    // An empty name is refused and the old one stays.
    rename(1, "");
    EXPECT_STREQ("P2", t.GetName(1));
    // The typed 40 characters are cut to 33, the longest name the pane takes.
    rename(1, std::string(40, 'n'));
    EXPECT_EQ(std::string(33, 'n'), t.GetName(1));
}

TEST_F(Panes, SelectionDeleteSortAndCopy)
{
    FillOrder(Order(), 5);
    Refresh();
    CLS_OrderPieces& t = Pieces();
    // Control alone toggles without moving the current piece; with Shift it is a plain click.
    Click(Pane(), Cell(2, 3), MK_CONTROL);
    EXPECT_EQ(1, t.IsSelected(2));
    EXPECT_EQ(0, t.current);
    Click(Pane(), Cell(2, 3), MK_CONTROL);
    EXPECT_EQ(0, t.IsSelected(2));
    Click(Pane(), Cell(3, 3), MK_CONTROL | MK_SHIFT);
    EXPECT_EQ(0, t.IsSelected(3));
    EXPECT_EQ(3, t.current);
    // The clicks above have sent commands of their own; clearing here lets the count after "select
    // all" be exactly 1.
    g_commands.clear();
    // Select all and deselect all: the toolbar's buttons; delete and copy: the Piece menu.
    auto byButton = [&](int id) {
        EXPECT_TRUE(optest::CommandRun(window, id, [&] { return optest::ClickToolbarButton(Frame().toolbar, id); }))
            << "button " << id;
    };
    // Attaches a menu for ChooseMenuCommand to work on. It is loaded by the test, so the test also
    // has to take it off and destroy it.
    HMENU bar = LangLoadMenu("MENU_ORDMAN");
    SetMenu(window, bar);
    auto byMenu = [&](UINT id) {
        EXPECT_TRUE(optest::CommandRun(window, int(id), [&] { return optest::ChooseMenuCommand(window, id); }))
            << "menu command " << id;
    };
    byButton(40012);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(1, t.IsSelected(i));
    EXPECT_EQ(1, CommandsTo(Frame().psw, kCmdRefreshAll));
    byButton(40013);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(0, t.IsSelected(i));

    // Deleting the last piece moves the current piece to the new last one.
    t.current = 4;
    {
        // The answerer must be waiting before the command is chosen, as the question box blocks
        // until it is answered. The inner braces end it before the next dialog.
        svtest::DialogAnswerer answer("Delete piece", [](HWND box) { svtest::ClickDialogButton(box, IDOK); });
        byMenu(kCmdDeletePiece);
        EXPECT_TRUE(answer.Answered());
    }
    EXPECT_EQ(4u, t.GetCount());
    // Index 4 no longer exists with four pieces left, so the current piece drops to 3.
    EXPECT_EQ(3, t.current);
    EXPECT_GE(CommandsTo(Frame().sizes, kCmdRefreshSizes), 1);

    // Two clicks on the same header item sort and reverse; the current piece stays.
    t.current = 1;  // "P2"
    HWND header = GetDlgItem(Pane(), kPieceHeaderId);
    RECT item{};
    // The header gives the rectangle of its first item, so the click hits it whatever the column
    // width is.
    SendMessageA(header, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
    auto names = [&] {
        std::string s;
        for (int i = 0; i < int(t.GetCount()); ++i)
            s += std::string(t.GetName(i)) + " ";
        return s;
    };
    // The sort direction is shared by all piece lists, so it is set here; otherwise the outcome of
    // the first click would depend on earlier sorting.
    CLS_OrderPieces::SetSortAscending(1);
    svtest::SendMouseClick(header, (item.left + item.right) / 2, 10);
    svtest::PumpMessages(50);
    const std::string first = names();
    svtest::SendMouseClick(header, (item.left + item.right) / 2, 10);
    svtest::PumpMessages(50);
    const std::string second = names();
    EXPECT_EQ("P1 P2 P3 P4 ", first);
    EXPECT_EQ("P4 P3 P2 P1 ", second);
    // The current index has to follow its piece: P2 is at index 1 in the first order and at index
    // 2 in the reversed one.
    EXPECT_STREQ("P2", t.GetName(t.current));

    // Copy under a new name: a used name is refused and asked again; a cancel still marks the
    // order changed.
    Order().flags = 0;
    {
        // One answerer for both rounds of "New name": the first offers a used name, the second
        // a free one.
        int round = 0, asked = 0;
        svtest::DialogAnswerer name("New name", [&](HWND box) {
            // The count before the increment picks the answer: 0 gives "P1", which is in use, and
            // 1 gives "P9". That is why asked ends at 2 and the refusal comes once.
            SetDlgItemTextA(box, 40016, asked++ == 0 ? "P1" : "P9");
            svtest::ClickDialogButton(box, IDOK);
        }, 10000, 2);
        svtest::DialogAnswerer refused("Piece name error", [&](HWND box) {
            ++round;
            svtest::ClickDialogButton(box, IDOK);
        });
        byMenu(kCmdCopyPiece);
        EXPECT_EQ(1, round);
        EXPECT_EQ(2, asked);
    }
    ASSERT_EQ(5u, t.GetCount());
    // The copy is appended behind the four pieces and keeps "P2", the name of its source, as
    // original name.
    EXPECT_STREQ("P9", t.GetName(4));
    EXPECT_STREQ("P2", t.GetOriginalName(4));
    EXPECT_TRUE(Order().flags & CLS_Order::FLAG_CHANGED);
    // Cleared so that the flag found after the cancel can come from that command alone.
    Order().flags = 0;
    {
        svtest::DialogAnswerer cancel("New name", [](HWND box) { svtest::ClickDialogButton(box, IDCANCEL); });
        byMenu(kCmdCopyPiece);
    }
    EXPECT_EQ(5u, t.GetCount());
    EXPECT_TRUE(Order().flags & CLS_Order::FLAG_CHANGED);
    // Once taken off the window the menu is not destroyed along with it, so it is destroyed here.
    SetMenu(window, nullptr);
    DestroyMenu(bar);
}

TEST_F(Panes, ColumnWidthsComeBackAfterARestart)
{
    App().system->useCustomerColumnWidth = 1;
    FillOrder(Order(), 3);
    Refresh();
    HWND header = GetDlgItem(Pane(), kPieceHeaderId);
    for (int i = 0; i < 5; ++i) {
        HDITEMA item{};
        item.mask = HDI_WIDTH;
        // Widths of 70, 80, 90, 100 and 110 differ from each other, so a mix-up of columns on
        // storing or loading would show.
        item.cxy = 70 + 10 * i;
        SendMessageA(header, HDM_SETITEMA, WPARAM(i), reinterpret_cast<LPARAM>(&item));
    }
    // Changing a header item must reach columnWidth at once, before anything is saved.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(70 + 10 * i, Pieces().columnWidth[i]);
    // Closes through the program's own path, not through Close(), because the widths have to be
    // stored on the way out. Sent and not posted, so the window is gone when the next line checks
    // it.
    SendMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(window));
    Close();
    // Reads the options again, so the value 1 checked below must have been stored and not just
    // left in memory.
    App().system->Load();
    ASSERT_EQ(1, App().system->useCustomerColumnWidth);
    Open();
    // The restored widths apply to all orders, not just to the one that was on display.
    for (auto& order : App().orders)
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(70 + 10 * i, order->pieces->columnWidth[i]);
    // Without the option the widths are the defaults of the screen.
    Close();
    // Changed while no window is open, since the widths are taken from the option when the window
    // opens.
    App().system->useCustomerColumnWidth = 0;
    Open();
    int32_t defaults[5];
    DefaultColumnWidths(defaults);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(defaults[i], Pieces().columnWidth[i]);
}

std::string Field(HWND dialog, int id)
{
    return svtest::WindowText(GetDlgItem(dialog, id));
}

TEST_F(Panes, PieceInformation)
{
    FillOrder(Order(), 3);
    CLS_OrderPieces& t = Pieces();
    // "Edit" reaches the main window; the editor it would open is not this test's business.
    struct EditorStandIn {
        int (*saved)(HWND) = Work().editOrderPieces;
        EditorStandIn() { Work().editOrderPieces = [](HWND) { return 0; }; }
        ~EditorStandIn() { Work().editOrderPieces = saved; }
    } editor;
    // Piece 2 gets a 100 x 50 mm rectangle as its first variant and a die-break copy.
    const float w = 100.0f / 25.4f * 1000.0f, h = 50.0f / 25.4f * 1000.0f;
    // w is 3937.0 and h is 1968.5 units, which gives round metric results to check. The temporary
    // record lives until the end of this statement, long enough for the call to read its outline.
    t.GetPiece(1)->variants.GetAt(0)->SetPoints(Rectangle("P2", "36", "A", "S1", w, h).outline, 5, 5);
    t.GetPiece(1)->variants.GetAt(0)->fullBox = FRECT(0.0f, h, w, 0.0f);
    // Variant 1 is 36/B; naming 36/A as its source gives the "DieBreak - Orig.:36/A" text expected
    // in the second look.
    t.GetPiece(1)->variants.GetAt(1)->dieBreak = 2;
    t.GetPiece(1)->variants.GetAt(1)->SetDieBreak("P2", "36", "A");
    t.current = 1;
    Refresh();
    struct Seen {
        std::string name, sizeWidth, style, file, type, area, perimeter, areaUnit, lengthUnit;
        bool previewShown = false;
    };
    std::vector<Seen> seen;
    std::vector<std::pair<int, int>> steps;
    // Reads all fields of the open dialog at one moment and appends them to seen. The short pump
    // before it lets the dialog finish updating after the last button.
    auto look = [&](HWND d) {
        svtest::PumpMessages(30);
        Seen s{Field(d, 2200), Field(d, 2201), Field(d, 2202), Field(d, 2203), Field(d, 1074),
               Field(d, 1076), Field(d, 1095), Field(d, 12505), Field(d, 1096)};
        s.previewShown = IsWindowVisible(GetDlgItem(d, 1008)) != FALSE;
        seen.push_back(s);
    };
    INT_PTR result = -1;
    {
        svtest::DialogAnswerer info("Piece info", [&](HWND d) {
            look(d);
            Shot("om_piece_info");
            svtest::ClickDialogButton(d, 1071);  // next variant: the die-break copy
            look(d);
            svtest::ClickDialogButton(d, 1069);  // previous
            svtest::ClickDialogButton(d, 1069);  // previous wraps to the last variant
            svtest::PumpMessages(30);
            // The steps record (piece, variant). Piece 1 has 5 variants, so going back from 0
            // gives (1,4) and forward again (1,0). Two steps back over three pieces go 1, 0, 2 and
            // give (2,0); one forward wraps to (0,0).
            steps.emplace_back(t.current, t.currentVariant);
            svtest::ClickDialogButton(d, 1071);  // next wraps to the first
            svtest::PumpMessages(30);
            steps.emplace_back(t.current, t.currentVariant);
            svtest::ClickDialogButton(d, 1067);
            svtest::ClickDialogButton(d, 1067);  // previous piece wraps to the last
            svtest::PumpMessages(30);
            steps.emplace_back(t.current, t.currentVariant);
            svtest::ClickDialogButton(d, 1068);  // next wraps to the first
            svtest::PumpMessages(30);
            steps.emplace_back(t.current, t.currentVariant);
            // The last click in the handler: the dialog has to close on "Edit" itself, or the
            // right click below would not return.
            svtest::ClickDialogButton(d, 1121);  // "Edit"
        });
        // The right click opens the information as a modal dialog, so the handler above runs in
        // full before this line is done.
        Click(Pane(), Cell(1, 1), 0, true);
        EXPECT_TRUE(info.Answered());
        result = 1;
    }
    (void)result;
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ("P2", seen[0].name);
    EXPECT_EQ("36 / A", seen[0].sizeWidth);
    EXPECT_EQ("S1", seen[0].style);
    EXPECT_EQ("SOURCE.CUT", seen[0].file);
    EXPECT_EQ("Flipped 1<->1", seen[0].type);
    EXPECT_TRUE(seen[0].previewShown);
    const double area = std::atof(seen[0].area.c_str()), perimeter = std::atof(seen[0].perimeter.c_str());
    // The product is in square inches after dividing by a million: 3.937 * 1.9685 = 7.75, and 7.75
    // * 6.4516 = 50 square centimetres. The perimeter is 2 * (100 + 50) = 300 mm.
    const double wantArea = double(w) * h / 1e6 * MTH_Units2().Convert(MTH_Units2::IN2, MTH_Units2::CM2, 1.0);
    EXPECT_NEAR(wantArea, area, 0.01);
    EXPECT_NEAR(50.0, area, 0.05);
    EXPECT_NEAR(300.0, perimeter, 0.05);
    EXPECT_EQ("cm2", seen[0].areaUnit);
    EXPECT_EQ("mm", seen[0].lengthUnit);
    EXPECT_EQ("36 / B DieBreak - Orig.:36/A", seen[1].sizeWidth);
    const int variants = t.GetPiece(1)->GetVariantCount();
    ASSERT_EQ(4u, steps.size());
    EXPECT_EQ(std::make_pair(1, variants - 1), steps[0]);
    EXPECT_EQ(std::make_pair(1, 0), steps[1]);
    EXPECT_EQ(std::make_pair(2, 0), steps[2]);
    EXPECT_EQ(std::make_pair(0, 0), steps[3]);
    // The command is posted, and the hook records it when it leaves the queue, so messages are
    // pumped before counting.
    svtest::PumpMessages(50);
    EXPECT_EQ(1, CommandsTo(window, kCmdEditSelected)) << "Edit posts 40024 to the main window";
}

// The clipboard's "VelmontClipFormat" data as bytes; empty when there is none.
std::vector<uint8_t> ClipboardBlock()
{
    std::vector<uint8_t> out;
    // Registering the same name again returns the same format id, so this finds the data the
    // program put there.
    const UINT format = RegisterClipboardFormatA("VelmontClipFormat");
    if (!OpenClipboard(nullptr))
        return out;
    // The memory belongs to the clipboard: it is copied while the clipboard is open and not freed
    // here.
    if (HGLOBAL mem = GetClipboardData(format)) {
        const auto* p = static_cast<const uint8_t*>(GlobalLock(mem));
        if (p)
            out.assign(p, p + GlobalSize(mem));
        GlobalUnlock(mem);
    }
    CloseClipboard();
    return out;
}

TEST_F(Panes, PieceInformationCopiesTheGeometry)
{
    FillOrder(Order(), 3);
    CLS_OrderPieces& t = Pieces();
    CLS_PieceVariant* shown = t.GetPiece(1)->variants.GetAt(0);
    // The null names keep their values, as the expected block still has P2, 36 and A. The style
    // and the file name are longer than their fields in the block, to test the cutting.
    shown->SetName(nullptr, nullptr, nullptr, "A style name that runs past its field", nullptr, "JOB-FILE-NAME-LONG");
    ATR a;
    // Point 2 gets a pen and a point type unlike its neighbours, so that the attribute bytes of
    // the points are tested with different values.
    a.SetPen(9, 1);
    a.SetTypPoint(13);
    shown->outline[2].atr = a;
    shown->outline[3].x = 1234.5f;
    // Differs on purpose from the 5 points of the outline, so that the two counts cannot be
    // exchanged unnoticed in the block.
    shown->outlineBoundaryCount = 4;
    // The next piece's shown variant has no points: its copy leaves the clipboard alone.
    CLS_PieceVariant* empty = t.GetPiece(2)->variants.GetAt(0);
    SvHeapRelease(empty->outline);
    // The count goes to 0 together with the released points, so no code that goes by the count
    // reads them.
    empty->outlineCount = 0;
    t.current = 1;
    Refresh();
    // Starts with an empty clipboard, so the block read in the handler must come from the dialog's
    // copy button.
    ASSERT_TRUE(OpenClipboard(window));
    EmptyClipboard();
    CloseClipboard();
    bool enabled = false;
    std::vector<uint8_t> afterFirst;
    {
        svtest::DialogAnswerer info("Piece info", [&](HWND d) {
            svtest::PumpMessages(30);
            enabled = IsWindowEnabled(GetDlgItem(d, 1075)) != FALSE;
            svtest::ClickDialogButton(d, 1075);
            // Read while the dialog is still open, before the second copy. The same data must be
            // there at the end, after the copy of the variant without points.
            afterFirst = ClipboardBlock();
            svtest::ClickDialogButton(d, 1068);  // the piece without points
            svtest::PumpMessages(30);
            svtest::ClickDialogButton(d, 1075);
            svtest::ClickDialogButton(d, IDCANCEL);
        });
        Click(Pane(), Cell(1, 1), 0, true);
        EXPECT_TRUE(info.Answered());
    }
    EXPECT_TRUE(enabled);

    // The block written from the format's table: header, one 134-byte piece header, 13-byte points.
    std::vector<uint8_t> want(46 + 134 + 13 * 5, 0);
    auto put32 = [&](size_t off, int32_t v) { memcpy(&want[off], &v, 4); };
    // Copies at most one character less than the field holds, leaving a zero at its end. The 37
    // characters of the style name are cut to 32 in a field of 33, the 18 of the file name to 14.
    auto text = [&](size_t off, const char* t, size_t field) { memcpy(&want[off], t, std::min(strlen(t), field - 1)); };
    // Seven 32-bit values fill bytes 0 to 27. The 10-byte text at 28 and the values at 38 and 42
    // complete the 46 bytes.
    const int32_t header[] = {46, 13, 8, 5, 0, 101, 1};
    for (size_t i = 0; i < 7; ++i)
        put32(4 * i, header[i]);
    text(28, "Harbrek", 10);
    put32(38, 7);
    put32(42, 1);
    // Six values take the first 24 bytes of the piece header. Text fields of 34, 12, 12, 33 and 15
    // bytes follow at 24, 58, 70, 82 and 115, and the boundary count at 130 ends it at 134.
    const int32_t item[] = {134, 5, 0, 0, 2010, 1};
    for (size_t i = 0; i < 6; ++i)
        put32(46 + 4 * i, item[i]);
    text(46 + 24, "P2", 34);
    text(46 + 58, "36", 12);
    text(46 + 70, "A", 12);
    text(46 + 82, "A style name that runs past its field", 33);
    text(46 + 115, "JOB-FILE-NAME-LONG", 15);
    put32(46 + 130, 4);
    // A point takes 13 bytes without gaps: x and y with 4 each, 2 for the pen, 1 for the point
    // type and 2 for the flags. The fields are copied one by one because a struct could contain
    // padding.
    for (size_t i = 0; i < 5; ++i) {
        const tagAPOINT& p = shown->outline[i];
        uint8_t* at = &want[46 + 134 + 13 * i];
        memcpy(at, &p.x, 4);
        memcpy(at + 4, &p.y, 4);
        const uint16_t pen = p.atr.GetTypPenAll(), flags = p.atr.GetAtr();
        memcpy(at + 8, &pen, 2);
        at[10] = p.atr.GetTypPoint();
        memcpy(at + 11, &flags, 2);
    }
    // The clipboard's memory block can be larger than was asked for, so just its first 245 bytes
    // are compared. The check on the size has to come first to keep the range inside the data.
    ASSERT_GE(afterFirst.size(), want.size());
    EXPECT_EQ(want, std::vector<uint8_t>(afterFirst.begin(), afterFirst.begin() + long(want.size())));
    EXPECT_EQ(afterFirst, ClipboardBlock()) << "a variant without points copies nothing";
}

TEST_F(Panes, PieceTypeFromTheTypeColumn)
{
    FillOrder(Order(), 3);
    Refresh();
    Order().flags = 0;
    bool asked = false;
    {
        svtest::DialogAnswerer a("Piece Type", [&](HWND d) {
            // The radio buttons 1000 to 1004 stand for types 0 to 4. FillOrder gave piece 2 type
            // 1, so 1001 is checked on opening, and picking 1002 makes it TYPE_DOUBLED.
            asked = IsDlgButtonChecked(d, 1001) == BST_CHECKED;  // piece 2 is "Flipped 1<->1"
            CheckRadioButton(d, 1000, 1004, 1002);
            svtest::ClickDialogButton(d, IDOK);
        });
        Click(Pane(), Cell(1, 2));
        // Pumping gives a dialog that comes through a posted message time to appear and be
        // answered before the check.
        svtest::PumpMessages(200);
        EXPECT_TRUE(a.Answered());
    }
    EXPECT_TRUE(asked);
    EXPECT_EQ(1, Pieces().current);
    EXPECT_EQ(CLS_OrderPiece::TYPE_DOUBLED, Pieces().GetType(1));
    EXPECT_TRUE(Order().flags & CLS_Order::FLAG_CHANGED);
}

TEST_F(Panes, MaterialFromTheMaterialColumnAndTheInformation)
{
    FillOrder(Order(), 4);
    CLS_OrderPieces& t = Pieces();
    t.GetPiece(2)->selected = 1;                   // no material yet: takes it at once
    t.GetPiece(3)->selected = 1;                   // has one: asked, No keeps it
    snprintf(t.GetPiece(3)->info.NAME, 33, "%s", "SUEDE");
    Refresh();
    Order().flags = 0;
    // Makes a dialog handler that enters a material name. The pointer is captured, not the text,
    // so the name has to outlive the handler; the tests pass literals.
    auto typed = [](const char* name) {
        return [name](HWND d) {
            EXPECT_TRUE(optest::ClickButton(d, 4207));
            // The name is entered after the option has really become checked, so that a late
            // reaction to the click cannot interfere with the typed text.
            EXPECT_TRUE(optest::WaitUntil([d] { return IsDlgButtonChecked(d, 4207) == BST_CHECKED; }));
            SetDlgItemTextA(d, 4203, name);
            svtest::ClickDialogButton(d, IDOK);
        };
    };
    std::string question;
    {
        svtest::DialogAnswerer material("Material setup", typed("CALF"));
        // Both answerers wait at the same time, since the warning appears while the new material
        // is being applied, during the same click.
        svtest::DialogAnswerer warning("Material warning!", [&](HWND d) {
            // 0xFFFF is the id of the static text in a standard message box.
            question = svtest::WindowText(GetDlgItem(d, 0xFFFF));
            svtest::ClickDialogButton(d, IDNO);
        });
        Click(Pane(), Cell(0, 4));
        EXPECT_TRUE(material.Answered());
    }
    // The question comes for P4 alone: the current P1 and the selected P3 had no material to lose.
    EXPECT_EQ("Rewrite current material on piece 'P4' ?", question);
    EXPECT_STREQ("CALF", t.GetMaterialName(0));
    EXPECT_STREQ("CALF", t.GetMaterialName(2));
    EXPECT_STREQ("SUEDE", t.GetMaterialName(3));
    EXPECT_STREQ("", t.GetMaterialName(1)) << "not selected";
    EXPECT_TRUE(Order().flags & CLS_Order::FLAG_CHANGED);
    // "Set Material" in the piece information works on the current piece only.
    t.current = 1;
    {
        svtest::DialogAnswerer info("Piece info", [&](HWND d) {
            // Created inside the handler because the material dialog opens on top of the
            // information dialog, from its button 1097.
            svtest::DialogAnswerer material("Material setup", typed("NAPPA"));
            svtest::ClickDialogButton(d, 1097);
            svtest::ClickDialogButton(d, IDOK);
        });
        Click(Pane(), Cell(1, 3), 0, true);
        EXPECT_TRUE(info.Answered());
    }
    EXPECT_STREQ("NAPPA", t.GetMaterialName(1));
    // Piece 2 is still selected and keeps "CALF", which shows that the dialog's button ignores the
    // selection.
    EXPECT_STREQ("CALF", t.GetMaterialName(2));
}

// --- the size and width pane ---

struct QuantitiesSeen {
    std::string piece, size, width;
    bool sizeAll = false, widthAll = false;
};

QuantitiesSeen ReadQuantities(HWND d)
{
    // Fills the three texts in the order piece, size, width; the two flags come from the "all"
    // check boxes of size and width.
    QuantitiesSeen q{Field(d, 1022), Field(d, 1023), Field(d, 1024)};
    q.sizeAll = IsDlgButtonChecked(d, 1017) == BST_CHECKED;
    q.widthAll = IsDlgButtonChecked(d, 1020) == BST_CHECKED;
    return q;
}

TEST_F(Panes, SizeGridClicksDragsAndColours)
{
    FillOrder(Order(), 3);
    CLS_OrderPieces& t = Pieces();
    t.current = 0;
    HWND grid = Frame().sizes;
    MoveWindow(grid, 0, 150, 600, 120, TRUE);
    Refresh();
    const int cw = SizeCellWidth(), ch = SizeCellHeight();
    // Cell 0/0 lies one column and one row inside the grid, behind the names. An index of -1
    // therefore means the names themselves: centre(1, -1) is "37" in the size row and centre(-1,
    // -1) the corner.
    auto centre = [&](int size, int width) {
        return POINT{(size + 1) * cw + cw / 2, (width + 1) * ch + ch / 2};
    };
    struct Case {
        POINT at;
        const char* size;
        const char* width;
        bool sizeAll, widthAll;
    } cases[] = {
        {centre(1, 0), "37", "A", false, false},
        {centre(2, 1), "38", "B", false, false},
        {centre(1, -1), "37", "", false, true},   // the size row: that size in all widths
        {centre(-1, 1), "", "B", true, false},    // the width column
        {centre(-1, -1), "", "", true, true},     // the corner: the whole piece
    };
    for (const Case& c : cases) {
        QuantitiesSeen q;
        {
            svtest::DialogAnswerer a("Quantities", [&](HWND d) {
                q = ReadQuantities(d);
                svtest::ClickDialogButton(d, IDCANCEL);
            });
            Click(grid, c.at);
            EXPECT_TRUE(a.Answered()) << c.size << "/" << c.width;
        }
        EXPECT_EQ("P1", q.piece);
        EXPECT_EQ(c.size, q.size);
        EXPECT_EQ(c.width, q.width);
        EXPECT_EQ(c.sizeAll, q.sizeAll);
        EXPECT_EQ(c.widthAll, q.widthAll);
    }
    // Outside the grid (right of the last size) nothing opens.
    {
        svtest::DialogAnswerer none(nullptr, [](HWND d) { svtest::ClickDialogButton(d, IDCANCEL); }, 300);
        Click(grid, centre(5, 0));
        EXPECT_FALSE(none.Answered());
    }

    // A drag from 36/A to 38/B over the current and a selected piece: copies only in the empty
    // cell 38/B, with the group of the die-break dialog.
    t.GetPiece(2)->selected = 1;
    // Piece 1 is neither current nor selected; its count is kept to show that the drag leaves it
    // alone.
    const int before1 = t.GetPiece(1)->GetVariantCount();
    {
        svtest::DialogAnswerer a("Die Break", [](HWND d) { svtest::ClickDialogButton(d, IDOK); });
        const POINT from = centre(0, 0), to = centre(2, 1);
        // The first move starts the drag by going past the threshold, the second reaches the
        // target cell, and the release opens the dialog.
        SendMessageA(grid, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
        SendMessageA(grid, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(from.x + 20, from.y + 10));
        SendMessageA(grid, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
        SendMessageA(grid, WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
        EXPECT_TRUE(a.Answered());
    }
    const CLS_String s38("38"), wB("B"), s36("36"), wA("A");
    for (int i : {0, 2}) {
        const CLS_OrderPiece& p = *t.GetPiece(i);
        // The five variants from FillOrder plus one copy. The other cells under the drag already
        // had variants and gain none.
        EXPECT_EQ(6, p.GetVariantCount()) << "piece " << i;
        const int group = p.GetDieBreak(&s38, &wB);
        EXPECT_GE(group, 2);
        // Copies carry the group number as a positive value and the source carries it as a
        // negative one, so the sign tells them apart.
        EXPECT_EQ(-group, p.GetDieBreak(&s36, &wA)) << "the source of the group";
        EXPECT_EQ(1, p.GetVariantValue(&s38, &wB, CLS_PieceVariant::COUNTER_PAIRS));
        const CLS_PieceVariant* copy = p.variants.GetAt(p.FindVariant(&s38, &wB));
        EXPECT_STREQ("38", copy->name2);
        // The copy has its own size in name2 and its source's size in dieBreak2.
        EXPECT_STREQ("36", copy->dieBreak2);
    }
    EXPECT_EQ(before1, t.GetPiece(1)->GetVariantCount()) << "a piece neither current nor selected";
    EXPECT_TRUE(Order().flags & CLS_Order::FLAG_CHANGED);

    // A drag shorter than 6 pixels is a click; one ending up or left of its start does nothing.
    {
        svtest::DialogAnswerer a("Quantities", [](HWND d) { svtest::ClickDialogButton(d, IDCANCEL); });
        const POINT from = centre(1, 0);
        SendMessageA(grid, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
        // 20 pixels across but 4 down still counts as a click, so a long move in one direction is
        // not enough for a drag; the drag above first moved 20 by 10.
        SendMessageA(grid, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(from.x + 20, from.y + 4));
        SendMessageA(grid, WM_LBUTTONUP, 0, MAKELPARAM(from.x + 20, from.y + 4));
        EXPECT_TRUE(a.Answered());
    }
    {
        svtest::DialogAnswerer none(nullptr, [](HWND d) { svtest::ClickDialogButton(d, IDCANCEL); }, 300);
        // From 38/B to 37/A, up and to the left: neither the quantities nor the die-break dialog
        // may open.
        const POINT from = centre(2, 1), to = centre(1, 0);
        SendMessageA(grid, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
        SendMessageA(grid, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
        SendMessageA(grid, WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
        EXPECT_FALSE(none.Answered());
    }

    // Colours: the group's cells are filled, "X" cells never; in prototype mode every cell is
    // split into halves.
    t.current = 1;
    t.GetPiece(1)->SetDieBreak(&s36, &wA, 3);
    SendMessageA(grid, WM_COMMAND, kCmdRefreshSizes, 0);  // the program's own refresh: no input gives it
    CLS_DieBreakBrushes brushes;
    Order().prototype = 0;
    svtest::Bitmap b = svtest::CaptureWindow(grid);
    auto cellRect = [&](int size, int width) {
        // Stays inside the cell's borders, so the lines of the grid are not taken for its filling.
        return RECT{(size + 1) * cw + 2, (width + 1) * ch + 2, (size + 2) * cw - 1, (width + 2) * ch - 1};
    };
    EXPECT_TRUE(HasColour(b, cellRect(0, 0), brushes.GetColor(3)));
    EXPECT_FALSE(HasColour(b, cellRect(2, 1), brushes.GetColor(3))) << "the X cell";
    // A strip one pixel wide in the middle of cell 36/B, where the dividing line would run.
    // Production mode has no black there; the same strip is checked again in prototype mode.
    EXPECT_FALSE(HasColour(b, RECT{cw + cw / 2, 2 * ch + 2, cw + cw / 2 + 1, 2 * ch + 5}, RGB(0, 0, 0)));
    Shot("om_size_grid_production");
    Order().prototype = 1;
    b = svtest::CaptureWindow(grid);
    EXPECT_TRUE(HasColour(b, RECT{cw + cw / 2, 2 * ch + 2, cw + cw / 2 + 1, 2 * ch + 5}, RGB(0, 0, 0)))
        << "the line between the halves";
    // The left and the right half of 36/A are checked apart, since both have to take the group's
    // colour.
    EXPECT_TRUE(HasColour(b, RECT{cw + 2, ch + 2, cw + cw / 2 - 1, 2 * ch - 1}, brushes.GetColor(3)));
    EXPECT_TRUE(HasColour(b, RECT{cw + cw / 2 + 2, ch + 2, 2 * cw - 1, 2 * ch - 1}, brushes.GetColor(3)));
    Shot("om_size_grid_prototype");

    // A shown piece that left the order is not drawn.
    SendMessageA(grid, WM_COMMAND, kCmdRefreshSizes, 0);  // the program's own refresh: no input gives it
    // Deletes the piece on display without a refresh, so the grid has to notice by itself when it
    // paints that its piece is gone.
    t.Delete(1);
    b = svtest::CaptureWindow(grid);
    EXPECT_FALSE(HasColour(b, cellRect(0, 0), brushes.GetColor(3)));

    // A right click on the names opens the sizes or the widths dialog.
    for (const auto& c : {std::make_pair(centre(-1, 1), std::string("Width")), std::make_pair(centre(1, -1), std::string("Size"))}) {
        std::string label;
        {
            svtest::DialogAnswerer a("Add/Remove", [&](HWND d) {
                label = Field(d, 1054);
                svtest::ClickDialogButton(d, IDCANCEL);
            });
            Click(grid, c.first, 0, true);
            EXPECT_TRUE(a.Answered());
        }
        EXPECT_EQ(c.second, label);
    }
}

// --- the piece, size and width pane ---

TEST_F(Panes, PieceSizeWidthMatrix)
{
    FillOrder(Order(), 20);
    CLS_OrderPieces& t = Pieces();
    // A different material for each piece, so the tooltip check can tell which piece the text came
    // from.
    for (int i = 0; i < 20; ++i)
        snprintf(t.GetPiece(i)->info.NAME, 33, "LEATHER%d", i + 1);
    // This pane is hidden on opening or shares its place with the other two, so it is shown and
    // they are hidden before real clicks are sent.
    ShowWindow(Frame().psw, SW_SHOW);
    ShowWindow(Frame().pieces, SW_HIDE);
    ShowWindow(Frame().sizes, SW_HIDE);
    Refresh();
    HWND list = GetDlgItem(Frame().psw, kPswListId);
    HWND widths = GetDlgItem(Frame().psw, kPswWidthsId);
    ASSERT_TRUE(list && widths);
    ASSERT_TRUE(optest::OnDisplay(list));
    EXPECT_EQ(20, SendMessageA(list, LB_GETCOUNT, 0, 0));
    EXPECT_EQ(2, SendMessageA(widths, CB_GETCOUNT, 0, 0));
    // Sends the full message sequence of a double click and returns what the dialog showed. Rows
    // are 61 pixels high and counted from the top of the list; without a dialog the result stays
    // empty.
    auto doubleClick = [&](int x, int row) -> QuantitiesSeen {
        QuantitiesSeen q;
        svtest::DialogAnswerer a("Quantities", [&](HWND d) {
            q = ReadQuantities(d);
            svtest::ClickDialogButton(d, IDCANCEL);
        }, 2000);
        const LPARAM at = MAKELPARAM(x, row * 61 + 20);
        SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageA(list, WM_LBUTTONUP, 0, at);
        SendMessageA(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
        SendMessageA(list, WM_LBUTTONUP, 0, at);
        return q;
    };
    // Columns are 61 pixels wide, with the piece itself in the first. x 132 is in the third
    // column, the second size, and row 1 is P2.
    QuantitiesSeen q = doubleClick(61 * 2 + 10, 1);
    EXPECT_EQ(1, t.current);
    EXPECT_EQ("P2", q.piece);
    EXPECT_EQ("37", q.size);
    EXPECT_EQ("A", q.width);
    q = doubleClick(20, 1);  // left of x 61: all sizes of the width
    EXPECT_EQ("", q.size);
    EXPECT_TRUE(q.sizeAll);
    EXPECT_EQ("A", q.width);
    // Another width redraws and is the width of the next dialog.
    EXPECT_TRUE(optest::ChooseInCombo(widths, 1));
    q = doubleClick(61 + 10, 2);
    EXPECT_EQ("36", q.size);
    EXPECT_EQ("B", q.width);
    // Right of the last size the double click toggles the selection.
    {
        svtest::DialogAnswerer none(nullptr, [](HWND d) { svtest::ClickDialogButton(d, IDCANCEL); }, 300);
        // Three sizes end at 61 * 4 = 244, so x 315 is right of them; row 3 is the piece whose
        // selection is checked below.
        const LPARAM at = MAKELPARAM(61 * 5 + 10, 3 * 61 + 20);
        SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageA(list, WM_LBUTTONUP, 0, at);
        SendMessageA(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
        EXPECT_FALSE(none.Answered());
    }
    EXPECT_EQ(1, t.IsSelected(3));
    // The tooltip names the piece drawn in that row, also after scrolling.
    SendMessageA(list, LB_SETTOPINDEX, 3, 0);
    NMTTDISPINFOA info{};
    info.hdr.hwndFrom = nullptr;
    // The tool id is the row on the screen counted from 0, so 1 is the second visible row. With
    // top index 3 that is piece index 4, and the text reads "P5 -  LEATHER5".
    info.hdr.idFrom = 1;
    info.hdr.code = UINT(TTN_GETDISPINFOA);
    SendMessageA(list, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
    ASSERT_NE(nullptr, info.lpszText);
    EXPECT_STREQ(("P" + std::to_string(SendMessageA(list, LB_GETTOPINDEX, 0, 0) + 2) + " -  LEATHER" +
                  std::to_string(SendMessageA(list, LB_GETTOPINDEX, 0, 0) + 2)).c_str(),
                 info.lpszText);
    // If the list had not scrolled, the tooltip check above would say nothing about scrolling.
    EXPECT_GT(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 0);
    // A reload goes back to the first width; 1011 follows the current piece. Both are the
    // program's own commands to the pane (after an order or a piece changed): no input gives them.
    SendMessageA(Frame().psw, WM_COMMAND, kCmdRefreshPsw, 0);
    EXPECT_EQ(0, SendMessageA(widths, CB_GETCURSEL, 0, 0));
    t.current = 5;
    // Setting current does not move the list by itself; the pane takes the new row with this
    // command.
    SendMessageA(Frame().psw, WM_COMMAND, kCmdPswFollow, 0);
    EXPECT_EQ(5, SendMessageA(list, LB_GETCURSEL, 0, 0));
    UpdateWindow(Frame().psw);
    svtest::PumpMessages(50);
    Shot("om_psw_pane");
}

// --- the piece preview control ---

TEST(PieceView, MessagesDrawTheRightParts)
{
    static bool registered = false;
    if (!registered) {
        RegisterPieceViewClass(GetModuleHandleA(nullptr));
        registered = true;
    }
    HWND host = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 220, 220, nullptr, nullptr, nullptr, nullptr);
    // The view is 200 by 200 pixels without a border, which the positions checked below are
    // computed from.
    HWND view = CreateWindowExA(0, kPieceViewClassName, "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 200, host, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(nullptr, view);
    CLS_IOKUS piece = Rectangle("P", "36", "A", "S", 2000, 1000);
    ATR up, drill;
    up.SetPen(1, 0);
    drill.SetPen(1, 0);
    drill.SetDrill(1);
    // The points are copied out first because SetPoints then replaces the record's outline with
    // the longer list.
    std::vector<tagAPOINT> pts(piece.outline, piece.outline + 5);
    pts.emplace_back(1000.0f, 500.0f, drill);
    // Six points with a boundary of 5: the drill at the end is an internal point and should be
    // drawn after internal points are switched on, not before.
    piece.SetPoints(pts.data(), int(pts.size()), 5);
    const tagAPOINT textAt(300.0f, 300.0f, up);
    CLS_OtherText text("LABEL", &textAt, 'X', 0.0f, 0, 10, 0, 1);
    text.SetBox(600.0f, 200.0f);
    piece.AddOtherText(text);

    // Paints the control at once before taking the picture, so each capture shows the effect of
    // the messages sent so far.
    auto capture = [&] {
        InvalidateRect(view, nullptr, TRUE);
        UpdateWindow(view);
        return svtest::CaptureWindow(view);
    };
    const RECT all{0, 0, 200, 200};
    svtest::Bitmap b = capture();
    EXPECT_FALSE(HasColour(b, all, RGB(0, 0, 0))) << "an empty white field before 1124";
    SendMessageA(view, kPvShowPiece, 0, reinterpret_cast<LPARAM>(&piece));
    b = capture();
    EXPECT_TRUE(HasColour(b, all, RGB(0, 0, 0)));
    EXPECT_FALSE(HasColour(b, all, RGB(0, 255, 255))) << "no text box without 1128";
    EXPECT_FALSE(HasColour(b, all, RGB(0, 195, 0))) << "no internal points without 1125";
    // Twice as wide as high: centred, 2 % margins.
    int left = 200, right = -1, top = 200, bottom = -1;
    // Finds the box around the black pixels. The limits start reversed, so a picture without black
    // fails the checks below instead of passing by accident.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            if ((b.At(x, y) & 0xFFFFFF) == 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // The width of 2000 with 40 units of margin on each side makes 2080 units for 200 pixels. The
    // outline then runs from x 3.8 to 196.2 and, being 1000 high, from y 51.9 to 148.1 around the
    // middle; 1.5 pixels allow for rounding and line width.
    EXPECT_NEAR(200.0 * 40 / 2080, left, 1.5);
    EXPECT_NEAR(200.0 * 2040 / 2080, right, 1.5);
    EXPECT_NEAR(100 - 200.0 * 500 / 2080, top, 1.5);
    EXPECT_NEAR(100 + 200.0 * 500 / 2080, bottom, 1.5);
    SendMessageA(view, kPvShowTextBox, 0, 1);
    b = capture();
    EXPECT_FALSE(HasColour(b, all, RGB(0, 0, 0))) << "empty again after 1128";
    SendMessageA(view, kPvShowInternal, 0, 1);
    // Changing the text box setting emptied the view, so the piece has to be sent again after the
    // settings.
    SendMessageA(view, kPvShowPiece, 0, reinterpret_cast<LPARAM>(&piece));
    b = capture();
    EXPECT_TRUE(HasColour(b, all, RGB(0, 255, 255))) << "the text box after 1128 with 1";
    EXPECT_TRUE(HasColour(b, all, RGB(0, 195, 0))) << "the drill after 1125 with 1";
    SendMessageA(view, kPvDropPiece, 0, 0);
    b = capture();
    EXPECT_FALSE(HasColour(b, all, RGB(0, 0, 0)));
    // Destroying the host destroys the view with it, while the piece it was given still exists.
    DestroyWindow(host);
}

}  // namespace
