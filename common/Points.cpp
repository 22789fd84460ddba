#include "common/Points.h"

#include <algorithm>
#include <cmath>

namespace {

// Float to a 32-bit coordinate, truncated toward zero; values beyond the range (the SetMax
// rectangle) saturate instead of being undefined, a NaN becomes 0.
int32_t Truncate(float v)
{
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0f)
        return 2147483647;
    if (v <= -2147483648.0f)
        return -2147483647 - 1;
    return static_cast<int32_t>(v);
}

int32_t Clamp32(int64_t v)
{
    return static_cast<int32_t>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, v)));
}

// Grows t to include r; refuses a rectangle of the opposite y orientation (a y-up t is one
// whose top is above its bottom; anything else, the SetMax start included, counts as y-down).
template <class R>
int UnionOf(R& t, const R& r)
{
    if (t.top > t.bottom) {
        if (r.bottom > r.top)
            return 0;
        t.top = std::max(t.top, r.top);
        t.bottom = std::min(t.bottom, r.bottom);
    } else {
        if (r.top > r.bottom)
            return 0;
        t.top = std::min(t.top, r.top);
        t.bottom = std::max(t.bottom, r.bottom);
    }
    t.left = std::min(t.left, r.left);
    t.right = std::max(t.right, r.right);
    return 1;
}

} // namespace

tagFPOINT::tagFPOINT(const tagLPOINT& p) : x(float(p.x)), y(float(p.y)) {}

tagLPOINT::tagLPOINT(const tagFPOINT& p) : x(Truncate(p.x)), y(Truncate(p.y)) {}

// ---- LRECT ----------------------------------------------------------------------------------

LRECT::LRECT(const FRECT& r)
    : left(Truncate(r.left)), top(Truncate(r.top)), right(Truncate(r.right)), bottom(Truncate(r.bottom))
{
}

void LRECT::Set(tagLPOINT a, tagLPOINT b)
{
    left = std::min(a.x, b.x);
    right = std::max(a.x, b.x);
    top = std::max(a.y, b.y);
    bottom = std::min(a.y, b.y);
}

void LRECT::Move(int32_t dx, int32_t dy)
{
    // Wrapping 32-bit arithmetic, defined even at the edges of the range.
    left = static_cast<int32_t>(static_cast<uint32_t>(left) + static_cast<uint32_t>(dx));
    right = static_cast<int32_t>(static_cast<uint32_t>(right) + static_cast<uint32_t>(dx));
    top = static_cast<int32_t>(static_cast<uint32_t>(top) + static_cast<uint32_t>(dy));
    bottom = static_cast<int32_t>(static_cast<uint32_t>(bottom) + static_cast<uint32_t>(dy));
}

LRECT::operator struct tagRECT() const
{
    RECT r;
    r.left = left;
    r.top = top;
    r.right = right;
    r.bottom = bottom;
    return r;
}

void LRECT::InflatePercent(uint32_t p)
{
    // Signed 64-bit: a reversed rectangle shrinks by its share instead of wrapping around,
    // and large sizes times large percentages do not overflow.
    const int64_t dx = int64_t(right) - left;
    const int64_t d1 = dx * int64_t(p) / 100;
    left = Clamp32(int64_t(left) - d1);
    right = Clamp32(int64_t(right) + d1);
    const int64_t dy = int64_t(top) - bottom;
    const int64_t d2 = dy * int64_t(p) / 100;
    bottom = Clamp32(int64_t(bottom) - d2);
    top = Clamp32(int64_t(top) + d2);
}

int LRECT::Union(const LRECT& r)
{
    return UnionOf(*this, r);
}

tagLPOINT LRECT::Center() const
{
    return tagLPOINT(static_cast<int32_t>((int64_t(left) + right) / 2),
                     static_cast<int32_t>((int64_t(top) + bottom) / 2));
}

bool operator==(const LRECT& a, const LRECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool operator!=(const LRECT& a, const LRECT& b)
{
    return !(a == b);
}

// ---- FRECT ----------------------------------------------------------------------------------

void FRECT::SetCorners(float ax, float ay, float bx, float by)
{
    left = std::min(ax, bx);
    right = std::max(ax, bx);
    top = std::max(ay, by);
    bottom = std::min(ay, by);
}

FRECT::operator struct tagRECT() const
{
    RECT r;
    r.left = Truncate(left);
    r.top = Truncate(top);
    r.right = Truncate(right);
    r.bottom = Truncate(bottom);
    return r;
}

void FRECT::InflatePercent(uint32_t p)
{
    const float d1 = dX() * float(p) / 100.0f;
    left -= d1;
    right += d1;
    const float d2 = dY() * float(p) / 100.0f;
    bottom -= d2;
    top += d2;
}

int FRECT::Union(const FRECT& r)
{
    return UnionOf(*this, r);
}

namespace {

// The common part of t and r along both axes, in t's orientation; false when empty.
bool Common(const FRECT& t, const FRECT& r, FRECT& c)
{
    if (t.left <= t.right) {
        c.left = std::max(t.left, r.left);
        c.right = std::min(t.right, r.right);
        if (c.left > c.right)
            return false;
    } else {
        c.left = std::min(t.left, r.left);
        c.right = std::max(t.right, r.right);
        if (c.right > c.left)
            return false;
    }
    if (t.top > t.bottom) {
        c.top = std::min(t.top, r.top);
        c.bottom = std::max(t.bottom, r.bottom);
        if (c.bottom > c.top)
            return false;
    } else {
        c.top = std::max(t.top, r.top);
        c.bottom = std::min(t.bottom, r.bottom);
        if (c.top > c.bottom)
            return false;
    }
    return true;
}

} // namespace

int FRECT::Intersect(const FRECT& r, FRECT& out) const
{
    FRECT c;
    if (!Common(*this, r, c))
        return 0;
    out = c;
    return 1;
}

int FRECT::Overlaps(const FRECT& r) const
{
    FRECT c;
    return Common(*this, r, c) ? 1 : 0;
}

tagAPOINT FRECT::Center() const
{
    return tagAPOINT((left + right) / 2.0f, (top + bottom) / 2.0f, ATR());
}

bool operator==(const FRECT& a, const FRECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool operator!=(const FRECT& a, const FRECT& b)
{
    return !(a == b);
}

int IsSmaller(const FRECT& a, const FRECT& b)
{
    return b.dX() > a.dX() && b.dY() > a.dY();
}

int IsSmallerOrEqual(const FRECT& a, const FRECT& b)
{
    return b.dX() >= a.dX() && b.dY() >= a.dY();
}

int IsNotSmaller(const FRECT& a, const FRECT& b)
{
    return !IsSmaller(a, b);
}

int IsLargerOrEqual(const FRECT& a, const FRECT& b)
{
    return a.dX() >= b.dX() && a.dY() >= b.dY();
}
