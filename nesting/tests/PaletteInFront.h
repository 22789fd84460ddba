// Whether a palette window is in front where the operator sees it, read from the screen itself:
// the screen shows the window's own pixels at its place and a click there reaches it; a watch
// that looks again and again for a while.
#pragma once
#include "StationFixture.h"
#include "common/tests/support/SvTestSupport.h"

#include <windows.h>
#include <cstring>
#include <string>

namespace stationtest {

// What keeps the window from the operator's eyes now: empty when the screen shows it (its
// own pixels at its place) and a click on it reaches it.
inline std::string NotInFront(HWND window)
{
    if (!window || !IsWindowVisible(window))
        return "no window";
    RECT r;
    GetWindowRect(window, &r);
    // The window's pixels as the window has drawn them (its own context, covered or not).
    const svtest::Bitmap own = ShownPixels(window, true);
    const svtest::Bitmap screen = svtest::CaptureScreen();
    size_t same = 0, all = 0;
    for (int y = 0; y < own.height; ++y)
        for (int x = 0; x < own.width; ++x) {
            const int sx = r.left + x, sy = r.top + y;
            if (sx < 0 || sy < 0 || sx >= screen.width || sy >= screen.height)
                continue;
            ++all;
            same += (screen.At(sx, sy) & 0xFFFFFF) == own.pixels[size_t(y) * own.width + x];
        }
    std::string out;
    if (all == 0 || same * 10 < all * 9)
        out += "the screen shows " + std::to_string(all ? same * 100 / all : 0) + "% of the window\n";
    // A click on the middle of the client area and on the caption lands in the window.
    RECT c;
    GetClientRect(window, &c);
    POINT points[] = {{c.right / 2, c.bottom / 2}, {c.right / 4, -GetSystemMetrics(SM_CYCAPTION) / 2}};
    for (POINT p : points) {
        ClientToScreen(window, &p);
        HWND at = WindowFromPoint(p);
        if (at != window && !IsChild(window, at)) {
            char cls[64] = "";
            GetClassNameA(at, cls, sizeof cls);
            out += "a click at " + std::to_string(p.x) + "," + std::to_string(p.y) + " reaches " + cls + "\n";
        }
    }
    return out;
}

struct Watch {
    DWORD until = 0;
    int badInARow = 0;
    std::string problem;
    // One look; true once the ten seconds are over. Two bad looks in a row count (a repaint just
    // drawn may reach the screen a tick later).
    bool Look(HWND window, const char* after)
    {
        if (!until)
            until = GetTickCount() + 10000;
        const std::string now = NotInFront(window);
        badInARow = now.empty() ? 0 : badInARow + 1;
        if (badInARow >= 2 && problem.empty()) {
            problem = std::string("after ") + after + ": " + now;
            std::string name = std::string("palette_covered_after_") + after;
            for (char& ch : name)
                if (ch == ' ')
                    ch = '_';
            svtest::SaveScreenshot(name);
        }
        if (GetTickCount() < until)
            return false;
        until = 0;
        badInARow = 0;
        return true;
    }
};

}  // namespace stationtest
