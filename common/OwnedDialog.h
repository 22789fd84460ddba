// Dialog procedures that callers open with the dialog's record as the parameter (DialogBoxParam and
// the procedure: exported ones, and those tests open straight) make the dialog's object themselves:
// a dialog object of kind Dialog, constructed from that record (an LPARAM), made at WM_INITDIALOG
// and deleted with the window.
//
//   INT_PTR CALLBACK MyDlgProc(HWND d, UINT m, WPARAM w, LPARAM l) { return OwnedDialog<MyDialog>::Proc(d, m, w, l); }
#pragma once
#include "common/WinProc.h"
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
