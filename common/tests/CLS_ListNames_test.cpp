/*
 * Checks a list of names reached by index: adding with and without the unique rule, the different
 * searches, deleting, replacing, refused memory and long lists. Where it is open whether two names
 * count as equal, the expected result comes from CLS_String's own ==, so the list is held to that
 * rule under both compare settings. The heap refusal and the compare setting outlive any one list,
 * so tests that change them put them back for the tests that follow. Lookup tests fill the list
 * with twenty or more names first, because a short list is simply walked.
 */
#include "common/CLS_ListNames.h"
#include "common/SvHeap.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Names(const CLS_ListNames& list)
{
    std::vector<std::string> out;
    for (uint32_t i = 0; i < list.GetCount(); ++i)
        out.push_back(list[i].c_str());
    return out;
}

// Gathers what FindAllText returns, including its end mark, which is the list's count and so can't
// be a valid index. For {"sole", "heel", "sole"} a search for "sole" gives {0, 2, 3}. An absent
// name gives just {3}, while an empty vector means the call returned null.
std::vector<uint32_t> AllOf(const CLS_ListNames& list, const char* name)
{
    std::vector<uint32_t> out;
    uint32_t* found = list.FindAllText(name);
    if (!found)
        return out;
    for (uint32_t i = 0;; ++i) {
        out.push_back(found[i]);
        // The mark is recognised by the current count, so the list must not change between the
        // search and this loop.
        if (found[i] == list.GetCount())
            break;
    }
    // The caller owns the array and has to return it to the heap it came from.
    SvHeapFree(found);
    return out;
}

// Lifts the refusal even when a failed ASSERT leaves the test early. Without it, later tests would
// run on a heap that still refuses.
struct HeapFailureReset
{
    ~HeapFailureReset() { SvHeapFailAfter(-1); }
};

} // namespace

TEST(CLS_ListNames, UniqueRuleDecidesWhetherAnEqualNameIsStoredTwice)
{
    struct Case
    {
        uint32_t unique;
        // What each AddText returns. Under the unique rule the second "Black" answers 0, the index
        // of the name already stored, and "black" then takes 2 because case counts here.
        std::vector<int> indexes;
        std::vector<std::string> stored;
    };
    const Case cases[] = {
        {1, {0, 1, 0, 2}, {"Black", "Brown", "black"}},
        {0, {0, 1, 2, 3}, {"Black", "Brown", "Black", "black"}},
    };
    for (const Case& c : cases) {
        CLS_ListNames list(c.unique);
        std::vector<int> indexes;
        for (const char* n : {"Black", "Brown", "Black", "black"})
            indexes.push_back(list.AddText(n));
        EXPECT_EQ(c.indexes, indexes) << "unique " << c.unique;
        EXPECT_EQ(c.stored, Names(list));
    }
    CLS_ListNames byDefault;
    EXPECT_EQ(1u, byDefault.GetUnique());
}

TEST(CLS_ListNames, SearchesReportAbsenceTheirOwnWay)
{
    // The unique rule is off so that "sole" can stand at both 0 and 2.
    CLS_ListNames list(0);
    for (const char* n : {"sole", "heel", "sole"})
        list.AddText(n);
    EXPECT_EQ(1u, list.FindText("heel"));
    EXPECT_EQ(3u, list.FindText("lining")) << "Find: count when absent";
    EXPECT_EQ(-1, list.IndexOfText("lining")) << "IndexOf: -1 when absent";
    EXPECT_EQ(0, list.IndexOf(CLS_String("sole")));

    EXPECT_EQ((std::vector<uint32_t>{0, 2, 3}), AllOf(list, "sole"));
    EXPECT_EQ((std::vector<uint32_t>{3}), AllOf(list, "lining"));

    // FindNextSame starts after the index passed in and looks for a name equal to the one there.
    // It writes back the index found, or the count when there is none: 0 leads to 2, then 2 leads
    // to 3 with null. A start beyond the end, such as 7, also comes back as 3.
    uint32_t i = 0;
    EXPECT_EQ(&list[2], list.FindNextSame(&i));
    EXPECT_EQ(2u, i);
    EXPECT_EQ(nullptr, list.FindNextSame(&i));
    EXPECT_EQ(3u, i);
    i = 7;
    EXPECT_EQ(nullptr, list.FindNextSame(&i));
    EXPECT_EQ(3u, i);
}

