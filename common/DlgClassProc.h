// Dialogs whose logic is written as a window-procedure body: the body handles WM_INITDIALOG and
// WM_COMMAND itself and hands every other message to DlgDefProc (never straight to DefDlgProcA).
// The dialog procedure given to the dialog manager is DlgClassProc<Body>:
//
//   LRESULT CALLBACK RenameBody(HWND, UINT, WPARAM, LPARAM);
//   LangDialogBoxParam("RENAME", owner, sv::DlgClassProc<RenameBody>, LPARAM(buffer));
//
// How it works: DlgDefProc marks the dialog and calls DefDlgProcA, which calls the dialog
// procedure again; the mark makes that inner call answer FALSE, so the default processing runs
// and its result comes back to the body. The mark is kept per dialog window, so a dialog opened
// from inside another's default processing cannot take the other's mark.
//
// Results: for WM_CTLCOLORMSGBOX..WM_CTLCOLORSTATIC, WM_COMPAREITEM, WM_VKEYTOITEM,
// WM_CHARTOITEM, WM_QUERYDRAGICON and WM_INITDIALOG the body's result is returned itself; for
// every other message it is stored as DWLP_MSGRESULT and the procedure returns TRUE. An
// exception from the body is reported through the procedure base's sink and answers FALSE.
#pragma once
#include "common/WinProc.h"
#include <windows.h>

namespace sv {

// What a body calls instead of DefDlgProcA.
LRESULT DlgDefProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

// True for the messages whose result a dialog procedure returns itself.
bool DlgReturnsResultDirectly(UINT msg) noexcept;

// The wrapper around any body: `body(context, dialog, msg, wParam, lParam)`.
using DlgClassBody = LRESULT (*)(void* context, HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR DlgClassDispatch(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam, DlgClassBody body,
                         void* context) noexcept;

namespace detail {
template <WNDPROC Body>
LRESULT CallPlainBody(void*, HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return Body(dialog, msg, wParam, lParam);
}
}  // namespace detail

// The dialog procedure for a body that is a plain function.
template <WNDPROC Body>
INT_PTR CALLBACK DlgClassProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DlgClassDispatch(dialog, msg, wParam, lParam, &detail::CallPlainBody<Body>, nullptr);
}

}  // namespace sv
