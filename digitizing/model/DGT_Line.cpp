#include "digitizing/model/DGT_Line.h"
#include "digitizing/model/DGT_Kus.h"
#include "digitizing/model/DGT_Layout.h"
#include "digitizing/model/DGT_Session.h"
#include "common/SvHeap.h"
#include "common/geom/TEState.h"
#include "nesting/station/model/HN_Outline.h"
#include "runtime/Geometry.h"
#include <algorithm>
#include <cstring>
#include <new>

DGT_Line::DGT_Line()
    : kind(KindBoundary), secondWord(1), points(new tagFPOINT[GrowStep]), attributes(new ATR[GrowStep]), count(0),
      capacity(GrowStep)
{
}

DGT_Line::~DGT_Line()
{
    Clear();
}

void DGT_Line::Clear()
{
    delete[] points;
    delete[] attributes;
    points = nullptr;
    attributes = nullptr;
    count = 0;
    capacity = 0;
}

int DGT_Line::Grow()
{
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
    return 1;
}

int DGT_Line::AddPoint(float x, float y, ATR a)
{
    if (!Grow())
        return 0;
    points[count] = tagFPOINT(x, y);
    attributes[count] = a;
    ++count;
    return 1;
}

int DGT_Line::AddPoint(float x, float y)
{
    if (!Grow())
        return 0;
    points[count] = tagFPOINT(x, y);
    ++count;
    return 1;
}

int DGT_Line::AddFirstPoint()
{
    if (count < 1 || !Grow())
        return 0;
    points[count] = points[0];
    ++count;
    return 1;
}

int DGT_Line::DeletePoint(int i)
{
    if (i < 0 || i >= count)
        return 0;
    std::copy(points + i + 1, points + count, points + i);
    std::copy(attributes + i + 1, attributes + count, attributes + i);
    --count;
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
        MessageBeep(0xFFFFFFFF);
        return 0;
    }
    if (line->count <= 1)
        return 0;
    ++currentLine;
    return 1;
}

