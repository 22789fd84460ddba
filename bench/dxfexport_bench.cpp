// DXF exports. First the piece export of 500 pieces of 400 outline points each, beside one
// WriteFile of the same bytes. Then both exports (the piece export, SaveIOKUS, and the cut-file
// conversion, CutFileToDxf) of 2,000, 8,000 and 32,000 pieces of 12 points, beside the same
// entities written by a plain loop of fprintf: each export's time for 4 x the pieces at most 4.5 x
// its time for the pieces before (a list walked by index grew with the square of the pieces).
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
const double GoalGrowth = 4.5;  // time for 4 x the pieces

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

// The same entities as the piece export, written by a plain loop of fprintf: per piece a block
// with its two attribute definitions and its outline as one polyline, then one insert each.
bool PlainExport(const char* path, const std::vector<CLS_IOKUS>& pieces)
{
    FILE* f = std::fopen(path, "w");
    if (!f)
        return false;
    const float s = DXF_EXPORT_SCALE;
    std::fprintf(f, "  0\nSECTION\n  2\nBLOCKS\n");
    for (size_t k = 0; k < pieces.size(); ++k) {
        const CLS_IOKUS& p = pieces[k];
        std::fprintf(f, "  0\nBLOCK\n  8\n0\n  2\nB%zu\n 70\n     0\n 10\n%.6f\n 20\n%.6f\n", k, 38.1, 38.1);
        for (const char* tag : {"PIECE-NAME", "SIZE/WIDTH"})
            std::fprintf(f, "  0\nATTDEF\n  8\nPIECE\n 10\n%.6f\n 20\n%.6f\n 40\n%.6f\n  1\n%s\n  3\n\n  2\n%s\n 70\n     2\n",
                         38.1, 39.37, 3.81, p.name1, tag);
        std::fprintf(f, "  0\nPOLYLINE\n  8\nPIECE\n 66\n     1\n 70\n     0\n 40\n%.6f\n 41\n%.6f\n", 0.0, 0.0);
        for (uint32_t i = 0; i < p.outlineCount; ++i)
            std::fprintf(f, "  0\nVERTEX\n  8\nPIECE\n 10\n%.6f\n 20\n%.6f\n 42\n%.6f\n 70\n%6d\n",
                         double((p.outline[i].x - p.fullBox.left) * s), double((p.outline[i].y - p.fullBox.bottom) * s),
                         0.0, 0);
        std::fprintf(f, "  0\nSEQEND\n  8\nPIECE\n  0\nENDBLK\n  8\n0\n");
    }
    std::fprintf(f, "  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n");
    for (size_t k = 0; k < pieces.size(); ++k)
        std::fprintf(f, "  0\nINSERT\n  8\n0\n  2\nB%zu\n 10\n%.6f\n 20\n%.6f\n", k,
                     double((pieces[k].fullBox.left + pieces[k].fullBox.right) / 2 * s),
                     double((pieces[k].fullBox.bottom + pieces[k].fullBox.top) / 2 * s));
    std::fprintf(f, "  0\nENDSEC\n  0\nEOF\n");
    return std::fclose(f) == 0;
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
    double pieces, cut, plain;  // ms, medians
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
        bool plainOk = true;
        // Once each before the timed runs: the files and the program's pages in place.
        rc |= SaveIOKUS(dxf.c_str(), &list);
        rcCut |= CutFileToDxf(cut.c_str(), dxf.c_str());
        t[c].pieces = svbench::MedianOfMs(runs, [&] { rc |= SaveIOKUS(dxf.c_str(), &list); });
        t[c].cut = svbench::MedianOfMs(runs, [&] { rcCut |= CutFileToDxf(cut.c_str(), dxf.c_str()); });
        t[c].plain = svbench::MedianOfMs(3, [&] { plainOk = PlainExport(plainPath.c_str(), pieces) && plainOk; });
        if (rc || rcCut || !plainOk) {
            printf("export failed at %d pieces: %d %d %d\n", n, rc, rcCut, plainOk ? 1 : 0);
            return 1;
        }
        printf("%5d pieces of %d points: SaveIOKUS %.1f ms (%.2f x fprintf), CutFileToDxf %.1f ms (%.2f x), "
               "plain fprintf loop %.1f ms\n",
               n, points + 1, t[c].pieces, t[c].pieces / t[c].plain, t[c].cut, t[c].cut / t[c].plain, t[c].plain);
    }
    DeleteFileA(dxf.c_str());
    DeleteFileA(cut.c_str());
    DeleteFileA(plainPath.c_str());
    for (int c = 1; c < 3; ++c) {
        char what[128];
        printf("plain fprintf loop, %d to %d pieces: x%.2f\n", counts[c - 1], counts[c], t[c].plain / t[c - 1].plain);
        std::snprintf(what, sizeof what, "SaveIOKUS, %d to %d pieces, growth", counts[c - 1], counts[c]);
        svbench::Figure(what, t[c].pieces / t[c - 1].pieces, " x", GoalGrowth);
        std::snprintf(what, sizeof what, "CutFileToDxf, %d to %d pieces, growth", counts[c - 1], counts[c]);
        svbench::Figure(what, t[c].cut / t[c - 1].cut, " x", GoalGrowth);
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
