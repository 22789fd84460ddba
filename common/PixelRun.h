// A run of line vertices in device pixels, thinned to the pixel: a vertex on the pixel of the
// vertex before it adds nothing to the line and is left out. A dense outline drawn small (a piece
// view, a menu cell, a nest seen whole) keeps one vertex for each pixel step, and the run goes
// out with one Polyline call where a LineTo for each vertex would draw the same pixels.
#pragma once
#include <windows.h>
#include <cstddef>
#include <vector>

namespace sv {

class PixelRun {
public:
    // Adds a vertex unless it lies on the pixel of the last one.
    void Add(long x, long y)
    {
        if (points_.empty() || points_.back().x != x || points_.back().y != y)
            points_.push_back(POINT{x, y});
    }
    void Add(POINT p) { Add(p.x, p.y); }
    // Adds every vertex of a polyline.
    void Add(const POINT* p, size_t n)
    {
        for (size_t i = 0; i < n; ++i)
            Add(p[i].x, p[i].y);
    }

    // Draws the run (two vertices at least) and starts it again at its last vertex, which is
    // where LineTo would have left the context's current position, and where it is moved.
    void Draw(HDC dc)
    {
        if (points_.empty())
            return;
        if (points_.size() >= 2)
            Polyline(dc, points_.data(), int(points_.size()));
        const POINT last = points_.back();
        MoveToEx(dc, last.x, last.y, nullptr);
        points_.assign(1, last);
    }
    // Draws the run (two vertices at least) and empties it; the current position stays.
    void DrawAndClear(HDC dc)
    {
        if (points_.size() >= 2)
            Polyline(dc, points_.data(), int(points_.size()));
        points_.clear();
    }
    // Ends the run without drawing and starts the next at (x, y).
    void Restart(long x, long y) { points_.assign(1, POINT{x, y}); }
    void Clear() { points_.clear(); }

    size_t Size() const { return points_.size(); }
    const POINT* Points() const { return points_.data(); }

private:
    std::vector<POINT> points_;
};

}  // namespace sv
