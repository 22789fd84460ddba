// The material of one order piece: the dialog "USEMATERIAL" ("Material setup"), a material
// from the database or typed in, and the cutter's material job.
#pragma once
#include "materialdb/SVBaseParams.h"
#include <windows.h>
#include <cstdint>

// What the dialog works on: the piece's material block and material index, changed only on OK
// or after a database choice.
struct UseMaterialBlock {
    PIECE_INFO* info;
    int32_t* materialIndex;
};

// Set-up and commands of the dialog (its procedure and frame belong to the piece pane).
BOOL UseMaterialDlg_Init(HWND dialog, UseMaterialBlock* block);
void UseMaterialDlg_Command(HWND dialog, UseMaterialBlock* block, int id, int code);

// The dialog on a plain procedure: 1 after OK or a database choice, 0 after Cancel.
INT_PTR ShowUseMaterialDialog(HWND owner, PIECE_INFO& info, int32_t& materialIndex);
