/*
 * Holds a line as an array of points with pen attributes, edits it and measures distances to it.
 * capacity counts the allocated places and count the used ones; methods that allocate leave at
 * least one place spare. Inserting copies a source that overlaps the array, makes room, shifts the
 * tail and recomputes rect. SetPoints leaves rect alone, so ComputeRect has to follow it where
 * rect matters. The distance queries find the nearest point first, then pass it with its
 * neighbours to PointPlumb.
 */
#include "runtime/CLS_LK.h"
#include "common/ScopedWin.h"
#include "common/SvHeap.h"
#include "runtime/Geometry.h"

#include <windows.h>

#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

tagAPOINT* NewPoints(int n)
{
    // An empty line still gets one place, so null from here means that memory ran out.
    if (n < 1)
        n = 1;
    return SvHeapAllocArray<tagAPOINT>(size_t(n));
}


bool SamePoint(const tagAPOINT& a, const tagAPOINT& b)
{
    // Coordinates are compared exactly, with no tolerance.
    return a.atr.flags == b.atr.flags && a.atr.type == b.atr.type && a.atr.pen == b.atr.pen &&
           a.x == b.x && a.y == b.y;
}

float Dist(const tagAPOINT& a, const tagAPOINT& b) { return DistancePoints(&a, &b); }

}  // namespace

CLS_LK::CLS_LK()
    : direct(0), closed(0), type(LINE_OUTLINE), subtype(SUB_NOTCH), param(0), pen(0), capacity(0),
      count(0), rect(), points(nullptr)
{
}

CLS_LK::CLS_LK(const CLS_LK& o) : CLS_LK() { CopyFrom(o); }

CLS_LK& CLS_LK::operator=(const CLS_LK& o)
{
    if (this != &o)
        CopyFrom(o);
    return *this;
}

CLS_LK::~CLS_LK() { FreePoints(); }

void CLS_LK::CopyFrom(const CLS_LK& o)
{
    // The new array is made before the old one is freed. Both are sized from count, not from the
    // other line's capacity: 5 points get 6 places.
    tagAPOINT* copy = nullptr;
    int cap = 0;
    if (o.points) {
        cap = o.count + 1;
        copy = NewPoints(cap);
        if (copy && o.count > 0)
            std::memcpy(copy, o.points, size_t(o.count) * sizeof(tagAPOINT));
    }
    FreePoints();
    direct = o.direct;
    closed = o.closed;
    type = o.type;
    subtype = o.subtype;
    param = o.param;
    pen = o.pen;
    rect = o.rect;
    if (o.points && !copy) {
        // Out of memory: an empty line rather than one sharing the other's array.
        type = LINE_UNUSED;
        count = capacity = 0;
        return;
    }
    points = copy;
    count = copy ? o.count : 0;
    capacity = cap;
}

void CLS_LK::FreePoints()
{
    SvHeapFree(points);
    points = nullptr;
    count = 0;
    capacity = 0;
}

int CLS_LK::SetPoints(const tagAPOINT* pts, int n)
{
    // The old array goes first, so pts must not point into this line. A null pts still sets count
    // to n but copies nothing.
    FreePoints();
    if (n < 0)
        n = 0;
    points = NewPoints(n + 1);
    if (!points)
        return 0;
    if (n > 0 && pts)
        std::memcpy(points, pts, size_t(n) * sizeof(tagAPOINT));
    count = n;
    capacity = n + 1;
    return 1;
}

int CLS_LK::operator==(const CLS_LK& o) const
{
    if (count != o.count || rect != o.rect || direct != o.direct || closed != o.closed ||
        type != o.type || subtype != o.subtype || pen != o.pen)
        return 0;
    // param takes part only for these two types; lines of another type are equal even when it
    // differs.
    if ((type == LINE_PARAM2 || type == LINE_PARAM3) && param != o.param)
        return 0;
    // A line without an array differs from one with an empty array, though both counts are 0.
    if (!points || !o.points)
        return (!points && !o.points) ? 1 : 0;
    for (int i = 0; i < count; ++i)
        if (!SamePoint(points[i], o.points[i]))
            return 0;
    return 1;
}

int CLS_LK::operator!=(const CLS_LK& o) const { return *this == o ? 0 : 1; }

int CLS_LK::IsReady(int i) const { return (points && i >= 0 && i < count) ? 1 : 0; }

int CLS_LK::HasNotch() const
{
    for (int i = 0; points && i < count; ++i)
        if (points[i].atr.IsSNotch() || points[i].atr.IsWNotch())
            return 1;
    return 0;
}

int CLS_LK::HasDrill() const
{
    for (int i = 0; points && i < count; ++i)
        if (points[i].atr.IsDrill())
            return 1;
    return 0;
}

