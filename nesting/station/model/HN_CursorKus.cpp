/*
 * Keeps what hangs on the mouse as private piece copies whose points are relative to a reference
 * point, so that following the pointer only takes an addition in ToScreen. The three constructors
 * fill pieces, drawIndex and allowance side by side, one entry per piece under the same index, and
 * a failure empties them again. Rotate and the mirrors change the points themselves and must then
 * drop the allowance outlines, which are cached by gap alone. Draw keeps track of whether the
 * picture is on the window; a change of the points or the end of the cursor has to be preceded by
 * a hide.
 */
#include "nesting/station/model/HN_CursorKus.h"
#include "common/SvHeap.h"
#include "common/geom/TEState.h"
#include "runtime/Log.h"
#include "nesting/station/model/HN_CrossShape.h"
#include "nesting/station/model/HN_HandState.h"
#include "nesting/station/model/HN_NestKus.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/model/HN_NestView.h"
#include "nesting/station/model/HN_Options.h"
#include "nesting/station/model/HN_OutlineOffset.h"
#include "nesting/station/model/HN_SessionEvents.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

namespace {

// The rectangle enclosing two (y up: top is the larger y).
void Enclose(FRECT& acc, bool& empty, const FRECT& r)
{
    // The first rectangle is taken whole, so what acc held before does not count; Rotate relies on
    // this when it rebuilds box over its old value.
    if (empty) {
        acc = r;
        empty = false;
        return;
    }
    acc.left = std::min(acc.left, r.left);
    acc.right = std::max(acc.right, r.right);
    acc.top = std::max(acc.top, r.top);
    acc.bottom = std::min(acc.bottom, r.bottom);
}

float Wrap(float a)
{
    // Takes off one turn at most, which is enough for a sum of two angles that each lie within a
    // turn: 350 + 30 gives 20, -360 gives 0. The sign is kept, so -90 stays -90.
    if (a >= 360.0f)
        a -= 360.0f;
    if (a <= -360.0f)
        a += 360.0f;
    return a;
}

// A piece copy whose outline array has room for 4 more points (zeroed); the copy owns it.
HN_NestKus* NewCopy(const HN_NestKus& src)
{
    // The copy is held by the unique_ptr until the larger array is in place, so that a failed
    // allocation does not leak it.
    std::unique_ptr<HN_NestKus> k(new HN_NestKus);
    k->Copy(src);
    tagAPOINT* pts = SvHeapAllocArray<tagAPOINT>(size_t(std::max(src.pointCount, 0)) + 4);
    if (!pts)
        throw std::bad_alloc();
    if (src.points && src.pointCount > 0)
        memcpy(static_cast<void*>(pts), src.points, size_t(src.pointCount) * sizeof(tagAPOINT));
    SvHeapFree(k->points);
    k->points = pts;
    return k.release();
}

}  // namespace

// ---------------------------------------------------------------------------------------------

void DSP_CursorKus::ListDrawPoints(HN_NestKus& copy, std::vector<int32_t>& list) const
{
    const Options* o = session ? session->options : nullptr;
    const bool reduce = o && o->reduce_points;
    const float minDist = o ? o->min_dist_cursor_points : 0.0f;
    list.clear();
    list.reserve(size_t(std::max(copy.outerCount, 0)));
    for (int32_t j = 0; j < copy.outerCount; ++j) {
        // The first and last points are always taken, so list is not empty when list.back() is
        // read. The distance runs from the last point taken, not from the neighbour, so short
        // steps add up: with points at 0, 3, 6 and 9 on a line and a least distance of 5, those at
        // 0, 6 and 9 stay.
        bool take = !reduce || j == 0 || j == copy.outerCount - 1;
        if (!take) {
            const tagAPOINT& last = copy.points[list.back()];
            take = std::hypot(copy.points[j].x - last.x, copy.points[j].y - last.y) >= minDist;
        }
        if (take)
            list.push_back(j);
    }
    copy.inputWord = uint32_t(list.size());
}

