/*
 * Computes two rectangles from sizes and scales alone: the part of the table a frame shows, in
 * nest units with top above bottom, and the screen place of the piece menu.
 */
#include "nesting/station/model/HN_FrameMap.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/model/HN_Options.h"

#include <algorithm>

LRECT HN_FrameWorld(int32_t W, int32_t H, float sx, float sy, const RECT& device, bool onCentre)
{
    const double dw = double(device.right - device.left);
    const double dh = double(device.bottom - device.top);
    if (sx == 0.0f)
        sx = 1.0f;
    if (sy == 0.0f)
        sy = 1.0f;
    LRECT w;
    if (!onCentre) {
        w.Set(0, int32_t(H / sy), int32_t(W / sx), 0);
        // One side is stretched until the shape matches the device, with the left and top edges
        // fixed. A 1000 by 1000 table at scale 1 in an 800 by 400 window has aspect 2, so right
        // becomes 2000.
        if (dw > 0 && dh > 0) {
            const double a = dw / dh;
            const double ww = double(w.right) - w.left;
            const double wh = double(w.top) - w.bottom;
            if (wh > 0 && ww / wh <= a)
                w.right += int32_t(wh * a - ww);
            else if (a > 0)
                w.bottom -= int32_t(ww / a - wh);
        }
        return w;
    }
    const int32_t dx = int32_t(W - W / sx);
    const int32_t dy = int32_t(H - H / sy);
    w.Set(dx / 2, H - dy / 2, W - dx / 2, dy / 2);
    if (dw > 0 && dh > 0) {
        const double ww = double(w.right) - w.left;
        const double wh = double(w.top) - w.bottom;
        // The larger of the two units-per-pixel ratios lets both width and height fit; the surplus
        // is split evenly around the centre.
        const double k = std::max(ww / dw, wh / dh);
        const int32_t nw = int32_t(dw * k);
        const int32_t nh = int32_t(dh * k);
        w.left -= int32_t((nw - ww) / 2);
        w.right = w.left + nw;
        w.top += int32_t((nh - wh) / 2);
        w.bottom = w.top - nh;
    }
    return w;
}

RECT HN_MenuWindowRect(const HN_NestSession& s, const RECT& own, const RECT* partner, int screenW, int screenH)
{
    // Split mode returns at once, so the 50-pixel height below never applies to it.
    if (s.screenSplit) {
        if (!s.projector && s.screenFlagA)
            return {0, 0, screenW / 2, screenH};
        return {0, 0, screenW / 3, screenH};
    }
    RECT r = partner && s.partnerKey ? *partner : own;
    const int viewMenuInNest = s.options ? s.options->ViewMenuInNest : 0;
    if (viewMenuInNest || s.screenFlagA)
        r.bottom = r.top + 50;
    return r;
}
