// The nest the bump benchmarks work on, free of windows so that the native benchmark builds it
// too: a 5,000-point hide, 200 placed shoe pieces of 500 points in rows with a gap in the middle
// of the nest, and the 500-point piece dropped into that gap.
#pragma once
#include "nesting/station/model/HN_BumpCore.h"

#include <cmath>
#include <vector>

namespace bumpscene {

using hn_bump::Pt;

const double kPi = 3.14159265358979323846;

// A clockwise shoe-like outline with notches, closed.
inline std::vector<Pt> Shoe(int n, double rx, double ry, double cx, double cy)
{
    std::vector<Pt> r;
    for (int i = 0; i < n; ++i) {
        const double t = -2 * kPi * i / n;
        double k = 1.0 - 0.25 * std::exp(-std::pow((t + kPi / 2) * 3, 2));
        if (i % 50 == 25)
            k -= 0.06;
        r.push_back({float(cx + rx * k * std::cos(t)), float(cy + ry * k * std::sin(t))});
    }
    r.push_back(r.front());
    return r;
}

struct Scene {
    std::vector<Pt> hide;
    std::vector<std::vector<Pt>> placed;
    std::vector<Pt> moving;  // about its centre
    double dropX = 0, dropY = 0;
    double gap = 80;
};

inline Scene Make()
{
    Scene s;
    const double cx = 40000, cy = 20000;
    for (int i = 0; i < 5000; ++i) {
        const double t = -2 * kPi * i / 5000;
        const double r = 1.0 + 0.03 * std::sin(t * 37) - 0.15 * std::exp(-std::pow(t + kPi, 2) * 6);
        s.hide.push_back({float(cx + 39000 * r * std::cos(t)), float(cy + 19000 * r * std::sin(t))});
    }
    s.hide.push_back(s.hide.front());
    // 21 columns of 10 rows, less the middle column: 200 pieces.
    for (int col = 0; col < 21; ++col)
        for (int row = 0; row < 10; ++row) {
            if (col == 10)
                continue;
            s.placed.push_back(Shoe(500, 1500, 600, 7000 + col * 3300, 8000 + row * 1400));
        }
    s.moving = Shoe(500, 1500, 600, 0, 0);
    s.dropX = 7000 + 10 * 3300;
    s.dropY = 8000 + 4.5 * 1400;
    return s;
}

// The least a bump that looks at every point needs, the benchmarks' reference: one walk over
// every point of the scene (hide and placed pieces), each point within the moving piece's height
// at the drop taken for its distance ahead in x; gives the nearest.
inline float NearestAhead(const Scene& s)
{
    float lo = 1e30f, hi = -1e30f;
    for (const Pt& q : s.moving) {
        lo = q.y < lo ? q.y : lo;
        hi = q.y > hi ? q.y : hi;
    }
    float best = 1e30f;
    auto look = [&](const Pt& q) {
        const float y = q.y - float(s.dropY), d = q.x - float(s.dropX);
        if (y >= lo && y <= hi && d >= 0 && d < best)
            best = d;
    };
    for (const Pt& q : s.hide)
        look(q);
    for (const auto& r : s.placed)
        for (const Pt& q : r)
            look(q);
    return best;
}

}  // namespace bumpscene
