// One pattern piece of one style in an order, with one variant per size/width cell. The three
// lists sizes, widths and variants are parallel: entry j of each belongs to variant j.
#pragma once
#include "common/CLS_String.h"
#include "ordermanager/order/PieceVariant.h"
#include "ordermanager/order/SizeWidthLists.h"
#include "materialdb/SVBaseParams.h"
#include <cstdint>

// A material block as a new order piece holds it: empty texts, floats 0, no material number.
PIECE_INFO EmptyPieceInfo();

class CLS_OrderPiece
{
public:
    // Piece types.
    enum : int32_t { TYPE_NORMAL = 0, TYPE_FLIPPED = 1, TYPE_DOUBLED = 2, TYPE_UNUSED = 3,
                     TYPE_USER = 4 };

    CLS_OrderPiece();
    CLS_OrderPiece(const CLS_OrderPiece& other) : CLS_OrderPiece() { *this = other; }
    // Deep copy; the copies of the variants have cut counts 0. Throws std::bad_alloc and then
    // leaves this piece as it was.
    CLS_OrderPiece& operator=(const CLS_OrderPiece& other);

    // The buffer (at least 34 bytes) holds the new name and receives the previous one, cut to
    // 33 characters. A null buffer empties the name.
    void Rename(char* buffer);
    void SetType(int32_t value) { type = value; }

    // Appends a variant made from the record with its size and width to the three lists.
    // Its index, or -1 when memory runs out (the lists are then as before).
    int AddVariant(const CLS_IOKUS& record, const char* size, const char* width, int quantity,
                   int dieBreak);
    // Removes variant j with its size and width entries; 1, or 0 when j is out of range.
    int RemoveVariant(int j);
    int GetVariantCount() const { return int(variants.GetCount()); }

    // A null size or width matches every variant; given ones compare exactly with the entries
    // of the piece's own lists.
    int FindVariant(const CLS_String* size, const CLS_String* width) const;  // both needed
    int32_t GetVariantCounter(int j, int k) const;
    int32_t GetVariantValue(const CLS_String* size, const CLS_String* width, int k) const;
    int SetQuantities(const CLS_String* size, const CLS_String* width, int32_t originals,
                      int32_t flipped, int32_t pairs);
    int SetCutCounts(const CLS_String* size, const CLS_String* width, int32_t cutOriginals,
                     int32_t cutFlipped);
    int SetCutCounts(const char* size, const char* width, int32_t cutOriginals, int32_t cutFlipped);
    void SetDieBreak(const CLS_String* size, const CLS_String* width, int32_t value);
    int32_t GetDieBreak(const CLS_String* size, const CLS_String* width) const;
    void ResetCut();
    int32_t NextDieBreak() const;
    int ResetDieBreak(int32_t value);

    int32_t GetTotalOriginal(int pairs) const;
    int32_t GetTotalFlipped(int pairs) const;
    int32_t GetRemainingOriginal(int pairs) const;
    int32_t GetRemainingFlipped(int pairs) const;

    int32_t type;
    int32_t originalCount;  // originals per pair of a user-defined piece
    int32_t flippedCount;   // flipped pieces per pair of a user-defined piece
    int32_t selected;
    int32_t edited;         // the piece editor replaced the geometry
    CLS_String name;
    CLS_String originalName;
    CLS_SizeList sizes;
    CLS_WidthList widths;
    CLS_VariantList variants;
    PIECE_INFO info;
    int32_t materialIndex;

private:
    bool Matches(int j, const char* size, const char* width) const;
    int32_t Sum(bool originalSide, int pairs, bool remaining) const;
};
