// Test support: answer modal dialogs and message boxes from the test's own thread, send real
// input messages, read a window's pixels, save screenshots, list a module's exports.
#pragma once
#include <windows.h>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace svtest {

// A picture read back from a window or the screen, 32-bit BGRA pixels, top row first.
struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

// Answers a dialog that a modal loop on this thread will show. On each tick of a thread timer
// it looks among this thread's visible windows of class "#32770" for one whose caption is
// `caption` (nullptr: any) and calls `act` with it once. When nothing was answered within
// `timeoutMs`, every dialog of this thread is cancelled and Failed() becomes true, so a broken
// test fails instead of hanging; likewise when the dialog answered is still there `timeoutMs`
// after the answer. With `times` > 1 it goes on answering, one dialog at a time, each new dialog
// of that caption once the one answered before has gone (`act` can count its calls), so that
// one answerer serves a question that is asked again; two answerers of one caption would race.
class DialogAnswerer {
public:
    DialogAnswerer(const char* caption, std::function<void(HWND)> act, DWORD timeoutMs = 10000,
                   int times = 1);
    ~DialogAnswerer();
    bool Answered() const { return answered_ || done_ > 0; }
    bool Failed() const { return failed_; }
    DialogAnswerer(const DialogAnswerer&) = delete;
    DialogAnswerer& operator=(const DialogAnswerer&) = delete;

private:
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR id, DWORD);
    void Tick();
    std::string caption_;
    bool anyCaption_;
    std::function<void(HWND)> act_;
    DWORD deadline_;
    DWORD answerTimeoutMs_;
    HWND answeredDialog_ = nullptr;
    UINT_PTR timer_ = 0;
    bool answered_ = false;
    bool failed_ = false;
    int times_ = 1;
    int done_ = 0;
};

// The visible top-level "#32770" window of this thread with the caption (nullptr: any).
HWND FindThreadDialog(const char* caption);
// Presses a button of a dialog by its control id (BM_CLICK through the dialog).
void ClickDialogButton(HWND dialog, int controlId);
// Text of a window or control.
std::string WindowText(HWND hwnd);
// The rows of a list box, first to last.
std::vector<std::string> ListBoxLines(HWND box);

// Real input messages at client coordinates.
void SendMouseClick(HWND hwnd, int x, int y, bool right = false);
void SendMouseMove(HWND hwnd, int x, int y, WPARAM keys = 0);
void SendKey(HWND hwnd, UINT vk);
void SendChar(HWND hwnd, char c);
// Input through the system's input queue, as the operator gives it (SendInput): it reaches the
// window under the pointer, or the focus of the foreground window. Screen coordinates; each
// call runs this thread's queue afterwards so that the input has been taken in.
void InputMouseMove(int x, int y);
// A mouse button (MOUSEEVENTF_LEFTDOWN, ...) pressed or let go at a screen point: the place goes
// with the button in one input, as a real mouse's button event carries it. A button without one
// is taken wherever the system's pointer is when it comes, and a program under Wine may just then
// hand on an older pointer position from the display (where a window that went from under the
// pointer was clicked a moment before).
void InputButton(DWORD button, int x, int y);
void InputClick(int x, int y, bool doubleClick = false);
void InputDrag(int x0, int y0, int x1, int y1);
void InputKey(UINT vk);
// A key pressed while modifier is held (VK_MENU, VK_CONTROL, VK_SHIFT).
void InputKeyWith(UINT modifier, UINT vk);
// Text typed character by character as Unicode keystrokes (any letters, whatever the layout).
void InputText(const std::wstring& text);
// Keys held together, pressed in order and let go in reverse (VK_MENU, 'S': Alt+S).
void InputChord(std::initializer_list<UINT> keys);
// Text typed on the keyboard, one key (with Shift where the character needs it) per character.
void InputText(const std::string& text);
// Input through the X server (the XTest extension), as a real mouse and keyboard give it: it
// reaches the program through the display and Wine's display driver, where SendInput starts
// inside Wine. A click of the first button at a screen point, and a key (VK_ESCAPE, VK_F1..F24,
// VK_RETURN, VK_TAB, a letter or digit) pressed and let go. Each returns once the display has
// taken the events; false when it took none.
bool XInputClick(int x, int y);
bool XInputKey(UINT vk);
// Runs this thread's message queue until it is empty (or `ms` elapsed when ms > 0).
void PumpMessages(DWORD ms = 0);

