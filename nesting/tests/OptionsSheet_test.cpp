// The nesting options sheet driven from the test's thread through the real sheet: its pages by
// the restricted flag, the Miscellaneous page's units, table sizes and refusals, and what Apply
// stores.
#include "nesting/tests/OptionsSheetFixture.h"
#include "common/tests/support/SheetTabs.h"

namespace {

using OptionsSheet = OptionsSheetTest;

}  // namespace

TEST_F(OptionsSheet, MiscellaneousUnitsAndTableSizes)
{
    Run(0, [](HWND sheet) {
        // SetUp set the last page to -1, and the sheet then opens on its first page, so
        // Miscellaneous is current without a call to Show.
        HWND page = PropSheet_GetCurrentPageHwnd(sheet);
        ASSERT_NE(nullptr, page);
        EXPECT_EQ(0, HN_OptionsLastPage());
        EXPECT_EQ("2.40", svtest::WindowText(GetDlgItem(page, 206))) << "the default table, in metres";
        EXPECT_EQ("m", svtest::WindowText(GetDlgItem(page, 213)));
        Type(page, 206, "2.4");
        // An accepted entry stays as it was typed and is not rewritten as 2.40.
        EXPECT_EQ("2.4", svtest::WindowText(GetDlgItem(page, 206)));
        Type(page, 205, "0");
        EXPECT_EQ("1.00", svtest::WindowText(GetDlgItem(page, 205))) << "a table of no size is refused";
        Type(page, 217, "10");
        svtest::ClickDialogButton(page, 208);
        EXPECT_EQ("in", svtest::WindowText(GetDlgItem(page, 213)).substr(0, 2));
        // The unit change writes the fields anew with two decimals: 2.4 / 0.0254 = 94.488 inches,
        // and 10 / 25.4 = 0.394.
        EXPECT_EQ("94.49", svtest::WindowText(GetDlgItem(page, 206))) << "2.4 m in inches";
        EXPECT_EQ("0.39", svtest::WindowText(GetDlgItem(page, 217))) << "10 mm in inches";
        Shot(sheet, "options_misc");
        PropSheet_PressButton(sheet, PSBTN_OK);
    });
    Options o;
    o.Load(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(94487, o.x_size) << "2.4 m, the fraction cut";
    EXPECT_EQ(39369, o.y_size) << "kept";
    EXPECT_EQ(7, o.BaseUnit);
    EXPECT_EQ(393, o.area.left) << "10 mm as whole thousandths of an inch";
    // square_size is a float and keeps the fraction that the whole number in area.left loses.
    EXPECT_FLOAT_EQ(393.7f, o.square_size);
}

TEST_F(OptionsSheet, CancelWritesNothingAndDefaultResets)
{
    Run(0, [](HWND sheet) {
        HWND page = PropSheet_GetCurrentPageHwnd(sheet);
        Type(page, 206, "3");
        PropSheet_PressButton(sheet, PSBTN_CANCEL);
    });
    // SetUp deleted the station's keys, so a value found here would have been written by the
    // cancelled sheet.
    EXPECT_FALSE(regtest::Read(regtest::NestKey, "x_size").found);
    Run(0, [](HWND sheet) {
        HWND page = PropSheet_GetCurrentPageHwnd(sheet);
        Type(page, 206, "3");
        svtest::ClickDialogButton(page, 208);
        // Default has to undo both the size and the unit: the field goes back to 2.40 metres, not
        // to 94.49 inches.
        svtest::ClickDialogButton(page, 200);
        EXPECT_EQ("2.40", svtest::WindowText(GetDlgItem(page, 206)));
        EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(page, 207)) << "millimetres again";
        PropSheet_PressButton(sheet, PSBTN_OK);
    });
    Options o;
    o.Load(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(94487, o.x_size);
    // Millimetres are stored as 2, while the inch button 208 stores 7.
    EXPECT_EQ(2, o.BaseUnit);
}

TEST_F(OptionsSheet, TheRestrictedFlagLeavesOutTheRestrictedPages)
{
    // Start page 0 is not among the restricted pages: the sheet opens on its first page.
    HN_SetOptionsLastPage(0);
    Run(1, [&](HWND sheet) {
        EXPECT_EQ("System,Nestomat,Park tools,Labeling", svtest::SheetTabTitles(sheet));
        // Tab position and page number differ here: System is tab 0 of the restricted sheet but
        // still reports page 1, the number it has in the full sheet.
        EXPECT_EQ(0, PropSheet_HwndToIndex(sheet, PropSheet_GetCurrentPageHwnd(sheet)));
        EXPECT_EQ(1, HN_OptionsLastPage()) << "the System page";
        Shot(sheet, "options_restricted");
        PropSheet_PressButton(sheet, PSBTN_CANCEL);
    });
    Run(0, [&](HWND sheet) {
        const std::string all = svtest::SheetTabTitles(sheet);
        // A find result of 0 means that the titles start with these twelve, in this order. The
        // title of the thirteenth page is not compared; the tab count below covers it.
        EXPECT_EQ(0u, all.find("Miscellaneous,Bump,View,Colors,Cutting,Devices,System,Nestomat,Park tools,Labeling,"
                                "Calibration,Sequencer,"))
            << all;
        EXPECT_EQ(13, TabCtrl_GetItemCount(PropSheet_GetTabControl(sheet))) << "the logging page last";
        PropSheet_PressButton(sheet, PSBTN_CANCEL);
    });
}

TEST_F(OptionsSheet, ViewRadiosGridInTheSheetsUnitAndTheLastPageAgain)
{
    Run(0, [](HWND sheet) {
        HWND page = Show(sheet, View);
        ASSERT_NE(nullptr, page);
        EXPECT_EQ(2, HN_OptionsLastPage());
        EXPECT_EQ("100.00", svtest::WindowText(GetDlgItem(page, 4410))) << "the grid, millimetres";
        EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(page, 4407)) << "solid fill by default";
        svtest::ClickDialogButton(page, 4406);
        // Two other radios are clicked first, so that Default really has to move the mark back to
        // 4407.
        svtest::ClickDialogButton(page, 4408);
        svtest::ClickDialogButton(page, 200);
        EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(page, 4407)) << "Default: solid fill again";
        // Pattern fill is chosen again after Default, so the value stored by OK differs from the
        // default one.
        svtest::ClickDialogButton(page, 4406);
        // Inches on the Miscellaneous page reach the View page at once.
        PropSheet_SetCurSel(sheet, nullptr, 0);
        svtest::ClickDialogButton(PropSheet_GetCurrentPageHwnd(sheet), 208);
        Show(sheet, View);
        // 100 / 25.4 = 3.937 inches, shown with two decimals and stored as about 3937 thousandths.
        EXPECT_EQ("3.94", svtest::WindowText(GetDlgItem(page, 4410)));
        Shot(sheet, "options_view");
        PropSheet_PressButton(sheet, PSBTN_OK);
    });
    Options o;
    o.Load(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(2, o.view_piece) << "pattern fill";
    EXPECT_EQ(7, o.BaseUnit);
    EXPECT_NEAR(3937.0f, o.grid_x, 1.0f);
    // -1 opens the page shown last.
    Run(0, [](HWND sheet) {
        // View was in front when the previous sheet closed with OK. Its page number and its tab
        // position are both 2.
        EXPECT_EQ(int(View), PropSheet_HwndToIndex(sheet, PropSheet_GetCurrentPageHwnd(sheet)));
        PropSheet_PressButton(sheet, PSBTN_CANCEL);
    });
}
