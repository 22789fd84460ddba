// The table assignment shown on a device page: which cutting table a listed virtual cutting
// device serves. The nesting and the digitizing station's device pages both use it.
#pragma once
#include <windows.h>
#include <cstdint>

// Check boxes of the assignment.
enum : int {
    IDC_DEVOPT_RIGHT = 4507,
    IDC_DEVOPT_LEFT = 4508,
    IDC_DEVOPT_UNUSED = 4509,
};

// Shows the assignment of the device `current` (a VCD number, 0 none): clears the three boxes;
// for 0 checks "Unused"; else checks "Right table" when current is the right table's device,
// "Left table" when it is the left table's, and "Unused" when it is neither.
void DeviceOptions_SetChecks(HWND page, int32_t right, int32_t left, int32_t current);

// The name dialogs "HOTMAKE_VCD" and "RENAME": name (at least 65 characters) is shown and, after
// OK, holds at most 64 characters of what was typed. 1 after OK, 0 after Cancel.
INT_PTR HN_AskVcdName(HWND owner, const char* templateName, char* name);
