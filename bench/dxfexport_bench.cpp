// DXF exports. First the piece export of 500 pieces of 400 outline points each, beside one
// WriteFile of the same bytes. Then both exports (the piece export, SaveIOKUS, and the cut-file
// conversion, CutFileToDxf) of 2,000, 8,000 and 32,000 pieces of 12 points, each by turns with
// one WriteFile of the bytes it wrote (the least the platform does to write that file; for the
// conversion one ReadFile of the cut file before it). The growth from one size to the next (4 x
// the pieces) is judged as a ratio of ratios: the export's time over its WriteFile's at the
// larger size, over the same at the smaller one. A linear export gives 1 whatever the machine
// does with 4 x the bytes (the WriteFile alone grows 2.9 to 3.6 x here); a list walked by index,
// which grew with the square of the pieces, gives 4.
#include "drivers/cutfile/SaveIOKUS.h"
#include "drivers/cutfile/Pltcut.h"
#include "drivers/dxf/CutToDxf.h"
#include "bench/BenchTimer.h"

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

// The goals: ratios to the reference timed beside each figure in the same run.
const double GoalExport = 20.0;
// 4 x the pieces: the export's ratio to its WriteFile at most 1.5 x the ratio at the size before
// (the ratios of one size vary by a fifth between sweeps on a shared machine; quadratic is 4).
const double GoalGrowth = 1.5;

