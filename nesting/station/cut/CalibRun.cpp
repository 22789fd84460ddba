/*
 * Builds the plot used for mirror calibration and has the session's cutting object run it.
 * HN_CalibPlot turns the calibration's nodes into pen-up and pen-down points. ILCCalibrate
 * connects a device only long enough to learn its scale and origin, builds the plot from them,
 * releases the device and then hands the points to the cutting object. Failures come back as
 * codes, some with a message box.
 */
#include "nesting/station/cut/CalibRun.h"
#include "nesting/station/cut/Cutclass.h"
#include "nesting/station/model/HN_CutDevice.h"
#include "nesting/station/model/HN_HandState.h"
#include "nesting/station/model/HN_Module.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/model/HN_Options.h"
#include "nesting/station/model/MirrCalib.h"
#include "common/MTH_Units.h"
#include "runtime/Log.h"
#include "runtime/win/YrnMessageBox.h"

#include <commctrl.h>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

const int NestUnit = MTH_Units::MILS;

// Takes finished text, such as a driver's error, and looks up only the caption; HN_CalibBox looks
// up both.
void TextBox(HWND owner, const std::string& text, uint16_t captionId, const char* caption, UINT style)
{
    const std::string c = HN_String(captionId, caption);
    YrnMessageBox(owner, text.c_str(), c.c_str(), style, HN_ModuleInstance(), owner,
                  owner ? YRNMB_CENTER_WINDOW_X | YRNMB_CENTER_WINDOW_Y : YRNMB_CENTER_DESKTOP);
}

}  // namespace

void HN_CalibBox(HWND owner, uint16_t textId, const char* text, uint16_t captionId, const char* caption, UINT style)
{
    const std::string t = HN_String(textId, text);
    const std::string c = HN_String(captionId, caption);
    YrnMessageBox(owner, t.c_str(), c.c_str(), style, HN_ModuleInstance(), owner,
                  owner ? YRNMB_CENTER_WINDOW_X | YRNMB_CENTER_WINDOW_Y : YRNMB_CENTER_DESKTOP);
}

// Returns points in device units. The origin scale wins over the other choices and needs no nodes;
// otherwise fewer than one row or column gives an empty plot.
std::vector<tagAPOINT> HN_CalibPlot(const MirrCalib& c, const CalibPlotSettings& settings)
{
    std::vector<tagAPOINT> out;
    auto add = [&](float x, float y, int down) {
        tagAPOINT p;
        // The origin is added before scaling, so it must be in the same unit as the nodes: x 3937
        // with origin 100 and k 2 gives 8074.
        p.x = (x + settings.originX) * settings.k;
        p.y = (y + settings.originY) * settings.k;
        p.atr.SetPen(uint16_t(settings.tool), down);
        out.push_back(p);
    };
    if (settings.originScale) {
        // Two figures: an open L with its corner at 3937, 3937, then a closed square with sides of
        // 3937 starting at 7874, 7874.
        add(3937, 23622, 0);
        add(3937, 3937, 1);
        add(23622, 3937, 1);
        add(7874, 7874, 0);
        add(7874, 11811, 1);
        add(11811, 11811, 1);
        add(11811, 7874, 1);
        add(7874, 7874, 1);
        return out;
    }
    const int32_t rows = c.GetRows(), columns = c.GetColumns();
    if (rows < 1 || columns < 1)
        return out;
    auto node = [&](int32_t r, int32_t col) { return settings.measured ? c.GetMeasured(r, col) : c.GetNominal(r, col); };
    if (settings.plotGrid) {
        // Each node is visited twice, once along its column and once along its row, so a 3 by 3
        // calibration gives 18 points.
        out.reserve(size_t(2) * size_t(rows) * size_t(columns));
        for (int32_t col = 0; col < columns; ++col)
            for (int32_t r = 0; r < rows; ++r) {
                const tagFPOINT n = node(r, col);
                // The first node of each line is reached with the pen up, so neighbouring lines
                // are not joined.
                add(n.x, n.y, r == 0 ? 0 : 1);
            }
        for (int32_t r = 0; r < rows; ++r)
            for (int32_t col = 0; col < columns; ++col) {
                const tagFPOINT n = node(r, col);
                add(n.x, n.y, col == 0 ? 0 : 1);
            }
        return out;
    }
    out.reserve(size_t(4) * size_t(rows) * size_t(columns));
    for (int32_t col = 0; col < columns; ++col)
        for (int32_t r = 0; r < rows; ++r) {
            const tagFPOINT n = node(r, col);
            float h = settings.sizePoints / 2.0f;
            // Marks the middle node with a cross twice as large. With 5 rows and 5 columns that is
            // node 2, 2, counted from 0.
            if (r == rows / 2 && col == columns / 2)
                h *= 2.0f;
            // Arms that would point out of the field are cut off. With sizePoints 200, h is 100,
            // so a corner node at 0, 0 gets arms from 0 to 100 in x and in y, while an inner node
            // reaches 100 to both sides.
            const float left = col == 0 ? n.x : n.x - h;
            const float right = col == columns - 1 ? n.x : n.x + h;
            const float low = r == 0 ? n.y : n.y - h;
            const float high = r == rows - 1 ? n.y : n.y + h;
            add(left, n.y, 0);
            add(right, n.y, 1);
            add(n.x, low, 0);
            add(n.x, high, 1);
        }
    return out;
}

