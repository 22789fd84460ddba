// Offsets the boundary of a piece record: the entry to the contour offset engine.
#pragma once

#include "drivers/offset/MTH_OffsetEngine.h"

#include <cstdint>

struct CLS_IOKUS;

class MTH_OFFSET_API MTH_Offset {
public:
    MTH_Offset();
    ~MTH_Offset();
    MTH_Offset(const MTH_Offset&) = delete;
    MTH_Offset& operator=(const MTH_Offset&) = delete;

    // A new piece (deleted by the caller): a deep copy of `piece` whose boundary is moved by
    // width / 2 away from the enclosed area (side 1), towards it (any other non-zero side) or
    // by the whole width towards it (side 0); its inner points follow unchanged. The piece
    // itself is not changed. Null on failure, with GetError() 1 (memory) or 3 (fewer than 4
    // boundary points). A result with GetError() 4 lacks a notch that found no place.
    CLS_IOKUS* OffsetKus(CLS_IOKUS* piece, float width, int16_t side, int unused);

    int GetError() const { return m_error; }

private:
    MTH_OffsetEngine* m_engine;
    int32_t m_error;
};
