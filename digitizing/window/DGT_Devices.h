// The station's cutting devices: the device choice before a cut or a vacuum command, the device
// page of the options sheet (add, rename, edit, delete, export and import the devices of the
// cutting interface, and which device serves the right and the left table), the name dialog it
// asks with and the question after a cut.
//
// Devices are known by their device numbers ("RightVCD", "LeftVCD", "actual device" and the
// choice's result); a list line carries its device's number, and the line is found by it.
#pragma once
#include <windows.h>
#include <cstdint>

struct DGT_Session;

namespace dgt {

class CUTOPT;

// The template of the device page, shown by the options sheet as dgt::MakeDevicesPage (no page
// parameter: the page works for the active side, dgt::ActiveSide()).
inline constexpr const char* DeviceOptionsTemplate = "PLOTOPTDEVICE";
// The page's private message: the list is filled again from the cutting interface.
inline constexpr UINT DeviceOptionsRefresh = 3344;

// The device page "PLOTOPTDEVICE" as a plain dialog procedure (a dialog of that template made
// outside a sheet).
INT_PTR CALLBACK DeviceOptionsProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);

// "CHOOSEDEVICE" over owner for the session's side: fills name (128 characters) and number;
// the chosen device's number, remembered as the station's "actual device"; 0 when cancelled.
int32_t ChooseDevice(HWND owner, const DGT_Session* session, char* name, int32_t* number);

// "RENAME": name (at least 65 characters) holds the proposed name and, after OK, at most 64
// characters of the new one. 1 OK, 0 cancelled.
INT_PTR RenameDlgProc(HWND owner, char* name);

// The question "ENDCUT" after a cut, centred over `over`: 1, 2 or 3 for the buttons 1015,
// 1017 and 1018; 0 for OK or Cancel.
INT_PTR AskEndCut(HWND owner, HWND over);

}  // namespace dgt
