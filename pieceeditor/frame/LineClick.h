// The editor's line clicks: what a click on a line does in the armed operation, the line-move
// mode or the reorder mode, with the pending state of the two-click operations.
#pragma once
#include "common/Points.h"
#include <cstdint>

class WIN_EditPiece;
class CLS_EdLine;
class CLS_EdPoint;

// The first click of a two-click operation (merge, smooth between two points).
struct LineClickPending {
    CLS_EdLine* line;
    CLS_EdPoint* point;
    tagFPOINT position;
};
extern LineClickPending g_lineClickPending;

void ResetLineClick();
// Applies the mode to the clicked line at w; with no line ends a pending two-click operation.
// Non-zero when the click was used.
int LineClick(WIN_EditPiece* frame, CLS_EdLine* line, tagFPOINT w);
