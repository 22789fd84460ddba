/*
 * Drives the splash window and the wave player through real windows, the display and the sound
 * device. The splash calls hand back no window handle, so the tests look the splash up by title
 * among this thread's windows and read its controls directly. The two window procedures report
 * through file-level variables, which change only while this thread dispatches messages. Hence the
 * checks on them need a wait that pumps: the one inside DestroySplash, or the loop at the end of
 * the wave test.
 */
#include "runtime/win/Splash.h"
#include "common/tests/support/SvTestSupport.h"
#include "common/tests/support/OperatorInput.h"
#include "runtime/tests/windows/TestWindows.h"
#include <commctrl.h>
#include <mmsystem.h>
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

const int kBitmap = 133;  // in the test resources, 280 x 200

HWND FindSplash()
{
    // Stays null when no title matches, so callers can also use the result to check that the
    // splash is gone.
    HWND found = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND w, LPARAM p) -> BOOL {
            if (svtest::WindowText(w) == "SplashLoader") {
                *reinterpret_cast<HWND*>(p) = w;
                // FALSE ends the enumeration, so the first match is kept.
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

TEST(Splash, LoaderShowsBitmapPercentAndProgress)
{
    ASSERT_EQ(1, CreateSplashLoader(GetModuleHandleA(nullptr), nullptr, kBitmap, 0, FALSE));
    HWND splash = FindSplash();
    ASSERT_NE(nullptr, splash);
    RECT r, desk;
    GetWindowRect(splash, &r);
    GetWindowRect(GetDesktopWindow(), &desk);
    EXPECT_EQ(280, r.right - r.left);  // the bitmap's size
    EXPECT_EQ(200, r.bottom - r.top);
    // Centred on the desktop: at 1920 x 1080 the left edge is (1920 - 280) / 2 = 820 and the top
    // (1080 - 200) / 2 = 440.
    EXPECT_EQ((desk.right - 280) / 2, r.left);
    EXPECT_EQ((desk.bottom - 200) / 2, r.top);

    HWND percent = GetDlgItem(splash, IDC_SPLASH_PERCENT);
    HWND bar = GetDlgItem(splash, IDC_SPLASH_PROGRESS);
    EXPECT_EQ(" 0 % ", svtest::WindowText(percent));
    SplashLoaderSetPercent(42);
    EXPECT_EQ("42 %", svtest::WindowText(percent));
    SplashLoaderSetPercent(100);
    EXPECT_EQ("100 %", svtest::WindowText(percent));

    // The loading protocol: range, start, one step per piece.
    EXPECT_EQ(10, SplashLoaderSetRangeProgress(0, 10, 1));  // the bar's own step before
    // A position of -1 advances the bar by its step instead of setting a value: 0 and one call
    // give 1, three more give 4.
    SplashLoaderSetPosProgress(0);
    SplashLoaderSetPosProgress(-1);
    EXPECT_EQ(1, SendMessageA(bar, PBM_GETPOS, 0, 0));
    for (int i = 0; i < 3; ++i)
        SplashLoaderSetPosProgress(-1);
    EXPECT_EQ(4, SendMessageA(bar, PBM_GETPOS, 0, 0));
    SplashLoaderSetPercent(40);
    svtest::PumpMessages(100);
    svtest::SaveScreenshot("splash_loader");

    // Loads of more than 65535 steps.
    EXPECT_EQ(1, SplashLoaderSetRangeProgress(0, 200000, 7));
    // The value must survive whole: cut to 16 bits, 150000 would read back as 18928. The step of 7
    // then leads to 150007.
    SplashLoaderSetPosProgress(150000);
    EXPECT_EQ(150000, SendMessageA(bar, PBM_GETPOS, 0, 0));
    SplashLoaderSetPosProgress(-1);
    EXPECT_EQ(150007, SendMessageA(bar, PBM_GETPOS, 0, 0));

    SplashLoaderDisableProgress(FALSE);
    // Passing false makes OnDisplay wait for the bar to vanish; its default would wait for the bar
    // to appear and use up the whole timeout.
    EXPECT_FALSE(optest::OnDisplay(bar, false));
    SplashLoaderSetSizePercent(5, 6, 40, 12);
    // GetWindowRect answers in screen coordinates, while the position set above is relative to the
    // splash, so the rectangle is mapped before comparing.
    GetWindowRect(percent, &r);
    MapWindowPoints(nullptr, splash, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(5, r.left);
    EXPECT_EQ(12, r.bottom - r.top);
    EXPECT_EQ(1, DestroySplash(nullptr));
    EXPECT_FALSE(IsWindow(splash));

    // Without a splash everything is a no-op.
    SplashLoaderSetPercent(5);
    SplashLoaderSetPosProgress(3);
    EXPECT_EQ(1, DestroySplash(nullptr));
}

TEST(Splash, BitmapOnlyForm)
{
    ASSERT_EQ(1, CreateSplash(GetModuleHandleA(nullptr), nullptr, kBitmap, 0, TRUE));
    HWND splash = FindSplash();
    ASSERT_NE(nullptr, splash);
    EXPECT_TRUE(optest::OnDisplay(GetDlgItem(splash, IDC_SPLASH_BITMAP)));
    EXPECT_FALSE(optest::OnDisplay(GetDlgItem(splash, IDC_SPLASH_PERCENT), false));
    EXPECT_FALSE(optest::OnDisplay(GetDlgItem(splash, IDC_SPLASH_PROGRESS), false));
    EXPECT_NE(0, GetWindowLongA(splash, GWL_EXSTYLE) & WS_EX_TOPMOST);
    DestroySplash(nullptr);
}

// Records when a posted message reached it.
DWORD g_delivered = 0;
LRESULT CALLBACK Recorder(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_APP + 1)
        g_delivered = GetTickCount();
    return DefWindowProcA(w, m, wp, lp);
}

TEST(Splash, DestroyWaitsOutTheMinimumTimeWhileMessagesFlow)
{
    HWND focus = MakeTestWindow("SvSplashRecorder", Recorder, "Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100);
    ASSERT_NE(nullptr, focus);

    DWORD start = GetTickCount();
    ASSERT_EQ(1, CreateSplashLoader(GetModuleHandleA(nullptr), focus, kBitmap, 2, FALSE));
    // Sleep dispatches nothing, so the message posted after it can reach Recorder only from inside
    // DestroySplash.
    Sleep(300);
    g_delivered = 0;
    PostMessageA(focus, WM_APP + 1, 0, 0);
    DestroySplash(focus);
    DWORD took = GetTickCount() - start;
    // The minimum of 2 s counts from creation, not from the destroy call: about 300 ms are already
    // gone, and the total must still be near 2000. The 50 ms below that allow for the coarse tick
    // count.
    EXPECT_GE(took, 1950u);
    EXPECT_LT(took, 2600u);
    EXPECT_NE(0u, g_delivered);  // dispatched during the wait, not after it
    EXPECT_LT(g_delivered - start, 1000u);
    EXPECT_EQ(nullptr, FindSplash());
    // The window handed to DestroySplash must end up with the keyboard focus.
    EXPECT_EQ(focus, GetFocus());

    // Past the minimum time it returns at once.
    ASSERT_EQ(1, CreateSplashLoader(GetModuleHandleA(nullptr), focus, kBitmap, 1, FALSE));
    // Longer than the 1 s minimum given at creation, so no waiting time is left.
    Sleep(1100);
    start = GetTickCount();
    DestroySplash(nullptr);
    EXPECT_LT(GetTickCount() - start, 600u);  // no second wait (a wait would be 1 s)
    DestroyWindow(focus);
}

// A short tone as a PCM WAV file.
void WriteWave(const std::string& path)
{
    // 800 samples at 8000 per second last a tenth of a second, which keeps the wait for the end of
    // playback short.
    const uint32_t rate = 8000, samples = 800;
    std::vector<uint8_t> data(samples);
    // A square wave around the 8-bit midpoint 128: ten samples at 88, ten at 168, so a period of
    // 20 samples, or 400 Hz.
    for (uint32_t i = 0; i < samples; ++i)
        data[i] = static_cast<uint8_t>(128 + ((i / 10) % 2 ? 40 : -40));
    std::ofstream f(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    f.write("RIFF", 4);
    // The RIFF size leaves out its own 8-byte header: 4 for WAVE, 24 for the format chunk, 8 for
    // the data header, then the samples, 836 in all.
    u32(36 + samples);
    f.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    // Bytes per second equal the sample rate only because a frame is one channel of one byte.
    u32(rate);
    u16(1);
    u16(8);
    f.write("data", 4);
    u32(samples);
    f.write(reinterpret_cast<const char*>(data.data()), samples);
}

// Closes the device when playback ends, as the library's callers do.
int g_notified = 0;
LRESULT CALLBACK WaveNotify(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    // For this message lp carries the device identifier, which is what the close command needs.
    if (m == MM_MCINOTIFY) {
        ++g_notified;
        mciSendCommandA(static_cast<MCIDEVICEID>(lp), MCI_CLOSE, 0, 0);
        return 0;
    }
    return DefWindowProcA(w, m, wp, lp);
}

TEST(PlayWave, BareNamesComeFromTheProgramFolder)
{
    // A message-only window is enough to receive the notifications and never appears on the
    // display.
    HWND notify = MakeTestWindow("SvWaveNotify", WaveNotify, "", 0, 0, 0, 0, 0, HWND_MESSAGE);
    ASSERT_NE(nullptr, notify);

    std::string dir = svtest::TempDir();
    std::string local = dir + "\\only_here.wav";
    WriteWave(local);
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    // The end pointer lies one past the last backslash, so the folder keeps its separator and a
    // bare name can be appended.
    std::string programFolder(exe, strrchr(exe, '\\') + 1);
    // The process identifier keeps test runs going on at the same time from sharing a file in the
    // program folder.
    std::string name = "sv_wave_" + std::to_string(GetCurrentProcessId()) + ".wav";
    WriteWave(programFolder + name);

    // In the current folder only: not found, whatever the current folder is.
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, cwd);
    SetCurrentDirectoryA(dir.c_str());
    // Nonzero means failure: the file does lie in the current folder at this moment, yet a bare
    // name must not find it there.
    unsigned long notBeside = playWAVEFile(notify, "only_here.wav");
    unsigned long beside = playWAVEFile(notify, name.c_str());
    SetCurrentDirectoryA(cwd);
    EXPECT_NE(0ul, notBeside);
    EXPECT_EQ(0ul, beside);
    EXPECT_EQ(0ul, playWAVEFile(notify, local.c_str()));  // a name with a path is used as it is
    EXPECT_NE(0ul, playWAVEFile(notify, (dir + "\\missing.wav").c_str()));
    EXPECT_NE(0ul, playWAVEFile(notify, nullptr));

    // Both plays end with a notification, which closes their devices.
    DWORD until = GetTickCount() + 5000;
    // Of the five calls only two start playback, so two notifications are due. They arrive through
    // this thread's queue, so the loop has to pump, and the window must live until it ends.
    while (g_notified < 2 && GetTickCount() < until)
        svtest::PumpMessages(50);
    EXPECT_EQ(2, g_notified);
    DestroyWindow(notify);
    DeleteFileA((programFolder + name).c_str());
}

}  // namespace
