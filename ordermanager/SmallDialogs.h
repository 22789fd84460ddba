// The rename, piece-list and About dialogs.
#pragma once
#include "common/CLS_ListNames.h"
#include <windows.h>
#include <cstdint>

// In: the current name; out: the new one (at most 32 characters). 1 OK, 0 cancelled.
INT_PTR ShowRenameDialog(HWND owner, char (&name)[34]);

struct PieceListBlock {
    CLS_ListNames* names;
    int32_t* chosen;  // room for one entry more than there are names
    int32_t* count;   // in: not 0 enables "<< Previous"; out: the number chosen
};
constexpr INT_PTR kPieceListPrevious = 1186;
// 1 pieces chosen, 2 cancelled or none, 1186 "<< Previous".
INT_PTR ShowPieceListDialog(HWND owner, PieceListBlock* block);
INT_PTR ShowAboutDialog(HWND owner);
