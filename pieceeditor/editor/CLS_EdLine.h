// The piece editor's lines: a doubly linked list of point nodes, chained into a piece. Every
// query and point edit goes to the line's current points: its smoothed version when it has one,
// else its offset version, else its own points.
#pragma once
#include "common/Points.h"
#include <windows.h>
#include <cstddef>
#include <cstdint>
#include <new>

class OPT_Bod;
class OPT_Line;
class KUK;
class CLS_Kuk;

// The record of the point dialogs: flags to show, add or remove, with the type and position.
struct EdPointRecord {
    uint8_t penDown, turn, smooth, stencil, drill, arc, notch, sizeNotch, widthNotch;
    uint8_t axis, text, annotation;
    int32_t type;
    float x, y;
    int32_t add;    // 1 add the flagged attributes, 0 remove them
    int32_t index;
    int32_t firstIndex;  // index of the first point of the point's line (set by the caller)
};

class CLS_EdPoint {
public:
    enum : uint32_t { ST_SELECTED = 2u, ST_MARKED = 4u };

    CLS_EdPoint();
    CLS_EdPoint(const CLS_EdPoint& other, OPT_Bod* options);
    CLS_EdPoint& operator=(const CLS_EdPoint& other);
    // The points of the lines come from blocks of their own (CLS_EdLine.cpp), not one by one
    // from the heap. The plain new throws std::bad_alloc, the nothrow one gives null.
    static void* operator new(size_t size);
    static void* operator new(size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* p) noexcept;
    static void operator delete(void* p, const std::nothrow_t&) noexcept;

    CLS_EdPoint* GetPrev() const { return prev; }
    CLS_EdPoint* GetNext() const { return next; }
    int32_t SetIndex(int32_t i) { int32_t o = index; index = i; return o; }
    CLS_EdPoint* SetPrev(CLS_EdPoint* p) { CLS_EdPoint* o = prev; prev = p; return o; }
    CLS_EdPoint* SetNext(CLS_EdPoint* p) { CLS_EdPoint* o = next; next = p; return o; }
    uint32_t Select(int on);
    uint32_t Mark(int on);
    int IsSelected() const { return (state & ST_SELECTED) ? 1 : 0; }
    int IsMarked() const { return (state & ST_MARKED) ? 1 : 0; }
    CLS_EdPoint* CoincidentNeighbour() const;
    // The point mark in the colour of the current pen of dc.
    void Draw(KUK* view, HDC dc) const;
    float Distance(float x, float y) const;
    float DistanceToSegment(float x, float y) const;
    float DistanceToNextSegment(float x, float y) const;
    void Move(tagFPOINT d) { point.x += d.x; point.y += d.y; }
    void RenumberFollowing();
    void ApplyAttributes(const EdPointRecord& r);
    void SetAttributes(EdPointRecord r);
    void GetAttributes(EdPointRecord* r) const;

    tagAPOINT point;
    int32_t index;
    CLS_EdPoint* prev;
    CLS_EdPoint* next;
    OPT_Bod* options;
    uint32_t state;
};

class CLS_EdLine {
public:
    enum : uint32_t {
        ST_CLOCKWISE = 2u, ST_KEPT = 4u, ST_SPARE = 8u, ST_SELECTED = 16u, ST_HIGHLIGHT = 32u,
        ST_SEGMARK = 64u,
    };
    enum LineType { BOUNDARY = 0, INTERNAL = 1, OTHER = 2, REPLACE = 3, OFFSET = 4 };

    CLS_EdLine();
    explicit CLS_EdLine(OPT_Line* options);
    ~CLS_EdLine();
    CLS_EdLine(const CLS_EdLine&) = delete;
    CLS_EdLine& operator=(const CLS_EdLine&) = delete;

    // Links and identity.
    int32_t GetNumber() const { return number; }
    CLS_EdLine* GetPrev() const { return prevLine; }
    CLS_EdLine* GetNext() const { return nextLine; }
    void SetPrev(CLS_EdLine* l) { prevLine = l; }
    void SetNext(CLS_EdLine* l) { nextLine = l; }
    void Unlink();
    void SetSourceIndexes(int32_t first, int32_t last);
    int32_t GetFirstSource() const { return firstSource; }
    int32_t GetLastSource() const { return lastSource; }
    int32_t SetNumber(int32_t n);
    int32_t SetLineType(int32_t t);
    int32_t GetLineType() const { return lineType; }
    int32_t SetPen(int32_t p);
    int32_t GetPen() const { return pen; }
    OPT_Line* SetLineOptions(OPT_Line* o);
    OPT_Line* GetLineOptions() const { return options; }
    uint32_t GetState() const { return state; }
    void SetSpare(int on) { PutState(ST_SPARE, on, false); }
    CLS_EdLine* GetSmoothed() const { return smoothed; }
    CLS_EdLine* GetOffsetVersion() const { return offsetVersion; }
    // The line whose points are shown and edited.
    CLS_EdLine* Current() { return smoothed ? smoothed : offsetVersion ? offsetVersion : this; }
    const CLS_EdLine* Current() const { return smoothed ? smoothed : offsetVersion ? offsetVersion : this; }

