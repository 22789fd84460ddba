// What the stations' runs share: the splash with its steps, the station's debug log and the
// message loop of the run.
#pragma once
#include <windows.h>

// The runtime's splash of a run, advanced one step per stage of the start-up.
class HN_SplashSteps {
public:
    // Shows bitmap of module over parent for at least seconds (not topmost), its bar 0..total.
    bool Open(HINSTANCE module, HWND parent, int bitmap, unsigned int seconds, int total);
    // One stage done: the percentage steps * 100 / total and the bar at steps, shown when the
    // percentage changes.
    void Advance();
    // Waits out the splash's time, then gives focus the focus; nothing when it is not open.
    void Close(HWND focus);
    bool IsOpen() const { return open_; }
    int Steps() const { return steps_; }
    int Total() const { return total_; }

private:
    bool open_ = false;
    int steps_ = 0;
    int total_ = 1;
    int shown_ = 0;  // the percentage on the splash
};

// The station's debug log: its settings under HKCU\Software\Ombrel\<key>\<section>; the file
// fileName in the program's folder unless the settings name another; the settings' mode picks
// 1 the system log under ident, 2 the file, 3 standard error, anything else no log. Debug
// messages on, quiet off, facility 4. True when a log was opened.
bool HN_OpenStationLog(const char* key, const char* section, const char* ident, const char* fileName);

// The run's loop, until the thread's quit message: each message goes first to the open modeless
// dialogs, then to the accelerators for the window activeWindow names (none when it gives null),
// else it is translated and dispatched.
void HN_RunStationLoop(HACCEL accelerators, HWND (*activeWindow)());
