// The cutting pages of the nesting options sheet and its Calibration page, with a scripted
// cutting interface: the Cutting page's boxes, paths and Browse, the Devices page's list, table
// assignment, commands and name dialogs, and the Calibration page's two sides.
#include "nesting/tests/CutDeviceDouble.h"
#include "nesting/tests/CutterRig.h"
#include "nesting/tests/OptionsSheetFixture.h"
#include "nesting/station/cut/Cutclass.h"
#include "nesting/station/model/HN_DeviceOptions.h"
#include "nesting/station/window/MirrCalDlgRes.h"
#include "nesting/station/model/MirrCalib.h"
#include "common/CLS_Language.h"
#include "common/MTH_Units.h"
#include "common/WinProc.h"
#include "common/tests/support/OperatorInput.h"

#include <algorithm>
#include <fstream>

namespace {

// Tests here drive the sheet through window messages inside the callback given to Run, then check
// what was stored once the sheet has closed. Where a test creates a device double, the double
// takes its devices from script and records its calls there, so script must be filled before the
// sheet opens and can be read afterwards. The export and import tests at the end create no double
// and write device keys to the registry instead. g_CuttingOptions is shared by the whole process,
// so the fixture copies it before each test and puts it back after.
class OptionsDevices : public OptionsSheetTest {
protected:
    // The copy is taken after the base set-up, so TearDown returns to the state that set-up left.
    void SetUp() override
    {
        OptionsSheetTest::SetUp();
        saved = *g_CuttingOptions;
        script.devices = {{"Zund", 1}, {"Graphtec", 3}, {"Comelz", 4}};
        // These two sizes come back as the Calibration page's table size text, and areaX also as
        // the right side's X origin.
        script.info.areaX = 1600.0f;
        script.info.areaY = 1200.0f;
    }
    // Runs after a failed test too, so changed options don't leak into the next one.
    void TearDown() override
    {
        *g_CuttingOptions = saved;
        OptionsSheetTest::TearDown();
    }
    // Matches a whole recorded line, arguments included. The record grows through the test, so a
    // hit may stem from an earlier step; to show that a step made no call, compare the record from
    // a remembered size on.
    bool Called(const std::string& call) const
    {
        return std::find(script.calls.begin(), script.calls.end(), call) != script.calls.end();
    }
    // Answers the file dialog with a path typed into its name field.
    static void AnswerFile(HWND d, const std::string& path)
    {
        // The name field is a combo box (cmb13) in some styles of the common file dialog and a
        // plain edit (edt1) in others, so whichever exists is filled.
        HWND name = GetDlgItem(d, cmb13) ? GetDlgItem(d, cmb13) : GetDlgItem(d, edt1);
        SetWindowTextA(name, path.c_str());
        svtest::ClickDialogButton(d, IDOK);
    }
    // Takes its argument by value because CharUpperA changes the text in place. It mirrors the
    // capitals in which the pages show and pass on chosen file paths.
    static std::string Upper(std::string s)
    {
        CharUpperA(&s[0]);
        return s;
    }
    // LB_SETCURSEL sends the parent no notification, so LBN_SELCHANGE is sent by hand; without it
    // the page would not learn of the new line.
    static void Select(HWND page, int list, int line)
    {
        SendDlgItemMessageA(page, list, LB_SETCURSEL, WPARAM(line), 0);
        Command(page, list, LBN_SELCHANGE);
    }
    // The value built here is overwritten in SetUp before a test body runs.
    CUTOPT saved{"Ombrel", "Sarvel\\Nest", "Cutting"};
    // The double works on this object itself, not on a copy: changes made to it while a double
    // exists take effect, and calls show up here at once.
    CutDeviceScript script;
};

}  // namespace

