/*
 * Exercises three piece record types, CLS_IOKUS, IOKUS and NESTKUS: deep copies, equality,
 * conversion into one another, setters, and behaviour when an allocation fails. SamplePiece builds
 * the source record, and SampleIOKUS and SampleNESTKUS derive theirs from it by assignment, so
 * changing one of its numbers shifts expected values in many tests. The failure tests share the
 * limit set by SvHeapFailAfter, which has to be back at -1 before a test ends.
 */
#include "common/IOKUS.h"
#include "common/MK_LIST.h"
#include "common/SvHeap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

namespace {

ATR Atr(uint16_t flags, uint8_t type = 0, uint16_t pen = 1)
{
    ATR a;
    a.SetAtr(flags);
    a.SetTypPoint(type);
    a.SetPenAll(pen);
    return a;
}

tagAPOINT AP(float x, float y, uint16_t flags = ATR::FL_PEN)
{
    return tagAPOINT(x, y, Atr(flags));
}

// Labels built from the same arguments compare equal, which lets a test delete a stored text by
// passing a freshly built one to DelOtherText.
CLS_OtherText Label(const char* text, float x)
{
    tagAPOINT pos(x, 5.0f, ATR());
    return CLS_OtherText(text, &pos, 7, 90.0f, 0, 30, 0, 1);
}

// A piece with everything a record can hold: a boundary of four points and two inner points,
// a second contour, texts, names and die-break texts.
CLS_IOKUS SamplePiece()
{
    CLS_IOKUS k;
    k.SetName("Vamp", "42", "F", "Oxford", "C:\\cut\\oxford.cut", "oxford.sty");
    // The null in the middle makes copies and conversions carry a missing string over as null.
    k.SetDieBreak("D1", nullptr, "D3");
    // The .9 fractions tell truncation from rounding once points become integers: 2.9 and -2.9
    // must arrive as 2 and -2. The drill hole and the S-notch stand at indices 4 and 5, behind the
    // four boundary points, so a query that stops at the boundary misses them.
    const tagAPOINT outline[] = {AP(0, 0), AP(100.9f, 0), AP(100.9f, 50.5f), AP(0, 50.5f),
                                 AP(2.9f, -2.9f, ATR::FL_DRILL), AP(10, 10, ATR::FL_SNOTCH)};
    k.SetPoints(outline, 6, 4);
    // The fifth point lies far outside the four boundary points; bounds that include it jump from
    // 80 and 40 to 500.
    const tagAPOINT second[] = {AP(-5, -5), AP(80, -5), AP(80, 40), AP(-5, 40), AP(500, 500)};
    k.SetPoints2(second, 5, 4);
    // The boxes differ on each side, so a test can see which one a conversion took. The order is
    // left, top, right, bottom, with top greater than bottom.
    k.boundaryBox = FRECT(0.0f, 50.5f, 100.9f, 0.0f);
    k.fullBox = FRECT(-1.5f, 60.7f, 120.2f, -3.9f);
    // The largest unsigned 16-bit value; a detour through a signed 16-bit field would turn it into
    // -1.
    k.code = 65535;
    k.filePosition = 1234;
    k.pieceNumber = 2;
    k.markValue = 1.5f;
    // One bit that Free clears and one that it leaves alone.
    k.flags = CLS_IOKUS::FLAG_WINDING | (1u << 24);
    k.AddOtherText(Label("OXFORD", 1));
    k.AddOtherText(Label("42 F", 2));
    return k;
}

// The outline of the sample piece as an integer record.
IOKUS SampleIOKUS()
{
    CLS_IOKUS s = SamplePiece();
    // Selector 3 makes the conversion take the outline although a second contour is present.
    // Otherwise the record would hold the five points of the second contour, without drill hole or
    // S-notch.
    s.SetContourSelector(3);
    IOKUS k;
    k = s;
    // Set after the assignment, because converting from CLS_IOKUS zeroes nesting fields such as
    // nestWord and nestFlag.
    k.originalsCut = 3;
    k.flippedCut = 1;
    for (int i = 0; i < 14; ++i)
        k.nestValues[i] = float(i) + 0.5f;
    k.nestWord = 77;
    k.nestFlag = 1;
    return k;
}

// The selector is not 3 here, so this record takes the second contour: five points, four of them
// on the boundary.
NESTKUS SampleNESTKUS()
{
    NESTKUS k;
    k = SamplePiece();
    k.nestWord = 5;
    return k;
}

// Shows that copies share no memory with their source by destroying the source and then comparing
// them with an untouched sample. The sample needs "Vamp" as its first name and "OXFORD" as its
// first text.
template <class R> void ExpectCopyIndependent(const R& sample)
{
    R* src = new R(sample);
    R byCtor(*src);
    R byAssign;
    byAssign.SetName("old", "old");  // a target that is not free is emptied first
    byAssign = *src;
    EXPECT_TRUE(byCtor == *src);
    EXPECT_TRUE(byAssign == *src);
    // These compare addresses: the contents are equal but must live in separate blocks.
    EXPECT_NE(byCtor.name1, src->name1);
    EXPECT_NE(byCtor.texts, src->texts);
    EXPECT_NE(byCtor.texts[0].GetText(), src->texts[0].GetText());
    // Destruction and release are separate steps so that the 0xCD pattern can be written between
    // them. A plain delete at the end would run the destructor a second time.
    src->~R();
    memset(static_cast<void*>(src), 0xCD, sizeof *src);
    ::operator delete(static_cast<void*>(src));
    EXPECT_TRUE(byCtor == sample);
    EXPECT_TRUE(byAssign == sample);
    EXPECT_STREQ("Vamp", byCtor.name1);
    EXPECT_STREQ("OXFORD", byAssign.texts[0].GetText());
    // An operator that emptied its target before reading the source would lose the contents here.
    byAssign = byAssign;
    EXPECT_TRUE(byAssign == sample);
}

// Switches the failures off on leaving the scope, also after the early return of a failed ASSERT,
// so that they do not reach into the next test.
struct HeapFailureReset
{
    ~HeapFailureReset() { SvHeapFailAfter(-1); }
};

// Lets the n-th allocation of op fail for n = 0, 1, ... until op gets through; every failed
// run must throw std::bad_alloc and leave the target equal to what it was.
template <class R> void ExpectFailedCopiesChangeNothing(R& target, const std::function<void(R&)>& op)
{
    HeapFailureReset reset;
    const R before(target);
    long n = 0;
    for (;; ++n) {
        // Ends the loop if op keeps failing however many allocations it is granted.
        ASSERT_LT(n, 100);
        // An operation with three allocations throws for n = 0, 1 and 2 and gets through at n = 3,
        // so each of its allocations has been the failing one once.
        SvHeapFailAfter(n);
        bool threw = false;
        try {
            op(target);
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        SvHeapFailAfter(-1);
        if (!threw)
            break;
        ASSERT_TRUE(target == before) << "failure after " << n << " allocations";
    }
    // Success at n = 0 would mean that no failure was ever provoked and the loop has shown
    // nothing.
    EXPECT_GT(n, 0) << "the operation allocates nothing";
}

} // namespace

TEST(PieceRecords, DeepCopiesOutliveTheirSource)
{
    ExpectCopyIndependent(SamplePiece());
    ExpectCopyIndependent(SampleIOKUS());
    ExpectCopyIndependent(SampleNESTKUS());
}

TEST(PieceRecords, FailedCopiesLeaveTheTargetAndReportTheFailure)
{
    const CLS_IOKUS piece = SamplePiece();
    const IOKUS iokus = SampleIOKUS();
    CLS_IOKUS kus;
    kus.SetName("keep");
    // The record type is spelled out because it cannot be deduced from a lambda passed as
    // std::function. The target has a name of its own, so a copy that empties it before failing is
    // noticed.
    ExpectFailedCopiesChangeNothing<CLS_IOKUS>(kus, [&](CLS_IOKUS& t) { t = piece; });
    EXPECT_TRUE(kus == piece);
    CLS_IOKUS fromIokus;
    fromIokus.SetName("keep");
    ExpectFailedCopiesChangeNothing<CLS_IOKUS>(fromIokus, [&](CLS_IOKUS& t) { t = iokus; });
    IOKUS io;
    io.SetName("keep");
    ExpectFailedCopiesChangeNothing<IOKUS>(io, [&](IOKUS& t) { t = piece; });
    // By now io holds the converted piece, so this run replaces a full record.
    ExpectFailedCopiesChangeNothing<IOKUS>(io, [&](IOKUS& t) { t = iokus; });
    NESTKUS nest;
    ExpectFailedCopiesChangeNothing<NESTKUS>(nest, [&](NESTKUS& t) { t = piece; });
    EXPECT_STREQ("Vamp", nest.name1);

    // A piece list refuses a piece it cannot copy.
    HeapFailureReset reset;
    MK_LIST<CLS_IOKUS> list;
    list.Add(&piece);
    // Two allocations succeed and the third fails, so Add gets partway before it gives up. It
    // reports this with 0, where the assignments above throw.
    SvHeapFailAfter(2);
    EXPECT_EQ(0, list.Add(&piece));
    SvHeapFailAfter(-1);
    EXPECT_EQ(1, list.GetCount());
    EXPECT_TRUE(*list.GetCurrent() == piece);
}

TEST(PieceRecords, SettersThatCannotAllocateChangeNothing)
{
    HeapFailureReset reset;
    IOKUS k = SampleIOKUS();
    const IOKUS before(k);
    const tagLPOINT pts[] = {{1, 1}, {2, 2}};
    // With n = 1 the first request of SetPoints is granted and a later one refused; the record
    // must not end up with new points beside old attributes.
    for (long n : {0L, 1L}) {
        SvHeapFailAfter(n);
        EXPECT_EQ(0, k.SetPoints(pts, 2, 2)) << n;
        EXPECT_EQ(0, k.SetName("a", "b", "c")) << n;
        SvHeapFailAfter(-1);
        EXPECT_TRUE(k == before);
    }
    SvHeapFailAfter(0);
    EXPECT_EQ(0, k.SetAttributes(before.attributes, 3));
    EXPECT_EQ(0, k.AddOtherText(Label("x", 0)));
    SvHeapFailAfter(-1);
    EXPECT_TRUE(k == before);
}

TEST(PieceRecords, EqualityOfTextArrays)
{
    // A null text array and a present one without texts are different records; the count
    // beside a null array does not count.
    for (int form = 0; form < 3; ++form) {
        CLS_IOKUS a = SamplePiece(), b = SamplePiece();
        a.FreeOtherText();
        b.FreeOtherText();
        // Adding one text and deleting it again leaves an array that is present but holds nothing.
        b.AddOtherText(Label("x", 0));
        b.DelOtherText(0);
        ASSERT_NE(nullptr, b.texts);
        ASSERT_EQ(0u, b.textCount);
        if (form == 0) {
            EXPECT_FALSE(a == b);
            a.textCount = 3;
            b.FreeOtherText();
            EXPECT_TRUE(a == b);
            a.textCount = 0;
        } else if (form == 1) {
            // The conversions must keep null and empty apart as well, or the two results would be
            // equal.
            IOKUS x, y;
            x = a;
            y = b;
            EXPECT_TRUE(x != y);
        } else {
            NESTKUS x, y;
            x = a;
            y = b;
            EXPECT_TRUE(x != y);
        }
    }
}

TEST(PieceRecords, EveryComparedFieldTellsRecordsApart)
{
    // Each entry changes one thing in a copy of the sample, and its label names the comparison
    // that is missing if the records still match. Outline point 5 and second contour point 4 lie
    // behind the boundary, so they show that inner points are compared too. The null name is made
    // by hand because SetName takes null as a request to leave the name alone.
    const std::pair<const char*, std::function<void(CLS_IOKUS&)>> kusChanges[] = {
        {"name 6", [](CLS_IOKUS& k) { k.SetName(nullptr, nullptr, nullptr, nullptr, nullptr, "x"); }},
        {"name null", [](CLS_IOKUS& k) { SvHeapFree(k.name3); k.name3 = nullptr; }},
        {"die-break 2", [](CLS_IOKUS& k) { k.SetDieBreak(nullptr, "D2"); }},
        {"name case", [](CLS_IOKUS& k) { k.SetName("VAMP"); }},
        {"outline x", [](CLS_IOKUS& k) { k.outline[5].x += 1; }},
        {"outline flags", [](CLS_IOKUS& k) { k.outline[0].atr.SetTurn(1); }},
        {"outline point type", [](CLS_IOKUS& k) { k.outline[0].atr.SetTypPoint(13); }},
        {"outline pen", [](CLS_IOKUS& k) { k.outline[0].atr.SetPenAll(8); }},
        {"second y", [](CLS_IOKUS& k) { k.secondContour[4].y = 0; }},
        {"no second", [](CLS_IOKUS& k) { k.FreePoints2(); }},
        {"boundary count", [](CLS_IOKUS& k) { k.outlineBoundaryCount = 3; }},
        {"full box", [](CLS_IOKUS& k) { k.fullBox.top = 61; }},
        {"boundary box", [](CLS_IOKUS& k) { k.boundaryBox.left = -1; }},
        {"code", [](CLS_IOKUS& k) { k.code = 1; }},
        {"file position", [](CLS_IOKUS& k) { k.filePosition = 1; }},
        {"piece number", [](CLS_IOKUS& k) { k.pieceNumber = 3; }},
        {"mark value", [](CLS_IOKUS& k) { k.markValue = 2; }},
        {"unused flag bit", [](CLS_IOKUS& k) { k.flags |= 1u << 20; }},
        {"selector", [](CLS_IOKUS& k) { k.SetContourSelector(3); }},
        {"text", [](CLS_IOKUS& k) { k.texts[1].SetText("43 F"); }},
        {"text count", [](CLS_IOKUS& k) { k.DelOtherText(1); }},
    };
    const CLS_IOKUS base = SamplePiece();
    for (const auto& c : kusChanges) {
        CLS_IOKUS k = base;
        // Without this check a copy that is unequal from the start would let each entry pass.
        ASSERT_TRUE(k == base);
        c.second(k);
        EXPECT_TRUE(k != base) << c.first;
    }

    const std::pair<const char*, std::function<void(IOKUS&)>> iokusChanges[] = {
        {"nest value 14", [](IOKUS& k) { k.nestValues[13] = -1; }},
        {"nest word", [](IOKUS& k) { k.nestWord = 0; }},
        {"originals cut", [](IOKUS& k) { k.originalsCut = 0; }},
        {"flipped cut", [](IOKUS& k) { k.flippedCut = 0; }},
        {"origin kind", [](IOKUS& k) { k.originKind = 0; }},
        {"nest flag", [](IOKUS& k) { k.nestFlag = 0; }},
        {"selector", [](IOKUS& k) { k.contourSelector = 1; }},
        {"bounds", [](IOKUS& k) { k.bounds.bottom = 7; }},
        {"point", [](IOKUS& k) { k.points[1].y = 9; }},
        {"attribute", [](IOKUS& k) { k.attributes[2].SetDrill(1); }},
        {"text", [](IOKUS& k) { k.texts[0].SetMode(1); }},
    };
    const IOKUS iokus = SampleIOKUS();
    for (const auto& c : iokusChanges) {
        IOKUS k = iokus;
        ASSERT_TRUE(k == iokus);
        c.second(k);
        EXPECT_TRUE(k != iokus) << c.first;
    }
}

TEST(PieceRecords, ConversionsBetweenTheThreeForms)
{
    struct Case
    {
        const char* what;
        uint8_t selector;
        bool withSecond;
        uint32_t count, boundary;
        tagLPOINT first, drill;  // points 0 and 4 as IOKUS takes them
        // The targets take their bounds from different sources: IOKUS from fullBox in each case,
        // NESTKUS from boundaryBox for the outline but from the boundary points for the second
        // contour.
        LRECT iokusBounds, nestBounds;
    };
    // fullBox cut towards zero: -1.5, 60.7, 120.2 and -3.9 become -1, 60, 120 and -3. Rounding
    // down would give -2 and -4.
    const LRECT full(-1, 60, 120, -3);
    const LRECT boundaryBox(0, 50, 100, 0);
    const Case cases[] = {
        {"second contour taken", 0, true, 5, 4, {-5, -5}, {500, 500}, full, LRECT(-5, 40, 80, -5)},
        {"selector 3 keeps the outline", 3, true, 6, 4, {0, 0}, {2, -2}, full, boundaryBox},
        {"no second contour", 0, false, 6, 4, {0, 0}, {2, -2}, full, boundaryBox},
    };
    for (const Case& c : cases) {
        CLS_IOKUS s = SamplePiece();
        s.SetContourSelector(c.selector);
        if (!c.withSecond)
            s.FreePoints2();
        IOKUS io;
        io.nestWord = 9;  // a target that is not free
        io = s;
        EXPECT_EQ(c.count, io.pointCount) << c.what;
        EXPECT_EQ(c.boundary, io.boundaryCount) << c.what;
        EXPECT_EQ(c.first.x, io.points[0].x) << c.what;
        EXPECT_EQ(c.first.y, io.points[0].y) << c.what;
        EXPECT_EQ(c.drill.x, io.points[4].x) << c.what;
        EXPECT_EQ(c.drill.y, io.points[4].y) << c.what;
        EXPECT_TRUE(io.bounds == c.iokusBounds) << c.what;
        EXPECT_EQ(2, io.originKind);
        EXPECT_EQ(c.selector, io.contourSelector);
        EXPECT_EQ(65535, io.code);
        EXPECT_EQ(1234u, io.filePosition);
        EXPECT_EQ(2, io.pieceNumber);
        // The 9 written into the target must be gone: the assignment replaces the nesting fields
        // too.
        EXPECT_EQ(0u, io.nestWord);
        EXPECT_EQ(0u, io.nestFlag);
        EXPECT_STREQ("oxford.sty", io.name6);
        EXPECT_STREQ("D3", io.dieBreak3);
        EXPECT_EQ(nullptr, io.dieBreak2);
        ASSERT_EQ(2u, io.textCount);
        EXPECT_STREQ("42 F", io.texts[1].GetText());

        NESTKUS nk;
        nk = s;
        EXPECT_EQ(c.count, nk.pointCount) << c.what;
        EXPECT_TRUE(nk.bounds == c.nestBounds) << c.what;
        const tagAPOINT* taken = c.withSecond && c.selector != 3 ? s.secondContour : s.outline;
        // NESTKUS keeps float points together with their attributes, so they match byte for byte,
        // without the truncation seen in IOKUS.
        EXPECT_EQ(0, memcmp(taken, nk.points, c.count * sizeof(tagAPOINT))) << c.what;
        EXPECT_EQ(2, nk.originKind);
    }
}

TEST(PieceRecords, SecondContourWithoutBoundaryGivesItsWholeBounds)
{
    CLS_IOKUS s = SamplePiece();
    // With no boundary count the bounds run over all five points, so (500, 500) now counts.
    s.secondBoundaryCount = 0;
    NESTKUS nk;
    nk = s;
    EXPECT_TRUE(nk.bounds == LRECT(-5, 500, 500, -5));
}

TEST(PieceRecords, IOKUSToCLS_IOKUSKeepsThePieceAndDropsTheNestingFields)
{
    IOKUS io = SampleIOKUS();
    io.contourSelector = 3;
    CLS_IOKUS k;
    k.SetName("x");
    // Old flags in the target show what the assignment does with them: MIRROR survives, WINDING is
    // cleared and the selector is written from the source.
    k.flags = CLS_IOKUS::FLAG_WINDING | CLS_IOKUS::FLAG_MIRROR | CLS_IOKUS::FLAG_SELECTOR;
    k.markValue = 4;
    k = io;
    EXPECT_EQ(io.pointCount, k.outlineCount);
    EXPECT_EQ(io.boundaryCount, k.outlineBoundaryCount);
    EXPECT_EQ(0u, k.secondCount);
    EXPECT_EQ(nullptr, k.secondContour);
    // An integer record has a single bounds rectangle, which fills both boxes.
    EXPECT_TRUE(k.boundaryBox == FRECT(io.bounds));
    EXPECT_TRUE(k.fullBox == FRECT(io.bounds));
    EXPECT_EQ(0.0f, k.markValue);
    EXPECT_EQ(3, k.GetContourSelector());
    EXPECT_EQ(CLS_IOKUS::FLAG_MIRROR | CLS_IOKUS::FLAG_SELECTOR, k.flags)
        << "bits other than the selector stay as freeing left them, the winding bit goes";
    for (uint32_t i = 0; i < k.outlineCount; ++i) {
        EXPECT_EQ(float(io.points[i].x), k.outline[i].x);
        EXPECT_EQ(io.attributes[i].flags, k.outline[i].atr.flags);
    }
    EXPECT_TRUE(k.HasDrill());
    EXPECT_STREQ("Vamp", k.name1);

    // Back again: the integer piece survives, what CLS_IOKUS cannot hold does not.
    IOKUS back;
    back = k;
    EXPECT_EQ(0, memcmp(io.points, back.points, io.pointCount * sizeof(tagLPOINT)));
    EXPECT_EQ(0, memcmp(io.attributes, back.attributes, io.pointCount * sizeof(ATR)));
    EXPECT_EQ(0, back.originalsCut);
    EXPECT_EQ(0u, back.nestWord);
    EXPECT_EQ(0.0f, back.nestValues[0]);
    EXPECT_EQ(2, back.originKind);
}

TEST(PieceRecords, SetPointsAndAttributes)
{
    IOKUS k = SampleIOKUS();
    const IOKUS before(k);
    // A null array or a count of 0 means nothing to do: the result is still 1, and the boundary
    // argument is ignored as well.
    EXPECT_EQ(1, k.SetPoints(nullptr, 3, 1));
    const tagLPOINT pts[] = {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}, {11, 12}, {13, 14}, {15, 16}};
    EXPECT_EQ(1, k.SetPoints(pts, 0, 1));
    EXPECT_TRUE(k == before);

