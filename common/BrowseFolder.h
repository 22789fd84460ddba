// The shell's folder browser.
#pragma once
#include "common/SvExport.h"
#include <windows.h>

// Shows the browser over owner with the title, starting at the folder in buffer when it holds
// one. 1 when a folder was chosen: its path is then in buffer (MAX_PATH characters); 0 when
// cancelled or the choice is no file-system folder (buffer unchanged).
CLS_API int BrowseFolder(HWND owner, const char* title, char* buffer);
