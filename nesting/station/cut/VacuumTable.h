// The vacuum table of a cutter: four rows of ten suction zones kept as 10-bit masks per nest
// view, the zones under the pieces about to be cut, and the zone, pump and calibration-mode
// commands sent to the cutter as pass-through texts. SetVacuum runs the vacuum window over the
// nesting window, where the operator edits the zones.
#pragma once
#include "common/MK_LIST.h"
#include "nesting/station/model/HN_CutDevice.h"
#include <windows.h>
#include <cstdint>
#include <memory>

struct HN_NestKus;
struct HN_NestSession;
struct DeviceChoice;
class Cutclass;
class VacuumView;

// The creation record of the vacuum window; lives on SetVacuum's stack.
struct VacuumWindowParams {
    HWND parent;
    float W;   // table width (nest unit)
    float D;   // table depth
    float dx;  // origin shift of the device
    float dy;
    HN_NestSession* session;
    // What the window draws and does for its station; null: the nesting window's (session).
    VacuumView* view;
};

// The outer boundary of a piece as the zone walk reads it: points [0, outerCount) and their box
// (top the largest y), in the table's coordinates before the device's origin shift.
struct VacuumOutline {
    const tagAPOINT* points;
    int32_t outerCount;
    FRECT box;
};

class VacuumTable {
public:
    static const int Rows = 4;
    static const int Columns = 10;
    static const uint32_t FullRow = 1023;

    VacuumTable();
    ~VacuumTable();
    VacuumTable(const VacuumTable&) = delete;
    VacuumTable& operator=(const VacuumTable&) = delete;

    uint32_t GetRow(int row) const;
    int SetRow(uint32_t mask, int row);
    // The zones of the row that are off.
    uint32_t GetOffMask(int row) const;
    int ClearAll();
    int SetAll();
    int SetColumn(int column);
    int ClearColumn(int column);
    int Toggle(int row, int column);
    uint8_t IsActive() const { return active; }
    void Activate() { active = 1; }
    void Deactivate() { active = 0; }
    int32_t GetVcdIndex() const { return vcdIndex; }
    void SetVcdIndex(int32_t index) { vcdIndex = index; }
    HN_CutDevice* GetDerOda() const { return derOda.get(); }
    // Holds the cutter the pump commands go through (the one held before is released).
    void HoldDerOda(std::unique_ptr<HN_CutDevice> cutter) { derOda = std::move(cutter); }
    void FreeDerOda();
    // Releases the cutter and makes the table inactive; with SetPumpOffOnClose a held cutter
    // is told "PB 2,0;" first, so the pump is not left running (the destructor does the same).
    void Close();
    void SetPumpOffOnClose(bool on) { pumpOffOnClose = on; }
    // The text after the four zone rows ("PU;\r\nSD 100;\r\n" unless told).
    void SetZonesEnd(const char* text) { zonesEnd = text; }
    // Sends the text unchanged through the held cutter: 1 accepted, 0 refused or no cutter.
    int ByPassText(const char* text);

    // Switches on (off) the zones under one outer boundary: both ends of every segment, the
    // zones a long segment crosses and the inner zones the box covers; columns: whole columns.
    // False when the outline has no segment (nothing is switched). With offTable a long segment
    // with an end beyond the table still switches the zones it crosses on the table (the
    // digitizing station's walk); without it such a segment switches its ends only.
    bool MarkOutline(const VacuumOutline& outline, float W, float D, float dx, float dy, uint8_t columns, bool on,
                     bool offTable = false);

    // Switches off the zones of a nest rectangle; a rectangle partly off the table is cut to it.
    int ClearRect(float x0, float y0, float x1, float y1, float W, float D, float dx, float dy);
    // Switches on (off) the zones under the pieces' outer boundaries; columns: whole columns.
    int InitVacuum(MK_LIST<HN_NestKus>* pieces, float W, float D, float dx, float dy, uint8_t columns);
    int FreeVacuum(MK_LIST<HN_NestKus>* pieces, float W, float D, float dx, float dy, uint8_t columns);
    // Opens the vacuum window and runs its loop until the window is gone (nothing without the
    // window wing's opener).
    void SetVacuum(HWND parent, float W, float D, float dx, float dy, HN_NestSession* session);
    // The VCD for the vacuum commands into choice->vcd; 0 when the operator cancelled.
    int ChooseDevice(HWND window, HN_NestSession* session, DeviceChoice* choice);
    // The pump of the session of a vacuum window.
    int VAC_PumpOnOff(HWND vacuumWindow, int on);
    int PumpOnOff(HWND owner, HN_NestSession* session, int on);
    // The whole table on for a calibration run, or the vacuum off.
    int CalibrationOnOff(HWND nestWindow, int vcd, int on);
    // Sends the zone states through the kept connection: 1 sent, 0 no connection or a line
    // refused (the rest is not sent then).
    int VCA_PhysicalyInitZones();

private:
    int Walk(MK_LIST<HN_NestKus>* pieces, float W, float D, float dx, float dy, uint8_t columns, bool on);
    void Switch(int row, int column, bool on);
    void SwitchColumn(int column, bool on);
    bool Connect(HWND owner, const HN_NestSession* session, const char* where, bool checkCutting);
    bool Send(const char* text);

    uint8_t active;
    uint32_t rows[Rows];
    std::unique_ptr<HN_CutDevice> derOda;
    int32_t vcdIndex;
    bool pumpOffOnClose = false;
    const char* zonesEnd = "PU;\r\nSD 100;\r\n";
};

// The zone index of a table coordinate (truncated toward zero); -1 when it is no number.
int VacuumZoneIndex(float v, float size);

// Whether a session's cutting object has its dialog closed. The cutting code installs the
// answer; without one every cutting object counts as closed.
using HN_CutclassClosedFn = int (*)(const Cutclass* cutting);
HN_CutclassClosedFn HN_SetCutclassClosedQuery(HN_CutclassClosedFn fn);

// The vacuum window over the nesting window and its loop: the window wing installs it.
using HN_VacuumWindowFn = void (*)(HWND parent, float W, float D, float dx, float dy, HN_NestSession* session);
void HN_SetVacuumWindow(HN_VacuumWindowFn open);
