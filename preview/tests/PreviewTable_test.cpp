// The handle table, its errors and the arc staging, and the pages and records of the windows.
#include "preview/tests/PreviewFixture.h"
#include "common/DRV_VectText.h"
#include "common/SvHeap.h"
#include <cmath>
#include <thread>
#include <vector>

namespace {

// Two places hold errors: one global, for calls whose handle is refused, and one in each slot.
// GetError hands out the global one first and clears what it hands out.
TEST_F(PreviewTest, BadHandlesLeave103AndTheGlobalErrorIsReadFirst)
{
    int32_t h = pv::Alloc("TestRoot", "PreviewTest", 0, 800, 2000, 0);
    ASSERT_EQ(0, h);
    EXPECT_EQ(0, pv::GetError(h));  // the search for a free slot left the errors alone
    // The values are one below the range, one past the last slot 19, two whose low 32 bits are 0
    // (the live handle) and 3, and an unallocated slot within the range. Cutting a handle to 32
    // bits would let 0x100000000 pass as handle 0.
    for (intptr_t bad : {intptr_t(-1), intptr_t(20), intptr_t(0x100000000LL), intptr_t(0x100000003LL), intptr_t(5)}) {
        EXPECT_FALSE(pv::IsValid(bad)) << bad;
        EXPECT_EQ(103, pv::GetError(-1)) << bad;
    }
    // Reading through -1 does not run dry as it does through a good handle: the handle passed is
    // itself bad, so 103 comes back each time.
    EXPECT_EQ(103, pv::GetError(-1));
    EXPECT_EQ(103, pv::GetError(-1));
    // A bad handle's 103 is read once through a good handle, then the handle's own error.
    pv::IsValid(7);
    // This 102 goes into the slot of h while the 103 from handle 7 still waits in the global
    // error, hence the order 103, 102, 0 below.
    EXPECT_FALSE(pv::Point(h, 1, 1, 1, 1));  // no window object yet
    EXPECT_EQ(103, pv::GetError(h));
    EXPECT_EQ(102, pv::GetError(h));
    EXPECT_EQ(0, pv::GetError(h));
    // Every entry refuses a bad handle.
    EXPECT_FALSE(pv::Open(9, nullptr, 0, 1, 1.0f));
    EXPECT_FALSE(pv::StartData(9));
    EXPECT_FALSE(pv::ArcBegin(9, 0, 0, 1, 1));
    EXPECT_FALSE(pv::Table(9, 0, 1, 1, 0));
    EXPECT_FALSE(pv::SetLanguage(9, 1031));
    EXPECT_EQ(nullptr, pv::GetSheet(9));
    EXPECT_EQ(103, pv::GetError(9));
}

TEST_F(PreviewTest, TwentySlotsAndTheLowestFreeOne)
{
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(i, pv::Alloc("TestRoot", "PreviewTest", 0, 1, 1, 0));
    EXPECT_EQ(-1, pv::Alloc("TestRoot", "PreviewTest", 0, 1, 1, 0));
    // The failed Alloc has no slot to keep its 102 in, so it is global and can be read through any
    // live handle, here 12.
    EXPECT_EQ(102, pv::GetError(12));  // the global error first
    EXPECT_EQ(0, pv::GetError(12));
    pv::Free(3);
    EXPECT_FALSE(pv::IsValid(3));
    // Reads away the 103 that IsValid(3) has just left; otherwise the check of the reused slot's
    // own error below would see it.
    EXPECT_EQ(103, pv::GetError(0));
    EXPECT_EQ(3, pv::Alloc("TestRoot", "PreviewTest", 0, 1, 1, 0));
    EXPECT_EQ(0, pv::GetError(3));
}

TEST_F(PreviewTest, TableBeforeOpenIsKeptAndApplied)
{
    int32_t h = pv::Alloc("TestRoot", "PreviewTest", 0, 800, 2000, 0);
    // The call reports failure, yet its sizes are stored in the slot: they turn up in the extent
    // once the window is open.
    EXPECT_FALSE(pv::Table(h, 0, 1500, 3000, 0));
    EXPECT_EQ(102, pv::GetError(h));
    EXPECT_FALSE(pv::WriteParams(h, 1, 10.0f));
    EXPECT_EQ(102, pv::GetError(h));
    ASSERT_TRUE(pv::Open(h, nullptr, 0, 1, 1.0f));
    svtest::PumpMessages();
    PreviewWindow* w = pv::WindowOf(h);
    ASSERT_NE(nullptr, w);
    // One step per millimetre: hundredths of a millimetre inside.
    EXPECT_EQ(LRECT(0, 150000, 300000, 0), w->view->GetExtent());
    EXPECT_TRUE(pv::Table(h, 0, 800, 2000, 0));
    svtest::PumpMessages();
    EXPECT_EQ(LRECT(0, 80000, 200000, 0), w->view->GetExtent());
    EXPECT_EQ(0, pv::GetError(h));
    // -1 and 0.0 change nothing.
    EXPECT_TRUE(pv::WriteParams(h, -1, 0.0f));
    // The 1 comes from Open; the 10.0 passed to WriteParams before opening has left no trace.
    EXPECT_EQ(1, w->stepsPerMm);
    EXPECT_EQ(1, w->writeFlag);
    // 0 is a real value for the write flag, which is why "no change" is -1 there but 0.0 for the
    // steps.
    EXPECT_TRUE(pv::WriteParams(h, 0, 40.0f));
    EXPECT_EQ(40, w->stepsPerMm);
    EXPECT_EQ(0, w->writeFlag);
    // A slot freed: opening it again fails with 103; never allocated: 10.
    pv::Free(h);
    EXPECT_FALSE(pv::Open(h, nullptr, 0, 1, 1.0f));
    EXPECT_EQ(103, pv::GetError(h));
}

// The four parts may come in any order, but each once and with nothing between them. They are held
// back until the fourth arrives, then stored together as four records.
TEST_F(PreviewTest, ArcsAreStoredOnlyFromFourPartsInARow)
{
    int32_t h = Opened();
    ASSERT_TRUE(pv::StartData(h));
    struct Step {
        char part;  // b c e d, p a point
    };
    // A repeated part spoils the row instead of starting it afresh: the last four calls of "bbced"
    // would make an arc alone, yet none is stored. "ecbd" after the unfinished "bce" shows that
    // the new page drops parts left over.
    const struct {
        const char* parts;
        int arcs;
    } cases[] = {
        {"bced", 1}, {"dceb", 1}, {"bcped", 0}, {"bcced", 0}, {"bbced", 0}, {"bce", 0},
        {"ecbd", 1}, {"bc|ed", 0},  // | : a new stream between
    };
    for (const auto& c : cases) {
        // A page for each case lets count and records[0] speak for that case alone.
        pv::NewPage(h);
        for (const char* p = c.parts; *p; ++p) {
            switch (*p) {
            case 'b': EXPECT_TRUE(pv::ArcBegin(h, 10, 20, 1, 3)); break;
            case 'c': EXPECT_TRUE(pv::ArcCentre(h, 15, 20)); break;
            case 'e': EXPECT_TRUE(pv::ArcEnd(h, 20, 20)); break;
            case 'd': EXPECT_TRUE(pv::ArcDirection(h, 1)); break;
            case 'p': EXPECT_TRUE(pv::Point(h, 1, 1, 1, 1)); break;
            case '|': EXPECT_TRUE(pv::StartData(h)); break;
            }
        }
        PreviewWindow* w = pv::WindowOf(h);
        const PreviewPage& page = w->pages[w->pageCount - 1];
        int points = static_cast<int>(std::string(c.parts).find('p') != std::string::npos);
        // Parts that make no arc still return true and leave no record: "bcped" counts 4 * 0 + 1 =
        // 1, the point.
        EXPECT_EQ(4 * c.arcs + points, page.count) << c.parts;
        if (c.arcs == 1) {
            // The stored order is begin, centre, end, direction whatever the order of the calls,
            // so "dceb" meets the same checks as "bced". The direction travels in y, with x at 0.
            const PreviewRecord* r = page.records;
            EXPECT_EQ(PR_ARC_LINE, r[0].kind);
            EXPECT_EQ(10.0f, r[0].x);
            EXPECT_EQ(15.0f, r[1].x);
            EXPECT_EQ(PR_ARC_LINE, r[1].kind);
            EXPECT_EQ(20.0f, r[2].x);
            EXPECT_EQ(PR_ARC_DIRECTION, r[3].kind);
            EXPECT_EQ(0.0f, r[3].x);
            EXPECT_EQ(1.0f, r[3].y);
            for (int i = 0; i < 4; ++i) {
                // Only ArcBegin is given a pen, but all four records carry it: pen 3, layer 2.
                EXPECT_EQ(2, r[i].layer);
                EXPECT_EQ(3, r[i].pen);
            }
        }
    }
    // Pen up and direction 0.
    pv::NewPage(h);
    pv::ArcBegin(h, 1, 2, 0, 40);
    pv::ArcCentre(h, 3, 4);
    pv::ArcEnd(h, 5, 6);
    pv::ArcDirection(h, 0);
    const PreviewPage& page = Page(h, pv::WindowOf(h)->pageCount);
    ASSERT_EQ(4, page.count);
    EXPECT_EQ(PR_ARC_MOVE, page.records[2].kind);
    EXPECT_EQ(0.0f, page.records[3].y);
    // Pen 40 wraps round the 32 layers: (40 - 1) % 32 = 7.
    EXPECT_EQ(7, page.records[3].layer);
}

TEST_F(PreviewTest, RecordsPagesAndTexts)
{
    for (float steps : {1.0f, 40.0f}) {
        int32_t h = Opened(steps);
        ASSERT_TRUE(pv::StartData(h));
        ASSERT_TRUE(pv::Point(h, 12.5f, 7.0f, 1, 1));  // the first point makes page 1
        PreviewWindow* w = pv::WindowOf(h);
        ASSERT_EQ(1, w->pageCount);
        const PreviewRecord& r = Page(h, 1).records[0];
        // At one step per millimetre coordinates are kept in hundredths, 12.5 * 100 = 1250; at 40
        // steps they are stored as given.
        EXPECT_FLOAT_EQ(steps == 1.0f ? 1250.0f : 12.5f, r.x);
        EXPECT_FLOAT_EQ(steps == 1.0f ? 700.0f : 7.0f, r.y);
        EXPECT_EQ(PR_LINE, r.kind);
        EXPECT_EQ(-1, r.text);
        EXPECT_EQ(0, r.flag);
        pv::Free(h);
    }
    int32_t h = Opened();
    PreviewWindow* w = pv::WindowOf(h);
    pv::StartData(h);
    // Layers repeat every 32 pens: 33 gives 32 % 32 = 0 and 64 gives 63 % 32 = 31. Pens of 0 and
    // below go to layer 0, so the layer is not negative, while the record keeps the pen as passed.
    const struct {
        int pen, layer;
    } pens[] = {{33, 0}, {32, 31}, {1, 0}, {2, 1}, {0, 0}, {-5, 0}, {65, 0}, {64, 31}};
    for (const auto& p : pens) {
        pv::Point(h, 100, 200, 0, p.pen);
        const PreviewPage& page = Page(h, 1);
        EXPECT_EQ(p.layer, page.records[page.count - 1].layer) << p.pen;
        EXPECT_EQ(p.pen, page.records[page.count - 1].pen);
        EXPECT_EQ(PR_MOVE, page.records[page.count - 1].kind);
    }
    // The bounds reach the origin although every point lies away from it.
    EXPECT_EQ(0.0f, Page(h, 1).bounds.left);
    EXPECT_EQ(0.0f, Page(h, 1).bounds.bottom);
    EXPECT_EQ(100.0f, Page(h, 1).bounds.right);
    EXPECT_EQ(200.0f, Page(h, 1).bounds.top);
    // The write flag 0 marks records.
    pv::WriteParams(h, 0, -1.0f);
    pv::Point(h, 1, 1, 1, 1);
    // The record's flag is the inverse of the write flag: 0 while writing with 1, as checked
    // above, and 1 here.
    EXPECT_EQ(1, Page(h, 1).records[Page(h, 1).count - 1].flag);
    pv::WriteParams(h, 1, -1.0f);

    // 1001 points: capacity 1500; closed, count + 1.
    pv::NewPage(h);
    for (int i = 0; i < 1001; ++i)
        pv::Point(h, float(i), float(i % 7), 1, 2);
    EXPECT_EQ(1001, Page(h, 2).count);
    // The page starts with room for 1000 records, so it is the 1001st point that makes it grow.
    EXPECT_EQ(1500, Page(h, 2).capacity);
    EXPECT_EQ(10, Page(h, 1).capacity);  // closed: its 9 records and one more
    // Text "AB": an anchor and the stroke points of both characters.
    pv::NewPage(h);
    ASSERT_TRUE(pv::Text(h, 50, 60, "AB", 1, 0, 2.5f, 4));
    DRV_VectText stroker;
    std::vector<tagAPOINT> strokes(static_cast<size_t>(stroker.GetTextLength("AB")));
    // The expected strokes come from the same stroker with the same size, 2.5 * 39.37 = 98.4 cut
    // to 98. Rounding it differently would break the exact comparisons below.
    int n = stroker.MakeStrokesF(50, 60, 1, 0, "AB", static_cast<uint32_t>(2.5f * 39.37f), 0, strokes.data(), 4);
    // Makes sure that there are strokes to compare, as the loop below would pass with none.
    ASSERT_GT(n, 4);
    const PreviewPage& text = Page(h, 3);
    ASSERT_EQ(n + 1, text.count);
    EXPECT_EQ(PR_TEXT_MOVE, text.records[0].kind);
    EXPECT_EQ(50.0f, text.records[0].x);
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(strokes[i].x, text.records[i + 1].x);
        EXPECT_EQ(strokes[i].y, text.records[i + 1].y);
        EXPECT_EQ(strokes[i].atr.IsPen() ? PR_TEXT_LINE : PR_TEXT_MOVE, text.records[i + 1].kind);
        // The record holds an index into the window's list of texts; a plain point has -1 there.
        EXPECT_EQ(0, text.records[i + 1].text);
        EXPECT_EQ(3, text.records[i + 1].layer);
    }
    EXPECT_STREQ("AB", w->texts[0]);
    // Twenty-one texts grow the list.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(pv::Text(h, 1, 1, "x", 1, 0, 1.0f, 1));
    EXPECT_EQ(21, w->textCount);
    EXPECT_EQ(40, w->textCapacity);
    // "AB" has index 0 and the twenty "x" take 1 to 20, so the last text's records carry 20.
    EXPECT_EQ(20, Page(h, 3).records[Page(h, 3).count - 2].text);
    // Two new pages without data between leave an empty page; the end closes the last one.
    pv::NewPage(h);
    pv::NewPage(h);
    EXPECT_EQ(5, w->pageCount);
    EXPECT_EQ(0, Page(h, 4).count);
    EXPECT_EQ(1, Page(h, 4).capacity);
    ASSERT_TRUE(pv::EndData(h));
    EXPECT_EQ(1, w->dataComplete);
    EXPECT_EQ(1, Page(h, 5).capacity);
    // Closing trims a page to its count and one more: 1001 + 1 = 1002 from 1500, and an empty page
    // keeps room for 1.
    EXPECT_EQ(1002, Page(h, 2).capacity);
}

