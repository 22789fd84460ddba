// The editing dialogs under the display, answered through real messages.
#include "pieceeditor/editor/EdDialogs.h"
#include "pieceeditor/editor/EdDialogsResource.h"
#include "common/tests/support/SvTestSupport.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>

namespace {

// Opens the real editing dialogs, works their controls by messages and then compares what was
// shown with what the records hold. Answer carries the dialog tests: it sets up an answerer for
// the caption, calls the dialog's entry, which blocks until the dialog closes, and returns the
// entry's result, 1 for OK and 0 for Cancel. The callback can use the controls only while the
// dialog is open, so it copies their state into locals that are checked afterwards. The last test
// needs no answerer, because a null record must be refused with -1 before a dialog opens.
bool IsChecked(HWND d, int id)
{
    return IsDlgButtonChecked(d, id) == BST_CHECKED;
}

void Click(HWND d, int id)
{
    svtest::ClickDialogButton(d, id);
}

void SetText(HWND d, int id, const char* text)
{
    SetDlgItemTextA(d, id, text);
}

std::string Text(HWND d, int id)
{
    return svtest::WindowText(GetDlgItem(d, id));
}

// Gives -1 when nothing is selected. The tests start their variables at -1 too, so only a real
// selection can match the expected entry.
int ComboSelection(HWND d, int id)
{
    return int(SendDlgItemMessageA(d, id, CB_GETCURSEL, 0, 0));
}

// Selects a combo entry as the operator would: the selection, then its notice.
void ChooseEntry(HWND d, int id, int entry)
{
    SendDlgItemMessageA(d, id, CB_SETCURSEL, WPARAM(entry), 0);
    // CB_SETCURSEL raises no CBN_SELCHANGE by itself. Without this second message the dialog would
    // not hear of the choice and could not update what depends on it, such as the pen word of the
    // line dialog.
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), LPARAM(GetDlgItem(d, id)));
}

bool Enabled(HWND d, int id)
{
    return IsWindowEnabled(GetDlgItem(d, id)) != FALSE;
}

// Runs a dialog through its entry while act answers it; the entry's result.
template <class Entry, class Act> INT_PTR Answer(const char* caption, Entry entry, Act act)
{
    // Declared before the answerer, whose callback refers to it, so it is destroyed after the
    // answerer.
    bool acted = false;
    svtest::DialogAnswerer answer(caption, [&](HWND d) {
        act(d);
        acted = true;
    });
    const INT_PTR r = entry();
    // The flag is set after act has returned, so this catches a dialog that never appeared as well
    // as a callback that did not finish. Failed adds the answerer's own verdict.
    EXPECT_TRUE(acted) << caption;
    EXPECT_FALSE(answer.Failed()) << caption;
    return r;
}

EdPointRecord TurnAndSmoothPoint()
{
    EdPointRecord r = {};
    r.penDown = 1;
    r.turn = 1;
    r.smooth = 1;
    r.drill = 1;
    r.type = 0;
    r.x = 1.5f;
    r.y = -2.25f;
    // The dialog shows these two as "3 / 7": 7 - 5 + 1 = 3 is the place counted from firstIndex,
    // followed by the index itself.
    r.index = 7;
    r.firstIndex = 5;
    return r;
}

}  // namespace

