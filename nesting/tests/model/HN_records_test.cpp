/*
 * Checks which fields of the nesting piece records survive conversion, copying, comparison and
 * list storage. InputPiece and PlacedPiece build source records with recognisable values. The
 * HN_CLS_IOKUS tests assign such a record over one that already holds data, so both carried and
 * cleared fields show. The list test deletes its source piece before reading the stored one, which
 * shows that the list keeps its own copy.
 */
#include "nesting/station/model/HN_CLS_IOKUS.h"
#include "nesting/station/model/HN_NestHeader.h"
#include "nesting/station/model/HN_NestInput.h"
#include "nesting/station/model/HN_NestKus.h"
#include "common/MK_LIST.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

namespace {

IOKUS InputPiece()
{
    IOKUS k;
    k.SetName("Quarter", "38", "G");
    const tagLPOINT pts[] = {{0, 0}, {40, 0}, {40, 20}, {0, 20}};
    k.SetPoints(pts, 4, 4);
    k.bounds = LRECT(0, 20, 40, 0);
    k.originalsCut = 4;
    k.flippedCut = 2;
    // Slot i holds 0.25 * (i + 1), so no two slots agree and a shifted copy is noticed: slot 0 is
    // 0.25 (gap), slot 1 is 0.5 (extraFloat), slot 2 is 0.75 (extraValues[0]) and slot 13 is 3.5
    // (extraValues[11]).
    for (int i = 0; i < 14; ++i)
        k.nestValues[i] = 0.25f * float(i + 1);
    k.nestWord = 0xABCD;
    k.originKind = 2;
    // A value other than 1 lets the test tell a yes/no conversion from a plain copy.
    k.nestFlag = 7;
    return k;
}

// The caller owns the returned piece. The neighbour is stored only as a pointer in links and stays
// the caller's to delete.
HN_NestKus* PlacedPiece(HN_NestKus* neighbour)
{
    HN_NestKus* p = new HN_NestKus();
    p->points = SvHeapAllocArray<tagAPOINT>(4);
    // Point i is (i, 2i), so the last one is (2, 4), which the list test looks for.
    for (int i = 0; i < 3; ++i)
        p->points[i] = tagAPOINT(float(i), float(2 * i), ATR());
    p->pointCount = 3;
    p->outerCount = 3;
    p->box = FRECT(0.0f, 4.0f, 2.0f, 0.0f);
    p->angle = 90.0f;
    p->quantity = 5;
    p->flags = uint16_t(HN_NestKus::FLAG_CLOCKWISE | 0x3 | (7u << 7));
    if (neighbour) {
        p->links[0] = neighbour;
        p->linkCount = 1;
        p->flags |= HN_NestKus::FLAG_HAS_LINKS;
    }
    return p;
}

} // namespace

TEST(HN_CLS_IOKUS, ConversionsCarryOrClearTheNestingFields)
{
    const IOKUS input = InputPiece();
    HN_CLS_IOKUS r;
    // These three are set before the assignment to show the difference: the first two must survive
    // it, the third must return to 0.
    r.orderedOriginals = 6;
    r.pieceType = 4;
    r.materialIndex = 9;
    r = input;
    EXPECT_STREQ("Quarter", r.name1);
    EXPECT_EQ(4u, r.outlineCount);
    EXPECT_EQ(4, r.cutOriginals);
    EXPECT_EQ(2, r.cutFlipped);
    EXPECT_EQ(0.25f, r.gap);
    EXPECT_EQ(0.5f, r.extraFloat);
    EXPECT_EQ(0.75f, r.extraValues[0]);
    EXPECT_EQ(3.5f, r.extraValues[11]);
    EXPECT_EQ(0xABCDu, r.extraWord);
    EXPECT_EQ(2, r.extraByte);
    EXPECT_EQ(1, r.extraFlag) << "the nest flag becomes yes/no";
    EXPECT_EQ(0, r.materialIndex);
    // The ordered counts and the type are not the older record's.
    EXPECT_EQ(6, r.orderedOriginals);
    EXPECT_EQ(4, r.pieceType);

    HN_CLS_IOKUS copy(r);
    EXPECT_TRUE(copy == r);
    EXPECT_EQ(6, copy.orderedOriginals);
    // Emptying the source shows that the copy does not depend on it.
    r.Free();
    EXPECT_STREQ("Quarter", copy.name1);
    EXPECT_EQ(4, copy.cutOriginals);
    // Free keeps the ordered counts, the type and extraFlag.
    EXPECT_EQ(6, r.orderedOriginals);
    EXPECT_EQ(1, r.extraFlag);
    EXPECT_EQ(0, r.cutOriginals);

    CLS_IOKUS plain;
    plain = input;
    // Filled first, so that clearing by a record without nesting fields can be seen.
    copy.materialIndex = 12;
    snprintf(copy.materialText, sizeof copy.materialText, "%s", "Calf");
    copy = plain;
    EXPECT_STREQ("38", copy.name2);
    EXPECT_EQ(0, copy.cutOriginals);
    EXPECT_EQ(0.0f, copy.gap);
    EXPECT_EQ(0, copy.materialIndex);
    EXPECT_STREQ("", copy.materialText);
    EXPECT_EQ(0, copy.extraFlag);

    HN_CLS_IOKUS fresh;
    EXPECT_TRUE(fresh.IsFree());
    fresh.extraFlag = 1;
    EXPECT_FALSE(fresh.IsFree());
}

