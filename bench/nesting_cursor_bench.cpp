// The piece cursor, the outline offset and the material fit test at the sizes of a shoe nest:
// one cursor move (hide and show, 500 points, allowance outline on) beside four XOR Polylines of
// 500 points on the window; the offset of 500 and of 5,000 points beside one walk offsetting each
// segment; a 500-point piece against a 5,000-point hide beside a plain crossing count of its
// points over the hide's edges.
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

void Report(const char* what, double ms, const char* reference, double refMs, double goal)
{
    printf("%-58s %8.3f ms (%s %.3f ms)\n", what, ms, reference, refMs);
    svbench::Ratio(what, ms, reference, refMs, goal);
}

}  // namespace

// The goals: ratios to the reference timed beside each figure in the same run.
const double GoalCursor = 9.3;
const double GoalFit = 0.21;
const double GoalOffset500 = 106.0;
const double GoalOffset5000 = 133.0;

int main()
{
    bool ok = true;
    const auto s500 = Shoe(500, 3000, 1200, 0, 0);
    const auto s5000 = Shoe(5000, 3000, 1200, 0, 0);
    std::vector<tagAPOINT> out(s5000.size() * 4);
    const char* walk = "a walk offsetting each segment";
    Report("OffsetOutline, 500 points", svbench::MedianOfMs(20, [&] {
        OffsetOutline(40, 40, out.data(), s500.data(), int(s500.size()), 1);
    }), walk, svbench::OffsetWalkMs(s500, 40.0f, out, 20), GoalOffset500);
    Report("OffsetOutline, 5,000 points", svbench::MedianOfMs(10, [&] {
        OffsetOutline(40, 40, out.data(), s5000.data(), int(s5000.size()), 1);
    }), walk, svbench::OffsetWalkMs(s5000, 40.0f, out, 10), GoalOffset5000);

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
    const std::vector<tagAPOINT> hide = Shoe(5000, 9000, 6000, 10000, 10000);
    int inside = 0;
    const double crossings = svbench::MedianOfMs(20, [&] {
        inside = 0;
        for (const tagAPOINT& p : s500)
            inside += svbench::CrossingInside(hide.data(), hide.size(), p.x + 10000, p.y + 10000);
    });
    Report("IsKusInMaterial, 500-point piece, 5,000-point hide", svbench::MedianOfMs(20, [&] {
        fit = IsKusInMaterial(*s, tagAPOINT(10000, 10000, ATR()), piece);
    }), "a plain crossing count", crossings, GoalFit);
    printf("  (the crossing count finds %d of %zu points inside)\n", inside, s500.size());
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
    const double move = svbench::MedianOfMs(50, [&] {
        c.Draw(1, w);
        c.SetPosition(++x % 600, 300);
        c.Draw(0, w);
    });
    c.Draw(1, w);
    // The platform's least: the outline and its allowance hidden and shown, four XOR Polylines of
    // 500 points on the window's DC.
    std::vector<POINT> shown(s500.size());
    const double xor4 = svbench::MedianOfMs(50, [&] {
        ++x;
        for (size_t i = 0; i < s500.size(); ++i)
            shown[i] = POINT{LONG(x % 600 + s500[i].x * 600 / 20000), LONG(300 - s500[i].y * 600 / 20000)};
        HDC dc = GetDC(w);
        SetROP2(dc, R2_NOT);
        for (int k = 0; k < 4; ++k)
            Polyline(dc, shown.data(), int(shown.size()));
        ReleaseDC(w, dc);
        GdiFlush();
    });
    Report("Cursor move (hide and show), 500 points, allowance on", move, "four XOR Polylines", xor4, GoalCursor);
    DestroyWindow(w);
    DeleteFileA(path.c_str());
    return ok ? 0 : 1;
}
