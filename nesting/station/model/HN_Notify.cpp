/*
 * Packs the state into bits 3 and 4: state 2 is stored as 0x10.
 */
#include "nesting/station/model/HN_Notify.h"

#include <cstdint>

int HN_CutState(uint16_t flags)
{
    return (flags >> 3) & 3;
}

void HN_SetCutState(uint16_t& flags, int state)
{
    flags = uint16_t((flags & ~0x18u) | ((unsigned(state) & 3u) << 3));
}
