// The "Digitize options" sheet through the Properties export: the pages and the start page by
// the page codes and the restricted mode, the Miscellaneous page's units, table sizes and
// refusals, what View, Colors and System store, and Cancel.
#include "digitizing/tests/OptionsSheetFixture.h"
#include "common/tests/support/OperatorInput.h"

using dgttest::DigitSheetTest;

namespace {

using DigitSheet = DigitSheetTest;

// The tests drive the options sheet as an operator would: a callback works on the open sheet and
// ends it with OK or Cancel, and the stored options are read back afterwards. Two things outlive a
// sheet and tie the steps together: the registry values, which several tests prepare before
// opening, and the remembered last page, which decides where a later opening starts. Checks inside
// a callback concern what the page shows, those after it what was kept.
const char* const Station = "Miscellaneous,View,Colors,Devices,System,Calibration,";

}  // namespace

TEST_F(DigitSheet, PagesAndTheStartPageByCode)
{
    // The first opening starts on Miscellaneous; the page shown last is the next start.
    Run(0, [](HWND sheet) {
        const std::string all = Titles(sheet);
        // Titles are joined by commas with none at the end, so the trailing comma in Station
        // requires a further page after Calibration; the count of seven then limits it to one.
        EXPECT_EQ(0u, all.find(Station)) << all;
        EXPECT_EQ(7, TabCtrl_GetItemCount(PropSheet_GetTabControl(sheet))) << "the log settings last";
        EXPECT_EQ("Miscellaneous", Current(sheet));
        Shot(sheet, "dgt_options_misc");
        ASSERT_NE(nullptr, ShowTitled(sheet, "Colors"));
        // The page is remembered as soon as it is shown, while the sheet is still open, so Cancel
        // does not undo it.
        EXPECT_EQ(dgt::PageColors, dgt::OptionsLastPage());
        Shot(sheet, "dgt_options_colors");
        ASSERT_NE(nullptr, ShowTitled(sheet, "Devices"));
        Shot(sheet, "dgt_options_devices");
        PropSheet_PressButton(sheet, PSBTN_CANCEL);
    });
    Run(0, [](HWND sheet) {
        // Devices was shown after Colors, yet Colors is expected here: visiting Devices leaves the
        // remembered page as it was.
        EXPECT_EQ("Colors", Current(sheet)) << "-1 opens the page shown last";
        PropSheet_PressButton(sheet, PSBTN_CANCEL);
    });
    // The calibration command's code, and a code of no page.
    DGT_Session* s = nullptr;
    // ShowDigitOptions needs an active session, so one is built by hand: room for it, the session,
    // its options, then its key made active. The test deletes the options itself before it frees
    // the sessions.
    g_DgtSessions.Alloc(1);
    s = g_DgtSessions.Add(0);
    s->options = new dgt::Options;
    g_DgtSessions.SetActive(s->key);
    // Code 4 must fall back to Miscellaneous and not to the remembered page, which the openings
    // above have moved away from it.
    for (const auto& c : {std::make_pair(7, "Calibration"), std::make_pair(4, "Miscellaneous")}) {
        svtest::DialogAnswerer a(dgttest::SheetCaption, [&](HWND sheet) {
            EXPECT_EQ(c.second, Current(sheet)) << c.first;
            PropSheet_PressButton(sheet, PSBTN_CANCEL);
        });
        // The call returns only once the sheet is closed, so the answerer has to be in place
        // before it. A cancelled sheet still gives 0; -1 is the answer when no session is active.
        EXPECT_EQ(0, ShowDigitOptions(owner, c.first));
        EXPECT_TRUE(a.Answered());
    }
    // In the restricted mode the System page alone, whatever the code.
    g_DgtRestricted = 1;
    svtest::DialogAnswerer a(dgttest::SheetCaption, [&](HWND sheet) {
        EXPECT_EQ("System", Titles(sheet));
        PropSheet_PressButton(sheet, PSBTN_CANCEL);
    });
    EXPECT_EQ(0, ShowDigitOptions(owner, 7));
    EXPECT_TRUE(a.Answered());
    delete s->options;
    g_DgtSessions.Free();
    // Without an active session there is no sheet.
    EXPECT_EQ(-1, ShowDigitOptions(owner, -1));
}

