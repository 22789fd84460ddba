#include "nesting/station/model/HN_AutoNest.h"
#include "common/SvHeap.h"
#include "drivers/material/DRV_Material.h"
#include "runtime/Log.h"
#include "nesting/station/model/HN_Bump.h"
#include "nesting/station/model/HN_EndNest.h"
#include "nesting/station/model/HN_HandState.h"
#include "nesting/station/model/HN_Module.h"
#include "nesting/station/model/HN_NestKus.h"
#include "nesting/station/model/HN_NestLayout.h"
#include "nesting/station/model/HN_NestMaterial.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/model/HN_SessionEvents.h"
#include "nesting/station/model/HN_NestView.h"
#include "nesting/station/model/HN_Options.h"
#include "nesting/station/model/HN_Placement.h"
#include "common/WinProc.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>
#include <vector>

FRECT AutoWorkArea;
float AutoGap = 0.0f;
HN_NestKus* AutoSavedSource = nullptr;
int32_t AutoSavedSide = 0;

namespace {

// Copies that a bump laid edge to edge are stepped this much further apart (a thousandth of an
// inch), so that float rounding of the positions never makes the next one touch its neighbour.
const float kClearance = 1.0f;
// The bump keeps outlines at least this far apart, whatever the gap.
const float kLeastGap = 6.0f;
// A frame that never stops anything: the passes' bumps only measure the step to the copy before.
const FRECT kWide(-1.0e9f, 1.0e9f, 1.0e9f, -1.0e9f);

// What a preparation knows beyond the view's fields: where the sample stood, the placed counters
// of the layout before it was taken out, and per copy its layout piece and Putpiece's limit.
struct Sample {
    tagAPOINT centre;
    std::vector<std::pair<int32_t, int32_t>> counters;
    std::vector<HN_NestKus*> sources;
    std::vector<FRECT> limits;
    float spacingGap = 0.0f;  // the largest gap the bump keeps around a copy
};
Sample g_sample;

HN_NestSession* SessionOf(const HN_NestView& v)
{
    HN_NestSession* s = FindNestSession(v.sessionKey);
    return s && s->options && s->pieceMenu && s->layout ? s : nullptr;
}

HN_NestKus* SourceOf(const HN_NestSession& s, const HN_NestKus& k)
{
    const int32_t i = s.layout->FindKus(k);
    return i >= 0 && uint32_t(i) < s.layout->pieceCount ? s.layout->pieces[i] : nullptr;
}

bool Meet(const FRECT& a, const FRECT& b, FRECT* out)
{
    const float l = std::max(a.left, b.left), r = std::min(a.right, b.right);
    const float bo = std::max(a.bottom, b.bottom), t = std::min(a.top, b.top);
    if (!(l < r) || !(bo < t)) {
        out->SetF(l, bo, l, bo);
        return false;
    }
    out->SetF(l, t, r, bo);
    return true;
}

void SetDragStart(HN_NestView& v, const tagAPOINT& p)
{
    tagLPOINT w;
    v.WorldToDev(&w, p);
    v.dragStartX = w.x;
    v.dragStartY = w.y;
}

void SetDragEnd(HN_NestView& v, const tagAPOINT& p)
{
    tagLPOINT w;
    v.WorldToDev(&w, p);
    v.dragEndX = w.x;
    v.dragEndY = w.y;
}

void FreeList(HN_NestKus** list, int32_t n)
{
    for (int32_t i = 0; list && i < n; ++i)
        delete list[i];
    SvHeapFree(list);
}

// The sample back where it was, untested and counted as before the preparation.
void RestoreSample(HN_NestView& v, HN_NestSession& s)
{
    for (int32_t i = 0; v.autoPieces && i < v.autoCount; ++i)
        if (HN_NestKus* k = v.autoPieces[i])
            v.Putpiece(g_sample.centre, *k, k->angle, uint16_t(k->flags & 3), 0, k->countSide, k->homePosition, -1,
                       true, false, s.calib, false);
    HN_NestLayout& l = *s.layout;
    for (uint32_t i = 0; i < l.pieceCount && i < g_sample.counters.size(); ++i) {
        l.pieces[i]->placed = g_sample.counters[i].first;
        l.pieces[i]->placedFlipped = g_sample.counters[i].second;
    }
    s.pieceMenu->repeatKus = nullptr;
}

// The nest emptied of what a failed pass put, its counts taken back.
void TakeBackAll(HN_NestView& v, HN_NestSession& s)
{
    for (int32_t i = 0; i < v.count; ++i)
        if (v.pieces[i])
            s.layout->UncountKus(*v.pieces[i], v.pieces[i]->countSide, 0, int(s.withQuantities));
    v.Reset();
}

// Whether member k of the group, at the group point, keeps clear of the first obstacles nested
// pieces, the hide's bad areas and its boundary at the gap: the bump's contact test without
// travel.
bool ClearOfNest(HN_NestView& v, HN_NestSession& s, HN_NestKus& k, tagAPOINT point, int32_t obstacles)
{
    const tagAPOINT anchor = k.anchor;
    const tagAPOINT at(point.x + anchor.x, point.y + anchor.y, ATR());
    k.anchor = tagAPOINT();
    HN_NestKus* movers[1] = {&k};
    const bool hide = s.hasMaterial && v.material;
    bool clear = false;
    try {
        Bump b(hide ? v.material : nullptr, *s.options, v.sessionKey, v.pieces, obstacles, at, 0.0f, movers, 0, 1,
               k.box, 0, 0, 0.0f, hide ? nullptr : &kWide);
        double d = 0;
        clear = b.IsUsable() && b.Geometry().GroupContactTest(&d) == 0;
    } catch (const std::bad_alloc&) {
        clear = false;
    }
    k.anchor = anchor;
    return clear;
}

// Member i at the group point inside the work rectangle and Putpiece's limit (as Putpiece
// measures it: truncated edges plus the whole-number anchor).
bool InsideLimits(const HN_NestKus& k, size_t i, tagAPOINT point)
{
    FRECT b = k.box;
    b.Move(point.x + k.anchor.x, point.y + k.anchor.y);
    if (b.left < AutoWorkArea.left || b.right > AutoWorkArea.right || b.bottom < AutoWorkArea.bottom ||
        b.top > AutoWorkArea.top)
        return false;
    if (i >= g_sample.limits.size())
        return false;
    const float ax = float(int32_t(k.anchor.x)), ay = float(int32_t(k.anchor.y));
    const FRECT moved(float(int32_t(k.box.left + point.x)) + ax, float(int32_t(k.box.top + point.y)) + ay,
                      float(int32_t(k.box.right + point.x)) + ax, float(int32_t(k.box.bottom + point.y)) + ay);
    return HN_BoxInLimit(moved, 0, 0, g_sample.limits[i]);
}

// PutAutoGroup, telling how many members were put.
int PutGroup(HN_NestView& v, tagAPOINT point, int32_t* put)
{
    int32_t n = 0;
    if (put)
        *put = 0;
    HN_NestSession* s = SessionOf(v);
    if (!s || !v.autoPieces)
        return 0;
    HN_HandState& h = *s->pieceMenu;
    const int check = s->options->system.CheckPlanNest;
    const int32_t before = v.count;
    const bool single = v.autoCount == 1;
    for (int32_t i = 0; i < v.autoCount; ++i) {
        HN_NestKus* k = v.autoPieces[i];
        if (!k)
            continue;
        HN_NestKus* src = size_t(i) < g_sample.sources.size() ? g_sample.sources[size_t(i)] : nullptr;
        if (check) {
            h.repeatKus = src;
            h.side = k->countSide;
            if (!CheckKusQuantity(*s, 1, 1, check)) {
                if (single) {
                    h.repeatKus = nullptr;
                    return 0;
                }
                continue;
            }
        }
        const bool fits = InsideLimits(*k, size_t(i), point) && ClearOfNest(v, *s, *k, point, before) &&
                          v.Putpiece(point, *k, k->angle, uint16_t(k->flags & 3), 0, k->countSide, k->homePosition,
                                     -1, true, true, s->calib, false);
        if (!fits) {
            if (single) {
                h.repeatKus = nullptr;
                return 0;
            }
            continue;
        }
        h.repeatKus = src;
        h.side = k->countSide;
        CountPlacedKus(s->key);
        ++n;
    }
    h.repeatKus = nullptr;
    if (put)
        *put = n;
    return 1;
}

// The first copy of the sample at G, whole, or 30 units further; otherwise nothing stays of the
// pass, the sample goes back and the one beep.
bool PutFirst(HN_NestView& v, HN_NestSession& s, tagAPOINT* G)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        int32_t put = 0;
        PutGroup(v, *G, &put);
        if (put == v.autoCount)
            return true;
        TakeBackAll(v, s);
        G->x += 30;
        G->y += 30;
    }
    HN_Beep();
    RestoreSample(v, s);
    return false;
}

