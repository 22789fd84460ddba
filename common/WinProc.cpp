/*
 * Connects Win32 callbacks to C++ objects for windows, hooked controls, dialogs, property pages
 * and the sheets that show them. A static procedure finds the object bound to the handle, calls
 * its OnMessage inside a try block and turns an escaped exception into a report and a failure
 * result, so that it does not unwind into the system. The binding is made when the first message
 * carrying the object arrives, or in Attach for a control. It ends at WM_NCDESTROY, and
 * OnFinalMessage then comes last, so an object may delete itself there.
 */
#include "common/WinProc.h"
#include <commctrl.h>
#include <cstdio>
#include <new>
#include <stdexcept>

namespace sv {
namespace {

// The sink used until another is set, and the fallback when that one throws. Longer text is cut to
// fit the buffer.
void DebuggerSink(const char* where, const char* what)
{
    char line[512];
    snprintf(line, sizeof line, "%s: exception caught: %s\n", where ? where : "?", what ? what : "?");
    OutputDebugStringA(line);
}

ProcFailureSink g_sink = DebuggerSink;

} // namespace

// The built-in sink is reported as null, and null selects it again, so a caller can restore the
// earlier state by passing the returned value back.
ProcFailureSink SetProcFailureSink(ProcFailureSink sink)
{
    ProcFailureSink old = g_sink;
    g_sink = sink ? sink : DebuggerSink;
    return old == DebuggerSink ? nullptr : old;
}

// Call this only from inside a catch handler: the bare throw raises the exception being handled
// again to learn its type, and with none in flight it would end the process. The text from what()
// stays valid for the sink because the caller's handler still holds the exception.
void ReportCurrentException(const char* where) noexcept
{
    const char* what = "unknown exception";
    try {
        throw;
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
        what = "unknown exception";
    }
    try {
        g_sink(where, what);
    } catch (...) {
        // A sink that fails itself leaves the debugger as the last place to say it.
        DebuggerSink(where, what);
    }
}

// After -1 from WM_CREATE the system destroys the window and its creation fails, so a window whose
// setup threw does not stay up half built.
LRESULT WindowFailureResult(UINT msg) noexcept
{
    if (msg == WM_CREATE)
        return -1;
    return 0; // FALSE for WM_NCCREATE, "handled, nothing to say" for the rest
}

namespace {
// The window property that names a window's object. Every binding sets it: the user data of a
// window is anybody's (a window of another class, the host's own window handed to an entry), so
// only the property says that a window has an object of ours. The user data is the quick way for
// the procedure of a window it is known to hold the object.
constexpr const char* kWindowProperty = "sv.WindowObject";
// The same for dialogs.
constexpr const char* kDialogProperty = "sv.DialogObject";
} // namespace

// The window can outlive its object, so the binding is removed here and later messages get default
// handling. The comparison leaves the window alone if another object has been bound to it since.
WindowObject::~WindowObject()
{
    if (m_hWnd && FromHandle(m_hWnd) == this)
        Bind(m_binding, m_hWnd, nullptr);
}

WindowObject* WindowObject::FromHandle(HWND window) noexcept
{
    if (!window)
        return nullptr;
    return static_cast<WindowObject*>(GetPropA(window, kWindowProperty));
}

// A null self unbinds. With the Property binding the window's user data is left untouched, because
// it may belong to someone else.
void WindowObject::Bind(Binding binding, HWND window, WindowObject* self) noexcept
{
    if (binding == Binding::UserData)
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    if (self)
        SetPropA(window, kWindowProperty, self);
    else
        RemovePropA(window, kWindowProperty);
}

LRESULT WindowObject::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    return Default(msg, wParam, lParam);
}

LRESULT WindowObject::Default(UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(m_hWnd, msg, wParam, lParam);
}

LRESULT CALLBACK WindowObject::Proc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return Dispatch(Binding::UserData, window, msg, wParam, lParam);
}

LRESULT CALLBACK WindowObject::PropertyProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return Dispatch(Binding::Property, window, msg, wParam, lParam);
}

