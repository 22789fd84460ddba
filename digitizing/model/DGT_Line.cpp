/*
 * Collects the points of digitized lines, tells whether a line is closed and which way it runs,
 * and sets the attributes of a point. A line keeps points and attributes in two arrays paired by
 * index, so growing and deleting treat both alike. A line set allocates its lines up front and
 * steps to the next with CloseLine.
 */
#include "digitizing/model/DGT_Line.h"
#include "nesting/station/model/HN_SessionEvents.h"
#include "digitizing/model/DGT_Kus.h"
#include "common/SvHeap.h"
#include "common/geom/TEState.h"
#include "nesting/station/model/HN_Outline.h"
#include "runtime/Geometry.h"
#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

DGT_Line::DGT_Line()
    : kind(KindBoundary), secondWord(1), points(new tagFPOINT[GrowStep]), attributes(new ATR[GrowStep]), count(0),
      capacity(GrowStep), revision(0)
{
    Changed();
}

// One counter serves all lines, so each number handed out is new: a line that is emptied and
// refilled does not return to an earlier revision.
void DGT_Line::Changed()
{
    static std::atomic<uint64_t> changes{0};
    revision = ++changes;
}

DGT_Line::~DGT_Line()
{
    Clear();
}

// Leaves the line usable: with capacity 0, the next AddPoint makes Grow allocate fresh arrays.
void DGT_Line::Clear()
{
    delete[] points;
    delete[] attributes;
    points = nullptr;
    attributes = nullptr;
    count = 0;
    capacity = 0;
    Changed();
}

int DGT_Line::Grow()
{
    // Keeps a slot free beyond the one about to be written. Both new arrays must exist before the
    // old ones go, so a failure leaves the line as it was.
    if (count + 1 < capacity)
        return 1;
    const int32_t grown = capacity + GrowStep;
    tagFPOINT* p = new (std::nothrow) tagFPOINT[grown];
    ATR* a = new (std::nothrow) ATR[grown];
    if (!p || !a) {
        delete[] p;
        delete[] a;
        return 0;
    }
    std::copy(points, points + count, p);
    std::copy(attributes, attributes + count, a);
    delete[] points;
    delete[] attributes;
    points = p;
    attributes = a;
    capacity = grown;
    Changed();
    return 1;
}

int DGT_Line::AddPoint(float x, float y, ATR a)
{
    if (!Grow())
        return 0;
    points[count] = tagFPOINT(x, y);
    attributes[count] = a;
    ++count;
    Changed();
    return 1;
}

int DGT_Line::AddPoint(float x, float y)
{
    if (!Grow())
        return 0;
    points[count] = tagFPOINT(x, y);
    ++count;
    Changed();
    return 1;
}

int DGT_Line::AddFirstPoint()
{
    if (count < 1 || !Grow())
        return 0;
    points[count] = points[0];
    ++count;
    Changed();
    return 1;
}

int DGT_Line::DeletePoint(int i)
{
    if (i < 0 || i >= count)
        return 0;
    std::copy(points + i + 1, points + count, points + i);
    std::copy(attributes + i + 1, attributes + count, attributes + i);
    --count;
    Changed();
    return 1;
}

FRECT DGT_Line::GetBox() const
{
    // From the first point, not from 0, 0: a box that always reached the origin would let a
    // small line far out beat a larger one near it.
    if (count < 1 || !points)
        return FRECT();
    HN_OutlineExtremes e;
    for (int32_t i = 0; i < count; ++i)
        e.Add(points[i].x, points[i].y);
    return e.Box();
}

int DGT_Line::IsClockwise() const
{
    if (count < 2 || !points)
        return 0;
    tagAPOINT* closed = SvHeapAllocArray<tagAPOINT>(size_t(count) + 10);
    if (!closed)
        return 1;  // kept in its digitized order
    for (int32_t i = 0; i < count; ++i) {
        closed[i].x = points[i].x;
        closed[i].y = points[i].y;
    }
    // An open line is closed in the copy alone: three corners become four points there, and the
    // line itself keeps its three.
    int32_t n = count;
    if (points[n - 1] != points[0]) {
        closed[n].x = points[0].x;
        closed[n].y = points[0].y;
        ++n;
    }
    const int result = ClockWise(closed, n) != 0 ? 1 : 0;
    SvHeapFree(closed);
    return result;
}

// The comparison is exact, so a near return counts as open; two equal points count as closed.
int DGT_Line::IsClosed() const
{
    return count >= 2 && points && points[count - 1].x == points[0].x && points[count - 1].y == points[0].y;
}

DGT_LineSet::DGT_LineSet()
    : materialMode(0), active(0), lines(new DGT_Line[MaxLines]), materialChoice(0), penNumber(0), currentLine(0),
      lineCapacity(MaxLines)
{
    name[0] = style[0] = size[0] = width[0] = fileName[0] = '\0';
}

DGT_LineSet::~DGT_LineSet()
{
    Clear();
    delete[] lines;
}

void DGT_LineSet::Clear()
{
    name[0] = style[0] = size[0] = width[0] = '\0';
    materialChoice = 0;
    penNumber = 0;
    for (int32_t i = 0; i < lineCapacity; ++i)
        lines[i].Clear();
}

int DGT_LineSet::CloseLine()
{
    DGT_Line* line = Current();
    if (!line) {
        HN_SoundBeep(0xFFFFFFFF);
        return 0;
    }
    // A line of one point or none stays current, without a beep, and can take further points.
    if (line->count <= 1)
        return 0;
    ++currentLine;
    return 1;
}

// A negative argument leaves its attribute alone, 0 clears it and a positive value sets it, except
// where two exclude each other. Turn wins over smooth: 1 and 1 give a turn point only, while
// smooth 1 with turn -1 clears the turn.
void SetDigPointAttributes(ATR* a, int turn, int smooth, int stencil, int drill, int notch, int sNotch, int wNotch,
                           int axis, int arc, int text, int annotation)
{
    if (!a)
        return;
    if (turn >= 0) {
        a->SetTurn(turn != 0);
        a->SetSm(0);
    }
    if (smooth >= 0) {
        if (turn >= 0) {
            a->SetSm(a->IsTurn() ? 0 : smooth != 0);
        } else {
            a->SetSm(smooth != 0);
            if (a->IsSm())
                a->SetTurn(0);
        }
    }
    if (stencil >= 0)
        a->SetSt(stencil != 0);
    if (drill >= 0)
        a->SetDrill(drill != 0);
    if (notch >= 0)
        a->SetNotch(notch != 0);
    if (sNotch >= 0)
        a->SetSNotch(sNotch != 0);
    if (wNotch >= 0) {
        if (sNotch >= 0) {
            a->SetWNotch(a->IsSNotch() ? 0 : wNotch != 0);
        } else {
            a->SetSNotch(0);
            a->SetWNotch(wNotch != 0);
        }
    }
    if (axis >= 0)
        a->SetTypPoint(axis ? 13 : 0);
    if (arc >= 0)
        a->SetArc(arc != 0);
    if (text >= 0 && axis < 0)
        a->SetTypPoint(text ? 3 : 0);
    // Axis, text and annotation share one point type, and the last write stands: text 1 with
    // annotation 0 ends at 0, axis 1 with annotation 1 and text -1 at 17. When axis and text are
    // both given, the axis value stays whatever annotation says.
    if (annotation >= 0 && !(axis >= 0 && text >= 0))
        a->SetTypPoint(annotation ? 17 : 0);
}
