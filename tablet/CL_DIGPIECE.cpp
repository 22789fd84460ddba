// The piece being digitized: points, lines, axis lines, grade points and smoothing.
#include "tablet/CL_DIGPIECE.h"
#include "tablet/DigitiseState.h"
#include "tablet/Spline.h"
#include <cmath>
#include <cstring>
#include <new>

namespace {

// Distance in whole counts (64-bit squares: a 60,000-count jump stays exact).
int64_t WholeDistance(int64_t dx, int64_t dy)
{
    // The cast drops the fraction, so thresholds compare whole numbers: an offset of (3, 3) is
    // 4.24 long and counts as 4.
    return int64_t(std::sqrt(double(dx * dx + dy * dy)));
}

// Keeps the fraction, which the length limits for axis lines and grade points are compared with.
double Hypot(int64_t dx, int64_t dy)
{
    return std::sqrt(double(dx * dx + dy * dy));
}

}  // namespace

// The line table gets all its entries here because NewLine writes by index and does not grow it.
// Creating a piece also sets a flag in the shared digitizing state, just as Clear does.
CL_DIGPIECE::CL_DIGPIECE() : lineStarts_(size_t(MAX_LINES), 0)
{
    points_.reserve(2000);
    std::memset(axes_, 0, sizeof axes_);
    SetTabletSize(18000, 12000);
    view_.m_Device = RECT{0, 0, 0, 0};
    DigiState().pointSinceNewLine = true;
}

CL_DIGPIECE::~CL_DIGPIECE() = default;

// The second value passed on is the largest y and the fourth is 0, because tablet y grows upwards
// while window y grows downwards.
void CL_DIGPIECE::SetTabletSize(int width, int height)
{
    width_ = width;
    height_ = height;
    view_.m_World.Set(0, height, width, 0);
}

// A null window is stored too: Smooth then requests no repaint, and the view keeps its previous
// device rectangle.
void CL_DIGPIECE::SetWindow(HWND window)
{
    window_ = window;
    Resize(window);
}

// On a null window or a failed size query the old mapping stays. With a client area 600 high and a
// toolbar 30 high, the device rectangle runs from 30 to 600; without the toolbar child it starts
// at 0.
void CL_DIGPIECE::Resize(HWND window)
{
    RECT rc = {0, 0, 0, 0};
    if (!window || !GetClientRect(window, &rc))
        return;
    if (HWND toolbar = GetDlgItem(window, 500)) {
        RECT tb = {0, 0, 0, 0};
        GetClientRect(toolbar, &tb);
        rc.top += tb.bottom - tb.top;
    }
    view_.m_Device = rc;
}

uint16_t CL_DIGPIECE::GetLastFlags() const
{
    return points_.empty() ? 0 : points_.back().flags;
}

bool CL_DIGPIECE::GetLastPoint(int32_t* x, int32_t* y) const
{
    if (points_.empty())
        return false;
    if (x)
        *x = points_.back().x;
    if (y)
        *y = points_.back().y;
    return true;
}

tagLPOINT CL_DIGPIECE::GetGradePoint(int i) const
{
    if (i < 0 || i >= gradeCount_)
        return tagLPOINT();
    return grades_[i];
}

// The pointer leads into the piece's own array, so Clear wipes what it points to. The second point
// reads as zeros until AddAxisPoint has accepted it.
const DIGPOINT* CL_DIGPIECE::GetAxisPoint(int n, int which) const
{
    if (n < 1 || n > axisCount_ || which < 0 || which > 1)
        return nullptr;
    return &axes_[n - 1][which];
}

int CL_DIGPIECE::LineStart(int k) const
{
    if (k < 1 || k > MAX_LINES)
        return 0;
    return lineStarts_[size_t(k - 1)];
}

// With no line counted this reads entry 0, which is 0 after construction and Clear, so the very
// first point counts as a line start even without NewLine.
int CL_DIGPIECE::CurrentLineStart() const
{
    return lineStarts_[size_t(lineCount_ > 0 ? lineCount_ - 1 : 0)];
}

// The search starts at entry 1 because the first line has no predecessor to be separated from.
// Paint uses the answer to leave out the segment that would join two lines.
bool CL_DIGPIECE::IsLineStart(int index) const
{
    if (index <= 0)
        return false;
    for (int k = 1; k < lineCount_; ++k)
        if (lineStarts_[size_t(k)] == index)
            return true;
    return false;
}

