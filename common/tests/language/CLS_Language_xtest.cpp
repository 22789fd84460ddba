// Language resources against real language libraries beside the test program: TSTDEU0407.DLL
// (some strings, a menu, a dialog) and TSTFRA040c.DLL (one string); the program's own
// resources are the English default.
#include "common/CLS_Language.h"
#include "common/ModulePath.h"
#include "common/tests/support/SvTestSupport.h"
#include <gtest/gtest.h>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Windows language ids; as four hex digits they end the library names, so 0x40c gives 040c.
const uint16_t kEnglish = 0x409;
const uint16_t kGerman = 0x407;
const uint16_t kFrench = 0x40c;
const uint16_t kItalian = 0x410;  // no library of it is installed

class Language : public ::testing::Test {
protected:
    // Each test starts with English as both the current and the default language. A failed
    // assertion here keeps the test body from running.
    void SetUp() override { ASSERT_EQ(1, language.Init("TST", kEnglish, kEnglish)); }
    CLS_Language language;
};

std::string MenuItemText(HMENU menu)
{
    // Starts empty, so a menu that was not loaded gives an empty text and a failed comparison.
    char text[64] = "";
    GetMenuStringA(menu, 0, text, sizeof text, MF_BYPOSITION);
    return text;
}

std::string String(uint16_t id)
{
    const char* s = LangLoadString(id);
    return s ? s : "<null>";
}

TEST_F(Language, FileNamesFollowPrefixAbbreviationAndLowerCaseHexId)
{
    struct Case {
        uint16_t language;
        const char* extension;
        const char* expected;
    } cases[] = {
        {kEnglish, "DLL", "TSTENU0409.DLL"},
        {kGerman, "HLP", "TSTDEU0407.HLP"},
        {kFrench, nullptr, "TSTFRA040c"},
    };
    for (const Case& c : cases) {
        // The old content shows that the call really writes the buffer; in the failing cases below
        // it must be cleared.
        char name[MAX_PATH] = "x";
        EXPECT_EQ(1, language.MakeFileName(name, c.language, c.extension)) << c.expected;
        EXPECT_STREQ(c.expected, name);
    }
    char name[MAX_PATH] = "x";
    EXPECT_EQ(0, language.MakeFileName(name, 0x0a7f, "DLL")) << "a language id without a locale";
    EXPECT_STREQ("", name);
    // TSTDEU0407.DLL needs 14 characters and the terminator, so 8 bytes are too few. The call must
    // fail with an empty name, not a cut one.
    char small[8] = "x";
    EXPECT_EQ(0, language.MakeFileName(small, kGerman, "DLL", sizeof small));
    EXPECT_STREQ("", small);
}

TEST_F(Language, LoadSwitchesLibrariesAndKeepsTheLanguageWhenOneIsMissing)
{
    EXPECT_EQ(kEnglish, language.GetLanguage());
    EXPECT_EQ(GetOwnModule(), language.GetResourceModule());
    // Load's result tells the cases apart: 1 for switched, -1 for already current, -3 for no
    // library found.
    EXPECT_EQ(-1, language.Load(kEnglish, 0)) << "already current";

    EXPECT_EQ(1, language.Load(kGerman, 0));
    EXPECT_EQ(kGerman, language.GetLanguage());
    // With a library loaded, resources come from that module instead of the program's own.
    EXPECT_NE(GetOwnModule(), language.GetResourceModule());
    EXPECT_STREQ("TSTDEU0407.HLP", LangGetHelpFile());
    EXPECT_EQ("Eins", String(1));

    // A failed load must leave the language, the help file name and the strings as they were.
    EXPECT_EQ(-3, language.Load(kItalian, 0));
    EXPECT_EQ(kGerman, language.GetLanguage());
    EXPECT_STREQ("TSTDEU0407.HLP", LangGetHelpFile());
    EXPECT_EQ("Eins", String(1)) << "the German library stays in use";

    EXPECT_EQ(1, language.Load(kEnglish, 0)) << "back to the default";
    EXPECT_EQ(GetOwnModule(), language.GetResourceModule());
    EXPECT_EQ("One", String(1));
    EXPECT_STREQ("TSTENU0409.HLP", LangGetHelpFile());
}

