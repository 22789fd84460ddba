// The windows of the order manager that own their objects: the panes, the piece view and the
// splitter bar. Their classes are registered with sv::WindowObject::Proc (the piece view with an
// entry that makes its object); the object goes after the window's last message.
#pragma once
#include "common/WinProc.h"
#include <memory>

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

protected:
    void OnFinalMessage() override
    {
        if (m_owned)
            delete this;
    }

private:
    bool m_owned = false;
};
