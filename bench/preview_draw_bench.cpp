// The preview's drawing thread: a page of 100,000 records of cutter output (moves, lines, arcs,
// two layers) traced at speed 0 in a shown window, first after the end of data and then again,
// a stop joined while it draws slowly, and what a step wait costs. The drawings beside the
// platform's least: the page's 100,000 points drawn on the view by one PolyPolyline (and a cross
// at each by another, for the point marks); the stop beside a thread started and joined.
#include "bench/BenchTimer.h"
#include "preview/Preview.h"
#include <windows.h>
#include <commctrl.h>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

HWND Frame(const char* title)
{
    return FindWindowExA(nullptr, nullptr, "_Preview_LIB", title);
}

std::string StatusMessage(HWND frame)
{
    HWND status = FindWindowExA(frame, nullptr, STATUSCLASSNAMEA, nullptr);
    char buf[256] = {};
    if (status)
        SendMessageA(status, SB_GETTEXTA, 3, LPARAM(buf));
    return buf;
}

// Pumps one message at a time until the status bar has said "Redraw" (the view's paint started
// the drawing thread) and after it "Ready" (the thread drew the last record and ended). The
// time runs from t0 to that "Ready"; -1 after 30 s.
double UntilDrawn(HWND frame, double t0)
{
    bool started = StatusMessage(frame) == "\tRedraw";
    for (;;) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
            const std::string s = StatusMessage(frame);
            if (s == "\tRedraw")
                started = true;
            else if (started && s == "\tReady")
                return svbench::NowMs() - t0;
        }
        if (svbench::NowMs() - t0 > 30000)
            return -1;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    }
}

// Lets a drawing that a command or a resize started end before the next one is timed: the
// status bar says "Ready" at three looks 30 ms apart (up to 10 s).
void Settle(HWND frame)
{
    const double t0 = svbench::NowMs();
    for (int ready = 0; ready < 3 && svbench::NowMs() - t0 < 10000;) {
        const double t = svbench::NowMs();
        while (svbench::NowMs() - t < 30) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
            svbench::PumpPending();
        }
        ready = StatusMessage(frame) == "\tReady" ? ready + 1 : 0;
    }
}

// The median of three full redraws of the page (the "Redraw current page" command); -1 when one
// did not end.
double MedianRedraw(HWND frame)
{
    std::vector<double> runs;
    for (int run = 0; run < 3; ++run) {
        const double t0 = svbench::NowMs();
        SendMessageA(frame, WM_COMMAND, 2000, 0);
        const double ms = UntilDrawn(frame, t0);
        if (ms < 0)
            return -1;
        runs.push_back(ms);
    }
    return svbench::Median(runs);
}

double ProcessCpuMs()
{
    FILETIME c, e, k, u;
    GetProcessTimes(GetCurrentProcess(), &c, &e, &k, &u);
    auto ms = [](FILETIME f) { return (double(f.dwHighDateTime) * 4294967296.0 + f.dwLowDateTime) / 10000.0; };
    return ms(k) + ms(u);
}

// A shown preview with the benchmark's page of 100,000 records written into it (the data not
// ended yet); -1 when it could not be opened.
int32_t OpenFilled(int* records)
{
    int32_t h = PreviewAlloc("TestRoot", "PreviewBench", 0, 800, 2000, 0);
    if (h < 0 || !PreviewOpen(h, nullptr, 0, 0, 1, 40.0f) || !PreviewSetTitle(h, "draw bench"))
        return -1;
    svbench::PumpPending();
    PreviewStartData(h);
    *records = 0;
    for (int i = 0; *records < 100000; ++i) {
        const float x = float(100 + (i * 37) % 1800), y = float(100 + (i * 53) % 600);
        const int pen = 1 + (i / 50) % 2;
        if (i % 40 == 0) {
            PreviewWriteArcBeg(h, x, y, 1, pen);
            PreviewWriteArcCenter(h, x + 20, y);
            PreviewWriteArcEnd(h, x + 40, y);
            PreviewWriteArcDirect(h, int16_t(i % 80 == 0));
            *records += 4;
        } else {
            PreviewWritePoint(h, x, y, uint8_t(i % 7 != 0), pen);
            ++*records;
        }
    }
    svbench::PumpPending();
    return h;
}

