// The pictures of a toolbar's bitmap strip and where a button shows one whole: for screenshot
// tests that each button's picture is drawn in full (not clipped by the button or the bar) and
// that a disabled button shows its picture greyed.
#pragma once
#include "common/tests/support/SvTestSupport.h"
#include <windows.h>
#include <commctrl.h>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace svtest {

// One picture of a strip, pixels 0x00RRGGBB; `free` marks pixels a toolbar may draw in another
// colour (the strip's background and the colours the system maps to its own: black, the greys,
// white), which a search does not compare.
struct StripPicture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    std::vector<bool> free;
    size_t Fixed() const
    {
        size_t n = 0;
        for (bool f : free)
            n += f ? 0 : 1;
        return n;
    }
};

// The count pictures of width x height of the bitmap resource id of module.
inline std::vector<StripPicture> StripPictures(HINSTANCE module, int id, int width, int height, int count)
{
    std::vector<StripPicture> out;
    HBITMAP strip = HBITMAP(LoadImageA(module, MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (!strip)
        return out;
    Bitmap all;
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width * count;
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    all.pixels.resize(size_t(width) * count * height);
    HDC dc = GetDC(nullptr);
    const int rows = GetDIBits(dc, strip, 0, UINT(height), all.pixels.data(), &bi, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    DeleteObject(strip);
    if (rows != height)
        return out;
    all.width = width * count;
    all.height = height;
    for (int i = 0; i < count; ++i) {
        StripPicture p;
        p.width = width;
        p.height = height;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint32_t c = all.At(i * width + x, y) & 0xFFFFFFu;
                p.pixels.push_back(c);
                p.free.push_back(c == 0x000000u || c == 0x808080u || c == 0xC0C0C0u || c == 0xFFFFFFu);
            }
        out.push_back(p);
    }
    return out;
}

// True when the picture, its pixels passed through `colour` (none: as they are), lies whole
// inside r of the shot at some place; `at` gets that place.
inline bool FindPicture(const Bitmap& shot, const RECT& r, const StripPicture& p,
                        const std::function<uint32_t(uint32_t)>& colour = nullptr, POINT* at = nullptr)
{
    if (p.Fixed() == 0)
        return false;
    const int right = std::min<int>(r.right, shot.width), bottom = std::min<int>(r.bottom, shot.height);
    for (int y0 = std::max<int>(r.top, 0); y0 + p.height <= bottom; ++y0)
        for (int x0 = std::max<int>(r.left, 0); x0 + p.width <= right; ++x0) {
            bool all = true;
            for (int y = 0; y < p.height && all; ++y)
                for (int x = 0; x < p.width && all; ++x) {
                    const size_t i = size_t(y) * p.width + x;
                    if (p.free[i])
                        continue;
                    const uint32_t want = colour ? colour(p.pixels[i]) : p.pixels[i];
                    all = (shot.At(x0 + x, y0 + y) & 0xFFFFFFu) == want;
                }
            if (all) {
                if (at)
                    *at = POINT{x0, y0};
                return true;
            }
        }
    return false;
}

// For each button of the bar with a command, "" when check(shot, button rect, image index)
// holds, else a line naming the command.
inline std::string ButtonsWithout(HWND bar, const Bitmap& shot,
                                  const std::function<bool(const Bitmap&, const RECT&, int)>& check)
{
    std::string out;
    const int count = int(SendMessageA(bar, TB_BUTTONCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        TBBUTTON b{};
        SendMessageA(bar, TB_GETBUTTON, WPARAM(i), reinterpret_cast<LPARAM>(&b));
        if ((b.fsStyle & BTNS_SEP) || !b.idCommand || (b.fsState & TBSTATE_HIDDEN))
            continue;
        RECT r{};
        SendMessageA(bar, TB_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&r));
        if (!check(shot, r, int(b.iBitmap)))
            out += "button " + std::to_string(b.idCommand) + " (picture " + std::to_string(b.iBitmap) + ") at " +
                   std::to_string(r.left) + "," + std::to_string(r.top) + ".." + std::to_string(r.right) + "," +
                   std::to_string(r.bottom) + "; ";
    }
    return out;
}

}  // namespace svtest
