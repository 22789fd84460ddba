// YRDLL, the common runtime library: module entry and the language of its own resources.
#include "runtime/YRDLLMain.h"
#include "runtime/Log.h"
#include "common/WinProc.h"
#include "common/CLS_Language.h"
#include "runtime/win/DSP_Magnify.h"
#include "runtime/win/MagKUK.h"
#include "runtime/LogSettings.h"
#include <windows.h>
#include <commctrl.h>

namespace {

const char kMagnifyFrameClass[] = "YRN_DSP_Magnify";

void RegisterWindowClasses(HINSTANCE instance)
{
    KUKUCRegisterClass(instance, KUKUCProfileYRDLL);

    WNDCLASSEXA frame = {};
    frame.cbSize = sizeof frame;
    frame.style = CS_BYTEALIGNCLIENT;
    frame.lpfnWndProc = _YRNMAGNIFYProc;
    frame.hInstance = instance;
    frame.hIcon = LoadIconA(instance, "DSPSMMAG");
    // The 16-pixel picture of the same icon for the caption.
    frame.hIconSm = static_cast<HICON>(LoadImageA(instance, "DSPSMMAG", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                  GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    frame.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    frame.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    frame.lpszClassName = kMagnifyFrameClass;
    RegisterClassExA(&frame);
}

void UnregisterWindowClasses(HINSTANCE instance)
{
    KUKUCUnregisterClass(instance, KUKUCProfileYRDLL);
    UnregisterClassA(kMagnifyFrameClass, instance);
}

}  // namespace

// An exception a window or dialog procedure of this library caught goes to the log.
void LogProcFailure(const char* where, const char* what)
{
    log_error("%s: exception caught: %s", where ? where : "?", what ? what : "?");
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    switch (reason) {
    case DLL_PROCESS_ATTACH: {
        sv::SetProcFailureSink(LogProcFailure);
        try {
            g_Language.Init("YRD", 1033, 1033);
        } catch (...) {
            // The library's own resources stay in use.
            sv::ReportCurrentException("runtime library attach");
        }
        INITCOMMONCONTROLSEX controls = {sizeof controls,
                                         ICC_WIN95_CLASSES | ICC_BAR_CLASSES | ICC_COOL_CLASSES | ICC_PROGRESS_CLASS};
        InitCommonControlsEx(&controls);
        RegisterWindowClasses(instance);
        break;
    }
    case DLL_PROCESS_DETACH:
        // At process exit (reserved set) the system takes everything back; releasing here
        // would only run more code under the loader lock.
        if (reserved == nullptr) {
            UnregisterWindowClasses(instance);
            LogSettingsRelease();
        }
        break;
    default:
        break;
    }
    return TRUE;
}

extern "C" void YRDLLSetLanguage(uint16_t language)
{
    try {
        if (g_Language.IsLoaded())
            g_Language.Load(language, 0);
        else
            g_Language.Init("YRD", language, 1033);
    } catch (...) {
        // Out of memory for the prefix: the texts stay in the current language.
        sv::ReportCurrentException("YRDLLSetLanguage");
    }
}
