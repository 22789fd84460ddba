// Values of the version resource of a file or of a loaded module, and the process's command
// line as an argument list.
#pragma once
#include <cstdint>
#include "common/SvExport.h"

extern "C" {
// Reads the value key ("FileVersion", "ProductVersion"...) of the file's first translation into
// text (size bytes, always terminated); a longer value is cut. Non-zero when found and not empty.
YRDLL_API int GetVersionFile(const char* fileName, const char* key, char* text, uint32_t size);
// The same for a module loaded in this process; a value that does not fit gives nothing.
YRDLL_API int GetVersionModule(const char* moduleName, const char* key, char* text, uint32_t size);
// The process's command line split at blanks and tabs (double quotes group, no escapes), at
// most 128 arguments after the program. The list belongs to the library and is rebuilt by each
// call, so it is for the start-up thread; null when the program's quote is never closed.
YRDLL_API char** ConvertCommandLineToArgcArgv(uint32_t* count);
}
