#include "runtime/win/YrnMessageBox.h"
#include "common/LangMessageBox.h"
#include "common/tests/support/SvTestSupport.h"
#include "common/tests/support/OperatorInput.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

HINSTANCE Exe() { return GetModuleHandleA(nullptr); }

// The button that ends a box the dismissal under test left open.
int g_fallback = IDNO;

// Shows a box and lets act look at it; the box's result.
int ShowAndAct(HWND owner, const char* text, const char* caption, UINT type, const void* placement, UINT flags,
               std::function<void(HWND)> act)
{
    svtest::DialogAnswerer answer(caption, act);
    int result = YrnMessageBox(owner, text, caption, type, Exe(), placement, flags);
    EXPECT_TRUE(answer.Answered()) << caption;
    EXPECT_FALSE(answer.Failed()) << caption;
    return result;
}

class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        owner = CreateWindowExA(0, "STATIC", "Owner", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 120, 90, 640, 420,
                                nullptr, nullptr, Exe(), nullptr);
        ASSERT_NE(nullptr, owner);
    }
    void TearDown() override { DestroyWindow(owner); }
    HWND owner = nullptr;
};

struct SetCase {
    UINT type;
    std::vector<int> ids;
    std::vector<std::string> texts;
};

TEST_F(MessageBoxTest, ButtonsAndIdentifiersPerButtonSet)
{
    const SetCase cases[] = {
        {MB_OK, {IDOK}, {"&Ok"}},
        {MB_OKCANCEL, {IDOK, IDCANCEL}, {"&Ok", "&Cancel"}},
        {MB_ABORTRETRYIGNORE, {IDABORT, IDRETRY, IDIGNORE}, {"&Abort", "&Retry", "&Ignore"}},
        {MB_YESNOCANCEL, {IDYES, IDNO, IDCANCEL}, {"&Yes", "&No", "&Cancel"}},
        {MB_YESNO, {IDYES, IDNO}, {"&Yes", "&No"}},
        {MB_RETRYCANCEL, {IDRETRY, IDCANCEL}, {"&Retry", "&Cancel"}},
    };
    for (const SetCase& c : cases) {
        SCOPED_TRACE(c.type);
        // Every button answers with its own identifier; the others are absent.
        for (size_t pick = 0; pick < c.ids.size(); ++pick) {
            int result = ShowAndAct(owner, "Question?", "Sets", c.type, owner, 3, [&](HWND box) {
                for (int id = IDOK; id <= IDNO; ++id) {
                    bool expected = std::find(c.ids.begin(), c.ids.end(), id) != c.ids.end();
                    EXPECT_EQ(expected, GetDlgItem(box, id) != nullptr) << id;
                }
                int x = -1;
                for (size_t i = 0; i < c.ids.size(); ++i) {
                    HWND b = GetDlgItem(box, c.ids[i]);
                    ASSERT_NE(nullptr, b);
                    EXPECT_EQ(c.texts[i], svtest::WindowText(b));
                    RECT r;
                    GetWindowRect(b, &r);
                    EXPECT_GT(r.left, x) << "buttons left to right";
                    x = r.left;
                }
                EXPECT_EQ("Question?", svtest::WindowText(GetDlgItem(box, 59999)));
                EXPECT_EQ(nullptr, GetDlgItem(box, 60000));  // no icon asked for
                svtest::ClickDialogButton(box, c.ids[pick]);
            });
            EXPECT_EQ(c.ids[pick], result);
        }
    }
}

TEST_F(MessageBoxTest, RefusedArgumentsShowNothing)
{
    EXPECT_EQ(-1, YrnMessageBox(owner, "t", "c", 6, Exe(), owner, 3));         // no such button set
    EXPECT_EQ(-1, YrnMessageBox(owner, "t", "c", 0x0F, Exe(), owner, 3));      // nor this
    EXPECT_EQ(-1, YrnMessageBox(owner, "t", "c", MB_OK, Exe(), nullptr, 3));    // placement missing
    EXPECT_EQ(-1, YrnMessageBox(owner, "t", "c", MB_OK, Exe(), nullptr, 0x20)); // point missing
    EXPECT_EQ(nullptr, svtest::FindThreadDialog(nullptr));
}

