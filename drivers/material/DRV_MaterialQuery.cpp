// The questions asked of a material held in memory: lines, points, areas, rectangles, point
// tests, all of them optionally on offset copies of the lines (gap tests).
#include "drivers/material/DRV_Material.h"
#include "common/SvHeap.h"

#include "common/IOKUS.h"
#include "runtime/Log.h"
#include "drivers/offset/MTH_Offset.h"

#include <windows.h>

#include <cfloat>
#include <cmath>
#include <new>

namespace {

// Answers queries on a loaded material from the stored line points, or from offset copies of them
// while an offset width is set. Line checks the header, index and record tag; Current then picks
// the plain points or the offset copy, and has OffsetLine build a stale copy on first use. Length
// and coordinate results are scaled to caller units on the way out, and point tests scale the
// caller's point the other way. SetOffset and SetThinAsBad change what later queries return.
// Rectangle queries share one result member per type, so a returned pointer shows the latest
// call's result.
const float kToFile = 25.400309f;
const float kFromFile = 0.0393696f;
const double kAreaFromFile = 0.039369601756334305;


// A new array of n + 1 points on the process heap (the last one zero), point j made by f;
// null when the heap refuses.
template <class T, class F> T* Convert(const MAT_POINT* pts, int n, F f)
{
    T* out = SvHeapAllocArray<T>(size_t(n) + 1);
    if (out)
        for (int j = 0; j < n; ++j)
            out[j] = f(pts[j], j);
    return out;
}

// The top edge takes the largest y and the bottom the smallest. With no points the result is an
// inverted rectangle of extreme values, so callers must have at least one point.
FRECT Bounds(const MAT_POINT* pts, int n)
{
    float minX = FLT_MAX, minY = FLT_MAX, maxX = -FLT_MAX, maxY = -FLT_MAX;
    for (int i = 0; i < n; ++i) {
        if (pts[i].x < minX) minX = pts[i].x;
        if (pts[i].x > maxX) maxX = pts[i].x;
        if (pts[i].y < minY) minY = pts[i].y;
        if (pts[i].y > maxY) maxY = pts[i].y;
    }
    return FRECT(minX, maxY, maxX, minY);
}

// Sums the trapezoids between each edge and the x axis. No closing edge is added, so the last
// point must repeat the first. The square (0,0), (0,10), (10,10), (10,0), (0,0) gives 0 + 100 + 0
// + 0 = 100; the absolute value makes the drawing direction irrelevant.
double Area(const MAT_POINT* pts, int n)
{
    double s = 0.0;
    for (int j = 0; j + 1 < n; ++j)
        s += double((pts[j].y + pts[j + 1].y) * (pts[j + 1].x - pts[j].x)) / 2;
    return std::fabs(s);
}

}  // namespace

void DRV_Material::NeedMaterial()
{
    if (!m_header)
        Raise(FailFormat);
}

// Every access to a line by index goes through here, so a bad index or tag is raised before the
// record is used. Success also clears m_error.
MAT_LINEDATA& DRV_Material::Line(int i)
{
    NeedMaterial();
    if (i < 0 || i >= m_header->count || !m_table)
        Raise(FailRange);
    if (m_table[i].tag != LineTag)
        Raise(FailFormat);
    m_error = 0;
    return m_table[i];
}

// The returned record is the line itself even when pts and n describe its offset copy, so callers
// that need an area or rectangle must choose between the two sets of fields. The points stay owned
// by the line, and a rebuild of the offset copy replaces them.
const MAT_LINEDATA& DRV_Material::Current(int i, const MAT_POINT*& pts, int& n)
{
    MAT_LINEDATA& l = Line(i);
    if (m_offsetWidth > 0 && !l.offsetCurrent)
        OffsetLine(i, m_offsetWidth);
    if (m_offsetWidth > 0 && l.offsetCurrent) {
        pts = l.offsetPoints;
        n = l.offsetCount;
    } else {
        pts = l.points;
        n = l.count;
    }
    return l;
}

// Does not build a copy: it answers 0 for a line whose copy is stale, even with a width set.
bool DRV_Material::IsOffset(int i)
{
    const MAT_LINEDATA& l = Line(i);
    return m_offsetWidth > 0 && l.offsetCurrent;
}

