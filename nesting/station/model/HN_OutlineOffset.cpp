#include "nesting/station/model/HN_OutlineOffset.h"
#include "common/SameXY.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

namespace hn_offset {

namespace {

// An outline smaller than this both ways carries no direction of its own: it is given back.
const double kMinSegment = 4.0;
// Corners closer than this to the corner before are passed over: float outlines hold points this
// close only as noise, and their direction would be the noise's. Outlines digitized or imported
// at 1 unit keep every point (passing over everything below kMinSegment cut their shape).
const double kMinCorner = 0.05;
// Local loops are looked for this many segments ahead.
const int kLocalWindow = 50;

double Dist(const XY& a, const XY& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Each point equal to the next one goes.
void RemoveDuplicates(std::vector<XY>& p)
{
    if (p.size() <= 2)
        return;
    size_t k = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        if (i + 1 < p.size() && SameXY(p[i], p[i + 1]))
            continue;
        p[k++] = p[i];
    }
    p.resize(k);
}

struct Box {
    double x0 = DBL_MAX, y0 = DBL_MAX, x1 = -DBL_MAX, y1 = -DBL_MAX;
    void Add(const XY& q)
    {
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    bool Overlaps(const Box& b) const { return !(x0 > b.x1 || b.x0 > x1 || y0 > b.y1 || b.y0 > y1); }
};

Box SegBox(const XY& a, const XY& b)
{
    Box r;
    r.x0 = a.x < b.x ? a.x : b.x;
    r.x1 = a.x < b.x ? b.x : a.x;
    r.y0 = a.y < b.y ? a.y : b.y;
    r.y1 = a.y < b.y ? b.y : a.y;
    return r;
}

// Boxes of the segments in a tree over their order (blocks of kBlock segments, then pairs of
// those upwards), so that the crossing search finds the first segment that meets a given one
// without walking the far parts of the outline: the search took time in proportion to the
// outline for each of its segments.
const int kBlock = 8;

struct BoxTree {
    int segs = 0;
    std::vector<std::vector<Box>> levels;  // levels[L][b]: segments [b * kBlock << L, ...)

    void Build(const std::vector<XY>& p)
    {
        segs = int(p.size()) - 1;
        levels.clear();
        if (segs <= 0)
            return;
        levels.emplace_back(size_t((segs + kBlock - 1) / kBlock), Box());
        for (int s = 0; s < segs; ++s) {
            levels[0][size_t(s / kBlock)].Add(p[size_t(s)]);
            levels[0][size_t(s / kBlock)].Add(p[size_t(s) + 1]);
        }
        while (levels.back().size() > 1) {
            const std::vector<Box>& below = levels.back();
            std::vector<Box> up((below.size() + 1) / 2);
            for (size_t b = 0; b < below.size(); ++b) {
                Box& u = up[b / 2];
                u.Add({below[b].x0, below[b].y0});
                u.Add({below[b].x1, below[b].y1});
            }
            levels.push_back(std::move(up));
        }
    }

