/*
 * Shows a splash window with a bitmap, a percent text and a progress bar while a program loads,
 * and starts wave files through MCI. Create builds the dialog from a template in memory and
 * records its handle, start time and minimum display time in g_splash. The setters reach the
 * controls through Item and do nothing while no splash exists. DestroySplash waits out the minimum
 * time, dispatching messages meanwhile, then removes the window. The state holds one window, so a
 * splash must be destroyed before the next is created.
 */
#include "runtime/win/Splash.h"
#include "common/WinProc.h"
#include "runtime/Log.h"
#include "runtime/win/WIN_DlgTemplate.h"
#include <commctrl.h>
#include <mmsystem.h>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

// One splash per process, used from the thread that created it.
struct SplashState {
    HWND window = nullptr;
    DWORD start = 0;
    DWORD minimumMs = 0;
    BYTE topmost = 0;
} g_splash;

// The splash's dialog object. Once its window is made the window owns it; it goes after the
// window's last message.
class SplashDialog : public sv::DialogObject {
public:
    // Called only after the window was made. Until then the creator's unique_ptr owns the object,
    // and m_owned keeps OnFinalMessage from deleting it a second time if creation fails halfway.
    void OwnedByWindow() noexcept { m_owned = true; }

protected:
    // OK (the default) and the system's Close end it with 1; Esc and Cancel leave it up.
    void OnCancel() override {}
    bool OnSysCommand(UINT command, LPARAM) override
    {
        if (command != SC_CLOSE)
            return false;
        EndDialog(m_hDlg, 1);
        return true;
    }
    void OnFinalMessage() override
    {
        if (m_owned)
            delete this;
    }

private:
    bool m_owned = false;
};

HWND Item(int id) { return g_splash.window != nullptr ? GetDlgItem(g_splash.window, id) : nullptr; }

// Dispatches what is waiting, so the splash repaints while the caller waits; a quit message
// is put back for the caller's own loop.
void PumpWaiting()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            // Returning at once matters: the next PeekMessage would fetch the reposted quit
            // message again and the loop would not end.
            return;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

int Create(HINSTANCE instance, HWND parent, int bitmapId, unsigned int minSeconds, BOOL topmost)
{
    // Registers the progress bar class; without it the dialog, which contains such a control,
    // could not be created.
    InitCommonControls();
    WIN_DlgTemplate t;
    t.SetDlgFont(8, "MS Sans Serif");
    t.CreateHeader(0, 0, 256, 148, WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | DS_CENTER | DS_3DLOOK | DS_SETFONT,
                   WS_EX_CONTROLPARENT | WS_EX_TOOLWINDOW, "SplashLoader");
    t.CreateBmp(IDC_SPLASH_BITMAP, bitmapId & 0xFFFF, 0, 0, 280, 200);
    t.CreateStatic(IDC_SPLASH_PERCENT, 90, 92, 30, 8, WS_CHILD | WS_VISIBLE, 0, " 0 % ");
    t.CreateControl(PROGRESS_CLASSA, "Progress1", 0, IDC_SPLASH_PROGRESS, 33, 104, 145, 8,
                    WS_CHILD | WS_VISIBLE | WS_BORDER | PBS_SMOOTH, 0);
    DLGTEMPLATE* tpl = t.GetDlgTemplate();
    if (tpl == nullptr)
        return -1;
    std::unique_ptr<SplashDialog> dialog(new SplashDialog);
    HWND window = CreateDialogIndirectParamA(instance, tpl, parent, sv::DialogObject::Proc, LPARAM(dialog.get()));
    if (window == nullptr)
        return -1;
    // Ownership passes from the unique_ptr to the window here, once creation can no longer fail.
    dialog.release()->OwnedByWindow();
    g_splash.window = window;
    g_splash.start = GetTickCount();
    g_splash.minimumMs = minSeconds * 1000;

    RECT desktop, bitmap;
    HWND bmp = GetDlgItem(window, IDC_SPLASH_BITMAP);
    if (bmp != nullptr && GetWindowRect(GetDesktopWindow(), &desktop) && GetWindowRect(bmp, &bitmap)) {
        int w = bitmap.right - bitmap.left, h = bitmap.bottom - bitmap.top;
        // Shrinks or grows the dialog to the bitmap control's real pixel size and centres it: 640
        // by 400 on a 1920 by 1080 desktop goes to 640, 340.
        MoveWindow(window, (desktop.right - desktop.left - w) / 2, (desktop.bottom - desktop.top - h) / 2, w, h, TRUE);
    }
    // Only the low byte counts, so a value such as 256 means not topmost.
    g_splash.topmost = static_cast<BYTE>(topmost & 0xFF);
    SetWindowPos(window, g_splash.topmost ? HWND_TOPMOST : HWND_TOP, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW);
    // Paints at once, since the caller may be busy loading and not dispatch messages for a while.
    UpdateWindow(window);
    return 1;
}

}  // namespace