// The reference drawing: the page's points (as OpenFilled writes them, arcs as their three
// points) scaled into the view's client area and drawn by one PolyPolyline of the pen-down runs,
// with a 5-pixel cross at each point by a second one when marks is set; the median of 3.
double PlainPage(HWND view, bool marks)
{
    RECT c;
    GetClientRect(view, &c);
    std::vector<POINT> pts, crosses;
    std::vector<DWORD> runs, twos;
    auto at = [&](float x, float y) {
        return POINT{LONG(x * float(c.right) / 2000.0f), LONG(float(c.bottom) - y * float(c.bottom) / 800.0f)};
    };
    const double ms = svbench::MedianOfMs(3, [&] {
        pts.clear();
        runs.clear();
        crosses.clear();
        twos.clear();
        for (int i = 0, records = 0; records < 100000; ++i) {
            const float x = float(100 + (i * 37) % 1800), y = float(100 + (i * 53) % 600);
            const bool down = i % 40 == 0 || i % 7 != 0;
            if (!down || runs.empty())
                runs.push_back(0);
            for (int k = 0; k < (i % 40 == 0 ? 3 : 1); ++k) {
                pts.push_back(at(x + 20.0f * float(k), y));
                ++runs.back();
                if (marks) {
                    const POINT p = pts.back();
                    crosses.insert(crosses.end(), {POINT{p.x - 2, p.y}, POINT{p.x + 3, p.y}, POINT{p.x, p.y - 2},
                                                   POINT{p.x, p.y + 3}});
                    twos.insert(twos.end(), {2, 2});
                }
            }
            records += i % 40 == 0 ? 4 : 1;
        }
        HDC dc = GetDC(view);
        PatBlt(dc, 0, 0, c.right, c.bottom, WHITENESS);
        PolyPolyline(dc, pts.data(), runs.data(), DWORD(runs.size()));
        if (marks)
            PolyPolyline(dc, crosses.data(), twos.data(), DWORD(twos.size()));
        ReleaseDC(view, dc);
        GdiFlush();
    });
    InvalidateRect(view, nullptr, TRUE);
    return ms;
}

// The first drawing of a page: from the end of data (the page closed, the view fitted to it,
// painted and the thread started) to the end of the thread; -1 when it did not end.
double FirstDrawing(int32_t h)
{
    const double t0 = svbench::NowMs();
    PreviewEndData(h);
    return UntilDrawn(Frame("draw bench"), t0);
}

}  // namespace

// The goals: ratios to the reference timed beside each figure in the same run.
const double GoalFirst = 3.4;
const double GoalMarked = 2.2;
const double GoalStop = 59.0;

