// The panes of the main window that show the current order's pieces: the piece table
// ("PIECE"), the size and width grid of the current piece ("SIZEWIDTH") and the matrix of
// pieces by sizes for one width ("PSW"); and the piece information dialog.
#pragma once
#include "ordermanager/OwnedWindow.h"
#include <windows.h>
#include <memory>
#include <cstdint>
#include <string>

// Commands the panes take (WM_COMMAND, id in the low word, lParam 0).
constexpr UINT kCmdRefreshAll = 134;      // every pane: language change, order switch
constexpr UINT kCmdRefreshSizes = 1006;   // SIZEWIDTH: the current piece changed
constexpr UINT kCmdRefreshPsw = 1010;     // PSW: reload
constexpr UINT kCmdPswFollow = 1011;      // PSW: select the current piece
constexpr UINT kCmdRepaintRows = 9988;    // PIECE: repaint the rows
constexpr UINT kCmdSelectAll = 3111;
constexpr UINT kCmdDeselectAll = 40010;
constexpr UINT kCmdDeletePiece = 40023;
constexpr UINT kCmdEditSelected = 40024;  // posted to the main window by the piece information
constexpr UINT kCmdCopyPiece = 40040;
constexpr UINT kCmdResetPlan = 40041;

// Child ids.
constexpr int kPieceHeaderId = 2000;
constexpr int kPieceEditId = 3001;
constexpr int kPswListId = 2233;
constexpr int kPswWidthsId = 2234;

std::unique_ptr<OwnedWindow> NewPiecePane();
std::unique_ptr<OwnedWindow> NewSizePane();
std::unique_ptr<OwnedWindow> NewPswPane();

// --- the piece pane's geometry and state, for the other panes and the tests ---
constexpr int kRowNumberWidth = 32;
constexpr int kPieceHeaderHeight = 26;
// Row results of the hit test besides a piece index.
constexpr int kHitHeader = -2;
constexpr int kHitBelow = -3;
struct PieceHit {
    int column;  // 0 row numbers, 1..5 the columns, -1 none
    int row;     // piece index, kHitHeader or kHitBelow
};
PieceHit PiecePaneHitTest(int x, int y);
int PiecePaneRowHeight();
// The default column widths for this screen (the option "use customer column width" off).
void DefaultColumnWidths(int32_t (&widths)[5]);
// The "Plan / Uncut" text of a piece: pairs in production mode, pieces in prototype mode.
std::string PiecePlanText(int piece);
// Text colour of a row of the piece table.
COLORREF PieceRowColour(int piece);

// The material dialog on a copy of the current piece's material block and number; on OK both
// are stored on the current piece, true, and the block and number are left in the arguments.
bool ChooseCurrentPieceMaterial(HWND owner, struct PIECE_INFO* block, int32_t* material);
// The piece information dialog for the current piece: 1 OK, 0 cancelled, 2 "Edit".
INT_PTR ShowPieceInfoDialog(HWND owner);
// Area (square centimetres) and perimeter (in the directory options' unit) of a piece record's
// outer boundary.
double PieceArea(const struct CLS_IOKUS& record);
double PiecePerimeter(const struct CLS_IOKUS& record, int32_t unit);

// The size and width pane's geometry: cell width and height.
int SizeCellWidth();
int SizeCellHeight();
