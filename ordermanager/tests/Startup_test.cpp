// The program itself, started as real processes from a scratch folder of its own.
#include "ordermanager/OM_App.h"
#include "ordermanager/order/OrderIO.h"
#include "ordermanager/OM_CommandLine.h"
#include "ordermanager/tests/OmTestSupport.h"
#include "ordermanager/PswFile.h"
#include "common/tests/support/SvTestSupport.h"
#include "common/tests/support/OperatorInput.h"
#include "common/ModulePath.h"
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <regex>
#include <string>

namespace {

using omtest::ProgramCopy;

class Startup : public ::testing::Test {
protected:
    void SetUp() override
    {
        omtest::SetInstallation("IN", "install-secret", 0, 0);
        // The debug log goes to SV_Man.Log beside the program.
        OPT_RegOptions(om::kRoot, om::kProduct, "").WriteInt("Syslog", 2, om::kUser);
    }
    omtest::RegistrySandbox sandbox;
};

// A top-level window of the process by its class (and caption, when given), shown.
HWND ShownOf(HANDLE process, const char* cls, const char* caption = nullptr)
{
    struct Seek {
        DWORD pid;
        const char* cls;
        const char* caption;
        HWND found;
    } seek{GetProcessId(process), cls, caption, nullptr};
    EnumWindows([](HWND w, LPARAM l) -> BOOL {
        Seek& k = *reinterpret_cast<Seek*>(l);
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        char c[64] = "";
        GetClassNameA(w, c, sizeof c);
        if (pid != k.pid || !IsWindowVisible(w) || strcmp(c, k.cls) != 0 ||
            (k.caption && svtest::WindowText(w) != k.caption))
            return TRUE;
        k.found = w;
        return FALSE;
    }, reinterpret_cast<LPARAM>(&seek));
    return seek.found;
}

// The screenshot for a person once the display shows the window in front and drawn (within
// 10 s; a window that went before that is not waited for: the picture is not a check).
void ShotWhenShown(HWND window, const char* name)
{
    for (DWORD start = GetTickCount(); window && IsWindow(window) && GetTickCount() - start < 10000; Sleep(20))
        if (svtest::InFrontOnDisplay(window) && svtest::DrawnOnScreen(window))
            break;
    svtest::SaveScreenshot(name);
}

// The splash screen, waited for until it shows or the main window does (a quick start may take
// it away before a look); null when none was seen.
HWND SplashOf(HANDLE process)
{
    HWND splash = nullptr;
    for (int i = 0; i < 1000 && !splash && !ShownOf(process, "OrderManager") &&
                    WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
         ++i, Sleep(10))
        splash = ShownOf(process, "#32770", "");
    return splash;
}

int CountOf(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST_F(Startup, ForeignPasswordFileStopsBeforeTheWindow)
{
    ProgramCopy program;
    const std::string psw = program.Folder() + "\\Sarvel.PSW";
    const std::string foreign = std::string("\0Another Security File\0\0\0\0\0\0\0", 30);
    ASSERT_TRUE(omtest::WriteFile(psw, foreign));
    HANDLE p = program.Start();
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(DWORD(-6), ProgramCopy::WaitExit(p));
    EXPECT_EQ(foreign, omtest::ReadFile(psw)) << "a foreign file is never written";
    EXPECT_TRUE(program.HistoryLines().empty());
    EXPECT_NE(std::string::npos, program.DebugLog().find("Sarvel->Crash After Security"));

    // A file that was made once and is missing again is not made anew.
    DeleteFileA(psw.c_str());
    OPT_RegOptions(om::kRoot, om::kProduct, "System").WriteInt("psw created", 1, om::kMachine);
    p = program.Start();
    EXPECT_EQ(DWORD(-6), ProgramCopy::WaitExit(p));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(psw.c_str()));
}

TEST_F(Startup, RunWritesSessionLinesAndMakesThePasswordFile)
{
    ProgramCopy program;
    HANDLE p = program.Start();
    ASSERT_NE(nullptr, p);
    HWND splash = SplashOf(p);
    ShotWhenShown(splash, "om_splash");
    HWND main = program.WaitForMainWindow();
    ASSERT_NE(nullptr, main);
    HWND greeting = nullptr;
    for (int i = 0; i < 300 && !greeting; ++i, Sleep(10))
        greeting = ShownOf(p, "#32770", "Sarvel");
    ShotWhenShown(greeting, "om_greeting");
    ASSERT_TRUE(program.WaitGreetingGone(main));
    EXPECT_NE(std::string::npos, svtest::WindowText(main).find("(64-bit)"));
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(0u, ProgramCopy::WaitExit(p));

    const std::vector<std::string> lines = program.HistoryLines();
    ASSERT_EQ(2u, lines.size());
    const std::regex stamp(R"(^\[\d\d-\d\d \d\d:\d\d\])");
    EXPECT_TRUE(std::regex_search(lines[0], stamp)) << lines[0];
    EXPECT_EQ("Open session->Operator: Ombrel is Operator\r\n", lines[0].substr(13));
    EXPECT_EQ("Close session->Operator: Ombrel \r\n", lines[1].substr(13));

    const std::string psw = omtest::ReadFile(program.Folder() + "\\Sarvel.PSW");
    ASSERT_GT(psw.size(), 33u);
    EXPECT_EQ(std::string("\0Velmont Security File\0", 23), psw.substr(0, 23));
    EXPECT_EQ(1, uint8_t(psw[27]) | uint8_t(psw[28]) << 8) << "one record, the install account";
    EXPECT_EQ(1, OPT_RegOptions(om::kRoot, om::kProduct, "System").GetInt("psw created", 0, om::kMachine));
    const std::string log = program.DebugLog();
    EXPECT_NE(std::string::npos, log.find("Sarvel->Start After Detect another running version"));
    EXPECT_NE(std::string::npos, log.find("Sarvel->Stop running version"));
    EXPECT_EQ(std::string::npos, log.find("install-secret"));
}

// Three refused log-ins at the start open no session: the program ends, and the access history
// gets neither an "Open session" of nobody nor a "Close session" (a session that opens writes
// both: RunWritesSessionLinesAndMakesThePasswordFile).
TEST_F(Startup, RefusedLogInsOpenNoSession)
{
    omtest::SetInstallation("IN", "install-secret", 1, 0);  // the log-in dialog at the start
    auto wait = [](const std::function<HWND()>& find) {
        HWND w = nullptr;
        for (DWORD start = GetTickCount(); !w && GetTickCount() - start < 20000; Sleep(10))
            w = find();
        return w;
    };
    ProgramCopy program;
    HANDLE p = program.Start();
    ASSERT_NE(nullptr, p);
    for (int attempt = 0; attempt < 3; ++attempt) {
        SCOPED_TRACE(attempt);
        HWND login = wait([&] { return ShownOf(p, "#32770", "Security Login"); });
        ASSERT_NE(nullptr, login);
        SetDlgItemTextA(login, 7107, "IN");
        SetDlgItemTextA(login, 7106, "wrong");
        ASSERT_TRUE(optest::ClickButton(login, IDOK));
        HWND denial = wait([&] { return ShownOf(p, "#32770", "PASSWORD ERROR"); });
        ASSERT_NE(nullptr, denial);
        ASSERT_TRUE(optest::ClickButton(denial, IDOK));
        ASSERT_TRUE(wait([&] { return IsWindow(denial) ? nullptr : HWND(1); }));
    }
    EXPECT_EQ(0u, ProgramCopy::WaitExit(p));
    const std::vector<std::string> lines = program.HistoryLines();
    EXPECT_TRUE(lines.empty()) << lines.front();
}

// The main window closed while a module runs its own window and message loop: the module's
// loop ends on the quit, and the program ends after it instead of running on without a window.
// The splash screen's own procedure places it: centred on the screen, 567 x 339, above every
// window; it is gone once the main window shows.
TEST_F(Startup, SplashScreenIsPlacedByItsProcedureAndGoesWithTheMainWindow)
{
    ProgramCopy program;
    HANDLE p = program.Start();
    ASSERT_NE(nullptr, p);
    HWND splash = SplashOf(p);
    ASSERT_NE(nullptr, splash) << "no splash screen before the main window";
    EXPECT_NE(nullptr, FindWindowExA(splash, nullptr, "Static", "Order Manager"));
    RECT r{};
    GetWindowRect(splash, &r);
    EXPECT_EQ(567, r.right - r.left);
    EXPECT_EQ(339, r.bottom - r.top);
    EXPECT_EQ((GetSystemMetrics(SM_CXSCREEN) - 567) / 2, r.left);
    EXPECT_EQ((GetSystemMetrics(SM_CYSCREEN) - 339) / 2, r.top);
    EXPECT_NE(0, GetWindowLongPtrA(splash, GWL_EXSTYLE) & WS_EX_TOPMOST);
    ShotWhenShown(splash, "om_splash_placed");
    HWND main = program.WaitForMainWindow();
    ASSERT_NE(nullptr, main);
    ASSERT_TRUE(program.WaitGreetingGone(main));
    EXPECT_FALSE(IsWindow(splash));
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(0u, ProgramCopy::WaitExit(p));
}

TEST_F(Startup, ClosingTheProgramWhileAModuleRunsEndsTheProcess)
{
    ProgramCopy program;
    const std::string bin = GetProgramFolder();
    for (const char* f : {"Hidebook.dll"})
        ASSERT_TRUE(CopyFileA((bin + f).c_str(), (program.Folder() + "\\" + f).c_str(), FALSE)) << f;
    HANDLE p = program.Start();
    ASSERT_NE(nullptr, p);
    HWND main = program.WaitForMainWindow();
    ASSERT_NE(nullptr, main);
    ASSERT_TRUE(program.WaitGreetingGone(main));
    ASSERT_TRUE(optest::ChooseMenu(main, {1, 4}));  // System > Material Database
    HWND materials = nullptr, answered = nullptr;
    for (int i = 0; i < 400 && !materials; ++i) {
        Sleep(50);
        // Any message box the module shows on its way (no tables yet) is answered, each once: a
        // second click where it stood would reach what lies under it.
        if (HWND box = FindWindowA("#32770", nullptr)) {
            DWORD pid = 0;
            GetWindowThreadProcessId(box, &pid);
            if (pid == GetProcessId(p) && box != answered && optest::ClickButton(box, IDOK))
                answered = box;
        }
        HWND w = FindWindowA("MaterialBase", nullptr);
        DWORD pid = 0;
        if (w)
            GetWindowThreadProcessId(w, &pid);
        if (w && pid == GetProcessId(p) && IsWindowVisible(w))
            materials = w;
    }
    ASSERT_NE(nullptr, materials) << "the material window did not open";
    ShotWhenShown(materials, "om_close_while_a_module_runs");
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(0u, ProgramCopy::WaitExit(p, 20000)) << "the process ends";
    EXPECT_NE(std::string::npos, program.DebugLog().find("Sarvel->Stop running version"));
}

TEST_F(Startup, SecondStartHandsOverTheLongNameAndForgedMessagesAreRefused)
{
    ProgramCopy program;
    HANDLE first = program.Start();
    ASSERT_NE(nullptr, first);
    HWND main = program.WaitForMainWindow();
    ASSERT_NE(nullptr, main);
    ASSERT_TRUE(program.WaitGreetingGone(main));

    // The order lies in a folder of the program copy's own, not in the temporary folder that
    // every test of the run writes to at once.
    const std::string dir = program.Folder() + "\\orders";
    ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    const std::string longName = dir + "\\A Long Order Name.ord";
    {
        // A real (empty) order: the program opens what it is handed.
        CLS_Order empty;
        *empty.files->fileName = CLS_FileName(longName.c_str());
        ASSERT_EQ(1, SaveOrder(empty, nullptr, 0));
    }
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(longName.c_str())) << "the order was not saved";
    // The short name as the file system gives it: a lookup that fails says why.
    char shortPath[MAX_PATH] = "";
    const DWORD shortLength = GetShortPathNameA(longName.c_str(), shortPath, sizeof shortPath);
    ASSERT_GT(shortLength, 0u) << "no short name for " << longName << ": error " << GetLastError();
    const std::string shortFile = std::string(shortPath).substr(std::string(shortPath).find_last_of('\\') + 1);
    ASSERT_NE("A Long Order Name.ord", shortFile);
    HANDLE second = program.Start("\"" + dir + "\\" + shortFile + "\" ignored.ord");
    EXPECT_EQ(0u, ProgramCopy::WaitExit(second));
    HANDLE bare = program.Start();
    EXPECT_EQ(0u, ProgramCopy::WaitExit(bare));
    for (int i = 0; i < 40 && program.DebugLog().find("accepted") == std::string::npos; ++i)
        Sleep(50);

