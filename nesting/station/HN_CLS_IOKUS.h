// The nesting station's input piece record: a piece record followed by the nesting fields.
#pragma once
#include "common/IOKUS.h"
#include <cstdint>
#include <cstring>

// Adds the nesting counters, values and flags to a piece record and keeps them in step with the
// base part whichever kind of source is assigned. The type of the source decides what happens:
// another record of this type hands over all the nesting fields, an IOKUS has its piece part
// converted by the base class, and a bare CLS_IOKUS leaves the nesting fields cleared. Equality
// covers the base part and each nesting field.
struct HN_CLS_IOKUS : CLS_IOKUS
{
    uint16_t originalsCut;    // pieces already cut
    uint16_t flippedCut;      // mirrored pieces already cut
    float nestValues[14];     // nest values 1..14 of the input
    uint32_t nestWord;
    uint8_t originKind;
    uint8_t nestFlag;         // 0 or 1
    uint32_t materialNumber;

    HN_CLS_IOKUS() { ClearNestFields(); }
    // The nesting members have no initialisers, so a field added to the struct must also go into
    // ClearNestFields, CopyNestFields and operator==.
    HN_CLS_IOKUS(const HN_CLS_IOKUS& src) : CLS_IOKUS(src) { CopyNestFields(src); }

    HN_CLS_IOKUS& operator=(const HN_CLS_IOKUS& src)
    {
        CLS_IOKUS::operator=(src);
        CopyNestFields(src);
        return *this;
    }

    // The piece part converted, the nesting values taken over as they are.
    HN_CLS_IOKUS& operator=(const IOKUS& src)
    {
        CLS_IOKUS::operator=(src);
        originalsCut = src.originalsCut;
        flippedCut = src.flippedCut;
        memcpy(nestValues, src.nestValues, sizeof nestValues);
        nestWord = src.nestWord;
        originKind = src.originKind;
        // Reduces any nonzero flag to 1; a source flag of 5 is stored as 1 and so compares equal
        // to a record holding 1.
        nestFlag = src.nestFlag ? 1 : 0;
        return *this;
    }

    // A piece without nesting values.
    HN_CLS_IOKUS& operator=(const CLS_IOKUS& src)
    {
        CLS_IOKUS::operator=(src);
        ClearNestFields();
        return *this;
    }

    bool operator==(const HN_CLS_IOKUS& o) const
    {
        // The cast selects the base class comparison; without it this operator would call itself
        // without end.
        if (!(static_cast<const CLS_IOKUS&>(*this) == o))
            return false;
        for (int i = 0; i < 14; ++i)
            if (nestValues[i] != o.nestValues[i])
                return false;
        return originalsCut == o.originalsCut && flippedCut == o.flippedCut &&
               nestWord == o.nestWord && originKind == o.originKind && nestFlag == o.nestFlag &&
               materialNumber == o.materialNumber;
    }
    bool operator!=(const HN_CLS_IOKUS& o) const { return !(*this == o); }

private:
    void ClearNestFields()
    {
        originalsCut = flippedCut = 0;
        for (float& v : nestValues)
            v = 0.0f;
        nestWord = 0;
        originKind = 0;
        nestFlag = 0;
        materialNumber = 0;
    }

    void CopyNestFields(const HN_CLS_IOKUS& src)
    {
        originalsCut = src.originalsCut;
        flippedCut = src.flippedCut;
        memcpy(nestValues, src.nestValues, sizeof nestValues);
        nestWord = src.nestWord;
        originKind = src.originKind;
        nestFlag = src.nestFlag;
        materialNumber = src.materialNumber;
    }
};
