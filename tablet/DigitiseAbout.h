// The module's About box: name, version and maker, and after a click on the module icon the
// operating system and the processors of the computer.
#pragma once
#include "common/SvExport.h"
#include <windows.h>
#include <string>

DIGITISE_API INT_PTR CALLBACK AboutDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
DIGITISE_API INT_PTR ShowAboutBox(HWND owner);

// The lines of the computer's description ("Windows NT, Version 6.1", "Pentium processor",
// "2 processor(s)").
DIGITISE_API std::string AboutSystemLine(DWORD platform, DWORD major, DWORD minor);
DIGITISE_API std::string AboutProcessorLine(DWORD processorType);
// The logo's icon name at a step (0 "LogoIcon", 1 "LogoIcon3", 2 "LogoIcon2", 3 "LogoIcon3"), and
// the step the next tick draws (1 when the module is fresh).
DIGITISE_API const char* AboutLogoName(int step);
DIGITISE_API int AboutLogoStep();
