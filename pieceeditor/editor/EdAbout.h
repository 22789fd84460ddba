// The editor's About box (dialog "About") and the language switch of the module.
#pragma once
#include <windows.h>
#include <cstdint>

// The box's dialog procedure: WM_INITDIALOG fills it, WM_COMMAND and WM_LBUTTONUP go to the
// shared About-box handlers, the rest to the default dialog processing. It makes the box's dialog
// object at WM_INITDIALOG (the parameter is not used).
INT_PTR CALLBACK AboutDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
// A string of the About box's module in one of three buffers (slot 0 to 2); "Invalid string!"
// for another slot.
const char* AboutLoadString(UINT id, int slot);
// Runs the About box over owner.
INT_PTR ShowEditorAbout(HWND owner);

// "LANGSELBOX" (list 1120, OK, Cancel): non-zero unless the dialog ended with 0 (it ends with 1
// when another language was loaded).
INT_PTR ShowLanguageSelection(HWND owner);
// Where the module's texts, menus and dialogs come from now.
HINSTANCE GetResourceModule();
