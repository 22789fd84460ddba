// Small plane helpers of the DXF exchange, also compiled into the runtime library for its
// point resampling. Each module has its own copy; none is exported.
#pragma once
#include <cstdint>

// Euclidean distance of (x1, y1) and (x2, y2), in double precision.
double DistanceXY(float x1, float y1, float x2, float y2);

// Crossings of the line through (x1, y1)-(x2, y2) (parameter t: 0 at the first point, 1 at the
// second) with the circle about (cx, cy). All outputs are zeroed first. Returns -1 when the two
// points coincide or the line misses the circle, else 0 with t1 <= t2 and their points.
int LineCircleIntersect(float x1, float y1, float x2, float y2, float cx, float cy, float radius,
                        float& t1, float& x1Out, float& y1Out, float& t2, float& x2Out,
                        float& y2Out);

// Length of the path from point `start` up to the next point whose flag is 1 (or the last
// point); `end` receives that point's index.
float PathRunLength(const float* xs, const float* ys, const uint8_t* flags, int count, int start,
                    int& end);

// Divides `length` into whole steps close to `step`: count = length / step + 2/3, truncated;
// fitted = length / count (length itself when the count is 0). Returns 0.
int FitStep(float step, float length, float& fitted);

// The multiple of `step` nearest to `value`, halves away from zero; the sign of value.
float SnapToStep(float value, float step);
