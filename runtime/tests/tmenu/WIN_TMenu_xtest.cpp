/*
 * Runs a toolbar that shows a menu's items as buttons inside a real host window and checks the
 * buttons, the commands and the pop-ups. The host's window procedure hands notifications to the
 * menu object in g_menu and collects command ids in g_commands; the fixture sets up both for each
 * test. An open pop-up has a message loop of its own, so what happens meanwhile is queued in a
 * Steps object before the click that opens it. Its timer then looks at the pop-up, posts keys or
 * moves the cursor. The tests use the real cursor and active window, so they need an interactive
 * desktop.
 */
#include "runtime/win/WIN_TMenu.h"
#include "runtime/win/WIN_RLastFiles.h"
#include "common/tests/support/SvTestSupport.h"
#include <commctrl.h>
#include <tlhelp32.h>
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>

namespace {

// Global because the window procedure has no access to the fixture. It is null when no menu object
// exists, and HostProc checks for that.
WIN_TMenu* g_menu = nullptr;
std::vector<WPARAM> g_commands;

LRESULT CALLBACK HostProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_NOTIFY:
        if (g_menu && g_menu->CmdNotify(lp))
            return TBDDRET_NODEFAULT;
        return 0;
    case WM_COMMAND:
        // Keeps the whole wParam, so comparing with a bare id also proves that the notification
        // code in the high word is 0.
        g_commands.push_back(wp);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

int ThreadCount()
{
    // A thread snapshot covers the whole system whatever process id is passed, hence the
    // comparison with the own process id in the loop.
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 te = {};
    // Thread32First fails unless the size is filled in beforehand.
    te.dwSize = sizeof te;
    int n = 0;
    for (BOOL ok = Thread32First(snap, &te); ok; ok = Thread32Next(snap, &te))
        n += te.th32OwnerProcessID == GetCurrentProcessId();
    CloseHandle(snap);
    return n;
}

// The visible pop-up menu window of this thread and the menu it shows.
HMENU OpenPopupMenu()
{
    // The structure is both the callback's home and its result: its address travels through
    // lParam, and returning FALSE ends the search at the first visible window of the pop-up menu
    // class.
    struct Find {
        HWND found = nullptr;
        static BOOL CALLBACK Each(HWND h, LPARAM lp)
        {
            char cls[32] = {};
            GetClassNameA(h, cls, sizeof cls);
            if (strcmp(cls, "#32768") == 0 && IsWindowVisible(h)) {
                reinterpret_cast<Find*>(lp)->found = h;
                return FALSE;
            }
            return TRUE;
        }
    } find;
    EnumThreadWindows(GetCurrentThreadId(), Find::Each, reinterpret_cast<LPARAM>(&find));
    // Null means that no pop-up is open, which the tests also use to prove that one has closed.
    return find.found ? reinterpret_cast<HMENU>(SendMessageA(find.found, MN_GETHMENU, 0, 0)) : nullptr;
}

void PostKey(UINT vk)
{
    // The keys are posted and not sent, because a menu's loop takes its keyboard input from the
    // thread's message queue.
    HWND target = GetFocus() ? GetFocus() : GetActiveWindow();
    PostMessageA(target, WM_KEYDOWN, vk, 1);
    PostMessageA(target, WM_KEYUP, vk, 1 | (LPARAM(3) << 30));
}

// Steps run one after another from a thread timer, also inside a menu's own loop.
class Steps {
public:
    Steps(std::vector<std::function<void()>> steps, UINT interval = 150) : steps_(std::move(steps))
    {
        // A timer procedure receives no user data, so the running object is found through this
        // static pointer. That allows one Steps object at a time.
        self_ = this;
        // Without a window the timer belongs to the thread, and any loop that dispatches its
        // messages calls Tick. The id passed in is ignored; the returned one is needed for
        // KillTimer.
        timer_ = SetTimer(nullptr, 0, interval, Tick);
    }
    ~Steps()
    {
        KillTimer(nullptr, timer_);
        self_ = nullptr;
    }
    bool Done() const { return next_ >= steps_.size(); }
    // Runs the message loop until every step ran (or the time is up), then a little longer.
    void Run(DWORD ms = 8000)
    {
        DWORD end = GetTickCount() + ms;
        // The signed difference survives the wrap of the tick counter: with end at 5 and the
        // counter at 0xFFFFFFFB it is -10, so the loop goes on.
        while (!Done() && LONG(GetTickCount() - end) < 0)
            svtest::PumpMessages(20);
        // Done turns true as soon as the last step starts, so the keys it posted still have to be
        // handled here.
        svtest::PumpMessages(200);
    }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        // The index moves on before the step is called. A step that pumps messages can therefore
        // let the next one in, but does not start itself again.
        if (self_ && !self_->Done())
            self_->steps_[self_->next_++]();
    }
    static Steps* self_;
    std::vector<std::function<void()>> steps_;
    size_t next_ = 0;
    UINT_PTR timer_;
};
Steps* Steps::self_ = nullptr;

class ToolbarMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = HostProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "SvTMenuHost";
        wc.hbrBackground = HBRUSH(COLOR_BTNFACE + 1);
        RegisterClassA(&wc);
        host = CreateWindowExA(0, "SvTMenuHost", "Toolbar menu", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                               50, 50, 420, 240, nullptr, nullptr, wc.hInstance, nullptr);
        ASSERT_NE(nullptr, host);
        SetForegroundWindow(host);
        resources = GetModuleHandleA(nullptr);
        // Assigned before Create, so notifications sent while the toolbar is being built already
        // find the object.
        g_menu = new WIN_TMenu();
        bar = g_menu->Create(host, 77, 100, resources);
        ASSERT_NE(nullptr, bar);
        MoveWindow(bar, 0, 0, 400, 26, TRUE);
        g_commands.clear();
        svtest::PumpMessages(50);
    }
    void TearDown() override
    {
        // May be null already, since one test deletes the menu itself; delete accepts that. The
        // window has to go before its class, which cannot be unregistered while a window uses it.
        delete g_menu;
        g_menu = nullptr;
        DestroyWindow(host);
        UnregisterClassA("SvTMenuHost", GetModuleHandleA(nullptr));
    }
    // An item with a sub-menu has its button id made from its position, such as PopupButtonBase +
    // 1 for "&Edit". A plain item keeps its own command id, such as 301.
    int Id(int position) { return WIN_TMenu::PopupButtonBase + position; }
    POINT Centre(int id)
    {
        RECT r = {};
        SendMessageA(bar, TB_GETRECT, WPARAM(id), reinterpret_cast<LPARAM>(&r));
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    void Click(int id)
    {
        POINT c = Centre(id);
        svtest::SendMouseClick(bar, c.x, c.y);
    }
    void RestCursorOn(int id)
    {
        POINT c = Centre(id);
        ClientToScreen(bar, &c);
        // Moves the real cursor, which takes screen coordinates, so the switch between pop-ups is
        // set off by where the cursor rests.
        SetCursorPos(c.x, c.y);
    }
    std::string Text(int id)
    {
        // The toolbar message is given no buffer size, so button texts have to stay below 100
        // characters.
        char text[100] = {};
        SendMessageA(bar, TB_GETBUTTONTEXTA, WPARAM(id), reinterpret_cast<LPARAM>(text));
        return text;
    }
    int State(int id) { return int(SendMessageA(bar, TB_GETSTATE, WPARAM(id), 0)); }
    HWND host = nullptr;
    HWND bar = nullptr;
    HMODULE resources = nullptr;
};

}  // namespace

