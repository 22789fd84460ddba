/*
 * Exercises a recent-files list that mirrors itself into a menu and the registry, and a list of
 * distinct strings kept as numbered registry values. The file list loads when constructed, changes
 * through adding and deleting, and saves when destroyed, so the tests use inner scopes to force a
 * save before they look at the registry. Registry contents are read back through a separate
 * settings object or a second list, not from the object that wrote them. The fixture keeps its
 * lists below a root named after the process id and deletes it before and after each test.
 */
#include "common/OPT_RegLastFiles.h"
#include "common/OPT_Options.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Looks items up by position and not by command id, so the order in the menu is tested too. An
// item without text gives an empty string.
std::string MenuText(HMENU menu, int pos)
{
    char text[300] = {};
    GetMenuStringA(menu, UINT(pos), text, sizeof text, MF_BYPOSITION);
    return text;
}

class RegLists : public ::testing::Test {
protected:
    // Cleaning beforehand as well removes keys left by a run that was broken off and happened to
    // have the same process id.
    void SetUp() override { Clean(); }
    void TearDown() override
    {
        Clean();
        // The lists are locals of the test bodies, so they are gone before their menu is destroyed
        // here.
        DestroyMenu(menu);
    }
    // Covers hive 1 only. A test that writes to hive 0 has to delete its key itself.
    void Clean() { OPT_RegOptions().DeleteKey(root.c_str(), "", "", 1); }
    // Copies the names in list order, index 0 being the newest file.
    std::vector<std::string> Names(const OPT_RegLastFiles& list)
    {
        std::vector<std::string> names;
        for (int i = 0; i < list.GetCount(); ++i)
            names.push_back(list.GetFileName(i)->c_str());
        return names;
    }
    std::string root = "SvTestLists" + std::to_string(GetCurrentProcessId());
    HMENU menu = CreatePopupMenu();
};

TEST_F(RegLists, RecentFilesKeepTheNewestOnTopAndDropTheOldest)
{
    OPT_RegLastFiles list(menu, nullptr, root.c_str(), "App", 100, 5);
    EXPECT_EQ(0, GetMenuItemCount(menu));  // an empty list shows nothing, not even a separator
    for (const char* n : {"a.ord", "b.ord", "c.ord", "d.ord", "e.ord"})
        list.AddFile(CLS_String(n));
    EXPECT_EQ((std::vector<std::string>{"e.ord", "d.ord", "c.ord", "b.ord", "a.ord"}), Names(list));

    list.AddFile(CLS_String("c.ord"));  // already third: moves to the top
    EXPECT_EQ((std::vector<std::string>{"c.ord", "e.ord", "d.ord", "b.ord", "a.ord"}), Names(list));
    // The same file in other capitals moves up under its newest spelling instead of standing
    // twice.
    list.AddFile(CLS_String("C.ORD"));
    EXPECT_EQ((std::vector<std::string>{"C.ORD", "e.ord", "d.ord", "b.ord", "a.ord"}), Names(list));
    // The list already holds its five names, so this one pushes a.ord off the end.
    list.AddFile(CLS_String("f.ord"));
    EXPECT_EQ((std::vector<std::string>{"f.ord", "C.ORD", "e.ord", "d.ord", "b.ord"}), Names(list));
    EXPECT_EQ(nullptr, list.GetFileName(5));
    EXPECT_EQ(nullptr, list.GetFileName(-1));

    // A separator, then "&1 newest" with the first command, and so on.
    ASSERT_EQ(6, GetMenuItemCount(menu));
    EXPECT_EQ(UINT(MF_SEPARATOR), GetMenuState(menu, 0, MF_BYPOSITION) & MF_SEPARATOR);
    EXPECT_EQ("&1 f.ord", MenuText(menu, 1));
    EXPECT_EQ("&5 b.ord", MenuText(menu, 5));
    EXPECT_EQ(100u, GetMenuItemID(menu, 1));
    EXPECT_EQ(104u, GetMenuItemID(menu, 5));
    // A command is the base 100 plus the index, so 103 is index 3. The commands 105 and 99 lie
    // just outside the five files and give null.
    EXPECT_STREQ("d.ord", list.GetFileNameCommand(103));
    EXPECT_EQ(nullptr, list.GetFileNameCommand(105));
    EXPECT_EQ(nullptr, list.GetFileNameCommand(99));

    // Command 101 is index 1, C.ORD. That leaves four names, so index 4 in the next line is out of
    // range and deletes nothing.
    EXPECT_EQ(1, list.DelFileCommand(101));
    EXPECT_EQ(0, list.DelFile(4));
    EXPECT_EQ(0, list.DelFileCommand(99));
    EXPECT_EQ((std::vector<std::string>{"f.ord", "e.ord", "d.ord", "b.ord"}), Names(list));
    EXPECT_EQ(5, GetMenuItemCount(menu));
    // The remaining items are renumbered: e.ord was third and is now &2.
    EXPECT_EQ("&2 e.ord", MenuText(menu, 2));

    // Moving to another menu takes the items along; items of the menu's own stay.
    HMENU other = CreatePopupMenu();
    AppendMenuA(other, MF_STRING, 1, "Open");
    list.SetMenu(other, nullptr);
    EXPECT_EQ(0, GetMenuItemCount(menu));
    // "Open", the separator and four files make six.
    EXPECT_EQ(6, GetMenuItemCount(other));
    EXPECT_EQ("Open", MenuText(other, 0));
    // The names move up after each delete, so removing index 0 four times empties the list. The
    // separator goes with the last file and only "Open" is left.
    for (int i = 0; i < 4; ++i)
        list.DelFile(0);
    EXPECT_EQ(1, GetMenuItemCount(other));
    // The list goes back to the first menu so that it does not refer to a destroyed one when its
    // own destructor runs at the end of the test.
    list.SetMenu(menu, nullptr);
    DestroyMenu(other);
}

