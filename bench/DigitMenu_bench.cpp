// The piece menu of a digitizing side with 300 pieces of 500 points each: a full repaint of a page
// of cells at the common scale ("Real Piece Size" on), and the menu laid out again after a resize
// (budget 16 ms each). Needs a display (DISPLAY of an Xvfb); the menu is a top-level window over a
// 1280 x 900 main window.
#include "bench/BenchTimer.h"
#include "digitizing/window/DGT_Companions.h"
#include "digitizing/model/DGT_Kus.h"
#include "digitizing/model/DGT_Layout.h"
#include "digitizing/model/DGT_Options.h"
#include "digitizing/model/DGT_Session.h"
#include "digitizing/window/DigitMenu.h"
#include "digitizing/window/DigitPieceView.h"
#include "common/SvHeap.h"
#include "nesting/station/model/HN_Module.h"
// The plain piece-menu toolbar of the station's tests.
#include "digitizing/tests/DigitMenuFixture.h"

#include <commctrl.h>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

const int Pieces = 300;
const int Points = 500;

DGT_Kus* MakePiece(int p)
{
    auto* k = new DGT_Kus();
    k->points = SvHeapAllocArray<tagAPOINT>(Points);
    const double scale = 1.0 + 0.5 * double(p % 7);
    float l = 1e30f, r = -1e30f, b = 1e30f, t = -1e30f;
    for (int i = 0; i < Points; ++i) {
        const double a = 2 * 3.14159265358979 * i / (Points - 1);
        const double rr = (800 + 120 * std::sin(5 * a)) * scale;
        ATR at;
        at.SetPen(1, i > 0);
        const float x = float(rr * std::cos(a)), y = float(0.6 * rr * std::sin(a));
        k->points[i] = tagAPOINT(x, y, at);
        l = std::min(l, x), r = std::max(r, x), b = std::min(b, y), t = std::max(t, y);
    }
    k->pointCount = k->outerCount = Points;
    k->box = FRECT(l, t, r, b);
    k->position = k->box.Center();
    k->materialIndex = p % 5 == 0 ? -1 : 0;
    return k;
}

}  // namespace

int main()
{
    const HINSTANCE module = GetModuleHandleA(nullptr);
    HN_SetModuleInstance(module);
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_BAR_CLASSES};
    InitCommonControlsEx(&icc);
    RegisterKukDigKusClass(module);
    WNDCLASSA wc{};
    wc.lpfnWndProc = MenuDigitProc;
    wc.hInstance = module;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = HBRUSH(GetStockObject(LTGRAY_BRUSH));
    wc.lpszClassName = "NEWMenuDigit";
    RegisterClassA(&wc);
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "BenchMain";
    RegisterClassA(&wc);
    dgt::StationCompanions().menuToolbar = dgttest::PlainMenuToolbar;

    DGT_Session s{};
    DGT_Layout layout(1000, -1);
    dgt::Options options;
    options.ViewMenuInNest = 0;
    s.key = 1000;
    s.layout = &layout;
    s.options = &options;
    s.work = static_cast<DGT_WorkRecord*>(SvHeapAlloc(sizeof(DGT_WorkRecord)));
    s.work->Reset(0, 0);
    s.realSizeInMenu = 1;
    s.secondScreen = 1;  // the main window stays enabled
    layout.styles.Add("Oxford", 0);
    layout.sizes.Add("38", 0);
    layout.widths.Add("G", 0);
    s.mainWindow = CreateWindowExA(0, "BenchMain", "main", WS_POPUP | WS_VISIBLE, 0, 0, 1280, 900, nullptr, nullptr,
                                   module, nullptr);
    s.menuHost = s.mainWindow;
    HWND menu = s.mainWindow ? StartMenuDigit(s) : nullptr;
    if (!menu) {
        printf("digitizing piece menu: not available (no main window or piece menu: no display?)\n");
        return 1;
    }
    char name[16];
    for (int p = 0; p < Pieces; ++p) {
        DGT_Kus* k = MakePiece(p);
        snprintf(name, sizeof name, "P%03d", p);
        k->nameIndex = layout.objectNames.AddText(name);
        if (!layout.AddKus(k) || !s.work->SetMenuEntry(layout.objectCount, layout.objectCount - 1)) {
            printf("the layout cannot hold %d pieces\n", Pieces);
            return 1;
        }
        s.work->menuObjectCount = layout.objectCount;
    }
    MoveWindow(menu, 0, 0, 1280, 900, TRUE);
    ShowWindow(menu, SW_SHOW);
    UpdateWindow(menu);
    svbench::PumpPending();
    const int cells = s.work->cells;
    if (cells < 3 || s.work->menuObjectCount != Pieces) {
        printf("the menu laid out no page (%d cells)\n", cells);
        return 1;
    }
    auto repaint = [&] {
        RedrawWindow(menu, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        GdiFlush();
    };
    repaint();
    const double page = svbench::BestOfMs(20, repaint);
    printf("NEWMenuDigit: repaint of a page of %d cells (%d x %d) at real size, %d pieces of %d points: %.2f ms "
           "(budget 16 ms) %s\n",
           cells, s.work->columns, s.work->rows, Pieces, Points, page, page < 16.0 ? "met" : "missed");
    s.realSizeInMenu = 0;
    printf("NEWMenuDigit: the same page at each cell's own scale: %.2f ms\n", svbench::BestOfMs(20, repaint));
    s.realSizeInMenu = 1;

    // Laid out again after a resize: every other run changes the grid (cells made or destroyed,
    // all refilled, the window sized to the grid).
    RECT c;
    GetClientRect(menu, &c);
    const int W = c.right, H = c.bottom;
    const int cw = s.work->cellRect.right;
    bool narrow = false;
    const double resize = svbench::BestOfMs(20, [&] {
        narrow = !narrow;
        SendMessageA(menu, WM_SIZE, SIZE_RESTORED, MAKELPARAM(narrow ? W - 2 * cw : W, H));
    });
    printf("NEWMenuDigit: MD_Size after a resize (grid of %d cells): %.2f ms (budget 16 ms) %s\n", s.work->cells,
           resize, resize < 16.0 ? "met" : "missed");
    const double same = svbench::BestOfMs(20, [&] { SendMessageA(menu, WM_SIZE, SIZE_RESTORED, MAKELPARAM(W, H)); });
    printf("NEWMenuDigit: MD_Size at the same grid: %.2f ms\n", same);
    const double both = svbench::BestOfMs(10, [&] {
        narrow = !narrow;
        SendMessageA(menu, WM_SIZE, SIZE_RESTORED, MAKELPARAM(narrow ? W - 2 * cw : W, H));
        UpdateWindow(menu);
        GdiFlush();
    });
    printf("NEWMenuDigit: resize and the page drawn: %.2f ms\n", both);

    DestroyWindow(menu);
    DestroyWindow(s.mainWindow);
    svbench::PumpPending();
    s.work->FreeObjects();
    SvHeapRelease(s.work);
    return 0;
}
