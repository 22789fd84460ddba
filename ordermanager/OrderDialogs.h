// The dialogs that change the quantities and structure of the current order: quantities
// ("Set number"), piece type, die break, and adding or removing sizes and widths. Each works on
// the current order; the caller marks the order changed and repaints.
#pragma once
#include <windows.h>
#include <cstdint>

// {piece, size, width}: indexes or -1. 1 quantities set, 2 cancelled.
INT_PTR ShowQuantitiesDialog(HWND owner, int32_t (&block)[3]);
// {type, originals per pair, flipped per pair} of the current piece. 1 set, 2 cancelled.
INT_PTR ShowPieceTypeDialog(HWND owner, int32_t (&block)[3]);
// {variant, group, mode}: mode 1 may create a group (word 0 then gets the source variant's
// index and word 1 the group); mode 0 only resets. 1 group made, 2 cancelled, 4 "Reset All".
INT_PTR ShowDieBreakDialog(HWND owner, int32_t (&block)[3]);
// which: 1 sizes, 0 widths. 1 a list was changed (or OK with an empty text), 2 cancelled.
INT_PTR ShowSizesWidthsDialog(HWND owner, int32_t which);

// The die-break dialog's size and width chosen last (both 0 before the first opening).
void GetDieBreakChoice(int32_t* size, int32_t* width);
void SetDieBreakChoice(int32_t size, int32_t width);

// Centres a dialog over the main window's client area.
void CentreOverMainClient(HWND dialog);
