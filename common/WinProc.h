// One way to write window and dialog procedures. The procedure binds its C++ object to the window
// (GWLP_USERDATA for windows, DWLP_USER for dialogs), hands each message to the object, and holds
// the only catch (...) of the path: an exception never leaves a procedure, it is reported through
// the failure sink and the message gets its failure value.
//
// Windows:  RegisterClass with lpfnWndProc = sv::WindowObject::Proc (or PropertyProc, where the
//           user data is taken) and pass the object as the lpParam of CreateWindowEx; it is bound
//           at WM_NCCREATE and unbound after WM_NCDESTROY.
// Dialogs:  DialogBoxParam / CreateDialogParam (or LangDialogBoxParam) with sv::DialogObject::Proc
//           and the object as the init parameter; it is bound at WM_INITDIALOG.
// Property pages: derive from sv::PropertyPage and hand the page objects to
//           sv::ShowPropertySheet; a page is bound at WM_INITDIALOG from its PROPSHEETPAGE.
// Subclassed controls: derive from sv::SubclassObject and Attach it to a control made by another
//           class (an edit, a list box, a toolbar); Default hands a message on to the control.
// Plain procedures that have names of their own: pass sv::GuardedWndProc<MyProc> or
//           sv::GuardedDlgProc<MyDlgProc> where a WNDPROC / DLGPROC is wanted.
#pragma once
#include <windows.h>
#include <exception>
#include <prsht.h>
#include <string>
#include <vector>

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
    // The same for a window whose user data holds something else (a value another process looks
    // for): the object is bound through a window property instead.
    static LRESULT CALLBACK PropertyProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
    // The object bound to a window, or null for any window without one (whatever its user data).
    static WindowObject* FromHandle(HWND window) noexcept;

protected:
    // Every message of the window; the default hands it to Default().
    virtual LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    // After WM_NCDESTROY, when the window is gone and the object is unbound (an object that
    // owns itself may delete itself here).
    virtual void OnFinalMessage() {}
    LRESULT Default(UINT msg, WPARAM wParam, LPARAM lParam);

    HWND m_hWnd = nullptr;

private:
    enum class Binding { UserData, Property };
    static LRESULT Dispatch(Binding binding, HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
    static void Bind(Binding binding, HWND window, WindowObject* self) noexcept;
    Binding m_binding = Binding::UserData;
};

class DialogObject {
public:
    DialogObject() = default;
    virtual ~DialogObject();
    DialogObject(const DialogObject&) = delete;
    DialogObject& operator=(const DialogObject&) = delete;

    HWND Hwnd() const noexcept { return m_hDlg; }
    static INT_PTR CALLBACK Proc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
    // The object bound to a dialog, or null for any dialog without one (whatever its user data).
    static DialogObject* FromHandle(HWND dialog) noexcept;
    // DialogBoxParamA of a template of `module` with this object; the dialog's result.
    INT_PTR Modal(HINSTANCE module, const char* templateName, HWND owner);

protected:
    // Every message from WM_INITDIALOG on; answer as a DLGPROC does (FALSE: not handled). The
    // default hands WM_INITDIALOG to OnInit, WM_COMMAND to OnCommand, WM_NOTIFY to OnNotify and
    // every other message to OnDialogMessage.
    virtual INT_PTR OnMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    // WM_INITDIALOG: fill the controls. TRUE lets the dialog manager set the focus.
    virtual BOOL OnInit() { return TRUE; }
    // WM_COMMAND; answer as a DLGPROC does.
    virtual INT_PTR OnCommand(int id, int code, HWND control);
    // WM_NOTIFY; answer as a DLGPROC does (DWLP_MSGRESULT carries the value).
    virtual INT_PTR OnNotify(NMHDR* header);
    // Any other message; answer as a DLGPROC does.
    virtual INT_PTR OnDialogMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    // What msg answers when OnMessage threw (after the report); FALSE unless a kind says more.
    virtual INT_PTR OnFailure(UINT msg, WPARAM wParam, LPARAM lParam) noexcept;
    // After WM_NCDESTROY.
    virtual void OnFinalMessage() {}
    // The path of every bound dialog message: self is the object to bind at WM_INITDIALOG.
    static INT_PTR Dispatch(DialogObject* self, HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

    HWND m_hDlg = nullptr;

private:
    static void Bind(HWND dialog, DialogObject* self) noexcept;
};

// A control of another window class whose messages pass through an object first. Attach hooks
// the control (comctl32 subclassing, the object as the reference data), OnMessage sees every
// message and Default hands it on to the control's own procedure. The hook comes off at
// WM_NCDESTROY, by Detach, or when the object dies first. A control may carry several objects
// (the last attached sees a message first); Find names the one of a kind.
class SubclassObject {
public:
    SubclassObject() = default;
    virtual ~SubclassObject();
    SubclassObject(const SubclassObject&) = delete;
    SubclassObject& operator=(const SubclassObject&) = delete;

