// Keeping a window where the operator can see it.
#pragma once
#include <windows.h>

namespace sv {

// Moves a top-level window (its size kept) into the work area of the monitor that shows its
// owner, or of the monitor nearest to it when it has none. A window already inside stays where
// it is; one larger than the work area keeps its left and top edges on it. A child window is kept
// inside its parent's client area as far as the work area shows it.
void KeepInWorkArea(HWND window);
// The same for a palette: an owned pop-up is kept inside its (visible) owner's client area as far
// as the work area shows it, as a child is inside its parent's.
void KeepInOwnerArea(HWND window);

// The part of parent's client area that the work area `work` shows, in screen coordinates (the
// work area when they do not meet).
RECT ShownClientArea(HWND parent, const RECT& work);

// The position (x, y) a window of size w x h takes by the same rule, for the work area `work`.
POINT ClampIntoArea(const RECT& work, int x, int y, int w, int h);

// The same for a dialog by its own initialisation: a top-level dialog is kept in the work area
// after its procedure has placed it in WM_INITDIALOG (a child page is left alone).
void KeepDialogInWorkArea(HWND dialog);

// A dialog procedure that answers as P does and keeps its dialog on the screen once P has
// initialised it: for DialogBoxParam and CreateDialogParam, where no hook should watch the
// dialogs, boxes and pickers the dialog itself opens.
template <INT_PTR(CALLBACK* P)(HWND, UINT, WPARAM, LPARAM)>
INT_PTR CALLBACK OnScreenDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    const INT_PTR result = P(dialog, msg, wParam, lParam);
    if (msg == WM_INITDIALOG)
        KeepDialogInWorkArea(dialog);
    return result;
}

// A property sheet's callback (PSH_USECALLBACK) that keeps the sheet on the screen once it is
// initialised.
int CALLBACK OnScreenSheetCallback(HWND sheet, UINT msg, LPARAM lParam);

// While one lives, every top-level dialog this thread initialises is kept in the work area
// (after its own procedure has placed it). For modal dialogs whose procedure is not ours.
class OnScreenDialogs {
public:
    OnScreenDialogs();
    ~OnScreenDialogs();
    OnScreenDialogs(const OnScreenDialogs&) = delete;
    OnScreenDialogs& operator=(const OnScreenDialogs&) = delete;

private:
    HHOOK hook_;
};

} // namespace sv
