// The view's conversions between table coordinates and window pixels: the table point is moved
// by the view origin, multiplied by the view scale, then mapped by the CLS_Kuk rectangles.
#include "digitizing/model/DGT_View.h"

#include "nesting/station/model/MirrCalib.h"

#include <algorithm>
#include <cmath>

namespace {

// The inverse of (x + origin) * scale, so that a pixel maps back onto the table point drawn
// there whatever origin and scale the options give.
float Unscale(float v, float origin, float scale)
{
    // A zero scale skips the division. With origin 100 and scale 2, table 50 goes out as (50 +
    // 100) * 2 = 300 and comes back as 300 / 2 - 100 = 50.
    return (scale != 0.0f ? v / scale : v) - origin;
}

}  // namespace

long DGT_View::WorldToDevX(int32_t x) const
{
    // The scaled value is cut to a whole unit before the rectangle mapping, while the float
    // overload passes its fraction on, so the two may differ by a pixel. Float holds every whole
    // number exactly only up to 16,777,216.
    return ToDeviceX(CLS_Kuk::Truncate((float(x) + originX) * scaleX));
}

long DGT_View::WorldToDevY(int32_t y) const
{
    return ToDeviceY(CLS_Kuk::Truncate((float(y) + originY) * scaleY));
}

long DGT_View::WorldToDevX(float x) const
{
    return ToDeviceXF((x + originX) * scaleX);
}

long DGT_View::WorldToDevY(float y) const
{
    return ToDeviceYF((y + originY) * scaleY);
}

int32_t DGT_View::DevToWorldX(int32_t x) const
{
    // Undoes the steps of WorldToDevX in reverse order: rectangle mapping first, then scale, then
    // origin.
    return int32_t(CLS_Kuk::Truncate(Unscale(float(ToWorldX(x)), originX, scaleX)));
}

int32_t DGT_View::DevToWorldY(int32_t y) const
{
    return int32_t(CLS_Kuk::Truncate(Unscale(float(ToWorldY(y)), originY, scaleY)));
}

float DGT_View::DevToWorldXF(int32_t x) const
{
    return Unscale(ToWorldXF(x), originX, scaleX);
}

float DGT_View::DevToWorldYF(int32_t y) const
{
    return Unscale(ToWorldYF(y), originY, scaleY);
}

tagLPOINT DGT_View::DevToWorld(LPARAM position) const
{
    // The cast to short keeps the sign: a captured mouse one pixel left of the window arrives as
    // 0xFFFF and must become -1, not 65535.
    return DevToWorld(int32_t(short(LOWORD(position))), int32_t(short(HIWORD(position))));
}

tagLPOINT DGT_View::DevToWorld(int32_t x, int32_t y) const
{
    return tagLPOINT(DevToWorldX(x), DevToWorldY(y));
}

tagFPOINT DGT_View::DevToWorldF(LPARAM position) const
{
    return DevToWorldF(int32_t(short(LOWORD(position))), int32_t(short(HIWORD(position))));
}

tagFPOINT DGT_View::DevToWorldF(int32_t x, int32_t y) const
{
    return tagFPOINT(DevToWorldXF(x), DevToWorldYF(y));
}

tagLPOINT DGT_View::WorldToDev(int32_t x, int32_t y) const
{
    return tagLPOINT(int32_t(WorldToDevX(x)), int32_t(WorldToDevY(y)));
}

tagLPOINT DGT_View::WorldToDev(float x, float y) const
{
    return tagLPOINT(int32_t(WorldToDevX(x)), int32_t(WorldToDevY(y)));
}

POINTS DGT_View::WorldToDevShort(int32_t x, int32_t y) const
{
    const tagLPOINT p = WorldToDev(x, y);
    // POINTS holds 16-bit values, so the pixel has to lie within -32768 to 32767.
    return POINTS{short(p.x), short(p.y)};
}

POINTS DGT_View::WorldToDevShort(float x, float y) const
{
    const tagLPOINT p = WorldToDev(x, y);
    return POINTS{short(p.x), short(p.y)};
}

FRECT DGT_View::DevToWorldRectF(int32_t left, int32_t top, int32_t right, int32_t bottom) const
{
    // Each edge is converted on its own and nothing is sorted, so top may come out greater than
    // bottom where the table's y grows upwards.
    return FRECT(DevToWorldXF(left), DevToWorldYF(top), DevToWorldXF(right), DevToWorldYF(bottom));
}

LRECT DGT_View::WorldToDevRect(float left, float top, float right, float bottom) const
{
    return LRECT(int32_t(WorldToDevX(left)), int32_t(WorldToDevY(top)), int32_t(WorldToDevX(right)),
                 int32_t(WorldToDevY(bottom)));
}

POINT DGT_View::MapToDevice(float x, float y) const
{
    return POINT{WorldToDevX(x), WorldToDevY(y)};
}

float DGT_View::ScaleX() const
{
    const long dx = m_Device.right - m_Device.left;
    // The subtraction is done in 64 bits because the world edges may lie further apart than a
    // 32-bit long can hold. A world of 0 to 4000 over 800 pixels gives 5; the view's own scaleX is
    // not included, and an empty device rectangle gives 0.
    return dx ? float(int64_t(m_World.right) - m_World.left) / float(dx) : 0.0f;
}

float DGT_View::ScaleY() const
{
    const long dy = m_Device.bottom - m_Device.top;
    // With world top 2000, bottom 0 and 500 pixels of height this gives -4.
    return dy ? -float(int64_t(m_World.top) - m_World.bottom) / float(dy) : 0.0f;
}

double DGT_View::TableUnitsPerPixelX() const
{
    const long dx = m_Device.right - m_Device.left;
    const double world = dx ? double(int64_t(m_World.right) - m_World.left) / double(dx) : 0.0;
    // Dividing by the view scale turns world units into table units: 5 world units per pixel at
    // scaleX 2 are 2.5 table units.
    return scaleX != 0.0f ? world / double(scaleX) : world;
}

double DGT_View::TableUnitsPerPixelY() const
{
    const long dy = m_Device.bottom - m_Device.top;
    const double world = dy ? -double(int64_t(m_World.top) - m_World.bottom) / double(dy) : 0.0;
    return scaleY != 0.0f ? world / double(scaleY) : world;
}

int DGT_View::IsKusInRect(const MirrCalib* calib, int32_t left, int32_t top, int32_t right, int32_t bottom,
                          float boxLeft, float boxTop, float boxRight, float boxBottom) const
{
    // The area's corners go to pixels directly; only the box passes through the calibration.
    const tagLPOINT a = WorldToDev(left, top), b = WorldToDev(right, bottom);
    float l = boxLeft, t = boxTop, r = boxRight, bt = boxBottom;
    if (calib) {
        // Map changes its arguments in place, and just two opposite corners are mapped, so the box
        // tested is the upright rectangle they span.
        calib->Map(&l, &t, 0);
        calib->Map(&r, &bt, 0);
    }
    const tagLPOINT c = WorldToDev(l, t), d = WorldToDev(r, bt);
    // Device rectangles are y down: the table's top corner is the device top.
    RECT area{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    RECT box{std::min(c.x, d.x), std::min(c.y, d.y), std::max(c.x, d.x), std::max(c.y, d.y)};
    RECT out;
    // IntersectRect needs a common area: pixel spans 0 to 10 and 10 to 20 only touch and give 0,
    // as does a box less than a pixel wide whose edges share one pixel.
    return IntersectRect(&out, &area, &box) ? 1 : 0;
}