TEST(EdPointDialog, TurnWinsOverSmoothAndOkClearsSmooth)
{
    EdPointRecord r = TurnAndSmoothPoint();
    // Each flag starts at the opposite of its expected value, so an unread control is noticed.
    bool turn = false, smooth = true, pen = false, drill = false, kindEnabled = true;
    std::string x, y, place;
    const INT_PTR result = Answer("Point properties", [&] { return EdPointPropertiesDialog(nullptr, &r); }, [&](HWND d) {
        turn = IsChecked(d, IDC_PT_TURN);
        smooth = IsChecked(d, IDC_PT_SMOOTH);
        pen = IsChecked(d, IDC_PT_PEN);
        drill = IsChecked(d, IDC_PT_DRILL);
        kindEnabled = Enabled(d, IDC_PT_TEXTKIND);
        x = Text(d, IDC_PT_X);
        y = Text(d, IDC_PT_Y);
        place = Text(d, IDC_PT_INDEX);
        svtest::PumpMessages(50);
        svtest::SaveScreenshot("pieceeditor_point_dialog");
        Click(d, IDOK);
    });
    EXPECT_EQ(1, result);
    EXPECT_TRUE(turn);
    EXPECT_FALSE(smooth);
    EXPECT_TRUE(pen);
    EXPECT_TRUE(drill);
    EXPECT_FALSE(kindEnabled);
    EXPECT_EQ("1.50", x);
    EXPECT_EQ("-2.25", y);
    EXPECT_EQ("3 / 7", place);
    EXPECT_EQ(1, r.turn);
    // Nobody clicked Smooth. The dialog left it unticked on opening because Turn was set too, and
    // OK stores the ticks as they stand, so opening and confirming such a record changes it.
    EXPECT_EQ(0, r.smooth);
    EXPECT_EQ(1, r.penDown);
    EXPECT_EQ(1, r.drill);
    EXPECT_EQ(0, r.notch);
    EXPECT_FLOAT_EQ(1.5f, r.x);
    EXPECT_FLOAT_EQ(-2.25f, r.y);
    // The kind is stored even while its list is disabled: type 0 went in and 3 comes out.
    EXPECT_EQ(3, r.type);  // the first text kind
}

TEST(EdPointDialog, ExclusionsWhileOpenAndTheTextKinds)
{
    // A text point of kind "Size/Width Label  9" with a width notch.
    EdPointRecord r = {};
    r.text = 1;
    r.type = 9;
    r.widthNotch = 1;
    int kind = -1;
    bool kindEnabled = false, textAfterAxis = true, kindAfterAxis = true, wnotchAfterSnotch = true;
    bool turnAfterSmooth = true;
    const INT_PTR result = Answer("Point properties", [&] { return EdPointPropertiesDialog(nullptr, &r); }, [&](HWND d) {
        kind = ComboSelection(d, IDC_PT_TEXTKIND);
        kindEnabled = Enabled(d, IDC_PT_TEXTKIND);
        // Three exclusions follow, each from a click on one partner: Axis clears Text and disables
        // the kinds, the size notch clears the width notch, Smooth clears Turn. In an open dialog
        // the last click wins, even for Smooth, which loses to Turn when a record is loaded with
        // both.
        Click(d, IDC_PT_AXIS);
        textAfterAxis = IsChecked(d, IDC_PT_TEXT);
        kindAfterAxis = Enabled(d, IDC_PT_TEXTKIND);
        Click(d, IDC_PT_SNOTCH);
        wnotchAfterSnotch = IsChecked(d, IDC_PT_WNOTCH);
        Click(d, IDC_PT_TURN);
        Click(d, IDC_PT_SMOOTH);
        turnAfterSmooth = IsChecked(d, IDC_PT_TURN);
        // The leading number counts and the rest is ignored, so "12.5mm" is read as 12.5.
        SetText(d, IDC_PT_X, "12.5mm");
        SetText(d, IDC_PT_Y, "abc");
        Click(d, IDOK);
    });
    EXPECT_EQ(1, result);
    // The entry is a place in the list, not the type itself: type 9 is entry 3, while the first
    // entry stands for type 3.
    EXPECT_EQ(3, kind);
    EXPECT_TRUE(kindEnabled);
    EXPECT_FALSE(textAfterAxis);
    EXPECT_FALSE(kindAfterAxis);
    EXPECT_FALSE(wnotchAfterSnotch);
    EXPECT_FALSE(turnAfterSmooth);
    EXPECT_EQ(1, r.axis);
    EXPECT_EQ(0, r.text);
    EXPECT_EQ(0, r.annotation);
    // Dropping the text flag does not reset the type.
    EXPECT_EQ(9, r.type);
    EXPECT_EQ(1, r.sizeNotch);
    EXPECT_EQ(0, r.widthNotch);
    EXPECT_EQ(1, r.smooth);
    EXPECT_EQ(0, r.turn);
    EXPECT_FLOAT_EQ(12.5f, r.x);
    EXPECT_FLOAT_EQ(0.0f, r.y);  // no number: 0
}

