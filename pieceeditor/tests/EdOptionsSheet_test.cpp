// The "Editing options" sheet under the display, with the registry read back.
#include "pieceeditor/editor/EdOptionsSheet.h"
#include "pieceeditor/editor/EdDialogsResource.h"
#include "pieceeditor/editor/OPT_Editor.h"
#include "pieceeditor/tests/EdRegistryFixture.h"
#include "common/tests/support/SvTestSupport.h"
#include <commctrl.h>
#include <prsht.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

const int kApplyButton = 0x3021;

using OptionsSheet = EditorRegistry;

// Selects a page by its zero-based index and returns its window. A property sheet creates a page's
// window when that page is first shown, so a page's controls can't be reached before this call;
// the messages pumped in between let the new page finish setting up.
HWND PageOf(HWND sheet, int index)
{
    PropSheet_SetCurSel(sheet, nullptr, index);
    svtest::PumpMessages(30);
    return PropSheet_GetCurrentPageHwnd(sheet);
}

bool Checked(HWND page, int id)
{
    return IsDlgButtonChecked(page, id) == BST_CHECKED;
}

// A button that isn't found also reads as disabled, because IsWindowEnabled gives FALSE for a null
// handle.
bool ApplyEnabled(HWND sheet)
{
    return IsWindowEnabled(GetDlgItem(sheet, kApplyButton)) != FALSE;
}

// Reads the middle pixel of a captured control. The capture keeps red in bits 16 to 23 and blue in
// the low byte, while a COLORREF has red lowest, so the channels are taken apart and repacked:
// 0x0A141E becomes RGB(10, 20, 30). An empty capture gives CLR_INVALID, which equals no real
// colour.
COLORREF CentreOf(HWND control)
{
    svtest::Bitmap b = svtest::CaptureWindow(control);
    if (b.width == 0)
        return CLR_INVALID;
    const uint32_t p = b.At(b.width / 2, b.height / 2);
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

}  // namespace