TEST(HN_CLS_IOKUS, EqualityLooksAtTheNestingFields)
{
    HN_CLS_IOKUS base;
    base = InputPiece();
    // Each entry makes one change to a fresh copy, with a value that differs from the base;
    // extraValues[2], for example, starts at 1.25.
    const std::pair<const char*, std::function<void(HN_CLS_IOKUS&)>> changes[] = {
        {"cut originals", [](HN_CLS_IOKUS& r) { r.cutOriginals++; }},
        {"cut flipped", [](HN_CLS_IOKUS& r) { r.cutFlipped++; }},
        {"extra value 3", [](HN_CLS_IOKUS& r) { r.extraValues[2] = 9; }},
        {"extra word", [](HN_CLS_IOKUS& r) { r.extraWord = 1; }},
        {"extra byte", [](HN_CLS_IOKUS& r) { r.extraByte = 0; }},
        {"extra flag", [](HN_CLS_IOKUS& r) { r.extraFlag = 0; }},
        {"material index", [](HN_CLS_IOKUS& r) { r.materialIndex = 3; }},
        {"gap", [](HN_CLS_IOKUS& r) { r.gap = 7; }},
        {"angle", [](HN_CLS_IOKUS& r) { r.angle = 90; }},
        {"piece part", [](HN_CLS_IOKUS& r) { r.SetName(nullptr, "39"); }},
    };
    for (const auto& c : changes) {
        HN_CLS_IOKUS r(base);
        // Equality is checked first, so a later difference can come only from the one change.
        ASSERT_TRUE(r == base);
        c.second(r);
        EXPECT_TRUE(r != base) << c.first;
    }
    // Not compared: the ordered counts, the type, the per-pair counts, the material text.
    HN_CLS_IOKUS r(base);
    r.orderedOriginals = 5;
    r.orderedPairs = 2;
    r.pieceType = 2;
    r.flippedPerPair = 3;
    snprintf(r.materialText, sizeof r.materialText, "%s", "Kid");
    EXPECT_TRUE(r == base);
}

TEST(HN_NestKus, PieceListsHoldDeepCopies)
{
    HN_NestKus* neighbour = new HN_NestKus();
    HN_NestKus* piece = PlacedPiece(neighbour);
    MK_LIST<HN_NestKus> list;
    ASSERT_EQ(1, list.Add(piece));
    // From here on, whatever is read must come from the list's own copy.
    delete piece;

    HN_NestKus* stored = list.GetCurrent();
    ASSERT_NE(nullptr, stored->points);
    EXPECT_EQ(2.0f, stored->points[2].x);
    EXPECT_EQ(3, stored->pointCount);
    EXPECT_EQ(90.0f, stored->angle);
    EXPECT_EQ(1, stored->linkCount);
    // Links are copied as addresses, not as pieces, so the neighbour must outlive its use here.
    EXPECT_EQ(neighbour, stored->links[0]);
    EXPECT_EQ(0, stored->quantity) << "required quantities stay with the layout piece";
    EXPECT_EQ(0, stored->flags & HN_NestKus::FLAG_CLOCKWISE);
    EXPECT_EQ(0x3 | (7u << 7) | HN_NestKus::FLAG_HAS_LINKS, stored->flags);
    EXPECT_EQ(-1, stored->materialNameIndex);
    EXPECT_EQ(1, stored->pieceType);

    // A copied list allocates its own point arrays, so emptying the first list leaves the second
    // readable.
    MK_LIST<HN_NestKus> copy(list);
    EXPECT_NE(stored->points, copy.GetAt(0)->points);
    list.RemoveAll();
    EXPECT_EQ(4.0f, copy.GetAt(0)->points[2].y);
    delete neighbour;
}
