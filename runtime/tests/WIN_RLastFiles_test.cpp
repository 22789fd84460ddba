#include "runtime/win/WIN_RLastFiles.h"
#include "common/tests/support/SvTestSupport.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::string MenuText(HMENU menu, int pos)
{
    char text[300] = {};
    GetMenuStringA(menu, UINT(pos), text, sizeof text, MF_BYPOSITION);
    return text;
}

// One line per item: its text, "-" for a separator, "<title>" with "{...}" for a pop-up.
std::string Describe(HMENU menu)
{
    std::string out;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        if (i)
            out += "|";
        if (GetMenuState(menu, UINT(i), MF_BYPOSITION) & MF_SEPARATOR)
            out += "-";
        else if (HMENU sub = GetSubMenu(menu, i))
            out += MenuText(menu, i) + "{" + Describe(sub) + "}";
        else
            out += MenuText(menu, i) + "=" + std::to_string(GetMenuItemID(menu, i));
    }
    return out;
}

class RecentFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        Clean();
        dir = svtest::TempDir();
        for (const char* n : {"a", "b", "c", "d", "e", "f"}) {
            std::string path = dir + "\\" + n + ".ord";
            HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            CloseHandle(h);
            files.push_back(path);
        }
    }
    void TearDown() override { Clean(); }
    void Clean() { OPT_RegOptions().DeleteKey(root.c_str(), "", "", 1); }
    std::vector<std::string> Names(OPT_RLastFiles& list)
    {
        std::vector<std::string> out;
        for (int i = 0; i < list.GetNumFiles(); ++i)
            out.push_back(list.GetFile(i)->c_str());
        return out;
    }
    std::string F(int i) { return files[size_t(i)]; }
    std::string root = "SvTestRecent" + std::to_string(GetCurrentProcessId());
    std::string dir;
    std::vector<std::string> files;
};

}  // namespace

TEST_F(RecentFiles, ListKeepsExistingFilesNewestFirstInTheRegistry)
{
    {
        OPT_RLastFiles list(root.c_str(), "App", "Recent", 5);
        EXPECT_EQ(0, list.AddFile(CLS_String((dir + "\\missing.ord").c_str())));
        EXPECT_EQ(0, list.AddFile(CLS_String((dir + "\\no folder\\x.ord").c_str())));
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(1, list.AddFile(CLS_String(F(i).c_str())));
        EXPECT_EQ(1, list.AddFile(CLS_String(F(2).c_str())));  // moves to the front
        EXPECT_EQ((std::vector<std::string>{F(2), F(4), F(3), F(1), F(0)}), Names(list));
        EXPECT_EQ(1, list.AddFile(CLS_String(F(5).c_str())));  // full: the oldest goes
        EXPECT_EQ((std::vector<std::string>{F(5), F(2), F(4), F(3), F(1)}), Names(list));
        EXPECT_EQ(1, list.DelFile(1));
        EXPECT_EQ(0, list.DelFile(4));
        EXPECT_EQ(0, list.DelFile(-1));
        EXPECT_EQ(nullptr, list.GetFile(4));
    }
    OPT_RegOptions key(root.c_str(), "App", "Recent");
    EXPECT_EQ(4, key.GetInt("NF", 0, 1));
    char text[300];
    key.GetString("LN1", "", text, sizeof text, 1);
    EXPECT_EQ(F(5), text);
    key.GetString("LN4", "", text, sizeof text, 1);
    EXPECT_EQ(F(1), text);

    // A file deleted meanwhile is dropped on loading.
    key.WriteInt("NF", 3, 1);
    DeleteFileA(F(4).c_str());
    {
        OPT_RLastFiles list(root.c_str(), "App", "Recent", 5);
        EXPECT_EQ((std::vector<std::string>{F(5), F(3)}), Names(list));
    }
    EXPECT_EQ(2, key.GetInt("NF", 0, 1));

    for (int asked : {0, 99, -3}) {
        OPT_RLastFiles sized(root.c_str(), "App", "Sizes", asked);
        EXPECT_EQ(5, sized.GetMaxFiles()) << asked;
    }
    OPT_RLastFiles big(root.c_str(), "App", "Sizes", 98);
    EXPECT_EQ(98, big.GetMaxFiles());
}

TEST_F(RecentFiles, PlainMenuItemsAreReplacedNotAddedAndOwnersItemsStay)
{
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, 10, "&Open");
    AppendMenuA(menu, MF_STRING, 11, "&Save");
    AppendMenuA(menu, MF_STRING, 12, "E&xit");
    {
        WIN_RLastFiles list(nullptr, menu, nullptr, root.c_str(), "App", "Plain", 500, 5);
        EXPECT_EQ(3, GetMenuItemCount(menu));  // nothing shown before the first change
        list.SetInsertItem(12u);               // before Exit
        list.AddFile(CLS_String(F(0).c_str()));
        list.AddFile(CLS_String(F(1).c_str()));
        EXPECT_EQ("&Open=10|&Save=11|-|&1 " + F(1) + "=500|&2 " + F(0) + "=501|E&xit=12", Describe(menu));
        EXPECT_STREQ(F(0).c_str(), list.GetFileCmd(501));
        EXPECT_EQ(nullptr, list.GetFileCmd(502));
        EXPECT_EQ(nullptr, list.GetFileCmd(499));
        EXPECT_EQ(0, list.DelFileCmd(502));
        EXPECT_EQ(1, list.DelFileCmd(500));
        EXPECT_EQ("&Open=10|&Save=11|-|&1 " + F(0) + "=500|E&xit=12", Describe(menu));

        // With a title the files go into a pop-up of their own.
        HMENU other = CreatePopupMenu();
        AppendMenuA(other, MF_STRING, 20, "&New");
        list.HandleChange(other, nullptr);
        EXPECT_EQ("&Open=10|&Save=11|E&xit=12", Describe(menu));
        EXPECT_EQ("&New=20|-|&1 " + F(0) + "=500", Describe(other));
        list.HandleChange(menu, nullptr);
        DestroyMenu(other);
    }
    EXPECT_EQ(5, GetMenuItemCount(menu));  // the items stay when the list goes
    DestroyMenu(menu);

    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    AppendMenuA(file, MF_STRING, 10, "&Open");
    AppendMenuA(file, MF_STRING, 12, "E&xit");
    AppendMenuA(bar, MF_POPUP, UINT_PTR(file), "&File");
    {
        WIN_RLastFiles list("&Recent", file, nullptr, root.c_str(), "App", "Titled", 600, 5);
        list.AddFile(CLS_String(F(2).c_str()));
        list.AddFile(CLS_String(F(3).c_str()));
        list.AddFile(CLS_String(F(2).c_str()));
        EXPECT_EQ("&Open=10|E&xit=12|-|&Recent{&1 " + F(2) + "=600|&2 " + F(3) + "=601}", Describe(file));
        EXPECT_EQ(0, list.SetInsertItem(bar, "File"));  // the ampersand belongs to the text
        EXPECT_EQ(1, list.SetInsertItem(file, "E&xit"));
        list.DelFile(5);
        EXPECT_EQ("&Open=10|E&xit=12|-|&Recent{&1 " + F(2) + "=600|&2 " + F(3) + "=601}", Describe(file));
    }
    DestroyMenu(bar);
}
