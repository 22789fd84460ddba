// The restricted mode of the running station call: set by the entry, read by the commands, the
// tool window and the options sheet.
#pragma once
#include <cstdint>

// The restricted-mode flag of the running call.
extern int32_t g_DgtRestricted;