TEST(CLS_ListNames, DeleteMovesLaterNamesDownAndRefusesWhatIsNotThere)
{
    CLS_ListNames list;
    for (const char* n : {"a", "b", "c", "d"})
        list.AddText(n);
    // The value comes first and the index second, so 40 is attached to "d" at 3. Deleting "b"
    // moves both to 2.
    list.SetUserData(40, 3);
    // Success returns the index that was removed and refusal returns the count. Compare the result
    // with the count to tell them apart, not with zero.
    EXPECT_EQ(1u, list.Delete(1u));
    EXPECT_EQ((std::vector<std::string>{"a", "c", "d"}), Names(list));
    EXPECT_EQ(40u, list.GetUserData(2)) << "the user word moves with its name";
    EXPECT_EQ(3u, list.Delete(3u)) << "out of range: count";
    EXPECT_EQ(3u, list.DeleteText("zz"));
    EXPECT_EQ(3u, list.GetCount());
    EXPECT_EQ(0u, list.DeleteText("a"));
    EXPECT_EQ((std::vector<std::string>{"c", "d"}), Names(list));
    EXPECT_EQ(nullptr, list.Get(2));
    // An index out of range reads as 0, the same as a stored 0.
    EXPECT_EQ(0u, list.GetUserData(2));

    list.DeleteAll();
    EXPECT_EQ(0u, list.GetCount());
    EXPECT_EQ(0, list.AddText("again"));
}

TEST(CLS_ListNames, SetTextAndUniqueFlag)
{
    CLS_ListNames list;
    list.AddText("x");
    list.AddText("y");
    // SetText returns the index it replaced. Since it makes no unique test, even a unique list can
    // end up holding equal names.
    EXPECT_EQ(0u, list.SetText(0, "y")) << "no unique test on replacement";
    EXPECT_EQ((std::vector<std::string>{"y", "y"}), Names(list));
    EXPECT_EQ(2u, list.SetText(2, "z"));
    EXPECT_EQ(0, list.SetUnique(0)) << "only an empty list changes its rule";
    EXPECT_EQ(1u, list.GetUnique());
    list.DeleteAll();
    EXPECT_EQ(1, list.SetUnique(0));
    EXPECT_EQ(0u, list.GetUnique());
}

TEST(CLS_ListNames, ManyNamesKeepTheirIndexes)
{
    CLS_ListNames list;
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ(i, list.AddText(("M" + std::to_string(i)).c_str()));
    for (int i = 0; i < 500; i += 37)
        EXPECT_EQ(i, list.IndexOfText(("M" + std::to_string(i)).c_str()));
    // The name already stands at 499, so the unique rule returns that index and not 500.
    EXPECT_EQ(499, list.AddText("M499"));
}

TEST(CLS_ListNames, AnArrayThatCannotGrowLeavesTheListUnchanged)
{
    HeapFailureReset reset;
    CLS_ListNames list;
    int i = 0;
    // Fill until the next name needs a larger array (the add then asks the heap twice: the array
    // and the name's copy), then refuse that growth on a list filled the same way.
    CLS_ListNames probe;
    for (;; ++i) {
        CLS_String name(("n" + std::to_string(i)).c_str());
        // Read after the name is built, so that the difference counts only what Add itself asks
        // for.
        const uint64_t before = SvHeapAllocations();
        ASSERT_EQ(i, probe.Add(name));
        // The first add is passed over because it may have to create the array, which is not yet
        // growth. The break comes before list.Add, so list holds names 0 to i-1 and its next add
        // is the one that must grow.
        if (i > 0 && SvHeapAllocations() - before > 1)
            break;
        ASSERT_EQ(i, list.Add(name));
        ASSERT_LT(i, 100) << "the array never grew";
    }
    // Built before the heap starts refusing, so that the failure falls on Add and not on this
    // string.
    CLS_String next(("n" + std::to_string(i)).c_str());
    SvHeapFailAfter(0);
    EXPECT_EQ(-1, list.Add(next));
    SvHeapFailAfter(-1);
    EXPECT_EQ(uint32_t(i), list.GetCount());
    EXPECT_EQ(0, list.IndexOfText("n0"));
    // The same name now gets index i, so the failed add left neither a gap nor a half-stored
    // entry.
    EXPECT_EQ(i, list.AddText(("n" + std::to_string(i)).c_str()));
    SvHeapFailAfter(0);
    // The result array itself can't be allocated. Null therefore means no memory, not that the
    // name is absent.
    uint32_t* all = list.FindAllText("n0");
    SvHeapFailAfter(-1);
    EXPECT_EQ(nullptr, all);
}

