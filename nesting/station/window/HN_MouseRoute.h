// The routing of a nesting frame's mouse messages: to the special modes of HN_SpecialMouse while
// one is on, else to the placement and selection of HN_Mouse.
#pragma once
#include <windows.h>

struct HN_NestSession;

// The frame's button messages (x, y in client pixels). The right button down answers whether
// the message goes on to default processing.
void NS_LButtonDown(HWND window, int x, int y);
void NS_LButtonUp(HWND window, int x, int y);
bool NS_RButtonDown(HWND window, int x, int y);
void NS_RButtonUp(HWND window, int x, int y);
void NS_LButtonDblClk(HWND window, int x, int y);
// The part of a mouse move the placement takes: true when the move was handled here (a
// special mode, or pieces on the cursor).
bool HN_MouseMoveRoute(HWND window, int x, int y, HN_NestSession& session);
