// The walks of the construction drawings that both stations draw: frames and middle lines bent
// through the calibration grid's nodes, and the vacuum-zone grid. Each edge is one polyline of
// the given HN_PaintLine, drawn with the pen selected into dc.
#pragma once
#include "nesting/station/window/HN_PaintLine.h"
#include <windows.h>
#include <cstdint>

class MirrCalib;

// The calibration grid's node arrays allocated for one drawing and freed again after it when
// they were not allocated before, so that a calibration nobody edits stays unallocated.
class HN_CalibGridForDrawing {
public:
    explicit HN_CalibGridForDrawing(MirrCalib* calib);
    ~HN_CalibGridForDrawing();
    HN_CalibGridForDrawing(const HN_CalibGridForDrawing&) = delete;
    HN_CalibGridForDrawing& operator=(const HN_CalibGridForDrawing&) = delete;

private:
    MirrCalib* calib_;
    int was_ = 0;
};

// The four edges of the frame (x0, y0) - (x1, y1): the left and right edges bend at the y of
// the inner nodes of the grid's first and last node column, the bottom and top edges at the x of
// the inner nodes of its first and last node row. With clamp the bends keep within the frame.
void HN_WalkFrame(HN_PaintLine& line, HDC dc, const MirrCalib* calib, float x0, float y0, float x1, float y1,
                  bool clamp);
// A line up at x from y0 to y1, bending at the y of the inner nodes of the middle node column.
void HN_WalkMiddleLine(HN_PaintLine& line, HDC dc, const MirrCalib* calib, float x, float y0, float y1, bool clamp);
// The zone grid of a table of width x length in columns x rows zones: the zone edges up and
// along, every zone side in `cuts` pieces so that the calibration can bend it. With farEdges the
// edges at x = width and y = length are drawn too (otherwise a table frame draws them). The grid
// starts at (x0, y0) (a device's origin shift moves it as it moves the zones).
void HN_WalkZones(HN_PaintLine& line, HDC dc, float width, float length, int columns, int rows, int cuts,
                  bool farEdges, float x0 = 0, float y0 = 0);
// The drag arrow from (x0, y0) to (x1, y1) in table units: the shaft through n points (its ends
// included, n at least 2) evenly spaced, so that the calibration can bend it, then the head, two
// strokes back from the tip a quarter of the arrow long.
void HN_WalkArrow(HN_PaintLine& line, HDC dc, int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t n);
// A calibration node's mark of half size d at (x, y), through line's mapping only (the node is
// a measured position already): type 1 cross, 2 X-cross, 3 square, 4 circle (with the brush
// selected); any other type a dot, drawn one pixel long when dot is set.
void HN_DrawCalibMark(HDC dc, const HN_PaintLine& line, int type, float x, float y, float d, bool dot);