void DRV_Material::OffsetLine(int i, float w)
{
    MAT_LINEDATA& l = Line(i);
    // Marked stale and empty first, so that a failure raised further down leaves a copy that the
    // next query builds again.
    l.offsetCurrent = 0;
    l.offsetCount = 0;
    const int n = l.count;
    tagAPOINT* outline = SvHeapAllocArray<tagAPOINT>(size_t(n) + 1);
    if (!outline)
        Raise(FailMemory);
    for (int j = 0; j < n; ++j) {
        outline[j].x = l.points[j].x;
        outline[j].y = l.points[j].y;
        outline[j].atr.SetPen(0, j != 0);
    }
    if (n > 0) {
        // The last point is forced onto the first so that the outline handed to the offset routine
        // is closed.
        outline[n - 1].x = outline[0].x;
        outline[n - 1].y = outline[0].y;
        outline[n - 1].atr.SetUpDown(1);
    }
    CLS_IOKUS piece;
    piece.SetPoints(outline, n, n);
    SvHeapFree(outline);

    MTH_Offset offset;
    CLS_IOKUS* result = offset.OffsetKus(&piece, w, 1, 0);
    if (!result) {
        // The copy stays empty until the width changes: no area, no rectangle, and every point
        // tests outside it. The log says why.
        log_error("Material %s: line %d could not be offset by %f (error %d); its offset copy "
                  "is empty", m_header->name, i, double(w), offset.GetError());
        delete[] l.offsetPoints;
        l.offsetPoints = nullptr;
        l.offsetCount = 0;
        l.offsetArea = 0;
        l.offsetRect = FRECT();
        l.offsetCurrent = 1;
        return;
    }
    const int m = int(result->outlineBoundaryCount);
    // The new array is obtained before the old one is deleted, and the extra element keeps the
    // size above zero when the result has no points.
    MAT_POINT* pts = new (std::nothrow) MAT_POINT[m + 1]();
    if (!pts) {
        // Raise does not return, so the result has to be released before it.
        delete result;
        Raise(FailMemory);
    }
    for (int j = 0; j < m; ++j) {
        pts[j].x = result->outline[j].x;
        pts[j].y = result->outline[j].y;
    }
    delete result;
    delete[] l.offsetPoints;
    l.offsetPoints = pts;
    l.offsetCount = m;
    l.offsetArea = Area(pts, m);
    l.offsetRect = m > 0 ? Bounds(pts, m) : FRECT();
    l.offsetCurrent = 1;
}

int DRV_Material::GetNumLine()
{
    NeedMaterial();
    return m_header->count;
}

// Gives the lowest index whose kind is boundary. A material without one is raised as a format
// failure, so callers never get a negative index.
int DRV_Material::GetBoundaryIdx()
{
    NeedMaterial();
    for (int i = 0; i < m_header->count && m_table; ++i) {
        if (m_table[i].tag != LineTag)
            Raise(FailFormat);
        if (m_table[i].kind == KindBoundary)
            return i;
    }
    Raise(FailFormat);
}

int DRV_Material::IsBoundary(int i) { return Line(i).kind == KindBoundary ? 1 : 0; }

int DRV_Material::IsThin(int i) { return Line(i).kind == KindThin && !m_thinAsBad ? 1 : 0; }

// The stored kind is left alone and the flag is applied on each question, so a thin line answers
// to exactly one of IsThin and IsBad and the setting can be switched back.
int DRV_Material::IsBad(int i)
{
    const uint16_t k = Line(i).kind;
    return k == KindBad || (k == KindThin && m_thinAsBad) ? 1 : 0;
}

int DRV_Material::GetNumPoint(int i)
{
    const MAT_POINT* pts;
    int n;
    Current(i, pts, n);
    return n;
}

// The pen number carries the kind: 2 for bad, 1 for thin, 0 for the rest. The caller owns the
// array and releases it with FreePoints; GetNumPoint gives its length as long as the offset width
// is unchanged.
tagAPOINT* DRV_Material::GetAPoints(int i)
{
    const MAT_POINT* pts;
    int n;
    Current(i, pts, n);
    const uint16_t pen = IsBad(i) ? 2 : IsThin(i) ? 1 : 0;
    tagAPOINT* out = Convert<tagAPOINT>(pts, n, [pen](const MAT_POINT& p, int j) {
        ATR a;
        a.SetPen(pen, j != 0);
        return tagAPOINT(p.x * kFromFile, p.y * kFromFile, a);
    });
    if (!out)
        Raise(FailMemory);
    if (n > 0) {
        out[n - 1].x = out[0].x;
        out[n - 1].y = out[0].y;
        out[n - 1].atr.SetUpDown(1);
    }
    return out;
}

