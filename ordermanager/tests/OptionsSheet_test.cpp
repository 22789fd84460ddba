// The options sheet through real messages: pages chosen with PropSheet_SetCurSel, controls set
// by messages, OK and Cancel pressed; what OK wrote read back from the registry.
#include "ordermanager/tests/ImportTestUtil.h"
#include "ordermanager/tests/OmTestSupport.h"
#include "ordermanager/OM_App.h"
#include "ordermanager/OM_Commands.h"
#include "ordermanager/options/OptionsSheet.h"
#include "common/tests/support/OperatorInput.h"
#include <gtest/gtest.h>
#include <commctrl.h>
#include <dlgs.h>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

using imptest::Script;

// Opens the modal options sheet and works it from inside with a Script, which pairs window titles
// with the steps to run in those windows. The steps change controls and note what they see in
// locals of the test; once ShowOptionsSheet has returned, the test checks those locals and loads
// new option objects to see what was stored. SetUp first loads the application's own options from
// the emptied registry keys, so each test starts from the defaults. Pages are chosen by index, and
// a page's handle has to be fetched again after each change of page.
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
    // As a member it is built before SetUp and destroyed after TearDown, so the keys are already
    // empty when the options are loaded and are put back last.
    omtest::RegistrySandbox sandbox;
};

// Each page is a window of its own, and this gives the one now shown. A handle taken before
// PropSheet_SetCurSel still means the earlier page.
HWND PageOf(HWND sheet) { return PropSheet_GetCurrentPageHwnd(sheet); }
// The message is sent, not posted, so the page has reacted when this returns and its state can be
// read on the next line. If the button opens a modal dialog, the call returns only after another
// step of the script has closed it.
void Click(HWND page, int id) { SendMessageA(GetDlgItem(page, id), BM_CLICK, 0, 0); }

TEST_F(OptionsSheet, OkWritesWhatThePagesShowAndCancelNothing)
{
    std::string startTitle;
    // Each flag starts at the opposite of what is expected, so a step that never ran fails the
    // test.
    bool applyThere = true, twoOrdersBefore = true, twoOrdersAfter = false, defaultEnabled = true;
    {
        Script s({{"Properties", [&](HWND sheet) {
                       HWND page = PageOf(sheet);
                       startTitle = svtest::WindowText(page);
                       // 0x3021 is the property sheet's own id for Apply. A missing button and a
                       // hidden one both count as absent.
                       HWND apply = GetDlgItem(sheet, 0x3021);
                       applyThere = apply && IsWindowVisible(apply);
                       // Nesting: two tables enable "2 orders in nesting".
                       twoOrdersBefore = IsWindowEnabled(GetDlgItem(page, 4204)) != 0;
                       Click(page, 4202);
                       twoOrdersAfter = IsWindowEnabled(GetDlgItem(page, 4204)) != 0;
                       Click(page, 4204);
                       // "Use digitized material" off disables "Load Default Material".
                       Click(page, 4206);
                       // The second click brings the box back to its first state, so the stored
                       // setting does not change and only the enabling of 4207 is under test.
                       Click(page, 4206);
                       defaultEnabled = IsWindowEnabled(GetDlgItem(page, 4207)) != 0;
                       svtest::SaveScreenshot("om_options_nesting");
                       PropSheet_SetCurSel(sheet, nullptr, 0);
                       page = PageOf(sheet);
                       // One path is a root and the other a plain folder, both with a final
                       // backslash. The root must keep it, since "C:" alone means something else,
                       // while "C:\orders\" is stored as "C:\orders".
                       SetDlgItemTextA(page, 4101, "C:\\");
                       SetDlgItemTextA(page, 4102, "C:\\orders\\");
                       // CB_SETCURSEL sends the page no selection notice, so the unit can be
                       // stored only if the page reads the list itself later on.
                       SendDlgItemMessageA(page, 4106, CB_SETCURSEL, 2, 0);
                       svtest::SaveScreenshot("om_options_directories");
                       Click(page, 4107);  // the favourite folders, cancelled
                       PropSheet_SetCurSel(sheet, nullptr, 6);
                       page = PageOf(sheet);
                       SendDlgItemMessageA(page, 4701, CB_SETCURSEL, 4, 0);
                       Click(page, 4707);
                       svtest::SaveScreenshot("om_options_pltcut");
                       PropSheet_SetCurSel(sheet, nullptr, 5);
                       svtest::SaveScreenshot("om_options_logging");
                       PropSheet_PressButton(sheet, PSBTN_OK);
                   }},
                  {"Favourite Directories", imptest::Cancel}});
        EXPECT_EQ(1, ShowOptionsSheet(nullptr));
        // Both steps ran: the sheet and the favourite folders that it opened.
        EXPECT_EQ(2u, s.Done());
    }
    EXPECT_EQ("Nesting", startTitle) << "opens on the nesting page";
    EXPECT_FALSE(applyThere) << "no Apply button";
    EXPECT_FALSE(twoOrdersBefore);
    EXPECT_TRUE(twoOrdersAfter);
    EXPECT_FALSE(defaultEnabled);
    // A new object filled from the registry, so the checks do not depend on the live options in
    // App().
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
        // This sheet opens on what the first part stored: unit 2 and two tables. Every change made
        // here has to vanish.
        Script s({{"Properties", [&](HWND sheet) {
                       Click(PageOf(sheet), 4201);
                       PropSheet_SetCurSel(sheet, nullptr, 0);
                       SendDlgItemMessageA(PageOf(sheet), 4106, CB_SETCURSEL, 7, 0);
                       SetDlgItemTextA(PageOf(sheet), 4101, "D:\\elsewhere");
                       PropSheet_PressButton(sheet, PSBTN_CANCEL);
                   }}});
        EXPECT_EQ(0, ShowOptionsSheet(nullptr));
    }
    // The live objects are checked as well as the registry, because a page could write into them
    // before Cancel is pressed.
    EXPECT_EQ(2, App().dirs->unit);
    EXPECT_EQ(1, App().system->doubleNestArea);
    dirs.Load();
    EXPECT_EQ(2, dirs.unit);
    EXPECT_STREQ("C:\\", dirs.inputData);
}

