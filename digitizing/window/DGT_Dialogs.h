// The definition dialogs of a new piece ("EDITSTYLENAME") or hide ("EDITMATERIALNAME"), with
// the session's line set as parameter, and the point-attribute dialog ("SETDIGPOINT"), with the
// ATR of the next points as parameter. Both are dialog-class bodies, opened as sv::BodyDialog
// objects over their parameter.
#pragma once
#include <windows.h>

// Result 1 when the texts were accepted, 0 when cancelled.
LRESULT CALLBACK DigitPieceDefDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
// Result 1 when the attribute was changed, 0 when cancelled.
LRESULT CALLBACK PointAttrDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

class DGT_LineSet;
struct ATR;
// The dialogs as the station's commands open them.
INT_PTR DigitPieceDefDialog(HWND owner, DGT_LineSet* lines);
INT_PTR PointAttrDialog(HWND owner, ATR* attribute);
