// Point equality for points of any kind; free of the system headers, so that the geometry cores
// built natively (the offset and bump benchmarks) share it too.
#pragma once

// True when two points of any kind (outline points, offset points, plotter points) stand at the
// same place; their other fields do not count.
template <class P> bool SameXY(const P& a, const P& b)
{
    return a.x == b.x && a.y == b.y;
}
