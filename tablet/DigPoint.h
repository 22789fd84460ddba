// The point record of the piece being digitized on the tablet.
#pragma once
#include <cstdint>

#pragma pack(push, 1)
struct DIGPOINT
{
    int32_t x;        // tablet counts
    int32_t y;
    uint16_t flags;   // DIGPOINT::F_*
    uint16_t pen;     // 1, or the drill layer 1-4 of a drill point
    uint16_t line;    // the piece's line number when a flag was last set

    enum : uint16_t {
        F_CURVE = 0x0001,
        F_TURN = 0x0002,
        F_STENCIL = 0x0004,
        F_NEWLINE = 0x0008,     // first point after "New line"
        F_GRADESHIFT = 0x0010,
        F_DRILL = 0x0020,
        F_AXIS = 0x0080,
        F_SELECTED = 0x4000,
        F_SMOOTHED = 0x8000,    // inserted by smoothing
        // What a line's end or closing copy keeps of the flags it takes over.
        F_KEEP_AT_END = 0x3F77,
    };
};
#pragma pack(pop)
static_assert(sizeof(DIGPOINT) == 14, "DIGPOINT is a packed 14-byte record");
