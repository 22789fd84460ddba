// Moves an open or save common dialog to another folder, as if the operator had typed the
// folder into the file-name field and pressed OK.
#pragma once
#include "common/SvExport.h"
#include <windows.h>

// `dialog` is the common dialog itself (the parent of an explorer-style hook's child dialog).
// The file-name edit and combo box and the OK button are not redrawn meanwhile; their texts
// and the focus come back afterwards.
CLS_API void FileDlgGoToFolder(HWND dialog, const char* folder);
