// Output channels: a 2 MB stream of 20-byte commands (one write each, the port time-outs
// applied at each write) through the File method and through COM5 of the pseudo-terminal rig
// (common/tests/support/pty_rig.py), started beforehand from Linux: a rig started from inside
// Wine gets no pseudo-terminal pair. Bytes per second are printed for each channel; the File
// method is judged beside one WriteFile of the same 2 MB, the serial line against its own rate.
#include "cutting/output/DRV_O_Destinations.h"
#include "bench/BenchTimer.h"
#include "common/tests/support/PtyRig.h"

#include <windows.h>

#include <cstdio>
#include <string>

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
}  // namespace

// The goals: ratios to the reference timed beside each figure in the same run.
const double GoalFile = 1.53;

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