    // Fewer points: the attributes of the kept points stay.
    EXPECT_EQ(1, k.SetPoints(pts, 5, -1));
    EXPECT_EQ(5u, k.pointCount);
    EXPECT_EQ(4u, k.boundaryCount) << "boundary -1 keeps the boundary count";
    EXPECT_EQ(9, k.points[4].x);
    EXPECT_TRUE(k.attributes[4].IsDrill());
    // More points: every point has an attribute, the new ones cleared.
    EXPECT_EQ(1, k.SetPoints(pts, 8, 8));
    EXPECT_EQ(8u, k.boundaryCount);
    EXPECT_TRUE(k.attributes[4].IsDrill());
    EXPECT_EQ(0, k.attributes[7].flags);
    EXPECT_EQ(0, k.attributes[8].flags) << "the spare entry";
    // An attribute array shorter than the points is filled up.
    const ATR two[] = {Atr(ATR::FL_WNOTCH), Atr(ATR::FL_WNOTCH)};
    EXPECT_EQ(1, k.SetAttributes(two, 2));
    EXPECT_TRUE(k.attributes[1].IsWNotch());
    EXPECT_EQ(0, k.attributes[7].flags);
    EXPECT_EQ(1, k.SetAttributes(nullptr, 2));
    EXPECT_TRUE(k.attributes[0].IsWNotch());

