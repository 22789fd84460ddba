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

void SelectNumbers(CLS_EdPiece* piece, const std::vector<int32_t>& numbers)
{
    piece->SelectAllLines(0);
    for (int32_t n : numbers)
        piece->SelectLine(n, 1);
}

RECT Normalised(POINT a, POINT b)
{
    RECT r = {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    return r;
}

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

void WIN_EditPiece::OnCommand(HWND window, int id, HWND control, int code)
{
    CLS_EdPiece* piece = Current();
    const bool armed = operation != 0;
    const bool find = GetState(FindItem) != 0;
    auto arm = [&](int32_t op) {
        SetOperation(op);
        ShowMode();
        Refresh();
    };
    auto noLine = [&](uint16_t caption) {
        LangMessageBox(hwnd, IDS_EP_NO_LINE, caption, MB_OK | MB_ICONEXCLAMATION);
    };
    switch (id) {
    case ID_EP_PIECELIST:
        if (code == LBN_SELCHANGE)
            OnListSelection();
        return;
    case ID_EP_PIECELIST + 1:
        return;
    case CMD_EP_HELP:
        LangMessageBox(hwnd, IDS_EP_NO_HELP, IDS_EP_MESSAGE, MB_OK | MB_ICONINFORMATION);
        break;
    case CMD_EP_EXIT:
        DestroyWindow(window);
        return;
    case CMD_EP_SAVE_EXIT:
        AskToMarkEditedPieces();
        options->Save(window);
        DestroyWindow(window);
        return;
    case CMD_EP_ABOUT:
        ShowAbout();
        break;
    case CMD_EP_VIEW_POINTS:
        SetViewFlag(ViewPoints, !GetViewFlag(ViewPoints));
        Refresh();
        RepaintView();
        return;
    case CMD_EP_VIEW_BREAKS:
        SetViewFlag(ViewLineBreaks, !GetViewFlag(ViewLineBreaks));
        Refresh();
        RepaintView();
        return;
    case CMD_EP_SMOOTH_ALL_REFRESH:
        Refresh();
        if (piece)
            piece->Smooth(0);
        if (view)
            InvalidateRect(view, nullptr, FALSE);
        return;
    case CMD_EP_REMOVE_POINTS:
        if (armed)
            return;
        if (find) {
            arm(101);
            break;
        }
        if (piece && LangMessageBox(hwnd, IDS_EP_REMOVE_ASK, IDS_EP_MESSAGE, MB_YESNO | MB_ICONWARNING) == IDYES) {
            piece->RemovePoints(nullptr, hwnd);
            if (GetViewFlag(ViewDoublePoints))
                piece->MarkCoincidentPoints(1);
            piece->UpdateRect();
        }
        RepaintView();
        break;
    case CMD_EP_FIND_ITEM:
        SetState(FindItem, true);
        Refresh();
        break;
    case CMD_EP_SELECTED_ITEMS:
        SetState(FindItem, false);
        Refresh();
        break;
    case CMD_EP_SHOW_INFO:
        SetViewFlag(InfoWindow, !GetViewFlag(InfoWindow));
        Refresh();
        PeerShowInfo(info, PeerInfoShown(info) ? 0 : 1);
        return;
    case CMD_EP_LOOK_LINE:
        if (armed)
            return;
        if (!GetViewFlag(LookLine)) {
            SetViewFlag(LookLine, true);
            SetViewFlag(LookPoint, false);
        } else {
            SetViewFlag(LookLine, false);
        }
        ShowMode();
        Refresh();
        break;
    case CMD_EP_PIECE_PROPERTIES:
        if (piece)
            PeerEditPieceProperties(hwnd, piece);
        ShowMode();
        Refresh();
        Redraw();
        break;
    case CMD_EP_REMOVE_LINES:
        if (armed)
            return;
        if (find) {
            arm(100);
            break;
        }
        if (piece && piece->AnyLineSelected()) {
            const char* name = piece->GetName(0);
            const bool shared = IsNameShared(name);
            const std::vector<int32_t> numbers = shared ? SelectedNumbers(piece) : std::vector<int32_t>();
            piece->RemoveLines(nullptr);
            if (shared)
                for (int i = 0; i < pieceCount; ++i)
                    if (pieces[i] != piece && strcmp(pieces[i]->GetName(0), name) == 0) {
                        SelectNumbers(pieces[i], numbers);
                        pieces[i]->RemoveLines(nullptr);
                    }
            Redraw();
        } else {
            noLine(IDS_EP_CHARACTERISTICS);
        }
        break;
    case CMD_EP_POINT_PROPERTIES:
        if (armed)
            return;
        if (find) {
            arm(701);
            break;
        }
        if (piece)
            PointProperties(piece);
        ShowMode();
        Refresh();
        Redraw();
        break;
    case CMD_EP_LINE_PROPERTIES:
        if (armed)
            return;
        if (find) {
            arm(700);
            break;
        }
        if (piece && piece->AnyLineSelected()) {
            CLS_EdLine* l = piece->FirstSelectedLine();
            EdLineRecord r = {uint32_t(l->GetPen()), uint32_t(l->GetLineType()), uint32_t(l->Clockwise()),
                              uint32_t(l->IsClosed()), uint32_t(l->CountPoints())};
            if (PeerAskLine(hwnd, &r) == 1) {
                const char* name = piece->GetName(0);
                const bool shared = IsNameShared(name);
                const std::vector<int32_t> numbers = shared ? SelectedNumbers(piece) : std::vector<int32_t>();
                piece->ApplyLineProperties(int32_t(r.pen), int32_t(r.lineType), int(r.clockwise));
                if (shared)
                    for (int i = 0; i < pieceCount; ++i)
                        if (pieces[i] != piece && strcmp(pieces[i]->GetName(0), name) == 0) {
                            SelectNumbers(pieces[i], numbers);
                            pieces[i]->ApplyLineProperties(int32_t(r.pen), int32_t(r.lineType), int(r.clockwise));
                            pieces[i]->SelectAllLines(0);
                        }
            }
        } else {
            noLine(IDS_EP_CHARACTERISTICS);
        }
        Redraw();
        ShowMode();
        Refresh();
        break;
    case CMD_EP_OFFSET:
        if (armed)
            return;
        if (find) {
            arm(300);
            break;
        }
        if (piece && piece->AnyLineSelected()) {
            float value = 0.0f;
            if (PeerAskOffset(hwnd, &value) == 1) {
                piece->OffsetSelected(MmToMils(value));
                piece->UpdateRect();
            }
            Redraw();
        } else {
            noLine(IDS_EP_CHARACTERISTICS);
        }
        break;
    case CMD_EP_LOOK_POINT:
        g_editMouse.markedLine = nullptr;
        if (armed)
            return;
        if (!GetViewFlag(LookPoint)) {
            SetViewFlag(LookPoint, true);
            SetViewFlag(LookLine, false);
        } else {
            SetViewFlag(LookPoint, false);
        }
        ShowMode();
        Refresh();
        break;
    case CMD_EP_SELECT_ALL_LINES:
        if (piece)
            piece->SelectAllLines(1);
        Redraw();
        break;
    case CMD_EP_FIT_MARGIN:
        FitToPiece(0.05f);
        Redraw();
        return;
    case CMD_EP_ZOOM_PIECE:
        FitToPiece(0.002f);
        Redraw();
        return;
    case CMD_EP_ZOOM_MOUSE:
        SetState(ZoomByMouse, true);
        ShowMode();
        if (zoomView)
            zoomView->Zoom(2, 0);
        Redraw();
        return;
    case CMD_EP_ZOOM_VALUE:
        if (zoomView)
            zoomView->Zoom(5, 0);
        Redraw();
        return;
    case CMD_EP_ZOOM_PREVIOUS:
        if (zoomView)
            zoomView->Zoom(4, 0);
        Redraw();
        return;
    case CMD_EP_ZOOM_IN:
    case CMD_EP_ZOOM_OUT:
        if (zoomView) {
            KUKUCView v = {};
            zoomView->GetView(&v);
            const LRECT w = zoomView->GetWorldRect();
            const int64_t width = int64_t(w.right) - w.left, height = int64_t(w.top) - w.bottom;
            const int64_t cx = (int64_t(w.left) + w.right) / 2, cy = (int64_t(w.top) + w.bottom) / 2;
            const double f = id == CMD_EP_ZOOM_IN ? 1.0 / 1.25 : 1.25;
            v.scale = v.scale * f;
            v.left = int32_t(cx - int64_t(double(width / 2) * f));
            v.top = int32_t(cy + int64_t(double(height / 2) * f));
            if (!zoomView->SetView(&v))
                MessageBeep(0xFFFFFFFF);
        }
        Redraw();
        return;
    case CMD_EP_ZOOM_RESET:
        if (zoomView)
            zoomView->Zoom(1, 0);
        Redraw();
        return;
    case CMD_EP_ZOOM_100:
        if (zoomView)
            zoomView->Zoom(5, 100);
        return;
    case CMD_EP_SPLIT:
    case CMD_EP_MERGE:
        if (armed)
            return;
        SetOperation(id == CMD_EP_SPLIT ? 500 : 600);
        ShowMode();
        Refresh();
        break;
    case CMD_EP_PIECE_SMOOTH:
        if (piece)
            piece->Smooth(0);
        Redraw();
        break;
    case CMD_EP_SPLINE:
    case CMD_EP_SPLINE2:
    case CMD_EP_SPLINE_REDIST:
        if (armed)
            return;
        if (find) {
            arm(400);
            break;
        }
        if (piece && piece->AnyLineSelected())
            piece->SmoothSelected(id == CMD_EP_SPLINE ? 0 : id == CMD_EP_SPLINE2 ? 1 : 2);
        else
            noLine(IDS_EP_SMOOTHING);
        ShowMode();
        Refresh();
        Redraw();
        break;
    case CMD_EP_SMOOTH_BETWEEN:
        if (armed)
            return;
        SetOperation(401);
        ShowMode();
        Refresh();
        Redraw();
        break;
    case CMD_EP_SMOOTH_RESTORE:
        if (armed)
            return;
        if (find) {
            arm(402);
            break;
        }
        if (piece && piece->AnyLineSelected())
            piece->RestoreSmoothingSelected();
        else
            noLine(IDS_EP_SMOOTHING);
        ShowMode();
        Refresh();
        Redraw();
        break;
    case CMD_EP_SMOOTH_RESTORE_ALL:
        if (piece)
            piece->RestoreSmoothingAll();
        Redraw();
        break;
    case CMD_EP_UNSELECT_LINES:
    case CMD_EP_UNSELECT_LINES_2:
        if (piece)
            piece->SelectAllLines(0);
        Redraw();
        break;
    case CMD_EP_PROPERTIES:
        ShowProperties();
        break;
    case CMD_EP_PASTE:
        PeerPaste(this);
        return;
    case CMD_EP_UNSELECT_POINTS:
        if (piece)
            piece->SelectAllPoints(0);
        Redraw();
        break;
    case CMD_EP_NEW_PIECE:
        NewPiece(hwnd);
        break;
    case CMD_EP_OFFSET_RESTORE:
        if (armed)
            return;
        if (find) {
            arm(301);
            break;
        }
        if (piece && piece->AnyLineSelected())
            piece->RestoreOffset(nullptr);
        else
            noLine(IDS_EP_SMOOTHING);
        Redraw();
        break;
    case CMD_EP_OFFSET_RESTORE_ALL:
        if (piece)
            piece->RestoreOffsetAll();
        Redraw();
        break;
    case CMD_EP_DOUBLE_POINTS:
        SetViewFlag(ViewDoublePoints, !GetViewFlag(ViewDoublePoints));
        Refresh();
        if (piece) {
            piece->MarkCoincidentPoints(GetViewFlag(ViewDoublePoints) ? 1 : 0);
            if (GetViewFlag(ViewFirstPoints))
                piece->MarkFirstPoints(1);
        }
        RepaintView();
        break;
    case CMD_EP_FIRST_POINTS:
        SetViewFlag(ViewFirstPoints, !GetViewFlag(ViewFirstPoints));
        Refresh();
        if (piece)
            piece->MarkFirstPoints(GetViewFlag(ViewFirstPoints) ? 1 : 0);
        RepaintView();
        break;
    case CMD_EP_SET_FIRST_POINT:
        if (armed)
            return;
        if (find) {
            arm(800);
            break;
        }
        if (piece)
            SetFirstPointCommand(piece);
        break;
    case CMD_EP_LOOK_MOVE:
        SetViewFlag(LookMove, !GetViewFlag(LookMove));
        ShowMode();
        Refresh();
        Redraw();
        break;
    case CMD_EP_LINE_MOVE:
        if (armed)
            return;
        SetLineMoveMode(1);
        ShowMode();
        Refresh();
        Redraw();
        break;
    case CMD_EP_ESCAPE:
        CancelOperation();
        Redraw();
        ShowMode();
        Refresh();
        break;
    case CMD_EP_UNSELECT_ALL:
        if (piece) {
            piece->SelectAllLines(0);
            piece->SelectAllPoints(0);
        }
        Redraw();
        break;
    case CMD_EP_SMOOTH_NONUNIFORM_ALL:
    case CMD_EP_SMOOTH_REDIST_ALL:
        if (piece)
            piece->Smooth(id == CMD_EP_SMOOTH_NONUNIFORM_ALL ? 1 : 2);
        Redraw();
        break;
    default:
        break;
    }
    // The view hands it on to the mouse callback, which gives it to OnViewCommand.
    if (view && IsWindow(view))
        SendMessageA(view, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
}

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
    if (count == 2 && a && line->SelectedCount() == 2) {
        partner = a->CoincidentNeighbour();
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
                if (pair[k].add)
                    if (CLS_EdLine* holder = piece->LineContaining(nodes[k]))
                        holder->SelectPoint(nodes[k], 0);
                nodes[k]->SetAttributes(pair[k]);
            }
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
    if (count == 2 && !a->CoincidentNeighbour()) {
        LangMessageBox(hwnd, IDS_EP_MORE_POINTS, IDS_EP_SET_FIRST, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    line->SetFirstPoint(a);
    Redraw();
}

void WIN_EditPiece::OnViewCommand(HWND viewWindow, int id, HWND, int)
{
    CLS_EdPiece* piece = Current();
    switch (id) {
    case CMD_EP_SELECT_LINE:
    case CMD_EP_SELECT_POINT:
        SetState(Selecting, true);
        SetState(SelectPoints, id == CMD_EP_SELECT_POINT);
        SetCursorKeeping(id == CMD_EP_SELECT_POINT ? cursorSelectPoint : cursorSelectLine);
        ShowMode();
        SetCapture(viewWindow);
        break;
    case CMD_EP_REORDER:
        if (!piece)
            break;
        if (GetState(Reorder)) {
            piece->reorderAnchor = nullptr;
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
        const bool look = GetViewFlag(LookLine | LookPoint | LookMove) != 0;
        for (UINT pos = 2; pos <= 5; ++pos)
            EnableMenuItem(menu, pos, MF_BYPOSITION | (look ? MF_GRAYED : MF_ENABLED));
        if (!GetState(PointMenuRule))
            EnableMenuItem(menu, 5, MF_BYPOSITION | MF_ENABLED);
        if (hwnd)
            DrawMenuBar(hwnd);
        return;
    }
    const int kind = command & 0xFFF0;
    if (!parentWindow)
        return;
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
    drawing = 1;
    piece->Draw(zoomView, dc, GetViewFlag(ViewLineBreaks) ? 1 : 0, GetViewFlag(ViewPoints) ? 1 : 0,
                GetViewFlag(ViewFirstPoints) ? 1 : 0);
    drawing = 0;
    return 1;
}

int WIN_EditPiece::OnMouse(KUKUCMouseNS* r)
{
    EditMouseState& m = g_editMouse;
    const tagFPOINT w = {r->worldX, r->worldY};
    const POINT d = {r->x, r->y};
    CLS_EdPiece* piece = Current();
    auto showPoint = [&](CLS_EdLine* line, CLS_EdPoint* p) {
        if (p)
            ShowPointInfo(p->point, line ? line->GetLineType() : -1, p->index);
    };
    switch (r->message) {
    case WM_COMMAND:
        OnViewCommand(view, LOWORD(r->wParam), nullptr, HIWORD(r->wParam));
        return 1;
    case WM_LBUTTONDOWN: {
        if (IsDblClick(view, WM_LBUTTONDBLCLK))
            return 1;
        if (GetState(Selecting)) {
            anchor = corner = d;
            m.selectionRect = Normalised(anchor, corner);
            m.selectionRectShown = 1;
            return 1;
        }
        if (piece && GetState(LinePick | LineMove | Reorder)) {
            CLS_EdLine* line = piece->NearestLineBySegments(w);
            if (line && line->DistanceTo(w, 1) < kLinePickDistance && LineClick(this, line, w) != 0) {
                if (!GetState(LinePick))
                    m.markedLine = nullptr;
                return 1;
            }
        }
        if (piece && GetState(PointPick)) {
            CLS_EdLine* line = piece->NearestLineByPoints(w);
            if (!line || line->DistanceTo(w, 0) >= kPointPickDistance) {
                LineClick(this, nullptr, w);
            } else if (LineClick(this, line, w) != 0) {
                m.markedLine = nullptr;
                return 1;
            }
        }
        if (!GetViewFlag(LookLine | LookPoint | LookMove) && piece) {
            SetState(Moving, true);
            piece->SetMoving(1);
            SetCursorKeeping(cursorMove);
            SetCapture(view);
            m.moveStart = 1;
            ShowMode();
        }
        return 1;
    }
    case WM_MOUSEMOVE: {
        char text[64];
        MTH_Units units(MTH_Units::MILS);
        const MTH_Units::UNITS base = MTH_Units::UNITS(options->baseUnit);
        snprintf(text, sizeof text, "%.2f x %.2f", double(units.Convert(MTH_Units::MILS, base, w.x)),
                 double(units.Convert(MTH_Units::MILS, base, w.y)));
        SetStatusText(text, ID_EP_STATUSBAR, 0);
        if (GetState(Selecting) && m.selectionRectShown) {
            DrawSelectionRect(view, m.selectionRect);
            corner = d;
            m.selectionRect = Normalised(anchor, corner);
            DrawSelectionRect(view, m.selectionRect);
        }
        if (!piece)
            return 1;
        if (GetViewFlag(LookLine | LookMove) || GetState(Reorder)) {
            CLS_EdLine* line = piece->NearestLineBySegments(w);
            if (!line || line->DistanceTo(w, 1) >= kLinePickDistance) {
                if (m.lineHighlighted) {
                    if (GetViewFlag(LookMove))
                        for (CLS_EdLine* l = piece->firstLine; l; l = l->GetNext())
                            l->MarkSegment(0, nullptr);
                    piece->HighlightOnly(nullptr);
                    RepaintView();
                    m.lineHighlighted = 0;
                }
            } else {
                if (GetViewFlag(LookMove) && line->MarkSegment(1, line->NearestSegment(w)))
                    RepaintView();
                if (!line->Highlighted()) {
                    piece->HighlightOnly(line);
                    m.lineHighlighted = 1;
                    RepaintView();
                }
            }
        }
        if (GetViewFlag(LookPoint)) {
            CLS_EdLine* line = piece->NearestLineByPoints(w);
            if (!line || line->DistanceTo(w, 0) >= kPointPickDistance) {
                if (m.markedLine) {
                    m.markedLine->MarkPoint(nullptr);
                    m.markedLine = nullptr;
                    RepaintView();
                }
            } else {
                if (line != m.markedLine) {
                    if (m.markedLine)
                        m.markedLine->MarkPoint(nullptr);
                    m.markedLine = line;
                }
                CLS_EdPoint* p = line->NearestPoint(w);
                line->MarkPoint(p);
                showPoint(line, p);
                RepaintView();
                m.lineHighlighted = 0;
            }
        }
        if (GetState(Moving)) {
            if (m.moveStart) {
                piece->Move(w, 1);
                m.moveStart = 0;
            }
            HDC dc = GetDC(view);
            const int rop = SetROP2(dc, R2_NOTXORPEN);
            const int lb = GetViewFlag(ViewLineBreaks) ? 1 : 0, vp = GetViewFlag(ViewPoints) ? 1 : 0,
                      fp = GetViewFlag(ViewFirstPoints) ? 1 : 0;
            piece->Draw(zoomView, dc, lb, vp, fp);
            piece->Move(w, 0);
            piece->Draw(zoomView, dc, lb, vp, fp);
            SetROP2(dc, rop);
            ReleaseDC(view, dc);
        }
        return 1;
    }
    case WM_LBUTTONUP: {
        SetState(ZoomByMouse, false);
        if (!GetState(Selecting)) {
            if (GetViewFlag(InfoWindow) && piece) {
                CLS_EdLine* line = piece->NearestLineByPoints(w);
                showPoint(line, line ? line->NearestPoint(w) : nullptr);
            }
            SetState(Moving, false);
            if (piece)
                piece->SetMoving(0);
            RepaintView();
            RestoreCursor();
            ReleaseCapture();
            ShowMode();
            return 1;
        }
        if (m.selectionRectShown)
            DrawSelectionRect(view, m.selectionRect);
        corner = d;
        const bool click = std::abs(corner.x - anchor.x) < 4 || std::abs(corner.y - anchor.y) < 4;
        tagFPOINT a = {}, c = {};
        zoomView->DevToWorldF(&a, anchor.x, anchor.y);
        zoomView->DevToWorldF(&c, corner.x, corner.y);
        FRECT world;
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
                for (CLS_EdLine** l = lines; *l; ++l)
                    (*l)->TogglePointsInRect(world);
                pLine = lines[0];
                p = lines[0] ? lines[0]->NearestPoint(a) : nullptr;
                SvHeapFree(lines);
            }
        }
        SetState(SelectPoints, false);
        SetState(Selecting, false);
        RestoreCursor();
        ReleaseCapture();
        RepaintView();
        m.selectionRectShown = 0;
        ShowMode();
        showPoint(pLine, p);
        return 1;
    }
    case WM_LBUTTONDBLCLK: {
        if (piece)
            if (CLS_EdLine* line = piece->NearestLineByPoints(w)) {
                CLS_EdPoint* p = line->NearestPoint(w);
                line->ToggleNearestPoint(w);
                showPoint(line, p);
                RepaintView();
            }
        return 1;
    }
    case WM_RBUTTONDOWN:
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
