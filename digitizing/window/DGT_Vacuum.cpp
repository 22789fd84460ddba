/*
 * Takes the operator from a device choice to the vacuum window and carries the window's pump
 * commands to the cutter. TWC_HandVacuum reads a device's area and origin, lets go of the device,
 * marks zones through InitVacuum and hands over to SetVacuum. While the window runs, it calls back
 * into StationVacuumView for painting, coordinates and the pump. The state they share is the
 * session's VacuumTable: it keeps the zone rows, the device index and, between pump on and pump
 * off, the open cutter itself.
 */
#include "digitizing/window/DGT_Vacuum.h"
#include "digitizing/window/DGT_Sides.h"
#include "digitizing/window/DGT_Devices.h"
#include "digitizing/model/DGT_Kus.h"
#include "digitizing/model/DGT_Layout.h"
#include "digitizing/model/DGT_Options.h"
#include "digitizing/model/DGT_Session.h"
#include "digitizing/window/DGT_SessionTable.h"
#include "digitizing/model/DGT_View.h"
#include "digitizing/window/DGT_ViewDraw.h"
#include "nesting/station/cut/Cutclass.h"
#include "nesting/station/cut/VacuumTable.h"
#include "nesting/station/model/HN_CutDevice.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/model/HN_NestView.h"
#include "nesting/station/model/MirrCalib.h"
#include "nesting/station/window/VacuumWin.h"
#include "common/CLS_Language.h"
#include "common/MTH_Units.h"
#include "common/ScopedWin.h"
#include "runtime/Log.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace dgt {

namespace {

// The vacuum commands work in thousandths of an inch.
const int VacuumUnit = MTH_Units::MILS;

void DeviceError(HWND owner, const std::string& text)
{
    HN_MessageBox(owner, text, 1117, "Device Error ...", MB_ICONHAND);
}

// A cutting object may exist with its job already closed; only one still open bars the pump
// command from opening a cutter of its own.
bool JobOpen(const DGT_Session& s)
{
    return s.cutting && !s.cutting->IsClosed();
}

// The vacuum window's side of the station: the session's view and calibration, its table and
// the pump through the station's device choice.
class StationVacuumView final : public VacuumView {
public:
    explicit StationVacuumView(DGT_Session& s) : s_(s) {}

    VacuumTable* Table() override { return SessionVacuum(s_); }

    // Runs the drawing path backwards: Paint calibrates with 0 and then goes to device pixels, so
    // here the pixel goes to the table first and the calibration is called with 1. On false, tx
    // and ty are left untouched.
    bool DevToTable(int x, int y, float& tx, float& ty) override
    {
        const DGT_View* v = DGT_SessionView(&s_);
        if (!v)
            return false;
        tx = v->DevToWorldXF(x);
        ty = v->DevToWorldYF(y);
        HN_CalibMap(s_.mirror, &tx, &ty, 1);
        return true;
    }

    // The order matters: DGT_Paint first copies the session's origin and scale into the view and
    // draws the main picture, then the switched-on zones are filled over it, and the dotted grid
    // comes last so that the fills don't cover it. Without a table the grid is still drawn.
    void Paint(HWND window, HDC dc, const VacuumWindowParams& p) override
    {
        DGT_View* v = DGT_SessionView(&s_);
        VacuumTable* t = Table();
        if (!v || !s_.options)
            return;
        // The view with its work area as the main window shows it.
        DGT_Paint(*v, s_, dc, window);
        const COLORREF grid = s_.options->color[Color::Grid];
        // Ten columns by four rows, the same split DGT_DrawVacuumGrid uses; the two must agree or
        // fills and grid lines part. With W 1000 and dx 20 a zone is 100 wide, and column 3 spans
        // 280 to 380.
        const float zw = p.W / 10.0f, zh = p.D / 4.0f;
        if (t) {
            sv::ScopedBrush brush(CreateSolidBrush(grid));
            sv::ScopedPen pen(CreatePen(PS_SOLID, 1, grid));
            // Declared after the brush and pen, so destroyed before them: a GDI object must not be
            // deleted while it is still selected.
            sv::ScopedSelect b(dc, brush.Get()), pn(dc, pen.Get());
            for (int r = 0; r < VacuumTable::Rows; ++r)
                for (int c = 0; c < VacuumTable::Columns; ++c) {
                    // Bit c of a row's mask is column c: a mask of 5 fills columns 0 and 2.
                    if (!(t->GetRow(r) & (1u << c)))
                        continue;
                    float x1 = float(c) * zw - p.dx, y1 = float(r) * zh - p.dy;
                    float x2 = float(c + 1) * zw - p.dx, y2 = float(r + 1) * zh - p.dy;
                    HN_CalibMap(s_.mirror, &x1, &y1, 0);
                    HN_CalibMap(s_.mirror, &x2, &y2, 0);
                    const LONG dx1 = LONG(v->WorldToDevX(x1)), dy1 = LONG(v->WorldToDevY(y1));
                    const LONG dx2 = LONG(v->WorldToDevX(x2)), dy2 = LONG(v->WorldToDevY(y2));
                    const POINT pts[5] = {{dx1, dy1}, {dx1, dy2}, {dx2, dy2}, {dx2, dy1}, {dx1, dy1}};
                    Polygon(dc, pts, 5);
                }
        }
        DGT_DrawVacuumGrid(*v, s_.mirror, dc, 0, p.W, p.D, p.dx, p.dy, grid);
        log_debug("Nest->Paint, stop");
    }

