// The options sheet through real messages: pages chosen with PropSheet_SetCurSel, controls set
// by messages, OK and Cancel pressed; what OK wrote read back from the registry.
#include "ImportTestUtil.h"
#include "OmTestSupport.h"
#include "ordermanager/OM_App.h"
#include "ordermanager/options/OptionsSheet.h"
#include <gtest/gtest.h>
#include <commctrl.h>
#include <string>

namespace {

using imptest::Script;

class OptionsSheet : public ::testing::Test {
protected:
    void SetUp() override
    {
        OM_App& app = App();
        app.instance = GetModuleHandleA(nullptr);
        app.system.reset(new CLOPTION_SYSTEM());
        app.system->Load();
        app.dirs.reset(new CLOPTION_DIR());
        app.dirs->Load();
    }
    omtest::RegistrySandbox sandbox;
};

HWND PageOf(HWND sheet) { return PropSheet_GetCurrentPageHwnd(sheet); }
void Click(HWND page, int id) { SendMessageA(GetDlgItem(page, id), BM_CLICK, 0, 0); }

TEST_F(OptionsSheet, OkWritesWhatThePagesShowAndCancelNothing)
{
    std::string startTitle;
    bool applyThere = true, twoOrdersBefore = true, twoOrdersAfter = false, defaultEnabled = true;
    {
        Script s({{"Properties", [&](HWND sheet) {
                       HWND page = PageOf(sheet);
                       startTitle = svtest::WindowText(page);
                       HWND apply = GetDlgItem(sheet, 0x3021);
                       applyThere = apply && IsWindowVisible(apply);
                       // Nesting: two tables enable "2 orders in nesting".
                       twoOrdersBefore = IsWindowEnabled(GetDlgItem(page, 4204)) != 0;
                       Click(page, 4202);
                       twoOrdersAfter = IsWindowEnabled(GetDlgItem(page, 4204)) != 0;
                       Click(page, 4204);
                       // "Use digitized material" off disables "Load Default Material".
                       Click(page, 4206);
                       Click(page, 4206);
                       defaultEnabled = IsWindowEnabled(GetDlgItem(page, 4207)) != 0;
                       svtest::SaveScreenshot("om_options_nesting");
                       PropSheet_SetCurSel(sheet, nullptr, 0);
                       page = PageOf(sheet);
                       SetDlgItemTextA(page, 4101, "C:\\");
                       SetDlgItemTextA(page, 4102, "C:\\orders\\");
                       SendDlgItemMessageA(page, 4106, CB_SETCURSEL, 2, 0);
                       svtest::SaveScreenshot("om_options_directories");
                       PropSheet_SetCurSel(sheet, nullptr, 3);
                       page = PageOf(sheet);
                       SendDlgItemMessageA(page, 4701, CB_SETCURSEL, 4, 0);
                       Click(page, 4707);
                       svtest::SaveScreenshot("om_options_pltcut");
                       PropSheet_SetCurSel(sheet, nullptr, 2);
                       svtest::SaveScreenshot("om_options_logging");
                       PropSheet_PressButton(sheet, PSBTN_OK);
                   }}});
        EXPECT_EQ(1, ShowOptionsSheet(nullptr));
        EXPECT_EQ(1u, s.Done());
    }
    EXPECT_EQ("Nesting", startTitle) << "opens on the nesting page";
    EXPECT_FALSE(applyThere) << "no Apply button";
    EXPECT_FALSE(twoOrdersBefore);
    EXPECT_TRUE(twoOrdersAfter);
    EXPECT_FALSE(defaultEnabled);
    CLOPTION_SYSTEM system;
    system.Load();
    EXPECT_EQ(1, system.doubleNestArea);
    EXPECT_EQ(1, system.doubleOrder);
    EXPECT_EQ(4, system.cut.boundIdx);
    EXPECT_EQ(0, system.cut.transformDrill);
    CLOPTION_DIR dirs;
    dirs.Load();
    EXPECT_STREQ("C:\\", dirs.inputData) << "a root keeps its backslash";
    EXPECT_STREQ("C:\\orders", dirs.inputOrder);
    EXPECT_EQ(2, dirs.unit);

    // Cancel after changes: the live options and the registry stay, the unit included.
    {
        Script s({{"Properties", [&](HWND sheet) {
                       Click(PageOf(sheet), 4201);
                       PropSheet_SetCurSel(sheet, nullptr, 0);
                       SendDlgItemMessageA(PageOf(sheet), 4106, CB_SETCURSEL, 7, 0);
                       SetDlgItemTextA(PageOf(sheet), 4101, "D:\\elsewhere");
                       PropSheet_PressButton(sheet, PSBTN_CANCEL);
                   }}});
        EXPECT_EQ(0, ShowOptionsSheet(nullptr));
    }
    EXPECT_EQ(2, App().dirs->unit);
    EXPECT_EQ(1, App().system->doubleNestArea);
    dirs.Load();
    EXPECT_EQ(2, dirs.unit);
    EXPECT_STREQ("C:\\", dirs.inputData);
}

}  // namespace