TEST_F(PreviewTest, RefusedMemoryIsReportedAndChangesNothing)
{
    int32_t h = Opened();
    PreviewWindow* w = pv::WindowOf(h);
    pv::StartData(h);
    // Exactly 1000 points fill the first page, so the next one cannot be stored without new
    // memory.
    for (int i = 0; i < 1000; ++i)
        pv::Point(h, 1, 1, 1, 1);
    long liveBefore = SvHeapLiveBlocks();
    // Each growth refused in turn: a full page, a new page, the text list, a text copy.
    SvHeapFailAfter(0);
    EXPECT_FALSE(pv::Point(h, 2, 2, 1, 1));
    EXPECT_EQ(102, pv::GetError(h));
    EXPECT_FALSE(pv::NewPage(h));
    EXPECT_EQ(102, pv::GetError(h));
    EXPECT_FALSE(pv::Text(h, 1, 1, "A", 1, 0, 1, 1));
    EXPECT_EQ(102, pv::GetError(h));
    SvHeapFailAfter(-1);
    EXPECT_EQ(1000, Page(h, 1).count);
    EXPECT_EQ(1000, Page(h, 1).capacity);
    EXPECT_EQ(1, w->pageCount);
    EXPECT_EQ(0, w->textCount);
    // An equal number of live blocks shows that a call refused halfway gave back what it had
    // already taken.
    EXPECT_EQ(liveBefore, SvHeapLiveBlocks());
    // The text list full and its growth refused.
    for (int i = 0; i < 19; ++i)
        pv::Text(h, 1, 1, "A", 1, 0, 1, 1);
    // Taken after the 19 texts, to show that a refused text leaves neither its anchor nor part of
    // its strokes on the page.
    int count = Page(h, 1).count;
    SvHeapFailAfter(0);  // the list of texts cannot grow
    EXPECT_FALSE(pv::Text(h, 1, 1, "A", 1, 0, 1, 1));
    SvHeapFailAfter(-1);
    EXPECT_EQ(19, w->textCount);
    EXPECT_EQ(count, Page(h, 1).count);
    EXPECT_TRUE(pv::Point(h, 2, 2, 1, 1));
}