TEST_F(OptionsSheet, FivePagesEditTheChainAndApplySavesIt)
{
    OPT_Editor o;
    o.Load(nullptr);
    int tabs = 0, units = 0, unitShown = -1, objects = 0;
    // These start as the opposite of what is expected below, so a callback that doesn't run, or
    // stops early, shows up as failures.
    bool applyAfterAutoSave = true, applyAfterInfo = false, rectangle = false, colourChosen = false;
    std::string unitName, thinLook, firstObject;
    COLORREF box = CLR_INVALID;
    {
        // ShowOptionsSheet blocks until the sheet closes, so the clicking is set up beforehand in
        // a callback that runs while the sheet is open. The results go into locals and are checked
        // after the return.
        svtest::DialogAnswerer answer("Editing options", [&](HWND sheet) {
            tabs = int(SendMessageA(PropSheet_GetTabControl(sheet), TCM_GETITEMCOUNT, 0, 0));
            HWND page = PropSheet_GetCurrentPageHwnd(sheet);
            units = int(SendDlgItemMessageA(page, IDC_OP_UNITS, CB_GETCOUNT, 0, 0));
            unitShown = int(SendDlgItemMessageA(page, IDC_OP_UNITS, CB_GETCURSEL, 0, 0));
            unitName = svtest::WindowText(GetDlgItem(page, IDC_OP_UNITS));
            svtest::ClickDialogButton(page, IDC_OP_CHECK3);  // window positions: no Apply
            applyAfterAutoSave = ApplyEnabled(sheet);
            svtest::ClickDialogButton(page, IDC_OP_CHECK1);
            applyAfterInfo = ApplyEnabled(sheet);
            // CB_SETCURSEL sends no CBN_SELCHANGE to the page, so the new unit reaches baseUnit
            // only if the page reads the box itself when the sheet is applied.
            SendDlgItemMessageA(page, IDC_OP_UNITS, CB_SETCURSEL, 5, 0);
            svtest::PumpMessages(50);
            svtest::SaveScreenshot("pieceeditor_options_editor");
            page = PageOf(sheet, 1);
            svtest::ClickDialogButton(page, IDC_OP_CHECK4);  // view double points
            page = PageOf(sheet, 2);
            svtest::ClickDialogButton(page, IDC_OP_CHECK2);  // info in look mode
            page = PageOf(sheet, 3);
            rectangle = Checked(page, IDC_OP_RECTANGLE);
            thinLook = svtest::WindowText(GetDlgItem(page, IDC_OP_THINLOOK));
            svtest::ClickDialogButton(page, IDC_OP_XCROSS);
            SetDlgItemTextA(page, IDC_OP_THINLOOK, "7");
            svtest::PumpMessages(50);
            svtest::SaveScreenshot("pieceeditor_options_point");
            page = PageOf(sheet, 4);
            HWND list = GetDlgItem(page, IDC_OP_OBJECTS);
            objects = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
            char text[64] = {};
            SendMessageA(list, LB_GETTEXT, 0, LPARAM(text));
            firstObject = text;
            SendMessageA(list, LB_SETCURSEL, 3, 0);  // Pen3
            // LB_SETCURSEL tells the parent nothing, so the notification a user's click would
            // cause is sent by hand. Without it the page wouldn't hear of the new selection before
            // Choose is pressed.
            SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_OP_OBJECTS, LBN_SELCHANGE), LPARAM(list));
            // The answerer for the colour dialog has to exist before the Choose click that opens
            // that dialog, and it lives inside the sheet's own callback because both dialogs are
            // open at once.
            svtest::DialogAnswerer chooser("Color", [&](HWND d) {
                SetDlgItemInt(d, 706, 10, FALSE);
                SetDlgItemInt(d, 707, 20, FALSE);
                SetDlgItemInt(d, 708, 30, FALSE);
                svtest::ClickDialogButton(d, IDOK);
                colourChosen = true;
            });
            svtest::ClickDialogButton(page, IDC_OP_CHOOSE);
            svtest::PumpMessages(50);
            box = CentreOf(GetDlgItem(page, IDC_OP_COLORBOX));
            svtest::PumpMessages(50);
            svtest::SaveScreenshot("pieceeditor_options_color");
            PropSheet_PressButton(sheet, PSBTN_OK);
        });
        EXPECT_EQ(1, ShowOptionsSheet(nullptr, 0, &o));
        EXPECT_TRUE(answer.Answered());
    }
    EXPECT_EQ(5, tabs);
    EXPECT_EQ(8, units);
    EXPECT_EQ(2, unitShown);
    EXPECT_EQ("millimeter", unitName);
    EXPECT_FALSE(applyAfterAutoSave);
    EXPECT_TRUE(applyAfterInfo);
    EXPECT_TRUE(rectangle);
    EXPECT_EQ("3", thinLook);
    EXPECT_EQ(19, objects);
    EXPECT_EQ("Background", firstObject);
    EXPECT_TRUE(colourChosen);
    EXPECT_EQ(RGB(10, 20, 30), box);
    EXPECT_EQ(4, OptionsSheetLastPage());
    // The options object holds every page's values.
    EXPECT_EQ(1, o.infoWindow);
    EXPECT_EQ(0, o.autoSaveWindow);
    EXPECT_EQ(5, o.baseUnit);
    EXPECT_EQ(1, o.GetPieceOptions()->viewDoublePoints);
    EXPECT_EQ(1, o.GetPieceOptions()->GetLineOptions()->lookViewAsToolW);
    EXPECT_EQ(3, o.GetPieceOptions()->GetLineOptions()->GetPointOptions()->typePoint);
    EXPECT_EQ(7, o.GetPieceOptions()->GetLineOptions()->GetPointOptions()->thinLook);
    // Row 3 of the list edits pen[2], since the rows start with Background and Pen3 counts from
    // one.
    EXPECT_EQ(RGB(10, 20, 30), o.GetPieceOptions()->GetLineOptions()->pen[2]);
    // The registry has what the first four pages saved; the colour page saves nothing itself.
    OPT_Editor back;
    back.Load(nullptr);
    EXPECT_EQ(1, back.infoWindow);
    EXPECT_EQ(0, back.autoSaveWindow);
    EXPECT_EQ(5, back.baseUnit);
    EXPECT_EQ(1, back.GetPieceOptions()->viewDoublePoints);
    EXPECT_EQ(1, back.GetPieceOptions()->GetLineOptions()->lookViewAsToolW);
    EXPECT_EQ(3, back.GetPieceOptions()->GetLineOptions()->GetPointOptions()->typePoint);
    EXPECT_EQ(7, back.GetPieceOptions()->GetLineOptions()->GetPointOptions()->thinLook);
    EXPECT_EQ(RGB(0, 0, 128), back.GetPieceOptions()->GetLineOptions()->pen[2]);
    // A later save of the chain stores the applied colour.
    o.Save(nullptr);
    OPT_Editor again;
    again.Load(nullptr);
    EXPECT_EQ(RGB(10, 20, 30), again.GetPieceOptions()->GetLineOptions()->pen[2]);
}

