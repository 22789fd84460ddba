#include "runtime/Log.h"
#include "common/SvHeap.h"
#include "common/CLS_Language.h"
#include "common/ModulePath.h"
#include "runtime/YRDLLResource.h"
#include <windows.h>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include "common/WinProc.h"

namespace {

enum LogMode : int8_t { kNone = 0, kFile = 1, kSystem = 2, kErrorStream = 3 };

struct LogState {
    int8_t mode;
    int32_t debug;
    int32_t quiet;
    int32_t errorStream;
    FILE* file;
    HMODULE owner;  // the module whose log_init opened this log
};

struct CleanupEntry {
    CleanupEntry* next;
    fatal_cleanup_proc procedure;
    void* context;
};

// The log in use, and the logs of the callers whose modules opened a log of their own on
// top of them (innermost last).
LogState g_log = {};
const int kMaxSaved = 16;
LogState g_saved[kMaxSaved];
int g_savedCount = 0;

CleanupEntry* g_cleanups = nullptr;
int32_t g_cleanupsRun = 0;

const size_t kMessageSize = 1024;

HMODULE ModuleOfAddress(void* address)
{
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCSTR>(address), &module))
        return nullptr;
    return module;
}

// The printf conversions of a format ("d", "llx", "s"...), written one after another with a
// separator; false for conversions a table text must never hold ('*' widths, %n).
bool Conversions(const char* format, char* out, size_t size)
{
    size_t n = 0;
    for (const char* p = format; *p; ++p) {
        if (*p != '%')
            continue;
        ++p;
        if (*p == '%')
            continue;
        while (*p && std::strchr("-+ #0123456789.", *p))
            ++p;
        const char* start = p;
        while (*p && std::strchr("hlLqjzt", *p))
            ++p;
        if (*p == 0 || *p == '*' || *p == 'n' || !std::strchr("diouxXeEfFgGaAcsp", *p))
            return false;
        size_t len = static_cast<size_t>(p - start) + 1;
        if (n + len + 2 > size)
            return false;
        std::memcpy(out + n, start, len);
        n += len;
        out[n++] = ',';
    }
    out[n] = 0;
    return true;
}

// A format text of the string table in the current language, whole. A language library's text
// is used only when it takes the same arguments as the library's own one, since a wrong
// conversion would read arguments that are not there.
std::string TableFormat(uint16_t id)
{
    std::string own;
    LoadWholeString(GetOwnModule(), id, own);
    const LangString text(id);
    char ownConversions[64];
    char textConversions[64];
    if (text && Conversions(own.c_str(), ownConversions, sizeof ownConversions) &&
        Conversions(text, textConversions, sizeof textConversions) &&
        std::strcmp(ownConversions, textConversions) == 0)
        return std::string(text);
    return own;
}

std::string SeverityName(uint32_t severity)
{
    const LangString name(static_cast<uint16_t>(IDS_SEVERITY_FIRST + severity));
    return name ? name : "";
}

void Format(char* out, const char* format, va_list args)
{
    int n = std::vsnprintf(out, kMessageSize, format, args);
    if (n < 0)
        out[0] = 0;
}

// The message as one line: trailing line breaks go (the entry ends its own line), and a break
// inside becomes a blank, so the text stays one tagged entry.
void OneLine(const char* message, char* out, size_t size)
{
    size_t n = std::strlen(message);
    while (n > 0 && (message[n - 1] == '\n' || message[n - 1] == '\r'))
        --n;
    size_t k = 0;
    for (size_t i = 0; i < n && k + 1 < size; ++i) {
        const char c = message[i];
        if (c == '\r' && i + 1 < n && message[i + 1] == '\n')
            continue;
        out[k++] = (c == '\n' || c == '\r') ? ' ' : c;
    }
    out[k] = 0;
}

// One line to wherever the log goes; severityName only in file lines.
void Emit(const char* tag, const char* severityName, const char* text)
{
    if (g_log.mode == kNone)
        return;
    char message[kMessageSize];
    OneLine(text, message, sizeof message);
    if (g_log.errorStream) {
        std::fprintf(stderr, "%s: %s\n", tag, message);
        std::fflush(stderr);
        return;
    }
    if (g_log.mode == kFile && g_log.file) {
        if (severityName)
            std::fprintf(g_log.file, "%s/%s: %s\n", tag, severityName, message);
        else
            std::fprintf(g_log.file, "%s: %s\n", tag, message);
        std::fflush(g_log.file);
    }
    // System mode: the line is formatted and goes nowhere.
}

// One ordinary line; debug lines only with the debug flag, nothing while quiet.
void WriteV(const char* tag, bool debugLine, const char* format, va_list args)
{
    if ((debugLine && !g_log.debug) || g_log.quiet)
        return;
    char message[kMessageSize];
    Format(message, format, args);
    Emit(tag, nullptr, message);
}

void WriteDebug(const char* format, ...) SV_PRINTF_FORMAT(1, 2);
void WriteDebug(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    WriteV("debug", true, format, args);
    va_end(args);
}

void Banner(const char* what)
{
    SYSTEMTIME t;
    GetLocalTime(&t);
    WriteDebug("[%02d-%02d %02d:%02d:%02d] -> %s Session*****************************************", t.wMonth,
               t.wDay, t.wHour, t.wMinute, t.wSecond, what);
}

void CloseState(LogState& state)
{
    if (state.file)
        std::fclose(state.file);
    state = LogState{};
}

// Closes the log in use (with its banner) and brings back the caller's log beneath it.
void CloseCurrent()
{
    if (g_log.mode != kNone)
        Banner("Close");
    CloseState(g_log);
    if (g_savedCount > 0)
        g_log = g_saved[--g_savedCount];
}