TEST_F(PreviewTest, PointsAreDrawnAtOnceInTheirLayerColours)
{
    int32_t h = Opened(40.0f);
    pv::Table(h, 0, 600, 800, 0);
    PreviewWindow* w = pv::WindowOf(h);
    svtest::PumpMessages(100);
    ASSERT_TRUE(pv::StartData(h));
    svtest::PumpMessages(50);
    // A green line (layer 2) and a red one (layer 3) across the view.
    pv::Point(h, 100, 300, 0, 3);
    pv::Point(h, 700, 300, 1, 3);
    pv::Point(h, 400, 100, 0, 4);
    pv::Point(h, 400, 500, 1, 4);
    svtest::PumpMessages(100);
    RECT r;
    GetWindowRect(w->viewWindow, &r);
    // The screen is captured before any EndData, so what is found was drawn while the data were
    // still arriving.
    svtest::Bitmap screen = svtest::CaptureScreen();
    // (250, 300) lies on the level line from x 100 to 700 and (400, 200) on the upright one from y
    // 100 to 500, both away from their crossing at (400, 300).
    POINT green = {w->view->WorldToDevX(250), w->view->WorldToDevY(300)};
    POINT red = {w->view->WorldToDevX(400), w->view->WorldToDevY(200)};
    ClientToScreen(w->viewWindow, &green);
    ClientToScreen(w->viewWindow, &red);
    // One pixel of play on each side allows for rounding from world to device coordinates; the
    // mask drops the top byte, which is no colour.
    auto drawnNear = [&](POINT p, uint32_t rgb) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if ((screen.At(p.x + dx, p.y + dy) & 0xFFFFFF) == rgb)
                    return true;
        return false;
    };
    EXPECT_TRUE(drawnNear(green, 0x00FF00));
    EXPECT_TRUE(drawnNear(red, 0xFF0000));
    svtest::SaveScreenshot("preview_points_at_once");
}

