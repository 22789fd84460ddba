// The editor's About box and its language switch under the display.
#include "pieceeditor/editor/EdAbout.h"
#include "pieceeditor/editor/EdDialogs.h"
#include "pieceeditor/editor/EdDialogsResource.h"
#include "pieceeditor/editor/EdOptionsSheet.h"
#include "pieceeditor/editor/OPT_Editor.h"
#include "common/AboutBox.h"
#include "common/CLS_Language.h"
#include "common/ModulePath.h"
#include "common/tests/support/SvTestSupport.h"
#include <commctrl.h>
#include <prsht.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// A version value read straight from a file's version resource, without the code under test.
std::string VersionValue(const std::string& file, const char* key)
{
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(file.c_str(), &handle);
    // A missing file or one without a version resource gives size 0 and so an empty string, which
    // the test refuses before it compares anything.
    if (size == 0)
        return std::string();
    std::vector<char> block(size);
    if (!GetFileVersionInfoA(file.c_str(), 0, size, block.data()))
        return std::string();
    // The path names one language and code page table. Strings stored under another table are not
    // found and also give an empty result.
    const std::string path = std::string("\\StringFileInfo\\040904b0\\") + key;
    char* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block.data(), path.c_str(), reinterpret_cast<void**>(&value), &length) || !value)
        return std::string();
    // The value points into block, which is freed on return; building the std::string copies the
    // text out first.
    return value;
}

std::string Text(HWND d, int id)
{
    return svtest::WindowText(GetDlgItem(d, id));
}

// IsWindowVisible also asks the parent windows, so the answer has a meaning only while the dialog
// itself is on the display.
bool Visible(HWND d, int id)
{
    return IsWindowVisible(GetDlgItem(d, id)) != FALSE;
}

}  // namespace