int CLS_LK::ChangeDirect()
{
    if (!points || count < 1)
        return 0;
    // Building the reversed line in a new array leaves the old one untouched when memory runs out.
    // rect needs no update, since no point moves.
    const int cap = capacity > count ? capacity : count + 1;
    tagAPOINT* rev = NewPoints(cap);
    if (!rev)
        return 0;
    for (int i = 0; i < count; ++i)
        rev[i] = points[count - 1 - i];
    // Pen flags belong to the move that ends at a point; reversed, the old first point ends a
    // drawn segment and the new first point starts with the pen up.
    rev[count - 1].atr.SetPen(rev[count - 1].atr.GetTypPenAll(), 1);
    rev[0].atr.SetPen(rev[0].atr.GetTypPenAll(), 0);
    for (int k = 2; k < count - 1; ++k) {
        tagAPOINT& cur = rev[k];
        tagAPOINT& prev = rev[k - 1];
        const float dx = std::fabs(cur.x - prev.x), dy = std::fabs(cur.y - prev.y);
        // A plain reversal leaves the pen-up flag at the wrong end of a gap. Flags 0 1 0 1 1
        // reverse to 1 1 0 1 0, and the two ends are then set to give 0 1 0 1 1. At k = 3, if the
        // gap is under 2 on both axes, the pair 0 1 becomes 1 0, so the result is 0 1 1 0 1 and
        // the second stroke starts with the pen up.
        if (cur.atr.IsPen() != prev.atr.IsPen() && dx < 2.0f && dy < 2.0f) {
            cur.atr.SetPen(cur.atr.GetTypPenAll(), 0);
            prev.atr.SetPen(prev.atr.GetTypPenAll(), 1);
        }
        // Tests the flags as the step above left them. Of two pen-up points in a row that are
        // close together, the earlier becomes drawn and the later stays up.
        if (!cur.atr.IsPen() && !prev.atr.IsPen() && dx < 15.0f && dy < 15.0f) {
            cur.atr.SetPen(cur.atr.GetTypPenAll(), 0);
            prev.atr.SetPen(prev.atr.GetTypPenAll(), 1);
        }
    }
    SvHeapFree(points);
    points = rev;
    capacity = cap;
    direct = direct ? 0 : 1;
    return 1;
}

// Makes room for `added` more points (capacity + added + 10 when full); 0 when memory runs out.
int CLS_LK::Grow(int added)
{
    // The strict comparison keeps one place spare: with capacity 11, count 10 and 1 added, 11 < 11
    // fails and the array grows to 22 places.
    if (count + added < capacity)
        return 1;
    const int cap = capacity + added + 10;
    tagAPOINT* bigger = NewPoints(cap);
    if (!bigger)
        return 0;
    if (count > 0)
        std::memcpy(bigger, points, size_t(count) * sizeof(tagAPOINT));
    // From here on, pointers into the old array are dead, which is why callers build a SourceCopy
    // before calling Grow.
    SvHeapFree(points);
    points = bigger;
    capacity = cap;
    return 1;
}

namespace {

// The new points may come from the line's own array, which growing releases: take a copy
// first in that case.
struct SourceCopy {
    sv::HeapPtr<tagAPOINT> copy;
    const tagAPOINT* src;
    SourceCopy(const tagAPOINT* pts, int n, const tagAPOINT* own, int ownCap) : src(pts)
    {
        // Tests for overlap with the whole allocated range, not just the used part. The copy is
        // needed even when nothing grows, because the inserting methods shift points in place
        // before they read the source.
        if (own && pts + n > own && pts < own + ownCap) {
            copy.reset(NewPoints(n));
            if (copy)
                std::memcpy(copy.get(), pts, size_t(n) * sizeof(tagAPOINT));
            // Null when the copy failed; callers test src and give up before changing the line.
            src = copy.get();
        }
    }
};

}  // namespace

int CLS_LK::InsertPointsBefore(int i, tagAPOINT* pts, int n)
{
    if (!IsReady(i) || !pts || n < 1)
        return -1;
    SourceCopy src(pts, n, points, capacity);
    if (!src.src || !Grow(n))
        return -1;
    // With 5 points, i = 2 and n = 3, points 2 to 4 move to 5 to 7 and the new ones fill 2 to 4.
    // The ranges can overlap, hence memmove.
    std::memmove(points + i + n, points + i, size_t(count - i) * sizeof(tagAPOINT));
    std::memcpy(points + i, src.src, size_t(n) * sizeof(tagAPOINT));
    count += n;
    ComputeRect();
    return i;
}