// The box around the nested pieces.
FRECT SampleBox(const HN_NestView& v)
{
    const int32_t n = v.count;
    FRECT box;
    box.SetMax();
    for (int32_t i = 0; i < n; ++i) {
        const FRECT& b = v.pieces[i]->box;
        box.left = std::min(box.left, b.left);
        box.right = std::max(box.right, b.right);
        box.bottom = std::min(box.bottom, b.bottom);
        box.top = std::max(box.top, b.top);
    }
    return box;
}

// A copy of each nested piece's layout piece, laid as the nested one lies around the centre c,
// and the sample's sources and counters; null when one cannot be made.
HN_NestKus** MakeWorkingList(HN_NestView& v, HN_NestSession& s, const tagAPOINT& c, Sample& sample)
{
    const int32_t n = v.count;
    HN_NestLayout& l = *s.layout;
    HN_NestKus** list = SvHeapAllocArray<HN_NestKus*>(size_t(n) + 1);
    bool made = list != nullptr;
    if (list)
        std::fill(list, list + n + 1, nullptr);
    try {
        for (int32_t i = 0; made && i < n; ++i) {
            const HN_NestKus& p = *v.pieces[i];
            HN_NestKus* src = SourceOf(s, p);
            if (!src || !src->points) {
                made = false;
                break;
            }
            HN_NestKus* k = new HN_NestKus(*src);
            list[i] = k;
            k->RemoveLink(nullptr);
            k->flags = uint16_t((k->flags & ~0x1Fu) | (p.flags & 3u));
            k->angle = p.angle;
            k->countSide = p.countSide;
            if (p.IsMirroredX())
                k->MirrorX();
            if (p.IsMirroredY())
                k->MirrorY();
            if (p.angle != 0.0f)
                k->Rotate(p.angle);
            k->MoveToOrigin();
            k->anchor = tagAPOINT(p.position.x - c.x, p.position.y - c.y, ATR());
            sample.sources.push_back(src);
        }
        for (uint32_t i = 0; i < l.pieceCount; ++i)
            sample.counters.emplace_back(l.pieces[i]->placed, l.pieces[i]->placedFlipped);
    } catch (const std::bad_alloc&) {
        made = false;
    }
    if (!made) {
        FreeList(list, n);
        return nullptr;
    }
    return list;
}