TEST(EdPointDialog, CancelLeavesTheRecord)
{
    EdPointRecord r = TurnAndSmoothPoint();
    const EdPointRecord before = r;
    const INT_PTR result = Answer("Point properties", [&] { return EdPointPropertiesDialog(nullptr, &r); }, [&](HWND d) {
        Click(d, IDC_PT_NOTCH);
        SetText(d, IDC_PT_X, "99");
        Click(d, IDCANCEL);
    });
    EXPECT_EQ(0, result);
    // All bytes are compared, so a change to a field the dialog does not show would be found too.
    EXPECT_EQ(0, std::memcmp(&before, &r, sizeof r));
}

TEST(EdPointFlagsDialog, AddAndRemove)
{
    struct Case {
        bool remove;
        int32_t add;
        bool kindEnabled;
    };
    const Case cases[] = {{false, 1, true}, {true, 0, false}};
    for (const Case& c : cases) {
        EdPointRecord r = {};
        // Seven is neither of the two results, so the 1 or 0 checked below must have been written
        // by OK. The dialog opens with Add ticked for it.
        r.add = 7;
        bool addTicked = false, removeTicked = true, hasPosition = true, kindEnabled = !c.kindEnabled;
        const INT_PTR result = Answer("Add or Remove flags from points Atribut",
                                      [&] { return EdPointFlagsDialog(nullptr, &r); }, [&](HWND d) {
            addTicked = IsChecked(d, IDC_PT_ADD);
            removeTicked = IsChecked(d, IDC_PT_REMOVE);
            // This dialog shares control ids with the point properties but has no position, since
            // it serves flags and not one point's place.
            hasPosition = GetDlgItem(d, IDC_PT_X) != nullptr;
            Click(d, c.remove ? IDC_PT_REMOVE : IDC_PT_ADD);
            // A kind can be chosen only while adding; Remove disables the list.
            kindEnabled = Enabled(d, IDC_PT_TEXTKIND);
            Click(d, IDC_PT_STENCIL);
            Click(d, IDC_PT_ANNOTATION);
            if (!c.remove) {
                svtest::PumpMessages(50);
                svtest::SaveScreenshot("pieceeditor_point_flags_dialog");
            }
            Click(d, IDOK);
        });
        EXPECT_EQ(1, result);
        EXPECT_TRUE(addTicked);
        EXPECT_FALSE(removeTicked);
        EXPECT_FALSE(hasPosition);
        EXPECT_EQ(c.kindEnabled, kindEnabled) << c.remove;
        EXPECT_EQ(c.add, r.add) << c.remove;
        EXPECT_EQ(1, r.stencil);
        EXPECT_EQ(1, r.annotation);
        EXPECT_EQ(0, r.penDown);
        // What the record does to a point of type 17 with a stencil.
        CLS_EdPoint p;
        p.point.atr.SetTypPoint(c.remove ? 17 : 0);
        // Each case starts from the opposite of its result, so ApplyAttributes has to change both
        // values: adding takes type 0 without a stencil to 17 with one, removing takes 17 with a
        // stencil to 0 without.
        p.point.atr.SetSt(c.remove ? 1 : 0);
        p.ApplyAttributes(r);
        EXPECT_EQ(c.remove ? 0 : 17, p.point.atr.GetTypPoint()) << c.remove;
        EXPECT_EQ(c.remove ? 0 : 1, p.point.atr.IsSt()) << c.remove;
    }
}

TEST(EdDoublePointDialog, SwitchThenCancelKeepsTheFirstPointsEdits)
{
    EdPointRecord pair[2] = {};
    pair[0].turn = 1;
    pair[1].notch = 1;
    pair[1].add = 1;
    pair[1].x = 4.0f;
    bool firstTicked = false, secondNotchShown = false, secondUnselectShown = false, firstDrillBack = false;
    std::string secondX;
    const INT_PTR result = Answer("Double Point properties", [&] { return EdDoublePointDialog(nullptr, pair); },
                                  [&](HWND d) {
        firstTicked = IsChecked(d, IDC_PT_FIRST);
        Click(d, IDC_PT_DRILL);  // an edit of the first point
        // One set of controls serves both points. A switch first stores the ticks and texts in the
        // record of the point shown and then loads the other record, which is why the drill tick
        // is back when the first point returns.
        Click(d, IDC_PT_SECOND);
        secondNotchShown = IsChecked(d, IDC_PT_NOTCH);
        // In this dialog the record's add field carries the Unselect tick, set to 1 for the second
        // point above.
        secondUnselectShown = IsChecked(d, IDC_PT_UNSELECT);
        secondX = Text(d, IDC_PT_X);
        Click(d, IDC_PT_STENCIL);  // an edit of the second point, never stored
        Click(d, IDC_PT_FIRST);
        firstDrillBack = IsChecked(d, IDC_PT_DRILL);
        Click(d, IDC_PT_SECOND);
        svtest::PumpMessages(50);
        svtest::SaveScreenshot("pieceeditor_double_point_dialog");
        Click(d, IDCANCEL);
    });
    // Cancel undoes nothing that a switch has already stored: the records are the caller's own, so
    // a result of 0 does not mean that they are unchanged. Only edits made since the last switch
    // are dropped.
    EXPECT_EQ(0, result);
    EXPECT_TRUE(firstTicked);
    EXPECT_TRUE(secondNotchShown);
    EXPECT_TRUE(secondUnselectShown);
    EXPECT_EQ("4.00", secondX);
    EXPECT_TRUE(firstDrillBack);
    EXPECT_EQ(1, pair[0].drill);
    EXPECT_EQ(1, pair[0].turn);
    // The second point's stencil went into its record when the first was shown again.
    EXPECT_EQ(1, pair[1].stencil);
}

