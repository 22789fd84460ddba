/*
 * Wraps the start-up splash, the choice of log target and the message loop used by a station's
 * run. The splash counts its steps between Open and Close and passes on only visible changes. The
 * log is set up from stored settings with a default path as fallback, and the loop then runs until
 * it gets no further message.
 */
#include "nesting/station/window/HN_StationRun.h"
#include "nesting/station/cut/HN_ModelessDialogs.h"
#include "common/ModulePath.h"
#include "runtime/Log.h"
#include "runtime/LogSettings.h"
#include "runtime/win/Splash.h"

#include <cstdint>
#include <string>

bool HN_SplashSteps::Open(HINSTANCE module, HWND parent, int bitmap, unsigned int seconds, int total)
{
    // At least 1, because Advance divides by it.
    total_ = total > 0 ? total : 1;
    steps_ = 0;
    shown_ = 0;
    open_ = CreateSplashLoader(module, parent, bitmap, seconds, FALSE) == 1;
    if (open_) {
        SplashLoaderSetPercent(0);
        SplashLoaderSetRangeProgress(0, total_, 1);
        SplashLoaderSetPosProgress(0);
    }
    return open_;
}

void HN_SplashSteps::Advance()
{
    ++steps_;
    if (!open_)
        return;
    // The splash is told only when its text changes: each change repaints it, and a run of
    // thousands of pieces would spend its preparation on repeating the same text. The bar
    // goes to where its steps would have brought it.
    const int percent = int(int64_t(steps_) * 100 / total_);
    if (percent == shown_)
        return;
    shown_ = percent;
    SplashLoaderSetPercent(percent);
    SplashLoaderSetPosProgress(steps_);
}

void HN_SplashSteps::Close(HWND focus)
{
    if (open_)
        DestroySplash(focus);
    open_ = false;
}

bool HN_OpenStationLog(const char* key, const char* section, const char* ident, const char* fileName)
{
    log_InitOptionsLog("Ombrel", key, section, 1);
    // Joined without a separator, so the folder must already end in one.
    const std::string defaultPath = GetProgramFolder() + fileName;
    log_SetFlagLog(-1, defaultPath.c_str());
    const int mode = log_LoadFlagLog();
    const char* path = log_LoadPathLog();
    switch (mode) {
    case 1:
        log_init(ident, nullptr, 0, 1, 0, 4);
        return true;
    case 2:
        log_init(nullptr, path ? path : defaultPath.c_str(), 0, 1, 0, 4);
        return true;
    case 3:
        log_init(nullptr, nullptr, 1, 1, 0, 4);
        return true;
    default:
        return false;
    }
}

void HN_RunStationLoop(HACCEL accelerators, HWND (*activeWindow)())
{
    MSG msg;
    // GetMessageA gives 0 for the quit message and -1 for an error; both end the loop.
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (HN_ModelessDialogMessage(msg))
            continue;
        const HWND target = accelerators && activeWindow ? activeWindow() : nullptr;
        if (target && TranslateAcceleratorA(target, accelerators, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}
