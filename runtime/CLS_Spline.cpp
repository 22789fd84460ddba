/*
 * Smooths point lists in two ways. BetaSpline blends neighbouring points through Beta, so the
 * curve passes near them rather than through them, apart from the ends and, on request, turn
 * points. NoUniformSpline cuts the list at turn points and hands each piece to nunispl, which fits
 * a cubic curve through the points with Chords, Tangents and Spans and then samples it. The object
 * owns one plane and one space result, each freed by the next successful call of its kind or by
 * the destructor; an array from nunispl belongs to its caller.
 */
#include "runtime/CLS_Spline.h"
#include "common/SvHeap.h"

#include <windows.h>

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace {

template <class T>
T* HeapPoints(size_t n)
{
    return SvHeapAllocArray<T>(n ? n : 1);
}


// Weights of the uniform cubic B-spline at t = 0 (1 4 1 over 6) and t = 0.5 (1 23 23 1 over 48).
template <class P>
void Blend0(const P* p, float& x, float& y)
{
    x = (p[0].x + 4.0f * p[1].x + p[2].x) / 6.0f;
    y = (p[0].y + 4.0f * p[1].y + p[2].y) / 6.0f;
}
template <class P>
void BlendHalf(const P* p, float& x, float& y)
{
    // The x values 0, 0, 6, 6 give (138 + 6) / 48 = 3. Because p[3] is read, Beta runs only while
    // i + 3 is below n.
    x = (p[0].x + 23.0f * p[1].x + 23.0f * p[2].x + p[3].x) / 48.0f;
    y = (p[0].y + 23.0f * p[1].y + 23.0f * p[2].y + p[3].y) / 48.0f;
}

inline void SetZ(tagAPOINT&, float) {}
inline void SetZ(tagA3POINT& p, float z) { p.z = z; }

// For plane points this does nothing, as they have no z to blend; for tagA3POINT the plain
// overload below is preferred.
template <class P>
void BlendZ(const P*, P&, P&) {}
inline void BlendZ(const tagA3POINT* p, tagA3POINT& at0, tagA3POINT& atHalf)
{
    at0.z = (p[0].z + 4.0f * p[1].z + p[2].z) / 6.0f;
    atHalf.z = (p[0].z + 23.0f * p[1].z + 23.0f * p[2].z + p[3].z) / 48.0f;
}

// A corner kept by the beta spline: plane points also get the pen down.
inline void KeptCorner(tagAPOINT& p)
{
    p.atr.SetSm(0);
    p.atr.SetPen(p.atr.GetTypPenAll(), 1);
}
inline void KeptCorner(tagA3POINT& p) { p.atr.SetSm(0); }

// Writes at most 2n - 4 points: the first, two for each window of four points, and the last. For n
// = 7 that is 1 + 8 + 1 = 10, within the 11 that BetaSpline allocates. A kept turn gives one point
// instead of two.
template <class P>
int Beta(const P* pts, int n, int keepTurns, P* out)
{
    int k = 0;
    out[k++] = pts[0];
    for (int i = 0; i + 3 < n; ++i) {
        if (keepTurns && pts[i].atr.IsTurn()) {
            out[k] = pts[i];
            KeptCorner(out[k]);
            ++k;
            continue;
        }
        ATR a = pts[i].atr;
        a.SetSm(1);
        a.SetPen(a.GetTypPenAll(), 1);
        P at0 = pts[i], atHalf = pts[i];
        Blend0(pts + i, at0.x, at0.y);
        BlendHalf(pts + i, atHalf.x, atHalf.y);
        BlendZ(pts + i, at0, atHalf);
        at0.atr = a;
        atHalf.atr = a;
        out[k++] = at0;
        out[k++] = atHalf;
    }
    out[k++] = pts[n - 1];
    return k;
}

// Solves a tridiagonal system in place (Thomas algorithm): sub, diag, sup, rhs; the result
// replaces rhs.
void Thomas(std::vector<double>& a, std::vector<double>& b, std::vector<double>& c, std::vector<double>& r)
{
    // Row i reaches row i - 1 through a[i] and row i + 1 through c[i]. Working without pivoting
    // relies on the rows from Tangents, where the diagonal outweighs its neighbours.
    const size_t n = b.size();
    for (size_t i = 1; i < n; ++i) {
        const double m = a[i] / b[i - 1];
        b[i] -= m * c[i - 1];
        r[i] -= m * r[i - 1];
    }
    r[n - 1] /= b[n - 1];
    for (size_t i = n - 1; i-- > 0;)
        r[i] = (r[i] - c[i] * r[i + 1]) / b[i];
}

}  // namespace

