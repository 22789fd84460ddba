// The digitizing station's run: HandDgt's block checked, the sessions and their windows made,
// the loop run on the caller's thread, the results written.
#pragma once
#include "digitizing/HandDgtParams.h"
#include "digitizing/window/DGT_Restricted.h"
#include <cstdint>

// One run; 1 when the station ran and wrote its results, 0 when it refused or failed (the block's
// and the areas' status say why). Catches everything.
int32_t DGT_HandDgt(HandDgtParams* block, const char* text);

// The station's restore of a session record into the active session; installed by the module
// that reads restore records, null until then (a restore record is then not applied).
using DGT_RestoreFn = void (*)(const void* record);
void DGT_SetRestore(DGT_RestoreFn restore);