// Doubling relies on the capacity being above 0, which the constructor's reserve ensures and
// Smooth preserves. Growing moves the points, so p must not refer to an element of points_.
int CL_DIGPIECE::AppendRaw(const DIGPOINT& p)
{
    try {
        if (points_.size() == points_.capacity())
            points_.reserve(points_.capacity() * 2);
        points_.push_back(p);
        return 1;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

// The modes are only read here; changing them after the point is the caller's task. A return of 1
// means the point was stored, whether or not smoothing took place.
int CL_DIGPIECE::AddPoint(tagLPOINT p, int smoothingPoints)
{
    const DigitiseState& st = DigiState();
    DIGPOINT d = {p.x, p.y, 0, 1, 0};
    const int index = GetPointCount();
    const bool lineStart = st.firstPointOfLine || index == CurrentLineStart();
    if (lineStart) {
        // A line's first point is always a corner; curve mode does not reach it.
        d.flags |= DIGPOINT::F_TURN;
        if (st.firstPointOfLine)
            d.flags |= DIGPOINT::F_NEWLINE;
    } else {
        if (st.curvePoint)
            d.flags |= DIGPOINT::F_CURVE;
        if (st.turnPoint)
            d.flags |= DIGPOINT::F_TURN;
    }
    if (st.stencilPoint)
        d.flags |= DIGPOINT::F_STENCIL;
    if (st.gradeShift)
        d.flags |= DIGPOINT::F_GRADESHIFT;
    if (st.drillLayer) {
        d.flags |= DIGPOINT::F_DRILL;
        d.pen = uint16_t(st.drillLayer);
    }
    // A plain point keeps line number 0; only a flagged one carries the current number.
    if (d.flags)
        d.line = lineNumber;
    if (!AppendRaw(d))
        return 0;
    // curveStart_ is the position of the run's first point counted from 1, so after the append it
    // equals the count. Smooth subtracts 1 to get the index.
    if (lineStart)
        curveStart_ = GetPointCount();
    // A corner ends the curve run and starts the next one. With a corner at index 0, curve points
    // at 1 and 2, a corner at 3 and 4 smoothing points, three spans gain 12 points: the count
    // becomes 16, and curveStart_ 16 makes the corner, now at index 15, the start of the next run.
    if (GetPointCount() >= 3 && !st.firstPointOfLine && (d.flags & DIGPOINT::F_TURN) &&
        smoothingPoints > 0) {
        Smooth(smoothingPoints);
        curveStart_ = GetPointCount();
    }
    return 1;
}

// The distance is cut to whole counts before the comparison: with a space of 50, a move of (30,
// 39) counts as 49 and is refused, while (30, 40) is exactly 50 and is added. An empty piece takes
// any point.
int CL_DIGPIECE::AddTracePoint(tagLPOINT p, float space)
{
    if (!points_.empty()) {
        const DIGPOINT& last = points_.back();
        const int64_t dist = WholeDistance(int64_t(p.x) - last.x, int64_t(p.y) - last.y);
        if (double(space) > double(dist))
            return 0;
    }
    return AddPoint(p, 0);
}

// No point is stored here. The recorded start is the index the next point will get, so points
// appended before that one make RestartLastLine necessary.
int CL_DIGPIECE::NewLine()
{
    if (lineCount_ >= MAX_LINES) {
        MessageBeep(UINT(-1));
        return -1;
    }
    lineStarts_[size_t(lineCount_)] = GetPointCount();
    ++lineCount_;
    return GetPointCount();
}

int CL_DIGPIECE::SetLastFlag(uint16_t bits)
{
    return points_.empty() ? 0 : SetPointFlag(bits, GetPointCount() - 1);
}

// Bits are only added, never removed, and the point takes the current line number even if the bits
// were already set.
int CL_DIGPIECE::SetPointFlag(uint16_t bits, int index)
{
    if (index < 0 || index >= GetPointCount())
        return 0;
    points_[size_t(index)].flags |= bits;
    points_[size_t(index)].line = lineNumber;
    return 1;
}

int CL_DIGPIECE::SetLastPen(uint16_t pen)
{
    return points_.empty() ? 0 : SetPointPen(pen, GetPointCount() - 1);
}

int CL_DIGPIECE::SetPointPen(uint16_t pen, int index)
{
    if (index < 0 || index >= GetPointCount())
        return 0;
    points_[size_t(index)].pen = pen;
    return 1;
}

int CL_DIGPIECE::ClearLastFlags()
{
    if (points_.empty())
        return 0;
    points_.back().flags = 0;
    return 1;
}

// The old pen goes back into the device context before the delete, since GDI does not delete a pen
// that is still selected.
void CL_DIGPIECE::EraseSegment(HWND window, const DIGPOINT& a, const DIGPOINT& b) const
{
    if (!window)
        return;
    HDC dc = GetDC(window);
    if (!dc)
        return;
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOW));
    HGDIOBJ old = SelectObject(dc, pen);
    const POINT pa = ToDevice(a.x, a.y), pb = ToDevice(b.x, b.y);
    MoveToEx(dc, pa.x, pa.y, nullptr);
    LineTo(dc, pb.x, pb.y);
    SelectObject(dc, old);
    DeleteObject(pen);
    ReleaseDC(window, dc);
}

