// The order's piece table: merging records into pieces, look-ups, sorting, copies, quantities,
// die breaks and drawing.
#include "ordermanager/tests/OrderTestUtil.h"
#include "common/ScopedWin.h"
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

using ordertest::Record;
using ordertest::Snapshot;

namespace {

std::vector<std::string> PieceNames(const CLS_OrderPieces& ps)
{
    std::vector<std::string> out;
    for (uint32_t i = 0; i < ps.GetCount(); ++i)
        out.push_back(ps.GetName(int(i)));
    return out;
}

// The three lists of every piece have one entry per variant, and entry j names variant j.
void ExpectParallel(const CLS_OrderPieces& ps, const std::string& where)
{
    for (uint32_t i = 0; i < ps.GetCount(); ++i) {
        const CLS_OrderPiece* p = ps.GetPiece(int(i));
        // The counts are compared first because the loop below indexes the size and width lists by
        // variant number; a shorter list would give null names.
        ASSERT_EQ(p->sizes.GetCount(), p->variants.GetCount()) << where;
        ASSERT_EQ(p->widths.GetCount(), p->variants.GetCount()) << where;
        for (int j = 0; j < p->GetVariantCount(); ++j) {
            EXPECT_STREQ(p->sizes.GetName(j), p->variants.GetAt(j)->name2) << where;
            EXPECT_STREQ(p->widths.GetName(j), p->variants.GetAt(j)->name3) << where;
        }
    }
}

// A DIB section to draw into, white at first; pixels read back as 0x00RRGGBB.
struct Canvas {
    // The DC is declared before the bitmap, so the bitmap is destroyed first. The destructor
    // therefore has to select the old bitmap back beforehand, since GDI doesn't delete a bitmap
    // that is still selected into a DC.
    sv::ScopedCreatedDC dc;
    sv::ScopedBitmap bitmap;
    // The pixels belong to the DIB section and are valid only as long as the bitmap is.
    uint32_t* bits = nullptr;
    HGDIOBJ old = nullptr;
    int w, h;
    Canvas(int width, int height) : w(width), h(height)
    {
        BITMAPINFO bi = {};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = w;
        // A negative height makes the bitmap top-down, so row 0 is the top one and pixel (x, y) is
        // at y * w + x. With 32 bits a pixel the rows have no padding.
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        dc.Reset(CreateCompatibleDC(nullptr));
        void* p = nullptr;
        bitmap.Reset(CreateDIBSection(dc.Get(), &bi, DIB_RGB_COLORS, &p, nullptr, 0));
        bits = static_cast<uint32_t*>(p);
        old = SelectObject(dc.Get(), bitmap.Get());
        for (int i = 0; i < w * h; ++i)
            bits[i] = 0xFFFFFF;
    }
    ~Canvas() { SelectObject(dc.Get(), old); }
    uint32_t At(int x, int y)
    {
        // GDI may hold drawing calls back in a batch. Without the flush, reading the memory
        // directly could miss the latest ones.
        GdiFlush();
        return bits[y * w + x] & 0xFFFFFF;
    }
    int CountNotWhite()
    {
        GdiFlush();
        int n = 0;
        for (int i = 0; i < w * h; ++i)
            n += (bits[i] & 0xFFFFFF) != 0xFFFFFF;
        return n;
    }
};

// A COLORREF keeps red in its lowest byte, a pixel of the DIB keeps blue there, so the two outer
// bytes change places: RGB(70, 70, 255) becomes 0x4646FF.
uint32_t Rgb(COLORREF c) { return (uint32_t(GetRValue(c)) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

}  // namespace

TEST(OrderPieces, AddOrMergeFollowsEveryChangeOfTheTable)
{
    // The merge looks pieces up by name; after each change of names or order it still gives
    // the piece the walk over the table gives.
    const int ascending = CLS_OrderPieces::GetSortAscending();
    CLS_OrderPieces ps;
    for (const char* n : {"vamp", "heel", "toe", "strap", "lining"})
        ASSERT_GE(ps.AddOrMerge(Record(n, "8", "F", "ABC")), 0);
    struct Step {
        const char* what;
        std::function<void()> change;
        const char* name;
        int expectIndex;
    };
    // The steps build on each other. After the delete the table is heel, toe, strap, lining, so
    // vamp is appended at 4; after the rename toe is unknown and goes to 5; sorted upwards, collar
    // comes first. A name left behind in the look-up would give one of the old indices.
    const Step steps[] = {
        {"as added", [] {}, "toe", 2},
        {"a delete before it", [&] { ps.Delete(0); }, "toe", 1},
        {"the deleted name", [] {}, "vamp", 4},
        {"a rename", [&] { ps.SetName("collar", 1); }, "collar", 1},
        {"the old name", [] {}, "toe", 5},
        {"a sort", [&] { CLS_OrderPieces::SetSortAscending(1); ps.Sort(0); }, "collar", 0},
        {"a duplicate", [&] { ps.Duplicate(0); }, "collar", 0},
        {"the table emptied", [&] { ps.RemoveAll(); }, "collar", 0},
    };
    for (const Step& s : steps) {
        s.change();
        // The walk has to come before the merge, because the merge adds a name it doesn't find and
        // the walk would then always succeed. If walk stays -1, the expected index is the place
        // where the new piece is appended.
        int walk = -1;
        for (uint32_t i = 0; i < ps.GetCount() && walk < 0; ++i)
            if (std::strcmp(ps.GetName(int(i)), s.name) == 0)
                walk = int(i);
        // The style is "abc" here and "ABC" in the pieces added first; styles compare ignoring
        // case, so the record still merges.
        EXPECT_EQ(s.expectIndex, ps.AddOrMerge(Record(s.name, "9", "F", "abc"))) << s.what;
        if (walk >= 0) {
            EXPECT_EQ(s.expectIndex, walk) << s.what;
        }
    }
    CLS_OrderPieces other;
    other.AddOrMerge(Record("welt", "8", "F", "ABC"));
    // After this call welt is found at 0 in the taking table. The giving table then adds welt at
    // 1, so it is not left empty: it holds one piece of another name, as it would after an
    // exchange of contents.
    ps.TakeFrom(other);
    EXPECT_EQ(0, ps.AddOrMerge(Record("welt", "9", "F", "ABC"))) << "the pieces taken over";
    EXPECT_EQ(1, other.AddOrMerge(Record("welt", "9", "F", "ABC"))) << "the pieces given away";
    CLS_OrderPieces::SetSortAscending(ascending);
}

TEST(OrderPieces, AddOrMergeCaseRules)
{
    // The third step joins the first piece, which is why piece 0 ends with two variants. The
    // fourth has a known name but another style, so it starts a piece of its own.
    struct Step { const char* name; const char* style; int expectIndex; } steps[] = {
        {"VAMP", "ABC", 0},
        {"vamp", "abc", 1},  // piece names compare with case counting
        {"VAMP", "abc", 0},  // style names ignoring case
        {"VAMP", "XYZ", 2},
    };
    CLS_OrderPieces ps;
    for (const Step& s : steps)
        EXPECT_EQ(ps.AddOrMerge(Record(s.name, "8", "F", s.style)), s.expectIndex) << s.name << s.style;
    EXPECT_EQ(ps.GetCount(), 3u);
    EXPECT_EQ(ps.GetPiece(0)->GetVariantCount(), 2);
    EXPECT_STREQ(ps.GetStyleName(0), "ABC");
    // The same record twice gives two variants of one cell.
    EXPECT_EQ(ps.AddOrMerge(Record("vamp", "8", "F", "ABC")), 1);
    EXPECT_EQ(ps.GetPiece(1)->GetVariantCount(), 2);
    ExpectParallel(ps, "merge");
    // This is the variant the repeated record has just added: one original, one flipped and one
    // pair to cut, nothing cut yet, and die break 1, the value of a variant that is in no group.
    const CLS_PieceVariant* v = ps.GetVariant(1, 1);
    EXPECT_EQ(v->originals, 1);
    EXPECT_EQ(v->flipped, 1);
    EXPECT_EQ(v->pairs, 1);
    EXPECT_EQ(v->dieBreak, 1);
    EXPECT_EQ(v->cutOriginals, 0);
    // A new piece's defaults.
    const CLS_OrderPiece* p = ps.GetPiece(2);
    EXPECT_EQ(p->type, 0);
    EXPECT_EQ(p->originalCount, 1);
    EXPECT_EQ(p->flippedCount, 1);
    EXPECT_EQ(p->materialIndex, 0);
    EXPECT_EQ(p->info.DBFCODE, -1);
    EXPECT_EQ(p->info.COEF, 0.0f);
    EXPECT_EQ(p->info.NAME[0], '\0');
    EXPECT_EQ(p->originalName.length(), 0u);
}

TEST(OrderPieces, FindByNameModesAndMatches)
{
    CLS_OrderPieces ps;
    ps.AddOrMerge(Record("vamp", "8", "F", "abc", "C:\\one.cut"));
    ps.AddOrMerge(Record("QUARTER", "7,5", "G", "ABC", "C:\\two.cut"));

    // Mode 1 finds the piece the record belongs to, ignoring case in all texts. Mode 0 finds a
    // piece that has the same name but comes from another source file.
    CLS_IOKUS vampABC = Record("VAMP", "8", "F", "ABC", "C:\\ONE.CUT");
    EXPECT_EQ(ps.FindByName(&vampABC, 1), 0);
    EXPECT_EQ(ps.FindByName(&vampABC, 0), -1);  // same source file: no clash
    // Both the style and the source file differ from those of the piece, so only mode 0 reports
    // it.
    CLS_IOKUS clash = Record("Vamp", "8", "F", "XYZ", "C:\\other.cut");
    EXPECT_EQ(ps.FindByName(&clash, 0), 0);
    EXPECT_EQ(ps.FindByName(&clash, 1), -1);
    CLS_IOKUS noName = Record(nullptr, "8", "F", "abc", "C:\\other.cut");
    EXPECT_EQ(ps.FindByName(&noName, 0), -1);
    EXPECT_EQ(ps.FindByName(nullptr, 1), -1);

    EXPECT_EQ(ps.FindByNameAndStyle("QUARTER", "abc"), 1);
    // Unlike AddOrMerge, this look-up ignores case in the piece name as well as in the style.
    EXPECT_EQ(ps.FindByNameAndStyle("quarter", "ABC"), 1);
    EXPECT_EQ(ps.FindByNameAndStyle(nullptr, "ABC"), -1);
    EXPECT_EQ(ps.FindByNameAndStyle("quarter", "X"), -1);

    // A null name, style or source file leaves that field out of the comparison, but a null size
    // matches nothing. Name, size and width have to be met by one piece: vamp exists and so does
    // the cell 7,5/G, but not together.
    struct Case { const char *n, *s, *w, *st, *src; int expect; } cases[] = {
        {"VAMP", "8", "F", "ABC", "c:\\one.cut", 1},
        {nullptr, "8", "F", nullptr, nullptr, 1},
        {nullptr, "7,5", "G", nullptr, nullptr, 1},
        {nullptr, "7.5", "G", nullptr, nullptr, 0},  // sizes compare exactly
        {nullptr, "8", "f", nullptr, nullptr, 0},    // widths too
        {"vamp", "7,5", "G", nullptr, nullptr, 0},   // the cell belongs to the other piece
        {nullptr, "8", "F", nullptr, "C:\\two.cut", 0},
        {nullptr, "8", "F", "xyz", nullptr, 0},
        {nullptr, nullptr, "F", nullptr, nullptr, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ps.Matches(Record(c.n, c.s, c.w, c.st, c.src)), c.expect)
            << ordertest::Str(c.n) << " " << ordertest::Str(c.s) << " " << ordertest::Str(c.w);
}

TEST(OrderPieces, SortFlipsOneSharedDirectionAndKeepsCurrent)
{
    // Each successful sort uses the shared direction and then turns it round, so the order of the
    // sorts below matters. Starting from 1, the first goes up and the second down.
    CLS_OrderPieces::SetSortAscending(1);
    CLS_OrderPieces a, b;
    for (const char* n : {"heel", "Vamp", "apron", "Quarter"})
        a.AddOrMerge(Record(n, "8", "F", "S"));
    // The index has to follow the piece, not the place: Vamp moves from 1 to 3 in the first sort
    // and to 0 in the second.
    a.current = 1;  // Vamp
    EXPECT_EQ(a.Sort(0), 1);
    EXPECT_EQ(PieceNames(a), (std::vector<std::string>{"apron", "heel", "Quarter", "Vamp"}));
    EXPECT_EQ(a.current, 3);
    EXPECT_EQ(a.Sort(0), 1);
    EXPECT_EQ(PieceNames(a), (std::vector<std::string>{"Vamp", "Quarter", "heel", "apron"}));
    EXPECT_EQ(a.current, 0);

    // The direction is shared: a sort of the other order flips it too.
    b.AddOrMerge(Record("x", "8", "F", "S"));
    // A single piece can't change its place, yet the sort counts as done and turns the direction
    // from 1 to 0.
    EXPECT_EQ(b.Sort(3), 1);
    EXPECT_EQ(CLS_OrderPieces::GetSortAscending(), 0);

    // Column 1, the material text, exactly; after one ascending sort by column 0 it descends.
    CLS_OrderPieces::SetSortAscending(1);
    // The pieces stand as Vamp, Quarter, heel, apron and get these texts in turn. Letters compare
    // by their codes, where lower case is higher, so the descending order is b, a, B, A.
    const char* materials[] = {"b", "A", "a", "B"};
    for (int i = 0; i < 4; ++i) {
        PIECE_INFO info = EmptyPieceInfo();
        strcpy(info.NAME, materials[i]);
        a.SetInfo(info, i);
    }
    EXPECT_EQ(a.Sort(0), 1);
    EXPECT_EQ(a.Sort(1), 1);
    std::vector<std::string> got;
    for (int i = 0; i < 4; ++i)
        got.push_back(a.GetMaterialName(i));
    EXPECT_EQ(got, (std::vector<std::string>{"b", "a", "B", "A"}));

    // No current piece to find again (an index left behind by a delete): the first one.
    a.current = 10;
    EXPECT_EQ(a.Sort(2), 1);
    EXPECT_EQ(a.current, 0);

    // Columns past 3 or below 0, and an empty table, are refused with 0.
    EXPECT_EQ(a.Sort(4), 0);
    EXPECT_EQ(a.Sort(-1), 0);
    CLS_OrderPieces empty;
    EXPECT_EQ(empty.Sort(0), 0);
}

TEST(OrderPieces, DuplicateRenameAndInfo)
{
    CLS_OrderPieces ps;
    ps.AddOrMerge(Record("vamp", "8", "F", "S"));
    ps.AddOrMerge(Record("vamp", "9", "F", "S"));
    // This pointer is used again after Duplicate for the renames, so the piece must keep its
    // address when the table gets a new entry.
    CLS_OrderPiece* p = ps.GetPiece(0);
    p->type = 2;
    p->selected = 1;
    p->materialIndex = 3;
    p->originalName = CLS_String("orig");
    p->variants.SetDieBreak(1, -2);
    p->variants.SetCutOriginals(0, 4);
    p->variants.SetCutFlipped(1, 5);
    p->variants.SetQuantities(0, 7, 8, 9);

    // Duplicate returns the index of the copy, or -1 if there is no such piece.
    EXPECT_EQ(ps.Duplicate(0), 1);
    EXPECT_EQ(ps.Duplicate(-1), -1);
    EXPECT_EQ(ps.Duplicate(2), -1);
    const CLS_OrderPiece* d = ps.GetPiece(1);
    EXPECT_STREQ(d->name.c_str(), "vamp");
    EXPECT_STREQ(d->originalName.c_str(), "orig");
    EXPECT_EQ(d->type, 2);
    EXPECT_EQ(d->selected, 1);
    EXPECT_EQ(d->materialIndex, 3);
    ASSERT_EQ(d->GetVariantCount(), 2);
    EXPECT_EQ(d->variants.GetDieBreak(1), -2);
    EXPECT_EQ(d->variants.GetOriginals(0), 7);
    EXPECT_EQ(d->variants.GetPairs(0), 9);
    // The quantities and die breaks are copied but the cut counts start again at 0, although the
    // source had 4 and 5: nothing of the new piece has been cut.
    for (int j = 0; j < 2; ++j) {
        EXPECT_EQ(d->variants.GetCutOriginals(j), 0);
        EXPECT_EQ(d->variants.GetCutFlipped(j), 0);
    }
    ExpectParallel(ps, "duplicate");

    // Rename hands back at most 33 characters of a long name.
    std::string forty(40, 'n');
    ps.SetName(forty.c_str(), 0);
    char buffer[64];
    // The buffer is filled first so that a write past the allowed part shows up. The old name
    // takes at most 33 characters and a terminator, bytes 0 to 33, so byte 34 must still be 'x'
    // and a caller needs room for 34 bytes.
    memset(buffer, 'x', sizeof buffer);
    strcpy(buffer, "short");
    // The buffer works both ways: the new name is read from it and the old one is then written
    // into it.
    p->Rename(buffer);
    EXPECT_EQ(std::string(buffer), std::string(33, 'n'));
    EXPECT_EQ(buffer[34], 'x');  // nothing written past the 34th byte
    EXPECT_STREQ(ps.GetName(0), "short");
    p->Rename(nullptr);
    EXPECT_STREQ(ps.GetName(0), "");

    PIECE_INFO info = EmptyPieceInfo();
    // SetInfo raises a negative COEF to 0 but keeps a negative PRICE as it is.
    info.COEF = -2.5f;
    info.PRICE = -1.0f;
    EXPECT_EQ(ps.SetInfo(info, 0), 0);
    EXPECT_EQ(ps.GetInfo(0)->COEF, 0.0f);
    EXPECT_EQ(ps.GetInfo(0)->PRICE, -1.0f);
    EXPECT_EQ(ps.SetInfo(info, 5), -1);
}

// The type decides which counts are added up. Doubled gives 2 * (3 + 3) = 12 originals and no
// flipped ones; flipped exchanges the two counts; user-defined multiplies by the counts per pair,
// 2 * 3 = 6 and 5 * 2 = 10; unused needs none. With the pairs flag the pairs replace both counts,
// so the normal piece needs 7 + 1 = 8 of each.
TEST(OrderPiece, QuantityRules)
{
    struct Variant { int originals, flipped, pairs, cutO, cutF; };
    struct Case {
        const char* what;
        int type, perPairO, perPairF, pairsFlag;
        std::vector<Variant> variants;
        int totalO, totalF, remainO, remainF;
    } cases[] = {
        {"doubled", 2, 1, 1, 0, {{3, 0, 0, 1, 0}, {3, 0, 0, 0, 0}}, 12, 0, 11, 0},
        {"flipped", 1, 1, 1, 0, {{2, 5, 9, 0, 0}}, 5, 2, 5, 2},
        {"flipped in pairs", 1, 1, 1, 1, {{2, 5, 9, 1, 2}}, 9, 9, 8, 7},
        {"user-defined", 4, 3, 0, 1, {{1, 1, 4, 0, 0}}, 12, 0, 12, 0},
        {"user-defined originals", 4, 3, 2, 0, {{2, 5, 4, 1, 1}}, 6, 10, 5, 9},
        {"unused with cut pieces", 3, 1, 1, 0, {{4, 4, 4, 2, 3}}, 0, 0, -2, -3},
        {"normal", 0, 1, 1, 0, {{2, 3, 7, 1, 1}, {1, 1, 1, 0, 0}}, 3, 4, 2, 3},
        {"normal in pairs", 0, 1, 1, 1, {{2, 3, 7, 1, 1}, {1, 1, 1, 0, 0}}, 8, 8, 7, 7},
    };
    for (const Case& c : cases) {
        CLS_OrderPiece p;
        p.type = c.type;
        p.originalCount = c.perPairO;
        p.flippedCount = c.perPairF;
        for (size_t j = 0; j < c.variants.size(); ++j) {
            // Each variant gets a size of its own, 5, 6 and so on, so that the variants are
            // separate cells.
            std::string size = std::to_string(j + 5);
            ASSERT_EQ(p.AddVariant(Record("p", size.c_str(), "F", "S"), size.c_str(), "F", 1, 1), int(j));
            p.variants.SetQuantities(int(j), c.variants[j].originals, c.variants[j].flipped, c.variants[j].pairs);
            p.variants.SetCutOriginals(int(j), c.variants[j].cutO);
            p.variants.SetCutFlipped(int(j), c.variants[j].cutF);
        }
        EXPECT_EQ(p.GetTotalOriginal(c.pairsFlag), c.totalO) << c.what;
        EXPECT_EQ(p.GetTotalFlipped(c.pairsFlag), c.totalF) << c.what;
        EXPECT_EQ(p.GetRemainingOriginal(c.pairsFlag), c.remainO) << c.what;
        EXPECT_EQ(p.GetRemainingFlipped(c.pairsFlag), c.remainF) << c.what;
    }
}

TEST(OrderPiece, CountersAndCellOperations)
{
    CLS_OrderPiece p;
    p.AddVariant(Record("p", "8", "F", "S"), "8", "F", 1, 1);
    p.AddVariant(Record("p", "8", "G", "S"), "8", "G", 1, 1);
    p.AddVariant(Record("p", "9", "F", "S"), "9", "F", 1, 1);
    CLS_String s8("8"), s9("9"), wF("F"), wf("f"), wG("G");

    EXPECT_EQ(p.FindVariant(&s8, &wG), 1);
    EXPECT_EQ(p.FindVariant(&s8, &wf), -1);
    EXPECT_EQ(p.FindVariant(nullptr, &wF), -1);
    // Counters run from 0 to 5, so 6 is refused with -1, as is an unknown variant. Number 3 is the
    // die break, 4 the originals cut and 5 the flipped ones cut.
    EXPECT_EQ(p.GetVariantCounter(0, 6), -1);
    EXPECT_EQ(p.GetVariantCounter(3, 1), -1);
    EXPECT_EQ(p.GetVariantCounter(-1, 1), -1);
    EXPECT_EQ(p.GetVariantCounter(0, 3), 1);

    // A null size matches every size.
    EXPECT_EQ(p.SetQuantities(nullptr, &wF, 4, 5, 6), 1);
    EXPECT_EQ(p.GetVariantValue(&s8, &wF, 1), 4);
    EXPECT_EQ(p.GetVariantValue(&s9, &wF, 2), 5);
    EXPECT_EQ(p.GetVariantValue(&s8, &wG, 0), 1);
    EXPECT_EQ(p.GetVariantValue(&s9, &wG, 0), -1);

    // A null width matches every width, so 8/F and 8/G both get 3 and 3. In the next call -1
    // leaves a count as it is: 8/F keeps its 3 originals and only its flipped count becomes 2.
    p.SetCutCounts(&s8, nullptr, 3, 3);
    EXPECT_EQ(p.SetCutCounts(&s8, &wF, -1, 2), 1);
    EXPECT_EQ(p.GetVariantCounter(0, 4), 3);  // unchanged
    EXPECT_EQ(p.GetVariantCounter(0, 5), 2);
    EXPECT_EQ(p.GetVariantCounter(1, 5), 3);
    p.SetCutCounts("9", "F", 7, -1);
    EXPECT_EQ(p.GetVariantCounter(2, 4), 7);
    EXPECT_EQ(p.GetVariantCounter(2, 5), 0);
    p.ResetCut();
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(p.GetVariantCounter(j, 4), 0);
        EXPECT_EQ(p.GetVariantCounter(j, 5), 0);
    }

    p.SetDieBreak(&s8, nullptr, -3);  // the first matching variant only
    EXPECT_EQ(p.GetVariantCounter(0, 3), -3);
    EXPECT_EQ(p.GetVariantCounter(1, 3), 1);
    // A cell that doesn't exist gives 0, which differs from the 1 of an existing cell outside any
    // group.
    EXPECT_EQ(p.GetDieBreak(&s9, &wG), 0);
    EXPECT_EQ(p.GetDieBreak(&s8, &wG), 1);
}

TEST(OrderPieces, DieBreakGroupAndResets)
{
    CLS_OrderPieces ps;
    CLS_IOKUS src = Record("vamp", "8", "F", "ABC", "C:\\a.cut", "JOB");
    ordertest::SetSquare(src, 0, 0, 50);
    ps.AddOrMerge(src);
    ps.AddOrMerge(Record("vamp", "9", "F", "ABC", "C:\\a.cut", "JOB"));  // merges into vamp
    ps.AddOrMerge(Record("heel", "8", "F", "ABC", "C:\\a.cut", "JOB"));
    ps.AddOrMerge(Record("lining", "9", "F", "ABC", "C:\\a.cut", "JOB"));
    // The group is started from vamp, but every selected piece takes part if it has the source
    // cell. Heel has 8/F and follows; lining has only 9/F and stays as it is.
    ps.GetPiece(1)->selected = 1;
    ps.GetPiece(2)->selected = 1;  // lining: no variant at the source cell

    CLS_String s8("8"), wF("F");
    // Vamp already has 9/F, so only 10/F and 11/G are added and its four variants are 8, 9, 10 and
    // 11.
    DieBreakCell targets[] = {{"10", "F"}, {"9", "F"}, {"11", "G"}};
    // The result is the number of the group. Since 1 means no group, the first number is 2: the
    // variant that lends gets -2, its copies get 2, and the next free number is 3.
    EXPECT_EQ(ps.CreateDieBreakGroup(0, s8, wF, targets, 3), 2);
    EXPECT_EQ(ps.NextDieBreak(0), 3);
    const CLS_OrderPiece* p = ps.GetPiece(0);
    ASSERT_EQ(p->GetVariantCount(), 4);  // 9/F had a variant already
    EXPECT_EQ(p->variants.GetDieBreak(0), -2);
    EXPECT_EQ(p->variants.GetDieBreak(1), 1);
    const CLS_PieceVariant* copy = p->variants.GetAt(2);
    EXPECT_EQ(copy->dieBreak, 2);
    EXPECT_STREQ(copy->name1, "vamp");
    EXPECT_STREQ(copy->name2, "10");
    EXPECT_STREQ(copy->name3, "F");
    EXPECT_STREQ(copy->name4, "ABC");
    EXPECT_STREQ(copy->name5, "C:\\a.cut");
    EXPECT_STREQ(copy->name6, "JOB");
    // The copy has its own size and width in name2 and name3, while these three fields name the
    // cell it was taken from, vamp 8/F.
    EXPECT_STREQ(copy->dieBreak1, "vamp");
    EXPECT_STREQ(copy->dieBreak2, "8");
    EXPECT_STREQ(copy->dieBreak3, "F");
    EXPECT_EQ(copy->outlineCount, 5u);
    EXPECT_EQ(copy->originals, 1);
    EXPECT_STREQ(p->sizes.GetName(3), "11");
    EXPECT_STREQ(p->widths.GetName(3), "G");
    // The selected piece with a source cell got the group too; the one without is unchanged.
    ASSERT_EQ(ps.GetCount(), 3u);
    EXPECT_EQ(ps.GetPiece(1)->GetVariantCount(), 4);
    EXPECT_EQ(ps.GetPiece(1)->variants.GetDieBreak(0), -2);
    EXPECT_EQ(ps.GetPiece(1)->variants.GetDieBreak(3), 2);
    EXPECT_EQ(ps.GetPiece(2)->GetVariantCount(), 1);
    EXPECT_EQ(ps.GetPiece(2)->variants.GetDieBreak(0), 1);
    ExpectParallel(ps, "group");

    // A second group from a source that already lends keeps its number.
    DieBreakCell more[] = {{"12", "F"}};
    EXPECT_EQ(ps.CreateDieBreakGroup(0, s8, wF, more, 1), 2);
    EXPECT_EQ(ps.GetPiece(0)->variants.GetDieBreak(4), 2);
    // No variant at the source: nothing happens.
    CLS_String s99("99");
    // The snapshots show that a missing source cell or an unknown piece leaves the whole table as
    // it was, not only the die breaks.
    std::string before = Snapshot(ps);
    EXPECT_EQ(ps.CreateDieBreakGroup(0, s99, wF, more, 1), 0);
    EXPECT_EQ(ps.CreateDieBreakGroup(7, s8, wF, more, 1), 0);
    EXPECT_EQ(Snapshot(ps), before);
}

// The piece has one free variant, one that lends (-2) and two copies of it (2). Resetting with -1
// removes the copies and sets the lender back to 1, leaving sizes 5 and 6. Resetting with -2 ends
// only that group and keeps its copies as ordinary variants, so all four stay with the value 1.
TEST(OrderPiece, ResetDieBreakKeepsListsParallel)
{
    auto make = [](CLS_OrderPiece& p) {
        const int values[] = {1, -2, 2, 2};
        const char* sizes[] = {"5", "6", "7", "8"};
        const char* widths[] = {"E", "F", "G", "H"};
        for (int j = 0; j < 4; ++j)
            p.AddVariant(Record("p", sizes[j], widths[j], "S"), sizes[j], widths[j], 1, values[j]);
    };
    CLS_OrderPiece all;
    make(all);
    EXPECT_EQ(all.ResetDieBreak(-1), 1);
    ASSERT_EQ(all.GetVariantCount(), 2);
    EXPECT_EQ(all.sizes.GetCount(), 2u);
    EXPECT_EQ(all.widths.GetCount(), 2u);
    EXPECT_STREQ(all.sizes.GetName(0), "5");
    EXPECT_STREQ(all.sizes.GetName(1), "6");
    EXPECT_STREQ(all.widths.GetName(1), "F");
    EXPECT_EQ(all.variants.GetDieBreak(0), 1);
    EXPECT_EQ(all.variants.GetDieBreak(1), 1);
    // The result tells whether anything changed, so a repeated reset gives 0.
    EXPECT_EQ(all.ResetDieBreak(-1), 0);

    CLS_OrderPiece one;
    make(one);
    EXPECT_EQ(one.ResetDieBreak(-2), 1);
    ASSERT_EQ(one.GetVariantCount(), 4);
    for (int j = 0; j < 4; ++j)
        EXPECT_EQ(one.variants.GetDieBreak(j), 1);
    EXPECT_EQ(one.ResetDieBreak(-2), 0);
    EXPECT_EQ(one.ResetDieBreak(0), 0);
    EXPECT_EQ(one.ResetDieBreak(5), 0);
}

TEST(OrderPieces, RandomOperationsKeepListsParallel)
{
    // The fixed seed gives the same numbers in every run, so a failing step can be repeated.
    std::mt19937 rng(20261217);
    CLS_OrderPieces ps;
    const char* names[] = {"vamp", "heel", "lining"};
    const char* sizes[] = {"7", "7,5", "8", "10 1/2"};
    const char* widths[] = {"E", "F", "f"};
    for (int step = 0; step < 400; ++step) {
        int op = int(rng() % 6);
        // The index runs to 3 even when the table holds fewer pieces, so many operations meet an
        // index out of range, and those must leave the lists parallel too.
        int i = int(rng() % 4);
        const char* s = sizes[rng() % 4];
        const char* w = widths[rng() % 3];
        switch (op) {
        case 0:
        case 1:
            ps.AddOrMerge(Record(names[rng() % 3], s, w, "S"));
            break;
        case 2: {
            if (CLS_OrderPiece* p = ps.GetPiece(i))
                p->selected = int(rng() % 2);
            CLS_String ss(s), ww(w);
            // The targets may be equal to each other, to the source cell or to a cell the piece
            // already has; none of these may put the lists out of step.
            DieBreakCell t[] = {{sizes[rng() % 4], widths[rng() % 3]}, {sizes[rng() % 4], w}};
            ps.CreateDieBreakGroup(i, ss, ww, t, 2);
            break;
        }
        case 3:
            // Half of the resets end every group of the piece, the others one group with a number
            // from 2 to 4.
            ps.ResetDieBreak(i, rng() % 2 ? -1 : -int(2 + rng() % 3));
            break;
        case 4:
            if (CLS_OrderPiece* p = ps.GetPiece(i))
                p->RemoveVariant(int(rng() % 5) - 1);
            break;
        case 5:
            if (rng() % 8 == 0)
                ps.Delete(i);
            else
                ps.Duplicate(i);
            break;
        }
        ExpectParallel(ps, "step " + std::to_string(step));
        // A failed ASSERT in the helper returns only from the helper, so the loop has to be ended
        // here, before lists that no longer agree are used further.
        if (HasFailure())
            return;
    }
}

TEST(OrderPieces, OutOfRangeChangesNothing)
{
    CLS_OrderPieces ps;
    CLS_IOKUS r = Record("vamp", "8", "F", "S", "C:\\a.cut");
    ps.AddOrMerge(r);
    ps.AddOrMerge(Record("heel", "8", "F", "S"));
    const std::string before = Snapshot(ps);
    const int n = int(ps.GetCount());
    CLS_String s8("8"), wF("F");
    PIECE_INFO info = EmptyPieceInfo();
    strcpy(info.NAME, "leather");
    // The table has two pieces, so the indices tried are -1, 2 and 3: below the range, just past
    // it and one further.
    for (int i : {-1, n, n + 1}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ps.GetPiece(i), nullptr);
        EXPECT_EQ(ps.GetName(i), nullptr);
        EXPECT_EQ(ps.GetOriginalName(i), nullptr);
        EXPECT_EQ(ps.SetName("x", i), -1);
        EXPECT_EQ(ps.SetOriginalName("x", i), -1);
        EXPECT_EQ(ps.GetStyleName(i), nullptr);
        EXPECT_EQ(ps.GetSourceFileName(i), nullptr);
        EXPECT_EQ(ps.GetVariant(i, 0), nullptr);
        CLS_IOKUS geo = Record("x", "8", "F", "S");
        ordertest::SetSquare(geo, 0, 0, 5);
        EXPECT_EQ(ps.ReplaceGeometry(geo, i, 0), -1);
        EXPECT_EQ(geo.outlineCount, 5u);  // the record keeps its points
        EXPECT_EQ(ps.GetInfo(i), nullptr);
        EXPECT_EQ(ps.SetInfo(info, i), -1);
        EXPECT_EQ(ps.GetMaterialName(i), nullptr);
        EXPECT_EQ(ps.GetMaterialIndex(i), -1);
        EXPECT_EQ(ps.SetMaterialIndex(i, 4), -1);
        EXPECT_EQ(ps.GetType(i), -1);
        // The setters without a result are checked by the snapshot at the end of each round, which
        // must equal the one taken before the loop.
        ps.SetType(i, 2);
        EXPECT_EQ(ps.GetOriginalCount(i), -1);
        ps.SetOriginalCount(i, 9);
        EXPECT_EQ(ps.GetFlippedCount(i), -1);
        ps.SetFlippedCount(i, 9);
        EXPECT_EQ(ps.IsSelected(i), 0);
        EXPECT_EQ(ps.Duplicate(i), -1);
        EXPECT_EQ(ps.Draw(i), 0);
        // For SetQuantities -1 means every piece, so it would change the table and is left out.
        // For the other calls of this loop -1 is just an index out of range. The result is 1 even
        // when the piece doesn't exist.
        if (i >= 0) {
            EXPECT_EQ(ps.SetQuantities(i, &s8, &wF, 5, 5, 5), 1);
        }
        EXPECT_EQ(ps.SetCutCounts(i, &s8, &wF, 5, 5), 0);
        EXPECT_EQ(ps.SetCutCounts(i, "8", "F", 5, 5), 0);
        EXPECT_EQ(ps.FindVariant(i, &s8, &wF), -1);
        EXPECT_EQ(ps.GetOriginals(i, &s8, &wF), -1);
        EXPECT_EQ(ps.GetPairs(i, &s8, &wF), -1);
        EXPECT_EQ(ps.GetFlipped(i, &s8, &wF), -1);
        EXPECT_EQ(ps.GetDieBreak(i, &s8, &wF), 0);
        ps.SetDieBreak(i, &s8, &wF, -4);
        EXPECT_EQ(ps.NextDieBreak(i), -1);
        EXPECT_EQ(ps.ResetDieBreak(i, -1), 0);
        EXPECT_EQ(ps.ResetDieBreaks(i), 0);
        EXPECT_EQ(ps.ResetCut(i), -1);
        EXPECT_EQ(ps.GetCutOriginals(i, 0), -1);
        EXPECT_EQ(ps.GetVariantPairs(i, 0), -1);
        EXPECT_EQ(ps.Delete(i), 0);
        DieBreakCell t[] = {{"9", "F"}};
        EXPECT_EQ(ps.CreateDieBreakGroup(i, s8, wF, t, 1), 0);
        // Variant indices out of range on a valid piece.
        for (int v : {-1, 1, 2}) {
            EXPECT_EQ(ps.GetVariant(0, v), nullptr);
            EXPECT_EQ(ps.ReplaceGeometry(geo, 0, v), -1);
            EXPECT_EQ(ps.GetCutFlipped(0, v), -1);
            EXPECT_EQ(ps.GetVariantOriginals(0, v), -1);
            EXPECT_EQ(ps.GetVariantFlipped(0, v), -1);
            EXPECT_EQ(ps.GetPiece(0)->RemoveVariant(v), 0);
            EXPECT_EQ(ps.GetPiece(0)->variants.Remove(v), 0);
            EXPECT_EQ(ps.GetPiece(0)->variants.SetDieBreak(v, 3), 0);
            EXPECT_EQ(ps.GetPiece(0)->variants.GetFilePosition(v), 0);
            EXPECT_EQ(ps.GetPiece(0)->variants.GetSizeName(v), nullptr);
        }
        EXPECT_EQ(Snapshot(ps), before);
    }
    // -1 and -2 mean every piece and every selected piece.
    EXPECT_EQ(ps.SetQuantities(-2, &s8, &wF, 5, 6, 7), 1);
    EXPECT_EQ(Snapshot(ps), before);
    ps.GetPiece(1)->selected = 1;
    ps.SetQuantities(-2, &s8, &wF, 5, 6, 7);
    EXPECT_EQ(ps.GetOriginals(0, &s8, &wF), 1);
    EXPECT_EQ(ps.GetOriginals(1, &s8, &wF), 5);
    ps.SetQuantities(-1, &s8, &wF, 2, 3, 4);
    EXPECT_EQ(ps.GetFlipped(0, &s8, &wF), 3);
    EXPECT_EQ(ps.GetPairs(1, &s8, &wF), 4);
    // A negative number below -2 has no meaning: the answer is still 1, but no quantity changes.
    EXPECT_EQ(ps.SetQuantities(-3, &s8, &wF, 9, 9, 9), 1);
    EXPECT_EQ(ps.GetPairs(1, &s8, &wF), 4);
}

TEST(OrderPieces, ReplaceGeometryTakesOverThePoints)
{
    CLS_OrderPieces ps;
    CLS_IOKUS r = Record("vamp", "8", "F", "S", "C:\\a.cut");
    r.filePosition = 77;
    ps.AddOrMerge(r);
    CLS_IOKUS geo;
    // Only the style is given. It replaces the one in the variant, while the null name leaves
    // "vamp" in place.
    geo.SetName(nullptr, nullptr, nullptr, "NEWSTYLE");
    ordertest::SetSquare(geo, 0, 0, 5, true);
    // The address is kept to show that the points are handed over and not copied. The record is
    // left with a null outline and a count of 0, so the points have one owner.
    tagAPOINT* points = geo.outline;
    EXPECT_EQ(ps.ReplaceGeometry(geo, 0, 0), 0);
    const CLS_PieceVariant* v = ps.GetVariant(0, 0);
    EXPECT_EQ(v->outline, points);
    EXPECT_EQ(v->outlineCount, 7u);
    EXPECT_EQ(v->outlineBoundaryCount, 5u);
    EXPECT_EQ(v->filePosition, 77u);  // a position of 0 is not taken
    EXPECT_STREQ(v->name1, "vamp");
    EXPECT_STREQ(v->name4, "NEWSTYLE");
    EXPECT_EQ(geo.outline, nullptr);
    EXPECT_EQ(geo.outlineCount, 0u);
    // The record has no points left, but its file position is not 0 and is therefore taken. The
    // pointer v stays usable because the variant is changed in place.
    geo.filePosition = 12;
    EXPECT_EQ(ps.ReplaceGeometry(geo, 0, 0), 0);
    EXPECT_EQ(v->filePosition, 12u);
}

TEST(OrderPieces, ReplaceGeometryMeasuresTheBoxesOfTheNewOutline)
{
    CLS_OrderPieces ps;
    CLS_IOKUS r = Record("vamp", "7", "F", "S", "C:\\a.cut");
    ordertest::SetSquare(r, 0, 0, 6545.26f);
    r.boundaryBox = FRECT(0.0f, 4114.16f, 6545.26f, 0.0f);
    r.fullBox = r.boundaryBox;
    ps.AddOrMerge(r);
    // The edited outline: its boundary grew to the left and down, an inner line reaches past
    // it on the right and at the top, and an axis mark lies far outside.
    ATR up, down, axis;
    up.SetPen(1, 0);
    down.SetPen(1, 1);
    axis.SetTypPoint(13);
    // The first five points are the boundary: x from -297 to 6500 and y from -196 to 4100. The
    // inner line widens only the full box, to 6719 on the right and 4299 at the top. The point at
    // 20000 is an axis mark and counts for neither box.
    const tagAPOINT pts[] = {{-297, -196, up},   {6500, -196, down}, {6500, 4100, down},
                             {-297, 4100, down}, {-297, -196, down}, {100, 100, up},
                             {6719, 4299, down}, {20000, 20000, axis}};
    CLS_IOKUS geo;
    geo.SetPoints(pts, 8, 5);
    // Both boxes are out of date on purpose; a replace that merely copied them would give a left
    // edge of 0 instead of -297.
    geo.boundaryBox = FRECT(0.0f, 4114.16f, 6545.26f, 0.0f);  // what the editor handed back with it
    geo.fullBox = geo.boundaryBox;
    ASSERT_EQ(ps.ReplaceGeometry(geo, 0, 0), 0);
    const CLS_PieceVariant* v = ps.GetVariant(0, 0);
    EXPECT_EQ(v->boundaryBox, FRECT(-297.0f, 4100.0f, 6500.0f, -196.0f));
    EXPECT_EQ(v->fullBox, FRECT(-297.0f, 4299.0f, 6719.0f, -196.0f));
}

TEST(DieBreakBrushes, SharedRowsAndColoursAsPixels)
{
    CLS_DieBreakBrushes b;
    // There are six colours for each sign, so numbers six apart share one brush: 2, 8 and 14 give
    // the same handle. Negative numbers have a darker row of their own.
    EXPECT_EQ(b.GetBrush(2), b.GetBrush(8));
    EXPECT_EQ(b.GetBrush(2), b.GetBrush(14));
    EXPECT_NE(b.GetBrush(-2), b.GetBrush(2));
    EXPECT_EQ(b.GetBrush(-2), b.GetBrush(-8));
    // These values belong to no group, so there is no brush and the colour is white; the caller
    // has to expect null here.
    for (int v : {-1, 0, 1}) {
        EXPECT_EQ(b.GetBrush(v), nullptr);
        EXPECT_EQ(b.GetColor(v), RGB(255, 255, 255));
    }
    const COLORREF brightBrush[6] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(70, 70, 255),
                                     RGB(255, 255, 0), RGB(0, 255, 255), RGB(255, 0, 255)};
    const COLORREF darkBrush[6] = {RGB(188, 0, 0), RGB(0, 188, 0), RGB(70, 70, 168),
                                   RGB(144, 144, 0), RGB(0, 128, 128), RGB(128, 0, 128)};
    // The brushes and the colours come from different tables. The third bright brush is RGB(70,
    // 70, 255), for instance, but the third colour is RGB(0, 0, 255).
    const COLORREF brightColor[6] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255),
                                     RGB(255, 255, 0), RGB(0, 255, 255), RGB(255, 0, 255)};
    const COLORREF darkColor[6] = {RGB(128, 0, 0), RGB(0, 128, 0), RGB(0, 0, 128),
                                   RGB(176, 176, 0), RGB(0, 128, 128), RGB(128, 0, 128)};
    // The canvas holds six columns 40 wide and four bands 10 high: bright brushes, dark brushes,
    // bright colours and dark colours. The pixels are read at the middle of each field, away from
    // its edges.
    Canvas c(240, 40);
    for (int k = 0; k < 6; ++k) {
        RECT up = {k * 40, 0, k * 40 + 40, 10};
        RECT down = {k * 40, 10, k * 40 + 40, 20};
        FillRect(c.dc.Get(), &up, b.GetBrush(k + 2));
        FillRect(c.dc.Get(), &down, b.GetBrush(-(k + 2)));
        sv::ScopedBrush bc(CreateSolidBrush(b.GetColor(k + 2)));
        // The dark colours are asked for from -8 to -13, which checks that the negative numbers
        // start again after six as well.
        sv::ScopedBrush dc(CreateSolidBrush(b.GetColor(-(k + 8))));
        RECT up2 = {k * 40, 20, k * 40 + 40, 30};
        RECT down2 = {k * 40, 30, k * 40 + 40, 40};
        FillRect(c.dc.Get(), &up2, bc.Get());
        FillRect(c.dc.Get(), &down2, dc.Get());
    }
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(c.At(k * 40 + 20, 5), Rgb(brightBrush[k]));
        EXPECT_EQ(c.At(k * 40 + 20, 15), Rgb(darkBrush[k]));
        EXPECT_EQ(c.At(k * 40 + 20, 25), Rgb(brightColor[k]));
        EXPECT_EQ(c.At(k * 40 + 20, 35), Rgb(darkColor[k]));
    }
}

