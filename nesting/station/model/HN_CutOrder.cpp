// The automatic cutting order.
#include "nesting/station/model/HN_CutOrder.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/model/HN_NestView.h"
#include <algorithm>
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
    bool largestFirst = D == 1 || D == 2 || D == 6 || D == 7;
    const int32_t strips = columns ? cols : rows;
    const float step = columns ? stripW : stripH;
    const float size = float(columns ? W : L);

    std::vector<char> taken(size_t(n), 0);
    int32_t slot = 0;
    for (int32_t k = 0; k < strips && slot < n; ++k) {
        float lo, hi;
        if (!fromFar) {
            lo = float(k) * step;
            hi = k == strips - 1 ? size : float(k + 1) * step;
        } else {
            lo = k == strips - 1 ? 0.0f : size - float(k + 1) * step;
            hi = size - float(k) * step;
        }
        for (;;) {
            int32_t pick = -1;
            float best = 0.0f;
            for (int32_t i = 0; i < n; ++i) {
                const HN_NestKus* p = pieces[size_t(i)];
                if (taken[size_t(i)] || !p)
                    continue;
                const float across = columns ? p->position.x : p->position.y;
                if (across < lo || across > hi)
                    continue;
                const float along = columns ? p->position.y : p->position.x;
                // Later pieces win ties.
                if (pick < 0 || (largestFirst ? along >= best : along <= best)) {
                    pick = i;
                    best = along;
                }
            }
            if (pick < 0)
                break;
            taken[size_t(pick)] = 1;
            v->pieces[slot] = pieces[size_t(pick)];
            v->screenPoints[slot] = points[size_t(pick)];
            v->screenAtrs[slot] = atrs[size_t(pick)];
            ++slot;
        }
        largestFirst = !largestFirst;
    }
    for (int32_t i = 0; i < n; ++i)
        if (!taken[size_t(i)]) {
            v->pieces[slot] = pieces[size_t(i)];
            v->screenPoints[slot] = points[size_t(i)];
            v->screenAtrs[slot] = atrs[size_t(i)];
            ++slot;
        }
    return 1;
}
