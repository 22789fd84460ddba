// The station's modal "Digitize options" sheet over the active session's options: the pages
// Miscellaneous, View, Colors, Devices, System and Calibration and the log settings (System
// alone in the restricted mode). Pages keep working copies and save the options on Apply.
#pragma once
#include <windows.h>
#include <cstdint>

struct DGT_Session;

// Shows the sheet owned by parent on the page of startPage (a page code below; a negative
// code: the page shown last; a code the sheet does not hold: its first page). The property
// sheet's result: -1 when it could not be created (or there is no active session), positive when
// options were applied, else 0.
int ShowDigitOptions(HWND parent, int startPage);

namespace dgt {

// The page codes; a page records its code as the page shown last when it opens.
enum OptionsPageCode : int {
    PageMisc = 0,
    PageView = 2,
    PageColors = 3,
    PageDevices = 5,
    PageSystem = 6,
    PageCalibration = 7,
};
int OptionsLastPage();
void SetOptionsLastPage(int code);

// The session whose options the sheet edits (the active one); null when none.
DGT_Session* SheetSession();

}  // namespace dgt
