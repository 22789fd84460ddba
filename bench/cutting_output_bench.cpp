// Output channels: a 2 MB stream of 20-byte commands (one write each, the port time-outs
// applied at each write) through the File method and through COM5 of the pseudo-terminal rig
// (common/tests/support/pty_rig.py), started beforehand from Linux: a rig started from inside
// Wine gets no pseudo-terminal pair. Bytes per second are printed for each channel; the File
// method is judged beside one WriteFile of the same 2 MB, the serial line against its own rate.
// The channel a driver writes through: 400,000 commands of 8 to 11 bytes, as a cut of a large
// nest sends them, from the opening to the close on the File method, less the same on the NULL
// method, beside one WriteFile of the same bytes (the file made and closed), by turns.
#include "cutting/output/DRV_O_Destinations.h"
#include "cutting/output/DRV_O_Output.h"
#include "bench/BenchTimer.h"
#include "common/tests/support/PtyRig.h"
#include "bench/CuttingNest.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {
double Run(DRV_O_Destination& d, const std::string& command, size_t total, bool* ok)
{
    int r = d.Open();
    *ok = r == 1;
    if (!*ok) {
        std::printf("opening: %d\n", r);
        return 0.0;
    }
    double t0 = svbench::NowSeconds();
    for (size_t sent = 0; sent < total; sent += command.size()) {
        r = d.Write(command.data(), static_cast<uint32_t>(command.size()));
        if (r < 1) {
            std::printf("write at byte %zu: %d\n", sent, r);
            *ok = false;
            break;
        }
    }
    d.Close();
    return svbench::NowSeconds() - t0;
}
const char* ROOT = "SvOutputBench";

// The channel of VCD 1 on the method from its opening to its close: the time, or -1 when a
// step failed.
double ChannelRun(int method, const std::string& file, const std::vector<std::string>& commands)
{
    svbench::SetupBenchVCD(ROOT, 0x1000, method);
    svbench::SetBenchString(ROOT, "VCD\\VCD1\\out", "OutFile", file);
    DeleteFileA(file.c_str());
    DRV_O_Output out(ROOT, "Sarvel\\DerOda", -1, 0);
    const double t0 = svbench::NowMs();
    if (out.Open(1, 0, nullptr, 0) != 1)
        return -1;
    for (const std::string& c : commands)
        if (out.Write(c.data(), static_cast<uint32_t>(c.size())) < 1)
            return -1;
    if (out.Close(0) != 1)
        return -1;
    return svbench::NowMs() - t0;
}
}  // namespace

// The goals: ratios to the reference timed beside each figure in the same run.
const double GoalFile = 1.5;

int main()
{
    const std::string command = "PD123456,654321;\r\n  ";  // 20 bytes
    const size_t total = 2u * 1024u * 1024u;
    char tmp[MAX_PATH];
    GetTempPathA(sizeof(tmp), tmp);
    std::string file = std::string(tmp) + "cutting_output_bench.out";
    auto f = DRV_O_MakeFileDestination(file.c_str());
    bool ok = false;
    double s = Run(*f, command, total, &ok);
    std::printf("File method: %s%.0f bytes/s (%.2f s for 2 MB)\n", ok ? "" : "FAILED ", total / s, s);
    std::string bytes;
    while (bytes.size() < total)
        bytes += command;
    bytes.resize(total);
    const double plain = svbench::MedianOfMs(5, [&] { svbench::PlainWrite(file.c_str(), bytes); });
    DeleteFileA(file.c_str());
    std::printf("one WriteFile of the same 2 MB: %.2f ms\n", plain);
    svbench::Ratio("File method, 2 MB", s * 1000.0, "one WriteFile of the same bytes", plain, GoalFile);
    {
        std::vector<std::string> commands;
        std::string all;
        char c[32];
        for (int i = 0; i < 400000; ++i) {
            const int n = std::snprintf(c, sizeof(c), "PD%d,%d;", 10 + i % 990, 1000 + (i * 7) % 9000);
            commands.emplace_back(c, static_cast<size_t>(n));
            all += commands.back();
        }
        std::vector<double> over, writes;
        bool same = true;
        for (int i = 0; i < 5; ++i) {
            const double null = ChannelRun(DRV_O_Output::M_NULL, file, commands);
            const double toFile = ChannelRun(DRV_O_Output::M_FILE, file, commands);
            if (null < 0 || toFile < 0 || svbench::PlainRead(file.c_str()) != all) {
                same = false;
                break;
            }
            over.push_back(toFile - null);
            DeleteFileA(file.c_str());
            const double t0 = svbench::NowMs();
            svbench::PlainWrite(file.c_str(), all);
            writes.push_back(svbench::NowMs() - t0);
        }
        DeleteFileA(file.c_str());
        svbench::RemoveBenchRoot(ROOT);
        if (!same) {
            std::printf("the channel's File method failed or wrote other bytes than its commands; no figure\n");
            return 1;
        }
        std::printf("the channel, 400,000 commands (%zu bytes)\n", all.size());
        svbench::Ratio("  the channel's File method over its NULL method", svbench::Median(over),
                       "one WriteFile of the same bytes", svbench::Median(writes), GoalFile);
    }
    // The serial line at least its own rate at 115,200 baud (11,520 bytes a second): the writer
    // adds no wait of its own.
    if (!sv::pty::Running("COM5")) {  // at once: a port without its rig would only time out
        std::printf("serial COM5: not available (the pseudo-terminal rig does not run on COM5)\n");
        return 0;
    }
    auto serial = DRV_O_MakeSerialDestination(5, DRV_O_PortSettings{115200, 8, 0, 0, 2, 2048, 2048, 10000});
    s = Run(*serial, command, total, &ok);
    if (!ok)
        std::printf("serial COM5: not available; start the rig first:\n  WINEPREFIX=<the prefix> python3 %s start "
                    "--dir %s --port COM5\n",
                    SV_PTY_RIG, SV_PTY_DIR);
    else
    {
        std::printf("serial COM5 (pseudo-terminal): %.0f bytes/s (%.2f s for 2 MB)\n", total / s, s);
        svbench::Figure("serial COM5, 2 MB", total / s, " bytes/s", 11520.0, false);
    }
    return 0;
}
