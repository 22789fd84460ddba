// The frame's two companions: the Tools window (class "Tools") with the main toolbar, which keeps
// the buttons of its toolbar and of the piece menu's toolbar in step with the nesting session,
// and the View window (class "View") with the piece view and the list of the piece's facts. Both
// are made by the frame with the session record as creation parameter.
#pragma once
#include <windows.h>
#include <cstdint>

struct HN_NestSession;
struct HN_HandState;

LRESULT CALLBACK ToolsWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ViewWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

// Controls and commands of the companions.
enum : int {
    HN_TOOLBAR_ID = 11000,
    HN_VIEW_PIECE = 962,
    HN_VIEW_LIST = 961,
    HN_SC_VIEWINTERNAL = 959,
};

// The angle as the View window shows it: truncated, then -179 .. 180.
int HN_ViewAngle(float angle);
// The View window's split of a client height: the piece view's and the list's heights, 3 to 2,
// the list never higher than maxList pixels; with maxList 0 no limit, in whole fifths.
void HN_ViewSplit(int height, int* pieceHeight, int* listHeight, int maxList = 75);
// A View list's rotation row (the third) and the mirror row after it replaced by rotation and,
// unless empty, mirror.
void HN_ViewSetAngleRows(HWND box, const char* rotation, const char* mirror);
// Recomputes the enabled and pressed buttons of the Tools window's toolbar and of the piece
// menu's toolbar.
void HN_ToolsRefresh(HN_NestSession& session);
// Brings a visible owned window that lies below its owner to the front.
void HN_KeepAboveOwner(HWND window);
// The same at the window's WM_WINDOWPOSCHANGED (pos its lParam) when it was shown without being
// brought forward (while its owner was hidden, say) or put back in the order by the display.
void HN_KeepAboveOwnerAfter(HWND window, const WINDOWPOS* pos);
// The same for every visible window `frame` owns, or a window it owns owns, their order kept. A companion shown while its frame was hidden
// (the second table of a projector pair) lies below the frame once the frame is shown, and the
// system lifts only the owned windows above it.
void HN_KeepOwnedAbove(HWND frame);
// Hands what this thread asked of the display (a restack, a map) to it now, not at the thread's
// next wait for messages.
void HN_FlushDisplay();
// Looks taken again at a window a few times, every so often, after it came to the front (under
// some displays a restacking lands later, untold): a timer of the window, and the count of looks
// left in a property of it.
struct HN_Looks {
    UINT_PTR timer;
    const char* property;
    int count;
    UINT everyMs;
};
void HN_StartLooks(HWND window, const HN_Looks& looks);
// At the looks' WM_TIMER: one look fewer left, the timer stopped after the last.
void HN_CountLook(HWND window, const HN_Looks& looks);
void HN_StopLooks(HWND window, const HN_Looks& looks);
// Shows the session's Tools window (unless the operator hid it) in front of the frame's other
// windows.
void HN_ShowToolsInFront(const HN_NestSession& session);
// Keeps the session's Tools window in sight: above every window of its frame that overlaps it
// (the piece menu in the nest, the View window).
void HN_KeepToolsInSight(const HN_NestSession& session);
// Lifts the session's owned Tools window over its frame, on the display too, when the window
// order has put the frame above it (the frame's paint asks after each exposure).
void HN_KeepToolsAboveFrame(const HN_NestSession& session);
// Brings a child palette to the top of its siblings when a visible one above overlaps it.
void HN_KeepPaletteOnTop(HWND palette);
