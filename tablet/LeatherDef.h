// The leather definition dialog "LEATHERDEF" and the block it edits.
#pragma once
#include "common/SvExport.h"
#include <windows.h>

struct LeatherDefinition
{
    char name[50];    // the leather's name
    float digitized;  // square inches
    float requested;  // square inches, when the area is to be changed
};

DIGITISE_API INT_PTR CALLBACK LeatherDefinitionDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
// 0 cancelled, 1 OK, 2 OK with "Change area" checked.
DIGITISE_API INT_PTR RunLeatherDefinition(HWND owner, LeatherDefinition* def);
