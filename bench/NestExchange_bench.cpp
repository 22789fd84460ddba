// The automatic cutting order of 1,000 nested pieces, and a save and a load of 1,000 pieces of 50
// points each through a host that writes and reads the nest-information file. Budget: 50 ms each
// for the station's part (the host's file work, timed apart, is the order manager's).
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
#include <cmath>
#include <cstdio>
#include <string>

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

int main()
{
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    g_file = std::string(folder) + "nestexchange_bench.hns";
    double sort = 1e300, save = 1e300, load = 1e300, saveHost = 0, loadHost = 0;
    for (int run = 0; run < 5; ++run) {
        HN_NestSession& s = Build();
        double t0 = svbench::NowMs();
        SortCuttingSequence(s, 1);
        sort = std::fmin(sort, svbench::NowMs() - t0);
        g_host = 0.0;
        t0 = svbench::NowMs();
        NestSaveToHost(s);
        const double sv = svbench::NowMs() - t0 - g_host;
        if (sv < save) {
            save = sv;
            saveHost = g_host;
        }
        g_host = 0.0;
        t0 = svbench::NowMs();
        NestLoadFromHost(s);
        const double ld = svbench::NowMs() - t0 - g_host;
        if (ld < load) {
            load = ld;
            loadHost = g_host;
        }
        if (s.View()->count != Pieces) {
            printf("load gave %d pieces\n", int(s.View()->count));
            return 1;
        }
        Free(s);
    }
    DeleteFileA(g_file.c_str());
    printf("SortCuttingSequence of %d pieces: %.2f ms (budget 50 ms)\n", Pieces, sort);
    svbench::Figure("SortCuttingSequence", sort, " ms", 50.0);
    printf("Nest save of %d pieces of %d points: %.2f ms (budget 50 ms), the host's file %.2f ms\n", Pieces,
           Points + 1, save, saveHost);
    svbench::Figure("nest save", save, " ms", 50.0);
    printf("Nest load of %d pieces of %d points: %.2f ms (budget 50 ms), the host's file %.2f ms\n", Pieces,
           Points + 1, load, loadHost);
    svbench::Figure("nest load", load, " ms", 50.0);
    return sort <= 50.0 && save <= 50.0 && load <= 50.0 ? 0 : 1;
}
