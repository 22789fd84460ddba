// The system colour dialog, opened with a colour: the chosen colour after OK, else the given
// one. The 16 custom colours start black each time and are not kept.
#pragma once
#include <windows.h>

COLORREF ChooseColorDlg(HWND owner, COLORREF colour);
