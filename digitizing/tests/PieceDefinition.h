// The piece definition dialog answered as the operator fills it: file, name, style, size and
// width typed in, then OK.
#pragma once
#include "digitizing/window/DGT_DialogsRes.h"
#include "common/tests/support/SvTestSupport.h"
#include <windows.h>

namespace dgttest {

inline void FillPieceDefinition(HWND dialog, const char* width = "G")
{
    SetDlgItemTextA(dialog, IDC_DGT_FILE, "C:\\Data\\Shoe12.CUT");
    SetDlgItemTextA(dialog, IDC_DGT_NAME, "Vamp");
    SetDlgItemTextA(dialog, IDC_DGT_STYLE, "Oxford");
    SetDlgItemTextA(dialog, IDC_DGT_SIZE, "42");
    SetDlgItemTextA(dialog, IDC_DGT_WIDTH, width);
    svtest::ClickDialogButton(dialog, IDOK);
}

}  // namespace dgttest
