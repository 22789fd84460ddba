// SVNest, the nesting station: module entry and exports.
#include "SVNestApi.h"
#include "nesting/station/HN_MaterialTable.h"
#include "nesting/station/HN_Module.h"
#include "nesting/station/HN_NestRun.h"
#include "runtime/Log.h"
#include "runtime/win/YrnMessageBox.h"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    try {
        if (reason == DLL_PROCESS_ATTACH)
            HN_Attach(instance);
        else if (reason == DLL_PROCESS_DETACH)
            HN_Detach();
    } catch (...) {
    }
    return TRUE;
}

extern "C" {

SVNEST_API int32_t HandNest(HN_NESTINPUT* block, const char*)
{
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
    g_CrashFlag = 1;
    return HandNest(block, text);
}

SVNEST_API int32_t GetMaterialTable(void*, CLS_String** names, int32_t capacity)
{
    try {
        return HN_GetMaterialTableNames(names, capacity);
    } catch (...) {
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
    }
}

}  // extern "C"
