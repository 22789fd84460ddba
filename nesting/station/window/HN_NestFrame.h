// The frame window of a nesting session (class "TICPROCDLL"): the surface the nest of one
// cutting table is shown on, with its companions (Tools, View, magnifier, piece menu). Its user
// data is the session record.
#pragma once
#include <windows.h>
#include <cstdint>
#include "common/Points.h"
#include "nesting/station/model/HN_FrameMap.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/window/HN_FrameIds.h"

struct HN_NestSession;
struct MagnifyNS;

LRESULT CALLBACK NestFrameProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

// The piece menu inside the frame took a height of its own (it fits itself to whole rows of
// cells): the view starts below it again, the menu kept as it is, and the frame is drawn anew. Nothing when the view
// already starts there, or the menu is no strip of this frame.
void HN_FrameFollowMenu(HWND frame);

// The magnifier's callbacks.
int MagnifyPaint(HDC dc, LRECT worldRect, unsigned int flags, LONG_PTR userValue);
int MagnifyNotify(MagnifyNS* record);

// The nested piece last announced to a View window by a mouse move, shared by every frame;
// -1 none.
int HN_LastHoverIndex();
