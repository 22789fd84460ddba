// The splash window modules show while they load (a bitmap, a percentage and a progress bar),
// and a small WAV player.
#pragma once
#include <windows.h>
#include "common/SvExport.h"

extern "C" {
// Shows the splash with the bitmap resource bitmapId of instance, centred on the desktop; it
// stays at least minSeconds. 1, or -1 when the window cannot be created.
YRDLL_API int CreateSplashLoader(HINSTANCE instance, HWND parent, int bitmapId, unsigned int minSeconds,
                                 BOOL topmost);
// The same showing only the bitmap.
YRDLL_API int CreateSplash(HINSTANCE instance, HWND parent, int bitmapId, unsigned int minSeconds, BOOL topmost);
YRDLL_API void SplashLoaderDisablePercent(BOOL show);
YRDLL_API void SplashLoaderDisableProgress(BOOL show);
YRDLL_API void SplashLoaderSetSizePercent(int x, int y, int cx, int cy);
YRDLL_API void SplashLoaderSetSizeProgress(int x, int y, int cx, int cy);
// Returns the previous step.
YRDLL_API int SplashLoaderSetRangeProgress(int minimum, int maximum, int step);
// A negative position advances the bar by its step.
YRDLL_API void SplashLoaderSetPosProgress(int position);
YRDLL_API void SplashLoaderSetPercent(int percent);
// Waits out the minimum time (the splash keeps painting), then closes the splash and gives
// focus the focus. Always 1.
YRDLL_API int DestroySplash(HWND focus);
// Starts playing a WAV file (a bare name is taken from the program's folder); notify gets
// MM_MCINOTIFY at the end and closes the device. 0, or the MCI error code.
YRDLL_API unsigned long playWAVEFile(HWND notify, const char* fileName);
}

// Control ids of the splash.
#define IDC_SPLASH_BITMAP 30000
#define IDC_SPLASH_PERCENT 30001
#define IDC_SPLASH_PROGRESS 30002
