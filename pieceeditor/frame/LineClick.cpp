// Line clicks in the editing modes.
#include "pieceeditor/frame/LineClick.h"
#include "pieceeditor/frame/EditorPeers.h"
#include "pieceeditor/frame/WIN_EditPiece.h"
#include "pieceeditor/editor/CLS_EdLine.h"
#include "pieceeditor/editor/CLS_EdPiece.h"
#include "pieceeditor/editor/EdDialogs.h"
#include "common/MTH_Units.h"
#include <windows.h>

// Turns a click on a line into the edit that is currently armed. LineClick lets the reorder and
// line-move modes go first, then dispatches on the frame's operation number; most edits change the
// line, refresh the piece and end through Finish, which disarms the operation. Merging and
// smoothing between points need two clicks, and this global carries the first click's line, point
// and position to the second. Edits that alter the chain of lines must keep the piece's first
// line, count and numbering in step. A result of 1 means the click was used, 0 that it was not.
LineClickPending g_lineClickPending = {};

namespace {

void ClearPending()
{
    // The marks are taken off through the stored pointer, so this has to happen before the record
    // is cleared, and the line must still exist.
    if (g_lineClickPending.line) {
        g_lineClickPending.line->MarkPoint(nullptr);
        g_lineClickPending.line->Highlight(0);
    }
    g_lineClickPending = LineClickPending();
}

// Ends the armed operation and redraws; the one-click operations named also clear the marks.
void Finish(WIN_EditPiece* frame, bool clearMarks)
{
    ClearPending();
    // Operation 0 matches no case in LineClick, so a further click edits nothing until an
    // operation is armed again. ShowMode follows so that it sees the disarmed state.
    frame->SetOperation(0);
    if (clearMarks)
        frame->ClearHighlight();
    frame->ShowMode();
    frame->Refresh();
    frame->RepaintView();
}

// After lines were added to or taken from the chain: the count and the numbers from 1.
void Renumber(CLS_EdPiece* piece)
{
    int32_t n = 0;
    for (CLS_EdLine* l = piece->firstLine; l; l = l->GetNext())
        ++n;
    piece->lineCount = n;
    piece->Renumber();
}

// Moves line to the front of the chain, or to directly after `after`.
void Relink(CLS_EdPiece* piece, CLS_EdLine* line, CLS_EdLine* after)
{
    // The line is already in place in these three cases. The first also guards the chain: linking
    // a line after itself would make a loop.
    if (after == line || (after && after->GetNext() == line) || (!after && piece->firstLine == line))
        return;
    // The head moves on before Unlink, while the line's next pointer is still intact. Example:
    // moving A behind C in A, B, C makes B the head, and the links below then give B, C, A.
    if (piece->firstLine == line)
        piece->firstLine = line->GetNext();
    line->Unlink();
    if (!after) {
        line->SetNext(piece->firstLine);
        // The chain is empty here if the moved line was its only one.
        if (piece->firstLine)
            piece->firstLine->SetPrev(line);
        piece->firstLine = line;
        return;
    }
    CLS_EdLine* next = after->GetNext();
    line->SetPrev(after);
    line->SetNext(next);
    after->SetNext(line);
    if (next)
        next->SetPrev(line);
}

int Reorder(WIN_EditPiece* frame, CLS_EdPiece* piece, CLS_EdLine* line)
{
    // The anchor is the line clicked last, or a start marker that is not a real line and so must
    // be tested before it is used as one. The first click goes to the front and each later one
    // directly behind its predecessor: in A, B, C, clicking C and then B gives C, A, B and then C,
    // B, A. Finish is not called, so the mode stays on for the next click.
    CLS_EdLine* last = piece->reorderAnchor;
    if (last == CLS_EdPiece::ReorderStart() || !last)
        Relink(piece, line, nullptr);
    else
        Relink(piece, line, last);
    piece->reorderAnchor = line;
    Renumber(piece);
    frame->RepaintView();
    return 1;
}

int LineMove(WIN_EditPiece* frame, CLS_EdLine* line, tagFPOINT w)
{
    // Selects both ends of the segment nearest the click: s starts it and its successor, if there
    // is one, ends it. The mode is left after this one click even when no segment is found.
    CLS_EdPoint* s = line->NearestSegment(w);
    if (s) {
        line->MarkSegment(1, s);
        line->SelectPoint(s, 1);
        if (s->GetNext())
            line->SelectPoint(s->GetNext(), 1);
        line->MarkSegment(0, nullptr);
    }
    frame->SetLineMoveMode(0);
    frame->ShowMode();
    frame->Refresh();
    frame->RepaintView();
    return 1;
}

// The steps of the operations that take more than a few lines; each answers as LineClick does.

// 500: the line split at the click.
int SplitLine(WIN_EditPiece* frame, CLS_EdPiece* piece, CLS_EdLine* line, CLS_EdPoint* nearest, tagFPOINT w)
{
    // Returning before Finish leaves the operation armed, so the user can click again.
    if (!nearest)
        return 0;
    if (line->SplitAt(w))
        Renumber(piece);
    piece->UpdateRect();
    Finish(frame, true);
    return 1;
}

// 600: the first click marks a line, the second merges the line clicked into it.
int MergeLines(WIN_EditPiece* frame, CLS_EdPiece* piece, CLS_EdLine* line, tagFPOINT w)
{
    CLS_EdLine* first = g_lineClickPending.line;
    // The first line stays highlighted as feedback until Finish clears it through the pending
    // record.
    if (!first) {
        g_lineClickPending.line = line;
        g_lineClickPending.position = w;
        line->Highlight(1);
        frame->RepaintView();
        return 1;
    }
    // A second click on the same line merges nothing but still ends the operation.
    if (first != line) {
        // Both facts are read before Merge, since the absorbed line's links cannot be relied on
        // afterwards. If A is merged into B in the chain A, B, C, the head has to move from A to
        // B.
        CLS_EdLine* after = line->GetNext();
        const bool wasFirst = piece->firstLine == line;
        if (first->Merge(line)) {
            if (wasFirst)
                piece->firstLine = after;
            Renumber(piece);
            piece->UpdateRect();
        }
    }
    Finish(frame, true);
    return 1;
}

// 401: the first click marks a point, a second on another point of the same line smooths between.
int SmoothBetweenPoints(WIN_EditPiece* frame, CLS_EdPiece* piece, CLS_EdLine* line, CLS_EdPoint* nearest,
                        tagFPOINT w)
{
    if (!nearest)
        return 0;
    // Smoothing needs two different points on one line. A click on another line, or on the same
    // point again, falls through and becomes a new first click.
    if (g_lineClickPending.line == line && g_lineClickPending.point && g_lineClickPending.point != nearest) {
        line->SmoothBetween(g_lineClickPending.position, w);
        piece->UpdateRect();
        Finish(frame, true);
        return 1;
    }
    // Takes the marks off the earlier line before the record is overwritten; otherwise they would
    // stay on screen.
    ClearPending();
    g_lineClickPending.line = line;
    g_lineClickPending.point = nearest;
    g_lineClickPending.position = w;
    line->Highlight(1);
    line->MarkPoint(nearest);
    frame->RepaintView();
    return 1;
}

// 300: the line offset by the distance asked for (millimetres).
int OffsetLine(WIN_EditPiece* frame, CLS_EdPiece* piece, CLS_EdLine* line)
{
    float value = 0.0f;
    if (PeerAskOffset(frame->hwnd, &value) == 1) {
        MTH_Units units(MTH_Units::MILS);
        // The dialog works in millimetres while Offset receives mils, so the value is converted
        // first.
        const float mils = units.Convert(MTH_Units::MM, MTH_Units::MILS, value);
        if (line->Offset(mils))
            Renumber(piece);
        piece->UpdateRect();
    }
    Finish(frame, true);
    return 1;
}

// 700: the line's properties asked for and applied.
int EditLineProperties(WIN_EditPiece* frame, CLS_EdLine* line)
{
    // Five values are shown in the dialog, but only pen, line type and direction are applied back;
    // the closed state and the point count are for information.
    EdLineRecord r = {uint32_t(line->GetPen()), uint32_t(line->GetLineType()), uint32_t(line->Clockwise()),
                      uint32_t(line->IsClosed()), uint32_t(line->CountPoints())};
    if (PeerAskLine(frame->hwnd, &r) == 1)
        line->ApplyLineProperties(int32_t(r.pen), int32_t(r.lineType), int(r.clockwise));
    Finish(frame, false);
    return 1;
}

// 701: the nearest point's attributes asked for and applied.
int EditPointAttributes(WIN_EditPiece* frame, CLS_EdPiece* piece, CLS_EdLine* line, CLS_EdPoint* nearest)
{
    if (!nearest)
        return 0;
    EdPointRecord r = {};
    nearest->GetAttributes(&r);
    // The index fields are filled after GetAttributes so that it cannot overwrite them. firstIndex
    // falls back to 0 for a line without points.
    r.index = nearest->index;
    r.firstIndex = line->FirstPoint() ? line->FirstPoint()->index : 0;
    if (PeerAskPoint(frame->hwnd, &r) == 1) {
        nearest->SetAttributes(r);
        line->UpdateRect();
        piece->UpdateRect();
        frame->ShowPointInfo(nearest->point, line->GetLineType(), nearest->index);
    }
    Finish(frame, false);
    return 1;
}

}  // namespace