    NESTKUS n = SampleNESTKUS();
    EXPECT_EQ(1, n.SetAttributes(two, 2));
    const tagAPOINT ap[] = {AP(1, 1), AP(2, 2)};
    // A boundary of 0 is stored as such, whereas -1 keeps the old count.
    EXPECT_EQ(1, n.SetPoints(ap, 2, 0));
    EXPECT_EQ(2u, n.pointCount);
    EXPECT_EQ(0u, n.boundaryCount);
    CLS_IOKUS c = SamplePiece();
    EXPECT_EQ(1, c.SetPoints2(ap, 2, -1));
    EXPECT_EQ(2u, c.secondCount);
    EXPECT_EQ(4u, c.secondBoundaryCount);
}

TEST(PieceRecords, SetNameReplacesOnlyTheGivenNames)
{
    CLS_IOKUS k = SamplePiece();
    EXPECT_EQ(1, k.SetName(nullptr, "43"));
    EXPECT_STREQ("Vamp", k.name1);
    EXPECT_STREQ("43", k.name2);
    EXPECT_STREQ("F", k.name3);
    EXPECT_EQ(1, k.SetDieBreak(nullptr, nullptr, "new"));
    EXPECT_STREQ("D1", k.dieBreak1);
    EXPECT_STREQ("new", k.dieBreak3);
}

