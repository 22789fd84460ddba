/*
 * Keeps the nested pieces of one window in three parallel arrays (piece, window points, inner-line
 * attributes) where one index means the same piece, and converts between nest units and window
 * pixels. Hit tests map a box to pixels, through the calibration when one is given, and compare
 * there. UpdateScreenPoints refills the window points from the outlines and raises the screen
 * revision when a point moved, which tells painting that its kept picture is out of date. The
 * HN_Calib functions let callers work without a calibration object.
 */
#include "nesting/station/model/HN_NestView.h"
#include "nesting/station/model/MirrCalib.h"
#include "common/geom/TEState.h"
#include "common/SvHeap.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/model/HN_Options.h"

#include <algorithm>
#include <climits>
#include <cmath>

HN_NestView::HN_NestView(uint32_t key) : sessionKey(key)
{
    pieces = SvHeapAllocArray<HN_NestKus*>(InitialCapacity);
    screenPoints = SvHeapAllocArray<int32_t*>(InitialCapacity);
    screenAtrs = SvHeapAllocArray<ATR*>(InitialCapacity);
    // The destructor does not run when a constructor throws, so the arrays that were obtained are
    // freed here.
    if (!pieces || !screenPoints || !screenAtrs) {
        FreeArrays();
        throw TEState::TEMemory();
    }
    capacity = InitialCapacity;
}

HN_NestView::~HN_NestView()
{
    // The pieces go first: FreeArrays drops the pointers to them and sets capacity to 0, after
    // which FreeKus would find nothing to free.
    FreeKus();
    FreeArrays();
}

void HN_NestView::FreeArrays()
{
    SvHeapFree(pieces);
    SvHeapFree(screenPoints);
    SvHeapFree(screenAtrs);
    pieces = nullptr;
    screenPoints = nullptr;
    screenAtrs = nullptr;
    capacity = 0;
}

void HN_NestView::FreeKus()
{
    // Goes up to capacity, not count, so every entry is null afterwards and the arrays can be
    // filled again.
    for (uint32_t i = 0; i < capacity; ++i) {
        delete pieces[i];
        pieces[i] = nullptr;
        SvHeapFree(screenPoints[i]);
        screenPoints[i] = nullptr;
        SvHeapFree(screenAtrs[i]);
        screenAtrs[i] = nullptr;
    }
    count = 0;
    ScreenPointsChanged();
}

int HN_NestView::Resize(uint32_t n)
{
    // With 60 pieces nested, a request for 50 is refused, since ten pieces would lose their owner.
    if (n == 0 || n < uint32_t(count))
        return 0;
    // All three or none: grow into new blocks first, then swap.
    auto* p = SvHeapAllocArray<HN_NestKus*>(n);
    auto* s = SvHeapAllocArray<int32_t*>(n);
    auto* a = SvHeapAllocArray<ATR*>(n);
    if (!p || !s || !a) {
        SvHeapFree(p);
        SvHeapFree(s);
        SvHeapFree(a);
        return 0;
    }
    // Growing from 50 to 100 copies 50 entries, shrinking from 100 to 50 copies 50 as well. Only
    // pointers move; the pieces and their buffers stay where they are.
    const uint32_t keep = capacity < n ? capacity : n;
    for (uint32_t i = 0; i < keep; ++i) {
        p[i] = pieces[i];
        s[i] = screenPoints[i];
        a[i] = screenAtrs[i];
    }
    // Entries beyond the new size hold nothing: count <= n.
    FreeArrays();
    // FreeArrays has just set the members to null and capacity to 0, so all four have to be set
    // again here.
    pieces = p;
    screenPoints = s;
    screenAtrs = a;
    capacity = n;
    return 1;
}

void HN_NestView::Reset()
{
    // Emptying first brings count to 0, so Resize cannot refuse 50 as too small. If the heap
    // refuses, the old arrays stay, already emptied.
    FreeKus();
    Resize(InitialCapacity);
    clickStep = 0;
    mouseWorld = tagAPOINT();
}

HN_NestKus* HN_NestView::FindKus(const HN_NestKus& p) const
{
    for (int32_t i = 0; i < count; ++i) {
        HN_NestKus* k = pieces[i];
        if (k && k->styleIndex == p.styleIndex && k->nameIndex == p.nameIndex && k->sizeIndex == p.sizeIndex &&
            k->widthIndex == p.widthIndex)
            return k;
    }
    return nullptr;
}

