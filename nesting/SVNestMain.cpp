// SVNest, the nesting station: module entry and exports.
#include "nesting/SVNestApi.h"
#include "nesting/station/window/HN_CrashFile.h"
#include "nesting/station/model/HN_MaterialTable.h"
#include "nesting/station/model/HN_NestExchange.h"
#include "nesting/station/model/HN_Module.h"
#include "nesting/station/window/HN_NestRun.h"
#include "runtime/Log.h"
#include <algorithm>
#include <cstring>
#include "runtime/win/YrnMessageBox.h"
#include "common/WinProc.h"

// Exceptions are stopped here because they must not pass into the Windows loader. The result is
// TRUE even after a failed attach, so the library stays loaded and the failure shows only in the
// report.
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    try {
        if (reason == DLL_PROCESS_ATTACH)
            HN_Attach(instance);
        else if (reason == DLL_PROCESS_DETACH)
            HN_Detach();
    } catch (...) {
        sv::ReportCurrentException("nesting library attach/detach");
    }
    return TRUE;
}

extern "C" {

SVNEST_API int32_t HandNest(HN_NESTINPUT* block, const char*)
{
    // The callers reach these exports through plain C function pointers, so no exception may leave
    // them. A failure is told twice, by the result 0 and by the block's status, which can be set
    // only when there is a block.
    try {
        return HN_HandNest(block);
    } catch (...) {
        if (block)
            block->status = HN_NESTINPUT::StatusInputError;
        return 0;
    }
}

SVNEST_API int32_t LoadCrashCut(HN_NESTINPUT* block, const char* text)
{
    // Must be set before HandNest, since the run takes no other argument that tells it to reload
    // the crash-recovery nest.
    g_CrashFlag = 1;
    return HandNest(block, text);
}

SVNEST_API int32_t IsCrashCut(void)
{
    return CrashFileExistsAny();
}

SVNEST_API char* GetCrashCutName(char* buffer, int32_t size)
{
    if (!buffer || size < 1)
        return buffer;
    // The caller gets an empty string when no file name can be formed.
    buffer[0] = '\0';
    // A negative side, when no crash file is on offer, is raised to 0, so the name asked for is
    // then that of side 0.
    const int side = std::max(HN_OfferedCrashSide(), 0);
    char name[1100];
    if (HN_CrashFileName(side, name, sizeof name)) {
        // A name too long is cut, not refused: with size 8 at most 7 characters are copied and the
        // NUL takes the last byte.
        const size_t n = std::min(strlen(name), size_t(size) - 1);
        memcpy(buffer, name, n);
        buffer[n] = '\0';
    }
    return buffer;
}

SVNEST_API void LoadNest(HN_NESTHEADER* header)
{
    try {
        HN_LoadNest(header, true);
    } catch (...) {
        // There is no result to return, so the log is the only trace of a failure.
        log_debug("Exportfce->LoadNest, failed");
    }
}

SVNEST_API int32_t GetMaterialTable(void*, CLS_String** names, int32_t capacity)
{
    try {
        return HN_GetMaterialTableNames(names, capacity);
    } catch (...) {
        // Keeps a failure apart from 0, which means that no names were written.
        return -1;
    }
}

SVNEST_API void Properties(HWND parent, uint16_t languageId, uint32_t optionsMode)
{
    try {
        HN_Properties(parent, languageId, optionsMode);
    } catch (...) {
        log_debug("Exportfce->Properties, failed");
    }
}

SVNEST_API void Print(void)
{
    try {
        YrnMessageBox(nullptr, "Print don't implemented.", "Nesting", 0, HN_ModuleInstance(), nullptr,
                      YRNMB_CENTER_DESKTOP);
    } catch (...) {
        sv::ReportCurrentException("Print");
    }
}

}  // extern "C"
