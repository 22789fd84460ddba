/*
 * Moves, turns and mirrors piece outlines in place and measures them. The array holds the outer
 * boundary first, up to outerCount, and the inner points after it. Move and turn change both parts
 * but take the extremes from the outer one, after the change; without points they return the
 * inverted extremes. The mirror also reverses the outer part and then sets the pens that the
 * reversal left at the wrong end.
 */
#include "nesting/station/model/HN_Outline.h"

namespace {

void SetPenDown(ATR& a, bool down, bool clearPen)
{
    a.SetPen(clearPen ? 0 : a.GetTypPenAll(), down ? 1 : 0);
}

}  // namespace

HN_OutlineExtremes HN_MoveOutline(tagAPOINT* points, int32_t n, int32_t outerCount, float dx, float dy)
{
    HN_OutlineExtremes e;
    for (int32_t i = 0; points && i < n; ++i) {
        points[i].x += dx;
        points[i].y += dy;
        if (i < outerCount)
            e.Add(points[i].x, points[i].y);
    }
    return e;
}

HN_OutlineExtremes HN_TurnOutline(tagAPOINT* points, int32_t n, int32_t outerCount, double S, double C)
{
    HN_OutlineExtremes e;
    for (int32_t i = 0; points && i < n; ++i) {
        const double x = points[i].x, y = points[i].y;
        points[i].x = float(x * C - y * S);
        points[i].y = float(y * C + x * S);
        if (i < outerCount)
            e.Add(points[i].x, points[i].y);
    }
    return e;
}

void HN_MirrorOutline(tagAPOINT* points, int32_t pointCount, int32_t outerCount, bool inX, bool clearPen)
{
    if (!points)
        return;
    const int32_t n = outerCount < pointCount ? outerCount : pointCount;
    // The swap happens in the first half of the walk and the sign change at every index, so each
    // outer point is negated once, at its new place.
    for (int32_t i = 0; i < n; ++i) {
        if (i < n / 2) {
            tagAPOINT& a = points[i];
            tagAPOINT& b = points[n - 1 - i];
            const tagAPOINT t = a;
            a = b;
            b = t;
        }
        if (inX)
            points[i].x = -points[i].x;
        else
            points[i].y = -points[i].y;
    }
    if (n > 0) {
        SetPenDown(points[n - 1].atr, true, clearPen);
        SetPenDown(points[0].atr, false, clearPen);
    }
    // A repeated point whose two copies differ in pen down: the second goes up, the first down.
    for (int32_t i = 2; i <= n - 2; ++i) {
        tagAPOINT& cur = points[i];
        tagAPOINT& prev = points[i - 1];
        if (cur.x == prev.x && cur.y == prev.y && cur.atr.IsPen() != prev.atr.IsPen()) {
            SetPenDown(cur.atr, false, clearPen);
            SetPenDown(prev.atr, true, clearPen);
        }
    }
    for (int32_t i = n; i < pointCount; ++i) {
        if (inX)
            points[i].x = -points[i].x;
        else
            points[i].y = -points[i].y;
    }
}

double HN_OutlineArea(const tagAPOINT* points, int32_t outerCount)
{
    double sum = 0.0;
    if (points)
        for (int32_t i = 0; i + 1 < outerCount; ++i)
            sum += (double(points[i + 1].x) - points[i].x) * (double(points[i + 1].y) + points[i].y);
    // A clockwise square (0,0), (0,10), (10,10), (10,0), (0,0) sums to 200 and gives 100.
    return sum / 2.0;
}
