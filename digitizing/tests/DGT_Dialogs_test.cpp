// The definition dialogs and the point-attribute dialog under the display, driven by real
// control messages and typed keys, with a screenshot of each.
#include "digitizing/window/DGT_Dialogs.h"
#include "digitizing/window/DGT_DialogsRes.h"
#include "digitizing/model/DGT_Line.h"
#include "common/Points.h"
#include "common/tests/support/OperatorInput.h"
#include "common/tests/support/SvTestSupport.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

std::string Text(HWND d, int id)
{
    return svtest::WindowText(GetDlgItem(d, id));
}

// Every text of a dialog's controls, one after another.
std::string AllTexts(HWND d)
{
    std::string all;
    // Walks the direct children, static texts included, which is how the wording of a message box
    // is read.
    for (HWND c = GetWindow(d, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        all += svtest::WindowText(c) + "\n";
    return all;
}

std::string ComboItem(HWND d, int id, int i)
{
    // CB_GETLBTEXT takes no buffer size, so items must be shorter than 128 characters. For an
    // index that does not exist the result is empty.
    char b[128] = "";
    SendDlgItemMessageA(d, id, CB_GETLBTEXT, WPARAM(i), LPARAM(b));
    return b;
}

int ComboCount(HWND d, int id)
{
    return int(SendDlgItemMessageA(d, id, CB_GETCOUNT, 0, 0));
}

// A selection as the operator makes it: the list dropped and the line clicked.
void Select(HWND d, int id, int i)
{
    // Items count from 0, so item 4 of the pen list is pen 5.
    EXPECT_TRUE(optest::ChooseInCombo(GetDlgItem(d, id), i)) << "combo " << id << " item " << i;
}

// Typed into an edit control key by key.
void Type(HWND d, int id, const char* text)
{
    HWND edit = GetDlgItem(d, id);
    // Clearing with WM_SETTEXT and then sending characters matters for the limit tests: an edit
    // control applies its text limit to typed characters, but not to text set by a message.
    SendMessageA(edit, WM_SETTEXT, 0, LPARAM(""));
    for (const char* c = text; *c; ++c)
        svtest::SendChar(edit, *c);
}

bool Checked(HWND d, int id)
{
    return IsDlgButtonChecked(d, id) == BST_CHECKED;
}

bool Visible(HWND d, int id)
{
    // Reads the control's own style bit. IsWindowVisible would also depend on whether the dialog
    // around it is shown. A control that does not exist reads as hidden.
    return (GetWindowLongA(GetDlgItem(d, id), GWL_STYLE) & WS_VISIBLE) != 0;
}

class DefinitionDialog : public ::testing::Test {
protected:
    // New for each test, so the fields are as the constructor leaves them until the test fills
    // them.
    DGT_LineSet set;
};

TEST_F(DefinitionDialog, APieceWithoutSizeIsRefusedAndTheDialogStaysOpen)
{
    std::string boxText;
    bool openAfterBox = false;
    // The box opens while the other answerer is still inside its click on OK, so both have to be
    // waiting before the dialog starts.
    svtest::DialogAnswerer box("Sarvel Digitizing", [&](HWND b) {
        boxText = AllTexts(b);
        svtest::SaveScreenshot("dgt_definition_refused");
        svtest::ClickDialogButton(b, IDOK);
    });
    svtest::DialogAnswerer piece("Piece definition", [&](HWND d) {
        EXPECT_TRUE(Visible(d, IDC_DGT_FILE));
        EXPECT_TRUE(Visible(d, IDC_DGT_SIZE));
        EXPECT_FALSE(Visible(d, IDC_DGT_DEFAULT));
        Type(d, IDC_DGT_FILE, "C:\\Data\\Shoe12.CUT");
        Type(d, IDC_DGT_NAME, "Vamp");
        Type(d, IDC_DGT_STYLE, "Oxford");
        Type(d, IDC_DGT_WIDTH, "G");
        Select(d, IDC_DGT_PEN, 4);
        // Size is still empty, so this OK brings up the box and returns after the box was
        // answered. The dialog must then be open with the typed fields kept, since just the size
        // is added before the second OK.
        svtest::ClickDialogButton(d, IDOK);
        openAfterBox = IsWindow(d) && IsWindowVisible(d);
        Type(d, IDC_DGT_SIZE, "42");
        svtest::SaveScreenshot("dgt_definition_piece");
        svtest::ClickDialogButton(d, IDOK);
    });
    const INT_PTR result = DigitPieceDefDialog(nullptr, &set);
    EXPECT_FALSE(box.Failed());
    EXPECT_FALSE(piece.Failed());
    EXPECT_EQ(1, result);
    EXPECT_NE(std::string::npos, boxText.find("Do not set any item!")) << boxText;
    EXPECT_NE(std::string::npos, boxText.find("Please verify all items.")) << boxText;
    EXPECT_TRUE(openAfterBox);
    EXPECT_STREQ("Shoe12", set.fileName) << "the bare name of the typed path";
    EXPECT_STREQ("Vamp", set.name);
    EXPECT_STREQ("Oxford", set.style);
    EXPECT_STREQ("42", set.size);
    EXPECT_STREQ("G", set.width);
    // The pen list was set to item 4, which stands for pen 5.
    EXPECT_EQ(5, set.penNumber);
    EXPECT_EQ(0, set.materialChoice) << "no material table: an empty list and choice 0";
}

TEST_F(DefinitionDialog, OpensWithTheFieldsAndTheirLimits)
{
    strcpy(set.fileName, "Shoe7");
    strcpy(set.name, "Quarter");
    strcpy(set.style, "Derby");
    strcpy(set.size, "41");
    strcpy(set.width, "F");
    // Pen 9 is set to show that the dialog does not take it over: it opens on the first pen, and
    // OK then stores 1.
    set.penNumber = 9;
    struct Field { int id; unsigned limit; const char* text; };
    const Field fields[] = {{IDC_DGT_FILE, 149, "Shoe7"}, {IDC_DGT_NAME, 49, "Quarter"}, {IDC_DGT_STYLE, 49, "Derby"},
                            {IDC_DGT_SIZE, 9, "41"}, {IDC_DGT_WIDTH, 9, "F"}};
    svtest::DialogAnswerer piece("Piece definition", [&](HWND d) {
        // Reads the limit back from the control, and the text to see that the field's value was
        // put in.
        for (const Field& f : fields) {
            EXPECT_EQ(f.limit, unsigned(SendDlgItemMessageA(d, f.id, EM_GETLIMITTEXT, 0, 0))) << f.id;
            EXPECT_EQ(f.text, Text(d, f.id)) << f.id;
        }
        ASSERT_EQ(16, ComboCount(d, IDC_DGT_PEN));
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(std::to_string(i + 1), ComboItem(d, IDC_DGT_PEN, i));
        EXPECT_EQ(0, SendDlgItemMessageA(d, IDC_DGT_PEN, CB_GETCURSEL, 0, 0)) << "the first pen is selected";
        EXPECT_EQ(0, ComboCount(d, IDC_DGT_MATERIAL));
        // Typed keys stop at the limit.
        Type(d, IDC_DGT_SIZE, "123456789012");
        EXPECT_EQ("123456789", Text(d, IDC_DGT_SIZE));
        svtest::ClickDialogButton(d, IDOK);
    });
    EXPECT_EQ(1, DigitPieceDefDialog(nullptr, &set));
    EXPECT_FALSE(piece.Failed());
    EXPECT_STREQ("123456789", set.size);
    EXPECT_EQ(1, set.penNumber);
}

TEST_F(DefinitionDialog, CancelLeavesTheFields)
{
    strcpy(set.name, "Quarter");
    // A pen other than 1, because OK without a choice would store 1. If it is still 4 afterwards,
    // Cancel wrote nothing.
    set.penNumber = 4;
    svtest::DialogAnswerer piece("Piece definition", [&](HWND d) {
        Type(d, IDC_DGT_NAME, "Other");
        svtest::ClickDialogButton(d, IDCANCEL);
    });
    EXPECT_EQ(0, DigitPieceDefDialog(nullptr, &set));
    EXPECT_FALSE(piece.Failed());
    EXPECT_STREQ("Quarter", set.name);
    EXPECT_EQ(4, set.penNumber);
}

TEST_F(DefinitionDialog, AHideNeedsOnlyItsName)
{
    // The same function serves pieces and materials. With 1 it opens under the title "Material
    // definition" and hides the fields that belong to a piece.
    set.materialMode = 1;
    int boxes = 0;
    svtest::DialogAnswerer box("Sarvel Digitizing", [&](HWND b) {
        ++boxes;
        svtest::ClickDialogButton(b, IDOK);
    });
    svtest::DialogAnswerer hide("Material definition", [&](HWND d) {
        EXPECT_FALSE(Visible(d, IDC_DGT_FILE));
        EXPECT_FALSE(Visible(d, IDC_DGT_SIZE));
        EXPECT_FALSE(Visible(d, IDC_DGT_WIDTH));
        EXPECT_FALSE(Visible(d, IDC_DGT_MATERIAL));
        EXPECT_FALSE(Visible(d, IDC_DGT_PEN));
        EXPECT_TRUE(Visible(d, IDC_DGT_DEFAULT));
        EXPECT_FALSE(Checked(d, IDC_DGT_DEFAULT));
        // This click raises the one box counted below. The second OK passes with the file name and
        // size still empty, so those are not required for a hide.
        svtest::ClickDialogButton(d, IDOK);  // no name yet: refused
        EXPECT_TRUE(IsWindow(d));
        Type(d, IDC_DGT_NAME, "Calf hide");
        // The click checks the box, and OK turns that into materialChoice 1.
        svtest::ClickDialogButton(d, IDC_DGT_DEFAULT);
        svtest::SaveScreenshot("dgt_definition_hide");
        svtest::ClickDialogButton(d, IDOK);
    });
    EXPECT_EQ(1, DigitPieceDefDialog(nullptr, &set));
    EXPECT_FALSE(hide.Failed());
    EXPECT_EQ(1, boxes);
    EXPECT_STREQ("Calf hide", set.name);
    EXPECT_STREQ("", set.fileName);
    EXPECT_EQ(1, set.materialChoice) << "As Default";
}

// The check boxes compared in the tables below. Going through the whole array catches a box that
// is checked when it should not be, as well as one that is missing.
const int kAllBoxes[] = {IDC_PA_TURN, IDC_PA_SMOOTH, IDC_PA_STENCIL, IDC_PA_DRILL, IDC_PA_ARC, IDC_PA_NOTCH,
                         IDC_PA_SNOTCH, IDC_PA_WNOTCH, IDC_PA_PEN, IDC_PA_AXIS, IDC_PA_ANNOTATION, IDC_PA_TEXT};

// Opens the point-attribute dialog on a, runs act on it, and returns the dialog's result.
INT_PTR RunPointDialog(ATR* a, const std::function<void(HWND)>& act)
{
    // PointAttrDialog is modal, so the answerer is made first, and act has to end the dialog with
    // OK or Cancel; otherwise the call does not return in the normal way.
    svtest::DialogAnswerer d("Set Point Attributes", act);
    const INT_PTR r = PointAttrDialog(nullptr, a);
    EXPECT_FALSE(d.Failed());
    EXPECT_TRUE(d.Answered());
    return r;
}

TEST(PointAttrDialog, ATextPointOpensAsTextWithItsKind)
{
    ATR a;
    a.SetTypPoint(8);
    // Gives the point a pen, so that the Pen box opens checked and the pen word holds something
    // that OK can clear.
    a.SetPen(12, 1);
    std::vector<std::string> items;
    const INT_PTR r = RunPointDialog(&a, [&](HWND d) {
        EXPECT_TRUE(Checked(d, IDC_PA_TEXT));
        EXPECT_FALSE(Checked(d, IDC_PA_AXIS));
        EXPECT_FALSE(Checked(d, IDC_PA_ANNOTATION));
        EXPECT_TRUE(Checked(d, IDC_PA_PEN));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDC_PA_TEXTTYPE)));
        for (int i = 0; i < ComboCount(d, IDC_PA_TEXTTYPE); ++i)
            items.push_back(ComboItem(d, IDC_PA_TEXTTYPE, i));
        // Type 8 is the third entry, index 2. The list is ordered by kind and not indexed by type
        // number: the OK test below gets type 3 from index 0, 7 from index 1 and 23 from index 4.
        EXPECT_EQ(2, SendDlgItemMessageA(d, IDC_PA_TEXTTYPE, CB_GETCURSEL, 0, 0));
        EXPECT_EQ("Piece Label  8", svtest::WindowText(GetDlgItem(d, IDC_PA_TEXTTYPE)));
        svtest::SaveScreenshot("dgt_point_attributes");
        svtest::ClickDialogButton(d, IDOK);
    });
    EXPECT_EQ(1, r);
    const std::vector<std::string> want = {"General label", "Style Label", "Piece Label  8", "Size/Width Label  9",
                                           "Piece Directory 23"};
    EXPECT_EQ(want, items);
    EXPECT_EQ(8, a.GetTypPoint());
    EXPECT_EQ(0, a.GetTypPenAll()) << "OK sets the pen word to 0";
    // The pen flag is kept apart from the pen word: the word is cleared and the flag stays because
    // the box was checked.
    EXPECT_EQ(1, a.IsPen());
}

