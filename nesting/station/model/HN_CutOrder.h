// The automatic cutting order: the nest reordered so that the cutter works through the table in
// strips, serpentine fashion, instead of in placement order.
#pragma once

struct HN_NestSession;

// Reorders the pieces of the session's view (with their window buffers) by the direction code
// D of "SequenceCutDirection": 1 and 4 columns from the left, 6 and 3 columns from the right, 2
// and 5 rows from the top, 7 and any other rows from the bottom; 1, 2, 6 and 7 take the largest
// coordinate first in the first strip. Pieces no strip of the material reaches follow in their
// old order. 1; 0 without a view.
int SortCuttingSequence(HN_NestSession& s, int D);
