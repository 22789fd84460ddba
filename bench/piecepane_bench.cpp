// The piece pane's repaint: an order of 1,000 pieces whose outlines hold 5,000 points, scrolled to
// the middle, repainted 50 times, beside the same repaint of an empty window of the same size (what
// the display costs by itself). Medians.
#include "bench/BenchTimer.h"
#include "ordermanager/OM_App.h"
#include "ordermanager/Panes.h"
#include <windows.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

// The goals: ratios to the reference timed beside each figure in the same run.
const double GoalPane = 18.0;

// Fills the order reached through App() before any window exists. The pane and the empty window
// then sit in one host and go through the same timed cycle; there is no message loop, so
// UpdateWindow forces each timed paint.
int main()
{
    OM_App& app = App();
    app.instance = GetModuleHandleA(nullptr);
    CreateOrders();
    CLS_Order& order = *app.currentOrder;
    order.sizes->Add("36", 0);
    order.widths->Add("A", 0);
    ATR up, down;
    up.SetPen(1, 0);
    down.SetPen(1, 1);
    std::vector<tagAPOINT> pts(5000);
    for (int i = 0; i < 1000; ++i) {
        // The remainders vary the radii: i = 20 gives rx 3000 + 3 * 100 = 3300 and ry 1500 + 7 *
        // 80 = 2060.
        const float rx = 3000.0f + float(i % 17) * 100.0f, ry = 1500.0f + float(i % 13) * 80.0f;
        for (int k = 0; k < 5000; ++k) {
            // Dividing by 4999, not 5000, takes the last point round the full circle, so the
            // outline closes on its first point, the only one with the pen up. The wobble makes 40
            // waves and stays between 0.98 and 1.02.
            const double a = 2.0 * 3.14159265358979 * k / 4999.0;
            const float wobble = 1.0f + 0.02f * float(std::sin(a * 40.0));
            pts[size_t(k)] = tagAPOINT(rx * wobble * float(std::cos(a)), ry * wobble * float(std::sin(a)), k ? down : up);
        }
        CLS_IOKUS r;
        const std::string name = "PIECE" + std::to_string(i + 1);
        r.SetName(name.c_str(), "36", "A", "STYLE", "C:\\cut\\STYLE.CUT", "JOB");
        r.SetPoints(pts.data(), int(pts.size()), int(pts.size()));
        // The wobble's peak of 1.02 sets the box around the outline: rx 3000 gives -3060 to 3060.
        // The larger y goes second, the smaller last.
        r.fullBox = FRECT(-rx * 1.02f, ry * 1.02f, rx * 1.02f, -ry * 1.02f);
        order.pieces->AddOrMerge(r);
    }

    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = app.instance;
    wc.lpszClassName = "PiecePaneBenchHost";
    if (!RegisterClassA(&wc))
        std::printf("host class: error %lu\n", GetLastError());
    WNDCLASSA pane{};
    pane.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    pane.lpfnWndProc = sv::WindowObject::Proc;
    pane.hInstance = app.instance;
    pane.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    pane.lpszClassName = "PIECE";
    if (!RegisterClassA(&pane))
        std::printf("pane class: error %lu\n", GetLastError());
    HWND host = CreateWindowExA(0, "PiecePaneBenchHost", "bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1000, 760,
                                nullptr, nullptr, app.instance, nullptr);
    if (!host)
        std::printf("host: error %lu\n", GetLastError());
    // Styles as the main window gives its panes.
    HWND window = OwnedWindow::CreateOwned(NewPiecePane(), WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE, "PIECE", "",
                                           WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_BORDER,
                                           0, 0, 980, 700, host, nullptr, app.instance);
    if (!window) {
        std::printf("piece pane not created (error %lu)\n", GetLastError());
        return 1;
    }
    UpdateWindow(window);
    // Set straight on the order, with no scroll message; the full invalidation in the loop is what
    // brings these rows to the screen.
    order.pieces->firstRow = 500;
    order.pieces->current = 510;
    std::vector<double> times;
    for (int i = 0; i < 50; ++i) {
        const double t0 = svbench::NowMs();
        // UpdateWindow sends WM_PAINT at once instead of waiting for the queue, and GdiFlush
        // empties the thread's batch of drawing calls before the clock is read. Without the flush,
        // part of the drawing could fall outside the sample.
        InvalidateRect(window, nullptr, TRUE);
        UpdateWindow(window);
        GdiFlush();
        times.push_back(svbench::NowMs() - t0);
    }
    std::sort(times.begin(), times.end());
    const double median = (times[24] + times[25]) / 2.0;
    // The same cycle for an empty window of the same size: what the display costs by itself.
    HWND empty = CreateWindowExA(0, "PiecePaneBenchHost", "", WS_CHILD | WS_VISIBLE, 0, 0, 980, 700, host, nullptr,
                                 app.instance, nullptr);
    // The host class was registered without a background brush, so DefWindowProcA would erase
    // nothing and the reference would cost too little. The brush belongs to the class, so the host
    // window gets it as well.
    SetClassLongPtrA(empty, GCLP_HBRBACKGROUND, reinterpret_cast<LONG_PTR>(GetStockObject(LTGRAY_BRUSH)));
    std::vector<double> base;
    for (int i = 0; i < 50; ++i) {
        const double t0 = svbench::NowMs();
        InvalidateRect(empty, nullptr, TRUE);
        UpdateWindow(empty);
        GdiFlush();
        base.push_back(svbench::NowMs() - t0);
    }
    std::sort(base.begin(), base.end());
    const double baseMedian = (base[24] + base[25]) / 2.0;
    std::printf("an empty window of that size: median %.2f ms\n", baseMedian);
    std::printf("piece pane repaint, %d rows of 1,000 pieces x 5,000 points: median %.2f ms (best %.2f)\n",
                int(order.pieces->visibleRows), median, times.front());
    svbench::Ratio("piece pane repaint, median", median, "an empty window's repaint", baseMedian, GoalPane);
    // Destroying the host destroys its child windows too, so the pane is gone before the orders
    // are released.
    DestroyWindow(host);
    ReleaseOrders();
    return 0;
}
