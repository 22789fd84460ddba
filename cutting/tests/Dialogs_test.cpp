// The setup dialogs driven through real messages on the display: the device choice, the device
// options sheet and its pages, the tool order dialogs. Screenshots are kept per dialog.
#include "cutting/DRV_O_DERODA.h"
#include "cutting/api/DRV_O_ChooseDialog.h"
#include "cutting/api/DRV_O_Factory.h"
#include "cutting/dialogs/DRV_O_Dialogs.h"
#include "cutting/driver/DRV_O_Father.h"
#include "common/SvHeap.h"
#include "cutting/output/DRV_O_Output.h"

#include "cutting/tests/CuttingFixtures.h"

#include "common/CLS_Language.h"

#include "common/tests/support/SvTestSupport.h"
#include "common/tests/support/OperatorInput.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {
// Caption by which the tests recognise the device choice dialog.
const char* const CHOICE = "Plotter options";

// A scratch registry tree with an interface on top of it. The root is declared first, so the
// interface is destroyed while its keys still exist.
struct Interface
{
    ScratchRoot root;
    std::unique_ptr<DRV_O_DERODA> d;
    // The VCDs are made before the interface, which reads the device table once.
    explicit Interface(uint32_t model = 0, const char* name = "Dev")
    {
        // Model 0 adds no VCD, which leaves the tree empty for tests that start from nothing.
        if (model)
            root.AddVCD(1, model, name);
        Open();
    }
    // Called again by tests that want to read stored settings back through a new interface. It
    // also points the interface at dialog_jobs.bin, so a test with a job file of its own has to
    // call SetPathJobs afterwards.
    void Open()
    {
        d.reset(new DRV_O_DERODA("-1", root.Root(), root.Product(), MTH_Units::MM));
        d->SetLanguage(1033);
        d->SetPathJobs(TempPath("dialog_jobs.bin").c_str());
    }
};

// The list entries carry the model's type code as item data, so the result does not depend on the
// order or wording of the list. 0 means that nothing is selected.
uint32_t SelectedModel(HWND dialog)
{
    LRESULT sel = SendDlgItemMessageA(dialog, 1009, CB_GETCURSEL, 0, 0);
    return sel == CB_ERR ? 0 : static_cast<uint32_t>(SendDlgItemMessageA(dialog, 1009, CB_GETITEMDATA, sel, 0));
}