int CLS_LK::InsertPointsAfter(int i, tagAPOINT* pts, int n)
{
    if (!IsReady(i) || !pts || n < 1)
        return -1;
    // After the last point there is no tail to shift. This path returns the index of the first new
    // point, i + 1, while the path below returns i.
    if (i == count - 1)
        return AppendPoints(pts, n);
    SourceCopy src(pts, n, points, capacity);
    if (!src.src || !Grow(n))
        return -1;
    std::memmove(points + i + 1 + n, points + i + 1, size_t(count - i - 1) * sizeof(tagAPOINT));
    std::memcpy(points + i + 1, src.src, size_t(n) * sizeof(tagAPOINT));
    count += n;
    ComputeRect();
    return i;
}

int CLS_LK::InsertPointBefore(int i, tagAPOINT& point) { return InsertPointsBefore(i, &point, 1); }

int CLS_LK::InsertPointAfter(int i, tagAPOINT& point) { return InsertPointsAfter(i, &point, 1); }

int CLS_LK::AppendPoints(tagAPOINT* pts, int n)
{
    if (!pts || n < 1)
        return -1;
    SourceCopy src(pts, n, points, capacity);
    if (!src.src)
        return -1;
    // Also taken by a line that has an array but no points; that array is replaced, not reused.
    if (!points || count < 1) {
        tagAPOINT* fresh = NewPoints(n + 10);
        if (!fresh)
            return -1;
        SvHeapFree(points);
        points = fresh;
        capacity = n + 10;
        count = 0;
    } else if (!Grow(n)) {
        return -1;
    }
    std::memcpy(points + count, src.src, size_t(n) * sizeof(tagAPOINT));
    count += n;
    ComputeRect();
    return count - n;
}

// Deleting recomputes the rectangle too, so hit tests against it never see a stale box.
int CLS_LK::DeletePoint(int i)
{
    if (!points || count < 1)
        return -1;
    // -1 stands for the last point. The result is 1 while points remain, 0 when the line is now
    // empty and -1 when nothing was deleted.
    if (i == -1)
        i = count - 1;
    if (i < 0 || i >= count)
        return -1;
    std::memmove(points + i, points + i + 1, size_t(count - i - 1) * sizeof(tagAPOINT));
    --count;
    ComputeRect();
    return count > 0 ? 1 : 0;
}

int CLS_LK::DeletePoints(int first, int last)
{
    if (last == -1)
        last = count - 1;
    if (!IsReady(first) || !IsReady(last) || last < first)
        return -1;
    const int removed = last - first + 1;
    if (count - removed >= 1) {
        // Both ends are included: with 6 points, deleting 1 to 3 moves points 4 and 5 down to 1
        // and 2 and leaves 3.
        std::memmove(points + first, points + last + 1, size_t(count - last - 1) * sizeof(tagAPOINT));
        count -= removed;
    } else {
        count = 0;
    }
    ComputeRect();
    return count > 0 ? 1 : 0;
}

