// Plane geometry of outlines given as point lists: area, orientation, the inside test and the
// distance of a point from a segment or a chain. All in double, whatever the points hold.
#pragma once

#include "common/Points.h"

#include <cstddef>

namespace geom {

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
