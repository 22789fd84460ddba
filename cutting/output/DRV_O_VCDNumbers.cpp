// Numbering of the VCD list: the lowest free number, the count of numbers in use, the section of one VCD.
#include "cutting/output/DRV_O_VCDNumbers.h"

#include <cstdio>

int DRV_O_LowestFreeVCD(const int32_t* table)
{
    if (!table)
        return 0;
    for (int n = 1; n <= 99; ++n)
        if (table[n] == 0)
            return n;
    return 0;
}

int DRV_O_CountVCD(const int32_t* table)
{
    int count = 0;
    if (table)
        for (int n = 0; n < 100; ++n)
            if (table[n])
                ++count;
    return count;
}

std::string DRV_O_VcdSection(int n)
{
    char s[32];
    snprintf(s, sizeof(s), "%s%d", "VCD\\VCD", n);
    return s;
}