void Select(HWND page, int id, int index)
{
    // Chooses as an operator would, unlike a bare CB_SETCURSEL, which raises no notice. Pages that
    // react to a choice, by opening a dialog or disabling controls, need this way.
    EXPECT_TRUE(optest::ChooseInCombo(GetDlgItem(page, id), index)) << "combo " << id << " item " << index;
}

TEST_F(OptionsSheet, HpglPageWithItsLayerPickerAndUserConversion)
{
    std::string drillBefore, notchBefore, drillAfter, pickerTitle;
    bool separatorBefore = false, separatorZund = true, notchEnabled = true, afterUndefine = true;
    Script s({{"Properties", [&](HWND sheet) {
                   PropSheet_SetCurSel(sheet, nullptr, 4);
                   HWND page = PageOf(sheet);
                   drillBefore = svtest::WindowText(GetDlgItem(page, 4524));
                   notchBefore = svtest::WindowText(GetDlgItem(page, 4522));
                   notchEnabled = IsWindowEnabled(GetDlgItem(page, 4522)) != 0;
                   separatorBefore = IsWindowEnabled(GetDlgItem(page, 4504)) != 0;
                   // Switches to Zund, which is stored as fmt 1. The separator box 4504 was
                   // enabled before and must be disabled after it.
                   Click(page, 4502);
                   separatorZund = IsWindowEnabled(GetDlgItem(page, 4504)) != 0;
                   // Choosing item 10 opens the unit dialog, which the script's second step
                   // answers.
                   Select(page, 4532, 10);  // "User Setting": UNITCNV answers 25
                   Click(page, 4524);       // the drill table: "Undefine"
                   // Read after the picker has closed, because the button's caption shows the
                   // layers chosen there.
                   drillAfter = svtest::WindowText(GetDlgItem(page, 4524));
                   svtest::SaveScreenshot("om_options_hpgl");
                   PropSheet_PressButton(sheet, PSBTN_OK);
               }},
              {"HPGL Convertion unit", [](HWND d) {
                   SetDlgItemTextA(d, 1072, "25");
                   svtest::ClickDialogButton(d, IDOK);
               }},
              {"Drill", [&](HWND d) {
                   pickerTitle = svtest::WindowText(d);
                   HWND list = GetDlgItem(d, 4801);
                   // "Undefine" takes row 0, so layer 4, the default for drills, is in row 5.
                   // LB_GETSEL gives more than 0 for a selected row, 0 for an unselected one and
                   // -1 on an error.
                   const bool four = SendMessageA(list, LB_GETSEL, 5, 0) > 0;
                   // A click on "Undefine", the first row.
                   RECT row{};
                   SendMessageA(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
                   // The list gives the row in its own coordinates while a mouse click needs
                   // screen coordinates. With a count of 2 the rectangle is converted as two
                   // points.
                   MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&row), 2);
                   EXPECT_TRUE(optest::ClickAt(list, optest::MiddleOf(row)));
                   // A real click goes through the input queue, so the list changes some time
                   // after ClickAt has returned.
                   optest::WaitUntil([&] { return SendMessageA(list, LB_GETSEL, 5, 0) <= 0; });
                   afterUndefine = four && SendMessageA(list, LB_GETSEL, 5, 0) > 0;
                   svtest::SaveScreenshot("om_options_layer_picker");
                   svtest::ClickDialogButton(d, IDOK);
               }}});
    EXPECT_EQ(1, ShowOptionsSheet(nullptr));
    EXPECT_EQ(3u, s.Done());
    EXPECT_EQ("4", drillBefore);
    EXPECT_EQ("Undefine", notchBefore);
    EXPECT_FALSE(notchEnabled);
    EXPECT_TRUE(separatorBefore);
    EXPECT_FALSE(separatorZund) << "Zund disables the separator";
    EXPECT_EQ("Drill", pickerTitle);
    EXPECT_FALSE(afterUndefine) << "Undefine deselects the layers";
    EXPECT_EQ("Undefine", drillAfter);
    CLOPTION_SYSTEM system;
    system.Load();
    // The user's 25 is stored negated, as -25.
    EXPECT_EQ(-25, system.hpg.convertValue);
    EXPECT_EQ(1, system.hpg.fmt);
    // With "Undefine" chosen, none of the 32 drill layers may remain set, the former layer 4
    // included.
    for (int n = 0; n < 32; ++n)
        EXPECT_EQ(0, system.hpg.drill.on[n]) << n;
    // Reopened, the page selects "User Setting".
    int shown = -1;
    // The sheet is opened again to show that the stored -25 leads back to item 10 in the list.
    Script again({{"Properties", [&](HWND sheet) {
                       PropSheet_SetCurSel(sheet, nullptr, 4);
                       shown = int(SendDlgItemMessageA(PageOf(sheet), 4532, CB_GETCURSEL, 0, 0));
                       PropSheet_PressButton(sheet, PSBTN_CANCEL);
                   }}});
    EXPECT_EQ(0, ShowOptionsSheet(nullptr));
    EXPECT_EQ(10, shown);
}