extern "C" {

// Returns 1 on success and -1 on failure. Exceptions are turned into -1 so that they do not leave
// the C interface.
int CreateSplashLoader(HINSTANCE instance, HWND parent, int bitmapId, unsigned int minSeconds, BOOL topmost)
{
    try {
        return Create(instance, parent, bitmapId, minSeconds, topmost);
    } catch (...) {
        log_error("CreateSplashLoader: the splash could not be built\n");
        return -1;
    }
}

int CreateSplash(HINSTANCE instance, HWND parent, int bitmapId, unsigned int minSeconds, BOOL topmost)
{
    int result = CreateSplashLoader(instance, parent, bitmapId, minSeconds, topmost);
    // Hides both controls, leaving a plain picture. If creation failed and no splash exists, these
    // calls do nothing.
    SplashLoaderDisablePercent(FALSE);
    SplashLoaderDisableProgress(FALSE);
    return result;
}

// Despite the name, the argument says whether to show: FALSE hides the text, TRUE shows it. The
// low byte goes to ShowWindow as its command, where 0 is SW_HIDE and 1 is SW_SHOWNORMAL.
void SplashLoaderDisablePercent(BOOL show)
{
    if (HWND w = Item(IDC_SPLASH_PERCENT))
        ShowWindow(w, show & 0xFF);
}

void SplashLoaderDisableProgress(BOOL show)
{
    if (HWND w = Item(IDC_SPLASH_PROGRESS))
        ShowWindow(w, show & 0xFF);
}

// Position and size are pixels in the splash's client area, not the dialog units used in the
// template.
void SplashLoaderSetSizePercent(int x, int y, int cx, int cy)
{
    if (HWND w = Item(IDC_SPLASH_PERCENT))
        MoveWindow(w, x, y, cx, cy, TRUE);
}

void SplashLoaderSetSizeProgress(int x, int y, int cx, int cy)
{
    if (HWND w = Item(IDC_SPLASH_PROGRESS))
        MoveWindow(w, x, y, cx, cy, TRUE);
}

int SplashLoaderSetRangeProgress(int minimum, int maximum, int step)
{
    HWND w = Item(IDC_SPLASH_PROGRESS);
    if (w == nullptr)
        return 0;
    // The 32-bit range: loads of more than 65535 steps are common enough.
    SendMessageA(w, PBM_SETRANGE32, static_cast<WPARAM>(minimum), static_cast<LPARAM>(maximum));
    // The message returns the previous step, and so does this function; 0 also stands for no
    // splash.
    return static_cast<int>(SendMessageA(w, PBM_SETSTEP, static_cast<WPARAM>(step), 0));
}

void SplashLoaderSetPosProgress(int position)
{
    HWND w = Item(IDC_SPLASH_PROGRESS);
    if (w == nullptr)
        return;
    // A negative position advances the bar by the step set with the range; stepping past the
    // maximum starts again from the minimum.
    if (position < 0)
        SendMessageA(w, PBM_STEPIT, 0, 0);
    else
        SendMessageA(w, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

// Changes the text only; the bar has to be moved separately with SplashLoaderSetPosProgress.
void SplashLoaderSetPercent(int percent)
{
    HWND w = Item(IDC_SPLASH_PERCENT);
    if (w == nullptr)
        return;
    char text[32];
    snprintf(text, sizeof text, "%d %%", percent);
    SetWindowTextA(w, text);
}

// Returns 1 in either case; without a splash the focus is not moved.
int DestroySplash(HWND focus)
{
    if (g_splash.window == nullptr)
        return 1;
    try {
        if (GetTickCount() != g_splash.start) {
            if (!g_splash.topmost)
                SetWindowPos(g_splash.window, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
            UpdateWindow(g_splash.window);
            // The unsigned difference stays right when the tick count wraps around to zero.
            while (GetTickCount() - g_splash.start < g_splash.minimumMs) {
                PumpWaiting();
                DWORD left = g_splash.minimumMs - (GetTickCount() - g_splash.start);
                // Dispatching can outlast the remaining time. With a minimum of 3000 and 3010
                // elapsed, the unsigned result is 4294967286, larger than the minimum, so the wait
                // ends.
                if (left > g_splash.minimumMs)  // passed meanwhile
                    break;
                // Wakes for new messages, or after 200 ms at the latest, to check the time again.
                MsgWaitForMultipleObjects(0, nullptr, FALSE, left < 200 ? left : 200, QS_ALLINPUT);
            }
        }
    } catch (...) {
        log_error("DestroySplash: unexpected failure while waiting\n");
    }
    // Stands outside the try block, so the splash goes away even if the wait failed.
    DestroyWindow(g_splash.window);
    g_splash.window = nullptr;
    if (focus != nullptr)
        SetFocus(focus);
    return 1;
}

// Starts the sound and returns without waiting for its end: 0 on success, otherwise an MCI error
// code. The notify window gets MM_MCINOTIFY, whose lParam holds the device id needed to close the
// device, which stays open while the sound plays.
unsigned long playWAVEFile(HWND notify, const char* fileName)
{
    if (fileName == nullptr)
        return MCIERR_FILE_NOT_FOUND;
    std::string path = fileName;
    // A name without a backslash is looked up in the program's own folder, not the current
    // directory. If that folder can't be determined, the name is used as given.
    if (strchr(fileName, '\\') == nullptr) {
        char module[500] = {};
        DWORD n = GetModuleFileNameA(nullptr, module, 499);
        std::string folder(module, n < 499 ? n : 499);
        size_t slash = folder.find_last_of('\\');
        if (slash != std::string::npos)
            path = folder.substr(0, slash + 1) + fileName;
    }
    MCI_OPEN_PARMSA open = {};
    open.lpstrDeviceType = "waveaudio";
    open.lpstrElementName = path.c_str();
    MCIERROR error = mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, reinterpret_cast<DWORD_PTR>(&open));
    if (error != 0)
        return error;
    MCI_PLAY_PARMS play = {};
    play.dwCallback = reinterpret_cast<DWORD_PTR>(notify);
    error = mciSendCommandA(open.wDeviceID, MCI_PLAY, MCI_NOTIFY, reinterpret_cast<DWORD_PTR>(&play));
    if (error != 0) {
        // The device is already open, so it is closed before the error from the play command is
        // returned.
        mciSendCommandA(open.wDeviceID, MCI_CLOSE, 0, 0);
        return error;
    }
    return 0;
}

}  // extern "C"
