// Points into one preview page: a million with the view hidden (the records alone, growing in
// large steps, never copied over and over), beside the same records appended to a std::vector
// and against 100,000 of them (the growth), and the immediate drawing with the view shown, beside
// a LineTo for each point on the view. Medians of 3.
#include "bench/BenchTimer.h"
#include "preview/Preview.h"
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

int32_t OpenPreview()
{
    int32_t h = PreviewAlloc("Ombrel", "Sarvel\\PreviewBench", 0, 800, 2000, 0);
    if (h < 0 || !PreviewOpen(h, nullptr, 0, 0, 1, 40.0f) || !PreviewStartData(h))
        return -1;
    return h;
}

HWND Frame(const char* title)
{
    return FindWindowExA(nullptr, nullptr, "_Preview_LIB", title);
}

double WriteMs(int32_t h, int n)
{
    double t0 = svbench::NowMs();
    for (int i = 0; i < n; ++i)
        PreviewWritePoint(h, float(i % 2000), float((i / 2000) % 800), uint8_t(i & 1), 1 + i % 8);
    return svbench::NowMs() - t0;
}

double HiddenMs(int n)
{
    int32_t h = OpenPreview();
    if (h < 0)
        return -1;
    PreviewSetTitle(h, "hidden");
    ShowWindow(Frame("hidden"), SW_HIDE);
    double ms = WriteMs(h, n);
    PreviewEndData(h);
    DestroyWindow(Frame("hidden"));
    PreviewFree(h);
    return ms;
}

}  // namespace

// The goals: ratios to the reference timed beside each figure in the same run.
const double GoalHidden = 57.0;
const double GoalShown = 8.4;

int main()
{
    std::vector<double> smalls, bigs;
    for (int run = 0; run < 3; ++run) {
        const double s = HiddenMs(100000), b = HiddenMs(1000000);
        if (s >= 0)
            smalls.push_back(s);
        if (b >= 0)
            bigs.push_back(b);
    }
    if (smalls.empty() || bigs.empty()) {
        // Every opening failed (no display, or the library refused): nothing was measured.
        printf("preview_bench: the preview could not be opened; no figure\n");
        return 1;
    }
    const double small = svbench::Median(smalls), big = svbench::Median(bigs);
    struct Record {
        float x, y;
        uint8_t down, pen;
    };
    size_t kept = 0;
    const double plain = svbench::MedianOfMs(3, [&] {
        std::vector<Record> records;
        for (int i = 0; i < 1000000; ++i)
            records.push_back(Record{float(i % 2000), float((i / 2000) % 800), uint8_t(i & 1), uint8_t(1 + i % 8)});
        kept = records.size();
    });
    printf("hidden view: 100000 points %.1f ms, 1000000 points %.1f ms; %zu records appended to a std::vector %.2f ms\n",
           small, big, kept, plain);
    svbench::Ratio("hidden view, 1000000 points", big, "the records appended to a std::vector", plain, GoalHidden);
    svbench::Ratio("hidden view, 1000000 points as a multiple of 100000", big, "100000 points", small, 12.0);
    int32_t h = OpenPreview();
    if (h < 0) {
        printf("preview_bench: the shown preview could not be opened; no figure\n");
        return 1;
    }
    PreviewSetTitle(h, "shown");
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    const int n = 20000;
    double ms = WriteMs(h, n);
    HWND view = FindWindowExA(Frame("shown"), nullptr, "_Preview_LIB_Kukuc", nullptr);
    const double lines = svbench::MedianOfMs(3, [&] {
        HDC dc = GetDC(view ? view : Frame("shown"));
        for (int i = 0; i < n; ++i) {
            if (!(i & 1))
                MoveToEx(dc, (i % 2000) / 3, (i / 2000) % 800 / 2, nullptr);
            else
                LineTo(dc, (i % 2000) / 3, (i / 2000) % 800 / 2);
        }
        ReleaseDC(view ? view : Frame("shown"), dc);
        GdiFlush();
    });
    printf("shown view: %d points in %.1f ms (%.0f points a second); a MoveToEx or LineTo for each on the view %.2f "
           "ms\n",
           n, ms, n / (ms / 1000.0), lines);
    svbench::Ratio("shown view, 20000 points", ms, "a MoveToEx or LineTo a point", lines, GoalShown);
    PreviewEndData(h);
    DestroyWindow(Frame("shown"));
    return 0;
}
