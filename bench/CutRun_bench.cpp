// Cutting from the nesting station with a device that accepts everything at once: the device
// transform of 10^6 points, beside a plain loop scaling and moving them; the overlap removal of two
// linked 5,000-point outlines, beside the outline copied and each of its points tested against the
// other by a plain crossing count; a by-piece run
// of 100,000 points through the "Cutting" dialog and a tool-sort run of 10,000 points with three
// tools, each run beside the least it needs (the same pieces' points transformed and handed to
// the device point by point on a worker thread, with one message round trip to the window for
// each piece, as a run tells its progress), and the processor time of a paused run (at most
// 5 % of one core).
#include "bench/BenchTimer.h"
#include "common/SvHeap.h"
#include "nesting/station/model/CutPage.h"
#include "nesting/station/cut/Cutclass.h"
#include "nesting/station/model/HN_CutDevice.h"
#include "nesting/station/model/HN_MaterialTable.h"
#include "nesting/station/model/HN_NestKus.h"
#include "nesting/station/window/HN_NestRun.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/model/HN_Options.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

// A device without hardware behind it: its methods return fixed answers at once, so a timed run
// shows the station's own work and not a driver's. Objects hold no state of their own; the one
// setting, plotSystem, is shared by all of them.
class NullDevice : public HN_CutDevice {
public:
    int SetWMode(int) override { return 1; }
    int SetLanguage(uint16_t) override { return 1; }
    // The name is the one that run in main hands to Cutclass::Open, so the two have to be changed
    // together.
    std::vector<HN_VCDEntry> GetAllVCD() override { return {{"Null", 1}}; }
    long GetSerialNumber() override { return 30300; }
    int SelectVCD(int) override { return 1; }
    int NewVCD(HWND, const char*) override { return 0; }
    int UseBuiltInCalibration() override { return 1; }
    int InitDriver() override { return 1; }
    bool GetMaterialTable(std::vector<HN_CutMaterial>& out) override
    {
        out = {{"One", 1, 1, 0}};
        return true;
    }
    std::string GetErrorText() override { return ""; }
    bool GetInfoVCD(int, int, HN_VCDInfo& out) override
    {
        out = {400000.0f, 200000.0f, "Null", "HP General", 40};
        return true;
    }
    int ConnectDriver(HWND, int) override { return 1; }
    int ByPass(const char*, int) override { return 1; }
    int CloseDriver() override { return 1; }
    int SetUsePreview(int) override { return 1; }
    int32_t GetPlotSystem() override { return plotSystem; }
    int SetMaterial(int) override { return 1; }
    int NewPage(int) override { return 1; }
    int EndPage() override { return 1; }
    // The reference loop in main calls this through the base class for each point, so it pays for
    // the virtual call but for no work behind it.
    int WritePoint(tagLPOINT, ATR, int) override { return 1; }
    int WriteArc(tagLPOINT, ATR, tagLPOINT, ATR, tagLPOINT, ATR, tagLPOINT, int) override { return 1; }
    int ToolSort_GetMaxTools() override { return 91; }
    // Of the 91 positions 0 to 90, only 0, 45 and 90 hold a tool, numbered 1, 2 and 3; the others
    // give 0. These numbers match the pens 1 to 3 that main gives its rings, and GetRealTool
    // passes a pen through unchanged.
    int ToolSort_GetTool(int p) override { return p == 0 ? 1 : p == 45 ? 2 : p == 90 ? 3 : 0; }
    int GetRealTool(int pen, int) override { return pen; }
    // Static because main never holds the device of a dialog run: run sets the value before it
    // opens the dialog, and any device made by the factory then reports it.
    static inline int plotSystem = 1;
};

std::unique_ptr<HN_CutDevice> MakeNull(int) { return std::unique_ptr<HN_CutDevice>(new NullDevice); }