    // The session's work state holds the tool window's handle from here until Exiting clears it,
    // so that no handle outlives its window there.
    void Created(HWND, HWND tool) override
    {
        if (s_.work)
            s_.work->vacuumWindow = tool;
    }

    void Exiting(HWND) override
    {
        if (s_.work)
            s_.work->vacuumWindow = nullptr;
    }

    // The pump flag follows only a text the cutter accepted.
    void Pump(HWND window, int id, int& flag) override
    {
        VacuumTable* t = Table();
        if (!t)
            return;
        // Every id other than ID_VC_PUMPON counts as pump off.
        if (id == ID_VC_PUMPON) {
            if (VAC_PumpOnOff(*t, window, s_, 1))
                flag = 1;
        } else if (VAC_PumpOnOff(*t, window, s_, 0)) {
            flag = 0;
        }
    }

private:
    DGT_Session& s_;
};

}  // namespace

VacuumTable* SessionVacuum(DGT_Session& s)
{
    if (!s.layout)
        return nullptr;
    // The layout owns the table, and its settings are made once, at creation; callers only borrow
    // the pointer.
    if (!s.layout->vacuum) {
        s.layout->vacuum.reset(new VacuumTable);
        s.layout->vacuum->SetZonesEnd(ZonesEndText);
        s.layout->vacuum->SetPumpOffOnClose(true);
    }
    return s.layout->vacuum.get();
}

int InitVacuum(VacuumTable& table, DGT_Kus* const* pieces, int32_t count, float W, float H, float ox, float oy,
               uint8_t columns)
{
    log_debug("Vacuum->InitVacuum,start");
    // An active table keeps the zones it has, and the pieces are marked on top of them.
    if (!table.IsActive())
        table.ClearAll();
    bool processed = false;
    for (int32_t i = 0; pieces && i < count; ++i) {
        const DGT_Kus* k = pieces[i];
        if (!k || !k->points)
            continue;
        // Only the outer boundary counts; inner lines follow it in the same array. The smaller
        // count keeps the outline inside the points: outerCount 40 with pointCount 25 gives 25.
        const VacuumOutline outline{k->points, std::min(k->outerCount, k->pointCount), k->box};
        table.MarkOutline(outline, W, H, ox, oy, columns, true, true);
        processed = true;
    }
    if (processed)
        table.Activate();
    log_debug("Vacuum->InitVacuum,stop and senddata=%d", int(table.IsActive()));
    return 1;
}

void SetVacuum(HWND owner, float W, float H, float ox, float oy, DGT_Session* session)
{
    VacuumTable* t = session ? SessionVacuum(*session) : nullptr;
    if (!t || !t->IsActive())
        return;
    log_debug("Vacuum->SetVacuum,start");
    // Lives in this stack frame while params holds just its address, so the window's loop must end
    // before this function returns.
    StationVacuumView view(*session);
    VacuumWindowParams params{owner, W, H, ox, oy, nullptr, &view};
    RECT cover{};
    GetWindowRect(session->mainWindow ? session->mainWindow : owner, &cover);
    RunVacuumWindow(params, cover);
}

// The table is not asked here; callers with an active one take its index themselves. A result of 0
// is ambiguous without assigned: false means cancelled or no options, true means the side's
// assignment is 0, and callers then carry on.
int32_t VacuumDevice(HWND owner, DGT_Session& s, const char* cancelLog, bool* assigned)
{
    if (assigned)
        *assigned = false;
    if (!s.options)
        return 0;
    const System& sys = s.options->system;
    if (sys.ChooseVCD) {
        int32_t number = 0;
        if (ChooseDevice(owner, &s, nullptr, &number) == 0) {
            log_debug("%s", cancelLog);
            return 0;
        }
        return number;
    }
    if (assigned)
        *assigned = true;
    return s.IsLeftSide() ? sys.LeftVCD : sys.RightVCD;
}

int VCA_PhysicalyInitZones(VacuumTable& table)
{
    return table.VCA_PhysicalyInitZones();
}

