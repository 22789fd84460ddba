#include "common/DlgClassProc.h"

namespace sv {
namespace {

// The per-dialog mark: set just before DefDlgProcA, taken by the dialog procedure it calls.
const char* const DefaultMark = "SvDlgClassDefault";

}  // namespace

LRESULT DlgDefProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    SetPropA(dialog, DefaultMark, reinterpret_cast<HANDLE>(1));
    const LRESULT result = DefDlgProcA(dialog, msg, wParam, lParam);
    // DefDlgProcA calls the dialog procedure, which takes the mark; when it did not (a window
    // without one), the mark must not linger for the next message.
    RemovePropA(dialog, DefaultMark);
    return result;
}

bool DlgReturnsResultDirectly(UINT msg) noexcept
{
    return (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC) || msg == WM_COMPAREITEM ||
           msg == WM_VKEYTOITEM || msg == WM_CHARTOITEM || msg == WM_QUERYDRAGICON ||
           msg == WM_INITDIALOG;
}

INT_PTR DlgClassDispatch(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam, DlgClassBody body,
                         void* context) noexcept
{
    if (GetPropA(dialog, DefaultMark)) {
        // Back from DefDlgProcA: let it do the default processing.
        RemovePropA(dialog, DefaultMark);
        return FALSE;
    }
    LRESULT result;
    try {
        result = body(context, dialog, msg, wParam, lParam);
    } catch (...) {
        ReportCurrentException("dialog procedure");
        return FALSE;
    }
    if (msg == WM_NCDESTROY)
        RemovePropA(dialog, DefaultMark);
    if (DlgReturnsResultDirectly(msg))
        return static_cast<INT_PTR>(result);
    SetWindowLongPtrA(dialog, DWLP_MSGRESULT, result);
    return TRUE;
}

}  // namespace sv
