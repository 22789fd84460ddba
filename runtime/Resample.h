// Resampling of a polyline as a chain of points about one step apart.
#pragma once

#include "common/Points.h"
#include "common/SvExport.h"

// Rebuilds the polyline as points about `step` apart, keeping its first and last point and its
// corners (turn flag) and evening the step out so that every run between them ends on a whole
// step; new points lie on a 0.08 grid. *result receives a zero-filled block of count + 2 points
// from the process heap (pen word 1, pen down except on the first point); the result is the
// number of points, 0 (and *result null) for fewer than two points, a step that is not
// positive, or when memory runs out.
YRDLL_API int InsetPt(const tagAPOINT* points, int count, tagAPOINT** result, float step);
// Frees a block made by InsetPt and sets the pointer to null; returns 0.
YRDLL_API int InsetPtFree(tagAPOINT** result);
