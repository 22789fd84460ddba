// The vacuum table's window half: the vacuum window over the nesting window and its loop, and
// the pump switched from that window.
#include "nesting/station/window/VacuumWin.h"
#include "nesting/station/cut/VacuumTable.h"
#include "nesting/station/model/HN_Module.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/window/HN_NestWindows.h"
#include "runtime/Log.h"

namespace {

void OpenVacuumWindow(HWND parent, float W, float D, float dx, float dy, HN_NestSession* session)
{
    log_debug("Vacuum->SetVacuum,start");
    VacuumWindowParams params{parent, W, D, dx, dy, session, nullptr};
    RECT r{};
    GetWindowRect(session->windows->hwnd, &r);
    RunVacuumWindow(params, r);
}

[[maybe_unused]] const bool g_vacuumWindowInstalled = (HN_SetVacuumWindow(OpenVacuumWindow), true);

}  // namespace

int VacuumTable::VAC_PumpOnOff(HWND vacuumWindow, int on)
{
    const VacuumWindowParams* p = VacuumWindow::ParamsOf(vacuumWindow);
    return PumpOnOff(vacuumWindow, p ? p->session : nullptr, on);
}
