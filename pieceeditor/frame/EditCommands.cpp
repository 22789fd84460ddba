// The editor frame's behaviour: its commands, system commands, and the mouse editing and
// painting that reach it through the zoom view's callbacks.
#include "pieceeditor/frame/EditorPeers.h"
#include "pieceeditor/frame/FrameIds.h"
#include "pieceeditor/frame/LineClick.h"
#include "pieceeditor/frame/WIN_EditPiece.h"
#include "pieceeditor/editor/CLS_EdLine.h"
#include "pieceeditor/editor/CLS_EdPiece.h"
#include "pieceeditor/editor/EdDialogs.h"
#include "pieceeditor/editor/OPT_Editor.h"
#include "pieceeditor/view/KUKUC.h"
#include "common/CLS_Language.h"
#include "common/LangMessageBox.h"
#include "common/MTH_Units.h"
#include "common/SvHeap.h"
#include "common/WinProc.h"
#include <windowsx.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The offset dialog gives millimetres while the piece is edited in mils, so LineCommand passes the
// value through here before it reaches OffsetSelected.
float MmToMils(float v)
{
    MTH_Units units(MTH_Units::MILS);
    return units.Convert(MTH_Units::MM, MTH_Units::MILS, v);
}

// The numbers of the selected lines in chain order.
std::vector<int32_t> SelectedNumbers(CLS_EdPiece* piece)
{
    std::vector<int32_t> numbers;
    for (CLS_EdLine* l = piece->FirstSelectedLine(); l; l = piece->NextSelectedLine(l))
        numbers.push_back(l->GetNumber());
    return numbers;
}

// The old selection is cleared first, so no line outside the list stays selected. An empty list
// leaves the piece with no line selected.
void SelectNumbers(CLS_EdPiece* piece, const std::vector<int32_t>& numbers)
{
    piece->SelectAllLines(0);
    for (int32_t n : numbers)
        piece->SelectLine(n, 1);
}

// A drag may run in any direction, so the corners are sorted. Points (30, 10) and (5, 40) give
// left 5, top 10, right 30, bottom 40.
RECT Normalised(POINT a, POINT b)
{
    RECT r = {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    return r;
}

// DrawFocusRect works by XOR: drawing the same rectangle a second time removes it. Callers must
// therefore pass exactly the rectangle drawn last in order to erase it.
void DrawSelectionRect(HWND view, const RECT& r)
{
    if (!view)
        return;
    HDC dc = GetDC(view);
    DrawFocusRect(dc, &r);
    ReleaseDC(view, dc);
}

}  // namespace

// ---- commands ---------------------------------------------------------------------------------

// Every command of the menu, the toolbar and the accelerators. A command that edits the piece is
// refused while an operation is armed; in find mode it arms its operation instead, so the next
// click on the view picks what it works on. The view gets the command too when its step says so.
const WIN_EditPiece::CommandEntry WIN_EditPiece::commandTable[] = {
    {CMD_EP_HELP, false, 0, &WIN_EditPiece::FileCommand},
    {CMD_EP_EXIT, false, 0, &WIN_EditPiece::FileCommand},
    {CMD_EP_SAVE_EXIT, false, 0, &WIN_EditPiece::FileCommand},
    {CMD_EP_ABOUT, false, 0, &WIN_EditPiece::FileCommand},
    {CMD_EP_PROPERTIES, false, 0, &WIN_EditPiece::FileCommand},
    {CMD_EP_PASTE, false, 0, &WIN_EditPiece::FileCommand},
    {CMD_EP_NEW_PIECE, false, 0, &WIN_EditPiece::FileCommand},
    {CMD_EP_PIECE_PROPERTIES, false, 0, &WIN_EditPiece::FileCommand},
    {CMD_EP_VIEW_POINTS, false, 0, &WIN_EditPiece::ViewCommand},
    {CMD_EP_VIEW_BREAKS, false, 0, &WIN_EditPiece::ViewCommand},
    {CMD_EP_SHOW_INFO, false, 0, &WIN_EditPiece::ViewCommand},
    {CMD_EP_DOUBLE_POINTS, false, 0, &WIN_EditPiece::ViewCommand},
    {CMD_EP_FIRST_POINTS, false, 0, &WIN_EditPiece::ViewCommand},
    {CMD_EP_FIND_ITEM, false, 0, &WIN_EditPiece::ViewCommand},
    {CMD_EP_SELECTED_ITEMS, false, 0, &WIN_EditPiece::ViewCommand},
    {CMD_EP_LOOK_LINE, true, 0, &WIN_EditPiece::ViewCommand},
    {CMD_EP_LOOK_POINT, false, 0, &WIN_EditPiece::ViewCommand},  // clears the marked line even when armed
    {CMD_EP_LOOK_MOVE, false, 0, &WIN_EditPiece::ViewCommand},
    {CMD_EP_FIT_MARGIN, false, 0, &WIN_EditPiece::ZoomCommand},
    {CMD_EP_ZOOM_PIECE, false, 0, &WIN_EditPiece::ZoomCommand},
    {CMD_EP_ZOOM_MOUSE, false, 0, &WIN_EditPiece::ZoomCommand},
    {CMD_EP_ZOOM_VALUE, false, 0, &WIN_EditPiece::ZoomCommand},
    {CMD_EP_ZOOM_PREVIOUS, false, 0, &WIN_EditPiece::ZoomCommand},
    {CMD_EP_ZOOM_IN, false, 0, &WIN_EditPiece::ZoomCommand},
    {CMD_EP_ZOOM_OUT, false, 0, &WIN_EditPiece::ZoomCommand},
    {CMD_EP_ZOOM_RESET, false, 0, &WIN_EditPiece::ZoomCommand},
    {CMD_EP_ZOOM_100, false, 0, &WIN_EditPiece::ZoomCommand},
    {CMD_EP_SELECT_ALL_LINES, false, 0, &WIN_EditPiece::SelectionCommand},
    {CMD_EP_UNSELECT_LINES, false, 0, &WIN_EditPiece::SelectionCommand},
    {CMD_EP_UNSELECT_LINES_2, false, 0, &WIN_EditPiece::SelectionCommand},
    {CMD_EP_UNSELECT_POINTS, false, 0, &WIN_EditPiece::SelectionCommand},
    {CMD_EP_UNSELECT_ALL, false, 0, &WIN_EditPiece::SelectionCommand},
    {CMD_EP_ESCAPE, false, 0, &WIN_EditPiece::SelectionCommand},
    {CMD_EP_SPLIT, true, 0, &WIN_EditPiece::SelectionCommand},
    {CMD_EP_MERGE, true, 0, &WIN_EditPiece::SelectionCommand},
    {CMD_EP_LINE_MOVE, true, 0, &WIN_EditPiece::SelectionCommand},
    {CMD_EP_REMOVE_POINTS, true, 101, &WIN_EditPiece::RemovePointsCommand},
    {CMD_EP_REMOVE_LINES, true, 100, &WIN_EditPiece::RemoveLinesCommand},
    {CMD_EP_LINE_PROPERTIES, true, 700, &WIN_EditPiece::LinePropertiesCommand},
    {CMD_EP_POINT_PROPERTIES, true, 701, &WIN_EditPiece::LineCommand},
    {CMD_EP_OFFSET, true, 300, &WIN_EditPiece::LineCommand},
    {CMD_EP_OFFSET_RESTORE, true, 301, &WIN_EditPiece::LineCommand},
    {CMD_EP_OFFSET_RESTORE_ALL, false, 0, &WIN_EditPiece::LineCommand},
    {CMD_EP_SET_FIRST_POINT, true, 800, &WIN_EditPiece::LineCommand},
    {CMD_EP_SMOOTH_ALL_REFRESH, false, 0, &WIN_EditPiece::SmoothCommand},
    {CMD_EP_PIECE_SMOOTH, false, 0, &WIN_EditPiece::SmoothCommand},
    {CMD_EP_SPLINE, true, 400, &WIN_EditPiece::SmoothCommand},
    {CMD_EP_SPLINE2, true, 400, &WIN_EditPiece::SmoothCommand},
    {CMD_EP_SPLINE_REDIST, true, 400, &WIN_EditPiece::SmoothCommand},
    {CMD_EP_SMOOTH_BETWEEN, true, 0, &WIN_EditPiece::SmoothCommand},
    {CMD_EP_SMOOTH_RESTORE, true, 402, &WIN_EditPiece::SmoothCommand},
    {CMD_EP_SMOOTH_RESTORE_ALL, false, 0, &WIN_EditPiece::SmoothCommand},
    {CMD_EP_SMOOTH_NONUNIFORM_ALL, false, 0, &WIN_EditPiece::SmoothCommand},
    {CMD_EP_SMOOTH_REDIST_ALL, false, 0, &WIN_EditPiece::SmoothCommand},
};

