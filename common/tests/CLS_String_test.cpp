/*
 * Checks a string class that keeps its text in zero-filled blocks and whose compare setting, first
 * block size and growth step are shared by the whole process. The tests follow the capacity
 * through construction, assignment, appending, inserting and erasing, then cover searching,
 * copying out and comparing. Several rules differ from std::string: positions out of range mostly
 * do nothing, compare and the ordering operators run the other way round, and a constructor
 * without memory leaves a null string. Tests that change the shared settings hold a guard that
 * restores them.
 */
#include "common/CLS_String.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// As a length it means up to the end, and as a result it means not found.
const uint32_t npos = CLS_String::npos;

// Shows a null string as "<null>", so that it can't pass for an empty one in an expectation.
std::string Text(const CLS_String& s)
{
    return s.IsNull() ? std::string("<null>") : std::string(s.c_str(), s.length());
}

// Every byte from the terminator to the end of the block must be zero.
bool TailIsZero(const CLS_String& s)
{
    for (uint32_t i = s.length(); i < s.reserve(); ++i)
        if (s[i] != 0)
            return false;
    return true;
}

// Restores the process-wide settings a test changed.
struct SettingsGuard
{
    // The settings are read when the guard is created, so it has to be declared before the first
    // change.
    int cmp = CLS_String::GetCompareCase();
    uint32_t block = CLS_String::GetInitialBlock();
    uint32_t step = CLS_String::GetGrowStep();
    ~SettingsGuard()
    {
        CLS_String::SetCompareCase(cmp);
        CLS_String::SetInitialBlock(block);
        CLS_String::SetGrowStep(step);
    }
};

} // namespace

TEST(CLS_String, SizingRuleOfConstructionAndAssignment)
{
    struct Case { const char* what; uint32_t textLength; uint32_t capacity; };
    // The capacity starts at 64 and grows in steps of 64 until it exceeds the length, leaving room
    // for the terminator. So 63 characters fit in 64, 64 need 128, and 1000 need 1024.
    const Case cases[] = {
        {"empty", 0, 64}, {"63 chars fit in one block", 63, 64}, {"64 chars need a second", 64, 128},
        {"127", 127, 128}, {"128", 128, 192}, {"1000", 1000, 1024},
    };
    for (const Case& c : cases) {
        const std::string src(c.textLength, 'x');
        CLS_String a(src.c_str());
        EXPECT_EQ(c.capacity, a.reserve()) << c.what;
        EXPECT_EQ(c.textLength, a.length()) << c.what;
        CLS_String b(a);
        EXPECT_EQ(c.capacity, b.reserve()) << c.what;
        // The fill constructor takes the character first and the count second.
        CLS_String d('y', c.textLength);
        EXPECT_EQ(c.capacity, d.reserve()) << c.what;
        EXPECT_EQ(std::string(c.textLength, 'y'), Text(d)) << c.what;
        CLS_String e;
        e = a;
        EXPECT_EQ(c.capacity, e.reserve()) << c.what;
        EXPECT_TRUE(TailIsZero(e)) << c.what;
    }
    CLS_String def;
    EXPECT_EQ(64u, def.reserve());
    EXPECT_EQ(0u, def.length());
    EXPECT_EQ(0u, def.GetUserData());
    EXPECT_STREQ("", def.c_str());
    EXPECT_EQ(64u, CLS_String('c').reserve());
}

TEST(CLS_String, AssignShrinksAndClearsTheOldText)
{
    CLS_String big(std::string(200, 'z').c_str());
    ASSERT_EQ(256u, big.reserve());
    big = CLS_String("0123456789");
    EXPECT_EQ(64u, big.reserve());
    EXPECT_EQ("0123456789", Text(big));
    EXPECT_TRUE(TailIsZero(big));

    // The capacity follows the source's whole length even when only part of it is taken.
    CLS_String part;
    part.assign(big, 8, 100);
    EXPECT_EQ("89", Text(part));
    // 100 characters take 128. Only ten are kept below, yet the block stays at 128 because the
    // source it is sized by was 100 long.
    CLS_String same(std::string(100, 'q').c_str());
    same.assign(same, 90, npos);  // from itself
    EXPECT_EQ(std::string(10, 'q'), Text(same));
    EXPECT_EQ(128u, same.reserve());
    EXPECT_TRUE(TailIsZero(same));

    CLS_String keep("keep");
    keep.assign(big, 11, 1);  // past the end: unchanged
    EXPECT_EQ("keep", Text(keep));
    keep.assign(big, 10, 1);  // at the end: empty
    EXPECT_EQ("", Text(keep));
}