// The pointer given as the creation parameter arrives as void*, so the creator has to pass a
// WindowObject*. Messages that come before WM_NCCREATE, such as WM_GETMINMAXINFO, find no object
// and get the default handling.
LRESULT WindowObject::Dispatch(Binding binding, HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    WindowObject* self = nullptr;
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
        self = static_cast<WindowObject*>(cs->lpCreateParams);
        if (self) {
            // Set before OnMessage runs, because Default needs the handle already for WM_NCCREATE.
            self->m_hWnd = window;
            self->m_binding = binding;
            Bind(binding, window, self);
        }
    } else if (binding == Binding::UserData) {
        self = reinterpret_cast<WindowObject*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    } else {
        self = static_cast<WindowObject*>(GetPropA(window, kWindowProperty));
    }
    if (!self)
        return DefWindowProcA(window, msg, wParam, lParam);
    LRESULT result;
    try {
        result = self->OnMessage(msg, wParam, lParam);
    } catch (...) {
        ReportCurrentException("window procedure");
        result = WindowFailureResult(msg);
    }
    // The handle is cleared only after OnMessage has seen the message, since Default uses it.
    // Nothing may touch self after OnFinalMessage, which may have deleted it; the result is
    // therefore held in a local.
    if (msg == WM_NCDESTROY) {
        Bind(binding, window, nullptr);
        self->m_hWnd = nullptr;
        try {
            self->OnFinalMessage();
        } catch (...) {
            ReportCurrentException("window procedure");
        }
    }
    return result;
}

namespace {
// The property that names the object last hooked into a control; each object names the one before
// it (the import library has no GetWindowSubclass: it is exported by ordinal only). Each object's
// hook has its own id among the control's subclasses: its address.
constexpr const char* kSubclassProperty = "sv.SubclassObject";
} // namespace

SubclassObject::~SubclassObject()
{
    Detach();
}

// Puts this object at the head of the control's chain. If A and then B attach, the property names
// B and B's m_next names A. An object holds one control at a time, so a second Attach without
// Detach gives false.
bool SubclassObject::Attach(HWND control)
{
    if (!control || m_hWnd)
        return false;
    SubclassObject* before = FromHandle(control);
    if (!SetPropA(control, kSubclassProperty, this))
        return false;
    // On failure the property goes back to the object it named before, so the chain looks as if
    // Attach had not been called.
    if (!SetWindowSubclass(control, Proc, reinterpret_cast<UINT_PTR>(this), reinterpret_cast<DWORD_PTR>(this))) {
        if (before)
            SetPropA(control, kSubclassProperty, before);
        else
            RemovePropA(control, kSubclassProperty);
        return false;
    }
    m_next = before;
    m_hWnd = control;
    return true;
}

void SubclassObject::Detach() noexcept
{
    if (m_hWnd)
        Unhook();
}

// Removes the hook and closes the gap in the chain. If this object is the head, the property
// passes to the next one or goes away; otherwise the object before it is relinked, so C, B, A
// without B becomes C, A. m_hWnd is cleared last because the steps above need it.
void SubclassObject::Unhook() noexcept
{
    RemoveWindowSubclass(m_hWnd, Proc, reinterpret_cast<UINT_PTR>(this));
    SubclassObject* head = FromHandle(m_hWnd);
    if (head == this) {
        if (m_next)
            SetPropA(m_hWnd, kSubclassProperty, m_next);
        else
            RemovePropA(m_hWnd, kSubclassProperty);
    } else {
        for (SubclassObject* o = head; o; o = o->m_next)
            if (o->m_next == this) {
                o->m_next = m_next;
                break;
            }
    }
    m_next = nullptr;
    m_hWnd = nullptr;
}

SubclassObject* SubclassObject::FromHandle(HWND control) noexcept
{
    if (!control)
        return nullptr;
    return static_cast<SubclassObject*>(GetPropA(control, kSubclassProperty));
}

LRESULT SubclassObject::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    return Default(msg, wParam, lParam);
}

LRESULT SubclassObject::Default(UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefSubclassProc(m_hWnd, msg, wParam, lParam);
}

// The object comes with the hook's reference data, so the property is not searched for each
// message. A message for a control this object does not hold is passed on down the subclass chain.
LRESULT CALLBACK SubclassObject::Proc(HWND control, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                      DWORD_PTR reference)
{
    auto* self = reinterpret_cast<SubclassObject*>(reference);
    if (!self || self->m_hWnd != control)
        return DefSubclassProc(control, msg, wParam, lParam);
    LRESULT result;
    try {
        result = self->OnMessage(msg, wParam, lParam);
    } catch (...) {
        ReportCurrentException("subclass procedure");
        result = WindowFailureResult(msg);
    }
    // Unhooking has to wait until OnMessage is done, because Default needs m_hWnd, and has to come
    // before OnFinalMessage, after which the object may be gone.
    if (msg == WM_NCDESTROY) {
        self->Unhook();
        try {
            self->OnFinalMessage();
        } catch (...) {
            ReportCurrentException("subclass procedure");
        }
    }
    return result;
}

