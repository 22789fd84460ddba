// Dialog procedures that callers open with the dialog's record as the parameter (DialogBoxParam and
// the procedure: exported ones, and those tests open straight) make the dialog's object themselves:
// a procedure dialog over that record, made at WM_INITDIALOG and deleted with the window.
//
//   return sv::DialogObject::Proc(dialog, msg, wParam, OwnedProcedureDialog::Param(msg, P, lParam));
//
// A dialog object of kind Dialog (constructed from that record, an LPARAM) does the same as
// OwnedDialog<Dialog>::Proc.
#pragma once
#include "common/DlgClassProc.h"
#include <new>

template <class Dialog> class OwnedDialog : public Dialog {
public:
    explicit OwnedDialog(LPARAM param) : Dialog(param) {}

    // At WM_INITDIALOG a new object over the caller's parameter binds itself (none without
    // memory for it, or when its constructor throws, which is reported: the dialog then runs
    // unbound and every message answers FALSE). Every message goes to sv::DialogObject::Proc.
    static INT_PTR CALLBACK Proc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        if (msg != WM_INITDIALOG)
            return sv::DialogObject::Proc(dialog, msg, wParam, lParam);
        OwnedDialog* made = sv::GuardedCall<OwnedDialog*>("dialog procedure", nullptr,
                                                          [lParam] { return new (std::nothrow) OwnedDialog(lParam); });
        return sv::DialogObject::Proc(dialog, msg, wParam, reinterpret_cast<LPARAM>(made));
    }

protected:
    void OnFinalMessage() override { delete this; }
};

class OwnedProcedureDialog : public sv::ProcedureDialog {
public:
    using sv::ProcedureDialog::ProcedureDialog;

    // What sv::DialogObject::Proc is handed: at WM_INITDIALOG a new dialog object of procedure
    // over the caller's parameter (0 without memory for it: the dialog then runs unbound and every
    // message answers FALSE), else lParam as it came.
    static LPARAM Param(UINT msg, DLGPROC procedure, LPARAM lParam)
    {
        if (msg != WM_INITDIALOG)
            return lParam;
        sv::DialogObject* made = new (std::nothrow) OwnedProcedureDialog(procedure, lParam);
        return reinterpret_cast<LPARAM>(made);
    }

protected:
    void OnFinalMessage() override { delete this; }
};
