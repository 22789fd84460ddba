// Size and width lists, and the order's file lists.
#include "ordermanager/order/OrderPieces.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The count is unsigned while GetName takes an int, hence the cast. The loop stays below GetCount
// because GetName gives null past the end, and a std::string can't be built from null.
std::vector<std::string> Names(const CLS_SizeList& l)
{
    std::vector<std::string> out;
    for (uint32_t i = 0; i < l.GetCount(); ++i)
        out.push_back(l.GetName(int(i)));
    return out;
}

std::vector<std::string> Names(const CLS_WidthList& l)
{
    std::vector<std::string> out;
    for (uint32_t i = 0; i < l.GetCount(); ++i)
        out.push_back(l.GetName(int(i)));
    return out;
}

}  // namespace

// ValueOf reads the leading number, takes a comma as the decimal point and stops at the first
// character that doesn't fit. So "6,5,1" gives 6.5, "10 1/2" gives 10, and text without a number
// gives 0.
TEST(SizeList, ValuesOfNames)
{
    struct Case { const char* name; float value; } cases[] = {
        {"7,5", 7.5f}, {"7.5", 7.5f}, {"XL", 0.0f}, {"10 1/2", 10.0f}, {"38", 38.0f},
        {"6,5,1", 6.5f}, {"", 0.0f}, {" 9", 9.0f}, {"-2", -2.0f}, {"1e1", 10.0f}, {"+4", 4.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(CLS_SizeItem::ValueOf(c.name), c.value) << c.name;
        CLS_SizeList l;
        l.Add(c.name, 0);
        EXPECT_FLOAT_EQ(l.GetItem(0)->value, c.value) << c.name;
        EXPECT_STREQ(l.GetName(0), c.name);  // the name keeps its comma
    }
}

TEST(SizeList, AddForceSortRemove)
{
    CLS_SizeList l;
    // Sort answers 0 when there is nothing to sort and 1 when it has sorted.
    EXPECT_EQ(l.Sort(), 0);
    // Add returns the index of the entry. With the last argument 0 a known name is only found
    // again (index 0, count 1); with 1 it is appended once more (index 1, count 2).
    EXPECT_EQ(l.Add("7", 0), 0);
    EXPECT_EQ(l.Add("7", 0), 0);
    EXPECT_EQ(l.GetCount(), 1u);
    EXPECT_EQ(l.Add("7", 1), 1);
    EXPECT_EQ(l.GetCount(), 2u);

    CLS_SizeList s;
    for (const char* n : {"8", "7,5", "10", "XL", "5"})
        s.Add(n, 0);
    // The order goes by value, not by text: XL counts as 0 and comes first, "7,5" lies between 5
    // and 8, and "10" comes last although as text it would precede "5".
    EXPECT_EQ(s.Sort(), 1);
    EXPECT_EQ(Names(s), (std::vector<std::string>{"XL", "5", "7,5", "8", "10"}));
    EXPECT_EQ(s.Find("7,5"), 2);
    // Find compares the text, so "7.5" is not found although its value equals that of "7,5".
    EXPECT_EQ(s.Find("7.5"), -1);

    CLS_String out;
    s.GetNameOrDefault(out, 4);
    EXPECT_STREQ(out.c_str(), "10");
    // Five entries have the indices 0 to 4, so 5 is the first one past the end and gives the
    // default text instead of null.
    s.GetNameOrDefault(out, 5);
    EXPECT_STREQ(out.c_str(), "999");
    EXPECT_EQ(s.GetName(5), nullptr);
    EXPECT_EQ(s.GetName(-1), nullptr);
    EXPECT_EQ(s.GetItem(5), nullptr);

    // Remove takes a name or an index. The text "5" names the entry at index 1; the numbers 9 and
    // -1 below are indices out of range and change nothing.
    s.Remove("5");
    EXPECT_EQ(Names(s), (std::vector<std::string>{"XL", "7,5", "8", "10"}));
    s.Remove(9);
    s.Remove(-1);
    EXPECT_EQ(s.GetCount(), 4u);

    // A list never loses its last entry through Remove, whether by index or by name; RemoveAll is
    // what empties it.
    CLS_SizeList one;
    one.Add("8", 0);
    one.Remove(0);
    one.Remove("8");
    EXPECT_EQ(Names(one), (std::vector<std::string>{"8"}));

    CLS_SizeList copy;
    // The target already holds an entry, which shows that assignment replaces the old content
    // rather than adding to it.
    copy.Add("1", 0);
    copy = s;
    EXPECT_EQ(Names(copy), Names(s));
    EXPECT_FLOAT_EQ(copy.GetItem(1)->value, 7.5f);
}

TEST(SizeList, CapacityGrowsBy20AndReturnsTo20)
{
    CLS_SizeList l;
    EXPECT_EQ(l.GetCapacity(), 20u);
    // Twenty entries fill the first block exactly; the twenty-first is what makes the capacity 40.
    for (int i = 0; i < 20; ++i)
        l.Add(std::to_string(i).c_str(), 1);
    EXPECT_EQ(l.GetCapacity(), 20u);
    l.Add("x", 1);
    EXPECT_EQ(l.GetCapacity(), 40u);
    l.RemoveAll();
    EXPECT_EQ(l.GetCount(), 0u);
    EXPECT_EQ(l.GetCapacity(), 20u);
}

TEST(WidthList, CaseCountsAndLocaleOrder)
{
    CLS_WidthList w;
    EXPECT_EQ(w.Add("F", 0), 0);
    EXPECT_EQ(w.Add("f", 0), 1);  // a different width
    EXPECT_EQ(w.Add("F", 0), 0);
    for (const char* n : {"G", "EE", "H", "g", "E", "2", "10"})
        w.Add(n, 0);
    EXPECT_EQ(w.Sort(), 1);
    // The user's locale order (en-US), case counting: lower case before upper case of a letter,
    // digits compared as text.
    EXPECT_EQ(Names(w), (std::vector<std::string>{"10", "2", "E", "EE", "f", "F", "g", "G", "H"}));

    CLS_String out;
    // Nine different widths were added, so index 9 is one past the last.
    w.GetNameOrDefault(out, 9);
    EXPECT_STREQ(out.c_str(), "ZZZ");

    CLS_WidthList one;
    one.Add("F", 0);
    // As with sizes, the only width left can't be removed.
    one.Remove(0);
    EXPECT_EQ(one.GetCount(), 1u);
    CLS_WidthList empty;
    EXPECT_EQ(empty.Sort(), 0);
}

TEST(CutFileList, AddFindOnlyAndAccessors)
{
    CLS_CutFileList l;
    EXPECT_EQ(l.Add("C:\\a.cut", -1, -1, 0), 0);
    EXPECT_EQ(l.Add("C:\\b.cut", -1, -1, 0), 1);
    EXPECT_EQ(l.Add("C:\\c.cut", 100, 20, 0), 2);
    // An existing name returns its index and changes nothing.
    EXPECT_EQ(l.Add("C:\\b.cut", 5, 6, 0), 1);
    EXPECT_EQ(l.GetDataPos(1), -1);
    EXPECT_EQ(l.GetDataSize(1), -1);
    // Names compare exactly.
    EXPECT_EQ(l.Add("C:\\B.cut", 0, 0, 1), 4);
    EXPECT_EQ(l.Add("C:\\d.cut", 0, 0, 1), 4);
    EXPECT_EQ(l.GetCount(), 3);
    EXPECT_EQ(l.GetDataPos(2), 100);
    EXPECT_EQ(l.GetDataSize(2), 20);

    // 3 is the first index past the end and 4 is the answer of the failed look-up above, so
    // passing that answer on to an accessor does no harm to the list.
    for (int bad : {-1, 3, 4}) {
        EXPECT_EQ(l.GetAt(bad), nullptr);
        EXPECT_EQ(l.GetDataPos(bad), -1);
        EXPECT_EQ(l.GetDataSize(bad), -1);
        EXPECT_EQ(l.SetDataPos(bad, 7), -1);
        EXPECT_EQ(l.SetDataSize(bad, 7), -1);
        EXPECT_EQ(l.SetName(bad, "x"), -1);
        EXPECT_EQ(l.RemoveAt(bad), nullptr);
    }
    EXPECT_EQ(l.GetCount(), 3);
    EXPECT_EQ(l.SetName(0, "C:\\z.cut"), 0);
    EXPECT_STREQ(l.GetAt(0), "C:\\z.cut");
    // The removed entry now belongs to the caller, and the later ones move down: b.cut goes from
    // index 1 to 0.
    std::unique_ptr<CLFILE> removed = l.RemoveAt(0);
    ASSERT_TRUE(removed);
    EXPECT_STREQ(removed->c_str(), "C:\\z.cut");
    EXPECT_STREQ(l.GetAt(0), "C:\\b.cut");
    l.Clear();
    EXPECT_EQ(l.GetCount(), 0);
}

TEST(PieceFileList, ForcedAndUnforcedAdd)
{
    CLS_PieceFileList l;
    // The second argument is the file index and the third forces a new entry. Unforced, an entry
    // is reused only if both name and file index agree: "ABC" with 0 is found at 0, but with 1 it
    // becomes entry 2.
    EXPECT_EQ(l.Add("ABC", 0, 1), 0);
    EXPECT_EQ(l.Add("ABC", 0, 1), 1);
    EXPECT_EQ(l.Add("ABC", 0, 0), 0);
    EXPECT_EQ(l.Add("ABC", 1, 0), 2);
    EXPECT_EQ(l.Add("abc", 1, 0), 3);
    EXPECT_STREQ(l.GetName(3), "abc");
    EXPECT_EQ(l.GetFileIndex(3), 1);
    EXPECT_EQ(l.GetName(4), nullptr);
    EXPECT_EQ(l.GetName(-1), nullptr);
    EXPECT_EQ(l.RemoveAt(4), nullptr);
    EXPECT_TRUE(l.RemoveAt(0));
    EXPECT_EQ(l.GetCount(), 3);
}

TEST(OrderFiles, Defaults)
{
    CLS_OrderFiles f;
    EXPECT_EQ(f.currentFile, -1);
    EXPECT_EQ(f.prototypeRead, 0);
    // The date and the two file names are held through pointers, so they must exist before their
    // length is read; a failed ASSERT ends the test here instead of reading through null.
    ASSERT_NE(f.date, nullptr);
    EXPECT_EQ(f.date->length(), 0u);
    EXPECT_EQ(f.materialName.length(), 0u);
    EXPECT_EQ(f.leatherName.length(), 0u);
    EXPECT_EQ(f.materialText.length(), 0u);
    ASSERT_NE(f.fileName, nullptr);
    ASSERT_NE(f.previousFileName, nullptr);
    EXPECT_EQ(f.fileName->length(), 0u);
    EXPECT_EQ(f.previousFileName->length(), 0u);
    EXPECT_EQ(f.cutFiles.GetCount(), 0);
    EXPECT_EQ(f.styles.GetCount(), 0);

    CLS_Order o;
    EXPECT_EQ(o.prototype, 0);
    EXPECT_EQ(o.flags, 0u);
    EXPECT_EQ(o.nestPosition, 0);
    EXPECT_EQ(o.pieces->GetCount(), 0u);
    EXPECT_EQ(o.pieces->GetCapacity(), 20u);
    EXPECT_EQ(o.sizes->GetCount(), 0u);
    EXPECT_EQ(o.files->currentFile, -1);
}