TEST_F(ToolbarMenu, ButtonsFollowTheMenuItems)
{
    ASSERT_EQ(4, int(SendMessageA(bar, TB_BUTTONCOUNT, 0, 0)));
    const struct {
        int id;
        const char* text;
        bool dropDown;
        bool enabled;
    } cases[] = {
        {Id(0), "&File", true, true},
        {Id(1), "&Edit", true, true},
        {301, "&Help", false, true},
        {Id(3), "&Tools", true, false},
    };
    for (int i = 0; i < 4; ++i) {
        const auto& c = cases[i];
        TBBUTTON b = {};
        // Asks by position, while Text asks by command id, so the order and the ids are both
        // checked.
        ASSERT_TRUE(SendMessageA(bar, TB_GETBUTTON, WPARAM(i), reinterpret_cast<LPARAM>(&b)));
        EXPECT_EQ(c.id, b.idCommand) << c.text;
        EXPECT_EQ(c.text, Text(c.id));
        EXPECT_EQ(c.dropDown, (b.fsStyle & BTNS_DROPDOWN) != 0) << c.text;
        EXPECT_EQ(c.enabled, (b.fsState & TBSTATE_ENABLED) != 0) << c.text;
    }

    // Sub-menus by their exact text.
    HMENU menu = g_menu->GetMenuHandle();
    // The text has to match with its ampersand and its case. "&Help" exists but is a plain item,
    // so it has no sub-menu to return.
    EXPECT_EQ(GetSubMenu(menu, 1), g_menu->GetSubMenu("&Edit"));
    EXPECT_EQ(nullptr, g_menu->GetSubMenu("Edit"));
    EXPECT_EQ(nullptr, g_menu->GetSubMenu("&edit"));
    EXPECT_EQ(nullptr, g_menu->GetSubMenu("&Help"));

    WIN_TMenu missing;
    EXPECT_EQ(nullptr, missing.Create(host, 78, 999, resources));
    EXPECT_EQ(nullptr, missing.Create(host, 78, "NoSuchMenu", resources));

    // A plain button is a command.
    Click(301);
    svtest::PumpMessages(100);
    EXPECT_EQ((std::vector<WPARAM>{301}), g_commands);

    // A new menu rebuilds the buttons; no menu keeps the old one.
    EXPECT_EQ(0, g_menu->Update(nullptr));
    EXPECT_EQ(menu, g_menu->GetMenuHandle());
    HMENU other = CreateMenu();
    AppendMenuA(other, MF_STRING, 900, "&Run");
    EXPECT_EQ(1, g_menu->Update(other));
    EXPECT_EQ(1, int(SendMessageA(bar, TB_BUTTONCOUNT, 0, 0)));
    EXPECT_EQ("&Run", Text(900));
    svtest::SaveScreenshot("WIN_TMenu_buttons");
}

TEST_F(ToolbarMenu, PickingAnItemPostsItsCommandAndEscapeNone)
{
    HMENU shown = nullptr;
    int pressed = 0;
    {
        // Created before the click so that the timer is already running when the pop-up opens.
        // Down selects the first item and Enter, one tick later, picks it: command 101. The end of
        // the block stops the timer before the results are checked.
        Steps steps({
            [&] {
                shown = OpenPopupMenu();
                pressed = State(Id(0));
                svtest::SaveScreenshot("WIN_TMenu_file_open");
                PostKey(VK_DOWN);
            },
            [&] { PostKey(VK_RETURN); },
        });
        Click(Id(0));
        steps.Run();
    }
    EXPECT_EQ(GetSubMenu(g_menu->GetMenuHandle(), 0), shown);
    EXPECT_EQ(TBSTATE_PRESSED | TBSTATE_ENABLED, pressed);
    EXPECT_EQ((std::vector<WPARAM>{101}), g_commands);
    EXPECT_EQ(TBSTATE_ENABLED, State(Id(0)));

    g_commands.clear();
    {
        Steps steps({
            [&] { shown = OpenPopupMenu(); },
            [&] { PostKey(VK_ESCAPE); },
        });
        Click(Id(1));
        steps.Run();
    }
    EXPECT_EQ(GetSubMenu(g_menu->GetMenuHandle(), 1), shown);
    EXPECT_TRUE(g_commands.empty());
    EXPECT_EQ(TBSTATE_ENABLED, State(Id(1)));
    EXPECT_EQ(nullptr, OpenPopupMenu());
}