TEST(CLS_String, AppendGrowsPastTheCombinedLength)
{
    struct Case { uint32_t have; uint32_t add; uint32_t capacity; };
    // The sum decides, with one more for the terminator: 60 + 3 still fits in 64, 60 + 4 needs
    // 128, and 64 + 64 needs 192. Adding nothing leaves the 128 that 100 characters already had.
    const Case cases[] = {{0, 63, 64}, {60, 3, 64}, {60, 4, 128}, {64, 64, 192}, {100, 0, 128}};
    for (const Case& c : cases) {
        CLS_String s(std::string(c.have, 'a').c_str());
        s.append(std::string(c.add, 'b').c_str());
        EXPECT_EQ(c.capacity, s.reserve()) << c.have << "+" << c.add;
        EXPECT_EQ(c.have + c.add, s.length());
        EXPECT_EQ(std::string(c.have, 'a') + std::string(c.add, 'b'), Text(s));
    }
    // Appending never shrinks, and grows from the current block.
    CLS_String s;
    s.append(std::string(300, 'x').c_str());
    // Unlike append, erase does shrink: the ten characters left go back to a block of 64.
    s.erase(0, 290);
    ASSERT_EQ(64u, s.reserve());
    s += "0123456789";
    EXPECT_EQ("xxxxxxxxxx0123456789", Text(s));

    CLS_String src("abcdef");
    CLS_String t("<");
    // Adds "cd", then nothing because 6 is the end of src, then "ef".
    t.append(src, 2, 2).append(src, 6, 1).append(src, 4, npos);
    EXPECT_EQ("<cdef", Text(t));
    // The source is the target, so its text and length must stay available until the copy is done,
    // even if the block changes.
    t += t;  // itself
    EXPECT_EQ("<cdef<cdef", Text(t));
    t.append(t.c_str() + 5);  // a pointer into its own buffer
    EXPECT_EQ("<cdef<cdef<cdef", Text(t));
}

TEST(CLS_String, InsertEraseReplace)
{
    // Applies one edit to a fresh string and returns the result, so no case depends on the one
    // before.
    auto run = [](const char* start, auto f) { CLS_String s(start); f(s); return s; };

    CLS_String s = run("abcdef", [](CLS_String& x) { x.insert(2, CLS_String("XY")); });
    EXPECT_EQ("abXYcdef", Text(s));
    // The last two arguments choose part of the inserted text: from 1, two characters, "12".
    s = run("abcdef", [](CLS_String& x) { x.insert(0, CLS_String("0123"), 1, 2); });
    EXPECT_EQ("12abcdef", Text(s));
    s = run("abc", [](CLS_String& x) { x.insert(3, CLS_String("Z")); });  // at the end: nothing
    EXPECT_EQ("abc", Text(s));
    s = run("abc", [](CLS_String& x) { x.insert(1, CLS_String("Z"), 1, 1); });  // spos past: nothing
    EXPECT_EQ("abc", Text(s));
    // "abc" goes in after the first "a". The characters must be those from before the gap was
    // opened, giving a + abc + bc.
    s = run("abc", [](CLS_String& x) { x.insert(1, x); });  // itself
    EXPECT_EQ("aabcbc", Text(s));

    s = run("abcdef", [](CLS_String& x) { x.erase(1, 2); });
    EXPECT_EQ("adef", Text(s));
    s = run("abcdef", [](CLS_String& x) { x.erase(4, 100); });
    EXPECT_EQ("abcd", Text(s));
    s = run("abcdef", [](CLS_String& x) { x.erase(2); });
    EXPECT_EQ("ab", Text(s));
    s = run("abc", [](CLS_String& x) { x.erase(3, 1); });
    EXPECT_EQ("abc", Text(s));

    // Position and length choose what goes, here "old", and the last two arguments choose the part
    // of the new text, here all of it.
    s = run("C:\\old\\name.txt", [](CLS_String& x) { x.replace(3, 3, "newer", 0, npos); });
    EXPECT_EQ("C:\\newer\\name.txt", Text(s));
    s = run("abcdef", [](CLS_String& x) { x.replace(1, 1, CLS_String("0123"), 2, 1); });
    EXPECT_EQ("a2cdef", Text(s));
    // A run that reaches the end leaves nothing to insert before: only the erasure happens.
    s = run("abcdef", [](CLS_String& x) { x.replace(3, npos, CLS_String("XYZ")); });
    EXPECT_EQ("abc", Text(s));
    // The bad start within the new text is noticed before anything is erased, so the string stays
    // whole.
    s = run("abc", [](CLS_String& x) { x.replace(0, 1, "xy", 3, 1); });  // tpos past t: nothing
    EXPECT_EQ("abc", Text(s));
    // The pointer leads to "def" inside the string itself. Its "de" has to be saved before erasing
    // "ab" shifts the text.
    s = run("abcdef", [](CLS_String& x) { x.replace(0, 2, x.c_str() + 3, 0, 2); });  // own text
    EXPECT_EQ("decdef", Text(s));
    EXPECT_TRUE(TailIsZero(s));
}

