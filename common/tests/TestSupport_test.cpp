// The test support itself: a modal message box answered from the test thread, real input
// reaching a window, pixels read back, a screenshot written.
#include "common/tests/support/SvTestSupport.h"
#include <gtest/gtest.h>

namespace {

struct ProbeWindow {
    int clicks = 0;
    int keys = 0;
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
            if (LOWORD(lp) == 10 && HIWORD(lp) == 20)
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

    ProbeWindow()
    {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = "SvProbeWindow";
        RegisterClassA(&wc);
        hwnd = CreateWindowA("SvProbeWindow", "probe", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 120, nullptr,
                             nullptr, wc.hInstance, this);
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

}  // namespace
