// The main window in this process, driven by real messages: layout, splitter, title, dropped
// files, closing and destruction.
#include "ordermanager/tests/OmTestSupport.h"
#include "common/tests/support/SvTestSupport.h"
#include "ordermanager/HeaderPane.h"
#include "ordermanager/OM_App.h"
#include <gtest/gtest.h>
#include <commctrl.h>
#include <shlobj.h>
#include <set>
#include <string>
#include <vector>

namespace {

// Messages the main window received, recorded by a hook on this thread.
std::vector<std::pair<UINT, WPARAM>> g_seen;
// The window whose messages are recorded. It is set only after the window has been shown, so
// messages from its creation are not counted, and a test that makes a second window must point it
// there.
HWND g_watched = nullptr;

// A WH_CALLWNDPROC hook sees messages that are sent, not those taken from the queue, so posted
// commands do not appear in g_seen. For WM_NOTIFY the notification code is kept in place of
// wParam, since that is what the tests look for.
LRESULT CALLBACK Watch(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* m = reinterpret_cast<const CWPSTRUCT*>(lParam);
    // lParam may be read as a CWPSTRUCT only when code is not negative, so that test has to stay
    // first.
    if (code >= 0 && m->hwnd == g_watched && (m->message == WM_COMMAND || m->message == WM_NOTIFY)) {
        WPARAM what = m->wParam;
        // The code is an unsigned 32-bit field. Going through int extends its sign, so -30 is
        // stored just as WPARAM(INT_PTR(-30)) writes it in the tests; a direct cast would leave
        // the upper half zero in a 64-bit build and match nothing.
        if (m->message == WM_NOTIFY)
            what = WPARAM(INT_PTR(int(reinterpret_cast<const NMHDR*>(m->lParam)->code)));
        g_seen.emplace_back(m->message, what);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Counts from the clearing in SetUp onward, so the numbers in a test add up: the splitter test
// expects 1, then 3, then 5.
int Count(UINT message, WPARAM what)
{
    int n = 0;
    for (const auto& s : g_seen)
        if (s.first == message && s.second == what)
            ++n;
    return n;
}

// A child's rectangle in its parent's client coordinates. GetWindowRect gives screen coordinates,
// and the 2 makes MapWindowPoints treat the RECT as two points, converting both corners.
RECT InParent(HWND child)
{
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Fixture that makes a real main window with its panes for each test, on application state built
// in SetUp and taken down in TearDown. The tests send it messages and read back the pane
// positions, the orders and the registry, while the hook records the commands and notifications it
// receives. Since App() and Frame() are shared by the whole process, whatever TearDown left behind
// would reach the next test.
class MainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // All of this state is set up before CreateWindowExA, because the window procedure already
        // runs during that call.
        OM_App& app = App();
        app.instance = GetModuleHandleA(nullptr);
        app.system.reset(new CLOPTION_SYSTEM());
        app.system->Load();
        app.placement.reset(new OPT_WindowPos(om::kRoot, om::kProduct));
        // File dialogs start in a scratch folder.
        app.dirs.reset(new CLOPTION_DIR());
        const std::string scratch = svtest::TempDir();
        for (char* dir : {app.dirs->inputData, app.dirs->inputOrder, app.dirs->inputDxf, app.dirs->inputHpgl})
            lstrcpynA(dir, scratch.c_str(), 512);
        app.current.reset(new OM_Operator());
        CreateOrders();
        // Window classes belong to the process, and registering the same name twice fails, so it
        // is done only for the first test.
        static bool registered = false;
        if (!registered) {
            RegisterMainWindowClass(app.instance);
            RegisterPaneClasses(app.instance);
            registered = true;
        }
        window = CreateWindowExA(WS_EX_ACCEPTFILES, kMainClassName, "", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 800, 600,
                                 nullptr, nullptr, app.instance, nullptr);
        ASSERT_NE(nullptr, window);
        ShowWindow(window, SW_SHOWNORMAL);
        svtest::PumpMessages(100);
        g_watched = window;
        g_seen.clear();
        // A hook for one thread of this process needs no module handle. It goes in last, after the
        // startup messages have been pumped.
        hook = SetWindowsHookExA(WH_CALLWNDPROC, Watch, nullptr, GetCurrentThreadId());
    }
    void TearDown() override
    {
        // Removed first, so the destruction below is no longer recorded.
        UnhookWindowsHookEx(hook);
        if (IsWindow(window)) {
            // With the flags cleared no order counts as changed, so destroying the window asks
            // nothing; a save prompt here would wait with nobody to answer it. The closing test
            // has destroyed its first window itself, hence the IsWindow check.
            for (auto& o : App().orders)
                o->flags = 0;
            DestroyWindow(window);
        }
        MSG msg;
        // Takes out the quit message that the destroyed window leaves in this thread's queue; it
        // would otherwise end the first message loop of the next test.
        while (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        App().mainWindow = nullptr;
        // Drops the handles of the destroyed panes. The orders are released only after the window
        // that shows them is gone.
        Frame() = MainFrame();
        ReleaseOrders();
        App().system.reset();
        App().placement.reset();
        App().dirs.reset();
        App().current.reset();
    }
    // Makes the client area width x height.
    void SetClient(int width, int height)
    {
        // Grows the wanted client size by the borders and caption that the window's styles call
        // for. ExpectLayout reads the client area back, so its checks do not rest on this sum
        // being exact.
        RECT r{0, 0, width, height};
        AdjustWindowRectEx(&r, DWORD(GetWindowLongPtrA(window, GWL_STYLE)), FALSE, DWORD(GetWindowLongPtrA(window, GWL_EXSTYLE)));
        SetWindowPos(window, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOMOVE);
        svtest::PumpMessages(50);
    }
    // Checks that the panes are stacked without gaps below the toolbar: header 120 high, sizes,
    // splitter 3 high, then pieces down to the status bar. With a sizes pane of 100 the pieces
    // start 120 + 100 + 3 = 223 below the toolbar. The PSW pane takes the same area as sizes,
    // splitter and pieces together, so those overlap by design.
    void ExpectLayout(const char* what)
    {
        const MainFrame& f = Frame();
        RECT client, bar, status;
        GetClientRect(window, &client);
        bar = InParent(f.toolbar);
        GetWindowRect(f.status, &status);
        const int top = bar.bottom, header = 120, st = status.bottom - status.top;
        // The height of the sizes pane is measured rather than prescribed, which lets the same
        // check serve after a drag; tests that care about the height compare it themselves.
        const RECT sizes = InParent(f.sizes);
        const int sh = sizes.bottom - sizes.top;
        auto expect = [&](HWND w, RECT want, const char* name) {
            const RECT got = InParent(w);
            EXPECT_TRUE(EqualRect(&got, &want)) << what << " " << name << ": " << got.left << "," << got.top << ","
                                                << got.right << "," << got.bottom << " want " << want.left << ","
                                                << want.top << "," << want.right << "," << want.bottom;
        };
        expect(f.header, RECT{0, top, client.right, top + header}, "header");
        expect(f.sizes, RECT{0, top + header, client.right, top + header + sh}, "sizes");
        expect(f.splitter, RECT{0, top + header + sh, client.right, top + header + sh + 3}, "splitter");
        expect(f.pieces, RECT{0, top + header + sh + 3, client.right, client.bottom - st}, "pieces");
        expect(f.psw, RECT{0, top + header, client.right, client.bottom - st}, "psw");
    }
    omtest::RegistrySandbox sandbox;
    HWND window = nullptr;
    HHOOK hook = nullptr;
};

int Height(HWND w)
{
    RECT r;
    GetWindowRect(w, &r);
    return r.bottom - r.top;
}

TEST_F(MainWindow, LayoutFollowsTheClientSize)
{
    for (auto size : {std::make_pair(800, 600), std::make_pair(1280, 1000)}) {
        SetClient(size.first, size.second);
        ExpectLayout(std::to_string(size.first).c_str());
        EXPECT_EQ(100, Height(Frame().sizes)) << "the stored \"sw height\"";
    }
    // A minimised window has no client area to share out, so heights worked out from it would be
    // lost on restoring. Comparing both panes with their earlier heights shows that the split
    // survives.
    const int pieces = Height(Frame().pieces);
    ShowWindow(window, SW_MINIMIZE);
    svtest::PumpMessages(50);
    ShowWindow(window, SW_RESTORE);
    svtest::PumpMessages(50);
    EXPECT_EQ(100, Height(Frame().sizes));
    EXPECT_EQ(pieces, Height(Frame().pieces));
    ShowWindow(window, SW_MAXIMIZE);
    svtest::PumpMessages(100);
    ExpectLayout("maximised");
    EXPECT_EQ(100, Height(Frame().sizes)) << "only the piece and PSW panes stretch";
    EXPECT_GT(Height(Frame().pieces), pieces);
    svtest::SaveScreenshot("om_main_window");
}

TEST_F(MainWindow, SplitterDragClampsAndNotifiesOncePerMove)
{
    SetClient(800, 600);
    const MainFrame& f = Frame();
    HWND bar = f.splitter;
    const int sizes = Height(f.sizes), pieces = Height(f.pieces);
    // Moves in two steps and releases at the second: for dy = 40 the mouse goes from y = 1 to 21,
    // then 41, a net move of 40. Two moves still have to give a single notification, which shows
    // that it is sent per drag and not per mouse message.
    auto drag = [&](int dy) {
        SendMessageA(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 1));
        SendMessageA(bar, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(10, 1 + dy / 2));
        SendMessageA(bar, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(10, 1 + dy));
        SendMessageA(bar, WM_LBUTTONUP, 0, MAKELPARAM(10, 1 + dy));
    };
    drag(0);
    EXPECT_EQ(sizes, Height(f.sizes));
    EXPECT_EQ(0, Count(WM_NOTIFY, WPARAM(INT_PTR(-30)))) << "a press and release without moving sends nothing";
    drag(40);
    EXPECT_EQ(sizes + 40, Height(f.sizes));
    EXPECT_EQ(pieces - 40, Height(f.pieces));
    EXPECT_EQ(1, Count(WM_NOTIFY, WPARAM(INT_PTR(-30))));
    ExpectLayout("after a drag");
    // The coordinate travels as a signed 16-bit value; -4999 and 5001 both fit, so the splitter
    // sees the true direction and has to clamp by itself.
    drag(-5000);
    EXPECT_EQ(0, Height(f.sizes)) << "past the top";
    drag(5000);
    EXPECT_EQ(0, Height(f.pieces)) << "past the bottom";
    // The drags by 40, -5000 and 5000 make three. The clamped ones count too, while the press
    // without a move does not.
    EXPECT_EQ(3, Count(WM_NOTIFY, WPARAM(INT_PTR(-30))));
    drag(-200);
    const int before = Height(f.sizes);
    // Escape cancels; arrows then Enter move by that many pixels.
    SendMessageA(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 1));
    SendMessageA(bar, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(10, 30));
    SendMessageA(bar, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(before, Height(f.sizes));
    // Three steps down and one up leave the bar 2 pixels lower, and Enter applies it. In the count
    // of 5, the drag by -200 is the fourth and this the fifth; the move cancelled by Escape adds
    // none.
    SendMessageA(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 1));
    for (int i = 0; i < 3; ++i)
        SendMessageA(bar, WM_KEYDOWN, VK_DOWN, 0);
    SendMessageA(bar, WM_KEYDOWN, VK_UP, 0);
    SendMessageA(bar, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(before + 2, Height(f.sizes));
    EXPECT_EQ(5, Count(WM_NOTIFY, WPARAM(INT_PTR(-30))));
}

TEST_F(MainWindow, TitleNamesTheOrderAndTheBuild)
{
    // The asterisk follows the flag of the current order, not the name passed in. A name of 300
    // characters is cut to 254, so the ending with the program's name still fits behind it.
    struct Case {
        std::string name;
        bool modified;
        std::string start;
    } cases[] = {
        {"", false, "untitled - "},
        {"A.ORD", false, "A.ORD - "},
        {"A.ORD", true, "A.ORD* - "},
        {std::string(300, 'n'), false, std::string(254, 'n') + " - "},
    };
    for (const Case& c : cases) {
        App().currentOrder->flags = c.modified ? uint32_t(CLS_Order::FLAG_CHANGED) : 0u;
        SetMainTitle(c.name.c_str());
        const std::string title = svtest::WindowText(window);
        EXPECT_EQ(c.start, title.substr(0, c.start.size())) << title;
        // Everything from the first " - " on must be the fixed ending; this works because none of
        // the names contains that sequence.
        EXPECT_EQ(" - Belmar Ombrel Sarvel 2016 (64-bit) ", title.substr(title.find(" - "))) << title;
    }
    App().currentOrder->flags = 0;
    // No SetMainTitle call follows: SetOrderFlag has to set the flag and renew the title by
    // itself. The 12 characters compared are "untitled*" and " - ".
    SetOrderFlag(App().currentOrder, 3);
    EXPECT_EQ(CLS_Order::FLAG_CHANGED, App().currentOrder->flags);
    EXPECT_EQ("untitled* - ", svtest::WindowText(window).substr(0, 12));
}

// Builds the memory block that Explorer sends with a drop: a DROPFILES header, then the names one
// after another, each with its terminating zero, and one more zero to end the list. By the
// convention of WM_DROPFILES the receiver frees the block with DragFinish, so the test does not.
HDROP MakeDrop(const std::vector<std::string>& files)
{
    size_t bytes = sizeof(DROPFILES) + 1;
    for (const std::string& f : files)
        bytes += f.size() + 1;
    // GHND fills the block with zeros. The closing zero of the list and the fWide field, which
    // marks the names as ANSI, both rely on that.
    HGLOBAL memory = GlobalAlloc(GHND, bytes);
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    char* p = reinterpret_cast<char*>(drop + 1);
    for (const std::string& f : files) {
        memcpy(p, f.c_str(), f.size() + 1);
        p += f.size() + 1;
    }
    GlobalUnlock(memory);
    return static_cast<HDROP>(memory);
}

TEST_F(MainWindow, DroppedFilesOpenOnlyTheFirst)
{
    const std::string dir = svtest::TempDir();
    std::vector<std::string> files;
    for (const char* n : {"\\one.ord", "\\two.ord", "\\three.ord"}) {
        files.push_back(dir + n);
        // The files must exist, since a path that does not is passed over, as the last part of the
        // test shows; their content only has to be no order.
        omtest::WriteFile(files.back(), "x");
    }
    // The first file is opened (and refused: it is no order file); Open empties the buffer.
    std::string opened;
    {
        svtest::DialogAnswerer error("Sarvel", [&](HWND box) {
            // Read while the error box is open, because the buffer is emptied once opening has
            // finished.
            opened = App().fileToOpen;
            svtest::ClickDialogButton(box, IDOK);
        });
        SendMessageA(window, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop(files)), 0);
        EXPECT_TRUE(error.Answered());
    }
    EXPECT_EQ(files[0], opened);
    EXPECT_STREQ("", App().fileToOpen);
    EXPECT_EQ(1, Count(WM_COMMAND, kCmdOpenOrder));
    App().fileToOpen[0] = '\0';
    SendMessageA(window, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({dir + "\\missing.ord"})), 0);
    EXPECT_STREQ("", App().fileToOpen);
    // The total is still 1: the missing file has sent no open command.
    EXPECT_EQ(1, Count(WM_COMMAND, kCmdOpenOrder));
}