    // False when control is null, this object hooks a control already, or the hook fails.
    bool Attach(HWND control);
    void Detach() noexcept;
    HWND Hwnd() const noexcept { return m_hWnd; }
    // The object last hooked into a control, or null.
    static SubclassObject* FromHandle(HWND control) noexcept;
    // The object of kind T hooked into a control (the last attached of them), or null.
    template <class T> static T* Find(HWND control) noexcept
    {
        for (SubclassObject* o = FromHandle(control); o; o = o->m_next)
            if (auto* found = dynamic_cast<T*>(o))
                return found;
        return nullptr;
    }

protected:
    // Every message of the control; the default hands it to Default().
    virtual LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    // After the hook came off at WM_NCDESTROY (an object that owns itself may delete itself).
    virtual void OnFinalMessage() {}
    LRESULT Default(UINT msg, WPARAM wParam, LPARAM lParam);

    HWND m_hWnd = nullptr;

private:
    static LRESULT CALLBACK Proc(HWND control, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                 DWORD_PTR reference);
    // Takes this object off its control: the hook and its place in the control's list.
    void Unhook() noexcept;
    SubclassObject* m_next = nullptr;  // the object hooked into the control before this one
};

// One page of a property sheet. The sheet's notifications arrive as OnApply, OnSetActive,
// OnKillActive and OnHelp (with WM_HELP and WM_CONTEXTMENU); everything else as OnCommand,
// OnNotify or OnPageMessage. A page that throws is reported and
// the sheet stays up: a failed Apply keeps the sheet open on the page, a failed activation still
// shows the page.
class PropertyPage : public DialogObject {
public:
    // A page of the dialog template `templateName` of `module`; title and icon may be null (the
    // template's caption, no icon), icon may be a MAKEINTRESOURCE.
    PropertyPage(HINSTANCE module, const char* templateName, const char* title = nullptr,
                 const char* icon = nullptr);

    static INT_PTR CALLBACK Proc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
    // The description the sheet is built from; valid while the object lives.
    PROPSHEETPAGEA Describe() const;
    void SetTitle(const std::string& title)
    {
        m_title = title;
        m_hasTitle = true;
    }

    // The page's controls, also for the steps that pages share.
    // Enables the sheet's Apply button for this page.
    void Changed() const;
    void Check(int id, bool on) const;
    bool Checked(int id) const;
    void Enable(int id, bool on) const;
    HWND Item(int id) const { return GetDlgItem(m_hDlg, id); }
    std::string Text(int id) const;
    void SetText(int id, const char* text) const;
    void SetText(int id, const std::string& text) const { SetText(id, text.c_str()); }
    // The control's text as a whole number; `fallback` when it holds none.
    int Int(int id, int fallback = 0) const;
    void SetInt(int id, int value) const;
    // Answers a notification with `value` (DWLP_MSGRESULT); TRUE for the DLGPROC.
    INT_PTR Result(LONG_PTR value) const;


protected:
    // WM_INITDIALOG arrives as OnInit (TRUE lets the sheet set the focus), WM_COMMAND as
    // OnCommand, any other notification (PSN_RESET, PSN_QUERYCANCEL, a control's) as OnNotify.
    // PSN_APPLY: store the page. PSNRET_NOERROR, PSNRET_INVALID or PSNRET_INVALID_NOCHANGEPAGE.
    virtual LONG_PTR OnApply() { return PSNRET_NOERROR; }
    // PSN_SETACTIVE: 0 shows the page, -1 or a template id turns elsewhere.
    virtual LONG_PTR OnSetActive() { return 0; }
    // PSN_KILLACTIVE: true keeps the operator on the page (its values are not valid).
    virtual bool OnKillActive() { return false; }
    // Help asked for while this page shows: WM_HELP, WM_CONTEXTMENU, or the sheet's Help button
    // (WM_NOTIFY with PSN_HELP). True when answered; otherwise the message goes on as any other.
    virtual bool OnHelp(UINT msg, WPARAM wParam, LPARAM lParam);
    // Any other message; answer as a DLGPROC does.
    virtual INT_PTR OnPageMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    // A page's other messages are OnPageMessage's.
    INT_PTR OnDialogMessage(UINT msg, WPARAM wParam, LPARAM lParam) final
    {
        return OnPageMessage(msg, wParam, lParam);
    }

    INT_PTR OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    INT_PTR OnFailure(UINT msg, WPARAM wParam, LPARAM lParam) noexcept override;

private:
    HINSTANCE m_module;
    const char* m_template;
    std::string m_title;
    bool m_hasTitle;
    const char* m_icon;
};

// A page of a sheet: one of ours, or a description made elsewhere (another module's page).
struct SheetPage {
    SheetPage(PropertyPage& page) : object(&page) {}
    SheetPage(const PROPSHEETPAGEA* made) : description(made) {}
    PropertyPage* object = nullptr;
    const PROPSHEETPAGEA* description = nullptr;
};

// What a sheet has beyond its pages: the module of its icon and the icon, a callback.
struct SheetExtras {
    HINSTANCE module = nullptr;
    const char* icon = nullptr;
    HICON iconHandle = nullptr; // instead of icon
    PFNPROPSHEETCALLBACK callback = nullptr;
};

// PropertySheetA over the pages (null descriptions are left out) starting on startPage (an index
// of the pages shown); flags are added to PSH_PROPSHEETPAGE. The sheet's result.
INT_PTR ShowPropertySheet(HWND owner, const char* caption, const std::vector<SheetPage>& pages,
                          UINT startPage = 0, DWORD flags = 0, const SheetExtras& extras = {});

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
