// The construction drawings of a nest view (HN_Overlays.cpp): the nest's frame with the work
// area inside it, the table frame and its vacuum zones, the grid, the calibration view, and the
// two XOR drawings that follow the mouse. Margins are left, top, right, bottom measured inwards
// from the nest's edges; divisor 0 draws the nesting window through the view, any other the
// magnifier's picture (nest points through the calibration divided by the divisor).
#pragma once
#include "common/Points.h"
#include <windows.h>
#include <cstdint>

class HN_NestView;
class MirrCalib;
struct HN_NestSession;

// The frame of the nest (width by length) and, with a view margin, the work area inside the
// margins, each with its projector middle line when projector.
void HN_DrawWorkArea(const HN_NestView& view, MirrCalib* calib, HDC dc, unsigned divisor, const LRECT* margins,
                     int32_t viewMargin, int32_t width, int32_t length, int32_t penWidth, COLORREF colour,
                     int projector);
// The table's frame (width by length) through the thirds of its vacuum zones, with the
// projector middle line of the work area when projector.
void HN_DrawTableFrame(const HN_NestView& view, MirrCalib* calib, HDC dc, unsigned divisor, const LRECT* margins,
                       int32_t width, int32_t length, int32_t penWidth, COLORREF colour, int projector);
// The vacuum zones of the table (10 by 4), dotted.
void HN_DrawVacuumGrid(const HN_NestView& view, const MirrCalib* calib, HDC dc, unsigned divisor, float width,
                       float length, float unused1, float unused2, COLORREF colour);
// The grid lines gridX and gridY apart over the nest and, with gridZ and an angle, the slanted
// lines over the work area.
void HN_DrawGrid(const HN_NestView& view, const MirrCalib* calib, HDC dc, unsigned divisor, float gridX, float gridY,
                 float gridZ, float angle, int penStyle, int penWidth, COLORREF colour, const LRECT* margins,
                 int32_t width, int32_t length);
// The calibration view into the view's context: the measured grid points (and their cross
// lines), or for a nest calibration the origin figures at their nominal place and moved.
void HN_DrawCalibration(const HN_NestView& view, HN_NestSession& session);
// XOR drawings on the session's window (the view's context is the window's while they draw): a
// second call with the same inputs removes them. The drag arrow from the drag's start to its
// end; the grid band of the piece menu's rectangle.
void HN_DrawDragArrow(HN_NestView& view, HN_NestSession& session);
void HN_DrawGridRect(HN_NestView& view, HN_NestSession& session);
