/*
 * Holds the restricted-mode flag, which is zero, meaning unrestricted, at start.
 */
#include "digitizing/window/DGT_Restricted.h"

int32_t g_DgtRestricted = 0;
