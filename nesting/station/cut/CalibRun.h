// Calibrating a nesting window's projector: the calibration run plots marks at known table
// positions through the cutting object; the small "Calibrations" window carries the calibration
// toolbar whose commands the nesting window answers (open, quit, reset, save, rows, columns,
// grid or origin-and-scale mode).
#pragma once
#include "common/Points.h"
#include <windows.h>
#include <cstdint>
#include <memory>
#include <vector>

struct HN_NestSession;
class HN_CutDevice;
class MirrCalib;

// The calibration window's id in its nesting window.
const int HN_CALIB_WINDOW_ID = 463;
const int HN_CALIB_TOOLBAR_ID = 11000;

// What the plot is made of.
struct CalibPlotSettings
{
    bool originScale;    // the fixed origin-and-scale figure
    bool plotGrid;       // grid lines instead of crosses
    float sizePoints;    // cross size, thousandths of an inch
    int32_t tool;        // pen of every point
    float k;             // device scale x micrometres per thousandth of an inch
    float originX;       // the device's move origin, thousandths of an inch
    float originY;
    bool measured = false;  // marks at the measured node positions; else at the nominal ones
};

// The plot's points: ((x + ox) k, (y + oy) k) for every table position (x, y).
std::vector<tagAPOINT> HN_CalibPlot(const MirrCalib& calib, const CalibPlotSettings& settings);

// A message box of the calibration: the language texts textId and captionId, else text and caption.
void HN_CalibBox(HWND owner, uint16_t textId, const char* text, uint16_t captionId, const char* caption, UINT style);

// The calibration device vcd of the cutting interface, started and connected from window so that
// its scale and move origin can be read; null with failure -3 (no interface, or the driver did
// not start) or -2 (no connection).
std::unique_ptr<HN_CutDevice> HN_ConnectCalibDevice(HWND window, int vcd, int& failure);

// The calibration run: 1 handed to the cutting object, 0 after a message, -2 no connection, -3 no
// driver.
int ILCCalibrate(HWND nestWindow, HN_NestSession* session);