// A window's client area as drawn by the window (WM_PRINTCLIENT/PrintWindow into a DIB).
Bitmap CaptureWindow(HWND hwnd, bool clientOnly = true);
// The whole virtual display.
Bitmap CaptureScreen();
// PNG file of a bitmap; false when it cannot be written.
bool SavePng(const Bitmap& bitmap, const std::string& path);
// Saves the whole display as <folder>\<name>.png for a person to look at.
bool SaveScreenshotTo(const std::string& folder, const std::string& name);

// What the display shows of the top-level windows: the X server's stacking order of the root
// window's children, the front first, each viewable or not with its rectangle on the screen;
// empty when it cannot be read.
struct DisplayWindow {
    unsigned long long id = 0;
    bool viewable = false;
    RECT rect{};
};
std::vector<DisplayWindow> DisplayStack();
// The display's window of a top-level window of any process; 0 when it has none.
unsigned long long DisplayWindowOf(HWND window);
// Every change of the display's stacking order from Start to Stop, each with its time in ms from
// the start of the watch (a Linux watcher that listens to the display's structure events).
struct DisplayMoment {
    DWORD at = 0;
    std::vector<DisplayWindow> stack;
};
class DisplayWatch {
public:
    DisplayWatch() = default;
    DisplayWatch(const DisplayWatch&) = delete;
    DisplayWatch& operator=(const DisplayWatch&) = delete;
    ~DisplayWatch();
    // True once the watch listens.
    bool Start();
    // The changes seen since Start (empty when the watch gave nothing).
    std::vector<DisplayMoment> Stop();

private:
    std::string out_, stop_;
    bool running_ = false;
};
// The longest time (ms) in which `window` was hidden or one of `over` lay in front of it on the
// display where they overlap, counted from the first moment it showed uncovered until `until`
// (ms of the watch); `since` says when that first moment was (or ~0u when it never came). A
// moment without the window on the display starts the count anew: the display gives the numbers
// of a program's windows again to the next program.
struct Covering {
    DWORD longest = 0;
    DWORD at = 0;  // when the longest began
    DWORD since = ~0u;
};
Covering LongestCovered(const std::vector<DisplayMoment>& moments, unsigned long long window,
                        const std::vector<unsigned long long>& over, DWORD until);
// The top-level window is viewable on the display, lies inside the screen, and no window the
// display shows in front of it covers `point` (screen coordinates; null: the window's middle).
// Else false, with what is wrong in `why` when given.
bool InFrontOnDisplay(HWND window, std::string* why = nullptr, const POINT* point = nullptr);
// The screen's pixels in a window's rectangle are drawn: at least `colours` different colours
// (a window that was never painted shows one, or what lay under it).
bool DrawnOnScreen(HWND window, int colours = 3);

// Names exported by a loaded module, read from its export directory.
std::vector<std::string> ListExports(HMODULE module);

// A fresh scratch folder of this process under the temporary folder.
std::string TempDir();

// The whole file as bytes (empty when it cannot be read), and a whole file written from bytes
// (false when it cannot be written).
std::string ReadFileBytes(const std::string& path);
bool WriteFileBytes(const std::string& path, const std::string& bytes);

// Runs a command line with `input` and a line end on its standard input (a pipe, so that a
// password shows on no command line); its exit code (STILL_ACTIVE when it has not ended within
// two minutes), or -1 when it does not start.
DWORD RunWithInput(const std::string& command, const std::string& input);

// Folders handed in by the build to each test executable (inline: the definitions belong to the
// test's own compilation).
inline std::string SourceDir()
{
#ifdef SV_TEST_SOURCE_DIR
    return SV_TEST_SOURCE_DIR;
#else
    return ".";
#endif
}

// The folder for screenshots: the test slot's own (tools/winerun names it), else the build's.
inline std::string ScreenshotDir()
{
    char slot[MAX_PATH];
    const DWORD n = GetEnvironmentVariableA("SV_SCREENSHOT_DIR", slot, sizeof slot);
    if (n > 0 && n < sizeof slot)
        return std::string(slot, n);
#ifdef SV_SCREENSHOT_DIR
    return SV_SCREENSHOT_DIR;
#else
    return TempDir();
#endif
}

inline bool SaveScreenshot(const std::string& name)
{
    return SaveScreenshotTo(ScreenshotDir(), name);
}

}  // namespace svtest