int main()
{
    svbench::PrintLoad();
    // The first drawing happens once per window: five windows, each filled and ended anew; the
    // last one stays for the other figures.
    int records = 0;
    int32_t h = -1;
    std::vector<double> firsts;
    for (int run = 0; run < 5; ++run) {
        if (h >= 0) {
            DestroyWindow(Frame("draw bench"));
            svbench::PumpPending();
            PreviewFree(h);
        }
        h = OpenFilled(&records);
        if (h < 0)
            return 1;
        const double ms = FirstDrawing(h);
        if (ms < 0) {
            printf("drawing thread: the first drawing of %d records did not end within 30 s\n", records);
            return 1;
        }
        firsts.push_back(ms);
    }
    HWND frame = Frame("draw bench");
    const double first = svbench::Median(firsts);
    printf("drawing thread: first drawing after the end of data, 5 windows:");
    for (double ms : firsts)
        printf(" %.1f", ms);
    printf(" ms\n");
    const double redraw = MedianRedraw(frame);
    ShowWindow(frame, SW_MAXIMIZE);
    svbench::PumpPending();
    Sleep(200);
    svbench::PumpPending();
    Settle(frame);
    const double maximised = redraw < 0 ? -1 : MedianRedraw(frame);
    // With a mark on every point ("Display points").
    SendMessageA(frame, WM_COMMAND, 2020, 0);
    Settle(frame);
    const double marked = maximised < 0 ? -1 : MedianRedraw(frame);
    HWND view = FindWindowExA(frame, nullptr, "_Preview_LIB_Kukuc", nullptr);
    const double plainMarked = view ? PlainPage(view, true) : -1;
    Settle(frame);
    SendMessageA(frame, WM_COMMAND, 2020, 0);
    ShowWindow(frame, SW_RESTORE);
    svbench::PumpPending();
    Settle(frame);
    const double plain = view ? PlainPage(view, false) : -1;
    Settle(frame);
    if (redraw < 0 || maximised < 0 || marked < 0 || plain < 0) {
        printf("drawing thread: a drawing of %d records did not end within 30 s\n", records);
        return 1;
    }
    printf("drawing thread: %d records at speed 0, first drawing after the end of data %.1f ms (median of 5); "
           "their points by one PolyPolyline %.1f ms\n",
           records, first, plain);
    svbench::Ratio("first drawing after the end of data", first, "one PolyPolyline of the points", plain, GoalFirst);
    printf("drawing thread: full redraw of %d records at speed 0 %.1f ms, maximised %.1f ms, maximised with point "
           "marks %.1f ms; maximised, the points and their crosses by two PolyPolylines %.1f ms\n",
           records, redraw, maximised, marked, plainMarked);
    svbench::Ratio("full redraw, maximised with point marks", marked, "two PolyPolylines of the points and crosses",
                   plainMarked, GoalMarked);

    // A stop while the thread draws slowly: the page command stops and joins it.
    for (int i = 0; i < 10; ++i)
        SendMessageA(frame, WM_COMMAND, 2016, 0);  // delay 20 ms per record
    SendMessageA(frame, WM_COMMAND, 2000, 0);
    UpdateWindow(FindWindowExA(frame, nullptr, "_Preview_LIB_Kukuc", nullptr));
    Sleep(200);
    svbench::PumpPending();
    std::vector<double> stops;
    for (int run = 0; run < 5; ++run) {
        const double t0 = svbench::NowMs();
        SendMessageA(frame, WM_COMMAND, 2001, 0);  // stop, first page, redraw
        stops.push_back(svbench::NowMs() - t0);
        UpdateWindow(FindWindowExA(frame, nullptr, "_Preview_LIB_Kukuc", nullptr));
        Sleep(100);
        svbench::PumpPending();
    }
    const double stop = svbench::Median(stops);
    const double joined = svbench::ThreadJoinMs();
    printf("stop of a drawing thread joined in %.1f ms (median of 5); a thread started and joined %.2f ms\n", stop,
           joined);
    svbench::Ratio("stop of a drawing thread", stop, "a thread started and joined", joined, GoalStop);

    // Step mode: the thread waits for the step button.
    SendMessageA(frame, WM_COMMAND, 2018, 0);
    svbench::PumpPending();
    Sleep(100);
    const double cpu0 = ProcessCpuMs(), wall0 = svbench::NowMs();
    while (svbench::NowMs() - wall0 < 2000) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        svbench::PumpPending();
    }
    const double share = 100.0 * (ProcessCpuMs() - cpu0) / (svbench::NowMs() - wall0);
    printf("step wait: %.2f %% of one core while waiting (goal under 2 %%)\n", share);
    svbench::Figure("step wait, share of one core", share, " %", 2.0);
    SendMessageA(frame, WM_COMMAND, 2018, 0);
    svbench::PumpPending();
    DestroyWindow(frame);
    svbench::PumpPending();
    return 0;
}