// On success the caller owns a connected device and failure is 0. Otherwise null is returned with
// -3 when the device could not be made or initialized, or -2 when connecting failed.
std::unique_ptr<HN_CutDevice> HN_ConnectCalibDevice(HWND window, int vcd, int& failure)
{
    // Set first, so that both early returns below carry it.
    failure = -3;
    std::unique_ptr<HN_CutDevice> o = HN_MakeCutDevice(MTH_Units::CM);
    if (!o)
        return nullptr;
    o->SelectVCD(vcd);
    o->SetWMode(0);
    if (!o->InitDriver())
        return nullptr;
    if (o->ConnectDriver(window, 1) < 1) {
        failure = -2;
        return nullptr;
    }
    failure = 0;
    return o;
}

// Returns 1 once the plot was handed to the cutting object, a negative code from
// HN_ConnectCalibDevice, and 0 for the other failures. The result of Calibrate itself is not
// looked at.
int ILCCalibrate(HWND window, HN_NestSession* s)
{
    if (!s || !s->options || !s->calib)
        return 0;
    Ilcalib& cal = s->options->ilcalib;
    HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    // Puts the previous cursor back on whichever return is taken.
    struct Restore {
        HCURSOR c;
        ~Restore() { SetCursor(c); }
    } restore{previous};
    int failure = 0;
    std::unique_ptr<HN_CutDevice> o = HN_ConnectCalibDevice(window, cal.VCDcut, failure);
    if (!o)
        return failure;
    CalibPlotSettings settings{};
    // Scale and origin are asked for while the driver is still connected, before CloseDriver
    // below. The factor takes mils, the unit of the nodes, to device units.
    settings.k = o->GetScale() * MTH_Units(MTH_Units::MILS).ToUnit(MTH_Units::MM_1000, 1.0f);
    settings.originX = o->GetMoveOriginX(NestUnit);
    settings.originY = o->GetMoveOriginY(NestUnit);
    settings.originScale = (s->flags & HN_NestSession::FlagNestCalib) != 0;
    settings.plotGrid = cal.PlotGrid != 0;
    settings.sizePoints = cal.SizePoints;
    settings.tool = cal.Tool;
    const std::vector<tagAPOINT> plot = HN_CalibPlot(*s->calib, settings);
    o->CloseDriver();
    HN_VCDInfo info;
    if (!o->GetInfoVCD(cal.VCDcut, NestUnit, info)) {
        // The error text comes from the device object, so the object may be released only after
        // this.
        TextBox(nullptr, o->GetErrorText(), 2709, "Sarvel Nesting", MB_ICONINFORMATION);
        return 0;
    }
    // The device object is gone before the cutting object is given the same VCD to work with.
    o.reset();
    if (!s->cutting) {
        HN_CalibBox(window, 5005, "Wrong choice ?\r\nObject of the cutting cannot be initialized", 2709, "Sarvel Nesting",
            MB_ICONSTOP);
        return 0;
    }
    // Calibration starts only from a closed cutting object, so a job that still holds the device
    // is not disturbed.
    if (!s->cutting->IsClosed()) {
        HN_CalibBox(window, 1121, "Sorry, device is already open.", 1117, "Device Error...", MB_ICONSTOP);
        return 0;
    }
    // The pen number of the calibration options is the line type of the plot.
    s->cutting->Calibrate(s, window, cal.VCDcut, info.name.c_str(), cal.VCDcut, "", plot.data(),
                          int32_t(plot.size()), cal.Tool);
    return 1;
}