// Removing the only point goes through Clear, so axis lines, grade points and line records go with
// it. Otherwise the segment is wiped first, while both of its ends still exist.
int CL_DIGPIECE::DeleteLast(HWND window)
{
    if (points_.empty())
        return 0;
    if (points_.size() == 1) {
        Clear();
        return 1;
    }
    EraseSegment(window, points_[points_.size() - 2], points_.back());
    points_.pop_back();
    // Keeps the run start within the remaining points; Smooth would otherwise count from beyond
    // the end.
    if (curveStart_ > GetPointCount())
        curveStart_ = GetPointCount();
    return 1;
}

void CL_DIGPIECE::Clear()
{
    points_.clear();
    lineCount_ = 0;
    std::fill(lineStarts_.begin(), lineStarts_.end(), 0);
    axesHidden = 0;
    std::memset(axes_, 0, sizeof axes_);
    axisCount_ = 0;
    for (auto& g : grades_)
        g = tagLPOINT();
    gradeCount_ = 0;
    curveStart_ = 1;
    dragging_ = false;
    DigiState().pointSinceNewLine = true;
}

// An open end needs two points, and its last point takes over kept flags from point 0 unless it is
// a drill or stencil point. A closed end needs three and appends a copy of the line's first point.
int CL_DIGPIECE::EndLine(HWND window, int smoothingPoints)
{
    const DigitiseState& st = DigiState();
    if (!st.closeLine) {
        if (GetPointCount() < 2)
            return 0;
        DIGPOINT& last = points_.back();
        if (!(last.flags & (DIGPOINT::F_DRILL | DIGPOINT::F_STENCIL)))
            last.flags = uint16_t(points_[0].flags & DIGPOINT::F_KEEP_AT_END);
        if (smoothingPoints > 0) {
            Smooth(smoothingPoints);
            curveStart_ = GetPointCount();
        }
        return 1;
    }
    if (GetPointCount() < 3)
        return 0;
    // The line being closed: the one before the new line still waiting for its first point.
    int k = lineCount_ > 0 ? lineCount_ - 1 : 0;
    // With two lines counted and the second still without a point, k goes from 1 to 0, so the
    // first line is closed. The waiting line's recorded start would lie at the end of the points.
    if (st.firstPointOfLine && k > 0)
        --k;
    const int first = lineStarts_[size_t(k)];
    if (first < 0 || first >= GetPointCount())
        return 0;
    // A copy by value is required: AppendRaw may reallocate points_ before it reads its argument,
    // and a reference into the vector would then dangle.
    DIGPOINT copy = points_[size_t(first)];
    if (!AppendRaw(copy))
        return 0;
    const int n = GetPointCount();
    // n - 2 is the point before the copy. If that is a corner, the closing span runs from corner
    // to corner and stays straight, so there is no curve left to compute.
    if (n > 2 && (copy.flags & DIGPOINT::F_TURN) && !(points_[size_t(n - 2)].flags & DIGPOINT::F_TURN) &&
        smoothingPoints > 0) {
        Smooth(smoothingPoints);
        curveStart_ = GetPointCount();
    }
    // The flags are reduced only after smoothing, because Smooth reads the corner bit at both ends
    // of a span.
    points_.back().flags &= DIGPOINT::F_KEEP_AT_END;
    DrawLastSegment(window);
    return 1;
}

