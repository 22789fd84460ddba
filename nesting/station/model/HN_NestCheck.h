// What a stored nest's records may hold: every number of a piece record and of the header within
// the reach of a cut file, as the order's own outlines are read. A NaN, an infinity or a value far
// out is damage that would travel into the placed pieces (a piece stands at its box's centre) and
// the cut; the readers of stored nests refuse such a record, naming the field.
#pragma once
#include "drivers/cutfile/Pltcut.h"
#include "nesting/station/model/HN_CLS_IOKUS.h"
#include "nesting/station/model/HN_NestHeader.h"

inline bool HN_SoundNumber(float v) { return DRV_PltCut::InReach(v); }
inline bool HN_SoundNumber(tagAPOINT p) { return HN_SoundNumber(p.x) && HN_SoundNumber(p.y); }
inline bool HN_SoundNumber(FRECT r)
{
    return HN_SoundNumber(r.left) && HN_SoundNumber(r.top) && HN_SoundNumber(r.right) && HN_SoundNumber(r.bottom);
}

// The first field of a stored piece record that is not sound ("box", "angle", "gap", "point"),
// or null.
inline const char* HN_UnsoundPieceField(const HN_CLS_IOKUS& r)
{
    if (!HN_SoundNumber(r.boundaryBox) || !HN_SoundNumber(r.fullBox))
        return "box";
    if (!HN_SoundNumber(r.angle))
        return "angle";
    if (!HN_SoundNumber(r.gap))
        return "gap";
    if (r.outline)
        for (uint32_t i = 0; i < r.outlineCount; ++i)
            if (!HN_SoundNumber(r.outline[i]))
                return "point";
    return nullptr;
}

// The same for the header's own numbers: the gap and the two marks' positions, angles and
// scales.
inline const char* HN_UnsoundHeaderField(const HN_NESTHEADER& h)
{
    const struct {
        const char* name;
        bool sound;
    } fields[] = {
        {"gap", HN_SoundNumber(h.gap)},
        {"mark 1 position", HN_SoundNumber(h.mark1Position)},
        {"mark 2 position", HN_SoundNumber(h.mark2Position)},
        {"mark 1 angle", HN_SoundNumber(h.mark1Angle)},
        {"mark 2 angle", HN_SoundNumber(h.mark2Angle)},
        {"mark 1 scale", HN_SoundNumber(h.mark1Scale)},
        {"mark 2 scale", HN_SoundNumber(h.mark2Scale)},
    };
    for (const auto& f : fields)
        if (!f.sound)
            return f.name;
    return nullptr;
}
