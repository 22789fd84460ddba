// The history-access log and the language selection dialog.
#include "ordermanager/OM_History.h"
#include "ordermanager/tests/OmTestSupport.h"
#include "common/tests/support/SvTestSupport.h"
#include "common/CLS_Language.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>

namespace {

std::string Entry(const CLS_History& h, int i)
{
    const CLS_History::CLS_History_obj* e = h.Get(i);
    return e ? std::string(e->data, size_t(e->length - 1)) : "<none>";
}

TEST(History, StampsBoundsAndCuts)
{
    SYSTEMTIME t{};
    t.wYear = 2026;
    t.wMonth = 3;
    t.wDay = 3;
    t.wHour = 9;
    t.wMinute = 5;
    char stamp[32];
    EXPECT_STREQ("[03-03 09:05]", HistoryTimeStamp(stamp, sizeof stamp, t));

    // The inner block ends the first log's lifetime before the same file is opened again, so the
    // checks after it see what was kept in the file, not in memory.
    const std::string file = svtest::TempDir() + "\\SV_HistAccess.Log";
    {
        CLS_AccessHistory h(file.c_str(), 100);
        EXPECT_TRUE(HistoryPrintfAt(&h, t, "Open Order: %s \r\n", "a.ord"));
        EXPECT_EQ("[03-03 09:05]Open Order: a.ord \r\n", Entry(h, 0));
        EXPECT_EQ(int32_t(strlen("[03-03 09:05]Open Order: a.ord \r\n") + 1), h.Get(0)->length);
        // With "Open Order" at index 0, n1 to n100 make 101 entries for a limit of 100: the first
        // goes and n1 moves to index 0.
        for (int i = 1; i <= 100; ++i)
            HistoryPrintfAt(&h, t, "n%d", i);
        EXPECT_EQ(100, h.GetCount());
        EXPECT_EQ("[03-03 09:05]n1", Entry(h, 0)) << "the 101st entry drops the oldest";
        const std::string big(3000, 'x');
        HistoryPrintfAt(&h, t, "%s", big.c_str());
        EXPECT_EQ(int32_t(kHistoryLineSize), h.Get(-1)->length);
        // The stamp "[03-03 09:05]" takes 13 characters and the terminating zero one more; the x's
        // fill what is left of kHistoryLineSize.
        EXPECT_EQ("[03-03 09:05]" + std::string(kHistoryLineSize - 1 - 13, 'x'), Entry(h, -1));
    }
    CLS_AccessHistory again(file.c_str(), 100);
    EXPECT_EQ(100, again.GetCount());
    // The long line was the 102nd entry and pushed out n1, so the reopened log starts at n2.
    EXPECT_EQ("[03-03 09:05]n2", Entry(again, 0));
    EXPECT_FALSE(HistoryPrintf(nullptr, "x"));
}

// Run by the test below as a process of its own, which is then killed.
TEST(HistoryChild, WritesAndWaits)
{
    const char* file = getenv("SV_HISTORY_CHILD");
    if (!file)
        GTEST_SKIP() << "runs only as the child of History.KilledProcessLosesNoEntry";
    CLS_AccessHistory h(file, 100);
    HistoryPrintf(&h, "Open Order: %s \r\n", "killed.ord");
    // Written only after the entry is logged, so the parent, which waits for this file, does not
    // kill the child too early.
    omtest::WriteFile(std::string(file) + ".ready", "1");
    // Never returns, so the destructor of h cannot run and the entry must already be in the file
    // by itself.
    Sleep(INFINITE);
}

TEST(History, KilledProcessLosesNoEntry)
{
    const std::string file = svtest::TempDir() + "\\SV_HistAccess.Log";
    sv::ScopedHandle child(omtest::StartChildTest("HistoryChild.WritesAndWaits", "SV_HISTORY_CHILD", file));
    ASSERT_TRUE(child);
    // Waits at most 300 times 50 ms, about 15 seconds.
    for (int i = 0; i < 300 && GetFileAttributesA((file + ".ready").c_str()) == INVALID_FILE_ATTRIBUTES; ++i)
        Sleep(50);
    TerminateProcess(child.Get(), 9);
    // Termination is asynchronous; the log is opened only once the child is gone or 10 seconds
    // have passed.
    WaitForSingleObject(child.Get(), 10000);
    CLS_AccessHistory h(file.c_str(), 100);
    ASSERT_EQ(1, h.GetCount());
    EXPECT_NE(std::string::npos, Entry(h, 0).find("Open Order: killed.ord"));
}

class LanguageDialog : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(1, g_Language.Init("OMT", 0x409, 0x409)); }
    // g_Language is global, so a language chosen in one test would otherwise carry over into the
    // next.
    void TearDown() override { g_Language.Init("OMT", 0x409, 0x409); }

    // Opens the dialog, picks the item of language and presses OK; the dialog's result.
    INT_PTR Choose(uint16_t language, const char* screenshot, std::string* caption)
    {
        // Must exist before the dialog opens, because the modal call below returns only when the
        // dialog has been closed.
        svtest::DialogAnswerer answer(nullptr, [&](HWND dialog) {
            *caption = svtest::WindowText(dialog);
            HWND list = GetDlgItem(dialog, 1120);
            const int count = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
            for (int i = 0; i < count; ++i)
                if (SendMessageA(list, LB_GETITEMDATA, WPARAM(i), 0) == language)
                    SendMessageA(list, LB_SETCURSEL, WPARAM(i), 0);
            if (screenshot)
                svtest::SaveScreenshot(screenshot);
            svtest::ClickDialogButton(dialog, IDOK);
        });
        const INT_PTR result = LangDialogBoxParam("LANGSELBOX", nullptr, LangSelBoxDlgProc, 0);
        EXPECT_TRUE(answer.Answered());
        return result;
    }
};

TEST_F(LanguageDialog, AnotherLanguageEndsWithOneTheCurrentWithZero)
{
    std::string caption;
    EXPECT_EQ(1, Choose(0x407, "om_language_dialog", &caption));
    EXPECT_EQ("Language selection", caption);
    EXPECT_EQ(0x407, g_Language.GetLanguage());
    EXPECT_EQ(0, Choose(0x407, nullptr, &caption)) << "the language already loaded";
    // The caption is read before OK is pressed, so it shows the language loaded by the previous
    // choice.
    EXPECT_EQ("Sprachauswahl", caption) << "texts of the current language";
    EXPECT_EQ(1, Choose(0x409, nullptr, &caption));
    EXPECT_EQ(0x409, g_Language.GetLanguage());
    // Cancel ends with 0 and keeps the language.
    svtest::DialogAnswerer cancel(nullptr, [](HWND dialog) { svtest::ClickDialogButton(dialog, IDCANCEL); });
    EXPECT_EQ(0, LangDialogBoxParam("LANGSELBOX", nullptr, LangSelBoxDlgProc, 0));
    EXPECT_EQ(0x409, g_Language.GetLanguage());
}

}  // namespace