TEST_F(OptionsSheet, StoredPointTypeChecksItsButton)
{
    struct Case {
        int32_t type;
        int checked;  // 0: none
    };
    // The stored numbers do not follow the order of the buttons array: 3 is IDC_OP_XCROSS and 4 is
    // IDC_OP_CROSS. 9 matches no button and must leave all four unchecked.
    const Case cases[] = {{1, IDC_OP_RECTANGLE}, {2, IDC_OP_CIRCLE}, {3, IDC_OP_XCROSS}, {4, IDC_OP_CROSS}, {9, 0}};
    const int buttons[4] = {IDC_OP_RECTANGLE, IDC_OP_CIRCLE, IDC_OP_CROSS, IDC_OP_XCROSS};
    for (const Case& c : cases) {
        OPT_Editor o;
        o.GetPieceOptions()->GetLineOptions()->GetPointOptions()->typePoint = c.type;
        int checked = -1, count = 0;
        svtest::DialogAnswerer answer("Editing options", [&](HWND sheet) {
            HWND page = PropSheet_GetCurrentPageHwnd(sheet);
            checked = 0;
            for (int id : buttons)
                if (Checked(page, id)) {
                    checked = id;
                    ++count;
                }
            PropSheet_PressButton(sheet, PSBTN_CANCEL);
        });
        // Starting at page 3 makes the point page the current one, so the callback needs no
        // PageOf. A cancelled sheet returns 0, against 1 after OK.
        EXPECT_EQ(0, ShowOptionsSheet(nullptr, 3, &o));
        EXPECT_EQ(c.checked, checked) << c.type;
        EXPECT_LE(count, 1);
        EXPECT_EQ(c.type, o.GetPieceOptions()->GetLineOptions()->GetPointOptions()->typePoint);
    }
    EXPECT_FALSE(KeyThere());  // cancelled sheets write nothing
}

TEST_F(OptionsSheet, StartsAtTheLastPageWhenAskedForNone)
{
    OPT_Editor o;
    // The order matters: the run with 2 leaves page 2 as the last one shown, and -1 then asks for
    // that remembered page. The memory outlives both the cancel and the first sheet.
    for (int start : {2, -1}) {
        int shown = -1;
        svtest::DialogAnswerer answer("Editing options", [&](HWND sheet) {
            shown = int(SendMessageA(PropSheet_GetTabControl(sheet), TCM_GETCURSEL, 0, 0));
            PropSheet_PressButton(sheet, PSBTN_CANCEL);
        });
        ShowOptionsSheet(nullptr, start, &o);
        EXPECT_EQ(2, shown) << start;
    }
    // Without an options object there is nothing to edit, and the call reports -1, distinct from 0
    // for cancel and 1 for OK.
    EXPECT_EQ(-1, ShowOptionsSheet(nullptr, 0, nullptr));
}

