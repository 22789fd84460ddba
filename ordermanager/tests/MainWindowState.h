// The end of a test that made the main window in this process: the window destroyed without
// save prompts, its quit message taken, and the application state it used released.
#pragma once
#include "ordermanager/OM_App.h"
#include "ordermanager/order/OrderIO.h"
#include <windows.h>

namespace omtest {

inline void ReleaseMainWindow(HWND window)
{
    OM_App& app = App();
    if (IsWindow(window)) {
        for (auto& o : app.orders)
            if (o)
                o->flags = 0;
        DestroyWindow(window);
    }
    MSG msg;
    while (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    app.mainWindow = nullptr;
    app.menu = nullptr;
    Frame() = MainFrame();
    ReleaseOrders();
    SetCurrentOrder(nullptr);
    app.system.reset();
    app.dirs.reset();
    app.placement.reset();
    app.current.reset();
    app.history.reset();
}

}  // namespace omtest
