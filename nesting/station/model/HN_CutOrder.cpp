// The automatic cutting order.
#include "nesting/station/model/HN_CutOrder.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/model/HN_NestView.h"
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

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

    // The reference box: the widest piece, or a taller one that is not narrower.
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
    const float stripH = float(L) / float(rows);
    const float stripW = float(W) / float(cols);

    const bool columns = D == 1 || D == 4 || D == 6 || D == 3;
    const bool fromFar = D == 6 || D == 3 || D == 2 || D == 5;  // from the right, or from the top
    const bool largestFirst = D == 1 || D == 2 || D == 6 || D == 7;
    const int32_t strips = columns ? cols : rows;
    const float step = columns ? stripW : stripH;
    const float size = float(columns ? W : L);

    // Strip k (in the order they are taken) runs across from lo to hi, both held.
    auto bounds = [&](int32_t k, float& lo, float& hi) {
        if (!fromFar) {
            lo = float(k) * step;
            hi = k == strips - 1 ? size : float(k + 1) * step;
        } else {
            lo = k == strips - 1 ? 0.0f : size - float(k + 1) * step;
            hi = size - float(k) * step;
        }
    };
    // The first strip that holds a place across, -1 for none: the strips before the last follow
    // each other (their bounds grow, or fall from the far side, with k), so a halving search over
    // them finds it, and the last one, whose far bound is the material's edge, is asked apart.
    // A place of no number lies in every strip.
    auto firstStrip = [&](float across) -> int32_t {
        if (std::isnan(across))
            return 0;
        int32_t a = 0, b = strips - 1;  // the first in [a, b) whose near bound reaches across, or b
        while (a < b) {
            const int32_t m = a + (b - a) / 2;
            float lo, hi;
            bounds(m, lo, hi);
            if (fromFar ? lo <= across : hi >= across)
                b = m;
            else
                a = m + 1;
        }
        for (const int32_t k : {a, strips - 1}) {
            float lo, hi;
            bounds(k, lo, hi);
            if (!(across < lo || across > hi))
                return k;
        }
        return -1;
    };
    // Each piece is taken by the first strip that holds it; a strip takes its pieces from the
    // largest place along or from the smallest, the way changing from strip to strip, and of equal
    // places the later piece first.
    std::vector<int32_t> strip(size_t(n), -1);
    std::vector<int32_t> order;
    order.reserve(size_t(n));
    std::vector<char> nanAlong(size_t(strips) < size_t(n) ? size_t(strips) : size_t(n) + 1, 0);
    bool anyNan = false;
    for (int32_t i = 0; i < n; ++i) {
        const HN_NestKus* p = pieces[size_t(i)];
        if (!p)
            continue;
        strip[size_t(i)] = firstStrip(columns ? p->position.x : p->position.y);
        if (strip[size_t(i)] < 0)
            continue;
        order.push_back(i);
        if (std::isnan(columns ? p->position.y : p->position.x)) {
            anyNan = true;
            if (size_t(strip[size_t(i)]) < nanAlong.size())
                nanAlong[size_t(strip[size_t(i)])] = 1;
        }
    }
    auto along = [&](int32_t i) { return columns ? pieces[size_t(i)]->position.y : pieces[size_t(i)]->position.x; };
    auto largest = [&](int32_t k) { return largestFirst != bool(k & 1); };
    auto hasNan = [&](int32_t k) { return anyNan && (size_t(k) >= nanAlong.size() || nanAlong[size_t(k)]); };
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        const int32_t ka = strip[size_t(a)], kb = strip[size_t(b)];
        if (ka != kb)
            return ka < kb;
        if (!hasNan(ka)) {
            const float fa = along(a), fb = along(b);
            if (fa != fb)
                return largest(ka) ? fa > fb : fa < fb;
            return a > b;
        }
        return a < b;
    });
    // A strip with a place of no number along takes its pieces as one pick after another would:
    // each pick the first piece left, unless a later one lies further (or as far) along.
    for (size_t r = 0; r < order.size();) {
        const int32_t k = strip[size_t(order[r])];
        size_t e = r;
        while (e < order.size() && strip[size_t(order[e])] == k)
            ++e;
        if (hasNan(k)) {
            for (size_t at = r; at < e; ++at) {
                size_t pick = at;
                float best = along(order[at]);
                for (size_t c = at + 1; c < e; ++c) {
                    const float v = along(order[c]);
                    if (largest(k) ? v >= best : v <= best) {
                        pick = c;
                        best = v;
                    }
                }
                std::rotate(order.begin() + std::ptrdiff_t(at), order.begin() + std::ptrdiff_t(pick),
                            order.begin() + std::ptrdiff_t(pick) + 1);
            }
        }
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
