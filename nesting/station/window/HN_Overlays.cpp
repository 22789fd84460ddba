// The construction drawings over the nest: nest-area and work-area frames, the table frame and
// vacuum zones, the grid, the calibration view, and the two XOR drawings that follow the mouse.
// Long lines are polylines with a vertex at every grid node, grid line or zone third, each
// vertex moved through the projector calibration on its own, so that they bend as the projected
// image does.
#include "nesting/station/model/HN_NestView.h"
#include "nesting/station/model/HN_HandState.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/window/HN_NestWindows.h"
#include "nesting/station/model/HN_Options.h"
#include "nesting/station/window/HN_PaintLine.h"
#include "nesting/station/window/HN_ViewOverlays.h"
#include "nesting/station/window/HN_OverlayWalks.h"
#include "nesting/station/model/MirrCalib.h"
#include "common/ScopedWin.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Pixels per nest unit on the device: the view's scale for the nesting window, the device
// context's own mapping divided by the divisor for the magnifier.
void PixelsPerUnit(const HN_NestView& v, HDC dc, unsigned divisor, double* sx, double* sy)
{
    // A divisor of 0 stands for the nesting window. An empty world extent yields a scale of 0,
    // which HN_DrawGrid takes as nothing to draw.
    if (divisor == 0) {
        const double ww = double(v.m_World.right) - v.m_World.left;
        const double wh = double(v.m_World.top) - v.m_World.bottom;
        *sx = ww != 0 ? std::fabs((double(v.m_Device.right) - v.m_Device.left) / ww) : 0.0;
        *sy = wh != 0 ? std::fabs((double(v.m_Device.bottom) - v.m_Device.top) / wh) : 0.0;
        return;
    }
    // LPtoDP returns whole pixels, so a span of 10000 units keeps the fraction: a scale of 0.0123
    // comes back as 123 pixels. Taking the difference of two points removes the origin offsets.
    POINT p[2] = {{0, 0}, {10000, 10000}};
    LPtoDP(dc, p, 2);
    *sx = std::fabs(double(p[1].x - p[0].x)) / 10000.0 / divisor;
    *sy = std::fabs(double(p[1].y - p[0].y)) / 10000.0 / divisor;
}

// Grid lines closer than this on the device are widened by whole multiples of their spacing: a
// small spacing over a large table would otherwise draw millions of segments at every paint.
const double MinGridPixels = 4.0;

