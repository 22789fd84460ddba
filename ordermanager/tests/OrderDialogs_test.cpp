// The order dialogs on the current order: quantities, piece type, die break, sizes and widths.
#include "common/tests/support/OperatorInput.h"
#include "common/tests/support/SvTestSupport.h"
#include "ordermanager/OM_App.h"
#include "ordermanager/OrderDialogs.h"
#include <gtest/gtest.h>
#include <string>

namespace {

// Opens the order dialogs on a small order and checks what they write back to it. A DialogAnswerer
// is set up for a window title before the dialog function is called, because that call returns
// only once the answer callback has closed the dialog. The callback fills the controls and clicks
// a button; afterwards the test reads the return value, the int32_t block and the order's pieces.
// Each test gets its own order from SetUp(), and T() is valid only until TearDown() releases it.
class OrderDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        CreateOrders();
        CLS_Order& o = *App().currentOrder;
        for (const char* s : {"36", "37"})
            o.sizes->Add(s, 0);
        for (const char* w : {"A", "B"})
            o.widths->Add(w, 0);
        for (const char* p : {"P1", "P2", "P3"})
            for (const char* s : {"36", "37"})
                for (const char* w : {"A", "B"}) {
                    // The twelve records merge into three pieces of four variants each, in the
                    // order 36/A, 36/B, 37/A, 37/B. That is why index 3 below is 37/B.
                    CLS_IOKUS r;
                    r.SetName(p, s, w, "S1");
                    o.pieces->AddOrMerge(r);
                }
        // P3 lacks 37/B.
        o.pieces->GetPiece(2)->RemoveVariant(3);
        // Piece 0 is current and the die break choice is 0/0, so the dialogs start alike in each
        // test.
        o.pieces->current = 0;
        SetDieBreakChoice(0, 0);
    }
    void TearDown() override { ReleaseOrders(); }
    CLS_OrderPieces& T() { return *App().currentOrder->pieces; }
};

const CLS_String kS36("36"), kS37("37"), kWA("A"), kWB("B");

TEST_F(OrderDialogs, QuantitiesForSelectedPiecesAndOneCell)
{
    // P2 and P3 are selected while P1 stays current, so a change to the current piece instead of
    // the selection would show.
    T().GetPiece(1)->selected = 1;
    T().GetPiece(2)->selected = 1;
    // From the menu: the selected pieces, all sizes, all widths; letters store 0.
    int32_t menu[3] = {-1, -1, -1};
    std::string shown[3];
    {
        svtest::DialogAnswerer a("Quantities", [&](HWND d) {
            // The three edit fields are 1028, 1029 and, for i = 2, 1028 - 19 = 1009.
            for (int i = 0; i < 3; ++i)
                shown[i] = svtest::WindowText(GetDlgItem(d, 1028 + (i == 2 ? -19 : i)));
            // Opened with -1 three times, the dialog starts on button 1016; opened on one cell, it
            // starts on 1019.
            EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(d, 1016));
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 1018)));
            SetDlgItemTextA(d, 1028, "4");
            SetDlgItemTextA(d, 1029, "abc");
            SetDlgItemTextA(d, 1009, "2");
            svtest::SaveScreenshot("om_quantities_dialog");
            svtest::ClickDialogButton(d, IDOK);
        });
        EXPECT_EQ(1, ShowQuantitiesDialog(nullptr, menu));
    }
    EXPECT_EQ("1", shown[0]);
    EXPECT_EQ("1", shown[2]);
    // Only width A is read, because both pieces have it in both sizes while P3 has no 37/B.
    for (int p : {1, 2})
        for (const CLS_String* s : {&kS36, &kS37}) {
            EXPECT_EQ(4, T().GetOriginals(p, s, &kWA));
            EXPECT_EQ(0, T().GetFlipped(p, s, &kWA)) << "letters store 0";
            EXPECT_EQ(2, T().GetPairs(p, s, &kWA));
        }
    EXPECT_EQ(1, T().GetOriginals(0, &kS36, &kWA)) << "not selected";
    // One cell of the current piece shows its values; a cell without a variant shows 1.
    T().SetQuantities(0, &kS37, &kWB, 7, 8, 9);
    // Piece, size and width as indexes: 0, 1, 1 is P1 in 37/B, the cell just set to 7, 8 and 9.
    int32_t cell[3] = {0, 1, 1};
    {
        svtest::DialogAnswerer a("Quantities", [&](HWND d) {
            EXPECT_EQ("7", svtest::WindowText(GetDlgItem(d, 1028)));
            EXPECT_EQ("9", svtest::WindowText(GetDlgItem(d, 1009)));
            EXPECT_EQ("P1", svtest::WindowText(GetDlgItem(d, 1022)));
            EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(d, 1019));
            svtest::ClickDialogButton(d, IDCANCEL);
        });
        // Cancel returns 2 and OK returns 1, the values of IDCANCEL and IDOK.
        EXPECT_EQ(2, ShowQuantitiesDialog(nullptr, cell));
    }
    // P3 in 37/B, the variant removed in SetUp().
    int32_t missing[3] = {2, 1, 1};
    {
        svtest::DialogAnswerer a("Quantities", [&](HWND d) {
            EXPECT_EQ("1", svtest::WindowText(GetDlgItem(d, 1028)));
            svtest::ClickDialogButton(d, IDCANCEL);
        });
        ShowQuantitiesDialog(nullptr, missing);
    }
}

