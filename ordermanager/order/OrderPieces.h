// The piece table of an order and the order itself. Every operation takes the piece index
// first; an index out of range changes nothing and gives -1, null or 0.
#pragma once
#include "common/CLS_Kuk.h"
#include "ordermanager/order/OrderArray.h"
#include "ordermanager/order/OrderFiles.h"
#include "ordermanager/order/OrderPiece.h"
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// A target cell of a die-break group.
struct DieBreakCell
{
    const char* size;
    const char* width;
};

class CLS_OrderPieces
{
public:
    CLS_OrderPieces();
    CLS_OrderPieces(const CLS_OrderPieces&) = delete;
    CLS_OrderPieces& operator=(const CLS_OrderPieces&) = delete;

    // The piece whose name equals the record's (exactly) and whose style equals its style
    // (ignoring case) receives the record as a new variant; otherwise a new piece is appended.
    // The receiving index; -1 when memory runs out.
    int AddOrMerge(const CLS_IOKUS& record);
    // The same with the pieces looked up in the caller's index: for a run of merges (a load)
    // during which nothing else changes the table. Gives the same piece as the plain one.
    class MergeIndex
    {
        friend class CLS_OrderPieces;
        std::unordered_map<std::string, std::vector<int>> byName_;
        uint32_t seen_ = 0;
    };
    int AddOrMerge(const CLS_IOKUS& record, MergeIndex& index);
    int Delete(int i);
    void RemoveAll();
    CLS_OrderPiece* GetPiece(int i) const { return items_.At(i); }
    const char* GetName(int i) const;
    const char* GetOriginalName(int i) const;
    int SetName(const char* name, int i);
    int SetOriginalName(const char* name, int i);
    const char* GetStyleName(int i) const;       // of the first variant
    const char* GetSourceFileName(int i) const;  // of the first variant
    CLS_PieceVariant* GetVariant(int i, int v) const;
    // The variant takes over the record's points (the record is left without them), its counts,
    // its source-file position when not 0 and each of its names that is given.
    int ReplaceGeometry(CLS_IOKUS& record, int i, int v);
    PIECE_INFO* GetInfo(int i) const;
    int SetInfo(PIECE_INFO info, int i);
    const char* GetMaterialName(int i) const;
    int32_t GetMaterialIndex(int i) const;
    int SetMaterialIndex(int i, int32_t value);
    int32_t GetType(int i) const;
    int SetType(int i, int32_t value);
    int32_t GetOriginalCount(int i) const;
    int SetOriginalCount(int i, int32_t value);
    int32_t GetFlippedCount(int i) const;
    int SetFlippedCount(int i, int32_t value);
    int IsSelected(int i) const;
    // mode 1: the piece the record belongs to (name and style equal, ignoring case); mode 0: a
    // piece of that name from another source file. -1 when none.
    int FindByName(const CLS_IOKUS* record, int mode) const;
    int FindByNameAndStyle(const char* name, const char* style) const;
    // filter: piece name, size, width, style name, source file name (names 1-5 of a record).
    int Matches(const CLS_IOKUS& filter) const;
    int Sort(int column);
    int Duplicate(int i);
    int Draw(int i);

    // Quantities and die breaks, forwarded to piece i. SetQuantities takes i = -1 for every
    // piece and -2 for every selected one.
    int SetQuantities(int i, const CLS_String* size, const CLS_String* width, int32_t originals,
                      int32_t flipped, int32_t pairs);
    int SetCutCounts(int i, const CLS_String* size, const CLS_String* width, int32_t cutOriginals,
                     int32_t cutFlipped);
    int SetCutCounts(int i, const char* size, const char* width, int32_t cutOriginals,
                     int32_t cutFlipped);
    int FindVariant(int i, const CLS_String* size, const CLS_String* width) const;
    int32_t GetOriginals(int i, const CLS_String* size, const CLS_String* width) const;
    int32_t GetPairs(int i, const CLS_String* size, const CLS_String* width) const;
    int32_t GetFlipped(int i, const CLS_String* size, const CLS_String* width) const;
    int32_t GetDieBreak(int i, const CLS_String* size, const CLS_String* width) const;
    void SetDieBreak(int i, const CLS_String* size, const CLS_String* width, int32_t value);
    int32_t NextDieBreak(int i) const;
    int ResetDieBreak(int i, int32_t value);
    int ResetDieBreaks(int i) { return ResetDieBreak(i, -1); }
    int ResetCut(int i);
    int32_t GetCutOriginals(int i, int j) const;
    int32_t GetCutFlipped(int i, int j) const;
    int32_t GetVariantOriginals(int i, int j) const;
    int32_t GetVariantPairs(int i, int j) const;
    int32_t GetVariantFlipped(int i, int j) const;

    // A die-break group: the cells of piece i (the current piece) and of every selected piece
    // that have no variant yet borrow the die of the source cell. The group number g, or 0 when
    // piece i has no variant at the source cell (nothing changes then).
    int CreateDieBreakGroup(int i, const CLS_String& sourceSize, const CLS_String& sourceWidth,
                            const DieBreakCell* targets, int targetCount);

    uint32_t GetCount() const { return items_.Count(); }
    uint32_t GetCapacity() const { return items_.Capacity(); }
    // Takes the other table's pieces in exchange for its own; the current piece and variant
    // become the first ones.
    void TakeFrom(CLS_OrderPieces& other)
    {
        items_.Swap(other.items_);
        ForgetNames();
        other.ForgetNames();
        current = 0;
        currentVariant = 0;
    }

    // The sort direction, shared by both orders: ascending while set; every sort flips it.
    static int GetSortAscending();
    static void SetSortAscending(int ascending);

    int32_t current;
    int32_t currentVariant;
    CLS_Kuk view;
    int32_t columnWidth[5];
    int32_t firstRow;
    int32_t hScroll;
    int32_t visibleRows;

private:
    int Append(std::unique_ptr<CLS_OrderPiece> piece);
    bool TakesRecord(const CLS_OrderPiece& piece, const CLS_IOKUS& record) const;
    int MergeInto(int i, const CLS_IOKUS& record);
    int NewPiece(const CLS_IOKUS& record);
    int BorrowDie(CLS_OrderPiece& piece, const CLS_String& sourceSize,
                  const CLS_String& sourceWidth, const DieBreakCell* targets, int targetCount,
                  int32_t group);

    // The index the plain AddOrMerge looks pieces up in; it follows appends by itself, every
    // other change of the table's names or order starts it anew.
    void ForgetNames() { names_ = MergeIndex(); }

    order::OwnedArray<CLS_OrderPiece> items_;
    MergeIndex names_;
};

// An order: its prototype flag, size and width lists, piece table, files, state bits and the
// position of its first stored nest.
class CLS_Order
{
public:
    // State bits of flags.
    enum : uint32_t { FLAG_CUTFILE_UPDATED = 0x01, FLAG_OPENED = 0x02, FLAG_NO_FILE = 0x04,
                      FLAG_CHANGED = 0x08, FLAG_IMPORTED = 0x10 };

    CLS_Order();
    ~CLS_Order();
    CLS_Order(const CLS_Order&) = delete;
    CLS_Order& operator=(const CLS_Order&) = delete;

    int32_t prototype;
    CLS_SizeList* sizes;
    CLS_WidthList* widths;
    CLS_OrderPieces* pieces;
    CLS_OrderFiles* files;
    uint32_t flags;
    int32_t nestPosition;
};