double WidenSpacing(double spacing, double pixelsPerUnit)
{
    // A spacing of zero or less is passed through; callers test for it before dividing.
    if (spacing <= 0.0 || pixelsPerUnit <= 0.0)
        return spacing;
    const double px = spacing * pixelsPerUnit;
    if (px >= MinGridPixels)
        return spacing;
    // Whole multiples keep the drawn lines a subset of the true grid. A spacing of 100 at 0.015
    // pixels per unit is 1.5 pixels, so the factor is 3 and the lines stand 300 units or 4.5
    // pixels apart.
    return spacing * std::ceil(MinGridPixels / px);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Frames

void HN_DrawWorkArea(const HN_NestView& v, MirrCalib* calib, HDC dc, unsigned divisor, const LRECT* margins,
                     int32_t viewMargin, int32_t width, int32_t length, int32_t penWidth, COLORREF colour, int projector)
{
    if (!dc)
        return;
    // Declared before the select that uses it and therefore destroyed after it: a GDI pen must not
    // be deleted while it is selected into a context.
    sv::ScopedPen solid(CreatePen(PS_SOLID, penWidth, colour));
    sv::ScopedSelect brush(dc, GetStockObject(NULL_BRUSH));
    sv::ScopedSelect pen(dc, solid.Get());
    const float w = float(width), h = float(length);
    HN_PaintLine line(v, calib, divisor);
    // A frame from (x0, y0) to (x1, y1) through the grid's edge nodes (allocated by the caller
    // for the drawing); the work-area frame keeps them within its sides.
    auto frame = [&](float x0, float y0, float x1, float y1, bool clamp) {
        HN_WalkFrame(line, dc, calib, x0, y0, x1, y1, clamp);
        if (projector) {
            sv::ScopedPen dash(CreatePen(PS_DASH, 2, colour));
            sv::ScopedSelect keep(dc, dash.Get());
            HN_WalkMiddleLine(line, dc, calib, (x0 + x1) / 2, y0, y1, clamp);
        }
    };
    {
        // The walk reads the node positions, so the arrays must exist while it runs. The block
        // ends this guard before the work area takes its own.
        HN_CalibGridForDrawing grid(calib);
        frame(0, 0, w, h, false);
    }
    if (!viewMargin || !margins)
        return;
    // The work area; its projector middle line at the middle of the work area, where the two
    // tables' halves meet on it.
    sv::ScopedPen dashDot(CreatePen(PS_DASHDOT, penWidth, colour));
    sv::ScopedSelect keep(dc, dashDot.Get());
    HN_CalibGridForDrawing grid(calib);
    // The margins are distances inward from the table's sides: a width of 10000 with a right
    // margin of 500 puts the right side at 9500. Bends are clamped here because the inner nodes
    // span the table and may lie outside the smaller frame.
    frame(float(margins->left), float(margins->bottom), w - float(margins->right), h - float(margins->top), true);
}

void HN_DrawTableFrame(const HN_NestView& v, MirrCalib* calib, HDC dc, unsigned divisor, const LRECT* margins,
                       int32_t width, int32_t length, int32_t penWidth, COLORREF colour, int projector)
{
    if (!dc)
        return;
    sv::ScopedPen solid(CreatePen(PS_SOLID, penWidth, colour));
    sv::ScopedSelect brush(dc, GetStockObject(NULL_BRUSH));
    sv::ScopedSelect pen(dc, solid.Get());
    const float w = float(width), h = float(length);
    // Ten columns by four rows, the same division that HN_DrawVacuumGrid passes to HN_WalkZones; a
    // change to one needs the other changed too.
    const float cw = float(width / 10), rh = float(length / 4);
    const float tc = cw / 3, tc2 = 2 * (cw / 3), tr = rh / 3, tr2 = 2 * (rh / 3);
    HN_PaintLine line(v, calib, divisor);
    // Adds no starting point, and neither does alongEdge: the caller adds the corner first, so
    // that two edges can be chained into one polyline.
    auto upEdge = [&](float x) {
        for (int k = 0; k < 4; ++k) {
            line.Add(x, k * rh + tr);
            line.Add(x, k * rh + tr2);
            line.Add(x, (k + 1) * rh);
        }
    };
    auto alongEdge = [&](float y) {
        for (int k = 0; k < 10; ++k) {
            line.Add(k * cw + tc, y);
            line.Add(k * cw + tc2, y);
            line.Add((k + 1) * cw, y);
        }
    };
    // The left edge and then the top one form a single polyline from the origin; the second
    // polyline starts at the origin again for the bottom and right edges.
    line.Add(0, 0);
    upEdge(0);
    alongEdge(h);
    line.Draw(dc);
    line.Add(0, 0);
    alongEdge(0);
    upEdge(w);
    line.Draw(dc);
    if (!projector)
        return;
    // Null margins count as zero, which makes the work area the whole table.
    const LRECT m = margins ? *margins : LRECT();
    const float B = float(m.bottom), top = h - float(m.top);
    // This is the middle of the work area, not of the table: a width of 10000 with a left margin
    // of 1000 and no right margin gives 5500.
    const float mx = (float(m.left) + w - float(m.right)) / 2;
    // Taken after the early return above, so the nodes are allocated just when the middle line is
    // going to read them.
    HN_CalibGridForDrawing grid(calib);
    sv::ScopedPen dash(CreatePen(PS_DASH, 2, colour));
    sv::ScopedSelect keep(dc, dash.Get());
    HN_WalkMiddleLine(line, dc, calib, mx, B, top, true);
}

void HN_DrawVacuumGrid(const HN_NestView& v, const MirrCalib* calib, HDC dc, unsigned divisor, float width,
                       float length, float, float, COLORREF colour)
{
    if (!dc)
        return;
    sv::ScopedPen dot(CreatePen(PS_DOT, 1, colour));
    sv::ScopedSelect pen(dc, dot.Get());
    // In opaque mode GDI fills the gaps of a dotted pen with the background colour, which would
    // cover the nest beneath.
    const int oldBk = SetBkMode(dc, TRANSPARENT);
    HN_PaintLine line(v, calib, divisor);
    // Far edges are left out because the table frame draws the sides at full width and length.
    HN_WalkZones(line, dc, width, length, 10, 4, 3, false);
    SetBkMode(dc, oldBk);
}

// ---------------------------------------------------------------------------------------------
// Grid

void HN_DrawGrid(const HN_NestView& v, const MirrCalib* calib, HDC dc, unsigned divisor, float gridX, float gridY,
                 float gridZ, float angle, int penStyle, int penWidth, COLORREF colour, const LRECT* margins,
                 int32_t width, int32_t length)
{
    if (!dc)
        return;
    // The width is capped at 2, however thick a pen the caller asks for.
    sv::ScopedPen gridPen(CreatePen(penStyle, std::min(penWidth, 2), colour));
    sv::ScopedSelect pen(dc, gridPen.Get());
    const int oldBk = SetBkMode(dc, TRANSPARENT);
    double sx = 0, sy = 0;
    PixelsPerUnit(v, dc, divisor, &sx, &sy);
    // Without a usable scale the spacing could not be widened, and a fine grid might need a huge
    // number of vertices; the background mode is put back before leaving.
    if (sx <= 0 || sy <= 0) {
        SetBkMode(dc, oldBk);
        return;
    }
    const double w = width, h = length;
    // From here on the widened spacings count, both for the lines and for the vertices where they
    // cross.
    const double gx = WidenSpacing(gridX, sx), gy = WidenSpacing(gridY, sy);
    // Counts the lines after the one at 0, which is not drawn: a width of 1000 at spacing 300
    // gives 3 lines, at 300, 600 and 900. A spacing of zero or less gives none.
    const long nx = gx > 0 ? long(std::floor(w / gx)) : 0;
    const long ny = gy > 0 ? long(std::floor(h / gy)) : 0;
    HN_PaintLine line(v, calib, divisor);
    for (long i = 1; i <= nx; ++i) {
        const float x = float(i * gx);
        line.Add(x, 0);
        // A vertex at each crossing with the other family lets both families bend at the same
        // points, so that they still meet there.
        for (long j = 1; j <= ny; ++j)
            line.AddInner(x, float(j * gy));
        line.Add(x, float(h));
        line.Draw(dc);
    }
    for (long j = 1; j <= ny; ++j) {
        const float y = float(j * gy);
        line.Add(0, y);
        for (long i = 1; i <= nx; ++i)
            line.AddInner(float(i * gx), y);
        line.Add(float(w), y);
        line.Draw(dc);
    }
    // At 0 and 180 degrees the lines would be parallel to the x axis, where the form x = c + (y -
    // B) * D does not exist and the sine below would be zero.
    if (gridZ > 0 && angle > 0 && angle < 180) {
        // One family of parallel lines at the grid angle over the work area, gridZ apart: those
        // from the bottom edge, continued by those entering through a side edge. A line is
        // x = c + (y - B) * D; c steps by the spacing along x from the work area's corner.
        const LRECT m = margins ? *margins : LRECT();
        const double X0 = m.left, X1 = w - m.right, Y0 = m.bottom, Y1 = h - m.top;
        const double a = angle * 3.14159265358979323846 / 180.0;
        // The smaller of the two scales is used, as the lines run across both axes.
        const double gz = WidenSpacing(gridZ, std::min(sx, sy));
        // D is the cotangent, the shift in x per unit of y: 1 at 45 degrees and negative above 90.
        const double sinA = std::sin(a), D = std::cos(a) / sinA;
        const double s = std::fabs(gz / sinA);
        // Margins that leave no area draw no slanted lines.
        if (X1 > X0 && Y1 > Y0 && s > 0) {
            const double H = Y1 - Y0;
            // The range of c whose lines can reach the area, including those that start outside
            // the bottom edge. For an area of 2000 by 1000 at the origin and D = 1 it runs from
            // -1000 to 2000; with s = 500 that makes k run from -2 to 4.
            const double cLo = std::min(X0, X0 - H * D), cHi = std::max(X1, X1 - H * D);
            const long kLo = long(std::ceil((cLo - X0) / s)), kHi = long(std::floor((cHi - X0) / s));
            for (long k = kLo; k <= kHi; ++k) {
                const double c = X0 + k * s;
                double lo = Y0, hi = Y1;
                if (D != 0) {
                    // The heights at which the line meets the left and right sides. In the example
                    // above, c = -500 gives 500 and 2500, cut to 500 and 1000, so the line runs
                    // from (0, 500) to (500, 1000). Near 90 degrees D is tiny and these values get
                    // huge; the min and max reduce them to the area's height.
                    const double ya = Y0 + (X0 - c) / D, yb = Y0 + (X1 - c) / D;
                    lo = std::max(Y0, std::min(ya, yb));
                    hi = std::min(Y1, std::max(ya, yb));
                } else if (c < X0 || c > X1) {
                    continue;
                }
                // Drops lines that miss the area or merely touch a corner, such as c = -1000 in
                // that example.
                if (hi <= lo)
                    continue;
                line.Add(float(c + (lo - Y0) * D), float(lo));
                // Bend vertices lie strictly between the ends, where the line crosses the
                // horizontal grid lines: from 500 to 1000 with gy = 200 they are at 600 and 800.
                // Without a calibration the line is straight and needs none.
                if (gy > 0 && calib)
                    for (long j = long(std::floor(lo / gy)) + 1; j * gy < hi; ++j)
                        line.AddInner(float(c + (j * gy - Y0) * D), float(j * gy));
                line.Add(float(c + (hi - Y0) * D), float(hi));
                line.Draw(dc);
            }
        }
    }
    SetBkMode(dc, oldBk);
}

// ---------------------------------------------------------------------------------------------
// Calibration view

void HN_DrawCalibration(const HN_NestView& v, HN_NestSession& s)
{
    HDC dc = v.m_hDC;
    if (!dc || !s.options)
        return;
    const Options& o = *s.options;
    const int lw = o.ilcalib.LineWidth;
    // The flag picks one of two separate drawings: the measured nodes when it is clear, ending in
    // the return below, or the origin figures when it is set.
    if (!(s.flags & HN_NestSession::FlagNestCalib)) {
        sv::ScopedPen point(CreatePen(PS_SOLID, lw, o.color[Color::CalibratePoint]));
        sv::ScopedPen sel(CreatePen(PS_SOLID, lw, o.color[Color::CalibrateSelPoint]));
        sv::ScopedPen centre(CreatePen(PS_SOLID, lw, o.color[Color::CalibrateCenterPoint]));
        sv::ScopedPen gridPen(CreatePen(PS_SOLID, 1, o.color[Color::Grid]));
        // The loop below switches pens with bare SelectObject calls; this guard stays in charge of
        // the context's pen and is destroyed before the pens it may hold.
        sv::ScopedSelect keepPen(dc, point.Get());
        sv::ScopedSelect keepBrush(dc, GetStockObject(NULL_BRUSH));
        const int ny = HN_CalibNodesY(s.calib), nx = HN_CalibNodesX(s.calib);
        auto dev = [&](const tagFPOINT& p) { return POINT{v.WorldToDevX(p.x), v.WorldToDevY(p.y)}; };
        // No calibration is given to this line because the nodes are measured positions already,
        // and mapping them again would shift them twice.
        HN_PaintLine plain(v, nullptr, 0);
        for (int c = 0; c < ny; ++c) {
            for (int r = 0; r < nx; ++r) {
                float f = 1;
                // The centre test comes first, so the centre node keeps its own colour and double
                // size even when it is selected. For 5 by 5 nodes it is node (2, 2).
                if (c == ny / 2 && r == nx / 2) {
                    SelectObject(dc, centre.Get());
                    // Highlights the current node and also the whole of a selected column or row.
                    f = 2;
                } else if ((c == s.calibCurColumn && r == s.calibCurRow) || c == s.calibSelColumn ||
                           r == s.calibSelRow) {
                    SelectObject(dc, sel.Get());
                } else {
                    SelectObject(dc, point.Get());
                }
                const tagFPOINT p = HN_CalibMeasured(s.calib, c, r);
                // Marks are drawn from a half size, so SizePoints is the full width of a mark: 100
                // gives d = 50, or 100 for the centre.
                const float d = o.ilcalib.SizePoints / 2 * f;
                HN_DrawCalibMark(dc, plain, o.ilcalib.TypPoints, p.x, p.y, d, false);
            }
        }
        // The mesh comes after the marks and so lies over them: one polyline through the nodes for
        // each c, then one for each r.
        if (o.ilcalib.Cross) {
            SelectObject(dc, gridPen.Get());
            std::vector<POINT> q;
            for (int c = 0; c < ny; ++c) {
                q.clear();
                for (int r = 0; r < nx; ++r)
                    q.push_back(dev(HN_CalibMeasured(s.calib, c, r)));
                // Polyline needs at least two points, which a grid with a single node in this
                // direction does not supply.
                if (q.size() >= 2)
                    Polyline(dc, q.data(), int(q.size()));
            }
            for (int r = 0; r < nx; ++r) {
                q.clear();
                for (int c = 0; c < ny; ++c)
                    q.push_back(dev(HN_CalibMeasured(s.calib, c, r)));
                if (q.size() >= 2)
                    Polyline(dc, q.data(), int(q.size()));
            }
        }
        return;
    }
    // Nest calibration: the origin figures at their nominal place and moved by the origin.
    static const float Angle[3][2] = {{3937.0f, 23622.0f}, {3937.0f, 3937.0f}, {23622.0f, 3937.0f}};
    // The first corner is repeated at the end because Polyline does not close a figure.
    static const float Square[5][2] = {
        {7874.0f, 7874.0f}, {7874.0f, 11811.0f}, {11811.0f, 11811.0f}, {11811.0f, 7874.0f}, {7874.0f, 7874.0f}};
    // Unlike the node view, this line carries the calibration, so the figures are moved as the
    // nest drawings are.
    HN_PaintLine line(v, s.calib, 0);
    auto figures = [&](COLORREF colour, float dx, float dy) {
        sv::ScopedPen pen(CreatePen(PS_SOLID, lw, colour));
        sv::ScopedSelect keep(dc, pen.Get());
        for (const auto& p : Angle)
            line.Add(p[0] + dx, p[1] + dy);
        line.Draw(dc);
        for (const auto& p : Square)
            line.Add(p[0] + dx, p[1] + dy);
        line.Draw(dc);
    };
    // The nominal figures go first and the moved ones on top; with an origin of (0, 0) the second
    // set covers the first.
    figures(o.color[Color::CalibrateCenterPoint], 0, 0);
    figures(o.color[Color::CalibratePoint], s.calibOriginX, s.calibOriginY);
}

// ---------------------------------------------------------------------------------------------
// XOR drawings

namespace {

// The window's context in the view for the drawing, the view's own one back afterwards.
class WindowDC {
public:
    // The old context is saved in the initialiser list, before the body replaces it. When no
    // context could be had, the view holds null until the destructor runs, so callers leave at
    // once.
    WindowDC(HN_NestView& v, HWND window) : v_(v), dc_(window), old_(v.m_hDC) { v_.m_hDC = dc_.Get(); }
    // The body runs before dc_ is destroyed, so the view no longer refers to the window's context
    // when that is released.
    ~WindowDC() { v_.m_hDC = old_; }
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;
    HDC Get() const { return dc_.Get(); }

private:
    HN_NestView& v_;
    sv::ScopedGetDC dc_;
    HDC old_;
};

// A window point as a true table position: back through the view, then through the calibration.
void WindowToNest(const HN_NestView& v, const MirrCalib* calib, int32_t px, int32_t py, float* x, float* y)
{
    *x = float(v.DevToWorldX(px));
    *y = float(v.DevToWorldY(py));
    if (calib)
        HN_CalibMap(calib, x, y, 1);
}

}  // namespace

// Draws the arrow by inverting, so a second call with the same drag points erases it. The old
// arrow therefore has to be erased before the drag points, the view or the calibration change, or
// parts of it stay on the screen.
void HN_DrawDragArrow(HN_NestView& v, HN_NestSession& s)
{
    if (!s.windows->hwnd || !s.options)
        return;
    WindowDC wdc(v, s.windows->hwnd);
    HDC dc = wdc.Get();
    if (!dc)
        return;
    sv::ScopedPen arrow(CreatePen(PS_SOLID, 1, s.options->color[Color::Arrow]));
    sv::ScopedSelect pen(dc, arrow.Get());
    // This mode shows the pen's own colour on a white background, and applying it twice restores
    // the pixel.
    const int oldRop = SetROP2(dc, R2_NOTXORPEN);
    float fx0, fy0, fx1, fy1;
    // The ends go back to table positions first, since the line applies the view and the
    // calibration to its vertices when drawing.
    WindowToNest(v, s.calib, v.dragStartX, v.dragStartY, &fx0, &fy0);
    WindowToNest(v, s.calib, v.dragEndX, v.dragEndY, &fx1, &fy1);
    const int32_t x0 = int32_t(fx0), y0 = int32_t(fy0), x1 = int32_t(fx1), y1 = int32_t(fy1);
    // One vertex per grid cell the arrow crosses, at least its two ends.
    const int32_t nx = std::max(1, HN_CalibNodesX(s.calib)), ny = std::max(1, HN_CalibNodesY(s.calib));
    // The size of a cell in world units, at least 1 so that the count below never divides by zero
    // when the world is narrower than the number of nodes.
    const int64_t stepX = std::max<int64_t>(1, (int64_t(v.m_World.right) - v.m_World.left) / nx);
    const int64_t stepY = std::max<int64_t>(1, (int64_t(v.m_World.top) - v.m_World.bottom) / ny);
    // Widened to 64 bits before subtracting, as the difference of two 32-bit positions may not fit
    // in 32 bits.
    const int64_t vx = int64_t(x1) - x0, vy = int64_t(y1) - y0;
    // The axis crossing more cells decides: a vector of (3500, 1200) with steps of 1000 gives 1 +
    // 3 = 4 points.
    const int64_t n = std::max<int64_t>(2, 1 + std::max(std::llabs(vx) / stepX, std::llabs(vy) / stepY));
    HN_PaintLine line(v, s.calib, 0);
    HN_WalkArrow(line, dc, x0, y0, x1, y1, n);
    SetROP2(dc, oldRop);
}

void HN_DrawGridRect(HN_NestView& v, HN_NestSession& s)
{
    if (!s.windows->hwnd || !s.options || !s.pieceMenu)
        return;
    HN_HandState& h = *s.pieceMenu;
    const Options& o = *s.options;
    h.drawing = 1;
    // Resets the flag on each way out, including the early return when there is no window context.
    auto clearDrawing = sv::MakeScopeExit([&h] { h.drawing = 0; });
    WindowDC wdc(v, s.windows->hwnd);
    HDC dc = wdc.Get();
    if (!dc)
        return;
    sv::ScopedPen dot(CreatePen(PS_DOT, o.width_cursor_line, o.color[Color::Grid]));
    sv::ScopedSelect pen(dc, dot.Get());
    // Drawing the same band twice restores the pixels, so the band is erased by repeating the call
    // with unchanged points, view and grid spacing.
    const int oldRop = SetROP2(dc, R2_XORPEN);
    const int oldBk = SetBkMode(dc, TRANSPARENT);
    float ax, ay, bx, by;
    WindowToNest(v, s.calib, h.bandStart[0], h.bandStart[1], &ax, &ay);
    WindowToNest(v, s.calib, h.bandEnd[0], h.bandEnd[1], &bx, &by);
    // Sorted after the mapping, so the band may be dragged in any direction and the sides below
    // can rely on xa <= xb and ya <= yb.
    const float xa = std::min(ax, bx), xb = std::max(ax, bx), ya = std::min(ay, by), yb = std::max(ay, by);
    // The band's sides bend where the drawn grid lines cross them.
    double sx = 0, sy = 0;
    PixelsPerUnit(v, dc, 0, &sx, &sy);
    // Widened the same way as in HN_DrawGrid, so that the bends fall on the lines shown and their
    // number stays bounded by the pixel size.
    const double gx = WidenSpacing(o.grid_x, sx), gy = WidenSpacing(o.grid_y, sy);
    HN_PaintLine line(v, s.calib, 0);
    auto side = [&](float x) {
        line.Add(x, ya);
        // Starts at the first grid line strictly above ya, since the corner is already a vertex:
        // ya = 500 with gy = 200 begins at 600. Without a calibration the two ends are enough.
        if (gy > 0 && s.calib)
            for (long j = long(std::floor(ya / gy)) + 1; j * gy < yb; ++j)
                line.AddInner(x, float(j * gy));
        line.Add(x, yb);
        line.Draw(dc);
    };
    auto edge = [&](float y) {
        line.Add(xa, y);
        if (gx > 0 && s.calib)
            for (long i = long(std::floor(xa / gx)) + 1; i * gx < xb; ++i)
                line.AddInner(float(i * gx), y);
        line.Add(xb, y);
        line.Draw(dc);
    };
    side(xa);
    edge(yb);
    edge(ya);
    side(xb);
    SetBkMode(dc, oldBk);
    SetROP2(dc, oldRop);
}