TEST(OrderPieces, DrawOutlineThroughTheView)
{
    CLS_OrderPieces ps;
    CLS_IOKUS r = Record("vamp", "8", "F", "S");
    ordertest::SetSquare(r, 10.7f, 10.2f, 50, true);  // truncated to 10..60
    ps.AddOrMerge(r);
    CLS_IOKUS tiny = Record("heel", "8", "F", "S");
    ordertest::SetSquare(tiny, 10, 10, 50);
    // One boundary point makes no line, so this piece draws no outline although it has its points.
    tiny.outlineBoundaryCount = 1;
    ps.AddOrMerge(tiny);

    Canvas c(100, 100);
    ps.view.m_World = LRECT(0, 100, 100, 0);
    ps.view.m_Device = RECT{0, 0, 99, 99};
    // World and device now both run from 0 to 99, so one unit is one pixel. World y grows upwards
    // and rows grow downwards, so y 10 is row 89; the checks below write this as 99 - y.
    ps.view.m_World = LRECT(0, 99, 99, 0);
    ps.view.m_hDC = c.dc.Get();
    EXPECT_EQ(ps.Draw(0), 1);
    EXPECT_EQ(c.At(35, 99 - 10), 0u);   // the bottom edge
    EXPECT_EQ(c.At(10, 99 - 35), 0u);   // the left edge
    EXPECT_EQ(c.At(60, 99 - 35), 0u);   // the right edge
    EXPECT_EQ(c.At(35, 99 - 35), 0xFFFFFFu);  // the inner line after the outline is not drawn
    EXPECT_EQ(c.At(90, 50), 0xFFFFFFu);

    Canvas c2(100, 100);
    ps.view.m_hDC = c2.dc.Get();
    // The piece counts as drawn although no pixel changed; 0 is for a piece or variant that
    // doesn't exist, as with currentVariant 1 below.
    EXPECT_EQ(ps.Draw(1), 1);
    EXPECT_EQ(c2.CountNotWhite(), 0);
    ps.currentVariant = 1;
    EXPECT_EQ(ps.Draw(0), 0);
    ps.currentVariant = 0;

    // A selected piece: the red line on the right edge of the device rectangle.
    Canvas c3(100, 100);
    ps.view.m_hDC = c3.dc.Get();
    // This piece has no outline to draw, so the mark for the selection is all that can appear. It
    // stands at x 98, just inside the right edge at 99.
    ps.GetPiece(1)->selected = 1;
    HGDIOBJ penBefore = GetCurrentObject(c3.dc.Get(), OBJ_PEN);
    EXPECT_EQ(ps.Draw(1), 1);
    EXPECT_EQ(c3.At(98, 50), 0xFF0000u);
    EXPECT_EQ(c3.At(50, 50), 0xFFFFFFu);
    // Draw has to select the previous pen back, otherwise the DC would be left with the pen Draw
    // used.
    EXPECT_EQ(GetCurrentObject(c3.dc.Get(), OBJ_PEN), penBefore);
}

TEST(OrderPieces, IndexedMergeFindsTheSamePieces)
{
    std::mt19937 rng(7);
    // The names differ only by case in one pair and include an empty one; null names and null
    // styles occur too. These are the keys where an index could easily differ from a walk over the
    // table.
    const char* names[] = {"vamp", "VAMP", "heel", ""};
    const char* styles[] = {"abc", "ABC", "xyz", nullptr};
    CLS_OrderPieces linear, indexed;
    // The index is kept by the caller and passed to every merge into the same table, so it has to
    // learn each piece as it is added.
    CLS_OrderPieces::MergeIndex index;
    for (int step = 0; step < 300; ++step) {
        CLS_IOKUS r = Record(rng() % 9 ? names[rng() % 4] : nullptr, "8", "F", styles[rng() % 4]);
        ASSERT_EQ(linear.AddOrMerge(r), indexed.AddOrMerge(r, index)) << step;
    }
    // Equal return values alone wouldn't show a record stored differently, so the complete tables
    // are compared at the end.
    EXPECT_EQ(Snapshot(linear), Snapshot(indexed));
}