TEST(EdDoublePointDialog, OkStoresThePointShown)
{
    EdPointRecord pair[2] = {};
    const INT_PTR result = Answer("Double Point properties", [&] { return EdDoublePointDialog(nullptr, pair); },
                                  [&](HWND d) {
        Click(d, IDC_PT_SECOND);
        Click(d, IDC_PT_UNSELECT);
        Click(d, IDC_PT_ARC);
        Click(d, IDOK);
    });
    EXPECT_EQ(1, result);
    // The second point was on show, so OK stores it. The first was stored by the switch, without
    // edits, and stays at 0.
    EXPECT_EQ(1, pair[1].add);
    EXPECT_EQ(1, pair[1].arc);
    EXPECT_EQ(0, pair[0].arc);
    EXPECT_EQ(0, pair[0].add);
}

TEST(EdLineDialog, ShowsTheLineAndWritesPenTypeAndOrientation)
{
    // A case gives the line's two flags, what the orientation list shows and whether it is
    // enabled, the entry chosen and the flag expected after OK. Entry 0 is "Clockwise", so entry
    // and flag run opposite ways: flag 1 shows entry 0, and choosing entry 1 stores 0.
    struct Case {
        uint32_t closed, clockwise;
        int shownOrientation;
        bool orientationEnabled;
        int chosenOrientation;
        uint32_t clockwiseAfter;
        const char* closedText;
    };
    const Case cases[] = {
        {1, 1, 0, true, 1, 0, "Closed "},   // closed clockwise: "Clockwise" shown, turned round
        {1, 0, 1, true, 0, 1, "Closed "},
        {0, 1, 0, false, 1, 1, "Unclosed"},  // an open line keeps its orientation
    };
    for (const Case& c : cases) {
        // Pens count from 1 and list entries from 0: pen 3 shows entry 2, and choosing entry 4
        // stores pen 5. Line types are not shifted, so type 1 is entry 1.
        EdLineRecord r = {3, 1, c.clockwise, c.closed, 17};
        int pen = -1, type = -1, orientation = -1, pens = 0;
        bool enabled = !c.orientationEnabled;
        std::string penWord, penWordAfter, points, closed, first;
        const INT_PTR result = Answer("Line properties", [&] { return EdLinePropertiesDialog(nullptr, &r); },
                                      [&](HWND d) {
            pen = ComboSelection(d, IDC_LN_PEN);
            pens = int(SendDlgItemMessageA(d, IDC_LN_PEN, CB_GETCOUNT, 0, 0));
            type = ComboSelection(d, IDC_LN_TYPE);
            orientation = ComboSelection(d, IDC_LN_ORIENTATION);
            enabled = Enabled(d, IDC_LN_ORIENTATION);
            penWord = Text(d, IDC_LN_PENWORD);
            points = Text(d, IDC_LN_POINTS);
            closed = Text(d, IDC_LN_CLOSED);
            char entry[64] = {};
            // CB_GETLBTEXT takes no buffer size, so the array must be large enough for the entry
            // and its closing zero.
            SendDlgItemMessageA(d, IDC_LN_ORIENTATION, CB_GETLBTEXT, 0, LPARAM(entry));
            first = entry;
            ChooseEntry(d, IDC_LN_PEN, 4);
            penWordAfter = Text(d, IDC_LN_PENWORD);
            ChooseEntry(d, IDC_LN_TYPE, 2);
            // A message reaches a disabled list as well. For the open line this chooses entry 1,
            // which would store 0, so the 1 expected afterwards shows that the dialog itself
            // refuses the change.
            ChooseEntry(d, IDC_LN_ORIENTATION, c.chosenOrientation);
            if (c.closed && c.clockwise) {
                svtest::PumpMessages(50);
                svtest::SaveScreenshot("pieceeditor_line_dialog");
            }
            Click(d, IDOK);
        });
        EXPECT_EQ(1, result);
        EXPECT_EQ(2, pen);
        EXPECT_EQ(32, pens);
        EXPECT_EQ(1, type);
        EXPECT_EQ(c.shownOrientation, orientation) << c.closed << c.clockwise;
        EXPECT_EQ(c.orientationEnabled, enabled);
        EXPECT_EQ("3", penWord);
        EXPECT_EQ("5", penWordAfter);
        EXPECT_EQ("17", points);
        EXPECT_EQ(c.closedText, closed);
        EXPECT_EQ("Clockwise", first);
        EXPECT_EQ(5u, r.pen);
        EXPECT_EQ(2u, r.lineType);
        EXPECT_EQ(c.clockwiseAfter, r.clockwise) << c.closed << c.clockwise;
        EXPECT_EQ(c.closed, r.closed);
        EXPECT_EQ(17u, r.points);
    }
}

