// Painting of the nest window: a repaint of 200 nested pieces of 500 points in a 1920 x 1080
// window as the frame repaints it, through its kept picture, medians of 5:
// - a full repaint of a changed nest (painted straight into the window), also right after every
//   piece changed (as after a change of the view) and with a piece on the cursor, beside the
//   platform's least: the same window points drawn on the window by one PolyPolyline;
// - a repaint while a piece is carried on the cursor (the picture copied and the cursor drawn),
//   beside one BitBlt of a bitmap of the window's size onto it; the same over nests of 800 and
//   3,200 smaller pieces, and its growth from 200 to 3,200 pieces;
// - beside them the repaint that draws the picture (the same nest shown a second time), the same
//   nest painted straight into the window by the bench itself, the same with a 5,000-point hide
//   and the grid, all through a 10 x 10 calibration grid, and UpdateScreenPoints of those
//   100,000 points through it, beside UpdateScreenPoints without the grid.
// Needs a display; without a window it paints into a 1920 x 1080 DIB only. The window figures
// name the screen: on one of at least 1920 x 1080 the window is shown whole, on a smaller one
// (the test runner's 1280 x 1024) the part off the screen is not drawn, which makes a repaint
// cheaper. Run it on both.
#include "bench/BenchTimer.h"
#include "nesting/station/model/HN_CursorKus.h"
#include "nesting/station/model/HN_HandState.h"
#include "nesting/station/model/HN_NestLayout.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/model/HN_NestView.h"
#include "nesting/station/model/HN_Options.h"
#include "nesting/station/model/MirrCalib.h"
#include "nesting/station/window/HN_NestPicture.h"
#include "nesting/station/window/HN_Paint.h"
#include "common/SvHeap.h"
#include "drivers/material/DRV_Material.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

const int Pieces = 200;
const int Points = 500;
const int Width = 1920;
const int Height = 1080;
const int32_t TableW = 100000;
const int32_t TableH = 56250;

HN_NestSession* g_session = nullptr;
// The frame's way (the kept picture, no erase of its own) or straight into the window.
HN_NestPicture* g_picture = nullptr;
bool g_kept = true;

LRESULT CALLBACK BenchProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_ERASEBKGND && g_kept)
        return 1;
    if (m == WM_PAINT && g_session) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        if (g_kept)
            g_picture->Show(*g_session, *g_session->View(), dc, w, ps.rcPaint);
        else
            HN_PaintNest(*g_session->View(), *g_session, dc, w);
        EndPaint(w, &ps);
        return 0;
    }
    return DefWindowProcA(w, m, wp, lp);
}

// n nested pieces of 500 points in rows of 20 x f, f = sqrt(n / 200): at 200 pieces the cells are
// 5,000 x 5,500 units, at 800 and 3,200 the same table holds them at a half and a quarter of the size.
void LayPieces(HN_NestSession& s, int n)
{
    HN_NestView& v = *s.View();
    v.FreeKus();
    v.Resize(uint32_t(n + 50));
    const float f = float(std::sqrt(double(n) / Pieces));
    const int perRow = int(std::lround(20 * f));
    for (int j = 0; j < n; ++j) {
        auto* k = new HN_NestKus;
        k->pointCount = k->outerCount = Points;
        k->points = SvHeapAllocArray<tagAPOINT>(Points + 1);
        const float cx = (float(j % perRow) * 5000 + 2500) / f, cy = (float(j / perRow) * 5500 + 2750) / f;
        for (int i = 0; i < Points; ++i) {
            const double a = 2 * 3.14159265358979 * i / (Points - 1);
            const double r = (2000 + 300 * std::sin(7 * a)) / f;
            ATR at;
            at.SetPen(1, 1);
            k->points[i] = tagAPOINT(float(cx + r * std::cos(a)), float(cy + r * std::sin(a)), at);
        }
        const float half = 2300 / f;
        k->box.SetF(cx - half, cy + half, cx + half, cy - half);
        k->position = tagAPOINT(cx, cy, ATR());
        k->screenPointCount = k->screenInnerStart = Points;
        v.pieces[j] = k;
        v.screenPoints[j] = SvHeapAllocArray<int32_t>(2 * (Points + 1));
    }
    v.count = n;
    v.UpdateScreenPoints(s);
}

