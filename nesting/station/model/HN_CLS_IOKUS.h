// The nesting station's piece record: the common piece record followed by the nesting fields,
// packed. It is the input piece record of HandNest's block and the piece record of a stored
// nest, so the order manager and the station share this one definition.
#pragma once
#include "common/IOKUS.h"
#include <cstddef>
#include <cstdint>
#include <cstring>

#pragma pack(push, 1)
struct HN_CLS_IOKUS : CLS_IOKUS
{
    int32_t orderedOriginals;   // ordered originals of the piece's variant
    int32_t orderedFlipped;
    int32_t orderedPairs;
    int32_t pieceType;          // 0 normal 1+1, 1 flipped 1<->1, 2 doubled 2+2, 3 unused, 4 user-defined
    int32_t originalsPerPair;   // of a user-defined piece
    int32_t flippedPerPair;
    uint16_t cutOriginals;      // originals placed or cut
    uint16_t cutFlipped;
    float gap;                  // the piece's own spacing
    float extraFloat;           // carried from the older piece record
    float extraValues[12];
    uint32_t extraWord;
    uint8_t extraByte;
    char materialText[35];
    uint8_t extraFlag;          // 0 or 1
    int32_t materialIndex;      // into the cutter material table
    float angle;                // degrees, of a nested piece

    HN_CLS_IOKUS() { Init(); }
    HN_CLS_IOKUS(const HN_CLS_IOKUS& src) : CLS_IOKUS()
    {
        Init();
        *this = src;
    }
    ~HN_CLS_IOKUS() { Free(); }

    HN_CLS_IOKUS& operator=(const HN_CLS_IOKUS& src)
    {
        if (this == &src)
            return *this;
        CLS_IOKUS::operator=(src);
        CopyNestFields(src);
        return *this;
    }

    // The piece part converted; the older record's nesting values carried over.
    HN_CLS_IOKUS& operator=(const IOKUS& src)
    {
        if (!IsFree())
            Free();
        CLS_IOKUS::operator=(src);
        cutOriginals = src.originalsCut;
        cutFlipped = src.flippedCut;
        gap = src.nestValues[0];
        extraFloat = src.nestValues[1];
        memcpy(extraValues, src.nestValues + 2, sizeof extraValues);
        extraWord = src.nestWord;
        extraByte = src.originKind;
        extraFlag = src.nestFlag ? 1 : 0;
        angle = 0.0f;
        materialIndex = 0;
        return *this;
    }

    // A piece without nesting values.
    HN_CLS_IOKUS& operator=(const CLS_IOKUS& src)
    {
        if (!IsFree())
            Free();
        CLS_IOKUS::operator=(src);
        ClearCarried();
        extraFlag = 0;
        return *this;
    }

    // The ordered counts, the piece type, the per-pair counts and the material text are not
    // compared.
    bool operator==(const HN_CLS_IOKUS& o) const
    {
        if (!(static_cast<const CLS_IOKUS&>(*this) == o))
            return false;
        for (int i = 0; i < 12; ++i)
            if (extraValues[i] != o.extraValues[i])
                return false;
        return materialIndex == o.materialIndex && cutOriginals == o.cutOriginals &&
               cutFlipped == o.cutFlipped && extraWord == o.extraWord && extraByte == o.extraByte &&
               extraFlag == o.extraFlag && gap == o.gap && extraFloat == o.extraFloat && angle == o.angle;
    }
    bool operator!=(const HN_CLS_IOKUS& o) const { return !(*this == o); }

    // The nesting values and the piece part released; the ordered counts, the piece type, the
    // per-pair counts and extraFlag stay.
    void Free()
    {
        ClearCarried();
        CLS_IOKUS::Free();
    }

    int IsFree() const
    {
        if (!CLS_IOKUS::IsFree())
            return 0;
        for (float v : extraValues)
            if (v != 0.0f)
                return 0;
        return extraByte == 0 && extraFlag == 0 && cutOriginals == 0 && cutFlipped == 0 && extraWord == 0 &&
               materialIndex == 0 && angle == 0.0f && gap == 0.0f && extraFloat == 0.0f;
    }

    void Init()
    {
        CLS_IOKUS::Init();
        orderedOriginals = orderedFlipped = orderedPairs = 0;
        pieceType = originalsPerPair = flippedPerPair = 0;
        extraFlag = 0;
        ClearCarried();
    }

private:
    void ClearCarried()
    {
        cutOriginals = cutFlipped = 0;
        gap = extraFloat = 0.0f;
        for (float& v : extraValues)
            v = 0.0f;
        extraWord = 0;
        extraByte = 0;
        memset(materialText, 0, sizeof materialText);
        materialIndex = 0;
        angle = 0.0f;
    }

    void CopyNestFields(const HN_CLS_IOKUS& src)
    {
        orderedOriginals = src.orderedOriginals;
        orderedFlipped = src.orderedFlipped;
        orderedPairs = src.orderedPairs;
        pieceType = src.pieceType;
        originalsPerPair = src.originalsPerPair;
        flippedPerPair = src.flippedPerPair;
        cutOriginals = src.cutOriginals;
        cutFlipped = src.cutFlipped;
        gap = src.gap;
        extraFloat = src.extraFloat;
        memcpy(extraValues, src.extraValues, sizeof extraValues);
        extraWord = src.extraWord;
        extraByte = src.extraByte;
        memcpy(materialText, src.materialText, sizeof materialText);
        extraFlag = src.extraFlag;
        materialIndex = src.materialIndex;
        angle = src.angle;
    }
};
#pragma pack(pop)

// The nesting fields follow the piece record's data without a gap (they take the base's tail
// padding) and are 133 packed bytes.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(HN_CLS_IOKUS, orderedOriginals) == offsetof(CLS_IOKUS, textCount) + 4,
              "the nesting fields follow the piece record's data");
static_assert(sizeof(HN_CLS_IOKUS) - offsetof(HN_CLS_IOKUS, orderedOriginals) == 133,
              "the nesting fields are 133 packed bytes");
static_assert(offsetof(HN_CLS_IOKUS, cutOriginals) - offsetof(HN_CLS_IOKUS, orderedOriginals) == 24 &&
                  offsetof(HN_CLS_IOKUS, materialText) - offsetof(HN_CLS_IOKUS, orderedOriginals) == 89 &&
                  offsetof(HN_CLS_IOKUS, angle) - offsetof(HN_CLS_IOKUS, orderedOriginals) == 129,
              "HN_CLS_IOKUS layout");
#pragma GCC diagnostic pop
