/*
 * Collects the shapes for a push of one piece or a group across the nest, and applies the move
 * that the search finds. The constructor sets the travel ranges and gaps, then builds the moving
 * bodies and a search box around their travel, then the nested pieces that meet this box, and last
 * the frame: a given rectangle, the table or the hide boundary. All of these are turned by angle_,
 * so the travel runs along the axes of one common frame. BodyToBody runs the search on that
 * geometry and turns the result back into nest coordinates; it needs a build that got to its end.
 */
#include "nesting/station/model/HN_Bump.h"
#include "nesting/station/model/HN_SessionEvents.h"
#include "common/geom/TEState.h"
#include "drivers/material/DRV_Material.h"
#include "runtime/Log.h"
#include "nesting/station/model/HN_HandState.h"
#include "nesting/station/model/HN_NestKus.h"
#include "nesting/station/model/HN_NestMaterial.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/model/HN_Options.h"
#include "nesting/station/model/HN_OutlineOffset.h"
#include "nesting/station/model/HN_Turn.h"

#include <algorithm>
#include <cmath>
#include <new>

using hn_bump::BumpBody;
using hn_bump::Pt;

namespace {

// Null points or a count of zero or less give an empty vector, so callers test the size. The shift
// is added in double and narrowed to float once.
std::vector<Pt> ToPts(const tagAPOINT* p, int32_t n, double dx = 0, double dy = 0)
{
    std::vector<Pt> out;
    if (!p || n <= 0)
        return out;
    out.reserve(size_t(n) + 1);
    for (int32_t i = 0; i < n; ++i)
        out.push_back(Pt{float(p[i].x + dx), float(p[i].y + dy)});
    return out;
}

// A material line's points, given back to the material (which throws on failure).
std::vector<Pt> LinePoints(DRV_Material& material, int i)
{
    const int n = material.GetNumPoint(i);
    tagAPOINT* pts = material.GetAPoints(i);
    std::vector<Pt> p;
    try {
        p = ToPts(pts, n);
    } catch (...) {
        // Building the vector can throw while the material's array is still held, so the array is
        // given back here before the exception goes on.
        material.FreePoints(pts);
        throw;
    }
    material.FreePoints(pts);
    return p;
}

// The constructor ends at a material failure: the offset back at 0, the log line, the beep.
bool MaterialFailed(DRV_Material& material, const char* line)
{
    // A failure can strike while the accepted gap is still set on the material, and later users of
    // its lines would then get the shifted outline. The result is false in every case, so a caller
    // can return it directly.
    HN_ResetMaterialOffset(material);
    log_debug("%s", line);
    HN_SoundBeep(0xFFFFFFFF);
    return false;
}

// The box is ordered left, top, right, bottom with y pointing up, which is why the top grows by
// adding and the bottom by subtracting.
void Grow(double* box, double left, double top, double right, double bottom)
{
    box[0] -= left;
    box[1] += top;
    box[2] += right;
    box[3] -= bottom;
}

}  // namespace

namespace {

// How far the bump travels back, forward and sideways, and in which steps.
void SetTravelRanges(hn_bump::BumpRanges& r, const Bump_opt& bo, int32_t mode, int32_t sideSteps, int32_t distance)
{
    if (sideSteps == 0) {
        r.sideRepeats = 1;
        r.sideStep = 0;
    } else {
        r.sideRepeats = std::max<int32_t>(1, bo.opakovani_uskok);
        r.sideStep = int32_t(bo.uskok);
    }
    // Mode 1 overrides both the side steps set above and the distance: one pass, one unit back and
    // one forward.
    if (mode == 1) {
        r.sideRepeats = 1;
        r.sideStep = 0;
        r.backLimit = -1.0f;
        r.forwardLimit = 1.0f;
        r.backStep = 1;
        r.forwardStop = 1;
    } else if (distance == -1) {
        r.backLimit = -bo.odskok;
        r.forwardLimit = bo.doraz;
        r.backStep = int32_t(bo.odskok);
        r.forwardStop = int32_t(bo.doraz);
    } else {
        // A given distance sets the other ranges to a fifth of it in whole numbers. Distance 100
        // gives 20 back, 100 forward and a side step of 20; a distance below 5 gives steps of 0.
        // The number of side repeats still comes from the options.
        if (sideSteps != 0)
            r.sideStep = distance / 5;
        r.backLimit = -float(distance / 5);
        r.forwardLimit = float(distance);
        r.backStep = distance / 5;
        r.forwardStop = distance;
    }
}

}  // namespace