// Must precede AddAxisPoint, which writes to the newest counted line. The count stays even if the
// second point is refused later, so that point can be tried again.
int CL_DIGPIECE::BeginAxisLine()
{
    if (axisCount_ >= MAX_AXES)
        return 0;
    ++axisCount_;
    return 1;
}

int CL_DIGPIECE::AddAxisPoint(HWND window, int which, tagLPOINT p)
{
    if (axisCount_ < 1 || axisCount_ > MAX_AXES || which < 0 || which > 1)
        return 0;
    DIGPOINT* axis = axes_[axisCount_ - 1];
    const DIGPOINT d = {p.x, p.y, uint16_t(DIGPOINT::F_TURN | DIGPOINT::F_AXIS), 1, lineNumber};
    if (which == 0) {
        axis[0] = d;
        axisWork_[0] = p;
        AxisDrawing(window, false, axis[0], axis[0]);
        return 1;
    }
    // The second point must lie more than 1220 counts from the first: (1220, 0) away is refused,
    // (1221, 0) is taken. A refusal leaves the first point as it was.
    if (!(Hypot(int64_t(p.x) - axis[0].x, int64_t(p.y) - axis[0].y) > 1220.0))
        return 0;
    axis[1] = d;
    axisWork_[1] = p;
    AxisDrawing(window, true, axis[0], axis[1]);
    return 1;
}

// Only the previous grade point is compared. An offset of (898, 898) is just under 1270 and
// refused, (900, 900) is about 1272.8 and taken.
int CL_DIGPIECE::AddGradePoint(HWND window, tagLPOINT p)
{
    if (gradeCount_ > 0) {
        const tagLPOINT& last = grades_[gradeCount_ - 1];
        if (Hypot(int64_t(p.x) - last.x, int64_t(p.y) - last.y) < 1270.0)
            return 0;
    }
    if (gradeCount_ >= MAX_GRADES)
        return 0;
    grades_[gradeCount_++] = p;
    GradeMarker(window, p, false);
    return 1;
}

// The first point in storage order within reach wins, even if a later one is nearer. Reach is
// under 5 whole pixels: an offset of (3, 3) hits, (3, 4) misses.
void CL_DIGPIECE::ToggleSelect(HWND window, int px, int py)
{
    for (int i = 0; i < GetPointCount(); ++i) {
        const POINT d = ToDevice(points_[size_t(i)].x, points_[size_t(i)].y);
        if (WholeDistance(int64_t(d.x) - px, int64_t(d.y) - py) >= 5)
            continue;
        points_[size_t(i)].flags ^= DIGPOINT::F_SELECTED;
        // A closed outline ends in a copy of its first point, so both change together and
        // MoveSelected keeps the outline closed.
        if (i == 0 && GetPointCount() > 1)
            points_.back().flags ^= DIGPOINT::F_SELECTED;
        Marker(window, points_[size_t(i)], RGB(0, 0, 0), false);
        return;
    }
}

// Phase 1 starts a drag if a point is selected, phase 2 shifts the selection, phase 3 ends the
// drag and tells whether the pointer finished at least 4 whole pixels from its start. Phases 2 and
// 3 return false without a started drag.
bool CL_DIGPIECE::MoveSelected(HWND window, int phase, int px, int py)
{
    switch (phase) {
    case 1:
        dragging_ = false;
        for (const DIGPOINT& p : points_) {
            if (p.flags & DIGPOINT::F_SELECTED) {
                dragging_ = true;
                dragStart_ = dragLast_ = POINT{px, py};
                return true;
            }
        }
        return false;
    case 2: {
        if (!dragging_)
            return false;
        // The pixel delta in counts through the view mapping.
        const long dx = view_.ToWorldX(px) - view_.ToWorldX(dragLast_.x);
        const long dy = view_.ToWorldY(py) - view_.ToWorldY(dragLast_.y);
        // Wiping comes before the shift, because Paint finds the old outline only through the old
        // coordinates.
        Paint(window, true);
        for (DIGPOINT& p : points_) {
            if (p.flags & DIGPOINT::F_SELECTED) {
                p.x += int32_t(dx);
                p.y += int32_t(dy);
            }
        }
        Paint(window, false);
        dragLast_ = POINT{px, py};
        return true;
    }
    case 3: {
        if (!dragging_)
            return false;
        dragging_ = false;
        return WholeDistance(int64_t(px) - dragStart_.x, int64_t(py) - dragStart_.y) >= 4;
    }
    default:
        return false;
    }
}

