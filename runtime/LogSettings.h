// Where each module's debug log goes (off, file, system log, standard error stream) and the
// log file's path, kept in the registry, with a property page on which the operator picks
// them. One state per process: it belongs to the module that initialised it last.
#pragma once
#include <windows.h>
#include <prsht.h>
#include <cstdint>
#include "common/SvExport.h"

extern "C" {
// Names the settings key (each text replaces its earlier copy; null keeps it). 1 when at
// least one text was stored.
YRDLL_API int log_InitOptionsLog(const char* root, const char* application, const char* section, int32_t hive);
// flag >= 0 replaces the flag (0 off, 1 system, 2 file, 3 stderr); a path given replaces the
// path. Returns 1.
YRDLL_API int log_SetFlagLog(int32_t flag, const char* path);
// "Syslog" (default: the flag held) and "SyslogPath" (default: the path held, which takes the
// value read); returns the flag read without storing it, -1 before initialisation.
YRDLL_API int log_LoadFlagLog(void);
// The same reads; the path held (owned by the library), null before initialisation.
YRDLL_API const char* log_LoadPathLog(void);
// Stores flag and path; the result of the path write, -1 before initialisation.
YRDLL_API int log_WriteLog(void);
// The log page for a property sheet (owned by the library: copy it); null before
// initialisation.
YRDLL_API PROPSHEETPAGEA* log_GetLogSheet(void);
}

#ifdef __cplusplus
#include "runtime/Log.h"
// Opens the calling module's log the way the settings read by log_LoadFlagLog say: 1 the system
// log `name`, 2 the file (the path held, else defaultPath), 3 the standard error stream, any
// other value no output; debug messages on. Inline, so that log_init sees the caller's module
// as the log's owner. A file that cannot be opened leaves the caller without a log.
inline void log_InitConfigured(const char* name, const char* defaultPath)
{
    const char* path = nullptr;
    switch (log_LoadFlagLog()) {
    case 1:
        log_init(name, nullptr, 0, 1, 0, 4);
        break;
    case 2:
        path = log_LoadPathLog();
        log_init(nullptr, path && path[0] ? path : defaultPath, 0, 1, 0, 4);
        break;
    case 3:
        log_init(nullptr, nullptr, 1, 1, 0, 4);
        break;
    default:
        log_init(nullptr, nullptr, 0, 1, 0, 4);
        break;
    }
}
#endif

// Frees the key names when the library is unloaded.
void LogSettingsRelease();
