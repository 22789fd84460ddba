/*
 * Converts between the 3-D point types and answers plane questions about outlines: angles, signed
 * area, direction, point in polygon, crossings, perpendicular feet and circles. The functions
 * share no changing state, and the plane ones ignore z even where they take 3-D points. They build
 * on each other: ClockWise reads the sign of Surface, IsPointInArea leaves the edges near its ray
 * to EdgeEvent, and both circle tests take their radii from ArcParameters. Degenerate input is
 * answered by a return value, not by an exception.
 */
#include "runtime/Geometry.h"
#include "common/Points.h"

#include <emmintrin.h>

#include <cmath>
#include <limits>

namespace {

// The full turn as the outline code has always used it (not exactly 2 pi); angles in degrees
// come from it, so it stays.
const double kTurn = 6.2831854;
const float kTurnF = 6.2831854f;

// P lies on the segment a-b (both ends included).
bool OnSegment(double px, double py, const tagAPOINT& a, const tagAPOINT& b)
{
    // The cross product must be exactly zero, without a tolerance; the box test then limits the
    // line to the segment.
    const double ax = a.x, ay = a.y, bx = b.x, by = b.y;
    if ((bx - ax) * (py - ay) - (by - ay) * (px - ax) != 0.0)
        return false;
    return std::fmin(ax, bx) <= px && px <= std::fmax(ax, bx) && std::fmin(ay, by) <= py &&
           py <= std::fmax(ay, by);
}

// Adapter for plain coordinates. ok is false for collinear points, and the radius returned is then
// 0.
float CircleRadius(float ax, float ay, float bx, float by, float cx, float cy, bool& ok)
{
    tagA3POINT a, b, c;
    a.x = ax; a.y = ay;
    b.x = bx; b.y = by;
    c.x = cx; c.y = cy;
    float r = 0.0f;
    ok = ArcParameters(a, b, c, nullptr, &r) != 0;
    return r;
}

}  // namespace

// --- 3-D points -------------------------------------------------------------------------------

