// The stations' run loop: modeless dialogs get their keys first, the accelerators reach the
// active window, the rest is dispatched.
#include "nesting/station/cut/HN_ModelessDialogs.h"
#include "nesting/station/window/HN_StationRun.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <vector>

namespace {

std::vector<WPARAM>& Commands()
{
    static std::vector<WPARAM> c;
    return c;
}

INT_PTR CALLBACK RecordingDialog(HWND, UINT msg, WPARAM wParam, LPARAM)
{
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
    ACCEL key{FVIRTKEY, VK_F5, 777};
    HACCEL accel = CreateAcceleratorTableA(&key, 1);
    HWND dialog = MakeDialog();
    ASSERT_NE(nullptr, dialog);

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
        PostQuitMessage(0);
        HN_RunStationLoop(accel, Active);
        EXPECT_EQ(t.commands, Commands());
    }
    // A dialog that is gone is forgotten by the loop.
    HN_AddModelessDialog(dialog);
    DestroyWindow(dialog);
    PostQuitMessage(0);
    HN_RunStationLoop(accel, Active);
    MSG m{};
    EXPECT_FALSE(HN_ModelessDialogMessage(m));
    DestroyAcceleratorTable(accel);
    DestroyWindow(g_active);
}

}  // namespace
