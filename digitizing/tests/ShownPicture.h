// What the screen shows of a window's own picture, for the tests that read the station from the
// screen.
#pragma once
#include "common/tests/support/SvTestSupport.h"
#include <windows.h>
#include <commctrl.h>
#include <cstdint>
#include <vector>

namespace dgttest {

// The share of a window's own client picture (printed by the window itself onto white; the white
// it leaves is not its own) that the screen shows where the window lies: a window under another
// one shows the other's pixels there. 0 for a picture of fewer than 100 pixels of its own.
inline double ShownShare(HWND window)
{
    const svtest::Bitmap own = svtest::CaptureWindow(window, true);
    const svtest::Bitmap screen = svtest::CaptureScreen();
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    int same = 0, n = 0;
    for (int y = 0; y < own.height; ++y)
        for (int x = 0; x < own.width; ++x) {
            const int sx = origin.x + x, sy = origin.y + y;
            if (sx < 0 || sy < 0 || sx >= screen.width || sy >= screen.height)
                continue;
            const uint32_t c = own.At(x, y) & 0xFFFFFF;
            if (c == 0xFFFFFF)
                continue;
            ++n;
            same += c == (screen.At(sx, sy) & 0xFFFFFF);
        }
    return n > 100 ? double(same) / n : 0.0;
}

inline RECT ScreenRect(HWND w)
{
    RECT r{};
    GetWindowRect(w, &r);
    return r;
}

// The screen point at the middle of a toolbar's button.
inline POINT CommandPoint(HWND bar, UINT command)
{
    const LRESULT i = bar ? SendMessageA(bar, TB_COMMANDTOINDEX, command, 0) : -1;
    RECT b{};
    if (i >= 0)
        SendMessageA(bar, TB_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&b));
    POINT p{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
    ClientToScreen(bar, &p);
    return p;
}

// The screen's pixels of a square around a point (half pixels each side).
inline std::vector<uint32_t> Square(POINT p, int half)
{
    const svtest::Bitmap screen = svtest::CaptureScreen();
    std::vector<uint32_t> out;
    for (int y = p.y - half; y <= p.y + half; ++y)
        for (int x = p.x - half; x <= p.x + half; ++x)
            out.push_back(x >= 0 && y >= 0 && x < screen.width && y < screen.height ? screen.At(x, y) & 0xFFFFFF : 0);
    return out;
}

// An "x" mark drawn at the middle of a square (half pixels each side) between two pictures of it:
// pixels changed toward each of its four corners (a line through the point changes two at most).
inline bool MarkAt(const std::vector<uint32_t>& before, const std::vector<uint32_t>& after, int half)
{
    const int side = 2 * half + 1;
    int corners = 0;
    for (int dy : {-3, 3})
        for (int dx : {-3, 3}) {
            bool changed = false;
            for (int y = dy - 1; y <= dy + 1; ++y)
                for (int x = dx - 1; x <= dx + 1; ++x) {
                    const size_t i = size_t(y + half) * side + size_t(x + half);
                    changed = changed || (i < before.size() && i < after.size() && before[i] != after[i]);
                }
            corners += changed;
        }
    return corners == 4;
}

}  // namespace dgttest