TEST_F(OptionsSheet, AThinLookThatIsNotANumberIsRefusedInWordsAndThePageStays)
{
    OPT_Editor o;
    o.Load(nullptr);
    const int32_t before = o.GetPieceOptions()->GetLineOptions()->GetPointOptions()->thinLook;
    // Letters alone, a number with letters after it (which the system's reading of a box takes
    // as its number), a number beyond what the field holds.
    const std::vector<std::string> cases = {"abc", "3abc", "99999999999"};
    std::vector<std::string> refusals, typed;
    std::vector<int> pagesAfter;
    std::vector<bool> sheetStayed;
    {
        svtest::DialogAnswerer answer("Editing options", [&](HWND sheet) {
            HWND page = PageOf(sheet, 3);
            HWND edit = GetDlgItem(page, IDC_OP_THINLOOK);
            for (const std::string& text : cases) {
                SetFocus(edit);
                // Selecting the whole text first makes the typed keys replace the text that was
                // refused in the previous round.
                SendMessageA(edit, EM_SETSEL, 0, -1);
                // Keys go in as virtual-key codes, which for letters match the capitals and for
                // digits the characters themselves; 'a' is sent as 'A' (0x41), since 0x61 is a
                // numeric keypad key. Without Shift the box still receives a small letter.
                for (char c : text)
                    svtest::InputKey(UINT(c >= 'a' ? c - 'a' + 'A' : c));
                typed.push_back(svtest::WindowText(edit));
                std::string refusal;
                svtest::DialogAnswerer box("Point", [&](HWND b) {
                    // 0xFFFF is the id of the text control in a system message box.
                    refusal = svtest::WindowText(GetDlgItem(b, 0xFFFF));
                    svtest::SaveScreenshot("pieceeditor_options_thinlook_refused");
                    svtest::ClickDialogButton(b, IDOK);
                });
                PropSheet_PressButton(sheet, PSBTN_OK);
                // PropSheet_PressButton only posts its message, so the refusal appears while
                // messages are pumped here. The signed difference keeps the five-second limit
                // right even when the tick count wraps past zero.
                const DWORD until = GetTickCount() + 5000;
                while (!box.Answered() && int(until - GetTickCount()) > 0)
                    svtest::PumpMessages(20);
                svtest::PumpMessages(100);
                refusals.push_back(refusal);
                sheetStayed.push_back(IsWindow(sheet) && IsWindowVisible(sheet));
                pagesAfter.push_back(PropSheet_HwndToIndex(sheet, PropSheet_GetCurrentPageHwnd(sheet)));
            }
            // A valid number at the end lets OK close the sheet; as long as the value is refused,
            // ShowOptionsSheet wouldn't return.
            SetDlgItemTextA(page, IDC_OP_THINLOOK, "5");
            PropSheet_PressButton(sheet, PSBTN_OK);
        });
        EXPECT_EQ(1, ShowOptionsSheet(nullptr, 0, &o));
        EXPECT_TRUE(answer.Answered());
    }
    ASSERT_EQ(cases.size(), refusals.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(cases[i], typed[i]);
        EXPECT_NE(std::string::npos, refusals[i].find("whole number")) << cases[i] << ": " << refusals[i];
        EXPECT_TRUE(sheetStayed[i]) << cases[i];
        EXPECT_EQ(3, pagesAfter[i]) << cases[i];
    }
    EXPECT_NE(0, before);
    // The value that was a number is taken on the next OK.
    EXPECT_EQ(5, o.GetPieceOptions()->GetLineOptions()->GetPointOptions()->thinLook);
    OPT_Editor back;
    back.Load(nullptr);
    EXPECT_EQ(5, back.GetPieceOptions()->GetLineOptions()->GetPointOptions()->thinLook);
}
