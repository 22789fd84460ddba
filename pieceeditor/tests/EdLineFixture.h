// Small lines for the editor tests: points given as (x, y), pen down after the first.
#pragma once
#include "pieceeditor/editor/CLS_EdLine.h"
#include "pieceeditor/editor/OPT_Editor.h"
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

// With down false the attribute gets up/down 0, which is how a line's first point is built; y
// grows upwards or downwards as the caller chooses.
inline tagAPOINT Pt(float x, float y, bool down = true)
{
    ATR a;
    a.SetUpDown(down ? 1 : 0);
    return tagAPOINT(x, y, a);
}

// A point with its pen word and point type.
inline tagAPOINT PenPt(float x, float y, bool down, uint16_t pen = 0, uint8_t type = 0)
{
    ATR a;
    a.SetPenAll(pen);
    a.SetUpDown(down ? 1 : 0);
    a.SetTypPoint(type);
    return tagAPOINT(x, y, a);
}

// Builds a numbered, oriented line the caller owns; a test that links it to a neighbour with
// SetNext must release or unlink it itself.
inline std::unique_ptr<CLS_EdLine> MakeLine(std::initializer_list<std::pair<float, float>> pts,
                                            OPT_Line* options = nullptr, int type = CLS_EdLine::INTERNAL)
{
    std::unique_ptr<CLS_EdLine> line(new CLS_EdLine(options));
    bool firstPoint = true;
    for (const auto& p : pts) {
        // Only the first pair is added pen up, so {0,0}, {10,0}, {20,0} gives up, down, down.
        line->AddPoint(Pt(p.first, p.second, !firstPoint));
        firstPoint = false;
    }
    line->SetLineType(type);
    line->SetNumber(1);
    line->RenumberPoints(1);
    // Orientation comes from the points, so it is worked out once they are all added.
    line->UpdateOrientation();
    return line;
}

// The line's current points as (x, y).
inline std::vector<std::pair<float, float>> Coords(const CLS_EdLine& line)
{
    // After Smooth this walk gives the smoothed points, until RestoreSmoothing.
    std::vector<std::pair<float, float>> out;
    for (const CLS_EdPoint* p = line.FirstPoint(); p; p = p->GetNext())
        out.emplace_back(p->point.x, p->point.y);
    return out;
}

inline std::vector<int> SelectedIndexes(const CLS_EdLine& line)
{
    std::vector<int> out;
    // Counts positions from 1 during the walk instead of reading the stored index, which
    // RenumberPoints can start elsewhere.
    int i = 1;
    for (const CLS_EdPoint* p = line.FirstPoint(); p; p = p->GetNext(), ++i)
        if (p->IsSelected())
            out.push_back(i);
    return out;
}

inline CLS_EdPoint* NthPoint(const CLS_EdLine& line, int n)  // 1-based
{
    CLS_EdPoint* p = line.FirstPoint();
    // For n = 3 the countdown passes 2 and 1, so two steps are taken; past the end the result is
    // null, and n below 1 gives the first point.
    while (p && --n > 0)
        p = p->GetNext();
    return p;
}
