// Control ids of the calibration set dialogs "MCDLG_MNG" and "MCDLG_NEW".
#pragma once

// These numbers tie the dialog templates to the code: 201 to 234 belong to the set manager, 302 to
// 362 to the new-set dialog, and both sides must agree.
#define IDC_MC_TITLE 201
#define IDC_MC_LIST 202
#define IDC_MC_DESCLABEL 211
#define IDC_MC_COMMENT 212
#define IDC_MC_PARAMLABEL 221
#define IDC_MC_LABELS 222
#define IDC_MC_VALUES 223
#define IDC_MC_ACTIVATE 231
#define IDC_MC_NEW 232
#define IDC_MC_REMOVE 233
#define IDC_MC_CLOSE 234

#define IDC_MCN_NAME 302
#define IDC_MCN_COMMENT 304
#define IDC_MCN_SIZEX 322
#define IDC_MCN_SIZEY 324
#define IDC_MCN_COLUMNS 342
#define IDC_MCN_ROWS 344
#define IDC_MCN_UNIT 352
#define IDC_MCN_CELL 362
