/*
 * Keeps an order's pieces in one table, addressed by position, and owns the order object that
 * holds this table beside its size, width and file lists. Incoming records either join the piece
 * with the same name and style as a further variant or start a new piece; an index from name to
 * positions speeds up that search. Since the index stores positions, deleting, sorting and
 * renaming through the table drop it first or right after. Most other methods look up the piece,
 * answer with a fixed value such as -1, 0 or null when it does not exist, and otherwise hand the
 * work to the piece. Die-break groups are built here because one group can span the current piece
 * and all selected ones.
 */
#include "ordermanager/order/OrderPieces.h"
#include "ordermanager/order/OrderText.h"
#include "common/ScopedWin.h"
#include <algorithm>
#include <cstring>
#include <new>
#include <string>

namespace {

// One flag for both orders, as the piece pane's column headers toggle it.
int g_sortAscending = 1;

// Style and source file are read from variant 0 and stand for the whole piece; 4 asks for the
// style, any other number for the source file. The numbers follow the record's name4 and name5.
const char* FirstVariantName(const CLS_OrderPiece* p, int which)
{
    if (!p)
        return nullptr;
    return which == 4 ? p->variants.GetStyleName(0) : p->variants.GetSourceFileName(0);
}

// The boxes of an outline as the cut-file reader makes them: the boundary box of the outer
// boundary's points, the full box of every point but the axis marks (type 13).
void OutlineBoxes(const tagAPOINT* pts, uint32_t count, uint32_t boundary, FRECT& boundaryBox, FRECT& fullBox)
{
    // Clamped so that a boundary count larger than the outline cannot lead the first pass beyond
    // the points.
    boundary = std::min(boundary, count);
    // Smallest x, largest y, largest x, smallest y of points [from, to) taken so far.
    float box[4] = {0, 0, 0, 0};
    // Until a first point is taken the zeros in the box mean nothing; that point sets all four
    // sides. Without this, an outline lying wholly at x above 100 would still get a left side of
    // 0.
    bool any = false;
    auto take = [&](uint32_t from, uint32_t to, bool axes) {
        for (uint32_t i = from; pts && i < to; ++i) {
            const tagAPOINT& p = pts[i];
            if (!axes && p.atr.GetTypPoint() == 13)
                continue;
            box[0] = any ? std::min(box[0], p.x) : p.x;
            box[1] = any ? std::max(box[1], p.y) : p.y;
            box[2] = any ? std::max(box[2], p.x) : p.x;
            box[3] = any ? std::min(box[3], p.y) : p.y;
            any = true;
        }
    };
    take(0, boundary, true);
    boundaryBox = any ? FRECT(box[0], box[1], box[2], box[3]) : FRECT();
    // The box is not restarted, so the full box grows out of the boundary box and always contains
    // it. Boundary points (0,0) and (10,5) give 0, 5, 10, 0; an inner point at (12,3) then widens
    // the right side to 12.
    take(boundary, count, false);
    fullBox = any ? FRECT(box[0], box[1], box[2], box[3]) : FRECT();
}

}  // namespace

int CLS_OrderPieces::GetSortAscending() { return g_sortAscending; }
// Any non-zero value is stored as 1. The flag belongs to the file, not to a table, so it holds for
// every table in the program.
void CLS_OrderPieces::SetSortAscending(int ascending) { g_sortAscending = ascending ? 1 : 0; }

CLS_OrderPieces::CLS_OrderPieces()
    : current(0), currentVariant(0), columnWidth{0, 0, 0, 0, 0}, firstRow(0), hScroll(0),
      visibleRows(0)
{
}

// The table takes ownership of the piece; the result is its position.
int CLS_OrderPieces::Append(std::unique_ptr<CLS_OrderPiece> piece) { return items_.Append(std::move(piece)); }

// The name must match exactly while the style ignores case. The exact name is what allows the
// index to look up candidates by name text alone.
bool CLS_OrderPieces::TakesRecord(const CLS_OrderPiece& p, const CLS_IOKUS& record) const
{
    return order::SameText(record.name1, p.name.c_str()) &&
           order::SameTextIgnoreCase(record.name4, FirstVariantName(&p, 4));
}

int CLS_OrderPieces::MergeInto(int i, const CLS_IOKUS& record)
{
    // The result is the piece's position, not the new variant's. The record enters with quantity 1
    // and the plain die-break value 1.
    return items_.At(i)->AddVariant(record, record.name2, record.name3, 1, 1) < 0 ? -1 : i;
}

