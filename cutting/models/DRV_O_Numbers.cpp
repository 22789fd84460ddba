#include "cutting/models/DRV_O_Numbers.h"

#include <cmath>
#include <cstring>

namespace {
// v rounded to the nearest whole number, ties to even, for |v| below 2^52: adding 2^52 leaves
// no fraction bits, so the addition itself rounds as the default rounding does. The library's
// nearbyint saves and restores the floating-point state on every call, which made it the
// largest cost of a program.
double RoundHalfEven(double v)
{
    const double twoTo52 = 4503599627370496.0;
    return v >= 0.0 ? (v + twoTo52) - twoTo52 : (v - twoTo52) + twoTo52;
}

}  // namespace

namespace drv_jet {
// Puts u at p in decimal; returns the end. The digits are written in place, counted first:
// a copy of a variable length was a library call for every number of a program.
char* PutUnsigned(char* p, unsigned long long u)
{
    if (u <= 0xFFFFFFFFull)
        return PutUnsigned32(p, static_cast<uint32_t>(u));
    static const unsigned long long tens[19] = {10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull,
                                                10000000ull, 100000000ull, 1000000000ull, 10000000000ull,
                                                100000000000ull, 1000000000000ull, 10000000000000ull,
                                                100000000000000ull, 1000000000000000ull, 10000000000000000ull,
                                                100000000000000000ull, 1000000000000000000ull,
                                                10000000000000000000ull};
    int n = 1;
    while (n < 20 && u >= tens[n - 1])
        ++n;
    char* const end = p + n;
    char* s = end;
    // Below 2^32 the divisions are of 32 bits, which are several times faster.
    while (u > 0xFFFFFFFFull) {
        const unsigned r = static_cast<unsigned>(u % 100);
        u /= 100;
        s -= 2;
        memcpy(s, PAIRS.text + 2 * r, 2);
    }
    uint32_t v = static_cast<uint32_t>(u);
    while (v >= 100) {
        const uint32_t r = v % 100;
        v /= 100;
        s -= 2;
        memcpy(s, PAIRS.text + 2 * r, 2);
    }
    if (v >= 10) {
        s -= 2;
        memcpy(s, PAIRS.text + 2 * v, 2);
    } else {
        *--s = static_cast<char>('0' + v);
    }
    return end;
}

char* PutInt(char* p, long long v)
{
    if (v < 0)
        *p++ = '-';
    return PutUnsigned(p, v < 0 ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v));
}

// The value is a float, so v * 100 is exact in double and rounding it to the nearest (ties to
// even) gives printf's digits; the printf family was most of a program's time.
char* PutFixed2(char* p, float value)
{
    const double scaled = static_cast<double>(value) * 100.0;
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 1e15)
        return p + snprintf(p, 48, "%.2f", static_cast<double>(value));
    const double r = std::fabs(RoundHalfEven(scaled));
    if (std::signbit(value))
        *p++ = '-';
    const unsigned long long u = static_cast<unsigned long long>(r);
    p = PutUnsigned(p, u / 100);
    *p++ = '.';
    memcpy(p, PAIRS.text + 2 * (u % 100), 2);
    return p + 2;
}

char* PutWhole(char* p, double value)
{
    // Below 2^52 the nearest whole number is exact; printf rounds the exact value alike.
    if (!std::isfinite(value) || std::fabs(value) >= 4503599627370496.0)
        return p + snprintf(p, 360, "%.0f", value);
    const double r = std::fabs(RoundHalfEven(value));
    if (std::signbit(value))
        *p++ = '-';
    return PutUnsigned(p, static_cast<unsigned long long>(r));
}
}  // namespace drv_jet
