/*
 * Places, moves, turns, reorders and removes the pieces of a nest, and prepares bumps and the
 * repeat cursor. A nest keeps three parallel arrays, pieces, screenPoints and screenAtrs, where
 * one index stands for one piece, so whatever changes one array changes the others. Placing and
 * moving first ask HN_PlacementLimit for the allowed rectangle, then shift the outline, and then
 * renew the window points from it. Box and position must follow the outline, because the limit
 * tests and the overlap links read the box.
 */
#include "nesting/station/model/HN_Placement.h"
#include "common/ScopedWin.h"
#include "common/SvHeap.h"
#include "common/geom/TEState.h"
#include "drivers/material/DRV_Material.h"
#include "runtime/Log.h"
#include "nesting/station/model/HN_Bump.h"
#include "nesting/station/model/HN_CursorKus.h"
#include "nesting/station/model/HN_EndNest.h"
#include "nesting/station/model/HN_HandState.h"
#include "nesting/station/model/HN_NestKus.h"
#include "nesting/station/model/HN_NestMaterial.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/model/HN_SessionEvents.h"
#include "nesting/station/model/HN_NestView.h"
#include "nesting/station/model/HN_Options.h"
#include "nesting/station/model/HN_Turn.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

namespace {

// The allowance of A: the piece's own gap, or the session's when the options say so.
float Allowance(const HN_NestSession& s, const HN_NestKus& k)
{
    // A piece with gap 6 gets about 5 here. A negative gap falls back to the session's gap, and a
    // negative or absent session gap counts as 0. Either result still goes through
    // GetAcceptedOffset.
    float a = k.gap / 1.2f;
    const bool useSession = s.options && s.options->bump.offset_acept;
    if (useSession || a < 0) {
        const float g = s.pieceMenu ? s.pieceMenu->gap : 0.0f;
        a = g < 0 ? 0.0f : g / 1.2f;
    }
    return GetAcceptedOffset(s, a);
}

// Window position of a nest point: through the calibration, the origin and the mapping.
void ScreenOf(const HN_NestView& v, const MirrCalib* calib, float x, float y, int32_t* out)
{
    // The calibration works on x and y in place, which are this function's own copies, so the nest
    // point keeps its coordinates.
    if (calib)
        HN_CalibMap(calib, &x, &y, 0);
    out[0] = int32_t(v.WorldToDevX(x));
    out[1] = int32_t(v.WorldToDevY(y));
}

// The window points of piece k (outline already in place) written from the start of its buffer.
void RewriteScreen(HN_NestView& v, const MirrCalib* calib, HN_NestKus& k, int32_t* screen, bool inner,
                   bool keepCounts)
{
    if (!screen || !k.points)
        return;
    v.ScreenPointsChanged();
    int32_t stored = 0;
    // With keepCounts the walk may cover all points of the piece and leaves screenInnerStart
    // alone; without it the stored window count is the bound and the inner start is set anew.
    const int32_t room = keepCounts ? k.pointCount : k.screenPointCount;
    for (int32_t j = 0; j < k.pointCount && stored < room; ++j) {
        if (j >= k.outerCount && !inner)
            break;
        if (j == k.outerCount && !keepCounts)
            k.screenInnerStart = stored;
        ScreenOf(v, calib, k.points[j].x, k.points[j].y, screen + 2 * stored);
        ++stored;
    }
}

FRECT OuterBox(const HN_NestKus& k)
{
    FRECT b;
    // The minimum and maximum below need a start that any point replaces. A piece without outer
    // points gets the box back as SetMax left it.
    b.SetMax();
    for (int32_t i = 0; i < k.outerCount && i < k.pointCount; ++i) {
        b.left = std::min(b.left, k.points[i].x);
        b.right = std::max(b.right, k.points[i].x);
        b.bottom = std::min(b.bottom, k.points[i].y);
        b.top = std::max(b.top, k.points[i].y);
    }
    return b;
}

}  // namespace

