// The smoothing spline: its defining properties, and coefficients of random runs written for
// the cross-check against an independent natural cubic spline (spline_xcheck.py).
#include "tablet/Spline.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// Only the coordinates vary; the other fields get the same values for each point.
std::vector<DIGPOINT> MakeRun(std::initializer_list<std::pair<int, int>> xy)
{
    std::vector<DIGPOINT> r;
    for (auto& p : xy)
        r.push_back(DIGPOINT{p.first, p.second, 0, 1, 0});
    return r;
}

// Each array interleaves the axes: x of point i is at 2 * i and y at 2 * i + 1. The fill value
// lets a test see which entries were left untouched.
struct Coeffs {
    std::vector<double> A, B, C, D;
    explicit Coeffs(size_t n, double fill = 0.0) : A(2 * n, fill), B(2 * n, fill), C(2 * n, fill), D(2 * n, fill) {}
};

// The cubic of span i in Horner form. t is the distance from point i, from 0 to the span's length,
// and not a fraction from 0 to 1.
double Eval(const Coeffs& c, size_t i, int axis, double t)
{
    const size_t k = 2 * i + size_t(axis);
    return c.A[k] + t * (c.B[k] + t * (c.C[k] + t * c.D[k]));
}

}  // namespace

TEST(Spline, CollinearEvenPointsGiveTheLineItself)
{
    auto run = MakeRun({{0, 0}, {100, 0}, {200, 0}});
    Coeffs c(3);
    ASSERT_EQ(0, SplineCoefficients(3, run.data(), c.A.data(), c.B.data(), c.C.data(), c.D.data()));
    // There is a tangent at each of the three points but a cubic only for the two spans, hence the
    // shorter loop below. The slope is 100 counts over a length of 100, so 1 in x and 0 in y.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(1.0, c.B[2 * i], 1e-12);
        EXPECT_NEAR(0.0, c.B[2 * i + 1], 1e-12);
    }
    for (size_t i = 0; i < 2; ++i)
        for (int a = 0; a < 2; ++a) {
            EXPECT_NEAR(0.0, c.C[2 * i + a], 1e-12);
            EXPECT_NEAR(0.0, c.D[2 * i + a], 1e-12);
        }
}

TEST(Spline, EndConditionsAndSpanEndsHoldOnIrregularRuns)
{
    const std::vector<std::vector<DIGPOINT>> runs = {
        MakeRun({{0, 0}, {1000, 300}, {1500, 1400}, {900, 2500}, {-200, 2600}}),
        MakeRun({{5, 5}, {50, 900}, {51, 1800}}),
        MakeRun({{0, 0}, {65535, 0}, {65535, 65535}, {0, 65535}}),  // spans of 65,535 counts
        MakeRun({{100, 100}, {140, 100}, {140, 140}, {3000, 9000}, {3040, 9000}, {60000, 1}}),
    };
    for (const auto& run : runs) {
        const size_t n = run.size();
        Coeffs c(n);
        ASSERT_EQ(0, SplineCoefficients(int(n), run.data(), c.A.data(), c.B.data(), c.C.data(), c.D.data()));
        for (int a = 0; a < 2; ++a) {
            auto v = [&](size_t i) { return double(a == 0 ? run[i].x : run[i].y); };
            const double h0 = SpanLength(run[0], run[1]);
            const double hl = SpanLength(run[n - 2], run[n - 1]);
            // Makes the tolerance relative to the slope of the first span, since rounding errors
            // grow with the size of the values.
            const double scale = 1.0 + std::fabs(v(1) - v(0)) / h0;
            // This and the next check say that the second derivative is 0 at both ends, the
            // natural end condition, written in terms of the tangents B.
            EXPECT_NEAR(3.0 * (v(1) - v(0)) / h0, 2.0 * c.B[a] + c.B[2 + a], 1e-9 * scale);
            EXPECT_NEAR(3.0 * (v(n - 1) - v(n - 2)) / hl, c.B[2 * (n - 2) + a] + 2.0 * c.B[2 * (n - 1) + a], 1e-9 * scale);
            for (size_t i = 0; i + 1 < n; ++i) {
                const double h = SpanLength(run[i], run[i + 1]);
                // The cubic of a span, taken at the span's full length, must reach the next point;
                // a wrong C or D would miss it.
                EXPECT_NEAR(v(i + 1), Eval(c, i, a, h), 1e-6 * (1.0 + std::fabs(v(i + 1))));
                EXPECT_TRUE(std::isfinite(c.D[2 * i + a]));
            }
        }
    }
}

