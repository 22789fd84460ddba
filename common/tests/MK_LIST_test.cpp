/*
 * Checks a linked list that owns copies of the records added to it and keeps a current position.
 * Navigation, Locate, Add and Remove move that position, while GetAt, IndexOf and the range walk
 * leave it alone, so many tests check where it stands after a call. Fill and Numbers build and
 * read lists of ASSIGNMENT; Tracked counts live objects and makes a chosen copy fail, for the
 * ownership and failure tests.
 */
#include "common/MK_LIST.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

ASSIGNMENT Entry(const char* name, int32_t number)
{
    ASSIGNMENT a{};
    snprintf(a.name, sizeof a.name, "%s", name);
    a.number = number;
    return a;
}

// The numbers of the list, head to tail, walked with GoHead/GoNext.
std::vector<int32_t> Numbers(MK_LIST<ASSIGNMENT>& list)
{
    std::vector<int32_t> out;
    // The walk moves the current position and leaves it on the tail, so a test that cares about
    // the position has to check it before calling Numbers.
    if (list.GoHead())
        do
            out.push_back(list.GetCurrent()->number);
        while (list.GoNext());
    return out;
}

// Gives record i the number i, so a number in the tests below is also the original index. The last
// record added stays current.
void Fill(MK_LIST<ASSIGNMENT>& list, int n)
{
    for (int i = 0; i < n; ++i) {
        ASSIGNMENT a = Entry(("layer" + std::to_string(i)).c_str(), i);
        ASSERT_EQ(1, list.Add(&a));
    }
}

// A record that counts its copies and can be told to fail the next one.
struct Tracked
{
    static int alive;
    static bool failNextCopy;
    int value;
    explicit Tracked(int v) : value(v) { ++alive; }
    Tracked(const Tracked& o) : value(o.value)
    {
        // The flag clears itself, so one failure is followed by normal copies. The throw comes
        // before the count goes up because the destructor does not run for an object whose
        // constructor threw.
        if (failNextCopy) {
            failNextCopy = false;
            throw std::bad_alloc();
        }
        ++alive;
    }
    ~Tracked() { --alive; }
};
int Tracked::alive = 0;
bool Tracked::failNextCopy = false;

} // namespace

TEST(MK_LIST, EmptyListNavigation)
{
    MK_LIST<ASSIGNMENT> list;
    EXPECT_EQ(0, list.GoHead());
    EXPECT_EQ(0, list.GoNext());
    // With no records, head and end are both reported, so a loop that tests IsAtEnd stops at once.
    EXPECT_TRUE(list.IsAtHead());
    EXPECT_TRUE(list.IsAtEnd());
    EXPECT_EQ(nullptr, list.GetCurrent());
    EXPECT_EQ(nullptr, list.GetAt(0));
    EXPECT_EQ(-1, list.IndexOf(nullptr));
    EXPECT_EQ(0, list.Remove(nullptr));
}

TEST(MK_LIST, AddCopiesTheRecordAndMakesItCurrent)
{
    MK_LIST<ASSIGNMENT> list;
    ASSIGNMENT a = Entry("CUT", 7);
    ASSERT_EQ(1, list.Add(&a));
    ASSIGNMENT* stored = list.GetCurrent();
    ASSERT_NE(nullptr, stored);
    EXPECT_NE(&a, stored);
    a.number = 99;
    strcpy(a.name, "changed");
    EXPECT_EQ(7, stored->number);
    EXPECT_STREQ("CUT", stored->name);
    EXPECT_TRUE(list.IsAtHead() && list.IsAtEnd());

    ASSIGNMENT b = Entry("PEN", 8);
    list.Add(&b);
    EXPECT_EQ(8, list.GetCurrent()->number);
    EXPECT_FALSE(list.IsAtHead());
    EXPECT_TRUE(list.IsAtEnd());
    EXPECT_EQ(0, list.GoNext()) << "GoNext on the tail";
    EXPECT_EQ(8, list.GetCurrent()->number) << "current stays on the tail";
}