TEST_F(OptionsSheet, MaterialRowsAreAddedEditedAndDeleted)
{
    // Makes a step that fills in the material dialog and accepts it. The inner function copies
    // just the pointers, which is enough because string literals live as long as the program.
    auto fill = [](const char* name, const char* piece) {
        return [name, piece](HWND d) {
            SetDlgItemTextA(d, 4911, name);
            SetDlgItemTextA(d, 4916, piece);
            svtest::SaveScreenshot("om_options_material_setup");
            svtest::ClickDialogButton(d, IDOK);
        };
    };
    int rows = -1;
    // The rows go from CALF and COTTON, through the edit of row 0 into KID and COTTON, to KID
    // alone once row 1 is deleted. The three "Material setup" steps must stand in this order,
    // since their titles are the same.
    Script s({{"Properties", [&](HWND sheet) {
                   PropSheet_SetCurSel(sheet, nullptr, 7);
                   HWND page = PageOf(sheet);
                   HWND list = GetDlgItem(page, 4901);
                   Click(page, 4902);
                   Click(page, 4902);
                   ListView_SetItemState(list, 0, LVIS_SELECTED, LVIS_SELECTED);
                   Click(page, 4903);
                   // The selection of row 0 is taken back first, so that Delete works on row 1
                   // alone.
                   ListView_SetItemState(list, 0, 0, LVIS_SELECTED);
                   ListView_SetItemState(list, 1, LVIS_SELECTED, LVIS_SELECTED);
                   Click(page, 4904);
                   rows = ListView_GetItemCount(list);
                   svtest::SaveScreenshot("om_options_material");
                   PropSheet_PressButton(sheet, PSBTN_OK);
               }},
              {"Material setup", fill("CALF", "VA")},
              {"Material setup", fill("COTTON", "LI")},
              {"Material setup", fill("KID", "VA")},
              {"Delete", [](HWND d) { svtest::ClickDialogButton(d, IDYES); }}});
    EXPECT_EQ(1, ShowOptionsSheet(nullptr));
    // The sheet, three material dialogs and the question before deleting make five.
    EXPECT_EQ(5u, s.Done());
    EXPECT_EQ(1, rows);
    CLOPTION_SYSTEM system;
    system.Load();
    // Fatal on purpose: without an entry there is nothing for GetEntry to read at index 0.
    ASSERT_EQ(1, system.matToPiece.Count());
    OPT_MatAssign r{};
    system.matToPiece.GetEntry(&r, 0);
    EXPECT_STREQ("KID", r.info.NAME);
    EXPECT_STREQ("VA", r.piece);
}

