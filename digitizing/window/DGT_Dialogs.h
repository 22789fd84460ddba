// The definition dialogs of a new piece ("EDITSTYLENAME") or hide ("EDITMATERIALNAME"), with
// the session's line set as parameter, and the point-attribute dialog ("SETDIGPOINT"), with the
// ATR of the next points as parameter: dialog objects over their parameter.
#pragma once
#include <windows.h>

class DGT_LineSet;
struct ATR;
// The dialogs as the station's commands open them. The definition: 1 when the texts were
// accepted, 0 when cancelled; the attribute: 1 when it was changed, 0 when cancelled.
INT_PTR DigitPieceDefDialog(HWND owner, DGT_LineSet* lines);
INT_PTR PointAttrDialog(HWND owner, ATR* attribute);
