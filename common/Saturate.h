// A double as a 32-bit integer, truncated toward zero: values beyond the range saturate
// instead of being undefined, a NaN becomes 0.
#pragma once
#include <cstdint>

namespace sv {

inline int32_t Saturate32(double v)
{
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

}  // namespace sv
