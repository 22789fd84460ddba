// The operator's hand on the digitizing station: the button refresh of the tools and the piece
// menu's toolbar, beside one TB_GETSTATE round trip for each of their buttons; a mouse move that
// moves the cursor cross, beside the cross hidden and drawn again by two XOR PolyPolylines on the
// window; and a left release that adds a point to a line of 500 points and draws its last
// segment, beside one MoveToEx and LineTo on the window; on a 1280 x 800 window of a
// 94487 x 39369 table with a 10 x 10 calibration set.
#include "bench/BenchTimer.h"
#include "digitizing/window/DGT_Companions.h"
#include "digitizing/window/DGT_Input.h"
#include "digitizing/model/DGT_Layout.h"
#include "digitizing/model/DGT_Line.h"
#include "digitizing/model/DGT_Options.h"
#include "digitizing/model/DGT_Session.h"
#include "digitizing/window/DGT_SessionTable.h"
#include "digitizing/model/DGT_Kus.h"
#include "digitizing/window/DGT_Tools.h"
#include "digitizing/model/DGT_View.h"
#include "common/SvHeap.h"
#include "nesting/station/model/MirrCalib.h"

#include <commctrl.h>
#include <cstdio>

namespace {

DGT_Session* g_session = nullptr;

DGT_Session* Find(int32_t key)
{
    return g_session && g_session->key == key ? g_session : nullptr;
}

}  // namespace

// The goals: ratios to the reference timed beside each figure in the same run.
const double GoalMove = 3.0;
const double GoalRefresh = 0.33;
const double GoalRelease = 15.5;

int main()
{
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_BAR_CLASSES};
    InitCommonControlsEx(&icc);
    const int W = 1280, H = 800;
    HWND window = CreateWindowExA(0, "STATIC", "bench", WS_POPUP | WS_VISIBLE, 0, 0, W, H, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    if (!window) {
        fprintf(stderr, "no window\n");
        return 1;
    }
    DGT_Session* s = SvHeapAllocArray<DGT_Session>(1);
    s->key = 1000;
    g_session = s;
    dgt::StationSides().find = Find;
    dgt::StationSides().activeKey = [] { return int32_t(1000); };
    DGT_Layout layout(s->key, -1);
    s->layout = &layout;
    dgt::Options options;
    s->options = &options;
    MirrCalib calib(GetModuleHandleA(nullptr));
    calib.Define("Bench", "", 94487.0f, 39369.0f, 10, 10);
    s->mirror = &calib;
    s->work = SvHeapAllocArray<DGT_WorkRecord>(1);
    s->lines = new DGT_LineSet;
    s->tableWidth = 94487;
    s->tableLength = 39369;
    s->mainWindow = window;
    DGT_View* v = DGT_SessionView(s);
    v->m_Device = RECT{0, 0, W, H};
    v->m_World = LRECT(0, 39369, 94487, 0);

    s->toolsToolbar = CreateToolsToolbar(window, dgt::ToolbarId, 1);
    s->menuToolbar = CreateMenuToolbar(window, dgt::ToolbarId + 1, s);
    if (!s->toolsToolbar || !s->menuToolbar) {
        fprintf(stderr, "no toolbars\n");
        return 1;
    }
    // A piece open with its line-type set, so that the rule has every button to set.
    s->lines->active = 1;
    s->lines->currentLine = 0;
    InsertPieceLineButtons(s->toolsToolbar, s->menuToolbar, nullptr);
    dgt::RefreshToolbarButtons(*s);
    if (SendMessageA(s->toolsToolbar, TB_ISBUTTONCHECKED, dgt::CMD_NEW_PIECE, 0) == 0 ||
        (SendMessageA(s->toolsToolbar, TB_GETSTATE, dgt::CMD_NEW_MATERIAL, 0) & TBSTATE_ENABLED)) {
        fprintf(stderr, "the refresh did not set the buttons\n");
        return 1;
    }
    const double refresh = svbench::MedianOfMs(200, [&] { dgt::RefreshToolbarButtons(*s); });
    const int buttons = int(SendMessageA(s->toolsToolbar, TB_BUTTONCOUNT, 0, 0) +
                            SendMessageA(s->menuToolbar, TB_BUTTONCOUNT, 0, 0));
    const double trips = svbench::MedianOfMs(200, [&] {
        for (HWND bar : {s->toolsToolbar, s->menuToolbar}) {
            TBBUTTON b{};
            const int n = int(SendMessageA(bar, TB_BUTTONCOUNT, 0, 0));
            for (int i = 0; i < n; ++i)
                if (SendMessageA(bar, TB_GETBUTTON, WPARAM(i), LPARAM(&b)))
                    SendMessageA(bar, TB_GETSTATE, WPARAM(b.idCommand), 0);
        }
    });
    printf("button refresh of both toolbars: %.3f ms; a TB_GETSTATE round trip for each of their %d buttons %.3f ms\n",
           refresh, buttons, trips);
    svbench::Ratio("button refresh of both toolbars", refresh, "a state round trip a button", trips, GoalRefresh);

    DGT_Line& line = *s->lines->Current();
    for (int i = 0; i < 500; ++i)
        line.AddPoint(float(1000 + i * 150), float(5000 + (i % 50) * 400));
    int x = 100;
    auto move = [&] {
        x = x >= W - 100 ? 100 : x + 7;
        dgt::DF_MouseMove(window, *s, x, H / 2, 0);
        GdiFlush();
    };
    move();
    if (v->crossX == DGT_View::NoCross) {
        fprintf(stderr, "the mouse move drew no cross\n");
        return 1;
    }
    const double moved = svbench::MedianOfMs(200, move);
    int cx = 100;
    const double plainCross = svbench::MedianOfMs(200, [&] {
        HDC dc = GetDC(window);
        cx = svbench::XorCross(dc, cx, W, H);
        ReleaseDC(window, dc);
    });
    printf("mouse move with the cursor cross: %.3f ms; the cross hidden and drawn by two XOR PolyPolylines %.3f ms\n",
           moved, plainCross);
    svbench::Ratio("mouse move with the cursor cross", moved, "two XOR PolyPolylines", plainCross, GoalMove);

    int clicks = 0;
    auto release = [&] {
        dgt::DF_LButtonUp(window, *s, 200 + (clicks % 800), 300);
        ++clicks;
        GdiFlush();
        // The line stays at 500 points.
        line.DeletePoint(line.count - 1);
    };
    const int before = line.count;
    dgt::DF_LButtonUp(window, *s, 210, 300);
    if (line.count != before + 1) {
        fprintf(stderr, "the release added no point\n");
        return 1;
    }
    line.DeletePoint(line.count - 1);
    const double released = svbench::MedianOfMs(200, release);
    int lx = 0;
    const double segment = svbench::MedianOfMs(200, [&] {
        HDC dc = GetDC(window);
        MoveToEx(dc, 200 + lx % 800, 300, nullptr);
        LineTo(dc, 207 + lx % 800, 300);
        ++lx;
        ReleaseDC(window, dc);
        GdiFlush();
    });
    printf("left release adding a point to a %d-point line, last segment drawn: %.3f ms; one MoveToEx and LineTo "
           "%.3f ms\n",
           line.count, released, segment);
    svbench::Ratio("left release adding a point", released, "one MoveToEx and LineTo", segment, GoalRelease);
    return 0;
}
