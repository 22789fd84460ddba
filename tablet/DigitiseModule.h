// The tablet module's globals: what one Digitise call creates and the entries share.
#pragma once
#include "common/SvExport.h"
#include <windows.h>
#include <cstdint>

class CL_OPT;
class CL_DIGPIECE;

DIGITISE_API HINSTANCE DigiInstance();
// The objects of the running call, null outside one.
DIGITISE_API CL_OPT* DigiOptions();
DIGITISE_API CL_DIGPIECE* DigiPiece();
DIGITISE_API HWND DigiMainWindow();

// The module's message box: the text resource as a printf format with the further arguments
// (at most 255 characters), the caption resource, MessageBoxA.
int DigiMessageBox(HWND owner, uint16_t textId, uint16_t captionId, UINT style, ...);
// The same for a text already made.
int DigiMessageText(HWND owner, const char* text, uint16_t captionId, UINT style);

// The language of the module's resources: initialised with "DIGI" on first use, then switched.
int DigiSwitchLanguage(uint16_t language, uint32_t keep);

// The options sheet; -1 when it cannot be shown.
int ShowOptionsSheet(HWND owner, CL_OPT* options);
