// The windows of the order manager that own their objects: the panes, the piece view and the
// splitter bar. Their classes are registered with sv::WindowObject::Proc (the piece view with an
// entry that makes its object); the object goes after the window's last message.
#pragma once
#include "common/WinProc.h"
#include <memory>
#include <new>

class OwnedWindow : public sv::WindowObject {
public:
    // CreateWindowExA with `object` as the creation parameter. Once the window is made it owns
    // the object; when none is made the object goes with the call. Null then.
    static HWND CreateOwned(std::unique_ptr<OwnedWindow> object, DWORD exStyle, const char* className,
                       const char* title, DWORD style, int x, int y, int width, int height, HWND parent,
                       HMENU menu, HINSTANCE instance)
    {
        HWND window = CreateWindowExA(exStyle, className, title, style, x, y, width, height, parent, menu,
                                      instance, object.get());
        if (window)
            object.release()->OwnedByWindow();
        return window;
    }

    // For a window that makes its object itself: owned from its first message on.
    void OwnedByWindow() noexcept { m_owned = true; }

    // The class procedure of a window made by its class name with no creation parameter: at
    // WM_NCCREATE a new T, owned by the window, goes to `base` as the creation parameter
    // (without memory for it the window runs unbound); every other message goes to `base` as it
    // came.
    template <class T>
    static LRESULT MakeAtCreate(WNDPROC base, HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        if (msg != WM_NCCREATE)
            return base(window, msg, wParam, lParam);
        T* made = new (std::nothrow) T();
        if (made)
            made->OwnedByWindow();
        CREATESTRUCTA cs = *reinterpret_cast<const CREATESTRUCTA*>(lParam);
        cs.lpCreateParams = static_cast<sv::WindowObject*>(made);
        return base(window, msg, wParam, reinterpret_cast<LPARAM>(&cs));
    }

protected:
    void OnFinalMessage() override
    {
        if (m_owned)
            delete this;
    }

private:
    bool m_owned = false;
};
