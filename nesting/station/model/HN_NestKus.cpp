/*
 * Moves, turns and mirrors a piece's outline, keeps its list of links and copies its data into new
 * records. Rotate and Mirror work about the piece's own centre: they bring it to the origin,
 * change the points there and carry it back with Move. Move sets box and position from the
 * extremes of the shifted outline, so position has to match the outline before either of them is
 * called.
 */
#include "nesting/station/model/HN_NestKus.h"
#include "nesting/station/model/HN_Outline.h"
#include "nesting/station/model/HN_Turn.h"
#include <cstring>
#include "nesting/station/model/HN_PieceNames.h"

#include <cfloat>
#include <cmath>

using Extremes = HN_OutlineExtremes;

void HN_NestKus::Move(const tagAPOINT& offset)
{
    if (!points)
        return;
    const float dx = offset.x, dy = offset.y;
    // Box and position come from the extremes of the moved points, not from adding the offset:
    // extremes of 10 and 30 in x give position.x = 20. The label box has no points behind it and
    // is shifted by hand.
    const Extremes e = HN_MoveOutline(points, pointCount, outerCount, dx, dy);
    position.x = (e.minX + e.maxX) / 2;
    position.y = (e.minY + e.maxY) / 2;
    box.SetF(e.minX, e.maxY, e.maxX, e.minY);
    labelBox.left += dx;
    labelBox.right += dx;
    labelBox.top += dy;
    labelBox.bottom += dy;
}

void HN_NestKus::MoveToOrigin()
{
    tagAPOINT back;
    back.x = -position.x;
    back.y = -position.y;
    Move(back);
}

void HN_QuadrantSinCos(float angleDegrees, double* outS, double* outC)
{
    HN_TurnSinCos(angleDegrees, outS, outC);
}

void HN_NestKus::Rotate(float angleDegrees)
{
    // Move rewrites position, so the old centre is kept here to bring the piece back to it.
    const tagAPOINT remembered = position;
    MoveToOrigin();
    double S, C;
    HN_QuadrantSinCos(angleDegrees, &S, &C);
    if (!points)
        return;
    const Extremes e = HN_TurnOutline(points, pointCount, outerCount, S, C);
    const double lx = labelBox.left, ty = labelBox.top, rx = labelBox.right, by = labelBox.bottom;
    // Both corners turn like points, from copies taken first because each result needs the old x
    // and y. With S = 1 and C = 0, left 2 and top 5 become left -5 and top 2.
    labelBox.left = float(lx * C - ty * S);
    labelBox.top = float(ty * C + lx * S);
    labelBox.right = float(rx * C - by * S);
    labelBox.bottom = float(by * C + rx * S);
    tagAPOINT centre;
    // A turned outline need not have its box centred on the origin any more, so this move centres
    // it again before the piece goes back to its old place.
    centre.x = -(e.minX + e.maxX) / 2;
    centre.y = -(e.minY + e.maxY) / 2;
    Move(centre);
    tagAPOINT to;
    to.x = remembered.x;
    to.y = remembered.y;
    Move(to);
}

void HN_NestKus::Mirror(bool inX)
{
    if (!points)
        return;
    // A piece centred on the origin needs no moves: its box is symmetric there and mirrors onto
    // itself, so box and position still hold.
    const bool moved = position.x != 0.0f || position.y != 0.0f;
    const tagAPOINT remembered = position;
    if (moved)
        MoveToOrigin();
    HN_MirrorOutline(points, pointCount, outerCount, inX, false);
    if (inX) {
        labelBox.left = -labelBox.left;
        labelBox.right = -labelBox.right;
    } else {
        labelBox.top = -labelBox.top;
        labelBox.bottom = -labelBox.bottom;
    }
    if (moved) {
        tagAPOINT to;
        to.x = remembered.x;
        to.y = remembered.y;
        Move(to);
    }
}

void HN_NestKus::MirrorX()
{
    Mirror(true);
}

void HN_NestKus::MirrorY()
{
    Mirror(false);
}

void HN_NestKus::ComputeArea()
{
    area = float(HN_OutlineArea(points, outerCount));
}

void HN_NestKus::AddLink(HN_NestKus* p)
{
    if (!p)
        return;
    for (int32_t i = 0; i < linkCount; ++i)
        if (links[i] == p)
            return;
    if (linkCount >= MaxLinks)
        return;
    links[linkCount++] = p;
    flags |= FLAG_HAS_LINKS;
}

