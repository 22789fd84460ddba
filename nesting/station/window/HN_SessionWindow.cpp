#include "nesting/station/window/HN_SessionWindow.h"
#include "nesting/station/model/HN_NestSession.h"

#include <new>

HN_SessionWindow* HN_SessionWindow::Of(HWND window) noexcept
{
    return dynamic_cast<HN_SessionWindow*>(sv::WindowObject::FromHandle(window));
}

bool HN_SessionWindow::Keep(HWND window, HN_NestSession* session) noexcept
{
    HN_SessionWindow* w = Of(window);
    if (w)
        w->session = session;
    return w != nullptr;
}

HN_SessionWindow::Creation::Creation(WNDPROC body, HWND window, UINT msg, LPARAM lParam)
    : m_window(window), m_param(lParam)
{
    if (msg != WM_NCCREATE || !lParam || FromHandle(window))
        return;
    // The caller's creation parameter stays where WM_CREATE finds it; the base sees a copy.
    // Without memory for the object the window runs unbound, on the default procedure.
    m_made = new (std::nothrow) HN_SessionWindow(body);
    m_create = *reinterpret_cast<const CREATESTRUCTA*>(lParam);
    m_create.lpCreateParams = m_made;
    m_param = reinterpret_cast<LPARAM>(&m_create);
}

HN_SessionWindow::Creation::~Creation()
{
    if (m_made && FromHandle(m_window) != m_made)
        delete m_made;  // never bound
}

namespace {
[[maybe_unused]] const bool g_lookupInstalled = (HN_SetFrameSessionLookup([](HWND window) -> HN_NestSession* {
                                                     const HN_SessionWindow* w = HN_SessionWindow::Of(window);
                                                     return w ? w->session : nullptr;
                                                 }),
                                                 true);
}  // namespace