TEST_F(RegLists, RecentFilesAreSavedAndLoadedNewestAsNumberOne)
{
    {
        OPT_RegLastFiles list(menu, nullptr, root.c_str(), "App", 100, 3);
        for (const char* n : {"C:\\a.ord", "C:\\b.ord", "C:\\c.ord"})
            list.AddFile(CLS_String(n));
    }  // saved on destruction
    OPT_RegOptions key(root.c_str(), "App", "LastFiles");
    EXPECT_EQ(3, key.GetInt("NumFiles", 0, 1));
    char name[50];
    key.GetString("LASTNAME1", "", name, sizeof name, 1);
    EXPECT_STREQ("C:\\c.ord", name);
    key.GetString("LASTNAME3", "", name, sizeof name, 1);
    EXPECT_STREQ("C:\\a.ord", name);

    key.DeleteValue("LASTNAME2", 1);  // a hole loads as an empty name
    {
        // A null menu is accepted: the list then loads and saves without showing items.
        OPT_RegLastFiles list(nullptr, nullptr, root.c_str(), "App", 100, 3);
        EXPECT_EQ((std::vector<std::string>{"C:\\c.ord", "", "C:\\a.ord"}), Names(list));
    }
    // A shorter list keeps the newest; a huge stored count loads no more than fits.
    key.WriteInt("NumFiles", 0x7fffffff, 1);
    OPT_RegLastFiles shorter(nullptr, nullptr, root.c_str(), "App", 100, 2);
    EXPECT_EQ((std::vector<std::string>{"C:\\c.ord", ""}), Names(shorter));
}

TEST_F(RegLists, RecentFileListSizesOutsideOneToFourteenBecomeFive)
{
    struct { int asked, kept; } cases[] = {{0, 5}, {15, 5}, {-1, 5}, {1, 1}, {14, 14}};
    for (const auto& c : cases) {
        OPT_RegLastFiles list(nullptr, nullptr, root.c_str(), "Sizes", 100, c.asked);
        // Twenty different names are more than the largest size of 14, so each list ends up full
        // and its count shows the limit really in force.
        for (int i = 0; i < 20; ++i)
            list.AddFile(CLS_String(std::to_string(i).c_str()));
        EXPECT_EQ(c.kept, list.GetCount()) << c.asked;
        EXPECT_EQ(c.kept, list.GetMax()) << c.asked;
    }
    // Called with a number as its fourth argument, the constructor uses the root OMBREL and not
    // the name held in the fixture's root.
    OPT_RegLastFiles brand(nullptr, nullptr, root.c_str(), 1, 5);
    EXPECT_STREQ("OMBREL", brand.GetRoot());
    EXPECT_STREQ("LastFiles", brand.GetSection());
}

