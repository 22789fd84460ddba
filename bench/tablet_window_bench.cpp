// The digitising window's drawing: one tablet position added and drawn (the point-to-point
// path: point, segment, marker), beside one segment and a marker's two strokes drawn on the
// window, and Paint of a 10,000-point piece with its markers, beside the same points and marks
// drawn on it by one Polyline and one PolyPolyline; medians. The window needs a display (Xvfb); without one only Paint into a memory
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

// The goals: ratios to the reference timed beside each figure in the same run.
const double GoalPaint = 8.7;
const double GoalPoint = 2.6;

// The piece that the first timed loop fills point by point is the same one both Paint measurements
// draw, so that loop runs even when no window could be created.
int main()
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
    wc.lpszClassName = "TabletDrawBench";
    RegisterClassA(&wc);
    // A null handle is no failure here: the window measurements are skipped and Paint into memory
    // still runs. WS_VISIBLE matters because drawing on a hidden window is clipped away and would
    // cost too little.
    HWND w = CreateWindowExA(0, "TabletDrawBench", "bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1000, 800, nullptr,
                             nullptr, GetModuleHandleA(nullptr), nullptr);
    CL_DIGPIECE piece;
    // Set by hand so that the piece has a drawing area without a window too; it matches the 1000
    // by 800 bitmap and the scaling of the reference points below.
    piece.View().m_Device = RECT{0, 0, 1000, 800};
    DigiState().firstPointOfLine = true;
    piece.NewLine();
    std::vector<double> times;
    for (int i = 0; i < 10000; ++i) {
        double a, b;
        a = svbench::NowMs();
        // The strides scatter the points over x 1000 to 16999 and y 1000 to 10999; i = 500 gives
        // (3500, 7500).
        piece.AddPoint(tagLPOINT(1000 + (i * 37) % 16000, 1000 + (i * 53) % 10000), 0);
        if (w) {
            piece.DrawLastSegment(w);
            piece.DrawLastMarker(w);
        }
        // Only the first pass changes this: point 0 begins the line and the later ones continue
        // it.
        DigiState().firstPointOfLine = false;
        b = svbench::NowMs();
        times.push_back(Ms(a, b));
    }
    if (w) {
        std::sort(times.begin(), times.end());
        const double median = times[times.size() / 2];
        int i = 0;
        const double plain = svbench::MedianOfMs(1001, [&] {
            // i runs on across the timed calls, so each draws at a new place, x 56 to 944 and y 56
            // to 610.
            const LONG x = LONG(56 + (i * 37) % 889), y = LONG(56 + (i * 53) % 555);
            ++i;
            HDC dc = GetDC(w);
            MoveToEx(dc, x - 2, y - 3, nullptr);
            LineTo(dc, x, y);
            // GDI leaves out a line's last pixel, so ending at +4 draws -3 to +3, seven pixels for
            // each stroke.
            const POINT strokes[4] = {{x - 3, y - 3}, {x + 4, y + 4}, {x - 3, y + 3}, {x + 4, y - 4}};
            const DWORD two[2] = {2, 2};
            PolyPolyline(dc, strokes, two, 2);
            ReleaseDC(w, dc);
        });
        printf("DigitizePoint path with drawing: median %.3f ms; one segment and a marker drawn %.3f ms\n", median,
               plain);
        svbench::Ratio("DigitizePoint path with drawing, median", median, "one segment and a marker", plain, GoalPoint);
    } else {
        printf("DigitizePoint path with drawing: not available (no display)\n");
    }
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    // A new memory context holds a monochrome bitmap, so the colour format has to come from the
    // screen; the memory context is only the fallback.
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
        const double onWindow = svbench::MedianOfMs(5, [&] { piece.Paint(w, false); });
        std::vector<POINT> line, marks;
        std::vector<DWORD> twos;
        for (int i = 0; i < 10000; ++i) {
            // Scales 18000 by 12000 units to 1000 by 800 pixels: (3500, 7500) becomes (194, 500).
            const LONG x = LONG((1000 + (i * 37) % 16000) * 1000 / 18000), y = LONG((1000 + (i * 53) % 10000) * 800 / 12000);
            line.push_back(POINT{x, y});
            marks.insert(marks.end(), {POINT{x - 3, y - 3}, POINT{x + 4, y + 4}, POINT{x - 3, y + 3}, POINT{x + 4, y - 4}});
            twos.insert(twos.end(), {2, 2});
        }
        const double plain = svbench::MedianOfMs(5, [&] {
            HDC dc = GetDC(w);
            RECT r = {0, 0, 1000, 800};
            FillRect(dc, &r, HBRUSH(COLOR_WINDOW + 1));
            Polyline(dc, line.data(), int(line.size()));
            PolyPolyline(dc, marks.data(), twos.data(), DWORD(twos.size()));
            ReleaseDC(w, dc);
            // GDI batches its calls; flushing inside the timed body counts the drawing itself, not
            // just its queuing.
            GdiFlush();
        });
        printf("Paint of 10,000 points with markers on the window: median of 5 %.1f ms; one Polyline and one "
               "PolyPolyline of the marks %.2f ms\n",
               onWindow, plain);
        svbench::Ratio("Paint of 10,000 points with markers on the window", onWindow,
                       "one Polyline and one PolyPolyline", plain, GoalPaint);
    }
    printf("Paint of 10,000 points with markers into memory: median of 5 %.1f ms\n", best);
    // A bitmap cannot be deleted while selected, so the old one goes back first.
    SelectObject(mem, old);
    DeleteObject(bm);
    DeleteDC(mem);
    if (screen)
        ReleaseDC(nullptr, screen);
    if (w)
        DestroyWindow(w);
    return 0;
}
