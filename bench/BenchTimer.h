// The one timer of the benchmarks: the performance counter, the median of several runs, and the
// verdict of a figure as a ratio to a reference timed in the same run (a time alone says more of
// the machine than of the program: the same code gives 1.4 to 3 times the figures elsewhere).
#pragma once

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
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

// A figure and its reference timed by turns, `runs` times each, so that other work on the machine
// weighs on both alike: their medians in ms, the figure's first.
template <class F, class G> std::pair<double, double> MediansByTurns(int runs, F&& figure, G&& reference)
{
    std::vector<double> a, b;
    for (int i = 0; i < runs; ++i) {
        double t0 = NowMs();
        figure();
        a.push_back(NowMs() - t0);
        t0 = NowMs();
        reference();
        b.push_back(NowMs() - t0);
    }
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return {a[a.size() / 2], b[b.size() / 2]};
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

// The least an outline offset needs: each segment's two ends moved by d along its normal, in one
// walk over the points p (into out, room for twice as many); the median of `runs` in ms.
template <class P> double OffsetWalkMs(const std::vector<P>& p, float d, std::vector<P>& out, int runs = 10)
{
    return MedianOfMs(runs, [&] {
        size_t o = 0;
        for (size_t i = 1; i < p.size(); ++i) {
            const float dx = p[i].x - p[i - 1].x, dy = p[i].y - p[i - 1].y;
            const float len = std::sqrt(dx * dx + dy * dy);
            const float nx = len > 0 ? -dy / len * d : 0, ny = len > 0 ? dx / len * d : 0;
            out[o++] = P(p[i - 1].x + nx, p[i - 1].y + ny, p[i - 1].atr);
            out[o++] = P(p[i].x + nx, p[i].y + ny, p[i].atr);
        }
    });
}

// Whether (x, y) lies inside the closed polygon of the n points p, by a plain crossing count
// over every edge: the least a point-in-outline test needs without an index.
template <class P> bool CrossingInside(const P* p, size_t n, float x, float y)
{
    bool in = false;
    for (size_t i = 0, j = n - 1; i < n; j = i++)
        if ((p[i].y > y) != (p[j].y > y) && x < (p[j].x - p[i].x) * (y - p[i].y) / (p[j].y - p[i].y) + p[i].x)
            in = !in;
    return in;
}

// The platform's least for a cursor cross that follows the mouse across a w x h picture: the
// cross at x hidden and drawn again 7 pixels on (back to 100 near the right edge) by two XOR
// PolyPolylines on dc. Gives the new x.
inline int XorCross(HDC dc, int x, int w, int h)
{
    const int rop = SetROP2(dc, R2_NOT);
    const DWORD two[2] = {2, 2};
    const POINT old[4] = {{x, 0}, {x, h}, {0, h / 2}, {w, h / 2}};
    PolyPolyline(dc, old, two, 2);
    x = x >= w - 100 ? 100 : x + 7;
    const POINT now[4] = {{x, 0}, {x, h}, {0, h / 2}, {w, h / 2}};
    PolyPolyline(dc, now, two, 2);
    SetROP2(dc, rop);
    GdiFlush();
    return x;
}

// The least that finding the vacuum zones under pieces needs: one walk over every outline point
// of every piece (pointCount points), each point's zone of a 4 x 10 table of w x d marked; the
// median of `runs` in ms, the marks of the second row added to sink.
template <class K> double ZoneWalkMs(const std::vector<const K*>& pieces, float w, float d, int runs, uint32_t& sink)
{
    return MedianOfMs(runs, [&] {
        uint32_t rows[4] = {};
        for (const K* k : pieces)
            for (int i = 0; i < k->pointCount; ++i) {
                const int col = std::min(9, std::max(0, int(k->points[i].x * 10.0f / w)));
                const int row = std::min(3, std::max(0, int(k->points[i].y * 4.0f / d)));
                rows[row] |= 1u << col;
            }
        sink += rows[1];
    });
}

// The platform's least for a stop that joins a thread: a thread started and joined, the median
// of `runs` in ms.
inline double ThreadJoinMs(int runs = 5)
{
    return MedianOfMs(runs, [] {
        HANDLE t = CreateThread(nullptr, 0, [](void*) -> DWORD { return 0; }, nullptr, 0, nullptr);
        WaitForSingleObject(t, INFINITE);
        CloseHandle(t);
    });
}

// The platform's least for a message from a reader thread: the 95th percentile, in ms, of the
// time from a worker thread's PostMessage to its handling by window w of this thread (n messages
// msg, 2 ms apart; w's procedure calls Handled(wParam) for each). Pumps while it waits.
struct PostLatency {
    static PostLatency*& Current()
    {
        static PostLatency* current = nullptr;
        return current;
    }
    std::vector<double> sent, took;
    static void Handled(WPARAM i)
    {
        PostLatency* p = Current();
        if (p && i < p->sent.size())
            p->took.push_back(NowMs() - p->sent[i]);
    }
    double P95(HWND w, UINT msg, int n = 200)
    {
        sent.assign(size_t(n), 0.0);
        took.clear();
        Current() = this;
        struct Args {
            PostLatency* self;
            HWND w;
            UINT msg;
            int n;
        } args{this, w, msg, n};
        HANDLE t = CreateThread(nullptr, 0, [](void* a) -> DWORD {
            Args& x = *static_cast<Args*>(a);
            for (int i = 0; i < x.n; ++i) {
                x.self->sent[size_t(i)] = NowMs();
                PostMessageA(x.w, x.msg, WPARAM(i), 0);
                Sleep(2);
            }
            return 0;
        }, &args, 0, nullptr);
        PumpUntil([&] { return took.size() >= size_t(n); }, 10000.0);
        WaitForSingleObject(t, INFINITE);
        CloseHandle(t);
        Current() = nullptr;
        std::sort(took.begin(), took.end());
        return took.empty() ? 0.0 : took[took.size() * 95 / 100];
    }
};

// The platform's least for file work: the whole of `bytes` written to `path` by one WriteFile
// (created anew, closed), and the whole file read back by one ReadFile. The references of the
// file writers and readers.
inline bool PlainWrite(const char* path, const std::string& bytes)
{
    HANDLE h = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD done = 0;
    const BOOL ok = WriteFile(h, bytes.data(), DWORD(bytes.size()), &done, nullptr);
    CloseHandle(h);
    return ok && done == bytes.size();
}

inline std::string PlainRead(const char* path)
{
    std::string bytes;
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return bytes;
    bytes.resize(GetFileSize(h, nullptr));
    DWORD done = 0;
    if (!bytes.empty() && !ReadFile(h, &bytes[0], DWORD(bytes.size()), &done, nullptr))
        done = 0;
    CloseHandle(h);
    bytes.resize(done);
    return bytes;
}

// The reference of a text reader: the file read by one ReadFile and a walk over its bytes
// counting its lines; prints both, gives the median of 3 in ms.
inline double ReadAndWalkMs(const char* path)
{
    size_t lines = 0;
    const double ms = MedianOfMs(3, [&] {
        const std::string bytes = PlainRead(path);
        lines = size_t(std::count(bytes.begin(), bytes.end(), '\n'));
    });
    std::printf("  one ReadFile of the file and a walk counting its %zu lines: %.2f ms\n", lines, ms);
    return ms;
}

// Writes the bytes to a file of that name in the temporary folder; its path.
inline std::string SaveTemp(const char* name, const std::string& bytes)
{
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    const std::string path = std::string(dir) + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
}

}  // namespace svbench
