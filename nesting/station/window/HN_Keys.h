// The nesting window's keys: one of six handlers by the state of the session (a position mark
// being placed, the calibration grid, the piece cursor, the whole nest, a selection, idle), and
// the flip of the piece on the cursor.
#pragma once
#include <windows.h>

struct HN_NestSession;

// The frame's key-down handler; false when the key is not handled (the default procedure then
// gets it).
bool NS_KeyDown(HWND window, UINT vk);

// Flips the single piece on the cursor, axis 0 in x, 1 in y, after its quantity on the other side
// was allowed; 1 flipped, 0 refused with the simple beep.
int FlipCursorPiece(int axis, HN_NestSession& s);

// The right double click: without pieces on the cursor the nested piece nearest the point is
// shown in the View window; with them the piece is flipped in x (every second click back).
// False when no pieces were on the cursor.
bool NS_RButtonDblClk(HWND window, int x, int y);
