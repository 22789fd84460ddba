// The Calibration page ("CALIOPTIONS") both stations show: the calibration options of both table
// sides (the device and tool of the calibration plot, the point marks, the calibration file and
// set, the origin and scale), one side edited at a time and both written. The templates of both
// stations give the controls the same ids. A station describes what its page does differently
// (its session calls, set manager and the steps only one of them takes) in an HN_CalibStation;
// its page object holds an HN_CalibPane over it and its working copies, opens and hands its
// commands to it, and answers the sheet with the pane's Activated and Save.
#pragma once
#include "nesting/station/model/HN_CutDevice.h"
#include "nesting/station/model/HN_Options.h"
#include "nesting/station/window/HN_NestOptionsSheet.h"
#include <windows.h>
#include <cstddef>
#include <cstdint>

class MirrCalib;

// The page's working copies: the side being edited (cur) and one copy per side (0 left,
// 1 right).
struct HN_CalibCopy
{
    Ilcalib cur;
    Ilcalib sides[2];
    int side = 0;
    bool hidden = false;
    // The plotting area of the device, in the display unit, when known.
    bool infoKnown = false;
    HN_VCDInfo info;
};

struct HN_CalibStation
{
    // When the page opens: records it as the sheet's last page.
    void (*opened)();
    // The calibration options of the active session; null when there are none.
    const Ilcalib* (*session)();
    // After both sides were written; null: nothing.
    void (*saved)(const HN_CalibCopy& copy);
    // The set manager on calib for the working side w (side 0 or 1); true when the active set
    // changed.
    bool (*manageSets)(HWND page, MirrCalib& calib, const Ilcalib& w, int side);

    // The size of points and the plot grid are on the page (shown, defaulted).
    bool sizeAndPlotGrid;
    // A device that cannot be described when the page opens or a side is shown asks for another
    // (the interface's error text, then the device choice).
    bool askDevice;
    // The notification of the side list that writes both sides (CBN_DBLCLK, CBN_DROPDOWN).
    UINT sideSaveCode;
    // The longest calibration file path taken; a longer one typed is refused with a message,
    // chosen in the file dialog left alone. 0: whatever the field holds.
    size_t longestPath;
    // The caption of the device question and of the refusal, the refusal's text.
    uint16_t captionId;
    const char* caption;
    uint16_t longPathId;
    const char* longPathText;
};

// What a Calibration page does over its station's description and its working copies (the
// page's own, or ones a station keeps between sheets).
class HN_CalibPane {
public:
    HN_CalibPane(const HN_CalibStation& station, HN_CalibCopy& copy) : m_station(station), m_copy(copy) {}
    // The opening, and the commands (WM_COMMAND's answer).
    void Init(HWND page);
    INT_PTR Command(HWND page, int id, int code);
    // The page shown again: the look, the geometry and the device list as they are now.
    void Activated(HWND page);
    // Both sides written: the working one for its side, then the other.
    void Save(HWND page);

private:
    const HN_CalibStation& m_station;
    HN_CalibCopy& m_copy;
};
