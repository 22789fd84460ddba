// The piece cursor, the outline offset and the material fit test at the sizes of a shoe nest:
// one cursor move (hide and show, 500 points, allowance outline on) within 5 ms; the offset of
// 500 points within 1 ms and of 5,000 within 50 ms; a 500-point piece against a 5,000-point
// hide within 2 ms.
#include "bench/BenchTimer.h"
#include "nesting/station/model/HN_CursorKus.h"
#include "nesting/station/model/HN_HandState.h"
#include "nesting/station/model/HN_NestKus.h"
#include "nesting/station/model/HN_NestLayout.h"
#include "nesting/station/model/HN_NestMaterial.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/model/HN_NestView.h"
#include "nesting/station/model/HN_Options.h"
#include "nesting/station/model/HN_OutlineOffset.h"
#include "drivers/material/DRV_Material.h"
#include "common/SvHeap.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// A clockwise shoe-like outline with notches, closed.
std::vector<tagAPOINT> Shoe(int n, double rx, double ry, double cx, double cy)
{
    std::vector<tagAPOINT> r;
    for (int i = 0; i < n; ++i) {
        const double t = -2 * 3.14159265358979 * i / n;
        double k = 1.0 - 0.25 * std::exp(-std::pow((t + 1.5708) * 3, 2));
        if (i % 50 == 25)
            k -= 0.06;
        ATR a;
        a.SetPen(1, i > 0);
        r.push_back(tagAPOINT(float(cx + rx * k * std::cos(t)), float(cy + ry * k * std::sin(t)), a));
    }
    r.push_back(r.front());
    return r;
}

bool Report(const char* what, double ms, double budget)
{
    printf("%-58s %8.3f ms (budget %g ms)\n", what, ms, budget);
    return svbench::Figure(what, ms, " ms", budget);
}

}  // namespace

int main()
{
    bool ok = true;
    const auto s500 = Shoe(500, 3000, 1200, 0, 0);
    const auto s5000 = Shoe(5000, 3000, 1200, 0, 0);
    std::vector<tagAPOINT> out(s5000.size() * 4);
    ok &= Report("OffsetOutline, 500 points", svbench::MedianOfMs(20, [&] {
        OffsetOutline(40, 40, out.data(), s500.data(), int(s500.size()), 1);
    }), 1.0);
    ok &= Report("OffsetOutline, 5,000 points", svbench::MedianOfMs(10, [&] {
        OffsetOutline(40, 40, out.data(), s5000.data(), int(s5000.size()), 1);
    }), 50.0);

    g_NestSessions.Alloc(1);
    HN_NestSession* s = g_NestSessions.Add(0);
    s->layout = new HN_NestLayout(int32_t(s->key), 0);
    s->options = new Options;
    s->pieceMenu = new HN_HandState();
    s->pieceMenu->gap = 80;
    s->options->bump.all_offset_ignore = 1;
    s->options->bump.offset_acept = 1;
    HN_NestView& v = *s->View();
    v.m_World = LRECT(0, 20000, 20000, 0);
    v.m_Device = {0, 0, 600, 600};

    // The hide: 5,000 points written and read back by the material driver.
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    const std::string path = std::string(dir) + "nesting_cursor_bench.mth";
    {
        DeleteFileA(path.c_str());
        DRV_Material w;
        w.CreateF2(const_cast<char*>(path.c_str()));
        std::vector<tagAPOINT> hide = Shoe(5000, 9000, 6000, 10000, 10000);
        w.PutBoundaryPoints(hide.data(), int(hide.size()));
        w.PutMaterialInfo(const_cast<char*>("B"), const_cast<char*>(""), 0, 0, 0);
    }
    v.material = new DRV_Material(path.c_str(), 0);
    s->hasMaterial = 1;
    HN_NestKus piece;
    piece.pointCount = piece.outerCount = int32_t(s500.size());
    piece.points = SvHeapAllocArray<tagAPOINT>(s500.size() + 1);
    for (size_t i = 0; i < s500.size(); ++i)
        piece.points[i] = s500[i];
    piece.Move(tagAPOINT());
    int fit = -1;
    ok &= Report("IsKusInMaterial, 500-point piece, 5,000-point hide", svbench::MedianOfMs(20, [&] {
        fit = IsKusInMaterial(*s, tagAPOINT(10000, 10000, ATR()), piece);
    }), 2.0);
    if (fit != 0) {
        printf("the piece should fit the hide\n");
        ok = false;
    }

    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = HBRUSH(GetStockObject(GRAY_BRUSH));
    wc.lpszClassName = "CursorBench";
    RegisterClassA(&wc);
    HWND w = CreateWindowExA(0, "CursorBench", "", WS_POPUP | WS_VISIBLE, 0, 0, 600, 600, nullptr, nullptr,
                             wc.hInstance, nullptr);
    s->options->CursorOffset = 1;
    piece.gap = 80;
    DSP_CursorKus c(s, &piece);
    c.SetPosition(300, 300);
    c.Draw(0, w);
    int x = 300;
    ok &= Report("Cursor move (hide and show), 500 points, allowance on", svbench::MedianOfMs(50, [&] {
        c.Draw(1, w);
        c.SetPosition(++x % 600, 300);
        c.Draw(0, w);
    }), 5.0);
    c.Draw(1, w);
    DestroyWindow(w);
    DeleteFileA(path.c_str());
    return ok ? 0 : 1;
}