Bump::Bump(DRV_Material* material, const Options& options, uint32_t sessionKey, HN_NestKus* const* pieces,
           int32_t pieceCount, tagAPOINT position, float angle, HN_NestKus* const* movers, int32_t mode,
           int32_t moverCount, FRECT groupBox, int32_t sideSteps, int32_t distance, float split, const FRECT* area)
    : options_(options), angle_(angle), split_(split)
{
    log_debug("Bump->Bump constructor, start");
    const Bump_opt& bo = options.bump;
    const HN_NestSession* session = FindNestSession(sessionKey);
    const bool hasMaterial = session && session->hasMaterial && material;
    try {
        int32_t lines = 0;
        if (hasMaterial) {
            try {
                lines = material->GetNumLine();
            } catch (...) {
                HN_SoundBeep(0xFFFFFFFF);
                lines = 0;
            }
        }
        (void)lines;

        // The ranges and both gaps must be set before BuildMovers, which grows the search box by
        // the ranges and takes the session gap for the pieces. BuildObstacles in turn needs the
        // finished search box.
        SetTravelRanges(geometry_.ranges, bo, mode, sideSteps, distance);
        sessionGap_ = session && session->pieceMenu ? int32_t(session->pieceMenu->gap) : 0;
        acceptedGap_ = GetAcceptedOffset(bo, float(sessionGap_));

        double searchBox[4] = {0, 0, 0, 0};
        if (!BuildMovers(movers, moverCount, mode, position, groupBox, searchBox))
            return;
        BuildObstacles(pieces, pieceCount, searchBox);

        // The frame.
        if (area)
            BuildRectFrame(area->left, area->top, area->right, area->bottom);
        else if (!hasMaterial)
            BuildTableFrame(session ? session->matWidth : 0, session ? session->matLength : 0);
        else if (!BuildMaterialFrame(*material, searchBox))
            return;
        // Set last, so that a return or a caught allocation failure above skips it and BodyToBody
        // does no search on half-built geometry.
        usable_ = true;
        log_debug("Bump->Bump Constructor, stop");
    } catch (const std::bad_alloc&) {
        log_debug("Bump->Bump Memory Alloc error, stop");
        HN_SoundBeep(0xFFFFFFFF);
    } catch (const TEState::TEMemory&) {
        log_debug("Bump->Bump Memory Alloc error, stop");
        HN_SoundBeep(0xFFFFFFFF);
    }
}

bool Bump::BuildMovers(HN_NestKus* const* movers, int32_t moverCount, int32_t mode, const tagAPOINT& position,
                       const FRECT& groupBox, double* searchBox)
{
    const hn_bump::BumpRanges& r = geometry_.ranges;
    if (!movers || !movers[0]) {
        log_debug("Bump->Bump Constructor, no piece, stop");
        return false;
    }
    if (moverCount == -1) {
        // Slot 0 of bodies belongs to the single mover. A group keeps its members in
        // geometry_.group and leaves this slot as an empty body, so the obstacles start at index 1
        // in both cases.
        geometry_.bodies.resize(1);
        if (!BuildMoving(*movers[0], position, false, geometry_.bodies[0], searchBox))
            return false;
        // In mode 1 the box grows by its own width and height on each side, to three times its
        // size: 100 by 40 becomes 300 by 120.
        if (mode == 1)
            Grow(searchBox, searchBox[2] - searchBox[0], searchBox[1] - searchBox[3], searchBox[2] - searchBox[0],
                 searchBox[1] - searchBox[3]);
        else
            Grow(searchBox, r.sideStep, r.backStep, r.sideStep, r.forwardStop);
        return true;
    }
    if (moverCount <= 0)
        return false;
    geometry_.bodies.resize(1);
    geometry_.group.resize(size_t(moverCount));
    for (int32_t i = 0; i < moverCount; ++i) {
        double unused[4];
        if (!movers[i] || !BuildMoving(*movers[i], position, true, geometry_.group[size_t(i)], unused))
            return false;
    }
    // Only the size of groupBox counts, since the box is centred on the position: 200 by 100 at
    // (500, 300) spans x 400 to 600 and y 250 to 350. It is turned first and grown afterwards,
    // because the travel ranges are measured in the turned frame.
    const double w = double(groupBox.right) - groupBox.left, h = double(groupBox.top) - groupBox.bottom;
    searchBox[0] = position.x - w / 2;
    searchBox[2] = position.x + w / 2;
    searchBox[3] = position.y - h / 2;
    searchBox[1] = position.y + h / 2;
    hn_bump::TurnRect(&searchBox[0], &searchBox[1], &searchBox[2], &searchBox[3], angle_);
    Grow(searchBox, r.sideStep, r.backStep, r.sideStep, r.forwardStop);
    return true;
}