void CLS_LK::ComputeRect()
{
    if (!points || count < 1) {
        rect = FRECT(0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    // y grows upwards here: t ends as the largest y and b as the smallest.
    float l = points[0].x, r = points[0].x, t = points[0].y, b = points[0].y;
    for (int i = 1; i < count; ++i) {
        const float x = points[i].x, y = points[i].y;
        if (x < l) l = x;
        if (x > r) r = x;
        if (y < b) b = y;
        if (y > t) t = y;
    }
    rect = FRECT(l, t, r, b);
}

int CLS_LK::SearcheNearPointIndex(tagAPOINT& p) const
{
    if (!points || count < 1)
        return -1;
    int best = 0;
    float bestDist = FLT_MAX;
    for (int i = 0; i < count; ++i) {
        const float d = Dist(p, points[i]);
        // The strict test lets the lowest index win a tie, so a line that ends on its first point
        // reports 0 rather than the last index.
        if (d < bestDist) {
            bestDist = d;
            best = i;
        }
    }
    return best;
}

int CLS_LK::SearcheNearVectorIndex(tagAPOINT& p) const
{
    const int j = SearcheNearPointIndex(p);
    if (j < 0)
        return j;
    if (count < 2)
        return -2;
    // Gives the index before the nearest point, except for the last point, which gives its own.
    // With 5 points, nearest 0 gives -1, 2 gives 1 and 4 gives 4. An empty line gives -1 as well,
    // so callers must rule it out first.
    return j < count - 1 ? j - 1 : j;
}

int CLS_LK::ComputePlumbNear(tagAPOINT& p, tagAPOINT* foot, int* segment) const
{
    if (!points || count < 1)
        return -2;
    const int k = SearcheNearVectorIndex(p);
    if (k < -1)
        return -2;
    // Wrapping relies on a closed line repeating its first point at the end; a triangle then has 4
    // points, the fewest accepted here.
    const bool wrap = closed && count > 3;
    tagAPOINT T[3];
    // T[1] is the nearest point in each branch, with its neighbours around it. At an open end the
    // missing neighbour is the end point itself, which makes a segment of zero length.
    if (k >= 0 && k + 2 < count) {
        T[0] = points[k];
        T[1] = points[k + 1];
        T[2] = points[k + 2];
    } else if (k == count - 1) {
        T[0] = points[k - 1];
        T[1] = points[k];
        T[2] = wrap ? points[1] : points[k];
    } else if (k == -1) {
        T[0] = wrap ? points[count - 2] : points[0];
        T[1] = points[0];
        T[2] = points[1];
    } else {
        return -2;
    }
    tagAPOINT f1, f2;
    int s = 0;
    const int r = PointPlumb(p, T, &f1, &f2, &s);
    if (r <= 0)
        return -2;
    // Set only when the nearest point is an inner one; otherwise the caller's value stays as it
    // was.
    if (segment && k >= 0 && k + 2 < count)
        *segment = s;
    tagAPOINT chosen = f1;
    // Of two feet, result 2 takes the one nearer to p, but result 4 the one nearer to the middle
    // point.
    if (r == 2 && Dist(p, f2) < Dist(p, f1))
        chosen = f2;
    else if (r == 4 && Dist(T[1], f2) < Dist(T[1], f1))
        chosen = f2;
    if (foot) {
        foot->x = chosen.x;
        foot->y = chosen.y;
        foot->atr.ClearAtr();
    }
    return k;
}

int CLS_LK::ComputePlumbFar(tagAPOINT&, tagAPOINT*, int*) const { return -1; }

// The distance of p to the line near its nearest point: to the foot of the perpendicular when
// the foot lies on the line itself, else to the nearest point (a foot on an extension lies off
// the line).
float CLS_LK::ComputeDistance(tagAPOINT& p) const
{
    if (!points || count < 1)
        return FLT_MAX;
    const int k = SearcheNearVectorIndex(p);
    // A single point has no segment and gives k = -2, so it is answered before the branches below.
    if (count == 1)
        return Dist(p, points[0]);
    const bool wrap = closed && count > 3;
    tagAPOINT T[3];
    if (k >= 0 && k + 2 < count) {
        T[0] = points[k];
        T[1] = points[k + 1];
        T[2] = points[k + 2];
    } else if (k == count - 1 || k == -1) {
        // The two ends of a wrapped line are the same place, so one set of neighbours serves for
        // both. An open end is doubled in T[0] and T[1], which leaves T[1] to T[2] as the real
        // segment.
        if (wrap) {
            T[0] = points[count - 2];
            T[1] = points[0];
            T[2] = points[1];
        } else if (k == -1) {
            T[0] = points[0];
            T[1] = points[0];
            T[2] = points[1];
        } else {
            T[0] = points[count - 1];
            T[1] = points[count - 1];
            T[2] = points[count - 2];
        }
    } else {
        return FLT_MAX;
    }
    tagAPOINT f1, f2;
    int s = 0;
    const int r = PointPlumb(p, T, &f1, &f2, &s);
    auto onSpan = [](const tagAPOINT& f, const tagAPOINT& a, const tagAPOINT& b) {
        const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
        // t is the projection scaled by the squared length, which avoids a division. For a span
        // from (0,0) to (10,0), a foot at (12,0) gives 120, above 100, so it lies off the span. A
        // doubled end point has length 0 and never counts.
        const double t = dx * (double(f.x) - a.x) + dy * (double(f.y) - a.y);
        return dx * dx + dy * dy > 0.0 && t >= 0.0 && t <= dx * dx + dy * dy;
    };
    auto toFoot = [&](const tagAPOINT& f, int seg) {
        const bool on = seg == 0 ? onSpan(f, T[0], T[1]) : onSpan(f, T[1], T[2]);
        // T[1] is the nearest point, the fallback for a foot on an extension.
        return on ? Dist(p, f) : Dist(p, T[1]);
    };
    switch (r) {
    case 1:
        return Dist(p, f1);
    case 2: {
        const float a = Dist(p, f1), b = Dist(p, f2);
        return a < b ? a : b;
    }
    case 3:
        return toFoot(f1, s);
    case 4:
        // The foot nearer to the middle point, as ComputePlumbNear picks it.
        return Dist(T[1], f2) < Dist(T[1], f1) ? toFoot(f2, 1) : toFoot(f1, 0);
    default:
        return FLT_MAX;
    }
}

float CLS_LK::ComputeDistancePoint(int i, tagAPOINT& p) const
{
    // An index out of range gives the largest float, so it cannot win a search for the smallest
    // distance.
    return IsReady(i) ? Dist(p, points[i]) : FLT_MAX;
}

bool CLS_LK::IsPointIn(tagAPOINT& p) const
{
    // An open line has no inside, so the answer is false wherever p lies.
    if (!points || count < 1 || !closed)
        return false;
    return IsPointInArea(p, points, count) != 0;
}