TEST(CLS_ListNames, NamesMatchExactlyWhenCLS_StringCallsThemEqual)
{
    // Pairs where byte and locale comparison might part ways.
    const std::pair<const char*, const char*> pairs[] = {
        {"abc", "abc"}, {"abc", "ABC"},  {"abc", "abc "},       {"x y", "xy"},
        {"a-b", "ab"},  {"it's", "its"}, {"a\x01" "b", "ab"},   {"a\xAD" "b", "ab"},
        {"Stra\xDF" "e", "Strasse"},     {"\xE6", "ae"},        {"", ""},
        {"", " "},
    };
    for (int compareCase : {1, 0}) {
        int saved = CLS_String::GetCompareCase();
        CLS_String::SetCompareCase(compareCase);
        for (const auto& p : pairs) {
            CLS_ListNames list;
            list.AddText(p.first);
            bool equal = CLS_String(p.first) == CLS_String(p.second);
            EXPECT_EQ(equal, list.IndexOfText(p.second) == 0)
                << "'" << p.first << "' '" << p.second << "' case " << compareCase;
            // Under the default unique rule an equal second name returns 0, and a different one is
            // stored at 1.
            EXPECT_EQ(equal ? 0 : 1, list.AddText(p.second));
        }
        CLS_String::SetCompareCase(saved);
    }
}

TEST(CLS_ListNames, LongListsFindWhatTheWalkWouldFind)
{
    // In a long list the searches look plain names up instead of walking: the first equal name
    // by the string's rule still answers, also for names of other characters, after deletes,
    // replacements and a name changed in place.
    const std::pair<const char*, const char*> pairs[] = {
        {"abc", "abc"}, {"abc", "ABC"}, {"a-b", "ab"}, {"ab", "a-b"}, {"it's", "its"},
        {"a\x01" "b", "ab"}, {"Stra\xDF" "e", "Strasse"}, {"", ""}, {"x y", "xy"},
    };
    for (int compareCase : {1, 0}) {
        const int saved = CLS_String::GetCompareCase();
        CLS_String::SetCompareCase(compareCase);
        for (const auto& p : pairs) {
            CLS_ListNames list;
            for (int i = 0; i < 20; ++i)
                list.AddText(("filler " + std::to_string(i)).c_str());
            EXPECT_EQ(-1, list.IndexOfText("filler 20"));  // the index is built here
            // Added after the index was built, so the search below succeeds only if adding keeps
            // the index up to date.
            ASSERT_EQ(20, list.AddText(p.first));
            const bool equal = CLS_String(p.first) == CLS_String(p.second);
            EXPECT_EQ(equal ? 20 : -1, list.IndexOfText(p.second))
                << "'" << p.first << "' '" << p.second << "' case " << compareCase;
            EXPECT_EQ(equal ? 20 : 21, list.AddText(p.second));
        }
        CLS_String::SetCompareCase(saved);
    }

    CLS_ListNames list;
    for (int i = 0; i < 30; ++i)
        list.AddText(("m" + std::to_string(i)).c_str());
    // This search comes first so that the delete, replacement and in-place change below all meet a
    // list that has already been searched.
    EXPECT_EQ(12, list.IndexOfText("m12"));
    list.Delete(3u);
    EXPECT_EQ(11, list.IndexOfText("m12")) << "a delete moves the later names down";
    EXPECT_EQ(-1, list.IndexOfText("m3"));
    // "m12" now stands at 0 and at 11, and the lower index has to answer.
    list.SetText(0, "m12");
    EXPECT_EQ(0, list.IndexOfText("m12")) << "a replaced name is found where it now stands";
    // The name is changed through the reference from operator[], not through SetText, and a search
    // still may not report the old text.
    list[5] = CLS_String("renamed");
    EXPECT_EQ(-1, list.IndexOfText("m6")) << "m6 stood at 5 and was changed in place";
    list.DeleteAll();
    EXPECT_EQ(-1, list.IndexOfText("m12"));
    EXPECT_EQ(0, list.AddText("m12"));
}