TEST_F(OptionsSheet, DxfPageEnablingCaptionsAndLayerAssignments)
{
    std::string boundary, notch;
    bool ignoreNormal = false, ignoreAama = true, tableAama = true, tableIgnored = true;
    int rows = -1;
    Script s({{"Properties", [&](HWND sheet) {
                   PropSheet_SetCurSel(sheet, nullptr, 2);
                   HWND page = PageOf(sheet);
                   boundary = svtest::WindowText(GetDlgItem(page, 4321));
                   notch = svtest::WindowText(GetDlgItem(page, 4322));
                   ignoreNormal = IsWindowEnabled(GetDlgItem(page, 4301)) != 0;
                   // AAMA must disable both "Ignore settings" and the table buttons.
                   Select(page, 4302, 1);  // AAMA
                   ignoreAama = IsWindowEnabled(GetDlgItem(page, 4301)) != 0;
                   tableAama = IsWindowEnabled(GetDlgItem(page, 4321)) != 0;
                   // Back to the first format before "Ignore settings" is tried; otherwise the
                   // table buttons would already be disabled by AAMA and the next check would
                   // prove nothing.
                   Select(page, 4302, 0);
                   Click(page, 4301);  // "Ignore settings"
                   tableIgnored = IsWindowEnabled(GetDlgItem(page, 4321)) != 0;
                   // Switched off again, so the sheet is left with the settings in force when the
                   // assignment is added.
                   Click(page, 4301);
                   Click(page, 4332);
                   // Read after the assignment dialog has closed: the default entry and the new
                   // one make 2.
                   rows = ListView_GetItemCount(GetDlgItem(page, 4331));
                   svtest::SaveScreenshot("om_options_dxf");
                   PropSheet_PressButton(sheet, PSBTN_OK);
               }},
              {"Layer name assignement", [](HWND d) {
                   SetDlgItemTextA(d, 4341, "CUT");
                   SetDlgItemTextA(d, 4342, "1");
                   SetDlgItemTextA(d, 4343, "outer line");
                   svtest::SaveScreenshot("om_options_layer_assignment");
                   svtest::ClickDialogButton(d, IDOK);
               }}});
    EXPECT_EQ(1, ShowOptionsSheet(nullptr));
    EXPECT_EQ(2u, s.Done());
    EXPECT_EQ("1", boundary);
    EXPECT_EQ("4,31", notch);
    EXPECT_TRUE(ignoreNormal);
    EXPECT_FALSE(ignoreAama) << "AAMA disables Ignore settings";
    EXPECT_FALSE(tableAama) << "and the table buttons";
    EXPECT_FALSE(tableIgnored) << "ignored tables cannot be chosen";
    EXPECT_EQ(2, rows) << "after the default entry";
    CLOPTION_SYSTEM system;
    system.Load();
    ASSERT_EQ(2, system.layerToNumber.Count());
    char name[128] = "", note[128] = "";
    int32_t number = -1;
    // Index 1 is the new entry, behind the default at 0. The number typed as text comes back as
    // the integer 1.
    system.layerToNumber.GetEntry(name, &number, note, 1);
    EXPECT_STREQ("CUT", name);
    EXPECT_EQ(1, number);
    EXPECT_STREQ("outer line", note);
    EXPECT_EQ(0, system.dxf.modeImport);
}

