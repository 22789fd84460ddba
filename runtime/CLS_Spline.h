// Smoothing of outline points: a uniform cubic B-spline that approximates them, or an
// interpolating spline parameterised by chord length, computed piece by piece between corners.
#pragma once

#include "runtime/Geometry.h"
#include "common/Points.h"
#include "common/SvExport.h"

class YRDLL_API CLS_Spline
{
public:
    CLS_Spline();
    ~CLS_Spline();
    CLS_Spline(const CLS_Spline&) = delete;
    CLS_Spline& operator=(const CLS_Spline&) = delete;

    // Uniform cubic B-spline sampled twice per span (t = 0 and t = 0.5). null (nothing
    // changed) for fewer than 7 points or when memory runs out. With keepTurns, a span that
    // starts at a corner yields the corner itself. The result belongs to the object and lives
    // until the next call of the same kind.
    tagAPOINT* BetaSpline(const tagAPOINT* points, int count, int& resultCount, int keepTurns);
    tagA3POINT* BetaSpline(const tagA3POINT* points, int count, int& resultCount, int keepTurns);

    // Interpolating chord-length spline, piece by piece between corners. `steps` 0 adds the
    // middle of every span; otherwise each piece is resampled to that many points at equal arc
    // length (steps == count: every piece keeps its own number of points). The number of points
    // written is added to resultCount. null when memory runs out.
    tagAPOINT* NoUniformSpline(const tagAPOINT* points, int count, int& resultCount, int steps);

    // The spline of one piece (x and y; z of the result is 0). result receives a zero-filled
    // block of resultCount + 1 points from the process heap, which the caller frees there.
    // 1, or -1 for fewer than 3 points, a negative step count or when memory runs out.
    int nunispl(const tagA3POINT* points, int count, int& resultCount, tagA3POINT** result, int steps);

private:
    void FreePlane();
    void FreeSpace();

    tagAPOINT* plane_;
    tagA3POINT* space_;
};