TEST_F(ToolbarMenu, RestingOnAnotherEnabledButtonSwitchesThePopup)
{
    HMENU file = GetSubMenu(g_menu->GetMenuHandle(), 0);
    HMENU edit = GetSubMenu(g_menu->GetMenuHandle(), 1);
    std::vector<HMENU> seen;
    {
        // Each step looks first and moves the cursor afterwards, so a look shows the effect of the
        // move before it, 200 ms later. The empty step doubles the wait for the one move that
        // should switch. Seen are file at the start, file after the disabled button, file after
        // its own button, then edit.
        Steps steps({
            [&] { seen.push_back(OpenPopupMenu()); RestCursorOn(Id(3)); },  // disabled: stays
            [&] { seen.push_back(OpenPopupMenu()); RestCursorOn(Id(0)); },  // its own button
            [&] { seen.push_back(OpenPopupMenu()); RestCursorOn(Id(1)); },
            [&] {},
            [&] {
                seen.push_back(OpenPopupMenu());
                svtest::SaveScreenshot("WIN_TMenu_switched");
                PostKey(VK_ESCAPE);
            },
        }, 200);
        Click(Id(0));
        steps.Run();
    }
    EXPECT_EQ((std::vector<HMENU>{file, file, file, edit}), seen);
    EXPECT_TRUE(g_commands.empty());
    EXPECT_EQ(TBSTATE_ENABLED, State(Id(0)));
    EXPECT_EQ(TBSTATE_ENABLED, State(Id(1)));
    // Takes the cursor well away from the toolbar, where it could switch a pop-up in a later test.
    SetCursorPos(600, 600);
}

TEST_F(ToolbarMenu, DeletedWhileItsPopupIsOpen)
{
    // Counted before the pop-up opens, so a thread started for it and left behind would show as a
    // difference at the end.
    int threads = ThreadCount();
    bool open = false;
    {
        Steps steps({
            [&] {
                open = OpenPopupMenu() != nullptr;
                // Runs from the timer while the pop-up is still open. The pointer is cleared at
                // once because HostProc and TearDown both use it.
                delete g_menu;
                g_menu = nullptr;
            },
        });
        Click(Id(0));
        steps.Run();
    }
    EXPECT_TRUE(open);
    EXPECT_EQ(nullptr, OpenPopupMenu());
    EXPECT_TRUE(g_commands.empty());
    EXPECT_EQ(threads, ThreadCount());
}

TEST_F(ToolbarMenu, RecentFilesGoIntoANamedPopup)
{
    // The process id in the name keeps parallel runs out of each other's registry keys.
    std::string root = "SvTestTMenuRecent" + std::to_string(GetCurrentProcessId());
    std::string dir = svtest::TempDir();
    std::string a = dir + "\\a.ord", b = dir + "\\b.ord";
    for (const std::string& p : {a, b})
        CloseHandle(CreateFileA(p.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    HMENU file = g_menu->GetSubMenu("&File");
    {
        WIN_RLastFiles list(g_menu, "&File", nullptr, root.c_str(), "App", "Recent", 700, 4);
        EXPECT_EQ(5, GetMenuItemCount(file));  // drawn at once: the separator only
        list.AddFile(CLS_String(a.c_str()));
        list.AddFile(CLS_String(b.c_str()));
        list.AddFile(CLS_String(a.c_str()));
        // The menu's own four items, the separator and two files. Adding the first file again
        // moves it to the front instead of listing it twice, so position 5 is a.ord and position 6
        // is b.ord with id 701.
        ASSERT_EQ(7, GetMenuItemCount(file));
        char text[300];
        GetMenuStringA(file, 5, text, sizeof text, MF_BYPOSITION);
        EXPECT_EQ("&1 " + a, text);
        EXPECT_EQ(701u, GetMenuItemID(file, 6));

        // Shown from the toolbar, the items can be picked.
        Steps steps({[&] { PostKey(VK_END); }, [&] { PostKey(VK_RETURN); }});
        // End selects the last item, b.ord, and Enter picks it, so its id 701 arrives as an
        // ordinary command.
        Click(Id(0));
        steps.Run();
        EXPECT_EQ((std::vector<WPARAM>{701}), g_commands);
        EXPECT_STREQ(b.c_str(), list.GetFileCmd(701));

        // Moved under a title in the same pop-up, then back: never twice.
        list.HandleChange(g_menu, "&File", "&Recent", bar);
        list.HandleChange(g_menu, "&File", "&Recent", bar);
        // Four own items, the separator and one title; both files now sit in the title's sub-menu.
        // A second title from the repeated call would make it seven.
        ASSERT_EQ(6, GetMenuItemCount(file));
        GetMenuStringA(file, 5, text, sizeof text, MF_BYPOSITION);
        EXPECT_STREQ("&Recent", text);
        EXPECT_EQ(2, GetMenuItemCount(GetSubMenu(file, 5)));
    }
    OPT_RegOptions().DeleteKey(root.c_str(), "", "", 1);
}