tagF3POINT::tagF3POINT() : x(0), y(0), z(0) {}
tagF3POINT::tagF3POINT(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
tagF3POINT::tagF3POINT(const tagF3POINT& p) : x(p.x), y(p.y), z(p.z) {}
tagF3POINT::tagF3POINT(const tagFPOINT& p) : x(p.x), y(p.y), z(0) {}
tagF3POINT::tagF3POINT(const tagLPOINT& p) : x(float(p.x)), y(float(p.y)), z(0) {}
tagF3POINT::tagF3POINT(const tagL3POINT& p) : x(float(p.x)), y(float(p.y)), z(float(p.z)) {}
tagF3POINT& tagF3POINT::operator=(const tagF3POINT& p)
{
    x = p.x;
    y = p.y;
    z = p.z;
    return *this;
}

tagL3POINT::tagL3POINT() : x(0), y(0), z(0) {}
tagL3POINT::tagL3POINT(int32_t x_, int32_t y_, int32_t z_) : x(x_), y(y_), z(z_) {}
tagL3POINT::tagL3POINT(const tagL3POINT& p) : x(p.x), y(p.y), z(p.z) {}
tagL3POINT::tagL3POINT(const tagLPOINT& p) : x(p.x), y(p.y), z(0) {}
// The casts drop the fraction towards zero, so -1.7 becomes -1; the value must fit into 32 bits.
tagL3POINT::tagL3POINT(const tagFPOINT& p) : x(int32_t(p.x)), y(int32_t(p.y)), z(0) {}
tagL3POINT::tagL3POINT(const tagF3POINT& p) : x(int32_t(p.x)), y(int32_t(p.y)), z(int32_t(p.z)) {}
tagL3POINT& tagL3POINT::operator=(const tagL3POINT& p)
{
    x = p.x;
    y = p.y;
    z = p.z;
    return *this;
}

tagA3POINT::tagA3POINT() : x(0), y(0), z(0), atr() {}
tagA3POINT::tagA3POINT(float x_, float y_, float z_, ATR a) : x(x_), y(y_), z(z_), atr(a) {}
tagA3POINT::tagA3POINT(const tagA3POINT& p) : x(p.x), y(p.y), z(p.z), atr(p.atr) {}
// Integers beyond 2^24 may be rounded, as a float cannot hold each of them.
tagA3POINT::tagA3POINT(const tagL3POINT& p) : x(float(p.x)), y(float(p.y)), z(float(p.z)), atr() {}
tagA3POINT& tagA3POINT::operator=(const tagA3POINT& p)
{
    x = p.x;
    y = p.y;
    z = p.z;
    atr = p.atr;
    return *this;
}
// Takes over the position only: z becomes 0 and atr keeps its former value.
tagA3POINT& tagA3POINT::operator=(const tagAPOINT& p)
{
    x = p.x;
    y = p.y;
    z = 0;
    return *this;
}

// --- plane functions --------------------------------------------------------------------------

float Uhel2DDegree(tagA3POINT p1, tagA3POINT vertex, tagA3POINT p2)
{
    // The angle between the legs from vertex to p1 and to p2, without a sign and so from 0 to
    // about 180 degrees. Legs (1, 0) and (0, 1) have cosine 0 and give about 90.
    const double ux = p1.x - vertex.x, uy = p1.y - vertex.y;
    const double vx = p2.x - vertex.x, vy = p2.y - vertex.y;
    const double lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
    // A leg of length zero has no direction; 0 is returned instead of dividing by zero.
    if (lu == 0.0 || lv == 0.0)
        return 0.0f;
    double c = (ux * vx + uy * vy) / (lu * lv);
    // Rounding can push the cosine of (anti)parallel legs just past 1.
    if (c > 1.0)
        c = 1.0;
    else if (c < -1.0)
        c = -1.0;
    return float(std::acos(c) / kTurn * 360.0);
}

// Walks counter-clockwise (y upwards) from start and returns 1 if end is met no later than third.
// With start at 0, end at 90 and third at 180 degrees the result is 1; with third at 45 it is 0.
int ArcDirect2D(tagA3POINT start, tagA3POINT centre, tagA3POINT end, tagA3POINT third)
{
    const float a = std::atan2(start.y - centre.y, start.x - centre.x);
    float c = std::atan2(end.y - centre.y, end.x - centre.x);
    float d = std::atan2(third.y - centre.y, third.x - centre.x);
    // atan2 jumps at half a turn. Adding a turn to angles below the start angle makes both
    // differences non-negative sweeps from start.
    if (a > c)
        c += kTurnF;
    if (a > d)
        d += kTurnF;
    return (c - a <= d - a) ? 1 : 0;
}

// Half the sum of cross products along the closed outline, positive for counter-clockwise order
// with y upwards. The square (0,0), (1,0), (1,1), (0,1) sums to 2 and gives 1.
double Surface(const tagAPOINT* points, int count)
{
    if (!points || count <= 1)
        return 0.0;
    double sum = 0.0;
    for (int i = 0; i < count; ++i) {
        const tagAPOINT& a = points[i];
        // The last point is joined to the first, so the outline need not repeat its first point; a
        // repeated one adds nothing.
        const tagAPOINT& b = points[i + 1 < count ? i + 1 : 0];
        sum += double(a.x) * b.y - double(b.x) * a.y;
    }
    return sum / 2.0;
}

// Three answers: 1 clockwise, 0 counter-clockwise, -1 when the area is zero, which includes null
// and fewer than two points. Compare with 1, since -1 also counts as true.
int ClockWise(const tagAPOINT* points, int count)
{
    const double s = Surface(points, count);
    if (s < 0.0)
        return 1;
    if (s > 0.0)
        return 0;
    return -1;
}

namespace {

// The edge prev-cur whose ends are not strictly on one side of the ray's line (sPrev * s <= 0).
// Returns -1 when P lies on it, 1 when it crosses the ray ahead of P, else 0.
int EdgeEvent(double px, double py, const tagAPOINT& prev, const tagAPOINT& cur, float sPrev, float s)
{
    if (SameXY(prev, cur))
        return 0;
    if (OnSegment(px, py, prev, cur))
        return -1;
    const bool upPrev = sPrev > 0.0f, up = s > 0.0f;
    if (up == upPrev)
        return 0;
    // Sign of the crossing's x offset from P, scaled by sPrev - s (positive when upPrev).
    const double sa = (double(prev.y) - prev.x) - (py - px);
    const double sb = (double(cur.y) - cur.x) - (py - px);
    // With P = (0, 0), prev = (2, 0) and cur = (2, 3), sa is -2 and sb is 1, so num = -2 * 2 - 1 *
    // 2 = -6. Divided by -3 this is an offset of 2: the edge crosses the ray ahead of P, at (2,
    // 2).
    const double num = sa * (double(cur.x) - px) - sb * (double(prev.x) - px);
    return ((num > 0.0) == upPrev) ? 1 : 0;
}

}  // namespace

int IsPointInArea(tagAPOINT point, const tagAPOINT* points, int count)
{
    if (!points || count < 2)
        return 0;
    // Ray from P in the direction (1, 1). Each vertex is classed once by its side s of the
    // ray's line (on the line counts as below), so an edge crosses only when its ends lie on
    // different sides: a vertex the polygon merely touches, or an edge running along the ray,
    // never flips the parity. The classing runs in single precision, four vertices at a time,
    // as it is the whole cost of collision tests; the few edges that reach the line are
    // decided one by one in double.
    const double px = point.x, py = point.y;
    const float c = point.y - point.x;
    int crossings = 0;
    // Starting with the last vertex makes the closing edge the first one tested. The loops class
    // this vertex again, so the formula has to stay the same in all places, or its two edges could
    // disagree about its side.
    float sPrev = (points[count - 1].y - points[count - 1].x) - c;
    auto event = [&](int i, float sp, float s) {
        const tagAPOINT& prev = points[i > 0 ? i - 1 : count - 1];
        return EdgeEvent(px, py, prev, points[i], sp, s);
    };
    int i = 0;
    const unsigned char* base = reinterpret_cast<const unsigned char*>(points);
    const __m128 cv = _mm_set1_ps(c), zero = _mm_setzero_ps();
    for (; i + 4 <= count; i += 4) {
        const unsigned char* b = base + size_t(i) * sizeof(tagAPOINT);
        // Each load takes the 8 bytes at the start of a point, so x and y must remain the first
        // two floats of tagAPOINT.
        __m128 p01 = _mm_loadl_pi(zero, reinterpret_cast<const __m64*>(b));
        p01 = _mm_loadh_pi(p01, reinterpret_cast<const __m64*>(b + sizeof(tagAPOINT)));
        __m128 p23 = _mm_loadl_pi(zero, reinterpret_cast<const __m64*>(b + 2 * sizeof(tagAPOINT)));
        p23 = _mm_loadh_pi(p23, reinterpret_cast<const __m64*>(b + 3 * sizeof(tagAPOINT)));
        const __m128 xs = _mm_shuffle_ps(p01, p23, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 ys = _mm_shuffle_ps(p01, p23, _MM_SHUFFLE(3, 1, 3, 1));
        const __m128 sv = _mm_sub_ps(_mm_sub_ps(ys, xs), cv);
        // Shifts the sides by one lane so that each vertex meets its predecessor; lane 0 takes the
        // last side of the previous group.
        const __m128 pv = _mm_move_ss(_mm_shuffle_ps(sv, sv, _MM_SHUFFLE(2, 1, 0, 0)), _mm_set_ss(sPrev));
        // A set bit means both ends lie strictly on the same side, so the edge can be skipped.
        // With sPrev = -1 and sides -2, 3, 4, 0 the products are 2, -6, 12, 0: lanes 1 and 3 go to
        // the exact test.
        const int same = _mm_movemask_ps(_mm_cmpgt_ps(_mm_mul_ps(sv, pv), zero));
        float sArr[4];
        _mm_storeu_ps(sArr, sv);
        if (same != 0xF) {
            for (int k = 0; k < 4; ++k) {
                if (same & (1 << k))
                    continue;
                const int e = event(i + k, k == 0 ? sPrev : sArr[k - 1], sArr[k]);
                // A point on the outline counts as inside, whatever the parity so far.
                if (e < 0)
                    return 1;
                crossings += e;
            }
        }
        sPrev = sArr[3];
    }
    // The remaining up to three vertices, by the same rule as the groups of four.
    for (; i < count; ++i) {
        const float s = (points[i].y - points[i].x) - c;
        if (!(s * sPrev > 0.0f)) {
            const int e = event(i, sPrev, s);
            if (e < 0)
                return 1;
            crossings += e;
        }
        sPrev = s;
    }
    return crossings & 1;
}

// Solves for t along a1-a2 and then s along b1-b2; both must lie in 0..1, ends included. For
// (0,0)-(4,0) and (1,-1)-(1,1), d is 8, t is 2 / 8 = 0.25 and s is 0.5, so they cross at (1, 0).
int CrossVectors(tagAPOINT a1, tagAPOINT a2, tagAPOINT b1, tagAPOINT b2, tagAPOINT* crossing)
{
    const double d = (double(a2.x) - a1.x) * (double(b2.y) - b1.y) +
                     (double(a2.y) - a1.y) * (double(b1.x) - b2.x);
    // Parallel segments have no single crossing point and give 0, even when they overlap.
    if (d == 0.0)
        return 0;
    const double t = ((double(b2.y) - b1.y) * b1.x + (double(b1.x) - b2.x) * b1.y +
                      (double(b2.x) - b1.x) * a1.y + (double(b1.y) - b2.y) * a1.x) / d;
    if (t > 1.0 || t < 0.0)
        return 0;
    const double cx = a1.x + t * (double(a2.x) - a1.x);
    const double cy = a1.y + t * (double(a2.y) - a1.y);
    // Written as soon as the line through b meets segment a, before s is checked. It can therefore
    // be filled although the result is 0.
    if (crossing) {
        crossing->x = float(cx);
        crossing->y = float(cy);
    }
    double s;
    // Measured along x unless b is vertical, where that difference would be zero.
    if (b2.x != b1.x)
        s = (cx - b1.x) / (double(b2.x) - b1.x);
    else if (b2.y != b1.y)
        s = (cy - b1.y) / (double(b2.y) - b1.y);
    else
        return 0;
    return (s > 1.0 || s < 0.0) ? 0 : 1;
}

// Drops perpendiculars from point onto AB and BC of a three-point path; points must hold three
// entries. 1 means one foot and 2 a foot on each segment; 3 and 4 are their counterparts when the
// parameters are not positive and the range is widened to -1..1. With A (0,0), B (10,0), C (10,10)
// and point (4,3), t is 0.4 and s is 0.3: the result is 2, with feet (4,0) and (10,3).
int PointPlumb(tagAPOINT point, const tagAPOINT* points, tagAPOINT* foot, tagAPOINT* secondFoot,
               int* segment)
{
    if (segment)
        *segment = 0;
    if (!points)
        return 0;
    const tagAPOINT& A = points[0];
    const tagAPOINT& B = points[1];
    const tagAPOINT& C = points[2];
    auto put = [](tagAPOINT* out, float x, float y) {
        if (out) {
            out->x = x;
            out->y = y;
        }
    };
    if (SameXY(point, B)) {
        put(foot, point.x, point.y);
        return 1;
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float abx = B.x - A.x, aby = B.y - A.y;
    const float bcx = C.x - B.x, bcy = C.y - B.y;
    const float lab = abx * abx + aby * aby;
    const float lbc = bcx * bcx + bcy * bcy;
    // A zero-length segment has no parameter: NaN fails every range test, makes the product
    // test count as positive and the sign test as negative.
    const float t = lab != 0.0f ? (abx * (point.x - A.x) + aby * (point.y - A.y)) / lab : nan;
    const float s = lbc != 0.0f ? (bcx * (point.x - B.x) + bcy * (point.y - B.y)) / lbc : nan;
    auto onAB = [&](tagAPOINT* out) { put(out, A.x + t * abx, A.y + t * aby); };
    auto onBC = [&](tagAPOINT* out) { put(out, B.x + s * bcx, B.y + s * bcy); };
    auto in01 = [](float v) { return v >= 0.0f && v <= 1.0f; };
    auto in11 = [](float v) { return std::fabs(v) <= 1.0f; };
    // When BC supplies the only foot, it goes to the first output and segment is set to 1 to tell
    // it from a foot on AB.
    auto bc = [&](int result) {
        onBC(foot);
        if (segment)
            *segment = 1;
        return result;
    };

    // The parameters differ in sign or one is zero; AB is tried first and wins if both would fit.
    if (t * s <= 0.0f) {
        if (in01(t)) {
            onAB(foot);
            return 1;
        }
        return in01(s) ? bc(1) : 0;
    }
    if (t >= 0.0f) {
        if (in01(t) && in01(s)) {
            onAB(foot);
            onBC(secondFoot);
            return 2;
        }
        if (in01(t)) {
            onAB(foot);
            return 1;
        }
        return in01(s) ? bc(1) : 0;
    }
    // Negative parameters put the foot before the start of its segment; it is accepted up to one
    // segment length away.
    if (in11(t) && in11(s)) {
        onAB(foot);
        onBC(secondFoot);
        return 4;
    }
    if (in11(t)) {
        onAB(foot);
        return 3;
    }
    return in11(s) ? bc(3) : 0;
}

// Both pointers must be valid, as neither is checked.
float DistancePoints(const tagAPOINT* p, const tagAPOINT* q)
{
    return float(std::hypot(double(q->x) - p->x, double(q->y) - p->y));
}

// Both limits are included. With percent, the margin is a share of the reference: 200 with
// tolerance 5 accepts 190 to 210.
bool Tolerance(double value, double reference, double tolerance, bool percent)
{
    const double delta = percent ? reference / 100.0 * tolerance : tolerance;
    return reference - delta <= value && value <= reference + delta;
}

// Circle through three points: from the middle of b-c, k leads along the perpendicular to the
// centre. For (1,0), (0,1), (-1,0), d is -2 and k is 0.5, giving centre (0, 0) and radius 1.
int ArcParameters(tagA3POINT a, tagA3POINT b, tagA3POINT c, tagFPOINT* centre, float* radius)
{
    const float d = (b.y - c.y) * (b.x - a.x) + (c.x - b.x) * (b.y - a.y);
    // Collinear points have no circle; both outputs then stay untouched.
    if (d == 0.0f)
        return 0;
    const float k = ((c.x - a.x) * (a.x - b.x) + (c.y - a.y) * (a.y - b.y)) / (2.0f * d);
    const float mx = (c.x + b.x) / 2.0f + (b.y - c.y) * k;
    const float my = (c.y + b.y) / 2.0f + (c.x - b.x) * k;
    if (centre) {
        centre->x = mx;
        centre->y = my;
    }
    if (radius)
        *radius = float(std::hypot(double(mx) - b.x, double(my) - b.y));
    return 1;
}

// The reference radius is that of the first triple that is not collinear (collinear triples
// are passed over); with none the points lie on no circle.
int IsCircle(const tagAPOINT* points, int count)
{
    // Five points are the minimum, so at least three neighbouring triples are looked at.
    if (!points || count <= 4)
        return 0;
    bool haveRef = false;
    float ref = 0.0f;
    for (int i = 1; i <= count - 2; ++i) {
        bool ok = false;
        const float r = CircleRadius(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y,
                                     points[i + 1].x, points[i + 1].y, ok);
        if (!ok)
            continue;
        if (!haveRef) {
            haveRef = true;
            // Each later radius may differ from the reference by up to 2.0 units, an absolute
            // margin and not a percentage.
            ref = r;
        } else if (!Tolerance(r, ref, 2.0, false)) {
            return 0;
        }
    }
    return haveRef ? 1 : 0;
}

// Works like IsCircle, but the radii must be exactly equal, without a margin.
int IsCircle3P(const tagA3POINT* points, int count)
{
    if (!points || count <= 4)
        return 0;
    bool haveRef = false;
    float ref = 0.0f;
    for (int i = 1; i <= count - 2; ++i) {
        float r = 0.0f;
        if (!ArcParameters(points[i - 1], points[i], points[i + 1], nullptr, &r))
            continue;
        if (!haveRef) {
            haveRef = true;
            ref = r;
        } else if (r != ref) {
            return 0;
        }
    }
    return haveRef ? 1 : 0;
}
