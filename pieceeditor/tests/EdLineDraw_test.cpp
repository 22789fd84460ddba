// Drawing of an editor line into a window under the display: pixels read back at the device
// positions the view gives.
#include "pieceeditor/tests/EdLineFixture.h"
#include "pieceeditor/view/KUK.h"
#include "common/tests/support/SvTestSupport.h"
#include <gtest/gtest.h>
#include <functional>

namespace {
std::function<void(HDC)> g_paint;

LRESULT CALLBACK PaintProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        RECT all;
        GetClientRect(w, &all);
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        if (g_paint)
            g_paint(dc);
        EndPaint(w, &ps);
        return 0;
    }
    if (m == WM_PRINTCLIENT) {  // the capture asks the window to paint into its bitmap
        HDC dc = reinterpret_cast<HDC>(wp);
        RECT all;
        GetClientRect(w, &all);
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        if (g_paint)
            g_paint(dc);
        return 0;
    }
    return DefWindowProcA(w, m, wp, lp);
}

HWND PaintWindow()
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = PaintProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "EdLineDrawTest";
    RegisterClassA(&wc);
    return CreateWindowExA(0, "EdLineDrawTest", "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                           wc.hInstance, nullptr);
}

void Repaint(HWND w)
{
    InvalidateRect(w, nullptr, TRUE);
    UpdateWindow(w);
    GdiFlush();
}

uint32_t Bgra(COLORREF c) { return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c); }
}  // namespace

TEST(EdLineDraw, MarksArrowBreaksAndHighlight)
{
    HWND w = PaintWindow();
    ASSERT_NE(nullptr, w);
    svtest::PumpMessages(50);
    OPT_Line options;
    auto line = MakeLine({{1000, 1000}, {3000, 1000}, {3000, 2000}, {5000, 2000}}, &options);
    line->SetPen(2);  // "Pen2", green
    line->SetSourceIndexes(0, 3);
    line->SelectPoint(NthPoint(*line, 2), 1);
    KUK view;
    view.SetWorldRect(0, 3000, 6000, 0);
    view.SetDeviceRect(0, 0, 400, 300, 1);
    line->Highlight(1);
    g_paint = [&](HDC dc) { line->Draw(&view, dc, 1, 0, 1, 1); };
    Repaint(w);
    svtest::Bitmap b = svtest::CaptureWindow(w);
    svtest::SaveScreenshot("pieceeditor_line_draw");
    ASSERT_EQ(400, b.width);
    ASSERT_EQ(300, b.height);
    ASSERT_GT(view.WorldToDevY(1000), 30) << view.WorldToDevY(1000);
    const COLORREF green = options.GetPenColor(2, 0);
    auto dx = [&](float x) { return view.WorldToDevX(int(x)); };
    auto dy = [&](float y) { return view.WorldToDevY(int(y)); };
    auto at = [&](int x, int y) -> uint32_t {
        if (x < 0 || y < 0 || x >= b.width || y >= b.height) {
            ADD_FAILURE() << "outside the window: " << x << ", " << y;
            return 0xFFFFFFFFu;
        }
        return b.At(x, y) & 0xFFFFFFu;
    };
    // The selected second point: its mark filled blue (it is drawn: marks of selected points
    // show only with point marks on, so mark it).
    EXPECT_EQ(Bgra(RGB(255, 0, 0)), at(dx(1000), dy(1000) - 20)) << "red first-point arrow";
    EXPECT_EQ(Bgra(green), at(dx(1000), dy(1000) + 12)) << "line-break triangle at the first point";
    EXPECT_EQ(Bgra(green), at(dx(3000), dy(2000) - 12)) << "line-break triangle before the last point";
    // Highlighted: the thick pen, 3 pixels wide, across the first segment.
    const int mx = (dx(1000) + dx(3000)) / 2, my = dy(1000);
    EXPECT_EQ(Bgra(green), at(mx, my - 1));
    EXPECT_EQ(Bgra(green), at(mx, my + 1));

    // A plain line: thin, the selected point's mark blue with point marks on.
    line->Highlight(0);
    g_paint = [&](HDC dc) { line->Draw(&view, dc, 0, 1, 0, 0); };
    Repaint(w);
    b = svtest::CaptureWindow(w);
    svtest::SaveScreenshot("pieceeditor_line_marks");
    EXPECT_EQ(Bgra(RGB(0, 0, 255)), at(dx(3000) + 1, dy(1000) + 1)) << "selected point mark";
    EXPECT_EQ(Bgra(RGB(255, 255, 255)), at(dx(5000) - 1, dy(2000) + 1)) << "hollow mark";
    EXPECT_EQ(Bgra(RGB(255, 255, 255)), at(mx, my - 1)) << "thin line";
    g_paint = nullptr;
    DestroyWindow(w);
}