DialogObject::~DialogObject()
{
    if (m_hDlg && FromHandle(m_hDlg) == this)
        Bind(m_hDlg, nullptr);
}

DialogObject* DialogObject::FromHandle(HWND dialog) noexcept
{
    if (!dialog)
        return nullptr;
    return static_cast<DialogObject*>(GetPropA(dialog, kDialogProperty));
}

// Dispatch reads the user data, while FromHandle reads the property, which can also be asked of a
// dialog that has no object of this kind.
void DialogObject::Bind(HWND dialog, DialogObject* self) noexcept
{
    SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(self));
    if (self)
        SetPropA(dialog, kDialogProperty, self);
    else
        RemovePropA(dialog, kDialogProperty);
}

// Does not return until the dialog ends, and gives the value passed to EndDialog: 1 from the
// default OnOk, 0 from the default OnCancel. The system gives -1 when the dialog cannot be
// created.
INT_PTR DialogObject::Modal(HINSTANCE module, const char* templateName, HWND owner)
{
    return DialogBoxParamA(module, templateName, owner, Proc, reinterpret_cast<LPARAM>(this));
}

// Only WM_INITDIALOG carries the object in lParam. For other messages lParam means something else,
// so null is passed and Dispatch looks the object up.
INT_PTR CALLBACK DialogObject::Proc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return Dispatch(msg == WM_INITDIALOG ? reinterpret_cast<DialogObject*>(lParam) : nullptr, dialog, msg,
                    wParam, lParam);
}

namespace {

// The answer of a handled message whose value goes in DWLP_MSGRESULT.
INT_PTR Answer(HWND dialog, LONG_PTR value)
{
    SetWindowLongPtrA(dialog, DWLP_MSGRESULT, value);
    return TRUE;
}

}  // namespace

// The one dispatch of dialog messages to their handlers. A message that its handler leaves, or
// that has none, is left to the dialog manager.
INT_PTR DialogObject::DialogRoute(DialogObject& d, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG:
        return d.OnInit();
    case WM_COMMAND:
        return d.OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        return header ? d.OnNotify(header) : FALSE;
    }
    case WM_TIMER:
        if (d.OnTimer(UINT_PTR(wParam)))
            return TRUE;
        break;
    case WM_DRAWITEM:
        if (lParam && d.OnDrawItem(int(wParam), *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)))
            return TRUE;
        break;
    case WM_MEASUREITEM:
        if (lParam && d.OnMeasureItem(int(wParam), *reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)))
            return TRUE;
        break;
    // For the colour messages the dialog manager takes the brush straight from the return value,
    // not from DWLP_MSGRESULT. A null brush keeps the system's colours.
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        if (HBRUSH brush = d.OnCtlColor(msg, reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam)))
            return reinterpret_cast<INT_PTR>(brush);
        break;
    case WM_HSCROLL:
        // The position is a signed 16-bit value: 0xFFFF has to arrive as -1, not 65535.
        if (d.OnHScroll(LOWORD(wParam), short(HIWORD(wParam)), reinterpret_cast<HWND>(lParam)))
            return TRUE;
        break;
    case WM_VSCROLL:
        if (d.OnVScroll(LOWORD(wParam), short(HIWORD(wParam)), reinterpret_cast<HWND>(lParam)))
            return TRUE;
        break;
    case WM_SIZE:
        if (d.OnSize(UINT(wParam), LOWORD(lParam), HIWORD(lParam)))
            return TRUE;
        break;
    case WM_ENTERSIZEMOVE:
    case WM_EXITSIZEMOVE:
        if (d.OnSizeMove(msg == WM_ENTERSIZEMOVE))
            return TRUE;
        break;
    case WM_CLOSE:
        if (d.OnClose())
            return TRUE;
        break;
    // The handler has no say in the result, so the dialog manager always gets this message too.
    case WM_DESTROY:
        d.OnDestroy();
        break;
    case WM_SETCURSOR:
        // The hit-test code is signed, since HTERROR and HTTRANSPARENT are negative.
        if (d.OnSetCursor(reinterpret_cast<HWND>(wParam), short(LOWORD(lParam)), HIWORD(lParam)))
            return Answer(d.m_hDlg, TRUE);
        break;
    case WM_PAINT:
        if (d.OnPaint())
            return TRUE;
        break;
    case WM_ERASEBKGND:
        if (d.OnEraseBackground(reinterpret_cast<HDC>(wParam)))
            return Answer(d.m_hDlg, TRUE);
        break;
    case WM_HELP:
    case WM_CONTEXTMENU:
        if (d.OnHelp(msg, wParam, lParam))
            return TRUE;
        break;
    case WM_SYSCOMMAND:
        // The system uses the low four bits of the command itself. A move by the title bar comes
        // as 0xF012 and is matched as SC_MOVE, 0xF010, only after the mask.
        if (d.OnSysCommand(UINT(wParam & 0xFFF0), lParam))
            return TRUE;
        break;
    case WM_ACTIVATE:
        if (d.OnActivate(LOWORD(wParam), reinterpret_cast<HWND>(lParam)))
            return TRUE;
        break;
    default:
        if (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) {
            // Coordinates are signed, because a captured mouse can be left of or above the window.
            // They are client coordinates for moves and buttons but screen coordinates for the
            // wheel messages.
            const POINT at{short(LOWORD(lParam)), short(HIWORD(lParam))};
            if (d.OnMouse(msg, wParam, at))
                return TRUE;
        } else if (msg >= WM_USER && msg <= 0xBFFF) {
            // Covers the WM_USER and WM_APP ranges. Messages from RegisterWindowMessage start at
            // 0xC000 and are not passed to a handler here.
            return d.OnUserMessage(msg, wParam, lParam);
        }
        break;
    }
    return FALSE;
}