tagLPOINT* DRV_Material::GetLPoints(int i)
{
    const MAT_POINT* pts;
    int n;
    Current(i, pts, n);
    tagLPOINT* out = Convert<tagLPOINT>(pts, n, [](const MAT_POINT& p, int) {
        return tagLPOINT(tagFPOINT(p.x * kFromFile, p.y * kFromFile));
    });
    if (!out)
        Raise(FailMemory);
    if (n > 0)
        out[n - 1] = out[0];
    return out;
}

tagFPOINT* DRV_Material::GetFPoints(int i)
{
    const MAT_POINT* pts;
    int n;
    Current(i, pts, n);
    // Caller units, shifted by the half extents (so that the material's centre lies at its
    // half width and height).
    const float dx = m_header->halfWidth * kFromFile, dy = m_header->halfHeight * kFromFile;
    tagFPOINT* out = Convert<tagFPOINT>(pts, n, [dx, dy](const MAT_POINT& p, int) {
        return tagFPOINT(p.x * kFromFile + dx, p.y * kFromFile + dy);
    });
    if (!out)
        Raise(FailMemory);
    if (n > 0)
        out[n - 1] = out[0];
    return out;
}

void DRV_Material::FreePoints(void* p)
{
    if (p)
        SvHeapFree(p);
}

// The value is in square stored units; only the overload for the whole material converts.
double DRV_Material::GetArea(int i)
{
    const MAT_POINT* pts;
    int n;
    const MAT_LINEDATA& l = Current(i, pts, n);
    return (m_offsetWidth > 0 && l.offsetCurrent) ? l.offsetArea : l.area;
}

double DRV_Material::GetArea()
{
    NeedMaterial();
    double a = 0;
    if (m_offsetWidth > 0) {
        for (int i = 0; i < m_header->count; ++i)
            a += IsBoundary(i) ? GetArea(i) : -GetArea(i);
    } else {
        a = m_header->area;
    }
    // An area scales with the square of the length, hence the factor twice: 10000 square stored
    // units become about 15.5.
    return a * kAreaFromFile * kAreaFromFile;
}

FRECT* DRV_Material::GetFRectLine(int i)
{
    const MAT_POINT* pts;
    int n;
    const MAT_LINEDATA& l = Current(i, pts, n);
    const FRECT& r = (m_offsetWidth > 0 && l.offsetCurrent) ? l.offsetRect : l.rect;
    m_frect = FRECT(r.left * kFromFile, r.top * kFromFile, r.right * kFromFile, r.bottom * kFromFile);
    return &m_frect;
}

LRECT* DRV_Material::GetLRectLine(int i)
{
    m_lrect = LRECT(*GetFRectLine(i));
    return &m_lrect;
}

// With an offset the rectangle comes from the first boundary line's copy, without one from the
// header.
FRECT* DRV_Material::GetFRect()
{
    NeedMaterial();
    if (m_offsetWidth > 0)
        return GetFRectLine(GetBoundaryIdx());
    const FRECT& r = m_header->rect;
    m_frect = FRECT(r.left * kFromFile, r.top * kFromFile, r.right * kFromFile, r.bottom * kFromFile);
    return &m_frect;
}

LRECT* DRV_Material::GetLRect()
{
    m_lrect = LRECT(*GetFRect());
    return &m_lrect;
}

// Width is the extent in y and length the extent in x. Both overwrite the rectangle that GetFRect
// returned earlier.
float DRV_Material::GetWidth() { return GetFRect()->dY(); }

float DRV_Material::GetLenght() { return GetFRect()->dX(); }

// Points into the header itself, so the text is only valid while that header is held.
char* DRV_Material::GetName()
{
    NeedMaterial();
    return m_header->name;
}

char* DRV_Material::GetComment()
{
    NeedMaterial();
    return m_header->comment;
}

float DRV_Material::GetAllowance()
{
    NeedMaterial();
    return m_header->allowance * kFromFile;
}

float DRV_Material::GetConsolidation()
{
    NeedMaterial();
    return m_header->consolidation * kFromFile;
}

void DRV_Material::SetThinAsBad(bool b)
{
    m_error = 0;
    m_thinAsBad = b ? 1 : 0;
}

// The width is applied to the stored points without scaling, and zero or less turns offsetting
// off. Widths 5, 0, 5 keep the copies made for 5; a following 8 marks them all stale, and each is
// rebuilt when next queried.
void DRV_Material::SetOffset(float w)
{
    m_error = 0;
    NeedMaterial();
    // Without an offset the copies are not read: they stay for the width they were made for, so
    // that a gap test between plain ones (width w, then none again) does not make them anew.
    if (w > 0 && w != m_offsetMadeFor) {
        m_offsetMadeFor = w;
        for (int i = 0; m_table && i < m_header->count; ++i)
            m_table[i].offsetCurrent = 0;
    }
    m_offsetWidth = w;
}