TEST_F(OptionsSheet, DxfFilterPageShowsMillimetresAndStoresThousandths)
{
    std::string tolerance, unit;
    int notchLayer = -1;
    bool toleranceOn = false, toleranceOff = true;
    Script s({{"Properties", [&](HWND sheet) {
                   PropSheet_SetCurSel(sheet, nullptr, 3);
                   HWND page = PageOf(sheet);
                   // The box shows millimetres while the options hold thousandths of an inch: 197
                   // * 0.0254 = 5.0038.
                   tolerance = svtest::WindowText(GetDlgItem(page, 4422));
                   unit = svtest::WindowText(GetDlgItem(page, 4403));
                   // The layer chosen here decides which element of notches the typed size goes
                   // to, hence notches[4] in the checks.
                   notchLayer = int(SendDlgItemMessageA(page, 4401, CB_GETCURSEL, 0, 0));
                   toleranceOn = IsWindowEnabled(GetDlgItem(page, 4422)) != 0;
                   // Typed, then the focus leaves the box with a click on V.
                   EXPECT_TRUE(optest::TypeInto(GetDlgItem(page, 4402), "2"));
                   // The typed text must have arrived before the click on V takes the focus away,
                   // or the page would take over the old size.
                   EXPECT_TRUE(optest::WaitUntil([&] { return svtest::WindowText(GetDlgItem(page, 4402)) == "2"; }));
                   EXPECT_TRUE(optest::ClickButton(page, 4406));  // V
                   EXPECT_TRUE(optest::WaitUntil([&] { return IsDlgButtonChecked(page, 4406) == BST_CHECKED; }));
                   Click(page, 4421);  // "Remove" off
                   toleranceOff = IsWindowEnabled(GetDlgItem(page, 4422)) != 0;
                   svtest::SaveScreenshot("om_options_dxf_filters");
                   PropSheet_PressButton(sheet, PSBTN_OK);
               }}});
    EXPECT_EQ(1, ShowOptionsSheet(nullptr));
    EXPECT_NEAR(5.0038, atof(tolerance.c_str()), 0.001) << "197 thousandths of an inch in mm";
    EXPECT_FALSE(unit.empty());
    EXPECT_EQ(4, notchLayer) << "the first layer of the notch table";
    EXPECT_TRUE(toleranceOn);
    EXPECT_FALSE(toleranceOff);
    CLOPTION_SYSTEM system;
    system.Load();
    // The 2 mm typed above, turned back into thousandths of an inch: 2 / 0.0254 = 78.74. The
    // tolerance allows for float rounding.
    EXPECT_NEAR(78.74, double(system.dxf.notches[4].size), 0.01);
    EXPECT_EQ(2, system.dxf.notches[4].type);
    // Switching "Remove" off clears only the switch. The layer list keeps 8 and 11, and -1 follows
    // them.
    EXPECT_EQ(0, system.dxf.filterSecBoundary);
    EXPECT_EQ(8, system.dxf.filterSecBoundaryLayer[0]);
    EXPECT_EQ(11, system.dxf.filterSecBoundaryLayer[1]);
    EXPECT_EQ(-1, system.dxf.filterSecBoundaryLayer[2]);
}

// Runs the sheet's messages until the operator's input has arrived (false after 10 s).
bool Arrived(const std::function<bool()>& done)
{
    const DWORD start = GetTickCount();
    while (!done()) {
        // The difference is unsigned and stays right when the tick count wraps: from 0xFFFFFF00 to
        // 0x100 it gives 0x200, or 512 ms.
        if (GetTickCount() - start > 10000)
            return false;
        // The sheet runs on this same thread, so the input takes effect only if its messages are
        // handled here while waiting.
        optest::Pump(20);
    }
    return true;
}
bool Typed(HWND page, int id, const std::string& text)
{
    HWND box = GetDlgItem(page, id);
    // Waits for exactly this text, so anything left of the box's former contents makes it fail
    // after the time limit.
    return optest::TypeInto(box, text) && Arrived([&] { return svtest::WindowText(box) == text; });
}
bool IsChecked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }
// A real click on a check box; what it showed before.
bool Toggled(HWND page, int id)
{
    // Read before the click: the wait needs the old state to see the change, and the caller gets
    // to know the default.
    const bool was = IsChecked(page, id);
    EXPECT_TRUE(optest::ClickButton(page, id) && Arrived([&] { return IsChecked(page, id) != was; })) << id;
    return was;
}

