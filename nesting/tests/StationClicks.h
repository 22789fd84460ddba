// The operator's hands at the station in tests: keys and clicks as real input (SendInput), and
// the driver's steps taken one at a time.
#pragma once
#include "nesting/tests/StationFixture.h"
#include "common/tests/support/SvTestSupport.h"
#include <windows.h>
#include <cstdint>
#include <functional>

namespace stationtest {

// A key typed by the operator. Not handled here: the key may open a question whose own loop must
// run the next steps.
inline void KeyPress(WORD vk)
{
    INPUT in[2] = {};
    for (INPUT& i : in) {
        i.type = INPUT_KEYBOARD;
        i.ki.wVk = vk;
        i.ki.wScan = WORD(MapVirtualKeyA(vk, 0));
    }
    in[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, in, sizeof in[0]);
}

// A step of the driver that does not run while another one runs (inside its input or a
// question's modal loop).
inline void OneAtATime(stationtest::Driver& d, bool& inStep, std::function<bool()> f)
{
    d.steps.push_back([&inStep, f] {
        if (inStep)
            return false;
        inStep = true;
        const bool done = f();
        inStep = false;
        return done;
    });
}

// The order manager's stand-in out of the way of the station's windows (the size list and the
// Tools window lie where it was made).
inline void MoveOwnerAside(HWND parent)
{
    SetWindowPos(parent, nullptr, 400, GetSystemMetrics(SM_CYSCREEN) - 120, 200, 100, SWP_NOZORDER | SWP_NOACTIVATE);
}

inline POINT ScreenCentre(HWND w, const RECT& client)
{
    POINT p{(client.left + client.right) / 2, (client.top + client.bottom) / 2};
    ClientToScreen(w, &p);
    return p;
}

// A real click in the middle of a window.
inline void ClickMiddle(HWND w)
{
    RECT r;
    GetClientRect(w, &r);
    const POINT p = ScreenCentre(w, r);
    svtest::InputClick(p.x, p.y);
}

// A real click at a screen point, left to the station's own loop (a question it opens runs the
// next steps in its modal loop).
inline void ClickAt(POINT p)
{
    SetCursorPos(p.x, p.y);
    INPUT in[3] = {};
    for (INPUT& i : in)
        i.type = INPUT_MOUSE;
    in[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    in[0].mi.dx = LONG((int64_t(p.x) * 65536 + 32768) / GetSystemMetrics(SM_CXSCREEN));
    in[0].mi.dy = LONG((int64_t(p.y) * 65536 + 32768) / GetSystemMetrics(SM_CYSCREEN));
    in[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    in[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(3, in, sizeof in[0]);
}

inline void ClickControlAt(HWND control)
{
    RECT r;
    GetClientRect(control, &r);
    ClickAt(ScreenCentre(control, r));
}

}  // namespace stationtest