// The gap kept between the copies, and the spacing the sample keeps; the pieces taken out of
// the counts.
void TakeSampleGaps(HN_NestView& v, HN_NestSession& s, HN_NestKus** list, const FRECT& box, bool cr, bool measure,
                    float* rowDistance, Sample& sample)
{
    const int32_t n = v.count;
    HN_HandState& h = *s.pieceMenu;
    const Options& o = *s.options;
    HN_NestLayout& l = *s.layout;
    AutoGap = cr && !measure && rowDistance ? *rowDistance : 0.0f;
    if (HN_SessionFrame(s)) {
        RECT r;
        v.WorldToDevRect(&r, box);
        const RECT norm{std::min(r.left, r.right) - 2, std::min(r.top, r.bottom) - 2, std::max(r.left, r.right) + 2,
                        std::max(r.top, r.bottom) + 2};
        HN_RepaintSession(s, &norm);
    }
    const float sessionGap = h.gap < 0 ? 0.0f : float(int32_t(h.gap));
    for (int32_t i = 0; i < n; ++i) {
        const HN_NestKus& p = *v.pieces[i];
        l.UncountKus(p, p.countSide, 0, int(s.withQuantities));
        if (!cr || measure)
            AutoGap = std::max(AutoGap, list[i]->gap);
        const float kept = (o.bump.offset_acept || list[i]->gap < 0) ? sessionGap : list[i]->gap;
        sample.spacingGap = std::max(sample.spacingGap, kept);
    }
    if ((!cr || measure) && (o.bump.offset_acept || AutoGap < 0))
        AutoGap = h.gap < 0 ? 0.0f : h.gap;
    if (cr && measure && rowDistance)
        *rowDistance = AutoGap;
    AutoGap *= 1.1f;
    sample.spacingGap = std::max(sample.spacingGap, kLeastGap);
}

