// The mouse and the keys on a digitizing main window: in normal mode each left release on the
// table adds a point to the line being digitized and the numeric pad sets point kinds and line
// types; in a calibration mode (the session's calibration grid is allocated) the same window
// drags grid nodes (mirror mode) or shifts and scales the nest mapping, by mouse or keys.
// Every handler takes the main window, its session and the position in client pixels; a side
// that is not ready ignores the mouse.
#pragma once
#include "digitizing/window/DGT_CalibFlags.h"
#include <windows.h>
#include <cstdint>

struct DGT_Session;
class MirrCalib;

namespace dgt {

// The drag of a calibration mode: the press point and the last drag delta, window pixels.
struct CalibDrag
{
    int32_t pressX = 0, pressY = 0;
    int32_t lastX = 0, lastY = 0;
};
// The drag record of a session (one per session key).
CalibDrag& DragOf(const DGT_Session& session);

// Whether the window is in a calibration mode: the session's grid is allocated.
bool InCalibrationMode(const DGT_Session& session);

// The grid node nearest to (x, y) (nodes row by row, the first of equal distances): 1 with
// *row and *column set, 0 for an empty grid.
int NearestNode(const MirrCalib& calib, float x, float y, int32_t* row, int32_t* column);
// Moves the measured position of every node that is the current one or lies in the selected
// row or column (-1 none) by (dx, dy).
void MoveNodes(MirrCalib& calib, int32_t row, int32_t column, int32_t selectedRow, int32_t selectedColumn,
               float dx, float dy);
// One drag move to (x, y) in a calibration mode, (ux, uy) table units per pixel: the nest scale
// or offset, or the mirror nodes; sets the modified flag.
void CalibDragMove(DGT_Session& session, CalibDrag& drag, int32_t x, int32_t y, float ux, float uy);

void DF_LButtonDown(HWND window, DGT_Session& session, int32_t x, int32_t y);
void DF_LButtonUp(HWND window, DGT_Session& session, int32_t x, int32_t y);
void DF_RButtonUp(HWND window, DGT_Session& session, int32_t x, int32_t y);
// Right press and the double clicks: the calibration cursor in a calibration mode; false when
// the message goes on to default processing.
bool DF_OtherButton(HWND window, DGT_Session& session);
void DF_MButtonUp(HWND window, DGT_Session& session);
void DF_MButtonDblClk(HWND window, DGT_Session& session);
void DF_MouseMove(HWND window, DGT_Session& session, int32_t x, int32_t y, WPARAM keys);
// WM_KEYDOWN; false when the key goes on to the default procedure (in normal mode every key
// also does, as WM_KEYUP).
bool DF_KeyDown(HWND window, DGT_Session& session, UINT vk, LPARAM lParam);

}  // namespace dgt
