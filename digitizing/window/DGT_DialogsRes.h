// Control ids of the definition and point-attribute dialogs.
#pragma once

// Both definition templates are served by one init and one accept helper, so they share these ids.
#define IDC_DGT_SIZE 1000
#define IDC_DGT_WIDTH 1001
#define IDC_DGT_NAME 1002
#define IDC_DGT_STYLE 1003
#define IDC_DGT_MATERIAL 1004
#define IDC_DGT_PEN 1005
#define IDC_DGT_DEFAULT 1006
#define IDC_DGT_FILE 1007

// PointAttrClicked switches on these values, so they must stay distinct.
#define IDC_PA_TURN 32000
#define IDC_PA_STENCIL 32001
#define IDC_PA_DRILL 32002
#define IDC_PA_ARC 32003
#define IDC_PA_NOTCH 32004
#define IDC_PA_WNOTCH 32005
#define IDC_PA_PEN 32006
#define IDC_PA_SMOOTH 32007
#define IDC_PA_SNOTCH 32008
#define IDC_PA_TEXT 32009
#define IDC_PA_AXIS 32010
#define IDC_PA_ANNOTATION 32011
#define IDC_PA_TEXTTYPE 32012

// Ids passed to LangText, each together with an English text.
#define IDS_DGT_TITLE 2709
#define IDS_DGT_NOT_SET 3740
