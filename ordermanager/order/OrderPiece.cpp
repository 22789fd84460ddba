/*
 * Implements one order piece, whose size, width and variant lists are edited in step so that one
 * index reaches all three. Most edits and queries walk the variants and filter them by size and
 * width text, then pass the index to the variant list. Die-break values carry the lending between
 * cells: 1 is the plain state, a value below -1 marks a lending cell, and 2 or more marks a cell
 * borrowing from the group of that number. The totals at the end combine the variants' counters
 * with the piece type.
 */
#include "ordermanager/order/OrderPiece.h"
#include "ordermanager/order/OrderText.h"
#include <cstring>
#include <new>

PIECE_INFO EmptyPieceInfo()
{
    PIECE_INFO info;
    memset(&info, 0, sizeof info);
    // The zero fill would leave 0 here, so the mark for no material number has to be set after it.
    info.DBFCODE = -1;
    return info;
}

CLS_OrderPiece::CLS_OrderPiece()
    : type(TYPE_NORMAL), originalCount(1), flippedCount(1), selected(0), edited(0),
      info(EmptyPieceInfo()), materialIndex(0)
{
}

CLS_OrderPiece& CLS_OrderPiece::operator=(const CLS_OrderPiece& other)
{
    if (this == &other)
        return *this;
    // Copy the owning parts aside first, so a refused allocation changes nothing.
    CLS_SizeList newSizes(other.sizes);
    CLS_WidthList newWidths(other.widths);
    CLS_VariantList newVariants(other.variants);
    CLS_String newName(other.name);
    CLS_String newOriginal(other.originalName);
    // The variant list's copy keeps the die-break values and clears the cut counts.
    sizes = newSizes;
    widths = newWidths;
    variants = newVariants;
    name = newName;
    originalName = newOriginal;
    type = other.type;
    originalCount = other.originalCount;
    flippedCount = other.flippedCount;
    selected = other.selected;
    edited = other.edited;
    info = other.info;
    materialIndex = other.materialIndex;
    return *this;
}

void CLS_OrderPiece::Rename(char* buffer)
{
    if (!buffer) {
        name = CLS_String("");
        return;
    }
    // The new name is copied out before anything else, because the same buffer is overwritten with
    // the old name below.
    CLS_String next(buffer);
    const char* old = name.c_str();
    size_t n = old ? strlen(old) : 0;
    if (n > 33)
        n = 33;
    memcpy(buffer, old ? old : "", n);
    buffer[n] = '\0';
    name = next;
}

int CLS_OrderPiece::AddVariant(const CLS_IOKUS& record, const char* size, const char* width,
                               int quantity, int dieBreak)
{
    // The three appends must all succeed or all be undone, otherwise the lists would differ in
    // length and index j would pair a variant with another cell's size. The variant comes last, so
    // a failure there takes back one size and one width.
    int s = sizes.Add(size, 1);
    if (s < 0)
        return -1;
    int w = widths.Add(width, 1);
    if (w < 0) {
        sizes.RemoveLast();
        return -1;
    }
    int v = variants.Add(record, quantity, dieBreak);
    if (v < 0) {
        sizes.RemoveLast();
        widths.RemoveLast();
        return -1;
    }
    return v;
}

// The same index leaves all three lists, which keeps them parallel. Later variants move down by
// one, so an index above j held by a caller is stale afterwards.
int CLS_OrderPiece::RemoveVariant(int j)
{
    if (j < 0 || j >= GetVariantCount())
        return 0;
    variants.Remove(j);
    sizes.RemoveAt(j);
    widths.RemoveAt(j);
    return 1;
}

bool CLS_OrderPiece::Matches(int j, const char* size, const char* width) const
{
    if (size && !order::SameText(sizes.GetName(j), size))
        return false;
    if (width && !order::SameText(widths.GetName(j), width))
        return false;
    return true;
}

int CLS_OrderPiece::FindVariant(const CLS_String* size, const CLS_String* width) const
{
    // Unlike the setters, which treat a null text as a wildcard, this search refuses one and
    // reports -1.
    if (!size || !width)
        return -1;
    for (int j = 0; j < GetVariantCount(); ++j)
        if (Matches(j, size->c_str(), width->c_str()))
            return j;
    return -1;
}

int32_t CLS_OrderPiece::GetVariantCounter(int j, int k) const
{
    const CLS_PieceVariant* v = variants.GetAt(j);
    return v ? v->GetCounter(k) : -1;
}

// Returns -1 when the cell has no variant, so a caller can tell a missing cell from one whose
// counter is 0.
int32_t CLS_OrderPiece::GetVariantValue(const CLS_String* size, const CLS_String* width, int k) const
{
    int j = FindVariant(size, width);
    return j < 0 ? -1 : GetVariantCounter(j, k);
}

int CLS_OrderPiece::SetQuantities(const CLS_String* size, const CLS_String* width,
                                  int32_t o, int32_t f, int32_t p)
{
    const char* s = size ? size->c_str() : nullptr;
    const char* w = width ? width->c_str() : nullptr;
    for (int j = 0; j < GetVariantCount(); ++j)
        if (Matches(j, s, w))
            variants.SetQuantities(j, o, f, p);
    return 1;
}

