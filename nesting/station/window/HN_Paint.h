// Painting of a nest view (HN_Paint.cpp): the whole nest window, the magnifier's picture and
// one nested piece, and the key of what a paint of the window shows.
#pragma once
#include "common/Points.h"
#include <windows.h>
#include <cstdint>

class HN_NestView;
struct HN_NestKus;
struct HN_NestSession;

// The whole window into the paint context (the view's context while it paints); the piece on
// the cursor draws itself on the window when one is given.
void HN_PaintNest(HN_NestView& view, HN_NestSession& session, HDC dc, HWND window);
// The magnifier's picture of the visible rectangle: nest points through the calibration
// divided by the divisor.
void HN_PaintMagnified(HN_NestView& view, HN_NestSession& session, HDC dc, const LRECT& visible, unsigned divisor);
// One nested piece from its window points into the view's context (number 1 or more shown on
// it; 0 or less shows the piece description when that is switched on).
void HN_DrawNestKus(const HN_NestView& view, HN_NestSession& session, const HN_NestKus& piece, const int32_t* points,
                    const ATR* atrs, int selected, int number);
// What painting the view into a window of the given client size would draw, as a key: equal
// keys, equal pictures (the cursor left out). The pieces' window points count by the view's
// screenRevision, not by their contents.
uint64_t HN_PaintKey(HN_NestSession& session, HN_NestView& view, int width, int height, HBRUSH background);
