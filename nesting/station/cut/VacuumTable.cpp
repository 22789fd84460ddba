/*
 * Keeps the on/off state of the vacuum table's zones, one bit mask per row with a bit per column,
 * and sends it with the pump commands to a cutting device. InitVacuum and FreeVacuum run the
 * outlines of the nested pieces through MarkOutline, which only changes the masks; PumpOnOff then
 * connects, starts the pump and sends the masks, so the marking has to come first. `active` says
 * that the masks hold a marking to build on: while it is 0 the next marking starts from a cleared
 * table. `vcdIndex` counts from 0, while device numbers outside count from 1, and it outlives the
 * connection in `derOda`.
 */
#include "nesting/station/cut/VacuumTable.h"
#include "nesting/station/cut/HN_DeviceChoice.h"
#include "nesting/station/model/HN_Module.h"
#include "nesting/station/model/HN_NestKus.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/model/HN_NestView.h"
#include "nesting/station/model/HN_Options.h"
#include "nesting/station/model/MirrCalib.h"
#include "common/MTH_Units.h"
#include "runtime/Log.h"
#include "runtime/win/YrnMessageBox.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

HN_CutclassClosedFn g_cutClosed = nullptr;

// The nest's length unit: thousandths of an inch.
const int NestUnit = MTH_Units::MILS;

bool ValidRow(int r) { return r >= 0 && r < VacuumTable::Rows; }
bool ValidColumn(int c) { return c >= 0 && c < VacuumTable::Columns; }

}  // namespace

// Returns the query it replaces, so that a caller can put the former one back.
HN_CutclassClosedFn HN_SetCutclassClosedQuery(HN_CutclassClosedFn fn)
{
    HN_CutclassClosedFn old = g_cutClosed;
    g_cutClosed = fn;
    return old;
}

// The zone of size `size` that v falls in: 14500 with size 6000 gives 2. Truncation goes towards
// zero, so values between -size and 0 give 0 as well, and only from -size down is the index
// negative.
int VacuumZoneIndex(float v, float size)
{
    const double q = double(v) / double(size);
    // Written as a negated range so that NaN (0 / 0) fails it too, along with infinity and
    // quotients too large for an int; all of them give -1, which is off the table.
    if (!(q > -1e6 && q < 1e6))
        return -1;
    return int(std::trunc(q));
}

VacuumTable::VacuumTable() : active(0), rows{0, 0, 0, 0}, derOda(), vcdIndex(0) {}

VacuumTable::~VacuumTable()
{
    Close();
}

uint32_t VacuumTable::GetRow(int row) const { return ValidRow(row) ? rows[row] : 0; }

int VacuumTable::SetRow(uint32_t mask, int row)
{
    if (!ValidRow(row))
        return 0;
    rows[row] = mask & FullRow;
    return 1;
}

// The inverse of GetRow within FullRow; an invalid row reads as 0 and so comes out as wholly off.
uint32_t VacuumTable::GetOffMask(int row) const { return FullRow & ~GetRow(row); }

int VacuumTable::ClearAll()
{
    std::fill(rows, rows + Rows, 0u);
    return 1;
}

int VacuumTable::SetAll()
{
    std::fill(rows, rows + Rows, FullRow);
    return 1;
}

int VacuumTable::SetColumn(int column)
{
    if (!ValidColumn(column))
        return 0;
    for (uint32_t& r : rows)
        r |= 1u << column;
    return 1;
}

int VacuumTable::ClearColumn(int column)
{
    if (!ValidColumn(column))
        return 0;
    for (uint32_t& r : rows)
        r &= ~(1u << column);
    return 1;
}

int VacuumTable::Toggle(int row, int column)
{
    if (!ValidRow(row) || !ValidColumn(column))
        return 0;
    rows[row] ^= 1u << column;
    return 1;
}

void VacuumTable::FreeDerOda() { derOda.reset(); }

void VacuumTable::Close()
{
    // The pump command needs the connection, so it goes out before FreeDerOda drops it.
    if (pumpOffOnClose && derOda)
        Send("PB 2,0;\r\n");
    FreeDerOda();
    Deactivate();
}

int VacuumTable::ByPassText(const char* text)
{
    return text && Send(text) ? 1 : 0;
}

// Zones off the table are ignored, so MarkOutline can pass the indices from VacuumZoneIndex
// without checking them first.
void VacuumTable::Switch(int row, int column, bool on)
{
    if (!ValidRow(row) || !ValidColumn(column))
        return;
    if (on)
        rows[row] |= 1u << column;
    else
        rows[row] &= ~(1u << column);
}

void VacuumTable::SwitchColumn(int column, bool on)
{
    if (on)
        SetColumn(column);
    else
        ClearColumn(column);
}