// The rectangle the copies go in: the table (on the material, when there is one) within the
// nesting area; false (and the sample back) when there is none.
bool FindWorkArea(HN_NestView& v, HN_NestSession& s, bool cr)
{
    // The work rectangle.
    if (cr) {
        AutoWorkArea = kWide;
    } else {
        const float off = GetAcceptedOffset(s, AutoGap);
        FRECT table = HN_AutoTableRect(s, off);
        if (s.hasMaterial && v.material) {
            DRV_Material& m = *v.material;
            try {
                m.SetOffset(off);
                const FRECT boundary = *m.GetFRectLine(m.GetBoundaryIdx());
                m.SetOffset(0.0f);
                GetAutoAreaOnMaterial(v, boundary, &table);
            } catch (...) {
                HN_ResetMaterialOffset(m);
                log_debug("Auto->PrepareNestomat, material error");
                HN_Beep();
                RestoreSample(v, s);
                return false;
            }
        }
        if (!Meet(HN_AutoNestArea(s), table, &AutoWorkArea)) {
            log_debug("Auto->PrepareNestomat, no work area");
            HN_Beep();
            RestoreSample(v, s);
            return false;
        }
    }
    return true;
}

// The sample bumped into the work area's corner (the rectangular repeat: a probe where the
// sample stood); false (and the sample back) when no corner takes it.
bool IntoCorner(HN_NestView& v, HN_NestSession& s, bool cr, const FRECT& box, const tagAPOINT& c)
{
    HN_NestKus** list = v.autoPieces;
    const int32_t n = v.autoCount;
    // Into the corner (the rectangular repeat: a probe where the sample stood).
    const bool hide = s.hasMaterial && v.material;
    int32_t mode = 0;
    const FRECT* area = &AutoWorkArea;
    if (cr) {
        v.autoOrigin = c;
        SetDragStart(v, c);
        SetDragEnd(v, c);
        mode = 1;
        area = nullptr;
    } else {
        v.autoOrigin = tagAPOINT(AutoWorkArea.left, AutoWorkArea.bottom, ATR());
        SetDragEnd(v, v.autoOrigin);
        v.autoOrigin = tagAPOINT(c.x - box.left + AutoWorkArea.left, c.y - box.bottom + AutoWorkArea.bottom, ATR());
        SetDragStart(v, v.autoOrigin);
        v.autoOrigin.x += 2 * AutoGap + 30;
        v.autoOrigin.y += 2 * AutoGap + 30;
    }
    bool found = false;
    for (int attempt = 0; attempt < 11 && !found; ++attempt) {
        if (attempt > 0) {
            if (hide) {
                v.autoOrigin.x += 100;
                v.autoOrigin.y += 20;
            }
            v.autoOrigin.x += float(int32_t(AutoGap));
            v.autoOrigin.y += float(int32_t(AutoGap));
        }
        tagAPOINT p = v.autoOrigin;
        if (v.BumpGroup(&p, list, mode, n, box, 1, -1, area)) {
            v.autoOrigin = p;
            found = true;
        }
    }
    if (!found) {
        log_debug("Auto->PrepareNestomat, no corner");
        HN_Beep();
        RestoreSample(v, s);
        return false;
    }
    if (v.autoOrigin.x < 0 || v.autoOrigin.y < 0) {
        log_debug("Auto->PrepareNestomat, negative corner");
        RestoreSample(v, s);
        HN_Beep();
        HN_Beep();
        HN_Beep();
        return false;
    }
    return true;
}

