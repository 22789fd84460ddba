// The mouse in the nesting window's special modes: marking badly cut pieces, giving the pieces
// their cutting order by clicks, drawing the rectangle of an automatic nesting and moving or
// turning the whole loaded nest. The routing of HN_Mouse sends the button and move messages here
// while one of these modes is on; every handler takes the window, the pointer in client pixels
// and the session.
#pragma once
#include <windows.h>

struct HN_NestSession;

// The nest-save reference: the first release places the single cross, the second the double
// cross and saves the nest; a right drag turns the cross on the cursor.
void PlaceSaveCross(HWND window, int x, int y, HN_NestSession& session);
int BeginRotateCross(HWND window, int x, int y, HN_NestSession& session);
void EndRotateCross(HWND window, int x, int y, HN_NestSession& session);
void ToggleBadCutPiece(HWND window, int x, int y, HN_NestSession& session);
void PickSequencePiece(HWND window, int x, int y, HN_NestSession& session);
void BeginAreaNestRect(HWND window, int x, int y, HN_NestSession& session);
void EndAreaNestRect(HWND window, int x, int y, HN_NestSession& session);
void BeginMoveNest(HWND window, int x, int y, HN_NestSession& session);
void EndMoveNest(HWND window, int x, int y, HN_NestSession& session);
int BeginRotateNest(HWND window, int x, int y, HN_NestSession& session);
void DragWholeNest(HWND window, int x, int y, HN_NestSession& session);
void EndDragRedraw(HWND window, int x, int y, HN_NestSession& session);
// The calibration grid: a left drag moves the current node (or the selected row or column), or
// the calibration origin and scales; a right click makes the nearest node current.
void CalibLButtonDown(HWND window, int x, int y, HN_NestSession& session);
void CalibLButtonUp(HWND window, int x, int y, HN_NestSession& session);
void CalibMouseMove(HWND window, int x, int y, HN_NestSession& session);
void SelectCalibNode(HWND window, int x, int y, HN_NestSession& session);