// BN_CLICKED is 0, so menu commands and the IDOK and IDCANCEL that Enter and Esc produce also
// reach OnButton.
INT_PTR DialogObject::OnCommand(int id, int code, HWND)
{
    if (code == BN_CLICKED)
        return OnButton(id) ? TRUE : FALSE;
    return FALSE;
}

bool DialogObject::OnButton(int id)
{
    if (id == IDOK) {
        OnOk();
        return true;
    }
    if (id == IDCANCEL) {
        OnCancel();
        return true;
    }
    return false;
}

// EndDialog serves modal dialogs, so a modeless one has to override this and OnCancel.
void DialogObject::OnOk()
{
    EndDialog(m_hDlg, 1);
}

void DialogObject::OnCancel()
{
    EndDialog(m_hDlg, 0);
}

INT_PTR DialogObject::OnNotify(NMHDR*)
{
    return FALSE;
}

bool DialogObject::OnTimer(UINT_PTR)
{
    return false;
}

bool DialogObject::OnDrawItem(int, const DRAWITEMSTRUCT&)
{
    return false;
}

bool DialogObject::OnMeasureItem(int, MEASUREITEMSTRUCT&)
{
    return false;
}

HBRUSH DialogObject::OnCtlColor(UINT, HDC, HWND)
{
    return nullptr;
}

bool DialogObject::OnHScroll(int, int, HWND)
{
    return false;
}

bool DialogObject::OnVScroll(int, int, HWND)
{
    return false;
}

bool DialogObject::OnSize(UINT, int, int)
{
    return false;
}

bool DialogObject::OnSizeMove(bool)
{
    return false;
}

// With false the dialog manager turns the close into an IDCANCEL command, which comes back through
// OnCommand and OnButton to OnCancel.
bool DialogObject::OnClose()
{
    return false;
}

bool DialogObject::OnSetCursor(HWND, int, UINT)
{
    return false;
}

bool DialogObject::OnPaint()
{
    return false;
}

bool DialogObject::OnEraseBackground(HDC)
{
    return false;
}

bool DialogObject::OnMouse(UINT, WPARAM, POINT)
{
    return false;
}

bool DialogObject::OnHelp(UINT, WPARAM, LPARAM)
{
    return false;
}

bool DialogObject::OnSysCommand(UINT, LPARAM)
{
    return false;
}

bool DialogObject::OnActivate(int, HWND)
{
    return false;
}

INT_PTR DialogObject::OnUserMessage(UINT, WPARAM, LPARAM)
{
    return FALSE;
}

// Must not throw: Dispatch calls it from inside its catch block, where nothing further would stop
// an exception.
INT_PTR DialogObject::OnFailure(UINT, WPARAM, LPARAM) noexcept
{
    return FALSE;
}