TEST_F(OrderDialogs, PieceTypeForCurrentAndSelected)
{
    // P1 is current, P3 is selected and P2 is neither. The type must reach the first two and leave
    // P2 at 0.
    T().GetPiece(2)->selected = 1;
    int32_t block[3] = {0, 1, 1};
    {
        svtest::DialogAnswerer a("Piece Type", [](HWND d) {
            CheckRadioButton(d, 1000, 1004, 1004);
            SetDlgItemTextA(d, 1007, "3");
            // A text that is no number is stored as 0, as in the quantities dialog.
            SetDlgItemTextA(d, 1008, "x");
            svtest::SaveScreenshot("om_piece_type_dialog");
            svtest::ClickDialogButton(d, IDOK);
        });
        EXPECT_EQ(1, ShowPieceTypeDialog(nullptr, block));
    }
    for (int p : {0, 2}) {
        EXPECT_EQ(CLS_OrderPiece::TYPE_USER, T().GetType(p));
        EXPECT_EQ(3, T().GetOriginalCount(p));
        EXPECT_EQ(0, T().GetFlippedCount(p));
    }
    EXPECT_EQ(0, T().GetType(1));
    // No radio button set stores -1.
    {
        // All five buttons are cleared, as the dialog may open with one already set. The result -1
        // stays distinct from type 0, which an untouched piece has.
        svtest::DialogAnswerer a("Piece Type", [](HWND d) {
            for (int id = 1000; id <= 1004; ++id)
                CheckDlgButton(d, id, BST_UNCHECKED);
            svtest::ClickDialogButton(d, IDOK);
        });
        ShowPieceTypeDialog(nullptr, block);
    }
    EXPECT_EQ(-1, T().GetType(0));
}