// Half the accepted gap is added to each margin. A positive split moves the left edge to the
// right; a negative one puts the right edge at its absolute value less margin and half gap. With
// margins of 5 and a gap of 10, split 300 gives left 310 and split -300 gives right 290.
void Bump::BuildTableFrame(double W, double L)
{
    const LRECT& m = options_.area;
    const double g = acceptedGap_;
    double left = m.left + g / 2, top = L - m.top - g / 2, right = W - m.right - g / 2, bottom = m.bottom + g / 2;
    if (split_ > 0)
        left = m.left + double(split_) + g / 2;
    else if (split_ < 0)
        right = std::fabs(double(split_)) - m.right - g / 2;
    BuildRectFrame(left, top, right, bottom);
}

bool Bump::BuildMoving(const HN_NestKus& k, const tagAPOINT& at, bool group, BumpBody& body, double* box)
{
    const Bump_opt& bo = options_.bump;
    if (!k.points || k.outerCount < 3)
        return false;
    // The piece's own gap holds unless offset_acept is on or the gap is negative; then the session
    // gap is used, at least 0. A single piece with all_offset_ignore on and offset_acept off keeps
    // its negative gap, a group member does not.
    float gap = k.gap;
    if (group) {
        if (bo.offset_acept || gap < 0)
            gap = sessionGap_ < 0 ? 0.0f : float(sessionGap_);
    } else if (bo.offset_acept || (gap < 0 && !bo.all_offset_ignore)) {
        gap = sessionGap_ < 0 ? 0.0f : float(sessionGap_);
    }
    double dx = at.x, dy = at.y;
    // A group member lies at its anchor, measured from the group point; a single piece is placed
    // at the position itself.
    if (group) {
        dx += k.anchor.x;
        dy += k.anchor.y;
    }
    return hn_bump::BuildMovingBody(ToPts(k.points, k.outerCount), gap, dx, dy, angle_, body, box);
}

void Bump::BuildObstacles(HN_NestKus* const* pieces, int32_t pieceCount, const double* searchBox)
{
    if (!pieces)
        return;
    for (int32_t i = 0; i < pieceCount; ++i) {
        const HN_NestKus* k = pieces[i];
        if (!k || !k->points || k->outerCount < 2)
            continue;
        // The turned box is compared first, so the outlines of pieces out of reach are never
        // copied. Obstacles go in without a gap, as the mover's body is the one that is given it.
        double b[4] = {k->box.left, k->box.top, k->box.right, k->box.bottom};
        hn_bump::TurnRect(&b[0], &b[1], &b[2], &b[3], angle_);
        if (!hn_bump::BoxesMeet(b, searchBox))
            continue;
        std::vector<Pt> p = ToPts(k->points, k->outerCount);
        hn_bump::TurnPoints(p.data(), p.size(), angle_);
        geometry_.bodies.emplace_back();
        hn_bump::BuildBody(std::move(p), geometry_.bodies.back());
    }
}

