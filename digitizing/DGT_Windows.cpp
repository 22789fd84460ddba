/*
 * Sets up and tears down the station's module state and window classes, and runs the main window's
 * procedure. DGT_Attach registers the classes and makes the language and options ready; DGT_Detach
 * releases them and the sessions. Each main window keeps its session pointer in its extra bytes,
 * and a shared count of these windows decides when the message loop ends. A session must be the
 * active one before its window is created, because WM_CREATE picks it up from the session table.
 */
#include "DGT_Windows.h"
#include "DGT_Layout.h"
#include "DGT_SessionTable.h"
#include "DGT_View.h"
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

int g_mainWindows = 0;

// Reads the class's extra bytes, which exist only for "DigitArrea". They start as zero, so a
// message that arrives before WM_CREATE finds no session.
DGT_Session* SessionOf(HWND window)
{
    return reinterpret_cast<DGT_Session*>(GetWindowLongPtrA(window, 0));
}

// The view shows the whole table in the client area, widened or lengthened to its aspect.
void FitView(HWND window, DGT_View& v, const DGT_Session& s)
{
    GetClientRect(window, &v.m_Device);
    v.m_World.Set(0, s.tableLength, s.tableWidth, 0);
    // The world is already set to the plain table here, so an empty client area, as in a minimized
    // window, leaves it unwidened and avoids a division by zero.
    const long ww = s.tableWidth, wh = s.tableLength;
    const long dw = v.m_Device.right - v.m_Device.left, dh = v.m_Device.bottom - v.m_Device.top;
    if (ww <= 0 || wh <= 0 || dw <= 0 || dh <= 0)
        return;
    const double rw = double(ww) / double(wh), rd = double(dw) / double(dh);
    if (rw > rd)
        v.m_World.bottom -= long(double(ww) / rd - double(wh));
    else
        v.m_World.right += long(double(wh) * rd - double(ww));
}

// The main window until its own procedure lands: it takes its session from the active key,
// links a later window's session with the one made before it, maps its view onto its client
// area, and the last one destroyed ends the run's loop.
LRESULT DigitArreaProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_SIZE: {
        DGT_Session* s = SessionOf(window);
        // A window that is no longer its session's main window must not remap the view.
        if (DGT_View* v = s && s->mainWindow == window ? DGT_SessionView(s) : nullptr)
            FitView(window, *v, *s);
        return DefWindowProcA(window, msg, wParam, lParam);
    }
    case WM_CREATE: {
        DGT_Session* s = g_DgtSessions.GetActive();
        SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(s));
        // Counted even without a session, because WM_DESTROY counts down for every window.
        ++g_mainWindows;
        if (!s)
            return 0;
        s->mainWindow = window;
        if (DGT_View* v = DGT_SessionView(s))
            FitView(window, *v, *s);
        const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        // The creation parameter is a key, not a pointer: 1 looks up session 0 and links the two
        // both ways, while 0 has no predecessor.
        const int32_t key = int32_t(reinterpret_cast<INT_PTR>(cs->lpCreateParams));
        if (key != 0)
            if (DGT_Session* partner = FindDgtSession(key - 1)) {
                partner->partnerKey = s->key;
                s->partnerKey = partner->key;
            }
        return 0;
    }
    case WM_DESTROY: {
        DGT_Session* s = SessionOf(window);
        // Cleared first, so messages that still follow, such as WM_NCDESTROY, find no session.
        SetWindowLongPtrA(window, 0, 0);
        // A session the table has freed meanwhile is not touched.
        if (s && FindDgtSession(s->key) == s && s->mainWindow == window)
            s->mainWindow = nullptr;
        if (--g_mainWindows <= 0) {
            g_mainWindows = 0;
            PostQuitMessage(0);
        }
        return 0;
    }
    default:
        return DefWindowProcA(window, msg, wParam, lParam);
    }
}

// One row per window class; RegisterStationClasses picks the window procedure by the class name,
// so renaming a row here also changes its procedure.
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

const StationClass Classes[] = {
    {"DigitArrea", Plain | CS_DBLCLKS, int(sizeof(LONG_PTR)), "hDigit", "hDigit", "FREE", BLACK_BRUSH},
    {"DView", Plain, 0, "TWC", "TWCSM", nullptr, LTGRAY_BRUSH},
    {"DTools", Plain, 0, "TWC", "TWCSM", nullptr, LTGRAY_BRUSH},
    {"DCalib", Plain, 0, "CMI_NEST", "CMI_NEST", nullptr, LTGRAY_BRUSH},
    {"WCvacuum", Plain | CS_DBLCLKS, 0, "CMI_NEST", "CMI_NEST", nullptr, BLACK_BRUSH},
    {"VacuumMenu", Plain, 0, "CMI_NEST", "CMI_NEST", nullptr, LTGRAY_BRUSH},
};

}  // namespace

int RegisterStationClasses(HINSTANCE module)
{
    int ok = 1;
    for (const StationClass& c : Classes) {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.style = c.style;
        // The companions keep the default procedure until their windows are built.
        wc.lpfnWndProc = strcmp(c.name, "DigitArrea") == 0 ? sv::GuardedWndProc<DigitArreaProc> : DefWindowProcA;
        // The vacuum window and its tool window are window objects (VacuumWin).
        if (strcmp(c.name, "WCvacuum") == 0 || strcmp(c.name, "VacuumMenu") == 0)
            wc.lpfnWndProc = sv::WindowObject::Proc;
        wc.cbWndExtra = c.extra;
        wc.hInstance = module;
        wc.hIcon = LoadIconA(module, c.icon);
        // LR_SHARED leaves the small icon to the system, so nothing here has to destroy it.
        wc.hIconSm = HICON(LoadImageA(module, c.smallIcon, IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                      GetSystemMetrics(SM_CYSMICON), LR_SHARED));
        wc.hCursor = c.cursor ? LoadCursorA(module, c.cursor) : nullptr;
        // Covers both a class without a cursor of its own and a module cursor that failed to load.
        if (!wc.hCursor)
            wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.hbrBackground = HBRUSH(GetStockObject(c.brush));
        wc.lpszClassName = c.name;
        // One failure makes the result 0, but the remaining classes are still registered.
        if (!RegisterClassExA(&wc))
            ok = 0;
    }
    return ok;
}

// Windows refuses to unregister a class that still has windows, so they have to be destroyed
// before this.
void UnregisterStationClasses(HINSTANCE module)
{
    for (const StationClass& c : Classes)
        UnregisterClassA(c.name, module);
}

void DGT_Attach(HINSTANCE module)
{
    HN_SetModuleInstance(module);
    RegisterStationClasses(module);
    if (!g_Language.IsLoaded())
        g_Language.Init("SVD", 0x409, 0x409);
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_BAR_CLASSES | ICC_PAGESCROLLER_CLASS};
    InitCommonControlsEx(&icc);
    // Existing options are kept; without memory for new ones the pointer stays null.
    if (!g_CuttingOptions)
        g_CuttingOptions = new (std::nothrow) CUTOPT("Ombrel", "Sarvel\\Digit", "Digitize\\Cutting");
}

void DGT_Detach()
{
    UnregisterStationClasses(HN_ModuleInstance());
    HN_FreeFrameBrush();
    delete g_CuttingOptions;
    g_CuttingOptions = nullptr;
    g_DgtSessions.Free();
}

int DGT_MainWindowCount()
{
    return g_mainWindows;
}
