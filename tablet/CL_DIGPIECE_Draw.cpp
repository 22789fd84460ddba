// How the digitized piece draws itself into the window: outline, markers, axis lines, grade
// stars. Erasing is drawing the same shape in the window colour.
#include "tablet/CL_DIGPIECE.h"
#include "tablet/DigitiseState.h"
#include "common/ScopedWin.h"

// Maps stored tablet coordinates to window pixels at the moment of each call and draws with GDI;
// no picture is kept. A shape is therefore wiped only while its point, its flags and the view are
// the same as when it was drawn, so callers erase first, then change the data, then draw again.
// Calls for a single shape get a device context through DrawDC, while Paint passes its own on to
// the marker helpers. The shared digitizing state decides whether data points are marked and
// whether the last segment may be drawn.
const COLORREF CL_DIGPIECE::DRILL_COLOUR[5] = {RGB(255, 0, 0), RGB(255, 0, 0), RGB(255, 132, 0),
                                                RGB(255, 207, 0), RGB(0, 251, 225)};

namespace {

// A device context of the window for one drawing call, or the one the caller handed in.
class DrawDC {
public:
    // Get returns null when there is neither a window nor a given context, or when GetDC fails;
    // the drawing methods test for that before using GDI.
    DrawDC(HWND window, HDC given) : window_(window), dc_(given)
    {
        if (!dc_ && window_) {
            dc_ = GetDC(window_);
            owned_ = true;
        }
    }
    // A context handed in by the caller is left alone. Methods declare this object before their
    // pens and selections, so those are undone before the release.
    ~DrawDC()
    {
        if (owned_ && dc_)
            ReleaseDC(window_, dc_);
    }
    // A copy would release the same context a second time.
    DrawDC(const DrawDC&) = delete;
    DrawDC& operator=(const DrawDC&) = delete;
    HDC Get() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
    bool owned_ = false;
};

}  // namespace

// Layer 0 and layers from 5 up share entry 0, which is the same red as layer 1.
COLORREF CL_DIGPIECE::DrillColour(uint16_t layer)
{
    return layer >= 1 && layer <= 4 ? DRILL_COLOUR[layer] : DRILL_COLOUR[0];
}

POINT CL_DIGPIECE::ToDevice(int32_t x, int32_t y) const
{
    return POINT{view_.ToDeviceX(x), view_.ToDeviceY(y)};
}

// The given colour counts only for drill, stencil and axis points; other points take the caption
// colour of the system.
void CL_DIGPIECE::Marker(HWND window, const DIGPOINT& p, COLORREF colour, bool erase, HDC given) const
{
    DrawDC dc(window, given);
    if (!dc.Get())
        return;
    const COLORREF windowColour = GetSysColor(COLOR_WINDOW);
    COLORREF penColour = windowColour;
    if (!erase)
        penColour = (p.flags & (DIGPOINT::F_DRILL | DIGPOINT::F_STENCIL | DIGPOINT::F_AXIS))
                        ? colour
                        : GetSysColor(COLOR_ACTIVECAPTION);
    sv::ScopedPen pen(CreatePen(PS_SOLID, 1, penColour));
    sv::ScopedBrush windowBrush(CreateSolidBrush(windowColour));
    // The inside is always filled, black for a selected point and otherwise in the window colour,
    // so it covers the line ends beneath it.
    HBRUSH brush = (!erase && (p.flags & DIGPOINT::F_SELECTED)) ? HBRUSH(GetStockObject(BLACK_BRUSH))
                                                                 : windowBrush.Get();
    sv::ScopedSelect selPen(dc.Get(), pen.Get());
    sv::ScopedSelect selBrush(dc.Get(), brush);
    const POINT d = ToDevice(p.x, p.y);
    // The box reaches 4 pixels to each side, 96 to 104 around 100. Rounding of 8 turns it into a
    // circle, 0 leaves a square for a corner.
    const int corner = (p.flags & DIGPOINT::F_TURN) ? 0 : 8;
    RoundRect(dc.Get(), d.x - 4, d.y - 4, d.x + 4, d.y + 4, corner, corner);
}

int CL_DIGPIECE::DrawLastMarker(HWND window) const
{
    if (points_.empty())
        return 0;
    const DIGPOINT& p = points_.back();
    Marker(window, p, (p.flags & DIGPOINT::F_DRILL) ? RGB(255, 0, 0) : POINT_COLOUR, false);
    return 1;
}

