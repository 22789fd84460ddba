// The tablet module's window: toolbar, status bar, the piece, the tablet's packets, commands.
#pragma once
#include "common/SvExport.h"
#include <windows.h>
#include <cstdint>

// Registers (attach) or unregisters (detach) the window class "DigitiseWnd"; 1.
DIGITISE_API int RegisterDigitiseWnd(HINSTANCE module, DWORD reason);
DIGITISE_API LRESULT CALLBACK DigitiseWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
// Applies one tablet position by mode.
DIGITISE_API void DigitizePoint(HWND window, int32_t x, int32_t y);
DIGITISE_API void SetStatusText(HWND statusBar, const char* text, int partId, int style);
DIGITISE_API void DrawCursorCross(HWND window);
// The millisecond clock of the double-press filter (tests set their own; null: GetTickCount).
DIGITISE_API void SetDigitiseClock(DWORD (*clock)());
DWORD DigitiseNow();
// Sets the mode and, unless Grading is entered or left, its status text.
void SetDigitiseMode(HWND window, int mode);
// Ends a point-to-point line or a trace as a right-button release does.
void RightButtonRelease(HWND window);
// The toolbar button state of a command.
void CheckCommand(HWND window, int command, bool checked);
void EnableCommand(HWND window, int command, bool enabled);
