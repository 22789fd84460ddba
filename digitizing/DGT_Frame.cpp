/*
 * Fits a width by height world to a device rectangle without distortion, and cuts the menu strip
 * from a host rectangle.
 */
#include "DGT_Frame.h"

namespace dgt {

int FitWorld(int32_t width, int32_t height, const RECT& device, LRECT* world)
{
    const double dw = double(device.right) - device.left, dh = double(device.bottom) - device.top;
    if (!world || width <= 0 || height <= 0 || dw <= 0 || dh <= 0)
        return 0;
    const double ww = width, wh = height;
    const double rw = ww / wh, rd = dw / dh;
    LRECT w(0, height, width, 0);
    // A 100 x 50 world on a square device gets bottom -50, so it becomes 100 high; a narrower
    // world grows to the right.
    if (rw > rd)
        w.bottom = int32_t(double(w.bottom) - (ww / rd - wh));
    else
        w.right = int32_t(double(w.right) + (wh * rd - ww));
    *world = w;
    return 1;
}

RECT PieceMenuRect(const RECT& host, bool strip)
{
    RECT r = host;
    if (strip)
        r.bottom = r.top + PieceMenuStrip;
    return r;
}

}  // namespace dgt
