// Steps that act inside a run of the digitizing station, from a thread timer of the caller's
// thread, and the station's main windows they act on. Needs no part of the station's code: a
// test that loads the library by path drives it the same way.
#pragma once
#include "common/tests/support/SvTestSupport.h"
#include <windows.h>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace dgttest {

// The station's main windows of this thread, in creation order while none has been raised over
// another (EnumThreadWindows lists them top first).
inline std::vector<HWND> MainWindows()
{
    std::vector<HWND> found;
    EnumThreadWindows(GetCurrentThreadId(), [](HWND w, LPARAM p) -> BOOL {
        char cls[32] = {};
        GetClassNameA(w, cls, sizeof cls);
        if (strcmp(cls, "DigitArrea") == 0)
            reinterpret_cast<std::vector<HWND>*>(p)->push_back(w);
        return TRUE;
    }, reinterpret_cast<LPARAM>(&found));
    return std::vector<HWND>(found.rbegin(), found.rend());
}

inline void DestroyMainWindows()
{
    for (HWND w : MainWindows())
        DestroyWindow(w);
}

// The window's client area as the screen shows it (what was drawn into it, XOR marks included).
inline std::vector<uint32_t> ShownPixels(HWND w)
{
    const svtest::Bitmap screen = svtest::CaptureScreen();
    RECT r;
    GetClientRect(w, &r);
    POINT o{0, 0};
    ClientToScreen(w, &o);
    std::vector<uint32_t> out;
    for (int y = std::max(0L, o.y); y < std::min(long(screen.height), o.y + r.bottom); ++y)
        for (int x = std::max(0L, o.x); x < std::min(long(screen.width), o.x + r.right); ++x)
            out.push_back(screen.At(x, y));
    return out;
}

// Steps run one per tick of a thread timer inside the station's loop (the owner is disabled
// then; the splash's own wait runs the timer earlier); a step that returns false is tried
// again. After the deadline the main windows are destroyed so that a broken case ends.
struct Driver {
    static Driver*& Current()
    {
        static Driver* d;
        return d;
    }
    std::vector<std::function<bool()>> steps;
    size_t next = 0;
    DWORD deadline;
    bool timedOut = false;
    bool inStep = false;
    UINT_PTR timer = 0;
    HWND owner;
    explicit Driver(HWND ownerWindow, DWORD ms = 15000) : deadline(GetTickCount() + ms), owner(ownerWindow)
    {
        Current() = this;
        timer = SetTimer(nullptr, 0, 50, Tick);
    }
    ~Driver()
    {
        KillTimer(nullptr, timer);
        Current() = nullptr;
    }
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;
    bool Done() const { return next >= steps.size(); }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        Driver* d = Current();
        if (!d)
            return;
        if (GetTickCount() > d->deadline) {
            d->timedOut = true;
            DestroyMainWindows();
            return;
        }
        // A step that runs a modal loop (a message box) lets the timer tick inside it: the
        // step in hand is not run again meanwhile.
        if (IsWindowEnabled(d->owner) || d->inStep)
            return;
        d->inStep = true;
        if (d->next < d->steps.size() && d->steps[d->next]())
            ++d->next;
        d->inStep = false;
    }
};

}  // namespace dgttest