// The steps both preparations share. cr: the rectangular repeat's variant; measure: its first
// call.
int Prepare(HN_NestView& v, bool cr, bool measure, float* rowDistance, float* size)
{
    HN_NestSession* s = SessionOf(v);
    if (!s || v.count <= 0 || !v.pieces)
        return 0;
    if (v.autoPieces)
        FreeAutoPieces(v);
    HN_HandState& h = *s->pieceMenu;
    AutoSavedSource = h.repeatKus;
    AutoSavedSide = h.side;

    // The working list first: nothing has changed when a copy cannot be made.
    const int32_t n = v.count;
    const FRECT box = SampleBox(v);
    const tagAPOINT c = box.Center();
    Sample sample;
    HN_NestKus** list = MakeWorkingList(v, *s, c, sample);
    if (!list) {
        HN_Beep();
        return 0;
    }
    sample.centre = c;
    TakeSampleGaps(v, *s, list, box, cr, measure, rowDistance, sample);
    v.Reset();
    h.selectionLast = -1;
    v.autoPieces = list;
    v.autoCount = n;
    v.autoBox = box;
    g_sample = std::move(sample);

    // Putpiece's limit per copy, once.
    g_sample.limits.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i)
        if (!HN_PlacementLimit(*s, *list[i], &g_sample.limits[size_t(i)])) {
            RestoreSample(v, *s);
            return 0;
        }
    if (!FindWorkArea(v, *s, cr) || !IntoCorner(v, *s, cr, box, c))
        return 0;
    if (cr && size) {
        size[0] = box.dX();
        size[1] = box.dY();
    }
    if (cr && measure)
        RestoreSample(v, *s);
    return 1;
}

int BumpRepeat(HN_NestView& v)
{
    log_debug("Auto->AutoHandNest, start");
    if (!PrepareNestomat(v)) {
        FreeAutoPieces(v);
        return 0;
    }
    HN_NestSession& s = *SessionOf(v);
    tagAPOINT G = v.autoOrigin;
    const float dx = G.x - AutoWorkArea.left, dy = G.y - AutoWorkArea.bottom;
    if (!PutFirst(v, s, &G)) {
        FreeAutoPieces(v);
        return 0;
    }

    // Up a column: the step is where the sample, dropped from above, rests on its copy.
    tagAPOINT T(G.x, G.y + 3 * dy, ATR());
    SetDragStart(v, T);
    SetDragEnd(v, G);
    T.x += 30;
    T.y += 3 * AutoGap + 30;
    int32_t reach = int32_t(std::hypot(double(v.autoBox.dX()), double(v.autoBox.dY())));
    if (v.BumpGroup(&T, v.autoPieces, 0, v.autoCount, v.autoBox, 0, reach, &kWide)) {
        T.y += kClearance;
        const float sy = T.y - G.y;
        while (sy > 0 && T.y + sy / 2 < AutoWorkArea.top && T.y > AutoWorkArea.bottom) {
            PutAutoGroup(v, T);
            T.y += sy;
        }
        // The column is the sample of the row.
        FreeAutoPieces(v);
        if (!PrepareNestomat(v)) {
            FreeAutoPieces(v);
            return 0;
        }
        G = v.autoOrigin;
        if (!PutFirst(v, s, &G)) {
            FreeAutoPieces(v);
            return 0;
        }
    }

    // Across: the column dropped from the right onto its copy.
    T = tagAPOINT(G.x + 3 * dx, G.y, ATR());
    SetDragStart(v, T);
    SetDragEnd(v, G);
    T.x += 3 * AutoGap + 30;
    T.y += 30;
    reach = int32_t(std::hypot(double(v.autoBox.dX()), double(v.autoBox.dY())));
    if (!v.BumpGroup(&T, v.autoPieces, 0, v.autoCount, v.autoBox, 0, reach, &kWide)) {
        HN_Beep();
        FreeAutoPieces(v);
        return 0;
    }
    T.x += kClearance;
    const float sx = T.x - G.x;
    while (sx > 0 && T.x + sx / 2 <= AutoWorkArea.right) {
        PutAutoGroup(v, T);
        T.x += sx;
    }
    log_debug("Auto->AutoHandNest, stop");
    return FreeAutoPieces(v);
}

}  // namespace