void HN_NestView::DevToWorldF(tagFPOINT* out, LPARAM position) const
{
    // The cast to int16_t keeps the sign: a word of 0xFFFB is -5, not 65531. The results are whole
    // nest units, because DevToWorldX and DevToWorldY cut off the fraction.
    const int32_t x = int16_t(LOWORD(position));
    const int32_t y = int16_t(HIWORD(position));
    out->x = float(DevToWorldX(x));
    out->y = float(DevToWorldY(y));
}

void HN_NestView::WorldToDev(tagLPOINT* out, const tagAPOINT& p) const
{
    out->x = int32_t(WorldToDevX(p.x));
    out->y = int32_t(WorldToDevY(p.y));
}

// The pixels have to lie within -32768 to 32767 to survive the narrowing to SHORT.
void HN_NestView::WorldToDevShort(POINTS* out, const tagAPOINT& p) const
{
    out->x = SHORT(WorldToDevX(p.x));
    out->y = SHORT(WorldToDevY(p.y));
}

void HN_NestView::WorldToDevRect(RECT* out, const FRECT& r) const
{
    out->left = WorldToDevX(r.left);
    out->top = WorldToDevY(r.top);
    out->right = WorldToDevX(r.right);
    out->bottom = WorldToDevY(r.bottom);
}

namespace {

struct MappedBox {
    long x1, y1, x2, y2;
};

// Maps just two opposite corners, so under a bending calibration the box is the one these two
// span, not the exact outline of the mapped area. The corners are not sorted: x1 may exceed x2 if
// left and right came in swapped.
MappedBox MapBox(const HN_NestView& v, const MirrCalib* calib, float left, float top, float right, float bottom)
{
    float ax = left, ay = top, bx = right, by = bottom;
    if (calib) {
        HN_CalibMap(calib, &ax, &ay, 0);
        HN_CalibMap(calib, &bx, &by, 0);
    }
    return {v.WorldToDevX(ax), v.WorldToDevY(ay), v.WorldToDevX(bx), v.WorldToDevY(by)};
}

}  // namespace

int HN_NestView::HitBox(const MirrCalib* calib, int32_t px, int32_t py, int32_t left, int32_t top, int32_t right,
                        int32_t bottom) const
{
    const MappedBox b = MapBox(*this, calib, float(left), float(top), float(right), float(bottom));
    // The edges belong to the box: for pixels 10 to 20, 20 hits and 21 does not. Corners given in
    // swapped order never hit a box of any extent.
    return px >= b.x1 && px <= b.x2 && py >= b.y1 && py <= b.y2 ? 1 : 0;
}

int HN_NestView::HitBoxEx(const MirrCalib* calib, int32_t rl, int32_t rt, int32_t rr, int32_t rb, int32_t left,
                          int32_t top, int32_t right, int32_t bottom) const
{
    const MappedBox b = MapBox(*this, calib, float(left), float(top), float(right), float(bottom));
    // True when the mapped box lies wholly inside the window rectangle rl, rt, rr, rb; touching
    // its edge still counts as inside.
    return !(b.x1 < rl || b.x2 > rr || b.y1 < rt || b.y2 > rb) ? 1 : 0;
}

int HN_NestView::IsKusInRect(const MirrCalib* calib, int32_t x1, int32_t y1, int32_t x2, int32_t y2, float left,
                             float top, float right, float bottom) const
{
    // The selection rectangle is mapped without the calibration; only the piece's box goes through
    // it.
    RECT r1 = {WorldToDevXi(x1), WorldToDevYi(y1), WorldToDevXi(x2), WorldToDevYi(y2)};
    const MappedBox b = MapBox(*this, calib, left, top, right, bottom);
    RECT r2 = {b.x1, b.y1, b.x2, b.y2};
    // Either corner order: IntersectRect wants left <= right and top <= bottom.
    for (RECT* r : {&r1, &r2}) {
        if (r->left > r->right)
            std::swap(r->left, r->right);
        if (r->top > r->bottom)
            std::swap(r->top, r->bottom);
    }
    RECT out;
    // IntersectRect counts neither a shared edge nor an empty rectangle: 0 to 10 and 10 to 20 do
    // not meet, and a selection without width or height finds nothing.
    return IntersectRect(&out, &r1, &r2) ? 1 : 0;
}

int16_t HN_NestView::DistanceToKus(int32_t px, int32_t py, int32_t i) const
{
    // Starting at the largest int16_t means the narrowing on return cannot overflow: a piece 40000
    // pixels away gives 32767. Distances are taken to the outline's points, not to the lines
    // between them.
    int32_t best = 32767;
    if (i < 0 || i >= count || !pieces[i] || !screenPoints[i])
        return int16_t(best);
    const int32_t n = pieces[i]->screenPointCount;
    const int32_t* p = screenPoints[i];
    for (int32_t j = 0; j < n; ++j) {
        const int32_t d = Distance(px, py, p[2 * j], p[2 * j + 1]);
        if (d < best)
            best = d;
    }
    return int16_t(best);
}

