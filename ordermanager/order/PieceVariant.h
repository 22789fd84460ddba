// One size/width combination of an order piece: its piece record (names, outline, source-file
// position, die-break texts) and its counters; the list of a piece's variants; and the colours
// of die-break groups.
#pragma once
#include "common/IOKUS.h"
#include "ordermanager/order/OrderArray.h"
#include <windows.h>
#include <cstdint>

struct CLS_PieceVariant : CLS_IOKUS
{
    // Counter numbers as GetVariantCounter takes them.
    enum : int { COUNTER_PAIRS = 0, COUNTER_ORIGINALS = 1, COUNTER_FLIPPED = 2,
                 COUNTER_DIEBREAK = 3, COUNTER_CUT_ORIGINALS = 4, COUNTER_CUT_FLIPPED = 5 };

    int32_t originals = 0;
    int32_t flipped = 0;
    int32_t pairs = 0;
    int32_t dieBreak = 0;  // 1 none, -g the cell group g borrows from, +g a borrowing cell
    int32_t cutOriginals = 0;
    int32_t cutFlipped = 0;
    // The outline was replaced since the record was read from its cut file (in memory only):
    // a write-back writes this record anew and keeps the others' bytes as the file holds them.
    int32_t geometryReplaced = 0;

    CLS_PieceVariant() = default;
    explicit CLS_PieceVariant(const CLS_IOKUS& record) : CLS_IOKUS(record) {}

    // Counter k (0-5); -1 for any other k.
    int32_t GetCounter(int k) const;
};

class CLS_VariantList
{
public:
    CLS_VariantList() = default;
    CLS_VariantList(const CLS_VariantList& other) { *this = other; }
    // Deep copies of the records and ordered counters; the copies' cut counts are 0.
    CLS_VariantList& operator=(const CLS_VariantList& other);

    // A variant made from a copy of the record: originals, flipped and pairs = quantity.
    // Its index, or -1 when memory runs out.
    int Add(const CLS_IOKUS& record, int quantity, int dieBreak);
    int Remove(int j);  // 1, or 0 when out of range
    CLS_PieceVariant* GetAt(int j) const { return items_.At(j); }
    const char* GetStyleName(int j) const;
    const char* GetSourceFileName(int j) const;
    const char* GetSizeName(int j) const;
    const char* GetDieBreakSize(int j) const;
    const char* GetDieBreakWidth(int j) const;
    int32_t GetFilePosition(int j) const;  // 0 when out of range

    // Counters of variant j; reads give -1 and writes 0 when j is out of range.
    int32_t GetOriginals(int j) const;
    int32_t GetFlipped(int j) const;
    int32_t GetPairs(int j) const;
    int32_t GetDieBreak(int j) const;
    int32_t GetCutOriginals(int j) const;
    int32_t GetCutFlipped(int j) const;
    int SetQuantities(int j, int32_t originals, int32_t flipped, int32_t pairs);
    int SetDieBreak(int j, int32_t value);
    int SetCutOriginals(int j, int32_t value);
    int SetCutFlipped(int j, int32_t value);

    uint32_t GetCount() const { return items_.Count(); }
    uint32_t GetCapacity() const { return items_.Capacity(); }

private:
    order::OwnedArray<CLS_PieceVariant> items_;
};

// Twelve solid brushes and the matching colour table of die-break groups: bright for the cells
// that borrow (+g), dark for the cell borrowed from (-g), in six colours by (g - 2) mod 6.
class CLS_DieBreakBrushes
{
public:
    CLS_DieBreakBrushes();
    ~CLS_DieBreakBrushes();
    CLS_DieBreakBrushes(const CLS_DieBreakBrushes&) = delete;
    CLS_DieBreakBrushes& operator=(const CLS_DieBreakBrushes&) = delete;

    HBRUSH GetBrush(int value) const;     // null for -1, 0 and 1
    COLORREF GetColor(int value) const;   // white for -1, 0 and 1

private:
    HBRUSH bright_[6];
    HBRUSH dark_[6];
};