    // Forged hand-overs from a process that is not the program.
    HWND own = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    auto send = [&](ULONG_PTR type, const std::string& bytes, HWND sender) {
        COPYDATASTRUCT data{type, DWORD(bytes.size()), const_cast<char*>(bytes.data())};
        return SendMessageA(main, WM_COPYDATA, reinterpret_cast<WPARAM>(sender), reinterpret_cast<LPARAM>(&data));
    };
    const std::string good = longName + '\0';
    struct Case {
        const char* what;
        ULONG_PTR type;
        std::string bytes;
    } cases[] = {
        {"other data type", 1, good},
        {"no NUL", 0, longName},
        {"inner NUL", 0, longName + '\0' + "x" + '\0'},
        {"5000 bytes", 0, std::string(4999, 'a') + '\0'},
        {"a folder", 0, dir + '\0'},
        {"a device", 0, std::string("\\\\.\\COM1") + '\0'},
        {"a missing file", 0, dir + "\\missing.ord" + '\0'},
        {"a sender of another program", 0, good},
    };
    for (const Case& c : cases)
        EXPECT_EQ(0, send(c.type, c.bytes, own)) << c.what;
    DestroyWindow(own);
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(0u, ProgramCopy::WaitExit(first));

    const std::string log = program.DebugLog();
    char longFound[260] = "";
    GetLongFileName((dir + "\\" + shortFile).c_str(), longFound, sizeof longFound);
    EXPECT_EQ(longName, longFound);
    EXPECT_EQ(1, CountOf(log, "accepted: " + longName)) << log;
    EXPECT_EQ(1, CountOf(log, "accepted")) << "the bare start hands nothing over, the forged ones are refused";
    EXPECT_EQ(int(sizeof cases / sizeof cases[0]), CountOf(log, "copy data refused")) << log;
}

