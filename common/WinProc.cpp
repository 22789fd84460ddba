#include "WinProc.h"
#include <cstdio>
#include <new>
#include <stdexcept>

namespace sv {
namespace {

void DebuggerSink(const char* where, const char* what)
{
    char line[512];
    snprintf(line, sizeof line, "%s: exception caught: %s\n", where ? where : "?", what ? what : "?");
    OutputDebugStringA(line);
}

ProcFailureSink g_sink = DebuggerSink;

} // namespace

ProcFailureSink SetProcFailureSink(ProcFailureSink sink)
{
    ProcFailureSink old = g_sink;
    g_sink = sink ? sink : DebuggerSink;
    return old == DebuggerSink ? nullptr : old;
}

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

LRESULT WindowFailureResult(UINT msg) noexcept
{
    if (msg == WM_CREATE)
        return -1;
    return 0; // FALSE for WM_NCCREATE, "handled, nothing to say" for the rest
}

WindowObject::~WindowObject()
{
    if (m_hWnd && FromHandle(m_hWnd) == this)
        SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, 0);
}

WindowObject* WindowObject::FromHandle(HWND window) noexcept
{
    if (!window)
        return nullptr;
    return reinterpret_cast<WindowObject*>(GetWindowLongPtrA(window, GWLP_USERDATA));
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
    WindowObject* self = nullptr;
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
        self = static_cast<WindowObject*>(cs->lpCreateParams);
        if (self) {
            self->m_hWnd = window;
            SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        }
    } else {
        self = FromHandle(window);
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
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        self->m_hWnd = nullptr;
        try {
            self->OnFinalMessage();
        } catch (...) {
            ReportCurrentException("window procedure");
        }
    }
    return result;
}

DialogObject::~DialogObject()
{
    if (m_hDlg && FromHandle(m_hDlg) == this)
        SetWindowLongPtrA(m_hDlg, DWLP_USER, 0);
}

DialogObject* DialogObject::FromHandle(HWND dialog) noexcept
{
    if (!dialog)
        return nullptr;
    return reinterpret_cast<DialogObject*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

INT_PTR DialogObject::Modal(HINSTANCE module, const char* templateName, HWND owner)
{
    return DialogBoxParamA(module, templateName, owner, Proc, reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK DialogObject::Proc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    DialogObject* self = nullptr;
    if (msg == WM_INITDIALOG) {
        self = reinterpret_cast<DialogObject*>(lParam);
        if (self) {
            self->m_hDlg = dialog;
            SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(self));
        }
    } else {
        self = FromHandle(dialog);
    }
    if (!self)
        return FALSE;
    INT_PTR result;
    try {
        result = self->OnMessage(msg, wParam, lParam);
    } catch (...) {
        ReportCurrentException("dialog procedure");
        result = FALSE;
    }
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrA(dialog, DWLP_USER, 0);
        self->m_hDlg = nullptr;
        try {
            self->OnFinalMessage();
        } catch (...) {
            ReportCurrentException("dialog procedure");
        }
    }
    return result;
}

} // namespace sv
