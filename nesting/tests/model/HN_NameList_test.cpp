/*
 * Checks the name list that gives every distinct name a stable index, and the function that packs
 * two numbers into one code. FindOrAdd returns the index of a matching record or appends a new
 * one, so the tests read its result as both lookup and insert. One test makes allocation fail on
 * purpose to see that the list stays usable.
 */
#include "nesting/station/model/HN_NameList.h"
#include "common/SvHeap.h"

#include <gtest/gtest.h>

TEST(HN_NameList, FindsBySecondNameAndKeepsTheFirstStrings)
{
    HN_NameList list;
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(list.FindOrAdd("Vamp", "Vamp", "", ""), 0);
    EXPECT_EQ(list.FindOrAdd("Quarter", "Quarter", "", ""), 1);
    EXPECT_EQ(list.FindOrAdd("Vamp", "Vamp", "", ""), 0);
    // Only the second name counts; the record keeps what the first call gave.
    EXPECT_EQ(list.FindOrAdd("other", "Quarter", "x", "y"), 1);
    EXPECT_STREQ(list.Get(1)->name1.c_str(), "Quarter");
    EXPECT_STREQ(list.Get(1)->name3.c_str(), "");
    EXPECT_STREQ(list.Get(1)->name4.c_str(), "");
    // Case matters by default.
    EXPECT_EQ(list.FindOrAdd("vamp", "vamp", "", ""), 2);
    EXPECT_EQ(list.FindOrAdd("", "", "", ""), 3);
    // Null strings match the empty record added just before, so no fifth record appears.
    EXPECT_EQ(list.FindOrAdd(nullptr, nullptr, nullptr, nullptr), 3);
    EXPECT_EQ(list.GetCount(), 4u);
    EXPECT_EQ(list.Get(4), nullptr);

    list.Clear();
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(list.FindOrAdd("Tongue", "Tongue", "", ""), 0);

    // Many names: every index stays the one first given.
    for (int i = 0; i < 300; ++i) {
        const std::string n = "P" + std::to_string(i);
        // Index 0 is held by "Tongue", so P0 gets 1 and P150 gets 151.
        ASSERT_EQ(list.FindOrAdd(n.c_str(), n.c_str(), "", ""), i + 1);
    }
    EXPECT_EQ(list.FindOrAdd("P150", "P150", "", ""), 151);
}

TEST(HN_NameList, ArrayThatCannotGrowLeavesTheListUnchanged)
{
    HN_NameList list;
    for (int i = 0; i < 8; ++i) {
        const std::string n = "N" + std::to_string(i);
        list.FindOrAdd(n.c_str(), n.c_str(), "", "");
    }
    SvHeapFailAfter(0);
    const int r = list.FindOrAdd("new", "new", "", "");
    // Switched off before the checks, because the last FindOrAdd has to allocate again.
    SvHeapFailAfter(-1);
    EXPECT_EQ(r, -1);
    EXPECT_EQ(list.GetCount(), 8u);
    EXPECT_EQ(list.FindOrAdd("N3", "N3", "", ""), 3);
    // Index 8 shows that the failed call used up no index.
    EXPECT_EQ(list.FindOrAdd("new", "new", "", ""), 8);
}

TEST(HN_NameList, NameCodes)
{
    // The code is a * 1000 + b with b from 0 to 999; negative parts, a larger b or an int32
    // overflow give 0. 2147483 with 647 is exactly the int32 maximum, while with 999 it no longer
    // fits.
    const struct { int32_t a, b, want; } rows[] = {
        {2, 5, 2005}, {0, 0, 0}, {0, 7, 7}, {12, 999, 12999}, {-1, 3, 0}, {3, -1, 0},
        {1, 1000, 0}, {1, 1001, 0}, {2147482, 999, 2147482999}, {2147483, 999, 0}, {2147483, 647, 2147483647},
    };
    for (const auto& r : rows)
        EXPECT_EQ(MakeNameCode(r.a, r.b), r.want) << r.a << "," << r.b;
}
