// Log settings in the registry (Wine's) and the log page in a real property sheet, driven
// through its controls.
#include "runtime/LogSettings.h"
#include "runtime/YRDLLMain.h"
#include "runtime/YRDLLResource.h"
#include "common/tests/support/SvTestSupport.h"
#include "common/tests/support/OperatorInput.h"
#include <gtest/gtest.h>
#include <commctrl.h>
#include <dlgs.h>
#include <functional>
#include <string>

namespace {

const char kRoot[] = "OmbrelLogTest";
const char kApplication[] = "Sarvel\\Log";
const char kKey[] = "Software\\OmbrelLogTest\\Sarvel\\Log";

class LogSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegDeleteTreeA(HKEY_CURRENT_USER, kKey);
        ASSERT_EQ(1, log_InitOptionsLog(kRoot, kApplication, "", 1));
        log_SetFlagLog(0, "");
    }
    void TearDown() override
    {
        RegDeleteTreeA(HKEY_CURRENT_USER, kKey);
        YRDLLSetLanguage(0x409);
    }

    static bool Stored(DWORD* flag, std::string* path)
    {
        DWORD size = sizeof *flag;
        if (RegGetValueA(HKEY_CURRENT_USER, kKey, "Syslog", RRF_RT_REG_DWORD, nullptr, flag, &size) != ERROR_SUCCESS)
            return false;
        char text[4000] = "";
        size = sizeof text;
        if (RegGetValueA(HKEY_CURRENT_USER, kKey, "SyslogPath", RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS)
            return false;
        *path = text;
        return true;
    }

    // Shows the log page in a sheet and runs act on the page once it is up; the sheet's result.
    static INT_PTR RunSheet(const std::function<void(HWND sheet, HWND page)>& act)
    {
        PROPSHEETPAGEA page = *log_GetLogSheet();
        PROPSHEETHEADERA header = {};
        header.dwSize = sizeof header;
        header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
        header.pszCaption = "Log options";
        header.nPages = 1;
        header.ppsp = &page;
        svtest::DialogAnswerer answer("Log options", [&](HWND sheet) {
            act(sheet, PropSheet_GetCurrentPageHwnd(sheet));
        });
        INT_PTR result = PropertySheetA(&header);
        EXPECT_TRUE(answer.Answered());
        EXPECT_FALSE(answer.Failed());
        return result;
    }
};

TEST_F(LogSettings, NothingWorksBeforeTheKeyIsNamed)
{
    EXPECT_EQ(0, log_InitOptionsLog(nullptr, nullptr, nullptr, 1));
    EXPECT_EQ(-1, log_LoadFlagLog());
    EXPECT_EQ(nullptr, log_LoadPathLog());
    EXPECT_EQ(-1, log_WriteLog());
    EXPECT_EQ(nullptr, log_GetLogSheet());
    // Names given once are kept by a later call that gives none of them.
    EXPECT_EQ(1, log_InitOptionsLog(nullptr, nullptr, "", 1));
    log_SetFlagLog(2, "c:\\kept.log");
    EXPECT_EQ(1, log_WriteLog());
    DWORD flag = 0;
    std::string path;
    ASSERT_TRUE(Stored(&flag, &path));
    EXPECT_EQ(2u, flag);
}

TEST_F(LogSettings, FlagAndPathThroughTheRegistry)
{
    // No values yet: the flag and path held are the defaults.
    log_SetFlagLog(-1, "c:\\default.log");
    log_SetFlagLog(2, nullptr);
    EXPECT_EQ(2, log_LoadFlagLog());
    EXPECT_STREQ("c:\\default.log", log_LoadPathLog());

    EXPECT_EQ(1, log_WriteLog());
    DWORD flag = 0;
    std::string path;
    ASSERT_TRUE(Stored(&flag, &path));
    EXPECT_EQ(2u, flag);
    EXPECT_EQ("c:\\default.log", path);

    // The flag read is handed back, not kept; the path read is kept.
    RegSetKeyValueA(HKEY_CURRENT_USER, kKey, "SyslogPath", REG_SZ, "d:\\stored.log", 14);
    log_SetFlagLog(3, "c:\\other.log");
    EXPECT_EQ(2, log_LoadFlagLog());
    EXPECT_STREQ("d:\\stored.log", log_LoadPathLog());
    log_WriteLog();
    ASSERT_TRUE(Stored(&flag, &path));
    EXPECT_EQ(3u, flag);

    // A value of the wrong type gives the flag held.
    RegSetKeyValueA(HKEY_CURRENT_USER, kKey, "Syslog", REG_SZ, "1", 2);
    EXPECT_EQ(3, log_LoadFlagLog());
}