int HN_PlacementLimit(HN_NestSession& s, const HN_NestKus& k, FRECT* limit)
{
    // Without material the limit is the work area drawn in by the allowance on all four sides:
    // with allowance 5, edges at 0 and 1000 become 5 and 995. The y axis points up, so the top
    // shrinks by subtraction and the bottom by addition.
    const float a = Allowance(s, k);
    HN_NestView* v = s.View();
    if (!v)
        return 0;
    if (!s.hasMaterial || !v->material) {
        const FRECT& w = v->workArea;
        limit->SetF(w.left + a, w.top - a, w.right - a, w.bottom + a);
        return 1;
    }
    DRV_Material& m = *v->material;
    try {
        // The offset belongs to the shared material object, so it is set just for this query and
        // put back to 0 once the rectangle has been copied. The handler resets it as well, since
        // an exception can skip the line that does so.
        m.SetOffset(a);
        *limit = *m.GetFRectLine(m.GetBoundaryIdx());
        m.SetOffset(0.0f);
        return 1;
    } catch (...) {
        HN_ResetMaterialOffset(m);
        HN_Beep();
        return 0;
    }
}

bool HN_BoxInLimit(const FRECT& box, float dx, float dy, const FRECT& limit)
{
    // The shifted edges lose their fraction towards zero before the comparison. A right edge at
    // 99.9 becomes 99 and passes a limit of 99.5, while a left edge at 10.7 becomes 10 and fails a
    // limit of 10.5. An edge exactly on the limit passes.
    const int32_t left = int32_t(box.left + dx), right = int32_t(box.right + dx);
    const int32_t top = int32_t(box.top + dy), bottom = int32_t(box.bottom + dy);
    return !(float(left) < limit.left || float(right) > limit.right || float(top) > limit.top ||
             float(bottom) < limit.bottom);
}

int HN_PutFits(HN_NestSession& s, const HN_NestKus& piece, tagAPOINT pos, bool useAnchor)
{
    FRECT limit;
    if (!HN_PlacementLimit(s, piece, &limit))
        return 0;
    if (!useAnchor)
        return HN_BoxInLimit(piece.box, pos.x, pos.y, limit) ? 1 : 0;
    // The anchor is added to the truncated edges as a whole number.
    const FRECT& b = piece.box;
    // Both parts are cut separately: an edge at 10.6 with an anchor of 3.7 gives 10 + 3 = 13, not
    // the 14 that the cut sum would give. The box then holds its final place, so the test runs
    // with no further shift.
    const float ax = float(int32_t(piece.anchor.x)), ay = float(int32_t(piece.anchor.y));
    const FRECT moved(float(int32_t(b.left + pos.x)) + ax, float(int32_t(b.top + pos.y)) + ay,
                      float(int32_t(b.right + pos.x)) + ax, float(int32_t(b.bottom + pos.y)) + ay);
    return HN_BoxInLimit(moved, 0, 0, limit) ? 1 : 0;
}