// Until WM_INITDIALOG has bound the object the user data is null, so earlier messages such as
// WM_SETFONT are answered FALSE and left to the dialog manager.
INT_PTR DialogObject::Dispatch(DialogObject* self, HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_INITDIALOG) {
        if (self) {
            self->m_hDlg = dialog;
            Bind(dialog, self);
        }
    } else {
        // A dialog of this procedure: its user data is ours from WM_INITDIALOG on.
        self = reinterpret_cast<DialogObject*>(GetWindowLongPtrA(dialog, DWLP_USER));
    }
    if (!self)
        return FALSE;
    INT_PTR result;
    try {
        result = self->OnMessage(msg, wParam, lParam);
    } catch (...) {
        ReportCurrentException("dialog procedure");
        result = self->OnFailure(msg, wParam, lParam);
    }
    if (msg == WM_NCDESTROY) {
        Bind(dialog, nullptr);
        self->m_hDlg = nullptr;
        try {
            self->OnFinalMessage();
        } catch (...) {
            ReportCurrentException("dialog procedure");
        }
    }
    return result;
}

PropertyPage::PropertyPage(HINSTANCE module, const char* templateName, const char* title, const char* icon)
    : m_module(module), m_template(templateName), m_title(title ? title : ""), m_hasTitle(title != nullptr),
      m_icon(icon)
{
    // Page messages go through PageRoute first, which hands on to DialogRoute whatever it does not
    // settle.
    m_route = &PropertyPage::PageRoute;
}

// For a page, lParam of WM_INITDIALOG points to the sheet's PROPSHEETPAGEA, and the object is in
// that structure's own lParam, where Describe put it.
INT_PTR CALLBACK PropertyPage::Proc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam)
{
    PropertyPage* self = nullptr;
    if (msg == WM_INITDIALOG && lParam)
        self = reinterpret_cast<PropertyPage*>(reinterpret_cast<const PROPSHEETPAGEA*>(lParam)->lParam);
    return Dispatch(self, page, msg, wParam, lParam);
}

// The result points into this object (title text, lParam), so the page has to stay alive and in
// place until the sheet is closed. Without a title the sheet uses the caption of the template.
PROPSHEETPAGEA PropertyPage::Describe() const
{
    PROPSHEETPAGEA p{};
    p.dwSize = sizeof p;
    p.dwFlags = (m_hasTitle ? PSP_USETITLE : 0) | (m_icon ? PSP_USEICONID : 0);
    p.hInstance = m_module;
    p.pszTemplate = m_template;
    p.pszIcon = m_icon;
    p.pszTitle = m_hasTitle ? m_title.c_str() : nullptr;
    p.pfnDlgProc = Proc;
    p.lParam = reinterpret_cast<LPARAM>(this);
    return p;
}

// Help comes as F1, as a right click or from the sheet's Help button. The sender is compared
// because a child control may send a notification with the same number.
static bool IsHelpRequest(HWND page, UINT msg, LPARAM lParam)
{
    if (msg == WM_HELP || msg == WM_CONTEXTMENU)
        return true;
    if (msg != WM_NOTIFY || !lParam)
        return false;
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    return header->code == UINT(PSN_HELP) && header->hwndFrom == GetParent(page);
}

INT_PTR PropertyPage::PageRoute(DialogObject& self, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto& page = static_cast<PropertyPage&>(self);
    if (IsHelpRequest(page.m_hDlg, msg, lParam)) {
        if (page.OnHelp(msg, wParam, lParam))
            return TRUE;
        // Help that OnHelp declined stops here, or DialogRoute would call OnHelp a second time for
        // it. PSN_HELP goes on, and so reaches OnNotify.
        if (msg != WM_NOTIFY)
            return FALSE;
    }
    if (msg == WM_NOTIFY && lParam) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        // Only the sheet's own notifications are answered here; those of the page's controls fall
        // through to OnNotify. The PSN codes are negative and NMHDR::code is unsigned, hence the
        // casts.
        if (header->hwndFrom == GetParent(page.m_hDlg)) {
            if (header->code == UINT(PSN_APPLY))
                return page.Result(page.OnApply());
            if (header->code == UINT(PSN_SETACTIVE))
                return page.Result(page.OnSetActive());
            // TRUE refuses to leave the page, so true from OnKillActive means "stay here".
            if (header->code == UINT(PSN_KILLACTIVE))
                return page.Result(page.OnKillActive() ? TRUE : FALSE);
            if (header->code == UINT(PSN_RESET) && page.OnReset())
                return page.Result(0);
        }
    }
    return DialogRoute(self, msg, wParam, lParam);
}

