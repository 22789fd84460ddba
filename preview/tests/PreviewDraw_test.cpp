// The drawing thread of the preview windows.
#include "preview/tests/PreviewFixture.h"
#include "runtime/CLS_FIFO.h"

namespace {

// Runs one whole StartData to EndData cycle with no start call of its own; the callers then find
// the drawing under way. The speed is set before any data goes in. Every fifth record, from 0 on,
// is a pen-up move and pens cycle 1 to 8: record 2 is a line to (174, 206) with pen 3.
int32_t FillPage(int32_t h, int records, int delay)
{
    PreviewWindow* w = pv::WindowOf(h);
    w->speedDelay = delay;
    pv::StartData(h);
    for (int i = 0; i < records; ++i)
        pv::Point(h, float(100 + (i * 37) % 1800), float(100 + (i * 53) % 600), uint8_t(i % 5 != 0), 1 + i % 8);
    pv::EndData(h);
    return h;
}

class PreviewDrawTest : public PreviewTest {};

TEST_F(PreviewDrawTest, TheEndOfDataDrawsThePageOnItsThread)
{
    int32_t h = Opened();
    PreviewWindow* w = pv::WindowOf(h);
    // The comma operator opens the data first, so StartDrawing is asked in the middle of writing.
    // FillPage then calls StartData again on the same handle.
    EXPECT_EQ(-2, (pv::StartData(h), w->StartDrawing()));  // not while data are written
    FillPage(h, 2000, 0);
    // A clear PWF_DRAWING means not yet started as well as finished, so messages run first to let
    // the drawing begin.
    svtest::PumpMessages(50);
    ASSERT_TRUE(WaitFor([&] { return (w->flags.load() & PWF_DRAWING) == 0; }, 10000));
    EXPECT_EQ(0, Page(h, 1).drawn);  // back to the start for the next run
    svtest::PumpMessages(100);
    svtest::SaveScreenshot("preview_drawn_page");
    // Drawn: some pixels of the view are no longer the window colour.
    RECT r;
    GetWindowRect(w->viewWindow, &r);
    svtest::Bitmap screen = svtest::CaptureScreen();
    // Samples every third pixel both ways, about one in nine, and stays inside the window's edges.
    int coloured = 0;
    for (int y = r.top + 10; y < r.bottom - 20; y += 3)
        for (int x = r.left + 10; x < r.right - 20; x += 3)
            if ((screen.At(x, y) & 0xFFFFFF) != (GetSysColor(COLOR_WINDOW) & 0xFFFFFF))
                ++coloured;
    EXPECT_GT(coloured, 50);
}

TEST_F(PreviewDrawTest, OneStopRequestEndsTheDrawingOfEveryWindow)
{
    int32_t a = Opened(), b = Opened();
    // The delay of 5 stretches the run, so that both windows are still drawing when the flags are
    // checked after the pump.
    FillPage(a, 3000, 5);
    FillPage(b, 3000, 5);
    svtest::PumpMessages(100);
    PreviewWindow* wa = pv::WindowOf(a);
    PreviewWindow* wb = pv::WindowOf(b);
    ASSERT_NE(0u, wa->flags.load() & PWF_DRAWING);
    ASSERT_NE(0u, wb->flags.load() & PWF_DRAWING);
    EXPECT_EQ(1, wa->StartDrawing());  // already running
    // Only window a is asked. Its flags are checked below without a wait of their own, while b
    // must end through the shared event.
    EXPECT_EQ(1, wa->StopRequest());
    ASSERT_TRUE(WaitFor([&] { return (wb->flags.load() & PWF_DRAWING) == 0; }, 3000));
    EXPECT_EQ(0u, wa->flags.load() & (PWF_DRAWING | PWF_STOP));
    // The event is set again for the next run.
    SYS_Signal endDraw("Mod_Preview_endDraw");
    EXPECT_TRUE(endDraw.IsSignalized(0));
    // The result is 1 for a new run as well as for one already running, so it shows only that the
    // start was not refused.
    EXPECT_EQ(1, wa->StartDrawing());
    wa->StopRequest();
}

TEST_F(PreviewDrawTest, ClosingAndDestroyingWaitForTheThread)
{
    for (int round = 0; round < 5; ++round) {
        int32_t h = Opened();
        PreviewWindow* w = pv::WindowOf(h);
        FillPage(h, 5000, 10);
        svtest::PumpMessages(50);
        ASSERT_NE(0u, w->flags.load() & PWF_DRAWING);
        // Rounds 0, 2 and 4 close, rounds 1 and 3 destroy. The handle is not freed here, so w can
        // still be read once its frame is null.
        if (round % 2 == 0)
            SendMessageA(w->frame, WM_CLOSE, 0, 0);  // the operator: stop for closing, then destroy
        else
            DestroyWindow(w->frame);
        svtest::PumpMessages();
        EXPECT_EQ(nullptr, w->frame);
        EXPECT_EQ(0u, w->flags.load() & PWF_DRAWING);
        EXPECT_EQ(-1, w->StartDrawing());  // closing
    }
}

TEST_F(PreviewDrawTest, DataWithoutAStartStopTheThreadFirst)
{
    int32_t h = Opened();
    PreviewWindow* w = pv::WindowOf(h);
    FillPage(h, 3000, 5);
    svtest::PumpMessages(50);
    ASSERT_NE(0u, w->flags.load() & PWF_DRAWING);
    // No messages are pumped between these points, and each must be accepted although a run was
    // active when they began.
    for (int i = 0; i < 5000; ++i)
        ASSERT_TRUE(pv::Point(h, float(i % 900), float(i % 500), 1, 2));
    EXPECT_EQ(0u, w->flags.load() & PWF_DRAWING);
}

}  // namespace