// Escape, the close box and Enter, for boxes with and without a Cancel button.
TEST_F(MessageBoxTest, EscapeCloseBoxAndDefaultButton)
{
    struct Case {
        UINT type;
        bool closeCommand;  // else Escape
        int expected;       // IDNO/IDRETRY below: the dismissal was ignored
    } cases[] = {
        {MB_YESNO | MB_ICONQUESTION, false, IDNO},
        {MB_YESNO | MB_ICONQUESTION, true, IDNO},
        {MB_ABORTRETRYIGNORE, false, IDRETRY},
        {MB_ABORTRETRYIGNORE, true, IDRETRY},
        {MB_OK, false, IDOK},
        {MB_OK, true, IDOK},
        {MB_YESNOCANCEL, false, IDCANCEL},
        {MB_OKCANCEL, true, IDCANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << (c.closeCommand ? " close" : " escape"));
        int fallback = (c.type & 0x0F) == MB_ABORTRETRYIGNORE ? IDRETRY : IDNO;
        g_fallback = fallback;
        int result = ShowAndAct(owner, "Really?", "Dismiss", c.type, owner, 3, [&](HWND box) {
            // The close box clicked, or Esc pressed, in the box's own loop.
            if (c.closeCommand)
                EXPECT_TRUE(optest::ClickCloseBox(box)) << "no close box in sight";
            else
                EXPECT_TRUE(optest::KeyTo(box, {VK_ESCAPE}));
            // The test's way out when the dismissal did not end the box, not an operator's step:
            // the fallback button, a while after the input has been taken.
            SetTimer(box, 1, 1500, [](HWND w, UINT, UINT_PTR id, DWORD) {
                KillTimer(w, id);
                PostMessageA(w, WM_COMMAND, MAKEWPARAM(g_fallback, BN_CLICKED), 0);
            });
        });
        EXPECT_EQ(c.expected, result);
    }

    // Enter answers the caller's default button.
    const struct {
        UINT type;
        int expected;
    } defaults[] = {
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_YESNO, IDYES},
        {MB_OK | MB_DEFBUTTON3, IDOK},  // past the last button: the first one
    };
    for (const auto& d : defaults) {
        SCOPED_TRACE(d.type);
        int result = ShowAndAct(owner, "Delete the piece?", "Default", d.type, owner, 3, [&](HWND box) {
            EXPECT_EQ(GetDlgItem(box, d.expected), GetFocus());
            EXPECT_EQ(d.expected, LOWORD(SendMessageA(box, DM_GETDEFID, 0, 0)));
            EXPECT_TRUE(optest::KeyTo(box, {VK_RETURN}));
        });
        EXPECT_EQ(d.expected, result);
    }
}

RECT BoxRectFor(HWND owner, const void* placement, UINT flags, const char* text = "Where am I?")
{
    RECT box = {};
    ShowAndAct(owner, text, "Placed", MB_OK, placement, flags, [&](HWND b) {
        GetWindowRect(b, &box);
        svtest::ClickDialogButton(b, IDOK);
    });
    return box;
}

