// The nesting options sheet as the station opens it: outside a run (the Properties export) and
// from the frame's options command.
#pragma once
#include <windows.h>

// Shows the modal options sheet owned by owner at page firstPage (-1 the default page); 1 when
// the options were accepted, 0 when not, -1 when the sheet cannot be created.
int ShowNestOptions(HWND owner, int firstPage);