TEST_F(Language, LibraryInTheCurrentFolderIsNotPickedUp)
{
    // A library planted where the current folder points (an order file's share) must not be
    // found: libraries come from the program's folder only.
    std::string dir = svtest::TempDir();
    std::string planted = dir + "\\TSTITA0410.DLL";
    // The German library under the name that Italian would have: if the current folder were
    // searched, the load would find a real library and return 1 instead of -3.
    ASSERT_TRUE(CopyFileA((GetProgramFolder() + "TSTDEU0407.DLL").c_str(), planted.c_str(), FALSE));
    char old[MAX_PATH];
    GetCurrentDirectoryA(sizeof old, old);
    ASSERT_TRUE(SetCurrentDirectoryA(dir.c_str()));
    EXPECT_EQ(-3, language.Load(kItalian, 0));
    // The current folder belongs to the whole process, so it is put back for the tests that
    // follow. The load above is checked with EXPECT, which does not leave the test before this
    // line.
    SetCurrentDirectoryA(old);
    EXPECT_EQ(kEnglish, language.GetLanguage());
}

TEST_F(Language, StringsMenusAndDialogsFallBackToTheOwnResources)
{
    ASSERT_EQ(1, language.Load(kGerman, 0));
    EXPECT_EQ("Zwei", String(2));
    // The fallback works string by string: 2 comes from the German library, while 3 comes from the
    // program though German stays loaded.
    EXPECT_EQ("Three", String(3)) << "missing in the library";
    EXPECT_EQ("<null>", String(77)) << "missing in both";

    HMENU translated = LangLoadMenu("TESTMENU");
    HMENU own = LangLoadMenu("OWNMENU");
    EXPECT_EQ("&Eigen", MenuItemText(translated));
    EXPECT_EQ("Own &only", MenuItemText(own));
    // Neither menu is attached to a window, so nothing else would destroy them.
    DestroyMenu(translated);
    DestroyMenu(own);
    EXPECT_EQ(nullptr, LangLoadMenu("NOMENU"));

    // Returning FALSE leaves all messages to the default dialog handling. The lambda captures
    // nothing, so it converts to a plain dialog procedure.
    auto quiet = [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; };
    HWND dialog = LangCreateDialogParam("TESTDLG", nullptr, quiet, 0);
    EXPECT_EQ("Deutscher Dialog", svtest::WindowText(dialog));
    DestroyWindow(dialog);
    dialog = LangCreateDialogParam("OWNDLG", nullptr, quiet, 0);
    EXPECT_EQ("Own only dialog", svtest::WindowText(dialog));
    DestroyWindow(dialog);

    // A modal dialog that only the program holds: the result of the retry comes back.
    auto endAtOnce = [](HWND d, UINT m, WPARAM, LPARAM p) -> INT_PTR {
        // The last argument of LangDialogBoxParam arrives here as the LPARAM, and ending the
        // dialog with it makes 7 the result of the call.
        if (m == WM_INITDIALOG)
            EndDialog(d, p);
        return FALSE;
    };
    EXPECT_EQ(7, LangDialogBoxParam("OWNDLG", nullptr, endAtOnce, 7));
    // No module holds this dialog, so the retry in the program's own resources fails too and -1
    // comes back.
    EXPECT_EQ(-1, LangDialogBoxParam("NODLG", nullptr, endAtOnce, 7));
}

TEST_F(Language, StringsRotateThroughThreeBuffers)
{
    // The raw pointers are kept on purpose: the String helper would copy the texts and hide which
    // buffer each call used.
    char* first = LangLoadString(1);
    char* second = LangLoadString(2);
    char* third = LangLoadString(3);
    char* fourth = LangLoadString(4);
    EXPECT_NE(first, second);
    EXPECT_NE(second, third);
    EXPECT_NE(first, third);
    EXPECT_EQ(first, fourth) << "the fourth result overwrites the first";
    EXPECT_STREQ("Two", second);
    EXPECT_STREQ("Three", third);
    // The first pointer now reads the fourth text, so a caller may rely on a result only until the
    // third call after it.
    EXPECT_STREQ("Four", first);
}

