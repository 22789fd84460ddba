// The stations' run loop: modeless dialogs get their keys first, the accelerators reach the
// active window, the rest is dispatched. The splash of a run's steps shows each percentage once.
#include "nesting/station/cut/HN_ModelessDialogs.h"
#include "nesting/station/window/HN_StationRun.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <windows.h>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Runs the station's message loop and its progress splash against real windows and checks what
// reaches them. For the loop, two recording procedures add command ids to one shared list; the key
// messages and a WM_QUIT are posted before the loop starts, so it works through them and returns
// by itself. For the splash, procedures put in front of the text and the bar count calls in one
// object reached through a static pointer, which must be set before they are installed and cleared
// only after the original procedures are back.
std::vector<WPARAM>& Commands()
{
    static std::vector<WPARAM> c;
    return c;
}

INT_PTR CALLBACK RecordingDialog(HWND, UINT msg, WPARAM wParam, LPARAM)
{
    // Escape arrives here as IDCANCEL once the dialog manager has translated the key, so a
    // recorded IDCANCEL proves the dialog got its key.
    if (msg == WM_COMMAND)
        Commands().push_back(LOWORD(wParam));
    return msg == WM_INITDIALOG ? TRUE : FALSE;
}

LRESULT CALLBACK RecordingWindow(HWND w, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND)
        Commands().push_back(LOWORD(wParam));
    return DefWindowProcA(w, msg, wParam, lParam);
}

HWND g_active = nullptr;
HWND Active()
{
    return g_active;
}

// An empty dialog without controls.
HWND MakeDialog()
{
    // The three zero words must follow the DLGTEMPLATE directly: no menu, the standard dialog
    // class, an empty title. The zeroed template also says that no control records follow.
    struct {
        DLGTEMPLATE t;
        WORD menu, cls, title;
    } tpl{};
    tpl.t.style = WS_POPUP | WS_VISIBLE | WS_CAPTION;
    tpl.t.cx = 100;
    tpl.t.cy = 50;
    return CreateDialogIndirectParamA(GetModuleHandleA(nullptr), &tpl.t, nullptr, RecordingDialog, 0);
}

TEST(StationLoop, ModelessDialogsTakeTheirKeysAndAcceleratorsReachTheActiveWindow)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = RecordingWindow;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "StationLoopWindow";
    RegisterClassA(&wc);
    g_active = CreateWindowExA(0, wc.lpszClassName, "station", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                               wc.hInstance, nullptr);
    ASSERT_NE(nullptr, g_active);
    // FVIRTKEY makes VK_F5 a virtual key code instead of a character. An accelerator's WM_COMMAND
    // carries 1 in its high word, 0x10309 for 777, so the recorders keep only the low word.
    ACCEL key{FVIRTKEY, VK_F5, 777};
    HACCEL accel = CreateAcceleratorTableA(&key, 1);
    HWND dialog = MakeDialog();
    ASSERT_NE(nullptr, dialog);

    // The order matters: the second case takes out the dialog the first one listed, and the third
    // removes it when it is no longer listed.
    const struct {
        const char* name;
        bool listed;
        HWND target;
        UINT vk;
        std::vector<WPARAM> commands;
    } cases[] = {
        {"Escape in a listed dialog", true, dialog, VK_ESCAPE, {IDCANCEL}},
        {"Escape in a dialog no longer listed", false, dialog, VK_ESCAPE, {}},
        {"the accelerator in the active window", false, g_active, VK_F5, {777}},
        {"the accelerator with a dialog listed", true, g_active, VK_F5, {777}},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        if (t.listed)
            HN_AddModelessDialog(dialog);
        else
            HN_RemoveModelessDialog(dialog);
        Commands().clear();
        PostMessageA(t.target, WM_KEYDOWN, t.vk, 1);
        PostMessageA(t.target, WM_KEYUP, t.vk, 0xC0000001);
        // WM_QUIT is handed out only when no posted message is left, so both key messages go
        // through the loop before it ends.
        PostQuitMessage(0);
        HN_RunStationLoop(accel, Active);
        EXPECT_EQ(t.commands, Commands());
    }
    // A dialog that is gone is forgotten by the loop.
    HN_AddModelessDialog(dialog);
    // Destroyed while still listed, so the next run of the loop meets a handle that is no longer a
    // window.
    DestroyWindow(dialog);
    PostQuitMessage(0);
    HN_RunStationLoop(accel, Active);
    MSG m{};
    EXPECT_FALSE(HN_ModelessDialogMessage(m));
    DestroyAcceleratorTable(accel);
    DestroyWindow(g_active);
}

