// EndNest of one window holding 1,000 nested pieces of 50 points: the result entries written and
// every window and object freed, beside the least its freeing needs: as many copies of the
// pieces and their screen points made and freed again.
#include "bench/BenchTimer.h"
#include "nesting/station/model/HN_EndNest.h"
#include "nesting/station/model/HN_HandState.h"
#include "nesting/station/model/HN_NestInput.h"
#include "nesting/station/model/HN_NestLayout.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/model/HN_NestView.h"
#include "nesting/station/model/HN_Options.h"
#include "common/SvHeap.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Build fills the global session table with one window, and main times only the EndNest call that
// takes it apart. EndNest consumes its input, so each of the seven runs builds a new session. The
// reference is timed afterwards on separate copies, and the two medians are compared as a ratio.
const int Pieces = 1000;
const int Points = 50;

// Block keeps the address of area, and area that of pair, so the caller must keep all three alive
// until EndNest returns.
void Build(HN_RESULTPAIR& pair, HN_LOADAREA& area, HN_NESTINPUT& block)
{
    g_NestSessions.Alloc(1);
    HN_NestSession* s = g_NestSessions.Add(0);
    s->layout = new HN_NestLayout(int32_t(s->key), 0);
    s->options = new Options;
    s->pieceMenu = new HN_HandState();
    HN_NestLayout& l = *s->layout;
    l.pieces = SvHeapAllocArray<HN_NestKus*>(2);
    auto* t = new HN_NestKus;
    t->pointCount = t->outerCount = Points;
    t->points = SvHeapAllocArray<tagAPOINT>(Points + 1);
    // Fifty steps of 0.1256 make 6.28, about one full turn, so the points follow an ellipse 200
    // wide and 120 high.
    for (int i = 0; i < Points; ++i)
        t->points[i] = tagAPOINT(float(100 * std::cos(i * 0.1256)), float(60 * std::sin(i * 0.1256)), ATR());
    t->Move(tagAPOINT());
    l.pieceNames.AddText("Vamp");
    l.pieces[0] = t;
    l.pieceCount = 1;
    HN_NestView& v = *l.GetView(s->key);
    v.Resize(Pieces + 50);
    for (int j = 0; j < Pieces; ++j) {
        auto* k = new HN_NestKus(*t);
        // Forty pieces to a row: piece 41 gets the offset 250, 150. The spacing exceeds the
        // ellipse's 200 by 120, so neighbours stay apart.
        k->Move(tagAPOINT(float(j % 40) * 250, float(j / 40) * 150, ATR()));
        v.pieces[j] = k;
        // Two integers for each point; the values are left unset here.
        v.screenPoints[j] = SvHeapAllocArray<int32_t>(2 * Points);
    }
    v.count = Pieces;
    area = HN_LOADAREA{};
    area.windows = 1;
    area.previousResults = &pair;
    block = HN_NESTINPUT{};
    block.areas = &area;
    block.areaCount = 1;
}

}  // namespace

// The goals: ratios to the reference timed beside each figure in the same run.
const double GoalEnd = 0.35;

int main()
{
    std::vector<double> runs;
    for (int run = 0; run < 7; ++run) {
        HN_RESULTPAIR pair{};
        HN_LOADAREA area;
        HN_NESTINPUT block;
        Build(pair, area, block);
        const double t0 = svbench::NowMs();
        const int32_t r = EndNest(&block);
        const double ms = svbench::NowMs() - t0;
        // A run that fails or writes too few entries ends the benchmark before any ratio is
        // printed.
        if (r != 1 || pair.count != Pieces) {
            printf("EndNest failed: %d, %u entries\n", int(r), unsigned(pair.count));
            return 1;
        }
        // The entries outlive the call and are freed here, outside the timed span.
        SvHeapFree(pair.entries);
        runs.push_back(ms);
    }
    const double best = svbench::Median(runs);
    HN_NestKus model;
    model.pointCount = model.outerCount = Points;
    model.points = SvHeapAllocArray<tagAPOINT>(Points + 1);
    for (int i = 0; i < Points; ++i)
        model.points[i] = tagAPOINT(float(100 * std::cos(i * 0.1256)), float(60 * std::sin(i * 0.1256)), ATR());
    std::vector<HN_NestKus*> copies(Pieces);
    std::vector<int32_t*> screen(Pieces);
    const double ref = svbench::MedianOfMs(7, [&] {
        // All copies exist at once before the first is freed, as the nested pieces do in the view.
        for (int j = 0; j < Pieces; ++j) {
            copies[size_t(j)] = new HN_NestKus(model);
            screen[size_t(j)] = SvHeapAllocArray<int32_t>(2 * Points);
        }
        for (int j = 0; j < Pieces; ++j) {
            delete copies[size_t(j)];
            SvHeapFree(screen[size_t(j)]);
        }
    });
    printf("EndNest of %d nested pieces of %d points: %.2f ms; as many pieces made and freed %.2f ms\n", Pieces, Points,
           best, ref);
    svbench::Ratio("EndNest", best, "the pieces made and freed", ref, GoalEnd);
    return 0;
}