// The long string 5 of the test program: "line 000 of a long text; line 001 ...".
std::string LongText()
{
    std::string s;
    char part[32];
    // Each part has 25 characters, which fits part with its terminator, and 60 of them make 1500.
    // The format must match string 5 exactly, with the space at the end.
    for (int i = 0; i < 60; ++i) {
        std::snprintf(part, sizeof part, "line %03d of a long text; ", i);
        s += part;
    }
    return s;
}

// A string held past its turn is never freed memory: when its buffer comes round again for a text
// longer than it holds, the text goes to new room and the old room keeps its own text. The
// pointer reads its text or a later one of its buffer, never what others wrote into room
// given back (each buffer in turn).
TEST_F(Language, AStringHeldPastItsTurnIsNeverFreed)
{
    const std::string longer = LongText();
    // A round makes four calls on a ring of three buffers, so each round starts one buffer further
    // on and the three rounds hold each buffer once.
    for (int round = 0; round < 3; ++round) {
        char* held = LangLoadString(1);
        LangLoadString(2);
        LangLoadString(3);
        EXPECT_STREQ("One", held) << "two calls later";
        EXPECT_EQ(longer, String(5)) << "whole";  // the held one's buffer again, grown
        // Room given back would be taken by these.
        std::vector<std::unique_ptr<char[]>> others;
        // Blocks of 256 bytes filled with X would probably land in a small buffer that had been
        // freed, and the held pointer would then read X.
        for (int i = 0; i < 256; ++i) {
            others.emplace_back(new char[256]);
            std::memset(others.back().get(), 'X', 255);
            others.back()[255] = '\0';
        }
        const std::string now(held);
        // Either the old text or the beginning of the long one is accepted; a run of X is neither.
        EXPECT_TRUE(now == "One" || longer.compare(0, now.size(), now) == 0) << round << ": " << now.substr(0, 40);
    }
}

