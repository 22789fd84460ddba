// Dialog procedures that callers open with the dialog's record as the parameter (DialogBoxParam and
// the procedure: exported ones, and those tests open straight) make the dialog's object themselves:
// a dialog object of kind Dialog, made at WM_INITDIALOG and deleted with the window. With a record
// kind Rec the object is constructed over the caller's record (a Rec*, null when the caller gave
// none): this is the one place the parameter is read as the record. Without one the parameter is
// not used and the object is default-constructed.
//
//   INT_PTR CALLBACK MyDlgProc(HWND d, UINT m, WPARAM w, LPARAM l)
//   {
//       return OwnedDialog<MyDialog, MyRecord>::Proc(d, m, w, l);
//   }
#pragma once
#include "common/WinProc.h"
#include <new>
#include <type_traits>

template <class Dialog, class Rec = void> class OwnedDialog : public Dialog {
public:
    using Dialog::Dialog;
    OwnedDialog() = default;

    // The object over the caller's parameter (null without memory for it).
    static OwnedDialog* Make(LPARAM param)
    {
        if constexpr (!std::is_void_v<Rec>)
            return new (std::nothrow) OwnedDialog(reinterpret_cast<Rec*>(param));
        else
            return new (std::nothrow) OwnedDialog();
    }

    // At WM_INITDIALOG a new object over the caller's parameter binds itself (none without
    // memory for it, or when its constructor throws, which is reported: the dialog then runs
    // unbound and every message answers FALSE). Every message goes to sv::DialogObject::Proc.
    static INT_PTR CALLBACK Proc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        if (msg != WM_INITDIALOG)
            return sv::DialogObject::Proc(dialog, msg, wParam, lParam);
        OwnedDialog* made = sv::GuardedCall<OwnedDialog*>("dialog procedure", nullptr, [lParam] { return Make(lParam); });
        return sv::DialogObject::Proc(dialog, msg, wParam, reinterpret_cast<LPARAM>(made));
    }

protected:
    void OnFinalMessage() override { delete this; }
};
