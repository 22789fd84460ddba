// What lies above a station's frame on the display. On a display without a window manager no
// one keeps the windows a frame owns (the Tools window, the piece menu of its own, the cutting
// dialog, the boxes) above it, and the display's driver raises the frame over all of them
// whenever the keyboard focus moves into it, whatever the window order says. A frame that
// watches its stacking has them lifted again, by one function, at each event that can change it.
#pragma once
#include <windows.h>

// Lifts the visible windows that `frame` owns (or that a window it owns owns) above it, in the
// window order and on the display, their order kept.
void HN_KeepOwnedAbove(HWND frame);
// Watches the stacking of a frame of this thread from its creation (on) to its destruction
// (off): the frame shown, brought forward or moved in the window order, activated, the keyboard
// focus into it or into a window inside it, and a window it owns shown or moved in the order;
// each lifts what it owns with HN_KeepOwnedAbove, once, at the event.
void HN_WatchStacking(HWND frame, bool on);