// Switches off each zone the rectangle touches; dx and dy move it from nest to table coordinates.
// With W 100 a column is 10 wide, and x from 15 to 38 clears columns 1 to 3.
int VacuumTable::ClearRect(float x0, float y0, float x1, float y1, float W, float D, float dx, float dy)
{
    if (!active)
        ClearAll();
    const float cw = W / 10.0f, rd = D / 4.0f;
    int c0 = VacuumZoneIndex(x0 + dx, cw), c1 = VacuumZoneIndex(x1 + dx, cw);
    int r0 = VacuumZoneIndex(y0 + dy, rd), r1 = VacuumZoneIndex(y1 + dy, rd);
    // Tested before the clamping below, which would otherwise pull a rectangle beside the table
    // onto its edge zones.
    if (c1 < 0 || r1 < 0 || c0 >= Columns || r0 >= Rows || c0 > c1 || r0 > r1)
        return 1;  // nothing of the rectangle on the table (or an empty one)
    c0 = std::max(c0, 0), r0 = std::max(r0, 0);
    c1 = std::min(c1, Columns - 1), r1 = std::min(r1, Rows - 1);
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c)
            Switch(r, c, false);
    return 1;
}

int VacuumTable::InitVacuum(MK_LIST<HN_NestKus>* pieces, float W, float D, float dx, float dy, uint8_t columns)
{
    log_debug("Vacuum->InitVacuum,start");
    const int r = Walk(pieces, W, D, dx, dy, columns, true);
    log_debug("Vacuum->InitVacuum,stop and senddata=%d", int(active));
    return r;
}

int VacuumTable::FreeVacuum(MK_LIST<HN_NestKus>* pieces, float W, float D, float dx, float dy, uint8_t columns)
{
    log_debug("Vacuum->FreeVacuum,start");
    const int r = Walk(pieces, W, D, dx, dy, columns, false);
    log_debug("Vacuum->FreeVacuum,stop and senddata=%d", int(active));
    return r;
}

// Shared by InitVacuum (on) and FreeVacuum (off). Once `active` is set, further calls add to or
// take from the same masks; it is set even when the list is null or has no usable piece.
int VacuumTable::Walk(MK_LIST<HN_NestKus>* pieces, float W, float D, float dx, float dy, uint8_t columns, bool on)
{
    if (!active) {
        log_debug("Vacuum->InitVacuum,ClearAll");
        ClearAll();
    }
    int k = 0;
    for (int more = pieces ? pieces->GoHead() : 0; more; more = pieces->GoNext(), ++k) {
        const HN_NestKus* p = pieces->GetCurrent();
        if (!p || !p->points)
            continue;
        log_debug("Vacuum->InitVacuum,start free for iokus index %d,name index", k);
        // The outline count is limited to the points the piece has, so MarkOutline cannot read
        // past them.
        MarkOutline(VacuumOutline{p->points, std::min(p->outerCount, p->pointCount), p->box}, W, D, dx, dy, columns,
                    on);
    }
    active = 1;
    return 1;
}

