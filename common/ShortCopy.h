// Copies of a few bytes (a command, a value of a text line) without a call into the runtime:
// the runtime's memcpy costs a call and a slow start at every one of them, the compiler's own
// inline copy of a variable length starts slowly too. Fixed-size moves that may overlap are
// cheap; longer copies go to memcpy.
#pragma once

#include <cstddef>
#include <cstring>

namespace sv {

inline void CopyShort(void* to, const void* from, size_t n)
{
    char* out = static_cast<char*>(to);
    const char* in = static_cast<const char*>(from);
    if (n >= 16 && n <= 32) {
        std::memcpy(out, in, 16);
        std::memcpy(out + n - 16, in + n - 16, 16);
    } else if (n >= 8 && n < 16) {
        std::memcpy(out, in, 8);
        std::memcpy(out + n - 8, in + n - 8, 8);
    } else if (n >= 4 && n < 8) {
        std::memcpy(out, in, 4);
        std::memcpy(out + n - 4, in + n - 4, 4);
    } else if (n < 4) {
        for (size_t i = 0; i < n; ++i)
            out[i] = in[i];
    } else {
        std::memcpy(out, in, n);
    }
}

}  // namespace sv
