// The piece editor's lines: the polyline offset of a 10,000-point line (budget 10 ms), a beta
// spline of it (20 ms), the boundary offset of a 5,000-point outline (50 ms) and a repaint of a
// 20,000-point line with its point marks into a 1920 x 1080 bitmap (150 ms).
#include "bench/BenchTimer.h"
#include "pieceeditor/editor/CLS_EdLine.h"
#include "pieceeditor/editor/OPT_Editor.h"
#include "pieceeditor/view/KUK.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// A wavy open line, or a closed wavy ring, of n points (thousandths of an inch).
std::vector<tagAPOINT> Wave(int n, bool ring)
{
    std::vector<tagAPOINT> p(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        ATR a;
        a.SetUpDown(i > 0);
        if (ring) {
            const double t = 6.283185307179586 * i / (n - 1);
            const double r = 20000 + 800 * std::sin(12 * t);
            p[size_t(i)] = tagAPOINT(float(r * std::cos(t)), float(r * std::sin(t)), a);
        } else {
            p[size_t(i)] = tagAPOINT(float(i * 10), float(300 * std::sin(i * 0.05)), a);
        }
    }
    if (ring)
        p.back() = tagAPOINT(p.front().x, p.front().y, p.back().atr);
    return p;
}

void Report(const char* what, double ms, double budget)
{
    std::printf("%-44s %8.2f ms  (budget %g ms)%s\n", what, ms, budget, ms <= budget ? "" : "  OVER");
    svbench::Figure(what, ms, " ms", budget);
}

}  // namespace

int main()
{
    const std::vector<tagAPOINT> wave = Wave(10000, false);
    std::vector<tagAPOINT> out(wave.size() * 4);
    Report("polyline offset, 10,000 points", svbench::MedianOfMs(10, [&] {
               PolylineOffset(wave.data(), int(wave.size()), 25.0f, 1, out.data());
           }), 10);

    CLS_EdLine line;
    for (const tagAPOINT& p : wave)
        line.AddPoint(p);
    Report("beta spline, 10,000 points", svbench::MedianOfMs(10, [&] { line.Smooth(); }), 20);
    line.RestoreSmoothing();

    CLS_EdLine boundary;
    for (const tagAPOINT& p : Wave(5000, true))
        boundary.AddPoint(p);
    boundary.SetLineType(CLS_EdLine::BOUNDARY);
    Report("boundary offset, 5,000 points", svbench::MedianOfMs(5, [&] { boundary.Offset(50.0f); }), 50);

    OPT_Line options;
    CLS_EdLine big(&options);
    for (const tagAPOINT& p : Wave(20000, false))
        big.AddPoint(p);
    const int W = 1920, H = 1080;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateCompatibleBitmap(screen, W, H);
    HGDIOBJ old = SelectObject(dc, bmp);
    KUK view;
    const FRECT r = big.GetRect();
    view.SetWorldRect(int(r.left), int(r.top), int(r.right), int(r.bottom));
    view.SetDeviceRect(0, 0, W, H, 1);
    Report("repaint, 20,000 points with marks", svbench::MedianOfMs(5, [&] {
               PatBlt(dc, 0, 0, W, H, WHITENESS);
               big.Draw(&view, dc, 1, 1, 1, 1);
               GdiFlush();
           }), 150);
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return 0;
}
