// A nest through the cutting interface and a cutter model to its command bytes: 300 pieces of
// 500 points (lines of 20 to 50 points, 20 arcs of 5 mm and 2 labels per piece), for the HP
// General and one model of each further family, 11 runs each by turns, medians. The NULL method's
// time is shown; the File method's time over it (the median of each File run less the NULL run
// before it) is judged against the platform writing the same bytes, timed by turns with them (the
// file made, one WriteFile of them, closed): at most 1.5 x; its bytes the same from run to run.
#include "cutting/DRV_O_DERODA.h"
#include "bench/BenchTimer.h"
#include "bench/CuttingNest.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {
const char* ROOT = "SvCutBench";
// The File method's time over NULL is a difference of two runs some 20 times its size: 11 pairs
// give a median that one slow run does not move.
const int kRuns = 11;

void Setup(int method, const std::string& file, uint32_t model)
{
    svbench::SetupBenchVCD(ROOT, model, method);
    svbench::SetBenchString(ROOT, "VCD\\VCD1\\out", "OutFile", file);
}

// One run in the stations' order; -1 when a step failed. *geometry: the time of the geometry
// calls alone (the rest is the registry, the job file and the channel); *connect: the time up to
// the connected driver (mostly the device's settings read from the registry).
double Run(const std::vector<svbench::BenchPiece>& nest, double* geometry = nullptr, double* connect = nullptr)
{
    double t0 = svbench::NowMs();
    DRV_O_DERODA d("-1", ROOT, "Sarvel\\DerOda", MTH_Units::MM);
    char tmp[MAX_PATH];
    GetTempPathA(sizeof(tmp), tmp);
    d.SetPathJobs((std::string(tmp) + "cutting_hpgl_bench_jobs.bin").c_str());
    if (d.SelectVCD(1) != 1 || !d.InitDriver() || !d.ConnectDriver(nullptr, 1) || !d.NewPage(DRV_O_DERODA::ST_Job))
        return -1;
    double g0 = svbench::NowMs();
    if (connect)
        *connect = g0 - t0;
    if (!svbench::WriteBenchNest(d, nest))
        return -1;
    if (geometry)
        *geometry = svbench::NowMs() - g0;
    if (!d.EndPage() || !d.CloseDriver() || !d.FreeDriver())
        return -1;
    return svbench::NowMs() - t0;
}

std::string Read(const std::string& path)
{
    std::string s;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return s;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0)
        s.append(buf, n);
    std::fclose(f);
    return s;
}
}  // namespace

struct Model
{
    uint32_t code;
    const char* name;
};

const Model MODELS[] = {
    {0x1000, "HP General"},
    {0x3001, "Zund 1200"},
    {0x2001, "Wild TA 100 series"},
    {0x2004, "Wild TA 10"},
    {0x4001, "Graphtec 2200-50"},
    {0x6002, "Comelz G-code"},
};

int main()
{
    std::vector<svbench::BenchPiece> nest = svbench::BenchNest();
    char tmp[MAX_PATH];
    GetTempPathA(sizeof(tmp), tmp);
    std::string file = std::string(tmp) + "cutting_hpgl_bench.plt";
    svbench::PrintLoad("at the start");
    int result = 0;
    for (const Model& m : MODELS) {
        // The NULL method, the File method and the reference written by turns, each into a file
        // made anew (an old file cut short costs what the kernel takes to free its pages).
        std::vector<double> runs, geometries, connects, fileRuns, fileGeometries, fileConnects, writes;
        std::string first, again;
        bool failed = false;
        for (int i = 0; i < kRuns && !failed; ++i) {
            double geometry = 0, connect = 0;
            Setup(12, file, m.code);
            double ms = Run(nest, &geometry, &connect);
            failed = ms < 0;
            runs.push_back(ms);
            geometries.push_back(geometry);
            connects.push_back(connect);
            Setup(9, file, m.code);
            DeleteFileA(file.c_str());
            ms = Run(nest, &geometry, &connect);
            fileGeometries.push_back(geometry);
            fileConnects.push_back(connect);
            failed = failed || ms < 0;
            fileRuns.push_back(ms);
            (i == 0 ? first : again) = Read(file);
            if (i > 0 && again != first)
                failed = true;
            if (failed || first.empty())
                break;
            DeleteFileA(file.c_str());
            const double t0 = svbench::NowMs();
            HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
            DWORD put = 0;
            if (h == INVALID_HANDLE_VALUE || !WriteFile(h, first.data(), DWORD(first.size()), &put, nullptr) ||
                put != first.size())
                failed = true;
            if (h != INVALID_HANDLE_VALUE)
                CloseHandle(h);
            writes.push_back(svbench::NowMs() - t0);
        }
        if (failed || first.empty()) {
            std::printf("cutting_hpgl_bench: the run on the %s failed (or its file bytes changed from run to run); "
                        "no figure\n", m.name);
            result = 1;
            continue;
        }
        const double null = svbench::Median(runs), toFile = svbench::Median(fileRuns);
        std::printf("nest of 300 pieces to the %s: NULL method %.1f ms (geometry calls %.1f ms, connection %.1f ms); "
                    "File method %.1f ms (geometry calls %.1f ms, connection %.1f ms), %zu bytes, identical run to run\n",
                    m.name, null, svbench::Median(geometries), svbench::Median(connects), toFile,
                    svbench::Median(fileGeometries), svbench::Median(fileConnects), first.size());
        // Each File run over the NULL run before it, the median of those.
        std::vector<double> over;
        for (size_t i = 0; i < fileRuns.size() && i < runs.size(); ++i)
            over.push_back(fileRuns[i] - runs[i]);
        svbench::Ratio((std::string("  ") + m.name + ", File method's time over the NULL method").c_str(),
                       svbench::Median(over), "one WriteFile of the same bytes", svbench::Median(writes), 1.5);
    }
    svbench::RemoveBenchRoot(ROOT);
    DeleteFileA(file.c_str());
    svbench::PrintLoad("at the end");
    return result;
}