int VAC_PumpOnOff(VacuumTable& table, HWND window, DGT_Session& s, int on)
{
    log_debug("Vacuum->VAC_PumpOnOff,start");
    const char* text = on ? PumpOnText : PumpOffText;
    int32_t number = 0;
    if (table.IsActive() && table.GetDerOda()) {
        number = table.GetVcdIndex() + 1;
    } else {
        bool assigned = false;
        number = VacuumDevice(window, s, "Vacuum->VAC_PumpOnOff, spatny vyber v dialogu", &assigned);
        if (number == 0 && !assigned)
            return 0;
        // Device numbers count from 1, the table's index from 0: device 3 is stored as 2 and read
        // back with + 1.
        if (assigned)
            table.SetVcdIndex(number - 1);
    }
    // Pump on starts with a fresh cutter. The release must follow the number's choice above, which
    // depends on whether a cutter is held.
    if (on)
        table.FreeDerOda();
    // Pump off goes through the held cutter; without one a cutter is opened for the command.
    if (!table.GetDerOda()) {
        if (JobOpen(s)) {
            DeviceError(window, LangText(1121, "Sorry, device is already open."));
            log_debug("Vacuum->VAC_PumpOnOff, jeste reze");
            return 0;
        }
        std::unique_ptr<HN_CutDevice> cutter = HN_MakeCutDevice(VacuumUnit);
        if (!cutter) {
            log_debug("Vacuum->VAC_PumpOnOff, nema pamet");
            return 0;
        }
        cutter->SetWMode(0);
        HN_VCDInfo info;
        cutter->GetInfoVCD(number, VacuumUnit, info);
        cutter->SelectVCD(number);
        if (!cutter->InitDriver()) {
            DeviceError(window, cutter->GetErrorText());
            log_debug("Vacuum->VAC_PumpOnOff, chyba inicializace CAWJ");
            return 0;
        }
        if (cutter->ConnectDriver(window, 0) < 1) {
            DeviceError(window, cutter->GetErrorText());
            log_debug("Vacuum->VAC_PumpOnOff, chyba propojeni s CAWJ");
            return 0;
        }
        // Ownership passes to the table only once the cutter is connected; on the earlier returns
        // the unique_ptr destroys it. ByPassText below then has a held cutter to send through.
        table.HoldDerOda(std::move(cutter));
    }
    const int sent = table.ByPassText(text);
    if (on) {
        if (!sent) {
            MessageBeep(UINT(-1));
            MessageBeep(MB_ICONEXCLAMATION);
            return 0;
        }
        // The zones' result is not looked at: 1 tells only that the pump text was accepted.
        VCA_PhysicalyInitZones(table);
        log_debug("Vacuum->VAC_PumpOnOff,stop");
        return 1;
    }
    // Released whether or not the text was accepted; the answer was kept in sent beforehand.
    table.FreeDerOda();
    return sent;
}

}  // namespace dgt

int TWC_HandVacuum(HWND window)
{
    log_debug("CutFce->TWC_HandVacuum,start");
    DGT_Session* s = dgt::SideOfWindow(window);
    VacuumTable* table = s ? dgt::SessionVacuum(*s) : nullptr;
    if (!s || !table)
        return 0;
    int32_t p = 0;
    if (table->IsActive()) {
        p = table->GetVcdIndex() + 1;
    } else {
        bool assigned = false;
        p = dgt::VacuumDevice(window, *s, "CutFce->ILCCut, spatny vyber v dialogu", &assigned);
        if (p == 0 && !assigned)
            return 0;
    }
    std::unique_ptr<HN_CutDevice> device = HN_MakeCutDevice(MTH_Units::MILS);
    if (!device) {
        log_debug("CutFce->ILCCut, nema pamet");
        return 0;
    }
    device->SetWMode(0);
    HN_VCDInfo info;
    device->GetInfoVCD(p, MTH_Units::MILS, info);
    device->SelectVCD(p);
    if (!device->InitDriver()) {
        HN_MessageBox(window, device->GetErrorText(), 1117, "Device Error ...", MB_ICONHAND);
        log_debug("CutFce->ILCCut, chyba inicializace CAWJ");
        return 0;
    }
    // Read in the same unit as the areas in info, since the zones are shifted by them. They need
    // the initialised driver, so they are taken before FreeDriver.
    const float ox = device->GetMoveOriginX(MTH_Units::MILS);
    const float oy = device->GetMoveOriginY(MTH_Units::MILS);
    device->FreeDriver();
    // The device is given up before the window opens, because the pump command opens a cutter of
    // its own; info, ox and oy are local and outlast it.
    device.reset();
    // For any other model the command ends here with 1 and shows no window.
    if (info.model == "Zund LC2400") {
        // The pieces to cut: none are handed to the command in this station.
        std::vector<DGT_Kus*> pieces;
        dgt::InitVacuum(*table, pieces.data(), int32_t(pieces.size()), info.areaX, info.areaY, ox, oy, 1);
        dgt::SetVacuum(window, info.areaX, info.areaY, ox, oy, s);
    }
    return 1;
}
