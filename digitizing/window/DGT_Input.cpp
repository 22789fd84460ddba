/*
 * Turns mouse and keyboard input on the main window into changes of its session. Input follows one
 * of two paths, chosen by whether a calibration grid is allocated. With a grid, a press starts a
 * drag, moves shift grid nodes or change the scale and offset, and the release ends it. Without
 * one, a left release adds a point to the open object, keys set the kind of the next points, and
 * the middle button steps through pieces. Drawing done at once shares a busy flag in the session's
 * work record, and anything that would overlap is left to a repaint.
 */
#include "digitizing/window/DGT_Input.h"
#include "digitizing/window/DGT_Commands.h"
#include "digitizing/window/DGT_Companions.h"
#include "digitizing/model/DGT_Layout.h"
#include "digitizing/model/DGT_Line.h"
#include "digitizing/window/DGT_Messages.h"
#include "digitizing/model/DGT_Session.h"
#include "digitizing/window/DGT_SessionTable.h"
#include "digitizing/window/DGT_Tools.h"
#include "digitizing/window/DGT_ViewDraw.h"
#include "digitizing/model/DGT_View.h"
#include "common/CLS_Language.h"
#include "common/ScopedWin.h"
#include "nesting/station/model/HN_NestView.h"
#include "nesting/station/model/MirrCalib.h"
#include "runtime/win/DSP_Magnify.h"

#include <cmath>
#include <cstdlib>
#include <map>

