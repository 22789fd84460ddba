// The test support itself: a modal message box answered from the test thread, real input
// reaching a window, pixels read back, a screenshot written.
#include "common/tests/support/SvTestSupport.h"
#include <gtest/gtest.h>
#include <wincodec.h>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// A window that logs the input reaching it and paints a red corner on white, so a test can compare
// both with what it sent. The window keeps a raw pointer to this object, which therefore must stay
// at its address while the window lives.
struct ProbeWindow {
    int clicks = 0;
    int keys = 0;
    std::vector<std::string> buttons;  // every press and release of the left button, with its point
    HWND hwnd = nullptr;

    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
    {
        // Null until WM_NCCREATE has stored it. Messages that come earlier, such as
        // WM_GETMINMAXINFO, go to DefWindowProcA below without touching it.
        auto* self = reinterpret_cast<ProbeWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        switch (msg) {
        case WM_NCCREATE:
            // The this pointer given to CreateWindowExA arrives here. The break leads on to
            // DefWindowProcA, whose TRUE lets the creation continue.
            SetWindowLongPtrA(hwnd, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams));
            break;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
            // The halves of lParam are signed: a point one pixel left of the client area comes as
            // 0xFFFF and is logged as -1, not 65535.
            self->buttons.push_back(std::string(msg == WM_LBUTTONDOWN ? "down " : "up ") +
                                    std::to_string(short(LOWORD(lp))) + "," + std::to_string(short(HIWORD(lp))));
            // Counts just the press at 10,20, so a click delivered with a wrongly converted point
            // leaves clicks at 0.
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
            // WM_PRINTCLIENT brings its device context in wParam. WM_PAINT needs the BeginPaint
            // and EndPaint pair, which also validates the window; without it the message would
            // keep coming.
            HDC dc = msg == WM_PAINT ? BeginPaint(hwnd, &ps) : reinterpret_cast<HDC>(wp);
            // Right and bottom are exclusive, so red covers x 0 to 49 and y 0 to 39. The test
            // samples 5,5 inside it and 60,45 outside.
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

    // The rectangle is the outer one in screen coordinates: the default makes a window of 200 by
    // 120 with its frame, and the client area is smaller.
    explicit ProbeWindow(RECT r = {10, 10, 210, 130}, DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, DWORD exStyle = 0)
    {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = "SvProbeWindow";
        // For a second ProbeWindow this call fails because the class exists already; the first
        // registration then serves, so the result is not looked at.
        RegisterClassA(&wc);
        hwnd = CreateWindowExA(exStyle, "SvProbeWindow", "probe", style, r.left, r.top, r.right - r.left,
                               r.bottom - r.top, nullptr, nullptr, wc.hInstance, this);
    }
    // The messages of the destruction still pass through Proc, which is fine because the members
    // are alive until this body ends.
    ~ProbeWindow() { DestroyWindow(hwnd); }
};

TEST(TestSupport, AnswersAModalMessageBox)
{
    // Has to be set up before the box opens, since MessageBoxA does not return until somebody has
    // answered it.
    svtest::DialogAnswerer answer("Question", [](HWND dlg) { svtest::ClickDialogButton(dlg, IDNO); });
    int r = MessageBoxA(nullptr, "Go on?", "Question", MB_YESNO);
    EXPECT_TRUE(answer.Answered());
    EXPECT_FALSE(answer.Failed());
    EXPECT_EQ(IDNO, r);
}

TEST(TestSupport, CancelsADialogNobodyExpected)
{
    // The caption does not match the box, so the callback is not what closes it. The box has a
    // Cancel button, which makes IDCANCEL a possible result.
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
    // Asserted, not just expected, because the points read below must lie inside the bitmap.
    ASSERT_GT(bmp.width, 60);
    ASSERT_GT(bmp.height, 45);
    // The bitmap holds red in bits 16 to 23, the reverse of a COLORREF, where RGB(255, 0, 0) is
    // 0x0000ff. The mask drops the top byte, which carries no colour.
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
    // The buffer starts zeroed, so a short or failed read shows up here as a mismatch.
    EXPECT_EQ(0, memcmp(sig, "\x89PNG\r\n\x1a\n", 8));
}

namespace {

// A PNG read back by the system's own decoder (WIC), as 0x00RRGGBB pixels.
svtest::Bitmap DecodePng(const std::string& path)
{
    svtest::Bitmap out;
    // COM must be initialised on the calling thread. On a failure the bitmap goes back as
    // constructed, and the caller's check of the size catches it.
    IWICImagingFactory* factory = nullptr;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IWICImagingFactory, reinterpret_cast<void**>(&factory))))
        return out;
    std::wstring wide(path.begin(), path.end());
    IWICBitmapDecoder* decoder = nullptr;
    IWICBitmapFrameDecode* frame = nullptr;
    IWICFormatConverter* converter = nullptr;
    UINT w = 0, h = 0;
    // The chain stops at the first failure and leaves the later pointers null, which is why the
    // releases below test each one.
    if (SUCCEEDED(factory->CreateDecoderFromFilename(wide.c_str(), nullptr, GENERIC_READ,
                                                     WICDecodeMetadataCacheOnDemand, &decoder)) &&
        SUCCEEDED(decoder->GetFrame(0, &frame)) && SUCCEEDED(factory->CreateFormatConverter(&converter)) &&
        SUCCEEDED(converter->Initialize(frame, GUID_WICPixelFormat32bppBGR, WICBitmapDitherTypeNone,
                                        nullptr, 0.0, WICBitmapPaletteTypeCustom)) &&
        SUCCEEDED(converter->GetSize(&w, &h))) {
        // One 32-bit value per pixel, so a row takes w * 4 bytes with no padding. The cast makes
        // the product a size_t.
        std::vector<uint32_t> pixels(size_t(w) * h);
        if (SUCCEEDED(converter->CopyPixels(nullptr, w * 4, UINT(pixels.size() * 4),
                                            reinterpret_cast<BYTE*>(pixels.data())))) {
            out.width = int(w);
            out.height = int(h);
            // The fourth byte of the 32bppBGR format has no defined content; cleared, the pixels
            // compare equal to the 24-bit values the cases produce.
            for (uint32_t& p : pixels)
                p &= 0xffffffu;
            out.pixels = std::move(pixels);
        }
    }
    if (converter)
        converter->Release();
    if (frame)
        frame->Release();
    if (decoder)
        decoder->Release();
    factory->Release();
    return out;
}

}  // namespace

