// The preview's frame window (toolbar, status bar, commands, keys, go-to-page), its step mode
// and its settings with the two pages, driven by real messages under the virtual display.
#include "preview/tests/PreviewFixture.h"
#include "preview/core/PreviewSettings.h"
#include "common/OPT_RegOptions.h"
#include "common/OPT_WindowPos.h"
#include "runtime/CLS_FIFO.h"
#include <cmath>
#include <cstdio>
#include <cstring>
#include <commctrl.h>
#include <prsht.h>
#include <atomic>
#include <functional>
#include <string>

namespace {

const char kRoot[] = "TestRoot";
const char kApp[] = "PreviewTest";

std::atomic<int> g_beeps{0};
void CountBeep(UINT) { ++g_beeps; }

LRESULT ButtonState(PreviewWindow* w, int id)
{
    return SendMessageA(w->toolbar, TB_GETSTATE, WPARAM(id), 0);
}

bool Enabled(PreviewWindow* w, int id)
{
    return (ButtonState(w, id) & TBSTATE_ENABLED) != 0;
}

// A click on a toolbar button at its rectangle: the release is queued first, the press sent.
void ClickButton(PreviewWindow* w, int id)
{
    const int index = int(SendMessageA(w->toolbar, TB_COMMANDTOINDEX, WPARAM(id), 0));
    RECT r = {};
    SendMessageA(w->toolbar, TB_GETITEMRECT, WPARAM(index), LPARAM(&r));
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    SendMessageA(w->toolbar, WM_MOUSEMOVE, 0, at);
    SendMessageA(w->toolbar, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(w->toolbar, WM_LBUTTONUP, 0, at);
    svtest::PumpMessages(20);
}

void Command(PreviewWindow* w, int id)
{
    SendMessageA(w->frame, WM_COMMAND, WPARAM(id), 0);
}

void DeleteSettings()
{
    OPT_RegOptions reg(kRoot, kApp, "Preview2D");
    reg.DeleteKey(kRoot, kApp, "Preview2D", 1);
}

class PreviewFrameTest : public PreviewTest {
protected:
    void SetUp() override
    {
        PreviewTest::SetUp();
        DeleteSettings();
        g_beeps = 0;
        pv::SetBeepHook(CountBeep);
    }
    void TearDown() override
    {
        pv::SetBeepHook(nullptr);
        PreviewTest::TearDown();
        DeleteSettings();
    }
    // A handle whose data came in `pages` pages of `records` points each, at 1 step per mm.
    int32_t WithPages(int pages, int records)
    {
        int32_t h = Opened(1.0f);
        pv::StartData(h);
        for (int p = 0; p < pages; ++p) {
            if (p > 0)
                pv::NewPage(h);
            for (int i = 0; i < records; ++i)
                pv::Point(h, float(10 + i * 3), float(10 + (i % 7) * 4), uint8_t(i > 0), 1);
        }
        pv::EndData(h);
        svtest::PumpMessages(50);
        return h;
    }
};

TEST_F(PreviewFrameTest, PagesWrapSpeedStepsAndToolbarStates)
{
    int32_t h = Opened(1.0f);
    PreviewWindow* w = pv::WindowOf(h);
    ASSERT_NE(nullptr, w->toolbar);
    EXPECT_EQ(29, SendMessageA(w->toolbar, TB_BUTTONCOUNT, 0, 0));
    // While data are written: keys do nothing, the close and speed buttons are off.
    pv::StartData(h);
    pv::Point(h, 1, 1, 0, 1);
    svtest::PumpMessages(20);
    SendMessageA(w->frame, WM_CHAR, 'F', 0);
    SendMessageA(w->frame, WM_CHAR, 'L', 0);
    EXPECT_EQ(0, w->speedDelay);
    EXPECT_FALSE(Enabled(w, 16));
    EXPECT_FALSE(Enabled(w, 2016));
    EXPECT_FALSE(Enabled(w, 2018));
    EXPECT_EQ("\tWriting data... ", Status(w, 3));
    pv::NewPage(h);
    pv::Point(h, 2, 2, 1, 1);
    pv::Point(h, 3, 3, 1, 1);
    pv::NewPage(h);
    pv::Point(h, 4, 4, 1, 1);
    pv::EndData(h);
    svtest::PumpMessages(50);
    EXPECT_TRUE(Enabled(w, 16));
    EXPECT_EQ("\tPage 1 of 3", Status(w, 1));
    EXPECT_TRUE(WaitFor([&] { return Status(w, 3) == "\tReady"; }, 5000)) << Status(w, 3);
    // Page 1 holds one record: the zoom buttons are off; page 2 holds two.
    EXPECT_FALSE(Enabled(w, 2009));
    ClickButton(w, 2002);  // previous from the first: the last
    EXPECT_EQ(3, w->currentPage);
    EXPECT_EQ("\tPage 3 of 3", Status(w, 1));
    ClickButton(w, 2003);  // next from the last: the first
    EXPECT_EQ(1, w->currentPage);
    ClickButton(w, 2003);
    EXPECT_EQ(2, w->currentPage);
    EXPECT_TRUE(Enabled(w, 2009));
    // Go to page: the second entry, then Cancel.
    Command(w, 2001);
    {
        svtest::DialogAnswerer pick("Go to page", [](HWND d) {
            SendDlgItemMessageA(d, 1120, LB_SETCURSEL, 1, 0);
            svtest::ClickDialogButton(d, IDOK);
        });
        Command(w, 2005);
        EXPECT_TRUE(pick.Answered());
    }
    EXPECT_EQ(2, w->currentPage);
    {
        svtest::DialogAnswerer cancel("Go to page", [](HWND d) { svtest::ClickDialogButton(d, IDCANCEL); });
        Command(w, 2005);
        EXPECT_TRUE(cancel.Answered());
    }
    EXPECT_EQ(2, w->currentPage);
    // Speed: 39 decreases give 78, the fortieth 79 (low speed 40), then 2017 gives 77.
    struct SpeedCase {
        int presses, command, delay;
        const char* text;
    };
    const SpeedCase speeds[] = {{1, 2016, 2, "\tMedium speed 2"},
                                {38, 2016, 78, "\tLow speed 40"},
                                {1, 2016, 79, "\tLow speed 40"},
                                {1, 2016, 79, "\tLow speed 40"},
                                {1, 2017, 77, "\tLow speed 39"}};
    for (const SpeedCase& s : speeds) {
        for (int i = 0; i < s.presses; ++i)
            Command(w, s.command);
        EXPECT_EQ(s.delay, w->speedDelay);
        EXPECT_EQ(s.text, Status(w, 2));
    }
    Command(w, 2016);
    Command(w, 2016);
    EXPECT_FALSE(Enabled(w, 2016));  // at 79
    EXPECT_TRUE(Enabled(w, 2017));
    // Keys on complete data: "F" is faster, "S" the step mode.
    SendMessageA(w->frame, WM_CHAR, 'F', 0);
    EXPECT_EQ(77, w->speedDelay);
    SendMessageA(w->frame, WM_CHAR, 's', 0);
    EXPECT_NE(0u, w->flags.load() & PWF_STEPMODE);
    EXPECT_TRUE((ButtonState(w, 2018) & TBSTATE_CHECKED) != 0);
    EXPECT_FALSE(Enabled(w, 2001));  // paging is off in step mode
    EXPECT_TRUE(Enabled(w, 2019));
    EXPECT_EQ("\tWaiting for next step..", Status(w, 2));
    SendMessageA(w->frame, WM_CHAR, 'S', 0);
    EXPECT_EQ(0u, w->flags.load() & PWF_STEPMODE);
    // A zoom step the view refuses beeps and keeps the view.
    KUKUCView before = {};
    w->view->GetView(&before);
    for (int i = 0; i < 40; ++i)
        Command(w, 2010);
    KUKUCView after = {};
    w->view->GetView(&after);
    Command(w, 2010);
    KUKUCView refused = {};
    w->view->GetView(&refused);
    EXPECT_EQ(after.scale, refused.scale);
    EXPECT_GT(after.scale, before.scale);
    w->StopRequest();
}

TEST_F(PreviewFrameTest, PointerPositionInTheThreeUnits)
{
    int32_t h = WithPages(1, 20);
    PreviewWindow* w = pv::WindowOf(h);
    w->StopRequest();
    RECT c = {};
    GetClientRect(w->viewWindow, &c);
    const int x = c.right / 2, y = c.bottom / 2;
    tagFPOINT world = {};
    w->view->DevToWorldF(&world, x, y);
    struct UnitCase {
        int unit;
        const char* format;
        double factor;
        const char* name;
    };
    const UnitCase cases[] = {{0, "\t%0+.0fX : %0+.0fY %s", 0.01, "Steps"},
                              {1, "\t%0+.2fX : %0+.2fY %s", 0.01, "mm"},
                              {2, "\t%0+.2fX : %0+.2fY %s", 0.01 / 0.0254, "in/1000"}};
    for (const UnitCase& u : cases) {
        w->unit = u.unit;
        svtest::SendMouseMove(w->viewWindow, x, y);
        char want[128];
        snprintf(want, sizeof want, u.format, world.x * u.factor, world.y * u.factor, u.name);
        const std::string got = Status(w, 0);
        if (u.unit == 2) {  // the inch of the units table is a hair longer than 25.4 mm
            EXPECT_EQ(0u, got.find("\t+")) << got;
            EXPECT_NE(std::string::npos, got.find("in/1000"));
            double gx = 0, gy = 0;
            sscanf(got.c_str() + 1, "%lfX : %lfY", &gx, &gy);
            EXPECT_NEAR(world.x * u.factor, gx, 0.05 * std::fabs(world.x * u.factor) + 0.02);
        } else {
            EXPECT_EQ(want, got);
        }
    }
    // A unit of no meaning leaves the text as it was.
    const std::string kept = Status(w, 0);
    w->unit = 7;
    svtest::SendMouseMove(w->viewWindow, x + 5, y + 5);
    EXPECT_EQ(kept, Status(w, 0));
}

// The pointer's part holds six-digit step values whole at the window's first width and wider
// (a clipped "+400578X" read "00578X").
TEST_F(PreviewFrameTest, PointerPartHoldsSixDigitStepValues)
{
    int32_t h = WithPages(1, 20);
    PreviewWindow* w = pv::WindowOf(h);
    w->StopRequest();
    for (const char* text : {"+400578X : +400579Y Steps", "-400578X : -400579Y Steps", "+4005.78X : +4005.79Y mm"}) {
        for (int width : {613, 900}) {
            RECT frame = {};
            GetWindowRect(w->frame, &frame);
            SetWindowPos(w->frame, nullptr, 0, 0, width, frame.bottom - frame.top, SWP_NOMOVE | SWP_NOZORDER);
            svtest::PumpMessages(50);
            SIZE size = {};
            HDC dc = GetDC(w->status);
            HGDIOBJ old = SelectObject(dc, HFONT(SendMessageA(w->status, WM_GETFONT, 0, 0)));
            GetTextExtentPoint32A(dc, text, int(strlen(text)), &size);
            SelectObject(dc, old);
            ReleaseDC(w->status, dc);
            RECT part = {};
            ASSERT_TRUE(SendMessageA(w->status, SB_GETRECT, 0, LPARAM(&part)));
            int borders[3] = {};
            SendMessageA(w->status, SB_GETBORDERS, 0, LPARAM(borders));
            EXPECT_GE(part.right - part.left - 2 * borders[2], size.cx) << text << " at " << width;
        }
    }
    SendMessageA(w->status, SB_SETTEXTA, 0, LPARAM("\t+400578X : +400579Y Steps"));
    RedrawWindow(w->frame, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    svtest::SaveScreenshot("preview_pointer_six_digits");
}

// The page, the speed and the message read whole at the window's first width and wider, next
// to the pointer's widest text: each text the bar shows (and the longest of its kind) fits its
// part. ("Page 1 of 1" and "Fast speed" were clipped to make room for the cutter command.)
TEST_F(PreviewFrameTest, PageSpeedAndMessageReadWhole)
{
    int32_t h = WithPages(1, 20);
    PreviewWindow* w = pv::WindowOf(h);
    w->StopRequest();
    auto fits = [&](int part, const std::string& text) {
        SIZE size = {};
        HDC dc = GetDC(w->status);
        HGDIOBJ old = SelectObject(dc, HFONT(SendMessageA(w->status, WM_GETFONT, 0, 0)));
        GetTextExtentPoint32A(dc, text.c_str(), int(text.size()), &size);
        SelectObject(dc, old);
        ReleaseDC(w->status, dc);
        RECT r = {};
        SendMessageA(w->status, SB_GETRECT, WPARAM(part), LPARAM(&r));
        int borders[3] = {};
        SendMessageA(w->status, SB_GETBORDERS, 0, LPARAM(borders));
        return r.right - r.left - 2 * borders[2] >= size.cx;
    };
    for (int width : {613, 900}) {
        RECT frame = {};
        GetWindowRect(w->frame, &frame);
        SetWindowPos(w->frame, nullptr, 0, 0, width, frame.bottom - frame.top, SWP_NOMOVE | SWP_NOZORDER);
        svtest::PumpMessages(50);
        SendMessageA(w->status, SB_SETTEXTA, 0, LPARAM("\t-00000.00X : -00000.00Y in/1000"));
        RedrawWindow(w->frame, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        svtest::SaveScreenshot("preview_status_at_" + std::to_string(width));
        const struct {
            int part;
            std::string text;
        } rows[] = {{1, Status(w, 1).substr(1)}, {2, Status(w, 2).substr(1)}, {3, Status(w, 3).substr(1)},
                    {1, "Page 888 of 888"},    {2, "Medium speed 20"},     {2, "Waiting for next step.."},
                    {3, "Writing data... "}};
        for (const auto& r : rows)
            EXPECT_TRUE(fits(r.part, r.text)) << "\"" << r.text << "\" in part " << r.part << " at " << width;
    }
    EXPECT_EQ("\tPage 1 of 1", Status(w, 1));
    EXPECT_EQ("\tFast speed 1", Status(w, 2));
}

TEST_F(PreviewFrameTest, StepModeDrawsOneRecordPerClickWithItsInstruction)
{
    int32_t h = Opened(1.0f);
    PreviewWindow* w = pv::WindowOf(h);
    pv::StartData(h);
    pv::Point(h, 12.5f, 7.0f, 0, 1);   // PU
    pv::Point(h, 20.0f, 7.0f, 1, 1);   // PD
    pv::Point(h, 20.0f, 15.0f, 1, 2);  // PD on layer 1: SP 2 first
    pv::ArcBegin(h, 30, 15, 1, 2);
    pv::ArcCentre(h, 30, 25);
    pv::ArcEnd(h, 40, 25);
    pv::ArcDirection(h, 0);
    pv::Point(h, 45.0f, 25.0f, 1, 2);
    std::string longText(3000, 'x');
    pv::Text(h, 50, 20, "AB", 1, 0, 3.0f, 2);
    pv::Point(h, 60.0f, 7.0f, 1, 2);
    pv::Text(h, 70, 20, longText.c_str(), 1, 0, 3.0f, 2);
    pv::EndData(h);
    ASSERT_TRUE(WaitFor([&] { return (w->flags.load() & PWF_DRAWING) == 0; }, 10000));
    ClickButton(w, 2018);
    ASSERT_NE(0u, w->flags.load() & PWF_STEPMODE);
    ASSERT_TRUE(WaitFor([&] { return (w->flags.load() & PWF_DRAWING) != 0; }, 3000));
    PreviewPage& page = Page(h, 1);
    auto stepTo = [&](int n) {
        return WaitFor([&] { return page.drawn >= n; }, 3000);
    };
    svtest::PumpMessages(100);
    EXPECT_EQ(0, page.drawn);  // waits for the first step
    const char* const expected[] = {"PU 12.50,7.00", "PD 20.00,7.00", "SP 2;PD 20.00,15.00",
                                    "AA 30.00,15.00,30.00,25.00,40.00,25.00"};
    int drawnBefore = 0;
    for (int i = 0; i < 4; ++i) {
        ClickButton(w, 2019);
        ASSERT_TRUE(stepTo(drawnBefore + 1)) << i;
        svtest::PumpMessages(30);
        EXPECT_EQ(expected[i], Status(w, 4)) << i;
        drawnBefore = page.drawn;
    }
    EXPECT_EQ(7, page.drawn);  // the arc took its four records
    ClickButton(w, 2019);      // the point after it, then the text "AB" as one run
    svtest::SaveScreenshot("preview_step_mode");
    // The text "AB" is drawn as one run with its label; the space key steps once.
    ASSERT_TRUE(WaitFor([&] { return Status(w, 4).find("LB AB;") != std::string::npos; }, 3000));
    ASSERT_TRUE(WaitFor([&] { return page.records[page.drawn].kind == PR_LINE; }, 3000));
    const int atPoint = page.drawn;
    SendMessageA(w->frame, WM_CHAR, ' ', 0);
    ASSERT_TRUE(stepTo(atPoint + 1));
    EXPECT_EQ("PD 60.00,7.00", w->Instruction(page, atPoint, 1));
    // The long text after it runs at once; its instruction is cut to 2047 characters.
    ASSERT_TRUE(WaitFor([&] { return Status(w, 4).size() == 2047; }, 10000)) << Status(w, 4).size();
    EXPECT_NE(std::string::npos, Status(w, 4).find(";LB xxxx"));
    // After the last record: two beeps and the page again from record 0.
    ClickButton(w, 2019);
    ASSERT_TRUE(WaitFor([&] { return g_beeps.load() >= 2; }, 10000));
    EXPECT_EQ(2, g_beeps.load());
    svtest::PumpMessages(100);
    EXPECT_EQ(0, page.drawn);
    EXPECT_EQ("\tWaiting for next step..", Status(w, 2));
    // A held step button repeats after the repeating delay. The repeat is slowed so that the
    // release lands before the texts on a loaded machine too.
    w->repeatDelay = 100;
    w->repeatInterval = 40;
    const int index = int(SendMessageA(w->toolbar, TB_COMMANDTOINDEX, 2019, 0));
    RECT r = {};
    SendMessageA(w->toolbar, TB_GETITEMRECT, WPARAM(index), LPARAM(&r));
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    SendMessageA(w->toolbar, WM_LBUTTONDOWN, MK_LBUTTON, at);
    EXPECT_TRUE(WaitFor([&] { return page.drawn >= 3; }, 3000));
    SendMessageA(w->toolbar, WM_LBUTTONUP, 0, at);
    svtest::PumpMessages(50);
    const int held = page.drawn;
    // One step already under way may still be drawn; a text after it runs with it at once.
    int oneStep = held + 1;
    while (oneStep < page.count && (page.records[oneStep].kind == PR_TEXT_MOVE ||
                                    page.records[oneStep].kind == PR_TEXT_LINE))
        ++oneStep;
    svtest::PumpMessages(200);
    EXPECT_LE(page.drawn, oneStep) << held;  // it stops with the button
    // Leaving step mode draws the rest at once; a stop leaves no thread and the event set.
    ClickButton(w, 2018);
    ASSERT_TRUE(WaitFor([&] { return (w->flags.load() & PWF_DRAWING) == 0; }, 5000));
    SYS_Signal endDraw("Mod_Preview_endDraw");
    EXPECT_TRUE(endDraw.IsSignalized(0));
}

TEST_F(PreviewFrameTest, SettingsComeFromTheRegistryPerHandle)
{
    // A fresh registry: the defaults.
    int32_t h = Opened(1.0f);
    PreviewWindow* w = pv::WindowOf(h);
    EXPECT_EQ(3, w->markType);
    EXPECT_EQ(0, w->displayPoints);
    EXPECT_EQ(1000, w->repeatDelay);
    EXPECT_EQ(60, w->stepsPerSecond);
    EXPECT_EQ(4, w->repeatInterval);
    EXPECT_EQ(1, w->viewInstructions);
    EXPECT_EQ(6, w->pointSize);
    EXPECT_EQ(0, w->unit);
    EXPECT_EQ(0, w->showMoves);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(pv::kDefaultLayerColours[i], w->colours[i]) << i;
    // The placement is kept when the window closes and restored by the next.
    pv::StartData(h);
    pv::EndData(h);
    SetWindowPos(w->frame, nullptr, 210, 120, 640, 420, SWP_NOZORDER);
    RECT placed = {};
    GetWindowRect(w->frame, &placed);
    SendMessageA(w->frame, WM_CLOSE, 0, 0);
    svtest::PumpMessages();
    // Odd values: a type of another kind keeps its default; a colour of its own.
    OPT_RegOptions reg(kRoot, kApp, "Preview2D");
    reg.WriteString("View_TypPoints", "1", 1);
    reg.WriteDword("View_PointSize", 24, 1);
    reg.WriteDword("View_NumSpeed", 10, 1);
    reg.WriteDword("View_ShowMove", 2, 1);
    reg.WriteString("Layer07", "10 20 30", 1);
    h = Opened(1.0f);
    w = pv::WindowOf(h);
    RECT restored = {};
    GetWindowRect(w->frame, &restored);
    EXPECT_TRUE(EqualRect(&placed, &restored));
    EXPECT_EQ(3, w->markType);
    EXPECT_EQ(24, w->pointSize);
    EXPECT_EQ(88, w->repeatInterval);
    EXPECT_EQ(1, w->showMoves);
    EXPECT_EQ(RGB(10, 20, 30), w->colours[6]);
    // Pen 7 draws in that colour.
    pv::StartData(h);
    for (int i = 0; i < 40; ++i)
        pv::Point(h, float(100 + i * 40), 400, uint8_t(i > 0), 7);
    pv::EndData(h);
    ASSERT_TRUE(WaitFor([&] { return (w->flags.load() & PWF_DRAWING) == 0; }, 10000));
    svtest::PumpMessages(100);
    RECT r = {};
    GetWindowRect(w->viewWindow, &r);
    svtest::Bitmap screen = svtest::CaptureScreen();
    int layerPixels = 0;
    for (int y = std::max(0L, r.top); y < std::min<LONG>(screen.height, r.bottom); ++y)
        for (int x = std::max(0L, r.left); x < std::min<LONG>(screen.width, r.right); ++x)
            if ((screen.At(x, y) & 0xFFFFFF) == 0x0A141E)  // red 10, green 20, blue 30
                ++layerPixels;
    EXPECT_GT(layerPixels, 20);
}

TEST_F(PreviewFrameTest, PropertiesEditThePagesAndStoreSheetsWritesThem)
{
    OPT_RegOptions reg(kRoot, kApp, "Preview2D");
    reg.WriteDword("View_PointSize", 24, 1);
    int32_t h = pv::Alloc(kRoot, kApp, 0, 800, 2000, 0);
    ASSERT_GE(h, 0);
    int sizeShown = -1;
    bool colourChosen = false;
    bool ok = false;
    {
        svtest::DialogAnswerer sheet("Preview", [&](HWND s) {
            HWND page = PropSheet_GetCurrentPageHwnd(s);
            sizeShown = int(SendDlgItemMessageA(page, 1081, CB_GETCURSEL, 0, 0));
            SendDlgItemMessageA(page, 1081, CB_SETCURSEL, 0, 0);  // the first entry: 2
            svtest::SaveScreenshot("preview_view_page");
            PropSheet_SetCurSel(s, nullptr, 1);
            svtest::PumpMessages(50);
            HWND colours = PropSheet_GetCurrentPageHwnd(s);
            svtest::DialogAnswerer chooser("Color", [&](HWND d) {
                SetDlgItemInt(d, 706, 1, FALSE);
                SetDlgItemInt(d, 707, 2, FALSE);
                SetDlgItemInt(d, 708, 3, FALSE);
                svtest::ClickDialogButton(d, IDOK);
                colourChosen = true;
            });
            svtest::ClickDialogButton(colours, 105);  // layer 5
            svtest::PumpMessages(50);
            svtest::SaveScreenshot("preview_colour_page");
            svtest::ClickDialogButton(s, IDOK);
        });
        ok = pv::Properties(h, nullptr);
        EXPECT_TRUE(sheet.Answered());
    }
    EXPECT_TRUE(ok);
    EXPECT_TRUE(colourChosen);
    EXPECT_EQ(11, sizeShown);
    // Nothing reaches the registry before the store.
    EXPECT_EQ(24u, reg.GetDword("View_PointSize", 0, 1));
    EXPECT_FALSE(reg.IsString("Layer05", 1));
    EXPECT_TRUE(pv::StoreSheets(h));
    EXPECT_EQ(2u, reg.GetDword("View_PointSize", 0, 1));
    EXPECT_EQ(RGB(1, 2, 3), reg.GetColor("Layer05", 0, 1));
    EXPECT_EQ(RGB(0, 0, 0), reg.GetColor("Layer01", 1, 1));
    // Colour edits not stored are dropped by the next colour sheet.
    PROPSHEETPAGEA* page = pv::GetColorSheet(h);
    ASSERT_NE(nullptr, page);
    COLORREF* slot = reinterpret_cast<COLORREF*>(page->lParam);
    slot[0] = RGB(9, 9, 9);
    page = pv::GetColorSheet(h);
    EXPECT_EQ(RGB(0, 0, 0), reinterpret_cast<COLORREF*>(page->lParam)[0]);
    pv::Free(h);
    EXPECT_EQ(nullptr, pv::GetSheet(h));
    EXPECT_EQ(103, pv::GetError(h));
}

TEST_F(PreviewFrameTest, BothPagesGoIntoASheetOfTheCallersOwn)
{
    int32_t h = pv::Alloc(kRoot, kApp, 0, 800, 2000, 0);
    ASSERT_GE(h, 0);
    // Copied by their size, as the cutting interface puts them into its device sheet.
    PROPSHEETPAGEA pages[2];
    PROPSHEETPAGEA* view = pv::GetSheet(h);
    ASSERT_NE(nullptr, view);
    memcpy(&pages[0], view, view->dwSize);
    PROPSHEETPAGEA* colours = pv::GetColorSheet(h);
    ASSERT_NE(nullptr, colours);
    memcpy(&pages[1], colours, colours->dwSize);
    EXPECT_STREQ("_PREVIEW_DLG_TEMPLATE", pages[0].pszTemplate);
    EXPECT_STREQ("Preview Colors", pages[1].pszTitle);
    int tabs = 0;
    svtest::DialogAnswerer sheet("Device", [&](HWND s) {
        tabs = int(SendMessageA(PropSheet_GetTabControl(s), TCM_GETITEMCOUNT, 0, 0));
        svtest::ClickDialogButton(s, IDCANCEL);
    });
    PROPSHEETHEADERA header = {};
    header.dwSize = sizeof header;
    header.dwFlags = PSH_PROPSHEETPAGE;
    header.hInstance = GetModuleHandleA(nullptr);
    header.pszCaption = "Device";
    header.nPages = 2;
    header.ppsp = pages;
    PropertySheetA(&header);
    EXPECT_TRUE(sheet.Answered());
    EXPECT_EQ(2, tabs);
    EXPECT_TRUE(pv::StoreSheets(h));  // the settings object of the first page
    OPT_RegOptions reg(kRoot, kApp, "Preview2D");
    EXPECT_EQ(6u, reg.GetDword("View_PointSize", 0, 1));
}

}  // namespace

namespace {

int CountColour(HWND view, uint32_t rgb)
{
    RECT r = {};
    GetWindowRect(view, &r);
    svtest::Bitmap screen = svtest::CaptureScreen();
    int n = 0;
    for (int y = std::max(0L, r.top); y < std::min<LONG>(screen.height, r.bottom); ++y)
        for (int x = std::max(0L, r.left); x < std::min<LONG>(screen.width, r.right); ++x)
            if ((screen.At(x, y) & 0xFFFFFF) == rgb)
                ++n;
    return n;
}

}  // namespace

TEST_F(PreviewFrameTest, BoundaryMarksAndAResizeWhileDrawing)
{
    int32_t h = Opened(1.0f);
    PreviewWindow* w = pv::WindowOf(h);
    pv::StartData(h);
    for (int i = 0; i < 30; ++i)
        pv::Point(h, float(100 + i * 60), float(100 + (i % 2) * 500), uint8_t(i > 0), 2);
    pv::EndData(h);
    ASSERT_TRUE(WaitFor([&] { return (w->flags.load() & PWF_DRAWING) == 0; }, 10000));
    Command(w, 2015);  // the whole page in view, its boundary inside
    ASSERT_TRUE(WaitFor([&] { return (w->flags.load() & PWF_DRAWING) == 0; }, 10000));
    svtest::PumpMessages(200);
    ASSERT_TRUE(WaitFor([&] { return (w->flags.load() & PWF_DRAWING) == 0; }, 10000));
    const int boundary = CountColour(w->viewWindow, 0xC00000);  // red 192
    const int blue = CountColour(w->viewWindow, 0x0000FF);      // layer 1
    EXPECT_GT(boundary, 20);
    EXPECT_GT(blue, 20);
    // Point marks drawn over the points add pixels of the layer colour.
    Command(w, 2020);
    EXPECT_TRUE((ButtonState(w, 2020) & TBSTATE_CHECKED) != 0);
    svtest::PumpMessages(200);
    ASSERT_TRUE(WaitFor([&] { return (w->flags.load() & PWF_DRAWING) == 0; }, 10000));
    svtest::SaveScreenshot("preview_marks");
    EXPECT_GT(CountColour(w->viewWindow, 0x0000FF), blue + 30);
    // A resize while drawing slowly: the drawn part is drawn again and the run goes on.
    for (int i = 0; i < 10; ++i)
        Command(w, 2016);
    Command(w, 2000);
    svtest::PumpMessages(150);
    ASSERT_NE(0u, w->flags.load() & PWF_DRAWING);
    const int before = Page(h, 1).drawn;
    RECT r = {};
    GetWindowRect(w->frame, &r);
    SetWindowPos(w->frame, nullptr, 0, 0, r.right - r.left + 60, r.bottom - r.top + 40, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_TRUE(WaitFor([&] { return (w->flags.load() & PWF_RESIZED) == 0; }, 3000));
    EXPECT_TRUE(WaitFor([&] { return Page(h, 1).drawn > before + 2; }, 3000));
    w->StopRequest();
    EXPECT_EQ(0u, w->flags.load() & PWF_DRAWING);
}
