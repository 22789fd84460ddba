// The order manager's command layer: the enabling of the commands once the modules are known,
// beside a state round trip for every item of the menu (its state read and set again), and the
// open dialog's preview text of a 5 MB DXF, beside one ReadFile of the file and a walk of its
// lines.
#include "bench/BenchTimer.h"
#include "common/CLS_Language.h"
#include "ordermanager/OM_App.h"
#include "ordermanager/OM_FileDialog.h"
#include "ordermanager/OM_Modules.h"
#include <windows.h>
#include <commctrl.h>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

// Blocks of closed outlines, one piece per block, until the file has `bytes` bytes.
bool WriteDxf(const std::string& path, long bytes)
{
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f)
        return false;
    std::fprintf(f, "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n 70\n2\n"
                    "  0\nLAYER\n  2\n1\n 70\n0\n 62\n1\n  6\nCONTINUOUS\n"
                    "  0\nLAYER\n  2\n4\n 70\n0\n 62\n4\n  6\nCONTINUOUS\n  0\nENDTAB\n  0\nENDSEC\n"
                    "  0\nSECTION\n  2\nBLOCKS\n");
    for (int b = 0; std::ftell(f) < bytes; ++b) {
        std::fprintf(f, "  0\nBLOCK\n  8\n0\n  2\nP%d\n 70\n0\n 10\n0.0\n 20\n0.0\n", b);
        std::fprintf(f, "  0\nLWPOLYLINE\n  8\n1\n 90\n400\n 70\n1\n");
        for (int i = 0; i < 400; ++i) {
            const double a = 6.283185307179586 * i / 400;
            std::fprintf(f, " 10\n%.4f\n 20\n%.4f\n", 50 + 40 * std::cos(a), 50 + 30 * std::sin(a));
        }
        std::fprintf(f, "  0\nENDBLK\n  8\n0\n");
    }
    std::fprintf(f, "  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n  0\nENDSEC\n  0\nEOF\n");
    return std::fclose(f) == 0;
}

}  // namespace

// The goals: ratios to the reference timed beside each figure in the same run.
const double GoalPreview = 2.9;
const double GoalStates = 92.0;

int main()
{
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    const std::string dxf = std::string(temp) + "om_preview_bench.dxf";
    if (!WriteDxf(dxf, 5L * 1024 * 1024)) {
        std::printf("cannot write %s\n", dxf.c_str());
        return 1;
    }
    std::string text;
    const double preview = svbench::MedianOfMs(5, [&] { text = BuildPreviewText(dxf.c_str()); });
    const double walk = svbench::ReadAndWalkMs(dxf.c_str());
    DeleteFileA(dxf.c_str());
    std::printf("preview text of a 5 MB DXF: %.1f ms\n", preview);
    svbench::Ratio("preview text of a 5 MB DXF", preview, "one ReadFile and a walk of its lines", walk, GoalPreview);
    std::printf("  %s\n", text.substr(text.rfind("Num. pieces")).c_str());

    // The real main window with its toolbar and menu; the modules of the program's folder.
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&icc);
    OM_App& app = App();
    app.instance = GetModuleHandleA(nullptr);
    app.current.reset(new OM_Operator());
    CreateOrders();
    RegisterMainWindowClass(app.instance);
    RegisterPaneClasses(app.instance);
    app.menu = LangLoadMenu("MENU_ORDMAN");
    HWND window = CreateWindowExA(0, kMainClassName, "", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, nullptr, nullptr,
                                  app.instance, nullptr);
    if (!window || !app.menu) {
        std::printf("no main window\n");
        return 1;
    }
    SetMenu(window, app.menu);
    ClearModulePresenceForTests();
    const double first = svbench::MedianOfMs(1, [] { UpdateCommandStates(); });
    const double states = svbench::MedianOfMs(200, [] { UpdateCommandStates(); });
    int items = 0;
    const double trips = svbench::MedianOfMs(200, [&] {
        items = 0;
        for (int m = 0; m < GetMenuItemCount(app.menu); ++m) {
            HMENU sub = GetSubMenu(app.menu, m);
            for (int i = 0; sub && i < GetMenuItemCount(sub); ++i) {
                const UINT state = GetMenuState(sub, UINT(i), MF_BYPOSITION);
                EnableMenuItem(sub, UINT(i), MF_BYPOSITION | (state & (MF_GRAYED | MF_DISABLED)));
                ++items;
            }
        }
    });
    std::printf("UpdateCommandStates: first %.2f ms (modules tested), then %.3f ms; the state of each of the menu's %d "
                "items read and set %.3f ms\n",
                first, states, items, trips);
    svbench::Ratio("UpdateCommandStates", states, "a state round trip a menu item", trips, GoalStates);
    // The part of it that is the toolbar's: its buttons told the states they have, one message
    // each, as UpdateCommandStates tells them.
    HWND bar = Frame().toolbar;
    std::vector<std::pair<UINT, BOOL>> buttons;
    for (UINT id : {40024u, 40020u, 40021u, 40017u, 40018u, 40036u, 1111u, 40025u, 40019u, 40022u})
        buttons.emplace_back(id, BOOL(SendMessageA(bar, TB_ISBUTTONENABLED, id, 0) != 0));
    const double told = svbench::MedianOfMs(200, [&] {
        for (const auto& b : buttons)
            SendMessageA(bar, TB_ENABLEBUTTON, b.first, MAKELPARAM(b.second, 0));
    });
    std::printf("UpdateCommandStates: of it the toolbar's %zu buttons told their states %.3f ms\n", buttons.size(), told);
    DestroyWindow(window);
    return 0;
}
