// A frame that watches its stacking keeps the window it owns above it on the display (the X
// server's stacking order), whatever brings the frame forward: bare windows, real input through
// the X server and the program's own calls.
#include "nesting/station/window/HN_OwnedAbove.h"
#include "common/tests/support/SvTestSupport.h"

#include <gtest/gtest.h>
#include <functional>
#include <string>

namespace {

const DWORD kBound = 50;  // ms the frame may lie over its owned window on the display

class OwnedAbove : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hbrBackground = HBRUSH(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = "OwnedAboveFrame";
        RegisterClassA(&wc);
        frame = CreateWindowExA(0, "OwnedAboveFrame", "frame", WS_OVERLAPPEDWINDOW, 100, 100, 500, 400, nullptr,
                                nullptr, wc.hInstance, nullptr);
        inside = CreateWindowExA(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 20, 20, 150, 120, frame, nullptr,
                                 wc.hInstance, nullptr);
        owned = CreateWindowExA(0, "OwnedAboveFrame", "owned", WS_POPUP | WS_CAPTION, 250, 150, 200, 150, frame,
                                nullptr, wc.hInstance, nullptr);
        ASSERT_TRUE(frame && inside && owned);
        HN_WatchStacking(frame, true);
        ShowWindow(frame, SW_SHOW);
        ShowWindow(owned, SW_SHOWNOACTIVATE);
        svtest::PumpMessages(100);
    }
    void TearDown() override
    {
        HN_WatchStacking(frame, false);
        DestroyWindow(frame);
        svtest::PumpMessages(50);
    }

    // Screen point of the frame's client area, away from the owned window and the list.
    POINT FramePoint() const
    {
        POINT p{60, 300};
        ClientToScreen(frame, &p);
        return p;
    }

    HWND frame = nullptr, inside = nullptr, owned = nullptr;
};

// The longest stretch in which the frame lay over the owned window on the display, from before
// `step` until the owned window has stayed in front for half a second (or 5 s have passed).
DWORD LongestCovered(HWND frame, HWND owned, const std::function<void()>& step, std::string* why)
{
    svtest::DisplayWatch watch;
    if (!watch.Start()) {
        *why = "the display's watch did not start";
        return ~0u;
    }
    const DWORD began = GetTickCount();
    step();
    DWORD since = 0;
    bool inFront = false;
    while (GetTickCount() - began < 5000) {
        svtest::PumpMessages(20);
        if (!svtest::InFrontOnDisplay(owned, why)) {
            inFront = false;
        } else if (!inFront) {
            inFront = true;
            since = GetTickCount();
        } else if (GetTickCount() - since >= 500) {
            break;
        }
    }
    const std::vector<svtest::DisplayMoment> moments = watch.Stop();
    if (moments.empty()) {
        *why = "the display's watch saw nothing";
        return ~0u;
    }
    const svtest::Covering c = svtest::LongestCovered(moments, svtest::DisplayWindowOf(owned),
                                                      {svtest::DisplayWindowOf(frame)}, GetTickCount() - began);
    if (!inFront)
        return ~0u;
    return c.longest;
}

}  // namespace

TEST_F(OwnedAbove, TheOwnedWindowStaysAboveItsFrameOnTheDisplay)
{
    struct Row {
        const char* name;
        std::function<void()> step;
        std::function<void()> before = [] {};  // before the watch of the display begins
    };
    const Row rows[] = {
        // Input through the X server: a click into a window inside the frame (the keyboard goes
        // there), a click on the frame itself, a key to it.
        {"a real click into a window inside the frame",
         [&] {
             RECT r{};
             GetClientRect(inside, &r);
             POINT p{r.right / 2, r.bottom / 2};
             ClientToScreen(inside, &p);
             ASSERT_TRUE(svtest::XInputClick(p.x, p.y));
         }},
        {"a real click on the frame",
         [&] {
             const POINT p = FramePoint();
             ASSERT_TRUE(svtest::XInputClick(p.x, p.y));
         }},
        {"a real key to the frame", [&] { ASSERT_TRUE(svtest::XInputKey(VK_ESCAPE)); }},
        // The program's own calls: the focus moved, the frame brought forward and activated.
        {"the focus moved into the frame", [&] { SetFocus(inside); }},
        {"the frame brought forward", [&] { SetWindowPos(frame, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }},
        {"the frame activated", [&] { SetActiveWindow(frame); }},
        // Shown while its frame was hidden, the owned window lies under the frame once it shows.
        {"the frame shown over an owned window shown while it was hidden",
         [&] {
             ShowWindow(frame, SW_HIDE);
             ShowWindow(owned, SW_SHOWNOACTIVATE);
             svtest::PumpMessages(50);
             ShowWindow(frame, SW_SHOW);
         }},
        // And hidden and shown again itself while the frame stands.
        {"the owned window shown again", [&] { ShowWindow(owned, SW_SHOWNOACTIVATE); },
         [&] {
             ShowWindow(owned, SW_HIDE);
             SetFocus(inside);
             svtest::PumpMessages(50);
         }},
    };
    for (const Row& row : rows) {
        std::string why;
        row.before();
        const DWORD longest = LongestCovered(frame, owned, row.step, &why);
        if (HasFatalFailure())
            return;
        if (longest == ~0u)
            std::printf("owned above: %-62s never in front: %s\n", row.name, why.c_str());
        else
            std::printf("owned above: %-62s longest %lu ms\n", row.name, static_cast<unsigned long>(longest));
        EXPECT_LE(longest, kBound) << row.name << ": " << (longest == ~0u ? why : "the frame lay over the owned window");
    }
}

// The watch's end: a frame watched twice is let go by one call, and nothing lifts its owned
// window then. The display shows what the watch mends: the frame shown last lies over it.
TEST_F(OwnedAbove, AFrameNoLongerWatchedLeavesItsOwnedWindowUnderIt)
{
    HN_WatchStacking(frame, true);
    HN_WatchStacking(frame, false);
    ShowWindow(frame, SW_HIDE);
    ShowWindow(owned, SW_SHOWNOACTIVATE);
    svtest::PumpMessages(50);
    ShowWindow(frame, SW_SHOW);
    SetFocus(inside);
    svtest::PumpMessages(300);
    std::string why;
    EXPECT_FALSE(svtest::InFrontOnDisplay(owned, &why)) << "the owned window was lifted by a watch that ended";
}
