// View windows of each deliverable's class, driven by real messages on the virtual display.
#include "pieceeditor/view/tests/ViewFixture.h"
#include "common/tests/support/SvTestSupport.h"
#include "pieceeditor/view/KUKUCResource.h"
#include <cstdlib>
#include <string>
#include <vector>

namespace {

class ViewClasses : public ::testing::Environment {
public:
    void SetUp() override
    {
        HINSTANCE self = GetModuleHandleA(nullptr);
        ASSERT_NE(0, KUKUCRegisterClass(self, KUKUCProfileYRPE));
        ASSERT_NE(0, KUKUCRegisterClass(self, KUKUCProfileYRDLL));
        ASSERT_NE(0, KUKUCRegisterClass(self, KUKUCProfilePreview));
    }
    void TearDown() override
    {
        HINSTANCE self = GetModuleHandleA(nullptr);
        KUKUCUnregisterClass(self, KUKUCProfileYRPE);
        KUKUCUnregisterClass(self, KUKUCProfileYRDLL);
        KUKUCUnregisterClass(self, KUKUCProfilePreview);
    }
};
const ::testing::Environment* const g_classes = ::testing::AddGlobalTestEnvironment(new ViewClasses);

LRECT Centre(const LRECT& r) { return LRECT((r.left + r.right) / 2, (r.top + r.bottom) / 2, 0, 0); }

class ViewTest : public ::testing::Test {
protected:
    void Open(const KUKUCProfile& profile, DWORD style = WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL)
    {
        view = new TestView(&owner, &profile);
        owner.view = view;
        view->SetStyle(KUKUC::STYLE_DISABLEBARS | KUKUC::STYLE_KEYSTOPARENT);
        win = new ViewWindow(view, profile, 800, 600, style);
        ASSERT_NE(nullptr, win->hwnd);
        RECT d = view->GetDeviceRect();
        ASSERT_EQ(800, d.right);
        ASSERT_EQ(600, d.bottom);
        view->SetExtent(0, 30000, 40000, 0, 0, 0, 1);
        svtest::PumpMessages();
    }
    void TearDown() override
    {
        delete win;
        delete view;  // after its window is gone
    }
    void Down(int x, int y, WPARAM keys = MK_LBUTTON)
    {
        SendMessageA(win->hwnd, WM_LBUTTONDOWN, keys, MAKELPARAM(x, y));
    }
    void Move(int x, int y, WPARAM keys = MK_LBUTTON) { svtest::SendMouseMove(win->hwnd, x, y, keys); }
    void Up(int x, int y, WPARAM keys = 0) { SendMessageA(win->hwnd, WM_LBUTTONUP, keys, MAKELPARAM(x, y)); }
    void Key(UINT vk) { SendMessageA(win->hwnd, WM_KEYDOWN, vk, 1); }
    void Drag(int x1, int y1, int x2, int y2, WPARAM upKeys = 0)
    {
        Down(x1, y1);
        Move((x1 + x2) / 2, (y1 + y2) / 2);
        Move(x2, y2);
        Up(x2, y2, upKeys);
    }
    SCROLLINFO Bar(int bar)
    {
        SCROLLINFO si = {sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
        GetScrollInfo(win->hwnd, bar, &si);
        return si;
    }

    RecordingOwner owner;
    TestView* view = nullptr;
    ViewWindow* win = nullptr;
};

TEST_F(ViewTest, ZoomRectangleZoomsToTheDraggedWorldRectangle)
{
    Open(KUKUCProfileYRPE);
    tagLPOINT a, b;
    view->DevToWorld(&a, 100, 100);
    view->DevToWorld(&b, 300, 250);
    LRECT dragged(a.x, a.y, b.x, b.y);

    ASSERT_EQ(1, view->Zoom(2, 0));
    EXPECT_NE(0u, view->TestFlag(KUKUC::FLAG_ZOOMMODE));
    // The zoom cursor of the registering module while the mode is armed.
    Move(50, 50, 0);
    EXPECT_EQ(LoadCursorA(GetModuleHandleA(nullptr), "KUKUCZoomCursor"), GetCursor());
    owner.mouse.clear();
    owner.hadStart.clear();
    owner.starts.clear();

    Down(100, 100);
    EXPECT_NE(0u, view->TestFlag(KUKUC::FLAG_ZOOMDRAG));
    EXPECT_EQ(win->hwnd, GetCapture());
    EXPECT_TRUE(owner.Messages(WM_LBUTTONDOWN).empty());  // not seen in zoom mode
    Move(300, 250);
    // The owner follows the drag: the move carries the start point in world units.
    ASSERT_FALSE(owner.Messages(WM_MOUSEMOVE).empty());
    ASSERT_TRUE(owner.hadStart.back());
    EXPECT_EQ(1u, owner.mouse.back().flags & 1);
    EXPECT_EQ(a.x, owner.starts.back().x);
    EXPECT_EQ(a.y, owner.starts.back().y);
    svtest::PumpMessages(150);
    svtest::SaveScreenshot("view_zoom_rectangle");
    Up(300, 250);

    EXPECT_EQ(0u, view->TestFlag(KUKUC::FLAG_ZOOMMODE | KUKUC::FLAG_ZOOMDRAG));
    EXPECT_EQ(nullptr, GetCapture());
    ASSERT_EQ(1u, owner.Messages(KUKUC_ZOOMRECT).size());
    KUKUCMouseNS done = owner.Messages(KUKUC_ZOOMRECT)[0];
    EXPECT_EQ(reinterpret_cast<LONG_PTR>(&owner), done.userValue);
    EXPECT_EQ(0u, done.flags);
    EXPECT_EQ(0.0f, done.worldX);
    EXPECT_EQ(0, done.x);
    EXPECT_EQ(WPARAM(0), done.wParam);
    // The button-up that ended the mode reaches the owner after the zoom record.
    ASSERT_EQ(1u, owner.Messages(WM_LBUTTONUP).size());
    EXPECT_EQ(WM_LBUTTONUP, owner.mouse.back().message);

    // The dragged rectangle is shown whole about its centre, at the scale that fits it.
    LRECT w = view->GetWorldRect();
    EXPECT_LE(w.left, dragged.left);
    EXPECT_GE(w.right, dragged.right);
    EXPECT_GE(w.top, dragged.top);
    EXPECT_LE(w.bottom, dragged.bottom);
    EXPECT_NEAR(Centre(dragged).left, Centre(w).left, 2);
    EXPECT_NEAR(Centre(dragged).top, Centre(w).top, 2);
    EXPECT_DOUBLE_EQ(std::max((dragged.right - dragged.left) / 800.0, (dragged.top - dragged.bottom) / 600.0),
                     view->GetScale());
    EXPECT_EQ(2, view->HistoryCount());
}

TEST_F(ViewTest, ShortDragOnlyClearsTheModeAndControlKeepsItArmed)
{
    Open(KUKUCProfileYRPE);
    LRECT whole = view->GetWorldRect();
    for (POINT end : {POINT{103, 160}, POINT{160, 103}, POINT{97, 40}}) {
        view->Zoom(2, 0);
        owner.mouse.clear();
        Drag(100, 100, end.x, end.y);
        EXPECT_EQ(whole, view->GetWorldRect()) << end.x << "," << end.y;
        EXPECT_EQ(0u, view->TestFlag(0x30));
        EXPECT_TRUE(owner.Messages(KUKUC_ZOOMRECT).empty());
    }
    // With Control held at the button-up the mode stays armed for the next rectangle.
    view->Zoom(2, 0);
    owner.mouse.clear();
    Drag(100, 100, 400, 300, MK_CONTROL);
    EXPECT_NE(whole, view->GetWorldRect());
    EXPECT_EQ(KUKUC::FLAG_ZOOMMODE, view->TestFlag(0x30));
    EXPECT_EQ(1u, owner.Messages(KUKUC_ZOOMRECT).size());
    EXPECT_TRUE(owner.Messages(WM_LBUTTONUP).empty());  // still in zoom mode
    LRECT first = view->GetWorldRect();
    Drag(200, 200, 600, 500);
    EXPECT_NE(first, view->GetWorldRect());
    EXPECT_EQ(0u, view->TestFlag(0x30));
    EXPECT_EQ(2u, owner.Messages(KUKUC_ZOOMRECT).size());
}

TEST_F(ViewTest, EscapeAndCancelModeEndTheZoomMode)
{
    Open(KUKUCProfileYRPE);
    LRECT whole = view->GetWorldRect();
    // Armed: Escape disarms and is handled by the view.
    view->Zoom(2, 0);
    Key(VK_ESCAPE);
    EXPECT_EQ(0u, view->TestFlag(0x30));
    EXPECT_EQ(0, win->ParentKeys());
    // Not armed: Escape is not the view's, and goes to the parent (style bit 1).
    Key(VK_ESCAPE);
    EXPECT_EQ(1, win->ParentKeys());
    Key('A');
    EXPECT_EQ(2, win->ParentKeys());
    view->SetStyle(KUKUC::STYLE_DISABLEBARS);
    Key('A');
    EXPECT_EQ(2, win->ParentKeys());
    // During a drag: Escape, or the system's cancel mode, ends it without a zoom.
    for (UINT how : {UINT(VK_ESCAPE), UINT(WM_CANCELMODE)}) {
        view->Zoom(2, 0);
        owner.mouse.clear();
        Down(100, 100);
        Move(400, 300);
        if (how == WM_CANCELMODE)
            SendMessageA(win->hwnd, WM_CANCELMODE, 0, 0);
        else
            Key(VK_ESCAPE);
        EXPECT_EQ(0u, view->TestFlag(0x30));
        EXPECT_EQ(nullptr, GetCapture());
        EXPECT_EQ(whole, view->GetWorldRect());
        EXPECT_TRUE(owner.Messages(KUKUC_ZOOMRECT).empty());
        // The button-up after it is the owner's again.
        Up(400, 300);
        EXPECT_EQ(whole, view->GetWorldRect());
        EXPECT_EQ(1u, owner.Messages(WM_LBUTTONUP).size());
    }
}

TEST_F(ViewTest, ScrollBarsKeysAndThumbTracking)
{
    Open(KUKUCProfileYRPE);
    view->SetExtent(0, 30000, 40000, 0, 1000, 500, 1);
    LRECT part(10000, 20000, 18000, 14000);
    ASSERT_EQ(1, view->Zoom(6, reinterpret_cast<LONG_PTR>(&part)));
    auto check = [&](const char* when) {
        LRECT w = view->GetWorldRect(), s = view->GetScrollRange();
        SCROLLINFO h = Bar(SB_HORZ), v = Bar(SB_VERT);
        EXPECT_EQ(s.left, h.nMin) << when;
        EXPECT_EQ(s.right, h.nMax) << when;
        EXPECT_EQ(UINT(std::min(w.right - w.left, s.right - s.left) + 1), h.nPage) << when;
        EXPECT_EQ(w.left, h.nPos) << when;
        EXPECT_EQ(s.bottom, v.nMin) << when;
        EXPECT_EQ(s.top, v.nMax) << when;
        EXPECT_EQ(UINT(std::min(w.top - w.bottom, s.top - s.bottom) + 1), v.nPage) << when;
        EXPECT_EQ(s.bottom + s.top - w.top, v.nPos) << when;
    };
    EXPECT_EQ(LRECT(-1000, 30500, 41000, -500), view->GetScrollRange());
    check("after the zoom");

    LRECT w = view->GetWorldRect();
    int dX = w.right - w.left, dY = w.top - w.bottom;
    int scrolled = view->scrolled;
    Key(VK_RIGHT);
    EXPECT_EQ(w.left + dX / 9, view->GetWorldRect().left);
    EXPECT_EQ(w.top, view->GetWorldRect().top);
    check("after a line right");
    Key(VK_DOWN);
    EXPECT_EQ(w.top - dY / 9, view->GetWorldRect().top);
    check("after a line down");
    Key(VK_NEXT);
    EXPECT_EQ(w.top - dY / 9 - dY, view->GetWorldRect().top);
    Key(VK_PRIOR);
    Key(VK_UP);
    EXPECT_EQ(w.top, view->GetWorldRect().top);
    EXPECT_EQ(scrolled + 5, view->scrolled);
    // Home and End: the top and the bottom of the scroll range.
    Key(VK_HOME);
    EXPECT_EQ(30500, view->GetWorldRect().top);
    check("at the top");
    Key(VK_END);
    EXPECT_EQ(-500, view->GetWorldRect().bottom);
    check("at the bottom");
    // Held at the range's edges.
    for (int i = 0; i < 40; ++i)
        Key(VK_LEFT);
    EXPECT_EQ(-1000, view->GetWorldRect().left);
    scrolled = view->scrolled;
    Key(VK_LEFT);
    EXPECT_EQ(scrolled, view->scrolled);  // nothing moved: no notice
    SendMessageA(win->hwnd, WM_HSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(41000, view->GetWorldRect().right);

    // Thumb tracking takes the bar's track position (the position while nothing is tracked).
    SetScrollPos(win->hwnd, SB_HORZ, 12345, FALSE);
    SendMessageA(win->hwnd, WM_HSCROLL, SB_THUMBTRACK, 0);
    EXPECT_EQ(12345, view->GetWorldRect().left);
    SetScrollPos(win->hwnd, SB_VERT, 4000, FALSE);
    SendMessageA(win->hwnd, WM_VSCROLL, SB_THUMBTRACK, 0);
    EXPECT_EQ(30500 - 500 - 4000, view->GetWorldRect().top);
    check("after thumb tracking");
    // The width and height never change by scrolling.
    EXPECT_EQ(dX, view->GetWorldRect().right - view->GetWorldRect().left);
    EXPECT_EQ(dY, view->GetWorldRect().top - view->GetWorldRect().bottom);
}

// The bars are drawn with the paint that follows a change of the view, not at once: what the
// screen shows of them once painted is what a full repaint of the window draws, also when the
// bars stay enabled and only their thumbs move.
TEST_F(ViewTest, ScrollBarsOnTheScreenFollowAZoom)
{
    Open(KUKUCProfileYRPE);
    view->SetExtent(0, 30000, 40000, 0, 1000, 500, 1);
    svtest::PumpMessages();
    RECT r = {};
    GetWindowRect(win->hwnd, &r);
    RECT c = {};
    GetClientRect(win->hwnd, &c);
    POINT origin = {0, 0};
    ClientToScreen(win->hwnd, &origin);
    // The bars' rows and columns on the screen: below and right of the client area.
    auto bars = [&] {
        const svtest::Bitmap screen = svtest::CaptureScreen();
        std::vector<uint32_t> px;
        for (int y = std::max<LONG>(r.top, 0); y < std::min<LONG>(r.bottom, screen.height); ++y)
            for (int x = std::max<LONG>(r.left, 0); x < std::min<LONG>(r.right, screen.width); ++x)
                if (y >= origin.y + c.bottom || x >= origin.x + c.right)
                    px.push_back(screen.At(x, y));
        return px;
    };
    // What the screen shows once it differs from `before` (up to 5 s).
    auto changedFrom = [&](const std::vector<uint32_t>& before) {
        std::vector<uint32_t> now;
        for (DWORD t0 = GetTickCount(); GetTickCount() - t0 < 5000;) {
            svtest::PumpMessages();
            now = bars();
            if (now != before)
                break;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        }
        return now;
    };
    const std::vector<uint32_t> whole = bars();
    ASSERT_FALSE(whole.empty());
    const LRECT first(10000, 20000, 18000, 14000), second(22000, 26000, 26000, 23000);
    ASSERT_EQ(1, view->Zoom(6, reinterpret_cast<LONG_PTR>(&first)));
    const std::vector<uint32_t> zoomed = changedFrom(whole);
    EXPECT_NE(whole, zoomed) << "the bars on the screen did not follow the first zoom";
    ASSERT_EQ(1, view->Zoom(6, reinterpret_cast<LONG_PTR>(&second)));
    const std::vector<uint32_t> moved = changedFrom(zoomed);
    EXPECT_NE(zoomed, moved) << "the thumbs on the screen did not follow the second zoom";
    RedrawWindow(win->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
    std::vector<uint32_t> repainted;
    for (DWORD t0 = GetTickCount(); GetTickCount() - t0 < 2000;) {
        svtest::PumpMessages();
        repainted = bars();
        if (repainted == moved)
            break;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    EXPECT_EQ(moved, repainted) << "a full repaint draws other bars than the zoom left";
}

TEST_F(ViewTest, MouseRecordsReachTheCallback)
{
    Open(KUKUCProfileYRPE);
    SetFocus(win->parent);
    svtest::PumpMessages();
    owner.mouse.clear();
    owner.hadStart.clear();
    Down(200, 150);
    ASSERT_EQ(1u, owner.mouse.size());
    KUKUCMouseNS r = owner.mouse[0];
    EXPECT_EQ(UINT(WM_LBUTTONDOWN), r.message);
    EXPECT_EQ(0u, r.flags);
    EXPECT_FALSE(owner.hadStart[0]);
    EXPECT_EQ(200, r.x);
    EXPECT_EQ(150, r.y);
    tagFPOINT f;
    view->DevToWorldF(&f, 200, 150);
    EXPECT_EQ(f.x, r.worldX);
    EXPECT_EQ(f.y, r.worldY);
    EXPECT_FLOAT_EQ(10000.0f, r.worldX);
    EXPECT_FLOAT_EQ(22500.0f, r.worldY);
    EXPECT_EQ(WPARAM(MK_LBUTTON), r.wParam);
    EXPECT_EQ(reinterpret_cast<LONG_PTR>(&owner), r.userValue);
    EXPECT_EQ(win->hwnd, GetFocus());  // a button down takes the focus
    // The editor's build hands commands to the mouse callback too.
    SendMessageA(win->hwnd, WM_COMMAND, MAKEWPARAM(10150, 0), 0);
    ASSERT_EQ(1u, owner.Messages(WM_COMMAND).size());
    EXPECT_EQ(WPARAM(10150), owner.Messages(WM_COMMAND)[0].wParam);
    // Every mouse message from the move to the middle double click.
    for (UINT m = WM_MOUSEMOVE; m <= WM_MBUTTONDBLCLK; ++m)
        SendMessageA(win->hwnd, m, 0, MAKELPARAM(10, 20));
    for (UINT m = WM_MOUSEMOVE; m <= WM_MBUTTONDBLCLK; ++m)
        EXPECT_FALSE(owner.Messages(m).empty()) << m;
}

TEST_F(ViewTest, PercentageDialogKeepsItsLimits)
{
    Open(KUKUCProfileYRPE);
    double px = view->GetPixelSize();
    ASSERT_GT(px, 0.0);
    LRECT before = view->GetWorldRect();
    std::string shown[3];
    bool stayedOpen[3] = {};
    svtest::DialogAnswerer answer("Zoom", [&](HWND d) {
        shown[0] = svtest::WindowText(GetDlgItem(d, IDC_KUKUC_ZOOMVALUE));
        shown[1] = svtest::WindowText(GetDlgItem(d, IDC_KUKUC_ZOOMMIN));
        shown[2] = svtest::WindowText(GetDlgItem(d, IDC_KUKUC_ZOOMMAX));
        const char* typed[] = {"99999", "", "0.001"};
        for (int i = 0; i < 3; ++i) {
            SetDlgItemTextA(d, IDC_KUKUC_ZOOMVALUE, typed[i]);
            SendMessageA(d, WM_COMMAND, IDOK, 0);
            stayedOpen[i] = IsWindowVisible(d) != FALSE;
        }
        SetDlgItemTextA(d, IDC_KUKUC_ZOOMVALUE, "50abc");  // its leading number
        SendMessageA(d, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(1, view->Zoom(5, 0));
    EXPECT_TRUE(answer.Answered());
    EXPECT_FALSE(answer.Failed());
    char expected[64];
    snprintf(expected, sizeof expected, "%.2f", px * 100.0 / 50.0);  // the scale after SetExtent is 50
    EXPECT_EQ(expected, shown[0]);
    double lowest = px * 100.0 / (5.0 * 40000 / 800);
    snprintf(expected, sizeof expected, "%.2f", lowest + 0.01);
    EXPECT_EQ(expected, shown[1]);
    snprintf(expected, sizeof expected, "%.2f", px * 100.0 / 0.125 - 0.01);
    EXPECT_EQ(expected, shown[2]);
    for (bool open : stayedOpen)
        EXPECT_TRUE(open);
    // 50 %: the scale of two pixels per world unit at true size, about the centre.
    EXPECT_DOUBLE_EQ(px * 2.0, view->GetScale());
    EXPECT_NEAR(Centre(before).left, Centre(view->GetWorldRect()).left, 2);
    EXPECT_NEAR(Centre(before).top, Centre(view->GetWorldRect()).top, 2);

    // Cancel changes nothing.
    LRECT zoomed = view->GetWorldRect();
    svtest::DialogAnswerer cancel("Zoom", [](HWND d) { SendMessageA(d, WM_COMMAND, IDCANCEL, 0); });
    EXPECT_EQ(0, view->Zoom(5, 0));
    EXPECT_TRUE(cancel.Answered());
    EXPECT_EQ(zoomed, view->GetWorldRect());
}

// Marks of the four types at world points, and whether their inside is filled.
void PaintMarks(RecordingOwner& owner, TestView* view, HWND hwnd, svtest::Bitmap* shot, std::vector<POINT>* at)
{
    owner.marks.clear();
    owner.markTypes.clear();
    at->clear();
    for (int t = 1; t <= 4; ++t) {
        tagLPOINT p(8000 * t, 15000);
        owner.marks.push_back(p);
        owner.markTypes.push_back(t);
        at->push_back(POINT{view->WorldToDevX(p.x), view->WorldToDevY(p.y)});
    }
    InvalidateRect(hwnd, nullptr, TRUE);
    UpdateWindow(hwnd);
    *shot = svtest::CaptureWindow(hwnd);
}

uint32_t Rgb(uint32_t bgra) { return bgra & 0xFFFFFF; }
const uint32_t kRed = 0xC80000, kBlue = 0x0000C8;

TEST_F(ViewTest, PaintsThroughTheCallbackWithItsDivisor)
{
    Open(KUKUCProfileYRPE);
    svtest::Bitmap shot;
    std::vector<POINT> at;
    owner.paints = 0;
    PaintMarks(owner, view, win->hwnd, &shot, &at);
    EXPECT_GT(owner.paints, 0);
    EXPECT_EQ(1u, owner.lastDivisor);
    ASSERT_EQ(800, shot.width);
    // Square and circle filled with the selected brush, the crosses drawn with the pen.
    EXPECT_EQ(kRed, Rgb(shot.At(at[0].x, at[0].y)));
    EXPECT_EQ(kBlue, Rgb(shot.At(at[0].x - 6, at[0].y)));
    EXPECT_EQ(kRed, Rgb(shot.At(at[1].x, at[1].y)));
    EXPECT_EQ(kBlue, Rgb(shot.At(at[2].x, at[2].y)));
    EXPECT_EQ(kBlue, Rgb(shot.At(at[2].x + 6, at[2].y)));
    EXPECT_EQ(kBlue, Rgb(shot.At(at[2].x, at[2].y - 6)));
    EXPECT_NE(kBlue, Rgb(shot.At(at[2].x + 3, at[2].y + 3)));
    EXPECT_EQ(kBlue, Rgb(shot.At(at[3].x + 3, at[3].y + 3)));
    EXPECT_EQ(kBlue, Rgb(shot.At(at[3].x + 6, at[3].y - 6)));
    EXPECT_NE(kBlue, Rgb(shot.At(at[3].x + 6, at[3].y)));
    svtest::PumpMessages(150);
    svtest::SaveScreenshot("view_point_marks");
    // The painted area of a partial repaint is that part of the client area.
    RECT part = {100, 50, 300, 250};
    InvalidateRect(win->hwnd, &part, TRUE);
    UpdateWindow(win->hwnd);
    EXPECT_EQ(LRECT(100, 50, 300, 250), owner.lastPainted);
    EXPECT_EQ(1u, owner.lastDivisor);
}

TEST_F(ViewTest, RuntimeLibraryProfile)
{
    Open(KUKUCProfileYRDLL, WS_CHILD | WS_VISIBLE);  // the magnifier's view has no scroll bars
    EXPECT_EQ(&KUKUCProfileYRDLL, &view->GetProfile());
    // Hollow squares and circles.
    svtest::Bitmap shot;
    std::vector<POINT> at;
    PaintMarks(owner, view, win->hwnd, &shot, &at);
    EXPECT_NE(kRed, Rgb(shot.At(at[0].x, at[0].y)));
    EXPECT_EQ(kBlue, Rgb(shot.At(at[0].x - 6, at[0].y)));
    EXPECT_NE(kRed, Rgb(shot.At(at[1].x, at[1].y)));
    svtest::PumpMessages(150);
    svtest::SaveScreenshot("view_point_marks_hollow");
    // The cross cursor on moves (the runtime library has no zoom cursor).
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    Move(100, 100, 0);
    EXPECT_EQ(LoadCursorA(nullptr, IDC_CROSS), GetCursor());
    // The percentage zoom keeps the top-left corner.
    LRECT before = view->GetWorldRect();
    ASSERT_EQ(1, view->ZoomPercent(view->GetPixelSize() * 100.0 / 20.0));
    EXPECT_DOUBLE_EQ(20.0, view->GetScale());
    EXPECT_EQ(before.left, view->GetWorldRect().left);
    EXPECT_EQ(before.top, view->GetWorldRect().top);
    // Commands are not the callback's; a world moved past the extent stays where it was put.
    owner.mouse.clear();
    SendMessageA(win->hwnd, WM_COMMAND, 10150, 0);
    EXPECT_TRUE(owner.mouse.empty());
    view->SetWorldRect(LRECT(-5000, 40000, 1000, 30000));
    EXPECT_EQ(-5000, view->GetWorldRect().left);
    EXPECT_EQ(40000, view->GetWorldRect().top);
}

TEST_F(ViewTest, PreviewProfileScrollsALinePerWheelMessage)
{
    Open(KUKUCProfilePreview);
    ASSERT_NE(0, GetSystemMetrics(SM_MOUSEWHEELPRESENT));
    LRECT part(10000, 20000, 18000, 14000);
    ASSERT_EQ(1, view->Zoom(6, reinterpret_cast<LONG_PTR>(&part)));
    LRECT w = view->GetWorldRect();
    int dX = w.right - w.left, dY = w.top - w.bottom;
    SetFocus(win->parent);
    SendMessageA(win->hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), MAKELPARAM(400, 300));
    EXPECT_EQ(w.top - dY / 9, view->GetWorldRect().top);
    EXPECT_EQ(win->hwnd, GetFocus());
    SendMessageA(win->hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(400, 300));
    EXPECT_EQ(w.top, view->GetWorldRect().top);
    SendMessageA(win->hwnd, WM_MOUSEWHEEL, MAKEWPARAM(MK_SHIFT, WHEEL_DELTA), MAKELPARAM(400, 300));
    EXPECT_EQ(w.left - dX / 9, view->GetWorldRect().left);
    SendMessageA(win->hwnd, WM_MOUSEWHEEL, MAKEWPARAM(MK_SHIFT, -WHEEL_DELTA), MAKELPARAM(400, 300));
    EXPECT_EQ(w.left, view->GetWorldRect().left);
    EXPECT_EQ(win->parent, GetActiveWindow());
    // The editor's build leaves the wheel to the default processing.
    delete win;
    delete view;
    view = new TestView(&owner, &KUKUCProfileYRPE);
    view->SetStyle(KUKUC::STYLE_DISABLEBARS);
    win = new ViewWindow(view, KUKUCProfileYRPE);
    view->SetExtent(0, 30000, 40000, 0, 0, 0, 1);
    ASSERT_EQ(1, view->Zoom(6, reinterpret_cast<LONG_PTR>(&part)));
    w = view->GetWorldRect();
    SendMessageA(win->hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), MAKELPARAM(400, 300));
    EXPECT_EQ(w, view->GetWorldRect());
}

TEST(ViewWithoutObject, EveryMessageGoesToTheDefault)
{
    HWND w = CreateWindowExA(0, KUKUCProfileYRPE.className, nullptr, WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                             nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(nullptr, w);
    EXPECT_EQ(0, GetWindowLongPtrA(w, GWLP_USERDATA));
    SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageA(w, WM_HSCROLL, SB_LINERIGHT, 0);
    InvalidateRect(w, nullptr, TRUE);
    UpdateWindow(w);
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    ASSERT_TRUE(GetClassInfoExA(GetModuleHandleA(nullptr), KUKUCProfileYRPE.className, &wc));
    EXPECT_EQ(UINT(CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS), wc.style);
    EXPECT_EQ(reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1), wc.hbrBackground);
    EXPECT_EQ(LoadCursorA(GetModuleHandleA(nullptr), "NORMALCUR"), wc.hCursor);
    ASSERT_TRUE(GetClassInfoExA(GetModuleHandleA(nullptr), KUKUCProfileYRDLL.className, &wc));
    EXPECT_EQ(0u, wc.style);
    EXPECT_EQ(nullptr, wc.hCursor);
    DestroyWindow(w);
}

}  // namespace
