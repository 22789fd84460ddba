// The one timer of the benchmarks: the performance counter, the median of several runs, and the
// verdict of a figure as a ratio to a reference timed in the same run (a time alone says more of
// the machine than of the program: the same code gives 1.4 to 3 times the figures elsewhere).
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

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

// Runs the thread's messages, paints included, until none is left: a window just made is on the
// screen, as the operator sees it before using it.
inline void PumpPending()
{
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

// Runs the thread's messages until done() holds: false when it did not within ms (no display,
// or a run that stopped answering). done() is asked again after each round of messages, before
// the wait for more: the round that made it true would otherwise add an idle wait of waitMs to
// what is timed.
template <class F> bool PumpUntil(F&& done, double ms = 60000.0, DWORD waitMs = 1)
{
    const double until = NowMs() + ms;
    for (;;) {
        if (done())
            return true;
        if (NowMs() > until)
            return false;
        PumpPending();
        if (done())
            return true;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, waitMs, QS_ALLINPUT);
    }
}

// The median of `runs` runs of f, in milliseconds: the figure compared with a peer timed the
// same way in the same run.
template <class F> double MedianOfMs(int runs, F&& f)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const double t0 = NowMs();
        f();
        ms.push_back(NowMs() - t0);
    }
    std::sort(ms.begin(), ms.end());
    return ms.empty() ? 0.0 : ms[ms.size() / 2];
}

// The middle of a list of figures (the median for an odd count).
inline double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// The machine's load averages (1, 5 and 15 minutes) as the Unix side keeps them, printed
// beside figures that other work on the machine may have changed.
inline void PrintLoad(const char* when = "")
{
    char text[128] = {};
    FILE* f = std::fopen("Z:\\proc\\loadavg", "rb");
    if (f) {
        const size_t n = std::fread(text, 1, sizeof text - 1, f);
        std::fclose(f);
        text[n] = 0;
        for (char* c = text; *c; ++c)
            if (*c == '\n')
                *c = 0;
    }
    std::printf("machine load%s%s: %s\n", *when ? " " : "", when, text[0] ? text : "unknown");
}

// One figure and its goal, in the form tools/bench gathers: "<what>: <value> (goal <goal>):
// met" or "... missed". Gives whether the goal was met.
inline bool Figure(const char* what, double value, const char* unit, double goal, bool atMost = true)
{
    const bool met = atMost ? value <= goal : value >= goal;
    std::printf("%s: %.3f%s (goal %s %.3f%s): %s\n", what, value, unit, atMost ? "at most" : "at least", goal,
                unit, met ? "met" : "missed");
    return met;
}

// A figure and the reference it is judged against, both timed in this run (medians, in ms), in
// the form tools/bench gathers: "<what>: <figure> ms against <reference> <ms> ms: <ratio> x
// (goal at most <goal> x): met" or "missed". Gives whether the goal was met.
inline bool Ratio(const char* what, double figureMs, const char* reference, double referenceMs, double goal,
                  bool atMost = true)
{
    const double ratio = referenceMs > 0.0 ? figureMs / referenceMs : 1e300;
    const bool met = referenceMs > 0.0 && (atMost ? ratio <= goal : ratio >= goal);
    std::printf("%s: %.3f ms against %s %.3f ms: %.3f x (goal %s %.2f x): %s\n", what, figureMs, reference,
                referenceMs, ratio, atMost ? "at most" : "at least", goal, met ? "met" : "missed");
    return met;
}

}  // namespace svbench