TEST(PointAttrDialog, OpeningChecksFollowTheAttribute)
{
    // The flags and type given to the attribute, the boxes that must then be checked, and whether
    // the list of text kinds is enabled. Types 13 and 17 stand for axis and annotation, 3 and 23
    // for text, and 5 checks no box.
    struct Case { const char* what; uint16_t flags; uint8_t type; std::vector<int> checked; bool typeList; };
    const Case cases[] = {
        {"turn and smooth: turn only", ATR::FL_TURN | ATR::FL_SM, 0, {IDC_PA_TURN}, false},
        {"smooth", ATR::FL_SM, 0, {IDC_PA_SMOOTH}, false},
        {"S- and W-notch: S only", ATR::FL_SNOTCH | ATR::FL_WNOTCH, 0, {IDC_PA_SNOTCH}, false},
        {"W-notch", ATR::FL_WNOTCH, 0, {IDC_PA_WNOTCH}, false},
        {"flags", ATR::FL_PEN | ATR::FL_ST | ATR::FL_DRILL | ATR::FL_ARC | ATR::FL_NOTCH, 0,
         {IDC_PA_PEN, IDC_PA_STENCIL, IDC_PA_DRILL, IDC_PA_ARC, IDC_PA_NOTCH}, false},
        {"axis", 0, 13, {IDC_PA_AXIS}, false},
        {"annotation", 0, 17, {IDC_PA_ANNOTATION}, false},
        {"general text", 0, 3, {IDC_PA_TEXT}, true},
        {"directory text", 0, 23, {IDC_PA_TEXT}, true},
        {"plain point", 0, 5, {}, false},
    };
    for (const Case& c : cases) {
        ATR a;
        a.SetAtr(c.flags);
        a.SetTypPoint(c.type);
        RunPointDialog(&a, [&](HWND d) {
            for (int id : kAllBoxes) {
                const bool want = std::find(c.checked.begin(), c.checked.end(), id) != c.checked.end();
                EXPECT_EQ(want, Checked(d, id)) << c.what << ": box " << id;
            }
            // IsWindowEnabled promises nonzero and not 1, so it is compared with FALSE to get a
            // real bool.
            EXPECT_EQ(c.typeList, IsWindowEnabled(GetDlgItem(d, IDC_PA_TEXTTYPE)) != FALSE) << c.what;
            svtest::ClickDialogButton(d, IDCANCEL);
        });
    }
}