void Build()
{
    g_NestSessions.Alloc(1);
    HN_NestSession* s = g_NestSessions.Add(0);
    s->layout = new HN_NestLayout(int32_t(s->key), 0);
    s->options = new Options;
    s->pieceMenu = new HN_HandState();
    s->pieceMenu->Reset(*s->options);
    s->matWidth = TableW;
    s->matLength = TableH;
    Options& o = *s->options;
    o.view_piece = 1;
    o.view_grid = 0;
    o.view_work_area = 1;
    o.color[Color::Nested] = RGB(200, 40, 40);
    o.color[Color::Leather] = RGB(250, 250, 250);
    HN_NestView& v = *s->View();
    v.m_World = LRECT(0, TableH, TableW, 0);
    v.m_Device = {0, 0, Width, Height};
    LayPieces(*s, Pieces);
    g_session = s;
}

// A hide of 5,000 points with two bad areas, written and read back as a material file.
void AddHide(const std::string& path)
{
    {
        DRV_Material w;
        w.CreateF2(const_cast<char*>(path.c_str()));
        std::vector<tagFPOINT> hide;
        for (int i = 0; i < 5000; ++i) {
            const double a = 2 * 3.14159265358979 * i / 4999;
            const double r = 1 + 0.08 * std::sin(9 * a);
            hide.push_back(tagFPOINT(float(TableW / 2 + 0.48 * TableW * r * std::cos(a)),
                                     float(TableH / 2 + 0.48 * TableH * r * std::sin(a))));
        }
        w.PutBoundaryPoints(hide.data(), int(hide.size()));
        tagFPOINT bad[] = {{20000, 20000}, {20000, 25000}, {26000, 25000}, {26000, 20000}, {20000, 20000}};
        w.PutBadPoints(bad, 5);
        w.PutMaterialInfo(const_cast<char*>("Hide"), const_cast<char*>(""), 0, 0, 0);
    }
    g_session->View()->material = new DRV_Material(path.c_str(), 0);
}

}  // namespace

// The goals: ratios to the reference timed beside each figure in the same run.
const double GoalCarried = 1.66;
const double GoalCold = 1.6;
const double GoalDrag = 10.3;
const double GoalDragGrowth = 1.5;
const double GoalFull = 1.2;
const double GoalPoints = 6.6;

