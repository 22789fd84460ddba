/*
 * Handles button and move messages by changing the active view, the shared HN_HandState and the
 * session's calibration and cutting order. A gesture begins with a press that stores its start and
 * sets a flag (rightDrag, rubberBand or dragActive); the moves test that flag and apply the change
 * step by step, and the release clears it. Most handlers return early when the session has no hand
 * state or no view. Pointer pixels become nest coordinates through the view's scaling and, where
 * the session has one, the calibration map.
 */
#include "nesting/station/window/HN_SpecialMouse.h"
#include "nesting/station/model/HN_CursorKus.h"
#include "nesting/station/model/HN_HandState.h"
#include "nesting/station/window/HN_Mouse.h"
#include "nesting/station/window/HN_FrameIds.h"
#include "nesting/station/model/HN_NestKus.h"
#include "nesting/station/model/HN_NestLayout.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/window/HN_NestWindows.h"
#include "nesting/station/model/HN_NestView.h"
#include "nesting/station/window/HN_ViewOverlays.h"
#include "nesting/station/model/HN_Notify.h"
#include "nesting/station/model/HN_Options.h"
#include "nesting/station/model/MirrCalib.h"
#include "common/CLS_Language.h"
#include "common/SvHeap.h"
#include <algorithm>
#include <cmath>

namespace {

// Pixels from the turning centre; nearer than this a one-pixel move would swing the angle widely,
// so DragWholeNest leaves the angle as it is.
const double kTurnRadius = 10.0;
const double kTwoPi = 6.2831854;

void Redraw(HWND window, BOOL erase)
{
    // InvalidateRect only queues the repaint, while SendMessageA returns after the session message
    // has been handled.
    InvalidateRect(window, nullptr, erase);
    SendMessageA(window, HN_WM_SESSION, MAKEWPARAM(CHA_REDRAW, 0), 0);
}

tagAPOINT NestPointOf(const HN_NestSession& s, const HN_NestView& v, int x, int y)
{
    // View scaling first, calibration second. The last argument 1 maps screen to nest;
    // BeginRotateNest passes 0 for the way back and therefore applies the two steps in reverse
    // order.
    float fx = float(v.DevToWorldX(x)), fy = float(v.DevToWorldY(y));
    if (s.calib)
        HN_CalibMap(s.calib, &fx, &fy, 1);
    tagAPOINT p;
    p.x = fx;
    p.y = fy;
    return p;
}

void MoveCrosses(HN_NestView& v, float dx, float dy)
{
    // The save crosses belong to the nest's position, so DragWholeNest shifts them with the pieces
    // and shifts them back by the negated step when the move is refused.
    v.cross1Pos.x += dx;
    v.cross1Pos.y += dy;
    v.cross2Pos.x += dx;
    v.cross2Pos.y += dy;
}

tagAPOINT Delta(float dx, float dy)
{
    tagAPOINT d;
    d.x = dx;
    d.y = dy;
    return d;
}

// Ends a right drag: the arrow erased, the pointer back on the drag start, the capture
// released. False when no right drag was running.
bool EndRightDrag(HWND window, HN_NestSession& s)
{
    HN_HandState* h = s.pieceMenu;
    HN_NestView* v = s.View();
    if (!h || !v || !h->rightDrag)
        return false;
    // Cleared before the pointer is put back, so the mouse move that SetCursorPos can cause no
    // longer counts as part of the drag, and a second call returns false.
    h->rightDrag = 0;
    HN_DrawDragArrow(*v, s);
    // The drag start is in client pixels but SetCursorPos wants screen pixels, hence the
    // conversion.
    POINT p{v->dragStartX, v->dragStartY};
    ClientToScreen(window, &p);
    SetCursorPos(p.x, p.y);
    ReleaseCapture();
    h->captured = 0;
    return true;
}

}  // namespace

