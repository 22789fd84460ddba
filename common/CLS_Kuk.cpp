/*
 * Converts points and rectangles between a world rectangle with y up and a device rectangle with y
 * down, and draws lines and point marks with GDI through that conversion. Each conversion scales
 * the distance from the left or bottom edge of one rectangle by the ratio of the two spans and
 * adds it to the matching edge of the other, so both rectangles have to be filled in first. The
 * drawing calls convert a world point, move or draw on m_hDC, and some then pass the pixel to
 * DrawMark. That leaves the GDI current position on the point, so calls can be chained into a
 * polyline.
 */
#include "common/CLS_Kuk.h"
#include <cmath>

namespace {

// (a * b) / c in 64 bits, truncated toward zero; 0 for a zero divisor.
int64_t MulDiv64(int64_t a, int64_t b, int64_t c)
{
    // Multiplying first keeps the fraction: 3 * 200 / 400 gives 1, while 200 / 400 taken first
    // would give 0.
    return c == 0 ? 0 : a * b / c;
}

// Pins an out-of-range result to the nearest 32-bit limit, so a far-off point stays on its own
// side instead of wrapping round.
long Clamp32(int64_t v)
{
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return long(v);
}

// The spans are widened before subtracting because a difference of two 32-bit values may not fit
// in 32 bits. World height is top minus bottom and device height bottom minus top, so both are
// positive for upright rectangles.
int64_t WorldDX(const LRECT& w) { return int64_t(w.right) - w.left; }
int64_t WorldDY(const LRECT& w) { return int64_t(w.top) - w.bottom; }
int64_t DeviceDX(const RECT& d) { return int64_t(d.right) - d.left; }
int64_t DeviceDY(const RECT& d) { return int64_t(d.bottom) - d.top; }

long Truncate(float v)
{
    // Only NaN differs from itself.
    if (!(v == v))
        return 0;
    // The largest float below 2^31; the next one up no longer fits a long, and converting it would
    // be undefined.
    if (v >= 2147483520.0f)
        return INT32_MAX;
    if (v <= -2147483648.0f)
        return INT32_MIN;
    return long(v);
}

}  // namespace

long CLS_Kuk::Truncate(float v)
{
    // The leading :: reaches the file-local function; without it the method would call itself.
    return ::Truncate(v);
}

CLS_Kuk::CLS_Kuk() : m_PointType(0), m_PointWidth(0), m_World(), m_Device(), m_hDC(nullptr) {}

CLS_Kuk::~CLS_Kuk()
{
    // m_hDC is not released here; the device context stays with whoever supplied it.
    m_PointType = 0;
    m_PointWidth = 0;
}

long CLS_Kuk::ToDeviceX(long x) const
{
    return Clamp32(MulDiv64(int64_t(x) - m_World.left, DeviceDX(m_Device), WorldDX(m_World)) +
                   m_Device.left);
}

long CLS_Kuk::ToDeviceY(long y) const
{
    // Subtracting from the bottom edge turns the axis over. With world y 0 to 100 on device y 0 to
    // 200, y = 25 gives 200 - 50 = 150, and ToWorldY(150) gives 25 again.
    return Clamp32(m_Device.bottom -
                   MulDiv64(int64_t(y) - m_World.bottom, DeviceDY(m_Device), WorldDY(m_World)));
}

// The device left edge is taken off, so that a pixel maps back onto the world point that
// ToDeviceX put there.
long CLS_Kuk::ToWorldX(long px) const
{
    return Clamp32(MulDiv64(WorldDX(m_World), int64_t(px) - m_Device.left, DeviceDX(m_Device)) +
                   m_World.left);
}

long CLS_Kuk::ToWorldY(long py) const
{
    return Clamp32(MulDiv64(WorldDY(m_World), int64_t(m_Device.bottom) - py, DeviceDY(m_Device)) +
                   m_World.bottom);
}

long CLS_Kuk::ToDeviceXF(float x) const
{
    float dx = float(WorldDX(m_World));
    // The zero span is caught here because a float division would yield infinity or NaN.
    if (dx == 0.0f)
        return m_Device.left;
    return Truncate(float(m_Device.left) +
                    (x - float(m_World.left)) * float(DeviceDX(m_Device)) / dx);
}

long CLS_Kuk::ToDeviceYF(float y) const
{
    float dy = float(WorldDY(m_World));
    if (dy == 0.0f)
        return m_Device.bottom;
    // The offset is truncated before it leaves the bottom edge, as in ToDeviceY: 50.7 above a
    // bottom of 200 gives 150, where truncating 149.3 would give 149.
    return Clamp32(int64_t(m_Device.bottom) -
                   Truncate((y - float(m_World.bottom)) * float(DeviceDY(m_Device)) / dy));
}

float CLS_Kuk::ToWorldXF(long px) const
{
    int64_t w = DeviceDX(m_Device);
    if (w == 0)
        return float(m_World.left);
    return float(m_World.left) +
           float(WorldDX(m_World)) * float(int64_t(px) - m_Device.left) / float(w);
}

