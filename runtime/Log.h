// The debug log that every module of the process writes through: a file, the system log or
// the standard error stream, with cleanups that run once before a fatal message ends the
// process.
#pragma once
#include <cstdint>
#include "common/SvExport.h"

#define SV_PRINTF_FORMAT(formatIndex, firstArg) __attribute__((format(gnu_printf, formatIndex, firstArg)))

extern "C" {

// A cleanup run before a fatal message ends the process.
typedef void (*fatal_cleanup_proc)(void* context);

// Opens the log: to the file path (appended to) when given, else the system log named name
// (facility 1 to 11; 0 leaves the log off), else the standard error stream when useStderr,
// else nowhere. A module's log replaces its caller's until the module calls log_close.
YRDLL_API void log_init(const char* name, const char* path, int useStderr, int debug, int quiet,
                        uint32_t facility);
// Writes the close banner and closes this module's log; the caller's log comes back.
YRDLL_API void log_close(void);

YRDLL_API void log_msg(const char* format, ...) SV_PRINTF_FORMAT(1, 2);
YRDLL_API void log_debug(const char* format, ...) SV_PRINTF_FORMAT(1, 2);
YRDLL_API void log_error(const char* format, ...) SV_PRINTF_FORMAT(1, 2);
// Severity 0 (debug) to 5 (critical).
YRDLL_API void log_severity(uint32_t severity, const char* format, ...) SV_PRINTF_FORMAT(2, 3);
// Writes the line, runs the cleanups (once per process), closes the log and ends the process
// with exit status 1.
YRDLL_API void log_fatal(const char* format, ...) SV_PRINTF_FORMAT(1, 2) __attribute__((noreturn));
YRDLL_API void log_fatal_severity(uint32_t severity, const char* format, ...) SV_PRINTF_FORMAT(2, 3)
    __attribute__((noreturn));

YRDLL_API void fatal_add_cleanup(fatal_cleanup_proc procedure, void* context);
// Removes the newest matching cleanup; an unknown one is reported as an error line.
YRDLL_API void fatal_remove_cleanup(fatal_cleanup_proc procedure, void* context);

}  // extern "C"
