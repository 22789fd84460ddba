// The codes of the nesting-session message (1524) that the cutting threads, bump, put and lift
// send to the frame, and a nested piece's cut state.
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

// A nested piece's cut state (0 none, 1 placed, 2 being cut, 3 cut).
int HN_CutState(uint16_t flags);
void HN_SetCutState(uint16_t& flags, int state);
