// The operator's choice of a virtual cutting device (VCD) before a cut or a vacuum command: the
// modal dialog "CHOOSEDEVICE" lists the devices of the cutting interface.
#pragma once
#include <windows.h>
#include <cstdint>

class CUTOPT;

// Where the dialog goes: centred over `window`, horizontally in the operator's part of it given
// by the split position (0 the whole window; s > 0 right of s; s < 0 left of -s). A null window
// leaves the dialog where the dialog manager put it.
struct DeviceChoicePlace
{
    HWND window;
    int32_t split;
};

// The x of a dialog of `width` over a window from left to right with the split position.
int DeviceChoiceX(int left, int right, int split, int width);

// The last chosen device as a station keeps it: its number (0 none) and how a new choice is
// stored (null save: not stored).
struct DeviceChoiceMemory
{
    int32_t actual;
    void (*save)(void* context, int32_t number);
    void* context;
};

struct DeviceChoice
{
    char name[128];
    int32_t vcd;

    // Shows "CHOOSEDEVICE" with the devices the cutting interface lists (made with `unit`). The
    // line of the VCD "actual device" of cutopt is preselected (the first line without cutopt).
    // "Plot" or a double click fills name and vcd, stores vcd as "actual device" and returns
    // it; Cancel returns 0. Plot without a selected line does nothing.
    int32_t Show(HWND owner, const DeviceChoicePlace& place, CUTOPT* cutopt, int unit);
    // The same with the station's own memory of the last device (null: the first line is
    // preselected and nothing is stored).
    int32_t Show(HWND owner, const DeviceChoicePlace& place, const DeviceChoiceMemory* memory, int unit);
};

static_assert(sizeof(DeviceChoice) == 132, "DeviceChoice is 128 characters and an int32");
