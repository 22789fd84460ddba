// Building a 1 MB text from 10-character appends, the pattern of the file writers.
#include "common/CLS_String.h"
#include "bench/BenchTimer.h"

#include <windows.h>

#include <cstdio>
#include <string>

// The goals: ratios to the reference timed beside each figure in the same run.
const double GoalCls = 8.0;

int main()
{
    const uint32_t target = 1u << 20;
    uint32_t length = 0;
    const double best = svbench::MedianOfMs(5, [&] {
        CLS_String s;
        while (s.length() < target)
            s += "0123456789";
        length = s.length();
    });
    // The peer: the standard library's string built from the same appends.
    size_t theirs = 0;
    const double peer = svbench::MedianOfMs(5, [&] {
        std::string s;
        while (s.length() < target)
            s += "0123456789";
        theirs = s.length();
    });
    printf("CLS_String: 1 MB from 10-character appends (%u bytes): median of 5 %.2f ms; std::string %.2f ms (%zu bytes)\n",
           length, best, peer, theirs);
    svbench::Ratio("CLS_String, 1 MB from 10-character appends", best, "std::string", peer, GoalCls);
    return 0;
}
