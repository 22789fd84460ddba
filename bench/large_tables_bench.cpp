// Drawings and cut files that are large in a way outside files are: a DXF drawing of 40,000
// layers, each with one entity, and a cut file of 16,000 empty pieces. One run each, the time
// printed beside the file's size and beside the platform's least: one ReadFile of the file and a
// walk over its bytes counting its lines.
#include "common/IOKUS.h"
#include "drivers/cutfile/Pltcut.h"
#include "drivers/dxf/DxfReader.h"
#include "bench/BenchTimer.h"

#include <windows.h>

#include <algorithm>

#include <cstdio>
#include <string>

namespace {

// The goals: ratios to the reference timed beside each figure in the same run.
const double GoalEmpty = 47.0;
const double GoalLayers = 19.5;


long long SizeOf(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA a;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &a))
        return -1;
    return (static_cast<long long>(a.nFileSizeHigh) << 32) | a.nFileSizeLow;
}

void Quiet(void*, const char* text, const char*) { std::fprintf(stderr, "report: %s\n", text); }

std::string TempPath(const char* name)
{
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    return std::string(dir) + name;
}

int Layers()
{
    const int n = 40000;
    const std::string path = TempPath("sv_bench_layers.dxf");
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f)
        return 1;
    std::fprintf(f, "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n 70\n%d\n", n);
    for (int i = 0; i < n; ++i)
        std::fprintf(f, "  0\nLAYER\n  2\nPIECE_LAYER_%05d\n 70\n0\n 62\n%d\n", i, i % 255 + 1);
    std::fprintf(f, "  0\nENDTAB\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n");
    for (int i = 0; i < n; ++i)
        std::fprintf(f, "  0\nPOINT\n  8\nPIECE_LAYER_%05d\n 10\n%d\n 20\n0\n", (i * 7919) % n, i);
    std::fprintf(f, "  0\nENDSEC\n  0\nEOF\n");
    if (std::fclose(f) != 0)
        return 1;
    const double t0 = svbench::NowMs();
    DXFReader r(path.c_str());
    const int ok = r.Parse();
    const double t1 = svbench::NowMs();
    std::printf("DXF drawing of %d layers: %lld bytes, parsed in %.1f ms (%s, %d layers)\n", n,
                SizeOf(path), t1 - t0, ok ? "complete" : "damaged", r.layers ? r.layers->GetCount() : 0);
    svbench::Ratio("DXF drawing of 40,000 layers, parsed", t1 - t0, "one ReadFile and a walk of its lines",
                   svbench::ReadAndWalkMs(path.c_str()), GoalLayers);
    r.Close();
    DeleteFileA(path.c_str());
    return ok ? 0 : 1;
}

int EmptyPieces()
{
    const int n = 16000;
    const std::string path = TempPath("sv_bench_empty.cut");
    {
        DRV_PltCut w;
        if (!w.Create(const_cast<char*>(path.c_str())))
            return 1;
        w.W_Job("", "bench", n, -25, 5);
        for (int i = 0; i < n; ++i) {
            w.W_PieceStart();
            w.W_CUT_PieceDir(("E" + std::to_string(i)).c_str(), "38 F", 0, 0, 1, 1);
        }
        w.W_JobEnd();
        w.W_FileEnd();
    }
    const double t0 = svbench::NowMs();
    int pieces = 0;
    uint64_t points = 0;
    {
        DRV_PltCut d(path.c_str());
        if (!d.IsOK())
            return 1;
        for (CLS_IOKUS* k = d.ReadNextKusEx(nullptr, nullptr, nullptr, nullptr); k;
             k = d.ReadNextKusEx(nullptr, nullptr, nullptr, nullptr)) {
            CLS_IOKUS piece = *k;
            d.ReadPointsEx2(piece);
            points += piece.outlineCount;
            ++pieces;
        }
    }
    const double t1 = svbench::NowMs();
    std::printf("cut file of %d empty pieces: %lld bytes, every piece listed and read in %.1f ms "
                "(%d pieces, %llu points)\n",
                n, SizeOf(path), t1 - t0, pieces, static_cast<unsigned long long>(points));
    svbench::Ratio("cut file of 16,000 empty pieces, read", t1 - t0, "one ReadFile and a walk of its lines",
                   svbench::ReadAndWalkMs(path.c_str()), GoalEmpty);
    DeleteFileA(path.c_str());
    return pieces == n ? 0 : 1;
}

}  // namespace

int main()
{
    DXFReader::SetReportHook(&Quiet, nullptr);
    DRV_PltCut::SetReportHook(&Quiet, nullptr);
    return Layers() | EmptyPieces();
}
