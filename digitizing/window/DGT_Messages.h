// The station message of the digitizing main windows and the moves between the two sides of
// a twin station: making the other side active, and closing a side.
#pragma once
#include <windows.h>
#include <cstdint>

struct DGT_Session;

// The station message: wParam MAKEWPARAM(code, erase), lParam a RECT* (code 3) or 0.
const UINT DGT_WM_STATION = WM_USER + 500;
enum : int {
    DGT_MSG_MAGNIFIER = 1,
    DGT_MSG_MAGNIFIER2 = 2,
    DGT_MSG_INVALIDATE = 3,
    DGT_MSG_MENU = 4,
    DGT_MSG_MENU2 = 5,
    DGT_MSG_END_OF_CUT = 9,
    DGT_MSG_SETTINGS = 10,
    DGT_MSG_MENU3 = 11,
};

// 1 when key is the active side and its session is not busy.
int IsDgtSessionReady(int32_t key);
// Sends the station message to the main window of every session in table order; 0 without
// sessions.
int BroadcastDgtMessage(int code, int flag, LPARAM lParam);
// Makes the side of key the active one of its pair; 0 without a partner or for an unknown key.
int ActivateDgtSession(int32_t key);
// Destroys the side's main window (and the pair's other one where they go together): 1; 0 with
// a message while either side's view holds pieces, while a cutting job of either side is open,
// or for an unknown key.
int CloseDgtSession(int32_t key);

// The main window's handler of the station message. A message that finds the window drawing
// is kept and handled on the window's timer DGT_TIMER_STATION (DF_StationTimer), in order.
LRESULT DF_StationMessage(HWND window, DGT_Session& session, WPARAM wParam, LPARAM lParam);
const UINT_PTR DGT_TIMER_STATION = 1524;
void DF_StationTimer(HWND window);
// The window goes: what it kept is dropped.
void DF_StationForget(HWND window);

// World units per pixel of the view of the session of key (0 for an unknown key); y negative
// (it grows upwards).
float DGT_GetScaleX(int32_t sessionKey);
float DGT_GetScaleY(int32_t sessionKey);
