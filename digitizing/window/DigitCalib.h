// Calibrating the digitizing station's projector against the cutting table: the plot of the
// calibration marks through the session's cutting job, the "Calibrations" child window with the
// calibration toolbar, and the reset and the save of the grid and of the origin-and-scale
// calibration. The nesting station has functions of these names for its own sessions; these
// live in namespace dgt.
#pragma once
#include "common/Points.h"
#include "common/SvExport.h"
#include <windows.h>
#include <commctrl.h>
#include <cstdint>
#include <vector>

struct DGT_Session;
class MirrCalib;

namespace dgt {

class Options;

// The calibration window's id in its main window, and its toolbar's.
const int CALIB_WINDOW_ID = 463;
const int CALIB_TOOLBAR_ID = 11000;
// Session calibration flags used here (DGT_Session::calibFlags).
const uint16_t CALIB_MODIFIED = 0x08u;       // the grid changed since the last save
const uint16_t CALIB_MODES = 0x02u | 0x04u | 0x08u | 0x20u | 0x40u | 0x80u;

// The device values the marks are sent with: k micrometres per thousandth of an inch times the
// device's scale, and the device's origin shift (thousandths of an inch).
struct CalibDevice
{
    float k = 25.40031f;
    float originX = 0.0f;
    float originY = 0.0f;
};

// The marks of the session's calibration: the origin-and-scale figure (flag 0x20), grid lines
// through the measured nodes (option "Cross"), or a cross at each measured node; the pen of
// every point is the option "Tool".
std::vector<tagAPOINT> CalibMarks(const DGT_Session& session, const CalibDevice& device);

// The calibration plot: the marks made on the device of the calibration options and the
// session's cutting job opened with them (its "Cutting" dialog). 1 opened; 0 refused (told);
// -3 the driver was not built; -2 the connection was refused.
int ILCCalibrate(HWND window, DGT_Session* session);
// The "Calibrations" child window of the session's main window, and the session's grid
// selection, origin and scaling set for calibrating.
void OpenCalibWindow(DGT_Session* session);
// The origin and scaling back to none (origin-and-scale mode), else every node measured where
// it is nominal.
void ResetCalibGrid(DGT_Session* session);
// The active set saved under its name (a refused save is told and the grid stays modified) and
// the session's origin and scaling saved with the calibration options of its side.
void SaveCalibOrigin(DGT_Session* session);

// The handlers of class "DCalib" and its procedure.
BOOL DCalib_OnCreate(HWND window, LPCREATESTRUCTA create);
void DCalib_OnCommand(HWND window, int id, HWND control, UINT code);
LRESULT DCalib_OnNotify(HWND window, int id, LPNMHDR header);
LRESULT CALLBACK DCalibProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

// The calibration set manager on `calib`, lengths shown in the options' base unit with two
// decimals; a new set is offered the table size (mils). 1 when the active set changed, 0 when
// not, -1 when the dialog could not run.
SVDIGIT_API INT_PTR ManageCalibration(HWND owner, MirrCalib& calib, const Options& options,
                                      tagFPOINT tableSize);

}  // namespace dgt