CLS_Spline::CLS_Spline() : plane_(nullptr), space_(nullptr) {}

CLS_Spline::~CLS_Spline()
{
    FreePlane();
    FreeSpace();
}

void CLS_Spline::FreePlane()
{
    SvHeapFree(plane_);
    plane_ = nullptr;
}

void CLS_Spline::FreeSpace()
{
    SvHeapFree(space_);
    space_ = nullptr;
}

tagAPOINT* CLS_Spline::BetaSpline(const tagAPOINT* points, int count, int& resultCount, int keepTurns)
{
    // A refusal, for too few points or no memory, leaves resultCount and the previous result
    // untouched.
    if (!points || count < 7)
        return nullptr;
    tagAPOINT* out = HeapPoints<tagAPOINT>(size_t(2 * count - 3));
    if (!out)
        return nullptr;
    // The previous result is freed before Beta reads its input, so points must not be that result.
    FreePlane();
    plane_ = out;
    resultCount = Beta(points, count, keepTurns, out);
    return out;
}

tagA3POINT* CLS_Spline::BetaSpline(const tagA3POINT* points, int count, int& resultCount, int keepTurns)
{
    if (!points || count < 7)
        return nullptr;
    tagA3POINT* out = HeapPoints<tagA3POINT>(size_t(2 * count - 3));
    if (!out)
        return nullptr;
    FreeSpace();
    space_ = out;
    resultCount = Beta(points, count, keepTurns, out);
    return out;
}