// A closed circle of n points around (cx, cy). The angle is divided by n - 1, so the last point
// falls back on the first, up to rounding: n = 1000 gives 999 segments. n must be at least 2. The
// array has one entry more than pointCount tells.
HN_NestKus Ring(float cx, float cy, float r, int n, uint16_t pen = 1)
{
    HN_NestKus k;
    k.points = SvHeapAllocArray<tagAPOINT>(size_t(n) + 1);
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * 3.14159265358979 * i / (n - 1);
        ATR atr;
        atr.SetPen(pen, i > 0);
        k.points[i] = tagAPOINT(cx + r * float(std::cos(a)), cy + r * float(std::sin(a)), atr);
    }
    k.pointCount = k.outerCount = n;
    return k;
}

// Waits up to a minute for done() while running this thread's messages. A plain blocking wait
// would not do: a worker that sends a message to a window of this thread stands still until the
// message is handled here.
bool Pump(const std::function<bool()>& done) { return svbench::PumpUntil(done, 60000.0, 2); }

// Processor time of the whole process, kernel and user, over all its threads, so a cutting worker
// is included. FILETIME counts steps of 100 ns, hence the division: 10,000,000 steps are 1,000 ms.
// The creation and exit times are only taken because the call asks for them.
double CpuMs()
{
    FILETIME c, e, k, u;
    GetProcessTimes(GetCurrentProcess(), &c, &e, &k, &u);
    auto ms = [](const FILETIME& f) { return double((uint64_t(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 10000.0; };
    return ms(k) + ms(u);
}

}  // namespace

// The goals: ratios to the reference timed beside each figure in the same run.
const double GoalBypiece = 25.5;
const double GoalToolsort = 51.0;
// Below 1: the overlap removal has to beat the plain count, which tests 5,000 points against 5,000
// edges, 25 million steps.
const double GoalOverlap = 0.92;
const double GoalTransform = 1.2;

int main()
{
    HN_Attach(GetModuleHandleA(nullptr));
    // Set before the material table is read and before any dialog opens, so that a device asked
    // for from here on is a NullDevice.
    HN_SetCutDeviceFactory(&MakeNull);
    ReadMaterialTable();

    // The device transform.
    {
        HN_NestKus big = Ring(50000, 50000, 40000, 1000000);
        // Fields not set here stay zero, so y gets no shift. By the loop's formula the first
        // point, x = 90,000, goes to 90,000 x 1.001 + 100 = 90,190.
        CutParams p{};
        p.scale = 1.0f;
        p.calibrationX = p.calibrationY = 1.001f;
        p.originX = 100.0f;
        p.full = 1;
        // Made once, outside the timing, and written by both sides, so neither pays for the
        // memory.
        std::vector<tagAPOINT> out(1000000);
        const double ms = svbench::MedianOfMs(5, [&] { CutTransformPoints(p, big.points, out.data(), big.pointCount); });
        const double loop = svbench::MedianOfMs(5, [&] {
            const float sx = p.scale * p.calibrationX, sy = p.scale * p.calibrationY;
            for (int32_t i = 0; i < big.pointCount; ++i)
                out[size_t(i)] = tagAPOINT(big.points[i].x * sx + p.originX, big.points[i].y * sy + p.originY,
                                           big.points[i].atr);
        });
        printf("device transform of 10^6 points: %.1f ms; a plain loop scaling and moving them %.2f ms\n", ms, loop);
        svbench::Ratio("device transform of 10^6 points", ms, "a plain scaling loop", loop, GoalTransform);
        const double all = svbench::MedianOfMs(5, [&] {
            CutPage page;
            page.AddPiece(&big, p);
        });
        printf("  the piece of 10^6 points added to a page (copy and buffers included): %.1f ms\n", all);
    }
    // The overlap removal.
    {
        // Two circles of radius 10,000 with centres 12,000 apart cross at x = 6,000, y = 8,000 and
        // -8,000. The part of the first circle beyond x = 6,000 lies in the second: about 106 of
        // 360 degrees, or some 1,480 of its 5,000 points.
        const HN_NestKus a = Ring(0, 0, 10000, 5000), b = Ring(12000, 0, 10000, 5000);
        const double ms = svbench::MedianOfMs(5, [&] {
            // CutOverlap works on the piece it is given, so each run needs a fresh copy. The
            // reference makes the same copy, which keeps its cost on both sides.
            HN_NestKus copy(a);
            CutOverlap(&copy, &b);
        });
        int inside = 0;
        const double crossings = svbench::MedianOfMs(5, [&] {
            HN_NestKus copy(a);
            // Reset in each run, so the count printed is that of one run and not the sum of five.
            inside = 0;
            for (int32_t i = 0; i < copy.pointCount; ++i)
                inside += svbench::CrossingInside(b.points, size_t(b.pointCount), copy.points[i].x, copy.points[i].y);
        });
        printf("overlap of two 5,000-point outlines: %.1f ms; the copy and a plain crossing count of its points in "
               "the other %.2f ms (%d inside)\n",
               ms, crossings, inside);
        svbench::Ratio("overlap of two 5,000-point outlines", ms, "the copy and a plain crossing count", crossings,
                       GoalOverlap);
    }
    // Runs through the dialog.
    HWND nest = CreateWindowExA(0, "STATIC", "Nest", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    // The window is the parent of the dialog and the target of the reference's messages, so
    // neither can run without it. The transform and overlap figures are already printed by then.
    if (!nest) {
        printf("CutRun_bench: the runs through the dialog: not available (no window for the nest: no display?)\n");
        return 1;
    }
    Options options;
    options.ZerroPosFilter = 0;
    options.labels.LabPlaceLabels = 0;
    HN_NestSession session{};
    session.key = 1000;
    session.options = &options;
    // The reference of a run: the same pieces transformed and their points handed to the device.
    auto plain = [&](int pieces, int points) {
        std::vector<HN_NestKus> rings;
        rings.reserve(size_t(pieces));
        // Ten rings to a row, 3,000 apart with radius 1,000, their pens going round 1, 2, 3: i =
        // 12 is centred on (6000, 3000) with pen 1. run builds its list by the same formula;
        // change both or the ratio compares different work.
        for (int i = 0; i < pieces; ++i)
            rings.push_back(Ring(float(i % 10) * 3000.0f, float(i / 10) * 3000.0f, 1000.0f, points, uint16_t(1 + i % 3)));
        CutParams p{};
        p.scale = 1.0f;
        p.calibrationX = p.calibrationY = 1.0f;
        p.full = 1;
        // A thread procedure gets a single pointer, so all it needs is gathered here. The struct
        // lies on this stack frame and out is reused for each ring, so only one thread at a time
        // may work with it.
        struct Work {
            std::vector<HN_NestKus>* rings;
            CutParams* params;
            HWND window;
            std::vector<tagAPOINT> out;
            HN_CutDevice* device;
        } work{&rings, &p, nest, std::vector<tagAPOINT>(size_t(points) + 1), nullptr};
        std::unique_ptr<HN_CutDevice> device = MakeNull(0);
        work.device = device.get();
        return svbench::MedianOfMs(5, [&] {
            HANDLE t = CreateThread(nullptr, 0, [](void* arg) -> DWORD {
                Work& w = *static_cast<Work*>(arg);
                for (const HN_NestKus& k : *w.rings) {
                    CutTransformPoints(*w.params, k.points, w.out.data(), k.pointCount);
                    for (int32_t i = 0; i < k.pointCount; ++i)
                        w.device->WritePoint(tagLPOINT(int32_t(w.out[size_t(i)].x), int32_t(w.out[size_t(i)].y)),
                                             w.out[size_t(i)].atr, 0);
                    // SendMessageA returns only after the window's thread has handled the message,
                    // which makes this the full round trip.
                    SendMessageA(w.window, WM_NULL, 0, 0);
                }
                return 0;
            }, &work, 0, nullptr);
            // The wait must pump, as the worker's messages go to a window of this thread; waiting
            // on the handle alone would leave both threads standing.
            Pump([&] { return WaitForSingleObject(t, 0) == WAIT_OBJECT_0; });
            CloseHandle(t);
        });
    };
    // One cutting run through the dialog. Gives its time in ms or, with pauseIt, the processor
    // load of the pause in per cent of one core; -1 if the dialog did not open, or the pause or
    // the end did not come within a minute.
    auto run = [&](int plotSystem, int pieces, int points, bool pauseIt) {
        NullDevice::plotSystem = plotSystem;
        MK_LIST<HN_NestKus> list;
        for (int i = 0; i < pieces; ++i) {
            HN_NestKus k = Ring(float(i % 10) * 3000.0f, float(i / 10) * 3000.0f, 1000.0f, points, uint16_t(1 + i % 3));
            list.Add(&k);
        }
        Cutclass cut;
        session.cutting = &cut;
        cut.Open(&session, nest, &list, 1, "Null", 1, nullptr);
        HWND d = cut.GetDialog();
        if (!d) {
            // cut is about to go out of scope, so the session must not keep its address; the
            // normal end below does the same.
            session.cutting = nullptr;
            return -1.0;
        }
        // Started after the dialog is open, so the time covers the Start command and the run but
        // not the making of the window.
        const double t0 = svbench::NowMs();
        SendMessageA(d, WM_COMMAND, IDC_CUT_START, 0);
        double result = 0.0;
        if (pauseIt) {
            SendMessageA(d, WM_COMMAND, IDC_CUT_PAUSE, 0);
            // The measurement waits until the pause is in force, or the work still going on would
            // count as load of the pause.
            if (!Pump([&] { return cut.pause == 2; }))
                result = -1.0;
            const double c0 = CpuMs(), w0 = svbench::NowMs();
            // A plain sleep, without pumping, so this thread adds next to nothing to the processor
            // time measured.
            Sleep(1000);
            if (result == 0.0)
                result = (CpuMs() - c0) / (svbench::NowMs() - w0) * 100.0;
            // A paused run does not end by itself, so it is stopped here for the wait below to see
            // it finish.
            SendMessageA(d, WM_COMMAND, IDC_CUT_STOP, 0);
        }
        const bool finished = Pump([&] { return !cut.WorkerAlive() && cut.state == Cutclass::StateFinished; });
        if (!pauseIt)
            result = svbench::NowMs() - t0;
        // Overrides a figure already taken, so a run that did not end gives none.
        if (!finished)
            result = -1.0;
        SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
        session.cutting = nullptr;
        return result;
    };
    // One row of the table. goal is a ratio to the reference for the timed runs but a percentage
    // for the paused one.
    struct Case {
        const char* what;
        int plotSystem, pieces;
        bool pause;
        double goal;
    };
    // Each piece has 1,000 points, so 100 pieces make the 100,000 points named and 10 pieces the
    // 10,000.
    const Case cases[] = {{"by-piece run of 100,000 points", 1, 100, false, GoalBypiece},
                          {"tool-sort run of 10,000 points, three tools", 3, 10, false, GoalToolsort},
                          {"paused run, per cent of one core", 1, 100, true, 5.0}};
    int rc = 0;
    for (const Case& c : cases) {
        const double r = run(c.plotSystem, c.pieces, 1000, c.pause);
        if (r < 0) {
            printf("%s: the run did not open its dialog or did not end within a minute; no figure\n", c.what);
            // A failed case makes the exit code 1 but the remaining ones still run; a missed goal
            // leaves the code at 0.
            rc = 1;
            continue;
        }
        // A load in per cent has no reference run to be set against, so it is judged by its own
        // value.
        if (c.pause) {
            svbench::Figure(c.what, r, " %", c.goal);
            continue;
        }
        const double ref = plain(c.pieces, 1000);
        printf("%s: %.1f ms; the points handed to the device on a thread, a round trip a piece %.2f ms\n", c.what, r,
               ref);
        svbench::Ratio(c.what, r, "the points handed to the device on a thread", ref, c.goal);
    }
    DestroyWindow(nest);
    return rc;
}