TEST(PointAttrDialog, CheckingABoxUnchecksTheBoxesItExcludes)
{
    // The boxes checked beforehand, the one clicked, the boxes expected afterwards, and whether
    // the list of text kinds is then enabled.
    struct Case { const char* what; std::vector<int> before; int click; std::vector<int> after; bool typeList; };
    const Case cases[] = {
        {"turn unchecks smooth", {IDC_PA_SMOOTH}, IDC_PA_TURN, {IDC_PA_TURN}, false},
        {"smooth unchecks turn", {IDC_PA_TURN}, IDC_PA_SMOOTH, {IDC_PA_SMOOTH}, false},
        {"S-notch unchecks W-notch", {IDC_PA_WNOTCH}, IDC_PA_SNOTCH, {IDC_PA_SNOTCH}, false},
        {"W-notch unchecks S-notch", {IDC_PA_SNOTCH}, IDC_PA_WNOTCH, {IDC_PA_WNOTCH}, false},
        {"text unchecks axis", {IDC_PA_AXIS}, IDC_PA_TEXT, {IDC_PA_TEXT}, true},
        {"text unchecks annotation", {IDC_PA_ANNOTATION}, IDC_PA_TEXT, {IDC_PA_TEXT}, true},
        {"axis unchecks text", {IDC_PA_TEXT}, IDC_PA_AXIS, {IDC_PA_AXIS}, false},
        {"annotation unchecks axis", {IDC_PA_AXIS}, IDC_PA_ANNOTATION, {IDC_PA_ANNOTATION}, false},
        {"unchecking text", {IDC_PA_TEXT}, IDC_PA_TEXT, {}, false},
        {"unchecking turn leaves smooth unchecked", {IDC_PA_TURN}, IDC_PA_TURN, {}, false},
        {"stencil excludes nothing", {IDC_PA_TURN, IDC_PA_SNOTCH}, IDC_PA_STENCIL,
         {IDC_PA_TURN, IDC_PA_SNOTCH, IDC_PA_STENCIL}, false},
    };
    for (const Case& c : cases) {
        ATR a;
        RunPointDialog(&a, [&](HWND d) {
            // CheckDlgButton sets the box without notifying the dialog, so the exclusion rules do
            // not run while the starting state is built. For the same reason the list of text
            // kinds has to be enabled by hand where Text is checked.
            for (int id : c.before)
                CheckDlgButton(d, id, BST_CHECKED);
            if (std::find(c.before.begin(), c.before.end(), IDC_PA_TEXT) != c.before.end())
                EnableWindow(GetDlgItem(d, IDC_PA_TEXTTYPE), TRUE);
            // This one goes through the dialog's own handling, so the changes in other boxes come
            // from this click alone.
            svtest::ClickDialogButton(d, c.click);
            for (int id : kAllBoxes) {
                const bool want = std::find(c.after.begin(), c.after.end(), id) != c.after.end();
                EXPECT_EQ(want, Checked(d, id)) << c.what << ": box " << id;
            }
            EXPECT_EQ(c.typeList, IsWindowEnabled(GetDlgItem(d, IDC_PA_TEXTTYPE)) != FALSE) << c.what;
            svtest::ClickDialogButton(d, IDCANCEL);
        });
    }
}

