// The test support itself: a modal message box answered from the test thread, real input
// reaching a window, pixels read back, a screenshot written.
#include "common/tests/support/SvTestSupport.h"
#include <gtest/gtest.h>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

struct ProbeWindow {
    int clicks = 0;
    int keys = 0;
    std::vector<std::string> buttons;  // every press and release of the left button, with its point
    HWND hwnd = nullptr;

    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
    {
        auto* self = reinterpret_cast<ProbeWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        switch (msg) {
        case WM_NCCREATE:
            SetWindowLongPtrA(hwnd, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams));
            break;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
            self->buttons.push_back(std::string(msg == WM_LBUTTONDOWN ? "down " : "up ") +
                                    std::to_string(short(LOWORD(lp))) + "," + std::to_string(short(HIWORD(lp))));
            if (msg == WM_LBUTTONDOWN && LOWORD(lp) == 10 && HIWORD(lp) == 20)
                ++self->clicks;
            return 0;
        case WM_KEYDOWN:
            if (wp == VK_F5)
                ++self->keys;
            return 0;
        case WM_PRINTCLIENT:
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = msg == WM_PAINT ? BeginPaint(hwnd, &ps) : reinterpret_cast<HDC>(wp);
            RECT left = {0, 0, 50, 40};
            HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
            FillRect(dc, &left, red);
            DeleteObject(red);
            if (msg == WM_PAINT)
                EndPaint(hwnd, &ps);
            return 0;
        }
        }
        return DefWindowProcA(hwnd, msg, wp, lp);
    }

    explicit ProbeWindow(RECT r = {10, 10, 210, 130}, DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, DWORD exStyle = 0)
    {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = "SvProbeWindow";
        RegisterClassA(&wc);
        hwnd = CreateWindowExA(exStyle, "SvProbeWindow", "probe", style, r.left, r.top, r.right - r.left,
                               r.bottom - r.top, nullptr, nullptr, wc.hInstance, this);
    }
    ~ProbeWindow() { DestroyWindow(hwnd); }
};

TEST(TestSupport, AnswersAModalMessageBox)
{
    svtest::DialogAnswerer answer("Question", [](HWND dlg) { svtest::ClickDialogButton(dlg, IDNO); });
    int r = MessageBoxA(nullptr, "Go on?", "Question", MB_YESNO);
    EXPECT_TRUE(answer.Answered());
    EXPECT_FALSE(answer.Failed());
    EXPECT_EQ(IDNO, r);
}

TEST(TestSupport, CancelsADialogNobodyExpected)
{
    svtest::DialogAnswerer answer("Some other caption", [](HWND) {}, 500);
    int r = MessageBoxA(nullptr, "Nobody answers", "Unexpected", MB_OKCANCEL);
    EXPECT_TRUE(answer.Failed());
    EXPECT_EQ(IDCANCEL, r);
}

TEST(TestSupport, InputReachesTheWindowAndPixelsReadBack)
{
    ProbeWindow w;
    ASSERT_NE(nullptr, w.hwnd);
    svtest::SendMouseClick(w.hwnd, 10, 20);
    svtest::SendKey(w.hwnd, VK_F5);
    EXPECT_EQ(1, w.clicks);
    EXPECT_EQ(1, w.keys);

    svtest::Bitmap bmp = svtest::CaptureWindow(w.hwnd);
    ASSERT_GT(bmp.width, 60);
    ASSERT_GT(bmp.height, 45);
    EXPECT_EQ(0xff0000u, bmp.At(5, 5) & 0xffffffu);
    EXPECT_EQ(0xffffffu, bmp.At(60, 45) & 0xffffffu);

    svtest::PumpMessages(100);
    EXPECT_TRUE(svtest::SaveScreenshot("testsupport_probe"));
    std::string png = svtest::TempDir() + "\\probe.png";
    ASSERT_TRUE(svtest::SavePng(bmp, png));
    HANDLE f = CreateFileA(png.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, f);
    char sig[8] = {};
    DWORD got = 0;
    ReadFile(f, sig, 8, &got, nullptr);
    CloseHandle(f);
    EXPECT_EQ(0, memcmp(sig, "\x89PNG\r\n\x1a\n", 8));
}

// Clicks and a drag given while something else keeps putting the system's pointer elsewhere in
// the window, as a program under Wine hands on an older pointer position from the display after
// a window went from under the pointer: every press and release is taken where it was given.
TEST(TestSupport, AClickIsTakenWhereItIsGivenWhileThePointerIsPutElsewhere)
{
    ProbeWindow w({300, 300, 700, 600}, WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST);
    ASSERT_NE(nullptr, w.hwnd);
    SetForegroundWindow(w.hwnd);
    svtest::PumpMessages(100);
    std::atomic<bool> stop{false};
    std::thread elsewhere([&] {
        while (!stop) {
            INPUT in = {};
            in.type = INPUT_MOUSE;
            in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
            in.mi.dx = LONG((int64_t(300 + 350) * 65536 + 32768) / GetSystemMetrics(SM_CXSCREEN));
            in.mi.dy = LONG((int64_t(300 + 250) * 65536 + 32768) / GetSystemMetrics(SM_CYSCREEN));
            SendInput(1, &in, sizeof in);
            Sleep(1);  // pacing of the other hand, not a wait for anything
        }
    });
    std::vector<std::string> want;
    for (int i = 0; i < 6; ++i) {
        const int x = 20 + 30 * i, y = 40 + 10 * i;
        svtest::InputClick(300 + x, 300 + y);
        want.push_back("down " + std::to_string(x) + "," + std::to_string(y));
        want.push_back("up " + std::to_string(x) + "," + std::to_string(y));
    }
    svtest::InputDrag(300 + 40, 300 + 200, 300 + 200, 300 + 120);
    want.push_back("down 40,200");
    want.push_back("up 200,120");
    stop = true;
    elsewhere.join();
    svtest::PumpMessages(100);
    EXPECT_EQ(want, w.buttons);
}

}  // namespace
