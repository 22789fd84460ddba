/*
 * Works through window messages alone: it saves the field texts, stops redrawing, enters the
 * folder, sends the OK click and then puts texts, redrawing and focus back.
 */
#include "common/FileDlgGoToFolder.h"

#include <dlgs.h>

void FileDlgGoToFolder(HWND dialog, const char* folder)
{
    if (!dialog || !folder)
        return;
    // The file-name field: an edit (1152) and, in explorer-style dialogs, a combo box (1148).
    HWND fields[2] = {GetDlgItem(dialog, edt1), GetDlgItem(dialog, cmb13)};
    if (!fields[0] && !fields[1])
        return;
    HWND focus = GetFocus();
    HWND ok = GetDlgItem(dialog, IDOK);
    char previous[2][MAX_PATH] = {};
    for (int i = 0; i < 2; ++i)
        if (fields[i]) {
            SendMessageA(fields[i], WM_SETREDRAW, FALSE, 0);
            GetWindowTextA(fields[i], previous[i], MAX_PATH);
        }
    if (ok)
        SendMessageA(ok, WM_SETREDRAW, FALSE, 0);
    // The dialog takes only backslashes as separators.
    char target[MAX_PATH] = {};
    // The bound keeps the last byte zero, so a longer folder is cut to 259 characters; "C:/work"
    // becomes "C:\work".
    for (size_t i = 0; i + 1 < sizeof target && folder[i]; ++i)
        target[i] = folder[i] == '/' ? '\\' : folder[i];
    for (HWND field : fields)
        if (field)
            SetWindowTextA(field, target);
    // SendMessage returns only after the dialog has handled the click, so the old texts can be
    // restored straight afterwards.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(ok));
    for (int i = 0; i < 2; ++i)
        if (fields[i]) {
            SendMessageA(fields[i], WM_SETREDRAW, TRUE, 0);
            SetWindowTextA(fields[i], previous[i]);
            InvalidateRect(fields[i], nullptr, TRUE);
        }
    if (ok) {
        SendMessageA(ok, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(ok, nullptr, TRUE);
    }
    // Handling the click may have destroyed the window that had the focus.
    if (focus && IsWindow(focus))
        SetFocus(focus);
}