TEST(EdPieceDialog, ShowsThePieceAndWritesTheNamesBack)
{
    EdPieceRecord r = {};
    std::strcpy(r.names[0], "Vamp");
    std::strcpy(r.names[1], "42");
    std::strcpy(r.names[3], "Oxford");
    r.rect = FRECT(2.0f, 5.0f, 12.0f, 0.0f);
    const char* texts[2] = {"Label A", "Label B"};
    // The record holds a pointer to the array, not the texts, so texts must outlive both dialogs
    // opened on this record.
    r.texts = texts;
    r.textCount = 2;
    std::string name1, centreX, centreY;
    int textEntries = 0, small = 0, large = 0;
    const INT_PTR result = Answer("Piece properties", [&] { return EdPiecePropertiesDialog(nullptr, &r); },
                                  [&](HWND d) {
        name1 = Text(d, IDC_PC_NAME1);
        centreX = Text(d, IDC_PC_CENTERX);
        centreY = Text(d, IDC_PC_CENTERY);
        textEntries = int(SendDlgItemMessageA(d, IDC_PC_TEXTS, CB_GETCOUNT, 0, 0));
        small = int(SendDlgItemMessageA(d, IDC_PC_NUMBERS32, CB_GETCOUNT, 0, 0));
        large = int(SendDlgItemMessageA(d, IDC_PC_NUMBERS50, CB_GETCOUNT, 0, 0));
        svtest::PumpMessages(50);
        svtest::SaveScreenshot("pieceeditor_piece_dialog");
        SetText(d, IDC_PC_NAME1, "Quarter");
        SetText(d, IDC_PC_NAME3, "F");
        // Longer than a name holds: cut to 32 characters.
        SetText(d, IDC_PC_NAME4, "0123456789012345678901234567890123456789");
        Click(d, IDOK);
    });
    EXPECT_EQ(1, result);
    EXPECT_EQ("Vamp", name1);
    // The centre is half the extent and leaves out the rectangle's offset: (12 - 2) / 2 = 5, not
    // the midpoint 7. Likewise (5 - 0) / 2 = 2.5.
    EXPECT_EQ("5.00", centreX);
    EXPECT_EQ("2.50", centreY);
    EXPECT_EQ(2, textEntries);
    EXPECT_EQ(32, small);
    EXPECT_EQ(50, large);
    EXPECT_STREQ("Quarter", r.names[0]);
    // A name whose field was not edited comes back as it went in.
    EXPECT_STREQ("42", r.names[1]);
    EXPECT_STREQ("F", r.names[2]);
    EXPECT_STREQ("01234567890123456789012345678901", r.names[3]);

    EdPieceRecord before = r;
    EXPECT_EQ(0, Answer("Piece properties", [&] { return EdPiecePropertiesDialog(nullptr, &r); }, [&](HWND d) {
        SetText(d, IDC_PC_NAME1, "Other");
        Click(d, IDCANCEL);
    }));
    EXPECT_EQ(0, std::memcmp(before.names, r.names, sizeof r.names));
}