TEST(Spline, ThreePointsLeaveTheLastEntriesAndFailuresWriteNothing)
{
    auto run = MakeRun({{0, 0}, {300, 400}, {600, 0}});
    // Compared exactly below: an entry still equal to it is taken as not written. With three
    // points the last index is 2, so its entries are 4 and 5, and there only B gets a value.
    const double sentinel = 12345.0;
    Coeffs c(3, sentinel);
    ASSERT_EQ(0, SplineCoefficients(3, run.data(), c.A.data(), c.B.data(), c.C.data(), c.D.data()));
    for (int a = 0; a < 2; ++a) {
        EXPECT_EQ(sentinel, c.A[4 + a]);
        EXPECT_EQ(sentinel, c.C[4 + a]);
        EXPECT_EQ(sentinel, c.D[4 + a]);
        EXPECT_NE(sentinel, c.B[4 + a]);
    }
    // A span of length 0 and a run too short are refused without writing.
    auto dup = MakeRun({{0, 0}, {300, 400}, {300, 400}, {600, 0}});
    Coeffs d(4, sentinel);
    EXPECT_EQ(-1, SplineCoefficients(4, dup.data(), d.A.data(), d.B.data(), d.C.data(), d.D.data()));
    EXPECT_EQ(-1, SplineCoefficients(2, run.data(), d.A.data(), d.B.data(), d.C.data(), d.D.data()));
    for (double v : d.B)
        EXPECT_EQ(sentinel, v);
}

// Row i has lower[i - 1] to the left of the diagonal and upper[i] to its right, so the last entry
// of both is unused. The right side is built from the known x: row 0 is 4 * 1 + 1 * -2 = 2, and
// row 1 is 1 * 1 + 5 * -2 + 2 * 3 = -3.
TEST(Spline, SolveTridiagonalSolvesAndKeepsItsInputs)
{
    // 4x4 system with a known solution.
    const std::vector<double> diag = {4, 5, 6, 7}, upper = {1, 2, 1, 0}, lower = {1, 2, 1, 0};
    const std::vector<double> x = {1, -2, 3, 0.5};
    std::vector<double> rhs(4);
    for (int i = 0; i < 4; ++i)
        rhs[size_t(i)] = diag[size_t(i)] * x[size_t(i)] + (i > 0 ? lower[size_t(i - 1)] * x[size_t(i - 1)] : 0) +
                         (i < 3 ? upper[size_t(i)] * x[size_t(i + 1)] : 0);
    const auto rhsCopy = rhs;
    std::vector<double> out(4);
    ASSERT_EQ(0, SolveTridiagonal(4, diag.data(), upper.data(), lower.data(), rhs.data(), out.data()));
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(x[size_t(i)], out[size_t(i)], 1e-12);
    EXPECT_EQ(rhsCopy, rhs);
}

