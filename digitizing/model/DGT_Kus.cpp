/*
 * Copies, shifts, turns and mirrors a digitized outline while keeping its box and centre in step
 * with the points. Each change of place goes through Move, which takes box and position afresh
 * from the outer boundary. Turning and mirroring bring the centre to 0, 0 first and move the
 * outline back afterwards. Without a point array these operations change nothing.
 */
#include "digitizing/model/DGT_Kus.h"
#include "common/SvHeap.h"
#include "common/geom/TEState.h"
#include "nesting/station/model/HN_Outline.h"
#include "nesting/station/model/HN_Turn.h"
#include <cstring>

DGT_Kus::DGT_Kus()
{
    Init();
}

DGT_Kus::DGT_Kus(const DGT_Kus& src)
{
    Init();
    tagAPOINT* copy = nullptr;
    if (src.points) {
        const size_t n = src.pointCount > 0 ? size_t(src.pointCount) : 0;
        // The array is copied before any field, so a failed allocation throws with nothing held.
        // The extra slot keeps the request above zero for a source whose array holds no points.
        copy = SvHeapAllocArray<tagAPOINT>(n + 1);
        if (!copy)
            throw TEState::TEMemory();
        if (n)
            memcpy(static_cast<void*>(copy), src.points, n * sizeof(tagAPOINT));
    }
    box = src.box;
    position.x = src.position.x;
    position.y = src.position.y;
    nameIndex = src.nameIndex;
    sizeIndex = src.sizeIndex;
    widthIndex = src.widthIndex;
    styleIndex = src.styleIndex;
    sourceIndex = src.sourceIndex;
    materialIndex = src.materialIndex;
    cutLineType = src.cutLineType;
    cutSpare = src.cutSpare;
    pointCount = src.pointCount;
    outerCount = src.outerCount;
    spare1 = src.spare1;
    spare2 = src.spare2;
    points = copy;
    angle = src.angle;
    anchor.x = src.anchor.x;
    anchor.y = src.anchor.y;
    nestFlags = src.nestFlags;
    area = src.area;
    recordValue = src.recordValue;
    screenPointCount = src.screenPointCount;
    firstInnerScreenPoint = src.firstInnerScreenPoint;
    flags = src.flags;
    secondAnchor.x = src.secondAnchor.x;
    secondAnchor.y = src.secondAnchor.y;
    count = src.count;
    placements[0] = src.placements[0];
    placements[1] = src.placements[1];
}

DGT_Kus::~DGT_Kus()
{
    SvHeapFree(points);
}

void DGT_Kus::Init()
{
    box = FRECT();
    position = tagAPOINT();
    anchor = tagAPOINT();
    secondAnchor = tagAPOINT();
    nameIndex = sizeIndex = widthIndex = styleIndex = 0;
    sourceIndex = -1;
    materialIndex = 0;
    cutLineType = cutSpare = 0;
    pointCount = outerCount = 0;
    spare1 = spare2 = 0;
    points = nullptr;
    angle = 0.0f;
    nestFlags = 0;
    area = 0.0f;
    recordValue = 0;
    screenPointCount = firstInnerScreenPoint = 0;
    flags = 0;
    count = 1;
    placements[0] = placements[1] = 0;
}

void DGT_Kus::Move(tagAPOINT d)
{
    if (!points)
        return;
    const HN_OutlineExtremes e = HN_MoveOutline(points, pointCount, outerCount, d.x, d.y);
    // Without outer points there is no centre to take, so position becomes 0, 0.
    if (outerCount > 0) {
        position.x = e.CentreX();
        position.y = e.CentreY();
    } else {
        position.x = position.y = 0.0f;
    }
    box = e.Box();
}

void DGT_Kus::MoveToOrigin()
{
    tagAPOINT back;
    back.x = -position.x;
    back.y = -position.y;
    Move(back);
}

void DGT_Kus::Rotate(float angleDegrees)
{
    if (!points)
        return;
    const float backX = position.x, backY = position.y;
    MoveToOrigin();
    double S, C;
    HN_TurnSinCos(angleDegrees, &S, &C);
    const HN_OutlineExtremes e = HN_TurnOutline(points, pointCount, outerCount, S, C);
    // The turned outline's box may have another centre. A triangle (0, 0), (4, 0), (0, 4) turned
    // by 45 degrees spans y from -2.83 to 0 about the old centre, so it goes up by 1.41 before the
    // move back.
    tagAPOINT centre;
    centre.x = outerCount > 0 ? -e.CentreX() : 0.0f;
    centre.y = outerCount > 0 ? -e.CentreY() : 0.0f;
    Move(centre);
    tagAPOINT to;
    to.x = backX;
    to.y = backY;
    Move(to);
}

void DGT_Kus::Rotate(int angleDegrees)
{
    // Whole degrees: the sign split off, the rest modulo 360.
    const int sign = angleDegrees < 0 ? -1 : 1;
    // Widened before the negation, because the lowest int has no positive counterpart. -450 gives
    // sign -1 and magnitude 450, so the turn is by -90.
    const long long magnitude = angleDegrees < 0 ? -static_cast<long long>(angleDegrees) : angleDegrees;
    Rotate(float(sign * int(magnitude % 360)));
}

namespace {

void MirrorKus(DGT_Kus& k, bool inX)
{
    if (!k.points)
        return;
    // An outline centred on 0, 0 needs no moves, as mirroring about its own centre leaves the box
    // as it was. Otherwise the centre is saved first, since MoveToOrigin overwrites position.
    const bool moved = k.position.x != 0.0f || k.position.y != 0.0f;
    const float backX = k.position.x, backY = k.position.y;
    if (moved)
        k.MoveToOrigin();
    HN_MirrorOutline(k.points, k.pointCount, k.outerCount, inX, true);
    if (moved) {
        tagAPOINT to;
        to.x = backX;
        to.y = backY;
        k.Move(to);
    }
}

}  // namespace

void DGT_Kus::MirrorX()
{
    MirrorKus(*this, true);
}

void DGT_Kus::MirrorY()
{
    MirrorKus(*this, false);
}
