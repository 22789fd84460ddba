// Small builders of outline points for the geometry tests.
#pragma once

#include "runtime/Geometry.h"
#include "common/Points.h"

#include <cstdio>
#include <string>
#include <vector>

namespace outline {

inline tagAPOINT Pt(float x, float y, bool pen = true, bool turn = false)
{
    ATR a;
    a.SetPen(1, pen ? 1 : 0);
    a.SetTurn(turn ? 1 : 0);
    return tagAPOINT(x, y, a);
}

inline tagA3POINT P3(float x, float y, float z = 0.0f) { return tagA3POINT(x, y, z, ATR()); }

inline std::vector<tagAPOINT> Poly(std::initializer_list<std::pair<float, float>> xy, bool close = false)
{
    std::vector<tagAPOINT> v;
    for (auto& p : xy)
        v.push_back(Pt(p.first, p.second));
    if (close && !v.empty())
        v.push_back(v.front());
    return v;
}

// A file in the test's build folder, for the cross-checks that outside tools run on it.
inline FILE* OpenOutput(const char* name)
{
    std::string path = std::string(SV_TEST_BINARY_DIR) + "/" + name;
    return std::fopen(path.c_str(), "w");
}

}  // namespace outline