void DSP_CursorKus::CopyPiece(const HN_NestKus& src, bool single)
{
    // The empty slot goes in before the copy is made: if NewCopy throws, FreeAll meets a null
    // pointer, and a finished copy always has an owner waiting.
    pieces.push_back(nullptr);
    drawIndex.emplace_back();
    allowance.emplace_back();
    HN_NestKus* k = NewCopy(src);
    pieces.back() = k;
    ListDrawPoints(*k, drawIndex.back());
    // A single piece is centred here and remembers its place in the nest in homePosition; the
    // copies of a group wait until the constructor knows the box of them all.
    if (single) {
        k->homePosition.x = src.position.x;
        k->homePosition.y = src.position.y;
        k->MoveToOrigin();
        k->anchor = tagAPOINT();
    }
}

void DSP_CursorKus::FreeAll()
{
    // The constructors call this themselves on failure, because the destructor does not run for an
    // object whose constructor throws.
    for (HN_NestKus* k : pieces)
        delete k;
    pieces.clear();
    drawIndex.clear();
    allowance.clear();
    count = 0;
}

DSP_CursorKus::DSP_CursorKus(HN_NestSession* s, const HN_NestKus* piece) : session(s)
{
    log_debug("Curskus->DSP_CursorKus single, start");
    try {
        if (!piece)
            throw TEState::TEMemory();
        CopyPiece(*piece, true);
        count = 1;
    } catch (...) {
        FreeAll();
        throw TEState::TEMemory();
    }
    log_debug("Curskus->DSP_CursorKus single, stop");
}

DSP_CursorKus::DSP_CursorKus(HN_NestSession* s, HN_NestKus* const* group, int n) : session(s)
{
    log_debug("Curskus->DSP_CursorKus group, start");
    try {
        if (!group || n < 1)
            throw TEState::TEMemory();
        pieces.reserve(size_t(n));
        for (int i = 0; i < n; ++i) {
            if (!group[i])
                throw TEState::TEMemory();
            CopyPiece(*group[i], false);
        }
        count = n;
        isGroup = 1;
        bool empty = true;
        for (HN_NestKus* k : pieces)
            Enclose(box, empty, k->box);
        // The reference point of a group is the centre of the common box: left 100 and right 300
        // give 200. Only the points and the anchor become relative to it; box, grab and each
        // copy's own box and position keep their nest coordinates until the first turn.
        grab.x = (box.right - box.left) / 2 + box.left;
        grab.y = (box.top - box.bottom) / 2 + box.bottom;
        for (HN_NestKus* k : pieces) {
            for (int32_t j = 0; j < k->pointCount; ++j) {
                k->points[j].x -= grab.x;
                k->points[j].y -= grab.y;
            }
            k->anchor.x = k->position.x - grab.x;
            k->anchor.y = k->position.y - grab.y;
        }
    } catch (...) {
        FreeAll();
        throw TEState::TEMemory();
    }
    log_debug("Curskus->DSP_CursorKus group, stop");
}

DSP_CursorKus::DSP_CursorKus(HN_NestSession* s, const tagAPOINT* pts, int n) : session(s)
{
    log_debug("Curskus->DSP_CursorKus shape, start");
    try {
        if (!pts || n < 1)
            throw TEState::TEMemory();
        // The points are wrapped in a temporary piece so that the mark goes through the same
        // copying as a real one. All n points are listed for drawing, whatever reduce_points says.
        HN_NestKus shape;
        shape.pointCount = shape.outerCount = n;
        shape.points = SvHeapAllocArray<tagAPOINT>(size_t(n) + 1);
        if (!shape.points)
            throw std::bad_alloc();
        memcpy(static_cast<void*>(shape.points), pts, size_t(n) * sizeof(tagAPOINT));
        shape.Move(tagAPOINT());  // box and centre from the points
        shape.homePosition.x = shape.position.x;
        shape.homePosition.y = shape.position.y;
        pieces.push_back(nullptr);
        drawIndex.emplace_back();
        allowance.emplace_back();
        HN_NestKus* k = NewCopy(shape);
        pieces.back() = k;
        for (int j = 0; j < n; ++j)
            drawIndex.back().push_back(j);
        k->inputWord = uint32_t(n);
        k->MoveToOrigin();
        k->anchor = tagAPOINT();
        count = 1;
    } catch (...) {
        FreeAll();
        throw TEState::TEMemory();
    }
    log_debug("Curskus->DSP_CursorKus shape, stop");
}

DSP_CursorKus::~DSP_CursorKus() { FreeAll(); }

