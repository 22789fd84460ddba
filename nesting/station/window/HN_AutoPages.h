// The automatic nesting's option pages ("AUNEST", "CUTSEQUENCE") of the nesting options sheet
// and the rectangular repeat's dialog ("AUNESTCR"). The pages edit the options of the active
// nesting session; their page parameter points to the sheet's display unit (an MTH_Units code).
#pragma once
#include <windows.h>
#include <cstdint>
#include "nesting/station/model/HN_AutoNest.h"


INT_PTR CALLBACK HN_AunestPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK HN_CutSequencePageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
// "AUNESTCR": lParam a RectAutoParams that OK fills; 1 OK, 0 Cancel. Rows or columns below 1 and
// distances below those it was opened with (the measured sample) are refused with a message.
INT_PTR CALLBACK HN_AunestCrProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

// The page the options sheet opens at when no page is asked for: the one a page recorded last
// ("AUNEST" 9, "CUTSEQUENCE" 8), -1 before.
int HN_LastOptionsPage();

// Control ids.
enum : int {
    IDC_AUNEST_ROT_NONE = 1024,  // to 1027 "Free"
    IDC_AUNEST_STARTY = 1039,
    IDC_AUNEST_SIZEX = 1040,
    IDC_AUNEST_SIZEY = 1041,
    IDC_AUNEST_UNIT4 = 1045,     // to 1048
    IDC_AUNEST_MOUSE = 1050,
    IDC_AUNEST_STARTX = 1051,
    IDC_AUNEST_SIDE = 1052,
    IDC_AUNEST_PICTURE = 1053,
    IDC_AUNESTCR_ROWS = 1056,
    IDC_AUNESTCR_COLUMNS = 1057,
    IDC_AUNESTCR_ROWDIST = 1058,
    IDC_AUNESTCR_COLDIST = 1059,
    IDC_AUNESTCR_UNIT1 = 1060,
    IDC_AUNESTCR_UNIT2 = 1061,
    IDC_SEQ_DISABLE = 170,
    IDC_SEQ_ENABLE = 171,
    IDC_SEQ_ORIGIN = 180,
    IDC_SEQ_DIRECTION = 181,
    IDC_SEQ_PICTURE = 182,
};
