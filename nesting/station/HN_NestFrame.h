// The frame window of a nesting session (class "TICPROCDLL"): the surface the nest of one
// cutting table is shown on. Its user data is the session record.
#pragma once
#include <windows.h>

struct HN_NestSession;

LRESULT CALLBACK NestFrameProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
// The session record of a frame window; null when none is bound.
HN_NestSession* HN_FrameSession(HWND window);

// Frame commands.
enum : UINT {
    LM_START_PIECE = 450,
    LM_LOADCRASHNEST = 492,
    LM_RETURN = 502,
    LM_CLOSE = 507,
    LM_SWITCHNEST = 512,
    LM_RETURN_KEY = 555,
};

// Nesting-session notification codes.
enum : UINT {
    CHA_ACTIVATE = 14,
};
