// Resource ids of the station's dialogs.
#pragma once

// "CHOOSEDEVICE": the device list; buttons IDOK "Plot" and IDCANCEL "Cancel".
#define IDC_DEVICE_LIST 1004