// Call it before the point is removed or its flags change. The colour argument has no effect when
// erasing.
int CL_DIGPIECE::EraseLastMarker(HWND window) const
{
    if (points_.empty())
        return 0;
    Marker(window, points_.back(), 0, true);
    return 1;
}

// The arms are measured in pixels, so the cross keeps its size at any scale. LineTo leaves out its
// end pixel, so each arm covers -5 to +4.
void CL_DIGPIECE::Cross(HWND window, const DIGPOINT& p) const
{
    DrawDC dc(window, nullptr);
    if (!dc.Get())
        return;
    sv::ScopedPen pen(CreatePen(PS_SOLID, 1, GetSysColor(COLOR_ACTIVECAPTION)));
    sv::ScopedSelect sel(dc.Get(), pen.Get());
    const POINT d = ToDevice(p.x, p.y);
    MoveToEx(dc.Get(), d.x, d.y - 5, nullptr);
    LineTo(dc.Get(), d.x, d.y + 5);
    MoveToEx(dc.Get(), d.x - 5, d.y, nullptr);
    LineTo(dc.Get(), d.x + 5, d.y);
}

int CL_DIGPIECE::DrawLastCross(HWND window) const
{
    if (points_.empty())
        return 0;
    Cross(window, points_.back());
    return 1;
}

int CL_DIGPIECE::EraseLastCross(HWND window) const
{
    if (points_.empty())
        return 0;
    DrawDC dc(window, nullptr);
    if (!dc.Get())
        return 0;
    const DIGPOINT& p = points_.back();
    sv::ScopedPen pen(CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOW)));
    sv::ScopedSelect sel(dc.Get(), pen.Get());
    const float x = float(p.x), y = float(p.y);
    MoveToEx(dc.Get(), view_.ToDeviceXF(x), view_.ToDeviceYF(y - 5.0f), nullptr);
    LineTo(dc.Get(), view_.ToDeviceXF(x), view_.ToDeviceYF(y + 5.0f));
    MoveToEx(dc.Get(), view_.ToDeviceXF(x + 5.0f), view_.ToDeviceYF(y), nullptr);
    LineTo(dc.Get(), view_.ToDeviceXF(x - 5.0f), view_.ToDeviceYF(y));
    return 1;
}

int CL_DIGPIECE::DrawLastSegment(HWND window) const
{
    const int n = GetPointCount();
    // When a new line is pending, or the last point is itself a line start, the last two points do
    // not belong to one drawn segment.
    if (n < 2 || DigiState().firstPointOfLine || n - 1 == CurrentLineStart())
        return 0;
    DrawDC dc(window, nullptr);
    if (!dc.Get())
        return 0;
    const POINT a = ToDevice(points_[size_t(n - 2)].x, points_[size_t(n - 2)].y);
    const POINT b = ToDevice(points_[size_t(n - 1)].x, points_[size_t(n - 1)].y);
    // No pen is selected, so the segment is drawn with the one the context already holds.
    MoveToEx(dc.Get(), a.x, a.y, nullptr);
    LineTo(dc.Get(), b.x, b.y);
    return 1;
}

void CL_DIGPIECE::GradeMarker(HWND window, tagLPOINT p, bool erase, HDC given) const
{
    DrawDC dc(window, given);
    if (!dc.Get())
        return;
    sv::ScopedPen pen(CreatePen(PS_SOLID, 1, GetSysColor(erase ? COLOR_WINDOW : COLOR_ACTIVECAPTION)));
    sv::ScopedSelect sel(dc.Get(), pen.Get());
    const POINT d = ToDevice(p.x, p.y);
    // Polyline does not close a figure, so the ninth corner repeats the first.
    const POINT star[9] = {{d.x, d.y - 5}, {d.x - 1, d.y - 1}, {d.x - 5, d.y}, {d.x - 1, d.y + 1},
                           {d.x, d.y + 5}, {d.x + 1, d.y + 1}, {d.x + 5, d.y}, {d.x + 1, d.y - 1},
                           {d.x, d.y - 5}};
    Polyline(dc.Get(), star, 9);
}