// Switches the zones under an outline in two passes: first those its edges run through, then those
// wholly inside its box, which no edge need touch. With `columns` set, a hit switches its whole
// column instead of one zone.
bool VacuumTable::MarkOutline(const VacuumOutline& o, float W, float D, float dx, float dy, uint8_t columns, bool on,
                              bool offTable)
{
    if (!o.points)
        return false;
    const float cw = W / 10.0f, rd = D / 4.0f;
    auto zone = [&](int r, int c) {
        if (columns)
            SwitchColumn(c, on);
        else
            Switch(r, c, on);
    };
    bool boxTest = false;
    for (int32_t i = 0; i + 1 < o.outerCount; ++i) {
        const float x0 = o.points[i].x + dx, y0 = o.points[i].y + dy;
        const float x1 = o.points[i + 1].x + dx, y1 = o.points[i + 1].y + dy;
        const int c0 = VacuumZoneIndex(x0, cw), r0 = VacuumZoneIndex(y0, rd);
        const int c1 = VacuumZoneIndex(x1, cw), r1 = VacuumZoneIndex(y1, rd);
        if (columns) {
            SwitchColumn(c0, on);
            SwitchColumn(c1, on);
        } else {
            Switch(r0, c0, on);
            Switch(r1, c1, on);
        }
        // Without offTable, an edge with an end off the table switches no more than its end zones
        // and does not count towards the box pass below.
        if (!offTable && (!ValidRow(r0) || !ValidRow(r1) || !ValidColumn(c0) || !ValidColumn(c1)))
            continue;
        // Ends in the same zone or in two zones sharing a side are already done. A diagonal step,
        // 1 + 1 = 2, still needs the walk, as the edge can pass through a third zone.
        if ((r0 - r1) * (r0 - r1) + (c0 - c1) * (c0 - c1) > 1) {
            // The walk follows the direction in which the edge crosses more zones. The divisor
            // below cannot be 0: here x1 - x0 is larger than nothing, and in the other branch
            // equal y would mean equal x too, hence one zone and no walk.
            if (std::fabs(x1 - x0) / cw > std::fabs(y1 - y0) / rd) {
                const float s = (y1 - y0) / (x1 - x0);
                for (int c = std::min(c0, c1) + 1; c <= std::max(c0, c1); ++c) {
                    // The row where the edge crosses the left border of column c; the zones on
                    // both sides of that border are switched. With cw 10 and rd 25, an edge from
                    // (5, 10) to (35, 40) meets column 2 at y = (20 - 5) * 1 + 10 = 25, so row 1
                    // gets columns 2 and 1.
                    const int r = VacuumZoneIndex((float(c) * cw - x0) * s + y0, rd);
                    if (columns) {
                        SwitchColumn(c, on);
                    } else if (ValidRow(r)) {
                        zone(r, c);
                        zone(r, c - 1);
                    }
                }
            } else {
                const float s = (x1 - x0) / (y1 - y0);
                for (int r = std::min(r0, r1) + 1; r <= std::max(r0, r1); ++r) {
                    // The same with the axes swapped: the column at the upper bound of row r - 1,
                    // switching rows r and r - 1.
                    const int c = VacuumZoneIndex((float(r) * rd - y0) * s + x0, cw);
                    if (columns) {
                        SwitchColumn(c, on);
                    } else if (ValidColumn(c)) {
                        zone(r, c);
                        zone(r - 1, c);
                    }
                }
            }
        }
        boxTest = true;
    }
    // The test is against the box, not the outline, so a zone in a notch of the outline is
    // switched as well when the box contains it.
    if (boxTest) {
        // The box in table coordinates, like the outline.
        const FRECT box(o.box.left + dx, o.box.top + dy, o.box.right + dx, o.box.bottom + dy);
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 9; ++c)
                if (box.Contains(FRECT(float(c) * cw, float(r) * rd, float(c) * cw + cw, float(r) * rd + rd)))
                    zone(r, c);
    }
    return o.outerCount >= 2;
}

namespace {
HN_VacuumWindowFn g_openVacuumWindow = nullptr;
}

void HN_SetVacuumWindow(HN_VacuumWindowFn open)
{
    g_openVacuumWindow = open;
}

void VacuumTable::SetVacuum(HWND parent, float W, float D, float dx, float dy, HN_NestSession* session)
{
    // Opens nothing until a marking or a calibration has set `active`.
    if (!active || !session)
        return;
    if (g_openVacuumWindow)
        g_openVacuumWindow(parent, W, D, dx, dy, session);
}

// Puts the device number, counted from 1, into choice: from the dialog when the options ask for
// it, otherwise by the station's side. 0 means no device, and the caller must stop.
int VacuumTable::ChooseDevice(HWND window, HN_NestSession* session, DeviceChoice* choice)
{
    if (!choice || !session || !session->options)
        return 0;
    const System& sys = session->options->system;
    if (sys.ChooseVCD) {
        const DeviceChoicePlace place{window, session->screenSplit};
        const int32_t vcd = choice->Show(window, place, g_CuttingOptions, NestUnit);
        if (vcd == 0) {
            log_debug("Vacuum->VAC_PumpOnOff, spatny vyber v dialogu");
            return 0;
        }
        choice->vcd = vcd;
        return 1;
    }
    // Of two partner sessions the one with the larger key gets the right device: key 5 with
    // partner 3 takes RightVCD, key 3 with partner 5 takes LeftVCD. A session without a partner
    // takes the left one.
    if (session->partnerKey == 0)
        choice->vcd = sys.LeftVCD;
    else if (session->partnerKey < session->key)
        choice->vcd = sys.RightVCD;
    else
        choice->vcd = sys.LeftVCD;
    return 1;
}

bool VacuumTable::Send(const char* text)
{
    return derOda && derOda->ByPass(text, int(strlen(text))) != 0;
}

