// Building a 1 MB text from 10-character appends, the pattern of the file writers.
#include "common/CLS_String.h"

#include <windows.h>

#include <cstdio>

int main()
{
    const uint32_t target = 1u << 20;
    LARGE_INTEGER f, t0, t1;
    QueryPerformanceFrequency(&f);
    double best = 1e30;
    uint32_t length = 0;
    for (int run = 0; run < 5; ++run) {
        QueryPerformanceCounter(&t0);
        CLS_String s;
        while (s.length() < target)
            s += "0123456789";
        QueryPerformanceCounter(&t1);
        length = s.length();
        const double ms = double(t1.QuadPart - t0.QuadPart) * 1000.0 / double(f.QuadPart);
        if (ms < best)
            best = ms;
    }
    printf("CLS_String: 1 MB from 10-character appends (%u bytes): best of 5 %.2f ms\n", length, best);
    return 0;
}
