// The construction drawings of a nest view that only the window wing makes (HN_Overlays.cpp):
// the nest's frame with the work area inside it, and the calibration view.
#pragma once
#include "common/Points.h"
#include <windows.h>
#include <cstdint>

class HN_NestView;
class MirrCalib;
struct HN_NestSession;

// The frame of the nest (width by length) and, with a view margin, the work area inside the
// margins (left, top, right, bottom measured inwards from the nest's edges), each with its
// projector middle line when projector; divisor 0: the nesting window through the view.
void HN_DrawWorkArea(const HN_NestView& view, MirrCalib* calib, HDC dc, unsigned divisor, const LRECT* margins,
                     int32_t viewMargin, int32_t width, int32_t length, int32_t penWidth, COLORREF colour,
                     int projector);
// The calibration view into the view's context: the measured grid points (and their cross
// lines), or for a nest calibration the origin figures at their nominal place and moved.
void HN_DrawCalibration(const HN_NestView& view, HN_NestSession& session);
