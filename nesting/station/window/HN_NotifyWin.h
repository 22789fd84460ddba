// The frame's handler of the nesting-session message (1524): cut states from the cutting
// threads, refreshes after bump, put and lift, the activation after start-up.
#pragma once
#include "nesting/station/model/HN_Notify.h"
#include <windows.h>

// 1 for a handled code, 0 for one without a branch, -2 when another notification or the
// painting of the same window is under way (the notification is dropped).
LRESULT NS_CHA(HWND window, WPARAM wParam, LPARAM lParam);
