// One way to write window and dialog procedures. The procedure binds its C++ object to the window
// (GWLP_USERDATA for windows, DWLP_USER for dialogs), hands each message to the object, and holds
// the only catch (...) of the path: an exception never leaves a procedure, it is reported through
// the failure sink and the message gets its failure value.
//
// Windows:  RegisterClass with lpfnWndProc = sv::WindowObject::Proc and pass the object as the
//           lpParam of CreateWindowEx; it is bound at WM_NCCREATE and unbound after WM_NCDESTROY.
// Dialogs:  DialogBoxParam / CreateDialogParam (or LangDialogBoxParam) with sv::DialogObject::Proc
//           and the object as the init parameter; it is bound at WM_INITDIALOG.
// Plain procedures that have names of their own: pass sv::GuardedWndProc<MyProc> or
//           sv::GuardedDlgProc<MyDlgProc> where a WNDPROC / DLGPROC is wanted.
#pragma once
#include <windows.h>
#include <exception>

namespace sv {

// Where a swallowed exception is reported. The default sink writes to the debugger
// (OutputDebugStringA); a deliverable that has a log installs its own at attach.
using ProcFailureSink = void (*)(const char* where, const char* what);
// Returns the previous sink; null restores the default.
ProcFailureSink SetProcFailureSink(ProcFailureSink sink);
// Reports the exception being handled (call it inside a catch block only).
void ReportCurrentException(const char* where) noexcept;

// What a window procedure answers for msg when its handler failed: -1 for WM_CREATE (creation
// fails), FALSE for WM_NCCREATE, 0 for anything else.
LRESULT WindowFailureResult(UINT msg) noexcept;

// Runs body and returns its result; an exception is reported with `where` and gives `failure`.
template <class R, class F> R GuardedCall(const char* where, R failure, F&& body) noexcept
{
    try {
        return body();
    } catch (...) {
        ReportCurrentException(where);
        return failure;
    }
}

class WindowObject {
public:
    WindowObject() = default;
    virtual ~WindowObject();
    WindowObject(const WindowObject&) = delete;
    WindowObject& operator=(const WindowObject&) = delete;

    HWND Hwnd() const noexcept { return m_hWnd; }
    static LRESULT CALLBACK Proc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
    // The object bound to a window of this kind, or null.
    static WindowObject* FromHandle(HWND window) noexcept;

protected:
    // Every message of the window; the default hands it to Default().
    virtual LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    // After WM_NCDESTROY, when the window is gone and the object is unbound (an object that
    // owns itself may delete itself here).
    virtual void OnFinalMessage() {}
    LRESULT Default(UINT msg, WPARAM wParam, LPARAM lParam);

    HWND m_hWnd = nullptr;
};

class DialogObject {
public:
    DialogObject() = default;
    virtual ~DialogObject();
    DialogObject(const DialogObject&) = delete;
    DialogObject& operator=(const DialogObject&) = delete;

    HWND Hwnd() const noexcept { return m_hDlg; }
    static INT_PTR CALLBACK Proc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
    static DialogObject* FromHandle(HWND dialog) noexcept;
    // DialogBoxParamA of a template of `module` with this object; the dialog's result.
    INT_PTR Modal(HINSTANCE module, const char* templateName, HWND owner);

protected:
    // Every message from WM_INITDIALOG on; answer as a DLGPROC does (FALSE: not handled).
    virtual INT_PTR OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) = 0;
    // After WM_NCDESTROY.
    virtual void OnFinalMessage() {}

    HWND m_hDlg = nullptr;
};

template <WNDPROC P>
LRESULT CALLBACK GuardedWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    try {
        return P(window, msg, wParam, lParam);
    } catch (...) {
        ReportCurrentException("window procedure");
        return WindowFailureResult(msg);
    }
}

template <DLGPROC P>
INT_PTR CALLBACK GuardedDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    try {
        return P(dialog, msg, wParam, lParam);
    } catch (...) {
        ReportCurrentException("dialog procedure");
        return FALSE;
    }
}

} // namespace sv
