/*
 * Measures outlines held as tagAPOINT arrays: the area and the inside test hand an index lambda to
 * the shared templates, Orientation takes the sign of that area, and ChainDistance keeps the least
 * SegmentDistance over neighbouring points.
 */
#include "common/geom/Plane.h"

#include <cmath>
#include <limits>

namespace geom {

double SignedArea(const tagAPOINT* p, size_t count, bool closing)
{
    if (!p)
        return 0.0;
    return TwiceSignedArea(count, [p](size_t i) -> const tagAPOINT& { return p[i]; }, closing) / 2.0;
}

int Orientation(const tagAPOINT* p, size_t count)
{
    const double a = SignedArea(p, count);
    return a > 0 ? 1 : a < 0 ? -1 : 0;
}

bool Inside(double x, double y, const tagAPOINT* p, size_t count)
{
    if (!p)
        return false;
    return InsideEvenOdd(x, y, count, [p](size_t i) -> const tagAPOINT& { return p[i]; });
}

double SegmentDistance(double x, double y, const tagAPOINT& a, const tagAPOINT& b)
{
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y, len = dx * dx + dy * dy;
    double t = len > 0 ? ((x - a.x) * dx + (y - a.y) * dy) / len : 0.0;
    // Holding t in 0..1 keeps the foot of the perpendicular on the segment: for a = (0, 0), b =
    // (10, 0) and the point (13, 4), t = 1.3 becomes 1 and the distance is hypot(3, 4) = 5.
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    return std::hypot(x - (a.x + t * dx), y - (a.y + t * dy));
}

double ChainDistance(double x, double y, const tagAPOINT* p, size_t count)
{
    if (!p || count == 0)
        return std::numeric_limits<double>::infinity();
    if (count == 1)
        return std::hypot(x - p[0].x, y - p[0].y);
    double best = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i + 1 < count; ++i) {
        const double d = SegmentDistance(x, y, p[i], p[i + 1]);
        if (d < best)
            best = d;
    }
    return best;
}

double ChainLength(const tagAPOINT* p, size_t count)
{
    double len = 0;
    // A null p ends the loop at once and gives 0; writing i + 1 < count, not i < count - 1, keeps
    // a count of 0 from wrapping.
    for (size_t i = 0; p && i + 1 < count; ++i)
        len += std::hypot(double(p[i + 1].x) - p[i].x, double(p[i + 1].y) - p[i].y);
    return len;
}

}  // namespace geom
