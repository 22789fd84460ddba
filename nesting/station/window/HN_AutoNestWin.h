// The rectangular repeat's window command (491): its dialog "AUNESTCR" over the frame, then the
// placement on the confirmed grid.
#pragma once
#include <windows.h>

struct HN_NestSession;

void HN_RunRectRepeat(HWND window, HN_NestSession& session);
