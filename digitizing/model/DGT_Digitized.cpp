#include "digitizing/model/DGT_Digitized.h"
#include "nesting/station/model/HN_SessionEvents.h"
#include "digitizing/model/DGT_Kus.h"
#include "digitizing/model/DGT_Layout.h"
#include "digitizing/model/DGT_Line.h"
#include "digitizing/model/DGT_Session.h"
#include "common/SvHeap.h"
#include "common/geom/Crossing.h"
#include "common/geom/TEState.h"
#include "nesting/station/model/HN_Outline.h"
#include <algorithm>
#include <cmath>
#include <new>

namespace {

// Appends the points of line at the indices `at` to out from `to`: reversed when it runs
// counter-clockwise, every point with the given pen word, the first pen up and the others pen down.
int32_t CopyLine(const DGT_Line& line, const std::vector<int32_t>& at, bool clockwise, uint16_t penWord,
                 tagAPOINT* out, int32_t to)
{
    const int32_t n = int32_t(at.size());
    for (int32_t k = 0; k < n; ++k) {
        const int32_t src = at[size_t(clockwise ? k : n - 1 - k)];
        tagAPOINT& p = out[to + k];
        p.x = line.points[src].x;
        p.y = line.points[src].y;
        p.atr = line.attributes[src];
        p.atr.SetPen(penWord, k == 0 ? 0 : 1);
    }
    return to + n;
}

// The points of a line that go into the object: a piece's every point, a hide's ring.
std::vector<int32_t> TakenPoints(const DGT_Line& line, bool material)
{
    if (material)
        return DgtRingPoints(line);
    std::vector<int32_t> all(size_t(std::max(line.count, 0)));
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = int32_t(i);
    return all;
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
    k->cutLineType = 0;
    k->cutSpare = 0;
    k->recordValue = 0;

    const DGT_Line& outline = set.lines[candidate];
    int32_t at = CopyLine(outline, TakenPoints(outline, material), clockwise[candidate], 0, k->points, 0);
    k->outerCount = at;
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
        at = CopyLine(line, TakenPoints(line, material), clockwise[j], uint16_t(line.GetKind()), k->points, at);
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

std::vector<int32_t> DgtRingPoints(const DGT_Line& line)
{
    std::vector<int32_t> ring = geom::RingPoints(line.points, line.points ? line.count : 0);
    const auto distance = [&](int32_t i, int32_t j) {
        return std::hypot(double(line.points[i].x) - line.points[j].x, double(line.points[i].y) - line.points[j].y);
    };
    // A hand never lands twice on one point: a last click beside the first point, much nearer to
    // it than to the click before, is the return to it; kept, it would leave a sliver or a spike
    // of no area there. A small zone's own corners stay.
    while (ring.size() > 3) {
        const int32_t last = ring.back(), before = ring[ring.size() - 2];
        const double off = distance(last, ring.front());
        if (off > double(kDgtCloseDistance) || off * 4 >= distance(before, last))
            break;
        ring.pop_back();
    }
    return ring;
}

bool FindSelfCrossing(const DGT_Line& line, int32_t* earlier, int32_t* later, bool* crossing)
{
    if (!line.points || line.count < 3)
        return false;
    return geom::RingMeetsItself(line.points, DgtRingPoints(line), earlier, later, crossing);
}

namespace {

// A line of the hide as its ring: the points, its area and box.
struct Ring {
    const tagFPOINT* p = nullptr;
    std::vector<int32_t> at;
    bool Inside(const tagFPOINT& q) const
    {
        for (size_t k = 0; k < at.size(); ++k) {
            const tagFPOINT &a = p[at[k]], &b = p[at[(k + 1) % at.size()]];
            if (geom::OnSegment(a.x, a.y, b.x, b.y, q.x, q.y))
                return true;
        }
        return geom::InsideRing(p, at, q.x, q.y);
    }
    bool Crosses(const Ring& o) const
    {
        for (size_t k = 0; k < at.size(); ++k)
            for (size_t l = 0; l < o.at.size(); ++l)
                if (geom::SegmentsCross(p[at[k]], p[at[(k + 1) % at.size()]], o.p[o.at[l]],
                                        o.p[o.at[(l + 1) % o.at.size()]]))
                    return true;
        return false;
    }
    // How this ring lies to the other: inside it (on its edge counts), across it, or out of it.
    DgtHideFault::Kind Against(const Ring& o) const
    {
        if (Crosses(o))
            return DgtHideFault::Across;
        size_t in = 0;
        for (int32_t i : at)
            in += o.Inside(p[i]) ? 1 : 0;
        if (in == at.size())
            return DgtHideFault::None;
        if (in > 0)
            return DgtHideFault::Across;
        return Inside(o.p[o.at.front()]) ? DgtHideFault::Around : DgtHideFault::Outside;
    }
};

}  // namespace

DgtHideFault CheckHideZones(const DGT_LineSet& set, int32_t lines)
{
    const int32_t n = std::min(std::max(lines, 0), set.lineCapacity);
    // The boundary as the hide will take it: the boundary line of the largest box.
    int32_t boundary = -1;
    for (int32_t i = 0; i < n; ++i) {
        const DGT_Line& line = set.lines[i];
        if (line.IsLoneDrill() || line.GetKind() != DGT_Line::KindBoundary || line.count < 1)
            continue;
        if (boundary < 0 || IsSmaller(set.lines[boundary].GetBox(), line.GetBox()))
            boundary = i;
    }
    if (boundary < 0)
        return {};
    std::vector<Ring> rings(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        if (!set.lines[i].IsLoneDrill())
            rings[size_t(i)] = Ring{set.lines[i].points, DgtRingPoints(set.lines[i])};
    const Ring& outline = rings[size_t(boundary)];
    int32_t last = boundary;
    double area = std::fabs(geom::RingArea2(outline.p, outline.at)) / 2;
    for (int32_t i = 0; i < n; ++i) {
        if (i == boundary || rings[size_t(i)].at.size() < 3)
            continue;
        const DgtHideFault::Kind k = rings[size_t(i)].Against(outline);
        if (k != DgtHideFault::None)
            return {k, i, boundary};
        // Zones that overlap would take their common part away twice.
        for (int32_t j = 0; j < i; ++j)
            if (j != boundary && rings[size_t(j)].at.size() >= 3 &&
                rings[size_t(i)].Against(rings[size_t(j)]) != DgtHideFault::Outside)
                return {DgtHideFault::Overlap, i, j};
        last = i;
        if (set.lines[i].GetKind() != DGT_Line::KindInternal)
            area -= std::fabs(geom::RingArea2(rings[size_t(i)].p, rings[size_t(i)].at)) / 2;
    }
    if (!(area > 0))
        return {DgtHideFault::NoArea, last, boundary};
    return {};
}
