/*
 * Breaks frames, middle lines, zone grids and arrows into polylines with intermediate vertices, so
 * that a calibrated HN_PaintLine can bend them. The walks share one pattern: they add the vertices
 * of an edge to the caller's line and then draw it, which ends that polyline before the next
 * begins. The frame and middle-line walks read measured node positions, so their callers hold an
 * HN_CalibGridForDrawing around them. Calibration marks take a different path: they use the line
 * just to convert points to device positions and call GDI directly.
 */
#include "nesting/station/window/HN_OverlayWalks.h"
#include "nesting/station/model/HN_NestView.h"

#include <algorithm>

// Remembers whether the node arrays were there already, so nested guards work: the inner one finds
// them allocated and leaves the freeing to the outer one. A null calibration is accepted.
HN_CalibGridForDrawing::HN_CalibGridForDrawing(MirrCalib* calib) : calib_(calib)
{
    if (calib_) {
        was_ = HN_CalibIsGridAllocated(calib_);
        if (!was_)
            HN_CalibAllocGrid(calib_, 1);
    }
}

HN_CalibGridForDrawing::~HN_CalibGridForDrawing()
{
    if (calib_ && !was_)
        HN_CalibAllocGrid(calib_, 0);
}

namespace {

// The lower bound wins when the bounds cross: Clamp(5, 8, 3) gives 8.
float Clamp(float v, float lo, float hi)
{
    return std::max(lo, std::min(v, hi));
}

}  // namespace

void HN_WalkFrame(HN_PaintLine& line, HDC dc, const MirrCalib* calib, float x0, float y0, float x1, float y1,
                  bool clamp)
{
    const int ny = HN_CalibNodesY(calib), nx = HN_CalibNodesX(calib);
    auto cy = [&](float y) { return clamp ? Clamp(y, y0, y1) : y; };
    auto cx = [&](float x) { return clamp ? Clamp(x, x0, x1) : x; };
    line.Add(x0, y0);
    // The corners are added by hand, so just nodes 1 to ny - 2 bend the edge; with two nodes or
    // fewer it stays straight.
    for (int c = 1; c <= ny - 2; ++c)
        line.Add(x0, cy(HN_CalibMeasured(calib, c, 0).y));
    line.Add(x0, y1);
    line.Draw(dc);
    line.Add(x1, y0);
    for (int c = 1; c <= ny - 2; ++c)
        line.Add(x1, cy(HN_CalibMeasured(calib, c, nx - 1).y));
    line.Add(x1, y1);
    line.Draw(dc);
    line.Add(x0, y0);
    for (int r = 1; r <= nx - 2; ++r)
        line.Add(cx(HN_CalibMeasured(calib, 0, r).x), y0);
    line.Add(x1, y0);
    line.Draw(dc);
    line.Add(x0, y1);
    for (int r = 1; r <= nx - 2; ++r)
        line.Add(cx(HN_CalibMeasured(calib, ny - 1, r).x), y1);
    line.Add(x1, y1);
    line.Draw(dc);
}

void HN_WalkMiddleLine(HN_PaintLine& line, HDC dc, const MirrCalib* calib, float x, float y0, float y1, bool clamp)
{
    const int ny = HN_CalibNodesY(calib), nx = HN_CalibNodesX(calib);
    line.Add(x, y0);
    for (int c = 1; c <= ny - 2; ++c) {
        // Integer division picks the column: 2 for five nodes, and also 2 for four, the one right
        // of the middle.
        const float y = HN_CalibMeasured(calib, c, nx / 2).y;
        line.Add(x, clamp ? Clamp(y, y0, y1) : y);
    }
    line.Add(x, y1);
    line.Draw(dc);
}