float CLS_Kuk::ToWorldYF(long py) const
{
    int64_t h = DeviceDY(m_Device);
    if (h == 0)
        return float(m_World.bottom);
    return float(m_World.bottom) +
           float(WorldDY(m_World) * (int64_t(m_Device.bottom) - py)) / float(h);
}

void CLS_Kuk::LParamToWorld(tagLPOINT* out, LPARAM lp) const
{
    // Positions can be negative, for instance while the mouse is captured: 0xFFF6 must read as
    // -10, not 65526.
    long px = short(LOWORD(lp));
    long py = short(HIWORD(lp));
    out->x = ToWorldX(px);
    out->y = ToWorldY(py);
}

void CLS_Kuk::LParamToWorldF(tagFPOINT* out, LPARAM lp) const
{
    tagLPOINT p;
    // Goes through the integer mapping, so the floats hold whole world units, unlike those of
    // DeviceToWorldF.
    LParamToWorld(&p, lp);
    out->x = float(p.x);
    out->y = float(p.y);
}

void CLS_Kuk::DeviceToWorld(tagLPOINT* out, long px, long py) const
{
    out->x = ToWorldX(px);
    out->y = ToWorldY(py);
}

void CLS_Kuk::DeviceToWorldF(tagFPOINT* out, long px, long py) const
{
    out->x = ToWorldXF(px);
    out->y = ToWorldYF(py);
}

void CLS_Kuk::WorldToDevice(POINT* out, long x, long y) const
{
    out->x = ToDeviceX(x);
    out->y = ToDeviceY(y);
}

void CLS_Kuk::WorldToDeviceF(POINT* out, float x, float y) const
{
    out->x = ToDeviceXF(x);
    out->y = ToDeviceYF(y);
}

void CLS_Kuk::WorldToPoints(POINTS* out, long x, long y) const
{
    // Pixels must lie within -32768 to 32767 to survive the narrowing to SHORT.
    out->x = SHORT(ToDeviceX(x));
    out->y = SHORT(ToDeviceY(y));
}

void CLS_Kuk::WorldToPointsF(POINTS* out, float x, float y) const
{
    out->x = SHORT(ToDeviceXF(x));
    out->y = SHORT(ToDeviceYF(y));
}

void CLS_Kuk::DeviceRectToWorld(LRECT* out, long l, long t, long r, long b) const
{
    // Corners are converted one by one and not sorted; NormRectWorld does the sorting.
    out->Set(ToWorldX(l), ToWorldY(t), ToWorldX(r), ToWorldY(b));
}

void CLS_Kuk::DeviceRectToWorldF(FRECT* out, long l, long t, long r, long b) const
{
    out->SetF(ToWorldXF(l), ToWorldYF(t), ToWorldXF(r), ToWorldYF(b));
}

void CLS_Kuk::WorldRectToDevice(RECT* out, long l, long t, long r, long b) const
{
    out->left = ToDeviceX(l);
    out->top = ToDeviceY(t);
    out->right = ToDeviceX(r);
    out->bottom = ToDeviceY(b);
}

void CLS_Kuk::WorldRectToDeviceF(RECT* out, float l, float t, float r, float b) const
{
    out->left = ToDeviceXF(l);
    out->top = ToDeviceYF(t);
    out->right = ToDeviceXF(r);
    out->bottom = ToDeviceYF(b);
}

LRECT CLS_Kuk::NormRectWorld(long x1, long y1, long x2, long y2)
{
    // The larger y goes second, as the top: corners (5, 1) and (2, 9) give (2, 9, 5, 1).
    // NormRectDevice gives (2, 1, 5, 9).
    return LRECT(x1 < x2 ? x1 : x2, y1 > y2 ? y1 : y2, x1 > x2 ? x1 : x2, y1 < y2 ? y1 : y2);
}

LRECT CLS_Kuk::NormRectWorld(tagLPOINT a, tagLPOINT b)
{
    return NormRectWorld(a.x, a.y, b.x, b.y);
}

LRECT CLS_Kuk::NormRectDevice(long x1, long y1, long x2, long y2)
{
    return LRECT(x1 < x2 ? x1 : x2, y1 < y2 ? y1 : y2, x1 > x2 ? x1 : x2, y1 > y2 ? y1 : y2);
}

LRECT CLS_Kuk::NormRectDevice(tagLPOINT a, tagLPOINT b)
{
    return NormRectDevice(a.x, a.y, b.x, b.y);
}

FRECT CLS_Kuk::NormFRectWorld(float x1, float y1, float x2, float y2)
{
    return FRECT(x1 < x2 ? x1 : x2, y1 > y2 ? y1 : y2, x1 > x2 ? x1 : x2, y1 < y2 ? y1 : y2);
}

FRECT CLS_Kuk::NormFRectDevice(float x1, float y1, float x2, float y2)
{
    return FRECT(x1 < x2 ? x1 : x2, y1 < y2 ? y1 : y2, x1 > x2 ? x1 : x2, y1 > y2 ? y1 : y2);
}

