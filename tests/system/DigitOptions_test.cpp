// The digitizing options of the whole program: on the demo workspace an operator without a
// supervisor's rights gives the order manager's digitizing-options command; the real SVDigit,
// loaded by the order manager by full path, shows its "Digitize options" sheet with the System
// page alone; a switch set there by the mouse and applied is in the registry, and the next
// launch of the station shows it set.
#include "ordermanager/OM_Options.h"
#include "ordermanager/PswFile.h"
#include "common/OPT_RegOptions.h"
#include "common/tests/support/SvTestSupport.h"
#include "tests/system/SystemSteps.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <prsht.h>
#include <functional>
#include <string>

namespace {

const char* const kWorkspace = "C:\\SvDigitOptions";
const char* const kProgram = "C:\\SvDigitOptions\\program";
const char* const kOperatorPassword = "digit-operator-pw";
const std::initializer_list<int> kDigitOptionsMenu = {5, 1};  // Digitize > Properties (no access key)
const int kShowMagnified = 4408;  // "Show magnified in digit" of the System page
const int kApply = 0x3021;

using systest::ClickControl;
using systest::Inside;

int Magnified()
{
    return OPT_RegOptions(om::kRoot, "Sarvel\\Digit", "Settings").GetBool("ShowMagnify", -1, om::kUser);
}

class DigitOptions : public ::testing::Test {
protected:
    void SetUp() override
    {
        systest::ClearInstallation(nullptr);
        const std::string bin = systest::BinFolder();
        CreateDirectoryA(kWorkspace, nullptr);
        systest::InstallProgram(bin, kProgram, "install-digit");
        ASSERT_EQ(0u, svtest::RunWithInput("\"" + bin + "SvDemoWorkspace.exe\" " + kWorkspace + " " + kProgram,
                                            "digit-demo-pw"));
        // An operator of the floor: no supervisor's rights.
        CLS_PswFile file(CLS_String((std::string(kProgram) + "\\Sarvel.PSW").c_str()));
        ASSERT_TRUE(file.CheckSignature());
        ASSERT_EQ(1, file.AddOperator(CLS_String(psw::HashPassword(kOperatorPassword).c_str()), CLS_String("OPER"),
                                      CLS_String("Floor operator")));
    }

    void TearDown() override
    {
        systest::EndProgram(program);
    }

    // SarvelMan on the demo order, the operator logged in; its main window.
    HWND Start()
    {
        const std::string order = std::string(kWorkspace) + "\\orders\\Demo.ord";
        return systest::StartLoggedIn(kProgram, order.c_str(), "OPER", kOperatorPassword, program);
    }

    // The station's sheet after the order manager's digitizing-options command.
    HWND OpenSheet(HWND main)
    {
        std::string why;
        EXPECT_TRUE(systest::ChooseMenu(main, kDigitOptionsMenu, &why)) << why;
        HWND sheet = nullptr;
        systest::WaitFor([&] {
            sheet = systest::WindowOf(program.dwProcessId, "#32770", "Digitize options");
            return sheet && PropSheet_GetCurrentPageHwnd(sheet);
        });
        if (!sheet)
            svtest::SaveScreenshot("digit_options_no_sheet");
        return sheet;
    }

    PROCESS_INFORMATION program{};
};

}  // namespace

TEST_F(DigitOptions, RestrictedSheetShowsTheSystemPageAndItsValueOutlivesTheLaunch)
{
    HWND main = Start();
    ASSERT_NE(nullptr, main) << "the operator did not get in";
    ASSERT_NE(1, Magnified()) << "the switch starts off";

    HWND sheet = OpenSheet(main);
    ASSERT_NE(nullptr, sheet) << "no \"Digitize options\" sheet";
    EXPECT_TRUE(Inside(sheet));
    EXPECT_EQ(main, GetWindow(sheet, GW_OWNER)) << "the sheet is owned by the order manager";
    std::string why;
    EXPECT_TRUE(systest::WaitFor([&] { return systest::AboveOnDisplay(sheet, main, &why); }, 10000))
        << "the sheet does not lie in front of the order manager: " << why;
    EXPECT_TRUE(systest::WaitShows(sheet, 10000, &why)) << "the sheet is not in sight: " << why;
    HWND tabs = PropSheet_GetTabControl(sheet);
    ASSERT_EQ(1, TabCtrl_GetItemCount(tabs)) << "restricted: one page";
    HWND page = PropSheet_GetCurrentPageHwnd(sheet);
    EXPECT_EQ("System", svtest::WindowText(page));
    HWND box = GetDlgItem(page, kShowMagnified);
    ASSERT_NE(nullptr, box);
    ASSERT_EQ(BST_UNCHECKED, SendMessageA(box, BM_GETCHECK, 0, 0));

    // The operator ticks "Show magnified in digit" and applies.
    ASSERT_TRUE(systest::FocusByClick(sheet)) << "the sheet does not take the focus";
    ClickControl(box);
    ASSERT_TRUE(systest::WaitFor([&] { return SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }, 10000))
        << "the click did not tick the box";
    HWND apply = GetDlgItem(sheet, kApply);
    ASSERT_TRUE(systest::WaitFor([&] { return IsWindowEnabled(apply) != FALSE; }, 10000)) << "the change left Apply off";
    ASSERT_TRUE(systest::ClickButton(sheet, kApply, &why)) << why;
    ASSERT_TRUE(systest::WaitFor([&] { return Magnified() == 1; }, 10000)) << "Apply wrote nothing";
    svtest::SaveScreenshot("digit_options_system");
    ASSERT_TRUE(systest::ClickButton(sheet, IDOK, &why)) << why;
    ASSERT_TRUE(systest::WaitFor([&] { return !IsWindow(sheet); }, 10000)) << "OK left the sheet";

    // The next launch of the station reads it.
    sheet = OpenSheet(main);
    ASSERT_NE(nullptr, sheet) << "no sheet at the second launch";
    EXPECT_TRUE(Inside(sheet));
    box = GetDlgItem(PropSheet_GetCurrentPageHwnd(sheet), kShowMagnified);
    EXPECT_EQ(BST_CHECKED, SendMessageA(box, BM_GETCHECK, 0, 0));
    svtest::SaveScreenshot("digit_options_second_launch");
    ASSERT_TRUE(systest::ClickButton(sheet, IDCANCEL, &why)) << why;
    EXPECT_TRUE(systest::WaitFor([&] { return !IsWindow(sheet); }, 10000)) << "Cancel left the sheet";
    EXPECT_EQ(1, Magnified());
}