// crossKind tells which cross the next release places: 0 the first, 1 the second. It goes back to
// 0 after the second, so the pair can be placed again.
void PlaceSaveCross(HWND window, int x, int y, HN_NestSession& s)
{
    HN_HandState* h = s.pieceMenu;
    HN_NestView* v = s.View();
    if (!h || !v)
        return;
    const tagAPOINT p = NestPointOf(s, *v, x, y);
    if (v->crossKind == 0) {
        v->cross1Pos = p;
        v->crossKind = 1;
        SetCrossCursorKus(2, window);
        if (h->cursor) {
            h->cursor->Rotate(0.0f, window);
            h->cursor->SetPosition(x, y);
        }
        InvalidateRect(window, nullptr, FALSE);
    } else {
        v->cross2Pos = p;
        // Position and kind are stored before command 483 is sent, because SendMessageA runs the
        // command before it returns and the save must find both crosses in place.
        v->crossKind = 0;
        SetCrossCursorKus(0, window);
        SendMessageA(window, WM_COMMAND, 483, 0);  // saves the nest and leaves the mode
        InvalidateRect(window, nullptr, TRUE);
    }
}

int BeginRotateCross(HWND window, int x, int y, HN_NestSession& s)
{
    // The same right drag as turning a piece on the cursor.
    return DragViewBegin(window, x, y, s);
}

void EndRotateCross(HWND window, int, int, HN_NestSession& s)
{
    HN_HandState* h = s.pieceMenu;
    HN_NestView* v = s.View();
    // A true result also proves that h and v are not null, so neither is tested again below.
    if (!EndRightDrag(window, s))
        return;
    if (h->cursor) {
        // The angle goes to the cross still on the cursor: before the first release that is
        // cross1, after it cross2.
        if (v->crossKind == 0)
            v->cross1Angle = h->cursor->GetAngle();
        else
            v->cross2Angle = h->cursor->GetAngle();
    }
}

void ToggleBadCutPiece(HWND window, int x, int y, HN_NestSession& s)
{
    HN_HandState* h = s.pieceMenu;
    HN_NestView* v = s.View();
    if (!h || !v)
        return;
    // The result is not looked at; the window is redrawn whether or not a piece was hit.
    SelectKusAtPoint(s, x, y, true);
    Redraw(window, FALSE);
}

// The list is a permutation in the making: the first k entries are the chosen order, the rest are
// the pieces still waiting. Each click moves one waiting piece to place k and lengthens the
// ordered part by one.
void PickSequencePiece(HWND window, int x, int y, HN_NestSession& s)
{
    HN_NestView* v = s.View();
    int32_t* list = s.cutSequence;
    if (!v || !list) {
        Redraw(window, FALSE);
        return;
    }
    // Two counters sit in front of the entries in the same heap block: list[-2] the number of
    // pieces, list[-1] how many are already ordered. k is a reference, so ++k updates the block
    // itself.
    const int32_t n = list[-2];
    int32_t& k = list[-1];
    const int32_t vi = FindKusAtPoint(s, x, y);
    // Stays -1 when no piece is under the pointer; that is below k, so a click on empty space
    // changes nothing.
    int32_t at = -1;
    for (int32_t p = 0; p < n && vi >= 0; ++p)
        if (list[p] == vi)
            at = p;
    // A piece that already has its place keeps it: only the pieces not yet ordered are picked.
    if (at >= k) {
        // The waiting pieces between k and the picked one move up a place and keep their relative
        // order. With {0, 1, 2, 3} and k = 1, a click on piece 3 gives {0, 3, 1, 2} and k = 2.
        for (int32_t p = at; p > k; --p)
            list[p] = list[p - 1];
        list[k] = vi;
        ++k;
        if (k >= n) {
            const bool relink = s.options && s.options->bump.overlaped != 0;
            v->ChangeSequencePieces(list, n, relink);
            // The block starts two entries before list, so that address is freed. k points into it
            // and must not be used afterwards; the null pointer makes later clicks only redraw.
            SvHeapFree(list - 2);
            s.cutSequence = nullptr;
            if (s.windows->toolsWindow)
                SendMessageA(s.windows->toolsWindow, WM_SYSCOMMAND, HN_SC_TOOLSREFRESH, 0);
        }
    }
    Redraw(window, FALSE);
}

