// Outlines and pieces for the station's tests: closed rings, pieces made from them and a
// shoe-like outline with notches and a concave instep.
#pragma once
#include "nesting/station/model/HN_NestKus.h"
#include "common/Points.h"
#include "common/SvHeap.h"

#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

namespace nestshapes {

const double kPi = 3.14159265358979323846;

inline ATR Pen(bool down, uint8_t type = 0)
{
    ATR a;
    a.SetPen(1, down ? 1 : 0);
    a.type = type;
    return a;
}

inline std::vector<tagAPOINT> Ring(std::initializer_list<std::pair<float, float>> pts)
{
    std::vector<tagAPOINT> r;
    for (const auto& p : pts)
        r.push_back(tagAPOINT(p.first, p.second, Pen(!r.empty())));
    r.push_back(r.front());
    r.back().atr = Pen(true);
    return r;
}

// A clockwise rectangle (y up).
inline std::vector<tagAPOINT> Rect(float l, float b, float r, float t)
{
    return Ring({{l, b}, {l, t}, {r, t}, {r, b}});
}

// A piece from a closed outline (all outer) plus optional inner points.
inline HN_NestKus* Piece(const std::vector<tagAPOINT>& outer, const std::vector<tagAPOINT>& inner = {})
{
    auto* k = new HN_NestKus;
    k->outerCount = int32_t(outer.size());
    k->pointCount = int32_t(outer.size() + inner.size());
    k->points = SvHeapAllocArray<tagAPOINT>(size_t(k->pointCount) + 1);
    for (size_t i = 0; i < outer.size(); ++i)
        k->points[i] = outer[i];
    for (size_t i = 0; i < inner.size(); ++i)
        k->points[outer.size() + i] = inner[i];
    k->Move(tagAPOINT());
    return k;
}

// A shoe-like outline (clockwise, y up) with notches and a concave instep, n points, about 6000
// by 2400 units times scale.
inline std::vector<tagAPOINT> ShoeOutline(int n, float cx = 0, float cy = 0, float scale = 1)
{
    std::vector<tagAPOINT> r;
    for (int i = 0; i < n; ++i) {
        const double t = -2 * kPi * i / n;  // clockwise
        double rx = 3000 * scale, ry = 1200 * scale;
        double k = 1.0 - 0.25 * std::exp(-std::pow((t + kPi / 2) * 3, 2));  // instep
        if (i % 50 == 25)
            k -= 0.06;  // notch
        r.push_back(tagAPOINT(float(cx + rx * k * std::cos(t)), float(cy + ry * k * std::sin(t)), Pen(i > 0)));
    }
    r.push_back(r.front());
    return r;
}

}  // namespace nestshapes