TEST_F(OrderDialogs, DieBreakGroupsAndResets)
{
    T().current = 2;  // P3, without 37/B
    // List 1043 holds the sizes and 1044 the widths, both chosen by index.
    auto choose = [](HWND d, int size, int width) {
        EXPECT_TRUE(optest::ChooseInList(GetDlgItem(d, 1043), size)) << "size " << size;
        EXPECT_TRUE(optest::ChooseInList(GetDlgItem(d, 1044), width)) << "width " << width;
    };
    // OK on a cell the piece lacks: "Impossible Combination", the dialog stays open.
    bool impossible = false;
    // The third number is the mode: 1 lets OK assign a group, 0 only resets. On return the first
    // number is the variant index of the source and the second its group.
    int32_t block[3] = {0, 0, 1};
    {
        // Both answerers must exist at the same time, because the first OK click in the Die Break
        // callback brings up the error box before that callback has ended.
        svtest::DialogAnswerer error("Die Break Error", [&](HWND d) {
            impossible = true;
            svtest::ClickDialogButton(d, IDOK);
        });
        svtest::DialogAnswerer a("Die Break", [&](HWND d) {
            choose(d, 1, 1);
            svtest::ClickDialogButton(d, IDOK);
            // Lets waiting messages run, so that a dialog about to close would be gone before
            // IsWindow() looks.
            svtest::PumpMessages(20);
            EXPECT_TRUE(IsWindow(d)) << "still open";
            choose(d, 0, 1);
            svtest::SaveScreenshot("om_die_break_dialog");
            svtest::ClickDialogButton(d, IDOK);
        });
        EXPECT_EQ(1, ShowDieBreakDialog(nullptr, block));
    }
    EXPECT_TRUE(impossible);
    const int group = block[1];
    // Groups count from 2 and the source cell stores its group negated: group 2 is read back as
    // -2.
    EXPECT_GE(group, 2);
    EXPECT_EQ(T().FindVariant(2, &kS36, &kWB), block[0]);
    EXPECT_EQ(-group, T().GetDieBreak(2, &kS36, &kWB));
    // The same source again keeps its group.
    int32_t again[3] = {0, 0, 1};
    {
        svtest::DialogAnswerer a("Die Break", [&](HWND d) {
            EXPECT_EQ(0, SendDlgItemMessageA(d, 1044, LB_GETCURSEL, 0, 0)) << "the piece's first width";
            choose(d, 0, 1);
            svtest::ClickDialogButton(d, IDOK);
        });
        ShowDieBreakDialog(nullptr, again);
    }
    EXPECT_EQ(group, again[1]);
    // "Reset" keeps the dialog open; "Reset All" in mode 0 closes it with 4.
    int32_t reset[3] = {0, 0, 0};
    {
        svtest::DialogAnswerer a("Die Break", [&](HWND d) {
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDOK))) << "mode 0 only resets";
            choose(d, 0, 1);
            svtest::ClickDialogButton(d, 3);
            svtest::PumpMessages(20);
            EXPECT_TRUE(IsWindow(d));
            svtest::ClickDialogButton(d, 4);
        });
        EXPECT_EQ(4, ShowDieBreakDialog(nullptr, reset));
    }
    // A source of any group would read -2 or lower, so a value above -2 means that the cell
    // belongs to none as a source.
    EXPECT_GT(T().GetDieBreak(2, &kS36, &kWB), -2) << "no group left";
}

TEST_F(OrderDialogs, AddAndRemoveSizes)
{
    CLS_SizeList& sizes = *App().currentOrder->sizes;
    // Runs the dialog once and returns its result; which is 1 for sizes and 0 for widths. A null
    // text leaves the edit field as the dialog opened it, whereas "" clears it.
    auto run = [](int which, const char* text, int button) {
        svtest::DialogAnswerer a("Add/Remove", [&](HWND d) {
            if (text)
                SetDlgItemTextA(d, 1050, text);
            if (which == 1 && button == IDOK && text && *text)
                svtest::SaveScreenshot("om_sizes_dialog");
            svtest::ClickDialogButton(d, button);
        });
        return ShowSizesWidthsDialog(nullptr, which);
    };
    EXPECT_EQ(1, run(1, "", IDOK)) << "an empty text ends with 1";
    EXPECT_EQ(2u, sizes.GetCount());
    EXPECT_EQ(1, run(1, "35", IDOK));
    EXPECT_EQ(3u, sizes.GetCount());
    EXPECT_STREQ("35", sizes.GetName(0)) << "sorted again";
    EXPECT_EQ(1, run(0, "c", IDOK));
    EXPECT_EQ(1, App().currentOrder->widths->Find("C") >= 0 ? 1 : 0) << "stored in upper case";
    // Button 3 also ends with 1. It removes "35", which had been sorted to the front, so "36" is
    // first again.
    EXPECT_EQ(1, run(1, nullptr, 3));  // "Remove" takes the first entry
    EXPECT_EQ(2u, sizes.GetCount());
    EXPECT_STREQ("36", sizes.GetName(0));
    // The typed "99" is dropped on Cancel and the count stays at 2.
    EXPECT_EQ(2, run(1, "99", IDCANCEL));
    EXPECT_EQ(2u, sizes.GetCount());
}

}  // namespace