// Called once per axis point: the first call marks the starting point, the second adds the
// dash-dot line and the end marker. Without a window nothing is drawn, so points can be stored
// without one.
void CL_DIGPIECE::AxisDrawing(HWND window, bool complete, const DIGPOINT& first, const DIGPOINT& second) const
{
    if (!window)
        return;
    if (!complete) {
        Marker(window, first, AXIS_COLOUR, false);
        return;
    }
    {
        // The inner block releases this context before Marker fetches its own.
        DrawDC dc(window, nullptr);
        if (!dc.Get())
            return;
        sv::ScopedPen pen(CreatePen(PS_DASHDOT, 1, AXIS_COLOUR));
        sv::ScopedSelect sel(dc.Get(), pen.Get());
        const POINT a = ToDevice(first.x, first.y), b = ToDevice(second.x, second.y);
        MoveToEx(dc.Get(), a.x, a.y, nullptr);
        LineTo(dc.Get(), b.x, b.y);
    }
    Marker(window, second, AXIS_COLOUR, false);
}

// Draws grade stars, axis lines, outline and last point in that order, into one context whose
// state is saved first and restored at the end.
int CL_DIGPIECE::Paint(HWND window, bool erase, HDC given) const
{
    const int n = GetPointCount();
    if (n == 0 && (axesHidden || axisCount_ == 0))
        return 0;
    DrawDC dc(window, given);
    if (!dc.Get())
        return 0;
    HDC hdc = dc.Get();
    const bool markers = DigiState().showDataPoints;
    // Declared before the saved state, so the pen is selected out again before it is deleted.
    sv::ScopedPen erasePen(erase ? CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOW)) : nullptr);
    sv::ScopedSaveDC saved(hdc);
    for (int i = 0; i < gradeCount_; ++i)
        GradeMarker(window, grades_[i], erase, hdc);
    // From here on, lines without a pen of their own are drawn in the window colour. The grade
    // stars above select their own pen.
    if (erase)
        SelectObject(hdc, erasePen.Get());
    if (!axesHidden) {
        for (int i = 0; i < axisCount_; ++i) {
            // Red falls by 40 per axis line: 255, 215, 175, 135 and 95 for the five, so they can
            // be told apart.
            const COLORREF colour = RGB(255 - 40 * i, 0, 255);
            sv::ScopedPen axisPen(erase ? nullptr : CreatePen(PS_DASHDOT, 1, colour));
            HGDIOBJ old = erase ? nullptr : SelectObject(hdc, axisPen.Get());
            const POINT a = ToDevice(axes_[i][0].x, axes_[i][0].y);
            const POINT b = ToDevice(axes_[i][1].x, axes_[i][1].y);
            MoveToEx(hdc, a.x, a.y, nullptr);
            LineTo(hdc, b.x, b.y);
            // The axis pen is deleted at the end of each pass and must be out of the context by
            // then. When erasing, old is null and the erase pen stays selected.
            if (old)
                SelectObject(hdc, old);
            if (markers) {
                Marker(window, axes_[i][0], colour, erase, hdc);
                Marker(window, axes_[i][1], colour, erase, hdc);
            }
        }
    }
    // The outline: one pen for all of it, the markers select their own.
    for (int i = 0; i + 1 < n; ++i) {
        const DIGPOINT& p = points_[size_t(i)];
        const DIGPOINT& q = points_[size_t(i + 1)];
        if (!IsLineStart(i + 1)) {
            const POINT a = ToDevice(p.x, p.y), b = ToDevice(q.x, q.y);
            MoveToEx(hdc, a.x, a.y, nullptr);
            LineTo(hdc, b.x, b.y);
        }
        // Drawn after the segments on both sides of p, so the filled marker lies on top of them.
        if (markers)
            Marker(window, p, (p.flags & DIGPOINT::F_DRILL) ? DrillColour(p.pen) : POINT_COLOUR, erase, hdc);
    }
    if (n > 0) {
        const DIGPOINT& last = points_.back();
        // In a closed outline the last point coincides with the first and gets no second marker. A
        // single point equals itself and needs the extra test. This marker does not depend on the
        // data point setting.
        if (last.x != points_[0].x || last.y != points_[0].y || n == 1)
            Marker(window, last, (last.flags & DIGPOINT::F_DRILL) ? RGB(255, 0, 0) : POINT_COLOUR, erase, hdc);
    }
    // Runs on erasing passes too, while the saved state is still in effect, so its changes to the
    // context are undone afterwards.
    if (afterPaint)
        afterPaint(window, hdc);
    return 1;
}
