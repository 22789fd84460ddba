// A drawing without blocks read as one outline: every drawing entity of the ENTITIES section,
// no boundary, names or layer assignments.
#include "drivers/dxf/DxfOutline.h"
#include "drivers/dxf/DxfReader.h"
#include "drivers/dxf/ImportDXF.h"
#include "common/geom/Crossing.h"
#include "common/geom/Plane.h"
#include "common/geom/SameChain.h"
#include "runtime/Log.h"
#include "common/SvHeap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

using namespace dxfimp;

namespace {

// The pen of a layer: the number its name holds, else its index; 0 without a layer list.
int LayerPen(const DXFReader& doc, int layer)
{
    if (!doc.layers || layer < 0 || layer >= doc.layers->GetCount())
        return 0;
    const char* name = doc.layers->GetName(layer);
    if (!name)
        return 0;
    for (const char* c = name; *c; ++c)
        if (*c >= '0' && *c <= '9')
            return std::atoi(c);
    return layer;
}

// The points one entity of the list gave, [from, to) of the outline.
struct Span {
    uint32_t from = 0, to = 0;
};

// The drawing entities of the ENTITIES list into the outline (those `take` marks, every one
// when it is null), each line drawn twice taken once; spans, when given, gets what each gave.
unsigned AddEntities(const DXFReader& doc, Outline& o, float chord, const std::vector<char>* take,
                     std::vector<Span>* spans)
{
    unsigned dropped = 0;
    const uint32_t count = doc.entities ? doc.entities->GetCount() : 0;
    if (spans)
        spans->assign(count, Span());
    for (uint32_t i = 0; i < count; ++i) {
        const TEntity* e = (*doc.entities)[i];
        if (!e || (take && !(*take)[i]))
            continue;
        const int type = e->GetType();
        const uint32_t mark = o.Count();
        if (type == DXFW_POINT) {
            if (!Finite(e->base))
                continue;
            const int pen = e->layer == 0 ? 1 : e->layer;
            if (pen < 0)
                continue;
            o.GrowPoints(2);
            o.Add(e->base.x, e->base.y, pen, 0, F_DRILL);
            o.Add(e->base.x, e->base.y, pen, 1, F_DRILL);
            Settle(o, mark, doc, type);
        } else {
            int pen = LayerPen(doc, e->layer);
            if (pen < 0)
                continue;
            if (pen == 0)
                pen = 1;
            switch (type) {
            case DXFW_LINE: AddLine(o, *static_cast<const TEntLine*>(e), pen); break;
            case DXFW_CIRCLE: AddCircle(o, *static_cast<const TEntCircle*>(e), pen, chord, false); break;
            case DXFW_ARC: AddArc(o, *static_cast<const TEntArc*>(e), pen); break;
            case DXFW_POLYLINE: AddPolyline(o, *static_cast<const TEntPolyline*>(e), pen, true, false); break;
            case DXFW_LWPOLYLINE: AddLWPolyline(o, *static_cast<const TEntLWPolyline*>(e), pen); break;
            case DXFW_SPLINE: AddSpline(o, *static_cast<const TEntSpline*>(e), pen, false); break;
            case DXFW_ELLIPSE: AddEllipse(o, *static_cast<const TEntEllipse*>(e), pen); break;
            case DXFW_TEXT: case DXFW_INSERT: case DXFW_ATTDEF: case DXFW_ATTRIB: break;
            default: ++dropped; break;
            }
            Settle(o, mark, doc, type);
        }
        if (spans)
            (*spans)[i] = Span{mark, o.Count()};
    }
    // Copies are taken out here unless the caller keeps the entities' spans (and takes them out
    // by chain).
    if (!spans)
        DropCopies(o, 0);
    return dropped;
}

std::unique_ptr<DXFReader> Parsed(const char* file)
{
    std::unique_ptr<DXFReader> doc(new DXFReader(file, 0));
    doc->Parse();
    doc->Close();
    return doc;
}

int Read(const char* file, CLS_IOKUS* piece, float scale, float chord, double* origin)
{
    const std::unique_ptr<DXFReader> doc = Parsed(file);
    Outline o(scale, 4000);
    const unsigned dropped = AddEntities(*doc, o, chord, nullptr, nullptr);
    if (dropped)
        log_debug("IMP_DXF->%u entities passed over in %s\n", dropped, file);
    const uint32_t n = o.Count();
    origin[0] = o.OriginX();
    origin[1] = o.OriginY();
    o.GiveTo(piece, 0);
    return n >= 1 ? 1 : 0;
}

// A closed chain of the drawing, its points [first, last] of the outline.
struct Chain {
    uint32_t first = 0, last = 0;
    double area = 0;
    FRECT box;
    int depth = 0;    // how many chains it lies within
    int parent = -1;  // the smallest of them
    int group = -1;   // the outline apart (the piece) it belongs to
    bool crosses = false;  // its edges cross another chain's: it nests with none
    uint32_t Count() const { return last - first + 1; }
};

bool Inside(const tagAPOINT& q, const tagAPOINT* p, const Chain& c)
{
    return geom::Inside(q.x, q.y, p + c.first, c.Count());
}

// Chain c lies within chain d: every point of it.
bool Within(const tagAPOINT* p, const Chain& c, const Chain& d)
{
    if (!(d.area > c.area) || c.box.left < d.box.left || c.box.right > d.box.right || c.box.bottom < d.box.bottom ||
        c.box.top > d.box.top)
        return false;
    for (uint32_t i = c.first; i <= c.last; ++i)
        if (!Inside(p[i], p, d))
            return false;
    return true;
}

// The closed chains of the outline that enclose an area, copies of an earlier chain left out
// (their points, into `copies`, are nobody's).
std::vector<Chain> Chains(const Outline& o, std::vector<Span>& copies)
{
    std::vector<Chain> chains;
    const tagAPOINT* P = o.Count() ? &const_cast<Outline&>(o)[0] : nullptr;
    geom::CopyFinder finder;
    uint32_t start = 0, first = 0, last = 0;
    while (NextChain(P, o.Count(), start, first, last)) {
        start = last;
        Chain c;
        c.first = first;
        c.last = last;
        c.area = geom::Area(P + first, c.Count());
        if (!(c.area > 0))
            continue;
        if (finder.FindOrKeep(P, first, last) >= 0) {
            copies.push_back(Span{first, last + 1});
            continue;
        }
        Bounds(P, first, last + 1, c.box);
        chains.push_back(c);
    }
    return chains;
}

// Lends an outline's points to a piece for the chain search.
struct Lent {
    CLS_IOKUS k;
    explicit Lent(Outline& o)
    {
        k.outline = o.Count() ? &o[0] : nullptr;
        k.outlineCount = o.Count();
    }
    ~Lent() { k.outline = nullptr; }
    Lent(const Lent&) = delete;
    Lent& operator=(const Lent&) = delete;
};

bool BoxesOverlap(const FRECT& a, const FRECT& b)
{
    return a.left <= b.right && b.left <= a.right && a.bottom <= b.top && b.bottom <= a.top;
}

// The edges of chains c and d cross properly somewhere (a touch, or a stretch both run along, is
// no crossing). Only the edges of d within c's box are asked of c's edges within d's box.
bool ChainsCross(const tagAPOINT* P, const Chain& c, const Chain& d)
{
    const auto edges = [P](const Chain& a, const FRECT& in) {
        std::vector<uint32_t> e;
        for (uint32_t i = a.first; i <= a.last; ++i) {
            const tagAPOINT& p = P[i];
            const tagAPOINT& q = P[i < a.last ? i + 1 : a.first];
            if (std::max(p.x, q.x) >= in.left && std::min(p.x, q.x) <= in.right && std::max(p.y, q.y) >= in.bottom &&
                std::min(p.y, q.y) <= in.top)
                e.push_back(i);
        }
        return e;
    };
    const std::vector<uint32_t> ec = edges(c, d.box), ed = edges(d, c.box);
    for (const uint32_t i : ec)
        for (const uint32_t j : ed)
            if (geom::SegmentsCross(P[i], P[i < c.last ? i + 1 : c.first], P[j], P[j < d.last ? j + 1 : d.first]))
                return true;
    return false;
}

// The pairs of chains (indices, the earlier first) whose edges cross each other, each chain of
// them marked: neither lies within the other, yet they overlap.
std::vector<std::pair<size_t, size_t>> MarkCrossing(const tagAPOINT* P, std::vector<Chain>& chains)
{
    std::vector<size_t> order(chains.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return chains[a].box.left < chains[b].box.left; });
    std::vector<std::pair<size_t, size_t>> pairs;
    for (size_t i = 0; i < order.size(); ++i)
        for (size_t j = i + 1; j < order.size() && chains[order[j]].box.left <= chains[order[i]].box.right; ++j) {
            const size_t a = std::min(order[i], order[j]), b = std::max(order[i], order[j]);
            if (BoxesOverlap(chains[a].box, chains[b].box) && ChainsCross(P, chains[a], chains[b])) {
                pairs.emplace_back(a, b);
                chains[a].crosses = chains[b].crosses = true;
            }
        }
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

// The outlines apart by depth: a chain within no other is a piece, one within a piece its hole
// (an inner contour), one within a hole a piece of its own, and so on. Each chain is given its
// depth, the smallest chain it lies within and its group: its own piece's, or the piece its hole
// belongs to. A chain that crosses another is a piece of its own and holds none. Returns the
// pieces' chains.
std::vector<size_t> OutlinesApart(const tagAPOINT* P, std::vector<Chain>& chains)
{
    // Only a chain whose box holds the middle of c's box can hold c: the chains are kept in the
    // cells of a grid their boxes cover, and each is asked of the chains of its middle's cell.
    FRECT all = chains.empty() ? FRECT() : chains[0].box;
    for (const Chain& c : chains) {
        all.left = std::min(all.left, c.box.left);
        all.right = std::max(all.right, c.box.right);
        all.bottom = std::min(all.bottom, c.box.bottom);
        all.top = std::max(all.top, c.box.top);
    }
    const int side = 256;
    const double w = std::max(double(all.right) - all.left, 1e-3) / side;
    const double h = std::max(double(all.top) - all.bottom, 1e-3) / side;
    const auto col = [&](double x) { return std::max(0, std::min(side - 1, int((x - all.left) / w))); };
    const auto row = [&](double y) { return std::max(0, std::min(side - 1, int((y - all.bottom) / h))); };
    std::vector<std::vector<uint32_t>> cells(size_t(side) * side);
    for (uint32_t d = 0; d < chains.size(); ++d)
        for (int r = row(chains[d].box.bottom); r <= row(chains[d].box.top); ++r)
            for (int q = col(chains[d].box.left); q <= col(chains[d].box.right); ++q)
                cells[size_t(r) * side + size_t(q)].push_back(d);
    for (size_t c = 0; c < chains.size(); ++c) {
        const FRECT& b = chains[c].box;
        const double mx = (double(b.left) + b.right) / 2, my = (double(b.bottom) + b.top) / 2;
        for (const uint32_t d : cells[size_t(row(my)) * side + size_t(col(mx))])
            if (d != c && !chains[c].crosses && !chains[d].crosses && Within(P, chains[c], chains[d])) {
                ++chains[c].depth;
                if (chains[c].parent < 0 || chains[d].area < chains[size_t(chains[c].parent)].area)
                    chains[c].parent = int(d);
            }
    }
    std::vector<size_t> apart;
    for (size_t c = 0; c < chains.size(); ++c)
        if (chains[c].depth % 2 == 0) {
            chains[c].group = int(apart.size());
            apart.push_back(c);
        }
    for (Chain& c : chains)
        if (c.group < 0 && c.parent >= 0)
            c.group = chains[size_t(c.parent)].group;
    return apart;
}

// The entities that lie beyond the reach of the drawing's one outline (farther from its box
// than ImportDXF::FarReach or its own span) marked in far_; how many they are.
unsigned MarkFar(const tagAPOINT* P, const Chain& outline, const std::vector<Span>& spans, std::vector<char>& far_)
{
    FRECT box;
    Bounds(P, outline.first, outline.last + 1, box);
    const double reach =
        std::max(ImportDXF::FarReach, std::max(double(box.right) - box.left, double(box.top) - box.bottom));
    for (size_t i = 0; i < spans.size(); ++i)
        for (uint32_t q = spans[i].from; q < spans[i].to && !far_[i]; ++q) {
            const double d = std::max({double(box.left) - P[q].x, P[q].x - double(box.right),
                                       double(box.bottom) - P[q].y, P[q].y - double(box.top), 0.0});
            far_[i] = !(d <= reach);
        }
    unsigned farCount = 0;
    for (char f : far_)
        farCount += f ? 1 : 0;
    return farCount;
}

// The outline apart an entity goes with: the one whose chain (or hole) it draws, else the one of
// the smallest chain that holds its first point; -1 outside all of them.
int GroupOf(const tagAPOINT* P, const Span& s, const std::vector<Chain>& chains)
{
    // The chains lie one after another in the outline, in their order: the one that holds the
    // entity's first point, if any, is the last that begins at or before it.
    const auto after = std::upper_bound(chains.begin(), chains.end(), s.from,
                                        [](uint32_t at, const Chain& c) { return at < c.first; });
    if (after != chains.begin() && s.from <= (after - 1)->last)
        return (after - 1)->group;
    int group = -1;
    double smallest = 0;
    const tagAPOINT& q = P[s.from];
    for (const Chain& c : chains)
        if ((smallest == 0 || c.area < smallest) && q.x >= c.box.left && q.x <= c.box.right && q.y >= c.box.bottom &&
            q.y <= c.box.top && Inside(q, P, c)) {
            smallest = c.area;
            group = c.group;
        }
    return group;
}

// The entities each outline apart takes (with one outline, all but those beyond its reach);
// `outside`: how many are left out.
std::vector<std::vector<char>> Shares(const tagAPOINT* P, const std::vector<Span>& spans,
                                      const std::vector<Chain>& chains, const std::vector<size_t>& apart,
                                      const std::vector<Span>& copies, const std::vector<char>& far_,
                                      unsigned& outside)
{
    std::vector<std::vector<char>> take(apart.size(), std::vector<char>(spans.size(), 0));
    outside = 0;
    for (size_t i = 0; i < spans.size(); ++i) {
        const Span& s = spans[i];
        if (s.to <= s.from)
            continue;
        if (apart.size() == 1) {
            take[0][i] = far_[i] ? 0 : 1;
            outside += far_[i] ? 1 : 0;
            continue;
        }
        bool copy = false;
        for (const Span& c : copies)
            copy = copy || (s.from >= c.from && s.from < c.to);
        if (copy)
            continue;  // a copy of an outline: the outline is taken
        const int group = GroupOf(P, s, chains);
        if (group < 0) {
            ++outside;
            continue;
        }
        take[size_t(group)][i] = 1;
    }
    return take;
}

// One outline apart read again on its own from the entities it takes, its points less its own
// origin, its largest chain the boundary.
CLS_IOKUS* OnePiece(const DXFReader& doc, const std::vector<char>& take, float scale, float chord,
                    ImportDXF& finder, double origin[2])
{
    Outline one(scale, 4000);
    AddEntities(doc, one, chord, &take, nullptr);
    std::unique_ptr<CLS_IOKUS> piece(new CLS_IOKUS);
    piece->pieceNumber = 1;
    uint32_t boundary = 0;
    {
        Lent lent(one);
        std::vector<Span> copies;
        const std::vector<Chain> own = Chains(one, copies);
        size_t best = 0;
        for (size_t c = 1; c < own.size(); ++c)
            if (own[c].area > own[best].area)
                best = c;
        if (!own.empty())
            boundary = finder.MoveBoundary(&lent.k, own[best].first, own[best].last);
    }
    ChainRuns(one, boundary);
    origin[0] = one.OriginX();
    origin[1] = one.OriginY();
    one.GiveTo(piece.get(), boundary);
    SetRects(piece.get());
    return piece.release();
}

int ReadApart(const char* file, float scale, float chord, DxfApartSink sink, void* context, unsigned* leftOut,
              std::vector<std::pair<int, int>>* crossing)
{
    const std::unique_ptr<DXFReader> doc = Parsed(file);
    Outline o(scale, 4000);
    std::vector<Span> spans;
    AddEntities(*doc, o, chord, nullptr, &spans);
    ImportDXF finder;
    std::vector<Span> copies;
    std::vector<Chain> chains = Chains(o, copies);
    const tagAPOINT* P = o.Count() ? &o[0] : nullptr;
    const std::vector<std::pair<size_t, size_t>> crossed = MarkCrossing(P, chains);
    const std::vector<size_t> apart = OutlinesApart(P, chains);
    if (apart.empty())
        return 0;
    if (crossing)
        for (const auto& x : crossed)
            crossing->emplace_back(chains[x.first].group + 1, chains[x.second].group + 1);
    // One outline: the drawing is one piece, but for what lies beyond its reach, which is left out.
    std::vector<char> far_(spans.size(), 0);
    if (apart.size() == 1 && MarkFar(P, chains[apart[0]], spans, far_) == 0)
        return 0;
    unsigned outside = 0;
    const std::vector<std::vector<char>> take = Shares(P, spans, chains, apart, copies, far_, outside);
    if (leftOut)
        *leftOut = outside;
    int pieces = 0;
    for (size_t a = 0; a < apart.size(); ++a) {
        double origin[2] = {0, 0};
        CLS_IOKUS* piece = OnePiece(*doc, take[a], scale, chord, finder, origin);
        sink(context, piece, origin);
        ++pieces;
    }
    return pieces;
}

}  // namespace