// OK and Cancel belong to the sheet, so a page must not take over the base class's handling, which
// would call EndDialog on the page.
bool PropertyPage::OnButton(int)
{
    return false;
}

// Picks the cautious answer for each message whose handler threw. TRUE for WM_INITDIALOG lets the
// system set the keyboard focus as usual.
INT_PTR PropertyPage::OnFailure(UINT msg, WPARAM, LPARAM lParam) noexcept
{
    if (msg == WM_INITDIALOG)
        return TRUE;
    if (msg != WM_NOTIFY || !lParam)
        return FALSE;
    switch (reinterpret_cast<const NMHDR*>(lParam)->code) {
    case PSN_APPLY:
        // Nothing was stored as asked: the sheet stays on this page.
        return Result(PSNRET_INVALID_NOCHANGEPAGE);
    // Zero accepts the activation, so the page is still shown.
    case PSN_SETACTIVE:
        return Result(0);
    // TRUE keeps the operator on the page: a check that failed to finish counts as not passed.
    case PSN_KILLACTIVE:
        return Result(TRUE);
    default:
        return FALSE;
    }
}

void PropertyPage::Changed() const
{
    PropSheet_Changed(GetParent(m_hDlg), m_hDlg);
}

void PropertyPage::Check(int id, bool on) const
{
    CheckDlgButton(m_hDlg, id, on ? BST_CHECKED : BST_UNCHECKED);
}

bool PropertyPage::Checked(int id) const
{
    // The third state of a three-state box counts as not checked.
    return IsDlgButtonChecked(m_hDlg, id) == BST_CHECKED;
}

void PropertyPage::Enable(int id, bool on) const
{
    EnableWindow(GetDlgItem(m_hDlg, id), on ? TRUE : FALSE);
}

// The buffer has one byte more for the terminator: "abc" gives n = 3 and a buffer of 4. The text
// is then cut to the count really copied, because the reported length may be larger than the text.
// A missing control gives an empty string.
std::string PropertyPage::Text(int id) const
{
    HWND item = GetDlgItem(m_hDlg, id);
    const int n = item ? GetWindowTextLengthA(item) : 0;
    std::string text(size_t(n) + 1, '\0');
    if (n > 0)
        text.resize(size_t(GetWindowTextA(item, &text[0], n + 1)));
    else
        text.clear();
    return text;
}

void PropertyPage::SetText(int id, const char* text) const
{
    SetDlgItemTextA(m_hDlg, id, text ? text : "");
}

// The fallback covers an empty field, text that is not a number and a value out of range.
int PropertyPage::Int(int id, int fallback) const
{
    BOOL ok = FALSE;
    const int value = int(GetDlgItemInt(m_hDlg, id, &ok, TRUE));
    return ok ? value : fallback;
}

void PropertyPage::SetInt(int id, int value) const
{
    // The cast keeps the bits and TRUE has them read as signed, so -5 is shown as -5.
    SetDlgItemInt(m_hDlg, id, UINT(value), TRUE);
}

INT_PTR PropertyPage::Result(LONG_PTR value) const
{
    SetWindowLongPtrA(m_hDlg, DWLP_MSGRESULT, value);
    return TRUE;
}

