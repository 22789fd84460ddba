// Smoothing-spline coefficients of long digitized runs: the time growing linearly with the run,
// judged against the run's own shorter length timed in the same run (20,000 points take 8 to 11
// times as long as 2,000; medians of 20). The time of 10,000 points is shown beside it.
#include "tablet/Spline.h"
#include "bench/BenchTimer.h"

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

double MedianMs(int n)
{
    std::vector<DIGPOINT> run(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        run[size_t(i)] = DIGPOINT{int32_t(i * 40), int32_t(5000 + 3000 * std::sin(i * 0.01)), 1, 1, 0};
    std::vector<double> A(2 * size_t(n)), B(A.size()), C(A.size()), D(A.size());
    bool failed = false;
    const double median = svbench::MedianOfMs(20, [&] {
        failed |= SplineCoefficients(n, run.data(), A.data(), B.data(), C.data(), D.data()) != 0;
    });
    return failed ? -1.0 : median;
}

}  // namespace

int main()
{
    const double t10k = MedianMs(10000);
    const double t2k = MedianMs(2000);
    const double t20k = MedianMs(20000);
    const double ratio = t20k / t2k;
    printf("SplineCoefficients: 10,000 points %.3f ms\n", t10k);
    printf("SplineCoefficients: 2,000 points %.3f ms, 20,000 points %.3f ms, ratio %.2f (8 to 11)\n", t2k, t20k,
           ratio);
    svbench::Ratio("SplineCoefficients, 20,000 points", t20k, "2,000 points", t2k, 8.0, false);
    svbench::Ratio("SplineCoefficients, 20,000 points", t20k, "2,000 points", t2k, 11.0);
    const bool ok = t10k >= 0.0 && ratio >= 8.0 && ratio <= 11.0;
    printf("%s\n", ok ? "within limits" : "OUT OF LIMITS");
    return ok ? 0 : 1;
}
