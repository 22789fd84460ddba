// Iterating a long list and filling name lists; the growth of a unique name list and of an
// order's piece table filled by AddOrMerge, at 1, 4 and 16 times a base size.
#include "common/CLS_ListNames.h"
#include "bench/BenchTimer.h"
#include "common/MK_LIST.h"
#include "ordermanager/order/OrderPieces.h"

#include <windows.h>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

double Ms(double a, double b) { return b - a; }

// The same 100,000 names (80,000 pieces) go into 16 lists of a sixteenth, 4 lists of a
// quarter, or one list, all kept until the run's end: the heap then holds as many blocks in
// each case (under Wine it does not grow linearly itself), and only the size of one list
// differs. A linear or n log n list takes about the same time in each case; a quadratic one
// 16 times as long for the one list as for the sixteen.

// Milliseconds to fill `lists` unique lists with n different names each; -1 when a name did
// not get its own index.
double FillNames(int lists, int n)
{
    std::vector<std::unique_ptr<CLS_ListNames>> all;
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i)
        names.push_back("material " + std::to_string(i));
    const double t0 = svbench::NowMs();
    for (int l = 0; l < lists; ++l) {
        all.emplace_back(new CLS_ListNames(1));
        CLS_ListNames& list = *all.back();
        for (int i = 0; i < n; ++i)
            if (list.AddText(names[size_t(i)].c_str()) != i)
                return -1;
        // Each seventh name once more: every one is found where it went.
        for (int i = 0; i < n; i += 7)
            if (list.AddText(names[size_t(i)].c_str()) != i)
                return -1;
    }
    return svbench::NowMs() - t0;
}

// Milliseconds to build `tables` piece tables of n pieces each, every piece from two records
// (two sizes) merged by name and style; -1 when a table came out wrong.
double FillOrder(int tables, int n)
{
    std::vector<std::unique_ptr<CLS_OrderPieces>> all;
    const double t0 = svbench::NowMs();
    for (int t = 0; t < tables; ++t) {
        all.emplace_back(new CLS_OrderPieces);
        CLS_OrderPieces& pieces = *all.back();
        for (int pass = 0; pass < 2; ++pass)
            for (int i = 0; i < n; ++i) {
                CLS_IOKUS r;
                const std::string name = "P" + std::to_string(i);
                r.SetName(name.c_str(), pass ? "38" : "37", "F", "STYLE", "STYLE.CUT", "STYLE.CUT");
                if (pieces.AddOrMerge(r) != i)
                    return -1;
            }
        if (pieces.GetCount() != uint32_t(n) || pieces.GetPiece(n - 1)->GetVariantCount() != 2)
            return -1;
    }
    return svbench::NowMs() - t0;
}

// Medians of 5 with the total in 16, 4 and 1 lists; false when a run failed (no figure then).
bool Growth(const char* what, int total, double (*fill)(int, int))
{
    double t[3];
    for (int k = 0; k < 3; ++k) {
        const int lists = 16 >> (2 * k);
        std::vector<double> runs;
        for (int r = 0; r < 5; ++r) {
            const double ms = fill(lists, total / lists);
            if (ms < 0) {
                std::printf("%s, %d of %d: a list came out wrong; no figure\n", what, lists, total / lists);
                return false;
            }
            runs.push_back(ms);
        }
        t[k] = svbench::Median(runs);
    }
    std::printf("%s, %d in all, medians of 5: 16 of %d %.1f ms, 4 of %d %.1f ms, 1 of %d %.1f ms\n", what, total,
                total / 16, t[0], total / 4, t[1], total, t[2]);
    // n log n over these sizes is at most about 1.3 times; a quadratic list 16 times.
    svbench::Figure((std::string(what) + ": one list of 16 x the entries against 16 lists, time as a multiple").c_str(),
                    t[2] / t[0], " x", 1.5);
    return true;
}

} // namespace

int main()
{
    svbench::PrintLoad("at the start");
    const int n = 10000;
    MK_LIST<ASSIGNMENT> list;
    ASSIGNMENT a{};
    const double t0 = svbench::NowMs();
    for (int i = 0; i < n; ++i) {
        snprintf(a.name, sizeof a.name, "layer %d", i);
        a.number = i;
        list.Add(&a);
    }
    const double t1 = svbench::NowMs();
    long long sum = 0;
    for (int round = 0; round < 100; ++round)
        if (list.GoHead())
            do
                sum += list.GetCurrent()->number;
            while (list.GoNext());
    const double t2 = svbench::NowMs();
    printf("MK_LIST: %d adds %.2f ms; 100 walks GoHead/GoNext %.2f ms (%.2f ns a record, sum %lld)\n",
           n, Ms(t0, t1), Ms(t1, t2), Ms(t1, t2) * 1e6 / (100.0 * n), sum);
    const double t3 = svbench::NowMs();
    for (uint16_t i = 0; i < list.GetCount(); ++i)
        sum += list.GetAt(i)->number;
    const double t4 = svbench::NowMs();
    printf("MK_LIST: one walk by GetAt index %.2f ms (each GetAt walks the nodes; sum %lld)\n",
           Ms(t3, t4), sum);

    for (uint32_t unique : {0u, 1u}) {
        CLS_ListNames names(unique);
        const double s = svbench::NowMs();
        for (int i = 0; i < n; ++i)
            names.AddText(("material " + std::to_string(i)).c_str());
        const double e = svbench::NowMs();
        printf("CLS_ListNames unique %u: %d adds %.2f ms\n", unique, n, Ms(s, e));
    }
    bool ok = Growth("CLS_ListNames, unique names", 100000, FillNames);
    ok = Growth("CLS_OrderPieces::AddOrMerge, two records a piece", 80000, FillOrder) && ok;
    svbench::PrintLoad("at the end");
    return ok ? 0 : 1;
}