TEST(CLS_ListNames, NamesWithHyphensAndApostrophesAreLookedUpAsOthersAre)
{
    // Piece names of pattern exports ("LOAFER-VAMP-0012", "MEN'S-QUARTER"): the searches of a
    // long list find the first name the string's rule calls equal, wherever the hyphens and
    // apostrophes stand in it and in the names stored before it.
    const std::vector<std::vector<const char*>> stored = {
        {"a-b", "ab", "-ab", "ab'"},
        {"ab", "a-b"},
        {"co-op", "co'op", "coop", "CO-OP"},
        {"x-y-z", "xy-z", "x-yz"},
        {"--", "'", ""},
    };
    const char* probes[] = {"ab", "a-b", "-ab", "ab'", "a'b", "coop", "co-op", "co'op", "CO-OP", "xyz",
                            "x-y-z", "xy-z", "x-yz", "--", "'", "", "-", "a-b-"};
    for (int compareCase : {1, 0}) {
        const int saved = CLS_String::GetCompareCase();
        CLS_String::SetCompareCase(compareCase);
        for (const auto& names : stored) {
            // With the unique rule off, each name of a row is stored even if it equals an earlier
            // one, so the order within a row decides which index answers.
            CLS_ListNames list(0);
            for (int i = 0; i < 20; ++i)
                list.AddText(("filler-" + std::to_string(i)).c_str());
            for (const char* n : names)
                list.AddText(n);
            for (const char* p : probes) {
                // The plain walk with == is the reference: the first equal index, or -1.
                int walk = -1;
                for (uint32_t i = 0; i < list.GetCount() && walk < 0; ++i)
                    if (list[i] == CLS_String(p))
                        walk = int(i);
                EXPECT_EQ(walk, list.IndexOfText(p)) << "'" << p << "' after '" << names[0] << "' case " << compareCase;
            }
        }
        CLS_String::SetCompareCase(saved);
    }

    // A list of thousands of such names is searched in about the time of one of plain names
    // (walking it with the system's compare would take hundreds of times as long).
    auto timeAdds = [](const char* format) {
        CLS_ListNames list;
        char name[32];
        LARGE_INTEGER t0, t1, f;
        QueryPerformanceFrequency(&f);
        QueryPerformanceCounter(&t0);
        for (int i = 0; i < 4000; ++i) {
            snprintf(name, sizeof name, format, i);
            // Every name is new, so a search that walked would read the whole list each time,
            // about 8 million compares over the 4000 rounds.
            EXPECT_EQ(-1, list.IndexOfText(name));
            EXPECT_EQ(i, list.AddText(name));
        }
        QueryPerformanceCounter(&t1);
        return double(t1.QuadPart - t0.QuadPart) / double(f.QuadPart);
    };
    const double plain = timeAdds("LOAFERVAMP%04d");
    const double hyphens = timeAdds("LOAFER-VAMP-%04d");
    // The two runs are measured against each other so that the machine's speed matters little. The
    // added 0.05 s keeps timer noise from deciding when the plain run is very short: 0.01 s allows
    // 0.15 s.
    EXPECT_LT(hyphens, 10 * plain + 0.05) << hyphens << " s against " << plain << " s";
}
