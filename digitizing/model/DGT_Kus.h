// A piece or material (hide) outline of the digitizing station: a piece from the order, a
// piece digitized on the table or a hide digitized there. The outline is one array of 13-byte
// points (process heap): the outer boundary first, then the inner lines. Box and position
// follow every move, turn and mirror; names are indexes into the lists of the layout.
#pragma once
#include "common/Points.h"
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct DGT_Kus
{
    enum : uint16_t {
        FLAG_MIRROR_X = 1u << 0,
        FLAG_MIRROR_Y = 1u << 1,
        FLAG_MIRROR_MASK = 0x3u,   // a digitized hide keeps its material choice's low bits here
        FLAG_CLOCKWISE = 1u << 5,  // the outer boundary was digitized clockwise
    };

    FRECT box;                  // of the outer boundary, top the largest y
    tagAPOINT position;         // centre of box; its attribute is not used
    int32_t nameIndex;          // layout object names
    int32_t sizeIndex;          // layout sizes ("MAT" for a hide)
    int32_t widthIndex;         // layout widths ("M", "L" or "R" for a hide)
    int32_t styleIndex;         // layout style descriptors
    int32_t sourceIndex;        // -1 for outlines digitized on the table
    int32_t materialIndex;      // station material table; -1 marks a hide
    int32_t cutLineType;        // line type of a cutting run; -1: the points are not sent
    int32_t cutSpare;           // carried
    int32_t pointCount;
    int32_t outerCount;         // points [0, outerCount) are the outer boundary
    int32_t spare1;             // carried
    int32_t spare2;             // carried
    tagAPOINT* points;          // owned, process heap; null without an outline
    float angle;                // degrees as recorded for a nest record
    tagAPOINT anchor;
    int32_t nestFlags;          // the two low bits of a nest record's flag word
    float area;                 // of the outer boundary, clockwise positive
    uint32_t recordValue;       // carried to and from the nest record
    int32_t screenPointCount;   // device points the view built
    int32_t firstInnerScreenPoint;
    uint16_t flags;             // FLAG_*; bits 2-4 and 6-15 carried
    tagAPOINT secondAnchor;
    int32_t count;
    int32_t links[2];           // not set by construction, not copied
    int32_t placements[2];      // raised and lowered as the piece is placed from a stored nest

    DGT_Kus();
    // Throws TEState::TEMemory when the outline cannot be copied (nothing is then held).
    DGT_Kus(const DGT_Kus& src);
    DGT_Kus& operator=(const DGT_Kus&) = delete;
    ~DGT_Kus();

    // Every field but the link words to its start value; frees nothing.
    void Init();
    // Moves every point by d and recomputes box and position from the outer points.
    void Move(tagAPOINT d);
    // Brings the box centre to 0, 0.
    void MoveToOrigin();
    // Turns about the box centre, counter-clockwise for a positive angle; any angle is reduced
    // modulo 360 and quarter turns are exact. The box centre stays where it was.
    void Rotate(float angleDegrees);
    void Rotate(int angleDegrees);
    // Mirrors about the vertical (X) or horizontal (Y) axis through the position; the outer
    // boundary is reversed so that it keeps its direction, its ends pen up / pen down with pen
    // word 0. The flag word is the caller's.
    void MirrorX();
    void MirrorY();
};
#pragma pack(pop)

static_assert(sizeof(DGT_Kus) == 157, "DGT_Kus is a packed 157-byte record");
static_assert(offsetof(DGT_Kus, points) == 77 && offsetof(DGT_Kus, flags) == 122 && offsetof(DGT_Kus, count) == 137,
              "DGT_Kus layout");