TEST_F(OptionsSheet, ImportPagesStoreWhatTheOperatorTypedAndTheDxfPagesFollowEachOther)
{
    bool firstName = false, labelsAtEnd = false, ignored = true, ignoreShown = false, tableShown = true;
    bool textsTakeInput = false, ignoreBack = false, filterShown = true;
    Script s({{"Properties", [&](HWND sheet) {
                   PropSheet_SetCurSel(sheet, nullptr, 4);
                   HWND page = PageOf(sheet);
                   // Turning the first name off is what makes the label text box 4511 take input,
                   // so this has to come before "PC" is typed.
                   firstName = Toggled(page, 4507);  // the label texts instead of the first name
                   textsTakeInput = IsWindowEnabled(GetDlgItem(page, 4511)) != 0;
                   EXPECT_TRUE(Typed(page, 4505, "3"));
                   labelsAtEnd = Toggled(page, 4506);
                   EXPECT_TRUE(Typed(page, 4511, "PC"));
                   // "Ignore settings" is on both DXF pages: each shows what the other set.
                   PropSheet_SetCurSel(sheet, nullptr, 2);
                   // Page 2 was shown once before, so its window already exists when the switch
                   // changes on page 3. It must take over the new state when it is shown again,
                   // not just when it is created.
                   PropSheet_SetCurSel(sheet, nullptr, 3);
                   ignored = Toggled(PageOf(sheet), 4431);
                   PropSheet_SetCurSel(sheet, nullptr, 2);
                   page = PageOf(sheet);
                   ignoreShown = IsChecked(page, 4301);
                   tableShown = IsWindowEnabled(GetDlgItem(page, 4321)) != 0;
                   // Switched back off from the other page, so the change is tested in both
                   // directions and penIgnore ends at 0.
                   ignoreBack = Toggled(page, 4301);
                   EXPECT_TRUE(Typed(page, 4311, "MM"));
                   PropSheet_SetCurSel(sheet, nullptr, 3);
                   filterShown = IsChecked(PageOf(sheet), 4431);
                   // A real click on OK, so the value typed last must be stored by the same route
                   // that an operator takes.
                   EXPECT_TRUE(optest::ClickButton(sheet, IDOK));
               }}});
    EXPECT_EQ(1, ShowOptionsSheet(nullptr));
    EXPECT_EQ(1u, s.Done());
    EXPECT_TRUE(firstName) << "the first name is on by default";
    EXPECT_TRUE(textsTakeInput);
    EXPECT_FALSE(ignored) << "the pen settings count by default";
    EXPECT_TRUE(ignoreShown) << "the DXF page shows the filter page's switch";
    EXPECT_FALSE(tableShown) << "and its table buttons follow it";
    EXPECT_TRUE(ignoreBack);
    EXPECT_FALSE(filterShown) << "the filter page shows the DXF page's switch";
    CLOPTION_SYSTEM system;
    system.Load();
    EXPECT_EQ(3, system.hpg.numLB);
    // The click turned the box round, and its new state is what is stored: if it was on before,
    // lbPrevPiece is now 0, otherwise 1.
    EXPECT_EQ(labelsAtEnd ? 0 : 1, system.hpg.lbPrevPiece);
    EXPECT_EQ(0, system.hpg.name1LB);
    EXPECT_STREQ("PC", system.hpg.pieceString);
    EXPECT_STREQ("MM", system.dxf.unitString);
    EXPECT_EQ(0, system.dxf.penIgnore);
}

// One recorded help request. ids holds the page's table flat, as pairs of control id and help id.
struct HelpCall {
    HWND control;
    std::string file;
    UINT command;
    std::vector<DWORD> ids;
};
std::vector<HelpCall> g_help;

// Takes the place of the HTML Help call, so no help window opens. The table is copied during the
// call, as the pointer need not be valid later.
HWND RecordHelp(HWND control, const char* file, UINT command, DWORD_PTR data)
{
    HelpCall c{control, file ? file : "", command, {}};
    // The table ends with a pair of two zeros; a pair with just one zero does not end it. A null
    // pointer gives an empty list.
    for (const DWORD* p = reinterpret_cast<const DWORD*>(data); p && (p[0] || p[1]); p += 2) {
        c.ids.push_back(p[0]);
        c.ids.push_back(p[1]);
    }
    g_help.push_back(c);
    return nullptr;
}