int main()
{
    Build();
    HN_NestSession& s = *g_session;
    HN_NestView& v = *s.View();

    WNDCLASSA wc{};
    wc.lpfnWndProc = BenchProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = HBRUSH(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = "NestPaintBench";
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, wc.lpszClassName, "bench", WS_POPUP | WS_VISIBLE, 0, 0, Width, Height, nullptr,
                                  nullptr, wc.hInstance, nullptr);
    auto repaint = [&] {
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        GdiFlush();
    };

    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = Width;
    bi.bmiHeader.biHeight = -Height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP dib = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    SelectObject(mem, dib);
    auto paintDib = [&] {
        RECT r = {0, 0, Width, Height};
        FillRect(mem, &r, HBRUSH(GetStockObject(BLACK_BRUSH)));
        HN_PaintNest(v, s, mem, nullptr);
        GdiFlush();
    };

    const double plain = svbench::MedianOfMs(20, [&] { v.UpdateScreenPoints(s); });
    printf("UpdateScreenPoints, %d points, no calibration object: %.2f ms\n", Pieces * Points, plain);
    // A 10 x 10 calibration grid with corrections that vary over the table.
    s.calib = new MirrCalib(GetModuleHandleA(nullptr));
    s.calib->Define("Bench", "", float(TableW), float(TableH), 10, 10);
    s.calib->AllocGrid(1);
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c) {
            const tagFPOINT n = s.calib->GetNominal(r, c);
            s.calib->SetMeasured(r, c, tagFPOINT(n.x + 40.0f * float((r * 7 + c * 3) % 11), n.y - 30.0f * float(c % 4)));
        }
    s.calib->AllocGrid(0);
    const double points = svbench::MedianOfMs(20, [&] { v.UpdateScreenPoints(s); });
    printf("UpdateScreenPoints, %d points, 10 x 10 calibration grid: %.2f ms\n", Pieces * Points, points);
    svbench::Ratio("UpdateScreenPoints with the calibration grid", points, "UpdateScreenPoints without it", plain,
                   GoalPoints);
    g_picture = new HN_NestPicture;
    svbench::PrintLoad();
    if (window) {
        const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
        const bool whole = screenW >= Width && screenH >= Height;
        printf("screen %dx%d: the %dx%d window is %s\n", screenW, screenH, Width, Height,
               whole ? "wholly on it" : "partly off it");
        char onScreen[64];
        snprintf(onScreen, sizeof onScreen, ", %dx%d screen", screenW, screenH);
        auto named = [&](const char* what) { return std::string(what) + onScreen; };
        repaint();
        // Medians of 5, each of 10 repaints, after one to warm up.
        auto median = [&](auto&& one) {
            one();
            return svbench::MedianOfMs(5, [&] {
                for (int i = 0; i < 10; ++i)
                    one();
            }) / 10.0;
        };
        // The references: the window points drawn by one PolyPolyline; a bitmap of the window's
        // size copied onto it by one BitBlt.
        std::vector<POINT> all;
        std::vector<DWORD> counts;
        for (int32_t j = 0; j < v.count; ++j) {
            for (int32_t i = 0; i < v.pieces[j]->screenPointCount; ++i)
                all.push_back(POINT{v.screenPoints[j][2 * i], v.screenPoints[j][2 * i + 1]});
            counts.push_back(DWORD(v.pieces[j]->screenPointCount));
        }
        const double poly = median([&] {
            HDC dc = GetDC(window);
            PatBlt(dc, 0, 0, Width, Height, BLACKNESS);
            SelectObject(dc, GetStockObject(WHITE_PEN));
            PolyPolyline(dc, all.data(), counts.data(), DWORD(counts.size()));
            ReleaseDC(window, dc);
            GdiFlush();
        });
        HDC screenDc = GetDC(window);
        HDC copyDc = CreateCompatibleDC(screenDc);
        HBITMAP copyBmp = CreateCompatibleBitmap(screenDc, Width, Height);
        HGDIOBJ copyOld = SelectObject(copyDc, copyBmp);
        ReleaseDC(window, screenDc);
        const double blit = median([&] {
            HDC dc = GetDC(window);
            BitBlt(dc, 0, 0, Width, Height, copyDc, 0, 0, SRCCOPY);
            ReleaseDC(window, dc);
            GdiFlush();
        });
        SelectObject(copyDc, copyOld);
        DeleteObject(copyBmp);
        DeleteDC(copyDc);
        printf("one PolyPolyline of the %zu window points: %.2f ms; one BitBlt of the window's size: %.2f ms\n",
               all.size(), poly, blit);
        const char* polyName = "one PolyPolyline of the points";
        g_kept = false;
        const double straight = median(repaint);
        printf("repaint straight into the window (no kept picture), %d pieces of %d points, %dx%d: %.2f ms\n",
               Pieces, Points, Width, Height, straight);
        g_kept = true;
        const double full = median([&] {
            g_picture->Drop();
            repaint();
        });
        svbench::Ratio(named("full repaint of the window (the nest drawn anew)").c_str(), full, polyName, poly,
                       GoalFull);
        // The same right after every piece's outline changed, as after a change of the view: the
        // window points moved a pixel right or back before each repaint (0.05 ms of the figure).
        int shift = 1;
        const double cold = median([&] {
            for (int32_t j = 0; j < v.count; ++j)
                for (int32_t i = 0; i < v.pieces[j]->screenPointCount; ++i)
                    v.screenPoints[j][2 * i] += shift;
            v.ScreenPointsChanged();
            shift = -shift;
            repaint();
        });
        svbench::Ratio(named("full repaint, every piece changed").c_str(), cold, polyName, poly, GoalCold);
        // The second repaint of the same nest draws the picture for the repaints after it.
        std::vector<double> second;
        for (int i = 0; i < 5; ++i) {
            g_picture->Drop();
            repaint();
            const double t0 = svbench::NowMs();
            repaint();
            second.push_back(svbench::NowMs() - t0);
        }
        printf("second repaint of the same nest (the picture drawn and copied): %.2f ms\n",
               svbench::Median(second));
        // A piece carried on the cursor over the nest: the picture stays, the cursor is drawn.
        HN_NestKus carried(*v.pieces[0]);
        carried.Move(tagAPOINT(-carried.position.x, -carried.position.y, ATR()));
        s.pieceMenu->cursor = new DSP_CursorKus(&s, &carried);
        s.pieceMenu->cursor->SetPosition(Width / 2, Height / 2);
        s.pieceMenu->cursor->Draw(0, window);
        const double carriedFull = median([&] {
            g_picture->Drop();
            repaint();
        });
        svbench::Ratio(named("full repaint with a piece on the cursor (the nest drawn anew)").c_str(), carriedFull,
                       polyName, poly, GoalCarried);
        repaint();
        repaint();
        const long redraws = g_picture->Redraws();
        const double drag = median(repaint);
        if (g_picture->Redraws() != redraws)
            printf("the kept picture was drawn anew during the drag repaints\n");
        svbench::Ratio(named("repaint while a piece is dragged (picture kept)").c_str(), drag,
                       "one BitBlt of the window's size", blit, GoalDrag);
        // The same drag over nests of 200, 800 and 3,200 pieces (the same piece carried): the
        // picture copied and the cursor drawn should cost the same whatever the nest holds.
        std::vector<std::pair<int, double>> drags;
        for (const int n : {Pieces, 4 * Pieces, 16 * Pieces}) {
            s.pieceMenu->cursor->Draw(1, window);
            LayPieces(s, n);
            s.pieceMenu->cursor->Draw(0, window);
            repaint();
            repaint();
            const long before = g_picture->Redraws();
            drags.emplace_back(n, median(repaint));
            if (g_picture->Redraws() != before)
                printf("the kept picture was drawn anew during the drag repaints at %d pieces\n", n);
            printf("repaint while a piece is dragged, %d pieces: %.3f ms\n", n, drags.back().second);
        }
        const double dragMost = drags.back().second;
        svbench::Ratio(named("repaint while a piece is dragged, 3,200 pieces (picture kept)").c_str(), dragMost,
                       "one BitBlt of the window's size", blit, GoalDrag);
        svbench::Ratio("the drag repaint's growth from 200 to 3,200 pieces", dragMost, "the drag repaint at 200 pieces",
                       drags.front().second, GoalDragGrowth);
        s.pieceMenu->cursor->Draw(1, window);
        LayPieces(s, Pieces);
        delete s.pieceMenu->cursor;
        s.pieceMenu->cursor = nullptr;
    } else {
        printf("repaint of the window: not available (no display)\n");
    }
    printf("paint into a %dx%d DIB: %.2f ms\n", Width, Height, svbench::MedianOfMs(20, paintDib));

    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    AddHide(std::string(temp) + "nestpaint_bench.mth");
    s.options->view_grid = 1;
    s.options->grid_x = s.options->grid_y = 3936.96f;
    s.options->grid_z = 3936.96f;
    s.options->grid_angle = 45.0f;
    paintDib();
    if (window) {
        repaint();
        printf("full repaint with a 5,000-point hide and the grid: %.2f ms\n", svbench::MedianOfMs(20, [&] {
                   g_picture->Drop();
                   repaint();
               }));
    }
    printf("paint into the DIB with the hide and the grid: %.2f ms\n", svbench::MedianOfMs(20, paintDib));

    if (window)
        DestroyWindow(window);
    delete g_picture;
    delete s.calib;
    s.calib = nullptr;
    DeleteDC(mem);
    DeleteObject(dib);
    return 0;
}
