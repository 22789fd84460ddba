// When two segments of the plane cross or touch, and what a closed line is: the one rule that
// the stations and the material file writer ask, whatever point type they hold. Any type with
// float or double members x and y will do; everything here is inline, so every module that
// includes it has its own copy and none is exported.
#pragma once

#include "common/geom/Plane.h"

#include <vector>

namespace geom {

// The side of (cx, cy) from the line (ax, ay)-(bx, by): 1 on the left, -1 on the right, 0 on it.
inline int Side(double ax, double ay, double bx, double by, double cx, double cy)
{
    const double cross = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
    return cross > 0 ? 1 : cross < 0 ? -1 : 0;
}

// Segments a-b and c-d cross properly: the ends of each lie strictly on both sides of the other.
// A segment that only touches the other (an end on it, or running along it) does not cross it.
inline bool SegmentsCross(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy)
{
    return Side(ax, ay, bx, by, cx, cy) * Side(ax, ay, bx, by, dx, dy) < 0 &&
           Side(cx, cy, dx, dy, ax, ay) * Side(cx, cy, dx, dy, bx, by) < 0;
}

// (px, py) lies on the segment a-b, its ends included.
inline bool OnSegment(double ax, double ay, double bx, double by, double px, double py)
{
    if (Side(ax, ay, bx, by, px, py) != 0)
        return false;
    return (px - ax) * (px - bx) <= 0 && (py - ay) * (py - by) <= 0;
}

// Segments a-b and c-d have a point in common: they cross, or an end of one lies on the other
// (a touch at a point, or a stretch that both run along).
inline bool SegmentsMeet(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy)
{
    return SegmentsCross(ax, ay, bx, by, cx, cy, dx, dy) || OnSegment(ax, ay, bx, by, cx, cy) ||
           OnSegment(ax, ay, bx, by, dx, dy) || OnSegment(cx, cy, dx, dy, ax, ay) || OnSegment(cx, cy, dx, dy, bx, by);
}

template <class P>
bool SegmentsCross(const P& a, const P& b, const P& c, const P& d)
{
    return SegmentsCross(a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y);
}

template <class P>
bool SegmentsMeet(const P& a, const P& b, const P& c, const P& d)
{
    return SegmentsMeet(a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y);
}

template <class P>
bool SamePoint(const P& a, const P& b)
{
    return a.x == b.x && a.y == b.y;
}

// A closed line is the ring of its points with every point that repeats the one before it taken
// as one point (the same click twice), and a last point on the first one taken as the return to
// it. The indices of the ring's points into p, in order; fewer than three enclose nothing.
template <class P>
std::vector<int> RingPoints(const P* p, int n)
{
    std::vector<int> ring;
    for (int i = 0; p && i < n; ++i)
        if (ring.empty() || !SamePoint(p[ring.back()], p[i]))
            ring.push_back(i);
    while (ring.size() > 1 && SamePoint(p[ring.back()], p[ring.front()]))
        ring.pop_back();
    return ring;
}

// Where a ring (the points of p at the indices of ring, the last joined to the first) meets
// itself: two segments that are not neighbours meet anywhere, or two neighbours run back along
// each other. The segments' first points (indices into p), the earlier in *earlier; *crossing
// true when they cross properly, false when they only touch. False when the ring is sound.
template <class P>
bool RingMeetsItself(const P* p, const std::vector<int>& ring, int* earlier, int* later, bool* crossing)
{
    const int m = int(ring.size());
    if (m < 3)
        return false;
    auto at = [&](int k) -> const P& { return p[ring[size_t(k % m)]]; };
    auto found = [&](int i, int j, bool cross) {
        if (earlier)
            *earlier = ring[size_t(i)];
        if (later)
            *later = ring[size_t(j)];
        if (crossing)
            *crossing = cross;
        return true;
    };
    for (int j = 1; j < m; ++j)
        for (int i = 0; i < j; ++i) {
            const P &a = at(i), &b = at(i + 1), &c = at(j), &d = at(j + 1);
            if (i + 1 == j || (i == 0 && j == m - 1)) {
                // Neighbours share a point; they meet elsewhere only by turning back on it.
                const P& shared = i + 1 == j ? b : a;
                const P& from = i + 1 == j ? a : b;
                const P& to = i + 1 == j ? d : c;
                if (Side(from.x, from.y, shared.x, shared.y, to.x, to.y) == 0 &&
                    (double(shared.x) - from.x) * (double(to.x) - shared.x) +
                            (double(shared.y) - from.y) * (double(to.y) - shared.y) < 0)
                    return found(i, j, false);
                continue;
            }
            if (SegmentsCross(a, b, c, d))
                return found(i, j, true);
            if (SegmentsMeet(a, b, c, d))
                return found(i, j, false);
        }
    return false;
}

// Twice the signed area of a ring (positive counter-clockwise in a y-up plane).
template <class P>
double RingArea2(const P* p, const std::vector<int>& ring)
{
    return TwiceSignedArea(ring.size(), [&](size_t k) -> const P& { return p[ring[k]]; });
}

// (x, y) lies inside the ring (even-odd rule); a point on its edge counts as neither side
// reliably: ask OnSegment first where that matters.
template <class P>
bool InsideRing(const P* p, const std::vector<int>& ring, double x, double y)
{
    return InsideEvenOdd(x, y, ring.size(), [&](size_t k) -> const P& { return p[ring[k]]; });
}

}  // namespace geom
