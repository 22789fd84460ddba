// Points into one preview page: a million with the view hidden (the records alone, growing in
// large steps, never copied over and over), and the immediate drawing with the view shown.
#include "bench/BenchTimer.h"
#include "preview/Preview.h"
#include <cstdio>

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

int main()
{
    double small = 1e300, big = 1e300;
    for (int run = 0; run < 3; ++run) {
        double s = HiddenMs(100000), b = HiddenMs(1000000);
        if (s >= 0 && s < small)
            small = s;
        if (b >= 0 && b < big)
            big = b;
    }
    if (small >= 1e300 || big >= 1e300) {
        // Every opening failed (no display, or the library refused): nothing was measured.
        printf("preview_bench: the preview could not be opened; no figure\n");
        return 1;
    }
    printf("hidden view: 100000 points %.1f ms, 1000000 points %.1f ms\n", small, big);
    bool met = svbench::Figure("hidden view, 1000000 points", big, " ms", 1000.0);
    met = svbench::Figure("hidden view, 1000000 points as a multiple of 100000", big / small, " x", 12.0) && met;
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
    printf("shown view: %d points in %.1f ms\n", n, ms);
    svbench::Figure("shown view, points per second", n / (ms / 1000.0), "", 20000.0, false);
    PreviewEndData(h);
    DestroyWindow(Frame("shown"));
    return 0;
}
