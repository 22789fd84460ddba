/*
 * Tests how a list of window objects passes size messages on, and how a rebar places itself and
 * sizes its bands. The dispatch tests use made-up handles and log which object was called, so both
 * the choice and the order can be compared. The rebar tests build a real host window with
 * toolbars. That host runs on DefWindowProcA, which forwards nothing to the objects, so the tests
 * call WMSize and CmdNotify themselves and then read the result back from the controls.
 */
#include "runtime/win/WIN_Father.h"
#include "common/tests/support/SvTestSupport.h"
#include <commctrl.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <vector>

namespace {

// Records which objects were called, in order.
struct Recorder : WIN_Father {
    // The handles go straight into the base class fields, so an object can be given an own window
    // or a parent that was never created.
    Recorder(std::vector<int>* log, int tag, HWND own, HWND parent) : log_(log), tag_(tag)
    {
        m_hWnd = own;
        m_hParent = parent;
    }
    void WMSize(HWND, WPARAM wParam, LPARAM lParam) override
    {
        log_->push_back(tag_);
        lastW = wParam;
        lastL = lParam;
    }
    void SetOwn(HWND w) { m_hWnd = w; }
    std::vector<int>* log_;
    int tag_;
    WPARAM lastW = 0;
    LPARAM lastL = 0;
};

// Distinct non-null values for comparing only: 1 gives 0x1010, 2 gives 0x1020. They must not reach
// a call that needs a real window.
HWND FakeWindow(int n) { return reinterpret_cast<HWND>(static_cast<INT_PTR>(0x1000 + n * 16)); }

// An object is called when its parent or its own window equals the target. By i % 3, objects get
// the target as parent (0), no handle at all (1), or two unrelated handles (2).
TEST(WinHandler, KeepsOneEntryPerObjectGrowsAndDispatchesInOrder)
{
    std::vector<int> log;
    HWND target = FakeWindow(1);
    // The test owns these objects: the handler is given plain pointers, and the loop at the end
    // deletes them.
    std::vector<Recorder*> objects;
    // Every third object is elsewhere; 25 objects make the array grow twice.
    for (int i = 0; i < 25; ++i)
        objects.push_back(new Recorder(&log, i, i % 3 == 2 ? FakeWindow(2) : nullptr,
                                       i % 3 == 0 ? target : i % 3 == 1 ? nullptr : FakeWindow(3)));
    objects[1]->SetOwn(target);  // matched by its own window
    objects[4]->SetOwn(target);
    WIN_Handler handler;
    EXPECT_EQ(0, handler.AddClass(nullptr));
    for (Recorder* r : objects) {
        // Both calls answer 1, so the return value does not tell whether an entry was new. A
        // duplicate would show up as a tag logged twice.
        ASSERT_EQ(1, handler.AddClass(r));
        ASSERT_EQ(1, handler.AddClass(r));  // again: kept once
    }
    EXPECT_EQ(1, handler.WMSize(target, SIZE_RESTORED, MAKELPARAM(300, 200)));
    // Works out to 0, 1, 3, 4, 6, 9, 12, 15, 18, 21, 24: the multiples of 3 plus the two objects
    // given the target as own window. Comparing whole vectors checks the order as well.
    std::vector<int> expected;
    for (int i = 0; i < 25; ++i)
        if (i % 3 == 0 || i == 1 || i == 4)
            expected.push_back(i);
    EXPECT_EQ(expected, log);
    EXPECT_EQ(LPARAM(MAKELPARAM(300, 200)), objects[0]->lastL);

    // Removing keeps the others in order; a removed or foreign object is refused.
    EXPECT_EQ(1, handler.RemoveClass(objects[3]));
    EXPECT_EQ(0, handler.RemoveClass(objects[3]));
    EXPECT_EQ(0, handler.RemoveClass(nullptr));
    log.clear();
    handler.WMSize(target, 0, 0);
    // Tag 3 drops out and 4 must now follow 1 directly, which shows that the gap is closed without
    // reordering.
    expected.erase(std::find(expected.begin(), expected.end(), 3));
    EXPECT_EQ(expected, log);

    // A window nobody belongs to, and a null window against objects without a parent.
    log.clear();
    // The answer is 1 even when no object matches, so it must not be read as a count of calls.
    EXPECT_EQ(1, handler.WMSize(FakeWindow(9), 0, 0));
    EXPECT_TRUE(log.empty());
    // Deleting a Recorder through WIN_Father is defined behaviour only while the base destructor
    // is virtual.
    for (Recorder* r : objects)
        delete static_cast<WIN_Father*>(r);  // through the base
}

TEST(WinFather, ParentHandleSwapReturnsPrevious)
{
    WIN_Father f;
    EXPECT_EQ(nullptr, f.GetHandle());
    EXPECT_EQ(nullptr, f.SetHandleParent(FakeWindow(1)));
    EXPECT_EQ(FakeWindow(1), f.SetHandleParent(FakeWindow(2)));
    EXPECT_EQ(FakeWindow(2), f.GetHandleParent());
    // Needs more than 32 bits, so it only fits an LPARAM in a 64-bit build.
    LPARAM big = static_cast<LPARAM>(0x123456789abcLL);
    EXPECT_EQ(0, f.WMNotify(nullptr, 0, big));
}

// A top-level window with a rebar holding two toolbars in two rows.
class RebarFixture : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
        wc.lpszClassName = "SvRebarHost";
        // The class stays registered after the first test of the process, so later calls fail and
        // their result is ignored. The check on host below catches a class that is really missing.
        RegisterClassA(&wc);
        host = CreateWindowExA(0, "SvRebarHost", "Rebar", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 500, 360, nullptr,
                               nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(nullptr, host);
    }
    // Destroying the host destroys its child windows too, so toolbars from MakeToolbar need no
    // cleanup of their own.
    void TearDown() override { DestroyWindow(host); }

