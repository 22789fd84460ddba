// The Calibration page of the "Digitize options" sheet with the real cutting interface (its
// devices defined in the registry): both sides kept and written, the origin in the sheet's unit,
// the plotting area and the right side's origin, the no-device state, the file dialog, the set
// manager and the refusal of a path the system cannot open. The 3000 x 1500 mm device is the
// scripted interface's (no model of the real one has that table).
#include "digitizing/tests/OptionsSheetFixture.h"
#include "nesting/tests/CutDeviceDouble.h"
#include "nesting/station/window/MirrCalDlgRes.h"
#include "common/ModulePath.h"
#include "common/tests/support/OperatorInput.h"

using dgttest::DigitSheetTest;

namespace {

// Each test works the sheet inside the callback given to Run and checks the stored result after
// Run returns. The checks made inside see the controls, and those made after it see what was
// written.
class CalibPage : public DigitSheetTest {
protected:
    // Makes the sheet open on the Calibration page. The callbacks take the current page's handle
    // without navigating, so with another page in front every control id would be looked up in the
    // wrong window.
    void SetUp() override
    {
        DigitSheetTest::SetUp();
        dgt::SetOptionsLastPage(dgt::PageCalibration);
    }
    // A control that does not exist counts as hidden too, since GetDlgItem then gives null and
    // IsWindowVisible answers FALSE for it.
    static bool Shown(HWND page, int id) { return IsWindowVisible(GetDlgItem(page, id)) != FALSE; }
    // Loads into a new object at each call, so a check never sees values left from an earlier one.
    // Side 0 is the left one, 1 the right.
    static Ilcalib Side(int side)
    {
        Ilcalib c;
        c.Load(side);
        return c;
    }
    static bool SideWritten(const char* side)
    {
        HKEY key;
        const std::string path = std::string(dgttest::CalibrateKey) + "\\" + side;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        // Only the presence of the value is asked for, so no buffer is passed. A key that exists
        // without "Tool" counts as not written.
        const bool has = RegQueryValueExA(key, "Tool", nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
        RegCloseKey(key);
        return has;
    }
};

}  // namespace

TEST_F(CalibPage, WithoutDevicesOnlyTheTextAndApplyWritesBothSides)
{
    Run(0, [](HWND sheet) {
        HWND page = PropSheet_GetCurrentPageHwnd(sheet);
        EXPECT_EQ("Calibration", Current(sheet));
        EXPECT_TRUE(Shown(page, IDC_CAL_NOVCD));
        for (int id : {IDC_CAL_SIDE, IDC_CAL_VCD, IDC_CAL_PATH, IDC_CAL_ORIGINX, IDC_OPT_DEFAULT})
            EXPECT_FALSE(Shown(page, id)) << id;
        Shot(sheet, "dgt_options_calibration_nodevice");
        // Nothing was edited before OK, so the write of both sides must not depend on a change.
        PropSheet_PressButton(sheet, PSBTN_OK);
    });
    // Asserted before the values are compared: fields equal to the defaults would not by
    // themselves show that anything was written.
    ASSERT_TRUE(SideWritten("Left")) << "the session's side";
    ASSERT_TRUE(SideWritten("Right")) << "the other side as the registry holds it";
    const Ilcalib fresh;
    for (int side : {0, 1}) {
        const Ilcalib c = Side(side);
        EXPECT_EQ(fresh.Tool, c.Tool);
        EXPECT_EQ(fresh.VCDcut, c.VCDcut);
        EXPECT_STREQ(fresh.CalibScheme, c.CalibScheme);
        EXPECT_STREQ(fresh.CalibFile, c.CalibFile);
    }
}

TEST_F(CalibPage, BothSidesKeptSwitchedAndWrittenWithTheRealInterface)
{
    dgttest::DefineDevices({{"Plotter", 0x1000}, {"Zund XL", 0x3007}});
    Run(0, [](HWND sheet) {
        HWND page = PropSheet_GetCurrentPageHwnd(sheet);
        EXPECT_FALSE(Shown(page, IDC_CAL_NOVCD));
        EXPECT_EQ(2, SendDlgItemMessageA(page, IDC_CAL_VCD, CB_GETCOUNT, 0, 0));
        EXPECT_EQ(0, SendDlgItemMessageA(page, IDC_CAL_VCD, CB_GETCURSEL, 0, 0)) << "device 1, the default";
        EXPECT_EQ("10000.00 mm x 10000.00 mm", Text(page, IDC_CAL_TABLE));
        EXPECT_EQ("Left (Single)", Text(page, IDC_CAL_SIDE));
        EXPECT_EQ("mm", Text(page, IDC_CAL_ORIGINX_UNIT));
        EXPECT_EQ(8, SendDlgItemMessageA(page, IDC_CAL_TOOL, CB_GETCOUNT, 0, 0));
        // Typed while the left side is shown and not yet saved. It has to survive the switch to
        // the right side and back, where it reads "100.00".
        Type(page, IDC_CAL_ORIGINX, "100");
        Shot(sheet, "dgt_options_calibration");
        // The right side: another tool and the device whose far end is its origin.
        Choose(page, IDC_CAL_SIDE, 1);
        // Tools are stored counting from 1, so list index 5 comes back as Tool 6.
        Choose(page, IDC_CAL_TOOL, 5);
        // Choosing the device on the right side fills in the origin from the table's width, 2500
        // mm here, with nothing typed.
        Choose(page, IDC_CAL_VCD, 1);
        EXPECT_EQ("2500.00 mm x 2200.00 mm", Text(page, IDC_CAL_TABLE));
        EXPECT_EQ("2500.00", Text(page, IDC_CAL_ORIGINX));
        Choose(page, IDC_CAL_SIDE, 0);
        EXPECT_EQ("100.00", Text(page, IDC_CAL_ORIGINX)) << "the left side's own";
        EXPECT_EQ(0, SendDlgItemMessageA(page, IDC_CAL_VCD, CB_GETCURSEL, 0, 0));
        PropSheet_PressButton(sheet, PSBTN_OK);
    });
    // The page shows millimetres but the stored origin has 39.3696 units to each: 100 mm gives
    // 3936.96 and 2500 mm gives 98424.
    const Ilcalib left = Side(0), right = Side(1);
    EXPECT_NEAR(3936.96f, left.OriginX, 0.05f) << "100 mm";
    EXPECT_EQ(2, left.Tool);
    EXPECT_EQ(6, right.Tool) << "kept in memory while the left side was shown";
    EXPECT_EQ(2, right.VCDcut);
    EXPECT_NEAR(98424.0f, right.OriginX, 1.0f) << "2500 mm";
    // Opening the side list writes both sides at once, the sheet then cancelled.
    Run(0, [](HWND sheet) {
        HWND page = PropSheet_GetCurrentPageHwnd(sheet);
        Choose(page, IDC_CAL_TOOL, 3);
        Choose(page, IDC_CAL_SIDE, 1);
        Choose(page, IDC_CAL_TOOL, 0);
        // Both tools must be chosen before the list drops down, because that is the moment of
        // writing; the Cancel below does not take it back.
        SendDlgItemMessageA(page, IDC_CAL_SIDE, CB_SHOWDROPDOWN, TRUE, 0);
        SendDlgItemMessageA(page, IDC_CAL_SIDE, CB_SHOWDROPDOWN, FALSE, 0);
        PropSheet_PressButton(sheet, PSBTN_CANCEL);
    });
    // The first run left tools 2 and 6, so 4 and 1 (indexes 3 and 0) can only come from the
    // cancelled sheet.
    EXPECT_EQ(4, Side(0).Tool);
    EXPECT_EQ(1, Side(1).Tool);
}

TEST_F(CalibPage, TheRightSidesOriginFromTheDevicesTable)
{
    // Declared ahead of the double so that it outlives it; its live count is still read after the
    // sheet has closed.
    CutDeviceScript script;
    // The second device has number 4 at list index 1, so the stored VCDcut shows that the device's
    // number is kept and not its place in the list.
    script.devices = {{"Small", 1}, {"Long table", 4}};
    script.info.areaX = 3000.0f;
    script.info.areaY = 1500.0f;
    ScopedCutDeviceDouble device(script);
    Run(0, [](HWND sheet) {
        HWND page = PropSheet_GetCurrentPageHwnd(sheet);
        Choose(page, IDC_CAL_SIDE, 1);
        Choose(page, IDC_CAL_VCD, 1);
        EXPECT_EQ("3000.00 mm x 1500.00 mm", Text(page, IDC_CAL_TABLE));
        EXPECT_EQ("3000.00", Text(page, IDC_CAL_ORIGINX));
        PropSheet_PressButton(sheet, PSBTN_OK);
    });
    EXPECT_EQ(4, Side(1).VCDcut);
    EXPECT_NEAR(118108.8f, Side(1).OriginX, 1.0f) << "3000 mm";
    EXPECT_EQ(0, script.live) << "no interface object outlives a message";
}

TEST_F(CalibPage, BrowseTheSetManagerAndATooLongPath)
{
    // At least one device is needed, as the path controls are hidden without any.
    dgttest::DefineDevices({{"Plotter", 0x1000}});
    const std::string folder = svtest::TempDir();
    const std::string file = folder + "mirror.bin";
    ASSERT_TRUE(svtest::WriteFileBytes(file, "")) << "a file of no set";
    int refusals = 0;
    Run(0, [&](HWND sheet) {
        HWND page = PropSheet_GetCurrentPageHwnd(sheet);
        bool browsed = false;
        {
            // The answerer has to exist before the click, which opens a modal dialog. Its block
            // ends it before the next dialog is expected.
            svtest::DialogAnswerer open("Open", [&](HWND d) {
                // The file name field is the combo box cmb13 in one style of the system dialog and
                // the edit box edt1 in another; the combo box is preferred if both exist.
                browsed = GetDlgItem(d, cmb13) || GetDlgItem(d, edt1);
                HWND name = GetDlgItem(d, cmb13) ? GetDlgItem(d, cmb13) : GetDlgItem(d, edt1);
                SetWindowTextA(name, file.c_str());
                svtest::ClickDialogButton(d, IDOK);
            });
            svtest::ClickDialogButton(page, IDC_CAL_BROWSE);
            EXPECT_TRUE(open.Answered());
        }
        EXPECT_TRUE(browsed) << "the system's open-file dialog";
        // The page shows the chosen path in capitals, so the expected text is converted too.
        // CharUpperA works in place on the string's own buffer.
        std::string upper = file;
        CharUpperA(&upper[0]);
        EXPECT_EQ(upper, Text(page, IDC_CAL_PATH));
        // The set manager on the chosen file, closed without a change.
        {
            svtest::DialogAnswerer manager("Calibration", [](HWND d) { svtest::ClickDialogButton(d, IDC_MC_CLOSE); });
            svtest::ClickDialogButton(page, IDC_CAL_SET);
            EXPECT_TRUE(manager.Answered()) << "MCDLG_MNG";
        }
        // Stays in place until the callback ends, past the final OK.
        svtest::DialogAnswerer message("Manual Digitizing", [&](HWND box) {
            ++refusals;
            optest::ClickButton(box, IDOK);
        });
        // 3 + 270 + 4 = 277 characters, more than the 260 of MAX_PATH.
        Type(page, IDC_CAL_PATH, (std::string("C:\\") + std::string(270, 'p') + ".bin").c_str());
        EXPECT_TRUE(message.Answered());
        EXPECT_EQ(upper, Text(page, IDC_CAL_PATH)) << "refused, the chosen path again";
        svtest::ClickDialogButton(sheet, IDOK);
    });
    EXPECT_EQ(1, refusals);
    std::string upper = file;
    CharUpperA(&upper[0]);
    // The side was never switched, so the path belongs to the left one; it is stored in capitals,
    // as shown, and the refused text left no trace.
    EXPECT_EQ(upper, std::string(Side(0).CalibFile));
}
