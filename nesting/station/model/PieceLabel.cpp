/*
 * Builds the text lines of a piece's label, looks for a spot inside the outline where they fit,
 * and appends the letters to the outline as stroke points. BuildPieceLabel drives it: for each of
 * up to five attempts ComposeLines makes the lines, the font measures them, and LabelBox::Place
 * tries the box over a fixed list of centres at up to four angles. The first fit ends the search.
 * LabelBox carries the angle from the search to the drawing step, which derives the writing
 * direction from it. The piece is changed only at the very end, so a failed search leaves it as it
 * was.
 */
#include "nesting/station/model/PieceLabel.h"
#include "common/DRV_VectText.h"
#include "common/MTH_Units.h"
#include "common/SvHeap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace {

const size_t LineChars = 60;

struct Candidate {
    float fx, fy;
};

// The candidate centres as fractions of the piece's box; 16 to 53 are the two diagonals.
Candidate CandidateAt(int index)
{
    // Place takes the first centre that fits, so the order of the tables is an order of
    // preference, beginning with the middle of the box. Indexes count from 1, hence head[index -
    // 1].
    static const Candidate head[15] = {{0.5f, 0.5f},   {0.25f, 0.75f}, {0.75f, 0.75f}, {0.75f, 0.25f},
                                       {0.25f, 0.25f}, {0.82f, 0.82f}, {0.18f, 0.18f}, {0.5f, 0.125f},
                                       {0.5f, 0.375f}, {0.5f, 0.625f}, {0.5f, 0.875f}, {0.125f, 0.5f},
                                       {0.75f, 0.5f},  {0.625f, 0.5f}, {0.875f, 0.5f}};
    static const Candidate tail[14] = {{0.2f, 0.5f}, {0.3f, 0.5f}, {0.4f, 0.5f}, {0.2f, 0.6f}, {0.2f, 0.4f},
                                       {0.3f, 0.6f}, {0.3f, 0.4f}, {0.3f, 0.2f}, {0.2f, 0.3f}, {0.4f, 0.2f},
                                       {0.4f, 0.2f}, {0.3f, 0.8f}, {0.1f, 0.75f}, {0.1f, 0.66f}};
    if (index <= 15)
        return head[index - 1];
    // Indexes 16 to 34 run down the falling diagonal in steps of 5 percent: 16 gives (0.05, 0.95)
    // and 34 gives (0.95, 0.05). 35 to 53 do the same on the rising one.
    if (index <= 34) {
        const float t = float(index - 15) * 5.0f / 100.0f;
        return {t, 1.0f - t};
    }
    if (index <= 53) {
        const float t = float(index - 34) * 5.0f / 100.0f;
        return {t, t};
    }
    // Indexes 54 to 67 map to tail[0] to tail[13]. There is no range check here; GetCandidate
    // turns other values away first.
    return tail[index - 54];
}

// Appends text to line, the line kept within 60 characters.
void AppendCut(std::string& line, const char* text)
{
    // Keeps the unsigned subtraction below from wrapping. With 58 characters in the line, a text
    // of 5 adds its first 2.
    if (line.size() < LineChars)
        line.append(text, std::min(strlen(text), LineChars - line.size()));
}

}  // namespace

void TransformPoint(float* x, float* y, float inX, float inY, const float m[6])
{
    *x = m[0] * inX + m[1] * inY + m[2];
    *y = m[3] * inX + m[4] * inY + m[5];
}

LabelBox::LabelBox() : Angle(0.0), PieceBox{0.0f, 0.0f, 0.0f, 0.0f}, Corners() {}

void LabelBox::SetBox(float x, float y, float width, float height) { SetPieceBox(x, y, width, height); }

void LabelBox::SetPieceBox(float x, float y, float width, float height)
{
    PieceBox[0] = x, PieceBox[1] = y, PieceBox[2] = width, PieceBox[3] = height;
}

// Scales the fractions to the piece's box. With a box at (100, 200) of 400 x 80, index 2 gives
// (200, 260). Outside 1 to 67, x and y are left untouched.
int LabelBox::GetCandidate(int index, float* x, float* y) const
{
    if (index < 1 || index > Candidates)
        return 0;
    const Candidate c = CandidateAt(index);
    *x = PieceBox[0] + c.fx * PieceBox[2];
    *y = PieceBox[1] + c.fy * PieceBox[3];
    return 1;
}

