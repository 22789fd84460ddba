// SVDigit, the digitizing station: module entry and exports.
#include "digitizing/window/DGT_Entry.h"
#include "digitizing/window/DGT_Windows.h"
#include "digitizing/HandDgtParams.h"
#include "common/SvExport.h"
#include "common/WinProc.h"
#include <type_traits>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    try {
        if (reason == DLL_PROCESS_ATTACH)
            DGT_Attach(instance);
        else if (reason == DLL_PROCESS_DETACH)
            DGT_Detach();
    } catch (...) {
        sv::ReportCurrentException("digitizing library attach/detach");
    }
    return TRUE;
}

extern "C" {

// The station on the cutting table, run modally on the caller's thread; the order manager passes
// "-1" as text. 1 when the station ran and wrote its results.
SVDIGIT_API int32_t HandDgt(HandDgtParams* block, const char* text)
{
    return DGT_HandDgt(block, text);
}
}

static_assert(std::is_same<decltype(&HandDgt), HandDgtFn>::value, "HandDgt as the caller binds it");
