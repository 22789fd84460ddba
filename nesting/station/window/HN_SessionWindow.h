// The station's windows whose logic is a named window procedure: the frame, its Tools and View
// windows, the calibration palette, the piece menu and the piece views. The class's procedure is a
// thin entry through the window base, which binds the window's object and holds the only catch;
// the body sees every message from WM_NCCREATE on:
//
//   LRESULT CALLBACK ToolsWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
//   {
//       return sv::WindowObject::Proc(w, m, wp, HN_SessionWindow::Creation(ToolsBody, w, m, lp).Param());
//   }
//
// Whoever makes the window keeps its own creation parameter (the frame's partner number, the
// session of the companions): the object is made at WM_NCCREATE and goes with the window. The
// session a window works for is kept on its object (HN_FrameSession reads it from there).
#pragma once
#include "common/WinProc.h"
#include <windows.h>

struct HN_NestSession;

class HN_SessionWindow : public sv::WindowObject {
public:
    explicit HN_SessionWindow(WNDPROC body) : m_body(body) {}
    HN_NestSession* session = nullptr;

    // The object of a station window, or null (another kind of window, or none bound).
    static HN_SessionWindow* Of(HWND window) noexcept;
    // Keeps session on the window's object; false when the window has none.
    static bool Keep(HWND window, HN_NestSession* session) noexcept;

    // What the entry hands sv::WindowObject::Proc: at WM_NCCREATE of a window without its object,
    // the creation data naming a new object over body; else lParam as it came. A temporary of the
    // call: an object the window did not take goes with it.
    class Creation {
    public:
        Creation(WNDPROC body, HWND window, UINT msg, LPARAM lParam);
        ~Creation();
        Creation(const Creation&) = delete;
        Creation& operator=(const Creation&) = delete;
        LPARAM Param() const noexcept { return m_param; }

    private:
        CREATESTRUCTA m_create{};
        HN_SessionWindow* m_made = nullptr;
        HWND m_window;
        LPARAM m_param;
    };

protected:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override { return m_body(m_hWnd, msg, wParam, lParam); }
    void OnFinalMessage() override { delete this; }

private:
    WNDPROC m_body;
};