TEST_F(LogSettings, PathIsCutTo2499Characters)
{
    std::string longPath = "c:\\" + std::string(3000, 'p');
    log_SetFlagLog(-1, longPath.c_str());
    EXPECT_EQ(longPath.substr(0, 2499), log_LoadPathLog());
}

TEST_F(LogSettings, PageRecordForTheSheet)
{
    PROPSHEETPAGEA* page = log_GetLogSheet();
    ASSERT_NE(nullptr, page);
    EXPECT_EQ(sizeof(PROPSHEETPAGEA), page->dwSize);
    EXPECT_EQ(DWORD(PSP_USEICONID | PSP_USETITLE), page->dwFlags);
    EXPECT_EQ(GetModuleHandleA("YRDLL.dll"), page->hInstance);
    EXPECT_STREQ("_YRLOG", page->pszTemplate);
    EXPECT_STREQ("Logging", page->pszTitle);
    YRDLLSetLanguage(0x407);
    page = log_GetLogSheet();
    EXPECT_NE(GetModuleHandleA("YRDLL.dll"), page->hInstance) << "from the language library";
    EXPECT_STREQ("Protokoll", page->pszTitle);
}

TEST_F(LogSettings, PageOpensWithTheFlagHeld)
{
    struct Case {
        int32_t flag;
        int checked;
        bool pathEnabled;
    } cases[] = {
        {0, IDC_LOG_DISABLED, false},
        {1, IDC_LOG_SYSTEM, false},
        {2, IDC_LOG_FILE, true},
        {3, IDC_LOG_STDERR, false},
        {7, IDC_LOG_DISABLED, false},
    };
    for (const Case& c : cases) {
        log_SetFlagLog(c.flag, "c:\\logs\\station.log");
        RunSheet([&](HWND sheet, HWND page) {
            EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(page, c.checked)) << c.flag;
            EXPECT_EQ(c.pathEnabled, IsWindowEnabled(GetDlgItem(page, IDC_LOG_PATH)) != FALSE) << c.flag;
            EXPECT_EQ(c.pathEnabled, IsWindowEnabled(GetDlgItem(page, IDC_LOG_BROWSE)) != FALSE) << c.flag;
            EXPECT_EQ("c:\\logs\\station.log", svtest::WindowText(GetDlgItem(page, IDC_LOG_PATH)));
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, IDC_LOG_SYSTEM)));
            EXPECT_FALSE(optest::OnDisplay(GetDlgItem(page, IDC_LOG_STDERR), false));
            PropSheet_PressButton(sheet, PSBTN_CANCEL);
        });
    }
    DWORD flag;
    std::string path;
    EXPECT_FALSE(Stored(&flag, &path)) << "cancel stores nothing";
}

TEST_F(LogSettings, ApplyStoresTheCheckedMethodAndTheWholePath)
{
    std::string dir = svtest::TempDir();
    std::string longPath = dir + "\\" + std::string(300, 'l') + ".log";
    RunSheet([&](HWND sheet, HWND page) {
        svtest::ClickDialogButton(page, IDC_LOG_FILE);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, IDC_LOG_PATH)));
        SetDlgItemTextA(page, IDC_LOG_PATH, longPath.c_str());
        svtest::SaveScreenshot("log_page_file");
        PropSheet_PressButton(sheet, PSBTN_OK);
    });
    DWORD flag = 0;
    std::string path;
    ASSERT_TRUE(Stored(&flag, &path));
    EXPECT_EQ(2u, flag);
    EXPECT_EQ(longPath, path) << "not cut at 254 characters";
}