TEST(CLS_String, InsertAndEraseResizeByTheNewLength)
{
    CLS_String s(std::string(200, 'a').c_str());
    ASSERT_EQ(256u, s.reserve());
    // 50 characters are left, which fit in the first block. The insert below brings them to 70,
    // which needs 128.
    s.erase(10, 150);
    EXPECT_EQ(64u, s.reserve());
    EXPECT_EQ(50u, s.length());
    EXPECT_TRUE(TailIsZero(s));
    s.insert(5, CLS_String(std::string(20, 'b').c_str()));
    EXPECT_EQ(128u, s.reserve());
    EXPECT_EQ(std::string(5, 'a') + std::string(20, 'b') + std::string(45, 'a'), Text(s));
    s.erase(0, npos);
    EXPECT_EQ(0u, s.length());
    // erase at 0 of an empty string is refused, the string stays usable
    s.erase(0, 1);
    s += "x";
    EXPECT_EQ("x", Text(s));
}

TEST(CLS_String, PartConstructorsAndConcatenation)
{
    const CLS_String src("0123456789");
    EXPECT_EQ("345", Text(CLS_String(src, 3, 3)));
    EXPECT_EQ("789", Text(CLS_String(src, 7, npos)));
    EXPECT_EQ("89", Text(CLS_String(src, 8, 50)));
    EXPECT_EQ("", Text(CLS_String(src, 11, 2)));
    EXPECT_EQ("", Text(CLS_String(src, 10, 2)));
    EXPECT_EQ("45", Text(CLS_String("0123456789", 4, 2)));
    EXPECT_EQ("456789", Text(CLS_String("0123456789", 4, npos)));
    EXPECT_EQ("", Text(CLS_String("abc", 5, 1)));
    // A null pointer gives an empty string and not a null one, which Text would show as "<null>".
    EXPECT_EQ("", Text(CLS_String(static_cast<const char*>(nullptr))));
    // A huge count is not a huge allocation.
    EXPECT_EQ(64u, CLS_String(src, 2, 0xFFFFFFF0u).reserve());

    // The casts select the constructors for unsigned and signed characters, which must store the
    // same bytes as plain char does.
    EXPECT_EQ("\xE9\xE9", Text(CLS_String(static_cast<unsigned char>(0xE9), 2)));
    EXPECT_EQ("--", Text(CLS_String(static_cast<signed char>('-'), 2)));
    EXPECT_EQ("a", Text(CLS_String('a')));

    EXPECT_EQ("0123456789.txt", Text(src + ".txt"));
    EXPECT_EQ("01234567890123456789", Text(src + src));
    CLS_String joined(src, "!");
    EXPECT_EQ("0123456789!", Text(joined));
    EXPECT_EQ(64u, joined.reserve());
}

