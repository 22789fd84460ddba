#include "HN_NestOptionsSheet.h"
#include "runtime/Log.h"

// The sheet and its pages are not part of the station yet: it cannot be created. (The file that
// builds the sheet replaces this one.)
int ShowNestOptions(HWND, int)
{
    log_debug("Nesting->ShowNestOptions, no options sheet");
    return -1;
}
