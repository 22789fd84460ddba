// The picture of the cursor's pieces on a window (HN_CursorDraw.cpp), which the model's cursor
// asks for through the session events.
#pragma once
#include <windows.h>

class DSP_CursorKus;

// The pieces of the cursor at its position, with an inverting pen: the outlines (or filled
// outer outlines), the allowance outline and the inner lines as the options say; false when the
// window gave no context to draw on.
bool HN_DrawCursor(DSP_CursorKus& cursor, HWND window);
