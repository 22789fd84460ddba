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
// Shows the session's Tools window (unless the operator hid it) at the top of its siblings; an
// owned one is lifted over its frame as every window the frame owns is (HN_OwnedAbove.h).
void HN_ShowTools(const HN_NestSession& session);
// Keeps the session's Tools window in sight: above every window of its frame that overlaps it
// (the piece menu in the nest, the View window). Above the frame itself it is kept by the frame's
// watch of its stacking (HN_OwnedAbove.h).
void HN_KeepToolsInSight(const HN_NestSession& session);
// Brings a child palette to the top of its siblings when a visible one above overlaps it.
void HN_KeepPaletteOnTop(HWND palette);