int CLS_OrderPiece::SetCutCounts(const char* size, const char* width, int32_t cutO, int32_t cutF)
{
    for (int j = 0; j < GetVariantCount(); ++j) {
        if (!Matches(j, size, width))
            continue;
        // A negative count leaves that side as it is, so one side can be updated alone: (5, -1)
        // sets the cut originals to 5 and keeps the cut flipped count. The result is 1 even when
        // no variant matched.
        if (cutO >= 0)
            variants.SetCutOriginals(j, cutO);
        if (cutF >= 0)
            variants.SetCutFlipped(j, cutF);
    }
    return 1;
}

int CLS_OrderPiece::SetCutCounts(const CLS_String* size, const CLS_String* width, int32_t cutO,
                                 int32_t cutF)
{
    return SetCutCounts(size ? size->c_str() : nullptr, width ? width->c_str() : nullptr, cutO, cutF);
}

void CLS_OrderPiece::SetDieBreak(const CLS_String* size, const CLS_String* width, int32_t value)
{
    const char* s = size ? size->c_str() : nullptr;
    const char* w = width ? width->c_str() : nullptr;
    for (int j = 0; j < GetVariantCount(); ++j)
        if (Matches(j, s, w)) {
            // Only the first matching variant is changed, the same one GetDieBreak reads; the
            // quantity setters change every match.
            variants.SetDieBreak(j, value);
            return;
        }
}

int32_t CLS_OrderPiece::GetDieBreak(const CLS_String* size, const CLS_String* width) const
{
    const char* s = size ? size->c_str() : nullptr;
    const char* w = width ? width->c_str() : nullptr;
    for (int j = 0; j < GetVariantCount(); ++j)
        if (Matches(j, s, w))
            return variants.GetDieBreak(j);
    // 0 stands for "no such cell"; BorrowDie in the piece table relies on it to find cells that
    // still need a variant.
    return 0;
}

void CLS_OrderPiece::ResetCut()
{
    for (int j = 0; j < GetVariantCount(); ++j) {
        variants.SetCutOriginals(j, 0);
        variants.SetCutFlipped(j, 0);
    }
}

// The number is 2 plus the count of lending variants: with none it is 2, with lenders at -2 and -3
// it is 4. Starting at 2 keeps group numbers apart from the plain value 1.
int32_t CLS_OrderPiece::NextDieBreak() const
{
    int32_t n = 2;
    for (int j = 0; j < GetVariantCount(); ++j)
        if (variants.GetDieBreak(j) < -1)
            ++n;
    return n;
}

// A value of -1 dissolves every group of the piece, a lower one only the group it names, and
// anything above -1 is refused with 0. The result is 1 when something changed.
int CLS_OrderPiece::ResetDieBreak(int32_t value)
{
    if (value > -1)
        return 0;
    int changed = 0;
    if (value == -1) {
        // There is no increment in the loop header, since a removal puts the next variant at j.
        // Values 1, -2, 2 end as 1, 1: the lender becomes plain and the borrower is removed.
        for (int j = 0; j < GetVariantCount();) {
            int32_t d = variants.GetDieBreak(j);
            if (d != 1)
                changed = 1;
            if (d >= 2) {
                RemoveVariant(j);  // a borrowing cell goes; the next one moved into j
                continue;
            }
            variants.SetDieBreak(j, 1);
            ++j;
        }
        return changed;
    }
    // Widened to 64 bits so that negating the smallest 32-bit value cannot overflow. For -2 both
    // the lender (-2) and its borrowers (2) go back to 1, and no variant is removed.
    const int64_t g = -int64_t(value);
    for (int j = 0; j < GetVariantCount(); ++j) {
        int64_t d = variants.GetDieBreak(j);
        if (d == g || d == -g) {
            variants.SetDieBreak(j, 1);
            changed = 1;
        }
    }
    return changed;
}

// Adds up one side over all variants. A doubled piece with 5 originals gives 10, and 7 remaining
// once 3 are cut. A flipped piece with 3 originals and 1 flipped gives 1 for the original side.
// With the pairs flag both sides start from the pair counter, so the swap has no effect.
int32_t CLS_OrderPiece::Sum(bool originalSide, int pairsFlag, bool remaining) const
{
    int64_t factor;
    switch (type) {
    case TYPE_DOUBLED: factor = 2; break;
    case TYPE_UNUSED: factor = 0; break;
    case TYPE_USER: factor = originalSide ? originalCount : flippedCount; break;
    default: factor = 1; break;
    }
    // The flipped type counts each side with the other side's counter.
    const bool swap = type == TYPE_FLIPPED;
    int64_t total = 0;
    for (int j = 0; j < GetVariantCount(); ++j) {
        const CLS_PieceVariant* v = variants.GetAt(j);
        int64_t base;
        if (pairsFlag)
            base = v->pairs;
        else
            base = (originalSide != swap) ? v->originals : v->flipped;
        // The factor applies to the ordered quantity only; cut counts are already single pieces
        // and are taken off unscaled and unswapped. The result goes below zero when more was cut
        // than ordered.
        total += base * factor;
        if (remaining)
            total -= originalSide ? v->cutOriginals : v->cutFlipped;
    }
    return int32_t(total);
}

int32_t CLS_OrderPiece::GetTotalOriginal(int pairsFlag) const { return Sum(true, pairsFlag, false); }
int32_t CLS_OrderPiece::GetTotalFlipped(int pairsFlag) const { return Sum(false, pairsFlag, false); }
int32_t CLS_OrderPiece::GetRemainingOriginal(int pairsFlag) const { return Sum(true, pairsFlag, true); }
int32_t CLS_OrderPiece::GetRemainingFlipped(int pairsFlag) const { return Sum(false, pairsFlag, true); }
