// The bump at the size of a shoe nest: a 500-point piece dropped into a gap among 200 placed
// 500-point pieces on a 5,000-point hide, bumped in the eight directions (median and worst), and
// the probe bump of a click placement; each beside one plain walk over every point of the scene
// (hide and placed pieces), each point's distance along the direction taken to the moving piece's
// box, the least a bump that looks at every point needs.
#include "bench/BenchTimer.h"
#include "bench/BumpPieces.h"
#include "nesting/station/model/HN_Bump.h"
#include "nesting/station/model/HN_HandState.h"
#include "nesting/station/model/HN_NestKus.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/model/HN_Options.h"
#include "drivers/material/DRV_Material.h"
#include "common/SvHeap.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// The goals: ratios to the reference timed beside each figure in the same run.
const double GoalProbe = 3.3;
const double GoalWorst = 7.7;

int main()
{
    const bumpscene::Scene scene = bumpscene::Make();
    g_NestSessions.Alloc(1);
    HN_NestSession* s = g_NestSessions.Add(0);
    Options options;
    options.bump.offset_acept = 1;
    s->options = &options;
    HN_HandState hand{};
    hand.gap = float(scene.gap);
    s->pieceMenu = &hand;
    s->matWidth = 80000;
    s->matLength = 40000;
    s->hasMaterial = 1;

    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    const std::string path = std::string(dir) + "bump_bench.mat";
    {
        std::vector<tagFPOINT> b;
        for (const hn_bump::Pt& q : scene.hide)
            b.push_back({q.x, q.y});
        DRV_Material w;
        w.CreateF2(const_cast<char*>(path.c_str()));
        w.PutBoundaryPoints(b.data(), int(b.size()));
        w.PutMaterialInfo(const_cast<char*>("Hide"), const_cast<char*>(""), 0, 0, 0);
    }
    DRV_Material material(path.c_str(), 0);

    std::vector<HN_NestKus*> placed;
    for (const auto& r : scene.placed)
        placed.push_back(bumpscene::PieceOf(r));
    std::unique_ptr<HN_NestKus> mover(bumpscene::PieceOf(scene.moving));
    mover->MoveToOrigin();
    HN_NestKus* movers[1] = {mover.get()};

    auto bump = [&](float angle, int mode, int* found, long* tests) {
        tagAPOINT p(float(scene.dropX), float(scene.dropY), ATR());
        Bump b(&material, options, s->key, placed.data(), int32_t(placed.size()), p, angle, movers, mode, -1, FRECT(),
               mode == 1 ? 0 : 1, -1, 0, nullptr);
        *found = b.BodyToBody(&p, -1);
        *tests = b.Geometry().tests;
    };

    std::vector<double> times;
    std::printf("bump of a 500-point piece among 200 placed pieces on a 5,000-point hide\n");
    for (int a = 0; a < 8; ++a) {
        const float angle = float(a == 0 ? 360 : a * 45);
        int found = 0;
        long tests = 0;
        const double ms = svbench::MedianOfMs(5, [&] { bump(angle, 0, &found, &tests); });
        times.push_back(ms);
        std::printf("  direction %3.0f: %7.3f ms (%s, %ld contact tests)\n", double(angle), ms,
                    found ? "placed" : "no place", tests);
    }
    std::sort(times.begin(), times.end());
    const double median = (times[3] + times[4]) / 2, worst = times.back();
    int found = 0;
    long tests = 0;
    const double probe = svbench::MedianOfMs(10, [&] { bump(360, 1, &found, &tests); });
    float nearest = 0;
    const double walk = svbench::MedianOfMs(10, [&] { nearest = bumpscene::NearestAhead(scene); });
    std::printf("eight directions: median %.3f ms, worst %.3f ms; one walk over the scene's points %.3f ms (%.0f)\n",
                median, worst, walk, double(nearest));
    svbench::Ratio("bump, worst of eight directions", worst, "one walk over the scene's points", walk, GoalWorst);
    std::printf("probe bump: %.3f ms\n", probe);
    svbench::Ratio("probe bump", probe, "one walk over the scene's points", walk, GoalProbe);
    for (HN_NestKus* k : placed)
        delete k;
    s->options = nullptr;
    s->pieceMenu = nullptr;
    g_NestSessions.Free();
    DeleteFileA(path.c_str());
    return 0;
}
