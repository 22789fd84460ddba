// The piece menu of a digitizing side with 300 pieces of 500 points each: a full repaint of a page
// of cells at the common scale ("Real Piece Size" on), and the menu laid out again after a resize,
// each beside the platform's least for the same windows, timed in the same run: a top-level
// window of the menu's size with bare child windows of the cells' places and styles, each drawing
// one polyline of 500 points (repainted the same way; for the re-layout, the same children made,
// destroyed and moved, from a painted state), the two by turns. Goal: at most 1.5 x the bare windows, medians of 20. Needs a display
// (DISPLAY of an Xvfb); the menu is a top-level window over a 1280 x 900 main window.
#include "bench/BareWindows.h"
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
#include <vector>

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
    svbench::Register(module, "NEWMenuDigit", MenuDigitProc, LTGRAY_BRUSH);
    svbench::Register(module, "BenchMain", DefWindowProcA, LTGRAY_BRUSH);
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
    // The cells' places and style for the bare windows.
    std::vector<RECT> places;
    DWORD cellStyle = 0;
    for (int k = 1; k <= cells; ++k)
        svbench::Bare::PlaceOf(s.work->cellWindows[k], menu, places, cellStyle);
    svbench::Bare bare;
    bare.Make(module, menu, places, cellStyle);
    svbench::PumpPending();

    auto repaint = [&] {
        RedrawWindow(menu, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        GdiFlush();
    };
    repaint();
    bare.Repaint();
    // By turns, so that other work on the machine weighs on both alike.
    const auto medians = svbench::MediansByTurns(20, repaint, [&] { bare.Repaint(); });
    const double page = medians.first, barePage = medians.second;
    printf("NEWMenuDigit: repaint of a page of %d cells (%d x %d) at real size, %d pieces of %d points: %.2f ms; "
           "%d bare windows of one polyline each: %.2f ms (medians of 20)\n",
           cells, s.work->columns, s.work->rows, Pieces, Points, page, cells, barePage);
    svbench::Ratio("NEWMenuDigit, repaint of a page", page, "the bare windows", barePage, 1.5);
    s.realSizeInMenu = 0;
    printf("NEWMenuDigit: the same page at each cell's own scale: %.2f ms\n", svbench::MedianOfMs(20, repaint));
    s.realSizeInMenu = 1;

    // Laid out again after a resize: every other run changes the grid (cells made or destroyed,
    // all refilled, the window sized to the grid). The bare windows do the same: as many
    // children made or destroyed, the top window sized, every child moved, all invalidated.
    RECT c;
    GetClientRect(menu, &c);
    const int W = c.right, H = c.bottom;
    const int cw = s.work->cellRect.right;
    bool narrow = false;
    const int wide = s.work->cells;
    auto resizeMenu = [&] {
        narrow = !narrow;
        SendMessageA(menu, WM_SIZE, SIZE_RESTORED, MAKELPARAM(narrow ? W - 2 * cw : W, H));
    };
    narrow = false;
    // The cells' places in the narrow grid, for the bare windows to move between the two.
    auto placesNow = [&] {
        std::vector<RECT> at;
        for (int k = 1; k <= s.work->cells; ++k) {
            RECT r;
            GetWindowRect(s.work->cellWindows[k], &r);
            MapWindowPoints(nullptr, menu, reinterpret_cast<POINT*>(&r), 2);
            at.push_back(r);
        }
        return at;
    };
    resizeMenu();
    const int few = s.work->cells;
    const std::vector<RECT> narrowPlaces = placesNow();
    resizeMenu();
    RECT outer;
    GetWindowRect(menu, &outer);
    bool bareNarrow = false;
    auto resizeBare = [&] {
        bareNarrow = !bareNarrow;
        const int want = bareNarrow ? few : wide;
        while (int(bare.cells.size()) > want) {
            DestroyWindow(bare.cells.back());
            bare.cells.pop_back();
        }
        while (int(bare.cells.size()) < want)
            bare.Add(module, (bareNarrow ? narrowPlaces : places)[bare.cells.size()]);
        SetWindowPos(bare.top, nullptr, 0, 0, outer.right - outer.left - (bareNarrow ? 2 * cw : 0),
                     outer.bottom - outer.top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW | SWP_NOMOVE);
        HDWP moves = BeginDeferWindowPos(int(bare.cells.size()));
        const std::vector<RECT>& to = bareNarrow ? narrowPlaces : places;
        for (size_t k = 0; k < bare.cells.size() && moves; ++k)
            moves = DeferWindowPos(moves, bare.cells[k], nullptr, to[k].left, to[k].top, to[k].right - to[k].left,
                                   to[k].bottom - to[k].top,
                                   SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
        if (moves)
            EndDeferWindowPos(moves);
        RedrawWindow(bare.top, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
    };
    std::vector<double> resizes, bareResizes;
    // Each from a painted menu, as the operator's steps of a resize come: what the last one left
    // to paint is painted first, untimed.
    for (int i = 0; i < 20; ++i) {
        svbench::PumpPending();
        resizes.push_back(svbench::MedianOfMs(1, resizeMenu));
        svbench::PumpPending();
        bareResizes.push_back(svbench::MedianOfMs(1, resizeBare));
    }
    const double resize = svbench::Median(resizes), bareResize = svbench::Median(bareResizes);
    printf("NEWMenuDigit: MD_Size after a resize (grid of %d and %d cells): %.2f ms; the bare windows: %.2f ms "
           "(medians of 20)\n", few, wide, resize, bareResize);
    svbench::Ratio("NEWMenuDigit, MD_Size after a resize", resize, "the bare windows", bareResize, 1.5);
    const double same = svbench::MedianOfMs(20, [&] { SendMessageA(menu, WM_SIZE, SIZE_RESTORED, MAKELPARAM(W, H)); });
    printf("NEWMenuDigit: MD_Size at the same grid: %.2f ms\n", same);
    const double both = svbench::MedianOfMs(10, [&] {
        narrow = !narrow;
        SendMessageA(menu, WM_SIZE, SIZE_RESTORED, MAKELPARAM(narrow ? W - 2 * cw : W, H));
        UpdateWindow(menu);
        GdiFlush();
    });
    printf("NEWMenuDigit: resize and the page drawn: %.2f ms\n", both);

    DestroyWindow(bare.top);
    DestroyWindow(menu);
    DestroyWindow(s.mainWindow);
    svbench::PumpPending();
    s.work->FreeObjects();
    SvHeapRelease(s.work);
    return 0;
}