void ReportBadSeverity(const char* tag, uint32_t severity)
{
    const std::string format = TableFormat(IDS_BAD_SEVERITY);
    char message[kMessageSize];
    std::snprintf(message, sizeof message, format.c_str(), static_cast<int>(severity));
    Emit(tag, nullptr, message);
}

void RunCleanups()
{
    if (g_cleanupsRun)
        return;
    g_cleanupsRun = 1;
    for (CleanupEntry* e = g_cleanups; e; e = e->next) {
        WriteDebug("Calling cleanup 0x%llx(0x%llx)",
                   static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(e->procedure)),
                   static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(e->context)));
        try {
            e->procedure(e->context);
        } catch (...) {
            // A failing cleanup must not keep the others from running.
            sv::ReportCurrentException("log cleanup");
        }
    }
}

[[noreturn]] void EndFatal(bool withSeverity, uint32_t severity, const char* format, va_list args)
{
    if (g_log.quiet)
        std::exit(1);
    char message[kMessageSize];
    Format(message, format, args);
    const bool fileLine = g_log.mode == kFile && !g_log.errorStream;
    if (withSeverity && fileLine && severity > 5) {
        ReportBadSeverity("fatal", severity);
        Emit("fatal", nullptr, message);
    } else if (withSeverity && fileLine) {
        Emit("fatal", SeverityName(severity).c_str(), message);
    } else {
        Emit("fatal", nullptr, message);
    }
    RunCleanups();
    CloseCurrent();
    std::exit(1);
}

}  // namespace

extern "C" {

void log_init(const char* name, const char* path, int useStderr, int debug, int quiet, uint32_t facility)
{
    // A second log_init of the same module replaces its log; one of another module is put on
    // top of the caller's log, which comes back at that module's log_close.
    HMODULE owner = ModuleOfAddress(__builtin_return_address(0));
    if (g_log.owner == owner || g_log.mode == kNone) {
        CloseState(g_log);
    } else if (g_savedCount < kMaxSaved) {
        g_saved[g_savedCount++] = g_log;
        g_log = LogState{};
    } else {
        CloseState(g_log);
    }
    g_log.owner = owner;
    g_log.debug = debug;
    g_log.quiet = quiet;
    g_log.errorStream = 0;
    if (path) {
        // Appended to: a setting may name any file, and no file's start is ever written over.
        DWORD attributes = GetFileAttributesA(path);
        FILE* file = (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
                         ? nullptr
                         : std::fopen(path, "a");
        if (file == nullptr) {
            // The host goes on without a log rather than ending.
            std::fprintf(stderr, TableFormat(IDS_LOG_NOT_OPENED).c_str(), path);
            std::fflush(stderr);
            g_log.mode = kNone;
            return;
        }
        g_log.file = file;
        g_log.mode = kFile;
    } else if (name) {
        if (facility == 0) {
            g_log.mode = kNone;
        } else if (facility <= 11) {
            g_log.mode = kSystem;
        } else {
            std::fprintf(stderr, TableFormat(IDS_LOG_BAD_FACILITY).c_str(), static_cast<int>(facility));
            std::fflush(stderr);
            g_log.mode = kNone;
        }
    } else if (useStderr) {
        g_log.errorStream = useStderr;
        g_log.mode = kErrorStream;
    } else {
        g_log.mode = kNone;
    }
    if (g_log.mode != kNone)
        Banner("Start");
}

void log_close(void)
{
    // Always the log on top: a module's exported entry may end in a tail call of log_close,
    // which hides the calling module from a return-address test.
    CloseCurrent();
}

void log_msg(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    WriteV("log", false, format, args);
    va_end(args);
}

void log_debug(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    WriteV("debug", true, format, args);
    va_end(args);
}

void log_error(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    WriteV("error", false, format, args);
    va_end(args);
}

void log_severity(uint32_t severity, const char* format, ...)
{
    if (g_log.quiet)
        return;
    char message[kMessageSize];
    va_list args;
    va_start(args, format);
    Format(message, format, args);
    va_end(args);
    if (g_log.mode != kFile || g_log.errorStream) {
        Emit("log", nullptr, message);
        return;
    }
    if (severity > 5) {
        // A wrong severity is the caller's slip: say so and keep the line, the host goes on.
        ReportBadSeverity("error", severity);
        Emit("log", nullptr, message);
        return;
    }
    Emit("log", SeverityName(severity).c_str(), message);
}

void log_fatal(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    EndFatal(false, 0, format, args);
}

void log_fatal_severity(uint32_t severity, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    EndFatal(true, severity, format, args);
}

void fatal_add_cleanup(fatal_cleanup_proc procedure, void* context)
{
    auto* entry = static_cast<CleanupEntry*>(SvHeapAlloc(sizeof(CleanupEntry)));
    if (entry == nullptr) {
        log_error("fatal_add_cleanup: out of memory");
        return;
    }
    entry->procedure = procedure;
    entry->context = context;
    entry->next = g_cleanups;
    g_cleanups = entry;
}

void fatal_remove_cleanup(fatal_cleanup_proc procedure, void* context)
{
    for (CleanupEntry** link = &g_cleanups; *link; link = &(*link)->next) {
        CleanupEntry* e = *link;
        if (e->procedure == procedure && e->context == context) {
            *link = e->next;
            SvHeapFree(e);
            return;
        }
    }
    // Removing what was never added is the caller's slip: report it, do not end the host.
    const std::string format = TableFormat(IDS_NO_SUCH_CLEANUP);
    char message[kMessageSize];
    std::snprintf(message, sizeof message, format.c_str(),
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(procedure)),
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(context)));
    size_t n = std::strlen(message);
    if (n > 0 && message[n - 1] == '\n')
        message[n - 1] = 0;
    Emit("error", nullptr, message);
}

}  // extern "C"