int32_t HN_NestView::Distance(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    // Subtracting as doubles avoids integer overflow for far points. The fraction is cut off, so
    // (0,0) to (1,1) gives 1.
    const double d = std::hypot(double(x2) - x1, double(y2) - y1);
    return d >= double(INT32_MAX) ? INT32_MAX : int32_t(d);
}

float GetViewScaleX(const HN_NestSession& s)
{
    const HN_NestView* v = s.View();
    if (!v)
        return 0.0f;
    const float w = float(v->m_World.right) - float(v->m_World.left);
    // Takes the device's left edge as 0: a right edge of 800 over a world from 0 to 1600 gives
    // 0.5. A world without width gives 0 instead of a division by zero.
    return w != 0.0f ? float(v->m_Device.right) / w : 0.0f;
}

float GetViewScaleY(const HN_NestSession& s)
{
    const HN_NestView* v = s.View();
    if (!v)
        return 0.0f;
    const float h = float(v->m_World.top) - float(v->m_World.bottom);
    // A device height of 600 over a world height of 1200 gives -0.5.
    return h != 0.0f ? -float(v->m_Device.bottom - v->m_Device.top) / h : 0.0f;
}

COLORREF HN_NestView::InvertColor(COLORREF c)
{
    return RGB(255 - GetRValue(c), 255 - GetGValue(c), 255 - GetBValue(c));
}

int HN_CalibMap(const MirrCalib* calib, float* x, float* y, int direction)
{
    return calib ? calib->Map(x, y, direction) : 0;
}

int HN_CalibNodesY(const MirrCalib* calib)
{
    // Without allocated nodes the count is 0, so a loop over the nodes does not run.
    return calib && calib->IsGridAllocated() ? calib->GetRows() : 0;
}

int HN_CalibNodesX(const MirrCalib* calib)
{
    return calib && calib->IsGridAllocated() ? calib->GetColumns() : 0;
}

tagFPOINT HN_CalibMeasured(const MirrCalib* calib, int iy, int ix)
{
    return calib ? calib->GetMeasured(iy, ix) : tagFPOINT();
}

int HN_CalibIsGridAllocated(const MirrCalib* calib)
{
    return calib ? calib->IsGridAllocated() : 0;
}

int HN_CalibAllocGrid(MirrCalib* calib, int allocate)
{
    return calib ? calib->AllocGrid(allocate ? 1 : 0) : 0;
}

int HN_NestView::UpdateScreenPoints(HN_NestSession& s)
{
    // The origin has to be taken over before the loop, because WorldToDevX and WorldToDevY add it
    // to every point.
    if (s.options) {
        originX = s.options->ilcalib.OriginX;
        originY = s.options->ilcalib.OriginY;
    }
    // Counted as a change only where a point moved: a repaint of other windows that recomputes
    // the same points leaves the nest window's picture as it is.
    bool changed = false;
    for (int32_t i = 0; i < count; ++i) {
        const HN_NestKus* k = pieces[i];
        int32_t* out = screenPoints[i];
        if (!k || !out || !k->points)
            continue;
        // Without an attribute buffer the piece shows its outer line only, and the loop below
        // stops at outerCount.
        const bool inner = screenAtrs[i] != nullptr;
        // Never more than the buffer placement made for the piece.
        const int32_t room = k->screenPointCount;
        int32_t stored = 0;
        for (int32_t j = 0; j < k->pointCount && stored < room; ++j) {
            if (j >= k->outerCount && !inner)
                break;
            // With outerCount 40 and 55 points, the inner lines start at window point 40. If the
            // room ends at or before outerCount, this is not reached and the old value stays.
            if (j == k->outerCount)
                pieces[i]->screenInnerStart = stored;
            // Local copies, so the calibration bends the window points and leaves the piece's
            // outline in nest units unchanged.
            float x = k->points[j].x, y = k->points[j].y;
            if (s.calib)
                HN_CalibMap(s.calib, &x, &y, 0);
            const int32_t dx = int32_t(WorldToDevX(x)), dy = int32_t(WorldToDevY(y));
            // The comparison has to come before the store, which overwrites the old point.
            changed |= out[2 * stored] != dx || out[2 * stored + 1] != dy;
            out[2 * stored] = dx;
            out[2 * stored + 1] = dy;
            ++stored;
        }
    }
    // Raises the revision once per pass, however many points moved.
    if (changed)
        ScreenPointsChanged();
    return 1;
}
