// Building a 1 MB text from 10-character appends, the pattern of the file writers.
#include "common/CLS_String.h"
#include "bench/BenchTimer.h"

#include <windows.h>

#include <cstdio>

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
    printf("CLS_String: 1 MB from 10-character appends (%u bytes): median of 5 %.2f ms\n", length, best);
    // The goal: a cut file's text of this size is built well within a screen refresh's budget of
    // a save (50 ms).
    svbench::Figure("CLS_String, 1 MB from 10-character appends", best, " ms", 50.0);
    return 0;
}