// Adds a copy of the piece to the end of the nest and returns 1. Everything that can refuse or run
// out of memory comes before the arrays are written, so a return of 0 leaves count and the placed
// pieces as they were, though the capacity may have grown.
int HN_NestView::Putpiece(tagAPOINT pos, const HN_NestKus& piece, float angle, uint16_t mirror, uint16_t bumped,
                          int32_t side, tagAPOINT home, int32_t selectIndex, bool useAnchor, bool check,
                          const MirrCalib* calib, bool link)
{
    log_debug("Nest->Putpiece, start");
    HN_NestSession* s = FindNestSession(sessionKey);
    if (!s || !piece.points || piece.pointCount <= 0)
        return 0;
    float ox = pos.x, oy = pos.y;
    if (useAnchor) {
        ox += piece.anchor.x;
        oy += piece.anchor.y;
    }
    if (check && !HN_PutFits(*s, piece, pos, useAnchor))
        return 0;
    if (uint32_t(count) >= capacity && !Resize(capacity + InitialCapacity))
        return 0;

    std::unique_ptr<HN_NestKus> k;
    try {
        k.reset(new HN_NestKus(piece));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // The anchor goes into position and box here and pos is added near the end, so together they
    // shift by the same ox, oy as the outline points.
    if (useAnchor) {
        k->position.x += piece.anchor.x;
        k->position.y += piece.anchor.y;
        k->box.Move(piece.anchor.x, piece.anchor.y);
    }
    k->angle = angle;
    // The low five flag bits are rebuilt and the rest kept: bits 0 and 1 take the mirror, bit 2
    // bumped, bit 3 is set and bit 4 cleared. Mirror 1 with bumped 1 gives 1 + 4 + 8 = 13.
    k->flags = uint16_t((k->flags & ~0x1Fu) | (mirror & 3u) | ((bumped & 1u) << 2) | (1u << 3));
    k->countSide = side;
    k->homePosition = home;
    k->screenInnerStart = 0;
    const int32_t n = k->pointCount;
    int32_t* screen = SvHeapAllocArray<int32_t>(size_t(n) * 2 + 2);
    // The three buffers stay local until the piece is complete. If one allocation fails, all are
    // given back here, and the unique_ptr deletes the copy of the piece.
    tagAPOINT* outline = SvHeapAllocArray<tagAPOINT>(size_t(n) + 1);
    ATR* atrs = SvHeapAllocArray<ATR>(size_t(std::max(0, n - k->outerCount)) + 2);
    if (!screen || !outline || !atrs) {
        SvHeapFree(screen);
        SvHeapFree(outline);
        SvHeapFree(atrs);
        return 0;
    }
    int32_t written = 0, inner = 0;
    for (int32_t j = 0; j < n; ++j) {
        // The source is the caller's piece, not the copy, and the whole point is taken so that its
        // pen attributes come along. Attributes of inner points are also gathered in their own
        // array, counted from the first inner point.
        tagAPOINT p = piece.points[j];
        p.x += ox;
        p.y += oy;
        outline[j] = p;
        if (j >= k->outerCount) {
            if (j == k->outerCount)
                k->screenInnerStart = written;
            atrs[inner++] = p.atr;
        }
        ScreenOf(*this, calib, p.x, p.y, screen + 2 * written);
        ++written;
    }
    // A null result leaves the pointer alone, and the code goes on with the block it already has.
    if (int32_t* shrunk = static_cast<int32_t*>(SvHeapRealloc(screen, (size_t(written) + 1) * 2 * sizeof(int32_t))))
        screen = shrunk;
    if (ATR* shrunk = static_cast<ATR*>(SvHeapRealloc(atrs, (size_t(inner) + 2) * sizeof(ATR))))
        atrs = shrunk;
    k->screenPointCount = written;
    // A piece whose points are all outer ones leaves the start at 0. It then becomes the point
    // count, which makes the inner range empty: 4 outer points and no inner ones give 4.
    if (k->screenInnerStart == 0)
        k->screenInnerStart = written;
    // The copy came with its own points; they are freed before the shifted outline takes their
    // place, and from then on the outline belongs to the piece.
    SvHeapFree(k->points);
    k->points = outline;
    k->box.Move(pos.x, pos.y);
    k->position.x += pos.x;
    k->position.y += pos.y;

    const int32_t index = count;
    // The nest takes over the piece and its two buffers at the same index. The index is fixed
    // before count rises, because the link loop and the selection test below need the place of the
    // new piece.
    HN_NestKus* placed = k.release();
    pieces[index] = placed;
    screenPoints[index] = screen;
    screenAtrs[index] = atrs;
    ++count;
    ScreenPointsChanged();
    // A link runs from the earlier piece to the later one. The new piece is the last, so it is
    // only ever the target here.
    if (link)
        for (int32_t i = 0; i < index; ++i)
            if (pieces[i] && pieces[i]->box.Overlaps(placed->box))
                pieces[i]->AddLink(placed);
    if (HN_SessionFrame(*s))
        HN_DrawPieceNow(*this, *s, *placed, screen, atrs, selectIndex == index, -1);
    log_debug("Nest->Putpiece, stop");
    return 1;
}

static int MovePiece(HN_NestView& v, const char* name, tagAPOINT delta, int32_t index, float angle, bool check,
                     const MirrCalib* calib, bool link)
{
    log_debug("Nest->%s, start", name);
    HN_NestSession* s = FindNestSession(v.sessionKey);
    if (!s || index < 0 || index >= v.count || !v.pieces[index])
        return 0;
    HN_NestKus& k = *v.pieces[index];
    // The test comes before the first change, so a refused move needs nothing undone.
    if (check) {
        FRECT limit;
        if (!HN_PlacementLimit(*s, k, &limit) || !HN_BoxInLimit(k.box, delta.x, delta.y, limit))
            return 0;
    }
    if (angle != 0.0f) {
        k.Rotate(angle);
        k.angle += angle;
    }
    // The turn comes before the shift, so delta is applied along the axes of the nest and not
    // along those of the turned piece.
    if (k.points)
        for (int32_t j = 0; j < k.pointCount; ++j) {
            k.points[j].x += delta.x;
            k.points[j].y += delta.y;
        }
    // The window points are derived from the outline, so they are rewritten once it is in its
    // final place. Inner points are included when the piece has an attribute buffer, and the inner
    // start is recorded again.
    RewriteScreen(v, calib, k, v.screenPoints[index], v.screenAtrs[index] != nullptr, false);
    k.box.Move(delta.x, delta.y);
    k.position.x += delta.x;
    k.position.y += delta.y;
    if (link) {
        // The box has already moved, so overlaps are tested at the new place. Earlier pieces link
        // to this one and this one links to later ones, the same direction as in Putpiece.
        for (int32_t i = 0; i < index; ++i)
            if (v.pieces[i] && v.pieces[i]->box.Overlaps(k.box))
                v.pieces[i]->AddLink(&k);
        for (int32_t i = index + 1; i < v.count; ++i)
            if (v.pieces[i] && k.box.Overlaps(v.pieces[i]->box))
                k.AddLink(v.pieces[i]);
    }
    log_debug("Nest->%s, stop", name);
    return 1;
}

int HN_NestView::MoveRotatePiece(tagAPOINT delta, int32_t index, float angle, bool check, const MirrCalib* calib,
                                 bool link)
{
    return MovePiece(*this, "MoveRotatePiece", delta, index, angle, check, calib, link);
}

int HN_NestView::MoveLoadPiece(tagAPOINT delta, int32_t index, bool check, const MirrCalib* calib, bool link)
{
    return MovePiece(*this, "MoveLoadPiece", delta, index, 0.0f, check, calib, link);
}

namespace {

// What a turn of the whole nest changes, kept to turn back a nest that no longer fits.
struct SavedNest {
    struct Piece {
        std::vector<tagAPOINT> points;
        FRECT box;
        tagAPOINT position, anchor;
        float angle;
    };
    std::vector<Piece> pieces;
    tagAPOINT mark1, mark2;
    float angle1, angle2;

    // The marks and their angles are saved every time, the pieces only on request: without a check
    // the turn cannot be refused, and copying the outlines would serve nothing.
    SavedNest(const HN_NestView& v, bool withPieces)
        : mark1(v.cross1Pos), mark2(v.cross2Pos), angle1(v.cross1Angle), angle2(v.cross2Angle)
    {
        if (!withPieces)
            return;
        pieces.resize(size_t(v.count));
        for (int32_t i = 0; i < v.count; ++i) {
            const HN_NestKus& k = *v.pieces[i];
            Piece& p = pieces[size_t(i)];
            p.points.assign(k.points, k.points + k.pointCount);
            p.box = k.box;
            p.position = k.position;
            p.anchor = k.anchor;
            p.angle = k.angle;
        }
    }

    void Restore(HN_NestView& v) const
    {
        // Needs a copy taken with the pieces, and the same pieces in the same order with the same
        // number of points, because the outlines are written back into their existing buffers.
        // Window points are not part of the copy; the turn rewrites them only after the nest has
        // been found to fit.
        for (int32_t i = 0; i < v.count; ++i) {
            HN_NestKus& k = *v.pieces[i];
            const Piece& o = pieces[size_t(i)];
            std::copy(o.points.begin(), o.points.end(), k.points);
            k.box = o.box;
            k.position = o.position;
            k.anchor = o.anchor;
            k.angle = o.angle;
        }
        v.cross1Pos = mark1;
        v.cross2Pos = mark2;
        v.cross1Angle = angle1;
        v.cross2Angle = angle2;
    }
};

// The rectangle that encloses every piece's box and the two marks.
FRECT EnclosingBox(const HN_NestView& v, const tagAPOINT& m1, const tagAPOINT& m2)
{
    // The marks come in as arguments because the turn measures once with the stored marks and once
    // with turned ones that are not stored yet. Two opposite corners of a box are enough to take
    // in all of it.
    FRECT e;
    e.SetMax();
    auto add = [&e](float x, float y) {
        e.left = std::min(e.left, x);
        e.right = std::max(e.right, x);
        e.bottom = std::min(e.bottom, y);
        e.top = std::max(e.top, y);
    };
    for (int32_t i = 0; i < v.count; ++i) {
        add(v.pieces[i]->box.left, v.pieces[i]->box.bottom);
        add(v.pieces[i]->box.right, v.pieces[i]->box.top);
    }
    add(m1.x, m1.y);
    add(m2.x, m2.y);
    return e;
}

// A turn by a fixed angle about a centre; the result (x, y only) is relative to the centre.
struct NestTurn {
    double cx, cy, S, K;

    tagAPOINT Of(float px, float py) const
    {
        // With S = 1 and K = 0 a point 10 to the right of the centre becomes (0, 10), a quarter
        // turn anticlockwise with y up. The centre is not added back, so the caller has to shift
        // the result.
        const double x = px - cx, y = py - cy;
        tagAPOINT r;
        r.x = float(x * K - y * S);
        r.y = float(y * K + x * S);
        return r;
    }
};

void AddAngle(float& a, float angle)
{
    // 350 plus 20 gives 10, while exactly 360 stays 360. One subtraction is made, so the sum must
    // stay within two full turns, and negative sums are left as they are.
    a += angle;
    if (a > 360)
        a -= 360;
}

// Turns every piece's outline about the centre; boxes and positions follow.
void TurnPieces(HN_NestView& v, const NestTurn& turn, float angle)
{
    for (int32_t i = 0; i < v.count; ++i) {
        HN_NestKus& k = *v.pieces[i];
        AddAngle(k.angle, angle);
        for (int32_t j = 0; j < k.pointCount; ++j) {
            // The turned points lie around the origin until MoveBackAndFit shifts them. Only x and
            // y are taken over, since the turned point carries no pen attributes of the original.
            const tagAPOINT t = turn.Of(k.points[j].x, k.points[j].y);
            k.points[j].x = t.x;
            k.points[j].y = t.y;
        }
        // Turning the old box would give too large a rectangle, so it is measured again from the
        // outer points, and the position becomes its centre.
        k.box = OuterBox(k);
        k.position = k.box.Center();
    }
}

// Moves every piece by back; with check, whether each still lies inside the limit and the material.
bool MoveBackAndFit(HN_NestView& v, HN_NestSession& s, tagAPOINT back, bool check, const FRECT& limit)
{
    bool fits = true;
    // The loop goes on moving pieces after one has failed; just the tests stop. The caller then
    // restores the whole nest from its copy.
    for (int32_t i = 0; i < v.count; ++i) {
        HN_NestKus& k = *v.pieces[i];
        k.anchor = tagAPOINT();
        k.Move(back);
        if (check && fits) {
            if (!HN_BoxInLimit(k.box, 0, 0, limit))
                fits = false;
            else {
                // The fit test takes the piece relative to its reference point.
                HN_NestKus rel(k);
                rel.MoveToOrigin();
                // A non-zero answer counts as not fitting. The test gets a copy moved to the
                // origin together with the position, so the placed piece itself stays where it is.
                if (IsKusInMaterial(s, k.position, rel))
                    fits = false;
            }
        }
    }
    return fits;
}

}  // namespace

int HN_NestView::RotateLoadPiece(float angle, bool check, const MirrCalib* calib, int32_t)
{
    log_debug("Nest->RotateLoadPiece, start");
    HN_NestSession* s = FindNestSession(sessionKey);
    if (!s || count <= 0 || angle == 0.0f || !pieces[0])
        return 0;
    FRECT limit;
    // The limit comes from the first piece, so its allowance applies to the whole nest. Without a
    // check it stays unset and is not read.
    if (check && !HN_PlacementLimit(*s, *pieces[0], &limit))
        return 0;

    const SavedNest saved(*this, check);
    const FRECT before = EnclosingBox(*this, cross1Pos, cross2Pos);
    NestTurn turn;
    turn.cx = (double(before.left) + before.right) / 2;
    turn.cy = (double(before.top) + before.bottom) / 2;
    HN_TurnSinCos(angle, &turn.S, &turn.K);
    // The turned marks stay in locals, relative to the centre, until the fit is decided. Their
    // angles change at once, which is why the saved copy holds them too.
    const tagAPOINT m1 = turn.Of(cross1Pos.x, cross1Pos.y);
    const tagAPOINT m2 = turn.Of(cross2Pos.x, cross2Pos.y);
    AddAngle(cross1Angle, angle);
    AddAngle(cross2Angle, angle);
    TurnPieces(*this, turn, angle);

    // Back to the old centre of the whole, marks included.
    const FRECT after = EnclosingBox(*this, m1, m2);
    // An uneven nest has its enclosing rectangle off centre after the turn. With the old centre at
    // (100, 50) and the new one at (2, -1) relative to it, back is (98, 51), which both undoes the
    // relative coordinates and recentres the nest.
    const double c2x = (double(after.left) + after.right) / 2, c2y = (double(after.top) + after.bottom) / 2;
    tagAPOINT back;
    back.x = float(turn.cx - c2x);
    back.y = float(turn.cy - c2y);
    if (!MoveBackAndFit(*this, *s, back, check, limit)) {
        saved.Restore(*this);
        return 0;
    }
    for (int32_t i = 0; i < count; ++i)
        RewriteScreen(*this, calib, *pieces[i], screenPoints[i], screenAtrs[i] != nullptr, true);
    cross1Pos.x = m1.x + back.x;
    cross1Pos.y = m1.y + back.y;
    cross2Pos.x = m2.x + back.x;
    cross2Pos.y = m2.y + back.y;
    log_debug("Nest->RotateLoadPiece, stop");
    return 1;
}

float HN_NestView::BumpAngle() const
{
    const double degreesPerRadian = 57.29577951308;
    double r;
    // The result is the drag direction in whole degrees: straight right gives 270, straight left
    // 90. Angles below 0 are lifted by 360 before the final subtraction.
    if (dragStartX != dragEndX) {
        // Window y grows downwards: up on the window is +y in the nest.
        r = std::atan2(double(dragStartY) - dragEndY, double(dragEndX) - dragStartX) * degreesPerRadian + 90.0;
        if (r < 0)
            r += 360.0;
    } else {
        // A drag straight up gives 180; straight down, or no movement at all, ends as 360.
        r = dragStartY > dragEndY ? 180.0 : 0.0;
    }
    return float(360.0 - std::round(r));
}

float HN_BumpSplit(const HN_NestSession& s, bool single, int32_t mode)
{
    // The split needs a projector and applies to a single piece in mode 0 and to a group in any
    // other mode; other combinations get 0.
    if (!s.projector || !(single ? mode == 0 : mode != 0))
        return 0.0f;
    // Two sessions that are each other's partners get opposite signs: for keys 1 and 2 and a width
    // of 1000, session 2 gets +500 and session 1 gets -500. A session without a partner gets the
    // negative half.
    const float sign = (s.partnerKey != 0 && int32_t(s.partnerKey) <= int32_t(s.key)) ? 1.0f : -1.0f;
    return float(s.matWidth) / 2.0f * sign;
}

namespace {

int RunBump(HN_NestView& v, tagAPOINT* position, HN_NestKus* const* movers, int32_t mode, int32_t moverCount,
            FRECT groupBox, int32_t sideSteps, int32_t distance, const FRECT* area)
{
    HN_NestSession* s = FindNestSession(v.sessionKey);
    int r = 0;
    // A moverCount of -1 marks a single piece. The start position is handed to Bump by value and
    // the pointer to BodyToBody for the result; any result of 0 or less is reported as 0.
    if (s && s->options && position && movers) {
        const HCURSOR previous = HN_BeginWait();
        const float split = HN_BumpSplit(*s, moverCount == -1, mode);
        // Running out of memory is caught inside the wait, so the previous cursor is still put
        // back and the bump counts as failed.
        try {
            Bump bump(v.material, *s->options, v.sessionKey, v.pieces, v.count, *position, v.BumpAngle(), movers,
                      mode, moverCount, groupBox, sideSteps, distance, split, area);
            r = bump.BodyToBody(position, moverCount);
        } catch (const std::bad_alloc&) {
            r = 0;
        }
        HN_EndWait(previous);
    }
    log_debug("Nest->Bump, stop");
    return r > 0 ? 1 : 0;
}

}  // namespace

int HN_NestView::BumpSingle(tagAPOINT* position, HN_NestKus* const* movers, int32_t mode, int32_t sideSteps,
                            int32_t distance, const FRECT* area)
{
    log_debug("Nest->Bump Single, start");
    return RunBump(*this, position, movers, mode, -1, FRECT(), sideSteps, distance, area);
}

int HN_NestView::BumpGroup(tagAPOINT* position, HN_NestKus* const* movers, int32_t mode, int32_t moverCount,
                           FRECT groupBox, int32_t sideSteps, int32_t distance, const FRECT* area)
{
    log_debug("Nest->Bump Group, start");
    // Refused here because RunBump would take a count of -1 for a single piece.
    if (moverCount <= 0) {
        log_debug("Nest->Bump, stop");
        return 0;
    }
    return RunBump(*this, position, movers, mode, moverCount, groupBox, sideSteps, distance, area);
}

int HN_NestView::ChangeSequencePieces(const int32_t* order, int32_t n, bool relink)
{
    log_debug("Nest->ChangeSequencePieces, start");
    if (!order || n != count)
        return 0;
    std::vector<char> seen(size_t(count), 0);
    for (int32_t i = 0; i < n; ++i) {
        // With n equal to count, no index out of range and none repeated, the order names every
        // piece once. A repeated index would put one piece in two places and lose another, and
        // HN_RemoveNested would later delete a piece still listed elsewhere.
        if (order[i] < 0 || order[i] >= count || seen[size_t(order[i])])
            return 0;
        seen[size_t(order[i])] = 1;
    }
    // The arrays are rewritten through copies; a copy that cannot be had changes nothing.
    std::vector<HN_NestKus*> p;
    std::vector<int32_t*> sp;
    std::vector<ATR*> a;
    try {
        p.assign(pieces, pieces + n);
        sp.assign(screenPoints, screenPoints + n);
        a.assign(screenAtrs, screenAtrs + n);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // The order names the old index for each new place: pieces A, B, C with order 2, 0, 1 become
    // C, A, B. Reading from the copies keeps an entry from being overwritten before it is used.
    for (int32_t i = 0; i < n; ++i) {
        pieces[i] = p[size_t(order[i])];
        screenPoints[i] = sp[size_t(order[i])];
        screenAtrs[i] = a[size_t(order[i])];
    }
    if (relink) {
        for (int32_t i = 0; i < count; ++i)
            pieces[i]->RemoveLink(nullptr);
        // Links run from the lower index to the higher, so a new order can change which piece of
        // an overlapping pair holds the link.
        for (int32_t i = 0; i < count; ++i)
            for (int32_t j = 0; j < i; ++j)
                if (pieces[j]->box.Overlaps(pieces[i]->box))
                    pieces[j]->AddLink(pieces[i]);
    }
    log_debug("Nest->ChangeSequencePieces, stop");
    return 1;
}

void HN_RemoveNested(HN_NestView& v, int32_t index)
{
    if (index < 0 || index >= v.count)
        return;
    HN_NestKus* k = v.pieces[index];
    // No piece keeps a link to one that is gone.
    for (int32_t i = 0; i < v.count; ++i)
        if (i != index && v.pieces[i])
            v.pieces[i]->RemoveLink(k);
    // Links to the piece must be gone by now, as the others would keep a pointer to deleted
    // memory. The nest owns the two window buffers, so they are freed along with it.
    delete k;
    SvHeapFree(v.screenPoints[index]);
    SvHeapFree(v.screenAtrs[index]);
    // Closing the gap keeps the order of the rest, but pieces after the removed one now have an
    // index one lower, which invalidates indexes a caller has kept. The slot left over at the end
    // is cleared in all three arrays.
    for (int32_t i = index; i + 1 < v.count; ++i) {
        v.pieces[i] = v.pieces[i + 1];
        v.screenPoints[i] = v.screenPoints[i + 1];
        v.screenAtrs[i] = v.screenAtrs[i + 1];
    }
    --v.count;
    v.pieces[v.count] = nullptr;
    v.screenPoints[v.count] = nullptr;
    v.screenAtrs[v.count] = nullptr;
}

void NewRepeatCursorKus(HN_NestSession& s, HWND window, int32_t x, int32_t y, float angle, bool show)
{
    log_debug("Nest->NewRepeatCursorKus, start");
    HN_HandState* h = s.pieceMenu;
    if (!h || !h->repeatKus)
        return;
    const int check = s.options ? s.options->system.CheckPlanNest : 0;
    // If the quantity check refuses the current side, the other side is tried, and only a second
    // refusal ends the call. The cursor is still untouched then, so the old one stays.
    if (!CheckKusQuantity(s, 1, 1, check)) {
        h->side = h->side ? 0 : 1;
        if (!CheckKusQuantity(s, 1, 1, check)) {
            RefuseQuantity(s);
            return;
        }
    }
    // The pointer is cleared before the new cursor is built, so a failed construction leaves no
    // cursor instead of a pointer to the deleted one.
    delete h->cursor;
    h->cursor = nullptr;
    try {
        h->cursor = new DSP_CursorKus(&s, h->repeatKus);
    } catch (const TEState::TEMemory&) {
        HN_Beep();
        return;
    } catch (const std::bad_alloc&) {
        HN_Beep();
        return;
    }
    h->cursorParked = 0;
    // The side may have been switched by the quantity check above, so the mirror is decided here
    // and not taken from the previous cursor.
    if (h->side)
        h->cursor->MirrorX();
    h->cursor->SetPosition(x, y);
    if (angle != 0.0f)
        h->cursor->Rotate(angle, window);
    if (show)
        h->cursor->Draw(0, window);
    log_debug("Nest->NewRepeatCursorKus, stop");
}