void BeginAreaNestRect(HWND window, int x, int y, HN_NestSession& s)
{
    HN_HandState* h = s.pieceMenu;
    // A second press while a rectangle is open is ignored, so the first corner is kept.
    if (!h || h->rubberBand)
        return;
    h->rubberBand = 1;
    // With the capture the release arrives even when the pointer has left the window;
    // EndAreaNestRect gives it back.
    SetCapture(window);
    h->bandStart[0] = h->bandEnd[0] = int16_t(x);
    h->bandStart[1] = h->bandEnd[1] = int16_t(y);
    if (s.windows->curAnest)
        SetCursor(s.windows->curAnest);
}

void EndAreaNestRect(HWND window, int x, int y, HN_NestSession& s)
{
    HN_HandState* h = s.pieceMenu;
    HN_NestView* v = s.View();
    if (!h || !h->rubberBand)
        return;
    h->rubberBand = 0;
    // Must come before bandEnd is changed, since the old corner is needed to hit the same pixels.
    if (v)
        HN_DrawGridRect(*v, s);  // erases the rectangle drawn last
    h->bandEnd[0] = int16_t(x);
    h->bandEnd[1] = int16_t(y);
    ReleaseCapture();
    // Any rectangle starts the command; the automatic placement refuses an empty area itself.
    SendMessageA(window, WM_COMMAND, h->areaNestCommand, 0);
}

void BeginMoveNest(HWND, int x, int y, HN_NestSession& s)
{
    HN_HandState* h = s.pieceMenu;
    if (!h)
        return;
    // The flag is shared with the area rectangle, so the two gestures cannot run at the same time.
    h->rubberBand = 1;  // here: a move of the whole nest is running
    h->bandStart[0] = h->bandEnd[0] = int16_t(x);
    h->bandStart[1] = h->bandEnd[1] = int16_t(y);
}

void EndMoveNest(HWND, int x, int y, HN_NestSession& s)
{
    HN_HandState* h = s.pieceMenu;
    if (!h)
        return;
    // Nothing is moved here: DragWholeNest has already applied each step, so the release only ends
    // the gesture.
    h->rubberBand = 0;
    h->bandStart[0] = h->bandEnd[0] = int16_t(x);
    h->bandStart[1] = h->bandEnd[1] = int16_t(y);
}

int BeginRotateNest(HWND window, int x, int y, HN_NestSession& s)
{
    HN_HandState* h = s.pieceMenu;
    HN_NestView* v = s.View();
    if (!h || !v || h->leftPressed)
        return 0;
    // In copy mode the right press just leaves that mode; a turn needs another press.
    if (h->copyMode) {
        h->copyMode = 0;
        return 0;
    }
    h->rightDrag = 1;
    // The limits start inverted so that the first box replaces all four. Top is the larger value
    // here, as the nest's y axis points up.
    float l = 1e30f, r = -1e30f, t = -1e30f, b = 1e30f;
    for (int32_t i = 0; i < v->count; ++i) {
        const FRECT& box = v->pieces[i]->box;
        l = std::min(l, box.left);
        r = std::max(r, box.right);
        t = std::max(t, box.top);
        b = std::min(b, box.bottom);
    }
    float cx = 0.0f, cy = 0.0f;
    if (v->count > 0) {
        // Middle of the box around all pieces: left 100 and right 300 give 200. An empty nest
        // keeps 0, 0, as the inverted limits would give no usable centre.
        cx = (r - l) / 2 + l;
        cy = (t - b) / 2 + b;
    }
    if (s.calib)
        HN_CalibMap(s.calib, &cx, &cy, 0);
    // The drag start is the nest's centre and not the pressed point, so the pointer's angle is
    // measured around the centre; EndRightDrag later puts the pointer there.
    v->dragStartX = v->WorldToDevX(cx);
    v->dragStartY = v->WorldToDevY(cy);
    v->dragEndX = x;
    v->dragEndY = y;
    v->dragAngle = 0;
    HN_DrawDragArrow(*v, s);
    SetCapture(window);
    h->captured = 1;
    return 0;
}