// ---------------------------------------------------------------------------------------------

int32_t DSP_CursorKus::DevToWorldX(int32_t x) const
{
    // Without a session or a view, the four conversions pass the value through unchanged, so one
    // pixel counts as one unit.
    const HN_NestView* v = session ? session->View() : nullptr;
    return v ? v->DevToWorldX(x) : x;
}

int32_t DSP_CursorKus::DevToWorldY(int32_t y) const
{
    const HN_NestView* v = session ? session->View() : nullptr;
    return v ? v->DevToWorldY(y) : y;
}

int32_t DSP_CursorKus::WorldToDevX(float x) const
{
    const HN_NestView* v = session ? session->View() : nullptr;
    return v ? int32_t(v->WorldToDevX(x)) : int32_t(x);
}

int32_t DSP_CursorKus::WorldToDevY(float y) const
{
    const HN_NestView* v = session ? session->View() : nullptr;
    return v ? int32_t(v->WorldToDevY(y)) : int32_t(y);
}

void DSP_CursorKus::ToScreen(POINT* out, const tagAPOINT& p) const
{
    // Subtracting the pixel of world 0 removes the view's origin: if p.x maps to 350 and 0 to 300,
    // the point lies 50 pixels right of posX.
    if (!session || !session->calib) {
        // The outline is relative to the reference point, which sits at the pointer: only the
        // scale of the view applies (its origin is the pointer's).
        out->x = WorldToDevX(p.x) - WorldToDevX(0.0f) + posX;
        out->y = WorldToDevY(p.y) - WorldToDevY(0.0f) + posY;
        return;
    }
    // With a calibration the shift cannot be done in pixels, since the map applies to places and
    // not to lengths: the pointer is mapped first, p is added there, and the sum is mapped with
    // the other flag before it becomes a pixel.
    float gx = float(DevToWorldX(posX)), gy = float(DevToWorldY(posY));
    HN_CalibMap(session->calib, &gx, &gy, 1);
    float x = p.x + gx, y = p.y + gy;
    HN_CalibMap(session->calib, &x, &y, 0);
    out->x = WorldToDevX(x);
    out->y = WorldToDevY(y);
}

float DSP_CursorKus::AllowanceGap(const HN_NestKus& k) const
{
    const Options* o = session ? session->options : nullptr;
    const HN_HandState* h = session ? session->pieceMenu : nullptr;
    float g = k.gap;
    // A negative gap of the piece means that it has none of its own. The result is never negative,
    // so it cannot be mistaken for the -1 that marks an empty cache entry.
    if ((o && o->bump.offset_acept) || g < 0.0f) {
        g = h ? h->gap : 0.0f;
        if (g < 0.0f)
            g = 0.0f;
    }
    return g;
}

const std::vector<tagAPOINT>& DSP_CursorKus::AllowanceOutline(int i, float g)
{
    Allowance& a = allowance[size_t(i)];
    if (a.gap == g)
        return a.points;
    const HN_NestKus& k = *pieces[size_t(i)];
    a.points.clear();
    // The gap is noted before the work, so an empty or failed outline is remembered too and is not
    // computed again on each draw.
    a.gap = g;
    ++offsetComputations;
    if (k.outerCount <= 0)
        return a.points;
    try {
        std::vector<tagAPOINT> buf(size_t(k.outerCount) * 4);
        // A result with fewer than 0.6 times the outer points is discarded and computed again with
        // the last argument 0: for 10 points, 5 leads to a second run and 6 does not.
        int m = OffsetOutline(g, g, buf.data(), k.points, k.outerCount, 1);
        if (m < 0.6 * k.outerCount)
            m = OffsetOutline(g, g, buf.data(), k.points, k.outerCount, 0);
        buf.resize(size_t(std::max(m, 0)));
        a.points.swap(buf);
    } catch (const std::bad_alloc&) {
        a.points.clear();
    }
    return a.points;
}

void DSP_CursorKus::ForgetAllowance()
{
    for (Allowance& a : allowance) {
        a.gap = -1.0f;
        a.points.clear();
    }
}

