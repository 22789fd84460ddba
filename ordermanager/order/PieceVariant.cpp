/*
 * Holds the variants of an order piece, a record plus counters for each size and width, and picks
 * the colours that mark die-break groups. The list owns its variants and reaches them by index
 * through items_.At; an index out of range ends in a null pointer, which the getters turn into
 * null, 0 or -1 and the setters into 0. For a group value Row gives the colour row, and the sign
 * of the value chooses between the bright and the dark table.
 */
#include "ordermanager/order/PieceVariant.h"
#include <cstdlib>
#include <new>

int32_t CLS_PieceVariant::GetCounter(int k) const
{
    switch (k) {
    case COUNTER_PAIRS: return pairs;
    case COUNTER_ORIGINALS: return originals;
    case COUNTER_FLIPPED: return flipped;
    case COUNTER_DIEBREAK: return dieBreak;
    case COUNTER_CUT_ORIGINALS: return cutOriginals;
    case COUNTER_CUT_FLIPPED: return cutFlipped;
    default: return -1;
    }
}

CLS_VariantList& CLS_VariantList::operator=(const CLS_VariantList& other)
{
    if (this != &other)
        items_.AssignCopies(other.items_, [](const CLS_PieceVariant& v) {
            // The cast picks the constructor that takes a CLS_IOKUS, so only the record part is
            // copied. The counters start at 0 and four of them are set below; the cut counts and
            // geometryReplaced stay 0.
            auto c = std::make_unique<CLS_PieceVariant>(static_cast<const CLS_IOKUS&>(v));
            c->originals = v.originals;
            c->flipped = v.flipped;
            c->pairs = v.pairs;
            c->dieBreak = v.dieBreak;
            return c;
        });
    return *this;
}

int CLS_VariantList::Add(const CLS_IOKUS& record, int quantity, int dieBreak)
{
    std::unique_ptr<CLS_PieceVariant> v;
    try {
        v = std::make_unique<CLS_PieceVariant>(record);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    v->originals = v->flipped = v->pairs = quantity;
    v->dieBreak = dieBreak;
    return items_.Append(std::move(v));
}

int CLS_VariantList::Remove(int j) { return items_.Remove(j) ? 1 : 0; }

const char* CLS_VariantList::GetStyleName(int j) const
{
    const CLS_PieceVariant* v = items_.At(j);
    return v ? v->name4 : nullptr;
}

const char* CLS_VariantList::GetSourceFileName(int j) const
{
    const CLS_PieceVariant* v = items_.At(j);
    return v ? v->name5 : nullptr;
}

const char* CLS_VariantList::GetSizeName(int j) const
{
    const CLS_PieceVariant* v = items_.At(j);
    return v ? v->name2 : nullptr;
}

const char* CLS_VariantList::GetDieBreakSize(int j) const
{
    const CLS_PieceVariant* v = items_.At(j);
    return v ? v->dieBreak2 : nullptr;
}

const char* CLS_VariantList::GetDieBreakWidth(int j) const
{
    const CLS_PieceVariant* v = items_.At(j);
    return v ? v->dieBreak3 : nullptr;
}

int32_t CLS_VariantList::GetFilePosition(int j) const
{
    const CLS_PieceVariant* v = items_.At(j);
    return v ? int32_t(v->filePosition) : 0;
}

// Defines one getter that gives -1 for a missing variant; the macro is undefined after its last
// use so that the name does not spread.
#define SV_VARIANT_GETTER(Name, field)                 \
    int32_t CLS_VariantList::Name(int j) const         \
    {                                                  \
        const CLS_PieceVariant* v = items_.At(j);      \
        return v ? v->field : -1;                      \
    }
SV_VARIANT_GETTER(GetOriginals, originals)
SV_VARIANT_GETTER(GetFlipped, flipped)
SV_VARIANT_GETTER(GetPairs, pairs)
SV_VARIANT_GETTER(GetDieBreak, dieBreak)
SV_VARIANT_GETTER(GetCutOriginals, cutOriginals)
SV_VARIANT_GETTER(GetCutFlipped, cutFlipped)
#undef SV_VARIANT_GETTER

int CLS_VariantList::SetQuantities(int j, int32_t o, int32_t f, int32_t p)
{
    CLS_PieceVariant* v = items_.At(j);
    if (!v)
        return 0;
    v->originals = o;
    v->flipped = f;
    v->pairs = p;
    return 1;
}

int CLS_VariantList::SetDieBreak(int j, int32_t value)
{
    CLS_PieceVariant* v = items_.At(j);
    if (!v)
        return 0;
    v->dieBreak = value;
    return 1;
}

int CLS_VariantList::SetCutOriginals(int j, int32_t value)
{
    CLS_PieceVariant* v = items_.At(j);
    if (!v)
        return 0;
    v->cutOriginals = value;
    return 1;
}

int CLS_VariantList::SetCutFlipped(int j, int32_t value)
{
    CLS_PieceVariant* v = items_.At(j);
    if (!v)
        return 0;
    v->cutFlipped = value;
    return 1;
}

namespace {

// The brush tables and the colour tables share one row order, so a value gets the same hue from
// GetBrush and GetColor, though the shades of some rows differ.
const COLORREF kBrightBrush[6] = {RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(70, 70, 255),
                                  RGB(255, 255, 0), RGB(0, 255, 255), RGB(255, 0, 255)};
const COLORREF kDarkBrush[6] = {RGB(188, 0, 0),   RGB(0, 188, 0),   RGB(70, 70, 168),
                                RGB(144, 144, 0), RGB(0, 128, 128), RGB(128, 0, 128)};
const COLORREF kBrightColor[6] = {RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(0, 0, 255),
                                  RGB(255, 255, 0), RGB(0, 255, 255), RGB(255, 0, 255)};
const COLORREF kDarkColor[6] = {RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(0, 0, 128),
                                RGB(176, 176, 0), RGB(0, 128, 128), RGB(128, 0, 128)};

// Row of a group value, -1 for the values without a group (-1, 0, 1).
int Row(int value)
{
    if (value >= -1 && value <= 1)
        return -1;
    // Widened before the sign is turned, because the negative of INT_MIN does not fit in an int.
    // Groups 2 to 7 give rows 0 to 5, and 8 or -8 starts again at row 0.
    long long g = value < 0 ? -(long long)value : value;
    return int((g - 2) % 6);
}

}  // namespace

CLS_DieBreakBrushes::CLS_DieBreakBrushes()
{
    for (int k = 0; k < 6; ++k) {
        bright_[k] = CreateSolidBrush(kBrightBrush[k]);
        dark_[k] = CreateSolidBrush(kDarkBrush[k]);
    }
}

CLS_DieBreakBrushes::~CLS_DieBreakBrushes()
{
    for (int k = 0; k < 6; ++k) {
        // CreateSolidBrush gives null when it fails, and such a slot has nothing to delete.
        if (bright_[k])
            DeleteObject(bright_[k]);
        if (dark_[k])
            DeleteObject(dark_[k]);
    }
}

HBRUSH CLS_DieBreakBrushes::GetBrush(int value) const
{
    int k = Row(value);
    if (k < 0)
        return nullptr;
    // The sign picks the shade: 3 gives bright_[1], -3 gives dark_[1]. The brush still belongs to
    // this object, so a caller must not delete it or keep it longer than the object lives.
    return value > 0 ? bright_[k] : dark_[k];
}

COLORREF CLS_DieBreakBrushes::GetColor(int value) const
{
    int k = Row(value);
    if (k < 0)
        return RGB(255, 255, 255);
    return value > 0 ? kBrightColor[k] : kDarkColor[k];
}
