// Natural cubic spline through a run of digitized points, each span parameterised by its chord
// length: the coefficients the digitized piece evaluates to insert smoothing points.
#pragma once
#include "common/SvExport.h"
#include "tablet/DigPoint.h"

// Coefficient arrays hold n pairs of doubles (x at 2i, y at 2i + 1). For span i, 0 <= i < n - 1,
// P(t) = A[i] + B[i] t + C[i] t^2 + D[i] t^3 for t from 0 to the span's chord length. B holds the
// tangent at every point; the last entries of A, C and D are left as they were.
// 0 on success; -1 when a work array cannot be had, n < 3 or two neighbours coincide (a span of
// length 0 has no parameterisation): nothing is written then.
DIGITISE_API int SplineCoefficients(int n, const DIGPOINT* points, double* A, double* B, double* C,
                                    double* D);

// Thomas algorithm, no pivoting: row i is lower[i-1] x[i-1] + diag[i] x[i] + upper[i] x[i+1] =
// rhs[i]. The inputs stay as they are. 0, or -1 when a work array cannot be had or a pivot is 0.
DIGITISE_API int SolveTridiagonal(int n, const double* diag, const double* upper, const double* lower,
                                  const double* rhs, double* out);

// The straight length of the span between two points, in double precision.
DIGITISE_API double SpanLength(const DIGPOINT& a, const DIGPOINT& b);
