/*
 * Sends each mouse message of a nesting frame to one handler, chosen from the session's mode flags
 * and from whether pieces are on the cursor. The button handlers get their session through
 * ActiveSession and drop the message when it yields none; the move router is handed a session by
 * its caller. Tests run top to bottom and the first match takes the message, so their order
 * decides when several states hold at once, and that order differs between handlers. A press and
 * its release are routed separately, each by the state at that moment.
 */
#include "nesting/station/window/HN_MouseRoute.h"
#include "nesting/station/window/HN_Mouse.h"
#include "nesting/station/window/HN_SpecialMouse.h"
#include "nesting/station/window/HN_FrameIds.h"
#include "nesting/station/window/HN_NestWindows.h"
#include "nesting/station/window/HN_NestSessionWin.h"
#include "nesting/station/model/HN_CursorKus.h"
#include "nesting/station/model/HN_HandState.h"
#include "nesting/station/model/HN_Module.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/model/HN_NestView.h"
#include "nesting/station/model/HN_Options.h"
#include "nesting/station/model/MirrCalib.h"
#include "common/CLS_Language.h"

namespace {

// The frame's command that frees the cursor.
const UINT kFreeCursorCommand = 504;

// No separate flag marks the calibration mode: an allocated grid is what turns it on.
bool GridOpen(const HN_NestSession& s)
{
    return s.calib && HN_CalibIsGridAllocated(s.calib);
}

// A non-null result guarantees that pieceMenu is set, which is why the button handlers dereference
// it unchecked.
HN_NestSession* ActiveSession(HWND window)
{
    HN_NestSession* s = HN_FrameSession(window);
    if (!s || !s->pieceMenu || !IsActiveAndIdle(s->key))
        return nullptr;
    return s;
}

}  // namespace

void NS_LButtonDown(HWND window, int x, int y)
{
    HN_NestSession* s = ActiveSession(window);
    if (!s)
        return;
    if (IsDblClick(window, WM_LBUTTONDBLCLK) || s->mode == 10)
        return;  // the reference crosses are placed by the release
    // The special modes (calibration grid, whole nest, automatic-nesting rectangle, cutting
    // sequence, bad cuts) take the button first.
    if (GridOpen(*s)) {
        CalibLButtonDown(window, x, y, *s);
        return;
    }
    if (s->wholeNestMode) {
        BeginMoveNest(window, x, y, *s);
        return;
    }
    // Tested before the three modes below, so with pieces in hand a press belongs to their
    // placement even while one of those modes is on.
    if (s->pieceMenu->cursor) {
        CursorLButtonDown(window, x, y, *s);
        return;
    }
    if (s->areaNestMode)
        BeginAreaNestRect(window, x, y, *s);
    else if (s->cutSequence)
        PickSequencePiece(window, x, y, *s);
    else if (s->badCutMode)
        ToggleBadCutPiece(window, x, y, *s);
    else
        SelectNestedPiece(window, x, y, *s);
}

void NS_LButtonUp(HWND window, int x, int y)
{
    HN_NestSession* s = ActiveSession(window);
    if (!s)
        return;
    if (s->wholeNestMode) {
        EndMoveNest(window, x, y, *s);
        return;
    }
    if (s->mode == 10) {
        PlaceSaveCross(window, x, y, *s);
        return;
    }
    if (GridOpen(*s)) {
        CalibLButtonUp(window, x, y, *s);
        return;
    }
    // The press has already toggled the piece, so its release has nothing left to do.
    if (s->badCutMode)
        return;
    // Without a started rectangle, or with pieces on the cursor, the release falls through to the
    // placement below.
    if (s->areaNestMode && s->pieceMenu->rubberBand && !s->pieceMenu->cursor) {
        EndAreaNestRect(window, x, y, *s);
        return;
    }
    if (s->pieceMenu->cursor) {
        if (!IsDblClick(window, WM_LBUTTONDBLCLK))
            PlaceCursorKus(window, x, y, *s);
        return;
    }
}

