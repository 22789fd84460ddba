/*
 * Registers the make and release functions for a session's window half during static
 * initialization, and passes frame messages to the installed frame procedure, or to the default
 * one until HN_SetFrameProc has been called.
 */
#include "nesting/station/window/HN_NestWindows.h"
#include "nesting/station/window/HN_NestPicture.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/window/HN_SessionWindow.h"

#include <new>

namespace {

HN_NestWindows* Make()
{
    return new (std::nothrow) HN_NestWindows{};
}

void Release(HN_NestWindows* windows)
{
    // Reading picture needs a non-null half; the delete below accepts null by itself.
    if (windows)
        delete windows->picture;
    delete windows;
}

[[maybe_unused]] const bool g_installed = (HN_SetWindowsHalf(Make, Release), true);

}  // namespace

namespace {
HN_FrameProcFn g_frameProc = nullptr;
}

void HN_SetFrameProc(HN_FrameProcFn proc)
{
    g_frameProc = proc;
}

LRESULT CALLBACK HN_CallFrame(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return g_frameProc ? g_frameProc(window, msg, wParam, lParam) : DefWindowProcA(window, msg, wParam, lParam);
}

LRESULT CALLBACK HN_FrameWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return sv::WindowObject::Proc(window, msg, wParam, HN_SessionWindow::Creation(HN_CallFrame, window, msg, lParam).Param());
}
