// Where a driver's messages to the user go: a hook for every driver of one kind in the process
// (text, caption), the message box without an owner by default. Tests and callers without a
// window put their own hook in.
#pragma once

#include <windows.h>

typedef void (*DriverReportFn)(void* context, const char* text, const char* caption);

class DriverReportHook {
public:
    // Puts hook in; gives the former one back (and its context through oldContext).
    DriverReportFn Set(DriverReportFn hook, void* context, void** oldContext)
    {
        DriverReportFn old = m_hook;
        if (oldContext)
            *oldContext = m_context;
        m_hook = hook;
        m_context = context;
        return old;
    }
    void Show(const char* text, const char* caption, UINT boxStyle) const
    {
        if (m_hook)
            m_hook(m_context, text, caption);
        else
            MessageBoxA(nullptr, text, caption, boxStyle);
    }

private:
    DriverReportFn m_hook = nullptr;
    void* m_context = nullptr;
};
