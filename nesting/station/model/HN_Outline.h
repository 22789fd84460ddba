// Outline steps that the pieces of both stations share: the extremes of the outer points,
// the mirror of an outline with its pen fix-up, and the area of the outer boundary.
#pragma once
#include "common/Points.h"
#include <cfloat>
#include <cstdint>

// The extremes of points, grown from the inverted extreme.
struct HN_OutlineExtremes
{
    float minX = FLT_MAX, minY = FLT_MAX, maxX = -FLT_MAX, maxY = -FLT_MAX;
    void Add(float x, float y)
    {
        if (x < minX)
            minX = x;
        if (x > maxX)
            maxX = x;
        if (y < minY)
            minY = y;
        if (y > maxY)
            maxY = y;
    }
    float CentreX() const { return (minX + maxX) / 2; }
    float CentreY() const { return (minY + maxY) / 2; }
    FRECT Box() const { return FRECT(minX, maxY, maxX, minY); }
};

// Moves n points by dx, dy; the extremes of the outer ones [0, outerCount) after the move.
HN_OutlineExtremes HN_MoveOutline(tagAPOINT* points, int32_t n, int32_t outerCount, float dx, float dy);
// Turns n points about the origin by the sine S and cosine C (in double precision, stored as
// float); the extremes of the turned outer ones.
HN_OutlineExtremes HN_TurnOutline(tagAPOINT* points, int32_t n, int32_t outerCount, double S, double C);

// Mirrors n points about the y axis (inX) or the x axis, the outer boundary [0, outerCount)
// reversed so that it keeps its direction: its last point pen down, its first pen up, and a
// repeated point whose copies differ in pen state made up then down. clearPen: those points
// also get pen word 0; otherwise they keep their pen words.
void HN_MirrorOutline(tagAPOINT* points, int32_t n, int32_t outerCount, bool inX, bool clearPen);

// Half the sum of (x[i+1] - x[i]) * (y[i+1] + y[i]) over the outer boundary, without the
// closing segment: positive for a boundary running clockwise (y up).
double HN_OutlineArea(const tagAPOINT* points, int32_t outerCount);
