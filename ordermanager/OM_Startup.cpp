// Start-up, single instance and shutdown of the order manager.
#include "ordermanager/OM_App.h"
#include "ordermanager/OM_CommandLine.h"
#include "ordermanager/OM_Login.h"
#include "ordermanager/OM_Resource.h"
#include "common/CLS_Language.h"
#include "common/ScopedWin.h"
#include "common/OwnedDialog.h"
#include "common/WinProc.h"
#include "runtime/Log.h"
#include "runtime/LogSettings.h"
#include "runtime/YRDLLMain.h"
#include <commctrl.h>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

namespace {

// A string of the program's own resources (before the language is loaded), whole.
std::string OwnString(HINSTANCE instance, UINT id)
{
    std::string text;
    LoadWholeString(instance, id, text);
    return text;
}

void ProblemBox(HINSTANCE instance, UINT id)
{
    MessageBoxA(nullptr, OwnString(instance, id).c_str(), "Sarvel\\Manager", MB_SYSTEMMODAL | MB_ICONEXCLAMATION);
}

// The splash screen: on top, centred; OK or Cancel closes it.
class SplashScreen : public sv::DialogObject {
protected:
    BOOL OnInit() override
    {
        const HWND dialog = m_hDlg;
        SetWindowLongPtrA(dialog, GWL_EXSTYLE, GetWindowLongPtrA(dialog, GWL_EXSTYLE) | WS_EX_TOPMOST);
        SetWindowPos(dialog, HWND_TOPMOST, (GetSystemMetrics(SM_CXSCREEN) - 567) / 2,
                     (GetSystemMetrics(SM_CYSCREEN) - 339) / 2, 567, 339, SWP_NOREDRAW);
        return TRUE;
    }

    INT_PTR OnCommand(int id, int, HWND) override
    {
        if (id == IDOK || id == IDCANCEL) {
            DestroyWindow(m_hDlg);
            return TRUE;
        }
        return FALSE;
    }
};

// The splash screen's object is made with its window and goes with it: the program closes it when
// the main window shows, or the operator does.
INT_PTR CALLBACK SplashDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return OwnedDialog<SplashScreen>::Proc(dialog, msg, wParam, lParam);
}

// "HalloDialog": the greeting, closed by itself after two seconds.
class HalloDialog : public sv::DialogObject {
public:
    explicit HalloDialog(const char* text) : m_text(text) {}

protected:
    BOOL OnInit() override
    {
        const HWND dialog = m_hDlg;
        RECT r;
        GetWindowRect(dialog, &r);
        SetWindowPos(dialog, nullptr, (GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left)) / 2,
                     (GetSystemMetrics(SM_CYSCREEN) - (r.bottom - r.top)) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        SetDlgItemTextA(dialog, IDC_HALLO_TEXT, m_text);
        SetTimer(dialog, 9999, 2000, nullptr);
        return TRUE;
    }

    bool OnTimer(UINT_PTR id) override
    {
        if (id == 9999) {
            KillTimer(m_hDlg, 9999);
            SendMessageA(m_hDlg, WM_COMMAND, IDOK, 0);
        }
        return true;
    }

    INT_PTR OnCommand(int id, int, HWND) override
    {
        if (id == IDOK || id == IDCANCEL) {
            KillTimer(m_hDlg, 9999);
            EndDialog(m_hDlg, id);
            return TRUE;
        }
        return FALSE;
    }

private:
    const char* m_text;
};

void ShowGreeting(HINSTANCE instance, HWND owner, const char* name)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    const uint16_t id = now.wHour > 16 ? IDS_GOOD_EVENING : now.wHour > 11 ? IDS_GOOD_AFTERNOON : IDS_GOOD_MORNING;
    const std::string text = LangText(id) + "  " + (name ? name : "") + ".";
    HalloDialog dialog(text.c_str());
    DialogBoxParamA(instance, "HalloDialog", owner, sv::DialogObject::Proc, reinterpret_cast<LPARAM>(&dialog));
}

const char* RightsName()
{
    OM_App& app = App();
    return HasSupervisorRights(app.pswFile.get(), *app.current) ? "SuperUser" : "Operator";
}

const char* OperatorName()
{
    const OM_Operator* op = App().current.get();
    return op && op->name.c_str() ? op->name.c_str() : "";
}

struct FindMarked {
    HWND found = nullptr;
};