void CLS_Kuk::MoveTo(long x, long y)
{
    long px = ToDeviceX(x), py = ToDeviceY(y);
    MoveToEx(m_hDC, px, py, nullptr);
    // Comes after the move, since DrawMark returns early when marks are off and leaves the
    // position alone.
    DrawMark(px, py);
}

void CLS_Kuk::LineTo(long x, long y)
{
    long px = ToDeviceX(x), py = ToDeviceY(y);
    ::LineTo(m_hDC, px, py);
    DrawMark(px, py);
}

void CLS_Kuk::MoveToF(float x, float y)
{
    long px = ToDeviceXF(x), py = ToDeviceYF(y);
    MoveToEx(m_hDC, px, py, nullptr);
    DrawMark(px, py);
}

void CLS_Kuk::LineToF(float x, float y)
{
    long px = ToDeviceXF(x), py = ToDeviceYF(y);
    ::LineTo(m_hDC, px, py);
    DrawMark(px, py);
}

void CLS_Kuk::MoveToPoint(const tagLPOINT* p)
{
    MoveToEx(m_hDC, ToDeviceX(p->x), ToDeviceY(p->y), nullptr);
}

void CLS_Kuk::LineToPoint(const tagLPOINT* p)
{
    ::LineTo(m_hDC, ToDeviceX(p->x), ToDeviceY(p->y));
}

void CLS_Kuk::MoveToFPoint(const tagFPOINT* p)
{
    MoveToEx(m_hDC, ToDeviceXF(p->x), ToDeviceYF(p->y), nullptr);
}

void CLS_Kuk::LineToFPoint(const tagFPOINT* p)
{
    ::LineTo(m_hDC, ToDeviceXF(p->x), ToDeviceYF(p->y));
}

void CLS_Kuk::DrawMark(long x, long y)
{
    const long w = m_PointWidth;
    if (m_PointType < 1 || w < 1 || w >= 2000)
        return;
    const long w3 = w / 3;
    HDC dc = m_hDC;
    auto move = [dc](long px, long py) { MoveToEx(dc, px, py, nullptr); };
    auto line = [dc](long px, long py) { ::LineTo(dc, px, py); };
    switch (m_PointType) {
    case MARK_CIRCLE:
        Ellipse(dc, x - w, y - w, x + w, y + w);
        break;
    case MARK_DIAGONAL:
        // LineTo leaves out its end pixel, so starting one pixel inside makes each arm
        // symmetrical: for w = 3 it covers -2 to 2.
        move(x - w + 1, y + w - 1);
        line(x + w, y - w);
        move(x + w - 1, y + w - 1);
        line(x - w, y - w);
        break;
    case MARK_CROSS:
        move(x, y + w);
        line(x, y - w);
        move(x + w, y);
        line(x - w, y);
        break;
    case MARK_SQUARE:
        move(x - w, y + w);
        line(x + w, y + w);
        line(x + w, y - w);
        line(x - w, y - w);
        line(x - w, y + w);
        break;
    case MARK_DIAMOND:
        move(x, y + w);
        line(x + w, y);
        line(x, y - w);
        line(x - w, y);
        line(x, y + w);
        break;
    case MARK_STAR:
        // The inner corners lie a third of the way out; below w = 3 they fall on the centre and
        // the star becomes a plus.
        move(x, y - w);
        line(x - w3, y - w3);
        line(x - w, y);
        line(x - w3, y + w3);
        line(x, y + w);
        line(x + w3, y + w3);
        line(x + w, y);
        line(x + w3, y - w3);
        line(x, y - w);
        break;
    default:
        break;
    }
    // The shapes end away from the centre, and the next line has to start from the point itself.
    move(x, y);
}

void CLS_Kuk::DrawMarkF(const tagFPOINT* p)
{
    DrawMark(ToDeviceXF(p->x), ToDeviceYF(p->y));
}

void CLS_Kuk::Rectangle(float l, float t, float r, float b)
{
    MoveToF(l, b);
    LineToF(l, t);
    LineToF(r, t);
    LineToF(r, b);
    LineToF(l, b);
}

void CLS_Kuk::KeepAspect()
{
    double dx = double(WorldDX(m_World));
    double dy = double(WorldDY(m_World));
    double devW = double(DeviceDX(m_Device));
    double devH = double(DeviceDY(m_Device));
    if (dy == 0.0 || devH == 0.0 || devW == 0.0)
        return;
    double rw = dx / dy;
    double rd = devW / devH;
    // The world is relatively wider than the device, so its height grows; otherwise its width
    // does. Nothing shrinks, so what was visible stays visible.
    if (rw > rd) {
        double h = dx / rd;
        // Half the extra goes to each side. A 200 by 100 world on a square device needs height
        // 200, so d = 50 and y 0 to 100 becomes -50 to 150.
        int64_t d = int64_t(std::trunc((h - dy) / 2.0));
        m_World.bottom = int32_t(m_World.bottom - d);
        m_World.top = int32_t(m_World.top + d);
    } else {
        double w = dy * rd;
        int64_t d = int64_t(std::trunc((w - dx) / 2.0));
        m_World.left = int32_t(m_World.left - d);
        m_World.right = int32_t(m_World.right + d);
    }
}