int ReadSimpleDXF(const char* file, CLS_IOKUS* piece, float scale, float chord)
{
    double origin[2] = {0, 0};
    const int r = ReadSimpleDXF(file, piece, scale, chord, origin);
    if (r == 1 && (origin[0] != 0 || origin[1] != 0)) {
        // Where the drawing has it.
        tagAPOINT at;
        at.x = float(origin[0]);
        at.y = float(origin[1]);
        MoveKus(piece, at);
    }
    return r;
}

int ReadSimpleDXF(const char* file, CLS_IOKUS* piece, float scale, float chord, double* origin)
{
    double none[2];
    if (!origin)
        origin = none;
    origin[0] = origin[1] = 0;
    if (!file || !piece)
        return 0;
    try {
        return Read(file, piece, scale, chord, origin);
    } catch (...) {
        // Memory ran out (or the outline grew past its limit): the piece stays as it was.
        log_debug("IMP_DXF->simple reading of %s failed\n", file);
        return 0;
    }
}

int ReadSimpleDXFApart(const char* file, float scale, float chord, DxfApartSink sink, void* context,
                       unsigned* leftOut, std::vector<std::pair<int, int>>* crossing)
{
    if (leftOut)
        *leftOut = 0;
    if (crossing)
        crossing->clear();
    if (!file || !sink)
        return 0;
    try {
        return ReadApart(file, scale, chord, sink, context, leftOut, crossing);
    } catch (...) {
        log_debug("IMP_DXF->reading of the outlines apart in %s failed\n", file);
        return 0;
    }
}