    // Points (current points).
    int CountPoints() const;
    CLS_EdPoint* FirstPoint() const { return Current()->first; }
    CLS_EdPoint* LastPoint() const { return Current()->last; }
    CLS_EdPoint* FirstSelectedPoint() const;
    CLS_EdPoint* FirstOf(CLS_EdPoint* a, CLS_EdPoint* b) const;
    int SelectedCount() const;
    int HasSelectedPoints() const;
    FRECT GetRect() const;  // left = min x, top = min y, right = max x, bottom = max y
    int AnyPointInRect(const FRECT& r) const;
    CLS_EdPoint** PointsInRect(const FRECT& r) const;  // process heap, zero-terminated
    int IsClosed() const;
    CLS_EdPoint* NearestPoint(tagFPOINT p) const;
    CLS_EdPoint* NearestSegment(tagFPOINT p) const;
    int Contains(const CLS_EdPoint* node) const;
    float DistanceTo(tagFPOINT p, int bySegments) const;
    int Kept() const { return (state & ST_KEPT) ? 1 : 0; }
    int Selected() const { return (state & ST_SELECTED) ? 1 : 0; }
    int Highlighted() const { return (state & ST_HIGHLIGHT) ? 1 : 0; }
    int SegmentMarked() const { return (state & ST_SEGMARK) ? 1 : 0; }
    int Clockwise() const { return (Current()->state & ST_CLOCKWISE) ? 1 : 0; }

    // Selection and marks.
    int Select(int on);
    int SetKept(int on);
    int Highlight(int on);
    void SelectPoint(CLS_EdPoint* node, int on);
    void SelectAll(int on);
    void ToggleNearestPoint(tagFPOINT p);
    void TogglePointsInRect(const FRECT& r);
    void SelectEvery(int x);
    void MarkPoint(CLS_EdPoint* node);
    void MarkFirstPoint(int on);
    void MarkCoincidentPoints(int on);
    int MarkSegment(int on, CLS_EdPoint* node);

    // Edits (current points).
    int AddPoint(const CLS_EdPoint& tpl);
    int AddPoint(const tagAPOINT& p);
    int InsertBefore(CLS_EdPoint* at, const CLS_EdPoint& tpl);
    int InsertBeforeSelected();
    // owner: the window of the question asked before the last points go.
    int DeleteSelected(HWND owner = nullptr);
    int DeletePoint(CLS_EdPoint* node);
    int TruncateFrom(CLS_EdPoint* node);
    int Close();
    int Reverse();
    int SetFirstPoint(CLS_EdPoint* node);
    CLS_EdLine* SplitAt(tagFPOINT p);
    int Merge(CLS_EdLine* other);
    void Move(tagFPOINT d);
    void ApplyAttributes(const EdPointRecord& r);
    // pen, line type and the clockwise choice of the line dialog.
    void ApplyLineProperties(int32_t newPen, int32_t newType, int clockwise);

    // Versions.
    int SmoothBetween(tagFPOINT p1, tagFPOINT p2);
    int Smooth();
    int SmoothNonUniform(int mode);
    void RestoreSmoothing();
    int Offset(float value);
    void RestoreOffset();

    // Upkeep.
    void UpdateRect();
    void UpdateOrientation();
    void RenumberPoints(int32_t firstIndex = -1);
    void RenumberLines();

    // Drawing between the view's PrepareDC and RestoreDC.
    void Draw(KUK* view, HDC dc, int showBreaks, int showAllPoints, int showNumber, int showFirstPoint) const;
    void DrawOutline(CLS_Kuk* mapping, HDC dc) const;

    // The current points as an array (new[]), count in n.
    tagAPOINT* CopyPoints(int* n) const;
    // The own points (versions dropped) taken from the current ones.
    void TakeCurrentAsOwn();

private:
    void PutState(uint32_t bit, int on, bool versions);
    template <class T> T SetEverywhere(T CLS_EdLine::*field, T value);
    void FreePoints();
    void Unlinked(CLS_EdPoint* p);
    CLS_EdLine* MakeVersion(const tagAPOINT* pts, int n) const;
    CLS_EdLine* MakeNeighbour() const;
    int OwnClose();
    int OwnReverse();
    void Recount();

public:
    int32_t firstSource;
    int32_t lastSource;
    int32_t number;
    int32_t lineType;
    int32_t pen;
    int32_t selectedCount;
    uint32_t state;
    FRECT rect;
    CLS_EdPoint* first;
    CLS_EdPoint* last;
    CLS_EdLine* prevLine;
    CLS_EdLine* nextLine;
    CLS_EdLine* smoothed;
    CLS_EdLine* offsetVersion;
    OPT_Line* options;
    CLS_EdPoint* markedSegment;
};

// Grows r (bottom below top) so that it holds p.
void WidenToPoint(FRECT& r, const tagAPOINT& p);

// The offset of an open polyline by d to side s (+1 / -1). out has room for 4 * n points; the
// result is the number written (n when fewer than two distinct points remain: a copy).
int PolylineOffset(const tagAPOINT* in, int n, float d, int s, tagAPOINT* out);
