/*
 * Fits a rectangle of world coordinates to a window's pixels and converts points, rectangles and
 * drawing contexts between the two. SetDeviceRect is the centre: SetWorldRect and Attach go
 * through it, and it resizes world to the device size times scale, which the conversions then rely
 * on. A scale of 0 asks for a new fit; another value is kept, so a larger window shows more of the
 * world and not a larger picture. PrepareDC and RestoreDC work as a pair, because savedDC
 * remembers one saved state.
 */
#include "pieceeditor/view/KUK.h"
#include <algorithm>
#include <cmath>
#include <limits>

int32_t KUKSaturate(double v)
{
    // NaN fails both comparisons below and would reach the cast, where converting it to an integer
    // is undefined.
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    // The limits have been dealt with, so the value fits; 2.9 becomes 2 and -2.9 becomes -2.
    return static_cast<int32_t>(v);
}

KUK::KUK()
    : window(nullptr), world(), scale(0.0), device(), markType(0), markWidth(5), savedDC(0), hollowMarks(false)
{
}

int64_t KUK::WorldDX() const
{
    // Two int32 edges can lie further apart than an int32 holds, hence the subtraction in 64 bits.
    int64_t d = static_cast<int64_t>(world.right) - world.left;
    return d == 0 ? 1 : d;
}

int64_t KUK::WorldDY() const
{
    int64_t d = static_cast<int64_t>(world.top) - world.bottom;
    return d == 0 ? 1 : d;
}

void KUK::SetDeviceRect(int left, int top, int right, int bottom, int centre)
{
    SetRect(&device, left, top, right, bottom);
    // A minimised window has an empty client area; leaving here keeps world and scale for when it
    // is restored.
    if (right == 0 || bottom == 0)
        return;
    double width = static_cast<double>(right) - left;
    double height = static_cast<double>(bottom) - top;
    if (width <= 0.0 || height <= 0.0)
        return;
    int64_t dX = WorldDX(), dY = WorldDY();
    // The larger ratio makes both axes fit. A world of 4000 by 1500 on 800 by 600 pixels gives
    // max(5, 2.5) = 5, so world grows to 4000 by 3000.
    if (scale == 0.0)
        scale = std::max(static_cast<double>(dX) / width, static_cast<double>(dY) / height);
    int64_t w = KUKSaturate(width * scale);
    int64_t h = KUKSaturate(height * scale);
    if (centre) {
        // Half of the growth goes to each side: in that example top rises by 750 and bottom ends
        // 750 lower.
        int64_t l = world.left - (w - dX) / 2;
        int64_t t = world.top + (h - dY) / 2;
        world.left = KUKSaturate(static_cast<double>(l));
        world.top = KUKSaturate(static_cast<double>(t));
    }
    world.right = KUKSaturate(static_cast<double>(world.left) + static_cast<double>(w));
    world.bottom = KUKSaturate(static_cast<double>(world.top) - static_cast<double>(h));
}

void KUK::SetWorldRect(int left, int top, int right, int bottom)
{
    // With a scale already set and a device that has a size, just left and top survive; the fit
    // recomputes right and bottom.
    world.Set(left, top, right, bottom);
    SetDeviceRect(device.left, device.top, device.right, device.bottom, 0);
}

void KUK::Attach(HWND hwnd)
{
    window = hwnd;
    RECT client = {};
    GetClientRect(hwnd, &client);
    SetDeviceRect(client.left, client.top, client.right, client.bottom, 0);
}

// The products are formed in 64 bits: a wide screen on five times a long table overflows 32.
int KUK::WorldToDevX(int x) const
{
    int64_t product = (static_cast<int64_t>(x) - world.left) * (static_cast<int64_t>(device.right) - device.left);
    float q = static_cast<float>(product) / static_cast<float>(WorldDX());
    // Adding a half before the truncation rounds positive results to the nearest pixel: 200.6
    // becomes 201.
    return KUKSaturate(static_cast<double>(q) + 0.5);
}

int KUK::WorldToDevY(int y) const
{
    // The height is measured up from the world's bottom and taken off the device's bottom, which
    // turns y over. With world 0 to 3000 on 600 pixels, y 750 gives 600 - 150 = 450.
    int64_t product = (static_cast<int64_t>(y) - world.bottom) * (static_cast<int64_t>(device.bottom) - device.top);
    float v = static_cast<float>(device.bottom) - static_cast<float>(product) / static_cast<float>(WorldDY());
    return KUKSaturate(static_cast<double>(v) + 0.5);
}

void KUK::DevToWorldF(tagFPOINT* out, int x, int y) const
{
    int64_t w = static_cast<int64_t>(device.right) - device.left;
    int64_t h = static_cast<int64_t>(device.bottom) - device.top;
    // A device of no size maps nothing: every point is the world's corner.
    out->x = static_cast<float>(world.left);
    out->y = static_cast<float>(world.bottom);
    if (w != 0)
        out->x = static_cast<float>(world.left) +
                 static_cast<float>(WorldDX()) * static_cast<float>(x) / static_cast<float>(w);
    if (h != 0)
        out->y = static_cast<float>(world.bottom) + static_cast<float>(WorldDY() * (h - y)) / static_cast<float>(h);
}

int KUK::DevToWorldX(int x) const
{
    tagFPOINT p;
    // The x result does not depend on y, so any y will do.
    DevToWorldF(&p, x, 0);
    return KUKSaturate(p.x);
}