TEST(CLS_String, CharactersAndCase)
{
    CLS_String s("Hello, World");
    EXPECT_EQ('W', s.get_at(7));
    // get_at checks its index: 12 is the length, one past the last character, and throws.
    EXPECT_THROW(s.get_at(12), std::out_of_range);
    s.put_at(0, 'J');
    s[1] = 'E';
    EXPECT_EQ("JEllo, World", Text(s));
    EXPECT_EQ("jello, world", Text(CLS_String(s).to_lower()));
    EXPECT_EQ("JELLO, WORLD", Text(CLS_String(s).to_upper()));
    // A position must name a character, so 11 is the last one allowed. An end may also equal the
    // length, 12.
    EXPECT_TRUE(s.IsValidPos(11));
    EXPECT_FALSE(s.IsValidPos(12));
    EXPECT_TRUE(s.IsValidEnd(12));
    EXPECT_FALSE(s.IsValidEnd(13));
    s.SetUserData(0xDEADBEEF);
    EXPECT_EQ(0xDEADBEEFu, s.GetUserData());
    EXPECT_FALSE(s.IsNull());
}

TEST(CLS_String, FindAndRfind)
{
    // pos applies to find only, because rfind is called without one. That is why "ef" from 5 is
    // not found forwards but is found at 4 backwards.
    struct Case { const char* text; const char* needle; uint32_t pos; uint32_t find; uint32_t rfind; };
    const Case cases[] = {
        {"C:\\a\\b.txt", "\\", 0, 2, 4},
        {"abcXaYc", "abc", 0, 0, 0},        // the later candidate matches only at its ends
        {"abcXaYc", "aYc", 0, 4, 4},
        {"abcabc", "abc", 1, 3, 3},
        {"abcabc", "", 0, npos, npos},      // an empty needle is never found
        {"abc", "abcd", 0, npos, npos},     // longer than the text
        {"abcdef", "ef", 5, npos, 4},       // not enough room after pos
        {"abcdef", "ef", 4, 4, 4},
        {"aaaa", "aa", 0, 0, 2},
        {"", "a", 0, npos, npos},
        {"abcde", "bcd", 0, 1, 1},
        {"xyz", "q", 0, npos, npos},
    };
    for (const Case& c : cases) {
        CLS_String s(c.text);
        EXPECT_EQ(c.find, s.find(c.needle, c.pos)) << c.text << " / " << c.needle;
        EXPECT_EQ(c.find, s.find(CLS_String(c.needle), c.pos)) << c.text << " / " << c.needle;
        EXPECT_EQ(c.rfind, s.rfind(c.needle)) << c.text << " / " << c.needle;
    }
    // rfind looks only at occurrences that end at or before pos.
    CLS_String s("a.b.c.d");
    EXPECT_EQ(3u, s.rfind(".", 4));
    EXPECT_EQ(5u, s.rfind(".", 5));
    EXPECT_EQ(npos, s.rfind(".", 0));
    EXPECT_EQ(npos, s.rfind(".", 7));  // pos not below the length
    // "b.c" covers 2 to 4, so a limit of 4 admits it and 3 does not. The limit is on the last
    // character, where std::string::rfind limits the first.
    EXPECT_EQ(2u, s.rfind("b.c", 4));
    EXPECT_EQ(npos, s.rfind("b.c", 3));
    EXPECT_TRUE(s.contains("c.d"));
    EXPECT_FALSE(s.contains("d."));
}

TEST(CLS_String, SearchesFoldAsciiCaseOnlyWhenCaseIsIgnored)
{
    SettingsGuard guard;
    CLS_String s("Path\\File.TXT");
    EXPECT_EQ(npos, s.find(".txt", 0));
    CLS_String::SetCompareCase(0);
    EXPECT_EQ(9u, s.find(".txt", 0));
    EXPECT_EQ(5u, s.rfind("file"));
    EXPECT_EQ(0u, CLS_String("{x}").find("[X]", 0));  // '{' 0x7B folds onto '[' 0x5B
    EXPECT_EQ(npos, CLS_String("\xE9").find("\xC9", 0));  // bytes above 0x7F never fold
}

