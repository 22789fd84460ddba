// Natural cubic spline coefficients by chord length.
#include "tablet/Spline.h"
#include <cmath>
#include <new>
#include <vector>

double SpanLength(const DIGPOINT& a, const DIGPOINT& b)
{
    // 64-bit: the squares of differences beyond 46,340 counts do not fit 32 bits.
    const int64_t dx = int64_t(b.x) - a.x;
    const int64_t dy = int64_t(b.y) - a.y;
    return std::sqrt(double(dx * dx + dy * dy));
}

int SolveTridiagonal(int n, const double* diag, const double* upper, const double* lower,
                     const double* rhs, double* out)
{
    if (n < 1)
        return -1;
    try {
        const size_t N = static_cast<size_t>(n);
        std::vector<double> d(N), r(N);
        d[0] = diag[0];
        r[0] = rhs[0];
        for (int i = 1; i < n; ++i) {
            if (d[i - 1] == 0.0)
                return -1;
            const double m = lower[i - 1] / d[i - 1];
            d[i] = diag[i] - m * upper[i - 1];
            r[i] = rhs[i] - m * r[i - 1];
        }
        if (d[n - 1] == 0.0)
            return -1;
        out[n - 1] = r[n - 1] / d[n - 1];
        for (int i = n - 2; i >= 0; --i)
            out[i] = (r[i] - upper[i] * out[i + 1]) / d[i];
        return 0;
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

int SplineCoefficients(int n, const DIGPOINT* p, double* A, double* B, double* C, double* D)
{
    if (n < 3 || !p)
        return -1;
    const size_t N = size_t(n);
    // Every span must have a length before anything is written.
    for (size_t i = 0; i + 1 < N; ++i)
        if (p[i].x == p[i + 1].x && p[i].y == p[i + 1].y)
            return -1;
    // No work arrays of its own (a large block taken and given back on every call costs more
    // than the arithmetic): span i's length is kept in A at 2i + 1 and the eliminated diagonal
    // of row i < n - 1 in D at 2i, until the coefficients of span i replace them; the
    // eliminated right sides are kept in C. The last entries of A, C and D stay as they were.
    auto h = [A](size_t i) -> double& { return A[2 * i + 1]; };
    auto dd = [D](size_t i) -> double& { return D[2 * i]; };
    for (size_t i = 0; i + 1 < N; ++i)
        h(i) = SpanLength(p[i], p[i + 1]);
    // The tridiagonal system is the same for x and y, so both are eliminated in one pass (the
    // Thomas algorithm, as SolveTridiagonal). Rows 0 and n-1 are the natural end condition in
    // tangent form: 2 B0 + B1 = 3 dP0 / h0. The upper diagonal is 1 in row 0 and 1/h[i] in row i.
    auto upper = [&h](size_t i) { return i == 0 ? 1.0 : 1.0 / h(i); };
    double* r = C;
    double ddPrevious = 2.0, ddLast = 0.0;
    dd(0) = 2.0;
    r[0] = 3.0 * double(int64_t(p[1].x) - p[0].x) / h(0);
    r[1] = 3.0 * double(int64_t(p[1].y) - p[0].y) / h(0);
    double lastX = 0.0, lastY = 0.0;
    for (size_t i = 1; i < N; ++i) {
        double diag, lower, rx, ry;
        if (i + 1 < N) {
            const double inv0 = 1.0 / h(i - 1), inv1 = 1.0 / h(i);
            diag = 2.0 * (inv0 + inv1);
            lower = inv0;
            const double q0 = inv0 * inv0, q1 = inv1 * inv1;
            rx = 3.0 * (double(int64_t(p[i + 1].x) - p[i].x) * q1 + double(int64_t(p[i].x) - p[i - 1].x) * q0);
            ry = 3.0 * (double(int64_t(p[i + 1].y) - p[i].y) * q1 + double(int64_t(p[i].y) - p[i - 1].y) * q0);
        } else {
            diag = 2.0;
            lower = 1.0;
            rx = 3.0 * double(int64_t(p[i].x) - p[i - 1].x) / h(i - 1);
            ry = 3.0 * double(int64_t(p[i].y) - p[i - 1].y) / h(i - 1);
        }
        const double m = lower / ddPrevious;
        const double d = diag - m * upper(i - 1);
        rx -= m * r[2 * (i - 1)];
        ry -= m * r[2 * (i - 1) + 1];
        if (i + 1 < N) {
            dd(i) = d;
            r[2 * i] = rx;
            r[2 * i + 1] = ry;
        } else {
            ddLast = d;
            lastX = rx;
            lastY = ry;
        }
        ddPrevious = d;
    }
    B[2 * (N - 1)] = lastX / ddLast;
    B[2 * (N - 1) + 1] = lastY / ddLast;
    for (size_t i = N - 1; i-- > 0;) {
        const double u = upper(i);
        B[2 * i] = (r[2 * i] - u * B[2 * (i + 1)]) / dd(i);
        B[2 * i + 1] = (r[2 * i + 1] - u * B[2 * (i + 1) + 1]) / dd(i);
    }
    for (size_t i = 0; i + 1 < N; ++i) {
        const double inv = 1.0 / h(i), inv2 = inv * inv;
        for (int axis = 0; axis < 2; ++axis) {
            const size_t k = 2 * i + size_t(axis);
            const double v0 = double(axis == 0 ? p[i].x : p[i].y);
            const double v1 = double(axis == 0 ? p[i + 1].x : p[i + 1].y);
            const double b0 = B[k], b1 = B[k + 2];
            A[k] = v0;
            C[k] = 3.0 * (v1 - v0) * inv2 - (2.0 * b0 + b1) * inv;
            D[k] = 2.0 * (v0 - v1) * inv2 * inv + (b0 + b1) * inv2;
        }
    }
    return 0;
}