TEST_F(Language, TextsAreCopiesAndMissingOnesTakeTheFallback)
{
    const std::string kept = LangText(1, "fallback");
    // Three calls go once round the ring, so a text that still pointed into a buffer would have
    // changed.
    for (uint16_t id = 2; id <= 4; ++id)
        LangLoadString(id);  // every buffer handed out again
    EXPECT_EQ("One", kept);
    struct Case {
        uint16_t id;
        const char* fallback;
        const char* expected;
    } cases[] = {
        {2, "fallback", "Two"},
        {999, "fallback", "fallback"},
        {999, nullptr, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, LangText(c.id, c.fallback)) << c.id;
    EXPECT_EQ("", LangText(999)) << "the fallback of its own is the empty text";

    // The holder's own string reads as its text for as long as it is kept, null for none; a kept
    // text stays where it was handed out, one copy a text.
    const LangString one(1), none(999);
    // Unlike LangLoadString's result, this pointer must survive the five calls below, which go
    // round the ring more than once.
    const char* keptText = LangKeptText(2, "fallback");
    for (uint16_t id = 1; id <= 5; ++id)
        LangLoadString(id);
    EXPECT_STREQ("One", one);
    EXPECT_EQ(nullptr, static_cast<const char*>(none));
    EXPECT_STREQ("Two", keptText);
    // The same pointer comes back for the same id, and the other fallback is ignored because
    // string 2 exists.
    EXPECT_EQ(keptText, LangKeptText(2, "other"));
    EXPECT_STREQ("fallback", LangKeptText(999, "fallback"));
}

TEST_F(Language, ListShowsTheDefaultAndEveryInstalledLibrary)
{
    // German is loaded first so that the selected entry can be told from the default, which is
    // English.
    ASSERT_EQ(1, language.Load(kGerman, 0));
    HWND list = CreateWindowExA(0, "LISTBOX", "", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, list);
    language.FillLanguageList(list);
    int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
    // Each entry carries its language id as item data. The ids are compared as a set, because only
    // the default's place in the list is fixed.
    std::set<LRESULT> ids;
    for (int i = 0; i < count; ++i)
        ids.insert(SendMessageA(list, LB_GETITEMDATA, i, 0));
    EXPECT_EQ((std::set<LRESULT>{kEnglish, kGerman, kFrench}), ids);
    EXPECT_EQ(kEnglish, SendMessageA(list, LB_GETITEMDATA, 0, 0)) << "the default comes first";
    LRESULT selected = SendMessageA(list, LB_GETCURSEL, 0, 0);
    ASSERT_NE(LB_ERR, selected);
    EXPECT_EQ(kGerman, SendMessageA(list, LB_GETITEMDATA, selected, 0));
    char text[64] = "";
    SendMessageA(list, LB_GETTEXT, selected, reinterpret_cast<LPARAM>(text));
    char expected[64] = "";
    // The expected name is asked from Windows without the user's overrides, so the test does not
    // depend on the display language of the machine.
    GetLocaleInfoA(MAKELCID(kGerman, SORT_DEFAULT), LOCALE_SLANGUAGE | LOCALE_NOUSEROVERRIDE, expected, sizeof expected);
    EXPECT_STREQ(expected, text);
    DestroyWindow(list);
}

// Selects the entry that carries the id; if none does, the selection stays as it was. LB_SETCURSEL
// sends no notification to the dialog, so this alone does not count as a choice.
void SelectItem(HWND list, uint16_t id)
{
    int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i)
        if (SendMessageA(list, LB_GETITEMDATA, i, 0) == id)
            SendMessageA(list, LB_SETCURSEL, i, 0);
}

TEST_F(Language, SelectionDialogLoadsTheChosenLanguage)
{
    enum Action { kOk, kDoubleClick, kCancel, kOkOnCurrent };
    struct Case {
        const char* what;
        Action action;
        uint16_t pick;
        int result;
        uint16_t language;
    } cases[] = {
        {"OK", kOk, kFrench, 1, kFrench},
        {"double click", kDoubleClick, kGerman, 1, kGerman},
        {"Cancel", kCancel, kFrench, 0, kGerman},
        {"OK on the current language", kOkOnCurrent, kGerman, 0, kGerman},
    };
    for (const Case& c : cases) {
        // The answerer has to exist before SelectLanguage is called, because that call does not
        // return until the dialog has been answered.
        svtest::DialogAnswerer answer("Language selection", [&](HWND dialog) {
            HWND list = GetDlgItem(dialog, IDC_LANGSEL_LIST);
            SelectItem(list, c.pick);
            switch (c.action) {
            case kOk:
            case kOkOnCurrent:
                svtest::ClickDialogButton(dialog, IDOK);
                break;
            case kDoubleClick:
                // This is the notification that a list box sends to its parent on a double click;
                // sending it directly needs no mouse input.
                SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_LANGSEL_LIST, LBN_DBLCLK),
                             reinterpret_cast<LPARAM>(list));
                break;
            case kCancel:
                svtest::ClickDialogButton(dialog, IDCANCEL);
                break;
            }
        });
        EXPECT_EQ(c.result, language.SelectLanguage(nullptr)) << c.what;
        EXPECT_TRUE(answer.Answered()) << c.what;
        EXPECT_FALSE(answer.Failed()) << c.what;
        EXPECT_EQ(c.language, language.GetLanguage()) << c.what;
    }
}

