// The "Progress" dialog's result for each use and worker result, and the toolbar's import
// drop-down chosen from with the keyboard.
#include "ordermanager/tests/MainWindowState.h"
#include "ordermanager/tests/OmTestSupport.h"
#include "common/tests/support/SvTestSupport.h"
#include "common/CLS_Language.h"
#include "ordermanager/OM_App.h"
#include "ordermanager/OM_Progress.h"
#include <gtest/gtest.h>
#include <commctrl.h>
#include <memory>
#include <string>
#include <vector>

namespace {

int g_result = 0;
int g_runs = 0;
std::string g_caption;

int Worker(HWND dialog, void*)
{
    ++g_runs;
    g_caption = svtest::WindowText(dialog);
    // Static, so only the first run in the process draws progress and takes the picture. Position
    // 1 in a range of 0 to 4 matches the "25 %" text.
    static bool shot = false;
    if (!shot) {
        shot = true;
        SendDlgItemMessageA(dialog, 1003, PBM_SETRANGE32, 0, 4);
        SendDlgItemMessageA(dialog, 1003, PBM_SETPOS, 1, 0);
        SetDlgItemTextA(dialog, 1004, "25 %");
        svtest::PumpMessages(30);
        svtest::SaveScreenshot("om_progress_dialog");
    }
    return g_result;
}

TEST(Progress, EachUseMapsTheWorkersResult)
{
    // A worker's number is not simply passed through: 0 gives 2 for OpenOrder, 0 for SaveOrder and
    // 1 for PiecesFromCut. The 300 row shows that HpglImport can return values beyond 0 to 2.
    struct Case {
        ProgressUse use;
        int worker;
        INT_PTR expected;
        const char* message;  // the box the dialog shows first, or null
        const char* caption;
    } cases[] = {
        {ProgressUse::OpenOrder, 1, 1, nullptr, "Reading order"},
        {ProgressUse::OpenOrder, 0, 2, "Error reading order", "Reading order"},
        {ProgressUse::OpenOrder, 2, 2, "Error reading order", "Reading order"},
        {ProgressUse::SaveOrder, 1, 1, nullptr, "Saving order"},
        {ProgressUse::SaveOrder, 0, 0, "Error writing to order", "Saving order"},
        {ProgressUse::SaveOrder, 2, 2, nullptr, "Saving order"},
        {ProgressUse::ExportToCut, 1, 1, nullptr, "Exporting Plt/Cut"},
        {ProgressUse::ExportToCut, 2, 2, nullptr, "Exporting Plt/Cut"},
        {ProgressUse::ExportToCut, 0, 0, "Cannot open file for writing and save it !", "Exporting Plt/Cut"},
        {ProgressUse::PiecesFromCut, 0, 1, nullptr, "Importing Plt/Cut -> preparing pieces"},
        {ProgressUse::PiecesFromCut, 2, 2, nullptr, "Importing Plt/Cut -> preparing pieces"},
        {ProgressUse::PltCutImport, 0, 0, nullptr, "Importing HPGL"},
        {ProgressUse::HpglImport, 300, 300, nullptr, "Importing HPGL"},
    };
    for (const Case& c : cases) {
        g_result = c.worker;
        g_runs = 0;
        std::string shown;
        // The error boxes come under the program's title.
        std::unique_ptr<svtest::DialogAnswerer> box;
        // The answerer must exist before RunProgress, which cannot return while its error box is
        // open. It is declared after the string its lambda writes to, so it is destroyed first.
        if (c.message)
            box.reset(new svtest::DialogAnswerer("Sarvel", [&](HWND b) {
                // 0xFFFF is the control id of the text in a standard message box.
                shown = svtest::WindowText(GetDlgItem(b, 0xFFFF));
                svtest::ClickDialogButton(b, IDOK);
            }));
        EXPECT_EQ(c.expected, RunProgress(nullptr, c.use, Worker, nullptr)) << c.caption << " " << c.worker;
        EXPECT_EQ(1, g_runs) << "the worker runs once";
        EXPECT_EQ(c.caption, g_caption);
        // With no expected message there is no answerer, so the string stays empty and matches "".
        EXPECT_EQ(c.message ? c.message : "", shown) << c.caption << " " << c.worker;
    }
}

// The worker's own pending messages include a Cancel: its result still ends the dialog.
int CancellingWorker(HWND dialog, void*)
{
    // Sent rather than posted, so the dialog has handled the Cancel before the worker returns 1.
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    return 1;
}

TEST(Progress, CancelDuringTheWorkerDoesNotStopIt)
{
    EXPECT_EQ(1, RunProgress(nullptr, ProgressUse::SaveOrder, CancellingWorker, nullptr));
}

class ImportDropDown : public ::testing::Test {
protected:
    void SetUp() override
    {
        OM_App& app = App();
        app.instance = GetModuleHandleA(nullptr);
        app.current.reset(new OM_Operator());
        CreateOrders();
        // SetUp runs for each test, but a window class can be registered only once per process.
        static bool registered = false;
        if (!registered) {
            RegisterMainWindowClass(app.instance);
            RegisterPaneClasses(app.instance);
            registered = true;
        }
        window = CreateWindowExA(0, kMainClassName, "", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, nullptr, nullptr,
                                 app.instance, nullptr);
        ASSERT_NE(nullptr, window);
        ShowWindow(window, SW_SHOWNORMAL);
        svtest::PumpMessages(50);
    }
    void TearDown() override { omtest::ReleaseMainWindow(window); }
    // Built before SetUp and destroyed after TearDown, so it covers the window's whole life.
    omtest::RegistrySandbox sandbox;
    HWND window = nullptr;
};

HWND g_menuOwner = nullptr;

// Down twice and Enter in the open pop-up menu: the second item.
void CALLBACK ChooseSecond(HWND, UINT, UINT_PTR id, DWORD)
{
    // A timer repeats until killed; this makes it fire once.
    KillTimer(nullptr, id);
    HWND menu = FindWindowA("#32768", nullptr);
    svtest::SaveScreenshot("om_import_dropdown");
    // The first Down selects the first item, the second Down the next. Posting lets the menu's own
    // message loop take the keys after this callback returns.
    for (UINT vk : {UINT(VK_DOWN), UINT(VK_DOWN), UINT(VK_RETURN)}) {
        PostMessageA(menu ? menu : g_menuOwner, WM_KEYDOWN, vk, 0);
        PostMessageA(menu ? menu : g_menuOwner, WM_KEYUP, vk, 0xC0000000);
    }
}

TEST_F(ImportDropDown, TheChosenImportIsPosted)
{
    HWND bar = Frame().toolbar;
    NMTOOLBARA note{};
    note.hdr.hwndFrom = bar;
    note.hdr.idFrom = UINT_PTR(kToolbarId);
    note.hdr.code = UINT(TBN_DROPDOWN);
    note.iItem = 40031;
    g_menuOwner = window;
    // Started before the send below, which does not return until the menu closes; the menu's loop
    // dispatches the timer.
    SetTimer(nullptr, 0, 300, ChooseSecond);
    SendMessageA(window, WM_NOTIFY, WPARAM(kToolbarId), reinterpret_cast<LPARAM>(&note));
    MSG msg{};
    bool posted = false;
    for (int i = 0; i < 50 && !posted; ++i) {
        // Takes the command off the queue without dispatching it, so the import itself never
        // starts. The wait is about 50 times 10 ms at most.
        while (PeekMessageA(&msg, window, WM_COMMAND, WM_COMMAND, PM_REMOVE))
            if (LOWORD(msg.wParam) == 40028)
                posted = true;
        Sleep(10);
    }
    EXPECT_TRUE(posted) << "Import DXF, the second item of \"SUB_IMPORT\"";
}

}  // namespace
