/*
 * Sets up and takes down what the digitizing windows share in their module: window classes, menu
 * hooks, common controls, language and cutting options. The hooks are filled by a static
 * initializer at load, before DGT_Attach can run. DGT_Attach stores the module handle first and
 * registers the classes from one table; DGT_Detach reads that handle back to unregister them, then
 * frees the shared objects.
 */
#include "digitizing/window/DGT_Windows.h"
#include "digitizing/window/DGT_Companions.h"
#include "digitizing/window/DGT_Devices.h"
#include "digitizing/window/DGT_Frame.h"
#include "digitizing/window/DGT_InfoView.h"
#include "digitizing/window/DigitCalib.h"
#include "digitizing/model/DGT_Layout.h"
#include "digitizing/window/DGT_SessionTable.h"
#include "digitizing/window/DGT_Tools.h"
#include "digitizing/window/DigitMenu.h"
#include "digitizing/window/DigitPieceView.h"
#include "nesting/station/model/HN_Module.h"
#include "nesting/station/model/HN_Options.h"
#include "nesting/station/window/HN_NestRun.h"
#include "common/CLS_Language.h"
#include "common/WinProc.h"
#include "common/geom/TEState.h"

#include <commctrl.h>
#include <cstring>
#include <new>

namespace {

struct StationClass
{
    const char* name;
    UINT style;
    int extra;
    const char* icon;
    const char* smallIcon;
    const char* cursor;  // of the module; null: the arrow
    int brush;
};

const UINT Plain = CS_BYTEALIGNCLIENT | CS_HREDRAW | CS_VREDRAW;

// The names are also compared in RegisterStationClasses to choose the procedure, so a renamed row
// must be changed there too, or it falls through to WindowObject::Proc. The first row reserves one
// pointer of window bytes, 8 in a 64-bit build.
const StationClass Classes[] = {
    {"DigitArrea", Plain | CS_DBLCLKS, int(sizeof(LONG_PTR)), "hDigit", "hDigit", "FREE", BLACK_BRUSH},
    {"DView", Plain, 0, "TWC", "TWCSM", nullptr, LTGRAY_BRUSH},
    {"DTools", Plain, 0, "TWC", "TWCSM", nullptr, LTGRAY_BRUSH},
    {"DCalib", Plain, 0, "CMI_NEST", "CMI_NEST", nullptr, LTGRAY_BRUSH},
    {"WCvacuum", Plain | CS_DBLCLKS, 0, "CMI_NEST", "CMI_NEST", nullptr, BLACK_BRUSH},
    {"VacuumMenu", Plain, 0, "CMI_NEST", "CMI_NEST", nullptr, LTGRAY_BRUSH},
};

// The station's own companions of the main window, in place from the library's load on (and in a
// program that compiles the station in), so that the windows below them never name them.
const bool CompanionsInstalled = [] {
    dgt::Companions& c = dgt::StationCompanions();
    c.startMenu = StartMenuDigit;
    // The lambda fits AskEndCut to the hook's signature: the session is dropped and the owner
    // fills both arguments.
    c.askEndCut = [](HWND owner, DGT_Session&) { return dgt::AskEndCut(owner, owner); };
    c.menuProc = MenuDigitProc;
    c.menuToolbar = CreateMenuToolbar;
    c.menuTooltip = dgt::ToolbarTooltipText;
    return true;
}();

}  // namespace

// Returns 1 only if every class was registered. A failure, such as a name already registered for
// the module, does not stop the rows after it.
int RegisterStationClasses(HINSTANCE module)
{
    int ok = 1;
    for (const StationClass& c : Classes) {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.style = c.style;
        // The main, info and calibration windows' procedures make their window objects (tests
        // register them in classes of their own); the tool window, the vacuum window and its tool
        // window are made with their objects (dgt::CreateToolWindow, VacuumWin).
        wc.lpfnWndProc = strcmp(c.name, "DigitArrea") == 0 ? DigitFrameProc
                         : strcmp(c.name, "DView") == 0    ? InfoViewProc
                         : strcmp(c.name, "DCalib") == 0   ? dgt::DCalibProc
                                                           : sv::WindowObject::Proc;
        wc.cbWndExtra = c.extra;
        wc.hInstance = module;
        wc.hIcon = LoadIconA(module, c.icon);
        // LR_SHARED leaves the icon to the system, so it must not be destroyed here.
        wc.hIconSm = HICON(LoadImageA(module, c.smallIcon, IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                      GetSystemMetrics(SM_CYSMICON), LR_SHARED));
        wc.hCursor = c.cursor ? LoadCursorA(module, c.cursor) : nullptr;
        // The arrow also steps in when the module's cursor cannot be loaded.
        if (!wc.hCursor)
            wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.hbrBackground = HBRUSH(GetStockObject(c.brush));
        wc.lpszClassName = c.name;
        if (!RegisterClassExA(&wc))
            ok = 0;
    }
    return ok;
}

// Windows refuses to unregister a class while a window of it exists, so the windows must be
// destroyed first.
void UnregisterStationClasses(HINSTANCE module)
{
    for (const StationClass& c : Classes)
        UnregisterClassA(c.name, module);
}

void DGT_Attach(HINSTANCE module)
{
    HN_SetModuleInstance(module);
    dgt::StationSides() = dgt::TableSides();
    RegisterStationClasses(module);
    RegisterKukkusClass(module);
    RegisterKukDigKusClass(module);
    // A language already loaded is kept.
    if (!g_Language.IsLoaded())
        g_Language.Init("SVD", 0x409, 0x409);
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_BAR_CLASSES | ICC_PAGESCROLLER_CLASS};
    InitCommonControlsEx(&icc);
    // The test keeps a repeated attach from leaking the first object. If memory runs out the
    // pointer stays null.
    if (!g_CuttingOptions)
        g_CuttingOptions = new (std::nothrow) CUTOPT("Ombrel", "Sarvel\\Digit", "Digitize\\Cutting");
}

void DGT_Detach()
{
    UnregisterStationClasses(HN_ModuleInstance());
    UnregisterKukkusClass(HN_ModuleInstance());
    UnregisterKukDigKusClass(HN_ModuleInstance());
    HN_FreeFrameBrush();
    delete g_CuttingOptions;
    // Cleared so that a later DGT_Attach creates the options again.
    g_CuttingOptions = nullptr;
    // By now the cutting options are gone, so freeing a session must not rely on them.
    g_DgtSessions.Free();
}
