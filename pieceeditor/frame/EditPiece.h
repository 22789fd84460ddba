// The editor's run behind the export EditPiece.
#pragma once
#include <windows.h>

struct EditPieceParams;

// The library instance whose resources the editor uses.
void EditPieceSetInstance(HINSTANCE instance);
HINSTANCE EditPieceInstance();
// 1 after the editor ran and wrote its outputs; 0 with the block's error bits set otherwise.
int RunEditPiece(EditPieceParams* params);
