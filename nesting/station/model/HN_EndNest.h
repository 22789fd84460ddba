// The end of a nesting run and the bookkeeping of placements against the ordered quantities:
// the results handed back to the host, earlier results put back, one window's nest freed, and
// the outline of the two position marks (HN_CrossShape.h).
#pragma once
#include "nesting/station/model/HN_CrossShape.h"
#include <cstdint>

struct HN_NESTINPUT;
struct HN_NestSession;
struct HN_RESULTPAIR;
struct tagAPOINT;

// Writes the chosen size, width and material text back into each area, then the placed counts
// into the host's input records (shown areas) or one result entry per nested piece, and frees
// every window and object of the run. 1 when the block's status is 0 at the end.
int32_t EndNest(HN_NESTINPUT* block);

// The station's question at its end, without owner: the texts of textId and captionId (the
// fallbacks when neither the language library nor the module has them), Yes and No; true for
// Yes.
bool HN_AskToStore(uint16_t textId, const char* text, uint16_t captionId, const char* caption);

// Puts the entries of an earlier result that belong to the session's window (1 the area's first
// window, 2 its second) back on its view as nested pieces, counting them on their layout pieces.
void PlaceResultPieces(HN_NestSession& session, const HN_RESULTPAIR& results);

// Counts one placement of the session's repeat piece, by the material's multipliers.
void CountPlacedKus(uint32_t key);
// 1 when n more placements of the repeat piece fit the ordered quantities (always 1 without a
// check, without quantities or without a repeat piece); a refusal calls RefuseQuantity unless
// quiet. The active session's, or the given one's.
int CheckKusQuantity(int32_t n, int quiet, int check);
int CheckKusQuantity(HN_NestSession& session, int32_t n, int quiet, int check);
// The simple beep; the repeat piece is dropped so it is not offered again.
void RefuseQuantity();
void RefuseQuantity(HN_NestSession& session);

// Frees one window's nest (the view stays, empty) and the session's per-window objects.
void FreeNestWindow(HN_NestSession& session);
