// A window of the test's own class and procedure.
#pragma once
#include <windows.h>

// Registers a class for the procedure and creates its window, null on failure; a class name
// registered before keeps its first procedure, since the second registration fails and its result
// is not read.
inline HWND MakeTestWindow(const char* className, WNDPROC procedure, const char* title, DWORD style, int x, int y,
                           int cx, int cy, HWND parent = nullptr)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = procedure;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
    wc.lpszClassName = className;
    RegisterClassA(&wc);
    return CreateWindowExA(0, className, title, style, x, y, cx, cy, parent, nullptr, wc.hInstance, nullptr);
}