// What the splash's percentage text and bar were told: each text set, and each message that
// moves the bar.
struct SplashCalls {
    // A window procedure gets no pointer of the test's own, so the counters are found through this
    // static. Both procedures dereference it without a check.
    static SplashCalls*& Current()
    {
        static SplashCalls* c;
        return c;
    }
    WNDPROC textProc = nullptr, barProc = nullptr;
    int texts = 0, moves = 0;
    static LRESULT CALLBACK Text(HWND w, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        if (msg == WM_SETTEXT)
            ++Current()->texts;
        return CallWindowProcA(Current()->textProc, w, msg, wParam, lParam);
    }
    static LRESULT CALLBACK Bar(HWND w, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        // PBM_GETPOS is not counted, so the test can read the position after each step without
        // changing the result.
        if (msg == PBM_STEPIT || msg == PBM_SETPOS || msg == PBM_DELTAPOS)
            ++Current()->moves;
        return CallWindowProcA(Current()->barProc, w, msg, wParam, lParam);
    }
};

HWND ThreadSplash()
{
    HWND found = nullptr;
    // The lambda captures nothing, as a Windows callback requires; the address of `found` travels
    // in the LPARAM. It stays null if no window has the title.
    EnumThreadWindows(GetCurrentThreadId(), [](HWND w, LPARAM p) -> BOOL {
        char title[32] = "";
        GetWindowTextA(w, title, sizeof title);
        if (std::string(title) == "SplashLoader")
            *reinterpret_cast<HWND*>(p) = w;
        return TRUE;
    }, reinterpret_cast<LPARAM>(&found));
    return found;
}

TEST(StationSplash, EachPercentageShownOnceWithTheBarWhereItsStepsBringIt)
{
    // A few steps, a few hundred, and the pieces of a large order.
    for (int total : {3, 250, 6320}) {
        SCOPED_TRACE(total);
        HN_SplashSteps steps;
        ASSERT_TRUE(steps.Open(GetModuleHandleA(nullptr), nullptr, 133, 0, total));
        HWND splash = ThreadSplash();
        ASSERT_NE(nullptr, splash);
        HWND text = GetDlgItem(splash, 30001), bar = GetDlgItem(splash, 30002);
        ASSERT_TRUE(text && bar);
        SplashCalls calls;
        SplashCalls::Current() = &calls;
        calls.textProc = WNDPROC(SetWindowLongPtrA(text, GWLP_WNDPROC, LONG_PTR(SplashCalls::Text)));
        calls.barProc = WNDPROC(SetWindowLongPtrA(bar, GWLP_WNDPROC, LONG_PTR(SplashCalls::Bar)));
        // Keeps only the first mismatch, so a failure gives one line instead of one for each of up
        // to 6320 steps.
        std::string wrong;
        int lastPercent = 0, lastChange = 0;
        for (int i = 1; i <= total; ++i) {
            steps.Advance();
            // Integer division: of 250 steps, 1 and 2 give 0 %, and step 3 gives 300 / 250 = 1 %.
            // Until then the text must already read "0 %" and the bar stand at 0.
            const int percent = i * 100 / total;
            if (percent != lastPercent) {
                lastPercent = percent;
                lastChange = i;
            }
            char want[16], shown[16] = "";
            snprintf(want, sizeof want, "%d %%", percent);
            GetWindowTextA(text, shown, sizeof shown);
            const int at = int(SendMessageA(bar, PBM_GETPOS, 0, 0));
            // The bar stands where the steps brought it at the percentage's last change.
            if (wrong.empty() && (std::string(shown) != want || at != lastChange))
                wrong = "step " + std::to_string(i) + ": '" + shown + "', bar at " + std::to_string(at);
        }
        EXPECT_EQ("", wrong);
        // Below 100 steps each step raises the percentage: 3 steps give 33, 66 and 100. From 100
        // steps on, a step adds at most one, so 1 to 100 each appear once.
        const int changes = total < 100 ? total : 100;
        EXPECT_EQ(changes, calls.texts) << "one text a percentage";
        EXPECT_EQ(changes, calls.moves);
        EXPECT_EQ(total, int(SendMessageA(bar, PBM_GETPOS, 0, 0)));
        // Put back before Close and before `calls` goes out of scope, since messages sent while
        // the windows are destroyed would otherwise reach a null Current().
        SetWindowLongPtrA(text, GWLP_WNDPROC, LONG_PTR(calls.textProc));
        SetWindowLongPtrA(bar, GWLP_WNDPROC, LONG_PTR(calls.barProc));
        SplashCalls::Current() = nullptr;
        steps.Close(nullptr);
        EXPECT_EQ(nullptr, ThreadSplash());
    }
}

}  // namespace
