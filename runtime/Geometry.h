// Plane geometry of piece outlines and the small 3-D point types. y points upwards: a positive
// signed area runs counter-clockwise.
#pragma once

#include "common/Points.h"
#include "common/SvExport.h"

#include <cstdint>

#pragma pack(push, 1)

struct tagL3POINT;

struct YRDLL_API tagF3POINT
{
    float x;
    float y;
    float z;

    tagF3POINT();
    tagF3POINT(float x, float y, float z);
    tagF3POINT(const tagF3POINT& p);
    tagF3POINT(const tagFPOINT& p);
    tagF3POINT(const tagLPOINT& p);
    tagF3POINT(const tagL3POINT& p);
    tagF3POINT& operator=(const tagF3POINT& p);
};

struct YRDLL_API tagL3POINT
{
    int32_t x;
    int32_t y;
    int32_t z;

    tagL3POINT();
    tagL3POINT(int32_t x, int32_t y, int32_t z);
    tagL3POINT(const tagL3POINT& p);
    tagL3POINT(const tagLPOINT& p);
    tagL3POINT(const tagFPOINT& p);   // truncated toward zero
    tagL3POINT(const tagF3POINT& p);  // truncated toward zero
    tagL3POINT& operator=(const tagL3POINT& p);
};

struct YRDLL_API tagA3POINT
{
    float x;
    float y;
    float z;
    ATR atr;

    tagA3POINT();
    tagA3POINT(float x, float y, float z, ATR a);
    tagA3POINT(const tagA3POINT& p);
    tagA3POINT(const tagL3POINT& p);
    tagA3POINT& operator=(const tagA3POINT& p);
    // Takes x and y of the plane point, z = 0; the attribute stays as it was.
    tagA3POINT& operator=(const tagAPOINT& p);
};

#pragma pack(pop)

static_assert(sizeof(tagF3POINT) == 12 && sizeof(tagL3POINT) == 12, "3-D points are 12 bytes");
static_assert(sizeof(tagA3POINT) == 17, "attributed 3-D points are 17-byte records");

// Angle in degrees (0..180, unsigned) at `vertex` between the legs to p1 and p2; 0 when a leg
// has no length.
YRDLL_API float Uhel2DDegree(tagA3POINT p1, tagA3POINT vertex, tagA3POINT p2);
// 1 when, turning counter-clockwise about `centre` from `start`, `end` is reached no later than
// `third`: an arc from start through third to end then runs clockwise. 0 otherwise.
YRDLL_API int ArcDirect2D(tagA3POINT start, tagA3POINT centre, tagA3POINT end, tagA3POINT third);
// Signed area of the polygon of the points (closed implicitly from the last point to the first).
YRDLL_API double Surface(const tagAPOINT* points, int count);
// 1 clockwise, 0 counter-clockwise, -1 zero area.
YRDLL_API int ClockWise(const tagAPOINT* points, int count);
// 1 when the point lies inside the polygon or on its boundary, else 0. The polygon closes
// implicitly from the last point to the first.
YRDLL_API int IsPointInArea(tagAPOINT point, const tagAPOINT* points, int count);
// 1 when the segments a1-a2 and b1-b2 cross (ends included); x and y of the crossing are
// written whenever it lies on a1-a2.
YRDLL_API int CrossVectors(tagAPOINT a1, tagAPOINT a2, tagAPOINT b1, tagAPOINT b2, tagAPOINT* crossing);
// Feet of the perpendiculars from `point` onto A-B and B-C (points[0..2]); result 0..4, see
// CLS_LK for how the two feet are chosen. Only x and y of the feet are written.
YRDLL_API int PointPlumb(tagAPOINT point, const tagAPOINT* points, tagAPOINT* foot,
                         tagAPOINT* secondFoot, int* segment);
YRDLL_API float DistancePoints(const tagAPOINT* p, const tagAPOINT* q);
// reference - delta <= value <= reference + delta, delta = tolerance or reference% of it.
YRDLL_API bool Tolerance(double value, double reference, double tolerance, bool percent);
// 1 when at least five points lie on one circle (radii of consecutive triples within 2.0).
YRDLL_API int IsCircle(const tagAPOINT* points, int count);
// As IsCircle for 3-D points, with radii that must be equal.
YRDLL_API int IsCircle3P(const tagA3POINT* points, int count);
// Centre and radius of the circle through a, b and c; 0 (nothing written) for collinear points.
YRDLL_API int ArcParameters(tagA3POINT a, tagA3POINT b, tagA3POINT c, tagFPOINT* centre, float* radius);
