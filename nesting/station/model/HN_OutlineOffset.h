// The outline that runs parallel to a closed piece outline at a given distance, on the left of
// the direction of travel (outwards for a clockwise outline with y up): the gap a piece keeps
// around itself. Gentle corners get one miter point, sharp ones a bevel of three points; spikes
// narrower than half the distance, duplicates and the loops the offset makes at inner corners go.
//
// Plain geometry on any point type with float members x and y (the station's outline points and
// the bump's own), so that it builds without windows.
#pragma once
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

namespace hn_offset {

struct XY {
    double x, y;
};

// Crossing of a1-a2 with b1-b2 inside both segments (ends included); X written when they meet.
inline bool SegmentsMeet(const XY& a1, const XY& a2, const XY& b1, const XY& b2, XY* X)
{
    const double d1x = a2.x - a1.x, d1y = a2.y - a1.y;
    const double d2x = b2.x - b1.x, d2y = b2.y - b1.y;
    const double den = d1x * d2y - d2x * d1y;
    if (std::fabs(den) < 1e-12)
        return false;
    const double ex = b1.x - a1.x, ey = b1.y - a1.y;
    const double ua = (ex * d2y - ey * d2x) / den;
    const double ub = (ex * d1y - ey * d1x) / den;
    if (ua < 0.0 || ua > 1.0 || ub < 0.0 || ub > 1.0)
        return false;
    if (X) {
        X->x = a1.x + ua * d1x;
        X->y = a1.y + ua * d1y;
    }
    return true;
}

// The offset in double precision: in holds a closed outline (last point equal to the first).
// The result is closed; it never holds more than 4 points per input point.
std::vector<XY> Offset(double dSteep, double dFlat, const std::vector<XY>& in, int cleanUp);

// Loops of a closed outline that the offset made: small ones near each other (local) and, when
// global, every crossing of two segments of the outline (the larger part kept once, the loop cut
// out after that).
void RemoveLocalLoops(std::vector<XY>& p);
void RemoveGlobalLoops(std::vector<XY>& p);

// Absolute area of a closed outline (last point equal to the first).
double ClosedArea(const std::vector<XY>& p);

}  // namespace hn_offset

// OffsetOutlineT(dSteep, dFlat, out, in, n, cleanUp): distance dSteep for segments with
// abs(dx) <= abs(dy), dFlat for the others; out has room for 4 points per input point and only
// its x and y are written; cleanUp non-zero also removes the loops over the whole outline. The
// number of points written.
template <class P>
int OffsetOutlineT(double dSteep, double dFlat, P* out, const P* in, int n, int cleanUp)
{
    if (!out || !in || n <= 0)
        return 0;
    std::vector<hn_offset::XY> r;
    try {
        std::vector<hn_offset::XY> w(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            w[size_t(i)] = {double(in[i].x), double(in[i].y)};
        r = hn_offset::Offset(dSteep, dFlat, w, cleanUp);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    const size_t room = size_t(n) * 4;
    const size_t m = r.size() < room ? r.size() : room;
    for (size_t i = 0; i < m; ++i) {
        out[i].x = float(r[i].x);
        out[i].y = float(r[i].y);
    }
    return int(m);
}

struct tagAPOINT;
// The station's form, on its outline points.
int OffsetOutline(double dSteep, double dFlat, tagAPOINT* out, const tagAPOINT* in, int n, int cleanUp);
