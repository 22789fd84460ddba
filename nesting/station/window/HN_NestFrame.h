// The frame window of a nesting session (class "TICPROCDLL"): the surface the nest of one
// cutting table is shown on, with its companions (Tools, View, magnifier, piece menu). Its user
// data is the session record.
#pragma once
#include <windows.h>
#include <cstdint>
#include "common/Points.h"
#include "nesting/station/model/HN_NestSession.h"

struct HN_NestSession;
struct MagnifyNS;

LRESULT CALLBACK NestFrameProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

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
};

// The nest area shown in a window of the given device size: the table (W x H nest units) seen
// through the calibration scales, from its top-left corner or centred, widened to the window's
// aspect.
LRECT HN_FrameWorld(int32_t W, int32_t H, float scaleX, float scaleY, const RECT& device, bool onCentre);
// Where the piece menu window goes: over the own frame (single), over the partner's frame (pair),
// or the left half or third of the screen in split-screen mode; the height rule by
// "ViewMenuInNest" and screen mode A.
RECT HN_MenuWindowRect(const HN_NestSession& s, const RECT& ownFrame, const RECT* partnerFrame, int screenW,
                       int screenH);

// Advances the session's last piece-menu pick by one, back to 1 past the end; the new value.
int NextMenuPosition(HN_NestSession& s);

// The magnifier's callbacks.
int MagnifyPaint(HDC dc, LRECT worldRect, unsigned int flags, LONG_PTR userValue);
int MagnifyNotify(MagnifyNS* record);

// The nested piece last announced to a View window by a mouse move, shared by every frame;
// -1 none.
int HN_LastHoverIndex();
