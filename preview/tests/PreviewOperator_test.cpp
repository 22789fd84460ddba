// What the operator meets in the preview window, driven through the system's input queue under
// the virtual display with screenshots kept: the first view, the status parts at every width,
// the picture after maximising in step mode, the greyed pictures of disabled buttons and the
// keys after a toolbar click.
#include "preview/tests/PreviewFixture.h"
#include "common/OPT_RegOptions.h"
#include <commctrl.h>
#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

const char kRoot[] = "TestRoot";
const char kApp[] = "PreviewTest";

// The screen rectangle of a toolbar button.
RECT ButtonRect(PreviewWindow* w, int id)
{
    const int index = int(SendMessageA(w->toolbar, TB_COMMANDTOINDEX, WPARAM(id), 0));
    RECT r = {};
    SendMessageA(w->toolbar, TB_GETITEMRECT, WPARAM(index), LPARAM(&r));
    MapWindowPoints(w->toolbar, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

void ClickButton(PreviewWindow* w, int id)
{
    const RECT r = ButtonRect(w, id);
    svtest::InputClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    svtest::PumpMessages(30);
}

bool Idle(PreviewWindow* w) { return (w->flags.load() & PWF_DRAWING) == 0; }

// Pixels of one colour inside a screen rectangle, and their box.
struct Found {
    int count = 0;
    RECT box = {INT_MAX, INT_MAX, INT_MIN, INT_MIN};
};
Found FindColour(const svtest::Bitmap& screen, RECT r, uint32_t rgb)
{
    Found f;
    for (int y = std::max(0L, r.top); y < std::min<LONG>(screen.height, r.bottom); ++y)
        for (int x = std::max(0L, r.left); x < std::min<LONG>(screen.width, r.right); ++x)
            if ((screen.At(x, y) & 0xFFFFFF) == rgb) {
                ++f.count;
                f.box.left = std::min<LONG>(f.box.left, x);
                f.box.top = std::min<LONG>(f.box.top, y);
                f.box.right = std::max<LONG>(f.box.right, x);
                f.box.bottom = std::max<LONG>(f.box.bottom, y);
            }
    return f;
}

RECT ScreenRect(HWND hwnd)
{
    RECT r = {};
    GetClientRect(hwnd, &r);
    MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

class PreviewOperatorTest : public PreviewTest {
protected:
    void SetUp() override
    {
        PreviewTest::SetUp();
        OPT_RegOptions reg(kRoot, kApp, "Preview2D");
        reg.DeleteKey(kRoot, kApp, "Preview2D", 1);
    }
    // A device page of 402 x 274 mm at 40 steps a millimetre with a zigzag of 30 lines of pen 2
    // (blue) inside it, and a second page; its drawing done.
    int32_t DevicePage()
    {
        int32_t h = Opened(40.0f);
        EXPECT_TRUE(pv::Table(h, 0, 274 * 40, 402 * 40, 0));
        pv::StartData(h);
        for (int i = 0; i < 30; ++i)
            pv::Point(h, float(2000 + i * 400), float(3000 + (i % 2) * 4000), uint8_t(i > 0), 2);
        pv::NewPage(h);
        pv::Point(h, 100, 100, 0, 1);
        pv::Point(h, 900, 900, 1, 1);
        pv::EndData(h);
        PreviewWindow* w = pv::WindowOf(h);
        SetForegroundWindow(w->frame);
        svtest::PumpMessages(100);
        EXPECT_TRUE(WaitFor([&] { return Idle(w); }, 10000));
        svtest::PumpMessages(100);
        return h;
    }
};

TEST_F(PreviewOperatorTest, TheFirstViewIsTheWholePageAsItsButtonSays)
{
    int32_t h = DevicePage();
    PreviewWindow* w = pv::WindowOf(h);
    EXPECT_NE(0, SendMessageA(w->toolbar, TB_ISBUTTONCHECKED, 2015, 0));
    // The view holds the page (not only its data) with the small margin of "View all page".
    const LRECT world = w->view->GetWorldRect();
    EXPECT_LE(world.left, 0);
    EXPECT_LE(world.bottom, 0);
    EXPECT_GE(world.right, 402 * 40);
    EXPECT_GE(world.top, 274 * 40);
    EXPECT_LT(world.right - world.left, 402 * 40 * 2);
    // Its dotted outline is seen whole, with the page's proportions, filling the view in one
    // direction at least.
    svtest::SaveScreenshot("preview_first_view");
    const RECT view = ScreenRect(w->viewWindow);
    const Found red = FindColour(svtest::CaptureScreen(), view, 0xC00000);
    ASSERT_GT(red.count, 100);
    const double vw = view.right - view.left, vh = view.bottom - view.top;
    const double rw = red.box.right - red.box.left, rh = red.box.bottom - red.box.top;
    EXPECT_NEAR(402.0 / 274.0, rw / rh, 0.04);
    EXPECT_GT(std::max(rw / vw, rh / vh), 0.9) << rw << " x " << rh << " in " << vw << " x " << vh;
    // The blue zigzag lies where the page puts it: from 50 to 340 mm of 402.
    const Found blue = FindColour(svtest::CaptureScreen(), view, 0x0000FF);
    ASSERT_GT(blue.count, 50);
    const double mmPerPixel = 402.0 / double(red.box.right - red.box.left);
    EXPECT_NEAR(50.0, (blue.box.left - red.box.left) * mmPerPixel, 4.0);
    EXPECT_NEAR(340.0, (blue.box.right - red.box.left) * mmPerPixel, 4.0);
}

TEST_F(PreviewOperatorTest, TheStatusPartsStayWithinTheWindowAtEveryWidth)
{
    int32_t h = DevicePage();
    PreviewWindow* w = pv::WindowOf(h);
    // The step mode by its key, one step by its button: the cutter command is shown.
    svtest::InputKey('S');
    ASSERT_TRUE(WaitFor([&] { return (w->flags.load() & PWF_STEPMODE) != 0; }, 2000));
    ClickButton(w, 2019);
    ASSERT_TRUE(WaitFor([&] { return Status(w, 4) == "PU 2000.00,3000.00"; }, 3000)) << Status(w, 4);
    const int widths[] = {613, 420, 1200};
    for (int width : widths) {
        RECT frame = {};
        GetWindowRect(w->frame, &frame);
        SetWindowPos(w->frame, nullptr, 0, 0, width, frame.bottom - frame.top, SWP_NOMOVE | SWP_NOZORDER);
        svtest::PumpMessages(100);
        RECT bar = {};
        GetClientRect(w->status, &bar);
        int previous = 0;
        for (int part = 0; part < 5; ++part) {
            RECT r = {};
            ASSERT_TRUE(SendMessageA(w->status, SB_GETRECT, WPARAM(part), LPARAM(&r))) << part;
            EXPECT_LE(r.right, bar.right) << width << " part " << part;
            EXPECT_GE(r.left, previous - 2) << width << " part " << part;
            EXPECT_GT(r.right, r.left) << width << " part " << part;
            previous = r.right;
        }
        // The cutter command keeps at least its word and the start of its number where the
        // pointer, the page and the speed take their whole widths, and over a third of a wide bar.
        RECT step = {};
        SendMessageA(w->status, SB_GETRECT, 4, LPARAM(&step));
        SIZE word = {};
        HDC dc = GetDC(w->status);
        HGDIOBJ old = SelectObject(dc, HFONT(SendMessageA(w->status, WM_GETFONT, 0, 0)));
        GetTextExtentPoint32A(dc, "PU 20", 5, &word);
        SelectObject(dc, old);
        ReleaseDC(w->status, dc);
        EXPECT_GE(step.right - step.left, word.cx) << width;
        if (width >= 1200) {
            EXPECT_GE(step.right - step.left, (bar.right - bar.left) * 35 / 100) << width;
        }
        if (width == 613)
            svtest::SaveScreenshot("preview_status_613");
    }
    // The cutter command is drawn in its part: dark text pixels inside that part's rectangle.
    RECT frame = {};
    GetWindowRect(w->frame, &frame);
    SetWindowPos(w->frame, nullptr, 0, 0, 613, frame.bottom - frame.top, SWP_NOMOVE | SWP_NOZORDER);
    svtest::PumpMessages(200);
    RECT step = {};
    SendMessageA(w->status, SB_GETRECT, 4, LPARAM(&step));
    MapWindowPoints(w->status, nullptr, reinterpret_cast<POINT*>(&step), 2);
    const Found text = FindColour(svtest::CaptureScreen(), step, GetSysColor(COLOR_BTNTEXT) & 0xFFFFFF);
    EXPECT_GT(text.count, 20);
    svtest::InputKey('S');
    EXPECT_TRUE(WaitFor([&] { return Idle(w); }, 5000));
}

TEST_F(PreviewOperatorTest, MaximisedInStepModeTheOutlineAndTheDrawnRecordsComeBack)
{
    int32_t h = DevicePage();
    PreviewWindow* w = pv::WindowOf(h);
    ClickButton(w, 2018);
    ASSERT_TRUE(WaitFor([&] { return (w->flags.load() & PWF_STEPMODE) != 0 && !Idle(w); }, 3000));
    PreviewPage& page = Page(h, 1);
    for (int i = 0; i < 8; ++i) {
        const int before = page.drawn;
        ClickButton(w, 2019);
        ASSERT_TRUE(WaitFor([&] { return page.drawn > before; }, 3000)) << i;
    }
    svtest::PumpMessages(100);
    const int drawn = page.drawn;
    const Found blueBefore = FindColour(svtest::CaptureScreen(), ScreenRect(w->viewWindow), 0x0000FF);
    ASSERT_GT(blueBefore.count, 20);
    // A double click on the caption maximises the frame.
    RECT frame = {};
    GetWindowRect(w->frame, &frame);
    svtest::InputClick((frame.left + frame.right) / 2, frame.top + GetSystemMetrics(SM_CYCAPTION) / 2 + 2, true);
    ASSERT_TRUE(WaitFor([&] { return IsZoomed(w->frame) != 0; }, 3000));
    ASSERT_TRUE(WaitFor([&] { return (w->flags.load() & PWF_RESIZED) == 0; }, 3000));
    svtest::PumpMessages(300);
    ASSERT_TRUE(WaitFor([&] { return (w->flags.load() & PWF_RESIZED) == 0; }, 3000));
    svtest::PumpMessages(100);
    svtest::SaveScreenshot("preview_step_maximised");
    const svtest::Bitmap screen = svtest::CaptureScreen();
    const RECT view = ScreenRect(w->viewWindow);
    EXPECT_GT(FindColour(screen, view, 0xC00000).count, 100);  // the outline
    const Found blue = FindColour(screen, view, 0x0000FF);      // the records drawn so far
    EXPECT_GE(blue.count, blueBefore.count * 9 / 10);
    EXPECT_EQ(drawn, page.drawn);  // and no step more
    EXPECT_NE(0u, w->flags.load() & PWF_STEPMODE);
    ShowWindow(w->frame, SW_RESTORE);
    ClickButton(w, 2018);
    EXPECT_TRUE(WaitFor([&] { return Idle(w); }, 5000));
}

TEST_F(PreviewOperatorTest, DisabledButtonsShowTheirPicturesGreyed)
{
    int32_t h = DevicePage();
    PreviewWindow* w = pv::WindowOf(h);
    // Buttons and a colour of their pictures: redraw (green), close (red), first page (black).
    struct ButtonCase {
        int id;
        uint32_t picture;
    };
    const ButtonCase cases[] = {{2000, 0x006E00}, {16, 0xC80000}, {2001, 0x000000}};
    // The toolbar's own background: the colour of its most pixels.
    uint32_t face = 0;
    {
        const svtest::Bitmap screen = svtest::CaptureScreen();
        const RECT bar = ScreenRect(w->toolbar);
        std::map<uint32_t, int> counts;
        for (int y = bar.top; y < bar.bottom; ++y)
            for (int x = bar.left; x < bar.right; ++x)
                ++counts[screen.At(x, y) & 0xFFFFFF];
        for (const auto& c : counts)
            if (c.second > counts[face])
                face = c.first;
    }
    // Where a button's picture has its strokes: the pixels that are not the background.
    auto strokes = [&](const svtest::Bitmap& screen, const RECT& r) {
        std::vector<bool> on;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                on.push_back((screen.At(x, y) & 0xFFFFFF) != face);
        return on;
    };
    std::vector<std::vector<bool>> enabled;
    for (const ButtonCase& c : cases) {
        const RECT r = ButtonRect(w, c.id);
        const svtest::Bitmap screen = svtest::CaptureScreen();
        EXPECT_GT(FindColour(screen, r, c.picture).count, 5) << c.id;
        enabled.push_back(strokes(screen, r));
    }
    ClickButton(w, 2018);  // in step mode they are disabled
    ASSERT_TRUE(WaitFor([&] { return (w->flags.load() & PWF_STEPMODE) != 0; }, 2000));
    svtest::PumpMessages(200);
    svtest::SaveScreenshot("preview_toolbar_step_mode");
    const svtest::Bitmap screen = svtest::CaptureScreen();
    for (size_t k = 0; k < sizeof(cases) / sizeof(cases[0]); ++k) {
        const ButtonCase& c = cases[k];
        EXPECT_EQ(0, SendMessageA(w->toolbar, TB_ISBUTTONENABLED, WPARAM(c.id), 0)) << c.id;
        const RECT r = ButtonRect(w, c.id);
        EXPECT_EQ(0, FindColour(screen, r, c.picture).count) << c.id;
        // The picture in greys: pixels of a grey that is neither the face nor white, and no colour.
        int greys = 0, coloured = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const uint32_t p = screen.At(x, y) & 0xFFFFFF;
                const int red = int(p >> 16), green = int((p >> 8) & 0xFF), blue = int(p & 0xFF);
                if (red != green || green != blue)
                    ++coloured;
                else if (p != face && p != 0xFFFFFF && red < 200)
                    ++greys;
            }
        EXPECT_GT(greys, 5) << c.id;
        EXPECT_EQ(0, coloured) << c.id;
        // The same picture: its strokes where the enabled picture has them, not a filled square.
        const std::vector<bool> now = strokes(screen, r);
        int both = 0, onlyNow = 0, before = 0;
        for (size_t i = 0; i < now.size() && i < enabled[k].size(); ++i) {
            before += enabled[k][i] ? 1 : 0;
            both += now[i] && enabled[k][i] ? 1 : 0;
            onlyNow += now[i] && !enabled[k][i] ? 1 : 0;
        }
        EXPECT_LT(before, 200) << c.id;  // a picture on the face, not a square of its own grey
        EXPECT_GE(both, before * 8 / 10) << c.id;
        EXPECT_LE(onlyNow, before / 4 + 4) << c.id;
    }
    ClickButton(w, 2018);
    EXPECT_TRUE(WaitFor([&] { return Idle(w); }, 5000));
}

TEST_F(PreviewOperatorTest, TheKeysReachTheFrameAfterAToolbarClick)
{
    int32_t h = DevicePage();
    PreviewWindow* w = pv::WindowOf(h);
    // A click into the view (the view takes the keyboard for its own keys), a click on a
    // button, then a key: "L" slower, "F" faster, "R" draws the page again.
    struct KeyCase {
        int button;
        UINT key;
        int delay;
    };
    const KeyCase cases[] = {{2013, 'L', 2}, {2000, 'L', 4}, {2015, 'F', 2}, {2013, 'F', 0}, {2020, 'L', 2}};
    const RECT view = ScreenRect(w->viewWindow);
    for (const KeyCase& c : cases) {
        svtest::InputClick(view.left + 20, view.bottom - 20);
        ASSERT_TRUE(WaitFor([&] { return Idle(w); }, 5000));
        ClickButton(w, c.button);
        EXPECT_EQ(w->frame, GetFocus()) << c.button;
        svtest::InputKey(c.key);
        EXPECT_EQ(c.delay, w->speedDelay) << c.button << " " << char(c.key);
        ASSERT_TRUE(WaitFor([&] { return Idle(w); }, 5000));
        svtest::PumpMessages(50);
    }
    // After a drawing has ended the keys still reach the frame; "R" starts the page again.
    svtest::InputClick(view.left + 20, view.bottom - 20);
    ClickButton(w, 2000);
    for (int i = 0; i < 4; ++i)
        svtest::InputKey('L');
    EXPECT_EQ(10, w->speedDelay);
    ASSERT_TRUE(WaitFor([&] { return Idle(w) && Status(w, 3) == "\tReady"; }, 5000));
    svtest::InputKey('R');
    EXPECT_TRUE(WaitFor([&] { return !Idle(w); }, 1000)) << Status(w, 3);
    EXPECT_TRUE(WaitFor([&] { return Idle(w); }, 5000));
    svtest::SaveScreenshot("preview_keys_after_click");
}

}  // namespace
