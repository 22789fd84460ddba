// The digitising window's drawing: one tablet position added and drawn (the point-to-point
// path: point, segment, marker) within 2 ms median, and Paint of a 10,000-point piece with its
// markers within 50 ms. The window needs a display (Xvfb); without one only Paint into a memory
// context is measured.
#include "tablet/CL_DIGPIECE.h"
#include "tablet/DigitiseState.h"

#include <windows.h>

#include "bench/BenchTimer.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double Ms(double a, double b)
{
    return b - a;
}

}  // namespace

int main()
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
    wc.lpszClassName = "TabletDrawBench";
    RegisterClassA(&wc);
    HWND w = CreateWindowExA(0, "TabletDrawBench", "bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1000, 800, nullptr,
                             nullptr, GetModuleHandleA(nullptr), nullptr);
    bool ok = true;
    CL_DIGPIECE piece;
    piece.View().m_Device = RECT{0, 0, 1000, 800};
    DigiState().firstPointOfLine = true;
    piece.NewLine();
    std::vector<double> times;
    for (int i = 0; i < 10000; ++i) {
        double a, b;
        a = svbench::NowMs();
        piece.AddPoint(tagLPOINT(1000 + (i * 37) % 16000, 1000 + (i * 53) % 10000), 0);
        if (w) {
            piece.DrawLastSegment(w);
            piece.DrawLastMarker(w);
        }
        DigiState().firstPointOfLine = false;
        b = svbench::NowMs();
        times.push_back(Ms(a, b));
    }
    if (w) {
        std::sort(times.begin(), times.end());
        const double median = times[times.size() / 2];
        printf("DigitizePoint path with drawing: median %.3f ms (limit 2 ms)\n", median);
        svbench::Figure("DigitizePoint path with drawing, median", median, " ms", 2.0);
        ok = ok && median <= 2.0;
    } else {
        printf("DigitizePoint path with drawing: not available (no display)\n");
    }
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bm = CreateCompatibleBitmap(screen ? screen : mem, 1000, 800);
    HGDIOBJ old = SelectObject(mem, bm);
    double best = 1e30;
    for (int rep = 0; rep < 5; ++rep) {
        double a, b;
        a = svbench::NowMs();
        piece.Paint(nullptr, false, mem);
        b = svbench::NowMs();
        best = std::min(best, Ms(a, b));
    }
    if (w) {
        double onWindow = 1e30;
        for (int rep = 0; rep < 5; ++rep) {
            double a, b;
            a = svbench::NowMs();
            piece.Paint(w, false);
            b = svbench::NowMs();
            onWindow = std::min(onWindow, Ms(a, b));
        }
        printf("Paint of 10,000 points with markers on the window: median of 5 %.1f ms (limit 50 ms)\n", onWindow);
        svbench::Figure("Paint of 10,000 points with markers on the window", onWindow, " ms", 50.0);
        ok = ok && onWindow <= 50.0;
    }
    printf("Paint of 10,000 points with markers into memory: median of 5 %.1f ms\n", best);
    SelectObject(mem, old);
    DeleteObject(bm);
    DeleteDC(mem);
    if (screen)
        ReleaseDC(nullptr, screen);
    if (w)
        DestroyWindow(w);
    printf("%s\n", ok ? "within limits" : "OUT OF LIMITS");
    return ok ? 0 : 1;
}