FRECT HN_AutoNestArea(const HN_NestSession& s)
{
    const Options& o = *s.options;
    if (o.TypeNestomat == 0)
        return FRECT(float(o.StartXNestomat), float(o.StartYNestomat + o.SizeYNestomat),
                     float(o.StartXNestomat + o.SizeXNestomat), float(o.StartYNestomat));
    const HN_NestView* v = s.View();
    const HN_HandState* h = s.pieceMenu;
    if (!v || !h)
        return FRECT();
    tagFPOINT a, b;
    v->DevToWorldF(&a, MAKELPARAM(uint16_t(h->bandStart[0]), uint16_t(h->bandStart[1])));
    v->DevToWorldF(&b, MAKELPARAM(uint16_t(h->bandEnd[0]), uint16_t(h->bandEnd[1])));
    if (s.calib) {
        HN_CalibMap(s.calib, &a.x, &a.y, 1);
        HN_CalibMap(s.calib, &b.x, &b.y, 1);
    }
    return FRECT(std::min(a.x, b.x), std::max(a.y, b.y), std::max(a.x, b.x), std::min(a.y, b.y));
}

FRECT HN_AutoTableRect(const HN_NestSession& s, float off)
{
    const LRECT& m = s.options->area;
    return FRECT(float(m.left) + off, float(s.matLength - m.top) - off, float(s.matWidth - m.right) - off,
                 float(m.bottom) + off);
}

void GetAutoAreaOnMaterial(HN_NestView& v, const FRECT& boundary, FRECT* out)
{
    HN_NestSession* s = SessionOf(v);
    if (!s || !out)
        return;
    const float a = GetAcceptedOffset(*s, s->pieceMenu->gap);
    const FRECT narrowed(boundary.left + a, boundary.top - a, boundary.right - a, boundary.bottom + a);
    Meet(narrowed, HN_AutoNestArea(*s), out);
}

int PrepareNestomat(HN_NestView& v)
{
    log_debug("Auto->PrepareNestomat");
    return Prepare(v, false, false, nullptr, nullptr);
}

int PrepareNestomatCR(HN_NestView& v, uint8_t restore, float* rowDistance, int32_t gapMode, float* size)
{
    log_debug("Auto->PrepareNestomatCR");
    return Prepare(v, true, restore != 0 || gapMode > 0, rowDistance, size);
}

int PutAutoGroup(HN_NestView& v, tagAPOINT point)
{
    return PutGroup(v, point, nullptr);
}