namespace {

// The view's pixels as the screen shows them.
std::vector<uint32_t> ViewPixels(PreviewWindow* w)
{
    RECT r = {};
    GetClientRect(w->viewWindow, &r);
    // Passing 2 points converts both corners of the rectangle to screen coordinates in one call.
    MapWindowPoints(w->viewWindow, nullptr, reinterpret_cast<POINT*>(&r), 2);
    svtest::Bitmap screen = svtest::CaptureScreen();
    std::vector<uint32_t> out;
    // Clipped to the screen, so two captures compare pixel by pixel only if the window has not
    // moved or changed size.
    for (int y = std::max(0L, r.top); y < std::min<LONG>(screen.height, r.bottom); ++y)
        for (int x = std::max(0L, r.left); x < std::min<LONG>(screen.width, r.right); ++x)
            out.push_back(screen.At(x, y) & 0xFFFFFF);
    return out;
}

TEST_F(PreviewDrawTest, AtFullSpeedThePictureIsTheOneDrawnRecordByRecord)
{
    // Lines and moves of three layers, arcs both ways, a text: drawn at speed 0 in runs of
    // lines, then at the slowest step above it one record at a time, the same pixels.
    svtest::InputMouseMove(GetSystemMetrics(SM_CXSCREEN) - 5, GetSystemMetrics(SM_CYSCREEN) - 5);  // no tool tip
    int32_t h = Opened();
    PreviewWindow* w = pv::WindowOf(h);
    pv::StartData(h);
    for (int i = 0; i < 600; ++i) {
        const int pen = 1 + (i / 7) % 3;
        // Arcs fall on i = 10, 60, 110 and so on, alternating in flag and direction. For i = 10 it
        // runs from (310, 300) about (310, 200) to (410, 200), a quarter circle of radius 100.
        if (i % 50 == 10) {
            pv::ArcBegin(h, float(300 + i), 300, uint8_t(i % 100 == 10), pen);
            pv::ArcCentre(h, float(300 + i), 200);
            pv::ArcEnd(h, float(400 + i), 200);
            pv::ArcDirection(h, int16_t(i % 100 == 10));
        } else if (i % 97 == 5) {
            pv::Text(h, float(100 + i), 600, "AB", 1, 0, 2.0f, pen);
        } else {
            pv::Point(h, float(100 + (i * 37) % 1800), float(100 + (i * 53) % 600), uint8_t(i % 9 != 0), pen);
        }
    }
    pv::EndData(h);
    ASSERT_TRUE(WaitFor([&] { return (w->flags.load() & PWF_DRAWING) == 0; }, 10000));
    // Messages still queued may start another run, hence the second pump and wait before the
    // capture.
    svtest::PumpMessages(200);
    ASSERT_TRUE(WaitFor([&] { return (w->flags.load() & PWF_DRAWING) == 0; }, 10000));
    const std::vector<uint32_t> fast = ViewPixels(w);
    svtest::SaveScreenshot("preview_full_speed");
    w->speedDelay = 1;
    SendMessageA(w->frame, WM_COMMAND, 2000, 0);
    svtest::PumpMessages(100);
    ASSERT_TRUE(WaitFor([&] { return (w->flags.load() & PWF_DRAWING) == 0; }, 20000));
    svtest::PumpMessages(100);
    const std::vector<uint32_t> slow = ViewPixels(w);
    // Must stop the test on a mismatch, since the loop indexes both vectors by the size of the
    // first.
    ASSERT_EQ(fast.size(), slow.size());
    size_t differ = 0, inked = 0;
    for (size_t i = 0; i < fast.size(); ++i) {
        differ += fast[i] != slow[i] ? 1 : 0;
        inked += fast[i] != (GetSysColor(COLOR_WINDOW) & 0xFFFFFF) ? 1 : 0;
    }
    // Two blank views would also be equal, so enough pixels must differ from the window colour.
    EXPECT_GT(inked, 2000u);
    EXPECT_EQ(0u, differ);
}

}  // namespace