BOOL CALLBACK FindMarkedWindow(HWND window, LPARAM lParam)
{
    auto* f = reinterpret_cast<FindMarked*>(lParam);
    char cls[64] = "";
    GetClassNameA(window, cls, sizeof cls);
    if (GetWindowLongPtrA(window, GWLP_USERDATA) == kInstanceMarker && strcmp(cls, kMainClassName) == 0) {
        f->found = window;
        return FALSE;
    }
    return TRUE;
}

// Sends the long name of a file argument to window, with sender as the sending window.
void SendFileName(HWND window, HWND sender, const char* argument)
{
    if (!argument || !FileExists(argument))
        return;
    char longName[260] = "";
    GetLongFileName(argument, longName, sizeof longName);
    if (!longName[0] || !FileExists(longName))
        return;
    COPYDATASTRUCT data{0, DWORD(strlen(longName) + 1), longName};
    SendMessageA(window, WM_COPYDATA, reinterpret_cast<WPARAM>(sender), reinterpret_cast<LPARAM>(&data));
}

void HandOver(HINSTANCE instance, const CLS_CommandLine& args)
{
    FindMarked f;
    EnumWindows(FindMarkedWindow, reinterpret_cast<LPARAM>(&f));
    if (!f.found) {
        ProblemBox(instance, IDS_NO_OTHER_WINDOW);
        return;
    }
    SetForegroundWindow(f.found);
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (GetWindowPlacement(f.found, &placement) && placement.showCmd == SW_SHOWMINIMIZED)
        ShowWindow(f.found, SW_RESTORE);
    // The receiver checks that the sender runs this same program: a window of our own says so.
    HWND sender = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
    SendFileName(f.found, sender, args.Get(0));
    if (sender)
        DestroyWindow(sender);
}

void OpenLog()
{
    const std::string path = ProgramFolder() + "SV_Man.Log";
    log_InitOptionsLog(om::kRoot, om::kProduct, "", 1);
    log_SetFlagLog(-1, path.c_str());
    log_InitConfigured("SarvMan", path.c_str());
}

// Whether a session was opened: the access history closes only a session it opened.
bool g_sessionOpened = false;

// The log-in of the session; false when the operator did not log in (the window closes).
bool LoginAtStart(HWND window)
{
    OM_App& app = App();
    bool in = true;
    if (app.system->start) {
        const INT_PTR result = ShowLoginDialog(window);
        if (result == -1 || result == 0) {
            PostMessageA(window, WM_CLOSE, 0, 0);
            in = false;
        }
        lstrcpynA(app.system->operatorName, OperatorName(), sizeof app.system->operatorName);
    } else {
        app.current->name = CLS_String(app.system->operatorName);
    }
    if (in) {
        char account[256] = "";
        DWORD size = sizeof account;
        if (!GetUserNameA(account, &size))
            account[0] = '\0';
        HistoryPrintf(app.history.get(), "Open session->Operator: %s is %s\r\n", OperatorName(), RightsName());
        g_sessionOpened = true;
        log_debug("Sarvel->session of %s (Windows account %s)", OperatorName(), account);
    } else {
        // Nobody logged in: there is no session to open, nor to close, in the access history.
        log_debug("Sarvel->no session: the log-in was refused or cancelled");
    }
    const UINT state = HasSupervisorRights(app.pswFile.get(), *app.current) ? MF_ENABLED : MF_GRAYED;
    EnableMenuItem(app.menu, 40037, MF_BYCOMMAND | state);
    EnableMenuItem(app.menu, 40038, MF_BYCOMMAND | state);
    UpdateCommandStates();
    return in;
}

// The greeting, and the installation account's own step: after the command line's order has
// opened, so that the panes show it while the greeting stands.
void GreetAtStart(HWND window)
{
    OM_App& app = App();
    ShowGreeting(app.instance, window, OperatorName());
    if (app.current->password.length() && app.pswFile->Holds(psw::kInstall, app.current->password, app.current->initials)) {
        ShowSecurityDialog(window, 0);
        CLS_ListNames passwords(0), initials(0), names(0);
        app.pswFile->ReadSuperUsers(passwords, initials, names);
        if (passwords.GetCount() > 0) {
            app.current->password = *passwords.Get(0);
            app.current->initials = *initials.Get(0);
            app.current->name = *names.Get(0);
            HistoryPrintf(app.history.get(), "ReOpen session->Operator: %s is %s\r\n", OperatorName(), RightsName());
        }
        ShowSecurityDialog(window, 1);
    }
}

