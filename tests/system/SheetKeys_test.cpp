// The property sheets of the program answer their keys after Apply: on the demo workspace each
// sheet is opened from the order manager's menus (the nesting station's, the digitizing
// station's and the piece editor's Properties, the material database's File > Properties), a
// value is changed by a click, Apply is clicked, and Esc or Enter, typed at once, closes the
// sheet as Cancel or OK would. (A sheet whose Apply greyed out while it held the keyboard took
// neither key until something else was clicked.)
#include "common/tests/support/SvTestSupport.h"
#include "tests/system/SystemSteps.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <prsht.h>
#include <functional>
#include <string>
#include <vector>

namespace {

const char* const kWorkspace = "C:\\SvSheetKeys";
const char* const kProgram = "C:\\SvSheetKeys\\program";
const char* const kDemoPassword = "sheetkeys-demo-1";
const int kApply = 0x3021;

using systest::WaitFor;
using systest::WindowOf;

// A property sheet of the process (a dialog with a current page).
HWND SheetOf(DWORD pid)
{
    return WindowOf(pid, "#32770", nullptr, [](HWND w) { return PropSheet_GetCurrentPageHwnd(w) != nullptr; });
}

bool IsCheckBox(HWND control)
{
    char cls[32] = "";
    GetClassNameA(control, cls, sizeof cls);
    const LONG type = GetWindowLongA(control, GWL_STYLE) & BS_TYPEMASK;
    return lstrcmpiA(cls, "Button") == 0 && (type == BS_AUTOCHECKBOX || type == BS_CHECKBOX);
}

struct Sheet {
    const char* name;
    std::function<HWND(DWORD pid, HWND main, std::string& why)> open;
};

class SheetKeys : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        systest::ClearInstallation(kWorkspace);
        CreateDirectoryA(kWorkspace, nullptr);
        systest::InstallProgram(systest::BinFolder(), kProgram, "install-sheetkeys");
        const std::string command =
            "\"" + systest::BinFolder() + "SvDemoWorkspace.exe\" " + kWorkspace + " " + kProgram;
        ASSERT_EQ(0u, svtest::RunWithInput(command, kDemoPassword));
    }
    static void TearDownTestSuite() { systest::ClearInstallation(kWorkspace); }
    void TearDown() override { systest::EndProgram(program); }

    PROCESS_INFORMATION program{};
};

// A sheet opened by a command of the order manager's menu bar.
Sheet ByMenu(const char* name, std::initializer_list<int> path)
{
    const std::vector<int> steps(path);
    return {name, [steps](DWORD pid, HWND main, std::string& why) -> HWND {
                // ChooseMenu takes an initializer list: the paths used here have two steps.
                if (!systest::ChooseMenu(main, {steps[0], steps[1]}, &why))
                    return nullptr;
                HWND sheet = nullptr;
                WaitFor([&] { return (sheet = SheetOf(pid)) != nullptr; }, 30000);
                return sheet;
            }};
}

}  // namespace

// For every sheet of the program: a value changed by a click, Apply clicked, then Esc (the
// sheet closes as Cancel does, the applied value kept) or Enter (it closes as OK does).
TEST_F(SheetKeys, EscAndEnterAfterApplyCloseEverySheet)
{
    const Sheet sheets[] = {
        ByMenu("nesting", {4, 1}),   // Nesting > Properties
        ByMenu("digitizing", {5, 1}),  // Digitize > Properties
        ByMenu("editor", {6, 1}),    // Editor > Properties
        {"material database",
         [](DWORD pid, HWND main, std::string& why) -> HWND {
             HWND base = WindowOf(pid, "MaterialBase");
             if (!base) {
                 if (!systest::ChooseMenu(main, {1, 4}, &why))  // System > Material Database
                     return nullptr;
                 WaitFor([&] { return (base = WindowOf(pid, "MaterialBase")) != nullptr; }, 30000);
             }
             if (!base) {
                 why = "no material window";
                 return nullptr;
             }
             systest::Settle(base);
             if (!systest::ChooseMenu(base, {0, 0}, &why))  // File > Properties
                 return nullptr;
             HWND sheet = nullptr;
             WaitFor([&] { return (sheet = SheetOf(pid)) != nullptr; }, 30000);
             return sheet;
         }},
    };
    HWND main = systest::StartLoggedIn(kProgram, (std::string(kWorkspace) + "\\orders\\Demo.ord").c_str(), "DEMO",
                                       kDemoPassword, program);
    ASSERT_NE(nullptr, main) << "the program did not come up logged in";
    const DWORD pid = program.dwProcessId;
    for (const Sheet& s : sheets)
        for (UINT key : {VK_ESCAPE, VK_RETURN}) {
            const std::string row = std::string(s.name) + (key == VK_ESCAPE ? ", Esc" : ", Enter");
            std::string why;
            HWND sheet = s.open(pid, main, why);
            if (!sheet) {
                ADD_FAILURE() << row << ": the sheet did not open: " << why << "\n" << systest::WindowsOf(pid);
                continue;
            }
            ASSERT_TRUE(systest::WaitShows(sheet, 10000, &why)) << row << ": the sheet is not in sight: " << why;
            // A value changed by a click: the first check box of the page that marks the sheet
            // changed.
            HWND page = PropSheet_GetCurrentPageHwnd(sheet);
            HWND apply = GetDlgItem(sheet, kApply);
            bool changed = false;
            for (HWND c = GetWindow(page, GW_CHILD); c && !changed; c = GetWindow(c, GW_HWNDNEXT)) {
                if (!IsCheckBox(c) || !IsWindowVisible(c) || !IsWindowEnabled(c))
                    continue;
                systest::ClickControl(c);
                changed = WaitFor([&] { return IsWindowEnabled(apply) != FALSE; }, 1500);
            }
            ASSERT_TRUE(changed) << row << ": no click on the page enabled Apply";
            ASSERT_TRUE(systest::ClickButton(sheet, kApply, &why)) << row << ": " << why;
            ASSERT_TRUE(WaitFor([&] { return !IsWindowEnabled(apply); }, 10000)) << row << ": Apply stays on";
            svtest::SaveScreenshot("sheet_keys_after_apply_" + std::string(s.name));
            svtest::InputKey(key);
            const bool closed = WaitFor([&] { return !IsWindow(sheet) || !IsWindowVisible(sheet); }, 5000);
            if (!closed) {
                svtest::SaveScreenshot("sheet_keys_open_after_the_key_" + std::string(s.name));
                ADD_FAILURE() << row << ": the sheet stays open after the key";
                systest::ClickButton(sheet, IDCANCEL, &why);
                WaitFor([&] { return !IsWindow(sheet); }, 10000);
            }
        }
    if (HWND base = WindowOf(pid, "MaterialBase"))
        PostMessageA(base, WM_CLOSE, 0, 0);
}