// The order named on the command line is open, and its name in the header pane, while the
// greeting after the log-in still stands: the operator does not look at empty panes meanwhile.
TEST_F(Startup, TheCommandLinesOrderIsInTheHeaderWhileTheGreetingStands)
{
    ProgramCopy program;
    const std::string dir = svtest::TempDir();
    const std::string file = dir + "\\Greeted.ord";
    {
        CLS_Order order;
        *order.files->fileName = CLS_FileName(file.c_str());
        ASSERT_EQ(1, SaveOrder(order, nullptr, 0));
    }
    HANDLE p = program.Start("\"" + file + "\"");
    ASSERT_NE(nullptr, p);
    HWND main = program.WaitForMainWindow();
    ASSERT_NE(nullptr, main);
    HWND greeting = nullptr;
    for (int i = 0; i < 1000 && !greeting; ++i) {
        HWND g = FindWindowA("#32770", "Sarvel");
        if (g && GetWindow(g, GW_OWNER) == main && IsWindowVisible(g))
            greeting = g;
        else
            Sleep(10);
    }
    ASSERT_NE(nullptr, greeting) << "no greeting";
    HWND header = FindWindowExA(main, nullptr, "DESCRIPTION", nullptr);
    ASSERT_NE(nullptr, header);
    HWND name = FindWindowExA(header, nullptr, "EDIT", nullptr);
    ASSERT_NE(nullptr, name);
    char text[260] = "";
    SendMessageA(name, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    const bool greetingStands = IsWindow(greeting) && IsWindowVisible(greeting);
    svtest::SaveScreenshot("om_greeting_over_the_order");
    CharUpperA(text);
    EXPECT_NE(nullptr, strstr(text, "GREETED")) << "header while the greeting stands: '" << text << "'";
    EXPECT_TRUE(greetingStands) << "the greeting went before the header was read";
    ASSERT_TRUE(program.WaitGreetingGone(main));
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(0u, ProgramCopy::WaitExit(p));
}

TEST(CopyData, OnlyAnExistingPlainFileFromThisProgramIsTaken)
{
    HWND target = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    HWND sender = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    const std::string dir = svtest::TempDir();
    const std::string file = dir + "\\order.ord";
    ASSERT_TRUE(omtest::WriteFile(file, "x"));
    struct Case {
        const char* what;
        std::string bytes;
        LRESULT result;
    } cases[] = {
        {"a file", file + '\0', 1},
        {"a folder", dir + '\0', 0},
        {"a device", std::string("\\\\.\\COM1") + '\0', 0},
        {"NUL", std::string("NUL") + '\0', 0},
        {"a missing file", dir + "\\missing.ord" + '\0', 0},
        {"an empty name", std::string(1, '\0'), 0},
    };
    for (const Case& c : cases) {
        App().fileToOpen[0] = '\0';
        COPYDATASTRUCT data{0, DWORD(c.bytes.size()), const_cast<char*>(c.bytes.data())};
        EXPECT_EQ(c.result, MainWnd_OnCopyData(target, sender, &data)) << c.what;
        EXPECT_EQ(c.result ? file : std::string(), App().fileToOpen) << c.what;
    }
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, target, WM_COMMAND, WM_COMMAND, PM_REMOVE)) << "the open command follows";
    EXPECT_EQ(WPARAM(kCmdOpenOrder), msg.wParam);
    EnableWindow(target, FALSE);
    COPYDATASTRUCT data{0, DWORD(file.size() + 1), const_cast<char*>(file.c_str())};
    EXPECT_EQ(0, MainWnd_OnCopyData(target, sender, &data)) << "nothing while a dialog holds the window";
    EXPECT_EQ(0, MainWnd_OnCopyData(target, nullptr, &data));
    DestroyWindow(target);
    DestroyWindow(sender);
}

}  // namespace
