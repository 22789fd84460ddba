// The shared handlers of the About boxes.
#include "common/AboutBox.h"

namespace {

// The state lives as a property on the dialog window, so several boxes can be open without sharing
// it. Only its presence counts, not its value.
const char* const kShownProp = "SvAboutSystem";
// The maker lines shown at first, and the lines about the computer that take their place.
const int kMakerLines[] = {1105, 1106, 1107};
const int kSystemLines[] = {1104, 1109, 1110, 1111};

void ShowLines(HWND dialog, const int* ids, size_t n, bool show)
{
    // Controls a module's dialog template does not have are passed over.
    for (size_t i = 0; i < n; ++i)
        if (HWND c = GetDlgItem(dialog, ids[i]))
            ShowWindow(c, show ? SW_SHOW : SW_HIDE);
}

}  // namespace

BOOL AboutDlg_ShowsSystem(HWND dialog)
{
    return GetPropA(dialog, kShownProp) != nullptr;
}

BOOL AboutDlg_Command(HWND dialog, int command)
{
    switch (command) {
    case IDOK:
    case IDCANCEL:
        // A window's properties have to be removed before it is destroyed, hence before EndDialog.
        RemovePropA(dialog, kShownProp);
        KillTimer(dialog, ABOUT_TIMER);
        EndDialog(dialog, 0);
        return TRUE;
    case ABOUT_ICON: {
        // The new state is the opposite of the present one; both groups of lines and the property
        // then follow it.
        const bool system = !AboutDlg_ShowsSystem(dialog);
        ShowLines(dialog, kSystemLines, sizeof kSystemLines / sizeof *kSystemLines, system);
        ShowLines(dialog, kMakerLines, sizeof kMakerLines / sizeof *kMakerLines, !system);
        if (system)
            SetPropA(dialog, kShownProp, HANDLE(1));
        else
            RemovePropA(dialog, kShownProp);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

BOOL AboutDlg_OnLButtonUp(HWND dialog, POINT position)
{
    HWND icon = GetDlgItem(dialog, ABOUT_ICON);
    if (!icon)
        return FALSE;
    RECT r;
    GetWindowRect(icon, &r);
    // GetWindowRect answers in screen coordinates, so the client point is converted before the
    // comparison.
    ClientToScreen(dialog, &position);
    if (!PtInRect(&r, position))
        return FALSE;
    // Sent as a command so that it passes through the dialog's own procedure like a real click.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(ABOUT_ICON, 0), LPARAM(icon));
    return TRUE;
}