TEST_F(MessageBoxTest, PlacementRules)
{
    RECT o;
    GetWindowRect(owner, &o);
    RECT desk;
    GetWindowRect(GetDesktopWindow(), &desk);

    // A centred box has its middle on the middle of what it is centred on (within the pixel
    // that an odd difference of widths leaves).
    auto expectCentredOn = [](const RECT& b, double cx, double cy) {
        EXPECT_NEAR(cx, (b.left + b.right) / 2.0, 1.0);
        EXPECT_NEAR(cy, (b.top + b.bottom) / 2.0, 1.0);
    };
    const double ocx = (o.left + o.right) / 2.0, ocy = (o.top + o.bottom) / 2.0;

    RECT b = BoxRectFor(owner, owner, 3);  // centred on the owner
    const int w = b.right - b.left, h = b.bottom - b.top;
    expectCentredOn(b, ocx, ocy);

    YrnMsgBoxPlacement centre = {0, 0, owner};
    b = BoxRectFor(owner, &centre, 0x300);
    expectCentredOn(b, ocx, ocy);

    // From x 400 to the owner's right edge, from the owner's top to y 300.
    YrnMsgBoxPlacement span = {400, -300, owner};
    b = BoxRectFor(owner, &span, 0x300);
    expectCentredOn(b, (400 + o.right) / 2.0, (o.top + 300) / 2.0);

    b = BoxRectFor(owner, nullptr, 0x10);
    expectCentredOn(b, desk.right / 2.0, desk.bottom / 2.0);

    POINT at = {50, 60};
    b = BoxRectFor(owner, &at, 0x60);
    EXPECT_EQ(50, b.left);
    EXPECT_EQ(60, b.top);
    const POINT middle = {300, 200};  // far enough from the edges for the whole box
    b = BoxRectFor(owner, &middle, 0x0C);  // centred on the point
    expectCentredOn(b, 300, 200);
    EXPECT_EQ(w, b.right - b.left);
    EXPECT_EQ(h, b.bottom - b.top);

    // Only x by the owner: y stays where the template put it.
    RECT onlyX = BoxRectFor(owner, owner, 1);
    RECT none = BoxRectFor(owner, owner, 0);  // template position shifted by the owner's corner
    EXPECT_NEAR(ocx, (onlyX.left + onlyX.right) / 2.0, 1.0);
    EXPECT_EQ(onlyX.top + o.top, none.top);
}

// A placement that would put the box off the screen (a shift meant for another monitor) ends
// inside the work area, as near to it as the screen allows; one on the screen is kept.
TEST_F(MessageBoxTest, PlacementOffTheScreenIsClampedIntoTheWorkArea)
{
    RECT work;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    const RECT probe = BoxRectFor(owner, nullptr, 0x10);
    const int w = probe.right - probe.left, h = probe.bottom - probe.top;
    const struct {
        POINT at;
        LONG left, top;
    } cases[] = {
        {{-637, 0}, work.left, 0},
        {{-637, -400}, work.left, work.top},
        {{work.right - 10, work.bottom - 5}, work.right - w, work.bottom - h},
        {{50, 60}, 50, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.at.x) + "," + std::to_string(c.at.y));
        const RECT b = BoxRectFor(owner, &c.at, 0x60);
        EXPECT_EQ(c.left, b.left);
        EXPECT_EQ(std::max(c.top, work.top), b.top);
        EXPECT_EQ(w, b.right - b.left);
    }
}

TEST_F(MessageBoxTest, SizeFollowsTextCaptionAndButtons)
{
    auto size = [&](const char* text, const char* caption) {
        SIZE s = {};
        ShowAndAct(owner, text, caption, MB_OK, owner, 3, [&](HWND b) {
            RECT r;
            GetWindowRect(b, &r);
            s.cx = r.right - r.left;
            s.cy = r.bottom - r.top;
            svtest::ClickDialogButton(b, IDOK);
        });
        return s;
    };
    SIZE small = size("Hi", "C");
    SIZE wideCaption = size("Hi", "A caption much longer than the single button of the box is wide");
    EXPECT_GT(wideCaption.cx, small.cx);
    EXPECT_EQ(small.cy, wideCaption.cy);
    SIZE oneLine = size("Hi there, a longer line", "C");
    EXPECT_EQ(small.cy, oneLine.cy);  // one short line: 20 units of text height reserved anyway
    std::string tall;
    for (int i = 0; i < 12; ++i)
        tall += "line\n";
    EXPECT_GT(size(tall.c_str(), "C").cy, small.cy);

    // A text far beyond any scratch size arrives whole.
    std::string longText;
    for (int i = 0; i < 40; ++i)
        longText += "A rather long line of a message that the operator has to read.\n";
    std::string shown;
    ShowAndAct(owner, longText.c_str(), "Long", MB_OK, nullptr, 0x10, [&](HWND b) {
        shown = svtest::WindowText(GetDlgItem(b, 59999));
        svtest::ClickDialogButton(b, IDOK);
    });
    EXPECT_EQ(longText, shown);
}

