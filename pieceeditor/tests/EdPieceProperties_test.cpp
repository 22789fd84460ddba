// The piece dialog on an editor piece (once the piece class is in the tree).
#if __has_include("pieceeditor/editor/CLS_EdPiece.h")
#include "pieceeditor/editor/CLS_EdPiece.h"
#include "pieceeditor/editor/EdDialogsResource.h"
#include "common/tests/support/SvTestSupport.h"
#include <gtest/gtest.h>
#include <string>

TEST(EdPieceProperties, EditedNamesGoBackLongNamesLeftAsShownStay)
{
    CLS_EdPiece piece;
    // 40 characters is longer than the dialog's box shows: only the first 32 come back as
    // shownStyle. Had OK simply copied every box into the piece, the last 8 would be lost.
    const std::string longStyle(40, 'S');
    piece.SetName(CLS_EdPiece::NAME_PIECE, "Vamp");
    piece.SetName(CLS_EdPiece::NAME_STYLE, longStyle.c_str());
    piece.SetName(CLS_EdPiece::NAME_FILE, "vamp.cut");
    std::string shownStyle;
    svtest::DialogAnswerer answer("Piece properties", [&](HWND d) {
        shownStyle = svtest::WindowText(GetDlgItem(d, IDC_PC_NAME4));
        SetDlgItemTextA(d, IDC_PC_NAME1, "Quarter");
        SetDlgItemTextA(d, IDC_PC_NAME2, "41");
        svtest::ClickDialogButton(d, IDOK);
    });
    EXPECT_EQ(1, piece.EditProperties(nullptr));
    EXPECT_TRUE(answer.Answered());
    EXPECT_EQ(std::string(32, 'S'), shownStyle);
    EXPECT_STREQ("Quarter", piece.GetName(CLS_EdPiece::NAME_PIECE));
    EXPECT_STREQ("41", piece.GetName(CLS_EdPiece::NAME_SIZE));
    // The style box was left as shown, so the full name stays; the file name isn't touched either.
    EXPECT_EQ(longStyle, piece.GetName(CLS_EdPiece::NAME_STYLE));
    EXPECT_STREQ("vamp.cut", piece.GetName(CLS_EdPiece::NAME_FILE));

    // The second run starts from the names accepted above, so a cancel has to leave "Quarter" in
    // place and return 0.
    svtest::DialogAnswerer cancel("Piece properties", [&](HWND d) {
        SetDlgItemTextA(d, IDC_PC_NAME1, "Other");
        svtest::ClickDialogButton(d, IDCANCEL);
    });
    EXPECT_EQ(0, piece.EditProperties(nullptr));
    EXPECT_STREQ("Quarter", piece.GetName(CLS_EdPiece::NAME_PIECE));
}
#endif
