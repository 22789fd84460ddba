/*
 * Builds the point list of a position mark in a fixed array: the corners are put in by kind,
 * turned about the origin and then shifted so that the centre of their box lies at (0, 0).
 */
#include "nesting/station/model/HN_CrossShape.h"
#include "nesting/station/model/HN_NestKus.h"

#include <algorithm>
#include <cfloat>

int MakeCrossShape(int kind, tagAPOINT** points, int* count, float angle, float scale)
{
    // One array serves every call, so the next call overwrites the points handed out before;
    // SetCrossCursorKus has them copied by the cursor's constructor.
    static tagAPOINT shape[10];
    const float k = 1000.0f * scale;
    int n = 0;
    auto put = [&](float x, float y, bool down) {
        ATR a;
        a.SetPen(1, down ? 1 : 0);
        shape[n++] = tagAPOINT(x, y, a);
    };
    if (kind == 1) {
        put(-k, -k, false);
        put(0, k, true);
        put(k, -k, true);
        put(-k, -k, true);
        // These two points carry down false but still count in the extremes below. With them all
        // four corners of the square are present, so the box centre stays at the origin at every
        // angle.
        put(-k, k, false);
        put(k, k, false);
    } else if (kind == 2) {
        put(-k, -k, false);
        put(-k, k, true);
        put(k, k, true);
        put(k, -k, true);
        put(-k, -k, true);
    } else {
        if (points)
            *points = nullptr;
        if (count)
            *count = 0;
        return 1;
    }
    double S, C;
    HN_QuadrantSinCos(angle, &S, &C);
    float minX = FLT_MAX, minY = FLT_MAX, maxX = -FLT_MAX, maxY = -FLT_MAX;
    for (int i = 0; i < n; ++i) {
        const double x = shape[i].x, y = shape[i].y;
        shape[i].x = float(x * C - y * S);
        shape[i].y = float(y * C + x * S);
        minX = std::min(minX, shape[i].x);
        maxX = std::max(maxX, shape[i].x);
        minY = std::min(minY, shape[i].y);
        maxY = std::max(maxY, shape[i].y);
    }
    const float cx = (minX + maxX) / 2, cy = (minY + maxY) / 2;
    for (int i = 0; i < n; ++i) {
        shape[i].x -= cx;
        shape[i].y -= cy;
    }
    if (points)
        *points = shape;
    if (count)
        *count = n;
    return 1;
}
