// The ids the nesting frame and the windows below it share: the frame's commands, the session
// notification codes the frame answers and the private messages and system commands of its
// companions. Below every other header of the window wing.
#pragma once
#include <windows.h>

// Frame commands.
enum : UINT {
    LM_START_PIECE = 450,
    LM_LOADCRASHNEST = 492,
    LM_RETURN = 502,
    LM_CUT = 503,
    LM_CLOSE = 507,
    LM_SWITCHNEST = 512,
    LM_RETURN_KEY = 555,
};

// Nesting-session notification codes.
enum : UINT {
    CHA_ACTIVATE = 14,
};

// Private messages and system commands of the companions.
enum : UINT {
    WM_VIEWPIECE = 960,   // to the View window: lParam a nested piece, 0 clears
    WM_VIEWANGLE = 452,
    SC_VIEWSHOW = 963,
    SC_TOOLSSHOW = 964,
    SC_TOOLSEXTENT = 965,
    WM_FRAMEFOLLOWMENU = 966,  // to the frame: the piece-menu strip inside it took another height
};