TEST(MK_LIST, GetAtWalksFromEitherEnd)
{
    // Odd and even lengths, so that the middle of the list is reached from both sides.
    for (int n : {1, 2, 7, 8}) {
        MK_LIST<ASSIGNMENT> list;
        Fill(list, n);
        for (int i = 0; i < n; ++i) {
            ASSERT_NE(nullptr, list.GetAt(uint16_t(i))) << n << " " << i;
            EXPECT_EQ(i, list.GetAt(uint16_t(i))->number) << n << " " << i;
            EXPECT_EQ(i, list[uint16_t(i)]->number);
            EXPECT_EQ(i, list.IndexOf(list.GetAt(uint16_t(i))));
        }
        EXPECT_EQ(nullptr, list.GetAt(uint16_t(n)));
    }
}

TEST(MK_LIST, RangeWalkKeepsOrderAndCurrent)
{
    for (int n : {0, 1, 5}) {
        MK_LIST<ASSIGNMENT> list;
        Fill(list, n);
        // Fill leaves current on the tail. Moving it to the head first makes a walk that drags it
        // along visible.
        if (n)
            list.Locate(list.GetAt(0));
        const MK_LIST<ASSIGNMENT>& view = list;
        int next = 0;
        for (const ASSIGNMENT& a : view)
            EXPECT_EQ(next++, a.number) << n;
        EXPECT_EQ(n, next);
        if (n) {
            EXPECT_TRUE(list.IsAtHead()) << "the walk leaves the current position";
        }
    }
}

TEST(MK_LIST, LocateMovesCurrentIndexOfDoesNot)
{
    MK_LIST<ASSIGNMENT> list;
    Fill(list, 4);
    ASSIGNMENT* second = list.GetAt(1);
    EXPECT_EQ(1, list.IndexOf(second));
    EXPECT_EQ(3, list.GetCurrent()->number);
    EXPECT_EQ(1, list.Locate(second));
    EXPECT_EQ(second, list.GetCurrent());
    ASSIGNMENT outside = Entry("x", 1);
    EXPECT_EQ(-1, list.IndexOf(&outside));
    // A failed Locate keeps the position, unlike a failed Remove, which ends on the tail.
    EXPECT_EQ(-1, list.Locate(&outside));
    EXPECT_EQ(second, list.GetCurrent());
}

TEST(MK_LIST, RemoveLeavesCurrentOnTheNeighbour)
{
    struct Case
    {
        int count;
        int removed;
        int current;  // number current stands on afterwards, -1 none
        std::vector<int32_t> rest;
    };
    const Case cases[] = {
        {3, 0, 1, {1, 2}},  // head: the new head
        {3, 1, 2, {0, 2}},  // middle: the next node
        {3, 2, 1, {0, 1}},  // tail: the new tail
        {1, 0, -1, {}},     // the only node
    };
    for (const Case& c : cases) {
        // The second pass starts away from the victim: on the tail if the head is to go, otherwise
        // on the head. In the row with a single node both passes start on the victim.
        for (bool fromCurrent : {true, false}) {
            MK_LIST<ASSIGNMENT> list;
            Fill(list, c.count);
            ASSIGNMENT* victim = list.GetAt(uint16_t(c.removed));
            // Either current holds the victim, or the search has to find it.
            if (fromCurrent)
                list.Locate(victim);
            else if (c.removed != 0)
                list.GoHead();
            else
                list.Locate(list.GetAt(uint16_t(c.count - 1)));
            ASSERT_EQ(1, list.Remove(victim));
            EXPECT_EQ(c.count - 1, list.GetCount());
            if (c.current < 0)
                EXPECT_EQ(nullptr, list.GetCurrent());
            else
                EXPECT_EQ(c.current, list.GetCurrent()->number) << c.removed << " " << fromCurrent;
            EXPECT_EQ(c.rest, Numbers(list));
        }
    }
}

