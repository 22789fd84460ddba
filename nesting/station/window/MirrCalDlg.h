// The calibration set dialogs: the set manager "MCDLG_MNG" lists the sets of the calibration
// file, shows one, makes one the active set, creates and removes sets; "MCDLG_NEW" asks for a
// new set's name, comment, table size and grid.
#pragma once
#include "nesting/station/model/MirrCalib.h"
#include <windows.h>
#include <cstdint>

// The block of both dialogs. For the set manager `calibration` is the active calibration
// object (its name is the active set, its module and file name locate the file); for the new-set
// dialog it is the free-standing object the dialog fills.
struct MirrCalDlgParams {
    MirrCalib* calibration;
    int32_t unit;                  // display unit, an MTH_Units code
    int32_t precision;             // decimals shown for lengths
    const tagFPOINT* defaultSize;  // manager: the table size offered for a new set
    const MirrCalList* existing;   // new-set dialog: the names it may not take (null: none)
};

// Private messages.
const UINT MCM_RELOAD = 1102;       // wParam: LOWORD 1-based position to select, HIWORD focus
const UINT MCM_CELLSIZE = 1103;

INT_PTR CALLBACK MirrCalMngProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK MirrCalNewProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

// The set manager through the language resources: 1 when the active set changed, 0 when not,
// -1 without a block.
INT_PTR MirrCalManage(HWND owner, MirrCalDlgParams* params);
// The new-set dialog from the module's own resources: 1 confirmed, 0 cancelled, -1 without a block.
INT_PTR MirrCalNewSet(HWND owner, MirrCalDlgParams* params);
