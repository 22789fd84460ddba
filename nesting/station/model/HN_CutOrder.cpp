// The automatic cutting order.
#include "nesting/station/model/HN_CutOrder.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/model/HN_NestView.h"
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace {

// The strips of the material the pieces are taken in, for one direction D.
struct CutStrips {
    bool columns = false;       // strips across x (columns) or across y (rows)
    bool fromFar = false;       // from the right, or from the top
    bool largestFirst = false;  // the first strip takes its pieces from the largest place along
    int32_t count = 1;
    float step = 1.0f, size = 1.0f;

    // Strip k (in the order they are taken) runs across from lo to hi, both held.
    void Bounds(int32_t k, float& lo, float& hi) const
    {
        if (!fromFar) {
            lo = float(k) * step;
            hi = k == count - 1 ? size : float(k + 1) * step;
        } else {
            lo = k == count - 1 ? 0.0f : size - float(k + 1) * step;
            hi = size - float(k) * step;
        }
    }

    // The first strip that holds a place across, -1 for none: the strips before the last follow
    // each other (their bounds grow, or fall from the far side, with k), so a halving search over
    // them finds it, and the last one, whose far bound is the material's edge, is asked apart.
    // A place of no number lies in every strip.
    int32_t First(float across) const
    {
        if (std::isnan(across))
            return 0;
        int32_t a = 0, b = count - 1;  // the first in [a, b) whose near bound reaches across, or b
        while (a < b) {
            const int32_t m = a + (b - a) / 2;
            float lo, hi;
            Bounds(m, lo, hi);
            if (fromFar ? lo <= across : hi >= across)
                b = m;
            else
                a = m + 1;
        }
        for (const int32_t k : {a, count - 1}) {
            float lo, hi;
            Bounds(k, lo, hi);
            if (!(across < lo || across > hi))
                return k;
        }
        return -1;
    }

    // Whether strip k takes its pieces from the largest place along: the way changes from strip
    // to strip.
    bool Largest(int32_t k) const { return largestFirst != bool(k & 1); }
};

// The strips by the reference box (the widest piece, or a taller one that is not narrower).
CutStrips StripsOf(const HN_NestSession& s, const std::vector<HN_NestKus*>& pieces, int D)
{
    float refW = 0.0f, refH = 0.0f;
    for (const HN_NestKus* k : pieces) {
        if (!k)
            continue;
        const float w = k->box.right - k->box.left;
        const float h = k->box.top - k->box.bottom;
        if (w > refW || (!(w > refW) && h > refH)) {
            refW = w;
            refH = h;
        }
    }
    const int32_t W = std::max(s.matWidth, int32_t(1));
    const int32_t L = std::max(s.matLength, int32_t(1));
    const int32_t rows = std::max(int32_t(1), L / std::max(int32_t(1), int32_t(refH)));
    const int32_t cols = std::max(int32_t(1), W / std::max(int32_t(1), int32_t(refW)));
    CutStrips t;
    t.columns = D == 1 || D == 4 || D == 6 || D == 3;
    t.fromFar = D == 6 || D == 3 || D == 2 || D == 5;
    t.largestFirst = D == 1 || D == 2 || D == 6 || D == 7;
    t.count = t.columns ? cols : rows;
    t.step = t.columns ? float(W) / float(cols) : float(L) / float(rows);
    t.size = float(t.columns ? W : L);
    return t;
}

// A strip with a place of no number along takes its pieces as one pick after another would:
// each pick the first piece left, unless a later one lies further (or as far) along. The run
// [r, e) of `order` is that strip's, sorted by index.
template <class Along>
void PickOneByOne(std::vector<int32_t>& order, size_t r, size_t e, bool largest, const Along& along)
{
    for (size_t at = r; at < e; ++at) {
        size_t pick = at;
        float best = along(order[at]);
        for (size_t c = at + 1; c < e; ++c) {
            const float v = along(order[c]);
            if (largest ? v >= best : v <= best) {
                pick = c;
                best = v;
            }
        }
        std::rotate(order.begin() + std::ptrdiff_t(at), order.begin() + std::ptrdiff_t(pick),
                    order.begin() + std::ptrdiff_t(pick) + 1);
    }
}

}  // namespace

int SortCuttingSequence(HN_NestSession& s, int D)
{
    HN_NestView* v = s.View();
    if (!v)
        return 0;
    const int32_t n = v->count;
    if (n < 2)
        return 1;
    const std::vector<HN_NestKus*> pieces(v->pieces, v->pieces + n);
    const std::vector<int32_t*> points(v->screenPoints, v->screenPoints + n);
    const std::vector<ATR*> atrs(v->screenAtrs, v->screenAtrs + n);
    const CutStrips t = StripsOf(s, pieces, D);

    // Each piece is taken by the first strip that holds it; a strip takes its pieces from the
    // largest place along or from the smallest, and of equal places the later piece first.
    std::vector<int32_t> strip(size_t(n), -1);
    std::vector<int32_t> order;
    order.reserve(size_t(n));
    std::vector<char> nanAlong(size_t(t.count) < size_t(n) ? size_t(t.count) : size_t(n) + 1, 0);
    bool anyNan = false;
    for (int32_t i = 0; i < n; ++i) {
        const HN_NestKus* p = pieces[size_t(i)];
        if (!p)
            continue;
        strip[size_t(i)] = t.First(t.columns ? p->position.x : p->position.y);
        if (strip[size_t(i)] < 0)
            continue;
        order.push_back(i);
        if (std::isnan(t.columns ? p->position.y : p->position.x)) {
            anyNan = true;
            if (size_t(strip[size_t(i)]) < nanAlong.size())
                nanAlong[size_t(strip[size_t(i)])] = 1;
        }
    }
    auto along = [&](int32_t i) { return t.columns ? pieces[size_t(i)]->position.y : pieces[size_t(i)]->position.x; };
    auto hasNan = [&](int32_t k) { return anyNan && (size_t(k) >= nanAlong.size() || nanAlong[size_t(k)]); };
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        const int32_t ka = strip[size_t(a)], kb = strip[size_t(b)];
        if (ka != kb)
            return ka < kb;
        if (!hasNan(ka)) {
            const float fa = along(a), fb = along(b);
            if (fa != fb)
                return t.Largest(ka) ? fa > fb : fa < fb;
            return a > b;
        }
        return a < b;
    });
    for (size_t r = 0; r < order.size();) {
        const int32_t k = strip[size_t(order[r])];
        size_t e = r;
        while (e < order.size() && strip[size_t(order[e])] == k)
            ++e;
        if (hasNan(k))
            PickOneByOne(order, r, e, t.Largest(k), along);
        r = e;
    }
    int32_t slot = 0;
    auto put = [&](int32_t i) {
        v->pieces[slot] = pieces[size_t(i)];
        v->screenPoints[slot] = points[size_t(i)];
        v->screenAtrs[slot] = atrs[size_t(i)];
        ++slot;
    };
    for (const int32_t i : order)
        put(i);
    // The pieces no strip holds, and the empty places, in the order they stood.
    for (int32_t i = 0; i < n; ++i)
        if (strip[size_t(i)] < 0)
            put(i);
    return 1;
}