void ReleaseAll()
{
    OM_App& app = App();
    app.history.reset();
    app.system.reset();
    app.dirs.reset();
    app.placement.reset();
    app.pswFile.reset();
    if (app.current) {
        SecureZeroMemory(&app.current->password[0], app.current->password.length());
        app.current.reset();
    }
    ReleaseOrders();
    app.programPath.reset();
    if (app.smallFont)
        DeleteObject(app.smallFont);
    if (app.largeFont)
        DeleteObject(app.largeFont);
    app.smallFont = app.largeFont = nullptr;
    app.recentFiles.reset();
    if (app.menu && IsMenu(app.menu))
        DestroyMenu(app.menu);
    app.menu = nullptr;
}

// The splash screen, shown; null when it cannot be made.
HWND ShowSplash(HINSTANCE instance)
{
    HWND splash = LangCreateDialogParam("SPLASH_SCREENZ", GetDesktopWindow(), SplashDlgProc, 0);
    if (!splash)
        splash = CreateDialogParamA(instance, "SPLASH_SCREENZ", GetDesktopWindow(), SplashDlgProc, 0);
    if (splash)
        ShowWindow(splash, SW_SHOW), UpdateWindow(splash);
    return splash;
}

// The program's path and the options: the system's with its columns, the folders, the window
// placement.
void LoadOptions(OM_App& app)
{
    app.programPath.reset(new CLS_FileName());
    char self[800] = "";
    if (GetModuleFileNameA(nullptr, self, sizeof self))
        *app.programPath = CLS_FileName(self);
    app.system.reset(new CLOPTION_SYSTEM());
    app.system->Load();
    app.system->LoadColumnWidths();
    app.system->LoadColumnNames();
    app.dirs.reset(new CLOPTION_DIR());
    app.dirs->Load();
    app.placement.reset(new OPT_WindowPos(om::kRoot, om::kProduct));
}

// The main window with its menu, shown where it was last, once the splash screen has been up
// for its three seconds (and then gone).
void OpenMainWindow(OM_App& app, HWND splash, DWORD splashTick)
{
    const HINSTANCE instance = app.instance;
    app.mainWindow = CreateWindowExA(WS_EX_ACCEPTFILES, kMainClassName, "",
                                     WS_OVERLAPPEDWINDOW | WS_MAXIMIZE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                                     CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                     instance, nullptr);
    if (!app.mainWindow)
        throw std::runtime_error("main window");
    SetWindowLongPtrA(app.mainWindow, GWLP_USERDATA, kInstanceMarker);
    ReloadMainMenu();
    if (splash) {
        while (GetTickCount() > splashTick && GetTickCount() - splashTick < 3000)
            Sleep(20);
        DestroyWindow(splash);
        SetFocus(app.mainWindow);
    }
    if (!app.placement->Restore("Window position", app.mainWindow))
        ShowWindow(app.mainWindow, SW_SHOWMAXIMIZED);
    if (IsIconic(app.mainWindow))
        ShowWindow(app.mainWindow, SW_SHOWNORMAL);
    UpdateWindow(app.mainWindow);
}

// The order file the command line names, opened when the operator is logged in and it exists.
void OpenCommandLineFile(OM_App& app, const CLS_CommandLine& args, bool loggedIn)
{
    if (const char* first = args.Get(0)) {
        if (loggedIn && FileExists(first)) {
            GetLongFileName(first, app.commandLineFile, sizeof app.commandLineFile);
            SendFileName(app.mainWindow, app.mainWindow, app.commandLineFile);
            // The order opens now (the hand-over posts its open): the header and the panes show
            // it before the greeting's dialog holds the window.
            MSG open;
            while (PeekMessageA(&open, app.mainWindow, WM_COMMAND, WM_COMMAND, PM_REMOVE))
                DispatchMessageA(&open);
        }
    }
}