bool NS_RButtonDown(HWND window, int x, int y)
{
    HN_NestSession* s = ActiveSession(window);
    if (!s)
        return false;
    if (s->mode == 10)
        return BeginRotateCross(window, x, y, *s) != 0;
    if (s->wholeNestMode)
        return BeginRotateNest(window, x, y, *s) != 0;
    // The press only shows the calibration cursor; the node is selected at the release.
    if (GridOpen(*s)) {
        SetCursor(s->windows->curCalib);
        return true;
    }
    if (s->badCutMode)
        return true;
    HN_HandState& h = *s->pieceMenu;
    // In copy mode the second press of a double click is not held back and acts like a single one.
    if (!h.copyMode && IsDblClick(window, WM_RBUTTONDBLCLK))
        return true;
    if (h.cursor)
        return DragViewBegin(window, x, y, *s) != 0;
    return PickSelectedPieces(window, x, y, *s) != 0;
}

void NS_RButtonUp(HWND window, int x, int y)
{
    HN_NestSession* s = ActiveSession(window);
    if (!s)
        return;
    if (s->wholeNestMode) {
        EndDragRedraw(window, x, y, *s);
        return;
    }
    if (s->mode == 10) {
        EndRotateCross(window, x, y, *s);
        return;
    }
    if (GridOpen(*s)) {
        SelectCalibNode(window, x, y, *s);
        return;
    }
    HN_HandState& h = *s->pieceMenu;
    if (h.cursor)
        EndDragBeep(window, x, y, *s);
    else if (h.rubberBand)
        EndRubberBand(window, x, y, *s);
    else
        HN_Beep();
}

void NS_LButtonDblClk(HWND window, int, int)
{
    HN_NestSession* s = ActiveSession(window);
    if (!s || s->badCutMode)
        return;
    if (GridOpen(*s)) {
        SetCursor(s->windows->curCalib);
        return;
    }
    HN_HandState& h = *s->pieceMenu;
    HN_NestView* v = s->View();
    if (!h.cursor) {
        // A selectionLast of -1 means an empty selection, so this drops the pieces gathered so far
        // while group mode stays on.
        if (h.groupMode && v && v->count > 0) {
            h.selectionLast = -1;
            InvalidateRect(window, nullptr, FALSE);
        }
    } else {
        // Sent rather than posted, so the command has been handled before this returns.
        SendMessageA(window, WM_COMMAND, kFreeCursorCommand, 0);
    }
}

bool HN_MouseMoveRoute(HWND window, int x, int y, HN_NestSession& s)
{
    HN_HandState* h = s.pieceMenu;
    if (!h)
        return false;
    if (s.wholeNestMode) {
        DragWholeNest(window, x, y, s);
        return true;
    }
    if (GridOpen(s)) {
        CalibMouseMove(window, x, y, s);
        return true;
    }
    // the reference crosses of mode 10 follow the pointer as a cursor does
    if (h->rubberBand)
        DragRubberBand(window, x, y, s);
    // A rubber band without pieces also ends here with false, so the caller still sets the pointer
    // shape and updates the magnifier and hover.
    if (!h->cursor)
        return false;
    // Key messages go to the window with the focus, and the frame handles keys itself.
    SetFocus(window);
    if (!h->leftPressed && !h->rightDrag) {
        // The image is inverted on the display, so it must be drawn again at its old place before
        // SetPosition, and only if it is shown; otherwise a stray copy would stay behind.
        if (h->cursor->IsShown()) {
            h->cursor->Draw(1, window);
            h->cursorParked = 0;
        } else {
            h->cursorParked = 1;
        }
        h->cursor->SetPosition(x, y);
        h->cursor->Draw(0, window);
    } else {
        DragCursorFrame(window, x, y, s);
    }
    SetCursor(s.windows->curPiece);
    return true;
}
