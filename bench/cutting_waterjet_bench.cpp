// The benchmarks' nest (300 pieces of 500 points, 20 arcs and 2 stroked labels each) through
// the DH waterjet into its NC program file, handed at the close to the test loader library
// (bin\wjloader\full, copied into a folder below bin): the whole run, the median of 5, beside
// one WriteFile of the program's bytes.
#include "cutting/DRV_O_DERODA.h"
#include "bench/BenchTimer.h"
#include "bench/CuttingNest.h"

#include "common/ModulePath.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {
const char* ROOT = "SvJetBench";

double Run(const std::vector<svbench::BenchPiece>& nest, const std::string& jobs)
{
    double t0 = svbench::NowMs();
    DRV_O_DERODA d("-1", ROOT, "Sarvel\\DerOda", MTH_Units::MM);
    d.SetPathJobs(jobs.c_str());
    if (d.SelectVCD(1) != 1 || !d.InitDriver() || !d.ConnectDriver(nullptr, 1) || !d.NewPage(DRV_O_DERODA::ST_Job))
        return -1;
    if (!svbench::WriteBenchNest(d, nest))
        return -1;
    if (!d.EndPage())
        return -1;
    double t1 = svbench::NowMs();
    if (!d.CloseDriver() || !d.FreeDriver())
        return -1;
    std::printf("  written in %.1f ms, closed and handed over in %.1f ms\n", t1 - t0, svbench::NowMs() - t1);
    return svbench::NowMs() - t0;
}

long FileSize(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA a;
    return GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &a) ? static_cast<long>(a.nFileSizeLow) : -1;
}
}  // namespace

// The goals: ratios to the reference timed beside each figure in the same run.
const double GoalWaterjet = 9.7;

int main()
{
    // A loader library is loaded only from below the install folder.
    std::string folder = GetProgramFolder() + "loaders\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    folder += "cutting_waterjet_bench\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    std::string loader = GetProgramFolder() + "wjloader\\full\\WJLoader.dll";
    if (!CopyFileA(loader.c_str(), (folder + "WJLoader.dll").c_str(), FALSE)) {
        std::printf("cutting_waterjet_bench: the test loader %s is missing\n", loader.c_str());
        return 1;
    }
    svbench::SetupBenchVCD(ROOT, 0x7001, 17);
    svbench::SetBenchString(ROOT, "VCD\\VCD1\\out", "pathExtendCutterDriver", folder);
    std::vector<svbench::BenchPiece> nest = svbench::BenchNest();
    std::vector<double> runs;
    for (int i = 0; i < 5; ++i) {
        // The loader keeps the program under a second name: the last run's goes first, outside the time.
        DeleteFileA((folder + "WJLoader.log").c_str());
        DeleteFileA((folder + "program1.mcf").c_str());
        double ms = Run(nest, folder + "jobs.bin");
        if (ms < 0) {
            std::printf("cutting_waterjet_bench: the run failed\n");
            return 1;
        }
        runs.push_back(ms);
    }
    const double median = svbench::Median(runs);
    const std::string bytes = svbench::PlainRead((folder + "program1.mcf").c_str()), plain = folder + "plain.mcf";
    const double write = svbench::MedianOfMs(5, [&] { svbench::PlainWrite(plain.c_str(), bytes); });
    DeleteFileA(plain.c_str());
    std::printf("nest of 300 pieces as a waterjet NC program file: %.1f ms, %ld bytes handed over; one WriteFile of "
                "them %.2f ms\n",
                median, FileSize(folder + "program1.mcf"), write);
    svbench::Ratio("nest of 300 pieces as a waterjet NC program file", median, "one WriteFile of its bytes", write,
                   GoalWaterjet);
    svbench::RemoveBenchRoot(ROOT);
    return 0;
}
