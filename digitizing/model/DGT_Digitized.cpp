#include "digitizing/model/DGT_Digitized.h"
#include "nesting/station/model/HN_SessionEvents.h"
#include "digitizing/model/DGT_Kus.h"
#include "digitizing/model/DGT_Layout.h"
#include "digitizing/model/DGT_Line.h"
#include "digitizing/model/DGT_Session.h"
#include "common/SvHeap.h"
#include "common/geom/TEState.h"
#include "nesting/station/model/HN_Outline.h"
#include <algorithm>
#include <new>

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

// A hide's ring from `first` to `at` closed on its first point when it does not end there:
// the new end point repeats the first, pen down. The new end.
int32_t CloseRing(tagAPOINT* out, int32_t first, int32_t at)
{
    // Fewer than three points enclose nothing, closed or not: they are left as they are.
    if (at - first < 3 || (out[at - 1].x == out[first].x && out[at - 1].y == out[first].y))
        return at;
    out[at] = out[first];
    out[at].atr.SetUpDown(1);
    out[at].atr.SetDrill(0);  // the first point's drill is drilled once
    return at + 1;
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

// The outline among the first n lines of set: the boundary line of the largest box (the other
// boundary lines become bad areas; a lone drill is no outline), or -1. Each line's direction in
// clockwise, and in *total the points the object takes (a drill two more).
int32_t ChooseOutline(DGT_LineSet& set, int32_t n, bool* clockwise, size_t* total)
{
    FRECT boxes[DGT_LineSet::MaxLines];
    int32_t candidate = -1;
    for (int32_t i = 0; i < n; ++i) {
        DGT_Line& line = set.lines[i];
        boxes[i] = line.GetBox();
        clockwise[i] = line.IsClockwise() != 0;
        *total += size_t(std::max(line.count, 0));
        for (int32_t q = 0; q < line.count; ++q)
            if (line.attributes[q].IsDrill())
                *total += 2;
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
    return candidate;
}

// The object's name, style, size and width texts from the line set into the layout's lists, and
// its material; false when the layout's memory runs out.
bool NameObject(DGT_Kus& object, const DGT_Session& session, bool material)
{
    const DGT_LineSet& set = *session.lines;
    DGT_Layout& layout = *session.layout;
    try {
        const int name = layout.objectNames.AddText(set.name);
        if (name < 0)
            throw TEState::TEMemory();
        object.nameIndex = name;
        object.styleIndex = layout.styles.Add(set.style, 0);
        if (!material) {
            object.sizeIndex = layout.sizes.Add(set.size, 0);
            object.widthIndex = layout.widths.Add(set.width, 0);
            object.materialIndex = set.materialChoice;
        } else {
            object.sizeIndex = layout.sizes.Add("MAT", 0);
            const char* side = set.materialChoice == 0 ? "M" : (session.IsLeftSide() ? "L" : "R");
            object.widthIndex = layout.widths.Add(side, 0);
            object.materialIndex = -1;
            object.flags = uint16_t((object.flags & ~DGT_Kus::FLAG_MIRROR_MASK) | (set.materialChoice & 0x3));
        }
    } catch (const TEState::TEMemory&) {
        return false;
    }
    return true;
}

// The area, box and centre of the object's outline (its first outerCount points), and its
// direction flag.
void PlaceOutline(DGT_Kus& object, bool clockwise)
{
    object.area = float(HN_OutlineArea(object.points, object.outerCount));
    HN_OutlineExtremes e;
    for (int32_t i = 0; i < object.outerCount; ++i)
        e.Add(object.points[i].x, object.points[i].y);
    object.box = e.Box();
    object.position.x = object.anchor.x = e.CentreX();
    object.position.y = object.anchor.y = e.CentreY();
    if (clockwise)
        object.flags |= DGT_Kus::FLAG_CLOCKWISE;
    else
        object.flags &= uint16_t(~DGT_Kus::FLAG_CLOCKWISE);
}

DGT_Kus* MakeDigitized(DGT_Session* s, bool material)
{
    if (!s || !s->lines || !s->layout)
        return nullptr;
    DGT_LineSet& set = *s->lines;
    DGT_Layout& layout = *s->layout;
    const int32_t n = std::min(std::max(set.currentLine, 0), set.lineCapacity);

    bool clockwise[DGT_LineSet::MaxLines] = {};
    size_t total = 0;
    const int32_t candidate = ChooseOutline(set, n, clockwise, &total);
    if (candidate < 0)
        return nullptr;

    DGT_Kus* k = new (std::nothrow) DGT_Kus();
    if (!k)
        return nullptr;
    // A hide's lines may each take a closing point.
    k->points = SvHeapAllocArray<tagAPOINT>(total + (material ? size_t(n) : 0) + 10);
    if (!k->points) {
        delete k;
        HN_SoundBeep(0xFFFFFFFF);
        return nullptr;
    }
    if (!NameObject(*k, *s, material)) {
        delete k;
        HN_SoundBeep(0xFFFFFFFF);
        return nullptr;
    }
    k->sourceIndex = -1;
    k->pointCount = int32_t(total);
    k->outerCount = set.lines[candidate].count;
    k->cutLineType = 0;
    k->cutSpare = 0;
    k->recordValue = 0;

    int32_t at = CopyLine(set.lines[candidate], clockwise[candidate], 0, k->points, 0);
    if (material) {
        at = CloseRing(k->points, 0, at);
        k->outerCount = at;
    }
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
        const int32_t first = at;
        at = CopyLine(line, clockwise[j], uint16_t(line.GetKind()), k->points, at);
        if (material)
            at = CloseRing(k->points, first, at);
    }
    k->pointCount = at;

    PlaceOutline(*k, clockwise[candidate]);

    if (!layout.AddKus(k)) {
        delete k;
        HN_SoundBeep(0xFFFFFFFF);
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

bool HasClosedOutline(const DGT_Kus& object)
{
    const int32_t n = object.outerCount;
    return object.points && n >= 2 && object.points[0].x == object.points[n - 1].x &&
           object.points[0].y == object.points[n - 1].y;
}

DGT_Kus* MakeDigitizedPiece(DGT_Session* session)
{
    return MakeDigitized(session, false);
}

DGT_Kus* MakeDigitizedMaterial(DGT_Session* session)
{
    return MakeDigitized(session, true);
}

bool HasDigitizedOutline(const DGT_LineSet& set, int32_t lines)
{
    const int32_t n = std::min(std::max(lines, 0), set.lineCapacity);
    for (int32_t i = 0; i < n; ++i)
        if (!set.lines[i].IsLoneDrill() && set.lines[i].GetKind() == DGT_Line::KindBoundary)
            return true;
    return false;
}

int32_t ReturnThroughFirstPoint(const DGT_Line& line)
{
    if (!line.points)
        return -1;
    const tagFPOINT& first = line.points[0];
    const double reach = double(kDgtCloseDistance) * double(kDgtCloseDistance);
    auto atFirst = [&](int32_t j) {
        const double dx = double(line.points[j].x) - first.x, dy = double(line.points[j].y) - first.y;
        return dx * dx + dy * dy <= reach;
    };
    // Repeats of the first point at the start (a double click) or at the end (Close line twice,
    // or a last click beside the first point) fold nothing in.
    int32_t from = 1;
    while (from < line.count && atFirst(from))
        ++from;
    int32_t to = line.count - 1;
    while (to > from && atFirst(to))
        --to;
    for (int32_t j = from; j < to; ++j)
        if (atFirst(j))
            return j;
    return -1;
}

namespace {

// The side of c from the line a-b: positive on the left, negative on the right, 0 on it.
int Side(const tagFPOINT& a, const tagFPOINT& b, const tagFPOINT& c)
{
    const double cross = (double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x);
    return cross > 0 ? 1 : cross < 0 ? -1 : 0;
}

bool SegmentsCross(const tagFPOINT& a, const tagFPOINT& b, const tagFPOINT& c, const tagFPOINT& d)
{
    return Side(a, b, c) * Side(a, b, d) < 0 && Side(c, d, a) * Side(c, d, b) < 0;
}

}  // namespace

bool FindSelfCrossing(const DGT_Line& line, int32_t* earlier, int32_t* later)
{
    const int32_t n = line.points ? line.count : 0;
    if (n < 4)
        return false;
    // The ring's segments: i runs from point i to point i + 1, the last one back to the first
    // point unless the line ends there already.
    const tagFPOINT* p = line.points;
    const bool closed = p[n - 1].x == p[0].x && p[n - 1].y == p[0].y;
    const int32_t segments = closed ? n - 1 : n;
    auto end = [&](int32_t i) -> const tagFPOINT& { return p[(i + 1) % n]; };
    for (int32_t j = 2; j < segments; ++j)
        for (int32_t i = 0; i + 1 < j; ++i) {
            if (i == 0 && j == segments - 1)
                continue;  // neighbours through the first point
            if (SegmentsCross(p[i], end(i), p[j], end(j))) {
                if (earlier)
                    *earlier = i;
                if (later)
                    *later = j;
                return true;
            }
        }
    return false;
}
