// The options sheet of the module's settings.
#include "DigitiseModule.h"

int ShowOptionsSheet(HWND, CL_OPT*)
{
    // The sheet's pages are not part of the module yet.
    return -1;
}