// Takes a snapshot for GetCopyPoint and leaves the piece itself unchanged. An empty piece succeeds
// with a rectangle of zeros, and out may be null.
int CL_DIGPIECE::CopyOut(LRECT* out, bool translate)
{
    try {
        copy_ = points_;
    } catch (const std::bad_alloc&) {
        return 0;
    }
    int32_t minX = 0, maxX = 0, minY = 0, maxY = 0;
    if (!copy_.empty()) {
        minX = maxX = copy_[0].x;
        minY = maxY = copy_[0].y;
    }
    for (const DIGPOINT& p : copy_) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    LRECT r;
    r.Set(minX, maxY, maxX, minY);
    if (translate) {
        for (DIGPOINT& p : copy_) {
            p.x -= minX;
            p.y -= minY;
        }
        // With x from 100 to 300 and y from 50 to 80 the moved rectangle is (0, 30, 200, 0), with
        // the larger y second as in the tablet rectangle.
        r.Set(0, maxY - minY, maxX - minX, 0);
    }
    if (out)
        *out = r;
    return 1;
}

bool CL_DIGPIECE::GetCopyPoint(int index, DIGPOINT* out) const
{
    // Both sizes are checked because the piece may have grown or shrunk since the snapshot.
    if (index < 0 || index >= GetPointCount() || size_t(index) >= copy_.size() || !out)
        return false;
    *out = copy_[size_t(index)];
    return true;
}

// Rebuilds the run from curveStart_ to the end in a separate vector and swaps it in last, so every
// return of 0 leaves the points untouched. curveStart_ is not moved here; callers set it
// afterwards.
int CL_DIGPIECE::Smooth(int n)
{
    const int count = GetPointCount();
    const int from = curveStart_ - 1;
    if (n <= 0 || from < 0 || count - from < 3)
        return 0;
    std::vector<DIGPOINT> run;
    std::vector<double> A, B, C, D;
    try {
        // Points at the place of their predecessor give a span of length 0: the later one
        // stands for both.
        run.reserve(size_t(count - from));
        for (int i = from; i < count; ++i) {
            const DIGPOINT& p = points_[size_t(i)];
            if (!run.empty() && run.back().x == p.x && run.back().y == p.y)
                run.back() = p;
            else
                run.push_back(p);
        }
        const size_t m = run.size();
        if (m < 3)
            return 0;
        // Two entries per point: x coefficients at 2k and y coefficients at 2k + 1.
        A.resize(2 * m);
        B.resize(2 * m);
        C.resize(2 * m);
        D.resize(2 * m);
        if (SplineCoefficients(int(m), run.data(), A.data(), B.data(), C.data(), D.data()) != 0)
            return 0;
        std::vector<DIGPOINT> rebuilt(points_.begin(), points_.begin() + from);
        // Carries the capacity over, so the swap does not give up the room already reserved.
        rebuilt.reserve(points_.capacity());
        rebuilt.push_back(run[0]);
        for (size_t k = 0; k + 1 < m; ++k) {
            const double L = SpanLength(run[k], run[k + 1]);
            // n inner points divide the span into n + 1 parts: a length of 100 with n = 4 gives a
            // step of 20 and points at 20, 40, 60 and 80. The end itself is added from the run, so
            // it keeps its exact position.
            const float step = float(L / double(n + 1));
            // A span between two corners is a straight edge and gets no extra points.
            const bool bothTurn = (run[k].flags & DIGPOINT::F_TURN) && (run[k + 1].flags & DIGPOINT::F_TURN);
            if (!bothTurn) {
                float t = 0.0f;
                for (int j = 1; j <= n; ++j) {
                    t = step * float(j);
                    const double td = double(t);
                    const size_t ix = 2 * k, iy = 2 * k + 1;
                    const double x = A[ix] + td * (B[ix] + td * (C[ix] + td * D[ix]));
                    const double y = A[iy] + td * (B[iy] + td * (C[iy] + td * D[iy]));
                    rebuilt.push_back(DIGPOINT{int32_t(x), int32_t(y),
                                               uint16_t(DIGPOINT::F_SMOOTHED | DIGPOINT::F_CURVE), 1, lineNumber});
                }
            }
            rebuilt.push_back(run[k + 1]);
        }
        points_.swap(rebuilt);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    if (window_)
        InvalidateRect(window_, nullptr, TRUE);
    return 1;
}
