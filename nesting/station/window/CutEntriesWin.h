// The nesting window's cut command and the questions after a cut ("ENDCUT") and before the nest
// is cleared ("CLEAR").
#pragma once
#include "nesting/station/cut/CutEntries.h"
#include <windows.h>

// The question's text in "ENDCUT".
enum : int { IDC_AFTERCUT_TEXT = 1019 };

// The nesting window's cut command: the window cuts while the session is open.
int HN_CutCommand(HWND nestWindow);
// Shows one of the two questions over the session's window; text, when given, replaces the
// question's own. They end with 0, 1, 2 or 3 (the buttons 1015, 1017, 1018; OK and Cancel 0).
INT_PTR HN_AskAfterCut(HWND nestWindow, const char* templateName, const char* text = nullptr);
