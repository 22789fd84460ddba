// Writing debug lines to a log file: 10,000 formatted lines, flushed one by one.
#include "runtime/Log.h"
#include "bench/BenchTimer.h"
#include <windows.h>
#include <cstdio>
#include <string>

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
    std::printf("log_debug to a file: %d lines in %.1f ms (%.2f us per line)\n", lines, ms, 1000.0 * ms / lines);
    // The goal: a debug line costs at most 0.1 ms, so that the log on does not slow the program.
    svbench::Figure("log_debug, 10,000 lines", ms, " ms", 1000.0);
    return 0;
}