TEST_F(PreviewTest, OperatorClosingFreesTheHandle)
{
    // While data still arrive the operator's close asks: No keeps the window.
    int32_t h = Opened();
    PreviewWindow* w = pv::WindowOf(h);
    pv::StartData(h);
    pv::Point(h, 1, 1, 1, 1);
    std::string asked;
    {
        // The answerer has to exist before the close is sent, because SendMessageA does not return
        // until the question has been answered.
        svtest::DialogAnswerer no("Preview", [&](HWND box) {
            // 0xFFFF is the id of a message box's text control.
            asked = svtest::WindowText(GetDlgItem(box, 0xFFFF));
            svtest::ClickDialogButton(box, IDNO);
        });
        SendMessageA(w->frame, WM_SYSCOMMAND, SC_CLOSE, 0);
        EXPECT_TRUE(no.Answered());
    }
    EXPECT_EQ("Output is still arriving. Close the preview?", asked);
    ASSERT_NE(nullptr, w->frame);
    EXPECT_TRUE(pv::Point(h, 2, 2, 1, 1));
    // After the end of data nothing is asked.
    pv::EndData(h);
    SendMessageA(w->frame, WM_SYSCOMMAND, SC_CLOSE, 0);
    svtest::PumpMessages();
    // w is read after its handle has died, so the test relies on the window object outlasting its
    // frame.
    EXPECT_EQ(nullptr, w->frame);
    EXPECT_FALSE(pv::IsValid(h));
    EXPECT_FALSE(pv::Open(h, nullptr, 0, 1, 1.0f));
    EXPECT_EQ(103, pv::GetError(h));

    // Yes while data arrive: gone, and the caller's next write fails with 103.
    h = Opened();
    w = pv::WindowOf(h);
    pv::StartData(h);
    pv::Point(h, 1, 1, 1, 1);
    {
        svtest::DialogAnswerer yes("Preview", [&](HWND box) { svtest::ClickDialogButton(box, IDYES); });
        SendMessageA(w->frame, WM_CLOSE, 0, 0);
        EXPECT_TRUE(yes.Answered());
    }
    svtest::PumpMessages();
    EXPECT_EQ(nullptr, w->frame);
    EXPECT_FALSE(pv::Point(h, 2, 2, 1, 1));
    EXPECT_EQ(103, pv::GetError(h));
}

