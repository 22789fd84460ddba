// The piece definition dialog "New piece definition" and the texts it edits.
#pragma once
#include "common/SvExport.h"
#include <windows.h>
#include <cstddef>

class CL_OPT;

struct PieceDefinition
{
    char style[34];  // style descriptor, the job text of a cut file
    char name[34];   // piece name
    char size[6];
    char width[10];
};
static_assert(sizeof(PieceDefinition) == 84, "PieceDefinition is 84 bytes");
static_assert(offsetof(PieceDefinition, name) == 34 && offsetof(PieceDefinition, size) == 68 &&
                  offsetof(PieceDefinition, width) == 74,
              "PieceDefinition layout");

// Style, size and width from the defaults of the options (each cut to its field), empty name.
DIGITISE_API void FillPieceDefinition(PieceDefinition* pd, const CL_OPT& options);

// Dialog procedure of dialog 600; the parameter is the PieceDefinition. Ends with 1 on OK (the
// block updated, the defaults stored) and 0 on Cancel.
DIGITISE_API INT_PTR CALLBACK PieceDefinitionDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

// Runs dialog 600 owned by owner; 1 on OK.
DIGITISE_API INT_PTR RunPieceDefinition(HWND owner, PieceDefinition* pd);
