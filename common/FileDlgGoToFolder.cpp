#include "FileDlgGoToFolder.h"

#include <dlgs.h>

void FileDlgGoToFolder(HWND dialog, const char* folder)
{
    if (!dialog || !folder)
        return;
    // Explorer-style dialogs have a combo box for the name, the old style an edit.
    HWND name = GetDlgItem(dialog, cmb13);
    if (!name)
        name = GetDlgItem(dialog, edt1);
    if (!name)
        return;
    HWND ok = GetDlgItem(dialog, IDOK);
    SendMessageA(name, WM_SETREDRAW, FALSE, 0);
    if (ok)
        SendMessageA(ok, WM_SETREDRAW, FALSE, 0);
    char previous[MAX_PATH] = {};
    GetWindowTextA(name, previous, MAX_PATH);
    // The dialog takes only backslashes as separators.
    char target[MAX_PATH] = {};
    for (size_t i = 0; i + 1 < sizeof target && folder[i]; ++i)
        target[i] = folder[i] == '/' ? '\\' : folder[i];
    SetWindowTextA(name, target);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(ok));
    SetWindowTextA(name, previous);
    SetFocus(name);
    SendMessageA(name, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(name, nullptr, TRUE);
    if (ok) {
        SendMessageA(ok, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(ok, nullptr, TRUE);
    }
}