namespace {

// Appends the points of line to out from `at`: reversed when it runs counter-clockwise, every
// point with the given pen word, the first pen up and the others pen down.
int32_t CopyLine(const DGT_Line& line, bool clockwise, uint16_t penWord, tagAPOINT* out, int32_t at)
{
    for (int32_t k = 0; k < line.count; ++k) {
        const int32_t src = clockwise ? k : line.count - 1 - k;
        tagAPOINT& p = out[at + k];
        p.x = line.points[src].x;
        p.y = line.points[src].y;
        p.atr = line.attributes[src];
        p.atr.SetPen(penWord, k == 0 ? 0 : 1);
    }
    return at + line.count;
}

// A drill goes to the cut file as a pen-up and a pen-down point of its own at the drilled
// place, with the drill flag and the drill layer as pen word, as the tablet writes a drill:
// an outline point that carried the flag would end the cut file's boundary there.
const uint16_t kDrillLayer = 1;

int32_t AddDrill(const tagAPOINT& at, tagAPOINT* out, int32_t k)
{
    for (int pen = 0; pen < 2; ++pen) {
        tagAPOINT& p = out[k + pen];
        p.x = at.x;
        p.y = at.y;
        p.atr.ClearAtr();
        p.atr.SetDrill(1);
        p.atr.SetPen(kDrillLayer, pen);
    }
    return k + 2;
}

DGT_Kus* MakeDigitized(DGT_Session* s, bool material)
{
    if (!s || !s->lines || !s->layout)
        return nullptr;
    DGT_LineSet& set = *s->lines;
    DGT_Layout& layout = *s->layout;
    const int32_t n = std::min(std::max(set.currentLine, 0), set.lineCapacity);

    bool clockwise[DGT_LineSet::MaxLines] = {};
    FRECT boxes[DGT_LineSet::MaxLines];
    int32_t candidate = -1;
    size_t total = 0;
    for (int32_t i = 0; i < n; ++i) {
        DGT_Line& line = set.lines[i];
        boxes[i] = line.GetBox();
        clockwise[i] = line.IsClockwise() != 0;
        total += size_t(std::max(line.count, 0));
        for (int32_t q = 0; q < line.count; ++q)
            if (line.attributes[q].IsDrill())
                total += 2;
        if (line.IsLoneDrill())
            continue;  // a lone drill is no outline
        if (line.GetKind() != DGT_Line::KindBoundary)
            continue;
        if (candidate < 0) {
            candidate = i;
        } else if (IsSmaller(boxes[candidate], boxes[i])) {
            set.lines[candidate].SetKind(DGT_Line::KindBadArea);
            candidate = i;
        }
    }
    if (candidate < 0)
        return nullptr;

    DGT_Kus* k = new (std::nothrow) DGT_Kus();
    if (!k)
        return nullptr;
    k->points = SvHeapAllocArray<tagAPOINT>(total + 10);
    if (!k->points) {
        delete k;
        MessageBeep(0xFFFFFFFF);
        return nullptr;
    }
    try {
        const int name = layout.objectNames.AddText(set.name);
        if (name < 0)
            throw TEState::TEMemory();
        k->nameIndex = name;
        k->styleIndex = layout.styles.Add(set.style, 0);
        if (!material) {
            k->sizeIndex = layout.sizes.Add(set.size, 0);
            k->widthIndex = layout.widths.Add(set.width, 0);
            k->materialIndex = set.materialChoice;
        } else {
            k->sizeIndex = layout.sizes.Add("MAT", 0);
            const char* side = set.materialChoice == 0 ? "M" : (s->IsLeftSide() ? "L" : "R");
            k->widthIndex = layout.widths.Add(side, 0);
            k->materialIndex = -1;
            k->flags = uint16_t((k->flags & ~DGT_Kus::FLAG_MIRROR_MASK) | (set.materialChoice & 0x3));
        }
    } catch (const TEState::TEMemory&) {
        delete k;
        MessageBeep(0xFFFFFFFF);
        return nullptr;
    }
    k->sourceIndex = -1;
    k->pointCount = int32_t(total);
    k->outerCount = set.lines[candidate].count;
    k->cutLineType = 0;
    k->cutSpare = 0;
    k->recordValue = 0;

    int32_t at = CopyLine(set.lines[candidate], clockwise[candidate], 0, k->points, 0);
    // The outline's drills: its points stay ordinary points, each drill follows the outline.
    for (int32_t q = 0; q < k->outerCount; ++q)
        if (k->points[q].atr.IsDrill()) {
            k->points[q].atr.SetDrill(0);
            at = AddDrill(k->points[q], k->points, at);
        }
    for (int32_t j = 0; j < n; ++j) {
        if (j == candidate)
            continue;
        const DGT_Line& line = set.lines[j];
        if (line.IsLoneDrill()) {
            tagAPOINT p;
            p.x = line.points[0].x;
            p.y = line.points[0].y;
            at = AddDrill(p, k->points, at);
            continue;
        }
        at = CopyLine(line, clockwise[j], uint16_t(line.GetKind()), k->points, at);
    }
    k->pointCount = at;

    k->area = float(HN_OutlineArea(k->points, k->outerCount));
    HN_OutlineExtremes e;
    for (int32_t i = 0; i < k->outerCount; ++i)
        e.Add(k->points[i].x, k->points[i].y);
    k->box = e.Box();
    k->position.x = k->anchor.x = e.CentreX();
    k->position.y = k->anchor.y = e.CentreY();
    if (clockwise[candidate])
        k->flags |= DGT_Kus::FLAG_CLOCKWISE;
    else
        k->flags &= uint16_t(~DGT_Kus::FLAG_CLOCKWISE);

    if (!layout.AddKus(k)) {
        delete k;
        MessageBeep(0xFFFFFFFF);
        return nullptr;
    }
    if (DGT_WorkRecord* w = s->work) {
        const int32_t count = layout.objectCount;
        // The menu's list grows with the layout; a list the heap cannot grow keeps its count.
        if (w->SetMenuEntry(count, count - 1))
            w->menuObjectCount = count;
    }
    return k;
}

}  // namespace

DGT_Kus* MakeDigitizedPiece(DGT_Session* session)
{
    return MakeDigitized(session, false);
}

DGT_Kus* MakeDigitizedMaterial(DGT_Session* session)
{
    return MakeDigitized(session, true);
}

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
    if (annotation >= 0 && !(axis >= 0 && text >= 0))
        a->SetTypPoint(annotation ? 17 : 0);
}
