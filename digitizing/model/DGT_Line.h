// The lines of the object being digitized: each a run of points of one kind (boundary,
// internal, bad area) with one attribute per point, and the line set of a session that holds
// them with the texts of the definition dialog.
#pragma once
#include "common/Points.h"
#include <cstdint>


class DGT_Line {
public:
    enum Kind : int32_t { KindBoundary = 0, KindInternal = 1, KindBadArea = 2 };
    static const int32_t GrowStep = 50;

    DGT_Line();
    ~DGT_Line();
    DGT_Line(const DGT_Line&) = delete;
    DGT_Line& operator=(const DGT_Line&) = delete;

    // Frees both arrays; count and capacity 0. The line takes points again afterwards.
    void Clear();
    // Room for one more point with a spare slot kept: 1, or 0 when memory runs out (the line is
    // then as it was).
    int Grow();
    int AddPoint(float x, float y, ATR a);
    // The attribute of the new point stays as the slot holds it.
    int AddPoint(float x, float y);
    // Appends a copy of point 0: the line is closed. 0 for an empty line or without memory.
    int AddFirstPoint();
    // 1 when i was a point and is removed, else 0.
    int DeletePoint(int i);
    // The bounding box of the points (left = min x, top = max y); all zero without points.
    FRECT GetBox() const;
    // 1 when the line, closed from its last point to its first, runs clockwise or has no area;
    // 0 for fewer than two points or a counter-clockwise line.
    int IsClockwise() const;
    // A line of one point, a drill: kept as a drill hole where other one-point lines are dropped.
    bool IsLoneDrill() const { return count == 1 && attributes && attributes[0].IsDrill(); }
    // 1 when it has two points or more and the last lies on the first.
    int IsClosed() const;
    int GetKind() const { return kind; }
    void SetKind(int k) { kind = k; }

    int32_t kind;
    int32_t secondWord;
    tagFPOINT* points;  // new[]
    ATR* attributes;    // new[], one per point
    int32_t count;
    int32_t capacity;
    // Changes with every change of the points (a new value of a count all lines share, so that
    // no two states of any lines have the same one): a window's kept picture knows a finished
    // line by it without reading its points.
    uint64_t revision;

private:
    void Changed();
};

class DGT_LineSet {
public:
    static const int32_t MaxLines = 50;

    DGT_LineSet();
    ~DGT_LineSet();
    DGT_LineSet(const DGT_LineSet&) = delete;
    DGT_LineSet& operator=(const DGT_LineSet&) = delete;

    // Empties the name, style, size and width, the material choice, the pen number and every
    // line; the file name, the mode bytes and the current line stay.
    void Clear();
    // The line being digitized; null when all fifty are finished.
    DGT_Line* Current() const { return currentLine >= 0 && currentLine < lineCapacity ? &lines[currentLine] : nullptr; }
    // Finishes the current line when it has more than one point: 1 when the current line
    // advanced. With fifty lines finished there is no further line: 0, with a beep.
    int CloseLine();
    // Lines that are drawn: the finished ones and the current one.
    int32_t DrawnLines() const { return currentLine < lineCapacity ? currentLine + 1 : lineCapacity; }

    char name[50];
    char style[50];
    char size[10];
    char width[10];
    char fileName[150];
    uint8_t materialMode;  // 0 piece, 1 material
    uint8_t active;        // digitizing under way
    DGT_Line* lines;       // MaxLines slots
    int32_t materialChoice;
    int32_t penNumber;     // selection + 1 of the pen list
    int32_t currentLine;   // lines [0, currentLine) are finished
    int32_t lineCapacity;
};

// The attribute of the next digitized points: for each int a negative value leaves that
// attribute, 0 clears it and any other value sets it; turn and smooth, S- and W-notch, and
// axis, text and annotation exclude each other.
void SetDigPointAttributes(ATR* a, int turn, int smooth, int stencil, int drill, int notch, int sNotch, int wNotch,
                           int axis, int arc, int text, int annotation);