TEST_F(Language, SelectionDialogStaysOpenWithoutASelection)
{
    bool stayed = false;
    svtest::DialogAnswerer answer("Language selection", [&](HWND dialog) {
        // An index of -1 removes the selection, so OK has nothing to load.
        SendMessageA(GetDlgItem(dialog, IDC_LANGSEL_LIST), LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        svtest::ClickDialogButton(dialog, IDOK);
        // Read right after OK and before Cancel, which then has to close the dialog so that
        // SelectLanguage returns.
        stayed = IsWindow(dialog) && IsWindowVisible(dialog);
        svtest::ClickDialogButton(dialog, IDCANCEL);
    });
    EXPECT_EQ(0, language.SelectLanguage(nullptr));
    EXPECT_TRUE(stayed);
}

class DoubleClick : public ::testing::Test {
protected:
    // The window is not shown. The cursor is put at a known point, from which the movement test
    // measures, and messages left from the setup are pumped away before the test posts its own.
    void SetUp() override
    {
        window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, window);
        SetCursorPos(300, 300);
        svtest::PumpMessages();
    }
    void TearDown() override { DestroyWindow(window); }
    HWND window = nullptr;
};

TEST_F(DoubleClick, SecondClickIsTakenFromTheQueue)
{
    // The second click is already waiting when the call starts, so it can be found without real
    // mouse input.
    PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    EXPECT_EQ(1, IsDblClick(window, WM_LBUTTONDOWN));
    MSG msg;
    // Looks without removing; a click left behind would be handled again as a separate one.
    EXPECT_FALSE(PeekMessageA(&msg, window, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_NOREMOVE)) << "removed";
}

TEST_F(DoubleClick, NoSecondClickWithinTheDoubleClickTime)
{
    PostMessageA(window, WM_RBUTTONDOWN, 0, 0);  // another message does not count
    DWORD start = GetTickCount();
    EXPECT_EQ(0, IsDblClickEx(window, WM_LBUTTONDOWN, LoadCursorA(nullptr, IDC_CROSS)));
    DWORD elapsed = GetTickCount() - start;
    // GetTickCount advances in steps of some 10 to 16 ms, so the measured time may look a little
    // short; 20 ms allow for that. The upper limit leaves a second for a busy machine.
    EXPECT_GE(elapsed + 20, GetDoubleClickTime());
    EXPECT_LT(elapsed, GetDoubleClickTime() + 1000);
    MSG msg;
    // The wait may take only the button message it was asked for, so the right click must still be
    // there.
    EXPECT_TRUE(PeekMessageA(&msg, window, WM_RBUTTONDOWN, WM_RBUTTONDOWN, PM_REMOVE)) << "left in the queue";
}

TEST_F(DoubleClick, CursorLeavingTheRectangleEndsTheWaitAtOnce)
{
    // A long double-click time for this test, so that "ended by the move" stays clear of
    // "ended by the time" even when a loaded machine delays the mover thread.
    const UINT savedTime = GetDoubleClickTime();
    // The double-click time is a setting of the whole session, so the old value is put back below.
    SetDoubleClickTime(8000);
    const int dx = GetSystemMetrics(SM_CXDOUBLECLK);
    std::atomic<DWORD> movedOut{0};
    std::thread mover([dx, &movedOut] {
        Sleep(50);
        // With dx = 4, x = 304 is the last position that counts as inside and 305 ends the wait.
        SetCursorPos(300 + dx, 300);  // on the edge: still inside
        Sleep(50);
        // Taken before the move, so a wait that the move ended cannot have an earlier end time.
        movedOut = GetTickCount();
        SetCursorPos(300 + dx + 1, 300);
    });
    DWORD start = GetTickCount();
    int result = IsDblClick(window, WM_LBUTTONDOWN);
    // Read before the join, so that waiting for the thread is not counted as part of the call.
    DWORD end = GetTickCount();
    // After the join the mover has stored its time and no longer moves the cursor.
    mover.join();
    SetDoubleClickTime(savedTime);
    EXPECT_EQ(0, result);
    // The signed difference stays right when the tick counter wraps. A negative one means the wait
    // ended before the cursor left, for instance already on the edge.
    EXPECT_GE(LONG(end - movedOut.load()), 0) << "the edge is inside the rectangle";
    EXPECT_LT(end - start, 6000u) << "ended by the move, not by the time";
}

}  // namespace