void HN_WalkZones(HN_PaintLine& line, HDC dc, float width, float length, int columns, int rows, int cuts,
                  bool farEdges, float x0, float y0)
{
    if (columns < 1 || rows < 1 || cuts < 1)
        return;
    const float cw = width / float(columns), rh = length / float(rows);
    // The last piece of a side ends on the next edge exactly.
    auto piece = [cuts](float start, float step, int c) {
        // With step 10 and three cuts the pieces end at about 3.33 and 6.67 and then at exactly
        // 10.
        return c == cuts ? start + step : start + float(c) * (step / float(cuts));
    };
    // Edge 0 is drawn either way. Ten columns give edges 0 to 9, and farEdges adds edge 10.
    const int lastColumn = farEdges ? columns : columns - 1;
    const int lastRow = farEdges ? rows : rows - 1;
    for (int k = 0; k <= lastColumn; ++k) {
        const float x = float(k) * cw;
        line.Add(x + x0, y0);
        for (int j = 0; j < rows; ++j)
            for (int c = 1; c <= cuts; ++c)
                line.Add(x + x0, piece(float(j) * rh, rh, c) + y0);
        line.Draw(dc);
    }
    for (int j = 0; j <= lastRow; ++j) {
        const float y = float(j) * rh;
        line.Add(x0, y + y0);
        for (int k = 0; k < columns; ++k)
            for (int c = 1; c <= cuts; ++c)
                line.Add(piece(float(k) * cw, cw, c) + x0, y + y0);
        line.Draw(dc);
    }
}

void HN_WalkArrow(HN_PaintLine& line, HDC dc, int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t n)
{
    // At least two points keep the divisions by n - 1 below from dividing by zero.
    n = std::max<int64_t>(2, n);
    const int64_t vx = x1 - x0, vy = y1 - y0;
    // Integer steps drop the remainder, so the tip is added from x1, y1 and not from a step: a
    // length of 100 with n = 4 gives 0, 33, 66, 100.
    const int64_t dx = vx / (n - 1), dy = vy / (n - 1);
    line.Add(float(x0), float(y0));
    for (int64_t k = 1; k < n - 1; ++k)
        line.Add(float(x0 + k * dx), float(y0 + k * dy));
    line.Add(float(x1), float(y1));
    line.Draw(dc);
    // The head's offsets in 64 bits: a quarter of the arrow turned by about 16 degrees each way.
    const double fx = double(vx), fy = double(vy);
    // For an arrow from (0, 0) to (100, 0) the head runs (75, 7), (100, 0), (75, -7).
    line.Add(float(x1 - int64_t(0.25 * fx + 0.07 * fy)), float(y1 - int64_t(0.25 * fy - 0.07 * fx)));
    line.Add(float(x1), float(y1));
    line.Add(float(x1 - int64_t(0.25 * fx - 0.07 * fy)), float(y1 - int64_t(0.25 * fy + 0.07 * fx)));
    line.Draw(dc);
}

void HN_DrawCalibMark(HDC dc, const HN_PaintLine& line, int type, float x, float y, float d, bool dot)
{
    auto stroke = [&](float xa, float ya, float xb, float yb) {
        const POINT q[2] = {line.Device(xa, ya), line.Device(xb, yb)};
        Polyline(dc, q, 2);
    };
    switch (type) {
    case 1:
        stroke(x - d, y, x + d, y);
        stroke(x, y - d, x, y + d);
        break;
    case 2:
        // The two strokes are perpendicular but tilted: one rises by d over a run of 2d, the other
        // is the same stroke turned by 90 degrees.
        stroke(x - d, y - d / 2, x + d, y + d / 2);
        stroke(x + d / 2, y - d, x - d / 2, y + d);
        break;
    case 3: {
        const POINT q[5] = {line.Device(x - d, y - d), line.Device(x - d, y + d), line.Device(x + d, y + d),
                            line.Device(x + d, y - d), line.Device(x - d, y - d)};
        Polyline(dc, q, 5);
        break;
    }
    case 4: {
        // Ellipse wants a bounding box in device coordinates, so two opposite corners are
        // converted rather than the centre and a radius.
        const POINT a = line.Device(x - d, y + d), b = line.Device(x + d, y - d);
        Ellipse(dc, a.x, a.y, b.x, b.y);
        break;
    }
    default: {
        // A line to its own start draws nothing.
        const POINT c = line.Device(x, y);
        const POINT q[2] = {c, POINT{dot ? c.x + 1 : c.x, c.y}};
        Polyline(dc, q, 2);
        break;
    }
    }
}
