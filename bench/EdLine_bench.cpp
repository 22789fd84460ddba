// The piece editor's lines: the polyline offset of a 10,000-point line and the boundary offset of
// a 5,000-point outline, each beside one plain walk over the same points that offsets every
// segment; a beta spline of the line beside a plain uniform cubic B-spline of the same points
// into as many points as the spline made (timed by turns, medians of 11); a repaint of a
// 20,000-point line with its point marks into a 1920 x 1080 bitmap beside one Polyline of the
// same points and one PolyPolyline of the marks.
#include "bench/BenchTimer.h"
#include "pieceeditor/editor/CLS_EdLine.h"
#include "pieceeditor/editor/OPT_Editor.h"
#include "pieceeditor/view/KUK.h"

#include <algorithm>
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

// The reference spline: the points of `steps` steps a span, each the sum of four points by the
// step's weights. Out of line, at the start of a cache line, so that the loop's place in the
// code does not change its time.
__attribute__((noinline, aligned(64))) void PlainSpline(const tagAPOINT* wave, int spans, const float* weights,
                                                      int steps, tagFPOINT* curve, size_t size)
{
    size_t o = 0;
    for (int i = 0; i < spans && o < size; ++i)
        for (int k = 0; k < steps && o < size; ++k) {
            const float* b = weights + 4 * k;
            const tagAPOINT* p = wave + i;
            curve[o++] = tagFPOINT(b[0] * p[0].x + b[1] * p[1].x + b[2] * p[2].x + b[3] * p[3].x,
                                   b[0] * p[0].y + b[1] * p[1].y + b[2] * p[2].y + b[3] * p[3].y);
        }
}

void Report(const char* what, double ms, const char* reference, double refMs, double goal)
{
    std::printf("%-44s %8.2f ms  (%s %.2f ms)\n", what, ms, reference, refMs);
    svbench::Ratio(what, ms, reference, refMs, goal);
}

}  // namespace

// The goals: ratios to the reference timed beside each figure in the same run.
const double GoalBoundary = 118.0;
const double GoalOffset = 91.0;
const double GoalRepaint = 4.1;
const double GoalSpline = 16.0;

int main()
{
    const std::vector<tagAPOINT> wave = Wave(10000, false);
    std::vector<tagAPOINT> out(wave.size() * 4);
    const double walk = svbench::OffsetWalkMs(wave, 25.0f, out);
    Report("polyline offset, 10,000 points", svbench::MedianOfMs(10, [&] {
               PolylineOffset(wave.data(), int(wave.size()), 25.0f, 1, out.data());
           }), "a walk offsetting each segment", walk, GoalOffset);

    CLS_EdLine line;
    for (const tagAPOINT& p : wave)
        line.AddPoint(p);
    // Each run smooths the line as digitized (a smoothing of the smoothed line would smooth a
    // longer line each time). A first smoothing tells how many points the reference makes.
    line.RestoreSmoothing();
    line.Smooth();
    const int made = line.CountPoints();
    // The reference: the uniform cubic B-spline of the same points, evaluated in a plain loop
    // with the basis weights of each step worked out once.
    std::vector<tagFPOINT> curve(size_t(std::max(made, 1)));
    const int spans = int(wave.size()) - 3, steps = std::max(1, made / std::max(spans, 1));
    std::vector<float> weights;
    for (int k = 0; k < steps; ++k) {
        const float t = float(k) / float(steps), u = 1 - t;
        weights.insert(weights.end(), {u * u * u / 6, (3 * t * t * t - 6 * t * t + 4) / 6,
                                       (-3 * t * t * t + 3 * t * t + 3 * t + 1) / 6, t * t * t / 6});
    }
    auto plainLoop = [&] { PlainSpline(wave.data(), spans, weights.data(), steps, curve.data(), curve.size()); };
    // Timed by turns, the smoothed version dropped between runs outside the time.
    std::vector<double> splines, plainSplines;
    for (int run = 0; run < 11; ++run) {
        line.RestoreSmoothing();
        double t0 = svbench::NowMs();
        line.Smooth();
        splines.push_back(svbench::NowMs() - t0);
        t0 = svbench::NowMs();
        plainLoop();
        plainSplines.push_back(svbench::NowMs() - t0);
    }
    const double spline = svbench::Median(splines), plainSpline = svbench::Median(plainSplines);
    std::printf("  the spline made %d points (curve point %.1f)\n", made, double(curve[curve.size() / 2].x));
    Report("beta spline, 10,000 points", spline, "a plain cubic B-spline of as many points", plainSpline, GoalSpline);
    line.RestoreSmoothing();

    CLS_EdLine boundary;
    const std::vector<tagAPOINT> ring = Wave(5000, true);
    for (const tagAPOINT& p : ring)
        boundary.AddPoint(p);
    boundary.SetLineType(CLS_EdLine::BOUNDARY);
    const double ringWalk = svbench::OffsetWalkMs(ring, 50.0f, out);
    Report("boundary offset, 5,000 points", svbench::MedianOfMs(5, [&] { boundary.Offset(50.0f); }),
           "a walk offsetting each segment", ringWalk, GoalBoundary);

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
    const double repaint = svbench::MedianOfMs(5, [&] {
        PatBlt(dc, 0, 0, W, H, WHITENESS);
        big.Draw(&view, dc, 1, 1, 1, 1);
        GdiFlush();
    });
    // The platform's least: the same points mapped, drawn by one Polyline, and a 3-pixel cross
    // at each drawn by one PolyPolyline.
    const std::vector<tagAPOINT> bigPoints = Wave(20000, false);
    std::vector<POINT> screenPoints(bigPoints.size()), marks;
    std::vector<DWORD> counts;
    const double plain = svbench::MedianOfMs(5, [&] {
        PatBlt(dc, 0, 0, W, H, WHITENESS);
        marks.clear();
        counts.clear();
        for (size_t i = 0; i < bigPoints.size(); ++i) {
            const LONG x = LONG((bigPoints[i].x - r.left) * (W - 1) / (r.right - r.left));
            const LONG y = LONG((bigPoints[i].y - r.bottom) * (H - 1) / (r.top - r.bottom));
            screenPoints[i] = POINT{x, y};
            marks.insert(marks.end(), {POINT{x - 3, y}, POINT{x + 4, y}, POINT{x, y - 3}, POINT{x, y + 4}});
            counts.insert(counts.end(), {2, 2});
        }
        Polyline(dc, screenPoints.data(), int(screenPoints.size()));
        PolyPolyline(dc, marks.data(), counts.data(), DWORD(counts.size()));
        GdiFlush();
    });
    Report("repaint, 20,000 points with marks", repaint, "one Polyline and one PolyPolyline of the marks", plain,
           GoalRepaint);
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return 0;
}
