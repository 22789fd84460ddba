// Start-up of the runtime library and the language of its own texts, menus and dialogs.
#pragma once
#include <cstdint>
#include "common/SvExport.h"

extern "C" {
// Switches the library's texts, menus and dialogs to language (an LCID); a language whose
// library is missing leaves the current one.
YRDLL_API void YRDLLSetLanguage(uint16_t language);
}