namespace {

// Chords between neighbours; a zero chord (repeated points) would divide by zero in every row.
std::vector<double> Chords(const tagA3POINT* points, int n)
{
    std::vector<double> d(size_t(n - 1));
    for (int k = 0; k + 1 < n; ++k) {
        const double c = std::hypot(double(points[k + 1].x) - points[k].x,
                                    double(points[k + 1].y) - points[k].y);
        d[size_t(k)] = c > 0.0 ? c : 0.000001;
    }
    return d;
}

// Tangents per unit of chord length along one axis: natural end rows, C2 interior rows.
std::vector<double> Tangents(const tagA3POINT* points, int n, const std::vector<double>& d, int axis)
{
    auto q = [&](int k) { return axis == 0 ? double(points[k].x) : double(points[k].y); };
    std::vector<double> a(size_t(n), 0.0), b(size_t(n), 0.0), c(size_t(n), 0.0), r(size_t(n), 0.0);
    // Three points at x = 0, 1, 2 with chords of 1 give the rows 2 1 | 3, 1 4 1 | 6 and 1 2 | 3,
    // whose solution is slope 1 at each point: a straight line.
    b[0] = 2.0;
    c[0] = 1.0;
    r[0] = 3.0 * (q(1) - q(0)) / d[0];
    for (int k = 1; k + 1 < n; ++k) {
        const double d0 = d[size_t(k - 1)], d1 = d[size_t(k)];
        a[size_t(k)] = 1.0 / d0;
        b[size_t(k)] = 2.0 * (1.0 / d0 + 1.0 / d1);
        c[size_t(k)] = 1.0 / d1;
        r[size_t(k)] = 3.0 * ((q(k + 1) - q(k)) / (d1 * d1) + (q(k) - q(k - 1)) / (d0 * d0));
    }
    a[size_t(n - 1)] = 1.0;
    b[size_t(n - 1)] = 2.0;
    r[size_t(n - 1)] = 3.0 * (q(n - 1) - q(n - 2)) / d[size_t(n - 2)];
    Thomas(a, b, c, r);
    return r;
}

// Span k: Q(k) + m s + c s^2 + e s^3, s in [0, d(k)].
struct SplineSpan {
    double q[2], m[2], c[2], e[2], len;
};

// The spans' coefficients and arc lengths; total receives the sum of the lengths.
std::vector<SplineSpan> Spans(const tagA3POINT* points, int n, const std::vector<double>& d,
                              const std::vector<double>* m, double& total)
{
    std::vector<SplineSpan> spans(size_t(n - 1));
    total = 0.0;
    for (int k = 0; k + 1 < n; ++k) {
        SplineSpan& sp = spans[size_t(k)];
        const double h = d[size_t(k)];
        for (int axis = 0; axis < 2; ++axis) {
            const double q0 = axis == 0 ? points[k].x : points[k].y;
            const double q1 = axis == 0 ? points[k + 1].x : points[k + 1].y;
            const double m0 = m[axis][size_t(k)], m1 = m[axis][size_t(k + 1)];
            sp.q[axis] = q0;
            sp.m[axis] = m0;
            // c and e make the span reach q1 with slope m1 at s = h, so neighbouring spans join
            // smoothly. With q0 = 0, q1 = 2, h = 2 and both slopes 1, c = 1.5 - 1.5 and e = -0.5 +
            // 0.5 are both 0.
            sp.c[axis] = 3.0 * (q1 - q0) / (h * h) - (2.0 * m0 + m1) / h;
            sp.e[axis] = 2.0 * (q0 - q1) / (h * h * h) + (m0 + m1) / (h * h);
        }
        // Arc length by Simpson's rule over 8 intervals.
        auto speed = [&](double s) {
            const double dx = sp.m[0] + 2.0 * sp.c[0] * s + 3.0 * sp.e[0] * s * s;
            const double dy = sp.m[1] + 2.0 * sp.c[1] * s + 3.0 * sp.e[1] * s * s;
            return std::sqrt(dx * dx + dy * dy);
        };
        const double step = h / 8.0;
        double sum = speed(0.0) + speed(h);
        for (int j = 1; j < 8; ++j)
            sum += speed(j * step) * ((j & 1) ? 4.0 : 2.0);
        sp.len = sum * step / 3.0;
        total += sp.len;
    }
    return spans;
}

tagA3POINT SpanPoint(const SplineSpan& sp, double s, const ATR& atr)
{
    tagA3POINT p;
    p.x = float(sp.q[0] + s * (sp.m[0] + s * (sp.c[0] + s * sp.e[0])));
    p.y = float(sp.q[1] + s * (sp.m[1] + s * (sp.c[1] + s * sp.e[1])));
    p.z = 0.0f;
    p.atr = atr;
    return p;
}

tagA3POINT EndPoint(const tagA3POINT& q)
{
    tagA3POINT p = q;
    p.z = 0.0f;
    return p;
}

// want points at equal arc-length steps; interior points take the attribute of the second point.
int SampleEvenly(const tagA3POINT* points, int n, const std::vector<double>& d,
                 const std::vector<SplineSpan>& spans, double total, int want, tagA3POINT* out)
{
    int k = 0;
    // want must be at least 2, which nunispl sees to. A total of 10 with want = 5 gives steps of
    // 2.5, so the inner targets are 2.5, 5 and 7.5.
    const double step = total / (want - 1);
    out[k++] = EndPoint(points[0]);
    double before = 0.0;
    for (int span = 0; span + 1 < n && k < want - 1; ++span) {
        const double len = spans[size_t(span)].len;
        while (k < want - 1) {
            const double target = k * step;
            if (target > before + len)
                break;
            // Arc length becomes the curve parameter by simple proportion, so the spacing is only
            // close to even: 2.5 along a span of length 5 and chord 4 gives s = 2.
            const double s = len > 0.0 ? (target - before) * d[size_t(span)] / len : 0.0;
            out[k++] = SpanPoint(spans[size_t(span)], s, points[1].atr);
        }
        before += len;
    }
    out[k++] = EndPoint(points[n - 1]);
    return k;
}

// Every point and the middle of every span.
int SampleMiddles(const tagA3POINT* points, int n, const std::vector<double>& d,
                  const std::vector<SplineSpan>& spans, tagA3POINT* out)
{
    int k = 0;
    for (int span = 0; span + 1 < n; ++span) {
        out[k++] = EndPoint(points[span]);
        // The middle is taken at half the chord parameter, not at half the arc length.
        out[k++] = SpanPoint(spans[size_t(span)], d[size_t(span)] / 2.0,
                             span == 0 ? points[1].atr : points[span].atr);
    }
    out[k++] = EndPoint(points[n - 1]);
    return k;
}

}  // namespace

