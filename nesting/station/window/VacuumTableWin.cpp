// The vacuum table's window half: the vacuum window over the nesting window and its loop, and
// the pump switched from that window.
#include "VacuumWin.h"
#include "nesting/station/cut/VacuumTable.h"
#include "nesting/station/model/HN_Module.h"
#include "nesting/station/model/HN_NestSession.h"
#include "HN_NestWindows.h"
#include "runtime/Log.h"

namespace {

void OpenVacuumWindow(HWND parent, float W, float D, float dx, float dy, HN_NestSession* session)
{
    log_debug("Vacuum->SetVacuum,start");
    VacuumWindowParams params{parent, W, D, dx, dy, session};
    VacuumWindow window(params);
    RECT r{};
    GetWindowRect(session->windows->hwnd, &r);
    HWND w = CreateWindowExA(WS_EX_CLIENTEDGE, "WCvacuum", "Projector Vacuum",
                             WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, r.left, r.top,
                             r.right - r.left, r.bottom - r.top, parent, nullptr, HN_ModuleInstance(), &window);
    if (!w)
        return;
    log_debug("Vacuum->SetVacuum,create window is OK");
    if (parent)
        EnableWindow(parent, FALSE);
    MSG m;
    while (IsWindow(w)) {
        const BOOL got = GetMessageA(&m, nullptr, 0, 0);
        if (got == 0) {
            // The program ends: the window goes first, the quit goes on to the outer loop.
            DestroyWindow(w);
            PostQuitMessage(int(m.wParam));
            break;
        }
        if (got < 0 || (m.hwnd == w && m.message == WM_DESTROY))
            break;
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    if (IsWindow(w))
        DestroyWindow(w);
    log_debug("Vacuum->SetVacuum,stop");
    if (parent)
        EnableWindow(parent, TRUE);
}

[[maybe_unused]] const bool g_vacuumWindowInstalled = (HN_SetVacuumWindow(OpenVacuumWindow), true);

}  // namespace

int VacuumTable::VAC_PumpOnOff(HWND vacuumWindow, int on)
{
    const VacuumWindowParams* p = VacuumWindow::ParamsOf(vacuumWindow);
    return PumpOnOff(vacuumWindow, p ? p->session : nullptr, on);
}
