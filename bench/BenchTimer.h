// The one timer of the benchmarks: the performance counter, and the best of several runs
// (other work on the machine only ever adds time, so the shortest run is the one to compare).
#pragma once

#include <windows.h>

namespace svbench {

inline double NowSeconds()
{
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return double(f.QuadPart);
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return double(t.QuadPart) / frequency;
}

inline double NowMs() { return NowSeconds() * 1000.0; }

// The shortest of `runs` runs of f, in milliseconds.
template <class F> double BestOfMs(int runs, F&& f)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const double t0 = NowMs();
        f();
        const double ms = NowMs() - t0;
        if (ms < best)
            best = ms;
    }
    return best;
}

}  // namespace svbench