void HN_NestKus::RemoveLink(HN_NestKus* p)
{
    if (!p) {
        RemoveAllLinks();
        return;
    }
    // The later links close up by one place, so the order stays and links has no gap below
    // linkCount: removing B from A, B, C leaves A, C, null.
    for (int32_t i = 0; i < linkCount; ++i) {
        if (links[i] != p)
            continue;
        for (int32_t j = i; j + 1 < linkCount; ++j)
            links[j] = links[j + 1];
        links[--linkCount] = nullptr;
        if (linkCount == 0)
            flags &= uint16_t(~FLAG_HAS_LINKS);
        return;
    }
}

CLS_IOKUS HN_NestKus::GetIOKUS(const HN_PieceNames* names) const
{
    CLS_IOKUS r;
    if (const HN_PieceNames* l = names) {
        const int n = int(l->pieceNames.GetCount());
        const CLS_String* name = int(nameIndex) < n ? l->pieceNames.Get(nameIndex) : nullptr;
        r.SetName(name ? name->c_str() : nullptr, l->sizeNames.GetAt(int(sizeIndex)), l->widthNames.GetAt(int(widthIndex)),
                  l->styleNames.GetAt(int(styleIndex)));
    }
    r.boundaryBox = box;
    r.fullBox = box;
    if (points && pointCount > 0)
        r.SetPoints(points, pointCount, outerCount);
    // Only the low 16 bits go out, so -1 for no material is written as 65535.
    r.code = uint16_t(materialNameIndex & 0xFFFF);
    const uint32_t cutCode5 = (uint32_t(flags) >> 7) & 0x1F;
    // Flag bits 0 and 1 go to bits 24 and 25, flag bits 7 to 11 to bits 3 to 7. Flags of 0x0282
    // give 2 and 5, which add 0x02000000 and 0x28.
    r.flags = (r.flags & ~(0xFFu << 24) & ~(0x1Fu << 3)) | (uint32_t(flags & 0x3) << 24) | (cutCode5 << 3);
    return r;
}

void RotatePoints(tagAPOINT* pts, int n, double r, void* record)
{
    const double c = std::cos(r), s = std::sin(r);
    for (int i = 0; pts && i < n; ++i) {
        const double x = pts[i].x, y = pts[i].y;
        pts[i].x = float(x * c - y * s);
        pts[i].y = float(y * c + x * s);
    }
    if (record) {
        // Two bytes, then two doubles.
        unsigned char* p = static_cast<unsigned char*>(record) + 2;
        double x, y;
        memcpy(&x, p, 8);
        memcpy(&y, p + 8, 8);
        // The cast through float gives the record the same rounding as the points in the array.
        const double nx = double(float(x * c - y * s));
        const double ny = double(float(y * c + x * s));
        memcpy(p, &nx, 8);
        memcpy(p + 8, &ny, 8);
    }
}

HN_NestKus* HN_CopyLayoutPiece(const HN_NestKus& tpl)
{
    // Fields not assigned below, such as labelBox, homePosition and the links, keep their values
    // from Init. The counts are set once the points are copied, so a piece without an outline has
    // both at 0.
    auto* k = new (std::nothrow) HN_NestKus;
    if (!k)
        return nullptr;
    k->box = tpl.box;
    k->position = tpl.position;
    k->nameIndex = tpl.nameIndex;
    k->sizeIndex = tpl.sizeIndex;
    k->widthIndex = tpl.widthIndex;
    k->styleIndex = tpl.styleIndex;
    k->materialNameIndex = tpl.materialNameIndex;
    k->orderedOriginals = tpl.orderedOriginals;
    k->orderedFlipped = tpl.orderedFlipped;
    k->inputWord = tpl.inputWord;
    k->area = tpl.area;
    k->gap = tpl.gap;
    if (tpl.points && tpl.pointCount > 0) {
        k->points = SvHeapAllocArray<tagAPOINT>(size_t(tpl.pointCount) + 1);
        if (!k->points) {
            delete k;
            return nullptr;
        }
        memcpy(static_cast<void*>(k->points), tpl.points, size_t(tpl.pointCount) * sizeof(tagAPOINT));
        k->pointCount = tpl.pointCount;
        k->outerCount = tpl.outerCount;
    }
    return k;
}