int CLS_OrderPieces::NewPiece(const CLS_IOKUS& record)
{
    std::unique_ptr<CLS_OrderPiece> p;
    try {
        p = std::make_unique<CLS_OrderPiece>();
        p->name = CLS_String(record.name1);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    // The piece joins the table only once it has its first variant, so a failure here frees it and
    // leaves the table unchanged.
    if (p->AddVariant(record, record.name2, record.name3, 1, 1) < 0)
        return -1;
    return Append(std::move(p));
}

// Tries the name index first. A negative result stands when the index covers the whole table; when
// it lags behind, the index is dropped and the pieces are compared one by one.
int CLS_OrderPieces::AddOrMerge(const CLS_IOKUS& record)
{
    const int i = AddOrMerge(record, names_);
    if (i >= 0 || names_.seen_ == items_.Count())
        return i;
    // Without room for the index the table is walked.
    ForgetNames();
    for (uint32_t k = 0; k < items_.Count(); ++k)
        if (TakesRecord(*items_.At(k), record))
            return MergeInto(int(k), record);
    return NewPiece(record);
}

int CLS_OrderPieces::AddOrMerge(const CLS_IOKUS& record, MergeIndex& index)
{
    try {
        // Catches up with pieces that entered the table by another way, such as Append or
        // Duplicate, since the last call. seen_ advances only after a piece is listed, so an
        // interrupted run resumes at the piece that failed.
        for (; index.seen_ < items_.Count(); ++index.seen_) {
            const char* n = items_.At(index.seen_)->name.c_str();
            index.byName_[n ? n : ""].push_back(int(index.seen_));
        }
        std::vector<int>& bucket = index.byName_[record.name1 ? record.name1 : ""];
        // Several pieces may share a name and differ in style, so each candidate is still compared
        // in full.
        for (int i : bucket)
            if (TakesRecord(*items_.At(i), record))
                return MergeInto(i, record);
        const int added = NewPiece(record);
        if (added >= 0) {
            bucket.push_back(added);
            // Moves past the piece just listed, so the next catch-up does not list it a second
            // time.
            index.seen_ = items_.Count();
        }
        return added;
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

int CLS_OrderPieces::Delete(int i)
{
    // Every piece behind i moves down by one, which would leave the positions in the index
    // pointing at the wrong pieces.
    ForgetNames();
    return items_.Remove(i) ? 1 : 0;
}

void CLS_OrderPieces::RemoveAll()
{
    ForgetNames();
    items_.RemoveAll();
}

const char* CLS_OrderPieces::GetName(int i) const
{
    const CLS_OrderPiece* p = items_.At(i);
    return p ? p->name.c_str() : nullptr;
}

const char* CLS_OrderPieces::GetOriginalName(int i) const
{
    const CLS_OrderPiece* p = items_.At(i);
    return p ? p->originalName.c_str() : nullptr;
}

// A null name changes nothing yet still returns i; SetOriginalName, in contrast, empties the text.
// Only a real change drops the index, because it is keyed by this name.
int CLS_OrderPieces::SetName(const char* name, int i)
{
    CLS_OrderPiece* p = items_.At(i);
    if (!p)
        return -1;
    if (name) {
        p->name = CLS_String(name);
        ForgetNames();
    }
    return i;
}

int CLS_OrderPieces::SetOriginalName(const char* name, int i)
{
    CLS_OrderPiece* p = items_.At(i);
    if (!p)
        return -1;
    p->originalName = CLS_String(name ? name : "");
    return i;
}

const char* CLS_OrderPieces::GetStyleName(int i) const { return FirstVariantName(items_.At(i), 4); }

const char* CLS_OrderPieces::GetSourceFileName(int i) const { return FirstVariantName(items_.At(i), 5); }

CLS_PieceVariant* CLS_OrderPieces::GetVariant(int i, int v) const
{
    const CLS_OrderPiece* p = items_.At(i);
    return p ? p->variants.GetAt(v) : nullptr;
}

// Moves the record's outline into variant v and returns i, or -1 when the variant does not exist
// or its names cannot be set. The names go first because they are the step that can fail: until
// then the old outline is untouched and the record still owns its own.
int CLS_OrderPieces::ReplaceGeometry(CLS_IOKUS& record, int i, int v)
{
    CLS_PieceVariant* var = GetVariant(i, v);
    if (!var)
        return -1;
    if (!var->SetName(record.name1, record.name2, record.name3, record.name4, record.name5,
                      record.name6))
        return -1;
    // The variant owns its outline, so the old one is released before the pointer is replaced.
    SvHeapFree(var->outline);
    var->outline = record.outline;
    var->outlineCount = record.outlineCount;
    var->outlineBoundaryCount = record.outlineBoundaryCount;
    // Ownership has passed to the variant; clearing the record's pointer and counts keeps the same
    // block from being freed twice.
    record.outline = nullptr;
    record.outlineCount = 0;
    record.outlineBoundaryCount = 0;
    // Every reader of the variant takes its size from the boxes: they follow the new outline.
    OutlineBoxes(var->outline, var->outlineCount, var->outlineBoundaryCount, var->boundaryBox, var->fullBox);
    // A position of 0 means the record brings none, and the variant keeps the one it had.
    if (record.filePosition != 0)
        var->filePosition = record.filePosition;
    var->geometryReplaced = 1;
    return i;
}

PIECE_INFO* CLS_OrderPieces::GetInfo(int i) const
{
    CLS_OrderPiece* p = items_.At(i);
    return p ? &p->info : nullptr;
}

int CLS_OrderPieces::SetInfo(PIECE_INFO info, int i)
{
    CLS_OrderPiece* p = items_.At(i);
    if (!p)
        return -1;
    p->info = info;
    // A negative coefficient is stored as 0, so readers of the table's copy need not handle one
    // set through here. The argument is a copy and the caller's block stays as it was.
    if (p->info.COEF < 0.0f)
        p->info.COEF = 0.0f;
    return i;
}

// The text lies inside the piece itself, so the pointer lasts only as long as the piece and
// follows later SetInfo calls.
const char* CLS_OrderPieces::GetMaterialName(int i) const
{
    const CLS_OrderPiece* p = items_.At(i);
    return p ? p->info.NAME : nullptr;
}

// Generates a getter and a setter for one plain integer field. The getter gives -1 for a missing
// piece; the setter returns the position on success and -1 otherwise, and stores the value without
// a range check.
#define SV_PIECE_FIELD(Get, Set, field)                        \
    int32_t CLS_OrderPieces::Get(int i) const                  \
    {                                                          \
        const CLS_OrderPiece* p = items_.At(i);                \
        return p ? p->field : -1;                              \
    }                                                          \
    int CLS_OrderPieces::Set(int i, int32_t value)             \
    {                                                          \
        CLS_OrderPiece* p = items_.At(i);                      \
        if (!p)                                                \
            return -1;                                         \
        p->field = value;                                      \
        return i;                                              \
    }
SV_PIECE_FIELD(GetMaterialIndex, SetMaterialIndex, materialIndex)
SV_PIECE_FIELD(GetType, SetType, type)
SV_PIECE_FIELD(GetOriginalCount, SetOriginalCount, originalCount)
SV_PIECE_FIELD(GetFlippedCount, SetFlippedCount, flippedCount)
#undef SV_PIECE_FIELD

int CLS_OrderPieces::IsSelected(int i) const
{
    const CLS_OrderPiece* p = items_.At(i);
    return p ? p->selected : 0;
}

// Mode 1 finds the piece with the record's name and style. Any other mode finds a piece of the
// same name whose source file differs, which shows that the name is already taken by another file.
// Case is ignored in all comparisons.
int CLS_OrderPieces::FindByName(const CLS_IOKUS* record, int mode) const
{
    if (!record || !record->name1)
        return -1;
    return items_.FindFirst([&](const CLS_OrderPiece& p) {
        if (!order::SameTextIgnoreCase(record->name1, p.name.c_str()))
            return false;
        if (mode == 1)
            return order::SameTextIgnoreCase(record->name4, FirstVariantName(&p, 4));
        return !order::SameTextIgnoreCase(record->name5, FirstVariantName(&p, 5));
    });
}

int CLS_OrderPieces::FindByNameAndStyle(const char* name, const char* style) const
{
    if (!name)
        return -1;
    return items_.FindFirst([&](const CLS_OrderPiece& p) {
        return order::SameTextIgnoreCase(name, p.name.c_str()) &&
               order::SameTextIgnoreCase(style, FirstVariantName(&p, 4));
    });
}

// Name, style and source file narrow the search only when the record gives them. Size and width
// are both needed, since FindVariant answers -1 for a null one and the result is then 0.
int CLS_OrderPieces::Matches(const CLS_IOKUS& f) const
{
    CLS_String size(f.name2), width(f.name3);
    int found = items_.FindFirst([&](const CLS_OrderPiece& p) {
        if (f.name1 && !order::SameTextIgnoreCase(f.name1, p.name.c_str()))
            return false;
        if (f.name4 && !order::SameTextIgnoreCase(f.name4, FirstVariantName(&p, 4)))
            return false;
        if (f.name5 && !order::SameTextIgnoreCase(f.name5, FirstVariantName(&p, 5)))
            return false;
        return p.FindVariant(f.name2 ? &size : nullptr, f.name3 ? &width : nullptr) >= 0;
    });
    return found >= 0 ? 1 : 0;
}

int CLS_OrderPieces::Sort(int column)
{
    if (column < 0 || column > 3 || items_.Count() == 0)
        return 0;
    const char* cur = GetName(current);
    // The current piece is kept as a position, which the sort invalidates, so its name is copied
    // to find it again afterwards.
    std::string remembered = cur ? cur : "";
    const bool hadCurrent = cur != nullptr;

    auto key = [column](const CLS_OrderPiece& a, const CLS_OrderPiece& b) -> int {
        switch (column) {
        case 0: return order::CompareIgnoreCase(a.name.c_str(), b.name.c_str());
        // The material name is a fixed-size array, so the comparison is bounded by the array's
        // size.
        case 1: return strncmp(a.info.NAME, b.info.NAME, sizeof a.info.NAME);
        case 2: return order::CompareBytes(FirstVariantName(&a, 4), FirstVariantName(&b, 4));
        default: return 0;
        }
    };
    // Taken once before sorting, so all comparisons of a run use the same direction.
    const bool ascending = g_sortAscending != 0;
    ForgetNames();
    items_.Sort([&](const CLS_OrderPiece& a, const CLS_OrderPiece& b) {
        int c = key(a, b);
        // Both directions use a strict comparison, so equal pieces are never "before" each other,
        // as a sort predicate requires. Negating the ascending result instead would break that for
        // equal keys.
        return ascending ? c < 0 : c > 0;
    });
    // The next call sorts the other way round, whichever column it names: sorting by name and then
    // by style gives ascending names, then descending styles.
    g_sortAscending = ascending ? 0 : 1;

    current = 0;
    if (hadCurrent) {
        int found = items_.FindFirst([&](const CLS_OrderPiece& p) {
            return order::SameTextIgnoreCase(p.name.c_str(), remembered.c_str());
        });
        // The first piece with the remembered name becomes current, ignoring case; where styles
        // share a name this can be another piece than before. Without a match the first row stays
        // current.
        if (found >= 0)
            current = found;
    }
    return 1;
}

int CLS_OrderPieces::Duplicate(int i)
{
    const CLS_OrderPiece* p = items_.At(i);
    if (!p)
        return -1;
    try {
        // The copy goes to the end of the table, and its cut counts start at 0 as the piece's copy
        // does not carry them.
        return Append(std::make_unique<CLS_OrderPiece>(*p));
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

// Draws the outer boundary of the piece's current variant and, for a selected piece, a red bar
// along the right edge of the device area. Returns 0 only when that variant does not exist; an
// empty outline still gets its bar.
int CLS_OrderPieces::Draw(int i)
{
    const CLS_PieceVariant* v = GetVariant(i, currentVariant);
    if (!v)
        return 0;
    if (v->outline && v->outlineCount > 0) {
        // Points behind the boundary count belong to inner lines and are left out; the smaller of
        // both counts keeps the loop inside the outline.
        const uint32_t end = v->outlineBoundaryCount < v->outlineCount ? v->outlineBoundaryCount
                                                                      : v->outlineCount;
        view.MoveTo(long(v->outline[0].x), long(v->outline[0].y));
        for (uint32_t k = 1; k < end; ++k) {
            const tagAPOINT& pt = v->outline[k];
            // A point without the pen flag only moves the position, which leaves a gap in the
            // drawn contour.
            if (pt.atr.IsPen())
                view.LineTo(long(pt.x), long(pt.y));
            else
                view.MoveTo(long(pt.x), long(pt.y));
        }
    }
    if (items_.At(i)->selected && view.m_hDC) {
        sv::ScopedPen pen(CreatePen(PS_SOLID, 2, RGB(255, 0, 0)));
        if (pen) {
            // Declared after the pen, so it goes out of scope first: the pen is out of the device
            // context before it is deleted.
            sv::ScopedSelect sel(view.m_hDC, pen.Get());
            MoveToEx(view.m_hDC, view.m_Device.right, view.m_Device.bottom, nullptr);
            LineTo(view.m_hDC, view.m_Device.right, view.m_Device.top);
        }
    }
    return 1;
}

int CLS_OrderPieces::SetQuantities(int i, const CLS_String* size, const CLS_String* width,
                                   int32_t o, int32_t f, int32_t p)
{
    // A position of 0 or more addresses one piece, -1 all pieces and -2 the selected ones; other
    // negative values change nothing. The result is 1 in every case, also for a missing piece.
    if (i >= 0) {
        CLS_OrderPiece* piece = items_.At(i);
        if (piece)
            piece->SetQuantities(size, width, o, f, p);
        return 1;
    }
    if (i == -1 || i == -2)
        for (uint32_t k = 0; k < items_.Count(); ++k) {
            CLS_OrderPiece* piece = items_.At(k);
            if (i == -1 || piece->selected)
                piece->SetQuantities(size, width, o, f, p);
        }
    return 1;
}

int CLS_OrderPieces::SetCutCounts(int i, const CLS_String* size, const CLS_String* width,
                                  int32_t cutO, int32_t cutF)
{
    CLS_OrderPiece* p = items_.At(i);
    return p ? p->SetCutCounts(size, width, cutO, cutF) : 0;
}

int CLS_OrderPieces::SetCutCounts(int i, const char* size, const char* width, int32_t cutO,
                                  int32_t cutF)
{
    CLS_OrderPiece* p = items_.At(i);
    return p ? p->SetCutCounts(size, width, cutO, cutF) : 0;
}

int CLS_OrderPieces::FindVariant(int i, const CLS_String* size, const CLS_String* width) const
{
    const CLS_OrderPiece* p = items_.At(i);
    return p ? p->FindVariant(size, width) : -1;
}

int32_t CLS_OrderPieces::GetOriginals(int i, const CLS_String* size, const CLS_String* width) const
{
    const CLS_OrderPiece* p = items_.At(i);
    return p ? p->GetVariantValue(size, width, CLS_PieceVariant::COUNTER_ORIGINALS) : -1;
}

int32_t CLS_OrderPieces::GetPairs(int i, const CLS_String* size, const CLS_String* width) const
{
    const CLS_OrderPiece* p = items_.At(i);
    return p ? p->GetVariantValue(size, width, CLS_PieceVariant::COUNTER_PAIRS) : -1;
}

int32_t CLS_OrderPieces::GetFlipped(int i, const CLS_String* size, const CLS_String* width) const
{
    const CLS_OrderPiece* p = items_.At(i);
    return p ? p->GetVariantValue(size, width, CLS_PieceVariant::COUNTER_FLIPPED) : -1;
}

int32_t CLS_OrderPieces::GetDieBreak(int i, const CLS_String* size, const CLS_String* width) const
{
    const CLS_OrderPiece* p = items_.At(i);
    // A missing piece reads as 0, the same answer as a piece without that cell.
    return p ? p->GetDieBreak(size, width) : 0;
}

void CLS_OrderPieces::SetDieBreak(int i, const CLS_String* size, const CLS_String* width, int32_t value)
{
    CLS_OrderPiece* p = items_.At(i);
    if (p)
        p->SetDieBreak(size, width, value);
}

int32_t CLS_OrderPieces::NextDieBreak(int i) const
{
    const CLS_OrderPiece* p = items_.At(i);
    return p ? p->NextDieBreak() : -1;
}

int CLS_OrderPieces::ResetDieBreak(int i, int32_t value)
{
    CLS_OrderPiece* p = items_.At(i);
    return p ? p->ResetDieBreak(value) : 0;
}

// Success is 0 here and a missing piece -1, unlike the neighbouring methods, where 0 means that
// nothing was done.
int CLS_OrderPieces::ResetCut(int i)
{
    CLS_OrderPiece* p = items_.At(i);
    if (!p)
        return -1;
    p->ResetCut();
    return 0;
}

// Generates read access to one counter of variant j of piece i; a missing piece gives -1.
#define SV_VARIANT_COUNTER(Name, ListGetter)                 \
    int32_t CLS_OrderPieces::Name(int i, int j) const        \
    {                                                        \
        const CLS_OrderPiece* p = items_.At(i);              \
        return p ? p->variants.ListGetter(j) : -1;           \
    }
SV_VARIANT_COUNTER(GetCutOriginals, GetCutOriginals)
SV_VARIANT_COUNTER(GetCutFlipped, GetCutFlipped)
SV_VARIANT_COUNTER(GetVariantOriginals, GetOriginals)
SV_VARIANT_COUNTER(GetVariantPairs, GetPairs)
SV_VARIANT_COUNTER(GetVariantFlipped, GetFlipped)
#undef SV_VARIANT_COUNTER

int CLS_OrderPieces::BorrowDie(CLS_OrderPiece& piece, const CLS_String& srcSize,
                               const CLS_String& srcWidth, const DieBreakCell* targets,
                               int targetCount, int32_t group)
{
    // The source is kept as an index, which stays valid while copies are appended behind it. The
    // result is 1 when all cells were handled, 0 without a source and -1 on failure; copies added
    // before a failure remain.
    const int src = piece.FindVariant(&srcSize, &srcWidth);
    if (src < 0)
        return 0;  // this piece has nothing to lend
    for (int t = 0; t < targetCount; ++t) {
        CLS_String size(targets[t].size), width(targets[t].width);
        if (piece.GetDieBreak(&size, &width) != 0)
            continue;  // the cell has a variant already
        // The variant list may grow below: take the source again for every copy.
        const CLS_PieceVariant* source = piece.variants.GetAt(src);
        try {
            CLS_IOKUS copy(*source);
            // The copy first notes the piece, size and width it borrows from, then takes the
            // target cell's size and width as its own, while style and source file stay those of
            // the source.
            if (!copy.SetDieBreak(piece.name.c_str(), srcSize.c_str(), srcWidth.c_str()) ||
                !copy.SetName(piece.name.c_str(), targets[t].size, targets[t].width,
                              source->name4, source->name5, source->name6))
                return -1;
            // The positive group number marks the copy as a borrower, the counterpart of the
            // negative value on the source. Its quantity starts at 1.
            if (piece.AddVariant(copy, targets[t].size, targets[t].width, 1, group) < 0)
                return -1;
        } catch (const std::bad_alloc&) {
            return -1;
        }
    }
    return 1;
}

// Lets the target cells borrow the source cell's die, in piece i and in every selected piece that
// has the source cell. Returns the group number, or 0 when piece i or its source cell does not
// exist.
int CLS_OrderPieces::CreateDieBreakGroup(int i, const CLS_String& srcSize,
                                         const CLS_String& srcWidth, const DieBreakCell* targets,
                                         int targetCount)
{
    CLS_OrderPiece* cur = items_.At(i);
    if (!cur || cur->FindVariant(&srcSize, &srcWidth) < 0)
        return 0;
    int32_t value = cur->GetDieBreak(&srcSize, &srcWidth);
    int32_t g;
    // A source that does not lend yet opens a new group. With no lenders in the piece g is 2: the
    // source becomes -2 and the copies get 2. A second call on that source reads -2, takes g = 2
    // again and adds cells to the same group.
    if (value >= -1) {
        g = cur->NextDieBreak();
        cur->SetDieBreak(&srcSize, &srcWidth, -g);
        for (uint32_t k = 0; k < items_.Count(); ++k) {
            CLS_OrderPiece* p = items_.At(k);
            if (p != cur && p->selected)
                p->SetDieBreak(&srcSize, &srcWidth, -g);
        }
    } else {
        g = -value;
    }
    BorrowDie(*cur, srcSize, srcWidth, targets, targetCount, g);
    for (uint32_t k = 0; k < items_.Count(); ++k) {
        CLS_OrderPiece* p = items_.At(k);
        // The current piece is skipped because it was served above, whether it is selected or not.
        if (p != cur && p->selected)
            BorrowDie(*p, srcSize, srcWidth, targets, targetCount, g);
    }
    return g;
}

CLS_Order::CLS_Order()
    : prototype(0), sizes(nullptr), widths(nullptr), pieces(nullptr), files(nullptr), flags(0),
      nestPosition(0)
{
    try {
        sizes = new CLS_SizeList;
        widths = new CLS_WidthList;
        pieces = new CLS_OrderPieces;
        files = new CLS_OrderFiles;
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the parts made so
        // far are freed here. All pointers start as null, so deleting one that was never made does
        // nothing. The file list needs no delete, because it is created last and a failure there
        // leaves nothing to free.
        delete pieces;
        delete widths;
        delete sizes;
        throw;
    }
}

// The order owns its four parts, so pointers taken from them end with it.
CLS_Order::~CLS_Order()
{
    delete pieces;
    delete sizes;
    delete widths;
    delete files;
}
