/*
 * Saves and restores the placement of real windows through the registry and compares the normal
 * rectangles as text, which makes a failure readable. Restoring draws on three sources: a stored
 * placement, a default set by the caller, and otherwise a rectangle in the middle of the screen or
 * parent. Each test uses a root key named after the process, which is deleted from HKCU after the
 * windows are destroyed.
 */
#include "common/OPT_WindowPos.h"
#include <gtest/gtest.h>
#include <string>

namespace {

std::string Str(const RECT& r)
{
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
           std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
}

class WindowPos : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "SvWindowPosTest";
        // Later tests register the same class name again. That call fails and its result is
        // ignored, since the first registration still serves.
        RegisterClassA(&wc);
    }
    void TearDown() override
    {
        for (HWND w : windows)
            DestroyWindow(w);
        OPT_RegOptions().DeleteKey(root.c_str(), "", "", 1);
    }
    HWND Make(HWND parent = nullptr)
    {
        HWND w = CreateWindowA("SvWindowPosTest", "pos",
                               parent ? WS_CHILD | WS_VISIBLE : WS_OVERLAPPEDWINDOW, 5, 6, 100, 80,
                               parent, nullptr, GetModuleHandleA(nullptr), nullptr);
        EXPECT_NE(nullptr, w);
        // Newest first, so that children are destroyed before their parents. Destroying a parent
        // takes its children along and would leave invalid handles in the list.
        windows.insert(windows.begin(), w);
        return w;
    }
    static std::string Normal(HWND w)
    {
        WINDOWPLACEMENT p = {};
        // GetWindowPlacement requires the length to be set beforehand.
        p.length = sizeof p;
        GetWindowPlacement(w, &p);
        return Str(p.rcNormalPosition);
    }
    std::string root = "SvTestPos" + std::to_string(GetCurrentProcessId());
    std::vector<HWND> windows;
};

TEST_F(WindowPos, WithNothingStoredTheMiddleTwoThirdsAreUsed)
{
    OPT_WindowPos pos(root.c_str(), "App");
    EXPECT_STREQ("Window Positions", pos.GetSection());
    HWND w = Make();
    ASSERT_EQ(1, pos.Restore("Main", w));
    const int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
    // Each side lies a third of the screen away from the middle. For a width of 1280 that is 640 -
    // 426 = 214 and 1280 - 640 + 426 = 1066. Halves and thirds are cut separately, so the order of
    // the divisions matters.
    RECT expected = {cx / 2 - cx / 3, cy / 2 - cy / 3, cx - cx / 2 + cx / 3, cy - cy / 2 + cy / 3};
    EXPECT_EQ(Str(expected), Normal(w));
    if (cx == 1280 && cy == 1024) {
        EXPECT_EQ("(214,171,1066,853)", Normal(w));
    }

    // Inside a parent: the middle of the parent's rectangle.
    HWND parent = Make();
    SetWindowPos(parent, nullptr, 100, 50, 300, 600, SWP_NOZORDER);
    HWND child = Make(parent);
    ASSERT_EQ(1, pos.Restore("Child", child));
    // The parent spans 100 to 400 and 50 to 650. Its halves are 150 and 300, its thirds 100 and
    // 200, which gives (150,150,350,550).
    EXPECT_EQ(Str(RECT{100 + 150 - 100, 50 + 300 - 200, 400 - 150 + 100, 650 - 300 + 200}), Normal(child));

    // A default of the caller's own comes first.
    pos.SetDefault(10, 20, 300, 200);
    ASSERT_EQ(1, pos.Restore("Main", w));
    EXPECT_EQ(Str(RECT{10, 20, 310, 220}), Normal(w));
    pos.ClearDefault();
    ASSERT_EQ(1, pos.Restore("Main", w));
    EXPECT_EQ(Str(expected), Normal(w));
}

TEST_F(WindowPos, ASavedPlacementComesBackAndOnlyWhereItCanBeSeen)
{
    OPT_WindowPos pos(root.c_str(), "App", "Places");
    HWND w = Make();
    SetWindowPos(w, nullptr, 40, 30, 500, 400, SWP_NOZORDER);
    ASSERT_EQ(1, pos.Save("Main", w));
    EXPECT_EQ(1, pos.IsBinary("Main", 1));
    BYTE raw[60];
    // 44 bytes is a whole WINDOWPLACEMENT: three 4-byte fields, two points and a rectangle.
    EXPECT_EQ(44u, pos.GetBinary("Main", nullptr, 0, raw, sizeof raw, 1));

    HWND again = Make();
    ASSERT_EQ(1, pos.Restore("Main", again));
    EXPECT_EQ(Str(RECT{40, 30, 540, 430}), Normal(again));

    // Stored for a monitor that is gone: the default instead.
    WINDOWPLACEMENT away = {};
    away.length = sizeof away;
    away.showCmd = SW_RESTORE;
    away.rcNormalPosition = RECT{20000, 20000, 20400, 20300};
    // Written directly in the form that Save uses, because no window could be relied on to sit
    // that far out.
    ASSERT_EQ(1, pos.WriteBinary("Away", &away, sizeof away, 1));
    pos.SetDefault(1, 2, 300, 200);
    ASSERT_EQ(1, pos.Restore("Away", again));
    EXPECT_EQ(Str(RECT{1, 2, 301, 202}), Normal(again));

    // A value of another size is not a placement: nothing changes.
    ASSERT_EQ(1, pos.WriteBinary("Short", &away, 10, 1));
    // The caller's default is still set, yet it is not used: a value of the wrong size makes the
    // call fail, unlike a placement that is out of sight.
    EXPECT_EQ(0, pos.Restore("Short", again));
    EXPECT_EQ(Str(RECT{1, 2, 301, 202}), Normal(again));

    EXPECT_EQ(0, pos.Save("Main", nullptr));
    OPT_WindowPos none;
    EXPECT_EQ(0, none.Save("Main", w));
    // Giving only root and application fills in the usual section name and makes saving possible.
    none.SetAppKeys(root.c_str(), "Other");
    EXPECT_STREQ("Window Positions", none.GetSection());
    EXPECT_EQ(1, none.Save("Main", w));
    OPT_WindowPos copy(none);
    EXPECT_EQ(1, copy.Restore("Main", again));
    EXPECT_EQ(Str(RECT{40, 30, 540, 430}), Normal(again));
}

}  // namespace