// The tangents are, to the last bit, what SolveTridiagonal gives for the same system, axis by
// axis: the elimination that runs in the coefficient arrays is the plain Thomas algorithm.
TEST(Spline, TangentsAreTheThomasSolutionBitForBit)
{
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> coord(-60000, 60000);
    for (int n : {3, 4, 17, 2000}) {
        std::vector<DIGPOINT> run;
        while (int(run.size()) < n) {
            DIGPOINT p{coord(rng), coord(rng), 0, 1, 0};
            // Skips a point equal to the one before it, because a span of length 0 is refused. The
            // same point may come back later in the run.
            if (run.empty() || run.back().x != p.x || run.back().y != p.y)
                run.push_back(p);
        }
        Coeffs c(static_cast<size_t>(n));
        ASSERT_EQ(0, SplineCoefficients(n, run.data(), c.A.data(), c.B.data(), c.C.data(), c.D.data()));
        const size_t N = size_t(n);
        std::vector<double> h(N - 1), diag(N), upper(N), lower(N), rhs(N), out(N);
        for (size_t i = 0; i + 1 < N; ++i)
            h[i] = SpanLength(run[i], run[i + 1]);
        for (int axis = 0; axis < 2; ++axis) {
            auto v = [&](size_t i) { return int64_t(axis == 0 ? run[i].x : run[i].y); };
            diag[0] = 2.0;
            upper[0] = 1.0;
            rhs[0] = 3.0 * double(v(1) - v(0)) / h[0];
            // The inner rows make the second derivative continuous at each inner point. The order
            // and grouping of the operations matter here: another grouping, mathematically equal,
            // could round differently and break the exact comparison below.
            for (size_t i = 1; i + 1 < N; ++i) {
                const double inv0 = 1.0 / h[i - 1], inv1 = 1.0 / h[i];
                diag[i] = 2.0 * (inv0 + inv1);
                lower[i - 1] = inv0;
                upper[i] = 1.0 / h[i];
                rhs[i] = 3.0 * (double(v(i + 1) - v(i)) * (inv1 * inv1) + double(v(i) - v(i - 1)) * (inv0 * inv0));
            }
            diag[N - 1] = 2.0;
            lower[N - 2] = 1.0;
            rhs[N - 1] = 3.0 * double(v(N - 1) - v(N - 2)) / h[N - 2];
            ASSERT_EQ(0, SolveTridiagonal(n, diag.data(), upper.data(), lower.data(), rhs.data(), out.data()));
            for (size_t i = 0; i < N; ++i)
                ASSERT_EQ(out[i], c.B[2 * i + size_t(axis)]) << "n " << n << ", axis " << axis << ", point " << i;
        }
    }
}

// Random runs and their coefficients, one run per block, for spline_xcheck.py.
TEST(Spline, WritesRandomRunsForTheCrossCheck)
{
    const std::string path = std::string(SV_TEST_BINARY_DIR) + "/spline_xcheck.txt";
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(nullptr, f);
    std::mt19937 rng(7);
    // Both limits are included, so runs have 3 to 40 points, and 3 is the shortest that
    // SplineCoefficients accepts in these tests.
    std::uniform_int_distribution<int> coord(0, 30000), len(3, 40);
    for (int r = 0; r < 40; ++r) {
        std::vector<DIGPOINT> run;
        const int n = len(rng);
        while (int(run.size()) < n) {
            DIGPOINT p{coord(rng), coord(rng), 0, 1, 0};
            if (run.empty() || run.back().x != p.x || run.back().y != p.y)
                run.push_back(p);
        }
        Coeffs c(static_cast<size_t>(n));
        ASSERT_EQ(0, SplineCoefficients(n, run.data(), c.A.data(), c.B.data(), c.C.data(), c.D.data()));
        // A block is the number of points n, then n lines of coordinates, then n - 1 lines of
        // eight coefficients: A, B, C, D for x and the same for y. The 17 digits are enough to
        // read each double back exactly.
        std::fprintf(f, "run %d\n", n);
        for (const auto& p : run)
            std::fprintf(f, "%d %d\n", p.x, p.y);
        for (int i = 0; i + 1 < n; ++i)
            std::fprintf(f, "%.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g\n", c.A[2 * i], c.B[2 * i], c.C[2 * i],
                         c.D[2 * i], c.A[2 * i + 1], c.B[2 * i + 1], c.C[2 * i + 1], c.D[2 * i + 1]);
    }
    std::fclose(f);
}
