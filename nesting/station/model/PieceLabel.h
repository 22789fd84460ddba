// Labels on pieces about to be cut: the piece's sequence number, size, width, name, a user text
// or the style name and its perimeter, placed inside the outline where the text box fits (at
// 0, -45, -90 or 45 degrees, with shorter texts when needed) and appended to the outline as
// stroke-font points.
#pragma once
#include "common/IOKUS.h"
#include "common/Points.h"
#include <cstdint>
#include <string>

class LabelBox {
public:
    static const int Candidates = 67;

    LabelBox();
    void SetAngle(float angle) { Angle = angle; }
    double GetAngle() const { return Angle; }
    void SetBox(float x, float y, float width, float height);
    void SetPieceBox(float x, float y, float width, float height);
    // Finds a place of a w x h box inside the piece's outer boundary over the candidate centres;
    // position receives the box's lower left corner. With rotation the box is turned by the
    // label angle. 1 when placed.
    int Place(const CLS_IOKUS* piece, tagFPOINT* position, float w, float h, int reserved, int rotation);
    // The centre of candidate index (1 to 67); 0 outside.
    int GetCandidate(int index, float* x, float* y) const;
    // Even-odd test of the point against the polygon of the points.
    static int IsInside(tagFPOINT point, const tagAPOINT* points, int count);

    double Angle;
    float PieceBox[4];  // x (left), y (bottom), width, height
    tagFPOINT Corners[9];
};

// x' = m0 x + m1 y + m2, y' = m3 x + m4 y + m5.
void TransformPoint(float* x, float* y, float inX, float inY, const float m[6]);

class PieceLabeler {
public:
    // flags: 0x1 size, 0x2 width, 0x4 piece name, 0x8 user text, 0x10 perimeter, 0x20 rotation.
    // size and mode -1: those of the piece's first text block (30 and 0 without one). A box with
    // a width places the label at its left and top at angle 0. 1 when strokes were added.
    int BuildPieceLabel(CLS_IOKUS* piece, const char* text, uint32_t number, uint32_t flags, int32_t size,
                        int32_t mode, int32_t pen, FRECT box);

    // The label lines of one attempt (0 to 4; later ones are shorter); their number.
    static int ComposeLines(const CLS_IOKUS* piece, const char* text, uint32_t number, uint32_t flags, int attempt,
                            const char* perimeter, std::string lines[3]);

    LabelBox* box = nullptr;
};
