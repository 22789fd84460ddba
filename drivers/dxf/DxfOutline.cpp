/*
 * Turns DXF entities into the point array of a piece and then tidies that array. The Add functions
 * sample lines, arcs, polylines and curves and pass the points through Outline::Add, which maps
 * them out of the entity's plane, scales them and stores them as floats relative to the first
 * point. They reserve room with GrowPoints first, and a coordinate too large for a float only
 * raises a flag, which Settle must clear after the entity. DropCopies and ChainRuns then work on
 * the stored runs, GiveTo hands the array to the piece, and SetRects measures it.
 */
#include "drivers/dxf/DxfOutline.h"

#include "drivers/dxf/DxfReader.h"
#include "common/geom/SameChain.h"
#include "common/SvHeap.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <deque>
#include <unordered_map>
#include <vector>

namespace dxfimp {

namespace {
const double DegPerRad = 57.29577951308;
const double TwoPi = 6.283185307179586;
}

// Builds the axes of the entity's plane by the DXF arbitrary axis rule. For the normal (0, 0, -1)
// a becomes (-1, 0, 0), so ax is (-1, 0, 0) and ay is (0, 1, 0): the drawing is mirrored in x.
Plane::Plane(const DXFVECTOR& normal, double elevation) : z(elevation)
{
    const double len = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
    // Written as a negation so that a NaN length also ends here. A normal without direction leaves
    // the plane as the identity.
    if (!(len > 0) || !std::isfinite(len))
        return;
    const double n[3] = {normal.x / len, normal.y / len, normal.z / len};
    if (n[0] == 0 && n[1] == 0 && n[2] == 1)
        return;
    identity = false;
    const double limit = 1.0 / 64.0;
    // x axis: world y (or world z) crossed with the normal, then the y axis completes it.
    double a[3];
    // Close to the z axis the cross product with world z shrinks towards zero and gives no usable
    // direction, so world y takes its place.
    if (std::fabs(n[0]) < limit && std::fabs(n[1]) < limit) {
        a[0] = n[2];  // (0, 1, 0) x n
        a[1] = 0;
        a[2] = -n[0];
    } else {
        a[0] = -n[1];  // (0, 0, 1) x n
        a[1] = n[0];
        a[2] = 0;
    }
    const double al = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    for (int i = 0; i < 3; ++i) {
        ax[i] = a[i] / al;
        az[i] = n[i];
    }
    // The normal and ax are perpendicular unit vectors, so their cross product has length one and
    // needs no scaling.
    ay[0] = n[1] * ax[2] - n[2] * ax[1];
    ay[1] = n[2] * ax[0] - n[0] * ax[2];
    ay[2] = n[0] * ax[1] - n[1] * ax[0];
}


// `mark` is the point count from before the entity. One coordinate out of range takes all of the
// entity's points out again, not just the bad one, and reports its type; the flag is cleared so
// that the next entity is judged by itself.
bool Settle(Outline& o, uint32_t mark, const DXFReader& doc, int type)
{
    if (!o.OutOfRange())
        return true;
    o.ClearOutOfRange();
    o.Truncate(mark);
    doc.ReportEntity(type);
    return false;
}


// Counts the whole arc steps in a length, rounding down, so a length below one step gives 0 and
// callers add their own minimum.
int ArcSegments(double length)
{
    const double n = length / ArcStep;
    // Catches NaN as well as negative lengths.
    if (!(n >= 0))
        return 0;
    // The cap comes before the cast, because converting a double beyond the range of int is
    // undefined.
    if (n >= DXF_MAX_CURVE_SEGMENTS)
        return DXF_MAX_CURVE_SEGMENTS;
    return int(n);
}

Outline::Outline(double u, uint32_t initial) : unit(u), p(nullptr), n(0), cap(0)
{
    p = SvHeapAllocArray<tagAPOINT>(initial);
    if (!p)
        throw DXFEx_Memory();
    cap = initial;
}

// A probe has room for three points and uses two slots: the first point stays in slot 0 and each
// later one overwrites slot 1, while n goes on counting.
Outline::Outline(double u, Probe) : Outline(u, 3)
{
    keep = 1;
}

Outline::~Outline() { SvHeapFree(p); }

// Makes room for `budget` more points. With 1000 points in a full array of 1000 and a budget of
// 10, need is 1011 and the new size is the larger of 1500 and 4511; in big arrays the growth by
// half wins, which keeps the number of reallocations low.
void Outline::GrowPoints(uint64_t budget)
{
    // One spare point stays free for the array handed to the piece.
    const uint64_t need = uint64_t(n) + budget + 1;
    if (need <= cap)
        return;
    // Tested before the return for probes, so a probe fails at the same point count as a real
    // outline.
    if (need > MaxPiecePoints)
        throw DXFEx_Boundary();
    if (keep < cap)
        return;  // a probe keeps its two points
    uint64_t want = std::max<uint64_t>(uint64_t(cap) + cap / 2, need + 3500);
    // need is at most MaxPiecePoints here, so the clamped size still covers it.
    if (want > MaxPiecePoints + 1)
        want = MaxPiecePoints + 1;
    void* q = SvHeapRealloc(p, size_t(want) * sizeof(tagAPOINT));
    if (!q)
        throw DXFEx_Memory();
    p = static_cast<tagAPOINT*>(q);
    cap = uint32_t(want);
}

// Gives the place Add would store the point at, without adding it, so that callers can compare it
// with points already stored. It uses the plane in force at the moment and does not check the
// range.
tagAPOINT Outline::Stored(double x, double y) const
{
    double wx = x, wy = y;
    if (plane)
        plane->Map(x, y, wx, wy);
    tagAPOINT t;
    t.x = float(wx * unit - ox);
    t.y = float(wy * unit - oy);
    return t;
}

void Outline::Add(double x, double y, int pen, int down, uint16_t flags)
{
    // Room for this point and the spare one is there but when the array is full.
    if (uint64_t(n) + 2 > cap)
        GrowPoints(1);
    double wx = x, wy = y;
    if (plane)
        plane->Map(x, y, wx, wy);
    wx *= unit;
    wy *= unit;
    // A point that does not fit is stored at the origin instead. The count and the pen sequence go
    // on as usual, so the entity functions need no check of their own, and Settle removes the
    // points afterwards.
    if (!FitsFloat(wx) || !FitsFloat(wy)) {
        outOfRange = true;
        wx = ox;
        wy = oy;
    } else if (!hasOrigin) {
        // The first point that fits becomes the origin and is stored as (0, 0). The subtraction is
        // done in double: 500000.25 followed by 500010.5 is stored as 0 and 10.25, where a float
        // of the full value would lose fine digits.
        hasOrigin = true;
        ox = wx;
        oy = wy;
    } else if (!FitsFloat(wx - ox) || !FitsFloat(wy - oy)) {
        outOfRange = true;
        wx = ox;
        wy = oy;
    }
    tagAPOINT& t = p[n < keep ? n : keep];
    ++n;
    t.x = float(wx - ox);
    t.y = float(wy - oy);
    // The slot may hold an earlier point or fresh memory, so the attributes are cleared before the
    // pen and flags go in.
    t.atr.ClearAtr();
    t.atr.SetPen(pen >= 0 && pen <= ATR::PEN_LIMIT ? uint16_t(pen) : uint16_t(0), down);
    t.atr.SetAtr(uint16_t(t.atr.GetAtr() | flags));
}

// For points that are already in stored form: no plane, unit or origin is applied, and the origin
// is not set by them.
void Outline::AddStored(const tagAPOINT& q)
{
    GrowPoints(1);
    p[n < keep ? n : keep] = q;
    ++n;
}

// Passes ownership of the array to the piece after freeing the one it had. The outline is left
// empty with no capacity, so its destructor does not free the array given away. `boundary` is the
// number of leading points that SetRects takes as the boundary.
void Outline::GiveTo(CLS_IOKUS* piece, uint32_t boundary)
{
    SvHeapFree(piece->outline);
    piece->outline = p;
    piece->outlineCount = n;
    piece->outlineBoundaryCount = boundary;
    p = nullptr;
    n = cap = 0;
}

// Looks from `start` for the next closed chain: one or more runs, each starting near the end of
// the one before, whose last point comes back to the first. A run that starts elsewhere begins a
// new chain. On success [first, last] holds the chain, and the caller goes on from `last`.
bool NextChain(const tagAPOINT* P, uint32_t n, uint32_t start, uint32_t& first, uint32_t& last)
{
    // A chain needs four points, and this order of tests also keeps n - 4 from wrapping below
    // zero.
    if (!P || n < 4 || start > n - 4)
        return false;
    uint32_t i = start;
    bool firstRun = true;
    for (;;) {
        while (i <= n - 2 && !(!P[i].atr.IsPen() && P[i + 1].atr.IsPen()))
            ++i;
        if (i > n - 2)
            return false;
        if (firstRun || !Near(P[i], P[last]))
            first = i;
        firstRun = false;
        uint32_t j = i;
        while (j < n - 1 && !(P[j].atr.IsPen() && !P[j + 1].atr.IsPen()))
            ++j;
        i = j;
        last = j;
        // An arc ends with a pen-up copy of its last point. That copy belongs to the chain, or it
        // would be left behind when the chain is taken out.
        if (j < n - 1 && P[j].atr.IsArc() && P[j + 1].atr.IsArc() && !P[j + 1].atr.IsPen() && Near(P[j], P[j + 1]))
            last = j + 1;
        // A triangle A, B, C, A has a difference of 3 and passes; a line drawn there and back, A,
        // B, A, has 2 and does not count as closed.
        if (last - first < 3)
            continue;
        if (Near(P[first], P[last]))
            return true;
    }
}

namespace {

// Packs the bits of both coordinates into one word, x in the low half. Equality is therefore exact
// to the bit, with no tolerance, and 0 and -0 differ.
uint64_t PointWord(const tagAPOINT& p)
{
    uint32_t x, y;
    std::memcpy(&x, &p.x, sizeof x);
    std::memcpy(&y, &p.y, sizeof y);
    return uint64_t(x) | uint64_t(y) << 32;
}

typedef bool (*BetterPen)(const void* context, uint16_t before, uint16_t now);

// The points [a, a + count) take the pen of point `from` when `better` prefers it.
void TakePen(tagAPOINT* P, uint32_t a, uint32_t count, uint32_t from, BetterPen better, const void* context)
{
    // The first point of the kept copy stands for the whole copy in the comparison. Each point
    // keeps its own pen-down state; without a `better` function the pens stay as they are.
    const uint16_t pen = P[from].atr.GetTypPenAll();
    if (better && better(context, P[a].atr.GetTypPenAll(), pen))
        for (uint32_t q = a; q < a + count; ++q)
            P[q].atr.SetPen(pen, P[q].atr.IsPen());
}

// The runs of [from, n) that repeat an earlier run point for point in their order: marked 1.
void MarkRepeatedRuns(tagAPOINT* P, uint32_t from, uint32_t n, std::vector<char>& mark, BetterPen better,
                      const void* context)
{
    std::unordered_multimap<uint64_t, std::pair<uint32_t, uint32_t>> seen;
    for (uint32_t i = from; i + 1 < n;) {
        // A run starts with a pen-up point that has a pen-down point after it. Lone pen-up points
        // and drills are passed over and so never marked.
        if (P[i].atr.IsPen() || !P[i + 1].atr.IsPen() || P[i].atr.IsDrill()) {
            ++i;
            continue;
        }
        uint32_t j = i + 1;
        while (j + 1 < n && P[j + 1].atr.IsPen())
            ++j;
        // Keyed by the count and the two ends; the points are compared on a match only.
        uint64_t h = (uint64_t(j - i) * 0x9e3779b97f4a7c15ull) ^ PointWord(P[i]);
        h = (h ^ (h >> 29)) * 0x100000001b3ull ^ PointWord(P[j]);
        bool repeated = false;
        const auto range = seen.equal_range(h);
        for (auto it = range.first; it != range.second && !repeated; ++it) {
            const uint32_t a = it->second.first;
            if (it->second.second - a != j - i)
                continue;
            repeated = true;
            // Different runs can share a hash, so the coordinates decide. Pens and flags are not
            // compared, and a run drawn in the opposite direction does not match here.
            for (uint32_t q = 0; q <= j - i && repeated; ++q)
                repeated = PointWord(P[a + q]) == PointWord(P[i + q]);
            if (repeated)
                TakePen(P, a, j - i + 1, i, better, context);
        }
        // A repeated run is not entered in the map, so later copies are compared with the first
        // one, which is the one that stays.
        if (repeated)
            std::fill(mark.begin() + i, mark.begin() + j + 1, char(1));
        else
            seen.emplace(h, std::make_pair(i, j));
        i = j + 1;
    }
}

// The closed chains of [from, n) that copy an earlier one: marked 1.
void MarkCopiedChains(tagAPOINT* P, uint32_t from, uint32_t n, std::vector<char>& mark, BetterPen better,
                      const void* context)
{
    geom::CopyFinder copies;
    uint32_t start = from, first = 0, last = 0;
    while (NextChain(P, n, start, first, last)) {
        const int earlier = copies.FindOrKeep(P, first, last);
        if (earlier >= 0) {
            // The later chain is marked and the earlier one stays in place, but it may take over
            // the pen of the chain that goes.
            std::fill(mark.begin() + first, mark.begin() + last + 1, char(1));
            TakePen(P, copies.First(earlier), copies.Last(earlier) - copies.First(earlier) + 1, first, better, context);
        }
        start = last;
    }
}

// Takes the marked points out of [from, count); how many they were.
uint32_t TakeOut(Outline& o, uint32_t from, const std::vector<char>& mark)
{
    // `mark` must have one entry for each point of the outline as it is now, since it is read by
    // point index.
    const uint32_t n = o.Count();
    if (std::find(mark.begin() + from, mark.end(), char(1)) == mark.end())
        return 0;
    // Compacts in place: w never passes r, so no point is overwritten before it has been read, and
    // the order is kept.
    uint32_t w = from;
    for (uint32_t r = from; r < n; ++r)
        if (!mark[r])
            o[w++] = o[r];
    o.Truncate(w);
    return n - w;
}

}  // namespace

// Removes repeated drawing from [from, Count()) and returns how many points went. Points before
// `from` are neither changed nor used for comparison.
uint32_t DropCopies(Outline& o, uint32_t from, BetterPen better, const void* context)
{
    if (o.Count() < from + 2)
        return 0;
    // Lines drawn again point for point first (as the export repeats each of its polylines), so
    // that the chains are found among what is left.
    std::vector<char> mark(o.Count(), 0);
    MarkRepeatedRuns(&o[0], from, o.Count(), mark, better, context);
    uint32_t out = TakeOut(o, from, mark);
    if (o.Count() < from + 4)
        return out;
    // The first pass has moved the points, so the marks are built anew for the shorter outline.
    mark.assign(o.Count(), 0);
    MarkCopiedChains(&o[0], from, o.Count(), mark, better, context);
    return out + TakeOut(o, from, mark);
}

namespace {

// A run of ChainRuns: its points [at, end], and the pen-up points after it that stand on its last
// point (the end of an arc), [end + 1, tail).
struct Run {
    uint32_t at, end, tail;
    bool chainable;
};

// Splits [from, n) into runs without gaps, each starting at the tail of the one before. Up A, down
// B, up B, up C, down D gives a run A to B with one tail point and a run C to D.
std::vector<Run> RunsOf(const tagAPOINT* P, uint32_t from, uint32_t n)
{
    std::vector<Run> runs;
    for (uint32_t i = from; i < n;) {
        uint32_t j = i;
        while (j + 1 < n && P[j + 1].atr.IsPen())
            ++j;
        uint32_t t = j + 1;
        // A pen-up point that is itself followed by a pen-down point starts the next run, so it is
        // not taken as a tail even when it lies on the same spot.
        while (j > i && t < n && !P[t].atr.IsPen() && (t + 1 >= n || !P[t + 1].atr.IsPen()) && Near(P[t], P[j]))
            ++t;
        // A run can be joined when it starts pen-up, has at least one pen-down point and is no
        // drill. The others keep their place in the order and are written out by themselves.
        runs.push_back(Run{i, j, t, j > i && !P[i].atr.IsPen() && !P[i].atr.IsDrill()});
        i = t;
    }
    return runs;
}

// The ends of the chainable runs in cells of twice the tolerance: who starts or ends near a point.
class EndIndex {
public:
    EndIndex(const tagAPOINT* P, const std::vector<Run>& runs) : m_p(P)
    {
        for (uint32_t r = 0; r < runs.size(); ++r)
            if (runs[r].chainable) {
                m_cells.emplace(Key(P[runs[r].at]), End{r, false});
                m_cells.emplace(Key(P[runs[r].end]), End{r, true});
            }
    }
    // The earliest unused run of the pen with an end near q (and whether it is its last point).
    bool Find(const tagAPOINT& q, uint16_t pen, const std::vector<Run>& runs, const std::vector<char>& used,
              uint32_t& run, bool& atEnd) const
    {
        // Searches the 3 by 3 cells around q, because a near end may lie just across a cell
        // border. Two cells can share a key; Near sorts out such strangers.
        bool found = false;
        const int64_t cx = Cell(q.x), cy = Cell(q.y);
        for (int64_t dx = -1; dx <= 1; ++dx)
            for (int64_t dy = -1; dy <= 1; ++dy) {
                const auto range = m_cells.equal_range((cx + dx) * 0x100000001LL + (cy + dy));
                for (auto it = range.first; it != range.second; ++it) {
                    const Run& r = runs[it->second.run];
                    const tagAPOINT& e = m_p[it->second.last ? r.end : r.at];
                    if (used[it->second.run] || m_p[r.at].atr.GetTypPenAll() != pen || !Near(e, q))
                        continue;
                    // The lowest run wins, and its first point goes before its last, so the result
                    // does not depend on the order inside the hash map.
                    if (!found || it->second.run < run || (it->second.run == run && !it->second.last)) {
                        found = true;
                        run = it->second.run;
                        atEnd = it->second.last;
                    }
                }
            }
        return found;
    }

private:
    struct End {
        uint32_t run;
        bool last;
    };
    // Rounds down rather than towards zero; otherwise the cell at zero would be twice as wide as
    // the others.
    static int64_t Cell(double v) { return int64_t(std::floor(v / (2 * Tolerance))); }
    static int64_t Key(const tagAPOINT& p) { return Cell(p.x) * 0x100000001LL + Cell(p.y); }
    const tagAPOINT* m_p;
    std::unordered_multimap<int64_t, End> m_cells;
};

// The points of a chain of runs (each run and whether it is walked backwards) into out: the first
// point up, every other down; a joint drawn twice once.
void EmitChain(const tagAPOINT* P, const std::vector<Run>& runs, const std::vector<std::pair<uint32_t, bool>>& chain,
               std::vector<tagAPOINT>& out)
{
    const bool alone = chain.size() == 1;
    for (size_t c = 0; c < chain.size(); ++c) {
        const Run& r = runs[chain[c].first];
        const uint32_t count = r.end - r.at + 1;
        for (uint32_t k = 0; k < count; ++k) {
            tagAPOINT q = P[chain[c].second ? r.end - k : r.at + k];
            const bool first = c == 0 && k == 0;
            // The joint is dropped only when both points are exactly equal. When they are merely
            // near, both stay and a short pen-down step links them.
            if (!first && k == 0 && q.x == out.back().x && q.y == out.back().y)
                continue;
            q.atr.SetPen(q.atr.GetTypPenAll(), first ? 0 : 1);
            out.push_back(q);
        }
        // Tail points are kept only where the written run really ends with its own last point.
        // Inside a chain they would lift the pen in the middle of the line.
        if (alone || (c + 1 == chain.size() && !chain[c].second))
            out.insert(out.end(), P + r.end + 1, P + r.tail);
    }
}

}  // namespace

// Joins runs of the same pen that meet at their ends, turning them round where needed. The runs
// A-B, C-B and C-D become A, B, C, D: six points shrink to four, with two joins. The result is
// written back from `from` on, and the caller must go on with the returned count.
uint32_t ChainRuns(tagAPOINT* P, uint32_t from, uint32_t n, uint32_t& joins_)
{
    joins_ = 0;
    if (!P || n < from + 4)
        return n;
    const std::vector<Run> runs = RunsOf(P, from, n);
    const EndIndex ends(P, runs);
    std::vector<char> used(runs.size(), 0);
    // The chains go into a separate array because P is still read, by the index too, until the
    // last chain is written.
    std::vector<tagAPOINT> out;
    out.reserve(n - from);
    uint32_t joins = 0;
    for (uint32_t r = 0; r < runs.size(); ++r) {
        if (used[r])
            continue;
        used[r] = 1;
        std::deque<std::pair<uint32_t, bool>> chain{{r, false}};
        if (runs[r].chainable) {
            const uint16_t pen = P[runs[r].at].atr.GetTypPenAll();
            // On from its last point, then back from its first.
            const auto start = [&]() -> const tagAPOINT& {
                const Run& e = runs[chain.front().first];
                return P[chain.front().second ? e.end : e.at];
            };
            const auto end = [&]() -> const tagAPOINT& {
                const Run& e = runs[chain.back().first];
                return P[chain.back().second ? e.at : e.end];
            };
            // The chain grows from its end until nothing fits, then from its start.
            for (bool back : {false, true})
                for (;;) {
                    // A closed chain takes no further runs. A single run needs three points for
                    // this, so that a very short line is not taken for a closed shape.
                    if (Near(start(), end()) && (chain.size() > 1 || runs[r].end - runs[r].at >= 2))
                        break;  // closed
                    uint32_t next = 0;
                    bool atEnd = false;
                    if (!ends.Find(back ? start() : end(), pen, runs, used, next, atEnd))
                        break;
                    used[next] = 1;
                    ++joins;
                    // Put in front, a run must finish at the chain's start, so it is walked
                    // backwards when it was found by its first point; behind the chain it is the
                    // other way round.
                    if (back)
                        chain.push_front({next, !atEnd});
                    else
                        chain.push_back({next, atEnd});
                }
        }
        EmitChain(P, runs, std::vector<std::pair<uint32_t, bool>>(chain.begin(), chain.end()), out);
    }
    // Each run is written once and with no more points than it had, so the result fits into the
    // old range.
    std::copy(out.begin(), out.end(), P + from);
    joins_ = joins;
    return from + uint32_t(out.size());
}

// No plane is set, because the ends of a DXF LINE are world coordinates.
void AddLine(Outline& o, const TEntLine& e, int pen)
{
    if (!Finite(e.base) || !Finite(e.end))
        return;
    o.GrowPoints(2);
    o.Add(e.base.x, e.base.y, pen, 0);
    o.Add(e.end.x, e.end.y, pen, 1);
}

void AddCircle(Outline& o, const TEntCircle& e, int pen, float chord, bool withClosingUp)
{
    if (!Finite(e.base) || !Finite(e.radius))
        return;
    PlaneScope plane(o, e);
    const int n = e.GetSegments(o.unit, chord);
    double step = 0;
    e.GetAngleStep(step, o.unit, chord);
    // A step of zero or NaN would keep the loop below from ever reaching 360.
    if (!(step > 0))
        return;
    o.GrowPoints(uint64_t(n) + 4);
    DXFPOINT q;
    e.GetPoint(0, q);
    o.Add(q.x, q.y, pen, 0, F_ARC);
    for (double a = step; a < 360; a += step) {
        e.GetPoint(a, q);
        o.Add(q.x, q.y, pen, 1, F_ARC);
    }
    // The last point is computed from angle 0 again, so it matches the first exactly instead of
    // carrying the rounding of the summed steps.
    e.GetPoint(0, q);
    o.Add(q.x, q.y, pen, 1, F_ARC);
    if (withClosingUp)
        o.Add(q.x, q.y, pen, 0, F_ARC);
}

// Draws the arc from start to end, or from end to start when its end lies on the outline's last
// point, so that the outline continues without a jump. Either way the run finishes with a pen-up
// copy of its last point.
void AddArc(Outline& o, const TEntArc& e, int pen)
{
    if (!Finite(e.base) || !Finite(e.radius) || !Finite(e.startAngle) || !Finite(e.endAngle))
        return;
    const double L = std::fabs(e.radius * (e.endAngle - e.startAngle) / DegPerRad * o.unit);
    int n = ArcSegments(L) + 3;
    if (n < 3)
        n = 3;
    // The sweep is divided into one part more than the whole arc steps it holds, so m is at least
    // 1 and the divisions below are defined.
    const int m = n - 2;
    DXFPOINT S, E;
    e.GetPoint(e.startAngle, S);
    e.GetPoint(e.endAngle, E);
    o.GrowPoints(uint64_t(n) + 6);
    // Must stand before the call of Stored, which has to map the arc's end through the same plane
    // as the outline's points.
    PlaneScope plane(o, e);
    bool backwards = false;
    if (o.Count())
        backwards = Near(o.Stored(E.x, E.y), o.Last());
    DXFPOINT q;
    if (!backwards) {
        o.Add(S.x, S.y, pen, 0, F_ARC);
        // From 350 to 10 degrees the end becomes 370, a sweep of 20. The backward branch gets the
        // same sweep by lowering the start to -10.
        const double end = e.startAngle > e.endAngle ? e.endAngle + 360 : e.endAngle;
        const double step = (end - e.startAngle) / m;
        // With very large angles a step can be too small to change a; the guard ends the loop
        // then.
        int guard = n + 2;
        for (double a = e.startAngle; a < end && step > 0 && guard-- > 0; a += step) {
            e.GetPoint(a, q);
            o.Add(q.x, q.y, pen, 1, F_ARC);
        }
        o.Add(E.x, E.y, pen, 1, F_ARC);
        o.Add(E.x, E.y, pen, 0, F_ARC);
    } else {
        o.Add(E.x, E.y, pen, 0, F_ARC);
        const double s = e.startAngle > e.endAngle ? e.startAngle - 360 : e.startAngle;
        const double step = (e.endAngle - s) / m;
        int guard = n + 2;
        for (double a = e.endAngle; a > s && step > 0 && guard-- > 0; a -= step) {
            e.GetPoint(a, q);
            o.Add(q.x, q.y, pen, 1, F_ARC);
        }
        o.Add(S.x, S.y, pen, 1, F_ARC);
        o.Add(S.x, S.y, pen, 0, F_ARC);
    }
}

namespace {

// The bulge arc from v to w: its segment count j (0: a straight segment), centre, radius,
// sweep and start angle.
struct Bulge {
    int j = 0;
    DXFPOINT c;
    double r = 0, t = 0, a0 = 0;
};

Bulge BulgeArc(const DXFPOINT& v, const DXFPOINT& w, double b, double unit)
{
    Bulge g;
    if (b == 0 || !Finite(b))
        return g;
    g.c = TEntPolyline::GetBulgeCenter(v, w, b);
    g.r = std::hypot(v.x - g.c.x, v.y - g.c.y);
    // The bulge is the tangent of a quarter of the sweep: 1 gives a half circle, and a negative
    // value runs clockwise. From (0, 0) to (2, 0) with bulge 1 the centre is (1, 0), the radius 1
    // and the start angle pi, so the arc passes through (1, -1).
    g.t = 4 * std::atan(b);
    g.j = ArcSegments(std::fabs(g.t) * g.r * unit);
    g.a0 = std::atan2(v.y - g.c.y, v.x - g.c.x);
    return g;
}

// Writes vertex v (pen state d, extra flags) and, for a bulge, the inner points of its arc
// towards w; with endWritten the end of the arc is written down and then up.
void Vertex(Outline& o, const DXFPOINT& v, const DXFPOINT& w, double bulge, bool arc, int pen, int d,
            uint16_t flags, bool endWritten)
{
    Bulge g;
    if (arc)
        g = BulgeArc(v, w, bulge, o.unit);
    // An arc shorter than one step has j == 0 and is written as a straight segment.
    if (g.j == 0) {
        o.Add(v.x, v.y, pen, d, flags);
        return;
    }
    o.GrowPoints(uint64_t(g.j) + 3);
    o.Add(v.x, v.y, pen, d, uint16_t(flags | F_ARC));
    // Stops before w, which is written as the next vertex or by the closing step of the polyline.
    for (int q = 1; q < g.j; ++q) {
        const double a = g.a0 + q * g.t / g.j;
        o.Add(g.c.x + g.r * std::cos(a), g.c.y + g.r * std::sin(a), pen, 1, F_ARC);
    }
    // The pen-up copy ends the arc's run; the next vertex then goes on with the pen down from the
    // same spot.
    if (endWritten) {
        o.Add(w.x, w.y, pen, 1, F_ARC);
        o.Add(w.x, w.y, pen, 0, F_ARC);
    }
}

bool WithinTenth(const Outline& o, const tagAPOINT& last, const DXFPOINT& v)
{
    const tagAPOINT t = o.Stored(v.x, v.y);
    return std::fabs(double(last.x) - double(t.x)) <= 0.1 && std::fabs(double(last.y) - double(t.y)) <= 0.1;
}

}  // namespace

void AddPolyline(Outline& o, const TEntPolyline& e, int pen, bool endWritten, bool closeAlways)
{
    const uint32_t k = e.GetNumVertices();
    if (!k)
        return;
    // Checked before anything is added, so a bad vertex drops the whole polyline rather than
    // leaving half of it.
    for (uint32_t i = 0; i < k; ++i)
        if (!Finite(e.GetPoint(i)))
            return;
    const bool closed = (e.flags & 1) != 0;
    // 3-D polylines and meshes hold world coordinates; only 2-D ones lie in their own plane.
    const TEntity flat;
    PlaneScope plane(o, (e.flags & (8 | 16 | 64)) ? flat : static_cast<const TEntity&>(e));
    o.GrowPoints(uint64_t(k) + 2);
    for (uint32_t i = 0; i < k; ++i) {
        const bool hasNext = i + 1 < k;
        const double bulge = e.GetBulge(i);
        // A straight segment is one point; Vertex is for the arcs.
        if (bulge == 0 || !(hasNext || closed)) {
            o.Add(e.GetPoint(i).x, e.GetPoint(i).y, pen, i == 0 ? 0 : 1, F_NONE);
            continue;
        }
        const DXFPOINT& w = hasNext ? e.GetPoint(i + 1) : e.GetPoint(0);
        Vertex(o, e.GetPoint(i), w, bulge, true, pen, i == 0 ? 0 : 1, F_NONE, endWritten);
    }
    // Without endWritten a closing arc stops one step short of vertex 0, and this point completes
    // it. With endWritten the outline is already there, so the point is added only for
    // closeAlways.
    if (closed && (closeAlways || !WithinTenth(o, o.Last(), e.GetPoint(0))))
        o.Add(e.GetPoint(0).x, e.GetPoint(0).y, pen, 1);
}

void AddLWPolyline(Outline& o, const TEntLWPolyline& e, int pen)
{
    const uint32_t k = e.GetNumVertices();
    const bool closed = (e.flags & 1) != 0;
    if (!k) {
        if (!closed && o.Count())
            o.Last().atr.SetTurn(1);
        return;
    }
    for (uint32_t i = 0; i < k; ++i)
        if (!Finite(e[i]))
            return;
    PlaneScope plane(o, e);
    o.GrowPoints(uint64_t(k) + 2);
    for (uint32_t i = 0; i < k; ++i) {
        const bool hasNext = i + 1 < k;
        const double bulge = e.GetBulge(i);
        if (bulge == 0 || !(hasNext || closed)) {
            // The first vertex carries the turn flag. At the other end it goes to the closing
            // point added below or, when the polyline is open, to the last point.
            o.Add(e[i].x, e[i].y, pen, i == 0 ? 0 : 1, i == 0 ? F_TURN : F_NONE);
            continue;
        }
        const DXFPOINT& w = hasNext ? e[i + 1] : e[0];
        Vertex(o, e[i], w, bulge, true, pen, i == 0 ? 0 : 1, i == 0 ? F_TURN : F_NONE, true);
    }
    if (closed) {
        if (!WithinTenth(o, o.Last(), e[0]))
            o.Add(e[0].x, e[0].y, pen, 1, F_TURN);
    } else {
        o.Last().atr.SetTurn(1);
    }
}

void AddSpline(Outline& o, const TEntSpline& e, int pen, bool closeByEnds)
{
    const int p = e.degree;
    const int m = e.knots ? e.knotsRead : 0;
    int nc = e.control ? e.controlRead : 0;
    if (p < 1 || nc < p + 1 || m < p + 2)
        return;
    // Only as many control points as the knots can carry.
    if (nc > m - p - 1)
        nc = m - p - 1;
    if (nc < p + 1)
        return;
    const double* U = e.knots;
    // The knots must not decrease, since the span search below only moves forward.
    for (int i = 0; i < m; ++i)
        if (!Finite(U[i]) || (i && U[i] < U[i - 1]))
            return;
    for (int i = 0; i < nc; ++i)
        if (!Finite(e.control[i]))
            return;
    // Weights are used only when each control point in use has one; otherwise all count as 1.
    const bool weighted = e.weights && e.weightsRead >= nc;
    const double u0 = U[p], u1 = U[nc];
    if (!(u1 > u0))
        return;

    // Sample count from the length of the control polygon, about one arc step per sample.
    double len = 0;
    for (int i = 1; i < nc; ++i)
        len += std::hypot(e.control[i].x - e.control[i - 1].x, e.control[i].y - e.control[i - 1].y);
    double want = len * std::fabs(o.unit) / ArcStep;
    int segs = !(want >= 0) ? 16 : want > DXF_MAX_CURVE_SEGMENTS ? DXF_MAX_CURVE_SEGMENTS : int(want) + 1;
    // At least 16 samples, or four for each leg of the control polygon: 4 control points on a tiny
    // curve give max(16, 12) = 16.
    segs = std::max(segs, std::max(16, 4 * (nc - 1)));
    segs = std::min(segs, int(DXF_MAX_CURVE_SEGMENTS));

    o.GrowPoints(uint64_t(segs) + 3);
    std::vector<double> hx(size_t(p) + 1), hy(size_t(p) + 1), hw(size_t(p) + 1);
    bool first = true;
    DXFPOINT firstPt;
    int span = p;
    for (int j = 0; j <= segs; ++j) {
        // The last sample takes u1 itself, so rounding cannot move the end of the curve.
        const double u = j == segs ? u1 : u0 + (u1 - u0) * j / segs;
        // Span k with U[k] <= u < U[k+1], the last non-empty span for the end value.
        while (span < nc - 1 && u >= U[span + 1])
            ++span;
        const int k = span;
        for (int i = 0; i <= p; ++i) {
            const int c = k - p + i;
            const double w = weighted ? e.weights[c] : 1.0;
            // The points are blended multiplied by their weights and divided by the blended weight
            // at the end, which is how a rational spline is evaluated.
            hx[i] = e.control[c].x * w;
            hy[i] = e.control[c].y * w;
            hw[i] = w;
        }
        for (int r = 1; r <= p; ++r)
            for (int i = p; i >= r; --i) {
                const int c = k - p + i;
                const double d = U[c + p - r + 1] - U[c];
                // Repeated knots give d == 0, and the division is avoided.
                const double a = d != 0 ? (u - U[c]) / d : 0;
                hx[i] = (1 - a) * hx[i - 1] + a * hx[i];
                hy[i] = (1 - a) * hy[i - 1] + a * hy[i];
                hw[i] = (1 - a) * hw[i - 1] + a * hw[i];
            }
        // A sample without a finite place is left out. `first` stays set until a point is added,
        // so the run still begins pen-up.
        if (hw[p] == 0 || !Finite(hw[p]))
            continue;
        const DXFPOINT pt(hx[p] / hw[p], hy[p] / hw[p]);
        if (!Finite(pt))
            continue;
        o.Add(pt.x, pt.y, pen, first ? 0 : 1);
        if (first)
            firstPt = pt;
        first = false;
    }
    if (first)
        return;
    bool closed = (e.flags & 1) != 0;
    // The 0.2 is measured in drawing units, before o.unit is applied, and the last control point
    // read is compared even when the knots cut nc down.
    if (closeByEnds && std::fabs(e.control[0].x - e.control[e.controlRead - 1].x) < 0.2 &&
        std::fabs(e.control[0].y - e.control[e.controlRead - 1].y) < 0.2)
        closed = true;
    if (closed)
        o.Add(firstPt.x, firstPt.y, pen, 1);
}

void AddEllipse(Outline& o, const TEntEllipse& e, int pen)
{
    if (!Finite(e.base) || !Finite(e.axis) || !Finite(e.ratio) || !Finite(e.startParam) ||
        !Finite(e.endParam))
        return;
    // Centre and major axis are in world coordinates; the minor axis is the normal crossed with
    // the major one, so the extrusion turns the sense of the ellipse.
    const Plane pl(e);
    const double* nz = pl.az;
    const double ax = e.axis.x, ay = e.axis.y, az = e.axisZ;
    const double major = std::sqrt(ax * ax + ay * ay + az * az);
    if (!(major > 0) || !Finite(az))
        return;
    // Its z part is not needed, as the outline is flat. For an axis at right angles to the normal
    // this vector is as long as the major one, so the ratio is applied later, to the sine.
    const double bx = nz[1] * az - nz[2] * ay, by = nz[2] * ax - nz[0] * az;
    // The parameters are angles: taken modulo a whole turn, so that no value of a damaged file
    // (1e20 has no step of a turn left) keeps the sweep from being found in one step.
    double t0 = std::fmod(e.startParam, TwoPi), t1 = e.endParam;
    if (e.endParam - e.startParam >= TwoPi) {
        t1 = t0 + TwoPi;
    } else {
        t1 = std::fmod(t1, TwoPi);
        // A sweep from 3/2 pi to 1/2 pi has its end moved to 5/2 pi, which leaves half a turn.
        if (t1 <= t0)
            t1 += TwoPi;
        if (t1 <= t0)
            t1 = t0 + TwoPi;
    }
    const double minor = major * std::fabs(e.ratio);
    // The mean of the two half axes serves as the radius; for a circle the length is exact.
    const double length = (major + minor) / 2 * (t1 - t0) * std::fabs(o.unit);
    const int n = std::max(8, ArcSegments(length) + 3);
    auto at = [&](double t) {
        const double c = std::cos(t), s = std::sin(t) * e.ratio;
        return DXFPOINT(e.base.x + c * ax + s * bx, e.base.y + c * ay + s * by);
    };
    // The points are collected before any is added, because the last one decides the direction.
    std::vector<DXFPOINT> pts(size_t(n) + 1);
    for (int i = 0; i <= n; ++i)
        pts[size_t(i)] = at(t0 + (t1 - t0) * i / n);
    // Like an arc, it turns itself to continue the outline.
    if (o.Count() && Near(o.Stored(pts.back().x, pts.back().y), o.Last()))
        std::reverse(pts.begin(), pts.end());
    o.GrowPoints(uint64_t(n) + 3);
    o.Add(pts[0].x, pts[0].y, pen, 0, F_ARC);
    for (int i = 1; i <= n; ++i)
        o.Add(pts[size_t(i)].x, pts[size_t(i)].y, pen, 1, F_ARC);
    o.Add(pts.back().x, pts.back().y, pen, 0, F_ARC);
}

// The returned block still belongs to the document. A missing table, an index past its end and an
// empty entry fail in the same way.
const TBlock& BlockAt(const DXFReader& doc, unsigned index)
{
    if (!doc.blocks || index >= doc.blocks->GetCount() || !(*doc.blocks)[index])
        throw DXFEx_Boundary();
    return *(*doc.blocks)[index];
}

// `slot` must be 0 to 3, as it indexes the array unchecked. A null name is set as an empty string,
// and a failed SetName is reported as lack of memory.
void SetPieceName(CLS_IOKUS* k, int slot, const char* v)
{
    const char* n[4] = {nullptr, nullptr, nullptr, nullptr};
    n[slot] = v ? v : "";
    if (!k->SetName(n[0], n[1], n[2], n[3]))
        throw DXFEx_Memory();
}

// Ignores case in t only, so the marker must be given in capitals. A text shorter than the marker
// does not match.
bool BeginsWith(const char* t, const char* upperMarker)
{
    // The cast is needed because toupper is undefined for negative char values.
    for (; *upperMarker; ++upperMarker, ++t)
        if (!*t || std::toupper(static_cast<unsigned char>(*t)) != static_cast<unsigned char>(*upperMarker))
            return false;
    return true;
}

// An empty range gives an inverted rectangle, left at FLT_MAX and right at -FLT_MAX, which changes
// nothing when it is merged with another by min and max.
void Bounds(const tagAPOINT* p, uint32_t from, uint32_t to, FRECT& r)
{
    // In locals: the rectangle's fields could be the points' for all the compiler knows.
    float left = FLT_MAX, bottom = FLT_MAX, right = -FLT_MAX, top = -FLT_MAX;
    for (uint32_t i = from; i < to; ++i) {
        left = std::min(left, p[i].x);
        right = std::max(right, p[i].x);
        bottom = std::min(bottom, p[i].y);
        top = std::max(top, p[i].y);
    }
    r.left = left;
    r.right = right;
    r.bottom = bottom;
    r.top = top;
}

void SetRects(CLS_IOKUS* piece)
{
    const uint32_t n = piece->outline ? piece->outlineCount : 0;
    // The boundary count is held to the number of points, so neither range reads past the outline.
    const uint32_t b = std::min(piece->outlineBoundaryCount, n);
    Bounds(piece->outline, 0, b, piece->boundaryBox);
    // The second rectangle starts from the first and takes in the rest.
    piece->fullBox = piece->boundaryBox;
    FRECT rest;
    // When all points belong to the boundary this range is empty, and the merge leaves fullBox
    // equal to boundaryBox.
    Bounds(piece->outline, b, n, rest);
    FRECT& f = piece->fullBox;
    f.left = std::min(f.left, rest.left);
    f.right = std::max(f.right, rest.right);
    f.bottom = std::min(f.bottom, rest.bottom);
    f.top = std::max(f.top, rest.top);
}

}  // namespace dxfimp