void ResetLineClick()
{
    // Forgets the first click without touching the line it points to, unlike ClearPending. That
    // makes it usable when the line may already be gone, but any highlight on it stays.
    g_lineClickPending = LineClickPending();
}

int LineClick(WIN_EditPiece* frame, CLS_EdLine* line, tagFPOINT w)
{
    // A click that hits no line cancels a half-finished two-click edit, yet leaves the operation
    // itself armed.
    if (!line) {
        ClearPending();
        return 0;
    }
    CLS_EdPiece* piece = frame ? frame->Current() : nullptr;
    if (!piece)
        return 0;
    // These modes are tested before the operation number, so while one is on, an armed operation
    // is not carried out.
    if (frame->GetState(WIN_EditPiece::Reorder))
        return Reorder(frame, piece, line);
    if (frame->GetState(WIN_EditPiece::LineMove))
        return LineMove(frame, line, w);
    // May be null; the cases that need a point then return 0 and stay armed.
    CLS_EdPoint* nearest = line->NearestPoint(w);
    switch (frame->operation) {
    case 500:
        return SplitLine(frame, piece, line, nearest, w);
    case 600:
        return MergeLines(frame, piece, line, w);
    case 401:
        return SmoothBetweenPoints(frame, piece, line, nearest, w);
    case 400:
        line->Smooth();
        piece->UpdateRect();
        Finish(frame, true);
        return 1;
    case 300:
        return OffsetLine(frame, piece, line);
    case 100:
        piece->RemoveLines(line);
        Finish(frame, false);
        return 1;
    case 101:
        if (!nearest)
            return 0;
        piece->RemovePoints(nearest, frame->hwnd);
        Finish(frame, false);
        return 1;
    case 301:
        line->RestoreOffset();
        piece->UpdateRect();
        Finish(frame, false);
        return 1;
    case 700:
        return EditLineProperties(frame, line);
    case 701:
        return EditPointAttributes(frame, piece, line, nearest);
    case 800:
        if (!nearest)
            return 0;
        line->SetFirstPoint(nearest);
        Renumber(piece);
        Finish(frame, false);
        return 1;
    case 402:
        line->RestoreSmoothing();
        piece->UpdateRect();
        Finish(frame, false);
        return 1;
    default:
        return 0;
    }
}
