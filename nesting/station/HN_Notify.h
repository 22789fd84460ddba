// The frame's handler of the nesting-session message (1524): cut states from the cutting
// threads, refreshes after bump, put and lift, the activation after start-up.
#pragma once
#include <windows.h>
#include <cstdint>

// Notification codes in the low word of wParam.
enum : UINT {
    CHA_CUTTING = 1,
    CHA_CUTTED = 2,
    CHA_BUMP = 4,
    CHA_PUT = 5,
    CHA_CUTCLOSE = 9,
    CHA_PROPERTY = 10,
    CHA_PIECEUP = 11,
    CHA_REDRAW = 12,
    CHA_VACUUMCUT = 13,
};

// 1 for a handled code, 0 for one without a branch, -2 when another notification or the
// painting of the same window is under way (the notification is dropped).
LRESULT NS_CHA(HWND window, WPARAM wParam, LPARAM lParam);

// A nested piece's cut state (0 none, 1 placed, 2 being cut, 3 cut).
int HN_CutState(uint16_t flags);
void HN_SetCutState(uint16_t& flags, int state);
