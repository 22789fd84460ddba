// The main window of a digitizing side (class "DigitArrea"): the projected table with its
// companions, the tool window, the info window, the magnifier and the piece menu.
#pragma once
#include "common/Points.h"
#include <windows.h>
#include <cstdint>

// The main window's procedure ("DigitArrea"): it makes the window's object, which takes the active
// side's session. Its creation parameter: 0 for the first (or only) window of a station, the
// second session's key for the second window of a twin station.
LRESULT CALLBACK DigitFrameProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

// Main windows of the station ("DigitArrea") that exist now.
int DGT_MainWindowCount();

namespace dgt {

// The world rectangle of a table of width x height units in a device rectangle: (0, height,
// width, 0), widened to the device's aspect (downwards when the table is the wider, to the
// right otherwise), in whole units. 0 and *world unchanged for an empty table or device.
int FitWorld(int32_t width, int32_t height, const RECT& device, LRECT* world);
// The piece menu over its host's client rectangle: a strip of 50 pixels along the top, or the
// whole rectangle.
RECT PieceMenuRect(const RECT& host, bool strip);
const int PieceMenuStrip = 50;

}  // namespace dgt