// The program's message loop: the quit's code, or 0 when the main window is gone.
int RunMessageLoop(OM_App& app)
{
    MSG msg{};
    int result;
    // A module's own message loop may have taken the quit that the end of the main window
    // posted (the window closed while the module ran): without the window the run is over. The
    // window is asked about before each wait, whichever way the last message went (an
    // accelerator's command runs inside TranslateAccelerator), so that the loop never waits
    // for a message that no window is left to cause.
    while (!app.mainWindow || IsWindow(app.mainWindow)) {
        result = GetMessageA(&msg, nullptr, 0, 0);
        if (result == 0 || result == -1)
            return int(msg.wParam);
        if (app.mainWindow && app.accelerators && TranslateAcceleratorA(app.mainWindow, app.accelerators, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}

int StartAndRun(HINSTANCE instance, const CLS_CommandLine& args)
{
    OM_App& app = App();
    // 2-5: one instance; the mutexes stay until the process ends.
    HANDLE run = CreateMutexA(nullptr, TRUE, "Sv_run");
    if (!run)
        return 0;
    const bool second = WaitForSingleObject(run, 0) == WAIT_TIMEOUT;
    HANDLE wnd = CreateMutexA(nullptr, FALSE, "Sv_wnd");
    if (!wnd)
        return 0;
    if (second) {
        HandOver(instance, args);
        return 0;
    }
    if (WaitForSingleObject(wnd, 0) == WAIT_TIMEOUT) {
        ProblemBox(instance, IDS_MULTIPLE_INSTANCES);
        return 0;
    }
    // 6-10
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&icc);
    app.instance = instance;
    HWND splash = ShowSplash(instance);
    const DWORD splashTick = GetTickCount();
    RegisterMainWindowClass(instance);
    RegisterPaneClasses(instance);
    // 11-14: logs
    OpenLog();
    const std::string folder = ProgramFolder();
    app.history.reset(new (std::nothrow) CLS_AccessHistory((folder + "SV_HistAccess.Log").c_str(), 100));
    if (!app.history) {
        log_debug("Sarvel->Memory Error in fc History");
        return -5;
    }
    log_debug("Sarvel->Start After Detect another running version");
    // 15-18: options
    LoadOptions(app);
    // 19: operators
    app.pswFile.reset(new CLS_PswFile(CLS_String((folder + "Sarvel.PSW").c_str())));
    if (!app.pswFile->CheckSignature()) {
        log_debug("Sarvel->Crash After Security");
        app.pswFile.reset();
        app.history.reset();
        app.system.reset();
        app.dirs.reset();
        app.placement.reset();
        app.programPath.reset();
        if (splash)
            DestroyWindow(splash);
        return -6;
    }
    // 20-24
    app.current.reset(new OM_Operator());
    CreateOrders();
    g_Language.Init("SVM", app.system->language, 1033);
    YRDLLSetLanguage(g_Language.GetLanguage());
    app.menu = LangLoadMenu("MENU_ORDMAN");
    app.accelerators = LoadAcceleratorsA(instance, MAKEINTRESOURCEA(IDA_ORDMAN));
    // 25-28: main window
    OpenMainWindow(app, splash, splashTick);
    // 29-32
    const bool loggedIn = LoginAtStart(app.mainWindow);
    app.recentFiles.reset(new OPT_RegLastFiles(GetSubMenu(app.menu, 0), app.mainWindow, om::kRoot, om::kProduct, 18954, 8));
    OpenCommandLineFile(app, args, loggedIn);
    GreetAtStart(app.mainWindow);
    PostMessageA(app.mainWindow, WM_COMMAND, 40032, 0);
    // 33
    return RunMessageLoop(app);
}

}  // namespace

void ShowOperatorGreeting(HWND owner)
{
    ShowGreeting(App().instance ? App().instance : GetModuleHandleA(nullptr), owner, OperatorName());
}

const char* CurrentOperatorName()
{
    return OperatorName();
}

const char* CurrentRightsName()
{
    return App().current ? RightsName() : "Operator";
}

int RunOrderManager(HINSTANCE instance, const char* commandLine)
{
    CLS_CommandLine args(commandLine);
    int code = 0;
    bool ran = false;
    bool thrown = false;
    try {
        code = StartAndRun(instance, args);
        ran = App().current != nullptr;
    } catch (...) {
        log_debug("Sarvel->Stop running version(undefined throws)");
        code = 0;
        ran = thrown = true;
    }
    if (!ran)
        return code;
    try {
        if (!thrown && g_sessionOpened)
            HistoryPrintf(App().history.get(), "Close session->Operator: %s \r\n", OperatorName());
        ReleaseAll();
    } catch (...) {
        sv::ReportCurrentException("shutdown");
    }
    log_debug("Sarvel->Stop running version");
    log_close();
    return code;
}