// Tests the first boundary line only; thin and bad areas are not considered. For the square 0 to
// 10 and the stored point (4,3), s is 7: the left edge crosses at x = 0 and counts, the bottom
// edge crosses at x = 7 and does not, so one crossing means inside.
int DRV_Material::IsPointInBoundary(tagAPOINT p)
{
    const float px = p.x * kToFile, py = p.y * kToFile;
    NeedMaterial();
    if (!m_table)
        Raise(FailRange);
    m_error = 0;
    const int b = GetBoundaryIdx();
    const MAT_POINT* v;
    int n;
    Current(b, v, n);
    // Crossings of the half-line from the point along x + y = s towards smaller x.
    // An edge counts when exactly one of its ends lies beyond the test line (which also skips
    // edges whose ends coincide) and it crosses at or left of the point.
    const float s = px + py;
    int crossings = 0;
    if (n < 2)
        return 0;
    // A vertex exactly on the test line counts as not beyond, so two edges meeting there are
    // judged by the same rule and the crossing is not counted twice by accident.
    bool beyond = (v[0].x + v[0].y) - s > 0;
    for (int j = 0; j + 1 < n; ++j) {
        const MAT_POINT& c = v[j + 1];
        const bool next = (c.x + c.y) - s > 0;
        if (next != beyond) {
            const MAT_POINT& a = v[j];
            const float dx = c.x - a.x;
            // Interpolates along the edge by the share of its change in x + y needed to reach s.
            // The divisor is that whole change, and edges with both ends on one side never get
            // here.
            const float x = a.x + dx * (s - a.x - a.y) / (dx + (c.y - a.y));
            if (x <= px)
                ++crossings;
        }
        beyond = next;
    }
    return crossings & 1;
}

// Only the four corners are tested, not the sides between them. Each corner is in caller units, as
// IsPointInBoundary expects.
int DRV_Material::IsRectInBoundary(FRECT r)
{
    const ATR none;
    const tagAPOINT corners[4] = {tagAPOINT(r.left, r.top, none), tagAPOINT(r.left, r.bottom, none),
                                  tagAPOINT(r.right, r.top, none),
                                  tagAPOINT(r.right, r.bottom, none)};
    for (const tagAPOINT& c : corners)
        if (!IsPointInBoundary(c))
            return 0;
    return 1;
}

CLS_IOKUS* DRV_Material::GetMaterial()
{
    static CLS_IOKUS shared;
    NeedMaterial();
    int total = 0;
    // Counting first also builds any stale offset copies, so the buffer size matches what is
    // copied later.
    for (int i = 0; i < m_header->count; ++i)
        total += GetNumPoint(i);
    tagAPOINT* all = SvHeapAllocArray<tagAPOINT>(size_t(total) + 1);
    if (!all)
        Raise(FailMemory);
    int boundary = -1;
    for (int i = 0; i < m_header->count && boundary < 0; ++i)
        if (IsBoundary(i))
            boundary = i;
    // The search is done here rather than through GetBoundaryIdx because the buffer must be freed
    // before raising.
    if (boundary < 0) {
        SvHeapFree(all);
        Raise(FailFormat);
    }
    int at = 0;
    auto take = [&](int i) {
        tagAPOINT* pts = nullptr;
        try {
            pts = GetAPoints(i);
        } catch (...) {
            SvHeapFree(all);
            throw;
        }
        const int n = GetNumPoint(i);
        for (int j = 0; j < n; ++j)
            all[at++] = pts[j];
        FreePoints(pts);
        return n;
    };
    // The boundary goes first whatever its index, since its count nb tells SetPoints where the
    // inner lines begin. Thin 5, boundary 9, bad 4 gives 18 points in the order boundary, thin,
    // bad, with nb = 9. Further boundary lines are left out.
    const int nb = take(boundary);
    for (int i = 0; i < m_header->count; ++i)
        if (!IsBoundary(i))
            take(i);
    shared.boundaryBox = *GetFRect();
    shared.fullBox = shared.boundaryBox;
    shared.SetName(m_header->name, "MAT", "MAT", m_header->comment);
    const int ok = shared.SetPoints(all, at, nb);
    SvHeapFree(all);
    if (!ok)
        Raise(FailMemory);
    // Clears bits 0 to 2, 11 to 15 and 24 to 31; the other flags keep their values.
    shared.flags &= ~(0x7u | (0x1Fu << 11) | (0xFFu << 24));
    return &shared;
}
