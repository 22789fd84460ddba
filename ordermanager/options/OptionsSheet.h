// The options sheet of the command "Properties": the pages edit a working copy of the system
// options (the directory page its own copy of the folders and unit), and OK alone copies them
// back and saves them.
#pragma once
#include <windows.h>

// 1 after OK (saved), 0 after Cancel, -1 when the sheet cannot be shown.
int ShowOptionsSheet(HWND parent);