TEST_F(DigitSheet, MiscellaneousUnitsTableSizesAndMargins)
{
    dgt::Options before = Stored();
    // Just under the limit of 196 mils. OK raises it to 393.7, not merely to the limit.
    before.square_size = 195.0f;
    before.Save(nullptr, nullptr, nullptr, 0);
    Run(0, [](HWND sheet) {
        HWND page = PropSheet_GetCurrentPageHwnd(sheet);
        ASSERT_NE(nullptr, page);
        EXPECT_EQ("2.40", Text(page, IDC_MISC_X)) << "94487 mils in metres";
        EXPECT_EQ("m", Text(page, IDC_MISC_X_UNIT));
        EXPECT_EQ("mm", Text(page, IDC_MISC_LEFT_UNIT));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, IDC_MISC_SPACING))) << "reduce points is off";
        svtest::ClickDialogButton(page, IDC_MISC_IMPERIAL);
        EXPECT_EQ("94.49", Text(page, IDC_MISC_X));
        EXPECT_EQ("inch", Text(page, IDC_MISC_X_UNIT));
        Shot(sheet, "dgt_options_misc_inch");
        // Back to metric before typing, because a figure is read in the unit shown: 1.5 has to
        // mean metres and -10 millimetres.
        svtest::ClickDialogButton(page, IDC_MISC_METRIC);
        Type(page, IDC_MISC_X, "1.5");
        Type(page, IDC_MISC_LEFT, "-10");
        // Reduce points comes before the spacing is typed, as it is what enables that field.
        svtest::ClickDialogButton(page, IDC_MISC_REDUCE);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, IDC_MISC_SPACING)));
        Type(page, IDC_MISC_SPACING, "5");
        svtest::ClickDialogButton(page, IDC_MISC_DOUBLE);
        PropSheet_PressButton(sheet, PSBTN_OK);
    });
    const dgt::Options o = Stored();
    // The results fit 39.3696 mils to the millimetre: 1500 mm gives 59054.4, stored as 59054,
    // where an exact 25.4 mm inch would give 59055. The margin follows the same way, -10 mm being
    // -393.696 and stored as -393.
    EXPECT_EQ(59054, o.x_size) << "1.5 m, the fraction cut";
    // Nothing was typed into Y, so this also shows that switching to inches and back does not
    // shift a size.
    EXPECT_EQ(39369, o.y_size);
    EXPECT_EQ(-393, o.area.left) << "a negative margin as typed, truncated toward zero";
    // The spacing keeps its fraction, unlike the table sizes: 5 mm is about 196.85 mils.
    EXPECT_NEAR(196.85f, o.min_dist_cursor_points, 0.01f);
    EXPECT_EQ(1, o.reduce_points);
    EXPECT_EQ(1, o.cursor);
    EXPECT_FLOAT_EQ(393.7f, o.square_size) << "a square below 196 mils is raised";
    EXPECT_EQ(2, o.BaseUnit);
    EXPECT_EQ(1, o.print_piece_type);
    EXPECT_EQ(0, o.auto_save_win_param);
}

TEST_F(DigitSheet, ATableOfNoSizeIsRefusedAndCancelKeepsTheRegistry)
{
    int refusals = 0;
    svtest::DialogAnswerer message("Manual Digitizing", [&](HWND box) {
        ++refusals;
        optest::ClickButton(box, IDOK);
    });
    Run(0, [](HWND sheet) {
        HWND page = PropSheet_GetCurrentPageHwnd(sheet);
        Type(page, IDC_MISC_Y, "0");
        PropSheet_PressButton(sheet, PSBTN_APPLYNOW);
        EXPECT_EQ(page, PropSheet_GetCurrentPageHwnd(sheet)) << "the operator stays on the page";
        PropSheet_PressButton(sheet, PSBTN_CANCEL);
    });
    // Apply alone is refused. Cancel closes the sheet with the zero still in the field and raises
    // no second message.
    EXPECT_EQ(1, refusals);
    HKEY key;
    // Looking for the key itself is stricter than comparing values, since a write of even one
    // setting would have created it. It relies on the test starting without the key.
    EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Ombrel\\Sarvel\\Digit\\Settings", 0,
                                           KEY_READ, &key))
        << "nothing written";
    // Default brings the table back without marking the sheet changed.
    Run(0, [](HWND sheet) {
        HWND page = PropSheet_GetCurrentPageHwnd(sheet);
        svtest::ClickDialogButton(page, IDC_MISC_IMPERIAL);
        Type(page, IDC_MISC_X, "0");
        // Default has two edits to undo, the zero width and the switch to inches. 2.40 is a figure
        // in metres, so it shows that value and unit came back together.
        svtest::ClickDialogButton(page, IDC_OPT_DEFAULT);
        EXPECT_EQ("2.40", Text(page, IDC_MISC_X));
        EXPECT_TRUE(Checked(page, IDC_MISC_METRIC));
        PropSheet_PressButton(sheet, PSBTN_OK);
    });
    EXPECT_EQ(94487, Stored().x_size);
}

