// The mouse in a nesting window: putting the piece or group on the cursor into the nest (a click
// places where the button was released, a drag bumps from the press point along the drag),
// turning the cursor by a right-button drag, selecting nested pieces by click or rectangle, and
// lifting or copying the selection back onto the cursor. The frame's button messages are routed
// here and to the special modes by HN_MouseRoute; every handler takes the window, the pointer in client pixels and the session.
#pragma once
#include <windows.h>
#include <cstdint>

struct HN_NestSession;

// View index of the nested piece under the window point; -1 when none. Of the first 19 pieces
// whose boxes contain the point the one with the nearest outline point wins (the earlier on a
// tie).
int32_t FindKusAtPoint(HN_NestSession& session, int x, int y);
// Takes the nested piece out of the selection when it is in it, else appends it.
void ToggleInSelection(HN_NestSession& session, int32_t viewIndex);
// The nested piece under the point selected (alone, or toggled in the selection when toggle is
// set) and shown in the view window; with nothing there the selection is cleared unless a group
// is being gathered. The session has its hand and view.
void SelectKusAtPoint(HN_NestSession& session, int x, int y, bool toggle);
void SelectNestedPiece(HWND window, int x, int y, HN_NestSession& session);
void CursorLButtonDown(HWND window, int x, int y, HN_NestSession& session);
void DragCursorFrame(HWND window, int x, int y, HN_NestSession& session);
void PlaceCursorKus(HWND window, int x, int y, HN_NestSession& session);
int DragViewBegin(HWND window, int x, int y, HN_NestSession& session);
void EndDragBeep(HWND window, int x, int y, HN_NestSession& session);
int PickSelectedPieces(HWND window, int x, int y, HN_NestSession& session);
void DragRubberBand(HWND window, int x, int y, HN_NestSession& session);
void EndRubberBand(HWND window, int x, int y, HN_NestSession& session);
