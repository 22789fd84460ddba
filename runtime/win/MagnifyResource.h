// Commands and control ids of the magnifier.
#pragma once

// Commands of the magnifier's system menu (1000 + factor: zoom by that factor).
#define MAGNIFY_CMD_HIDE 1000
#define MAGNIFY_CMD_ZOOM_INPUT 2000
#define MAGNIFY_CMD_MEASURE 3000
#define MAGNIFY_CMD_RESET_ZOOM 3100
// Controls of the zoom dialog, a resource of the library.
#include "runtime/YRDLLResource.h"
