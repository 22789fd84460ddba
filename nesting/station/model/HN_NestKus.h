// The nesting station's piece object: a layout piece, a placed piece, the piece on the cursor.
// It owns its outline (process heap) and refers to the pieces it is linked to.
#pragma once
#include "common/IOKUS.h"
#include "common/Points.h"
#include "common/SvHeap.h"
#include <cstdint>
#include <cstring>
#include <new>

struct HN_PieceNames;

struct HN_NestKus
{
    static const int MaxLinks = 10;

    FRECT box;               // of the outer boundary
    tagAPOINT position;      // centre of box
    uint32_t nameIndex;
    uint32_t sizeIndex;
    uint32_t widthIndex;
    uint32_t styleIndex;
    int32_t materialNameIndex;  // -1 when none
    int32_t materialIndex;
    int32_t orderedOriginals;
    int32_t orderedFlipped;
    int32_t pointCount;
    int32_t outerCount;      // points [0, outerCount) are the outer boundary
    uint32_t inputWord;
    tagAPOINT* points;       // owned
    float angle;
    tagAPOINT homePosition;
    int32_t countSide;
    float area;
    float gap;
    int32_t screenPointCount;
    int32_t screenInnerStart;
    uint16_t flags;
    tagAPOINT anchor;
    HN_NestKus* links[MaxLinks];  // not owned
    int32_t linkCount;
    int32_t pieceType;
    int32_t quantity;
    int32_t quantityFlipped;
    int32_t placed;
    int32_t placedFlipped;
    FRECT labelBox;

    enum : uint16_t {
        FLAG_CLOCKWISE = 1u << 5,  // never set, never copied
        FLAG_HAS_LINKS = 1u << 6,
    };

    HN_NestKus() : quantity(0), quantityFlipped(0) { Init(); }

    // Throws std::bad_alloc when the outline cannot be copied.
    HN_NestKus(const HN_NestKus& src) : quantity(0), quantityFlipped(0)
    {
        Init();
        Copy(src);
    }

    HN_NestKus& operator=(const HN_NestKus&) = delete;

    ~HN_NestKus()
    {
        RemoveAllLinks();
        SvHeapFree(points);
    }

    // Resets every field except the required quantities; frees nothing.
    void Init()
    {
        box = FRECT();
        labelBox = FRECT();
        position = tagAPOINT();
        homePosition = tagAPOINT();
        anchor = tagAPOINT();
        nameIndex = sizeIndex = widthIndex = styleIndex = 0;
        materialNameIndex = -1;
        materialIndex = 0;
        orderedOriginals = orderedFlipped = 0;
        pointCount = outerCount = 0;
        inputWord = 0;
        points = nullptr;
        angle = area = gap = 0.0f;
        countSide = 0;
        screenPointCount = screenInnerStart = 0;
        flags = 0;
        RemoveAllLinks();
        pieceType = 1;
        placed = placedFlipped = 0;
    }

    // Takes src's values, links and a copy of its outline; for a freshly built piece.
    void Copy(const HN_NestKus& src)
    {
        tagAPOINT* copy = nullptr;
        if (src.points && src.pointCount > 0) {
            copy = SvHeapAllocArray<tagAPOINT>(size_t(src.pointCount) + 1);
            if (!copy)
                throw std::bad_alloc();
            memcpy(static_cast<void*>(copy), src.points, size_t(src.pointCount) * sizeof(tagAPOINT));
        }
        CopyValues(src);
        points = copy;
    }

    // Takes src's values and links, not its outline: points stay as they are.
    void CopyValues(const HN_NestKus& src)
    {
        box = src.box;
        labelBox = src.labelBox;
        position.x = src.position.x;
        position.y = src.position.y;
        homePosition.x = src.homePosition.x;
        homePosition.y = src.homePosition.y;
        anchor.x = src.anchor.x;
        anchor.y = src.anchor.y;
        nameIndex = src.nameIndex;
        sizeIndex = src.sizeIndex;
        widthIndex = src.widthIndex;
        styleIndex = src.styleIndex;
        materialNameIndex = src.materialNameIndex;
        materialIndex = src.materialIndex;
        pointCount = src.pointCount;
        outerCount = src.outerCount;
        inputWord = src.inputWord;
        countSide = src.countSide;
        angle = src.angle;
        area = src.area;
        gap = src.gap;
        screenPointCount = src.screenPointCount;
        screenInnerStart = src.screenInnerStart;
        flags = uint16_t((flags & FLAG_CLOCKWISE) | (src.flags & ~FLAG_CLOCKWISE));
        orderedOriginals = src.orderedOriginals;
        orderedFlipped = src.orderedFlipped;
        placed = src.placed;
        placedFlipped = src.placedFlipped;
        pieceType = src.pieceType;
        RemoveAllLinks();
        for (int i = 0; i < src.linkCount && i < MaxLinks; ++i)
            links[linkCount++] = src.links[i];
        if (linkCount)
            flags |= FLAG_HAS_LINKS;
    }

    int IsMirroredX() const { return flags & 0x1; }
    int IsMirroredY() const { return flags & 0x2; }

    // Geometry: the outline, box, reference point and label box move together; the box covers
    // the outer points and is centred on position afterwards. The mirror bits and the angle are
    // the caller's.
    void Move(const tagAPOINT& offset);
    void MoveToOrigin();
    // Degrees, counter-clockwise with y up, about position; quarter turns are exact.
    void Rotate(float angleDegrees);
    void MirrorX();
    void MirrorY();
    // The signed area of the outer boundary (counter-clockwise negative), into area.
    void ComputeArea();

    // Up to ten distinct pieces placed later whose boxes overlap this one; an eleventh, a
    // duplicate and null are ignored.
    void AddLink(HN_NestKus* p);
    // One link, or all of them for null.
    void RemoveLink(HN_NestKus* p);

    // The piece as a piece record for the cut writer: names from the layout's lists (none for
    // null), both rectangles the box, the outline, the material record's index in the piece
    // word, the mirror bits and cut code in the bit word. A fresh record per call.
    CLS_IOKUS GetIOKUS(const HN_PieceNames* names) const;

private:
    void Mirror(bool inX);
    void RemoveAllLinks()
    {
        for (HN_NestKus*& l : links)
            l = nullptr;
        linkCount = 0;
        flags &= uint16_t(~FLAG_HAS_LINKS);
    }
};

// A new nested piece from a layout piece: its box and place, names, ordered counts, gap, area and
// a copy of its outline; null when the heap refuses.
HN_NestKus* HN_CopyLayoutPiece(const HN_NestKus& tpl);

// Sine and cosine of a turn by angle degrees, taken by quadrant so that quarter turns are exact
// (a negative angle turns the other way).
void HN_QuadrantSinCos(float angleDegrees, double* S, double* C);

// Turns n points about the origin by r radians; a given record (two bytes, then two doubles) is
// turned the same way, rounded to float precision.
void RotatePoints(tagAPOINT* points, int n, double r, void* record);
