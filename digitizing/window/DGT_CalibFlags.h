// The flags word of a session's calibration mode, which the input sets and the commands read.
#pragma once
#include <cstdint>

namespace dgt {

// The session's calibration flags word.
enum : uint16_t {
    CAL_KEY_PREFIX = 0x02,   // key prefix F pressed
    CAL_KEY_DRAG = 0x04,     // keyboard drag on
    CAL_MODIFIED = 0x08,     // calibration modified since the last save
    CAL_SESSION = 0x10,      // calibration session
    CAL_NEST_SCALE = 0x20,   // nest-scale mode, else mirror mode
    CAL_SCALE_X = 0x80,
    CAL_SCALE_Y = 0x100,
};

}  // namespace dgt