void DSP_CursorKus::Draw(int mode, HWND window)
{
    // The pen inverts, so hiding or redrawing a cursor that is not shown would make a picture
    // appear instead; both are skipped in state 1.
    if ((mode == 0 && drawState == 0) || (mode == 1 && drawState == 1) || (mode == 2 && drawState == 1))
        return;
    // The window wing draws the picture; without a context to draw on the state stays.
    if (!HN_DrawCursorNow(*this, window))
        return;
    drawState = mode;
}

// ---------------------------------------------------------------------------------------------

void DSP_CursorKus::MirrorX()
{
    if (isGroup || count != 1)
        return;
    pieces[0]->MirrorX();
    // The flag bit is toggled, so a second mirror clears it again. The cached outline has to go
    // because its gap still matches although the points have changed.
    pieces[0]->flags ^= 1u;
    ForgetAllowance();
}

void DSP_CursorKus::MirrorY()
{
    if (isGroup || count != 1)
        return;
    pieces[0]->MirrorY();
    pieces[0]->flags ^= 2u;
    ForgetAllowance();
}

void DSP_CursorKus::Rotate(float a, HWND window)
{
    // The hide must come before the points change: only the same picture drawn again wipes the one
    // on the window.
    if (IsShown())
        Draw(1, window);
    if (!isGroup && count == 1) {
        HN_NestKus& k = *pieces[0];
        k.Rotate(a);
        k.angle = Wrap(k.angle + a);
        angle = k.angle;
    } else if (count > 0) {
        // The points of a group are already relative to the reference point, so turning them about
        // the origin turns the group as a whole.
        angle = Wrap(angle + a);
        double S, C;
        HN_QuadrantSinCos(a, &S, &C);
        bool empty = true;
        for (HN_NestKus* k : pieces) {
            k->angle += a;
            if (k->angle > 360.0f)
                k->angle -= 360.0f;
            float minX = FLT_MAX, minY = FLT_MAX, maxX = -FLT_MAX, maxY = -FLT_MAX;
            for (int32_t j = 0; j < k->pointCount; ++j) {
                const double x = k->points[j].x, y = k->points[j].y;
                k->points[j].x = float(x * C - y * S);
                k->points[j].y = float(y * C + x * S);
                // Holes and inner lines are turned with the rest, but only the outer points decide
                // the box and thus the position.
                if (j < k->outerCount) {
                    minX = std::min(minX, k->points[j].x);
                    maxX = std::max(maxX, k->points[j].x);
                    minY = std::min(minY, k->points[j].y);
                    maxY = std::max(maxY, k->points[j].y);
                }
            }
            k->box.SetF(minX, maxY, maxX, minY);
            k->position.x = (minX + maxX) / 2;
            k->position.y = (minY + maxY) / 2;
            Enclose(box, empty, k->box);
        }
        grab.x = (box.right - box.left) / 2 + box.left;
        grab.y = (box.top - box.bottom) / 2 + box.bottom;
        // Position was just found from relative points, so it is the anchor as it stands; the
        // constructor still had to subtract grab.
        for (HN_NestKus* k : pieces) {
            k->anchor.x = k->position.x;
            k->anchor.y = k->position.y;
        }
    }
    ForgetAllowance();
    Draw(0, window);
}

// ---------------------------------------------------------------------------------------------

int SetCrossCursorKus(int kind, HWND window)
{
    HN_NestSession* s = g_NestSessions.GetActive();
    if (!s || !s->pieceMenu)
        return 0;
    HN_HandState& h = *s->pieceMenu;
    if (h.cursor) {
        // Hidden before it is deleted, as nothing could wipe its picture afterwards. This happens
        // before kind is checked, so any other kind simply clears the cursor.
        if (h.cursor->IsShown())
            h.cursor->Draw(1, window);
        delete h.cursor;
        h.cursor = nullptr;
    }
    HN_NestView* v = s->View();
    if ((kind != 1 && kind != 2) || !v)
        return 0;
    tagAPOINT* pts = nullptr;
    int n = 0;
    MakeCrossShape(kind, &pts, &n, 0.0f, kind == 1 ? v->cross1Scale : v->cross2Scale);
    v->crossKind = kind == 1 ? 0 : 1;
    try {
        h.cursor = new DSP_CursorKus(s, pts, n);
    } catch (...) {
        h.cursor = nullptr;
        return 0;
    }
    return 1;
}
