// One way to write window and dialog procedures. The procedure binds its C++ object to the window
// (GWLP_USERDATA for windows, DWLP_USER for dialogs), hands each message to the object, and holds
// the only catch (...) of the path: an exception never leaves a procedure, it is reported through
// the failure sink and the message gets its failure value.
//
// Windows:  RegisterClass with lpfnWndProc = sv::WindowObject::Proc (or PropertyProc, where the
//           user data is taken) and pass the object as the lpParam of CreateWindowEx; it is bound
//           at WM_NCCREATE and unbound after WM_NCDESTROY.
// Dialogs:  derive from sv::DialogObject (sv::RecordDialog<Rec> for a dialog over one record) and
//           override its typed handlers; DialogBoxParam / CreateDialogParam (or LangDialogBoxParam)
//           with sv::DialogObject::Proc and the object as the init parameter; it is bound at
//           WM_INITDIALOG.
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

class PropertyPage;

// A dialog: the base binds it, takes every message and hands each to its typed handler below,
// inside the path's only try/catch. A dialog derives and overrides the handlers it needs; no
// dialog sees the raw stream of messages (the dispatch is the base's alone, so no class needs a
// switch over the message). A handler that answers bool says whether it handled the message
// (false: the dialog manager's default processing runs); a message without a handler here is
// left to the dialog manager.
//
// The record: a dialog holds what it edits as a member (a reference or a copy, given to its
// constructor), and the object itself is the init parameter of DialogBoxParam / CreateDialogParam,
// so nothing of the dialog's is cast out of an lParam.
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
    // WM_INITDIALOG: fill the controls. TRUE lets the dialog manager set the focus.
    virtual BOOL OnInit() { return TRUE; }
    // WM_COMMAND; answer as a DLGPROC does. The default leads a BN_CLICKED (also a menu item's,
    // and Enter / Esc, which arrive as IDOK / IDCANCEL) to OnButton.
    virtual INT_PTR OnCommand(int id, int code, HWND control);
    // A button clicked; true when handled. The default leads IDOK to OnOk and IDCANCEL to OnCancel.
    virtual bool OnButton(int id);
    // OK: the default ends a modal dialog with 1.
    virtual void OnOk();
    // Cancel (also Esc and the close box): the default ends a modal dialog with 0.
    virtual void OnCancel();
    // WM_NOTIFY; answer as a DLGPROC does (DWLP_MSGRESULT carries the value).
    virtual INT_PTR OnNotify(NMHDR* header);
    // WM_TIMER.
    virtual bool OnTimer(UINT_PTR id);
    // WM_DRAWITEM / WM_MEASUREITEM of an owner-drawn control.
    virtual bool OnDrawItem(int id, const DRAWITEMSTRUCT& item);
    virtual bool OnMeasureItem(int id, MEASUREITEMSTRUCT& item);
    // WM_CTLCOLORMSGBOX .. WM_CTLCOLORSTATIC (msg says which): the brush, or null for the default.
    virtual HBRUSH OnCtlColor(UINT msg, HDC dc, HWND control);
    // WM_HSCROLL / WM_VSCROLL: the scroll code, the thumb's position, the bar (null: the dialog's).
    virtual bool OnHScroll(int code, int position, HWND bar);
    virtual bool OnVScroll(int code, int position, HWND bar);
    // WM_SIZE: the kind of sizing (SIZE_*) and the new client size.
    virtual bool OnSize(UINT kind, int width, int height);
    // WM_ENTERSIZEMOVE (true) and WM_EXITSIZEMOVE (false).
    virtual bool OnSizeMove(bool entering);
    // WM_CLOSE; false lets the dialog manager turn it into IDCANCEL (OnCancel).
    virtual bool OnClose();
    // WM_DESTROY (the default processing runs after it). WM_NCDESTROY is OnFinalMessage.
    virtual void OnDestroy() {}
    // WM_SETCURSOR: the window under the cursor, the hit-test code and the mouse message; true
    // when the handler set the cursor.
    virtual bool OnSetCursor(HWND over, int hit, UINT mouseMsg);
    // WM_PAINT (the handler begins and ends its paint) and WM_ERASEBKGND (true: erased).
    virtual bool OnPaint();
    virtual bool OnEraseBackground(HDC dc);
    // The mouse messages of the dialog's own client area (WM_MOUSEFIRST .. WM_MOUSELAST): msg says
    // which; keys is the wParam (for WM_MOUSEWHEEL also the delta), at the point of the lParam
    // (client coordinates; screen coordinates for WM_MOUSEWHEEL).
    virtual bool OnMouse(UINT msg, WPARAM keys, POINT at);
    // Help asked for: WM_HELP (lParam a HELPINFO*) or WM_CONTEXTMENU (wParam the window, lParam
    // the point); a page also hands its sheet's Help button (WM_NOTIFY with PSN_HELP) here.
    // True when answered.
    virtual bool OnHelp(UINT msg, WPARAM wParam, LPARAM lParam);
    // WM_SYSCOMMAND: the command (SC_*, low four bits cleared) and the lParam; true when handled.
    virtual bool OnSysCommand(UINT command, LPARAM lParam);
    // WM_ACTIVATE: WA_INACTIVE, WA_ACTIVE or WA_CLICKACTIVE, and the other window.
    virtual bool OnActivate(int state, HWND other);
    // The dialog's own messages: WM_USER .. 0xBFFF (WM_APP's range included); answer as a DLGPROC
    // does.
    virtual INT_PTR OnUserMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    // What msg answers when its handler threw (after the report); FALSE unless a kind says more.
    virtual INT_PTR OnFailure(UINT msg, WPARAM wParam, LPARAM lParam) noexcept;
    // After WM_NCDESTROY.
    virtual void OnFinalMessage() {}
    // The path of every bound dialog message: self is the object to bind at WM_INITDIALOG.
    static INT_PTR Dispatch(DialogObject* self, HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

    HWND m_hDlg = nullptr;

private:
    friend class PropertyPage;

    // How a kind of object takes its messages: the typed dispatch of dialogs (pages add their
    // sheet's notifications first).
    using Route = INT_PTR (*)(DialogObject& self, UINT msg, WPARAM wParam, LPARAM lParam);
    static INT_PTR DialogRoute(DialogObject& self, UINT msg, WPARAM wParam, LPARAM lParam);
    // Not open to override: every message goes by the object's route.
    INT_PTR OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) { return m_route(*this, msg, wParam, lParam); }
    static void Bind(HWND dialog, DialogObject* self) noexcept;

    Route m_route = &DialogObject::DialogRoute;
};