TEST_F(MainWindow, ToolbarEntriesAndTips)
{
    HWND bar = Frame().toolbar;
    ASSERT_EQ(25, SendMessageA(bar, TB_BUTTONCOUNT, 0, 0));
    // The zeros are the separators, 6 of the 25 entries, which leaves the 19 buttons that the
    // picture test counts. Both tables run in toolbar order, so a new button needs its entry at
    // the same place in each.
    const int ids[25] = {0, 1121, 1122, 0, 1107, 1108, 1106, 40031, 1111, 0, 1117, 40012, 40013, 0,
                         40017, 40018, 40019, 0, 40020, 40021, 40022, 40036, 0, 40024, 40025};
    const int images[25] = {0, 20, 21, 0, 3, 4, 16, 12, 10, 0, 23, 27, 28, 0, 22, 24, 25, 0, 29, 5, 6, 30, 0, 2, 7};
    for (int i = 0; i < 25; ++i) {
        TBBUTTON b{};
        SendMessageA(bar, TB_GETBUTTON, WPARAM(i), reinterpret_cast<LPARAM>(&b));
        EXPECT_EQ(ids[i], b.idCommand) << i;
        // Separators are left out because their iBitmap field holds a width and not a picture
        // index.
        if (ids[i]) {
            EXPECT_EQ(images[i], b.iBitmap) << i;
        }
    }
    EXPECT_TRUE(SendMessageA(bar, TB_ISBUTTONCHECKED, 1121, 0)) << "order 1 is current";
    struct Tip {
        UINT command;
        const char* text;
    } tips[] = {{1107, "Open order"}, {40031, "Imports file"}, {40036, "Tablet Digitize"}, {40025, "Edit Properies"}};
    for (const Tip& t : tips) {
        // Asks the main window for the text just as a tooltip control would, so no tip has to
        // appear on the screen.
        NMTTDISPINFOA info{};
        info.hdr.hwndFrom = bar;
        info.hdr.idFrom = t.command;
        info.hdr.code = UINT(TTN_NEEDTEXTA);
        SendMessageA(window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
        EXPECT_STREQ(t.text, info.lpszText ? info.lpszText : "") << t.command;
    }
}

// Every button of the toolbar shows a picture of its own (the screenshot is kept): no two of
// them look alike, and none is a blank face.
TEST_F(MainWindow, ToolbarButtonsShowDistinctPictures)
{
    HWND bar = Frame().toolbar;
    // The pictures, not the states: every button enabled, none under the mouse.
    for (int i = 0; i < int(SendMessageA(bar, TB_BUTTONCOUNT, 0, 0)); ++i) {
        TBBUTTON b{};
        SendMessageA(bar, TB_GETBUTTON, WPARAM(i), reinterpret_cast<LPARAM>(&b));
        // Disabled buttons are drawn greyed, which would alter their pixels; separators have no
        // command to enable.
        if (b.idCommand)
            SendMessageA(bar, TB_ENABLEBUTTON, WPARAM(b.idCommand), TRUE);
    }
    // Puts the real mouse pointer in the far corner of the screen, so no button is drawn as hot
    // when the bar is captured.
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
    InvalidateRect(bar, nullptr, TRUE);
    UpdateWindow(bar);
    svtest::PumpMessages(100);
    const svtest::Bitmap shot = svtest::CaptureWindow(bar, true);
    ASSERT_GT(shot.width, 0);
    svtest::SavePng(shot, svtest::ScreenshotDir() + "/om_main_toolbar.png");
    struct Button {
        int command;
        std::vector<uint32_t> pixels;
    };
    std::vector<Button> seen;
    std::set<std::string> tips;
    const int count = int(SendMessageA(bar, TB_BUTTONCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        TBBUTTON b{};
        SendMessageA(bar, TB_GETBUTTON, WPARAM(i), reinterpret_cast<LPARAM>(&b));
        if (b.fsStyle & BTNS_SEP)
            continue;
        RECT r{};
        ASSERT_TRUE(SendMessageA(bar, TB_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&r)));
        // The 16 x 16 picture in the middle of the button (left of a drop-down's arrow).
        const int w = r.right - r.left, h = r.bottom - r.top;
        // The part left of the arrow is taken to be as wide as the button is high. For a drop-down
        // 38 wide and 23 high the arrow gets 15 and the picture starts at (38 - 15 - 16) / 2 = 3,
        // the same as on a plain 23 x 23 button.
        const int arrow = (b.fsStyle & BTNS_DROPDOWN) ? w - h : 0;
        const int x0 = r.left + (w - arrow - 16) / 2, y0 = r.top + (h - 16) / 2;
        ASSERT_TRUE(x0 >= 0 && y0 >= 0 && x0 + 16 <= shot.width && y0 + 16 <= shot.height) << b.idCommand;
        Button button{b.idCommand, {}};
        // The upper left pixel stands for the background. A picture counts as present when more
        // than 20 of its 256 pixels differ from it.
        const uint32_t face = shot.At(x0, y0);
        int painted = 0;
        for (int y = y0; y < y0 + 16; ++y)
            for (int x = x0; x < x0 + 16; ++x) {
                button.pixels.push_back(shot.At(x, y));
                painted += shot.At(x, y) != face;
            }
        EXPECT_GT(painted, 20) << "button " << b.idCommand << " shows no picture";
        // Each button is compared with all those before it, so every pair is looked at once.
        for (const Button& other : seen)
            EXPECT_NE(other.pixels, button.pixels) << "buttons " << other.command << " and " << b.idCommand
                                                   << " share a picture";
        seen.push_back(button);
        // Its tooltip names it, each button by a text of its own.
        NMTTDISPINFOA info{};
        info.hdr.hwndFrom = bar;
        info.hdr.idFrom = UINT_PTR(b.idCommand);
        info.hdr.code = UINT(TTN_NEEDTEXTA);
        SendMessageA(window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
        const std::string tip = info.lpszText ? info.lpszText : "";
        EXPECT_FALSE(tip.empty()) << "button " << b.idCommand << " has no tooltip";
        EXPECT_TRUE(tips.insert(tip).second) << "tooltip " << tip << " twice";
    }
    EXPECT_EQ(19u, seen.size());
}

TEST_F(MainWindow, CloseStoresSizesAndDestroyAsksForBothOrders)
{
    SetClient(800, 600);
    SendMessageA(Frame().splitter, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 1));
    // From y = 1 to 21 is 20 pixels down, which takes the sizes pane from 100 to the 120 that is
    // later expected as "sw height".
    SendMessageA(Frame().splitter, WM_LBUTTONUP, 0, MAKELPARAM(10, 21));
    for (int i = 0; i < 5; ++i)
        App().currentOrder->pieces->columnWidth[i] = 50 + i;
    for (int k = 0; k < 2; ++k) {
        CLS_Order* o = App().orders[k].get();
        o->flags = CLS_Order::FLAG_CHANGED;
        *o->files->fileName = CLS_FileName(k == 0 ? "C:\\orders\\FIRST.ORD" : "C:\\orders\\SECOND.ORD");
    }
    std::vector<std::string> asked;
    {
        // Both answerers wait for the same title, so the second can meet the box that the first is
        // already handling. It therefore adds a text only when it differs from the last one, and
        // the list ends up with one entry per order.
        svtest::DialogAnswerer first("Saving order", [&](HWND box) {
            asked.push_back(svtest::WindowText(GetDlgItem(box, 0xFFFF)));
            svtest::ClickDialogButton(box, IDNO);
        });
        svtest::DialogAnswerer second("Saving order", [&](HWND box) {
            if (!asked.empty() && svtest::WindowText(GetDlgItem(box, 0xFFFF)) != asked.back())
                asked.push_back(svtest::WindowText(GetDlgItem(box, 0xFFFF)));
            svtest::ClickDialogButton(box, IDNO);
        });
        // Returns only after both questions have been answered and the window is destroyed, so
        // everything below can be checked at once.
        SendMessageA(window, WM_CLOSE, 0, 0);
    }
    EXPECT_FALSE(IsWindow(window));
    // Each box names its order and asks whether to save it.
    EXPECT_EQ((std::vector<std::string>{"The order FIRST.ORD has changed.\nSave the changes ?",
                                        "The order SECOND.ORD has changed.\nSave the changes ?"}),
              asked);
    EXPECT_EQ(App().orders[1].get(), App().currentOrder) << "order 2 stays current";
    // A new options object reads the values from the registry, not from the copy that the
    // application keeps in memory.
    const OPT_RegOptions system(om::kRoot, om::kProduct, "System");
    EXPECT_EQ(120, system.GetInt("sw height", 0, om::kUser));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(50 + i, system.GetInt(("piece column width " + std::to_string(i + 1)).c_str(), 0, om::kUser));
    const std::string key = omtest::RegQuery("HKCU\\Software\\Ombrel\\Sarvel\\Manager\\Window Positions");
    EXPECT_NE(std::string::npos, key.find("Window position    REG_BINARY    2C000000")) << key;

    // A restart takes the height back; an order without a file goes to Save As without asking.
    App().system->Load();
    // Kept in the member so that TearDown knows the new window, and made the watched one on the
    // next line, or its commands would go uncounted.
    window = CreateWindowExA(0, kMainClassName, "", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, nullptr, nullptr, App().instance, nullptr);
    g_watched = window;
    EXPECT_EQ(120, Height(Frame().sizes));
    // Order 1 is changed and has no file, order 2 is unchanged, so a single Save As command is all
    // that may come.
    App().orders[0]->flags = CLS_Order::FLAG_CHANGED | CLS_Order::FLAG_NO_FILE;
    App().orders[1]->flags = 0;
    // Save As asks for a name: cancelled here.
    svtest::DialogAnswerer saveAs(nullptr, [](HWND d) { svtest::ClickDialogButton(d, IDCANCEL); });
    DestroyWindow(window);
    // The counts cover both windows of this test: answering No for the first one must not have
    // sent a save command either.
    EXPECT_EQ(1, Count(WM_COMMAND, kCmdSaveAs));
    EXPECT_EQ(0, Count(WM_COMMAND, kCmdSave));
}

}  // namespace

