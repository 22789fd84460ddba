// What the screen shows of a window's own picture, for the tests that read the station from the
// screen.
#pragma once
#include "common/tests/support/SvTestSupport.h"
#include <windows.h>
#include <cstdint>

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

}  // namespace dgttest