int KUK::DevToWorldY(int y) const
{
    tagFPOINT p;
    DevToWorldF(&p, 0, y);
    return KUKSaturate(p.y);
}

void KUK::DevToWorld(tagLPOINT* out, int x, int y) const
{
    tagFPOINT p;
    DevToWorldF(&p, x, y);
    out->x = KUKSaturate(p.x);
    out->y = KUKSaturate(p.y);
}

void KUK::WorldRectToDevice(RECT* out, int left, int top, int right, int bottom) const
{
    out->left = WorldToDevX(left);
    out->top = WorldToDevY(top);
    out->right = WorldToDevX(right);
    out->bottom = WorldToDevY(bottom);
}

void KUK::DeviceRectToWorld(LRECT* out, int left, int top, int right, int bottom) const
{
    out->left = DevToWorldX(left);
    out->top = DevToWorldY(top);
    out->right = DevToWorldX(right);
    out->bottom = DevToWorldY(bottom);
}

void KUK::SetPointStyle(int type, int width)
{
    markType = type;
    markWidth = width;
}

void KUK::DrawPointMark(HDC dc, int x, int y)
{
    int px = WorldToDevX(x), py = WorldToDevY(y), w = markWidth;
    switch (markType) {
    case 1:
    case 2: {
        HGDIOBJ previous = hollowMarks ? SelectObject(dc, GetStockObject(NULL_BRUSH)) : nullptr;
        // GDI leaves out the right and bottom edge of the box, so a half size of 5 covers 10
        // pixels.
        if (markType == 1)
            Rectangle(dc, px - w, py - w, px + w, py + w);
        else
            Ellipse(dc, px - w, py - w, px + w, py + w);
        if (previous != nullptr)
            SelectObject(dc, previous);
        break;
    }
    case 3:
        // The extra pixel makes each line reach its end point.
        MoveToEx(dc, px - w, py, nullptr);
        LineTo(dc, px + w + 1, py);
        MoveToEx(dc, px, py + w, nullptr);
        LineTo(dc, px, py - w - 1);
        break;
    case 4:
        MoveToEx(dc, px - w, py - w, nullptr);
        LineTo(dc, px + w + 1, py + w + 1);
        MoveToEx(dc, px - w, py + w, nullptr);
        LineTo(dc, px + w + 1, py - w - 1);
        break;
    default:
        break;
    }
}

void KUK::PrepareDC(HDC dc)
{
    // Saved before the first change, so that RestoreDC brings back the mapping mode together with
    // the extents and origins.
    savedDC = SaveDC(dc);
    // An isotropic mode would bend one axis by the screen's measured pixel shape.
    if (GetMapMode(dc) == MM_ISOTROPIC)
        SetMapMode(dc, MM_ANISOTROPIC);
    int width = device.right - device.left;
    int height = device.top - device.bottom;  // negative: the extents flip twice, one to one
    SetWindowExtEx(dc, width, height, nullptr);
    SetWindowOrgEx(dc, 0, -height, nullptr);
    SetViewportExtEx(dc, width, height, nullptr);
    SetViewportOrgEx(dc, 0, -height, nullptr);
}

void KUK::RestoreDC(HDC dc)
{
    if (savedDC != 0)
        ::RestoreDC(dc, savedDC);
    // Cleared so that a second call without a new PrepareDC restores nothing.
    savedDC = 0;
}

unsigned KUK::SetIsotropicMapping(HDC dc, const LRECT* range)
{
    unsigned divisor = 1;
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof version;
    if (range != nullptr && GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
        // 16-bit graphics coordinates: world values are divided down into their range.
        float fx = std::fabs(static_cast<float>(std::max(range->right, 0)) + static_cast<float>(std::min(range->left, 0))) /
                   16383.0f;
        float fy = std::fabs(static_cast<float>(std::max(range->top, 0)) + static_cast<float>(std::min(range->bottom, 0))) /
                   16383.0f;
        // Adding 1 before truncating keeps the divisor at 1 or more and rounds up: 40000 / 16383
        // is 2.44 and gives 3, which brings 40000 down to 13333.
        divisor = static_cast<unsigned>(std::max(fx, fy) + 1.0f);
    }
    int width = device.right - device.left;
    int height = device.bottom - device.top;
    // In this mode the window extents must be set before the viewport extents, since the system
    // adjusts the latter to keep both axes equal.
    SetMapMode(dc, MM_ISOTROPIC);
    SetWindowExtEx(dc, KUKSaturate(scale / divisor * width), KUKSaturate(scale / divisor * height), nullptr);
    SetWindowOrgEx(dc, world.left / static_cast<int>(divisor), world.bottom / static_cast<int>(divisor), nullptr);
    SetViewportExtEx(dc, width, -height, nullptr);
    // With the negative viewport height, this origin puts the world's bottom edge on the lowest
    // pixel row and lets y grow upwards.
    SetViewportOrgEx(dc, 0, height, nullptr);
    return divisor;
}

int KUK::PixelsToLogical(HDC dc, int n) const
{
    SIZE extent = {};
    int width = device.right - device.left;
    // Without extents or a device width there is no ratio to apply, so n is returned as it came.
    if (!GetWindowExtEx(dc, &extent) || width == 0)
        return n;
    // An extent of 4000 over 800 pixels makes 3 pixels 15 logical units.
    return KUKSaturate(static_cast<float>(n) * static_cast<float>(extent.cx) / static_cast<float>(width));
}