// Finds the entry by its type code. A code that is not in the list leaves the selection alone, and
// the dialog hears nothing.
void ChooseModel(HWND dialog, uint32_t code)
{
    HWND list = GetDlgItem(dialog, 1009);
    int n = static_cast<int>(SendMessageA(list, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i)
        if (static_cast<uint32_t>(SendMessageA(list, CB_GETITEMDATA, i, 0)) == code) {
            SendMessageA(list, CB_SETCURSEL, i, 0);
            // CB_SETCURSEL does not notify the parent, so the message a user's choice would cause
            // is sent by hand. Without it the dialog would keep the picture and model of the
            // earlier entry.
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(1009, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
        }
}

// The bits of a bitmap, for comparing the picture shown with a resource.
std::vector<uint8_t> Bits(HBITMAP bitmap)
{
    BITMAP b;
    // A missing bitmap gives an empty vector, which compares unequal to a real picture.
    if (!bitmap || !GetObjectA(bitmap, sizeof(b), &b))
        return {};
    std::vector<uint8_t> bits(static_cast<size_t>(b.bmWidthBytes) * b.bmHeight);
    GetBitmapBits(bitmap, static_cast<LONG>(bits.size()), bits.data());
    return bits;
}

// The control keeps ownership of the bitmap handle, so it is read here and not deleted.
std::vector<uint8_t> PictureShown(HWND dialog)
{
    return Bits(reinterpret_cast<HBITMAP>(SendDlgItemMessageA(dialog, 1104, STM_GETIMAGE, IMAGE_BITMAP, 0)));
}

// Copies the bits first and then frees the bitmap, which LoadBitmapA made for this call.
std::vector<uint8_t> Resource(int id)
{
    HBITMAP b = LoadBitmapA(DRV_O_OwnModule(), MAKEINTRESOURCEA(id));
    std::vector<uint8_t> bits = Bits(b);
    DeleteObject(b);
    return bits;
}

// A property sheet normally creates a page's window when the page is first shown, so the page is
// selected before its handle is asked for. The switch also makes the sheet leave the page shown
// before.
HWND PageAt(HWND sheet, int index)
{
    PropSheet_SetCurSel(sheet, nullptr, index);
    return PropSheet_GetCurrentPageHwnd(sheet);
}

// Counts the tabs, which exist even for pages whose windows have not been created.
int PageCount(HWND sheet)
{
    return TabCtrl_GetItemCount(PropSheet_GetTabControl(sheet));
}

std::string Text(HWND page, int id)
{
    return svtest::WindowText(GetDlgItem(page, id));
}

// Returns the output method numbers behind the connector list, in list order, from the item data
// rather than the visible names.
std::vector<int> Connectors(HWND page)
{
    std::vector<int> methods;
    HWND list = GetDlgItem(page, 208);
    int n = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i)
        methods.push_back(static_cast<int>(SendMessageA(list, LB_GETITEMDATA, i, 0)));
    return methods;
}

bool Has(const std::vector<int>& v, int x)
{
    for (int i : v)
        if (i == x)
            return true;
    return false;
}

// "(none)" marks a value that is missing or not a string, so a test can tell it from an empty one.
std::string RegString(const ScratchRoot& root, const std::string& sub, const char* name)
{
    char value[600] = "";
    DWORD size = sizeof(value);
    if (RegGetValueA(HKEY_CURRENT_USER, root.Key(sub).c_str(), name, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
        return "(none)";
    return value;
}

// The message is sent, not posted: when the button opens a modal dialog, this returns after that
// dialog has closed. The answerer for such a dialog must therefore exist before the click.
void Click(HWND page, int id)
{
    SendMessageA(GetDlgItem(page, id), BM_CLICK, 0, 0);
}
}  // namespace

TEST(CuttingChoice, TheStoredModelIsSelectedAndCancelStoresItAgain)
{
    // The VCD starts as 0x2003, a model other than the one picked later, so a choice stored by
    // mistake would show.
    Interface i(0x2003, "Wild");
    std::string shown;
    svtest::DialogAnswerer choice(CHOICE, [&](HWND dlg) {
        // Read before the list is changed, so it names the entry the dialog selected by itself.
        shown = DRV_O_ModelDisplayName(SelectedModel(dlg));
        svtest::PumpMessages(150);
        svtest::SaveScreenshot("cutting_choice_wild");
        ChooseModel(dlg, 0x7001);  // changed in the list, then cancelled
        svtest::ClickDialogButton(dlg, IDCANCEL);
    });
    {
        // No sheet may follow a cancelled choice (this answerer's time-out ends with the block:
        // it would cancel every dialog of the thread).
        svtest::DialogAnswerer sheet("Properties - Wild TA2BL", [](HWND dlg) { PropSheet_PressButton(dlg, PSBTN_CANCEL); },
                                     500);
        // The last argument, 1, asks for the model choice although this VCD already has a model.
        // Cancelling it makes Options return 0.
        EXPECT_EQ(0, i.d->Options(nullptr, 1, 1));
        EXPECT_TRUE(choice.Answered());
        EXPECT_FALSE(sheet.Answered());
    }
    EXPECT_EQ("Wild TA2BL", shown);
    EXPECT_EQ(0x2003u, i.root.GetDword("VCD\\VCD1", "TypDriver", 0));
    // A VCD without a model: the first entry; Cancel stores 0.
    i.root.AddVCD(2, 0, "None");
    // Starts as a value that is neither "no selection" nor the expected code, so an answerer that
    // did not run would be noticed.
    uint32_t first = 1;
    svtest::DialogAnswerer none(CHOICE, [&](HWND dlg) {
        first = SelectedModel(dlg);
        svtest::ClickDialogButton(dlg, IDCANCEL);
    });
    EXPECT_EQ(0, i.d->Options(nullptr, 2, 1));
    EXPECT_EQ(0x1000u, first);
    // The dialog showed 0x1000 but was cancelled, so the 0 written by AddVCD must still be there.
    // The default of 7 tells a stored 0 from a value that is gone.
    EXPECT_EQ(0u, i.root.GetDword("VCD\\VCD2", "TypDriver", 7));
}

TEST(CuttingChoice, PicturesByFamilyAndANewModelOpensItsSheet)
{
    Interface i;
    // Planted before the sheet opens: the new model's sheet must show an empty folder instead, and
    // cancelling must leave this value in the registry.
    i.root.SetString("VCD\\VCD1\\out", "pathExtendCutterDriver", "C:\\old\\");
    std::vector<uint8_t> hp, jet, comelz;
    std::string hpName;
    svtest::DialogAnswerer choice(CHOICE, [&](HWND dlg) {
        // Name and picture are taken before the first change, so they belong to the entry selected
        // on opening.
        hpName = DRV_O_ModelDisplayName(SelectedModel(dlg));
        hp = PictureShown(dlg);
        ChooseModel(dlg, 0x6002);
        comelz = PictureShown(dlg);
        ChooseModel(dlg, 0x7001);
        jet = PictureShown(dlg);
        svtest::ClickDialogButton(dlg, IDOK);
    });
    int pages = 0;
    std::string scale, unit, directory;
    bool multipleTools = false;
    // Set up before Options is called, because the choice and the sheet that follows it both run
    // inside that one blocking call.
    svtest::DialogAnswerer sheet("Properties - WaterJet", [&](HWND dlg) {
        pages = PageCount(dlg);
        HWND general = PageAt(dlg, 0);
        scale = Text(general, 1047);
        unit = Text(general, 1048);
        multipleTools = IsDlgButtonChecked(general, 1041) == BST_CHECKED;
        svtest::PumpMessages(150);
        svtest::SaveScreenshot("cutting_sheet_general");
        HWND connection = PageAt(dlg, 1);
        directory = Text(connection, 230);
        svtest::PumpMessages(150);
        svtest::SaveScreenshot("cutting_sheet_connection");
        PageAt(dlg, 2);
        svtest::PumpMessages(150);
        svtest::SaveScreenshot("cutting_sheet_comm");
        // The last page is reached through the count, since the number of pages in front of it can
        // differ.
        PageAt(dlg, pages - 1);
        svtest::PumpMessages(150);
        svtest::SaveScreenshot("cutting_sheet_paths");
        PropSheet_PressButton(dlg, PSBTN_CANCEL);
    });
    // The result is 1 although the sheet was cancelled. The model had already been stored by OK in
    // the choice, which the check of "TypDriver" below relies on.
    EXPECT_EQ(1, i.d->Options(nullptr, 1, 1));
    EXPECT_TRUE(sheet.Answered());
    EXPECT_EQ("HP-GL compatible", hpName);
    // Picture ids go by family: the first entry shows 1000, model 0x6002 shows 6000 and model
    // 0x7001 shows 7000.
    EXPECT_EQ(Resource(1000), hp);
    EXPECT_EQ(Resource(6000), comelz);
    EXPECT_EQ(Resource(7000), jet);
    // Rules out that the comparisons above passed because no picture was read at all, which would
    // make these vectors empty and equal.
    EXPECT_NE(hp, jet);
    EXPECT_EQ(0x7001u, i.root.GetDword("VCD\\VCD1", "TypDriver", 0));
    // General, Connection, COM Settings, (two preview pages,) Material Table, Paths.
    EXPECT_TRUE(pages == 5 || pages == 7) << pages;
    // The model changed: its defaults and an empty loader folder are shown.
    EXPECT_EQ("1.00", scale);
    EXPECT_EQ("1", unit);
    EXPECT_TRUE(multipleTools);
    EXPECT_EQ("", directory);
    // Cancel wrote nothing of the sheet: the loader folder is still there.
    EXPECT_EQ("C:\\old\\", RegString(i.root, "VCD\\VCD1\\out", "pathExtendCutterDriver"));
}

TEST(CuttingChoice, TheTemplateDeviceAlwaysChooses)
{
    Interface i;
    svtest::DialogAnswerer choice(CHOICE, [&](HWND dlg) {
        ChooseModel(dlg, 0x1001);
        svtest::ClickDialogButton(dlg, IDOK);
    });
    svtest::DialogAnswerer sheet("Properties - HP 7475", [&](HWND dlg) { PropSheet_PressButton(dlg, PSBTN_CANCEL); });
    // The choice appears although the last argument is 0, unlike for an ordinary VCD that has a
    // model. Device number -1 goes straight into the section name, giving "VCD-1".
    EXPECT_EQ(1, i.d->Options(nullptr, -1, 0));
    EXPECT_TRUE(choice.Answered());
    EXPECT_EQ(0x1001u, i.root.GetDword("VCD\\VCD-1", "TypDriver", 0));
}

TEST(CuttingChoice, NewVCDEndToEnd)
{
    Interface i;
    svtest::DialogAnswerer choice(CHOICE, [&](HWND dlg) {
        ChooseModel(dlg, 0x1000);
        svtest::ClickDialogButton(dlg, IDOK);
    });
    svtest::DialogAnswerer sheet("Properties - HP General", [&](HWND dlg) { PropSheet_PressButton(dlg, PSBTN_OK); });
    // One call runs the choice and then the sheet. In an empty table the lowest free number is 1,
    // which is what comes back.
    int n = i.d->NewVCD(nullptr, "Cutter A");
    EXPECT_EQ(1, n);
    EXPECT_TRUE(sheet.Answered());
    DRV_O_DERODA_InfoVCD* info = i.d->GetInfoVCD(n, MTH_Units::MM);
    // Stops the test here on null, because the next lines read through the pointer.
    ASSERT_NE(nullptr, info);
    EXPECT_STREQ("Cutter A", info->Name);
    EXPECT_STREQ("HP General", info->Model);
}

TEST(CuttingSheet, CancelWritesNothingAndOkWritesThePages)
{
    Interface i(0x1000, "HP");
    // A rate for which the COM page has no button. The test later checks that the page shows none
    // as selected and that OK does not replace the stored 110.
    i.root.SetDword("VCD\\VCD1\\out", "baud rate", 110);
    i.root.SetDword("VCD\\VCD1", "plotsystem", 4);
    i.root.SetDword("VCD\\VCD1", "LabelWriter", 0x30);
    // Text of the whole product tree. Comparing it after Cancel catches a write to values this
    // test does not name.
    const std::string before = i.root.Dump();
    svtest::DialogAnswerer cancel("Properties - HP General", [&](HWND dlg) {
        HWND general = PageAt(dlg, 0);
        SetDlgItemTextA(general, 1047, "3.5");
        PropSheet_PressButton(dlg, PSBTN_CANCEL);
    });
    EXPECT_EQ(1, i.d->Options(nullptr, 1, 0));
    EXPECT_TRUE(cancel.Answered());
    EXPECT_EQ(before, i.root.Dump());

    bool toolSortShown = false, noBaudButton = false;
    svtest::DialogAnswerer ok("Properties - HP General", [&](HWND dlg) {
        HWND general = PageAt(dlg, 0);
        // Read before the page is edited, so it shows what the stored settings produced.
        toolSortShown = IsDlgButtonChecked(general, 1010) == BST_CHECKED;
        SetDlgItemTextA(general, 1047, "2.5");
        SetDlgItemTextA(general, 1049, "10");   // mm
        SetDlgItemTextA(general, 1050, "-0.5");
        SetDlgItemTextA(general, 1051, "1.25");
        SetDlgItemTextA(general, 1043, "IN;");
        CheckDlgButton(general, 1034, BST_CHECKED);
        CheckDlgButton(general, 1037, BST_CHECKED);
        SendDlgItemMessageA(general, 1048, CB_SETCURSEL, 9, 0);  // 100 of 1, 5, 10, 15, 20, 25, 30, 40, 50, 100
        HWND connection = PageAt(dlg, 1);
        HWND list = GetDlgItem(connection, 208);
        int n = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
        // The entry is found by its method number, since its position depends on which connectors
        // the list offers.
        for (int k = 0; k < n; ++k)
            if (SendMessageA(list, LB_GETITEMDATA, k, 0) == DRV_O_Output::M_FILE)
                SendMessageA(list, LB_SETCURSEL, k, 0);
        SetDlgItemTextA(connection, 229, "C:\\CUT\\OUT.PLT");
        HWND comm = PageAt(dlg, 2);
        noBaudButton = true;
        // The flag stays true when none of the buttons 113 to 121 is checked, the expected display
        // for 110 baud.
        for (int id = 113; id <= 121; ++id)
            noBaudButton &= IsDlgButtonChecked(comm, id) != BST_CHECKED;
        Click(comm, 27);  // 7 data bits
        Click(comm, 42);  // even parity
        SetDlgItemTextA(comm, 209, "4096");
        svtest::PumpMessages(150);
        svtest::SaveScreenshot("cutting_sheet_comm_set");
        PropSheet_PressButton(dlg, PSBTN_OK);
    });
    EXPECT_EQ(1, i.d->Options(nullptr, 1, 0));
    EXPECT_TRUE(ok.Answered());
    EXPECT_TRUE(toolSortShown);
    EXPECT_TRUE(noBaudButton);
    EXPECT_EQ(3u, i.root.GetDword("VCD\\VCD1", "plotsystem", 0));
    // The stored 0x30 survives and the bits 0x01 and 0x08 are added, which gives 0x39. Writing the
    // page must not clear bits that were already set.
    EXPECT_EQ(0x39u, i.root.GetDword("VCD\\VCD1", "LabelWriter", 0));
    EXPECT_EQ(100u, i.root.GetDword("VCD\\VCD1", "unit", 0));
    EXPECT_EQ(static_cast<DWORD>(DRV_O_Output::M_FILE), i.root.GetDword("VCD\\VCD1\\out", "method", 0));
    EXPECT_EQ(110u, i.root.GetDword("VCD\\VCD1\\out", "baud rate", 0));
    EXPECT_EQ(7u, i.root.GetDword("VCD\\VCD1\\out", "byte size", 0));
    // 2 is the Windows value for even parity.
    EXPECT_EQ(2u, i.root.GetDword("VCD\\VCD1\\out", "parity", 0));
    EXPECT_EQ(4096u, i.root.GetDword("VCD\\VCD1\\out", "InBuf size", 0));
    // A new interface reads the settings from the registry, so the checks below prove that they
    // were stored and not merely held in memory. The VCD has to be selected and its driver
    // initialised before the getters are asked.
    i.Open();
    ASSERT_EQ(1, i.d->SelectVCD(1));
    ASSERT_EQ(1, i.d->InitDriver());
    EXPECT_FLOAT_EQ(2.5f, i.d->GetScale());
    EXPECT_FLOAT_EQ(10.0f, i.d->GetMoveOriginX(MTH_Units::MM));
    EXPECT_FLOAT_EQ(-0.5f, i.d->GetMoveOriginY(MTH_Units::MM));
    EXPECT_FLOAT_EQ(1.25f, i.d->GetCalibrationX());
    DRV_O_DERODA_InfoVCD* info = i.d->GetInfoVCD(1, MTH_Units::MM);
    ASSERT_NE(nullptr, info);
    EXPECT_STREQ("File", info->Connection);
}

TEST(CuttingSheet, ConnectorLists)
{
    // Model and work mode together decide which connectors are offered. The model 0x1000 appears
    // twice so that the two modes can be compared on the same device.
    struct Case
    {
        uint32_t model;
        int workMode;
        const char* caption;
    } cases[] = {{0x1000, 1, "Properties - HP General"}, {0x7001, 0, "Properties - WaterJet"},
                 {0x1000, 0, "Properties - HP General"}};
    for (const Case& c : cases) {
        // A new fixture for each case clears the registry, so the method stored by one round
        // cannot reach the next.
        Interface i(c.model);
        i.d->SetWMode(c.workMode);
        std::vector<int> methods;
        int afterNone = 0;
        svtest::DialogAnswerer sheet(c.caption, [&](HWND dlg) {
            HWND connection = PageAt(dlg, 1);
            // The list is read before its selection is removed for the second half of the check.
            methods = Connectors(connection);
            // Nothing selected: the method is NULL.
            SendDlgItemMessageA(connection, 208, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
            PropSheet_PressButton(dlg, PSBTN_OK);
        });
        EXPECT_EQ(1, i.d->Options(nullptr, 1, 0));
        afterNone = static_cast<int>(i.root.GetDword("VCD\\VCD1\\out", "method", 0));
        // OK without a selected connector has to store the null method rather than keep an earlier
        // one.
        EXPECT_EQ(DRV_O_Output::M_NULL, afterNone);
        // Methods 9, 11 and 12 are expected in each of the three cases. In work mode 1 they are
        // the entire list, as the count of three shows.
        EXPECT_TRUE(Has(methods, 9) && Has(methods, 11) && Has(methods, 12));
        if (c.workMode == 1) {
            EXPECT_EQ(3u, methods.size());
        } else if (c.model == 0x7001) {
            // The WaterJet model has the methods 13 to 20 in addition, and lacks 5 and 10, which
            // the HP model offers in the same work mode.
            for (int m = 13; m <= 20; ++m)
                EXPECT_TRUE(Has(methods, m)) << m;
            EXPECT_FALSE(Has(methods, 10));
            EXPECT_FALSE(Has(methods, 5));
        } else {
            EXPECT_TRUE(Has(methods, 5));   // the pseudo-terminal rig's port
            EXPECT_TRUE(Has(methods, 10));
            EXPECT_FALSE(Has(methods, 17));
        }
    }
}

TEST(CuttingSheet, PathsGivenByTheInterfaceAreFixed)
{
    // The fixture has passed a job path through SetPathJobs, which is what should lock the job
    // controls on the Paths page. No material path was passed, so that edit must stay usable.
    Interface i(0x1000, "HP");
    // Both flags start opposite to what is expected, so the test fails if the answerer does not
    // run.
    bool jobsEnabled = true, materialsEnabled = false;
    std::string jobs;
    svtest::DialogAnswerer sheet("Properties - HP General", [&](HWND dlg) {
        HWND paths = PageAt(dlg, PageCount(dlg) - 1);
        jobs = Text(paths, 1038);
        jobsEnabled = IsWindowEnabled(GetDlgItem(paths, 1038)) && IsWindowEnabled(GetDlgItem(paths, 1015));
        materialsEnabled = IsWindowEnabled(GetDlgItem(paths, 1020)) != 0;
        SetDlgItemTextA(paths, 1020, "C:\\TABLES\\MINE.TAB");
        PropSheet_PressButton(dlg, PSBTN_OK);
    });
    EXPECT_EQ(1, i.d->Options(nullptr, 1, 0));
    EXPECT_EQ(TempPath("dialog_jobs.bin"), jobs);
    EXPECT_FALSE(jobsEnabled);
    EXPECT_TRUE(materialsEnabled);
    // The material path is stored at the product key and not in the section of the VCD.
    EXPECT_EQ("C:\\TABLES\\MINE.TAB", RegString(i.root, "", "MatPathFile"));
}

TEST(CuttingSheet, GeneralPageJobs)
{
    Interface i(0x1000, "HP");
    std::string jobs = TempPath("general_jobs.bin");
    // The test counts on knowing every name in the file, so a leftover file is removed first.
    DeleteFileA(jobs.c_str());
    i.d->SetPathJobs(jobs.c_str());
    {
        // Three jobs in the file: A, Copy A, Copy1 A; "copy a (old)" blocks by prefix too.
        std::unique_ptr<DRV_O_Father> keeper(DRV_O_FindCreator(0x1000)(i.root.Root(), i.root.Product(), jobs.c_str(), "", 1));
        // Another driver object writes the jobs without a dialog. It is destroyed at the end of
        // the block, before the sheet opens the same file. The name of 50 letters is there to make
        // the copy's name too long.
        for (const std::string& name : {std::string("A"), std::string("Copy A"), std::string("Copy1 A"), std::string(50, 'L')}) {
            std::unique_ptr<DRV_O_JobRec> job(keeper->CreateDefaultJob());
            snprintf(job->Name, sizeof(job->Name), "%s", name.c_str());
            ASSERT_EQ(1, keeper->SaveJob(job.get()));
        }
    }
    std::vector<std::string> names;
    std::string afterRemove;
    svtest::DialogAnswerer sheet("Properties - HP General", [&](HWND dlg) {
        HWND general = PageAt(dlg, 0);
        HWND combo = GetDlgItem(general, 1070);
        auto select = [&](const char* name) {
            // Starting at -1 searches the list from the top for the whole text, so "A" does not
            // find "Copy A".
            LRESULT k = SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name));
            SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(k), 0);
            SendMessageA(general, WM_COMMAND, MAKEWPARAM(1070, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
        };
        {
            // Copy goes on into the job sheet of the copy.
            svtest::DialogAnswerer copyEditor("Job Properties", [](HWND j) { PropSheet_PressButton(j, PSBTN_CANCEL); });
            // "Copy A" and "Copy1 A" are taken, so the copy should become "Copy2 A". Its job sheet
            // is cancelled, yet the copy is expected to stay in the list.
            select("A");
            Click(general, 1106);  // Copy
        }
        {
            svtest::DialogAnswerer copyEditor("Job Properties", [](HWND j) { PropSheet_PressButton(j, PSBTN_CANCEL); });
            // The copy's name is cut: "Copy " and 37 of the 50 letters make 42 characters.
            select(std::string(50, 'L').c_str());
            Click(general, 1106);
        }
        int n = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
        // The names are gathered after both copies and before the removal, so the list still holds
        // the two copies and their sources.
        for (int k = 0; k < n; ++k) {
            char text[80];
            SendMessageA(combo, CB_GETLBTEXT, k, reinterpret_cast<LPARAM>(text));
            names.push_back(text);
        }
        select("Copy A");
        Click(general, 1054);  // Remove: the entry before is selected
        // "Copy A" stood directly after "A", so "A" should now be selected.
        afterRemove = svtest::WindowText(combo);
        svtest::PumpMessages(150);
        svtest::SaveScreenshot("cutting_sheet_general_jobs");
        PropSheet_PressButton(dlg, PSBTN_CANCEL);
    });
    EXPECT_EQ(1, i.d->Options(nullptr, 1, 0));
    auto has = [&](const std::string& s) {
        for (const std::string& n : names)
            if (n == s)
                return true;
        return false;
    };
    EXPECT_TRUE(has("Copy2 A"));
    std::string all;
    for (const std::string& n : names)
        all += n + "|";
    EXPECT_TRUE(has("Copy " + std::string(37, 'L'))) << all;
    EXPECT_EQ("A", afterRemove);
}

TEST(CuttingToolOrder, UpDownEditAndOk)
{
    ScratchRoot root;
    root.AddVCD(1, 0x1000, "HP");
    std::unique_ptr<DRV_O_Father> d(DRV_O_FindCreator(0x1000)(root.Root(), root.Product(), "", "", 1));
    d->LoadSettings();
    // Marks the fifth entry with a flag and a note. They must travel with the tool when it moves,
    // so a swap of tool numbers alone would fail the checks below.
    d->GetToolOrder()[4].StopAfter = 1;
    d->GetToolOrder()[4].Note = "five";
    std::string first, itemText;
    // Has to exist before the sort dialog runs, since the item dialog is opened from inside it.
    svtest::DialogAnswerer item("Tool setting", [&](HWND dlg) {
        itemText = svtest::WindowText(GetDlgItem(dlg, 1104));
        // This change is then cancelled, so StopAfter must still be 1 at the end.
        CheckDlgButton(dlg, 1034, BST_UNCHECKED);
        svtest::ClickDialogButton(dlg, IDCANCEL);  // leaves the item as it was
    });
    svtest::DialogAnswerer sort("Tool sort", [&](HWND dlg) {
        svtest::PumpMessages(50);  // the list is filled by a posted command
        HWND list = GetDlgItem(dlg, 1099);
        auto select = [&](int k) {
            // Index -1 addresses all rows. Clearing them first leaves exactly one row selected for
            // the Up and Down buttons.
            ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
            ListView_SetItemState(list, k, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        };
        select(0);
        svtest::ClickDialogButton(dlg, 1015);  // Up on position 1: nothing moves
        // Index 90 is position 91, the last one. Down must leave it in place, which the later
        // check for tool 91 at index 90 confirms.
        select(90);
        svtest::ClickDialogButton(dlg, 1017);  // Down on position 91
        select(4);
        svtest::ClickDialogButton(dlg, 1015);  // position 5 to 4
        char text[32];
        // After the move, tool 5 should stand in row 3 and tool 4 in row 4. The first column of
        // row 3 therefore reads "05".
        ListView_GetItemText(list, 3, 0, text, sizeof(text));
        first = text;
        svtest::PumpMessages(150);
        svtest::SaveScreenshot("cutting_tool_order");
        // Edit Tool setting, clicked (queued: the dialog it opens runs in this dialog's loop and is
        // answered by "Tool setting").
        EXPECT_TRUE(optest::ClickButton(dlg, 1018));
        // OK is delayed so that the queued click can open the item dialog and have it answered
        // first. Pressing OK right here would end the sort dialog before that. The timer removes
        // itself, so it fires once.
        SetTimer(dlg, 7, 600, [](HWND w, UINT, UINT_PTR id, DWORD) {
            KillTimer(w, id);
            SendMessageA(w, WM_COMMAND, IDOK, 0);
        });
    });
    // Returns 1 for OK and 2 for Cancel, the values of IDOK and IDCANCEL.
    EXPECT_EQ(1, ShowToolSortDialog(nullptr, d.get()));
    EXPECT_TRUE(item.Answered());
    EXPECT_EQ("05", first);
    EXPECT_EQ("Tool 05", itemText);
    EXPECT_EQ(1, d->ToolSort_GetTool(0));
    EXPECT_EQ(5, d->ToolSort_GetTool(3));
    EXPECT_EQ(4, d->ToolSort_GetTool(4));
    EXPECT_EQ(91, d->ToolSort_GetTool(90));
    // The flag and note set at index 4 are now at index 3, and index 4 holds the unflagged entry
    // of tool 4.
    EXPECT_EQ(1, d->GetToolOrder()[3].StopAfter);
    EXPECT_STREQ("five", d->GetToolOrder()[3].Note.c_str());
    EXPECT_EQ(0, d->GetToolOrder()[4].StopAfter);
    // Cancel leaves the driver.
    svtest::DialogAnswerer cancel("Tool sort", [&](HWND dlg) { svtest::ClickDialogButton(dlg, IDCANCEL); });
    // Changed directly in the driver. The cancelled dialog must not write its own copy of the
    // order over it.
    d->GetToolOrder()[0].Tool = 42;
    EXPECT_EQ(2, ShowToolSortDialog(nullptr, d.get()));
    EXPECT_EQ(42, d->ToolSort_GetTool(0));
}

TEST(CuttingSheet, GeneralPageMessages)
{
    // An empty job file: the default-job entry alone; Calibration says no job is selected.
    {
        Interface i(0x1000, "HP");
        std::string jobs = TempPath("empty_jobs.bin");
        DeleteFileA(jobs.c_str());
        i.d->SetPathJobs(jobs.c_str());
        // Kept outside the answerers, because the one that closes the message box must also close
        // the sheet beneath it.
        HWND sheetWindow = nullptr;
        std::string entry, message;
        svtest::DialogAnswerer sheet("Properties - HP General", [&](HWND dlg) {
            sheetWindow = dlg;
            HWND general = PageAt(dlg, 0);
            entry = svtest::WindowText(GetDlgItem(general, 1070));
            // Posted, so this answerer returns before the message box opens. The box is then
            // handled by its own answerer.
            PostMessageA(GetDlgItem(general, 1004), BM_CLICK, 0, 0);
        });
        svtest::DialogAnswerer box("Job warning", [&](HWND dlg) {
            // 0xFFFF is the control id of the text in a standard message box.
            message = svtest::WindowText(GetDlgItem(dlg, 0xFFFF));
            svtest::ClickDialogButton(dlg, IDOK);
            // Posted so that the sheet receives it after the message box has ended and control is
            // back in the sheet's loop.
            PostMessageA(sheetWindow, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
        });
        EXPECT_EQ(1, i.d->Options(nullptr, 1, 0));
        EXPECT_EQ("This is default job for HP-GL compatible", entry);
        EXPECT_EQ("No Job selected.", message);
    }
    // A read-only job file: Remove says so.
    {
        Interface i(0x1000, "HP");
        std::string jobs = TempPath("readonly_jobs.bin");
        // DeleteFileA refuses a read-only file, so the attribute is cleared first.
        SetFileAttributesA(jobs.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(jobs.c_str());
        {
            std::unique_ptr<DRV_O_Father> keeper(DRV_O_FindCreator(0x1000)(i.root.Root(), i.root.Product(), jobs.c_str(), "", 1));
            std::unique_ptr<DRV_O_JobRec> job(keeper->CreateDefaultJob());
            ASSERT_EQ(1, keeper->SaveJob(job.get()));
        }
        // Set after the job is saved and its writer destroyed, since saving needs a writable file.
        SetFileAttributesA(jobs.c_str(), FILE_ATTRIBUTE_READONLY);
        i.d->SetPathJobs(jobs.c_str());
        // With a null calibration function the Calibration button should be disabled, which the
        // sheet's answerer reads.
        i.d->SetCalibrateFn(nullptr, 0);
        HWND sheetWindow = nullptr;
        bool calibrationEnabled = true;
        std::string message;
        svtest::DialogAnswerer sheet("Properties - HP General", [&](HWND dlg) {
            sheetWindow = dlg;
            HWND general = PageAt(dlg, 0);
            calibrationEnabled = IsWindowEnabled(GetDlgItem(general, 1004)) != 0;
            PostMessageA(GetDlgItem(general, 1054), BM_CLICK, 0, 0);
        });
        svtest::DialogAnswerer box("Remove Job", [&](HWND dlg) {
            message = svtest::WindowText(GetDlgItem(dlg, 0xFFFF));
            svtest::PumpMessages(100);
            svtest::SaveScreenshot("cutting_sheet_readonly");
            svtest::ClickDialogButton(dlg, IDOK);
            PostMessageA(sheetWindow, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
        });
        EXPECT_EQ(1, i.d->Options(nullptr, 1, 0));
        // Made writable again so that the file can be deleted later.
        SetFileAttributesA(jobs.c_str(), FILE_ATTRIBUTE_NORMAL);
        EXPECT_FALSE(calibrationEnabled);
        EXPECT_EQ("Job file is Read-Only !", message);
    }
}

TEST(CuttingSheet, TheJobsSheet)
{
    Interface i(0x1000, "HP");
    int pages = 0;
    svtest::DialogAnswerer sheet("Properties - HP General", [&](HWND dlg) {
        pages = PageCount(dlg);
        // Page 0 is the general page here too. The edit proves that this shorter sheet writes its
        // settings on OK.
        SetDlgItemTextA(PageAt(dlg, 0), 1044, "SP0;");
        PropSheet_PressButton(dlg, PSBTN_OK);
    });
    EXPECT_EQ(1, i.d->EditJobs(nullptr, 1, 0));
    EXPECT_EQ(2, pages);
    EXPECT_EQ("SP0;", RegString(i.root, "VCD\\VCD1", "end string"));
    // A VCD without a model: nothing shown.
    i.root.AddVCD(2, 0, "None");
    // No answerer is set up for this call. It has to return 0 by itself, without opening a dialog.
    EXPECT_EQ(0, i.d->EditJobs(nullptr, 2, 0));
}

TEST(CuttingMaterialPage, EditsCancelAndOk)
{
    Interface i(0x1000, "HP");
    std::string table = TempPath("page_materials.tab");
    // The file must not exist at the start, because the check after Cancel is that it was not
    // created.
    DeleteFileA(table.c_str());
    i.root.SetString("", "MatPathFile", table.c_str());
    // The material page comes just before the last page, Paths, so it is counted from the end.
    auto materialPage = [](HWND dlg) { return PageAt(dlg, PageCount(dlg) - 2); };
    auto edit = [](HWND page, int id, const char* text) {
        SetDlgItemTextA(page, id, text);
        // Setting the text by program does not move the focus. The page takes an edit over on
        // EN_KILLFOCUS, so that message is sent by hand.
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
    };
    auto cell = [](HWND page, int item, int column) {
        char text[80] = "";
        ListView_GetItemText(GetDlgItem(page, 1099), item, column, text, sizeof(text));
        return std::string(text);
    };
    std::string first, index;
    // Edits, then Cancel: the file stays as it was.
    svtest::DialogAnswerer cancel("Properties - HP General", [&](HWND dlg) {
        HWND page = materialPage(dlg);
        first = cell(page, 0, 0);
        index = Text(page, 1101);
        // An edit that Cancel has to drop. The second opening checks that row 0 does not show this
        // name.
        edit(page, 1054, "Changed");
        PropSheet_PressButton(dlg, PSBTN_CANCEL);
    });
    EXPECT_EQ(1, i.d->Options(nullptr, 1, 0));
    EXPECT_EQ("00", first);
    EXPECT_EQ("0", index);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(table.c_str()));
    // The next opening shows the file's rows; edits and OK write them.
    std::string name0, flipped, copied, same;
    svtest::DialogAnswerer ok("Properties - HP General", [&](HWND dlg) {
        HWND page = materialPage(dlg);
        name0 = cell(page, 0, 1);
        edit(page, 1054, "Calf leather");
        edit(page, 1095, "12");
        edit(page, 1100, "ab");  // letters: 0
        // The letters typed into edit 1100 read as 0 and appear in column 4 with three digits,
        // "000".
        flipped = cell(page, 0, 4);
        {
            // "Copy row to" the current row changes nothing; row 3 takes the row.
            svtest::DialogAnswerer target("Target Row", [](HWND t) { svtest::ClickDialogButton(t, IDOK); });
            // Returns after the target dialog has closed, so the cell read next shows the finished
            // copy. The target list is left on its initial selection, the current row.
            Click(page, 1017);
            same = cell(page, 0, 1);
        }
        {
            svtest::DialogAnswerer target("Target Row", [](HWND t) {
                SendDlgItemMessageA(t, 1104, LB_SETCURSEL, 3, 0);
                svtest::ClickDialogButton(t, IDOK);
            });
            Click(page, 1017);
            // Joins two columns of the target row. The 12 typed into row 0 appears as "012", which
            // gives "Calf leather/012".
            copied = cell(page, 3, 1) + "/" + cell(page, 3, 2);
        }
        svtest::PumpMessages(150);
        svtest::SaveScreenshot("cutting_sheet_material");
        PropSheet_PressButton(dlg, PSBTN_OK);
    });
    EXPECT_EQ(1, i.d->Options(nullptr, 1, 0));
    EXPECT_NE("Changed", name0);
    EXPECT_EQ("000", flipped);
    EXPECT_EQ("Calf leather", same);
    EXPECT_EQ("Calf leather/012", copied);
    std::string bytes = svtest::ReadFileBytes(table);
    // Prints the start of the file when the name is not found.
    EXPECT_NE(std::string::npos, bytes.find("Calf leather")) << bytes.substr(0, 300);
}

TEST(CuttingCalibration, MeasuredValuesRectanglesAndTheFigure)
{
    std::string plot = TempPath("calibration.plt");
    DeleteFileA(plot.c_str());
    ScratchRoot* rootOf = nullptr;
    Interface i(0x1000, "HP");
    rootOf = &i.root;
    // Sends the plot to a file, so the calibration figure can be checked as text after the dialog
    // has closed.
    rootOf->SetDword("VCD\\VCD1\\out", "method", DRV_O_Output::M_FILE);
    rootOf->SetString("VCD\\VCD1\\out", "OutFile", plot.c_str());
    // 40 steps per millimetre, the scale behind the coordinates expected in the figure.
    rootOf->SetDword("VCD\\VCD1", "unit", 40);
    // A job to calibrate with (the default-job entry refuses).
    std::string jobs = TempPath("calibration_jobs.bin");
    DeleteFileA(jobs.c_str());
    {
        std::unique_ptr<DRV_O_Father> keeper(DRV_O_FindCreator(0x1000)(i.root.Root(), i.root.Product(), jobs.c_str(), "", 1));
        std::unique_ptr<DRV_O_JobRec> job(keeper->CreateDefaultJob());
        ASSERT_EQ(1, keeper->SaveJob(job.get()));
    }
    i.d->SetPathJobs(jobs.c_str());
    std::string title, shownX, afterSwitch, afterReset, pageX, pageY, pageAfterCancel;
    svtest::DialogAnswerer sheet("Properties - HP General", [&](HWND dlg) {
        HWND general = PageAt(dlg, 0);
        {
            svtest::DialogAnswerer calib("Calibration for HP General", [&](HWND c) {
                title = svtest::WindowText(c);
                shownX = Text(c, 1051);
                Click(c, 1003);  // plots the figure and enables the value edits
                // The figure's side is 10 in the unit shown, and 10.1 is entered as measured. The
                // factor becomes 10 / 10.1 = 0.990099.
                SetDlgItemTextA(c, 1051, "10.1");
                SendMessageA(c, WM_COMMAND, MAKEWPARAM(1051, EN_KILLFOCUS), 0);
                // Not a number: the Y factor is expected to stay at 1.000000.
                SetDlgItemTextA(c, 1052, "text");
                SendMessageA(c, WM_COMMAND, MAKEWPARAM(1052, EN_KILLFOCUS), 0);
                SetDlgItemTextA(c, 1053, "10");
                // The second unit is ten times finer than the first, so the 10 typed in edit 1053
                // has to read 100.
                SendDlgItemMessageA(c, 1048, CB_SETCURSEL, 1, 0);
                SendMessageA(c, WM_COMMAND, MAKEWPARAM(1048, CBN_SELCHANGE), 0);
                afterSwitch = Text(c, 1053);
                svtest::PumpMessages(150);
                svtest::SaveScreenshot("cutting_calibration");
                svtest::ClickDialogButton(c, IDOK);
            });
            Click(general, 1004);
        }
        // Read after the dialog closed with OK, to see that the factors were passed back to the
        // general page.
        pageX = Text(general, 1051);
        pageY = Text(general, 1052);
        {
            svtest::DialogAnswerer calib("Calibration for HP General", [&](HWND c) {
                SendDlgItemMessageA(c, 1048, CB_SETCURSEL, 3, 0);
                SendMessageA(c, WM_COMMAND, MAKEWPARAM(1048, CBN_SELCHANGE), 0);
                // Resets the values inside a dialog that is then cancelled. The general page must
                // keep the 0.990099 from the first round.
                Click(c, 1060);
                afterReset = Text(c, 1051);
                svtest::ClickDialogButton(c, IDCANCEL);
            });
            Click(general, 1004);
        }
        pageAfterCancel = Text(general, 1051);
        PropSheet_PressButton(dlg, PSBTN_OK);
    });
    EXPECT_EQ(1, i.d->Options(nullptr, 1, 0));
    EXPECT_EQ("Calibration for HP General", title);
    EXPECT_EQ("10.000000", shownX);
    EXPECT_EQ("100.000000", afterSwitch);
    EXPECT_EQ("0.990099", pageX);
    EXPECT_EQ("1.000000", pageY);
    EXPECT_EQ("3000.000000", afterReset);
    EXPECT_EQ("0.990099", pageAfterCancel);
    // The figure at 40 steps per millimetre: the 4000-step square with its corner at (2000, 2000),
    // the two axes.
    std::string out = ReadFileBytes(plot);
    EXPECT_NE(std::string::npos, out.find("PU2000,2000;\r\nPD2000,6000;\r\nPD6000,6000;\r\nPD6000,2000;\r\nPD2000,2000;"))
        << out;
    // At 40 steps per millimetre the axes are 6800 / 40 = 170 mm and 8000 / 40 = 200 mm long. The
    // figure was plotted before the measured values were typed, so the new factor does not appear
    // in it.
    EXPECT_NE(std::string::npos, out.find("PU0,6800;\r\nPD0,0;\r\nPD8000,0;")) << out;
    // Leaves a copy of the plot in the test's binary folder.
    std::ofstream(std::string(SV_TEST_BINARY_DIR) + "/hpgl_calibration.plt", std::ios::binary) << out;
    // Reads the factor back through a new interface, which shows that OK on the sheet stored it.
    i.Open();
    ASSERT_EQ(1, i.d->SelectVCD(1));
    ASSERT_EQ(1, i.d->InitDriver());
    EXPECT_NEAR(0.990099, i.d->GetCalibrationX(), 1e-6);
}

TEST(CuttingCalibration, OnlyAGeneralPageOwnerCarriesADriver)
{
    DRV_O_DERODA_InfoCalib info{1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 2};
    HWND other = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // The window carries user data that is not a driver. DefaultCalibrate must return 0 for it and
    // not use the number as a pointer.
    SetWindowLongPtrA(other, GWLP_USERDATA, 12345);
    EXPECT_EQ(0, DRV_O_Father::DefaultCalibrate(other, &info, 0));
    EXPECT_EQ(0, DRV_O_Father::DefaultCalibrate(nullptr, &info, 0));
    DestroyWindow(other);
    // A refused call must leave the caller's values as they were.
    EXPECT_FLOAT_EQ(1.0f, info.CalibX);
}

TEST(CuttingJobSheet, AddAndEditThroughTheGeneralPage)
{
    Interface i(0x1000, "HP");
    std::string jobs = TempPath("jobsheet_jobs.bin");
    DeleteFileA(jobs.c_str());
    i.d->SetPathJobs(jobs.c_str());
    std::string selected, widthAfterZero, widthAfterHuge, pageTitle, speedLayer2;
    bool widthEnabledLarge = true, widthEnabledUser = false, lineTypesHidden = false;
    svtest::DialogAnswerer sheet("Properties - HP General", [&](HWND dlg) {
        HWND general = PageAt(dlg, 0);
        {
            svtest::DialogAnswerer job("Job Properties", [&](HWND j) {
                HWND setup = PageAt(j, 0);
                // Asks whether the control is visible rather than enabled, since the setup page
                // should hide it for this model.
                lineTypesHidden = !optest::OnDisplay(GetDlgItem(setup, 1016), false);
                SetDlgItemTextA(setup, 1038, "Leather 2 mm");
                // Read before the page size is changed: the width can be typed for the
                // user-defined size but not for the size selected at first.
                widthEnabledLarge = IsWindowEnabled(GetDlgItem(setup, 1013)) != 0;
                SendDlgItemMessageA(setup, 1008, CB_SETCURSEL, 3, 0);  // User defined
                SendMessageA(setup, WM_COMMAND, MAKEWPARAM(1008, CBN_SELCHANGE), 0);
                widthEnabledUser = IsWindowEnabled(GetDlgItem(setup, 1013)) != 0;
                // 0 and 99999 are both outside the accepted range. The test expects the same
                // replacement text for both and does not fix its value.
                SetDlgItemTextA(setup, 1013, "0");
                SendMessageA(setup, WM_COMMAND, MAKEWPARAM(1013, EN_KILLFOCUS), 0);
                widthAfterZero = Text(setup, 1013);
                SetDlgItemTextA(setup, 1013, "99999");
                SendMessageA(setup, WM_COMMAND, MAKEWPARAM(1013, EN_KILLFOCUS), 0);
                widthAfterHuge = Text(setup, 1013);
                SetDlgItemTextA(setup, 1013, "500");
                SendMessageA(setup, WM_COMMAND, MAKEWPARAM(1013, EN_KILLFOCUS), 0);
                svtest::PumpMessages(150);
                svtest::SaveScreenshot("cutting_job_general_setup");
                HWND pen = PageAt(j, 1);
                SendDlgItemMessageA(pen, 1009, CB_SETCURSEL, 1, 0);  // layer 2
                SendMessageA(pen, WM_COMMAND, MAKEWPARAM(1009, CBN_SELCHANGE), 0);
                // These edits belong to layer 2. Layer 1 must keep its own values, which the
                // stored job confirms with a pen speed of 10 for the first tool.
                SetDlgItemTextA(pen, 1021, "7.5");
                SendMessageA(pen, WM_COMMAND, MAKEWPARAM(1021, EN_KILLFOCUS), 0);
                SetDlgItemTextA(pen, 1026, "-20");  // a negative delay reads 0
                SendMessageA(pen, WM_COMMAND, MAKEWPARAM(1026, EN_KILLFOCUS), 0);
                SetDlgItemTextA(pen, 1030, "0.25");  // mm
                SendMessageA(pen, WM_COMMAND, MAKEWPARAM(1030, EN_KILLFOCUS), 0);
                SendDlgItemMessageA(pen, 1016, CB_SETCURSEL, 3, 0);
                SendMessageA(pen, WM_COMMAND, MAKEWPARAM(1016, CBN_SELCHANGE), 0);
                // Going to layer 1 and back reloads the edits from the job being edited. Reading
                // 7.50 afterwards shows that the page kept the value and did not merely leave its
                // text on screen.
                SendDlgItemMessageA(pen, 1009, CB_SETCURSEL, 0, 0);  // back to layer 1, then 2 again
                SendMessageA(pen, WM_COMMAND, MAKEWPARAM(1009, CBN_SELCHANGE), 0);
                SendDlgItemMessageA(pen, 1009, CB_SETCURSEL, 1, 0);
                SendMessageA(pen, WM_COMMAND, MAKEWPARAM(1009, CBN_SELCHANGE), 0);
                speedLayer2 = Text(pen, 1021);
                svtest::PumpMessages(150);
                svtest::SaveScreenshot("cutting_job_pen_setup");
                PropSheet_PressButton(j, PSBTN_OK);
            });
            Click(general, 1017);  // Add
        }
        // The added job should be the one selected in the list once its sheet closes.
        selected = svtest::WindowText(GetDlgItem(general, 1070));
        PropSheet_PressButton(dlg, PSBTN_OK);
    });
    EXPECT_EQ(1, i.d->Options(nullptr, 1, 0));
    EXPECT_TRUE(lineTypesHidden);
    EXPECT_FALSE(widthEnabledLarge);
    EXPECT_TRUE(widthEnabledUser);
    EXPECT_EQ(widthAfterZero, widthAfterHuge);
    EXPECT_NE("0", widthAfterZero);
    EXPECT_EQ("7.50", speedLayer2);
    EXPECT_EQ("Leather 2 mm", selected);
    // The job is in the file as the pages left it.
    std::unique_ptr<DRV_O_Father> reader(DRV_O_FindCreator(0x1000)(i.root.Root(), i.root.Product(), jobs.c_str(), "", 1));
    DRV_O_JobListItem** list = reader->GetJobList();
    ASSERT_NE(nullptr, list);
    ASSERT_NE(nullptr, list[0]);
    int multi = 0;
    // Copied out because the list is freed before the key is used for the last time.
    const int32_t key = list[0]->Key;
    DRV_O_JobRec* job = static_cast<DRV_O_JobRec*>(reader->ReadJobCopy(key, &multi));
    DRV_O_Jobs::FreeJobList(list);
    ASSERT_NE(nullptr, job);
    EXPECT_STREQ("Leather 2 mm", job->Name);
    EXPECT_EQ(3, job->PageSizeType);
    // The width typed as 500 mm is stored in thousandths: 500 * 1000 = 500000. In the same way the
    // offset of 0.25 mm is stored as 250.
    EXPECT_EQ(500000, job->PageSize[6]);
    EXPECT_FLOAT_EQ(7.5f, job->Tools[1].PenSpeed);
    EXPECT_EQ(0, job->Tools[1].PenDownDelayBefore);
    EXPECT_FLOAT_EQ(250.0f, job->Tools[1].Offset);
    EXPECT_EQ(3, job->Tools[1].DeviceTool);
    EXPECT_FLOAT_EQ(10.0f, job->Tools[0].PenSpeed);
    // ReadJobCopy hands over a record that the caller frees with SvHeapFree.
    SvHeapFree(job);
    // The jobs sheet opened to edit the current job goes straight into it and closes with OK.
    i.root.SetDword("VCD\\VCD1", "LastWorkJob", static_cast<DWORD>(key));
    bool jobSheetShown = false;
    svtest::DialogAnswerer editor("Job Properties", [&](HWND j) {
        jobSheetShown = true;
        PropSheet_PressButton(j, PSBTN_CANCEL);
    });
    // Leaves the sheet alone, because the sheet should close by itself after the job sheet. The
    // longer time-out covers the time the inner sheet is open.
    svtest::DialogAnswerer outer("Properties - HP General", [](HWND) {}, 10000);
    EXPECT_EQ(1, i.d->EditJobs(nullptr, 1, 1));
    EXPECT_TRUE(jobSheetShown);
}

TEST(CuttingMultiJob, ANewMultipleJob)
{
    Interface i(0x1000, "HP");
    std::string jobs = TempPath("multi_jobs.bin");
    DeleteFileA(jobs.c_str());
    i.d->SetPathJobs(jobs.c_str());
    std::string table = TempPath("multi_materials.tab");
    DeleteFileA(table.c_str());
    i.root.SetString("", "MatPathFile", table.c_str());
    auto cell = [](HWND dlg, int item, int column) {
        char text[80] = "";
        ListView_GetItemText(GetDlgItem(dlg, 1099), item, column, text, sizeof(text));
        std::string s = text;
        // Trailing blanks are removed from the job column alone. The status column keeps them, so
        // the test compares with "None  ".
        while (!s.empty() && s.back() == ' ' && column == 5)
            s.pop_back();
        return s;
    };
    std::string index, job0, job29, status0, statusDefault, statusCleared, jobAfterCancel, selected;
    svtest::DialogAnswerer sheet("Properties - HP General", [&](HWND dlg) {
        HWND general = PageAt(dlg, 0);
        {
            svtest::DialogAnswerer multi("Multiple jobs", [&](HWND m) {
                index = Text(m, 1101);
                job0 = cell(m, 0, 5);
                job29 = cell(m, 29, 5);
                status0 = cell(m, 0, 6);
                SendDlgItemMessageA(m, 1068, CB_SETCURSEL, 0, 0);  // row 0 becomes the default slot
                SendMessageA(m, WM_COMMAND, MAKEWPARAM(1068, CBN_SELCHANGE), 0);
                statusDefault = cell(m, 0, 6);
                Click(m, 1103);  // Clear row: no default slot any more
                statusCleared = cell(m, 0, 6);
                {
                    svtest::DialogAnswerer jobSheet("Job Properties", [](HWND j) { PropSheet_PressButton(j, PSBTN_CANCEL); });
                    HWND list = GetDlgItem(m, 1070);
                    // The last entry of the job list adds a new job and opens its sheet, so it is
                    // chosen by count and not by a fixed index.
                    int last = static_cast<int>(SendMessageA(list, CB_GETCOUNT, 0, 0)) - 1;
                    SendMessageA(list, CB_SETCURSEL, last, 0);
                    SendMessageA(m, WM_COMMAND, MAKEWPARAM(1070, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
                }
                // Cancelling the new job has to put the row's earlier job back. Otherwise the cell
                // would show the add entry.
                jobAfterCancel = cell(m, 0, 5);
                SetDlgItemTextA(m, 1054, "Suede");
                SendMessageA(m, WM_COMMAND, MAKEWPARAM(1054, EN_KILLFOCUS), 0);
                svtest::PumpMessages(150);
                svtest::SaveScreenshot("cutting_multiple_jobs");
                // OK here writes the material table at once. The outer sheet is cancelled
                // afterwards, and "Suede" must still be found in the file.
                svtest::ClickDialogButton(m, IDOK);
            });
            Click(general, 1018);  // Add Multiple
        }
        selected = svtest::WindowText(GetDlgItem(general, 1070));
        PropSheet_PressButton(dlg, PSBTN_CANCEL);
    });
    EXPECT_EQ(1, i.d->Options(nullptr, 1, 0));
    EXPECT_EQ("0", index);
    EXPECT_EQ("This is default job for HP-GL compatible", job0);
    EXPECT_EQ(job0, job29);
    EXPECT_EQ("None  ", status0);
    EXPECT_EQ("Default", statusDefault);
    EXPECT_EQ("None  ", statusCleared);
    EXPECT_EQ(job0, jobAfterCancel);
    EXPECT_EQ("Default Multiple Job", selected);
    EXPECT_NE(std::string::npos, svtest::ReadFileBytes(table).find("Suede"));
}

TEST(CuttingJobSheet, PenSetupFollowsTheHardwareJobTheZAxisAndTheColour)
{
    const uint32_t model = 0x3004;  // Zund LC2400: hardware jobs
    Interface i(model, "LC");
    std::string jobs = TempPath("pensetup_jobs.bin");
    DeleteFileA(jobs.c_str());
    i.d->SetPathJobs(jobs.c_str());
    // Built without job or material files, just to ask whether the model has a Z axis. The
    // expectations below follow the answer instead of assuming it.
    std::unique_ptr<DRV_O_Father> probe(DRV_O_FindCreator(model)(i.root.Root(), i.root.Product(), "", "", 1));
    const bool hasZ = probe->HasZAxis();
    // Most flags start as the opposite of the expected result, so an answerer that does not run
    // makes the test fail. zRadiosOff starts true because the loop below narrows it with an and.
    bool speedWithHardware = true, speedWithout = false, zEnabled = !hasZ, colourAsked = false, zRadiosOff = true;
    uint32_t swatch = 0;
    svtest::DialogAnswerer sheet("Properties - Zund LC2400", [&](HWND dlg) {
        HWND general = PageAt(dlg, 0);
        {
            svtest::DialogAnswerer job("Job Properties", [&](HWND j) {
                HWND setup = PageAt(j, 0);
                // A model without a Z axis: the three Z radios are off. A name of 70 characters
                // keeps 62.
                for (int id : {908, 1004, 901})
                    zRadiosOff &= !IsWindowEnabled(GetDlgItem(setup, id));
                SetDlgItemTextA(setup, 1038, std::string(70, 'N').c_str());
                // With a hardware job selected the pen page should lock the speed edit, and the
                // later choice of none should free it again.
                SendDlgItemMessageA(setup, 1034, CB_SETCURSEL, 2, 0);  // hardware job 2
                SendMessageA(setup, WM_COMMAND, MAKEWPARAM(1034, CBN_SELCHANGE), 0);
                HWND pen = PageAt(j, 1);
                speedWithHardware = IsWindowEnabled(GetDlgItem(pen, 1021)) != 0;
                zEnabled = IsWindowEnabled(GetDlgItem(pen, 1091)) != 0;
                // The page is selected again because the hardware job is changed on the first page
                // while its effect is read on the second.
                setup = PageAt(j, 0);
                SendDlgItemMessageA(setup, 1034, CB_SETCURSEL, 0, 0);  // HW NONE
                SendMessageA(setup, WM_COMMAND, MAKEWPARAM(1034, CBN_SELCHANGE), 0);
                pen = PageAt(j, 1);
                speedWithout = IsWindowEnabled(GetDlgItem(pen, 1021)) != 0;
                {
                    // The colour chooser answered with pure green (its red, green and blue edits).
                    svtest::DialogAnswerer colour("Color", [&](HWND c) {
                        colourAsked = true;
                        const int rgb[3][2] = {{706, 0}, {707, 255}, {708, 0}};
                        for (const auto& e : rgb) {
                            SetDlgItemInt(c, e[0], static_cast<UINT>(e[1]), FALSE);
                            // The edit is announced explicitly, so the chooser takes each colour
                            // part over before OK is pressed.
                            SendMessageA(c, WM_COMMAND, MAKEWPARAM(e[0], EN_UPDATE),
                                         reinterpret_cast<LPARAM>(GetDlgItem(c, e[0])));
                        }
                        svtest::ClickDialogButton(c, IDOK);
                    });
                    Click(pen, 9300);
                }
                svtest::PumpMessages(150);
                HWND button = GetDlgItem(pen, 9300);
                // Reads the pixel in the middle of the colour button, to check what is drawn as
                // well as what is stored. The mask removes the alpha byte. Without a captured
                // picture the swatch stays 0 and the check fails.
                svtest::Bitmap b = svtest::CaptureWindow(button);
                if (b.width > 0)
                    swatch = b.At(b.width / 2, b.height / 2) & 0xFFFFFFu;
                svtest::SaveScreenshot("cutting_job_pen_colour");
                PropSheet_PressButton(j, PSBTN_OK);
            });
            Click(general, 1017);  // Add
        }
        PropSheet_PressButton(dlg, PSBTN_OK);
    });
    ASSERT_EQ(1, i.d->Options(nullptr, 1, 0));
    EXPECT_FALSE(speedWithHardware);
    EXPECT_TRUE(speedWithout);
    EXPECT_EQ(hasZ, zEnabled);
    EXPECT_TRUE(colourAsked);
    EXPECT_EQ(0x00FF00u, swatch);  // BGRA: green alone
    std::unique_ptr<DRV_O_Father> reader(DRV_O_FindCreator(model)(i.root.Root(), i.root.Product(), jobs.c_str(), "", 1));
    DRV_O_JobListItem** list = reader->GetJobList();
    ASSERT_NE(nullptr, list);
    ASSERT_NE(nullptr, list[0]);
    int multi = 0;
    DRV_O_JobRec* job = static_cast<DRV_O_JobRec*>(reader->ReadJobCopy(list[0]->Key, &multi));
    DRV_O_Jobs::FreeJobList(list);
    ASSERT_NE(nullptr, job);
    EXPECT_EQ(0x00FF00u, job->Tools[0].Color);
    // The entry for no hardware job is stored as -1, although its list index is 0.
    EXPECT_EQ(-1, job->HardwareJob);
    EXPECT_EQ(std::string(62, 'N'), job->Name);
    EXPECT_EQ(!hasZ, zRadiosOff);
    SvHeapFree(job);
}

TEST(CuttingMultiJob, CancelWritesNothingButTheJobAddedStays)
{
    Interface i(0x1000, "HP");
    std::string jobs = TempPath("multi_cancel_jobs.bin");
    DeleteFileA(jobs.c_str());
    i.d->SetPathJobs(jobs.c_str());
    std::string table = TempPath("multi_cancel_materials.tab");
    DeleteFileA(table.c_str());
    i.root.SetString("", "MatPathFile", table.c_str());
    // Starts at -1 so that an answerer that did not run cannot be mistaken for an empty list.
    int listed = -1;
    std::string shown;
    svtest::DialogAnswerer sheet("Properties - HP General", [&](HWND dlg) {
        HWND general = PageAt(dlg, 0);
        {
            svtest::DialogAnswerer multi("Multiple jobs", [&](HWND m) {
                {
                    // This inner sheet ends with OK, while the dialog around it is cancelled. The
                    // job is stored at that moment and does not depend on how the outer dialog
                    // ends.
                    svtest::DialogAnswerer jobSheet("Job Properties", [](HWND j) {
                        SetDlgItemTextA(PageAt(j, 0), 1038, "Added inside");
                        PropSheet_PressButton(j, PSBTN_OK);
                    });
                    HWND list = GetDlgItem(m, 1070);
                    int last = static_cast<int>(SendMessageA(list, CB_GETCOUNT, 0, 0)) - 1;
                    SendMessageA(list, CB_SETCURSEL, last, 0);  // Add Job
                    SendMessageA(m, WM_COMMAND, MAKEWPARAM(1070, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
                }
                // An edit of the material row that the following Cancel has to drop, together with
                // the multiple job itself.
                SetDlgItemTextA(m, 1054, "Suede");
                SendMessageA(m, WM_COMMAND, MAKEWPARAM(1054, EN_KILLFOCUS), 0);
                svtest::ClickDialogButton(m, IDCANCEL);
            });
            Click(general, 1018);  // Add Multiple
        }
        // Counted while the sheet is still open, after the inner dialogs have closed, so it shows
        // what the page lists without being reopened.
        listed = static_cast<int>(SendDlgItemMessageA(general, 1070, CB_GETCOUNT, 0, 0));
        for (int k = 0; k < listed; ++k) {
            char text[128] = "";
            SendDlgItemMessageA(general, 1070, CB_GETLBTEXT, k, reinterpret_cast<LPARAM>(text));
            shown += std::string(text) + "|";
        }
        PropSheet_PressButton(dlg, PSBTN_CANCEL);
    });
    EXPECT_EQ(1, i.d->Options(nullptr, 1, 0));
    EXPECT_TRUE(sheet.Answered());
    // The material table was not written; the job stored from inside the dialog is in the file.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(table.c_str()));
    std::unique_ptr<DRV_O_Father> reader(DRV_O_FindCreator(0x1000)(i.root.Root(), i.root.Product(), jobs.c_str(), "", 1));
    DRV_O_JobListItem** list = reader->GetJobList();
    ASSERT_NE(nullptr, list);
    int names = 0, multiples = 0;
    // The list ends with a null pointer.
    for (int k = 0; list[k]; ++k) {
        int multi = 0;
        void* rec = reader->ReadJobCopy(list[k]->Key, &multi);
        ASSERT_NE(nullptr, rec);
        // The flag is tested before the cast, because a multiple job is counted without being read
        // as a DRV_O_JobRec.
        if (multi)
            ++multiples;
        else if (strcmp(static_cast<DRV_O_JobRec*>(rec)->Name, "Added inside") == 0)
            ++names;
        // Each record read in this loop is a copy of its own and is freed before the next one is
        // read.
        SvHeapFree(rec);
    }
    DRV_O_Jobs::FreeJobList(list);
    EXPECT_EQ(1, names);
    EXPECT_EQ(0, multiples);
    // The job stored from inside the cancelled dialog is in the page's list at once (before it
    // showed only at the next opening; until then the list held the default job alone).
    EXPECT_EQ(1, listed);
    EXPECT_EQ("Added inside|", shown);
}