TEST_F(PreviewTest, AWriterRacingTheWindowsEndNeverCrashes)
{
    // The wait grows from 5 to 24 over the rounds, so that the window's end meets the writer at
    // different points.
    for (int round = 0; round < 20; ++round) {
        int32_t h = Opened();
        PreviewWindow* w = pv::WindowOf(h);
        pv::StartData(h);
        std::atomic<bool> go{true};
        std::atomic<int> refused{0};
        // The writer stops at its first refused point or after 200000, whichever comes first.
        std::thread writer([&] {
            for (int i = 0; go && i < 200000; ++i)
                if (!pv::Point(h, float(i % 500), float(i % 300), uint8_t(i & 1), i % 40)) {
                    refused++;
                    break;
                }
        });
        svtest::PumpMessages(static_cast<DWORD>(5 + round));
        // Windows lets only the creating thread destroy a window, so this thread does it while the
        // other writes. Destroying it directly also skips WM_CLOSE, whose question would wait for
        // an answer while data arrive.
        DestroyWindow(w->frame);
        svtest::PumpMessages();
        writer.join();
        // Checked after the join, so the result does not depend on how far the writer came.
        EXPECT_FALSE(pv::Point(h, 1, 1, 1, 1));
        EXPECT_EQ(103, pv::GetError(h));
        go = false;
    }
}

}  // namespace
