// The digitizing station's run: HandDgt's block checked, the sessions and their windows made,
// the loop run on the caller's thread, the results written.
#pragma once
#include "digitizing/HandDgtParams.h"
#include <cstdint>

// One run; 1 when the station ran and wrote its results, 0 when it refused or failed (the block's
// and the areas' status say why). Catches everything.
int32_t DGT_HandDgt(HandDgtParams* block, const char* text);

// Asks whether to store, writes every area's results and frees the sessions; 1.
int32_t EndDigit(HandDgtParams* block);

// The station's restore of a session record into the active session; installed by the module
// that reads restore records, null until then (a restore record is then not applied).
using DGT_RestoreFn = void (*)(const void* record);
void DGT_SetRestore(DGT_RestoreFn restore);

// The restricted-mode flag of the running call.
extern int32_t g_DgtRestricted;