// Only consecutive points form edges, so the outline has to repeat its first point at the end. For
// the closed square (0,0) to (10,10) and p = (3,4), the line x + y = 7 meets the bottom edge at x
// = 7, which is not counted, and the left edge at x = 0, which is: one crossing, inside.
int LabelBox::IsInside(tagFPOINT p, const tagAPOINT* points, int count)
{
    // Crossings of the outline with the half of the line x + y = x0 + y0 towards smaller x; an
    // end exactly on the line counts as lying above it, so that a vertex is counted once.
    if (!points)
        return 0;
    int crossings = 0;
    for (int i = 0; i + 1 < count; ++i) {
        const tagAPOINT& a = points[i];
        const tagAPOINT& b = points[i + 1];
        if (a.x == b.x && a.y == b.y)
            continue;
        const double f1 = double(a.x) + a.y - p.x - p.y, f2 = double(b.x) + b.y - p.x - p.y;
        if ((f1 >= 0.0) == (f2 >= 0.0))
            continue;
        // The ends lie on different sides here, so f1 - f2 cannot be zero.
        const double t = f1 / (f1 - f2);
        const double xc = a.x + t * (double(b.x) - a.x);
        if (xc <= p.x)
            ++crossings;
    }
    return crossings & 1;
}

// For each centre, sets nine sample points of the box (corners, side middles, centre) and accepts
// the first centre where no piece point lies within the box and all nine samples lie inside the
// outer boundary. On 0 position is not written.
int LabelBox::Place(const CLS_IOKUS* piece, tagFPOINT* position, float w, float h, int, int rotation)
{
    if (!piece || !piece->outline || piece->outlineBoundaryCount < 1)
        return 0;
    // The text turns by minus the label angle; the piece is brought into the box's frame by the
    // opposite turn about the candidate's centre.
    const double a = rotation ? -Angle / 57.29577951308 : 0.0;
    // Both matrices only turn, without a shift: the centre is subtracted before toBox and added
    // after toPiece. 57.29577951308 is the number of degrees in a radian, so a label angle of -45
    // turns the box 45 degrees counter-clockwise.
    const float toBox[6] = {float(std::cos(-a)), float(-std::sin(-a)), 0.0f, float(std::sin(-a)), float(std::cos(-a)), 0.0f};
    const float toPiece[6] = {float(std::cos(a)), float(-std::sin(a)), 0.0f, float(std::sin(a)), float(std::cos(a)), 0.0f};
    const int total = int(piece->outlineCount), outer = int(std::min(piece->outlineBoundaryCount, piece->outlineCount));
    const float hw = w / 2.0f, hh = h / 2.0f;
    // The order matters: element 0 is the lower left corner, which is returned as the position.
    const tagFPOINT local[9] = {{-hw, -hh}, {-hw, 0}, {-hw, hh}, {0, hh}, {hw, hh}, {hw, 0}, {hw, -hh}, {0, -hh}, {0, 0}};
    for (int index = 1; index <= Candidates; ++index) {
        float cx, cy;
        GetCandidate(index, &cx, &cy);
        for (int k = 0; k < 9; ++k) {
            float x, y;
            TransformPoint(&x, &y, local[k].x, local[k].y, toPiece);
            Corners[k] = tagFPOINT(cx + x, cy + y);
        }
        // No point of the piece strictly inside the box.
        bool rejected = false;
        // Runs over total, not outer, so points stored after the outer boundary also keep the
        // label away. The comparisons are strict, so a point on the box's edge is allowed.
        for (int i = 0; i < total && !rejected; ++i) {
            float x, y;
            TransformPoint(&x, &y, piece->outline[i].x - cx, piece->outline[i].y - cy, toBox);
            rejected = x > -hw && x < hw && y > -hh && y < hh;
        }
        if (rejected)
            continue;
        bool inside = true;
        for (int k = 0; k < 9 && inside; ++k)
            inside = IsInside(Corners[k], piece->outline, outer) != 0;
        if (inside) {
            *position = Corners[0];
            return 1;
        }
    }
    return 0;
}