TEST(EdNumberDialogs, OffsetSideAndNumbers)
{
    struct Case {
        const char* text;
        bool right;
        float expected;
    };
    // The sign carries the side: left keeps the number, right negates it. So 2.5 on the right
    // gives -2.5 and -3 on the right gives 3. An empty field counts as 0, and a unit after the
    // number is ignored.
    const Case cases[] = {{"2.5", true, -2.5f}, {"", false, 0.0f}, {"1.25 mm", false, 1.25f}, {"-3", true, 3.0f}};
    for (const Case& c : cases) {
        float value = 0.75f;
        std::string shown;
        bool leftTicked = false;
        const INT_PTR result = Answer("Offset size", [&] { return EdOffsetDialog(nullptr, &value); }, [&](HWND d) {
            shown = Text(d, IDC_NUM_VALUE);
            leftTicked = IsChecked(d, IDC_OFS_LEFT);
            SetText(d, IDC_NUM_VALUE, c.text);
            if (c.right)
                Click(d, IDC_OFS_RIGHT);
            // True for the first case alone, so one picture is taken.
            if (c.right && c.expected < 0) {
                svtest::PumpMessages(50);
                svtest::SaveScreenshot("pieceeditor_offset_dialog");
            }
            Click(d, IDOK);
        });
        EXPECT_EQ(1, result);
        EXPECT_EQ("0.750", shown);
        EXPECT_TRUE(leftTicked);
        EXPECT_FLOAT_EQ(c.expected, value) << c.text;
    }
    float kept = 4.0f;
    EXPECT_EQ(0, Answer("Offset size", [&] { return EdOffsetDialog(nullptr, &kept); }, [&](HWND d) {
        SetText(d, IDC_NUM_VALUE, "9");
        Click(d, IDCANCEL);
    }));
    EXPECT_FLOAT_EQ(4.0f, kept);
}

TEST(EdNumberDialogs, EveryNthPointKeepsItsCountForBadText)
{
    struct Case {
        const char* text;
        uint32_t expected;
    };
    // Unlike the offset, a count is not replaced by 0 when the text is no use: "abc", the empty
    // text and "-4" all leave the 3. A leading blank and trailing letters are skipped, so " 12x"
    // gives 12.
    const Case cases[] = {{"7", 7}, {"abc", 3}, {"", 3}, {" 12x", 12}, {"-4", 3}};
    for (const Case& c : cases) {
        uint32_t count = 3;
        std::string shown;
        const INT_PTR result = Answer("Points selection", [&] { return EdSelectEveryDialog(nullptr, &count); },
                                      [&](HWND d) {
            shown = Text(d, IDC_NUM_VALUE);
            SetText(d, IDC_NUM_VALUE, c.text);
            Click(d, IDOK);
        });
        // OK returns 1 even for text that was ignored, so the result does not tell the caller
        // whether the count was replaced.
        EXPECT_EQ(1, result);
        EXPECT_EQ("3", shown);
        EXPECT_EQ(c.expected, count) << c.text;
    }
    float length = 2.0f;
    std::string shown;
    EXPECT_EQ(1, Answer("Select point", [&] { return EdSelectLengthDialog(nullptr, &length); }, [&](HWND d) {
        shown = Text(d, IDC_NUM_VALUE);
        SetText(d, IDC_NUM_VALUE, "4.5");
        svtest::PumpMessages(50);
        svtest::SaveScreenshot("pieceeditor_select_length_dialog");
        Click(d, IDOK);
    }));
    EXPECT_EQ("2.000", shown);
    EXPECT_FLOAT_EQ(4.5f, length);
}

TEST(EdNumberDialogs, NoRecordNoDialog)
{
    // No answerer is waiting here, so a dialog that did open would block the test. The -1 keeps
    // this refusal apart from the 0 of Cancel.
    EXPECT_EQ(-1, EdOffsetDialog(nullptr, nullptr));
    EXPECT_EQ(-1, EdPointPropertiesDialog(nullptr, nullptr));
}
