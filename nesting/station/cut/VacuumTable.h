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

// The creation record of the vacuum window; lives on SetVacuum's stack.
struct VacuumWindowParams {
    HWND parent;
    float W;   // table width (nest unit)
    float D;   // table depth
    float dx;  // origin shift of the device
    float dy;
    HN_NestSession* session;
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
    void Deactivate() { active = 0; }
    int32_t GetVcdIndex() const { return vcdIndex; }
    HN_CutDevice* GetDerOda() const { return derOda.get(); }
    void FreeDerOda();
    void Close();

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
    // Sends the zone states through the kept connection.
    void VCA_PhysicalyInitZones();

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
