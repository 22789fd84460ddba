// A message box whose text and caption are string resources of the module's language.
#pragma once
#include <windows.h>
#include <cstdint>
#include "common/SvExport.h"

// Formats the text resource textId with the further arguments (whole, whatever its length), takes
// the caption resource captionId and shows both with the runtime library's message box,
// centred on owner (on the desktop without one). The box's result, -1 when it cannot be shown.
CLS_API int LangMessageBox(HWND owner, uint16_t textId, uint16_t captionId, UINT style, ...);
