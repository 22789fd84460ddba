// The automatic cutting order of 1,000 nested pieces, and a save and a load of 1,000 pieces of 50
// points each through a host that writes and reads the nest-information file, medians of 5. The
// station's part (the host's file work, timed apart, is the order manager's) beside the least
// the work needs: the sort beside std::sort of the pieces' places; the save and the load beside
// one WriteFile and one ReadFile of the file's bytes.
#include "bench/BenchTimer.h"
#include "nesting/station/model/HN_CLS_IOKUS.h"
#include "nesting/station/model/HN_CutOrder.h"
#include "nesting/station/model/HN_HandState.h"
#include "nesting/station/model/HN_NestExchange.h"
#include "nesting/station/model/HN_NestHeader.h"
#include "nesting/station/model/HN_NestLayout.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/model/HN_NestView.h"
#include "nesting/station/model/HN_Options.h"
#include "ordermanager/order/NestInfoFile.h"
#include "ordermanager/order/OrderIO.h"
#include "common/SvHeap.h"

#include <windows.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const int Pieces = 1000;
const int Points = 50;
std::string g_file;

double g_host = 0.0;  // time spent in the host's file work

void Save(HN_NESTHEADER* h)
{
    const double t = svbench::NowMs();
    WriteNestInfoFile(g_file.c_str(), *h, "bench.ord");
    g_host += svbench::NowMs() - t;
}
void Load(HN_NESTHEADER* h, uint8_t mode)
{
    if (mode)
        ReleaseNestHeader(*h);
    else {
        const double t = svbench::NowMs();
        ReadNestInfoFile(g_file.c_str(), h, nullptr, 0, 0);
        g_host += svbench::NowMs() - t;
    }
}

HN_NestSession& Build()
{
    g_NestSessions.Free();
    g_NestSessions.Alloc(1);
    HN_NestSession* s = g_NestSessions.Add(0);
    s->layout = new HN_NestLayout(int32_t(s->key), 0);
    s->options = new Options;
    s->pieceMenu = new HN_HandState();
    s->matWidth = 10000;
    s->matLength = 4000;
    HN_NestLayout& l = *s->layout;
    l.pieces = SvHeapAllocArray<HN_NestKus*>(2);
    HN_CLS_IOKUS r;
    tagAPOINT pts[Points + 1];
    for (int i = 0; i <= Points; ++i)
        pts[i] = tagAPOINT(float(100 * std::cos(i * 6.2832 / Points)), float(60 * std::sin(i * 6.2832 / Points)), ATR());
    r.SetName("Vamp", "38", "G", "Oxford");
    r.SetPoints(pts, Points + 1, Points + 1);
    r.boundaryBox.SetF(-100.0f, 60.0f, 100.0f, -60.0f);
    l.AddInputPiece(r, false, false);
    HN_NestView& v = *l.GetView(s->key);
    v.Resize(Pieces + 50);
    v.saveNestFn = Save;
    v.loadNestFn = Load;
    for (int j = 0; j < Pieces; ++j) {
        auto* k = new HN_NestKus(*l.pieces[0]);
        k->Move(tagAPOINT(float((j * 37) % 40) * 250 + 120, float((j * 11) % 25) * 150 + 70, ATR()));
        v.pieces[j] = k;
        v.screenPoints[j] = SvHeapAllocArray<int32_t>(2 * (Points + 1));
    }
    v.count = Pieces;
    return *s;
}

void Free(HN_NestSession& s)
{
    delete s.layout;
    delete s.options;
    delete s.pieceMenu;
    g_NestSessions.Free();
}

}  // namespace

// The goals: ratios to the reference timed beside each figure in the same run.
const double GoalLoad = 15.0;
const double GoalSave = 3.8;
const double GoalSort = 21.0;

int main()
{
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    g_file = std::string(folder) + "nestexchange_bench.hns";
    std::vector<double> sorts, saves, loads, saveHosts, loadHosts, plainSorts;
    std::string bytes;
    for (int run = 0; run < 5; ++run) {
        HN_NestSession& s = Build();
        // The reference sort: the pieces' places ordered by std::sort, rows then columns.
        std::vector<std::pair<float, float>> places;
        for (int j = 0; j < Pieces; ++j)
            places.emplace_back(s.View()->pieces[j]->box.left, s.View()->pieces[j]->box.bottom);
        double t0 = svbench::NowMs();
        std::sort(places.begin(), places.end());
        plainSorts.push_back(svbench::NowMs() - t0);
        t0 = svbench::NowMs();
        SortCuttingSequence(s, 1);
        sorts.push_back(svbench::NowMs() - t0);
        g_host = 0.0;
        t0 = svbench::NowMs();
        NestSaveToHost(s);
        saves.push_back(svbench::NowMs() - t0 - g_host);
        saveHosts.push_back(g_host);
        bytes = svbench::PlainRead(g_file.c_str());
        g_host = 0.0;
        t0 = svbench::NowMs();
        NestLoadFromHost(s);
        loads.push_back(svbench::NowMs() - t0 - g_host);
        loadHosts.push_back(g_host);
        if (s.View()->count != Pieces) {
            printf("load gave %d pieces\n", int(s.View()->count));
            return 1;
        }
        Free(s);
    }
    const double plainWrite = svbench::MedianOfMs(5, [&] { svbench::PlainWrite(g_file.c_str(), bytes); });
    const double plainRead = svbench::MedianOfMs(5, [&] { svbench::PlainRead(g_file.c_str()); });
    DeleteFileA(g_file.c_str());
    using svbench::Median;
    const double sort = Median(sorts), save = Median(saves), load = Median(loads);
    printf("SortCuttingSequence of %d pieces: %.2f ms; std::sort of their places %.3f ms\n", Pieces, sort,
           Median(plainSorts));
    svbench::Ratio("SortCuttingSequence", sort, "std::sort of the places", Median(plainSorts), GoalSort);
    printf("Nest save of %d pieces of %d points: %.2f ms, the host's file %.2f ms; one WriteFile of its %zu bytes "
           "%.2f ms\n",
           Pieces, Points + 1, save, Median(saveHosts), bytes.size(), plainWrite);
    svbench::Ratio("nest save", save, "one WriteFile of the file", plainWrite, GoalSave);
    printf("Nest load of %d pieces of %d points: %.2f ms, the host's file %.2f ms; one ReadFile %.2f ms\n", Pieces,
           Points + 1, load, Median(loadHosts), plainRead);
    svbench::Ratio("nest load", load, "one ReadFile of the file", plainRead, GoalLoad);
    return 0;
}