// Looks the id up in commandTable, runs its step or arms its find operation, then passes the
// command to the view unless the step returned false. An id that is not in the table also goes to
// the view, which is how the commands handled in OnViewCommand get there.
void WIN_EditPiece::OnCommand(HWND window, int id, HWND control, int code)
{
    // Notifications of the piece list end here. Only a change of selection has an effect, and none
    // is passed to the view as a command.
    if (id == ID_EP_PIECELIST) {
        if (code == LBN_SELCHANGE)
            OnListSelection();
        return;
    }
    if (id == ID_EP_PIECELIST + 1)
        return;
    bool toView = true;
    for (const CommandEntry& entry : commandTable) {
        if (entry.id != id)
            continue;
        // Returning here, rather than leaving the loop, also keeps the refused command from the
        // view.
        if (entry.idleOnly && operation != 0)
            return;
        // Only entries with an operation number take this way. The step is not run now, and toView
        // stays true, so the view still gets the command.
        if (entry.findOperation && GetState(FindItem)) {
            SetOperation(entry.findOperation);
            ShowMode();
            Refresh();
        } else {
            // Current() is asked anew for each command and may give null, so the steps test the
            // piece before using it.
            toView = (this->*entry.run)(window, Current(), id);
        }
        break;
    }
    // The view hands it on to the mouse callback, which gives it to OnViewCommand.
    if (toView && view && IsWindow(view))
        SendMessageA(view, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
}

void WIN_EditPiece::NoLineMessage(uint16_t caption)
{
    LangMessageBox(hwnd, IDS_EP_NO_LINE, caption, MB_OK | MB_ICONEXCLAMATION);
}

// The result tells OnCommand whether to send the command on to the view. Both exits return false
// because the window has just been destroyed, so the view must not be used after them.
bool WIN_EditPiece::FileCommand(HWND window, CLS_EdPiece* piece, int id)
{
    switch (id) {
    case CMD_EP_HELP:
        LangMessageBox(hwnd, IDS_EP_NO_HELP, IDS_EP_MESSAGE, MB_OK | MB_ICONINFORMATION);
        return true;
    case CMD_EP_EXIT:
        DestroyWindow(window);
        return false;
    case CMD_EP_SAVE_EXIT:
        // The question about edited pieces comes first, and the options are stored while the
        // window still exists, because Save may record its placement. DestroyWindow has to stay
        // last.
        AskToMarkEditedPieces();
        options->Save(window);
        DestroyWindow(window);
        return false;
    case CMD_EP_ABOUT:
        ShowAbout();
        return true;
    case CMD_EP_PROPERTIES:
        ShowProperties();
        return true;
    case CMD_EP_PASTE:
        PeerPaste(this);
        return false;
    case CMD_EP_NEW_PIECE:
        NewPiece(hwnd);
        return true;
    case CMD_EP_PIECE_PROPERTIES:
        if (piece)
            PeerEditPieceProperties(hwnd, piece);
        ShowMode();
        Refresh();
        Redraw();
        return true;
    }
    return true;
}

// Steps that return false keep the command from the view. They have either repainted it already or
// have nothing for it to do.
bool WIN_EditPiece::ViewCommand(HWND, CLS_EdPiece* piece, int id)
{
    switch (id) {
    case CMD_EP_VIEW_POINTS:
    case CMD_EP_VIEW_BREAKS: {
        const uint32_t flag = id == CMD_EP_VIEW_POINTS ? ViewPoints : ViewLineBreaks;
        SetViewFlag(flag, !GetViewFlag(flag));
        Refresh();
        RepaintView();
        return false;
    }
    case CMD_EP_SHOW_INFO:
        SetViewFlag(InfoWindow, !GetViewFlag(InfoWindow));
        Refresh();
        PeerShowInfo(info, PeerInfoShown(info) ? 0 : 1);
        return false;
    case CMD_EP_DOUBLE_POINTS:
        SetViewFlag(ViewDoublePoints, !GetViewFlag(ViewDoublePoints));
        Refresh();
        if (piece) {
            piece->MarkCoincidentPoints(GetViewFlag(ViewDoublePoints) ? 1 : 0);
            // Changing the marks of coincident points is followed by setting the first-point marks
            // again, so that both kinds show when both flags are on.
            if (GetViewFlag(ViewFirstPoints))
                piece->MarkFirstPoints(1);
        }
        RepaintView();
        return true;
    case CMD_EP_FIRST_POINTS:
        SetViewFlag(ViewFirstPoints, !GetViewFlag(ViewFirstPoints));
        Refresh();
        if (piece)
            piece->MarkFirstPoints(GetViewFlag(ViewFirstPoints) ? 1 : 0);
        RepaintView();
        return true;
    case CMD_EP_FIND_ITEM:
    case CMD_EP_SELECTED_ITEMS:
        // The two commands are the two positions of one switch. With FindItem on, OnCommand arms
        // an operation for the next click; with it off, commands work on the present selection.
        SetState(FindItem, id == CMD_EP_FIND_ITEM);
        Refresh();
        return true;
    case CMD_EP_LOOK_POINT:
        // The marked line is forgotten before the operation is tested, so this happens even when
        // the rest of the command is refused.
        g_editMouse.markedLine = nullptr;
        if (operation != 0)
            return false;
        [[fallthrough]];
    case CMD_EP_LOOK_LINE: {
        // Looking at lines and looking at points exclude each other.
        const uint32_t look = id == CMD_EP_LOOK_LINE ? LookLine : LookPoint;
        if (!GetViewFlag(look)) {
            SetViewFlag(look, true);
            // Turning one look on turns the other off. Turning it off again leaves both off, which
            // is what OnMouseDown needs before it lets the piece be dragged.
            SetViewFlag(look == LookLine ? LookPoint : LookLine, false);
        } else {
            SetViewFlag(look, false);
        }
        ShowMode();
        Refresh();
        return true;
    }
    case CMD_EP_LOOK_MOVE:
        SetViewFlag(LookMove, !GetViewFlag(LookMove));
        ShowMode();
        Refresh();
        Redraw();
        return true;
    }
    return true;
}

bool WIN_EditPiece::ZoomCommand(HWND, CLS_EdPiece*, int id)
{
    switch (id) {
    case CMD_EP_FIT_MARGIN:
    case CMD_EP_ZOOM_PIECE:
        FitToPiece(id == CMD_EP_FIT_MARGIN ? 0.05f : 0.002f);
        break;
    case CMD_EP_ZOOM_MOUSE:
        // The state is set before ShowMode so that the mode shown is already the new one.
        // OnMouseUp clears it again.
        SetState(ZoomByMouse, true);
        ShowMode();
        if (zoomView)
            zoomView->Zoom(2, 0);
        break;
    case CMD_EP_ZOOM_VALUE:
        if (zoomView)
            zoomView->Zoom(5, 0);
        break;
    case CMD_EP_ZOOM_PREVIOUS:
        if (zoomView)
            zoomView->Zoom(4, 0);
        break;
    case CMD_EP_ZOOM_IN:
    case CMD_EP_ZOOM_OUT:
        // The two factors are inverses, 0.8 and 1.25, so one step in and one step out give back
        // the same scale apart from rounding.
        if (zoomView)
            ZoomByStep(id == CMD_EP_ZOOM_IN ? 1.0 / 1.25 : 1.25);
        break;
    case CMD_EP_ZOOM_RESET:
        if (zoomView)
            zoomView->Zoom(1, 0);
        break;
    case CMD_EP_ZOOM_100:
        if (zoomView)
            zoomView->Zoom(5, 100);
        return false;  // the view repaints itself
    }
    Redraw();
    return false;
}

// The view scaled by the factor about the middle of what it shows.
void WIN_EditPiece::ZoomByStep(double factor)
{
    // The current view is read first and only scale, left and top are replaced; whatever else the
    // record holds goes back unchanged.
    KUKUCView v = {};
    zoomView->GetView(&v);
    const LRECT w = zoomView->GetWorldRect();
    // The sums and differences are taken in 64 bits, since two 32-bit world coordinates can
    // overflow when added. World y grows upwards, so the height is top minus bottom.
    const int64_t width = int64_t(w.right) - w.left, height = int64_t(w.top) - w.bottom;
    const int64_t cx = (int64_t(w.left) + w.right) / 2, cy = (int64_t(w.top) + w.bottom) / 2;
    v.scale = v.scale * factor;
    // With left 0, right 1000 and factor 0.8, the middle is 500 and the new left edge 500 - 400 =
    // 100. The visible width becomes 800 about the same middle. The top edge is found likewise,
    // but by adding, because y grows upwards.
    v.left = int32_t(cx - int64_t(double(width / 2) * factor));
    v.top = int32_t(cy + int64_t(double(height / 2) * factor));
    // A beep is the only sign that the view did not accept the new scale or position.
    if (!zoomView->SetView(&v))
        MessageBeep(0xFFFFFFFF);
}

bool WIN_EditPiece::SelectionCommand(HWND, CLS_EdPiece* piece, int id)
{
    switch (id) {
    case CMD_EP_SELECT_ALL_LINES:
    case CMD_EP_UNSELECT_LINES:
    case CMD_EP_UNSELECT_LINES_2:
        if (piece)
            piece->SelectAllLines(id == CMD_EP_SELECT_ALL_LINES ? 1 : 0);
        Redraw();
        return true;
    case CMD_EP_UNSELECT_POINTS:
        if (piece)
            piece->SelectAllPoints(0);
        Redraw();
        return true;
    case CMD_EP_UNSELECT_ALL:
        if (piece) {
            piece->SelectAllLines(0);
            piece->SelectAllPoints(0);
        }
        Redraw();
        return true;
    case CMD_EP_ESCAPE:
        // The operation is cancelled before ShowMode and Refresh, so the mode text and menu are
        // brought up to date with the state after the cancel.
        CancelOperation();
        Redraw();
        ShowMode();
        Refresh();
        return true;
    case CMD_EP_SPLIT:
    case CMD_EP_MERGE:
        // Split and merge need a click on the view whatever the find mode, so they arm their
        // operation here and have 0 as find operation in the table.
        SetOperation(id == CMD_EP_SPLIT ? 500 : 600);
        ShowMode();
        Refresh();
        return true;
    case CMD_EP_LINE_MOVE:
        SetLineMoveMode(1);
        ShowMode();
        Refresh();
        Redraw();
        return true;
    }
    return true;
}

bool WIN_EditPiece::RemovePointsCommand(HWND, CLS_EdPiece* piece, int)
{
    if (piece && LangMessageBox(hwnd, IDS_EP_REMOVE_ASK, IDS_EP_MESSAGE, MB_YESNO | MB_ICONWARNING) == IDYES) {
        piece->RemovePoints(nullptr, hwnd);
        // Removing points can change which of them coincide, so the marks are worked out again
        // while they are on display, and then the piece's rectangle.
        if (GetViewFlag(ViewDoublePoints))
            piece->MarkCoincidentPoints(1);
        piece->UpdateRect();
    }
    RepaintView();
    return true;
}

// The edit made on the piece's selected lines, and on the same lines of every other piece of
// the same name, so that the pieces of one name stay alike.
template <class Edit>
void WIN_EditPiece::EditSharedLines(CLS_EdPiece* piece, bool unselectAfter, Edit edit)
{
    const char* name = piece->GetName(0);
    const bool shared = IsNameShared(name);
    const std::vector<int32_t> numbers = shared ? SelectedNumbers(piece) : std::vector<int32_t>();
    edit(piece);
    if (!shared)
        return;
    for (int i = 0; i < pieceCount; ++i)
        if (pieces[i] != piece && strcmp(pieces[i]->GetName(0), name) == 0) {
            // This replaces whatever selection the other piece had. With unselectAfter the
            // selection is cleared once the edit is done; the piece the command was given for is
            // not cleared here.
            SelectNumbers(pieces[i], numbers);
            edit(pieces[i]);
            if (unselectAfter)
                pieces[i]->SelectAllLines(0);
        }
}

bool WIN_EditPiece::RemoveLinesCommand(HWND, CLS_EdPiece* piece, int)
{
    if (piece && piece->AnyLineSelected()) {
        EditSharedLines(piece, false, [](CLS_EdPiece* p) { p->RemoveLines(nullptr); });
        Redraw();
    } else {
        NoLineMessage(IDS_EP_CHARACTERISTICS);
    }
    return true;
}

bool WIN_EditPiece::LinePropertiesCommand(HWND, CLS_EdPiece* piece, int)
{
    if (piece && piece->AnyLineSelected()) {
        CLS_EdLine* l = piece->FirstSelectedLine();
        // The dialog starts from the first selected line only, but its answer is applied to all
        // selected lines. Of the five values, pen, line type and direction are applied; closed
        // state and point count are only passed in.
        EdLineRecord r = {uint32_t(l->GetPen()), uint32_t(l->GetLineType()), uint32_t(l->Clockwise()),
                          uint32_t(l->IsClosed()), uint32_t(l->CountPoints())};
        if (PeerAskLine(hwnd, &r) == 1)
            EditSharedLines(piece, true, [&r](CLS_EdPiece* p) {
                p->ApplyLineProperties(int32_t(r.pen), int32_t(r.lineType), int(r.clockwise));
            });
    } else {
        NoLineMessage(IDS_EP_CHARACTERISTICS);
    }
    Redraw();
    ShowMode();
    Refresh();
    return true;
}

bool WIN_EditPiece::LineCommand(HWND, CLS_EdPiece* piece, int id)
{
    switch (id) {
    case CMD_EP_POINT_PROPERTIES:
        if (piece)
            PointProperties(piece);
        ShowMode();
        Refresh();
        Redraw();
        return true;
    case CMD_EP_OFFSET:
        if (piece && piece->AnyLineSelected()) {
            float value = 0.0f;
            if (PeerAskOffset(hwnd, &value) == 1) {
                // The offset changes only the current piece. Unlike removing lines or setting
                // their properties, it is not repeated on other pieces of the same name.
                piece->OffsetSelected(MmToMils(value));
                piece->UpdateRect();
            }
            Redraw();
        } else {
            NoLineMessage(IDS_EP_CHARACTERISTICS);
        }
        return true;
    case CMD_EP_OFFSET_RESTORE:
        if (piece && piece->AnyLineSelected())
            piece->RestoreOffset(nullptr);
        else
            NoLineMessage(IDS_EP_SMOOTHING);
        Redraw();
        return true;
    case CMD_EP_OFFSET_RESTORE_ALL:
        if (piece)
            piece->RestoreOffsetAll();
        Redraw();
        return true;
    case CMD_EP_SET_FIRST_POINT:
        if (piece)
            SetFirstPointCommand(piece);
        return true;
    }
    return true;
}

bool WIN_EditPiece::SmoothCommand(HWND, CLS_EdPiece* piece, int id)
{
    switch (id) {
    case CMD_EP_SMOOTH_ALL_REFRESH:
        Refresh();
        if (piece)
            piece->Smooth(0);
        // The view is invalidated without erasing its background, and the command is kept from the
        // view.
        if (view)
            InvalidateRect(view, nullptr, FALSE);
        return false;
    case CMD_EP_PIECE_SMOOTH:
    case CMD_EP_SMOOTH_NONUNIFORM_ALL:
    case CMD_EP_SMOOTH_REDIST_ALL:
        if (piece)
            piece->Smooth(id == CMD_EP_PIECE_SMOOTH ? 0 : id == CMD_EP_SMOOTH_NONUNIFORM_ALL ? 1 : 2);
        Redraw();
        return true;
    case CMD_EP_SMOOTH_RESTORE_ALL:
        if (piece)
            piece->RestoreSmoothingAll();
        Redraw();
        return true;
    case CMD_EP_SMOOTH_BETWEEN:
        // This operation is armed whether or not find mode is on, so the table gives no find
        // operation for it.
        SetOperation(401);
        break;
    case CMD_EP_SPLINE:
    case CMD_EP_SPLINE2:
    case CMD_EP_SPLINE_REDIST:
    case CMD_EP_SMOOTH_RESTORE:
        if (!piece || !piece->AnyLineSelected())
            NoLineMessage(IDS_EP_SMOOTHING);
        else if (id == CMD_EP_SMOOTH_RESTORE)
            piece->RestoreSmoothingSelected();
        else
            piece->SmoothSelected(id == CMD_EP_SPLINE ? 0 : id == CMD_EP_SPLINE2 ? 1 : 2);
        break;
    }
    ShowMode();
    Refresh();
    Redraw();
    return true;
}

// There are three cases by the number of selected points: one is edited with its own values, two
// that form a double point are edited as a pair, and any other selection shares one record applied
// by ApplyAttributes. With nothing selected only a message is shown.
void WIN_EditPiece::PointProperties(CLS_EdPiece* piece)
{
    const int count = piece->SelectedPointCount();
    if (count == 0) {
        LangMessageBox(hwnd, IDS_EP_NO_POINT, IDS_EP_CHARACTERISTICS, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    CLS_EdLine* line = piece->FirstLineWithSelectedPoints();
    if (!line)
        return;
    CLS_EdPoint* a = line->FirstSelectedPoint();
    if (count == 1 && a) {
        EdPointRecord r = {};
        a->GetAttributes(&r);
        // The dialog gets the point's index together with that of the line's first point; 0 stands
        // in if the line has no first point.
        r.index = a->index;
        r.firstIndex = line->FirstPoint() ? line->FirstPoint()->index : 0;
        if (PeerAskPoint(hwnd, &r) == 1) {
            a->SetAttributes(r);
            line->UpdateRect();
            piece->UpdateRect();
        }
        ShowPointInfo(a->point, -1, a->index);
        return;
    }
    CLS_EdPoint* partner = nullptr;
    // Both selected points must lie on the same line: count covers the whole piece, SelectedCount
    // just this line. Two points on two lines fall through to the shared record at the end.
    if (count == 2 && a && line->SelectedCount() == 2) {
        partner = a->CoincidentNeighbour();
        // On a closed line the first point has no predecessor, and the point that closes the line
        // is the last one, so that one is taken as its partner.
        if (!partner && line->IsClosed() && !a->GetPrev())
            partner = line->LastPoint();
    }
    if (partner) {
        EdPointRecord pair[2] = {};
        a->GetAttributes(&pair[0]);
        partner->GetAttributes(&pair[1]);
        pair[0].add = pair[1].add = 0;
        if (PeerAskDoublePoint(hwnd, pair) == 1) {
            CLS_EdPoint* nodes[2] = {a, partner};
            for (int k = 0; k < 2; ++k) {
                // A point whose add field comes back set loses its selection before its attributes
                // are written. The line that holds it is looked up for each point separately.
                if (pair[k].add)
                    if (CLS_EdLine* holder = piece->LineContaining(nodes[k]))
                        holder->SelectPoint(nodes[k], 0);
                nodes[k]->SetAttributes(pair[k]);
            }
            // The attributes may have changed which points coincide, so the marks are renewed, or
            // cleared if they are not on display.
            piece->MarkCoincidentPoints(GetViewFlag(ViewDoublePoints) ? 1 : 0);
            piece->UpdateRect();
            RepaintView();
        }
        return;
    }
    EdPointRecord r = {};
    r.add = 1;
    if (PeerAskAttributes(hwnd, &r) == 1)
        piece->ApplyAttributes(r);
}

void WIN_EditPiece::SetFirstPointCommand(CLS_EdPiece* piece)
{
    const int count = piece->SelectedPointCount();
    if (count == 0) {
        LangMessageBox(hwnd, IDS_EP_NO_POINT, IDS_EP_SET_FIRST, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (count > 2) {
        LangMessageBox(hwnd, IDS_EP_MORE_POINTS, IDS_EP_SET_FIRST, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    CLS_EdLine* line = piece->FirstLineWithSelectedPoints();
    CLS_EdPoint* a = line ? line->FirstSelectedPoint() : nullptr;
    if (!a)
        return;
    // Two selected points are accepted only when the first of them has a coincident neighbour, as
    // both then stand for one place on the line. Without one it would be unclear which point is
    // meant.
    if (count == 2 && !a->CoincidentNeighbour()) {
        LangMessageBox(hwnd, IDS_EP_MORE_POINTS, IDS_EP_SET_FIRST, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    line->SetFirstPoint(a);
    Redraw();
}

// Handles the commands that come back from the view: OnCommand sends them there, and OnMouse hands
// them over here. Commands already run from the table may come through as well and end in the
// default case.
void WIN_EditPiece::OnViewCommand(HWND viewWindow, int id, HWND, int)
{
    CLS_EdPiece* piece = Current();
    switch (id) {
    case CMD_EP_SELECT_LINE:
    case CMD_EP_SELECT_POINT:
        SetState(Selecting, true);
        // SelectPoints is set for both commands, so a points choice left from before cannot turn a
        // line selection into one of points.
        SetState(SelectPoints, id == CMD_EP_SELECT_POINT);
        SetCursorKeeping(id == CMD_EP_SELECT_POINT ? cursorSelectPoint : cursorSelectLine);
        ShowMode();
        // With the mouse captured, the release that ends the drag arrives even outside the view.
        // SelectInRect lets the capture go.
        SetCapture(viewWindow);
        break;
    case CMD_EP_REORDER:
        if (!piece)
            break;
        if (GetState(Reorder)) {
            piece->reorderAnchor = nullptr;
            // LineClick gets a null line while Reorder is still set, and only then is the state
            // cleared.
            LineClick(this, nullptr, tagFPOINT());
            SetState(Reorder, false);
            const uint32_t saved = piece->savedViewBits;
            SetViewFlag(ViewPoints, (saved & 1) != 0);
            SetViewFlag(ViewLineBreaks, (saved & 2) != 0);
            SetViewFlag(ViewDoublePoints, (saved & 4) != 0);
            SetViewFlag(ViewFirstPoints, (saved & 8) != 0);
            piece->savedViewBits = 0;
        } else {
            CancelOperation();
            SetState(Reorder, true);
            // Reordering hides the four kinds of marks, and their flags are packed into the piece
            // for the way back: points 1, line breaks 2, double points 4, first points 8. With
            // points and double points on, the value is 5, and leaving the mode turns just those
            // two on again. The packing must come before the flags are cleared.
            piece->savedViewBits = (GetViewFlag(ViewPoints) ? 1u : 0u) | (GetViewFlag(ViewLineBreaks) ? 2u : 0u) |
                                   (GetViewFlag(ViewDoublePoints) ? 4u : 0u) | (GetViewFlag(ViewFirstPoints) ? 8u : 0u);
            SetViewFlag(ViewPoints, false);
            SetViewFlag(ViewLineBreaks, false);
            SetViewFlag(ViewDoublePoints, false);
            SetViewFlag(ViewFirstPoints, false);
            piece->reorderAnchor = CLS_EdPiece::ReorderStart();
        }
        ShowMode();
        RepaintView();
        break;
    case CMD_EP_INSERT_POINTS:
        if (piece && LangMessageBox(hwnd, IDS_EP_INSERT_ASK, IDS_EP_MESSAGE, MB_YESNO | MB_ICONWARNING) == IDYES)
            piece->InsertPoints();
        RepaintView();
        break;
    case CMD_EP_CLOSE_LINE:
        if (piece)
            piece->CloseSelected();
        RepaintView();
        break;
    case CMD_EP_REVERSE:
        if (piece)
            piece->ReverseSelected();
        RepaintView();
        break;
    case CMD_EP_SELECT_EVERY: {
        uint32_t every = 0;
        // The number is asked for only when there is a piece, and nothing is selected unless the
        // dialog returns 1.
        if (piece && PeerAskEvery(hwnd, &every) == 1)
            piece->SelectEverySelected(int(every));
        Redraw();
        break;
    }
    case CMD_EP_SELECT_LENGTH: {
        float length = 1.0f;
        if (PeerAskLength(hwnd, &length) == 1)
            (void)MmToMils(length);  // converted, not used: what it would select is not defined
        Redraw();
        break;
    }
    default:
        break;
    }
}

// Only one earlier cursor is kept, so each call should be matched by RestoreCursor before the
// next. A second call in between would keep the first special cursor instead of the original.
void WIN_EditPiece::SetCursorKeeping(HCURSOR cursor)
{
    HCURSOR previous = SetCursor(cursor);
    savedCursor = previous;
}

void WIN_EditPiece::RestoreCursor()
{
    SetCursor(savedCursor);
}

// ---- system commands --------------------------------------------------------------------------

void WIN_EditPiece::OnSysCommand(HWND, int command, int, int)
{
    // The refresh command is compared in full, before the low four bits are masked off below. It
    // needs the menu but no parent window, so it is handled ahead of the parent test.
    if (command == SC_EP_REFRESH) {
        if (!menu)
            return;
        auto check = [&](UINT id, bool on) { CheckMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED)); };
        check(CMD_EP_SHOW_INFO, GetViewFlag(InfoWindow) != 0);
        check(CMD_EP_LOOK_LINE, GetViewFlag(LookLine) != 0);
        check(CMD_EP_VIEW_POINTS, GetViewFlag(ViewPoints) != 0);
        check(CMD_EP_VIEW_BREAKS, GetViewFlag(ViewLineBreaks) != 0);
        check(CMD_EP_LOOK_POINT, GetViewFlag(LookPoint) != 0);
        check(CMD_EP_DOUBLE_POINTS, GetViewFlag(ViewDoublePoints) != 0);
        check(CMD_EP_FIRST_POINTS, GetViewFlag(ViewFirstPoints) != 0);
        check(CMD_EP_LOOK_MOVE, GetViewFlag(LookMove) != 0);
        check(CMD_EP_FIND_ITEM, GetState(FindItem) != 0);
        check(CMD_EP_SELECTED_ITEMS, GetState(FindItem) == 0);
        // While a look mode is on, the menus at positions 2 to 5 are greyed. Positions count from
        // 0, so inserting a menu in front of them shifts which ones are meant.
        const bool look = GetViewFlag(LookLine | LookPoint | LookMove) != 0;
        for (UINT pos = 2; pos <= 5; ++pos)
            EnableMenuItem(menu, pos, MF_BYPOSITION | (look ? MF_GRAYED : MF_ENABLED));
        // Without PointMenuRule the menu at position 5 stays enabled whatever the look mode. This
        // must follow the loop, which may just have greyed it.
        if (!GetState(PointMenuRule))
            EnableMenuItem(menu, 5, MF_BYPOSITION | MF_ENABLED);
        // Windows does not redraw the menu bar by itself after its items are greyed or enabled.
        if (hwnd)
            DrawMenuBar(hwnd);
        return;
    }
    // Windows uses the low four bits of a system command internally, so they are masked off before
    // comparing. A maximize that arrives as 0xF032 is then seen as 0xF030, SC_MAXIMIZE.
    const int kind = command & 0xFFF0;
    if (!parentWindow)
        return;
    // The parent follows the editor's minimizing and restoring. It is enabled just for the
    // ShowWindow call and disabled again right after, so it takes no input while the editor is
    // open. Maximizing the editor only restores the parent.
    if (kind == SC_MINIMIZE) {
        EnableWindow(parentWindow, TRUE);
        ShowWindow(parentWindow, SW_MINIMIZE);
        EnableWindow(parentWindow, FALSE);
    } else if (kind == SC_RESTORE || kind == SC_MAXIMIZE) {
        EnableWindow(parentWindow, TRUE);
        ShowWindow(parentWindow, SW_RESTORE);
        EnableWindow(parentWindow, FALSE);
    }
}

// ---- view callbacks ---------------------------------------------------------------------------

int WIN_EditPiece::PaintCallback(HDC dc, LRECT, unsigned divisor, LONG_PTR user)
{
    return sv::GuardedCall("editor paint", 0, [&] {
        WIN_EditPiece* frame = reinterpret_cast<WIN_EditPiece*>(user);
        return frame ? frame->OnPaint(dc, divisor) : 0;
    });
}

int WIN_EditPiece::MouseCallback(KUKUCMouseNS* record)
{
    return sv::GuardedCall("editor mouse", 0, [&] {
        WIN_EditPiece* frame = record ? reinterpret_cast<WIN_EditPiece*>(record->userValue) : nullptr;
        return frame ? frame->OnMouse(record) : 0;
    });
}

int WIN_EditPiece::OnPaint(HDC dc, unsigned)
{
    if (drawing) {
        // Another pass holds the view: it cannot finish while this one waits on the same thread,
        // so paint again once it is done.
        if (view)
            InvalidateRect(view, nullptr, FALSE);
        return 1;
    }
    CLS_EdPiece* piece = Current();
    if (!piece || !zoomView)
        return 1;
    // The flag must enclose the whole draw, as it is what turns a paint arriving in the meantime
    // into a later repaint.
    drawing = 1;
    piece->Draw(zoomView, dc, GetViewFlag(ViewLineBreaks) ? 1 : 0, GetViewFlag(ViewPoints) ? 1 : 0,
                GetViewFlag(ViewFirstPoints) ? 1 : 0);
    drawing = 0;
    return 1;
}

// One entry for all that the view reports, with the position both in world units, used to find
// lines and points, and in device pixels, used for the selection rectangle.
int WIN_EditPiece::OnMouse(KUKUCMouseNS* r)
{
    const tagFPOINT w = {r->worldX, r->worldY};
    const POINT d = {r->x, r->y};
    CLS_EdPiece* piece = Current();
    switch (r->message) {
    case WM_COMMAND:
        OnViewCommand(view, LOWORD(r->wParam), nullptr, HIWORD(r->wParam));
        return 1;
    case WM_LBUTTONDOWN:
        OnMouseDown(piece, w, d);
        return 1;
    case WM_MOUSEMOVE:
        OnMouseMove(piece, w, d);
        return 1;
    case WM_LBUTTONUP:
        OnMouseUp(piece, w, d);
        return 1;
    case WM_LBUTTONDBLCLK: {
        if (piece)
            if (CLS_EdLine* line = piece->NearestLineByPoints(w)) {
                // The point is fetched before the toggle so that the info shows the same point the
                // toggle was aimed at.
                CLS_EdPoint* p = line->NearestPoint(w);
                line->ToggleNearestPoint(w);
                ShowLinePoint(line, p);
                RepaintView();
            }
        return 1;
    }
    case WM_RBUTTONDOWN:
        // The press belonging to a double click opens no popup menu.
        if (IsDblClick(view, WM_RBUTTONDBLCLK))
            return 1;
        ShowPopupMenu();
        return 0;
    case WM_RBUTTONDBLCLK:
        return 1;
    default:
        return 0;
    }
}

void WIN_EditPiece::ShowLinePoint(CLS_EdLine* line, CLS_EdPoint* p)
{
    // Without a point nothing is shown, so callers may pass on a failed search. A missing line is
    // reported as line type -1.
    if (p)
        ShowPointInfo(p->point, line ? line->GetLineType() : -1, p->index);
}

// The click is offered in a fixed order: a selection drag, then the modes that pick a line, then
// picking a point, and last dragging the piece. A step that does not use the click lets it go on
// to the next.
void WIN_EditPiece::OnMouseDown(CLS_EdPiece* piece, const tagFPOINT& w, POINT d)
{
    EditMouseState& m = g_editMouse;
    if (IsDblClick(view, WM_LBUTTONDBLCLK))
        return;
    if (GetState(Selecting)) {
        // Both corners start at the pressed point, giving an empty rectangle that OnMouseMove
        // stretches and SelectInRect reads at the end.
        anchor = corner = d;
        m.selectionRect = Normalised(anchor, corner);
        m.selectionRectShown = 1;
        return;
    }
    if (piece && GetState(LinePick | LineMove | Reorder)) {
        CLS_EdLine* line = piece->NearestLineBySegments(w);
        // The click counts only close to a line and only if LineClick returns non-zero; otherwise
        // it goes on to the point and drag steps. The 1 given to DistanceTo goes with the search
        // by segments, as the 0 below goes with the search by points.
        if (line && line->DistanceTo(w, 1) < kLinePickDistance && LineClick(this, line, w) != 0) {
            if (!GetState(LinePick))
                m.markedLine = nullptr;
            return;
        }
    }
    if (piece && GetState(PointPick)) {
        CLS_EdLine* line = piece->NearestLineByPoints(w);
        if (!line || line->DistanceTo(w, 0) >= kPointPickDistance) {
            // A miss is reported to LineClick as a null line, and the click then goes on and may
            // start a drag.
            LineClick(this, nullptr, w);
        } else if (LineClick(this, line, w) != 0) {
            m.markedLine = nullptr;
            return;
        }
    }
    // Dragging is possible only with all three look modes off, since in those the mouse is used to
    // inspect lines and points.
    if (!GetViewFlag(LookLine | LookPoint | LookMove) && piece) {
        SetState(Moving, true);
        piece->SetMoving(1);
        SetCursorKeeping(cursorMove);
        SetCapture(view);
        // Tells DragPiece that its next call is the first of this drag.
        m.moveStart = 1;
        ShowMode();
    }
}

void WIN_EditPiece::OnMouseMove(CLS_EdPiece* piece, const tagFPOINT& w, POINT d)
{
    EditMouseState& m = g_editMouse;
    char text[64];
    MTH_Units units(MTH_Units::MILS);
    // World coordinates are in mils; the status bar shows them in the unit chosen in the editor
    // options, read at each move so that a change takes effect at once.
    const MTH_Units::UNITS base = MTH_Units::UNITS(options->baseUnit);
    snprintf(text, sizeof text, "%.2f x %.2f", double(units.Convert(MTH_Units::MILS, base, w.x)),
             double(units.Convert(MTH_Units::MILS, base, w.y)));
    SetStatusText(text, ID_EP_STATUSBAR, 0);
    if (GetState(Selecting) && m.selectionRectShown) {
        // The old rectangle is erased by drawing it again, and only then replaced. The stored
        // rectangle must always be the one on the screen, or traces stay behind.
        DrawSelectionRect(view, m.selectionRect);
        corner = d;
        m.selectionRect = Normalised(anchor, corner);
        DrawSelectionRect(view, m.selectionRect);
    }
    if (!piece)
        return;
    // Reordering needs the line under the mouse highlighted as well, although none of the look
    // modes has to be on for it.
    if (GetViewFlag(LookLine | LookMove) || GetState(Reorder))
        HighlightNearLine(piece, w);
    if (GetViewFlag(LookPoint))
        MarkNearPoint(piece, w);
    if (GetState(Moving))
        DragPiece(piece, w);
}

// The line under the mouse highlighted (and its segment marked when looking at moves).
void WIN_EditPiece::HighlightNearLine(CLS_EdPiece* piece, const tagFPOINT& w)
{
    EditMouseState& m = g_editMouse;
    CLS_EdLine* line = piece->NearestLineBySegments(w);
    if (!line || line->DistanceTo(w, 1) >= kLinePickDistance) {
        // The highlight is cleared only once on leaving a line; lineHighlighted prevents a repaint
        // for each further move over empty ground.
        if (m.lineHighlighted) {
            if (GetViewFlag(LookMove))
                for (CLS_EdLine* l = piece->firstLine; l; l = l->GetNext())
                    l->MarkSegment(0, nullptr);
            piece->HighlightOnly(nullptr);
            RepaintView();
            m.lineHighlighted = 0;
        }
        return;
    }
    if (GetViewFlag(LookMove) && line->MarkSegment(1, line->NearestSegment(w)))
        RepaintView();
    // Repainting only when the line changes keeps the view still while the mouse moves along one
    // line.
    if (!line->Highlighted()) {
        piece->HighlightOnly(line);
        m.lineHighlighted = 1;
        RepaintView();
    }
}

// The point under the mouse marked and shown in the info window.
void WIN_EditPiece::MarkNearPoint(CLS_EdPiece* piece, const tagFPOINT& w)
{
    EditMouseState& m = g_editMouse;
    CLS_EdLine* line = piece->NearestLineByPoints(w);
    if (!line || line->DistanceTo(w, 0) >= kPointPickDistance) {
        if (m.markedLine) {
            // The old line's mark is taken off before the pointer is dropped, since no other line
            // is searched for marks here.
            m.markedLine->MarkPoint(nullptr);
            m.markedLine = nullptr;
            RepaintView();
        }
        return;
    }
    if (line != m.markedLine) {
        // Only one line carries a marked point at a time, so the line marked before is cleared
        // when the mouse comes nearer to another.
        if (m.markedLine)
            m.markedLine->MarkPoint(nullptr);
        m.markedLine = line;
    }
    CLS_EdPoint* p = line->NearestPoint(w);
    line->MarkPoint(p);
    ShowLinePoint(line, p);
    RepaintView();
    m.lineHighlighted = 0;
}

// The piece drawn away from its old place and at the mouse, in XOR.
void WIN_EditPiece::DragPiece(CLS_EdPiece* piece, const tagFPOINT& w)
{
    EditMouseState& m = g_editMouse;
    // Only the first move of a drag passes 1 to Move, at the present mouse position; the calls
    // that follow pass 0.
    if (m.moveStart) {
        piece->Move(w, 1);
        m.moveStart = 0;
    }
    HDC dc = GetDC(view);
    const int rop = SetROP2(dc, R2_NOTXORPEN);
    // The flags are read once and used for both draws. The first draw erases the picture of the
    // last move only if it draws exactly the same things.
    const int lb = GetViewFlag(ViewLineBreaks) ? 1 : 0, vp = GetViewFlag(ViewPoints) ? 1 : 0,
              fp = GetViewFlag(ViewFirstPoints) ? 1 : 0;
    // With R2_NOTXORPEN drawing twice restores the background, so the order is fixed: erase at the
    // old place, move, draw at the new one. The former drawing mode is put back before the device
    // context is released.
    piece->Draw(zoomView, dc, lb, vp, fp);
    piece->Move(w, 0);
    piece->Draw(zoomView, dc, lb, vp, fp);
    SetROP2(dc, rop);
    ReleaseDC(view, dc);
}

void WIN_EditPiece::OnMouseUp(CLS_EdPiece* piece, const tagFPOINT& w, POINT d)
{
    SetState(ZoomByMouse, false);
    // A selection drag ends wholly in SelectInRect, which restores cursor and capture itself, so
    // the steps below must not run for it too.
    if (GetState(Selecting)) {
        SelectInRect(piece, w, d);
        return;
    }
    if (GetViewFlag(InfoWindow) && piece) {
        CLS_EdLine* line = piece->NearestLineByPoints(w);
        ShowLinePoint(line, line ? line->NearestPoint(w) : nullptr);
    }
    SetState(Moving, false);
    if (piece)
        piece->SetMoving(0);
    // The full repaint clears away what DragPiece drew by XOR and shows the piece at its final
    // place.
    RepaintView();
    RestoreCursor();
    ReleaseCapture();
    ShowMode();
}

// The end of a selection drag: a click toggles the nearest line (or point), a rectangle the
// lines in it (or the points in it).
void WIN_EditPiece::SelectInRect(CLS_EdPiece* piece, const tagFPOINT& w, POINT d)
{
    EditMouseState& m = g_editMouse;
    // Takes the last rectangle off the screen before the corner is moved to the release point.
    if (m.selectionRectShown)
        DrawSelectionRect(view, m.selectionRect);
    corner = d;
    // Less than 4 pixels in either direction is enough for a click, so a drag of 100 by 3 pixels
    // counts as one and is not taken as a thin rectangle.
    const bool click = std::abs(corner.x - anchor.x) < 4 || std::abs(corner.y - anchor.y) < 4;
    tagFPOINT a = {}, c = {};
    zoomView->DevToWorldF(&a, anchor.x, anchor.y);
    zoomView->DevToWorldF(&c, corner.x, corner.y);
    FRECT world;
    // The corners are sorted in world units, where y grows upwards, so the larger y is the top.
    // Corners (10, 50) and (40, 20) give left 10, top 50, right 40, bottom 20.
    world.SetF(std::min(a.x, c.x), std::max(a.y, c.y), std::max(a.x, c.x), std::min(a.y, c.y));
    CLS_EdLine* pLine = nullptr;
    CLS_EdPoint* p = nullptr;
    if (piece && !GetState(SelectPoints)) {
        if (click) {
            if (CLS_EdLine* line = piece->NearestLineBySegments(w)) {
                line->Select(line->Selected() ? 0 : 1);
                pLine = line;
                p = line->FirstPoint();
            }
        } else if (CLS_EdLine** lines = piece->LinesInRect(world)) {
            // The list ends with a null entry and has to be released with SvHeapFree after its
            // last use. Each line is toggled on its own, so a rectangle over a selected and an
            // unselected line swaps the two.
            for (CLS_EdLine** l = lines; *l; ++l)
                (*l)->Select((*l)->Selected() ? 0 : 1);
            pLine = lines[0];
            p = lines[0] ? lines[0]->FirstPoint() : nullptr;
            SvHeapFree(lines);
        }
    } else if (piece) {
        if (click) {
            if (CLS_EdLine* line = piece->NearestLineByPoints(w)) {
                pLine = line;
                p = line->NearestPoint(w);
                line->ToggleNearestPoint(w);
            }
        } else if (CLS_EdLine** lines = piece->LinesTouchingRect(world)) {
            // Every line touched by the rectangle toggles just its points inside it. The info then
            // shows the first line's point nearest to where the drag began.
            for (CLS_EdLine** l = lines; *l; ++l)
                (*l)->TogglePointsInRect(world);
            pLine = lines[0];
            p = lines[0] ? lines[0]->NearestPoint(a) : nullptr;
            SvHeapFree(lines);
        }
    }
    // Both states are cleared only after the selection has been made, because SelectPoints decides
    // above between lines and points, and before ShowMode, so that the mode shown is the one after
    // the drag.
    SetState(SelectPoints, false);
    SetState(Selecting, false);
    RestoreCursor();
    ReleaseCapture();
    RepaintView();
    m.selectionRectShown = 0;
    ShowMode();
    ShowLinePoint(pLine, p);
}
