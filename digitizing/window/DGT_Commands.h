// The commands of a digitizing main window: every toolbar button, accelerator key and some keys
// of the input end up here as WM_COMMAND. Starting and finishing a piece or a material, new
// lines, point kinds, the palette, the magnifier, the sides, and the calibration commands.
#pragma once
#include <windows.h>
#include <cstdint>

struct DGT_Session;

namespace dgt {

// WM_COMMAND of the main window (its session in the window's user data). Dropped while the
// session's modal flag is set; ids the station has no command for go to the default
// procedure. 0.
LRESULT NS_Hlavni(HWND window, UINT id, HWND control, UINT code);

// Starts a piece (or a material) through its definition dialog when none is open; otherwise
// finishes the open object into the layout. The buttons are refreshed.
void StartOrFinishObject(HWND window, DGT_Session& session, bool piece);
// The next line of the open object: a line of two points or more is kept and the next slot
// taken (a beep, and the line stays current, when it is the last slot); a shorter one is
// emptied. Its kind becomes the type checked in the tools toolbar.
void NewLine(HWND window, DGT_Session& session);
// Deletes the last point of the current line.
void DeleteLastPoint(HWND window, DGT_Session& session);
// Leaves the calibration mode (asking to save a modified calibration) and loads the session's
// calibration set again.
void QuitCalibration(HWND window, DGT_Session& session);
// The palette after index: 0, 1, 2, 3, then 0 again.
int32_t NextPalette(int32_t index);

}  // namespace dgt