TEST_F(DigitSheet, ViewApplyWritesEveryOptionAndRefusesAFineGrid)
{
    int refusals = 0;
    svtest::DialogAnswerer message("Manual Digitizing", [&](HWND box) {
        ++refusals;
        optest::ClickButton(box, IDOK);
    });
    Run(0, [](HWND sheet) {
        HWND page = ShowTitled(sheet, "View");
        ASSERT_NE(nullptr, page);
        EXPECT_EQ("100.00", Text(page, IDC_VIEW_GRID_X)) << "the default grid in millimetres";
        EXPECT_EQ("45.00", Text(page, IDC_VIEW_ANGLE));
        EXPECT_TRUE(Checked(page, IDC_VIEW_CROSS));
        EXPECT_TRUE(Checked(page, IDC_VIEW_SOLID));
        Shot(sheet, "dgt_options_view");
        // Everything away from its default.
        svtest::ClickDialogButton(page, IDC_VIEW_THREAD);
        // Each click flips a check box, so the stored values are the opposite of the defaults:
        // internal and axis become 1, the other four 0.
        for (int id : {IDC_VIEW_DYNAMIC, IDC_VIEW_POINTS, IDC_VIEW_INTERNAL, IDC_VIEW_AXIS, IDC_VIEW_AREA, IDC_VIEW_GRID})
            svtest::ClickDialogButton(page, id);
        svtest::ClickDialogButton(page, IDC_VIEW_PATTERN);
        Type(page, IDC_VIEW_GRID_X, "0.5");
        // The typed text stays as entered and is not rewritten with two decimals like the values
        // the page loads.
        EXPECT_EQ("0.5", Text(page, IDC_VIEW_GRID_X));
        svtest::ClickDialogButton(sheet, 0x3021);  // Apply
        // The grid was switched off a few clicks earlier, so its spacing is checked even when it
        // is not to be drawn.
        EXPECT_EQ(page, PropSheet_GetCurrentPageHwnd(sheet)) << "a grid finer than 1 mm is refused";
        Type(page, IDC_VIEW_GRID_X, "50");
        // Zero passes where 0.5 did not: the 1 mm limit is for a spacing in use, and 0 turns this
        // direction off.
        Type(page, IDC_VIEW_GRID_Y, "0");
        Type(page, IDC_VIEW_GRID_Z, "25");
        Type(page, IDC_VIEW_ANGLE, "30");
        PropSheet_PressButton(sheet, PSBTN_OK);
    });
    EXPECT_EQ(1, refusals);
    const dgt::Options o = Stored();
    EXPECT_EQ(1, o.view_cursor_Thread);
    EXPECT_EQ(0, o.view_DrawDynamicLine);
    EXPECT_EQ(0, o.view_PointsOnLine);
    EXPECT_EQ(1, o.view_Digit_internal);
    EXPECT_EQ(1, o.view_Digit_axis);
    EXPECT_EQ(0, o.view_work_area);
    EXPECT_EQ(0, o.view_grid);
    EXPECT_EQ(2, o.view_piece) << "pattern fill";
    // 50 mm times 39.3696 is 1968.48 mils, and 25 mm is 984.24; the grid keeps its fractions.
    EXPECT_NEAR(1968.48f, o.grid_x, 0.05f);
    EXPECT_EQ(0.0f, o.grid_y) << "0: no grid along Y";
    EXPECT_NEAR(984.24f, o.grid_z, 0.05f);
    EXPECT_FLOAT_EQ(30.0f, o.grid_angle);
    // Default shows the defaults and the grid; Apply stores them.
    Run(0, [](HWND sheet) {
        HWND page = PropSheet_GetCurrentPageHwnd(sheet);
        // No page is chosen here: View was the last one shown, so the sheet opens on it.
        EXPECT_EQ("View", Current(sheet));
        svtest::ClickDialogButton(page, IDC_OPT_DEFAULT);
        EXPECT_TRUE(Checked(page, IDC_VIEW_CROSS));
        EXPECT_TRUE(Checked(page, IDC_VIEW_SOLID));
        EXPECT_TRUE(Checked(page, IDC_VIEW_GRID));
        EXPECT_EQ("100.00", Text(page, IDC_VIEW_GRID_Y));
        PropSheet_PressButton(sheet, PSBTN_OK);
    });
    EXPECT_EQ(1, Stored().view_piece);
    EXPECT_NEAR(3936.96f, Stored().grid_y, 0.05f);
}

