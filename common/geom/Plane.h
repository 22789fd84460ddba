// Plane geometry of outlines given as point lists: area, orientation, the inside test and the
// distance of a point from a segment or a chain. All in double, whatever the points hold.
#pragma once

#include "common/Points.h"

#include <cstddef>

namespace geom {

// The sums below walk the points at(0) .. at(n - 1) of any point type with members x and y, so
// that point arrays and index rings alike count their area and inside the same way.

// Twice the signed area of the points: positive counter-clockwise (y up). With `closing` the edge
// from the last point back to the first counts too.
template <class At>
double TwiceSignedArea(size_t n, At at, bool closing = true)
{
    if (n < 2)
        return 0.0;
    // Trapezoids under each edge: the sum is the area between the chain and the x axis.
    double sum = 0.0;
    for (size_t i = 0; i + 1 < n; ++i)
        sum += (double(at(i + 1).x) - at(i).x) * (double(at(i + 1).y) + at(i).y);
    if (closing)
        sum += (double(at(0).x) - at(n - 1).x) * (double(at(0).y) + at(n - 1).y);
    return -sum;
}

// Whether (x, y) lies inside the polygon of the points, closed from the last to the first
// (even-odd rule; a point on an edge may fall either way).
template <class At>
bool InsideEvenOdd(double x, double y, size_t n, At at)
{
    bool in = false;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const double xi = at(i).x, yi = at(i).y, xj = at(j).x, yj = at(j).y;
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
            in = !in;
    }
    return in;
}

// Signed area of the points [0, count): positive counter-clockwise (y up). With `closing` the
// edge from the last point back to the first counts too; without it only the edges drawn count
// (an outline that ends on its first point gives the same either way).
double SignedArea(const tagAPOINT* p, size_t count, bool closing = true);
inline double Area(const tagAPOINT* p, size_t count, bool closing = true)
{
    const double a = SignedArea(p, count, closing);
    return a < 0 ? -a : a;
}
// 1 counter-clockwise, -1 clockwise, 0 no area.
int Orientation(const tagAPOINT* p, size_t count);
// Whether (x, y) lies inside the polygon of the points [0, count), closed from the last point to
// the first (even-odd rule; a point on an edge may fall either way).
bool Inside(double x, double y, const tagAPOINT* p, size_t count);
// Distance of (x, y) from the segment a-b (from a when the segment has no length).
double SegmentDistance(double x, double y, const tagAPOINT& a, const tagAPOINT& b);
// Distance of (x, y) from the chain of the points [0, count) (from the one point when count is 1;
// infinite when there is none).
double ChainDistance(double x, double y, const tagAPOINT* p, size_t count);
// Length of the chain of the points [0, count).
double ChainLength(const tagAPOINT* p, size_t count);

}  // namespace geom
