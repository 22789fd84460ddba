// Smoothing-spline coefficients of long digitized runs: 10,000 points within 2 ms, and the time
// growing linearly with the run (20,000 points take 8 to 12 times as long as 2,000).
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
    printf("SplineCoefficients: 10,000 points %.3f ms (limit 2 ms)\n", t10k);
    svbench::Figure("SplineCoefficients, 10,000 points", t10k, " ms", 2.0);
    printf("SplineCoefficients: 2,000 points %.3f ms, 20,000 points %.3f ms, ratio %.2f (8 to 12)\n", t2k, t20k,
           ratio);
    svbench::Figure("time ratio 20,000 to 2,000 points, at least", ratio, "", 8.0, false);
    svbench::Figure("time ratio 20,000 to 2,000 points, at most", ratio, "", 12.0);
    const bool ok = t10k >= 0.0 && t10k < 2.0 && ratio >= 8.0 && ratio <= 12.0;
    printf("%s\n", ok ? "within limits" : "OUT OF LIMITS");
    return ok ? 0 : 1;
}