TEST_F(OptionsDevices, CuttingBoxesPathsAndBrowse)
{
    // Set before the sheet opens, because the page takes its first state from these options.
    CUTOPT& c = *g_CuttingOptions;
    // Each boundary and internal pair gets opposite values, as do the two default path choices, so
    // a box wired to its neighbour's field shows up.
    c.BackupDistanceBoundary = 1;
    c.BackupDistanceInternal = 0;
    c.FullControlBoundary = 0;
    c.FullControlInternal = 1;
    c.UseDefaultPath = 0;
    c.UseDefaultBin = 1;
    c.OnePiecePlotting = 1;
    c.NumberTraverse = 3;
    // Lower-case paths on purpose: had applying the page put them in capitals, as Browse does, the
    // registry check below would see it.
    snprintf(c.JobPathFile, sizeof c.JobPathFile, "%s", "c:\\jobs\\cut.bin");
    snprintf(c.MatPathFile, sizeof c.MatPathFile, "%s", "c:\\mat\\table.tab");
    // Opened and applied without Browse: the paths stay as they were.
    Run(0, [](HWND sheet) {
        HWND page = Show(sheet, Cutting);
        ASSERT_NE(nullptr, page);
        EXPECT_EQ(5, HN_OptionsLastPage());
        // Boxes in the order of the fields set above: 1036 and 1061 are the backup distances, 1037
        // and 1062 full control, 1034 and 1035 the default path choices.
        const struct { int id; bool on; } boxes[] = {{1036, true}, {1061, false}, {1037, false}, {1062, true}, {1034, false}, {1035, true}};
        for (const auto& b : boxes)
            EXPECT_EQ(b.on, Checked(page, b.id)) << b.id;
        EXPECT_FALSE(Enabled(page, 1038)) << "another path only when asked for";
        // UseDefaultPath is 0, so the table path in 1020 can be edited, while UseDefaultBin at 1
        // greys the jobs path in 1038.
        EXPECT_TRUE(Enabled(page, 1020));
        EXPECT_EQ("3", Text(page, 1017));
        // One click on each box inverts all six, so every stored value must differ from the one
        // set before the run, and the two path fields swap their enabled state.
        for (const auto& b : boxes)
            svtest::ClickDialogButton(page, b.id);
        EXPECT_TRUE(Enabled(page, 1038));
        EXPECT_FALSE(Enabled(page, 1020));
        // Text that isn't a number must not keep the old 3: it is stored as 0.
        SetDlgItemTextA(page, 1017, "x");
        Shot(sheet, "options_cutting");
        PropSheet_PressButton(sheet, PSBTN_OK);
    });
    const std::string key = regtest::Path(regtest::NestKey, "Cutting");
    EXPECT_EQ("c:\\jobs\\cut.bin", regtest::Read(key, "JobPathFile").Text());
    EXPECT_EQ("c:\\mat\\table.tab", regtest::Read(key, "MatPathFile").Text());
    // A fresh object built with the same three strings, so the checks see what was stored rather
    // than what g_CuttingOptions still holds.
    const CUTOPT stored("Ombrel", "Sarvel\\Nest", "Cutting");
    EXPECT_EQ(0, stored.BackupDistanceBoundary);
    EXPECT_EQ(1, stored.BackupDistanceInternal);
    EXPECT_EQ(1, stored.FullControlBoundary);
    EXPECT_EQ(0, stored.FullControlInternal);
    EXPECT_EQ(1, stored.UseDefaultPath);
    EXPECT_EQ(0, stored.UseDefaultBin);
    EXPECT_EQ(0, stored.NumberTraverse) << "not a number";
    EXPECT_EQ(1, stored.OnePiecePlotting) << "a template without the buttons keeps the choice";

    // Browse fills the field that lost the focus last, in capitals.
    const std::string jobs = svtest::TempDir() + "optjobs.bin", table = svtest::TempDir() + "opttable.tab";
    // The temporary stream closes at the end of the statement, so the file is complete and
    // unlocked when the dialog looks at it.
    std::ofstream(jobs) << "j";
    std::ofstream(table) << "t";
    Run(0, [&](HWND sheet) {
        HWND page = Show(sheet, Cutting);
        {
            // The answerer must exist before the command is sent, because the dialog is modal and
            // the command returns only once it has closed. The block ends this answerer before the
            // next one for the same title starts.
            svtest::DialogAnswerer open("Open", [&](HWND d) { AnswerFile(d, jobs); });
            Command(page, 1015);
            EXPECT_TRUE(open.Answered());
        }
        EXPECT_EQ(Upper(jobs), Text(page, 1038)) << "the jobs field by default";
        // No real focus moves in the test, so the notification that the page uses to remember the
        // field is sent directly. From here on Browse fills 1020 instead of 1038.
        Command(page, 1020, EN_KILLFOCUS);
        {
            svtest::DialogAnswerer open("Open", [&](HWND d) { AnswerFile(d, table); });
            Command(page, 1015);
            EXPECT_TRUE(open.Answered());
        }
        EXPECT_EQ(Upper(table), Text(page, 1020));
        {
            svtest::DialogAnswerer open("Open", [](HWND d) { svtest::ClickDialogButton(d, IDCANCEL); });
            Command(page, 1015);
        }
        EXPECT_EQ(Upper(table), Text(page, 1020)) << "Cancel changes nothing";
        PropSheet_PressButton(sheet, PSBTN_OK);
    });
    EXPECT_EQ(Upper(jobs), regtest::Read(key, "JobPathFile").Text());
    EXPECT_EQ(Upper(table), regtest::Read(key, "MatPathFile").Text());
    // Windows file names ignore case, so the original spelling also removes what the page named in
    // capitals.
    DeleteFileA(jobs.c_str());
    DeleteFileA(table.c_str());
}

TEST_F(OptionsDevices, TheAssignmentShownForADevice)
{
    ScopedCutDeviceDouble d(script);
    Run(0, [](HWND sheet) {
        HWND page = Show(sheet, Devices);
        // right, left, current and the boxes Right, Left, Unused it checks.
        const struct { int right, left, current; bool r, l, u; } rows[] = {
            {3, 4, 0, false, false, true}, {3, 4, 3, true, false, false}, {3, 4, 4, false, true, false},
            {3, 4, 1, false, false, true}, {3, 3, 3, true, true, false},  {0, 0, 0, false, false, true},
            {0, 0, 1, false, false, true},
        };
        for (const auto& row : rows) {
            // Called directly, not through the list, so that combinations with a current number of
            // 0 can be tried, which no scripted device has.
            DeviceOptions_SetChecks(page, row.right, row.left, row.current);
            EXPECT_EQ(row.r, Checked(page, IDC_DEVOPT_RIGHT)) << row.right << row.left << row.current;
            EXPECT_EQ(row.l, Checked(page, IDC_DEVOPT_LEFT)) << row.right << row.left << row.current;
            EXPECT_EQ(row.u, Checked(page, IDC_DEVOPT_UNUSED)) << row.right << row.left << row.current;
        }
        PropSheet_PressButton(sheet, PSBTN_CANCEL);
    });
}

