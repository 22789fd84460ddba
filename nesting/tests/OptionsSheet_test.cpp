// The nesting options sheet driven from the test's thread through the real sheet: its pages by
// the restricted flag, the Miscellaneous page's units, table sizes and refusals, and what Apply
// stores.
#include "RegistryFixture.h"
#include "StationFixture.h"
#include "nesting/station/HN_Module.h"
#include "nesting/station/HN_NestOptionsSheet.h"
#include "nesting/station/HN_NestSession.h"
#include "nesting/station/HN_Options.h"
#include "common/tests/support/SvTestSupport.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <functional>
#include <string>

namespace {

class OptionsSheet : public ::testing::Test {
protected:
    void SetUp() override
    {
        stationtest::EnsureAttached();
        regtest::DeleteStationKeys();
        owner = stationtest::MakeWindow("Owner", 0, 0, 600, 400);
    }
    void TearDown() override
    {
        DestroyWindow(owner);
        regtest::DeleteStationKeys();
        // The Properties entry leaves its session record; the next test's table starts empty.
        g_NestSessions.Free();
        g_OptionsMode = 0;
    }
    // Opens the sheet through the Properties entry; act drives it and closes it.
    void Run(uint32_t mode, const std::function<void(HWND sheet)>& act)
    {
        svtest::DialogAnswerer a("Nesting options", act);
        HN_Properties(owner, 0x409, mode);
        EXPECT_TRUE(a.Answered());
    }
    static void Type(HWND page, int id, const char* text)
    {
        HWND e = GetDlgItem(page, id);
        SetWindowTextA(e, text);
        SendMessageA(e, EM_SETMODIFY, TRUE, 0);
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), LPARAM(e));
    }
    HWND owner = nullptr;
};

}  // namespace

TEST_F(OptionsSheet, MiscellaneousUnitsAndTableSizes)
{
    Run(0, [](HWND sheet) {
        HWND page = PropSheet_GetCurrentPageHwnd(sheet);
        ASSERT_NE(nullptr, page);
        EXPECT_EQ(0, HN_OptionsLastPage());
        EXPECT_EQ("2.40", svtest::WindowText(GetDlgItem(page, 206))) << "the default table, in metres";
        EXPECT_EQ("m", svtest::WindowText(GetDlgItem(page, 213)));
        Type(page, 206, "2.4");
        EXPECT_EQ("2.4", svtest::WindowText(GetDlgItem(page, 206)));
        Type(page, 205, "0");
        EXPECT_EQ("1.00", svtest::WindowText(GetDlgItem(page, 205))) << "a table of no size is refused";
        Type(page, 217, "10");
        svtest::ClickDialogButton(page, 208);
        EXPECT_EQ("in", svtest::WindowText(GetDlgItem(page, 213)).substr(0, 2));
        EXPECT_EQ("94.49", svtest::WindowText(GetDlgItem(page, 206))) << "2.4 m in inches";
        EXPECT_EQ("0.39", svtest::WindowText(GetDlgItem(page, 217))) << "10 mm in inches";
        svtest::SaveScreenshot("options_misc");
        PropSheet_PressButton(sheet, PSBTN_OK);
    });
    Options o;
    o.Load(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(94487, o.x_size) << "2.4 m, the fraction cut";
    EXPECT_EQ(39369, o.y_size) << "kept";
    EXPECT_EQ(7, o.BaseUnit);
    EXPECT_EQ(393, o.area.left) << "10 mm as whole thousandths of an inch";
    EXPECT_FLOAT_EQ(393.7f, o.square_size);
}

TEST_F(OptionsSheet, CancelWritesNothingAndDefaultResets)
{
    Run(0, [](HWND sheet) {
        HWND page = PropSheet_GetCurrentPageHwnd(sheet);
        Type(page, 206, "3");
        PropSheet_PressButton(sheet, PSBTN_CANCEL);
    });
    EXPECT_FALSE(regtest::Read(regtest::NestKey, "x_size").found);
    Run(0, [](HWND sheet) {
        HWND page = PropSheet_GetCurrentPageHwnd(sheet);
        Type(page, 206, "3");
        svtest::ClickDialogButton(page, 208);
        svtest::ClickDialogButton(page, 200);
        EXPECT_EQ("2.40", svtest::WindowText(GetDlgItem(page, 206)));
        EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(page, 207)) << "millimetres again";
        PropSheet_PressButton(sheet, PSBTN_OK);
    });
    Options o;
    o.Load(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(94487, o.x_size);
    EXPECT_EQ(2, o.BaseUnit);
}

TEST_F(OptionsSheet, TheRestrictedFlagLeavesOutTheRestrictedPages)
{
    // Only restricted pages exist so far: with the flag set the sheet has no page to show.
    svtest::DialogAnswerer failed("Manual Nesting", [](HWND d) { svtest::ClickDialogButton(d, IDOK); });
    HN_Properties(owner, 0x409, 1);
    EXPECT_TRUE(failed.Answered());
    g_OptionsMode = 0;
}

TEST_F(OptionsSheet, ViewRadiosGridInTheSheetsUnitAndTheLastPageAgain)
{
    Run(0, [](HWND sheet) {
        PropSheet_SetCurSel(sheet, nullptr, 1);
        HWND page = PropSheet_GetCurrentPageHwnd(sheet);
        ASSERT_NE(nullptr, page);
        EXPECT_EQ(2, HN_OptionsLastPage());
        EXPECT_EQ("100.00", svtest::WindowText(GetDlgItem(page, 4410))) << "the grid, millimetres";
        EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(page, 4407)) << "solid fill by default";
        svtest::ClickDialogButton(page, 4406);
        svtest::ClickDialogButton(page, 4408);
        svtest::ClickDialogButton(page, 200);
        EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(page, 4407)) << "Default: solid fill again";
        svtest::ClickDialogButton(page, 4406);
        // Inches on the Miscellaneous page reach the View page at once.
        PropSheet_SetCurSel(sheet, nullptr, 0);
        svtest::ClickDialogButton(PropSheet_GetCurrentPageHwnd(sheet), 208);
        PropSheet_SetCurSel(sheet, nullptr, 1);
        EXPECT_EQ("3.94", svtest::WindowText(GetDlgItem(page, 4410)));
        svtest::SaveScreenshot("options_view");
        PropSheet_PressButton(sheet, PSBTN_OK);
    });
    Options o;
    o.Load(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(2, o.view_piece) << "pattern fill";
    EXPECT_EQ(7, o.BaseUnit);
    EXPECT_NEAR(3937.0f, o.grid_x, 1.0f);
    // -1 opens the page shown last.
    Run(0, [](HWND sheet) {
        EXPECT_EQ(1, PropSheet_HwndToIndex(sheet, PropSheet_GetCurrentPageHwnd(sheet)));
        PropSheet_PressButton(sheet, PSBTN_CANCEL);
    });
}