int CLS_Spline::nunispl(const tagA3POINT* points, int count, int& resultCount, tagA3POINT** result, int steps)
{
    if (result)
        *result = nullptr;
    if (!points || !result || count < 3 || steps < 0)
        return -1;
    try {
        const int n = count;
        const std::vector<double> d = Chords(points, n);
        const std::vector<double> m[2] = {Tangents(points, n, d, 0), Tangents(points, n, d, 1)};
        double total;
        const std::vector<SplineSpan> spans = Spans(points, n, d, m, total);

        // With steps = 0 the result has 2n - 1 points, so 3 points give 5. A value of 1 is raised
        // to 2 because the even sampling divides by want - 1.
        const int want = steps != 0 ? (steps < 2 ? 2 : steps) : 2 * n - 1;
        tagA3POINT* out = HeapPoints<tagA3POINT>(size_t(want) + 1);
        if (!out)
            return -1;
        resultCount = steps != 0 ? SampleEvenly(points, n, d, spans, total, want, out)
                                 : SampleMiddles(points, n, d, spans, out);
        *result = out;
        return 1;
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

tagAPOINT* CLS_Spline::NoUniformSpline(const tagAPOINT* points, int count, int& resultCount, int steps)
{
    if (!points || count < 1)
        return nullptr;
    try {
        // The result grows with every piece, whatever the pieces' counts.
        std::vector<tagAPOINT> out;
        out.reserve(size_t(count) * 2 + 1);
        std::vector<tagA3POINT> piece;
        auto flush = [&]() {
            const int m = int(piece.size());
            if (m < 3) {
                for (const tagA3POINT& q : piece)
                    out.push_back(tagAPOINT(q.x, q.y, q.atr));
            } else {
                // When steps equals the whole count, each piece keeps its own number of points;
                // another value is applied in full to each fitted piece.
                const int pieceSteps = steps == count ? m : steps;
                int got = 0;
                tagA3POINT* res = nullptr;
                if (nunispl(piece.data(), m, got, &res, pieceSteps) == 1) {
                    for (int i = 0; i < got; ++i)
                        out.push_back(tagAPOINT(res[i].x, res[i].y, res[i].atr));
                    SvHeapFree(res);
                } else {
                    // A piece that cannot be fitted, as when steps is negative or memory runs out,
                    // is passed on unsmoothed.
                    for (const tagA3POINT& q : piece)
                        out.push_back(tagAPOINT(q.x, q.y, q.atr));
                }
            }
            piece.clear();
        };
        for (int i = 0; i < count; ++i) {
            tagA3POINT q(points[i].x, points[i].y, 0.0f, points[i].atr);
            q.atr.SetSm(0);
            if (!points[i].atr.IsTurn()) {
                // Repeated points would give a zero chord, so they are dropped; turn points skip
                // this test because they have to end the piece.
                if (!piece.empty() && piece.back().x == q.x && piece.back().y == q.y)
                    continue;
                piece.push_back(q);
            } else if (piece.empty()) {
                out.push_back(tagAPOINT(q.x, q.y, q.atr));
            } else {
                // The turn point ends its piece and does not open the next, so A, B, turn, C, D
                // gives the pieces A, B, turn and C, D, and no curve is fitted across the turn.
                piece.push_back(q);
                flush();
            }
        }
        flush();

        tagAPOINT* block = HeapPoints<tagAPOINT>(out.size() + 1);
        if (!block)
            return nullptr;
        if (!out.empty())
            std::memcpy(block, out.data(), out.size() * sizeof(tagAPOINT));
        // The input has been read in full by now, so points may be this object's previous plane
        // result.
        FreePlane();
        plane_ = block;
        // Adds to the caller's value where BetaSpline overwrites it, so resultCount equals the
        // size of the block only when it starts at 0.
        resultCount += int(out.size());
        return block;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