// A dialog over one record that it holds as a member: `Record()` is what it edits.
template <class Rec> class RecordDialog : public DialogObject {
public:
    explicit RecordDialog(Rec& record) : m_record(record) {}

protected:
    Rec& Record() const noexcept { return m_record; }

private:
    Rec& m_record;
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
// OnKillActive, OnReset and OnHelp (with WM_HELP and WM_CONTEXTMENU); everything else as for any
// dialog (OnInit, OnCommand, OnNotify for the other notifications, OnDrawItem, ...). A page has
// no OK or Cancel of its own (they are the sheet's): its OnButton answers nothing by default. A
// page that throws is reported and the sheet stays up: a failed Apply keeps the sheet open on
// the page, a failed activation still shows the page.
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
    // PSN_APPLY: store the page. PSNRET_NOERROR, PSNRET_INVALID or PSNRET_INVALID_NOCHANGEPAGE.
    virtual LONG_PTR OnApply() { return PSNRET_NOERROR; }
    // PSN_SETACTIVE: 0 shows the page, -1 or a template id turns elsewhere.
    virtual LONG_PTR OnSetActive() { return 0; }
    // PSN_KILLACTIVE: true keeps the operator on the page (its values are not valid).
    virtual bool OnKillActive() { return false; }
    // PSN_RESET (the sheet cancelled): true when the page answered it (with 0).
    virtual bool OnReset() { return false; }
    bool OnButton(int id) override;

    INT_PTR OnFailure(UINT msg, WPARAM wParam, LPARAM lParam) noexcept override;

private:
    static INT_PTR PageRoute(DialogObject& self, UINT msg, WPARAM wParam, LPARAM lParam);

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