TEST(CLS_String, FindMissingAndFindLastNotOf)
{
    CLS_String s("a1b2c3");
    // Returns an index into the argument, not into s: the first of its characters that does not
    // occur in s at or after pos. In "abxc" that is the x at 2, and npos means all of them occur.
    EXPECT_EQ(npos, s.find_missing("abc", 0));
    EXPECT_EQ(2u, s.find_missing("abxc", 0));
    EXPECT_EQ(0u, s.find_missing("a", 1));  // 'a' only occurs before pos
    EXPECT_EQ(npos, s.find_missing("a", 6));
    EXPECT_EQ(1u, s.find_missing(CLS_String("3q"), 0));

    CLS_String p("name.txt   ");
    // The index of the last character that is not in the set, here the final "t" before the
    // blanks. A third case starts at 5 and goes back over "t" and "." to "e" at 3.
    EXPECT_EQ(7u, p.find_last_not_of(" "));
    EXPECT_EQ(3u, p.find_last_not_of(" .txt"));
    EXPECT_EQ(3u, p.find_last_not_of(" .txt", 5));
    EXPECT_EQ(npos, CLS_String("   ").find_last_not_of(" "));
    // 11 is the length. A start there is refused, where std::string would begin at the last
    // character.
    EXPECT_EQ(npos, p.find_last_not_of(" ", 11));
    EXPECT_EQ(npos, CLS_String().find_last_not_of(" "));
}

TEST(CLS_String, CopyOut)
{
    CLS_String s("abc");
    char buf[8];
    // Filled with a visible character so that a missing terminator, or a write where none is due,
    // shows up.
    memset(buf, '#', sizeof buf);
    EXPECT_EQ(3u, s.copy(buf, 5));
    EXPECT_STREQ("abc", buf);
    // copy adds a terminator, unlike std::string::copy, so the buffer needs room for one character
    // more than the count asked for.
    EXPECT_EQ(2u, s.copy(buf, 2));
    EXPECT_STREQ("ab", buf);
    EXPECT_EQ(3u, s.copy(buf, npos));
    EXPECT_EQ(2u, s.copy(buf, 2, 1));
    EXPECT_STREQ("bc", buf);
    EXPECT_EQ(2u, s.copy(buf, 9, 1));
    EXPECT_STREQ("bc", buf);
    memset(buf, '#', sizeof buf);
    // Starting at the end copies nothing and writes no terminator either, so the buffer keeps its
    // old content.
    EXPECT_EQ(0u, s.copy(buf, 2, 3));
    EXPECT_EQ('#', buf[0]);
}

TEST(CLS_String, CompareAndItsOperatorsKeepTheirHistoricalSense)
{
    const CLS_String a("apple"), b("banana");
    // compare puts the argument's text first.
    EXPECT_LT(a.compare(CLS_String("aardvark")), 0);
    EXPECT_GT(a.compare(b), 0);
    EXPECT_EQ(0, a.compare("apple"));
    EXPECT_EQ(0, a.compare(CLS_String("xxapple"), 2, npos));
    EXPECT_EQ(0, a.compare(CLS_String("xxapplexx"), 2, 5));
    // A part that reaches past the argument's end is not compared at all.
    EXPECT_EQ(1, a.compare(CLS_String("xxapple"), 2, 6));
    EXPECT_EQ(1, a.compare(CLS_String("apple"), 6, npos));
    EXPECT_EQ(1, CLS_String("zzz").compare(CLS_String("apple"), 0, 9));

    // a < b holds when b sorts first.
    EXPECT_TRUE(b < a);
    EXPECT_FALSE(a < b);
    EXPECT_TRUE(a > b);
    EXPECT_TRUE(b <= a && a >= b && a <= a && a >= a);
    EXPECT_TRUE(a == "apple" && "apple" == a && a != b && "pear" != a);
    // The reversed sense holds with a plain text on either side too: this is true because "apple"
    // sorts first.
    EXPECT_TRUE("banana" < a);
    EXPECT_TRUE(b < "apple");
    EXPECT_TRUE(a > "banana");
}