// The constructor comes here only when it was given no area and the session has a material, so bad
// areas become obstacles on this path alone. The offset is 0 for them, the accepted gap for the
// boundary, and 0 again afterwards.
bool Bump::BuildMaterialFrame(DRV_Material& material, const double* searchBox)
{
    // Bad areas at the material's own lines.
    try {
        material.SetOffset(0.0f);
        const int lines = material.GetNumLine();
        for (int i = 0; i < lines; ++i) {
            if (!material.IsBad(i))
                continue;
            const int n = material.GetNumPoint(i);
            const LRECT r = *material.GetLRectLine(i);
            double b[4] = {double(r.left), double(r.top), double(r.right), double(r.bottom)};
            hn_bump::TurnRect(&b[0], &b[1], &b[2], &b[3], angle_);
            if (n < 3 || !hn_bump::BoxesMeet(b, searchBox))
                continue;
            std::vector<Pt> p = LinePoints(material, i);
            hn_bump::TurnPoints(p.data(), p.size(), angle_);
            geometry_.bodies.emplace_back();
            hn_bump::BuildBody(std::move(p), geometry_.bodies.back());
        }
    } catch (...) {
        return MaterialFailed(material, "Bump->Bump Constructor Material Bad areas error, stop");
    }
    // The boundary at the accepted gap.
    std::vector<Pt> boundary;
    try {
        material.SetOffset(acceptedGap_);
        boundary = LinePoints(material, material.GetBoundaryIdx());
        material.SetOffset(0.0f);
    } catch (...) {
        return MaterialFailed(material, "Bump->Bump Constructor Material Boundary error, stop");
    }
    // Fewer than three points enclose no surface, so this counts as a material failure.
    if (boundary.size() < 3)
        return MaterialFailed(material, "Bump->Bump Constructor Material Boundary error, stop");
    if (split_ != 0) {
        try {
            boundary = hn_bump::ClipAtSplit(boundary, split_, material.GetLenght());
        } catch (...) {
            log_debug("Bump->Bump Memory Alloc Material Boundary error, stop");
            HN_SoundBeep(0xFFFFFFFF);
            return false;
        }
    }
    MakeFrameBody(std::move(boundary));
    // The clip at the split can leave nothing of the boundary; the frame is then empty and the
    // constructor stops without a usable object.
    geometry_.hasFrame = !geometry_.frame.empty();
    return geometry_.hasFrame;
}

void Bump::BuildRectFrame(double left, double top, double right, double bottom)
{
    // The corners run clockwise from the lower left, and the first is repeated at the end to close
    // the outline.
    std::vector<Pt> p = {{float(left), float(bottom)},
                         {float(left), float(top)},
                         {float(right), float(top)},
                         {float(right), float(bottom)},
                         {float(left), float(bottom)}};
    MakeFrameBody(std::move(p));
    geometry_.hasFrame = true;
}

void Bump::MakeFrameBody(std::vector<Pt> points)
{
    hn_bump::TurnPoints(points.data(), points.size(), angle_);
    hn_bump::BuildBody(std::move(points), geometry_.frame);
}

// Moves the position in place and returns 1, or returns 0 and leaves it as it was. moverCount must
// be the value given to the constructor, since -1 searches with the body in slot 0 and any other
// value with the group.
int Bump::BodyToBody(tagAPOINT* position, int32_t moverCount)
{
    log_debug("Bump->BodyToBody, start");
    if (!usable_ || !position) {
        log_debug("Bump->BodyToBody, stop");
        return 0;
    }
    hn_bump::BumpGeometry::Result r;
    try {
        r = moverCount == -1 ? geometry_.SearchSingle() : geometry_.SearchGroup();
    } catch (const std::bad_alloc&) {
        log_debug("Bump->BodyToBody Memory Alloc error, stop");
        return 0;
    } catch (const TEState::TEMemory&) {
        log_debug("Bump->BodyToBody Memory Alloc error, stop");
        return 0;
    }
    if (r.found) {
        // The move found in the turned frame, turned back onto the nest.
        double s, c;
        HN_TurnSinCos(-double(angle_), &s, &c);
        // Distance counts downwards, hence the minus sign. For shift 3 and distance 10 an angle of
        // 0 moves the position by (3, -10); where the sine is 1 and the cosine 0 the move is (10,
        // 3).
        const double dx = r.shift, dy = -r.distance;
        position->x = float(position->x + (dx * c - dy * s));
        position->y = float(position->y + (dy * c + dx * s));
    }
    log_debug("Bump->BodyToBody, stop");
    return r.found ? 1 : 0;
}