    // The first segment j in [lo, hi), other than skip, that meets segment i (box bi); -1 when
    // none does.
    int FirstCrossing(const std::vector<XY>& p, int i, const Box& bi, int lo, int hi, int skip, XY* X) const
    {
        if (levels.empty() || lo >= hi)
            return -1;
        // From the block of lo rightwards, each step the next range up the tree: the near
        // segments first, the far parts in large pruned pieces.
        int L = 0, b = lo / kBlock;
        for (;;) {
            if (size_t(b) >= levels[size_t(L)].size() || b * (kBlock << L) >= hi)
                return -1;
            const int r = Search(p, L, b, i, bi, lo, hi, skip, X);
            if (r >= 0)
                return r;
            while ((b & 1) && size_t(L) + 1 < levels.size()) {
                b >>= 1;
                ++L;
            }
            ++b;
        }
    }

private:
    int Search(const std::vector<XY>& p, int L, int b, int i, const Box& bi, int lo, int hi, int skip, XY* X) const
    {
        if (size_t(b) >= levels[size_t(L)].size())
            return -1;
        const int span = kBlock << L;
        const int first = b * span, end = std::min(first + span, segs);
        if (end <= lo || first >= hi || !levels[size_t(L)][size_t(b)].Overlaps(bi))
            return -1;
        if (L == 0) {
            for (int j = std::max(first, lo); j < std::min(end, hi); ++j)
                if (j != skip && bi.Overlaps(SegBox(p[size_t(j)], p[size_t(j) + 1])) &&
                    SegmentsMeet(p[size_t(i)], p[size_t(i) + 1], p[size_t(j)], p[size_t(j) + 1], X))
                    return j;
            return -1;
        }
        const int r = Search(p, L - 1, 2 * b, i, bi, lo, hi, skip, X);
        return r >= 0 ? r : Search(p, L - 1, 2 * b + 1, i, bi, lo, hi, skip, X);
    }
};

// Whether two segments of the outline that do not follow each other meet, the closing segment
// and the first one excepted: whether the loop search below finds anything. The outline is
// cut into chains whose segments each run the same way across (x strictly rising, or strictly
// falling; an upright segment a chain of its own): two segments of one chain meet no more than
// their boxes do, so only the segments of two chains that overlap across are tried, walked side
// by side. Unknown (true) for an outline of so many chains that their pairs would cost more
// than the search, or of points of no number.
bool AnyLoop(const std::vector<XY>& p)
{
    const int count = int(p.size()), segs = count - 1;
    struct Chain {
        int first, last;  // its segments
        Box box;
    };
    std::vector<Chain> chains;
    for (int i = 0; i < segs; ++i) {
        const double dx = p[size_t(i) + 1].x - p[size_t(i)].x;
        const int way = dx > 0 ? 1 : dx < 0 ? -1 : dx == 0 ? 0 : 2;
        if (way == 2 || std::isnan(p[size_t(i)].y) || std::isnan(p[size_t(i) + 1].y))
            return true;
        const bool joins = way != 0 && !chains.empty() && chains.back().last == i - 1 &&
                           (p[size_t(i)].x - p[size_t(i) - 1].x) * way > 0;
        if (!joins) {
            if (int64_t(chains.size() + 1) * int64_t(chains.size() + 1) > 8 * int64_t(count))
                return true;
            chains.push_back(Chain{i, i, Box()});
            chains.back().box.Add(p[size_t(i)]);
        }
        chains.back().last = i;
        chains.back().box.Add(p[size_t(i) + 1]);
    }
    // The segments of a chain from the left.
    auto at = [&](const Chain& c, int k) {
        return p[size_t(c.first)].x <= p[size_t(c.last) + 1].x ? c.first + k : c.last - k;
    };
    auto meet = [&](int i, int j) {
        if (i > j)
            std::swap(i, j);
        if (j < i + 2 || (i == 0 && j == segs - 1))
            return false;
        XY X;
        return SegBox(p[size_t(i)], p[size_t(i) + 1]).Overlaps(SegBox(p[size_t(j)], p[size_t(j) + 1])) &&
               SegmentsMeet(p[size_t(i)], p[size_t(i) + 1], p[size_t(j)], p[size_t(j) + 1], &X);
    };
    auto left = [&](int s) { return std::min(p[size_t(s)].x, p[size_t(s) + 1].x); };
    auto right = [&](int s) { return std::max(p[size_t(s)].x, p[size_t(s) + 1].x); };
    for (size_t a = 0; a < chains.size(); ++a)
        for (size_t b = a + 1; b < chains.size(); ++b) {
            const Chain &A = chains[a], &B = chains[b];
            if (!A.box.Overlaps(B.box))
                continue;
            const int na = A.last - A.first + 1, nb = B.last - B.first + 1;
            int lo = 0;
            for (int k = 0; k < na; ++k) {
                const int i = at(A, k);
                while (lo < nb && right(at(B, lo)) < left(i))
                    ++lo;
                for (int m = lo; m < nb && left(at(B, m)) <= right(i); ++m)
                    if (meet(i, at(B, m)))
                        return true;
            }
        }
    return false;
}

}  // namespace

double ClosedArea(const std::vector<XY>& p)
{
    double s = 0.0;
    for (size_t i = 0; i + 1 < p.size(); ++i)
        s += p[i].x * p[i + 1].y - p[i + 1].x * p[i].y;
    return std::fabs(s) / 2.0;
}

void RemoveLocalLoops(std::vector<XY>& p)
{
    // A segment crossing one of the next few segments encloses a loop: the points between the
    // two give way to the crossing. One pass that copies the kept points (erasing in place made
    // an outline with many small loops quadratic): q holds the points before the segment, b its
    // end, and p[k + 1 ..] the points after b.
    const int n = int(p.size());
    if (n < 4)
        return;
    // The boxes of p's segments kBlock at a time, so that the window's segments are passed over a
    // block at a time where the segment looked from cannot meet them (a point of no number meets
    // everything).
    std::vector<Box> blocks(size_t((n - 2) / kBlock + 1));
    for (int g = 0; g + 1 < n; ++g)
        for (const XY& e : {p[size_t(g)], p[size_t(g) + 1]}) {
            Box& block = blocks[size_t(g / kBlock)];
            if (std::isnan(e.x) || std::isnan(e.y)) {
                block.Add({-HUGE_VAL, -HUGE_VAL});
                block.Add({HUGE_VAL, HUGE_VAL});
            } else {
                block.Add(e);
            }
        }
    std::vector<XY> q;
    q.reserve(p.size());
    q.push_back(p[0]);
    XY b = p[1];
    int k = 1;
    for (;;) {
        const int s = int(q.size()) - 1;  // the segment q.back()-b
        const int size = int(q.size()) + 1 + (n - 1 - k);
        if (s + 3 >= size)
            break;
        // Only a loop smaller than what is left of the outline is local.
        const int last = std::min({size - 2, s + kLocalWindow, s + 1 + size / 2});
        const XY a = q.back();
        const Box bs = SegBox(a, b);
        int metBlock = -1;
        for (int t = last; t >= s + 2; --t) {
            // The closing segment meets the first one at the first point.
            if (s == 0 && t == size - 2)
                continue;
            // Segment t runs from p[k + m - 1] to p[k + m].
            const int m = t - s;
            const int g = k + m - 1;
            if (g / kBlock != metBlock) {
                if (!blocks[size_t(g / kBlock)].Overlaps(bs)) {
                    t -= g % kBlock;  // on to the block before
                    continue;
                }
                metBlock = g / kBlock;
            }
            const XY& c = p[size_t(k + m - 1)];
            const XY& d = p[size_t(k + m)];
            if (!bs.Overlaps(SegBox(c, d)))
                continue;
            XY X;
            if (SegmentsMeet(a, b, c, d, &X)) {
                b = X;
                k += m - 1;
                break;
            }
        }
        q.push_back(b);
        ++k;
        b = p[size_t(k)];
    }
    q.push_back(b);
    q.insert(q.end(), p.begin() + k + 1, p.end());
    p.swap(q);
    RemoveDuplicates(p);
}

void RemoveGlobalLoops(std::vector<XY>& p)
{
    if (p.size() <= 3)
        return;
    // Most outlines have no loop, and one walk over their chains tells so.
    if (!AnyLoop(p)) {
        RemoveDuplicates(p);
        return;
    }
    bool compared = false;
    BoxTree blocks;
    // Every crossing handled removes at least one point, so the passes are bounded.
    for (size_t pass = 0, limit = p.size(); pass < limit; ++pass) {
        bool handled = false;
        blocks.Build(p);
        int i = 0;
        while (i < int(p.size()) - 3) {
            const int count = int(p.size());
            const Box bi = SegBox(p[size_t(i)], p[size_t(i) + 1]);
            XY X{0, 0};
            // The closing segment meets the first one at the first point.
            const int found = blocks.FirstCrossing(p, i, bi, i + 2, count - 1, i == 0 ? count - 2 : -1, &X);
            if (found < 0) {
                ++i;
                continue;
            }
            const int j = found;
            std::vector<XY> loop;
            loop.reserve(size_t(j - i + 2));
            loop.push_back(X);
            loop.insert(loop.end(), p.begin() + i + 1, p.begin() + j + 1);
            loop.push_back(X);
            bool keepLoop = false;
            if (j - i > count / 3 && i < 10) {
                keepLoop = true;
            } else if (!compared) {
                compared = true;
                std::vector<XY> rest(p.begin(), p.begin() + i + 1);
                rest.push_back(X);
                rest.insert(rest.end(), p.begin() + j + 1, p.end());
                keepLoop = ClosedArea(loop) > ClosedArea(rest);
            }
            handled = true;
            if (keepLoop) {
                p.swap(loop);
                break;  // a new outline: scan it from its start
            }
            p[size_t(i) + 1] = X;
            p.erase(p.begin() + i + 2, p.begin() + j + 1);
            RemoveDuplicates(p);
            blocks.Build(p);
            ++i;
        }
        if (!handled)
            break;
    }
    RemoveDuplicates(p);
}

namespace {

// Whether the outline is smaller than a segment that carries a direction.
bool TooSmallToOffset(const std::vector<XY>& w)
{
    double x0 = w[0].x, x1 = w[0].x, y0 = w[0].y, y1 = w[0].y;
    for (const XY& q : w) {
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    return x1 - x0 < kMinSegment && y1 - y0 < kMinSegment;
}

// Spikes: the tip of a notch narrower than half the distance D goes before offsetting, and with
// it the flanks that then become tips in turn. A tip is a point whose neighbours are closer to
// each other than to it (the outline turns back on itself); a dense smooth outline, whose
// neighbours are merely close, keeps every point. One pass: the kept points form a stack and
// each new point takes off the tips it closes. The first point and the last two stay.
void RemoveSpikes(std::vector<XY>& w, double D)
{
    const int n = int(w.size());
    const double gap = D / 2.0;
    auto isTip = [gap](const XY& a, const XY& t, const XY& b) {
        const double ab = Dist(a, b);
        return ab < gap && ab < Dist(a, t) && ab < Dist(t, b);
    };
    size_t k = 1;  // w[0 .. k-1] are the kept points
    for (int i = 1; i < n; ++i) {
        if (i <= n - 2)
            while (k >= 2 && isTip(w[k - 2], w[k - 1], w[size_t(i)]))
                --k;
        w[k++] = w[size_t(i)];
    }
    w.resize(k);
}

// The corners: the distinct vertices w[0 .. n-2], kept at least kMinCorner apart, walked from
// the last one round; none for a zero distance.
std::vector<int> KeptCorners(const std::vector<XY>& w, double dSteep, double dFlat)
{
    const int n = int(w.size());
    std::vector<int> kept;
    if (!(int(dSteep) == 0 && int(dFlat) == 0) && n >= 4) {
        kept.reserve(size_t(n));
        kept.push_back(n - 2);
        for (int i = 0; i < n - 2; ++i)
            if (Dist(w[size_t(i)], w[size_t(kept.back())]) >= kMinCorner)
                kept.push_back(i);
        while (kept.size() > 1 && Dist(w[size_t(kept.back())], w[size_t(kept.front())]) < kMinCorner)
            kept.pop_back();
    }
    return kept;
}

// Corner V between U and P moved out: one point where the offset edges meet closely enough,
// otherwise the two edge ends with a point between them.
void OffsetCorner(const XY& U, const XY& V, const XY& P, double dSteep, double dFlat, std::vector<XY>& out)
{
    auto distOf = [&](const XY& a, const XY& b) {
        return std::fabs(b.x - a.x) > std::fabs(b.y - a.y) ? dFlat : dSteep;
    };
    const double pdx = V.x - U.x, pdy = V.y - U.y, pl = std::hypot(pdx, pdy);
    const double ndx = P.x - V.x, ndy = P.y - V.y, nl = std::hypot(ndx, ndy);
    const double prev = distOf(U, V), d = distOf(V, P);
    const XY A{V.x - prev * pdy / pl, V.y + prev * pdx / pl};
    const XY O{V.x - d * ndy / nl, V.y + d * ndx / nl};
    XY M;
    if (d == prev)
        M = {(A.x + O.x) / 2, (A.y + O.y) / 2};
    else
        M = {A.x + (O.x - A.x) * prev / (d + prev), A.y + (O.y - A.y) * prev / (d + prev)};
    double mx = M.x - V.x, my = M.y - V.y, ml = std::hypot(mx, my);
    const double c1 = (ml > 0.0001 && d == prev) ? d / ml : 2.5;
    if (c1 <= 1.01) {
        out.push_back({V.x + d * c1 * mx / ml, V.y + d * c1 * my / ml});
        return;
    }
    const double e = d == prev ? d : (dSteep + dFlat) / 2;
    if (ml < 0.0001) {
        mx = pdx;
        my = pdy;
        ml = pl;
    }
    out.push_back(A);
    out.push_back({V.x + e * mx / ml, V.y + e * my / ml});
    out.push_back(O);
}

}  // namespace

std::vector<XY> Offset(double dSteep, double dFlat, const std::vector<XY>& in, int cleanUp)
{
    std::vector<XY> w(in);
    if (w.size() < 2)
        return w;
    // A closed outline: the last point repeats the first.
    if (!SameXY(w.front(), w.back()))
        w.push_back(w.front());
    // An outline smaller than a segment that carries a direction is given back as it is.
    if (TooSmallToOffset(w))
        return w;
    RemoveSpikes(w, std::max(dSteep, dFlat));
    const int n = int(w.size());

    std::vector<XY> out;
    const std::vector<int> kept = KeptCorners(w, dSteep, dFlat);
    if (kept.size() < 3) {
        // Zero distance, or an outline too small to have directions: given back closed.
        out.assign(w.begin(), w.begin() + (n - 1));
        out.push_back(w[0]);
    } else {
        const size_t m = kept.size();
        out.reserve(3 * m + 1);
        for (size_t c = 0; c < m; ++c)
            OffsetCorner(w[size_t(kept[(c + m - 1) % m])], w[size_t(kept[c])], w[size_t(kept[(c + 1) % m])], dSteep,
                         dFlat, out);
        out.push_back(out.front());
    }

    RemoveDuplicates(out);
    if (out.size() > 3) {
        RemoveLocalLoops(out);
        if (cleanUp)
            RemoveGlobalLoops(out);
    }
    return out;
}

}  // namespace hn_offset