TEST_F(OptionsDevices, DevicesListTablesAndApplyByNumber)
{
    {
        // The table assignment is read from the stored options, so it has to be saved before the
        // sheet opens. ChooseVCD 0 appears as Automatic on button 4506.
        Options o = Stored();
        o.system.RightVCD = 3;
        o.system.ChooseVCD = 0;
        o.Save(nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    }
    g_CuttingOptions->ActualDevice = 4;
    ScopedCutDeviceDouble d(script);
    Run(0, [this](HWND sheet) {
        HWND page = Show(sheet, Devices);
        ASSERT_NE(nullptr, page);
        EXPECT_EQ(6, HN_OptionsLastPage());
        HWND list = GetDlgItem(page, 1004);
        ASSERT_EQ(3, SendMessageA(list, LB_GETCOUNT, 0, 0));
        // Position 1 carries the number 3. Commands and assignments go by this item data, never by
        // the position.
        EXPECT_EQ(3, SendMessageA(list, LB_GETITEMDATA, 1, 0)) << "lines carry their VCD numbers";
        EXPECT_EQ(2, SendMessageA(list, LB_GETCURSEL, 0, 0)) << "the actual device, VCD 4";
        EXPECT_TRUE(Checked(page, IDC_DEVOPT_UNUSED));
        EXPECT_EQ("Automatic", Text(page, 4506));
        EXPECT_TRUE(Called("SetWMode 0"));
        Select(page, 1004, 1);
        EXPECT_TRUE(Checked(page, IDC_DEVOPT_RIGHT)) << "VCD 3 serves the right table";
        // Clicking a checked table box takes the device off that table, which leaves VCD 3 with
        // none and the right table free.
        svtest::ClickDialogButton(page, IDC_DEVOPT_RIGHT);
        EXPECT_TRUE(Checked(page, IDC_DEVOPT_UNUSED)) << "unchecked: no table";
        Select(page, 1004, 0);
        svtest::ClickDialogButton(page, IDC_DEVOPT_LEFT);
        EXPECT_TRUE(Checked(page, IDC_DEVOPT_LEFT));
        Select(page, 1004, 2);
        svtest::ClickDialogButton(page, IDC_DEVOPT_RIGHT);
        svtest::ClickDialogButton(page, IDC_DEVOPT_UNUSED);
        EXPECT_FALSE(Checked(page, IDC_DEVOPT_RIGHT)) << "Unused frees the device's table";
        svtest::ClickDialogButton(page, IDC_DEVOPT_RIGHT);
        svtest::ClickDialogButton(page, 4506);
        EXPECT_EQ("Manual", Text(page, 4506));
        Shot(sheet, "options_devices");
        PropSheet_PressButton(sheet, PSBTN_OK);
    });
    // The clicks add up to right = 4, left = 1 and manual choice = 1. VCD 3, which began on the
    // right, has no table any more.
    const Options o = Stored();
    EXPECT_EQ(4, o.system.RightVCD);
    EXPECT_EQ(1, o.system.LeftVCD);
    EXPECT_EQ(1, o.system.ChooseVCD);
}

TEST_F(OptionsDevices, DeviceCommandsAndNameDialogs)
{
    ScopedCutDeviceDouble d(script);
    const std::string file = svtest::TempDir() + "sv_vcd_out.reg";
    Run(0, [&](HWND sheet) {
        HWND page = Show(sheet, Devices);
        HWND list = GetDlgItem(page, 1004);
        // Edit and the job dialogs of the selected device.
        Select(page, 1004, 1);
        svtest::ClickDialogButton(page, 1015);
        EXPECT_TRUE(Called("SelectVCD 3"));
        EXPECT_TRUE(Called("Options 3 1"));
        EXPECT_TRUE(Called("NoCalibrateFn"));
        EXPECT_EQ(3, g_CuttingOptions->ActualDevice);
        // Selected again so that the job dialogs don't depend on the selection Edit leaves behind.
        Select(page, 1004, 1);
        // The two job buttons make the same call and differ only in its last argument, 0 for 1021
        // and 1 for 1022.
        svtest::ClickDialogButton(page, 1021);
        svtest::ClickDialogButton(page, 1022);
        EXPECT_TRUE(Called("EditJobs 3 0"));
        EXPECT_TRUE(Called("EditJobs 3 1"));
        // Rename shows the device's name.
        Select(page, 1004, 0);
        {
            std::string shown;
            // The shown name is copied inside the callback, while the dialog still exists, and
            // compared after it has closed.
            svtest::DialogAnswerer name("New Name", [&](HWND dlg) {
                shown = Text(dlg, 1038);
                SetDlgItemTextA(dlg, 1038, "Plotter");
                svtest::ClickDialogButton(dlg, IDOK);
            });
            svtest::ClickDialogButton(page, 1019);
            EXPECT_TRUE(name.Answered());
            EXPECT_EQ("Zund", shown);
        }
        EXPECT_TRUE(Called("RenameVCD 1 Plotter"));
        char line[64] = {};
        // LB_GETTEXT knows no buffer size, so the 64 bytes must hold the line; the new name needs
        // 8 with its terminator.
        SendMessageA(list, LB_GETTEXT, 0, LPARAM(line));
        EXPECT_STREQ("Plotter", line) << "refilled";
        // Add: a name typed to 65 characters keeps 64.
        {
            std::string proposed;
            svtest::DialogAnswerer name("New VCD", [&](HWND dlg) {
                proposed = Text(dlg, 1038);
                // One character over the limit, so the recorded call shows whether the name is cut
                // at 64.
                SetDlgItemTextA(dlg, 1038, std::string(65, 'n').c_str());
                svtest::ClickDialogButton(dlg, IDOK);
            });
            svtest::ClickDialogButton(page, 1017);
            EXPECT_EQ("New device", proposed);
        }
        EXPECT_TRUE(Called("NewVCD " + std::string(64, 'n')));
        EXPECT_TRUE(Called("SelectVCD 7")) << "the new device";
        // Cancel adds nothing.
        const size_t before = script.calls.size();
        {
            svtest::DialogAnswerer name("New VCD", [](HWND dlg) { svtest::ClickDialogButton(dlg, IDCANCEL); });
            svtest::ClickDialogButton(page, 1017);
        }
        // Counts only from the remembered size on, since the NewVCD call of the accepted dialog is
        // still in the record. Finding the text at position 0 with rfind is a test for a prefix.
        EXPECT_EQ(0, std::count_if(script.calls.begin() + long(before), script.calls.end(),
                                   [](const std::string& c) { return c.rfind("NewVCD", 0) == 0; }));
        // Export: Yes writes every device, No the selected one.
        Select(page, 1004, 2);
        for (const bool all : {true, false}) {
            svtest::DialogAnswerer save("Save As", [&](HWND dlg) { AnswerFile(dlg, file); });
            svtest::DialogAnswerer ask("Sarvel Nesting", [all](HWND dlg) { svtest::ClickDialogButton(dlg, all ? IDYES : IDNO); });
            svtest::ClickDialogButton(page, 1003);
            EXPECT_TRUE(save.Answered());
            EXPECT_TRUE(ask.Answered());
        }
        EXPECT_TRUE(Called("ExportVCD -1 " + Upper(file)));
        EXPECT_TRUE(Called("ExportVCD 4 " + Upper(file)));
        // Import (created disabled in the template; a language library may enable it).
        std::ofstream(file) << "REGEDIT4\r\n";
        {
            svtest::DialogAnswerer open("Open", [&](HWND dlg) { AnswerFile(dlg, file); });
            // The command goes to the page itself, so it arrives even though the button is
            // disabled.
            Command(page, 1020);
            EXPECT_TRUE(open.Answered());
        }
        EXPECT_TRUE(Called("ImportVCD " + Upper(file)));
        // Delete removes the selected device without a question.
        Select(page, 1004, 1);
        svtest::ClickDialogButton(page, 1018);
        EXPECT_TRUE(Called("RemoveVCD 3"));
        // Three scripted devices less the removed one. The double records NewVCD without adding to
        // its list, so the device added above doesn't count.
        EXPECT_EQ(2, SendMessageA(list, LB_GETCOUNT, 0, 0));
        EXPECT_EQ(3, g_CuttingOptions->ActualDevice) << "the removed device's number";
        PropSheet_PressButton(sheet, PSBTN_CANCEL);
    });
    DeleteFileA(file.c_str());
    // Checked while the double is still in place, so the zero comes from the page's own deletes
    // and not from the end of the double.
    EXPECT_EQ(0, script.live) << "each command's interface object is deleted";
}

TEST_F(OptionsDevices, WithoutDevicesTheCommandsDoNothing)
{
    // Emptied before the double and the sheet exist, so the page opens with an empty list.
    script.devices.clear();
    ScopedCutDeviceDouble d(script);
    Run(0, [this](HWND sheet) {
        HWND page = Show(sheet, Devices);
        EXPECT_EQ(0, SendDlgItemMessageA(page, 1004, LB_GETCOUNT, 0, 0));
        // Taken after the page is shown, because opening it may itself make calls.
        const size_t before = script.calls.size();
        // No answerer is set up, so a command that opened a dialog here would wait with nobody to
        // close it. Add (1017) and Import (1020) are not among these.
        for (int id : {1015, 1021, 1022, 1019, 1018, 1003})
            svtest::ClickDialogButton(page, id);
        EXPECT_EQ(before, script.calls.size());
        PropSheet_PressButton(sheet, PSBTN_CANCEL);
    });
}

TEST_F(OptionsDevices, CalibrationKeepsBothSidesAndWritesThem)
{
    ScopedCutDeviceDouble d(script);
    Run(0, [](HWND sheet) {
        HWND page = Show(sheet, Calibration);
        ASSERT_NE(nullptr, page);
        EXPECT_EQ(7, HN_OptionsLastPage());
        // Control 1016 is the one shown in place of the others when there is no device, as the
        // next test checks.
        EXPECT_FALSE(optest::OnDisplay(GetDlgItem(page, 1016), false));
        EXPECT_EQ("1600.00 mm x 1200.00 mm", Text(page, 1003));
        EXPECT_EQ(0, SendDlgItemMessageA(page, 1044, CB_GETCURSEL, 0, 0)) << "the window's side, left";
        EXPECT_EQ(3, SendDlgItemMessageA(page, 1045, CB_GETCOUNT, 0, 0));
        // 208 is the X origin of the side shown. It stays on the left side while the right one is
        // edited.
        Type(page, 208, "10");
        Type(page, 1069, "0");
        EXPECT_EQ("10.00", Text(page, 1069)) << "no size: the default 10 mm";
        // The right side: its own values; its device's table width is its X origin.
        SendDlgItemMessageA(page, 1044, CB_SETCURSEL, 1, 0);
        // CB_SETCURSEL sends no notification either, so CBN_SELCHANGE is sent by hand; this is the
        // step that makes the page swap the values of the two sides.
        Command(page, 1044, CBN_SELCHANGE);
        EXPECT_EQ("0.00", Text(page, 208));
        Type(page, 210, "20");
        // Position 1 is VCD 3, and choosing it replaces the right side's X origin with the
        // scripted areaX of 1600.
        SendDlgItemMessageA(page, 1045, CB_SETCURSEL, 1, 0);
        Command(page, 1045, CBN_SELCHANGE);
        EXPECT_EQ("1600.00", Text(page, 208));
        // Tools are stored counting from 1, so position 4 is saved as tool 5.
        SendDlgItemMessageA(page, 123, CB_SETCURSEL, 4, 0);
        Command(page, 123, CBN_SELCHANGE);
        // Inches on the Miscellaneous page: the origin is read in the unit shown.
        svtest::ClickDialogButton(Show(sheet, Misc), 208);
        page = Show(sheet, Calibration);
        EXPECT_EQ("0.79", Text(page, 210)) << "20 mm in inches";
        // Typed while inches are shown, so it means 1 inch and is stored as 1000, not as 1 mm.
        Type(page, 210, "1");
        // Back to the left: its values again.
        SendDlgItemMessageA(page, 1044, CB_SETCURSEL, 0, 0);
        Command(page, 1044, CBN_SELCHANGE);
        EXPECT_EQ("0.39", Text(page, 208)) << "10 mm in inches";
        Shot(sheet, "options_calibration");
        PropSheet_PressButton(sheet, PSBTN_OK);
    });
    // Load takes the side, 0 for left and 1 for right. Lengths are stored in thousandths of an
    // inch: 10 mm / 25.4 * 1000 = 393.7.
    Ilcalib left, right;
    left.Load(0);
    right.Load(1);
    // The tolerance is tight on purpose: had the rounded 0.39 on display been read back, the
    // origin would be 390. An untouched field must keep its exact value through changes of side
    // and unit.
    EXPECT_NEAR(393.7f, left.OriginX, 0.1f);
    EXPECT_NEAR(393.70078f, left.SizePoints, 0.001f);
    EXPECT_EQ(1, left.VCDcut);
    // 1600 / 25.4 * 1000 = 62992.1.
    EXPECT_NEAR(62992.1f, right.OriginX, 1.0f) << "1600 mm";
    EXPECT_NEAR(1000.0f, right.OriginY, 0.1f) << "1 inch";
    EXPECT_EQ(3, right.VCDcut);
    EXPECT_EQ(5, right.Tool);
}

TEST_F(OptionsDevices, CalibrationWithoutDevicesOrWithoutTheirInformation)
{
    {
        // The inner block ends the first double before the second one is made.
        script.devices.clear();
        ScopedCutDeviceDouble d(script);
        Run(0, [](HWND sheet) {
            HWND page = Show(sheet, Calibration);
            // Walks the page's child windows; only 1016 may be on display, and each other control
            // must be hidden.
            for (HWND c = GetWindow(page, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
                EXPECT_EQ(GetDlgCtrlID(c) == 1016, optest::OnDisplay(c, GetDlgCtrlID(c) == 1016)) << GetDlgCtrlID(c);
            Shot(sheet, "options_calibration_novcd");
            PropSheet_PressButton(sheet, PSBTN_CANCEL);
        });
    }
    // The device's information missing: the interface's text, then the choice of another.
    script.devices = {{"Zund", 1}, {"Graphtec", 3}};
    // The devices can be listed but the query for their information fails, which leads to the
    // message and then the choice.
    script.infoWorks = false;
    ScopedCutDeviceDouble d(script);
    bool told = false, chosen = false;
    // Both answerers are made before Run, because the dialogs appear while the Calibration page is
    // being shown. The flags are checked after the sheet has closed.
    svtest::DialogAnswerer tell("Sarvel Nesting", [&](HWND dlg) {
        told = true;
        svtest::ClickDialogButton(dlg, IDOK);
    });
    svtest::DialogAnswerer choose("Select VCD", [&](HWND dlg) {
        chosen = SendDlgItemMessageA(dlg, 1009, LB_GETCOUNT, 0, 0) == 2;
        SendDlgItemMessageA(dlg, 1009, LB_SETCURSEL, 1, 0);
        svtest::ClickDialogButton(dlg, IDOK);
    });
    Run(0, [](HWND sheet) {
        HWND page = Show(sheet, Calibration);
        EXPECT_EQ(1, SendDlgItemMessageA(page, 1045, CB_GETCURSEL, 0, 0)) << "VCD 3 chosen";
        EXPECT_EQ(std::string(28, ' '), Text(page, 1003)) << "no table size";
        PropSheet_PressButton(sheet, PSBTN_OK);
    });
    EXPECT_TRUE(told);
    EXPECT_TRUE(chosen);
    Ilcalib left;
    // The left side is the window's own, so the number chosen in the dialog is stored there by OK.
    left.Load(0);
    EXPECT_EQ(3, left.VCDcut);
}

TEST_F(OptionsDevices, SetCalibrationChangesTheSchemeShownNotTheWindowsCalibration)
{
    const std::string file = svtest::TempDir() + "OptSets.bin";
    // A file left by an earlier run would already hold sets and could make Define or the saving
    // behave differently.
    DeleteFileA(file.c_str());
    for (const char* name : {"SetA", "SetB"}) {
        // Both sets go into the same file, so the manager can switch between them without another
        // file being chosen.
        MirrCalib c(GetModuleHandleA(nullptr));
        c.SetFileName(file.c_str());
        ASSERT_EQ(1, c.Define(name, "", 3000.0f, 2000.0f, 4, 5));
        ASSERT_EQ(1, c.SaveCurrentSet());
    }
    {
        Ilcalib left;
        // Loaded first and then changed in two fields, so saving keeps the side's other values.
        left.Load(0);
        snprintf(left.CalibFile, sizeof left.CalibFile, "%s", file.c_str());
        snprintf(left.CalibScheme, sizeof left.CalibScheme, "%s", "SetA");
        left.Save(0);
    }
    ScopedCutDeviceDouble d(script);
    Run(0, [](HWND sheet) {
        HWND page = Show(sheet, Calibration);
        EXPECT_EQ("SetA", Text(page, 1049));
        svtest::DialogAnswerer manager("Calibration", [](HWND m) {
            HWND list = GetDlgItem(m, IDC_MC_LIST);
            for (int i = 0; i < SendMessageA(list, LB_GETCOUNT, 0, 0); ++i) {
                const auto* c = reinterpret_cast<const MirrCalib*>(SendMessageA(list, LB_GETITEMDATA, WPARAM(i), 0));
                // The set is found by name, so the test doesn't depend on the order of the list.
                // The item data is checked for null before its name is read.
                if (c && std::string(c->GetName()) == "SetB") {
                    SendMessageA(list, LB_SETCURSEL, WPARAM(i), 0);
                    SendMessageA(m, WM_COMMAND, MAKEWPARAM(IDC_MC_LIST, LBN_SELCHANGE), LPARAM(list));
                }
            }
            // Activate acts on the line selected just above, so the selection and its notification
            // have to come first and Close last.
            svtest::ClickDialogButton(m, IDC_MC_ACTIVATE);
            svtest::ClickDialogButton(m, IDC_MC_CLOSE);
        });
        svtest::ClickDialogButton(page, 1046);
        EXPECT_TRUE(manager.Answered());
        EXPECT_EQ("SetB", Text(page, 1049));
        EXPECT_STREQ("SetA", HN_SheetOptions()->ilcalib.CalibScheme) << "the window's options wait for Apply";
        EXPECT_STREQ("", g_NestSessions.GetActive()->calib->GetName()) << "the window's calibration untouched";
        PropSheet_PressButton(sheet, PSBTN_OK);
    });
    // Only after OK does the stored scheme change from SetA to SetB.
    Ilcalib left;
    left.Load(0);
    EXPECT_STREQ("SetB", left.CalibScheme);
    DeleteFileA(file.c_str());
}

TEST_F(OptionsDevices, SelectVcdEndsWithTheChosenNumberOrZero)
{
    CutDeviceDouble device(script);
    // LPARAM carries no type, so the pointer is converted to HN_CutDevice before it is passed on.
    // A cast straight from the double could give a different address if the base did not lie at
    // its start.
    HN_CutDevice* interfaceObject = &device;
    const auto show = [&] {
        return LangDialogBoxParam("HOTSEL_VCD", owner, sv::GuardedDlgProc<SelectVcdDlgProc>, LPARAM(interfaceObject));
    };
    {
        svtest::DialogAnswerer a("Select VCD", [](HWND d) {
            EXPECT_EQ(0, SendDlgItemMessageA(d, 1009, LB_GETCURSEL, 0, 0)) << "the first device selected";
            // Position 2 is Comelz with number 4, so the result must be the device's number and
            // not its position.
            SendDlgItemMessageA(d, 1009, LB_SETCURSEL, 2, 0);
            svtest::ClickDialogButton(d, IDOK);
        });
        EXPECT_EQ(4, show()) << "the number of the third device";
    }
    {
        svtest::DialogAnswerer a("Select VCD", [](HWND d) { svtest::ClickDialogButton(d, IDCANCEL); });
        EXPECT_EQ(0, show());
    }
    // The same double now reports no devices. No answerer is set up, so the call must return
    // without waiting for input.
    script.devices.clear();
    EXPECT_EQ(0, show()) << "nothing to choose from";
}

TEST_F(OptionsDevices, ARunningCutRefusesTheDeviceDialogs)
{
    ScopedCutDeviceDouble d(script);
    Run(0, [this](HWND sheet) {
        HWND page = Show(sheet, Devices);
        HN_NestSession* s = g_NestSessions.GetActive();
        // A session with a Cutclass whose closed is 0 counts as cutting. The object belongs to the
        // test, which deletes it below.
        s->cutting = new Cutclass;
        s->cutting->closed = 0;
        Select(page, 1004, 0);
        for (int id : {1015, 1021, 1022, 1019}) {
            // Each command gets its own answerer, so a command that went ahead without the refusal
            // is reported with its id.
            svtest::DialogAnswerer refused("Device Error...", [](HWND m) { svtest::ClickDialogButton(m, IDOK); });
            svtest::ClickDialogButton(page, id);
            EXPECT_TRUE(refused.Answered()) << id;
        }
        EXPECT_FALSE(Called("Options 1 1"));
        EXPECT_FALSE(Called("EditJobs 1 0"));
        EXPECT_EQ(1, g_CuttingOptions->ActualDevice) << "the device is remembered all the same";
        // Deleted and cleared before the sheet closes, so nothing that runs during closing sees a
        // running cut or a dangling pointer.
        delete s->cutting;
        s->cutting = nullptr;
        PropSheet_PressButton(sheet, PSBTN_CANCEL);
    });
}

TEST_F(OptionsDevices, TheExportOfTheRealInterfaceImportsWithRegedit)
{
    // One device of the cutting interface itself.
    const std::string derOda = "Software\\Ombrel\\Sarvel\\DerOda";
    // Removes device keys that an earlier run may have left, so the list holds just the one
    // written here.
    RegDeleteTreeA(HKEY_CURRENT_USER, derOda.c_str());
    const DWORD model = 0x1000, count = 1, version = 30300;
    // Indexed by device number, so entry 1 stands for VCD1 and entry 0 is not used.
    int32_t access[100] = {};
    access[1] = 1;
    regtest::Write(derOda + "\\VCD\\VCD1", "TypDriver", REG_DWORD, &model, sizeof model);
    // 12 is the size in bytes: 11 characters and the terminator, which REG_SZ data includes.
    regtest::Write(derOda + "\\VCD\\VCD1", "NameVCD", REG_SZ, "Exported HP", 12);
    regtest::Write(derOda + "\\VCD", "AccessVCD", REG_BINARY, access, sizeof access);
    regtest::Write(derOda + "\\VCD", "numVCD", REG_DWORD, &count, sizeof count);
    regtest::Write(derOda + "\\VCD", "Version", REG_DWORD, &version, sizeof version);
    const std::string file = svtest::TempDir() + "sv_vcd_all.reg";
    // With no file of that name, Save As has no reason to ask about overwriting, a question
    // nothing here would answer.
    DeleteFileA(file.c_str());
    Run(0, [&](HWND sheet) {
        HWND page = Show(sheet, Devices);
        char line[64] = {};
        SendDlgItemMessageA(page, 1004, LB_GETTEXT, 0, LPARAM(line));
        EXPECT_STREQ("Exported HP", line);
        svtest::DialogAnswerer save("Save As", [&](HWND dlg) { AnswerFile(dlg, file); });
        svtest::DialogAnswerer ask("Sarvel Nesting", [](HWND dlg) { svtest::ClickDialogButton(dlg, IDYES); });
        svtest::ClickDialogButton(page, 1003);
        EXPECT_TRUE(ask.Answered());
        PropSheet_PressButton(sheet, PSBTN_CANCEL);
    });
    // The keys must be gone before the import, or the final reads would find the originals and
    // prove nothing; the assertion after it makes sure of that.
    RegDeleteTreeA(HKEY_CURRENT_USER, (derOda + "\\VCD").c_str());
    ASSERT_FALSE(regtest::Read(derOda + "\\VCD\\VCD1", "NameVCD").found);
    // /S keeps regedit from asking for confirmation, and the quotes keep a path with spaces in one
    // piece.
    std::string command = "regedit.exe /S \"" + Upper(file) + "\"";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // CreateProcess takes a non-const command line, hence the address of the string's first
    // character.
    ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    // Waits at most 30 seconds for regedit to finish; the values read afterwards decide whether
    // the import worked.
    WaitForSingleObject(pi.hProcess, 30000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    EXPECT_EQ("Exported HP", regtest::Read(derOda + "\\VCD\\VCD1", "NameVCD").Text());
    EXPECT_EQ(model, regtest::Read(derOda + "\\VCD\\VCD1", "TypDriver").Dword());
    RegDeleteTreeA(HKEY_CURRENT_USER, derOda.c_str());
    DeleteFileA(file.c_str());
}

// A device file as another station exports one device (Export answered No: the device's keys
// alone), with its number changed, read by the page's Import with the real cutting interface:
// a number the list holds ends in the list with what the file gave it; a free number is written
// and named, with how it comes into use; a number no list holds is refused in words and nothing
// of it is written.
TEST_F(OptionsDevices, EveryImportedDeviceIsListedOrNamed)
{
    const std::string derOda = "Software\\Ombrel\\Sarvel\\DerOda";
    RegDeleteTreeA(HKEY_CURRENT_USER, derOda.c_str());
    const DWORD model = 0x1000, count = 3, version = 30300;
    int32_t access[100] = {};
    const char* names[] = {"Zund", "Graphtec", "Comelz"};
    // Numbers 1 to 3 are in use without a gap, so 4 is the lowest free number in the cases below.
    for (int n = 1; n <= 3; ++n) {
        const std::string key = derOda + "\\VCD\\VCD" + std::to_string(n);
        regtest::Write(key, "TypDriver", REG_DWORD, &model, sizeof model);
        regtest::Write(key, "NameVCD", REG_SZ, names[n - 1], DWORD(strlen(names[n - 1]) + 1));
        access[n] = 1;
    }
    regtest::Write(derOda + "\\VCD", "AccessVCD", REG_BINARY, access, sizeof access);
    regtest::Write(derOda + "\\VCD", "numVCD", REG_DWORD, &count, sizeof count);
    regtest::Write(derOda + "\\VCD", "Version", REG_DWORD, &version, sizeof version);
    const std::string exported = svtest::TempDir() + "sv_vcd_one.reg";
    DeleteFileA(exported.c_str());
    // Each case gives the number, the name, whether the list shows it, the words expected
    // otherwise, whether its key is written, and the key path. The order matters: 5 comes before
    // 4, because its message names 4 as still free. 100 is just past the end of a 100-entry access
    // table.
    std::vector<cutrig::ImportedDeviceCase> cases = {
        {"3", "Comelz of the other station", true, nullptr, true, "VCD\\VCD"},
        {"5", "Roland", false, "Add takes the lowest free number (now 4), so number 5 comes into use",
         true, "VCD\\VCD"},
        {"4", std::string(99, 'L'), false, "the next device added (Add) takes number 4", true, "VCD\\VCD"},
        {"100", "Hundred", false, "device VCD100 refused: no device list holds it", false, "VCD\\VCD"},
    };
    for (const cutrig::ImportedDeviceCase& c : cutrig::DeviceKeysInAnotherCase())
        cases.push_back(c);
    Run(0, [&](HWND sheet) {
        HWND page = Show(sheet, Devices);
        HWND list = GetDlgItem(page, 1004);
        // Reads through the handle taken once above; a property sheet hides a page that is left
        // rather than destroying it, so the handle stays valid. The 128 bytes hold the
        // 99-character name.
        auto lines = [&] {
            std::vector<std::string> out;
            for (LRESULT i = 0; i < SendMessageA(list, LB_GETCOUNT, 0, 0); ++i) {
                char line[128] = {};
                SendMessageA(list, LB_GETTEXT, WPARAM(i), LPARAM(line));
                out.push_back(line);
            }
            return out;
        };
        ASSERT_EQ((std::vector<std::string>{"Zund", "Graphtec", "Comelz"}), lines());
        // The operator's export of device 2 alone.
        Select(page, 1004, 1);
        {
            svtest::DialogAnswerer save("Save As", [&](HWND dlg) { AnswerFile(dlg, exported); });
            svtest::DialogAnswerer ask("Sarvel Nesting", [](HWND dlg) { svtest::ClickDialogButton(dlg, IDNO); });
            svtest::ClickDialogButton(page, 1003);
            EXPECT_TRUE(ask.Answered());
        }
        std::string one;
        {
            // Opened under the capital name the page gave the file, and in binary so that the line
            // ends stay as exported.
            std::ifstream in(Upper(exported), std::ios::binary);
            one.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        ASSERT_NE(std::string::npos, one.find("\\VCD\\VCD2]")) << one;
        // A one-device export must not carry the access table, so the import cannot learn from the
        // file which numbers are in use.
        ASSERT_EQ(std::string::npos, one.find("AccessVCD"));
        // Import, created disabled in the template, as a language library that enables it shows it.
        EnableWindow(GetDlgItem(page, 1020), TRUE);
        for (const cutrig::ImportedDeviceCase& c : cases) {
            SCOPED_TRACE(std::string(c.keys) + c.number);
            // Turns the export of device 2 into a file for the case's number and name, so each
            // case keeps the real export's format.
            const std::string text = cutrig::RenumberedDeviceFile(one, 2, "Graphtec", c.number, c.name, c.keys);
            ASSERT_NE(std::string::npos, text.find("\"" + c.name + "\""));
            const std::string file = svtest::TempDir() + "sv_vcd_" + c.number + ".reg";
            std::ofstream(file, std::ios::binary) << text;
            std::vector<std::string> told;
            {
                svtest::DialogAnswerer open("Open", [&](HWND dlg) { AnswerFile(dlg, file); });
                // Whether this box was answered is not checked, since a listed device should bring
                // none; its texts are collected and judged below.
                svtest::DialogAnswerer box("Sarvel Nesting", [&](HWND dlg) {
                    told.push_back(cutrig::BoxText(dlg));
                    svtest::ClickDialogButton(dlg, IDOK);
                });
                svtest::ClickDialogButton(page, 1020);
                EXPECT_TRUE(open.Answered());
            }
            // The list as the page shows it next.
            PropSheet_SetCurSel(sheet, nullptr, 0);
            Show(sheet, Devices);
            const std::vector<std::string> now = lines();
            EXPECT_EQ(c.listed, std::find(now.begin(), now.end(), c.name) != now.end());
            if (c.listed) {
                // The text after << is evaluated only when the check fails, and then told isn't
                // empty, so told[0] is valid.
                EXPECT_TRUE(told.empty()) << told[0];
            } else {
                // Has to be an ASSERT: it leaves the callback when there is no message, before
                // told[0] is read.
                ASSERT_EQ(1u, told.size()) << "the operator is told nothing of the device";
                EXPECT_NE(std::string::npos, told[0].find(c.words)) << told[0];
                if (c.written) {
                    EXPECT_NE(std::string::npos,
                              told[0].find("VCD" + std::string(c.number) + " \"" + c.name + "\":\n"))
                        << told[0];
                }
            }
            // Registry key names ignore case, so this one spelling also finds a key that a case
            // wrote in another.
            EXPECT_EQ(c.written,
                      regtest::Read(derOda + "\\VCD\\VCD" + c.number, "NameVCD").found);
            DeleteFileA(file.c_str());
        }
        PropSheet_PressButton(sheet, PSBTN_CANCEL);
    });
    RegDeleteTreeA(HKEY_CURRENT_USER, derOda.c_str());
    // The export was written under its name in capitals.
    DeleteFileA(Upper(exported).c_str());
}
