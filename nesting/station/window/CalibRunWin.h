// The projector calibration's window half: the small "Calibrations" window with the calibration
// toolbar and the nesting window's answers to its commands (open, quit, reset, save, rows,
// columns, grid or origin-and-scale mode).
#pragma once
#include "nesting/station/cut/CalibRun.h"
#include <windows.h>

struct HN_NestSession;

void OpenCalibWindow(HN_NestSession* session);
void ResetCalibGrid(HN_NestSession* session);
void SelectCalibRow(HN_NestSession* session, int on);
void SelectCalibColumn(HN_NestSession* session, int on);
void SaveCalibOrigin(HN_NestSession* session);
void RestoreCalibScale(HN_NestSession* session);

// The procedure of class "Calib" (a session window over it), the session as the creation
// parameter.
LRESULT CALLBACK HN_CalibWindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
// The size and least size of a calibration window of another class that hands it WM_SIZE and
// WM_GETMINMAXINFO: one row of its toolbar, as the nesting station's; other messages go to
// DefWindowProc.
LRESULT CALLBACK CalibWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
// The nesting window's answer to the calibration commands 460 and 464 to 475; false for other
// ids.
bool HN_CalibCommand(HWND nestWindow, HN_NestSession& session, UINT id);