namespace dgt {

namespace {

// One number with two uses: the message posted to the info window, and the id of the list inside
// the piece menu.
const UINT InfoShowPiece = 960;

HCURSOR CalibCursor(const DGT_Session& s)
{
    return s.cursors[DGT_Session::CursorCalibrate];
}

void ShowCalibCursor(const DGT_Session& s)
{
    if (CalibCursor(s))
        SetCursor(CalibCursor(s));
}

bool ObjectOpen(const DGT_Session& s)
{
    return s.lines && s.lines->active;
}

// False also when there are no lines at all, so it tells a piece from material only after
// ObjectOpen has been checked.
bool IsPiece(const DGT_Session& s)
{
    return s.lines && s.lines->materialMode == 0;
}

// A drawing on the main window when no other handler draws into it; one that would meet another
// is left to the paint the window gets instead.
template <class F> void DrawOrInvalidate(HWND window, DGT_Session& s, F&& draw)
{
    DGT_View* v = DGT_SessionView(&s);
    if (!v || !s.work)
        return;
    // A draw that starts while another is running must not touch the flag, which the outer draw
    // still holds and will clear itself.
    if (s.work->drawingBusy) {
        InvalidateRect(window, nullptr, FALSE);
        return;
    }
    s.work->drawingBusy = 1;
    {
        // The inner block gives the device context back before the busy flag is cleared.
        sv::ScopedGetDC dc(window);
        draw(*v, dc.Get());
    }
    s.work->drawingBusy = 0;
}

// The kind of the next points: the one kind set, every other attribute as it is.
void NextPointKind(DGT_Session& s, int kind)
{
    // A value of -1 leaves an attribute alone. For Drill, k[3] becomes 1 and the other ten entries
    // stay -1.
    int k[11];
    for (int& v : k)
        v = -1;
    k[kind] = 1;
    SetDigPointAttributes(&s.pointAttr, k[0], k[1], k[2], k[3], k[4], k[5], k[6], k[7], k[8], k[9], k[10]);
}
// The order must match the argument order of SetDigPointAttributes, because NextPointKind uses
// these values as positions in its array.
enum { Turn, Smooth, Stencil, Drill, Notch, SNotch, WNotch, Axis, Arc, Text, Annotation };

// Needs s.lines, which is not tested here; DF_KeyDown makes sure of it through ObjectOpen. The
// toolbar is updated even when there is no current line.
void SetMaterialType(HWND window, DGT_Session& s, int type)
{
    if (DGT_Line* line = s.lines->Current())
        line->SetKind(type);
    SetMaterialLineType(s.toolsToolbar, type);
    InvalidateRect(window, nullptr, TRUE);
}

// Each key is paired with its keypad digit, because the keypad sends one code or the other
// depending on Num Lock. Several keys mean a point kind for a piece and a line type for material.
bool NormalKey(HWND window, DGT_Session& s, UINT vk)
{
    const bool piece = IsPiece(s);
    switch (vk) {
    case VK_HOME:
    case VK_NUMPAD7:
        piece ? NextPointKind(s, Smooth) : SetMaterialType(window, s, MAT_BOUNDARY);
        return true;
    case VK_UP:
    case VK_NUMPAD8:
        piece ? NextPointKind(s, Turn) : SetMaterialType(window, s, MAT_BAD);
        return true;
    case VK_CLEAR:
    case VK_NUMPAD5:
        // For material this key has no effect but still counts as known, as do the others that
        // test for a piece in this way.
        if (piece)
            NextPointKind(s, Turn);
        return true;
    case VK_PRIOR:
    case VK_NUMPAD9:
        piece ? NextPointKind(s, Stencil) : SetMaterialType(window, s, MAT_THIN);
        return true;
    case VK_RIGHT:
    case VK_NUMPAD6:
        if (piece)
            NextPointKind(s, Drill);
        return true;
    case VK_INSERT:
    case VK_NUMPAD0:
        if (piece)
            NextPointKind(s, Notch);
        return true;
    case VK_END:
    case VK_NUMPAD1:
        if (piece)
            NextPointKind(s, Arc);
        return true;
    case VK_NEXT:
    case VK_NUMPAD3:
        if (piece)
            NextPointKind(s, Axis);
        return true;
    case VK_DOWN:
    case VK_NUMPAD2:
        if (piece)
            NextPointKind(s, Annotation);
        return true;
    case VK_LEFT:
    case VK_NUMPAD4:
        NewLine(window, s);
        return true;
    case VK_DELETE:
    case VK_DECIMAL:
        DeleteLastPoint(window, s);
        return true;
    default:
        return false;
    }
}

void Command(HWND window, UINT id)
{
    NS_Hlavni(window, id, nullptr, 0);
}

// Works on the cursor's screen position: the arrows move it by one pixel, Page Up and Page Down by
// five vertically, Home and End by five horizontally. Setting the cursor at the end causes a mouse
// move, so while a drag is on, these keys drag through DF_MouseMove.
bool CalibKey(HWND window, DGT_Session& s, UINT vk)
{
    POINT p;
    GetCursorPos(&p);
    switch (vk) {
    case VK_ESCAPE:
        Command(window, CMD_CALIB_QUIT);
        // Leaves at once, without the cursor update below, since the command may have closed the
        // window.
        return true;
    case VK_PRIOR: p.y -= 5; break;
    case VK_NEXT: p.y += 5; break;
    case VK_HOME: p.x -= 5; break;
    case VK_END: p.x += 5; break;
    case VK_UP: p.y -= 1; break;
    case VK_DOWN: p.y += 1; break;
    case VK_LEFT: p.x -= 1; break;
    case VK_RIGHT: p.x += 1; break;
    case VK_INSERT:
    case VK_DELETE:
        break;
    case 'F':
        // F is a prefix for the next C, R or S and is used up by it; a second F takes it back. F
        // then C selects a column, while C alone runs the cut command.
        s.calibFlags = uint16_t(s.calibFlags ^ CAL_KEY_PREFIX);
        break;
    case 'C':
    case 'R':
    case 'S': {
        const bool prefix = (s.calibFlags & CAL_KEY_PREFIX) != 0;
        if (prefix)
            s.calibFlags = uint16_t(s.calibFlags & ~CAL_KEY_PREFIX);
        if (vk == 'C')
            Command(window, prefix ? CMD_CALIB_SELCOL : CMD_CALIB_CUT);
        else if (vk == 'R')
            Command(window, prefix ? CMD_CALIB_SELROW : CMD_CALIB_RESET);
        else if (prefix) {
            // A copy is converted, because p must stay in screen coordinates for SetCursorPos. The
            // prefixed S then acts as a right click at the cursor.
            POINT c = p;
            ScreenToClient(window, &c);
            DF_RButtonUp(window, s, c.x, c.y);
        } else {
            Command(window, CMD_CALIB_SAVE);
        }
        break;
    }
    case 'P':
        Command(window, CMD_CALIB_OPTIONS);
        break;
    case 'M': {
        // M switches a drag on or off with no button held. It sets the press point, the last point
        // and dragState just as DF_LButtonDown does, so the moves that follow are treated alike.
        s.calibFlags = uint16_t(s.calibFlags ^ CAL_KEY_DRAG);
        if (s.calibFlags & CAL_KEY_DRAG) {
            POINT c = p;
            ScreenToClient(window, &c);
            CalibDrag& d = DragOf(s);
            d.pressX = d.lastX = c.x;
            d.pressY = d.lastY = c.y;
            s.dragState = 1;
        } else {
            s.dragState = 0;
        }
        break;
    }
    default:
        return false;
    }
    // Escape's quit may have taken the window.
    if (IsWindow(window))
        SetCursorPos(p.x, p.y);
    return true;
}

}  // namespace

// The drag record is kept by session key, outside the session itself. The first use of a key
// creates its entry, and the reference stays valid when other sessions add theirs.
CalibDrag& DragOf(const DGT_Session& s)
{
    static std::map<int32_t, CalibDrag> drags;
    return drags[s.key];
}

// The mode has no flag of its own: it lasts as long as the session's grid is allocated.
bool InCalibrationMode(const DGT_Session& s)
{
    return HN_CalibIsGridAllocated(s.mirror) != 0;
}

// Returns 0 and leaves row and column untouched when the grid is empty. Distances are compared
// strictly, so a tie goes to the node met first, row by row: between nodes at (0, 0) and (10, 0),
// the point (5, 0) picks the earlier one.
int NearestNode(const MirrCalib& c, float x, float y, int32_t* row, int32_t* column)
{
    double best = 1e9;
    int found = 0;
    for (int32_t i = 0; i < c.GetRows(); ++i)
        for (int32_t j = 0; j < c.GetColumns(); ++j) {
            const tagFPOINT m = c.GetMeasured(i, j);
            const double d = std::hypot(double(m.x) - x, double(m.y) - y);
            if (d < best) {
                best = d;
                *row = i;
                *column = j;
                found = 1;
            }
        }
    return found;
}

// Moves the current node and, where selRow or selColumn is not negative, that whole row or column.
// Each node is visited once, so one on the crossing is not moved twice: with row 1 and column 2
// selected in a grid of 3 by 4, and the current node on either, 4 + 3 - 1 = 6 nodes move.
void MoveNodes(MirrCalib& c, int32_t row, int32_t column, int32_t selRow, int32_t selColumn, float dx, float dy)
{
    for (int32_t i = 0; i < c.GetRows(); ++i)
        for (int32_t j = 0; j < c.GetColumns(); ++j) {
            const bool current = i == row && j == column;
            if (!current && !(selRow >= 0 && i == selRow) && !(selColumn >= 0 && j == selColumn))
                continue;
            tagFPOINT m = c.GetMeasured(i, j);
            m.x += dx;
            m.y += dy;
            c.SetMeasured(i, j, m);
        }
}

// The arguments ux and uy are table units per pixel. Scaling keeps the press point fixed and
// stores the previous delta in lastX and lastY, while offset and node moves shift the press point
// along, so that each call applies just the newest step.
void CalibDragMove(DGT_Session& s, CalibDrag& d, int32_t x, int32_t y, float ux, float uy)
{
    const int32_t dx = x - d.pressX, dy = y - d.pressY;
    if (s.calibFlags & CAL_NEST_SCALE) {
        if (s.calibFlags & (CAL_SCALE_X | CAL_SCALE_Y)) {
            // The first move of a drag only takes up its delta.
            if (d.lastX == d.pressX) {
                d.lastX = dx;
                d.lastY = dy;
            }
            // A hundred pixels change the scale by 1. With the press at x = 200, a move to 203
            // only stores the delta 3; going on to 213 gives 13 - 3 = 10 and adds 0.10. The Y
            // scale grows when the mouse goes up, as device y runs downwards.
            if (s.calibFlags & CAL_SCALE_X)
                s.calibScaleX += float(dx - d.lastX) / 100.0f;
            if (s.calibFlags & CAL_SCALE_Y)
                s.calibScaleY -= float(dy - d.lastY) / 100.0f;
            d.lastX = dx;
            d.lastY = dy;
        } else {
            d.pressX = x;
            d.pressY = y;
            s.calibOffsetX += float(dx) * ux;
            s.calibOffsetY += float(dy) * uy;
        }
    } else {
        d.pressX = x;
        d.pressY = y;
        if (s.mirror)
            MoveNodes(*s.mirror, s.calibNodeRow, s.calibNodeColumn, s.calibRow, s.calibColumn, float(dx) * ux,
                      float(dy) * uy);
    }
    s.calibFlags = uint16_t(s.calibFlags | CAL_MODIFIED);
}

// Outside calibration a press does nothing; the point is added on release. The last point is set
// equal to the press point, which is how CalibDragMove recognises the first move when scaling.
void DF_LButtonDown(HWND window, DGT_Session& s, int32_t x, int32_t y)
{
    if (!IsDgtSessionReady(s.key) || !InCalibrationMode(s))
        return;
    if (IsDblClickEx(window, WM_LBUTTONDBLCLK, CalibCursor(s)))
        return;
    s.dragState = 1;
    CalibDrag& d = DragOf(s);
    d.pressX = d.lastX = x;
    d.pressY = d.lastY = y;
}

// Ends a drag in calibration mode and otherwise adds a point at the release position, provided an
// object is open.
void DF_LButtonUp(HWND window, DGT_Session& s, int32_t x, int32_t y)
{
    if (!IsDgtSessionReady(s.key))
        return;
    if (InCalibrationMode(s)) {
        ShowCalibCursor(s);
        s.dragState = 0;
        return;
    }
    DGT_View* v = DGT_SessionView(&s);
    if (!ObjectOpen(s) || !v)
        return;
    const float px = float(v->DevToWorldX(x)), py = float(v->DevToWorldY(y));
    DrawOrInvalidate(window, s, [&](DGT_View& view, HDC dc) { DGT_DrawCursorCross(view, s, dc, 0, 0, 1); });
    DGT_Line* line = s.lines->Current();
    // Points of a piece take the session's attributes with them, those of a material line just the
    // position. A missing current line counts as a refused point and gives the beep.
    const int added = !line ? 0 : IsPiece(s) ? line->AddPoint(px, py, s.pointAttr) : line->AddPoint(px, py);
    if (!added)
        MessageBeep(0xFFFFFFFF);
    // A notch or a drill marks the one point it was chosen for; the points after it (of this
    // piece and the next) are plain again. Smooth or turn, and the kinds of runs of points
    // (stencil, arc, axis, annotation), stay until another key.
    if (added && IsPiece(s))
        SetDigPointAttributes(&s.pointAttr, -1, -1, -1, 0, 0, 0, 0, -1, -1, -1, -1);
    // Runs whether or not the point was accepted, because the cross was already handled before the
    // change. It uses the position kept in the view, not the click.
    DrawOrInvalidate(window, s, [&](DGT_View& view, HDC dc) {
        if (added)
            DGT_DrawLastSegment(view, s, dc);
        DGT_DrawCursorCross(view, s, dc, view.crossX, view.crossY, 2 | 4);
    });
    // The line's first point showed its mark while it was a line of one point; a line of more
    // points shows its points' marks only with the marks on: the mark goes, drawn again from
    // the window's picture.
    if (added && line->count == 2) {
        const dgt::PaintState st = dgt::PaintStateOf(s);
        if (!st.drawPoints) {
            // Map writes through its pointers, so it is given copies and the stored point stays as
            // digitized.
            float fx = line->points[0].x, fy = line->points[0].y;
            if (st.calib)
                st.calib->Map(&fx, &fy, 0);
            const POINT at = v->MapToDevice(fx, fy);
            // The right and bottom edges of a RECT are exclusive, hence 6 against 5: a mark at x =
            // 100 covers pixels 95 to 105.
            const RECT mark{at.x - 5, at.y - 5, at.x + 6, at.y + 6};
            InvalidateRect(window, &mark, TRUE);
        }
    }
}

// Makes the node nearest to the click the current one. It has no use while scale and offset are
// being set, because no node is moved then.
void DF_RButtonUp(HWND window, DGT_Session& s, int32_t x, int32_t y)
{
    if (!IsDgtSessionReady(s.key) || !InCalibrationMode(s))
        return;
    ShowCalibCursor(s);
    DGT_View* v = DGT_SessionView(&s);
    if ((s.calibFlags & CAL_NEST_SCALE) || !v || !s.mirror)
        return;
    int32_t row = 0, column = 0;
    if (!NearestNode(*s.mirror, float(v->DevToWorldX(x)), float(v->DevToWorldY(y)), &row, &column))
        return;
    s.calibNodeRow = row;
    s.calibNodeColumn = column;
    // A row or column selection that is on follows the new node, and one that is off stays off.
    // With calibRow 2 and calibColumn -1, picking node (4, 1) gives 4 and -1.
    if (s.calibRow >= 0)
        s.calibRow = row;
    if (s.calibColumn >= 0)
        s.calibColumn = column;
    InvalidateRect(window, nullptr, FALSE);
}

bool DF_OtherButton(HWND, DGT_Session& s)
{
    if (!IsDgtSessionReady(s.key) || !InCalibrationMode(s))
        return false;
    ShowCalibCursor(s);
    return true;
}

void DF_MButtonUp(HWND window, DGT_Session& s)
{
    if (!IsDgtSessionReady(s.key))
        return;
    if (IsDblClick(window, WM_MBUTTONDBLCLK) || InCalibrationMode(s) || !s.work || !s.layout)
        return;
    const int32_t n = s.work->menuObjectCount;
    if (n < 1)
        return;
    // Positions count from 1 and wrap round: with three entries 2 goes to 3, 3 goes to 1, and a
    // negative or too large position restarts at 1.
    s.work->cycleIndex = s.work->cycleIndex >= n || s.work->cycleIndex < 0 ? 1 : s.work->cycleIndex + 1;
    const int32_t index = s.work->MenuEntry(s.work->cycleIndex);
    // An entry that leads to no object makes the current piece null, and the info window then
    // shows its no-piece row.
    DGT_Kus* piece = index >= 0 && index < s.layout->objectCount ? s.layout->objects[index] : nullptr;
    s.work->current = piece;
    SetFocus(window);
    RECT r;
    GetWindowRect(window, &r);
    SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    // The message is posted, so the piece pointer is read later and the object must live until
    // then.
    if (s.infoWindow)
        PostMessageA(s.infoWindow, InfoShowPiece, 0, reinterpret_cast<LPARAM>(piece));
    if (s.toolWindow)
        PostMessageA(s.toolWindow, WM_SYSCOMMAND, SC_TOOLS_REFRESH, 0);
    InvalidateRect(window, nullptr, TRUE);
}

void DF_MButtonDblClk(HWND, DGT_Session& s)
{
    if (!IsDgtSessionReady(s.key) || InCalibrationMode(s))
        return;
    const HWND menu = PieceMenu(s);
    HWND list = menu ? GetDlgItem(menu, int(InfoShowPiece)) : nullptr;
    if (!list)
        return;
    const int count = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
    if (count <= 0)
        return;
    const int current = int(SendMessageA(list, LB_GETCURSEL, 0, 0));
    // LB_GETCURSEL gives -1 when nothing is selected, which starts at the top. The last entry
    // wraps as well: of five, 4 is followed by 0.
    const int next = current < 0 || current + 1 >= count ? 0 : current + 1;
    SendMessageA(list, LB_SETCURSEL, WPARAM(next), 0);
    // LB_SETCURSEL does not notify the parent, so the selection change is sent by hand for the
    // menu to act on it.
    SendMessageA(menu, WM_COMMAND, MAKEWPARAM(InfoShowPiece, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

// In calibration mode a move matters only during a drag. Otherwise it feeds the magnifier and then
// redraws the cursor cross.
void DF_MouseMove(HWND window, DGT_Session& s, int32_t x, int32_t y, WPARAM keys)
{
    if (!IsDgtSessionReady(s.key)) {
        SetCursor(LoadCursorA(nullptr, IDC_ARROW));
        return;
    }
    DGT_View* v = DGT_SessionView(&s);
    if (!v)
        return;
    if (InCalibrationMode(s)) {
        ShowCalibCursor(s);
        if (!s.dragState)
            return;
        // Whole table units per pixel would shorten every drag by the fraction cut off.
        const float ux = float(v->TableUnitsPerPixelX());
        const float uy = float(v->TableUnitsPerPixelY());
        CalibDragMove(s, DragOf(s), x, y, ux, uy);
        InvalidateRect(window, nullptr, TRUE);
        return;
    }
    if (!(keys & MK_LBUTTON) && s.magnifier) {
        const int zoom = s.magnifier->GetZoom() > 0 ? s.magnifier->GetZoom() : 1;
        // The magnifier follows in steps that shrink as its zoom grows: 10 pixels at zoom 1, 3 at
        // zoom 3, and above 10 the step is 0, so each move gets through. Reaching the step in one
        // direction is enough.
        const int32_t step = 10 / zoom;
        if (std::abs(x - s.lastMagnifierX) >= step || std::abs(y - s.lastMagnifierY) >= step) {
            s.magnifier->Move(v->DevToWorldXF(x), v->DevToWorldYF(y));
            s.lastMagnifierX = x;
            s.lastMagnifierY = y;
        }
    }
    DrawOrInvalidate(window, s, [&](DGT_View& view, HDC dc) { DGT_DrawCursorCross(view, s, dc, x, y, 1 | 2); });
}

// Calibration takes the key for itself and reports whether it knew it. Otherwise the result is
// true for any key, as the answer of NormalKey is dropped. The window is tested before the default
// handling in case the key's work closed it.
bool DF_KeyDown(HWND window, DGT_Session& s, UINT vk, LPARAM lParam)
{
    if (InCalibrationMode(s))
        return CalibKey(window, s, vk);
    if (ObjectOpen(s))
        NormalKey(window, s, vk);
    if (IsWindow(window))
        DefWindowProcA(window, WM_KEYUP, vk, lParam);
    return true;
}

}  // namespace dgt
