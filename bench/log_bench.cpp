// Writing debug lines to a log file: 10,000 formatted lines, flushed one by one.
#include "runtime/Log.h"
#include "bench/BenchTimer.h"
#include <windows.h>
#include <cstdio>
#include <string>

// The goals: ratios to the reference timed beside each figure in the same run.
const double GoalLog = 4.3;

int main()
{
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    std::string path = std::string(folder) + "log_bench.log";
    DeleteFileA(path.c_str());
    const int lines = 10000;
    log_init(nullptr, path.c_str(), 0, 1, 0, 4);
    const double ms = svbench::MedianOfMs(1, [&] {
        for (int i = 0; i < lines; ++i)
            log_debug("piece %d of %d placed at %f, %f", i, lines, i * 0.25, i * 0.5);
    });
    log_close();
    DeleteFileA(path.c_str());
    // The reference: the same lines formatted and written by one WriteFile each to a file kept
    // open, the least a log flushed line by line needs.
    const std::string plain = path + ".plain";
    const double ref = svbench::MedianOfMs(1, [&] {
        HANDLE h = CreateFileA(plain.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        char line[160];
        for (int i = 0; i < lines; ++i) {
            const int n = std::snprintf(line, sizeof line, "piece %d of %d placed at %f, %f\r\n", i, lines, i * 0.25,
                                        i * 0.5);
            DWORD done = 0;
            WriteFile(h, line, DWORD(n), &done, nullptr);
        }
        CloseHandle(h);
    });
    DeleteFileA(plain.c_str());
    std::printf("log_debug to a file: %d lines in %.1f ms (%.2f us per line); the same lines by WriteFile %.1f ms\n",
                lines, ms, 1000.0 * ms / lines, ref);
    svbench::Ratio("log_debug, 10,000 lines", ms, "a WriteFile a line", ref, GoalLog);
    return 0;
}