void DragWholeNest(HWND window, int x, int y, HN_NestSession& s)
{
    HN_HandState* h = s.pieceMenu;
    HN_NestView* v = s.View();
    if (!h || !v)
        return;
    SetFocus(window);
    if (h->rightDrag) {
        // Drawn with the old end to erase the arrow; the second call below draws it with the new
        // end.
        HN_DrawDragArrow(*v, s);
        const double dx = double(v->dragStartX) - x, dy = double(v->dragStartY) - y;
        const double r = std::hypot(dx, dy);
        if (r > kTurnRadius) {
            // Whole degrees, counterclockwise from the right. A pointer 30 right and 40 above the
            // centre has dy = 40 and r = 50, so a = 53; asin cannot tell left from right, so 30 to
            // the left becomes 180 - 53 = 127.
            int32_t a = int32_t(std::asin(dy / r) * 360.0 / kTwoPi);
            if (dx > 0)
                a = 180 - a;
            if (a != v->dragAngle) {
                // Only the difference from the angle already applied is turned: going from 53 to
                // 60 turns by 7.
                v->RotateLoadPiece(float(a - v->dragAngle), true, s.calib, 1);
                v->dragAngle = a;
            }
        }
        v->dragEndX = x;
        v->dragEndY = y;
        HN_DrawDragArrow(*v, s);
        InvalidateRect(window, nullptr, TRUE);
        return;
    }
    if (!h->rubberBand)
        return;
    h->bandEnd[0] = int16_t(x);
    h->bandEnd[1] = int16_t(y);
    // Both ends are mapped before subtracting, because a calibration can stretch the same pixel
    // distance differently from place to place.
    const tagAPOINT to = NestPointOf(s, *v, h->bandEnd[0], h->bandEnd[1]);
    const tagAPOINT from = NestPointOf(s, *v, h->bandStart[0], h->bandStart[1]);
    const float dx = to.x - from.x, dy = to.y - from.y;
    // The next move is measured from here, also when this step is refused below.
    h->bandStart[0] = h->bandEnd[0];
    h->bandStart[1] = h->bandEnd[1];
    MoveCrosses(*v, dx, dy);
    for (int32_t i = 0; i < v->count; ++i) {
        if (v->MoveLoadPiece(Delta(dx, dy), i, true, s.calib, true))
            continue;
        // One piece cannot follow: the whole nest stays where it was.
        for (int32_t j = 0; j < i; ++j)
            v->MoveLoadPiece(Delta(-dx, -dy), j, true, s.calib, true);
        MoveCrosses(*v, -dx, -dy);
        break;
    }
    InvalidateRect(window, nullptr, TRUE);
}

void EndDragRedraw(HWND window, int, int, HN_NestSession& s)
{
    if (EndRightDrag(window, s))
        InvalidateRect(window, nullptr, TRUE);
}

void CalibLButtonDown(HWND window, int x, int y, HN_NestSession& s)
{
    HN_NestView* v = s.View();
    // A press that counts as a double click starts no drag.
    if (!v || IsDblClickEx(window, WM_LBUTTONDBLCLK, s.windows->curCalib))
        return;
    s.dragActive = 1;
    v->dragStartX = v->dragEndX = x;
    v->dragStartY = v->dragEndY = y;
    // A scale drag keeps in the drag end the offset already applied: none yet.
    const uint32_t scales = HN_NestSession::FlagScaleX | HN_NestSession::FlagScaleY;
    if ((s.flags & HN_NestSession::FlagNestCalib) && (s.flags & scales))
        v->dragEndX = v->dragEndY = 0;
}

void CalibLButtonUp(HWND, int, int, HN_NestSession& s)
{
    SetCursor(s.windows->curCalib);
    // The moves have already changed the calibration, so the release has nothing to apply.
    s.dragActive = 0;
}

