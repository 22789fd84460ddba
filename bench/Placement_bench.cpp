// A click placement at the size of a shoe nest: the probe bump of a 500-point piece among 200
// placed 500-point pieces, Putpiece and its drawing on a 1920 x 1080 window, beside one walk over
// the scene's points (the least a bump needs) and the piece drawn on the window by one Polyline;
// and the hit test over 500 nested pieces, beside a linear scan of their boxes.
#include "bench/BenchTimer.h"
#include "bench/BumpPieces.h"
#include "nesting/station/model/HN_HandState.h"
#include "nesting/station/window/HN_Mouse.h"
#include "nesting/station/model/HN_NestKus.h"
#include "nesting/station/model/HN_NestLayout.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/window/HN_NestWindows.h"
#include "nesting/station/model/HN_NestView.h"
#include "nesting/station/model/HN_Options.h"
#include "nesting/station/model/HN_Placement.h"
#include "common/SvHeap.h"

#include <cstdio>
#include <memory>
#include <vector>

// The goals: ratios to the reference timed beside each figure in the same run.
const double GoalClick = 3.3;
const double GoalHit = 26.0;

int main()
{
    const bumpscene::Scene scene = bumpscene::Make();
    g_NestSessions.Alloc(1);
    HN_NestSession* s = g_NestSessions.Add(0);
    s->layout = new HN_NestLayout(int32_t(s->key), 0);
    s->options = new Options;
    s->pieceMenu = new HN_HandState();
    s->pieceMenu->Reset(*s->options);
    s->pieceMenu->gap = float(scene.gap);
    s->options->bump.offset_acept = 1;
    s->options->view_piece = 1;
    s->matWidth = 80000;
    s->matLength = 40000;
    HN_NestView& v = *s->View();
    v.m_World = LRECT(0, 45000, 80000, 0);
    v.m_Device = {0, 0, 1920, 1080};
    v.workArea = FRECT(0.0f, 40000.0f, 80000.0f, 0.0f);

    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = HBRUSH(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = "PlacementBench";
    RegisterClassA(&wc);
    s->windows->hwnd = CreateWindowExA(0, wc.lpszClassName, "Placement", WS_POPUP | WS_VISIBLE, 0, 0, 1920, 1080, nullptr,
                              nullptr, wc.hInstance, nullptr);

    for (const auto& r : scene.placed) {
        std::unique_ptr<HN_NestKus> k(bumpscene::PieceOf(r));
        const tagAPOINT at = k->position;
        k->MoveToOrigin();
        v.Putpiece(at, *k, 0, 0, 0, 0, tagAPOINT(), -1, false, false, nullptr, false);
    }
    std::unique_ptr<HN_NestKus> mover(bumpscene::PieceOf(scene.moving));
    mover->MoveToOrigin();
    HN_NestKus* movers[1] = {mover.get()};

    int placed = 0;
    const double click = svbench::MedianOfMs(10, [&] {
        tagAPOINT p(float(scene.dropX), float(scene.dropY), ATR());
        v.dragStartX = v.dragEndX = 960;
        v.dragStartY = v.dragEndY = 540;
        v.BumpSingle(&p, movers, 1, 1, -1, nullptr);
        p = tagAPOINT(float(scene.dropX), float(scene.dropY), ATR());
        placed = v.Putpiece(p, *mover, 0, 0, 0, 0, tagAPOINT(), -1, false, false, nullptr, false);
        HN_RemoveNested(v, v.count - 1);
    });
    std::vector<POINT> outline;
    for (const hn_bump::Pt& q : scene.moving)
        outline.push_back(POINT{LONG((q.x + float(scene.dropX)) * 1920 / 80000), LONG(1080 - (q.y + float(scene.dropY)) * 1080 / 45000)});
    float nearest = 0;
    const double plain = svbench::MedianOfMs(10, [&] {
        nearest = bumpscene::NearestAhead(scene);
        HDC dc = GetDC(s->windows->hwnd);
        Polyline(dc, outline.data(), int(outline.size()));
        ReleaseDC(s->windows->hwnd, dc);
        GdiFlush();
    });
    std::printf("click placement (probe bump, Putpiece, drawing) among %d pieces: %.3f ms%s; one walk over the "
                "scene's points and one Polyline %.3f ms (%.0f)\n",
                v.count, click, placed ? "" : " - not placed", plain, double(nearest));
    svbench::Ratio("click placement", click, "a walk over the points and one Polyline", plain, GoalClick);

    // 300 more pieces: 500 to search.
    for (int i = 0; i < 300; ++i) {
        tagAPOINT at(float(3000 + (i % 25) * 3000), float(2000 + (i / 25) * 3000), ATR());
        v.Putpiece(at, *mover, 0, 0, 0, 0, tagAPOINT(), -1, false, false, nullptr, false);
    }
    int32_t hit = -1;
    const double find = svbench::MedianOfMs(20, [&] { hit = FindKusAtPoint(*s, 1900, 1070); });
    // The reference: the window point taken back to the table and every piece's box looked at.
    int32_t boxed = -1;
    const double scan = svbench::MedianOfMs(20, [&] {
        const float x = 1900.0f * 80000.0f / 1920.0f, y = 45000.0f - 1070.0f * 45000.0f / 1080.0f;
        boxed = -1;
        for (int32_t j = 0; j < v.count; ++j) {
            const FRECT& b = v.pieces[j]->box;
            if (x >= b.left && x <= b.right && y >= b.bottom && y <= b.top)
                boxed = j;
        }
    });
    std::printf("hit test over %d pieces: %.4f ms, piece %d; a linear scan of their boxes %.4f ms (%d)\n", v.count,
                find, hit, scan, boxed);
    svbench::Ratio("hit test", find, "a linear scan of the boxes", scan, GoalHit);
    DestroyWindow(s->windows->hwnd);
    v.FreeKus();
    delete s->pieceMenu;
    delete s->options;
    delete s->layout;
    g_NestSessions.Free();
    return 0;
}
