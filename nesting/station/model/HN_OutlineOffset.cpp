#include "HN_OutlineOffset.h"
#include "common/SameXY.h"

#include <algorithm>
#include <cfloat>

namespace hn_offset {

namespace {

// Segments shorter than this carry no direction of their own: their points are passed over.
const double kMinSegment = 4.0;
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
    r.Add(a);
    r.Add(b);
    return r;
}

// Boxes of the segments in blocks, so that the crossing searches pass over far parts quickly.
const int kBlock = 32;

void BuildBlocks(const std::vector<XY>& p, std::vector<Box>& blocks)
{
    const int segs = int(p.size()) - 1;
    blocks.assign(size_t(segs > 0 ? (segs + kBlock - 1) / kBlock : 0), Box());
    for (int s = 0; s < segs; ++s) {
        blocks[size_t(s / kBlock)].Add(p[size_t(s)]);
        blocks[size_t(s / kBlock)].Add(p[size_t(s) + 1]);
    }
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
    // two give way to the crossing.
    for (int s = 0; s + 3 < int(p.size()); ++s) {
        // Only a loop smaller than what is left of the outline is local.
        const int last = std::min({int(p.size()) - 2, s + kLocalWindow, s + 1 + int(p.size()) / 2});
        const Box bs = SegBox(p[size_t(s)], p[size_t(s) + 1]);
        for (int t = last; t >= s + 2; --t) {
            // The closing segment meets the first one at the first point.
            if (s == 0 && t == int(p.size()) - 2)
                continue;
            if (!bs.Overlaps(SegBox(p[size_t(t)], p[size_t(t) + 1])))
                continue;
            XY X;
            if (SegmentsMeet(p[size_t(s)], p[size_t(s) + 1], p[size_t(t)], p[size_t(t) + 1], &X)) {
                p[size_t(s) + 1] = X;
                p.erase(p.begin() + s + 2, p.begin() + t + 1);
                break;
            }
        }
    }
    RemoveDuplicates(p);
}

void RemoveGlobalLoops(std::vector<XY>& p)
{
    if (p.size() <= 3)
        return;
    bool compared = false;
    std::vector<Box> blocks;
    // Every crossing handled removes at least one point, so the passes are bounded.
    for (size_t pass = 0, limit = p.size(); pass < limit; ++pass) {
        bool handled = false;
        BuildBlocks(p, blocks);
        int i = 0;
        while (i < int(p.size()) - 3) {
            const int count = int(p.size());
            const Box bi = SegBox(p[size_t(i)], p[size_t(i) + 1]);
            int found = -1;
            XY X{0, 0};
            for (int j = i + 2; j < count - 1 && found < 0;) {
                const int b = j / kBlock;
                if (j % kBlock == 0 && !blocks[size_t(b)].Overlaps(bi)) {
                    j += kBlock;
                    continue;
                }
                if (!(i == 0 && j == count - 2) && bi.Overlaps(SegBox(p[size_t(j)], p[size_t(j) + 1])) &&
                    SegmentsMeet(p[size_t(i)], p[size_t(i) + 1], p[size_t(j)], p[size_t(j) + 1], &X))
                    found = j;
                else
                    ++j;
            }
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
            BuildBlocks(p, blocks);
            ++i;
        }
        if (!handled)
            break;
    }
    RemoveDuplicates(p);
}

std::vector<XY> Offset(double dSteep, double dFlat, const std::vector<XY>& in, int cleanUp)
{
    std::vector<XY> w(in);
    int n = int(w.size());
    if (n < 2)
        return w;
    // A closed outline: the last point repeats the first.
    if (!SameXY(w.front(), w.back())) {
        w.push_back(w.front());
        ++n;
    }
    const double D = std::max(dSteep, dFlat);
    // An outline smaller than a segment that carries a direction is given back as it is.
    {
        double x0 = w[0].x, x1 = w[0].x, y0 = w[0].y, y1 = w[0].y;
        for (const XY& q : w) {
            x0 = std::min(x0, q.x);
            x1 = std::max(x1, q.x);
            y0 = std::min(y0, q.y);
            y1 = std::max(y1, q.y);
        }
        if (x1 - x0 < kMinSegment && y1 - y0 < kMinSegment)
            return w;
    }

    // Spikes: the tip of a notch narrower than half the distance goes before offsetting, and with
    // it the flanks that then become tips in turn. A tip is a point whose neighbours are closer to
    // each other than to it (the outline turns back on itself); a dense smooth outline, whose
    // neighbours are merely close, keeps every point. One pass: the kept points form a stack and
    // each new point takes off the tips it closes. The first point and the last two stay.
    {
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
        n = int(k);
    }

    std::vector<XY> out;
    // The corners: the distinct vertices w[0 .. n-2], kept at least kMinSegment apart, walked
    // from the last one round.
    std::vector<int> kept;
    if (!(int(dSteep) == 0 && int(dFlat) == 0) && n >= 4) {
        kept.reserve(size_t(n));
        kept.push_back(n - 2);
        for (int i = 0; i < n - 2; ++i)
            if (Dist(w[size_t(i)], w[size_t(kept.back())]) >= kMinSegment)
                kept.push_back(i);
        while (kept.size() > 1 && Dist(w[size_t(kept.back())], w[size_t(kept.front())]) < kMinSegment)
            kept.pop_back();
    }
    if (kept.size() < 3) {
        // Zero distance, or an outline too small to have directions: given back closed.
        out.assign(w.begin(), w.begin() + (n - 1));
        out.push_back(w[0]);
    } else {
        const size_t m = kept.size();
        auto distOf = [&](const XY& a, const XY& b) {
            return std::fabs(b.x - a.x) > std::fabs(b.y - a.y) ? dFlat : dSteep;
        };
        out.reserve(3 * m + 1);
        for (size_t c = 0; c < m; ++c) {
            const XY& U = w[size_t(kept[(c + m - 1) % m])];
            const XY& V = w[size_t(kept[c])];
            const XY& P = w[size_t(kept[(c + 1) % m])];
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
            } else {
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
        }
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