TEST(PieceRecords, TextBlocksAreAddedAndDeletedInPlace)
{
    CLS_IOKUS k = SamplePiece();
    k.AddOtherText(Label("third", 3));
    ASSERT_EQ(3u, k.textCount);
    // Deleting by value looks for an equal block; the later ones move down, so "42 F" goes from
    // index 1 to 0.
    EXPECT_EQ(1, k.DelOtherText(Label("OXFORD", 1)));
    ASSERT_EQ(2u, k.textCount);
    EXPECT_STREQ("42 F", k.texts[0].GetText());
    EXPECT_STREQ("third", k.texts[1].GetText());
    EXPECT_EQ(0, k.DelOtherText(Label("absent", 1)));
    EXPECT_EQ(0, k.DelOtherText(2));
    EXPECT_EQ(0, k.DelOtherText(-1));
    EXPECT_EQ(1, k.DelOtherText(1));
    ASSERT_EQ(1u, k.textCount);
    EXPECT_EQ(nullptr, k.texts[1].GetText()) << "the slot past the count holds no string";
    EXPECT_EQ(1, k.FreeOtherText());
    EXPECT_EQ(nullptr, k.texts);
    EXPECT_EQ(0u, k.textCount);
    EXPECT_EQ(0, k.DelOtherText(0));
    EXPECT_EQ(1, k.AddOtherText(Label("again", 0)));
    EXPECT_STREQ("again", k.texts[0].GetText());
}