TEST(EdAbout, VersionsFromTheModulesVersionResources)
{
    const std::string folder = GetProgramFolder();
    // The box reads the version of the loaded editor library.
    HMODULE editor = LoadModuleFromProgramFolder("YRPE.dll");
    // The reference is held to the end of the test, so the library is still loaded when the box
    // looks for it.
    ASSERT_NE(nullptr, editor);
    const std::string product = VersionValue(folder + "YRPE.dll", "ProductVersion");
    const std::string runtime = VersionValue(folder + "YRDLL.dll", "FileVersion");
    // An empty expected version would let a box that shows no number pass.
    ASSERT_FALSE(product.empty());
    ASSERT_FALSE(runtime.empty());

    std::string version, module, os, cpu, cpus;
    int modules = 0;
    // Each flag starts at the opposite of what is expected below, so a callback that never ran
    // cannot pass.
    bool systemShownFirst = true, systemShownAfterClick = false, makerAfterClick = true, timerStillThere = true;
    bool logoDrawn = false;
    {
        // The answerer must exist before ShowEditorAbout is called, because that call returns only
        // after the box has closed. The callback therefore copies what it reads into the locals
        // above, to be checked when the controls are gone.
        svtest::DialogAnswerer answer("About Piece Editor", [&](HWND d) {
            version = Text(d, IDC_AB_VERSION);
            os = Text(d, IDC_AB_OS);
            cpu = Text(d, IDC_AB_CPU);
            cpus = Text(d, IDC_AB_CPUS);
            modules = int(SendDlgItemMessageA(d, IDC_AB_MODULES, CB_GETCOUNT, 0, 0));
            module = Text(d, IDC_AB_MODULES);
            systemShownFirst = Visible(d, IDC_AB_OS);
            // A click on the module icon shows the computer's description.
            RECT icon;
            GetWindowRect(GetDlgItem(d, IDC_AB_ICON), &icon);
            POINT at = {(icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2};
            ScreenToClient(d, &at);
            // The message goes to the dialog, not to the icon control, so the middle of the icon
            // is first turned from screen into client coordinates of the dialog.
            SendMessageA(d, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
            systemShownAfterClick = Visible(d, IDC_AB_OS);
            makerAfterClick = Visible(d, IDC_AB_MAKER1);
            // The animation draws into the logo place on its timer.
            svtest::PumpMessages(1200);
            RECT logo;
            GetWindowRect(GetDlgItem(d, IDC_AB_LOGO), &logo);
            svtest::Bitmap screen = svtest::CaptureScreen();
            const uint32_t face = GetSysColor(COLOR_BTNFACE);
            // GetSysColor gives red in the lowest byte, the captured screen has it in bits 16 to
            // 23. The bytes are put in the order of the capture so that both can be compared as
            // numbers.
            const uint32_t facePixel = (GetRValue(face) << 16) | (GetGValue(face) << 8) | GetBValue(face);
            // The logo's rectangle is in screen coordinates and may reach past the edges, so the
            // loops stop at the capture's size and negative positions are skipped. One pixel that
            // differs from the dialog's face colour is enough.
            for (int y = logo.top; y < logo.bottom && y < screen.height; ++y)
                for (int x = logo.left; x < logo.right && x < screen.width; ++x)
                    if (x >= 0 && y >= 0 && (screen.At(x, y) & 0xFFFFFF) != facePixel)
                        logoDrawn = true;
            svtest::PumpMessages(50);
            svtest::SaveScreenshot("pieceeditor_about");
            svtest::ClickDialogButton(d, IDOK);
            // OK stopped the animation: there is no timer left to kill.
            timerStillThere = KillTimer(d, ABOUT_TIMER) != FALSE;
        });
        EXPECT_EQ(0, ShowEditorAbout(nullptr));
        EXPECT_TRUE(answer.Answered());
    }
    EXPECT_EQ("Version " + product, version);
    EXPECT_EQ(1, modules);
    // The list shows the file name in capitals, whatever the spelling used to open the file.
    EXPECT_EQ("YRDLL.DLL -> ver. " + runtime, module);
    // The system and processor texts depend on the computer, so only their fixed parts are
    // compared: the first must begin with "Windows", the others contain their ending.
    EXPECT_EQ(0u, os.find("Windows")) << os;
    EXPECT_NE(std::string::npos, os.find(", Ver. ")) << os;
    EXPECT_NE(std::string::npos, cpu.find(" processor")) << cpu;
    EXPECT_NE(std::string::npos, cpus.find(" processor(s)")) << cpus;
    EXPECT_FALSE(systemShownFirst);
    EXPECT_TRUE(systemShownAfterClick);
    EXPECT_FALSE(makerAfterClick);
    EXPECT_TRUE(logoDrawn);
    EXPECT_FALSE(timerStillThere);
    FreeLibrary(editor);
}

TEST(EdAbout, StringSlots)
{
    EXPECT_STREQ("Boundary", AboutLoadString(100, 0));
    const char* a = AboutLoadString(101, 1);
    const char* b = AboutLoadString(102, 2);
    EXPECT_STREQ("Internal", a);  // the slots do not overwrite each other
    EXPECT_STREQ("Other", b);
    // Slots 0 to 2 work above. The number after them and a negative one give a fixed text instead
    // of null, so the result can still be used as a string.
    EXPECT_STREQ("Invalid string!", AboutLoadString(100, 3));
    EXPECT_STREQ("Invalid string!", AboutLoadString(100, -1));
}

// The steps build on each other through the shared g_Language: refused loads, then German, then
// the dialogs in German, then English again through the selection dialog. The captions the
// answerers wait for depend on the language set at that point, so the blocks cannot be reordered.
TEST(EdLanguage, SwitchSelectAndReturn)
{
    // As the library starts: prefix "YRPE", English as both the language and the default.
    ASSERT_EQ(1, g_Language.Init("YRPE", 1033, 1033));
    EXPECT_EQ(GetOwnModule(), GetResourceModule());
    EXPECT_EQ(-1, g_Language.Load(1033, 0));
    EXPECT_EQ(-3, g_Language.Load(0x040c, 0));  // no French library
    // Neither the language already in use (-1) nor one without a library (-3) disturbs the
    // resources in effect.
    EXPECT_EQ(GetOwnModule(), GetResourceModule());
    ASSERT_EQ(1, g_Language.Load(0x0407, 0));
    EXPECT_NE(GetOwnModule(), GetResourceModule());
    EXPECT_STREQ("Umriss", LangLoadString(100));
    EXPECT_STREQ("Internal", LangLoadString(101));  // missing there: the module's own
    // The German offset dialog.
    float value = 1.0f;
    {
        svtest::DialogAnswerer answer("Versatz", [&](HWND d) {
            // The German dialog keeps the control ids of the English one. The side is stored as
            // the sign, so 2 on the right comes back as -2.
            SetDlgItemTextA(d, IDC_NUM_VALUE, "2");
            svtest::ClickDialogButton(d, IDC_OFS_RIGHT);
            svtest::PumpMessages(50);
            svtest::SaveScreenshot("pieceeditor_offset_german");
            svtest::ClickDialogButton(d, IDOK);
        });
        EXPECT_EQ(1, EdOffsetDialog(nullptr, &value));
        EXPECT_TRUE(answer.Answered());
    }
    EXPECT_FLOAT_EQ(-2.0f, value);
    // The options sheet: its caption and its icon from the language library.
    OPT_Editor options;
    HICON germanIcon = nullptr;
    {
        svtest::DialogAnswerer answer("Bearbeitungsoptionen", [&](HWND sheet) {
            // The small icon is asked for first and the big one only if there is none; either
            // proves that the sheet got an icon. This comes before Cancel, as a closed sheet no
            // longer answers.
            germanIcon = HICON(SendMessageA(sheet, WM_GETICON, ICON_SMALL, 0));
            if (!germanIcon)
                germanIcon = HICON(SendMessageA(sheet, WM_GETICON, ICON_BIG, 0));
            PropSheet_PressButton(sheet, PSBTN_CANCEL);
        });
        EXPECT_EQ(0, ShowOptionsSheet(nullptr, 0, &options));
        EXPECT_TRUE(answer.Answered());
    }
    EXPECT_NE(nullptr, germanIcon);
    // Back to English through the selection dialog.
    std::vector<uint16_t> listed;
    std::string ok;
    {
        svtest::DialogAnswerer answer("Language selection", [&](HWND d) {
            HWND list = GetDlgItem(d, IDC_LANGSEL_LIST);
            const int n = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
            // The item data holds the language id, so the entry is found by number and not by its
            // text or place.
            for (int i = 0; i < n; ++i)
                listed.push_back(uint16_t(SendMessageA(list, LB_GETITEMDATA, WPARAM(i), 0)));
            ok = svtest::WindowText(GetDlgItem(d, IDOK));
            for (int i = 0; i < n; ++i)
                if (listed[size_t(i)] == 1033)
                    SendMessageA(list, LB_SETCURSEL, WPARAM(i), 0);
            svtest::PumpMessages(50);
            svtest::SaveScreenshot("pieceeditor_language_selection");
            svtest::ClickDialogButton(d, IDOK);
        });
        EXPECT_EQ(1, ShowLanguageSelection(nullptr));
        EXPECT_TRUE(answer.Answered());
    }
    // Asserted, because the next two checks index the vector.
    ASSERT_EQ(2u, listed.size());
    EXPECT_EQ(1033, listed[0]);
    EXPECT_EQ(0x0407, listed[1]);
    EXPECT_EQ("OK", ok);
    EXPECT_EQ(GetOwnModule(), GetResourceModule());
    EXPECT_STREQ("Boundary", LangLoadString(100));
    // The module's own resources have no sheet icon.
    HICON ownIcon = HICON(1);
    {
        svtest::DialogAnswerer answer("Editing options", [&](HWND sheet) {
            ownIcon = HICON(SendMessageA(sheet, WM_GETICON, ICON_SMALL, 0));
            PropSheet_PressButton(sheet, PSBTN_CANCEL);
        });
        EXPECT_EQ(0, ShowOptionsSheet(nullptr, 0, &options));
    }
    // The handle started as 1, so null shows that the sheet was really opened and asked.
    EXPECT_EQ(nullptr, ownIcon);
    // Cancel, and OK without a selection, switch nothing.
    {
        svtest::DialogAnswerer answer("Language selection", [&](HWND d) {
            SendDlgItemMessageA(d, IDC_LANGSEL_LIST, LB_SETCURSEL, WPARAM(-1), 0);
            svtest::ClickDialogButton(d, IDOK);  // nothing selected: the dialog stays
            svtest::ClickDialogButton(d, IDCANCEL);
        });
        EXPECT_EQ(0, ShowLanguageSelection(nullptr));
    }
    // English stays in effect, so dialogs opened later in the same process carry their English
    // captions.
    EXPECT_EQ(1033, g_Language.GetLanguage());
}
