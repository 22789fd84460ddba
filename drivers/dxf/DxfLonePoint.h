// Which points of an outline the DXF exports write as POINT entities. An outline is walked run by
// run: a pen-up point starts a run, the pen-down points after it are its polyline. A pen-down
// point where the pen already is, with no polyline open, is a POINT when it is a drill or a point
// of its own; it is not when it only repeats where two outline runs meet (the end of the run just
// closed, or the start of the run that follows) nor when a run begins with its first vertex twice:
// a reader takes such a POINT for a drill, and a drill lying between two lines breaks the piece.
#pragma once

#include <cstddef>

// `walk` gives the outline as the export draws it:
//   size_t Count() const                      the number of points;
//   size_t Next(size_t i) const                the first drawn point from i on (Count() at the
//                                             end, or where the outline stops for something
//                                             else);
//   bool Pen(size_t i) const, Drill(size_t i)  the point's pen-down and drill flags;
//   void Place(size_t i, float& x, float& y)   where it lands in the drawing.
// i is the pen-down point at (x, y); afterRun: the pen-up point just before closed a polyline
// whose last vertex is (endX, endY).
template <class Walk>
bool DxfLonePoint(const Walk& walk, size_t i, float x, float y, bool afterRun, float endX, float endY)
{
    if (walk.Drill(i))
        return true;
    if (afterRun && endX == x && endY == y)
        return false;
    // Repeats of the same point, then the pen-up start of the next run.
    const size_t n = walk.Count();
    size_t j = walk.Next(i + 1);
    float nx, ny;
    while (j < n && walk.Pen(j)) {
        walk.Place(j, nx, ny);
        if (nx != x || ny != y)
            return false;  // a run from here that begins with its first vertex twice (a drill says so)
        j = walk.Next(j + 1);
    }
    if (j >= n)
        return true;
    walk.Place(j, nx, ny);
    const size_t k = walk.Next(j + 1);
    return nx != x || ny != y || k >= n || !walk.Pen(k);
}