TEST_F(RegLists, StringListsHoldDistinctItemsAsNumberedValues)
{
    for (uint32_t hive : {1u, 0u}) {
        SCOPED_TRACE(hive);
        {
            OPT_RegListString list(root.c_str(), "App", "Materials", hive);
            EXPECT_EQ(0, list.NumItems());
            // Add returns the number of items after the call, so a repeated 2 shows that nothing
            // was stored.
            EXPECT_EQ(1, list.Add("Leather"));
            EXPECT_EQ(2, list.Add("Suede"));
            EXPECT_EQ(2, list.Add("LEATHER"));  // equal without regard to case: not stored
            EXPECT_EQ(3, list.Add("Leather lining"));  // longer, so another item
        }
        OPT_RegListString list(root.c_str(), "App", "Materials", hive);
        ASSERT_EQ(3, list.NumItems());
        OPT_RegOptions key(root.c_str(), "App", "Materials");
        char raw[40];
        // Value names have five digits and count from zero: Leather is 00000 and Suede 00001.
        // Count holds the total.
        key.GetString("00001", "", raw, sizeof raw, hive);
        EXPECT_STREQ("Suede", raw);
        EXPECT_EQ(3, key.GetInt("Count", 0, hive));

        char item[40];
        uint32_t size = sizeof item;
        // The result is the caller's own buffer, and size comes back with the terminator included:
        // 14 characters + 1 = 15.
        EXPECT_EQ(item, list.GetItem(2, item, &size));
        EXPECT_STREQ("Leather lining", item);
        EXPECT_EQ(15u, size);
        size = 4;  // too small: the empty default
        // Leather needs 8 bytes with its terminator. A buffer that is too small still gives a
        // non-null result, with size 0, while an index out of range gives null.
        EXPECT_EQ(item, list.GetItem(0, item, &size));
        EXPECT_STREQ("", item);
        EXPECT_EQ(0u, size);
        EXPECT_EQ(nullptr, list.GetItem(3, item, &size));
        EXPECT_EQ(nullptr, list.GetItem(-1, item, &size));

        list.RemoveAll();
        EXPECT_EQ(0, list.NumItems());
        EXPECT_EQ(0, key.IsString("00000", hive));
        // A second list reads the registry afresh, so this shows that the stored items are gone
        // and not just those in memory.
        EXPECT_EQ(0, OPT_RegListString(root.c_str(), "App", "Materials", hive).NumItems());
        // Needed inside the loop, since the fixture's own clean-up leaves hive 0 alone.
        OPT_RegOptions().DeleteKey(root.c_str(), "", "", hive);
    }
    // Without a root name nothing can be stored, so Add reports 0 items and GetItem finds none.
    OPT_RegListString none(nullptr, "App", "Materials", 1);
    EXPECT_EQ(0, none.Add("x"));
    char item[8];
    uint32_t size = sizeof item;
    EXPECT_EQ(nullptr, none.GetItem(0, item, &size));
    OPT_RegListString copy(root.c_str(), "App", "Copy", 1);
    copy.Add("one");
    // This is copy construction, not assignment. The new list knows the one item and goes on
    // counting from it.
    OPT_RegListString assigned = copy;
    EXPECT_EQ(1, assigned.NumItems());
    EXPECT_EQ(2, assigned.Add("two"));
}

TEST_F(RegLists, AStoredCountIsNotTrustedBeyondTheValuesOfTheKey)
{
    // Both counts are far above the two real items. The second is the largest int, so adding 1 to
    // it would overflow.
    for (int stored : {1000000, 0x7fffffff}) {
        SCOPED_TRACE(stored);
        {
            OPT_RegListString list(root.c_str(), "App", "Huge", 1);
            list.Add("one");
            list.Add("two");
        }
        OPT_RegOptions key(root.c_str(), "App", "Huge");
        ASSERT_EQ(1, key.WriteInt("Count", stored, 1));
        const DWORD start = GetTickCount();
        OPT_RegListString list(root.c_str(), "App", "Huge", 1);
        EXPECT_EQ(2, list.NumItems());
        EXPECT_EQ(2, list.Add("two"));  // the look-up for an equal item ends at the real items
        EXPECT_EQ(3, list.Add("three"));
        list.RemoveAll();
        // The time limit is there to catch a step that walks up to the stored count. The unsigned
        // difference stays right even when the tick counter wraps round.
        EXPECT_LT(GetTickCount() - start, 5000u);
        OPT_RegOptions().DeleteKey(root.c_str(), "", "", 1);
    }
    // A count with no key behind it.
    OPT_RegOptions bare(root.c_str(), "App", "Bare");
    ASSERT_EQ(1, bare.WriteInt("Count", 5, 1));
    // Five items are claimed but no numbered value exists, so the list starts empty.
    EXPECT_EQ(0, OPT_RegListString(root.c_str(), "App", "Bare", 1).NumItems());
    OPT_RegOptions().DeleteKey(root.c_str(), "", "", 1);
}

TEST(SettingsDeclarations, OnlyAssignmentsOfTheUnusedClasses)
{
    // The files need not exist, as only the names held by the objects are compared.
    OPT_LastFiles a("C:\\a.ini", "LastFiles"), b("C:\\b.ini", "Other");
    a = b;
    EXPECT_STREQ("C:\\b.ini", a.GetFile());
    EXPECT_STREQ("Other", a.GetSection());
}

}  // namespace