TEST(CLS_String, StandardContainersUseTheLessFunctor)
{
    SettingsGuard guard;
    std::vector<CLS_String> v{CLS_String("pear"), CLS_String("apple"), CLS_String("fig"), CLS_String("banana")};
    // std::sort without the functor would use operator< and, given its reversed sense, put "pear"
    // first.
    std::sort(v.begin(), v.end(), CLS_StringLess());
    ASSERT_EQ(4u, v.size());
    EXPECT_EQ("apple", Text(v[0]));
    EXPECT_EQ("banana", Text(v[1]));
    EXPECT_EQ("fig", Text(v[2]));
    EXPECT_EQ("pear", Text(v[3]));

    CLS_String::SetCompareCase(0);
    // With case ignored, "Sole" and "SOLE" are one key and the second write replaces the first.
    // The order depends on the shared setting, so the setting must not change while such a map is
    // in use; here m is not touched again after it is put back.
    std::map<CLS_String, int, CLS_StringLess> m;
    m[CLS_String("Sole")] = 1;
    m[CLS_String("SOLE")] = 2;
    EXPECT_EQ(1u, m.size());
    EXPECT_TRUE(CLS_String("Sole") == "sOLE");
    CLS_String::SetCompareCase(1);
    EXPECT_FALSE(CLS_String("Sole") == "sOLE");
}

TEST(CLS_String, SettingsChangeTheBlocksOfNewStrings)
{
    SettingsGuard guard;
    // The setter returns the value now in force, and 5 is kept as 1.
    EXPECT_EQ(1, CLS_String::SetCompareCase(5));
    EXPECT_EQ(0, CLS_String::SetCompareCase(0));
    EXPECT_EQ(0, CLS_String::GetCompareCase());
    EXPECT_EQ(16u, CLS_String::SetInitialBlock(16));
    EXPECT_EQ(8u, CLS_String::SetGrowStep(8));
    EXPECT_EQ(16u, CLS_String().reserve());
    // 16 characters and a terminator need 17, so the first block of 16 grows by one step of 8.
    EXPECT_EQ(24u, CLS_String("0123456789abcdef").reserve());
    CLS_String::SetGrowStep(0);  // a zero step still terminates
    // Without a step to add, the block is made exactly as large as needed, 16 characters and the
    // terminator.
    EXPECT_EQ(17u, CLS_String("0123456789abcdef").reserve());
}

TEST(CLS_String, FailedAllocationLeavesTheStringUsable)
{
    SettingsGuard guard;
    // Both strings are built before the step is raised, while they can still get their blocks.
    CLS_String s("keep");
    CLS_String other(std::string(100, 'n').c_str());
    // A growth step that cannot be honoured within a 32-bit capacity: every growth fails.
    CLS_String::SetGrowStep(0xFFFFFFF0u);
    // 64 plus the step is more than 32 bits can hold, so each of these calls throws. The text is
    // checked once after all five, so none may change it before its memory is assured; replace
    // must not have erased its first character.
    EXPECT_THROW(s.append(other), std::bad_alloc);
    EXPECT_THROW(s += std::string(70, 'x').c_str(), std::bad_alloc);
    EXPECT_THROW(s.insert(1, other), std::bad_alloc);
    EXPECT_THROW(s.replace(0, 1, other), std::bad_alloc);
    EXPECT_THROW(s.assign(other), std::bad_alloc);
    EXPECT_EQ("keep", Text(s));
    EXPECT_EQ(64u, s.reserve());

    // A constructor that cannot allocate leaves a null string, which stays safe to use.
    CLS_String null(std::string(100, 'z').c_str());
    EXPECT_TRUE(null.IsNull());
    EXPECT_EQ(0u, null.length());
    EXPECT_EQ(0u, null.reserve());
    EXPECT_EQ(npos, null.find("z", 0));
    EXPECT_EQ(npos, null.rfind("z"));
    EXPECT_TRUE(null == "");
    // With a usable step again, appending gives the null string its first block, going from 0 to
    // 64.
    CLS_String::SetGrowStep(64);
    null += "back";
    EXPECT_EQ("back", Text(null));
    EXPECT_EQ(64u, null.reserve());
}