namespace {

// The sheet's Apply greys out after it applied, and a button that greys out while it holds the
// keyboard leaves the sheet with no keyboard at all: Esc and Enter would do nothing until the
// operator clicked something else. The keyboard goes on to OK, as the system's own boxes hand it
// on.
const char kApplyProc[] = "sv.sheet.applyproc";
// The button posts this to itself, so that the focus moves only after the message that disabled it
// has been fully handled.
const UINT kApplyHandOn = WM_APP + 0x5A1;
const int kApplyButton = 0x3021;

// Stands in front of the button's own procedure, which is kept in a window property and still gets
// the messages other than kApplyHandOn.
LRESULT CALLBACK ApplyButtonProc(HWND button, UINT msg, WPARAM wParam, LPARAM lParam)
{
    const WNDPROC old = reinterpret_cast<WNDPROC>(GetPropA(button, kApplyProc));
    switch (msg) {
    case WM_KILLFOCUS:
        // Lost because it was disabled (the focus goes nowhere then).
        if (wParam == 0 && !IsWindowEnabled(button))
            PostMessageA(button, kApplyHandOn, 0, 0);
        break;
    // Here the button is being disabled while it still has the focus; WM_KILLFOCUS covers the case
    // where the focus has already gone.
    case WM_ENABLE:
        if (!wParam && GetFocus() == button)
            PostMessageA(button, kApplyHandOn, 0, 0);
        break;
    case kApplyHandOn: {
        HWND sheet = GetParent(button);
        HWND ok = GetDlgItem(sheet, IDOK);
        const HWND focus = GetFocus();
        // By now the operator may have moved on, so the focus is taken only if the sheet is still
        // active and no other control holds the keyboard.
        if (ok && IsWindowEnabled(ok) && IsWindowVisible(ok) && GetActiveWindow() == sheet &&
            (focus == nullptr || focus == button || focus == sheet)) {
            // Makes OK the default button as well, so that Enter presses it.
            SendMessageA(sheet, DM_SETDEFID, IDOK, 0);
            SetFocus(ok);
        }
        return 0;
    }
    case WM_NCDESTROY:
        // The procedure and the property are taken back together. old was read at the top, so this
        // last message still reaches the button's own procedure.
        SetWindowLongPtrA(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
        RemovePropA(button, kApplyProc);
        break;
    default:
        break;
    }
    return old ? CallWindowProcA(old, button, msg, wParam, lParam) : DefWindowProcA(button, msg, wParam, lParam);
}

// The caller's own callback of the sheet being shown on this thread (sheets are modal: one at a
// time per thread, kept and restored around a sheet opened from another).
thread_local PFNPROPSHEETCALLBACK t_sheetCallback = nullptr;

int CALLBACK SheetCallback(HWND sheet, UINT msg, LPARAM lParam)
{
    if (msg == PSCB_INITIALIZED) {
        HWND apply = GetDlgItem(sheet, kApplyButton);
        // Hooking twice would store ApplyButtonProc as its own predecessor and make it call itself
        // without end. The property is set before the procedure is swapped, so the first message
        // already finds the old one.
        if (apply && !GetPropA(apply, kApplyProc)) {
            const LONG_PTR old = GetWindowLongPtrA(apply, GWLP_WNDPROC);
            SetPropA(apply, kApplyProc, reinterpret_cast<HANDLE>(old));
            SetWindowLongPtrA(apply, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ApplyButtonProc));
        }
    }
    return t_sheetCallback ? t_sheetCallback(sheet, msg, lParam) : 0;
}

}  // namespace

// Shows the pages as a modal or modeless sheet, as flags ask, and gives PropertySheetA's result.
// An entry with an object is described by it, and one with neither object nor description is left
// out, so startPage counts only the pages kept. With none left the result is -1, the same as a
// failure of the system call.
INT_PTR ShowPropertySheet(HWND owner, const char* caption, const std::vector<SheetPage>& pages, UINT startPage,
                          DWORD flags, const SheetExtras& extras)
{
    std::vector<PROPSHEETPAGEA> described;
    described.reserve(pages.size());
    for (const SheetPage& p : pages) {
        if (p.object)
            described.push_back(p.object->Describe());
        else if (p.description)
            described.push_back(*p.description);
    }
    if (described.empty())
        return -1;
    PROPSHEETHEADERA h{};
    h.dwSize = sizeof h;
    h.dwFlags = PSH_PROPSHEETPAGE | flags | (extras.icon ? PSH_USEICONID : 0) |
                (extras.iconHandle ? PSH_USEHICON : 0) | PSH_USECALLBACK;
    h.hwndParent = owner;
    h.hInstance = extras.module;
    // hIcon and pszIcon share one place in the header, so only one may be written; the handle goes
    // first.
    if (extras.iconHandle)
        h.hIcon = extras.iconHandle;
    else
        h.pszIcon = extras.icon;
    h.pszCaption = caption;
    h.nPages = UINT(described.size());
    // A start page out of range falls back to the first: with 3 pages, 5 becomes 0.
    h.nStartPage = startPage < h.nPages ? startPage : 0;
    h.ppsp = described.data();
    h.pfnCallback = SheetCallback;
    const PFNPROPSHEETCALLBACK outer = t_sheetCallback;
    t_sheetCallback = extras.callback;
    const INT_PTR result = PropertySheetA(&h);
    t_sheetCallback = outer;
    return result;
}

} // namespace sv
