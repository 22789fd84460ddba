// The steps of the Calibration page ("CALIOPTIONS") that both stations' pages take: the
// template's controls have the same ids in both, the pages keep their own working copies and
// what they do differently.
#pragma once
#include "nesting/station/model/HN_CutDevice.h"
#include <windows.h>
#include <cstdint>
#include <memory>
#include <vector>

class Ilcalib;

// The cutting interface for the page's calls, in the station's language; null without one.
std::unique_ptr<HN_CutDevice> HN_CalibMakeDevice(int unit);
// Every control but the no-device text, or that text alone.
void HN_CalibShowControls(HWND page, bool devices);
// Empties the device list and fills it with the devices (the device number as item data);
// false when there are none.
bool HN_CalibFillDevices(HWND page, const std::vector<HN_VCDEntry>& all);
// Selects the line of device vcd, the first line when none has it.
void HN_CalibSelectDevice(HWND page, int32_t vcd);
// The plotting area beside "Cutter Table:" in unit, blank when info is null (not known).
void HN_CalibShowTable(HWND page, const HN_VCDInfo* info, int unit);
void HN_CalibShowNumber(HWND page, int id, float value);
// Calibration set, file, point type, line width and grid of w.
void HN_CalibShowLook(HWND page, const Ilcalib& w);
// Origins in the base unit in use (with the unit's name beside them when unitLabels) and scales.
void HN_CalibShowGeometry(HWND page, const Ilcalib& w, bool unitLabels);
// The tools 1 to 8 and the two sides, side selected.
void HN_CalibFillLists(HWND page, int side);
// The open dialog for the calibration file, from the path field (at most maxRead characters of
// it); path (size at least 280) receives the chosen path in capitals. True after OK.
bool HN_CalibAskFile(HWND page, int maxRead, char* path, size_t size);
// The defaults of the device, set, file, point type, line width, grid and tool.
void HN_CalibLookDefaults(Ilcalib& w);