namespace {

std::string TempPath(const char* name)
{
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    return std::string(folder) + name;
}

CLS_IOKUS Piece(int k, int points)
{
    std::vector<tagAPOINT> pts(size_t(points) + 1);
    const float cx = float(k % 100) * 4000.0f, cy = float(k / 100) * 4000.0f;
    for (size_t i = 0; i < pts.size(); ++i) {
        const double a = 2.0 * 3.14159265358979 * double(i) / double(points);
        ATR atr;
        atr.SetUpDown(i ? 1 : 0);
        pts[i] = tagAPOINT(cx + 1500.0f * float(std::cos(a)), cy + 1500.0f * float(std::sin(a)), atr);
    }
    CLS_IOKUS p;
    char name[32];
    std::snprintf(name, sizeof name, "Piece %d", k);
    p.SetName(name, "7", "M", "Bench style", nullptr, "BENCH.CUT");
    p.SetPoints(pts.data(), int(pts.size()), int(pts.size()));
    p.outlineBoundaryCount = uint32_t(pts.size());
    p.fullBox = FRECT(cx - 1500.0f, cy + 1500.0f, cx + 1500.0f, cy - 1500.0f);
    p.boundaryBox = p.fullBox;
    p.pieceNumber = uint16_t(1 + k / 1000);
    return p;
}

int LargeList()
{
    MK_LIST<CLS_IOKUS> list;
    std::vector<tagAPOINT> pts(400);
    for (int k = 0; k < 500; ++k) {
        const float cx = float(k % 25) * 4000.0f, cy = float(k / 25) * 4000.0f;
        for (size_t i = 0; i < pts.size(); ++i) {
            const double a = 2.0 * 3.14159265358979 * double(i) / double(pts.size() - 1);
            ATR atr;
            atr.SetUpDown(i ? 1 : 0);
            pts[i] = tagAPOINT(cx + 1500.0f * float(std::cos(a)), cy + 1500.0f * float(std::sin(a)), atr);
        }
        CLS_IOKUS p;
        char name[32];
        std::snprintf(name, sizeof name, "Piece %d", k);
        p.SetName(name, "7", "M", "Bench style", nullptr, "BENCH.CUT");
        p.SetPoints(pts.data(), int(pts.size()), int(pts.size()));
        p.fullBox = FRECT(cx - 1500.0f, cy + 1500.0f, cx + 1500.0f, cy - 1500.0f);
        p.pieceNumber = uint16_t(1 + k / 100);
        list.Add(&p);
    }
    const std::string path = TempPath("dxfexport_bench.dxf");
    int rc = 0;
    const double best = svbench::MedianOfMs(5, [&] {
        if (rc == 0)
            rc = SaveIOKUS(path.c_str(), &list);
    });
    if (rc != 0) {
        printf("export failed: %d\n", rc);
        return 1;
    }
    const std::string bytes = svbench::PlainRead(path.c_str());
    const double plain = svbench::MedianOfMs(5, [&] { svbench::PlainWrite(path.c_str(), bytes); });
    DeleteFileA(path.c_str());
    printf("SaveIOKUS: 500 pieces of 400 points: median of 5 %.1f ms; one WriteFile of its %zu bytes %.2f ms\n", best,
           bytes.size(), plain);
    svbench::Ratio("SaveIOKUS, 500 pieces of 400 points", best, "one WriteFile of its bytes", plain, GoalExport);
    return 0;
}

struct Sizes {
    double pieces, cut, piecesPlain, cutPlain;  // ms, medians
};

int Growth()
{
    const int counts[3] = {2000, 8000, 32000};
    const int points = 12;
    const std::string dxf = TempPath("dxfexport_growth.dxf"), cut = TempPath("dxfexport_growth.cut"),
                      plainPath = TempPath("dxfexport_growth_plain.dxf");
    Sizes t[3];
    for (int c = 0; c < 3; ++c) {
        const int n = counts[c];
        std::vector<CLS_IOKUS> pieces;
        pieces.reserve(size_t(n));
        MK_LIST<CLS_IOKUS> list;
        for (int k = 0; k < n; ++k) {
            pieces.push_back(Piece(k, points));
            list.Add(&pieces.back());
        }
        {
            DRV_PltCut w;
            std::vector<char> name(cut.begin(), cut.end());
            name.push_back('\0');
            if (w.Create(name.data()) != 1 || w.W_Job("BENCH.CUT", "Bench style", n, 1, 5) != 1)
                return 1;
            for (CLS_IOKUS& p : pieces)
                if (!w.WriteKus(p, 1, 0))
                    return 1;
            if (w.W_JobEnd() != 1 || w.W_FileEnd() != 1 || w.Close() != 1)
                return 1;
        }
        const int runs = 7;
        int rc = 0, rcCut = 0;
        // Once each before the timed runs: the files and the program's pages in place, and the
        // bytes each writes for its reference.
        rc |= SaveIOKUS(dxf.c_str(), &list);
        const std::string piecesBytes = svbench::PlainRead(dxf.c_str());
        const auto pieceTurns = svbench::MediansByTurns(
            runs, [&] { rc |= SaveIOKUS(dxf.c_str(), &list); },
            [&] { svbench::PlainWrite(plainPath.c_str(), piecesBytes); });
        rcCut |= CutFileToDxf(cut.c_str(), dxf.c_str());
        const std::string cutBytes = svbench::PlainRead(dxf.c_str());
        // The conversion reads the cut file as well: its least is one ReadFile of that and one
        // WriteFile of the drawing.
        const auto cutTurns = svbench::MediansByTurns(
            runs, [&] { rcCut |= CutFileToDxf(cut.c_str(), dxf.c_str()); },
            [&] {
                svbench::PlainRead(cut.c_str());
                svbench::PlainWrite(plainPath.c_str(), cutBytes);
            });
        if (rc || rcCut || piecesBytes.empty() || cutBytes.empty()) {
            printf("export failed at %d pieces: %d %d\n", n, rc, rcCut);
            return 1;
        }
        t[c].pieces = pieceTurns.first;
        t[c].piecesPlain = pieceTurns.second;
        t[c].cut = cutTurns.first;
        t[c].cutPlain = cutTurns.second;
        printf("%5d pieces of %d points: SaveIOKUS %.1f ms, %.2f x one WriteFile of its %zu bytes (%.2f ms); "
               "CutFileToDxf %.1f ms, %.2f x one ReadFile of the cut file and one WriteFile of its %zu bytes (%.2f ms)\n",
               n, points + 1, t[c].pieces, t[c].pieces / t[c].piecesPlain, piecesBytes.size(), t[c].piecesPlain,
               t[c].cut, t[c].cut / t[c].cutPlain, cutBytes.size(), t[c].cutPlain);
    }
    DeleteFileA(dxf.c_str());
    DeleteFileA(cut.c_str());
    DeleteFileA(plainPath.c_str());
    for (int c = 1; c < 3; ++c) {
        char what[160];
        printf("%d to %d pieces: SaveIOKUS x%.2f, its WriteFile x%.2f; CutFileToDxf x%.2f, its ReadFile and "
               "WriteFile x%.2f\n",
               counts[c - 1], counts[c], t[c].pieces / t[c - 1].pieces, t[c].piecesPlain / t[c - 1].piecesPlain,
               t[c].cut / t[c - 1].cut, t[c].cutPlain / t[c - 1].cutPlain);
        std::snprintf(what, sizeof what, "SaveIOKUS, %d to %d pieces, growth of its ratio to one WriteFile of its bytes",
                      counts[c - 1], counts[c]);
        svbench::Figure(what, (t[c].pieces / t[c].piecesPlain) / (t[c - 1].pieces / t[c - 1].piecesPlain), " x",
                        GoalGrowth);
        std::snprintf(what, sizeof what,
                      "CutFileToDxf, %d to %d pieces, growth of its ratio to one ReadFile and WriteFile of its bytes",
                      counts[c - 1], counts[c]);
        svbench::Figure(what, (t[c].cut / t[c].cutPlain) / (t[c - 1].cut / t[c - 1].cutPlain), " x", GoalGrowth);
    }
    return 0;
}

}  // namespace

int main()
{
    svbench::PrintLoad("at the start");
    if (LargeList() != 0)
        return 1;
    return Growth();
}