void CalibMouseMove(HWND window, int x, int y, HN_NestSession& s)
{
    SetCursor(s.windows->curCalib);
    HN_NestView* v = s.View();
    if (!v || !s.dragActive || !s.calib)
        return;
    const int dx = x - v->dragStartX, dy = y - v->dragStartY;
    // Nest units per pixel, taken from two neighbouring pixels; the sign carries the direction of
    // the axis.
    const float sx = float(v->DevToWorldX(2) - v->DevToWorldX(1));
    const float sy = float(v->DevToWorldY(2) - v->DevToWorldY(1));
    const uint32_t scales = HN_NestSession::FlagScaleX | HN_NestSession::FlagScaleY;
    if (!(s.flags & HN_NestSession::FlagNestCalib)) {
        // The start follows the pointer, so dx and dy are the step since the last move and can be
        // added to the nodes directly.
        v->dragStartX = x;
        v->dragStartY = y;
        MirrCalib& c = *s.calib;
        for (int32_t col = 0; col < c.GetColumns(); ++col)
            for (int32_t row = 0; row < c.GetRows(); ++row) {
                const bool current = col == s.calibCurColumn && row == s.calibCurRow;
                // Moves the current node and the nodes of a selected column or row. A selection
                // below 0 matches none, as the loops count from 0.
                if (!current && col != s.calibSelColumn && row != s.calibSelRow)
                    continue;
                tagFPOINT p = c.GetMeasured(row, col);
                p.x += sx * float(dx);
                p.y += sy * float(dy);
                c.SetMeasured(row, col, p);
            }
    } else if (!(s.flags & scales)) {
        v->dragStartX = x;
        v->dragStartY = y;
        s.calibOriginX += sx * float(dx);
        s.calibOriginY += sy * float(dy);
    } else {
        // The drag start stays at the press; the drag end keeps the offset applied so far, so
        // the first move counts too.
        if (s.flags & HN_NestSession::FlagScaleX)
            s.calibScaleX += float(dx - v->dragEndX) / 400.0f;
        if (s.flags & HN_NestSession::FlagScaleY)
            s.calibScaleY -= float(dy - v->dragEndY) / 300.0f;
        if (dx != v->dragEndX || dy != v->dragEndY) {
            RECT r;
            GetWindowRect(window, &r);
            SendMessageA(window, WM_SIZE, 0, MAKELPARAM(r.right - r.left, r.bottom - r.top));
        }
        v->dragEndX = dx;
        v->dragEndY = dy;
        if (s.options) {
            s.options->ilcalib.ScalingX = s.calibScaleX;
            s.options->ilcalib.ScalingY = s.calibScaleY;
        }
    }
    InvalidateRect(window, nullptr, TRUE);
    s.flags |= HN_NestSession::FlagCalibChanged;
}

void SelectCalibNode(HWND window, int x, int y, HN_NestSession& s)
{
    SetCursor(s.windows->curCalib);
    HN_NestView* v = s.View();
    if (!v || !s.calib || (s.flags & HN_NestSession::FlagNestCalib))
        return;
    const float wx = float(v->DevToWorldX(x)), wy = float(v->DevToWorldY(y));
    double best = 1.0e9;
    const MirrCalib& c = *s.calib;
    for (int32_t col = 0; col < c.GetColumns(); ++col)
        for (int32_t row = 0; row < c.GetRows(); ++row) {
            const tagFPOINT p = c.GetMeasured(row, col);
            const double d = std::hypot(double(wx - p.x), double(wy - p.y));
            // Strictly smaller, so of two equally near nodes the first found stays current. A grid
            // without nodes leaves the current one unchanged.
            if (d < best) {
                best = d;
                s.calibCurColumn = col;
                s.calibCurRow = row;
            }
        }
    // A selected column or row follows the new current node; a value below 0 means none is
    // selected and stays so.
    if (s.calibSelColumn >= 0)
        s.calibSelColumn = s.calibCurColumn;
    if (s.calibSelRow >= 0)
        s.calibSelRow = s.calibCurRow;
    InvalidateRect(window, nullptr, FALSE);
}