// Each attempt drops something. With number 7, size 42, width F, name VAMP and flags 0x7 the
// attempts give "7 42 F VAMP", then "7 42 F", then "7 42 " with VAMP on a second line, then "7 42
// ", then "7 ". User text appears only in attempt 0, the perimeter only in 0 and 1. The piece must
// not be null.
int PieceLabeler::ComposeLines(const CLS_IOKUS* piece, const char* text, uint32_t number, uint32_t flags, int a,
                               const char* perimeter, std::string lines[3])
{
    // 0 stands for no number, so anything above three digits is left out, not cut.
    if (number > 999)
        number = 0;
    // A single minus sign or underscore stands for "none" in a size as in a width: printed, it
    // would be a label of one stroke that names nothing, and it would crowd the name out.
    const auto named = [](const char* t) { return t && *t && strcmp(t, "-") != 0 && strcmp(t, "_") != 0; };
    const char* sizeName = named(piece->name2) ? piece->name2 : nullptr;
    const char* widthName = piece->name3 && *piece->name3 ? piece->name3 : nullptr;
    const char* pieceName = piece->name1 && *piece->name1 ? piece->name1 : nullptr;
    const bool widthShown = named(widthName);
    std::string& l1 = lines[0];
    std::string& l2 = lines[1];
    std::string& l3 = lines[2];
    l1.clear(), l2.clear(), l3.clear();
    bool used2 = false, used3 = false;
    if (number) {
        char buf[16];
        snprintf(buf, sizeof buf, "%u ", unsigned(number));
        l1 = buf;
    }
    if ((flags & 0x1) && sizeName && a < 4 && l1.size() < LineChars) {
        AppendCut(l1, sizeName);
        AppendCut(l1, " ");
    }
    if ((flags & 0x2) && widthShown && a < 2 && l1.size() < LineChars)
        AppendCut(l1, widthName);
    if ((flags & 0x4) && pieceName && (a == 0 || a == 2 || (a == 1 && (flags & 0x18))) && l1.size() < LineChars) {
        if (!(flags & 0x18) && a >= 2) {
            AppendCut(l2, pieceName);
            used2 = true;
        } else {
            AppendCut(l1, " ");
            AppendCut(l1, pieceName);
        }
    }
    if ((flags & 0x8) && text && *text && a == 0) {
        l2.clear();
        AppendCut(l2, text);
        used2 = true;
    }
    if ((flags & 0x10) && a < 2 && perimeter) {
        if (used2) {
            AppendCut(l3, perimeter);
            used3 = true;
        } else {
            AppendCut(l2, perimeter);
            used2 = true;
        }
    }
    return used3 ? 3 : used2 ? 2 : 1;
}

// The length of the piece's boundary, as the label writes it ("12.34 cm").
static void PerimeterText(const CLS_IOKUS& piece, char* out, size_t size)
{
    double length = 0.0;
    // Limits the sum to the outer boundary and to the points really present. No closing segment is
    // added from the last point to the first.
    const uint32_t outer = std::min(piece.outlineBoundaryCount, piece.outlineCount);
    for (uint32_t i = 0; piece.outline && i + 1 < outer; ++i)
        length += std::hypot(double(piece.outline[i + 1].x) - piece.outline[i].x,
                             double(piece.outline[i + 1].y) - piece.outline[i].y);
    const float cm = MTH_Units(MTH_Units::MILS).Convert(MTH_Units::MILS, MTH_Units::CM, float(length));
    snprintf(out, size, "%.2f cm", double(cm));
}

// An empty first line (no number, size or width before the name) takes no room: the lines below
// it move up, n counting them. Whether any of the n lines has something to write.
static bool MoveUpEmptyFirstLines(std::string* lines, int& n)
{
    // At least one line is kept. {"", "VAMP"} with n = 2 becomes {"VAMP", ""} with n = 1. A line
    // of spaces is not empty here, but the check below does not count it as text.
    while (n > 1 && lines[0].empty()) {
        for (int k = 0; k + 1 < n; ++k)
            lines[k] = lines[k + 1];
        lines[--n].clear();
    }
    for (int k = 0; k < n; ++k)
        if (lines[k].find_first_not_of(' ') != std::string::npos)
            return true;
    return false;
}

