// Whether a palette window is in front where the operator sees it, read from the screen itself:
// the screen shows the window's own pixels at its place and a click there reaches it; a watch
// that looks again and again for a while.
#pragma once
#include "nesting/tests/StationFixture.h"
#include "common/tests/support/SvTestSupport.h"

#include <windows.h>
#include <algorithm>
#include <cstring>
#include <set>
#include <vector>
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

// What keeps a question box (a dialog waiting for an answer) from the operator's eyes now: empty
// when the screen shows, over the box's client area, the dialog face colour wherever no control
// lies, something drawn on each of its controls (its text, its icon, its buttons: more than one
// colour, not black), and a click on its middle reaches it.
// A box the screen shows black or covered is told with the share of its face the screen shows.
inline std::string NotDrawn(HWND box)
{
    if (!box || !IsWindowVisible(box))
        return "no box";
    RECT c;
    GetClientRect(box, &c);
    POINT origin{0, 0};
    ClientToScreen(box, &origin);
    const COLORREF f = GetSysColor(COLOR_3DFACE);  // as the screen's pixels hold it: 0xRRGGBB
    const uint32_t face = (uint32_t(GetRValue(f)) << 16) | (uint32_t(GetGValue(f)) << 8) | GetBValue(f);
    const svtest::Bitmap screen = svtest::CaptureScreen();
    std::vector<RECT> controls;
    for (HWND k = GetWindow(box, GW_CHILD); k; k = GetWindow(k, GW_HWNDNEXT)) {
        RECT r;
        if (IsWindowVisible(k) && GetWindowRect(k, &r))
            controls.push_back(r);
    }
    auto onControl = [&](int sx, int sy) {
        for (const RECT& r : controls)
            if (sx >= r.left && sx < r.right && sy >= r.top && sy < r.bottom)
                return true;
        return false;
    };
    size_t same = 0, black = 0, all = 0;
    for (int y = 0; y < c.bottom; ++y)
        for (int x = 0; x < c.right; ++x) {
            const int sx = origin.x + x, sy = origin.y + y;
            if (sx < 0 || sy < 0 || sx >= screen.width || sy >= screen.height || onControl(sx, sy))
                continue;
            ++all;
            const uint32_t on = screen.At(sx, sy) & 0xFFFFFF;
            same += on == face;
            black += on == 0;
        }
    std::string out;
    if (all == 0 || same * 10 < all * 9)
        out += "the screen shows " + std::to_string(all ? same * 100 / all : 0) + "% of the box's face (" +
               std::to_string(all ? black * 100 / all : 0) + "% black)\n";
    for (HWND k = GetWindow(box, GW_CHILD); k; k = GetWindow(k, GW_HWNDNEXT)) {
        RECT r;
        if (!IsWindowVisible(k) || !GetWindowRect(k, &r))
            continue;
        std::set<uint32_t> colours;
        size_t dark = 0, n = 0;
        for (int y = std::max(0L, r.top); y < std::min(LONG(screen.height), r.bottom); ++y)
            for (int x = std::max(0L, r.left); x < std::min(LONG(screen.width), r.right); ++x) {
                const uint32_t on = screen.At(x, y) & 0xFFFFFF;
                colours.insert(on);
                dark += on == 0;
                ++n;
            }
        if (n && (colours.size() < 2 || dark * 2 > n))
            out += "its control \"" + svtest::WindowText(k) + "\" shows " +
                   (colours.size() < 2 ? std::string("one colour") : std::string("black")) + "\n";
    }
    POINT mid{c.right / 2, c.bottom / 2};
    ClientToScreen(box, &mid);
    HWND at = WindowFromPoint(mid);
    if (at != box && !IsChild(box, at)) {
        char cls[64] = "";
        GetClassNameA(at, cls, sizeof cls);
        out += std::string("a click on its middle reaches ") + cls + "\n";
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