// The screenshots' encoder: every kind of picture a test saves reads back pixel for pixel, and a
// screen of flat colours takes a small part of its raw size (it was stored raw, 3.9 MB a screen).
TEST(TestSupport, APngReadsBackPixelForPixelAndAFlatScreenIsSmall)
{
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    uint32_t seed = 12345;
    auto noise = [&seed](int, int) {
        // The fixed seed repeats the same noise on each run. Unsigned overflow wraps by
        // definition, and the shift drops the low bits, which repeat after short periods in such a
        // generator.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) & 0xffffffu;
    };
    struct Case {
        const char* name;
        int width, height;
        std::function<uint32_t(int, int)> pixel;
        size_t maxBytes;  // 0: no bound
    };
    // A 1280 by 1024 picture is 3,932,160 bytes at three bytes a pixel, so the two bounds are
    // about 1% and 5% of that. The 650 equal pixels of the last case are 1950 bytes, well past
    // deflate's longest match of 258.
    const Case cases[] = {
        {"a flat screen", 1280, 1024, [](int, int) { return 0xc0c0c0u; }, 40000},
        {"a dialog over a desktop", 1280, 1024,
         [](int x, int y) {
             if (x >= 300 && x < 700 && y >= 200 && y < 500)
                 return (x % 7 == 0 || y % 9 == 0) ? 0x000000u : 0xf0f0f0u;
             return 0x3a6ea5u;
         },
         200000},
        {"a gradient", 301, 203, [](int x, int y) { return uint32_t(x & 0xff) << 16 | uint32_t(y & 0xff) << 8 | uint32_t((x + y) & 0xff); }, 0},
        {"noise", 97, 61, noise, 0},
        {"one pixel", 1, 1, [](int, int) { return 0x123456u; }, 0},
        {"runs longer than a match, across rows", 700, 3, [](int x, int) { return x < 650 ? 0x010203u : 0xfefdfcu; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        svtest::Bitmap bmp;
        bmp.width = c.width;
        bmp.height = c.height;
        // Rows outside, columns inside: the pixels are stored row by row, in the order in which
        // the comparison walks them.
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                bmp.pixels.push_back(c.pixel(x, y));
        const std::string png = svtest::TempDir() + "\\encoded.png";
        ASSERT_TRUE(svtest::SavePng(bmp, png));
        const svtest::Bitmap back = DecodePng(png);
        ASSERT_EQ(c.width, back.width);
        ASSERT_EQ(c.height, back.height);
        // Counted and checked once, as a check per pixel could print over a million failures for
        // one bad picture.
        size_t wrong = 0;
        for (size_t i = 0; i < bmp.pixels.size(); ++i)
            wrong += bmp.pixels[i] != back.pixels[i];
        EXPECT_EQ(0u, wrong);
        if (c.maxBytes) {
            WIN32_FILE_ATTRIBUTE_DATA a = {};
            ASSERT_TRUE(GetFileAttributesExA(png.c_str(), GetFileExInfoStandard, &a));
            EXPECT_LE(a.nFileSizeLow, c.maxBytes);
        }
    }
    CoUninitialize();
}

// Clicks and a drag given while something else keeps putting the system's pointer elsewhere in
// the window, as a program under Wine hands on an older pointer position from the display after
// a window went from under the pointer: every press and release is taken where it was given.
TEST(TestSupport, AClickIsTakenWhereItIsGivenWhileThePointerIsPutElsewhere)
{
    // A popup has no frame, so a client point is the screen point less 300. Topmost keeps other
    // windows from covering it and taking the clicks.
    ProbeWindow w({300, 300, 700, 600}, WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST);
    ASSERT_NE(nullptr, w.hwnd);
    SetForegroundWindow(w.hwnd);
    svtest::PumpMessages(100);
    std::atomic<bool> stop{false};
    // The thread uses stop by reference, and a std::thread destroyed before its join ends the
    // program. Nothing between here and the join may therefore return early, which rules out
    // ASSERT checks.
    std::thread elsewhere([&] {
        while (!stop) {
            INPUT in = {};
            in.type = INPUT_MOUSE;
            in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
            // Absolute input counts 65536 steps across the screen; the added half pixel aims at a
            // pixel's middle. At a width of 1280, x 650 gives 33305, which maps back to 650.
            in.mi.dx = LONG((int64_t(300 + 350) * 65536 + 32768) / GetSystemMetrics(SM_CXSCREEN));
            in.mi.dy = LONG((int64_t(300 + 250) * 65536 + 32768) / GetSystemMetrics(SM_CYSCREEN));
            SendInput(1, &in, sizeof in);
            Sleep(1);  // pacing of the other hand, not a wait for anything
        }
    });
    std::vector<std::string> want;
    for (int i = 0; i < 6; ++i) {
        // The points run from 20,40 to 170,90 in the client area and stay clear of 350,250, where
        // the thread puts the pointer, so a misplaced click shows in the log.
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
    // Takes in button messages still queued before the logs are compared. The window gets them on
    // this thread, so they need pumping here.
    svtest::PumpMessages(100);
    EXPECT_EQ(want, w.buttons);
}

}  // namespace