// Strokes are added behind the existing points and outlineBoundaryCount is left alone, so they do
// not become part of the outer boundary.
int PieceLabeler::BuildPieceLabel(CLS_IOKUS* piece, const char* text, uint32_t number, uint32_t flags, int32_t size,
                                  int32_t mode, int32_t pen, FRECT given)
{
    if (!piece)
        return 0;
    if (number > 999)
        number = 0;
    if (size == -1)
        size = piece->texts && piece->textCount ? piece->texts[0].GetSize() : 30;
    if (mode == -1)
        mode = piece->texts && piece->textCount ? piece->texts[0].GetMode() : 0;
    std::unique_ptr<DRV_VectText> font(new (std::nothrow) DRV_VectText);
    std::unique_ptr<LabelBox> label(new (std::nothrow) LabelBox);
    if (!font || !label)
        return 0;
    box = label.get();
    // box points to an object owned by this call. clear is declared after label and so destroyed
    // before it, which resets the pointer on every return before the LabelBox is freed.
    struct Clear {
        PieceLabeler* l;
        ~Clear() { l->box = nullptr; }
    } clear{this};
    label->SetAngle(0.0f);

    char perimeter[64] = {};
    if (flags & 0x10)
        PerimeterText(*piece, perimeter, sizeof perimeter);
    const FRECT& pb = piece->boundaryBox;
    // The box may have its sides in either order; the minimum and the absolute differences give a
    // lower left corner and a positive size.
    const float bx = std::min(pb.left, pb.right), by = std::min(pb.top, pb.bottom);
    label->SetBox(bx, by, std::fabs(pb.right - pb.left), std::fabs(pb.top - pb.bottom));
    label->SetPieceBox(bx, by, std::fabs(pb.right - pb.left), std::fabs(pb.top - pb.bottom));

    std::string lines[3];
    int n = 0;
    int total = 0;
    tagFPOINT position;
    bool placed = false;
    for (int a = 0; a < 5 && !placed; ++a) {
        n = ComposeLines(piece, text, number, flags, a, perimeter, lines);
        // An attempt with nothing to write places nothing and does not end the search.
        if (!MoveUpEmptyFirstLines(lines, n))
            continue;
        int w = 0, h = 0;
        // Counted afresh for each attempt, since the total of the attempt that is placed sets the
        // size of the new array.
        total = 0;
        for (int k = 0; k < n; ++k) {
            w = std::max(w, font->GetBoxWidth(lines[k].c_str(), size));
            h += font->GetBoxHeight(lines[k].c_str(), size);
            total += font->GetTextLength(lines[k].c_str());
        }
        if (given.right - given.left == 0.0f) {
            for (int k = 0; k < 4 && !placed; ++k) {
                // The angles are tried in the order 0, -45, -90, 45. Without flag 0x20 Place tests
                // the same upright box each time, so it succeeds at angle 0 or not at all.
                label->SetAngle(k == 3 ? 45.0f : -45.0f * float(k));
                placed = label->Place(piece, &position, float(w), float(h), 0, (flags & 0x20) ? 1 : 0) != 0;
            }
        } else {
            // A given box is not tested for fit: the first attempt with something to write is
            // used.
            label->SetAngle(0.0f);
            position = tagFPOINT(given.left, given.top);
            placed = true;
        }
    }
    if (!placed || total == 0)
        return 0;

    const uint32_t have = piece->outlineCount;
    tagAPOINT* grown = SvHeapAllocArray<tagAPOINT>(size_t(have) + size_t(total) + 5);
    if (!grown)
        return 0;
    if (piece->outline && have)
        memcpy(static_cast<void*>(grown), piece->outline, size_t(have) * sizeof(tagAPOINT));
    const int angle = int(std::lround(label->GetAngle()));
    float dx = 1000, dy = 0, ox = 0, oy = 1;  // writing direction, and the step to the next line up
    // (ox, oy) is the writing direction turned a quarter counter-clockwise, at length 1: for -45
    // the text runs along (1, 1) and the next line up lies along (-0.707, 0.707).
    if (angle == -45)
        dx = 1000, dy = 1000, ox = -0.707f, oy = 0.707f;
    else if (angle == -90)
        dx = 0, dy = 1000, ox = -1, oy = 0;
    else if (angle == 45)
        dx = 1000, dy = -1000, ox = 0.707f, oy = 0.707f;
    const float pitch = float(font->GetBoxHeight(lines[0].c_str(), size));
    // Bottom line first: the last line used, then up to L1.
    uint32_t count = have;
    const size_t room = size_t(have) + size_t(total) + 5;
    for (int j = 0; j < n; ++j) {
        const std::string& line = lines[n - 1 - j];
        const float x = position.x + float(j) * ox * pitch, y = position.y + float(j) * oy * pitch;
        CLS_IOKUS* strokes = font->TextToKus(x, y, dx, dy, line.c_str(), uint32_t(size), mode, uint16_t(pen));
        if (!strokes || !strokes->outline)
            continue;
        // count never exceeds room, so the difference cannot wrap; strokes beyond the reserved
        // room are cut off, not written past the array.
        const size_t add = std::min(size_t(strokes->outlineCount), room - count);
        memcpy(static_cast<void*>(grown + count), strokes->outline, add * sizeof(tagAPOINT));
        count += uint32_t(add);
    }
    // Freed only after its points have been copied. The piece now owns the new array, which comes
    // from the same heap.
    SvHeapFree(piece->outline);
    piece->outline = grown;
    piece->outlineCount = count;
    return 1;
}