    // The CCS_ styles stop the toolbar from sizing and placing itself along its parent, which
    // would work against the rebar that is to hold it.
    HWND MakeToolbar()
    {
        HWND tb = CreateWindowExA(0, TOOLBARCLASSNAMEA, nullptr,
                                  WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | CCS_NORESIZE | CCS_NOPARENTALIGN |
                                      CCS_NODIVIDER,
                                  0, 0, 0, 0, host, nullptr, GetModuleHandleA(nullptr), nullptr);
        // A toolbar made with CreateWindowExA must be told the size of TBBUTTON before any button
        // is added.
        SendMessageA(tb, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
        TBADDBITMAP std = {HINST_COMMCTRL, IDB_STD_SMALL_COLOR};
        SendMessageA(tb, TB_ADDBITMAP, 0, reinterpret_cast<LPARAM>(&std));
        TBBUTTON buttons[3] = {};
        for (int i = 0; i < 3; ++i) {
            buttons[i].iBitmap = i;
            buttons[i].idCommand = 100 + i;
            buttons[i].fsState = TBSTATE_ENABLED;
            buttons[i].fsStyle = BTNS_BUTTON;
        }
        SendMessageA(tb, TB_ADDBUTTONSA, 3, reinterpret_cast<LPARAM>(buttons));
        return tb;
    }

    // A failed query leaves the structure zeroed and gives 0, so check the band count before
    // testing that a flag is absent.
    static int BandStyle(HWND rebar, int band)
    {
        REBARBANDINFOA info = {};
        info.cbSize = sizeof info;
        info.fMask = RBBIM_STYLE;
        SendMessageA(rebar, RB_GETBANDINFOA, band, reinterpret_cast<LPARAM>(&info));
        return static_cast<int>(info.fStyle);
    }

    HWND host = nullptr;
};

TEST_P(RebarFixture, PlacesItselfAlongItsSide)
{
    const int align = GetParam();
    WIN_Rebar rebar;
    // SetAlignment returns the previous side, TOP for a new object. It comes before Create because
    // the style of the new window is checked against it.
    EXPECT_EQ(WIN_Rebar::TOP, rebar.SetAlignment(static_cast<WIN_Rebar::Align>(align)));
    ASSERT_EQ(1, rebar.Create(host));
    EXPECT_EQ(host, rebar.GetHandleParent());
    HWND rb = rebar.GetHandle();
    // The odd values, 1 for left and 3 for right, are the vertical sides; the screenshot names
    // below are indexed by the same numbers.
    EXPECT_EQ((align & 1) != 0, (GetWindowLongA(rb, GWL_STYLE) & CCS_VERT) != 0);

    HWND tb1 = MakeToolbar();
    HWND tb2 = MakeToolbar();
    HWND tb3 = MakeToolbar();
    EXPECT_EQ(1, rebar.AddToolbar(tb1, const_cast<char*>("One"), nullptr, 0, 0, 0, 0));
    rebar.NewLine();
    EXPECT_EQ(1, rebar.AddToolbar(tb2, nullptr, nullptr, 0, 0, 0, 0));
    EXPECT_EQ(1, rebar.AddMenu(tb3, nullptr, nullptr, 0, 0, 0, 0));
    EXPECT_EQ(3, SendMessageA(rb, RB_GETBANDCOUNT, 0, 0));
    EXPECT_EQ(0, BandStyle(rb, 0) & RBBS_BREAK);
    EXPECT_NE(0, BandStyle(rb, 1) & RBBS_BREAK);  // after NewLine
    EXPECT_EQ(0, BandStyle(rb, 2) & RBBS_BREAK);  // the flag is spent
    EXPECT_NE(0, BandStyle(rb, 2) & RBBS_VARIABLEHEIGHT);

    WIN_Handler handler;
    handler.AddClass(&rebar);
    // The size in lParam is 0 on purpose: the rebar has to take the host's client area from the
    // window itself.
    handler.WMSize(host, SIZE_RESTORED, 0);
    svtest::PumpMessages(50);

    RECT client, r;
    GetClientRect(host, &client);
    GetWindowRect(rb, &r);
    // Turns the screen rectangle into host client coordinates, treating it as two points, so it
    // can be compared with client.
    MapWindowPoints(nullptr, host, reinterpret_cast<POINT*>(&r), 2);
    SCOPED_TRACE(align);
    switch (align) {
    case WIN_Rebar::TOP:
        EXPECT_EQ(0, r.left);
        EXPECT_EQ(0, r.top);
        EXPECT_EQ(client.right, r.right);
        EXPECT_LT(r.bottom, client.bottom);  // the rebar keeps the height of its bands
        break;
    case WIN_Rebar::LEFT:
        EXPECT_EQ(0, r.left);
        EXPECT_EQ(0, r.top);
        EXPECT_EQ(client.bottom, r.bottom);
        EXPECT_LT(r.right, client.right);
        break;
    case WIN_Rebar::BOTTOM:
        EXPECT_EQ(0, r.left);
        EXPECT_EQ(client.bottom, r.bottom);
        EXPECT_EQ(client.right, r.right);
        EXPECT_GT(r.top, 0);
        break;
    case WIN_Rebar::RIGHT:
        EXPECT_EQ(client.right, r.right);
        EXPECT_EQ(0, r.top);
        EXPECT_EQ(client.bottom, r.bottom);
        EXPECT_GT(r.left, 0);
        break;
    }
    // The host grows: the rebar follows its side again.
    SetWindowPos(host, nullptr, 0, 0, 600, 420, SWP_NOMOVE | SWP_NOZORDER);
    handler.WMSize(host, SIZE_RESTORED, 0);
    GetClientRect(host, &client);
    GetWindowRect(rb, &r);
    MapWindowPoints(nullptr, host, reinterpret_cast<POINT*>(&r), 2);
    // Only the bottom and right edges move when the host grows from 500 x 360 to 600 x 420, so
    // only those two sides are checked again.
    if (align == WIN_Rebar::BOTTOM) {
        EXPECT_EQ(client.bottom, r.bottom);
    }
    if (align == WIN_Rebar::RIGHT) {
        EXPECT_EQ(client.right, r.right);
    }
    svtest::PumpMessages(50);
    static const char* names[] = {"rebar_top", "rebar_left", "rebar_bottom", "rebar_right"};
    svtest::SaveScreenshot(names[align]);
    handler.RemoveClass(&rebar);
}

INSTANTIATE_TEST_SUITE_P(Alignments, RebarFixture, ::testing::Values(0, 1, 2, 3));

// Runs once without a parameter although the fixture is parameterised, so GetParam must not be
// called here.
TEST_F(RebarFixture, ChildSizeNotificationSizesTheBandToTheToolbarRows)
{
    WIN_Rebar rebar;
    ASSERT_EQ(1, rebar.Create(host));
    HWND tb = MakeToolbar();
    rebar.AddMenu(tb, nullptr, nullptr, 0, 0, 0, 0);
    int buttonHeight = HIWORD(SendMessageA(tb, TB_GETBUTTONSIZE, 0, 0));

    NMREBARCHILDSIZE n = {};
    n.hdr.hwndFrom = rebar.GetHandle();
    // Each refusal spoils one condition at a time: first the code, then the sender, then the
    // pointer itself.
    n.hdr.code = RBN_HEIGHTCHANGE;  // not handled
    EXPECT_EQ(0, rebar.CmdNotify(reinterpret_cast<LPARAM>(&n)));
    n.hdr.code = RBN_CHILDSIZE;
    n.hdr.hwndFrom = tb;  // from another control
    EXPECT_EQ(0, rebar.CmdNotify(reinterpret_cast<LPARAM>(&n)));
    EXPECT_EQ(0, rebar.CmdNotify(0));

    n.hdr.hwndFrom = rebar.GetHandle();
    n.uBand = 0;
    // Offers a child area 180 wide and 40 high. The width becomes the band's cx, while the height
    // comes from the toolbar: 2 rows of 22 pixels would give 44 as both minimum and maximum.
    SetRect(&n.rcChild, 0, 0, 180, 40);
    EXPECT_EQ(1, rebar.CmdNotify(reinterpret_cast<LPARAM>(&n)));
    int rows = static_cast<int>(SendMessageA(tb, TB_GETROWS, 0, 0));
    REBARBANDINFOA info = {};
    info.cbSize = sizeof info;
    info.fMask = RBBIM_CHILDSIZE | RBBIM_SIZE;
    SendMessageA(rebar.GetHandle(), RB_GETBANDINFOA, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(UINT(rows * buttonHeight), info.cyMinChild);
    EXPECT_EQ(UINT(rows * buttonHeight), info.cyMaxChild);
    EXPECT_EQ(0u, info.cxMinChild);
    EXPECT_EQ(180u, info.cx);
}

}  // namespace
