// The numbers of the models' command languages as printf writes them, without its cost: the
// waterjet's NC program and the HP-GL family's coordinates.
#pragma once

#include <cstdint>
#include <cstring>

// The program's numbers as printf writes them, without its cost.
namespace drv_jet {
// "00" to "99": two digits a step when numbers are written.
struct DigitPairs
{
    char text[200];
    constexpr DigitPairs() : text()
    {
        for (int i = 0; i < 100; ++i) {
            text[2 * i] = static_cast<char>('0' + i / 10);
            text[2 * i + 1] = static_cast<char>('0' + i % 10);
        }
    }
};
inline constexpr DigitPairs PAIRS;

// "%u" of a number below 2^32. Inline: the HP-GL family writes two of them for every point, and
// the call was a good part of their cost.
inline char* PutUnsigned32(char* p, uint32_t v)
{
    const int n = v < 10u ? 1
                : v < 100u ? 2
                : v < 1000u ? 3
                : v < 10000u ? 4
                : v < 100000u ? 5
                : v < 1000000u ? 6
                : v < 10000000u ? 7
                : v < 100000000u ? 8
                : v < 1000000000u ? 9
                : 10;
    char* const end = p + n;
    char* s = end;
    while (v >= 100u) {
        const uint32_t r = v % 100u;
        v /= 100u;
        s -= 2;
        memcpy(s, PAIRS.text + 2 * r, 2);
    }
    if (v >= 10u) {
        s -= 2;
        memcpy(s, PAIRS.text + 2 * v, 2);
    } else {
        *--s = static_cast<char>('0' + v);
    }
    return end;
}
// "%llu" (the HP-GL family's numbers too).
char* PutUnsigned(char* p, unsigned long long u);
// "%lld".
char* PutInt(char* p, long long v);
// "%.2f" of a float (at most 48 characters).
char* PutFixed2(char* p, float value);
// "%.0f" (at most 360 characters).
char* PutWhole(char* p, double value);
}  // namespace drv_jet