// A long text is broken at five eighths of the screen's width, as the box measures it in the font
// it draws it in: the box is that wide (with its icon and frame), not nearly the whole screen.
TEST_F(MessageBoxTest, ALongTextMakesTheBoxFiveEighthsOfTheScreenWide)
{
    std::string advice;
    for (int i = 0; i < 9; ++i)
        advice += "Take the points away with \"Delete last digitized point\" back to point 4, then go on. ";
    const int screen = GetSystemMetrics(SM_CXSCREEN);
    int box = 0, textWidth = 0, textHeight = 0, lineHeight = 0;
    ShowAndAct(owner, advice.c_str(), "Advice", MB_OK | MB_ICONEXCLAMATION, owner, 3, [&](HWND b) {
        RECT r, t;
        GetWindowRect(b, &r);
        const HWND textControl = GetDlgItem(b, 59999);
        GetClientRect(textControl, &t);
        box = r.right - r.left;
        textWidth = t.right;
        textHeight = t.bottom;
        // The height of a line in the control's own font.
        HDC dc = GetDC(textControl);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(textControl, WM_GETFONT, 0, 0)));
        TEXTMETRICA tm = {};
        GetTextMetricsA(dc, &tm);
        RECT need = {0, 0, t.right, 0};
        DrawTextA(dc, advice.c_str(), -1, &need, DT_CALCRECT | DT_WORDBREAK);
        SelectObject(dc, old);
        ReleaseDC(textControl, dc);
        lineHeight = tm.tmHeight;
        EXPECT_LE(need.bottom, textHeight) << "the text's lines fit into its control";
        svtest::ClickDialogButton(b, IDOK);
    });
    EXPECT_GT(textWidth, screen * 5 / 8 * 9 / 10) << "the text as wide as five eighths of the screen";
    EXPECT_LE(textWidth, screen * 5 / 8 + 4 * lineHeight) << "the text as wide as five eighths of the screen";
    EXPECT_LE(box, screen * 5 / 8 + 100) << "the box: the text, its icon and its frame";
}

TEST_F(MessageBoxTest, QuestionIconAndScreenshot)
{
    int result = ShowAndAct(owner, "Save the changes to the order\nbefore closing?", "Order",
                            MB_YESNOCANCEL | MB_ICONQUESTION, owner, 3, [&](HWND b) {
                                EXPECT_NE(nullptr, GetDlgItem(b, 60000));
                                RECT icon, text;
                                GetWindowRect(GetDlgItem(b, 60000), &icon);
                                GetWindowRect(GetDlgItem(b, 59999), &text);
                                EXPECT_LT(icon.right, text.left + 4);
                                svtest::PumpMessages(100);
                                svtest::SaveScreenshot("message_box_question");
                                svtest::ClickDialogButton(b, IDYES);
                            });
    EXPECT_EQ(IDYES, result);
}

TEST_F(MessageBoxTest, LanguageMessageBoxFormatsItsResourceText)
{
    struct Case {
        uint16_t text;
        std::string expected;
    };
    std::string big(1400, 'z');
    std::string text, caption;
    auto read = [&](HWND b) {
        text = svtest::WindowText(GetDlgItem(b, 59999));
        caption = svtest::WindowText(b);
        svtest::ClickDialogButton(b, IDOK);
    };
    {
        svtest::DialogAnswerer answer(nullptr, read);
        EXPECT_EQ(IDOK, LangMessageBox(owner, 500, 501, MB_OK, "Heel", 12));
    }
    EXPECT_EQ("Piece Heel has 12 points", text);
    EXPECT_EQ("Checking", caption);
    {
        svtest::DialogAnswerer answer(nullptr, read);
        EXPECT_EQ(IDOK, LangMessageBox(owner, 502, 501, MB_OK, big.c_str()));
    }
    EXPECT_EQ(big, text);  // whole, whatever its length
    {
        svtest::DialogAnswerer answer(nullptr, read);
        EXPECT_EQ(IDOK, LangMessageBox(nullptr, 999, 998, MB_OK));  // no owner: the desktop's centre
    }
    EXPECT_EQ("message 999", text);
    EXPECT_EQ("", caption);
}

}  // namespace
