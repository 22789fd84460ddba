// Outlines for checking the contour offset engine against an independent implementation:
// random concave outlines, shoe-like pieces with notches, hides of thousands of points and
// corners close to degenerate. The same fixed generator gives the same corpus everywhere; the
// tests take a small part of it, bench/native the whole.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace offset_corpus {

struct XY {
    float x, y;
};
using Ring = std::vector<XY>;

struct Case {
    std::string name;
    Ring ring;  // closed: the last point is the first again
    float d;    // engine distance: positive towards the enclosed area
};

class Random {
public:
    explicit Random(uint32_t seed) : m_s(seed) {}
    double Next()  // [0, 1)
    {
        m_s ^= m_s << 13;
        m_s ^= m_s >> 17;
        m_s ^= m_s << 5;
        return (m_s & 0xFFFFFF) / double(0x1000000);
    }
    double In(double a, double b) { return a + (b - a) * Next(); }
    int Int(int a, int b) { return a + static_cast<int>((b - a + 1) * Next()); }

private:
    uint32_t m_s;
};

const double kPi = 3.14159265358979;

inline Ring Closed(Ring r)
{
    r.push_back(r.front());
    return r;
}

inline Ring Reversed(Ring r)
{
    return Ring(r.rbegin(), r.rend());
}

// A star of random radii: concave at every other vertex or so.
inline Ring RandomStar(Random& g, int n, double r0, double r1, double cx, double cy)
{
    Ring r;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * kPi * (i + g.In(-0.3, 0.3)) / n;
        const double rad = g.In(r0, r1);
        r.push_back({float(cx + rad * std::cos(a)), float(cy + rad * std::sin(a))});
    }
    return Closed(r);
}

// A smooth outline of a few random harmonics with fine jitter: a hide's edge. (The reference
// buffer smooths its input by 1 % of the distance, so jitter much above that has no exact
// reference to be held against.)
inline Ring Hide(Random& g, int n, double radius, double jitter)
{
    double amp[6], ph[6];
    for (int k = 0; k < 6; ++k) {
        amp[k] = radius * g.In(0.0, 0.12) / (1 + k);
        ph[k] = g.In(0, 2 * kPi);
    }
    Ring r;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * kPi * i / n;
        double rad = radius;
        for (int k = 0; k < 6; ++k)
            rad += amp[k] * std::sin((k + 2) * a + ph[k]);
        rad += g.In(-jitter, jitter);
        r.push_back({float(rad * std::cos(a) * 1.4), float(rad * std::sin(a))});
    }
    return Closed(r);
}

// A shoe upper or sole: a long outline with a waist, n points, and notch spikes (a point, a
// tip 120 to 250 units inwards, the point again) at `notches` places.
inline Ring Shoe(Random& g, int n, int notches)
{
    const double len = g.In(6000, 11000), wid = len * g.In(0.3, 0.42);
    Ring r;
    const int every = notches > 0 ? n / notches : n + 1;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * kPi * i / n;
        const double c = std::cos(a), s = std::sin(a);
        const double waist = 1.0 - 0.28 * std::exp(-std::pow((c - 0.1) / 0.35, 2)) * (s > 0 ? 1 : 0.4);
        const double toe = 1.0 + 0.15 * c;
        const XY p = {float(len / 2 * c), float(wid / 2 * s * waist * toe)};
        r.push_back(p);
        if (i % every == every / 2) {
            const double depth = g.In(120, 250);
            const double l = std::sqrt(double(p.x) * p.x + double(p.y) * p.y);
            r.push_back({float(p.x - depth * p.x / l), float(p.y - depth * p.y / l)});
            r.push_back(p);
        }
    }
    return Closed(r);
}

// Corners close to degenerate: a near reversal, near collinear runs, a slit, a zig-zag of
// edges shorter than the distance.
inline std::vector<Case> NearDegenerate(Random& g)
{
    std::vector<Case> v;
    const float w = float(g.In(0.5, 8));
    v.push_back({"wedge", Closed({{0, 0}, {3000, w}, {0, 2 * w}, {-800, 900}, {-800, -900}}),
                 -float(g.In(20, 120))});
    Ring col;
    for (int i = 0; i <= 40; ++i)
        col.push_back({float(i * 100), float(g.In(-0.02, 0.02))});
    col.push_back({4000, 2000});
    col.push_back({0, 2000});
    v.push_back({"collinear", Closed(Reversed(col)), float(g.In(-150, 150))});
    const float slit = float(g.In(10, 60));
    v.push_back({"slit", Closed({{0, 0}, {2000, 0}, {2000, 2000}, {1000 + slit / 2, 2000},
                                 {1000 + slit / 2, 600}, {1000 - slit / 2, 600},
                                 {1000 - slit / 2, 2000}, {0, 2000}}),
                 -float(g.In(10, 80))});
    Ring zig;
    for (int i = 0; i < 60; ++i)
        zig.push_back({float(i * 30), float((i % 2) ? 25 : 0)});
    zig.push_back({1800, -1500});
    zig.push_back({0, -1500});
    v.push_back({"zigzag", Closed(zig), float(g.In(-120, 120))});
    // Eight points offset far beyond the piece's half width: nothing is left.
    v.push_back({"collapse", Closed({{0, 0}, {60, -10}, {120, 0}, {130, 60}, {120, 120},
                                     {60, 130}, {0, 120}, {-10, 60}}),
                 100});
    return v;
}

// The corpus: `scale` 1 is the small part the tests run, larger values add cases and points.
inline std::vector<Case> Make(int scale)
{
    std::vector<Case> v;
    Random g(20261217u);
    const int stars = 30 * scale;
    for (int k = 0; k < stars; ++k) {
        Ring r = RandomStar(g, g.Int(8, 120), g.In(800, 1500), g.In(2000, 4000), g.In(-9e4, 9e4),
                            g.In(-9e4, 9e4));
        if (k % 2)
            r = Reversed(r);
        v.push_back({"star" + std::to_string(k), r, float(g.In(-300, 300))});
    }
    for (int k = 0; k < 8 * scale; ++k) {
        Ring r = Shoe(g, g.Int(200, 2500), g.Int(0, 9));
        if (k % 2)
            r = Reversed(r);
        v.push_back({"shoe" + std::to_string(k), r, float(g.In(-150, 150))});
    }
    for (int k = 0; k < 3 * scale; ++k) {
        const int n = (scale > 1 && k % 3 == 2) ? 50000 : g.Int(1000, 6000);
        v.push_back({"hide" + std::to_string(k), Hide(g, n, g.In(12000, 20000), g.In(0, 0.5)),
                     float(g.In(-400, 400))});
    }
    for (int k = 0; k < 4 * scale; ++k)
        for (Case& c : NearDegenerate(g)) {
            c.name += std::to_string(k);
            v.push_back(c);
        }
    return v;
}

}  // namespace offset_corpus