TEST_F(OptionsSheet, BrowseChoosesTheFocusedFolderAndF1AsksForHelp)
{
    const std::string chosen = svtest::TempDir() + "\\browse_target";
    // The folder has to exist, because the chooser is asked to accept a path inside it.
    CreateDirectoryA(chosen.c_str(), nullptr);
    // Work() is shared by the whole program, so the complete set is kept and put back once the
    // sheet has closed.
    const CommandWork saved = Work();
    Work().htmlHelp = RecordHelp;
    g_help.clear();
    lstrcpynA(Frame().helpPath, "C:\\Sarvel\\Sarvel.chm", sizeof Frame().helpPath);
    HWND material = nullptr, other = nullptr;
    std::string shown, title;
    Script s({{"Properties", [&](HWND sheet) {
                   PropSheet_SetCurSel(sheet, nullptr, 0);
                   HWND page = PageOf(sheet);
                   material = GetDlgItem(page, 4103);
                   other = GetDlgItem(page, 4104);
                   // The material folder loses the focus to the Browse button: Browse works on it.
                   SetFocus(other);
                   // The focus was put on the other box first, so this is a real change of focus
                   // even if the material box had it from the start.
                   SetFocus(material);
                   Click(page, 4108);
                   shown = svtest::WindowText(material);
                   // Filled in as Windows does when F1 is pressed, with the control that has the
                   // focus as the item.
                   HELPINFO info{};
                   info.cbSize = sizeof info;
                   info.iContextType = HELPINFO_WINDOW;
                   info.iCtrlId = 4103;
                   info.hItemHandle = material;
                   SendMessageA(page, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
                   SendMessageA(page, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(other), MAKELPARAM(5, 5));
                   PropSheet_SetCurSel(sheet, nullptr, 1);
                   page = PageOf(sheet);
                   info.hItemHandle = GetDlgItem(page, 4202);
                   SendMessageA(page, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
                   PropSheet_PressButton(sheet, PSBTN_OK);
               }},
              {"Paths", [&](HWND chooser) {
                   title = svtest::WindowText(chooser);
                   svtest::SaveScreenshot("om_options_folder_chooser");
                   // The name field of a file dialog is a combo box or an edit box depending on
                   // its style. Both ids are set, and the call for a missing control changes
                   // nothing.
                   SetDlgItemTextA(chooser, cmb13, (chosen + "\\nic.tt").c_str());
                   SetDlgItemTextA(chooser, edt1, (chosen + "\\nic.tt").c_str());
                   svtest::ClickDialogButton(chooser, IDOK);
               }}});
    EXPECT_EQ(1, ShowOptionsSheet(nullptr));
    EXPECT_EQ(2u, s.Done());
    Work() = saved;
    EXPECT_EQ("Paths", title);
    // Compared without regard to case, as Windows paths are, because the dialog may return the
    // folder in another spelling.
    EXPECT_EQ(0, _stricmp(chosen.c_str(), shown.c_str())) << shown << ": the folder, without the placeholder name";
    CLOPTION_DIR dirs;
    dirs.Load();
    EXPECT_EQ(0, _stricmp(chosen.c_str(), dirs.material));
    // Two requests come from the directories page, F1 and the context menu, and one from the
    // nesting page. The indexes below rely on that order.
    ASSERT_EQ(3u, g_help.size());
    EXPECT_EQ(material, g_help[0].control);
    EXPECT_EQ("C:\\Sarvel\\Sarvel.chm", g_help[0].file);
    EXPECT_EQ(0x11u, g_help[0].command) << "HH_TP_HELP_WM_HELP";
    EXPECT_EQ(other, g_help[1].control);
    EXPECT_EQ(0x10u, g_help[1].command) << "HH_TP_HELP_CONTEXTMENU";
    // Looks up a control in the recorded pairs and answers 0 if the page's table does not list it.
    auto helpId = [](const HelpCall& c, DWORD control) {
        for (size_t i = 0; i + 1 < c.ids.size(); i += 2)
            if (c.ids[i] == control)
                return c.ids[i + 1];
        return DWORD(0);
    };
    // On this page the help id is the control id plus 10000; on the nesting page it is plus 20000,
    // so 4202 becomes 24202.
    EXPECT_EQ(14103u, helpId(g_help[0], 4103));
    EXPECT_EQ(14108u, helpId(g_help[0], 4108));
    EXPECT_EQ(24202u, helpId(g_help[2], 4202)) << "each page its own table";
    // 4103 belongs to the directories page, so finding it here would mean that the pages share one
    // table.
    EXPECT_EQ(0u, helpId(g_help[2], 4103));
}

}  // namespace