int FreeAutoPieces(HN_NestView& v)
{
    if (v.autoCount == 0 || !v.autoPieces)
        return 0;
    FreeList(v.autoPieces, v.autoCount);
    v.autoPieces = nullptr;
    v.autoCount = 0;
    if (HN_NestSession* s = SessionOf(v)) {
        s->pieceMenu->repeatKus = AutoSavedSource;
        s->pieceMenu->side = AutoSavedSide;
    }
    return 1;
}

int AutoHandNest(HN_NestView& v, int32_t variant)
{
    if (variant & 0x20) {
        log_debug("Auto->AutoHandNest, start");
        AutoHandNest(v, 1);
        log_debug("Auto->AutoHandNest, stop");
        return FreeAutoPieces(v);
    }
    return BumpRepeat(v);
}

int AutoHandNestCR(HN_NestView& v, int32_t flags, RectAutoParams* p)
{
    if (!p)
        return 0;
    if (flags & 0x80) {
        float gap = 0, size[2] = {0, 0};
        if (!PrepareNestomatCR(v, 1, &gap, 1, size)) {
            FreeAutoPieces(v);
            p->rows = p->columns = 0;
            return 0;
        }
        HN_NestSession& s = *SessionOf(v);
        const Options& o = *s.options;
        const tagAPOINT G = v.autoOrigin;
        // At size plus the gap the bump keeps: as many as fit whole up to the option rectangle's
        // top and right.
        p->columnDistance = size[0] + g_sample.spacingGap + kClearance;
        p->rowDistance = size[1] + g_sample.spacingGap + kClearance;
        const double top = double(o.StartYNestomat) + o.SizeYNestomat;
        const double right = double(o.StartXNestomat) + o.SizeXNestomat;
        const double rows = std::floor((top - (G.y + size[1] / 2)) / p->rowDistance) + 1;
        const double cols = std::floor((right - (G.x + size[0] / 2)) / p->columnDistance) + 1;
        p->rows = int32_t(std::max(0.0, std::min(rows, 100000.0)));
        p->columns = int32_t(std::max(0.0, std::min(cols, 100000.0)));
        FreeAutoPieces(v);
        return 1;
    }
    if (flags & 0x20)
        return AutoHandNestCR(v, 0, p);
    if (p->rows < 1 || p->columns < 1 || !(p->rowDistance > 0) || !(p->columnDistance > 0) ||
        !std::isfinite(p->rowDistance) || !std::isfinite(p->columnDistance))
        return 0;
    float rowDistance = p->rowDistance, size[2] = {0, 0};
    if (!PrepareNestomatCR(v, 0, &rowDistance, -1, size)) {
        FreeAutoPieces(v);
        return 0;
    }
    HN_NestSession& s = *SessionOf(v);
    tagAPOINT G = v.autoOrigin;
    if (!PutFirst(v, s, &G)) {
        FreeAutoPieces(v);
        return 0;
    }
    // Copies beyond every member's limit are not tried: the loops end at the furthest edge.
    float reachRight = -1.0e30f, reachTop = -1.0e30f;
    for (const FRECT& r : g_sample.limits) {
        reachRight = std::max(reachRight, r.right);
        reachTop = std::max(reachTop, r.top);
    }
    const float lowest = v.autoBox.bottom - v.autoBox.Center().y, leftmost = v.autoBox.left - v.autoBox.Center().x;
    for (int32_t c = 0; c < p->columns; ++c) {
        const float x = G.x + float(c) * p->columnDistance;
        if (x + leftmost > reachRight)
            break;
        for (int32_t r = 0; r < p->rows; ++r) {
            if (c == 0 && r == 0)
                continue;
            const float y = G.y + float(r) * p->rowDistance;
            if (y + lowest > reachTop)
                break;
            PutAutoGroup(v, tagAPOINT(x, y, ATR()));
        }
    }
    FreeAutoPieces(v);
    return 1;
}

void HN_RunBumpRepeat(HN_NestSession& s)
{
    if (HN_NestView* v = s.View())
        AutoHandNest(*v, v->count < 2 ? 0x20 : 1);
}