TEST_F(DigitSheet, AColorTemplateSwitchSavesTheOldTemplateEvenOnCancel)
{
    dgt::Options before = Stored();
    const COLORREF odd = RGB(1, 2, 3);
    before.colorTemplate[0][dgt::Color::Background] = odd;
    // Different colours in the two templates, so that the end of the test can tell which of them
    // was written.
    before.colorTemplate[1][dgt::Color::Background] = RGB(9, 9, 9);
    before.Save(nullptr, nullptr, nullptr, 0);
    Run(0, [&](HWND sheet) {
        HWND page = ShowTitled(sheet, "Colors");
        ASSERT_NE(nullptr, page);
        EXPECT_EQ(15, SendDlgItemMessageA(page, IDC_COLORS_LIST, LB_GETCOUNT, 0, 0));
        EXPECT_EQ(4, SendDlgItemMessageA(page, IDC_COLORS_TEMPLATES, CB_GETCOUNT, 0, 0));
        EXPECT_EQ(0, SendDlgItemMessageA(page, IDC_COLORS_TEMPLATES, CB_GETCURSEL, 0, 0));
        // The colour box shows the selected object's working colour.
        const svtest::Bitmap box = svtest::CaptureWindow(GetDlgItem(page, IDC_COLORS_BOX));
        ASSERT_GT(box.width, 4);
        // The captured pixel has red in the high byte, whereas a COLORREF has it in the low one:
        // RGB(1, 2, 3) is 0x030201 as a COLORREF and 0x010203 here. The mask drops the unused top
        // byte.
        EXPECT_EQ(0x010203u, box.At(box.width / 2, box.height / 2) & 0xFFFFFFu) << "RGB(1, 2, 3)";
        svtest::ClickDialogButton(page, IDC_OPT_DEFAULT);
        // The switch itself does the saving: the first template, just set to the defaults, is
        // written at this point, and the Cancel that follows cannot take it back.
        Choose(page, IDC_COLORS_TEMPLATES, 1);
        PropSheet_PressButton(sheet, PSBTN_CANCEL);
    });
    const dgt::Options o = Stored();
    EXPECT_EQ(dgt::Color()[dgt::Color::Background], o.colorTemplate[0][dgt::Color::Background])
        << "template 1's edit (the defaults) saved when the template was switched";
    // Default touched only the template that was selected, so the second keeps its colour.
    EXPECT_EQ(RGB(9, 9, 9), o.colorTemplate[1][dgt::Color::Background]);
    EXPECT_EQ(0, o.ActualColor) << "the options themselves were cancelled";
}

TEST_F(DigitSheet, SystemDefaultAndApply)
{
    dgt::Options before = Stored();
    // These three start away from their defaults, so that Default has something visible to reset.
    before.system.ShowMagnify = 1;
    before.system.NThide = 1;
    before.ViewMenuInNest = 0;
    before.Save(nullptr, nullptr, nullptr, 0);
    // With the remembered page set beforehand, the sheet opens straight on System.
    dgt::SetOptionsLastPage(dgt::PageSystem);
    Run(0, [](HWND sheet) {
        HWND page = PropSheet_GetCurrentPageHwnd(sheet);
        EXPECT_EQ("System", Current(sheet));
        EXPECT_TRUE(Checked(page, IDC_SYS_MAGNIFY));
        EXPECT_FALSE(Checked(page, IDC_SYS_MENUINAREA));
        Shot(sheet, "dgt_options_system");
        svtest::ClickDialogButton(page, IDC_SYS_TOOLPOS);  // no action
        svtest::ClickDialogButton(page, IDC_OPT_DEFAULT);
        EXPECT_FALSE(Checked(page, IDC_SYS_MAGNIFY)) << "Show magnified in digit stays off";
        EXPECT_FALSE(Checked(page, IDC_SYS_NTHIDE));
        EXPECT_TRUE(Checked(page, IDC_SYS_NIHIDE));
        EXPECT_TRUE(Checked(page, IDC_SYS_MENUINAREA));
        // Clicked after Default, which would otherwise reset it; the stored RealPSM of 1 therefore
        // comes from this click.
        svtest::ClickDialogButton(page, IDC_SYS_REALSIZE);
        PropSheet_PressButton(sheet, PSBTN_OK);
    });
    const dgt::Options o = Stored();
    EXPECT_EQ(0, o.system.ShowMagnify);
    EXPECT_EQ(0, o.system.NThide);
    EXPECT_EQ(1, o.system.NIhide);
    EXPECT_EQ(1, o.system.RealPSM);
    // This option lies outside the system block, yet the System page loads, resets and stores it
    // with the rest.
    EXPECT_EQ(1, o.ViewMenuInNest);
}