TEST(MK_LIST, RemoveOfAnAbsentRecordFailsAndEndsOnTheTail)
{
    MK_LIST<ASSIGNMENT> list;
    Fill(list, 3);
    list.GoHead();
    // Has the same contents as the first record, so a Remove that compared values instead of
    // addresses would delete that one.
    ASSIGNMENT outside = Entry("layer0", 0);
    EXPECT_EQ(0, list.Remove(&outside)) << "an equal record that the list does not own";
    EXPECT_EQ(3, list.GetCount());
    EXPECT_EQ(2, list.GetCurrent()->number);
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2}), Numbers(list));
}

TEST(MK_LIST, CopiesAreIndependentAndKeepTheSourcePosition)
{
    MK_LIST<ASSIGNMENT> src;
    Fill(src, 5);
    src.Locate(src.GetAt(2));

    MK_LIST<ASSIGNMENT> copy(src);
    EXPECT_EQ(2, src.GetCurrent()->number) << "copying leaves the source where it was";
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2, 3, 4}), Numbers(copy));
    EXPECT_NE(src.GetAt(0), copy.GetAt(0));

    // The target already holds two records, which the assignment must replace rather than append
    // to.
    MK_LIST<ASSIGNMENT> assigned;
    Fill(assigned, 2);
    assigned = src;
    // Changing and then emptying the source would show in the target if the two shared nodes.
    src.GetAt(0)->number = 100;
    src.RemoveAll();
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2, 3, 4}), Numbers(assigned));
    EXPECT_STREQ("layer4", assigned.GetAt(4)->name);

    assigned = assigned;
    EXPECT_EQ(5, assigned.GetCount());
}

TEST(MK_LIST, OwnsItsCopiesAndFreesThem)
{
    {
        MK_LIST<Tracked> list;
        Tracked t(1);
        for (int i = 0; i < 4; ++i)
            list.Add(&t);
        // Four copies in the list plus t itself. Removing one leaves 4, copying the remaining
        // three gives 7, and emptying the copy brings it back to 4.
        EXPECT_EQ(5, Tracked::alive);
        list.GoHead();
        list.Remove(list.GetCurrent());
        EXPECT_EQ(4, Tracked::alive);
        MK_LIST<Tracked> copy(list);
        EXPECT_EQ(7, Tracked::alive);
        EXPECT_EQ(1, copy.RemoveAll());
        EXPECT_EQ(4, Tracked::alive);
    }
    // The list and t have both gone out of scope; a record that was leaked or freed twice would
    // leave the count off 0.
    EXPECT_EQ(0, Tracked::alive);
}

TEST(MK_LIST, AFailedCopyLeavesTheListUnchanged)
{
    MK_LIST<Tracked> list;
    Tracked t(1);
    list.Add(&t);
    Tracked::failNextCopy = true;
    EXPECT_EQ(0, list.Add(&t));
    EXPECT_EQ(1, list.GetCount());
    // Just t and the one stored copy: the failed Add left no half-built record behind.
    EXPECT_EQ(2, Tracked::alive);

    MK_LIST<Tracked> target;
    Tracked u(2);
    target.Add(&u);
    list.Add(&t);
    Tracked::failNextCopy = true;
    // Assignment has no result to report a failure with, so it throws where Add returns 0. The old
    // contents of the target must still be there afterwards.
    EXPECT_THROW(target = list, std::bad_alloc);
    ASSERT_EQ(1, target.GetCount());
    EXPECT_EQ(2, target.GetAt(0)->value);
    Tracked::failNextCopy = true;
    EXPECT_THROW(MK_LIST<Tracked> copy(list), std::bad_alloc);
}

TEST(MK_LIST, HoldsAtMost65535Records)
{
    MK_LIST<int> list;
    int v = 0;
    for (int i = 0; i < 65535; ++i)
        ASSERT_EQ(1, list.Add(&v));
    // 65535 is the largest 16-bit count, and the last valid index is therefore 65534.
    EXPECT_EQ(0, list.Add(&v)) << "a 16-bit count must not wrap to 0";
    EXPECT_EQ(65535, list.GetCount());
    EXPECT_NE(nullptr, list.GetAt(65534));
}