// Opens the device at vcdIndex in fixed steps: create, read its info, select, initialise, connect.
// Each failure returns false, with a message box except when no object could be made; `where` only
// labels the log lines.
bool VacuumTable::Connect(HWND owner, const HN_NestSession* session, const char* where, bool checkCutting)
{
    // Refuses while the session's own cutting object is not closed. The test needs the query set
    // by HN_SetCutclassClosedQuery; without one it is skipped.
    if (checkCutting && session && session->cutting && g_cutClosed && !g_cutClosed(session->cutting)) {
        HN_MessageBox(owner, HN_String(1121, "Sorry, device is already open.").c_str(), 1117, "Device Error...",
            MB_ICONSTOP);
        log_debug("%s, jeste reze", where);
        return false;
    }
    derOda = HN_MakeCutDevice(NestUnit);
    if (!derOda) {
        log_debug("%s, nema pamet", where);
        return false;
    }
    derOda->SetWMode(0);
    HN_VCDInfo info;
    if (!derOda->GetInfoVCD(vcdIndex + 1, NestUnit, info)) {
        HN_MessageBox(owner, derOda->GetErrorText(), 2709, "Sarvel Nesting", MB_ICONINFORMATION);
        return false;  // the object stays until the next switching
    }
    derOda->SelectVCD(vcdIndex + 1);
    if (!derOda->InitDriver()) {
        HN_MessageBox(owner, derOda->GetErrorText(), 1117, "Device Error...", MB_ICONSTOP);
        FreeDerOda();
        log_debug("%s, chyba inicializace CA", where);
        return false;
    }
    if (derOda->ConnectDriver(owner, 0) < 1) {
        HN_MessageBox(owner, derOda->GetErrorText(), 1117, "Device Error...", MB_ICONSTOP);
        FreeDerOda();
        log_debug("%s, chyba propojeni s CA", where);
        return false;
    }
    return true;
}

// Switching on makes a fresh connection and leaves it open for later commands; switching off uses
// the open one, or makes one for the purpose, and then drops it.
int VacuumTable::PumpOnOff(HWND owner, HN_NestSession* session, int on)
{
    log_debug("Vacuum->VAC_PumpOnOff,start");
    char text[250];
    snprintf(text, sizeof text, "%s", on ? "PU;\r\nPB 2,1;\r\n" : "PB 2,0;\r\n");
    // With a marking and a connection at hand the device of the last switching is kept, and the
    // operator is not asked again.
    if (!active || !derOda) {
        DeviceChoice choice{};
        if (!ChooseDevice(owner, session, &choice))
            return 0;
        vcdIndex = choice.vcd - 1;
    }
    // vcdIndex survives this, so Connect reopens the same device.
    if (on)
        FreeDerOda();
    if (!derOda && !Connect(owner, session, "Vacuum->VAC_PumpOnOff", true))
        return 0;
    const bool sent = Send(text);
    if (on) {
        if (!sent) {
            HN_TwoBeeps();
            return 0;
        }
        // The zones follow the pump command on the same connection, from the masks as they stand
        // now.
        VCA_PhysicalyInitZones();
        log_debug("Vacuum->VAC_PumpOnOff,stop");
        return 1;
    }
    FreeDerOda();
    return 1;
}

// Switches the table for a calibration, which has no session: no choice dialog and no check for a
// running cut. `vcd` counts from 1 and is used only when no earlier device is in force.
int VacuumTable::CalibrationOnOff(HWND nestWindow, int vcd, int on)
{
    log_debug("Vacuum->CalibrationOnOff,start");
    if (on) {
        char text[2500];
        snprintf(text, sizeof text, "%s", "IN;\r\nPU;\r\nPB 2,1;\r\nSD 100;\r\n");
        if (!active || !derOda)
            vcdIndex = vcd - 1;
        FreeDerOda();
        if (!Connect(nestWindow, nullptr, "Vacuum->CalibrationOnOff", false))
            return 0;
        if (!Send(text)) {
            HN_TwoBeeps();
            return 0;
        }
        // Calibration has no pieces to mark, so the whole table counts as on.
        SetAll();
        active = 1;
        log_debug("Vacuum->CalibrationOnOff,stop");
        return 1;
    }
    char text[2500];
    snprintf(text, sizeof text, "%s", "PU ;\r\nPB 2,0;\r\nSD 100;\r\n");
    if (!active) {
        vcdIndex = vcd - 1;
        // A vcd of 0 gives -1 here: no device was given and none is remembered.
        if (vcdIndex < 0) {
            log_debug("Vacuum->CalibrationOnOff, vcd out of range, probably vacuum already switched off ");
            return 0;
        }
    }
    if (!derOda && !Connect(nestWindow, nullptr, "Vacuum->CalibrationOnOff", false))
        return 0;
    Send(text);
    FreeDerOda();
    return 1;
}

// Sends one line per row, numbered from 0, then zonesEnd. The mask names the zones that are off: a
// row with only columns 0 and 1 on goes out as FullRow without bits 0 and 1. The first line that
// fails ends the transfer, and zonesEnd is then not sent.
int VacuumTable::VCA_PhysicalyInitZones()
{
    if (!derOda) {
        log_debug("Vacuum->VCA_PhysicalyInitZones, nema pamet");
        return 0;
    }
    for (int r = 0; r < Rows; ++r) {
        char line[50];
        snprintf(line, sizeof line, "XX 20,%d,%d;\r\n", r, int(GetOffMask(r)));
        if (!Send(line))
            return 0;
    }
    return Send(zonesEnd) ? 1 : 0;
}
