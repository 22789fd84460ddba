// The handlers that every About box of the system shares: the module icon (control 1108) swaps
// the maker lines for a description of the computer and back; OK and Cancel stop the logo's
// animation timer and end the box.
#pragma once
#include "common/SvExport.h"
#include "common/WinProc.h"
#include <windows.h>

enum : int {
    ABOUT_ICON = 1108,
    ABOUT_TIMER = 9999,
};

// OK, Cancel and the icon's command; TRUE when the command was one of them.
CLS_API BOOL AboutDlg_Command(HWND dialog, int command);
// A left-button release at a point of the dialog's client area: inside the icon it acts as the
// icon's command (a static icon sends no clicks of its own). TRUE when it did.
CLS_API BOOL AboutDlg_OnLButtonUp(HWND dialog, POINT position);
// Whether the box shows the computer's description now.
CLS_API BOOL AboutDlg_ShowsSystem(HWND dialog);

namespace sv {

// An About box on these handlers: Fill is the module's own filling at WM_INITDIALOG; the box's
// commands go to AboutDlg_Command and a button release to AboutDlg_OnLButtonUp. Every other message
// keeps the dialog manager's default.
template <void (*Fill)(HWND)> class AboutBoxDialog : public DialogObject {
protected:
    BOOL OnInit() override
    {
        Fill(m_hDlg);
        return TRUE;
    }
    INT_PTR OnCommand(int id, int, HWND) override { return AboutDlg_Command(m_hDlg, id); }
    bool OnMouse(UINT msg, WPARAM, POINT at) override
    {
        return msg == WM_LBUTTONUP && AboutDlg_OnLButtonUp(m_hDlg, at);
    }
};

}  // namespace sv