TEST(PointAttrDialog, OkStoresTheBoxesAndTheType)
{
    // Starts from a type, clicks the boxes in the given order and states the flags and type that
    // OK must store. Where no kind box ends up checked, the old type stays: 9 remains 9 after Text
    // is unchecked, and 5 remains 5.
    struct Case {
        const char* what;
        uint8_t typeBefore;
        std::vector<int> clicks;
        int textKind;  // selection of the type list, -1 to leave it
        uint16_t flags;
        uint8_t type;
    };
    const Case cases[] = {
        {"unchecking text keeps the type", 9, {IDC_PA_TEXT}, -1, 0, 9},
        {"text of the directory kind", 0, {IDC_PA_TEXT}, 4, 0, 23},
        {"text of the general kind", 5, {IDC_PA_TEXT}, 0, 0, 3},
        {"style label", 0, {IDC_PA_TEXT}, 1, 0, 7},
        {"axis", 3, {IDC_PA_AXIS}, -1, 0, 13},
        {"annotation", 13, {IDC_PA_ANNOTATION}, -1, 0, 17},
        {"no kind box keeps the type", 5, {IDC_PA_TURN, IDC_PA_DRILL, IDC_PA_PEN}, -1,
         uint16_t(ATR::FL_TURN | ATR::FL_DRILL | ATR::FL_PEN), 5},
        {"notches and arc", 0, {IDC_PA_SNOTCH, IDC_PA_NOTCH, IDC_PA_ARC, IDC_PA_STENCIL, IDC_PA_SMOOTH}, -1,
         uint16_t(ATR::FL_SNOTCH | ATR::FL_NOTCH | ATR::FL_ARC | ATR::FL_ST | ATR::FL_SM), 0},
    };
    for (const Case& c : cases) {
        ATR a;
        a.SetTypPoint(c.typeBefore);
        // A pen word other than 0, so that the 0 expected afterwards can come just from OK.
        a.SetPenAll(30);
        const INT_PTR r = RunPointDialog(&a, [&](HWND d) {
            // The clicks come before the choice of a kind, because clicking Text is what enables
            // the list.
            for (int id : c.clicks)
                svtest::ClickDialogButton(d, id);
            if (c.textKind >= 0)
                Select(d, IDC_PA_TEXTTYPE, c.textKind);
            svtest::ClickDialogButton(d, IDOK);
        });
        EXPECT_EQ(1, r) << c.what;
        // The point starts without flags, so the stored word consists of the clicked boxes. Text,
        // axis and annotation add no flag; they show in the type instead.
        EXPECT_EQ(c.flags, a.GetAtr()) << c.what;
        EXPECT_EQ(c.type, a.GetTypPoint()) << c.what;
        EXPECT_EQ(0, a.GetTypPenAll()) << c.what;
    }
}

TEST(PointAttrDialog, CancelLeavesTheAttribute)
{
    ATR a;
    a.SetAtr(ATR::FL_TURN);
    a.SetTypPoint(8);
    a.SetPenAll(30);
    const INT_PTR r = RunPointDialog(&a, [](HWND d) {
        // Both clicks change what the dialog shows: axis replaces the text kind of type 8, and
        // turn is unchecked. Cancel must drop both, and the pen word must stay 30, where OK would
        // have set it to 0.
        svtest::ClickDialogButton(d, IDC_PA_AXIS);
        svtest::ClickDialogButton(d, IDC_PA_TURN);
        svtest::ClickDialogButton(d, IDCANCEL);
    });
    EXPECT_EQ(0, r);
    EXPECT_EQ(ATR::FL_TURN, a.GetAtr());
    EXPECT_EQ(8, a.GetTypPoint());
    EXPECT_EQ(30, a.GetTypPenAll());
}

}  // namespace
