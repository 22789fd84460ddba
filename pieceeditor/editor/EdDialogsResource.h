// Resource ids of the editor's dialogs, the point info window, the About box and the options
// sheet.
#pragma once

// Point dialogs.
#define IDC_PT_TURN 32000
#define IDC_PT_STENCIL 32001
#define IDC_PT_DRILL 32002
#define IDC_PT_ARC 32003
#define IDC_PT_NOTCH 32004
#define IDC_PT_WNOTCH 32005
#define IDC_PT_PEN 32006
#define IDC_PT_SMOOTH 32007
#define IDC_PT_SNOTCH 32008
#define IDC_PT_TEXT 32009
#define IDC_PT_AXIS 32010
#define IDC_PT_ANNOTATION 32011
#define IDC_PT_TEXTKIND 32012
#define IDC_PT_X 32013
#define IDC_PT_Y 32014
#define IDC_PT_ADD 32015
#define IDC_PT_REMOVE 32016
#define IDC_PT_FIRST 32017
#define IDC_PT_SECOND 32018
#define IDC_PT_UNSELECT 32019
#define IDC_PT_INDEX 32020

// Line dialog.
#define IDC_LN_PEN 32000
#define IDC_LN_TYPE 32002
#define IDC_LN_PENWORD 32003
#define IDC_LN_CLOSED 32004
#define IDC_LN_POINTS 32005
#define IDC_LN_ORIENTATION 32006

// Piece dialog.
#define IDC_PC_NAME1 32000
#define IDC_PC_NAME2 32001
#define IDC_PC_NAME3 32002
#define IDC_PC_NAME4 32004
#define IDC_PC_NUMBERS50 32005
#define IDC_PC_NUMBERS32 32006
#define IDC_PC_TEXTS 32008
#define IDC_PC_CENTERX 32009
#define IDC_PC_CENTERY 32010

// Offset, every n-th point, selection length.
#define IDC_NUM_VALUE 32000
#define IDC_OFS_LEFT 32001
#define IDC_OFS_RIGHT 32002

// Options pages.
#define IDC_OP_CHECK1 32000
#define IDC_OP_CHECK2 32001
#define IDC_OP_CHECK3 32002
#define IDC_OP_CHECK4 32003
#define IDC_OP_UNITS 32010
#define IDC_OP_THINLOOK 32014
#define IDC_OP_RECTANGLE 32016
#define IDC_OP_CIRCLE 32017
#define IDC_OP_CROSS 32018
#define IDC_OP_XCROSS 32019
#define IDC_OP_OBJECTS 32010
#define IDC_OP_DEFAULT 32011
#define IDC_OP_COLORBOX 32012
#define IDC_OP_CHOOSE 32013

// About box.
#define IDC_AB_LOGO 666
#define IDC_AB_MODULES 1032
#define IDC_AB_VERSION 1033
#define IDC_AB_CPUS 1104
#define IDC_AB_MAKER1 1105
#define IDC_AB_MAKER2 1106
#define IDC_AB_MAKER3 1107
#define IDC_AB_ICON 1108
#define IDC_AB_EMPTY 1109
#define IDC_AB_OS 1110
#define IDC_AB_CPU 1111

// Strings.
#define IDS_INFO_LAMP_BASE 10       // 10..18 the lamps' labels
#define IDS_INFO_LINETYPE 19        // "Line type: "
#define IDS_TEXTKIND_BASE 120       // 120..124 the kinds of text points
#define IDS_SHEET_PAGE_BASE 550     // 550..554 the page titles
#define IDS_SHEET_OBJECT_BASE 555   // 555..573 the colour page's objects
#define IDS_SHEET_CAPTION 574
#define IDS_SHEET_THINLOOK_NUMBER 575
#define IDS_SYS_MOVE 5002
#define IDS_SYS_SIZE 5003
#define IDS_SYS_HIDE 5004
#define IDS_SYS_RESETZOOM 5005
#define IDS_LANG_OK 5006
#define IDS_LANG_CANCEL 5007
#define IDS_LANG_CAPTION 5008
#define IDS_AB_PROCESSOR 20005
#define IDS_AB_UNKNOWN 20010
#define IDS_AB_PENTIUM 20016
#define IDS_AB_PROCESSORS 20022
#define IDS_LN_CLOSED 21011
#define IDS_LN_UNCLOSED 21012
#define IDS_LN_CLOCKWISE 21013
#define IDS_LN_COUNTERCLOCKWISE 21014
