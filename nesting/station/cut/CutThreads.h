// The worker procedures of a cutting run, one per plot system; each takes the Cutclass.
#pragma once
#include "common/Points.h"
#include <cstdint>

unsigned __stdcall CutByPieceThread(void* cut);
unsigned __stdcall CutInnerFirstThread(void* cut);
unsigned __stdcall CutToolSortThread(void* cut);
unsigned __stdcall CutCalibThread(void* cut);

// The line type a point is sent with (1 boundary, 2 stencil, 3 drill, 4 text, 5 normal, 6 axis);
// 0 for a point that is not sent.
int CutLineTypeOf(const ATR& atr, int32_t index, int32_t outerCount);
