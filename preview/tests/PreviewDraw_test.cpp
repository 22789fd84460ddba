// The drawing thread of the preview windows.
#include "PreviewFixture.h"
#include "runtime/CLS_FIFO.h"

namespace {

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
    EXPECT_EQ(-2, (pv::StartData(h), w->StartDrawing()));  // not while data are written
    FillPage(h, 2000, 0);
    svtest::PumpMessages(50);
    ASSERT_TRUE(WaitFor([&] { return (w->flags.load() & PWF_DRAWING) == 0; }, 10000));
    EXPECT_EQ(0, Page(h, 1).drawn);  // back to the start for the next run
    svtest::PumpMessages(100);
    svtest::SaveScreenshot("preview_drawn_page");
    // Drawn: some pixels of the view are no longer the window colour.
    RECT r;
    GetWindowRect(w->viewWindow, &r);
    svtest::Bitmap screen = svtest::CaptureScreen();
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
    FillPage(a, 3000, 5);
    FillPage(b, 3000, 5);
    svtest::PumpMessages(100);
    PreviewWindow* wa = pv::WindowOf(a);
    PreviewWindow* wb = pv::WindowOf(b);
    ASSERT_NE(0u, wa->flags.load() & PWF_DRAWING);
    ASSERT_NE(0u, wb->flags.load() & PWF_DRAWING);
    EXPECT_EQ(1, wa->StartDrawing());  // already running
    EXPECT_EQ(1, wa->StopRequest());
    ASSERT_TRUE(WaitFor([&] { return (wb->flags.load() & PWF_DRAWING) == 0; }, 3000));
    EXPECT_EQ(0u, wa->flags.load() & (PWF_DRAWING | PWF_STOP));
    // The event is set again for the next run.
    SYS_Signal endDraw("Mod_Preview_endDraw");
    EXPECT_TRUE(endDraw.IsSignalized(0));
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
    for (int i = 0; i < 5000; ++i)
        ASSERT_TRUE(pv::Point(h, float(i % 900), float(i % 500), 1, 2));
    EXPECT_EQ(0u, w->flags.load() & PWF_DRAWING);
}

}  // namespace
