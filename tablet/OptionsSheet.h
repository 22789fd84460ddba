// The property sheet "Digitise Options" with the pages Miscellaneous, Table and TabletCursor.
#pragma once
#include "common/SvExport.h"
#include <windows.h>
#include <string>

// Lists COM1 to COM16 that can be opened, or are held by another program (access denied,
// general failure), as "COM<n>" with n as item data, in a combo box.
DIGITISE_API void FillComPorts(HWND comboBox);
// The two description texts of a tablet type and whether it takes serial port settings.
DIGITISE_API void TabletTypeTexts(int type, std::string* resolution, std::string* format);

DIGITISE_API INT_PTR CALLBACK MiscPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
DIGITISE_API INT_PTR CALLBACK TabletPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
DIGITISE_API INT_PTR CALLBACK ButtonsPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