namespace {

RECT Rect(HWND w)
{
    return InParent(w);
}

TEST_F(MainWindow, HeaderPaneLayoutModeAndLists)
{
    HWND pane = Frame().header;
    struct Size {
        int w, h;
    } sizes[] = {{800, 120}, {1016, 120}, {516, 200}};
    for (const Size& s : sizes) {
        // The size is sent straight to the pane without resizing it: the layout follows the
        // numbers in the message, so each size can be tried whatever the main window measures.
        SendMessageA(pane, WM_SIZE, 0, MAKELPARAM(s.w, s.h));
        // q is 14 % of the width less 16, cut to a whole number, and n takes what three such
        // columns leave. For 800 x 120: q = int(109.76) = 109, n = 784 - 327 = 457, c = 30. The
        // name box then spans x from 4 to 461, the prototype button from 687 to 796. The rounding
        // goes into n, so the right edge is w - 4 at any width.
        const int t = 12, q = int((s.w - 16) * 0.14), n = s.w - 16 - 3 * q, c = s.h / 4;
        const RECT want[] = {{4, 2 * t + 4, 4 + n, s.h - 4},
                             {n + 12 + 2 * q, 4, n + 12 + 3 * q, 4 + 2 * t},
                             {n + 12 + 2 * q, 2 * (c + t), n + 12 + 3 * q, 2 * (c + t) + 2 * t}};
        const RECT got[] = {Rect(HeaderControl(kHeaderName)), Rect(HeaderControl(kHeaderPrototype)),
                            Rect(HeaderControl(kHeaderDate))};
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(EqualRect(&want[k], &got[k])) << s.w << "x" << s.h << " control " << k << ": " << got[k].left << ","
                                                      << got[k].top << "," << got[k].right << "," << got[k].bottom;
        const RECT styles = Rect(HeaderControl(kHeaderStyles));
        EXPECT_EQ(n + 8, styles.left);
        EXPECT_EQ(2 * q, styles.right - styles.left);
    }

    CLS_Order* order = App().currentOrder;
    // Starts as a prototype, so the first click on the production button really changes the mode,
    // while the second finds it already set.
    order->prototype = 1;
    order->flags = 0;
    MSG msg;
    // Empties the PSW pane's queue of earlier commands, so that the one found after a click comes
    // from that click. It is looked for in the queue because the command is posted; the hook would
    // not show it.
    while (PeekMessageA(&msg, Frame().psw, WM_COMMAND, WM_COMMAND, PM_REMOVE)) {
    }
    for (int round = 0; round < 2; ++round) {  // also when the button is already set
        SendMessageA(HeaderControl(kHeaderProduction), BM_CLICK, 0, 0);
        EXPECT_EQ(0, order->prototype);
        EXPECT_EQ(uint32_t(CLS_Order::FLAG_CHANGED), order->flags);
        ASSERT_TRUE(PeekMessageA(&msg, Frame().psw, WM_COMMAND, WM_COMMAND, PM_REMOVE)) << round;
        EXPECT_EQ(134u, msg.wParam);
        // Cleared so that the second round shows the flag being set again even though the mode
        // does not change.
        order->flags = 0;
    }
    SendMessageA(HeaderControl(kHeaderPrototype), BM_CLICK, 0, 0);
    EXPECT_EQ(1, order->prototype);

    order->files->styles.Add("STYLE A", 0, 1);
    order->files->styles.Add("STYLE B", 1, 1);
    order->files->cutFiles.Add("C:\\cut\\A.CUT", -1, 0, 0);
    order->files->cutFiles.Add("C:\\cut\\B.CUT", -1, 0, 0);
    *order->files->fileName = CLS_FileName("C:\\orders\\SHOE.ORD");
    *order->files->date = CLS_String("03/03/2026");
    // The date shown before the order's own date is loaded. Command 134 must leave it alone, while
    // 1007 further down replaces it with the order's date.
    const std::string today = svtest::WindowText(HeaderControl(kHeaderDate));
    SendMessageA(pane, WM_COMMAND, 134, 0);
    EXPECT_EQ(today, svtest::WindowText(HeaderControl(kHeaderDate))) << "a reload keeps the date";
    // Only the bare name is shown, without folder or extension.
    EXPECT_EQ("SHOE", svtest::WindowText(HeaderControl(kHeaderName)));
    EXPECT_EQ(2, SendMessageA(HeaderControl(kHeaderFiles), CB_GETCOUNT, 0, 0));
    SendMessageA(pane, WM_COMMAND, 1007, 0);
    EXPECT_EQ("03/03/2026", svtest::WindowText(HeaderControl(kHeaderDate)));
    // Choosing a style moves the file list along, and the reverse.
    SendMessageA(HeaderControl(kHeaderStyles), CB_SETCURSEL, 1, 0);
    // CB_SETCURSEL does not notify the parent, so the test sends the CBN_SELCHANGE that a user's
    // choice would cause.
    SendMessageA(pane, WM_COMMAND, MAKEWPARAM(kHeaderStyles, CBN_SELCHANGE), 0);
    EXPECT_EQ(1, SendMessageA(HeaderControl(kHeaderFiles), CB_GETCURSEL, 0, 0));
    EXPECT_EQ(1, order->files->currentFile);
    SendMessageA(HeaderControl(kHeaderFiles), CB_SETCURSEL, 0, 0);
    SendMessageA(pane, WM_COMMAND, MAKEWPARAM(kHeaderFiles, CBN_SELCHANGE), 0);
    EXPECT_EQ(0, SendMessageA(HeaderControl(kHeaderStyles), CB_GETCURSEL, 0, 0));
    EXPECT_EQ(0, order->files->currentFile);
    // Resizes the real window, so the panes are laid out for their true size again after the
    // made-up ones above, before the picture is taken.
    SetClient(1000, 700);
    svtest::SaveScreenshot("om_header_pane");
}

}  // namespace