TEST(PieceRecords, PointQueries)
{
    CLS_IOKUS k = SamplePiece();
    EXPECT_EQ(0, k.HasSWNotch()) << "the S-notch is an inner point";
    k.outlineBoundaryCount = 0;
    EXPECT_EQ(1, k.HasSWNotch()) << "no boundary recorded: every point counts";
    // HasDrill and MinDist2 also look at inner points, whatever the boundary count, while
    // HasSWNotch stops at a boundary count that is not 0.
    EXPECT_EQ(1, k.HasDrill());
    EXPECT_FLOAT_EQ(0.0f, k.MinDist2(tagFPOINT(2.9f, -2.9f)));
    // The nearest point is (10, 10): 3 x 3 + 4 x 4 = 25. The result is the squared distance.
    EXPECT_FLOAT_EQ(25.0f, k.MinDist2(tagLPOINT(13, 14)));
    IOKUS io = SampleIOKUS();
    // The drill hole was cut to (2, -2), which gives 5; the corner (0, 0) would give 9.
    EXPECT_FLOAT_EQ(1.0f + 4.0f, io.MinDist2(tagLPOINT(3, 0)));
    EXPECT_EQ(1, io.HasDrill());
    io.boundaryCount = 6;
    EXPECT_EQ(1, io.HasSWNotch());
    NESTKUS none;
    // An empty record gives 0, just like a point that is hit exactly, so the result alone does not
    // tell the two apart.
    EXPECT_EQ(0.0f, none.MinDist2(tagLPOINT(1, 1)));
    EXPECT_EQ(0, none.HasDrill());
}

TEST(PieceRecords, FreeEmptiesTheRecord)
{
    CLS_IOKUS k = SamplePiece();
    EXPECT_FALSE(k.IsFree());
    k.Free();
    EXPECT_EQ(nullptr, k.name1);
    EXPECT_EQ(nullptr, k.outline);
    EXPECT_EQ(0u, k.textCount);
    EXPECT_EQ(1u << 24, k.flags) << "the flag word stays but for the winding bit";
    // The leftover bit 24 alone makes the record count as not free.
    EXPECT_FALSE(k.IsFree());
    k.flags = 0;
    EXPECT_TRUE(k.IsFree());

    IOKUS io = SampleIOKUS();
    io.Free();
    EXPECT_TRUE(io.IsFree());
    io.textCount = 5;
    EXPECT_TRUE(io.IsFree()) << "the text count is not looked at";
    io.nestValues[3] = 1;
    EXPECT_FALSE(io.IsFree());
    NESTKUS n = SampleNESTKUS();
    n.Free();
    EXPECT_TRUE(n.IsFree());
}