TEST_F(LogSettings, PathTooLongForTheSettingIsRefused)
{
    bool stayedOpen = false;
    RunSheet([&](HWND sheet, HWND page) {
        svtest::ClickDialogButton(page, IDC_LOG_FILE);
        SetDlgItemTextA(page, IDC_LOG_PATH, ("c:\\" + std::string(2600, 'x')).c_str());
        PropSheet_PressButton(sheet, PSBTN_OK);
        svtest::PumpMessages(100);
        stayedOpen = IsWindowVisible(sheet) != FALSE;
        PropSheet_PressButton(sheet, PSBTN_CANCEL);
    });
    EXPECT_TRUE(stayedOpen);
    DWORD flag;
    std::string path;
    EXPECT_FALSE(Stored(&flag, &path)) << "not stored cut short";
}

TEST_F(LogSettings, DefaultShowsDisabledWithoutMarkingThePage)
{
    log_SetFlagLog(2, "c:\\logs\\station.log");
    RunSheet([&](HWND sheet, HWND page) {
        svtest::ClickDialogButton(page, IDC_LOG_DEFAULT);
        EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(page, IDC_LOG_DISABLED));
        EXPECT_EQ(BST_UNCHECKED, IsDlgButtonChecked(page, IDC_LOG_FILE));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, IDC_LOG_PATH)));
        PropSheet_PressButton(sheet, PSBTN_OK);
    });
    DWORD flag;
    std::string path;
    EXPECT_FALSE(Stored(&flag, &path)) << "an unchanged page stores nothing";

    // Once another control changed, Default's choice is what Apply stores.
    RunSheet([&](HWND sheet, HWND page) {
        SetDlgItemTextA(page, IDC_LOG_PATH, "c:\\logs\\new.log");
        svtest::ClickDialogButton(page, IDC_LOG_DEFAULT);
        PropSheet_PressButton(sheet, PSBTN_OK);
    });
    ASSERT_TRUE(Stored(&flag, &path));
    EXPECT_EQ(0u, flag);
    EXPECT_EQ("c:\\logs\\new.log", path);
}

TEST_F(LogSettings, BrowsedFileIsTakenInUpperCase)
{
    std::string dir = svtest::TempDir();
    log_SetFlagLog(2, (dir + "\\old.log").c_str());
    std::string chosen;
    RunSheet([&](HWND sheet, HWND page) {
        svtest::DialogAnswerer open("Open", [&](HWND dialog) {
            SetDlgItemTextA(dialog, cmb13, (dir + "\\Chosen.log").c_str());
            SetDlgItemTextA(dialog, edt1, (dir + "\\Chosen.log").c_str());
            svtest::ClickDialogButton(dialog, IDOK);
        });
        svtest::ClickDialogButton(page, IDC_LOG_BROWSE);
        EXPECT_TRUE(open.Answered());
        chosen = svtest::WindowText(GetDlgItem(page, IDC_LOG_PATH));
        PropSheet_PressButton(sheet, PSBTN_OK);
    });
    std::string expected = dir + "\\CHOSEN.LOG";
    CharUpperA(&expected[0]);
    EXPECT_EQ(expected, chosen);
    DWORD flag = 0;
    std::string path;
    ASSERT_TRUE(Stored(&flag, &path));
    EXPECT_EQ(expected, path);
}

TEST_F(LogSettings, PageFromTheLanguageLibrary)
{
    YRDLLSetLanguage(0x407);
    RunSheet([&](HWND sheet, HWND page) {
        EXPECT_EQ("Standard", svtest::WindowText(GetDlgItem(page, IDC_LOG_DEFAULT)));
        svtest::SaveScreenshot("log_page_german");
        PropSheet_PressButton(sheet, PSBTN_CANCEL);
    });
}

}  // namespace
