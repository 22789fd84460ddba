// The calibration plot of the digitizing station: the marks of the grid and of the origin-and-
// scale figure, the session's cutting job opened with them in its "Cutting" dialog and run on its
// worker (against a recording stand-in of the cutting interface, a file device and a cutter on a
// pseudo-terminal through the real interface), and the "Calibrations" window with its reset and
// save.
#include "digitizing/model/DGT_Options.h"
#include "digitizing/model/DGT_Session.h"
#include "digitizing/window/DigitCalib.h"
#include "digitizing/tests/TestClasses.h"
#include "nesting/station/cut/Cutclass.h"
#include "nesting/station/cut/HN_ModelessDialogs.h"
#include "nesting/station/model/HN_CutDevice.h"
#include "nesting/station/model/MirrCalib.h"
#include "nesting/tests/CalibTestSupport.h"
#include "nesting/tests/CutRunDouble.h"
#include "nesting/tests/CutterRig.h"
#include "common/MTH_Units.h"
#include "common/SvHeap.h"
#include "common/WinProc.h"
#include "common/tests/support/PtyRig.h"
#include "common/tests/support/SvTestSupport.h"
#include "common/tests/support/OperatorInput.h"

#include <gtest/gtest.h>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

const float H = 393.70078f;  // half of the 787.40156 cross: 10 mm
const float K = 25.40031f;   // micrometres per thousandth of an inch at scale 1

// What the main window of the test got: station messages (codes) and commands.
std::vector<int> g_station;
std::vector<int> g_commands;
LRESULT CALLBACK MainProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_USER + 500)
        g_station.push_back(LOWORD(wp));
    if (msg == WM_COMMAND)
        g_commands.push_back(LOWORD(wp));
    return DefWindowProcA(w, msg, wp, lp);
}

// The units the interface objects were made with, then the recording stand-in.
std::vector<int> g_units;
HN_CutDeviceFactory g_inner = nullptr;
std::unique_ptr<HN_CutDevice> CountingFactory(int unit)
{
    g_units.push_back(unit);
    return g_inner(unit);
}

bool PumpUntil(const std::function<bool()>& cond, DWORD ms = 10000, BoxPresser* box = nullptr)
{
    const DWORD end = GetTickCount() + ms;
    for (;;) {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (HN_ModelessDialogMessage(m))
                continue;
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
        if (box)
            box->Tick();
        if (cond())
            return true;
        if (GetTickCount() >= end)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

double ThreadCpuMs(HANDLE thread)
{
    FILETIME c, e, k, u;
    if (!GetThreadTimes(thread, &c, &e, &k, &u))
        return -1.0;
    auto ms = [](const FILETIME& f) { return double((uint64_t(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 10000.0; };
    return ms(k) + ms(u);
}

// One calibration session of the station with its main window, grid and cutting job.
class CalibCut : public testing::Test {
protected:
    void SetUp() override
    {
        classes_ = std::make_unique<dgttest::TestClasses>(std::initializer_list<std::pair<const char*, WNDPROC>>{
            {"DgtCalibMain", MainProc}, {"DCalib", sv::GuardedWndProc<dgt::DCalibProc>}});
        g_station.clear();
        g_commands.clear();
        g_units.clear();
        s = SvHeapAllocArray<DGT_Session>(1);
        s->key = 1000;
        s->options = new dgt::Options;
        s->options->ilcalib.VCDcut = 1;
        s->options->ilcalib.Tool = 2;
        s->options->ilcalib.Cross = 0;
        s->mirror = new MirrCalib(GetModuleHandleA(nullptr));
        s->cutting = new Cutclass;
        s->tableWidth = 4000;
        s->tableLength = 2000;
        s->calibFlags = DGT_Session::CALIB_SESSION;
        s->mainWindow = CreateWindowExA(0, "DgtCalibMain", "Digit", WS_POPUP | WS_VISIBLE, 20, 20, 700, 500, nullptr,
                                        nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(nullptr, s->mainWindow);
        Grid(2, 2);
        scope.reset(new ScopedRunDouble(script));
        g_inner = HN_SetCutDeviceFactory(&CountingFactory);
    }
    void TearDown() override
    {
        if (g_inner)
            HN_SetCutDeviceFactory(g_inner);
        g_inner = nullptr;
        delete s->cutting;
        scope.reset();
        DestroyWindow(s->mainWindow);
        svtest::PumpMessages(10);
        delete s->options;
        delete s->mirror;
        SvHeapFree(s);
        classes_.reset();
        EXPECT_EQ(0, script.live.load()) << "every interface object is deleted";
    }
    // A fresh R x C grid over 2000 x 1000, with its nodes ready unless the window is to make
    // them.
    void Grid(int rows, int columns, bool nodes = true, float width = 2000.0f, float height = 1000.0f)
    {
        delete s->mirror;
        s->mirror = new MirrCalib(GetModuleHandleA(nullptr));
        ASSERT_EQ(1, s->mirror->Define("Marks", "", width, height, rows, columns));
        if (nodes) {
            ASSERT_EQ(1, s->mirror->AllocGrid(1));
        }
    }
    // The product's cutting interface from here on.
    void UseRealInterface()
    {
        HN_SetCutDeviceFactory(g_inner);
        g_inner = nullptr;
        scope.reset();
    }
    // The marks as the recording stand-in gets them at scale 1.
    std::vector<std::string> SentMarks() const
    {
        dgt::CalibDevice d;
        std::vector<std::string> r;
        for (const tagAPOINT& p : dgt::CalibMarks(*s, d))
            r.push_back("P " + std::to_string(int32_t(p.x + 0.5f)) + " " + std::to_string(int32_t(p.y + 0.5f)) + " " +
                        std::to_string(p.atr.GetTypPenAll()) + " " + std::to_string(p.atr.IsPen()) + " " +
                        std::to_string(s->options->ilcalib.Tool));
        return r;
    }
    HWND Dialog() const { return s->cutting->GetDialog(); }
    std::string Status() const { return svtest::WindowText(GetDlgItem(Dialog(), IDC_CUT_STATUS)); }
    bool Ended() const
    {
        return !s->cutting->WorkerAlive() && s->cutting->state == Cutclass::StateFinished &&
               IsWindowEnabled(GetDlgItem(Dialog(), IDC_CUT_START));
    }
    // 466 and Start: the plot to its end.
    bool Plot(BoxPresser* box = nullptr)
    {
        if (dgt::ILCCalibrate(s->mainWindow, s) != 1 || !Dialog())
            return false;
        svtest::ClickDialogButton(Dialog(), IDC_CUT_START);
        return PumpUntil([this] { return Ended(); }, 20000, box);
    }
    // Which of Start, Settings, Continue, Pause, Stop, Preview, Exit are enabled ("1010...").
    std::string Buttons() const
    {
        std::string r;
        for (int id : {IDC_CUT_START, IDC_CUT_SETTINGS, IDC_CUT_CONTINUE, IDC_CUT_PAUSE, IDC_CUT_STOP, IDC_CUT_PREVIEW,
                       IDC_CUT_EXIT})
            r += IsWindowEnabled(GetDlgItem(Dialog(), id)) ? '1' : '0';
        return r;
    }
    std::vector<std::string> Marks(float k = 1.0f, float ox = 0.0f, float oy = 0.0f) const
    {
        dgt::CalibDevice d;
        d.k = k;
        d.originX = ox;
        d.originY = oy;
        std::vector<std::string> r;
        for (const tagAPOINT& p : dgt::CalibMarks(*s, d)) {
            char t[96];
            snprintf(t, sizeof t, "%.2f %.2f %d %d", double(p.x), double(p.y), int(p.atr.IsPen()),
                     int(p.atr.GetTypPenAll()));
            r.push_back(t);
        }
        return r;
    }
    static std::string M(float x, float y, int down, int tool = 2)
    {
        char t[96];
        snprintf(t, sizeof t, "%.2f %.2f %d %d", double(x), double(y), down, tool);
        return t;
    }

    DGT_Session* s = nullptr;
    RunScript script;
    std::unique_ptr<ScopedRunDouble> scope;
    std::unique_ptr<dgttest::TestClasses> classes_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// The marks

TEST_F(CalibCut, CrossesOfATwoByTwoGridAreCornersWithTheCentreAtTheHigherNode)
{
    const float C = 2 * H;
    EXPECT_EQ((std::vector<std::string>{
                  // (0, 0): right and up only
                  M(0, 0, 0), M(H, 0, 1), M(0, 0, 0), M(0, H, 1),
                  // row 1 of column 0: right and down
                  M(0, 1000, 0), M(H, 1000, 1), M(0, 1000 - H, 0), M(0, 1000, 1),
                  // row 0 of column 1: left and up
                  M(2000 - H, 0, 0), M(2000, 0, 1), M(2000, 0, 0), M(2000, H, 1),
                  // (1, 1), the centre node: 20 mm arms
                  M(2000 - C, 1000, 0), M(2000, 1000, 1), M(2000, 1000 - C, 0), M(2000, 1000, 1)}),
              Marks());
}

TEST_F(CalibCut, CentreCrossGridLinesFigureScaleShiftAndMovedNodes)
{
    // Odd counts: the centre on the middle node; even: the higher one next to the middle.
    struct Case { int rows, columns, centreRow, centreColumn; };
    for (const Case& c : {Case{3, 3, 1, 1}, Case{4, 4, 2, 2}, Case{3, 4, 1, 2}}) {
        Grid(c.rows, c.columns);
        const std::vector<std::string> m = Marks();
        ASSERT_EQ(size_t(4 * c.rows * c.columns), m.size());
        const tagFPOINT n = s->mirror->GetNominal(c.centreRow, c.centreColumn);
        const size_t at = size_t(4 * (c.centreColumn * c.rows + c.centreRow));
        EXPECT_EQ(M(n.x - 2 * H, n.y, 0), m[at]) << c.rows << " x " << c.columns;
        EXPECT_EQ(M(n.x + 2 * H, n.y, 1), m[at + 1]);
        EXPECT_EQ(M(n.x, n.y - 2 * H, 0), m[at + 2]);
        EXPECT_EQ(M(n.x, n.y + 2 * H, 1), m[at + 3]);
        // An inner node that is not the centre has 10 mm arms.
        const tagFPOINT o = s->mirror->GetNominal(1, 1);
        if (c.centreRow != 1 || c.centreColumn != 1) {
            EXPECT_EQ(M(o.x - H, o.y, 0), m[size_t(4 * (1 * c.rows + 1))]);
        }
    }
    // Grid lines: each column bottom to top, then each row left to right.
    Grid(3, 2);
    s->options->ilcalib.Cross = 1;
    EXPECT_EQ((std::vector<std::string>{M(0, 0, 0), M(0, 500, 1), M(0, 1000, 1), M(2000, 0, 0), M(2000, 500, 1),
                                        M(2000, 1000, 1), M(0, 0, 0), M(2000, 0, 1), M(0, 500, 0), M(2000, 500, 1),
                                        M(0, 1000, 0), M(2000, 1000, 1)}),
              Marks());
    // A node moved by the operator moves its line.
    ASSERT_EQ(1, s->mirror->SetMeasured(1, 1, tagFPOINT(2050.0f, 480.0f)));
    EXPECT_EQ(M(2050, 480, 1), Marks()[4]);
    // Scale 1 and no shift: micrometres; a shift goes in before the scale.
    EXPECT_EQ(M(2050 * K, 480 * K, 1), Marks(K)[4]);
    EXPECT_EQ(M((2050 + 100) * K, (480 - 40) * K, 1), Marks(K, 100, -40)[4]);
    // And a moved node's cross.
    s->options->ilcalib.Cross = 0;
    EXPECT_EQ(M(2050 - 2 * H, 480, 0), Marks()[4 * (1 * 3 + 1)]) << "node (1, 1), the centre of 3 x 2";
    // The origin-and-scale figure, whatever the grid.
    s->calibFlags |= DGT_Session::CALIB_SCALE_MODE;
    EXPECT_EQ((std::vector<std::string>{M(3937, 23622, 0), M(3937, 3937, 1), M(23622, 3937, 1), M(7874, 7874, 0),
                                        M(7874, 11811, 1), M(11811, 11811, 1), M(11811, 7874, 1), M(7874, 7874, 1)}),
              Marks());
}

// ---------------------------------------------------------------------------------------------
// The plot through the cutting job

TEST_F(CalibCut, OnePlotMakesTheseCallsOnTheInterface)
{
    ASSERT_TRUE(Plot()) << Status();
    EXPECT_EQ("Cutting done", Status());
    const std::vector<std::string> marks = SentMarks();
    std::vector<std::string> want = {
        // the plot's own interface object: the device's scale and shift
        "SelectVCD 1", "SetWMode 0", "InitDriver", "ConnectDriver 1", "CloseDriver", "GetInfoVCD 1 5",
        // the job: opened, the dialog opening, the page built, the run started
        "SelectVCD 1", "SetWMode 0", "InitDriver", "InitDriver", "InitDriver", "SetUsePreview 0", "ConnectDriver 1",
        "NewPage -1"};
    want.insert(want.end(), marks.begin(), marks.end());
    want.insert(want.end(), {"EndPage", "CloseDriver"});
    EXPECT_EQ(want, script.calls);
    EXPECT_EQ((std::vector<int>{MTH_Units::CM, MTH_Units::CM}), g_units) << "both objects work in centimetres";
    EXPECT_EQ("Plotter, Job 1", svtest::WindowText(GetDlgItem(Dialog(), IDC_CUT_DEVICE)));
    // No job name: the dialog says so.
    SendMessageA(Dialog(), WM_COMMAND, IDCANCEL, 0);
    ASSERT_EQ(1, s->cutting->IsClosed());
    script.hasJob = false;
    ASSERT_EQ(1, dgt::ILCCalibrate(s->mainWindow, s));
    EXPECT_EQ("Plotter, Job not defined!", svtest::WindowText(GetDlgItem(Dialog(), IDC_CUT_DEVICE)));
}

TEST_F(CalibCut, BusyAndTimedOutPointsAreRetriedOtherCodesEndTheRun)
{
    // Busy twice, then taken: the same point three times, tried again no sooner than 100 ms.
    script.pointFails = {{2, 5, 2}};
    std::vector<DWORD> at;
    std::vector<std::string> statuses;
    script.onWrite = [&](int n) {
        if (n >= 2 && n <= 4)
            at.push_back(GetTickCount());
        if (n == 3 || n == 4)
            statuses.push_back(Status());
    };
    ASSERT_TRUE(Plot()) << Status();
    std::vector<std::string> p = script.Points();
    ASSERT_EQ(SentMarks().size() + 2, p.size());
    EXPECT_EQ(p[2], p[3]);
    EXPECT_EQ(p[3], p[4]) << "the same point retried";
    EXPECT_EQ((std::vector<std::string>{"Waiting for device ...", "Waiting for device ..."}), statuses);
    ASSERT_EQ(3u, at.size());
    EXPECT_GE(at[1] - at[0], 90u) << "retried at most every 100 ms";
    EXPECT_GE(at[2] - at[1], 90u);
    EXPECT_EQ("Cutting done", Status());
    SendMessageA(Dialog(), WM_COMMAND, IDCANCEL, 0);

    // Timed out once: "Timeout ..." and every mark goes out. Another code: the end sequence at
    // once, and the run says it did not complete.
    for (const int code : {21, 13}) {
        script.calls.clear();
        script.writes = 0;
        script.pointFails = {{1, code, 1}};
        std::string during;
        script.onWrite = [&](int n) {
            if (n == 2)
                during = Status();
        };
        ASSERT_TRUE(Plot()) << code << ": " << Status();
        p = script.Points();
        if (code == 21) {
            EXPECT_EQ("Timeout ...", during);
            EXPECT_EQ(SentMarks().size() + 1, p.size());
            EXPECT_EQ("Cutting done", Status());
        } else {
            EXPECT_EQ(2u, p.size()) << "no retry after a device error";
            const std::vector<std::string> run = script.Run();
            EXPECT_EQ((std::vector<std::string>{"EndPage", "CloseDriver"}), std::vector<std::string>(run.end() - 2, run.end()));
            EXPECT_EQ("Cutting not completed: 0 pieces cut", Status()) << "a failed plot is not reported done";
        }
        SendMessageA(Dialog(), WM_COMMAND, IDCANCEL, 0);
    }
    script.onWrite = nullptr;
    script.pointFails.clear();

    // Line type -1: nothing is sent, the run ends as usual.
    script.calls.clear();
    s->options->ilcalib.Tool = -1;
    ASSERT_TRUE(Plot()) << Status();
    EXPECT_TRUE(script.Points().empty());
    EXPECT_EQ("Cutting done", Status());
    SendMessageA(Dialog(), WM_COMMAND, IDCANCEL, 0);
    s->options->ilcalib.Tool = 2;

    // A failing close shows the interface's text; the run still ends.
    script.closeWorks = false;
    BoxPresser box("Cutting error");
    ASSERT_TRUE(Plot(&box)) << Status();
    ASSERT_TRUE(PumpUntil([&] { return !box.texts.empty(); }, 5000, &box));
    EXPECT_EQ("Error 35", box.texts[0]);
}

TEST_F(CalibCut, RefusalsOfThePlot)
{
    // The device cannot be prepared or connected: nothing is shown, nothing opened.
    script.initWorks = false;
    EXPECT_EQ(-3, dgt::ILCCalibrate(s->mainWindow, s));
    script.initWorks = true;
    script.connectWorks = false;
    EXPECT_EQ(-2, dgt::ILCCalibrate(s->mainWindow, s));
    script.connectWorks = true;
    EXPECT_EQ(1, s->cutting->IsClosed());
    EXPECT_EQ(0, script.live.load());
    // No cutting job in the session.
    {
        Cutclass* job = s->cutting;
        s->cutting = nullptr;
        calibtest::BoxAnswer box("Sarvel Digitizing", IDOK);
        EXPECT_EQ(0, dgt::ILCCalibrate(s->mainWindow, s));
        EXPECT_EQ("Wrong action !\r\nObject of the cutting has not been initialized", box.text);
        s->cutting = job;
    }
    // A job already open.
    ASSERT_EQ(1, dgt::ILCCalibrate(s->mainWindow, s));
    HWND first = Dialog();
    {
        calibtest::BoxAnswer box("Device Error ...", IDOK);
        EXPECT_EQ(0, dgt::ILCCalibrate(s->mainWindow, s));
        EXPECT_EQ("Sorry, device is already open.", box.text);
    }
    EXPECT_EQ(first, Dialog());
    EXPECT_EQ(0, s->cutting->IsClosed());
}

// The dialog driven by button clicks through a whole plot, a repeated one stopped, Settings and
// Exit; the worker is held inside a write where the test needs it to be.
TEST_F(CalibCut, DialogButtonsThroughARunPauseStopAndExit)
{
    Grid(3, 3);
    HANDLE gate = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    std::atomic<int> holdAt{2}, held{-1};
    script.onWrite = [&](int n) {
        if (n == holdAt) {
            held = n;
            WaitForSingleObject(gate, 10000);
        }
    };
    ASSERT_EQ(1, dgt::ILCCalibrate(s->mainWindow, s));
    HWND d = Dialog();
    ASSERT_NE(nullptr, d);
    //                  Start Settings Continue Pause Stop Preview Exit
    EXPECT_EQ("1100011", Buttons());
    // The dialog is in the loop's list of modeless dialogs: its keys are its own.
    {
        MSG m{GetDlgItem(d, IDC_CUT_START), WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
        EXPECT_TRUE(HN_ModelessDialogMessage(m));
    }
    svtest::ClickDialogButton(d, IDC_CUT_START);
    ASSERT_TRUE(PumpUntil([&] { return held == 2; })) << Status();
    EXPECT_EQ("0001100", Buttons());
    // Neither Cancel nor the system close ends a running plot, and neither tells the station.
    SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
    SendMessageA(d, WM_SYSCOMMAND, SC_CLOSE, 0);
    svtest::PumpMessages(30);
    EXPECT_TRUE(IsWindow(d));
    EXPECT_EQ(0, s->cutting->IsClosed());
    EXPECT_TRUE(g_station.empty());
    svtest::ClickDialogButton(d, IDC_CUT_PAUSE);
    EXPECT_EQ("0010100", Buttons());
    SetEvent(gate);
    ASSERT_TRUE(PumpUntil([&] { return s->cutting->pause == 2 && Status() == "Pause ..."; })) << Status();
    svtest::SaveScreenshot("dgt_calib_cut_paused");
    const size_t sentWhilePaused = script.Points().size();
    EXPECT_EQ(3u, sentWhilePaused) << "the pause took hold after the mark in progress";
    svtest::PumpMessages(150);
    EXPECT_EQ(sentWhilePaused, script.Points().size()) << "nothing goes out during the pause";
    svtest::ClickDialogButton(d, IDC_CUT_CONTINUE);
    EXPECT_EQ("0001100", Buttons());
    ASSERT_TRUE(PumpUntil([this] { return Ended(); })) << Status();
    EXPECT_EQ("Cutting done", Status());
    EXPECT_EQ("1100011", Buttons());
    const size_t once = script.Points().size();
    EXPECT_EQ(SentMarks().size(), once);

    // Start again after "Cutting done": the same marks again; stopped inside a write.
    holdAt = int(once) + 5;
    svtest::ClickDialogButton(d, IDC_CUT_START);
    ASSERT_TRUE(PumpUntil([&] { return held == holdAt; })) << Status();
    svtest::ClickDialogButton(d, IDC_CUT_STOP);
    EXPECT_EQ("0000000", Buttons()) << "nothing starts or closes while the worker ends";
    SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
    svtest::PumpMessages(20);
    EXPECT_TRUE(IsWindow(d)) << "Cancel right after Stop waits for the worker";
    SetEvent(gate);
    ASSERT_TRUE(PumpUntil([this] { return Ended(); })) << Status();
    EXPECT_EQ("1100011", Buttons());
    EXPECT_EQ("Cutting stopped: 0 pieces cut", Status()) << "a stop says so";
    EXPECT_EQ(once + 6, script.Points().size()) << "the run ended after the point in progress";

    // Settings: the device's sheet, and the built page is dropped.
    svtest::ClickDialogButton(d, IDC_CUT_SETTINGS);
    EXPECT_EQ("Options 1 0", script.calls.end()[-2]);
    EXPECT_EQ("InitDriver", script.calls.back());
    EXPECT_EQ(Cutclass::StateOpen, s->cutting->state.load());
    EXPECT_EQ(nullptr, s->cutting->pages);

    // Exit: the dialog closes and the station hears code 9.
    svtest::ClickDialogButton(d, IDC_CUT_EXIT);
    ASSERT_TRUE(PumpUntil([] { return !g_station.empty(); }, 2000));
    EXPECT_EQ((std::vector<int>{9}), g_station);
    EXPECT_FALSE(IsWindow(d));
    EXPECT_EQ(1, s->cutting->IsClosed());
    EXPECT_EQ(nullptr, s->cutting->GetDialog());
    script.onWrite = nullptr;
    CloseHandle(gate);
}

// A paused plot and a plot on a device that stays busy keep their worker nearly idle.
TEST_F(CalibCut, PausedAndBusyWorkersUseLittleProcessorTime)
{
    Grid(5, 5);
    HANDLE gate = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    std::atomic<int> held{-1};
    script.onWrite = [&](int n) {
        if (n == 1) {
            held = n;
            WaitForSingleObject(gate, 10000);
        }
    };
    auto share = [this](const char* what) {
        const HANDLE worker = HANDLE(s->cutting->thread);
        const double c0 = ThreadCpuMs(worker);
        const DWORD w0 = GetTickCount();
        PumpUntil([] { return false; }, 2000);
        const double c1 = ThreadCpuMs(worker);
        const double wall = double(GetTickCount() - w0);
        EXPECT_GE(c0, 0.0) << "the worker's times are readable";
        EXPECT_LE((c1 - c0) / wall * 100.0, 2.0) << what << ": per cent of one core";
        printf("%s: %.2f ms of the processor in %.0f ms\n", what, c1 - c0, wall);
    };
    ASSERT_EQ(1, dgt::ILCCalibrate(s->mainWindow, s));
    svtest::ClickDialogButton(Dialog(), IDC_CUT_START);
    ASSERT_TRUE(PumpUntil([&] { return held == 1; }));
    svtest::ClickDialogButton(Dialog(), IDC_CUT_PAUSE);
    SetEvent(gate);
    ASSERT_TRUE(PumpUntil([this] { return s->cutting->pause == 2; }));
    share("paused");
    svtest::ClickDialogButton(Dialog(), IDC_CUT_STOP);
    ASSERT_TRUE(PumpUntil([this] { return Ended(); })) << Status();
    SendMessageA(Dialog(), WM_COMMAND, IDCANCEL, 0);
    script.onWrite = nullptr;

    script.pointFails = {{script.writes + 1, 5, 1000000}};
    ASSERT_EQ(1, dgt::ILCCalibrate(s->mainWindow, s));
    svtest::ClickDialogButton(Dialog(), IDC_CUT_START);
    ASSERT_TRUE(PumpUntil([this] { return Status() == "Waiting for device ..."; })) << Status();
    share("busy device");
    svtest::ClickDialogButton(Dialog(), IDC_CUT_STOP);
    ASSERT_TRUE(PumpUntil([this] { return Ended(); })) << Status();
    CloseHandle(gate);
}

// ---------------------------------------------------------------------------------------------
// The real cutting interface

namespace {

// The marks in plotter units (40 per millimetre) with their pen states, as hp2xx reads them.
std::vector<std::array<long, 3>> PlotterMarks(const DGT_Session& s)
{
    dgt::CalibDevice d;
    std::vector<std::array<long, 3>> r;
    for (const tagAPOINT& p : dgt::CalibMarks(s, d))
        r.push_back({std::lround(double(int32_t(p.x + 0.5f)) / 25.0), std::lround(double(int32_t(p.y + 0.5f)) / 25.0),
                     long(p.atr.IsPen())});
    return r;
}

}  // namespace

TEST_F(CalibCut, ThePlotThroughTheRealInterfaceIntoAFile)
{
    UseRealInterface();
    const std::string file = svtest::TempDir() + "\\calibcut.plt";
    DeleteFileA(file.c_str());
    cutrig::DefineFileDevice(file);
    // Nodes far enough apart for the centre cross to stay inside the grid: hp2xx reads the
    // picture from its lower left corner.
    Grid(3, 4, false, 4000.0f, 2000.0f);
    dgt::OpenCalibWindow(s);
    ASSERT_EQ(1, s->mirror->IsGridAllocated());
    ASSERT_EQ(1, s->mirror->SetMeasured(1, 1, tagFPOINT(1400.0f, 1020.0f)));
    ASSERT_TRUE(Plot()) << Status();
    EXPECT_EQ("Cutting done", Status());
    RegDeleteTreeA(HKEY_CURRENT_USER, cutrig::DerOdaKey);
    const std::string out = svtest::ReadFileBytes(file);
    const auto moves = cutrig::HpglMoves(out);
    const auto want = PlotterMarks(*s);
    ASSERT_EQ(want.size(), moves.size()) << out;
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(double(want[i][0]), double(moves[i][0]), 1.0) << "point " << i << "\n" << out;
        EXPECT_NEAR(double(want[i][1]), double(moves[i][1]), 1.0) << "point " << i;
        EXPECT_EQ(want[i][2], moves[i][2]) << "pen of point " << i;
    }
    // For the hp2xx read-back (digitizing_hpgl_xcheck).
    const std::string dir = std::string(SV_TEST_BINARY_DIR) + "\\hpgl_out";
    CreateDirectoryA(dir.c_str(), nullptr);
    svtest::WriteFileBytes(dir + "\\calibcut.plt", out);
    std::string pts;
    for (const auto& w : want)
        pts += std::to_string(w[0]) + " " + std::to_string(w[1]) + " " + std::to_string(w[2]) + "\n";
    svtest::WriteFileBytes(dir + "\\calibcut.txt", pts);
}

TEST_F(CalibCut, ThePlotToAHeldSerialCutterTimesOutAndCompletesWithEveryByteOnce)
{
    SV_REQUIRE_RIG(cutrig::RigOn("COM7"), "COM7");
    UseRealInterface();
    cutrig::DefineFileDevice("", 0x1000, 7);
    // 4,096 marks: more than the port and the terminal hold while the cutter reads nothing.
    Grid(32, 32);
    const size_t start = sv::pty::Record("COM7").size();
    ASSERT_EQ(1, dgt::ILCCalibrate(s->mainWindow, s));
    sv::pty::Hold("COM7", true);
    svtest::ClickDialogButton(Dialog(), IDC_CUT_START);
    const bool timedOut = PumpUntil([this] { return Status() == "Timeout ..."; }, 60000);
    sv::pty::Hold("COM7", false);
    EXPECT_TRUE(timedOut) << Status();
    ASSERT_TRUE(PumpUntil([this] { return Ended(); }, 90000)) << Status();
    EXPECT_EQ("Cutting done", Status());
    RegDeleteTreeA(HKEY_CURRENT_USER, cutrig::DerOdaKey);
    const std::string rec = sv::pty::WaitRecord("COM7", start + 1, 2000).substr(start);
    const auto moves = cutrig::HpglMoves(rec);
    const auto want = PlotterMarks(*s);
    // Every mark reaches the cutter once, in order, and nothing else: the retry of the write that
    // the time-out cut short sends only what had not gone out.
    size_t j = 0, extra = 0, firstExtra = 0;
    for (const auto& m : moves) {
        if (j < want.size() && std::abs(m[0] - want[j][0]) <= 1 && std::abs(m[1] - want[j][1]) <= 1 && m[2] == want[j][2]) {
            ++j;
        } else if (extra++ == 0) {
            firstExtra = j;
        }
    }
    EXPECT_EQ(want.size(), j) << "every mark went out, in order";
    EXPECT_EQ(0u, extra) << "extra moves from mark " << firstExtra;
    EXPECT_TRUE(moves.empty() || (moves.back()[0] == want.back()[0] && moves.back()[1] == want.back()[1]));
}

// ---------------------------------------------------------------------------------------------
// The calibration window, reset and save

TEST_F(CalibCut, CalibrationWindowSizedToItsToolbarPostsItsCommandsAndTellsItsTips)
{
    Grid(2, 3, false);
    s->options->ilcalib.OriginX = 12.5f;
    s->options->ilcalib.ScalingY = 1.25f;
    s->calibFlags |= 0x08 | 0x20 | 0x02;
    s->calibColumn = 4;
    dgt::OpenCalibWindow(s);
    HWND w = GetDlgItem(s->mainWindow, dgt::CALIB_WINDOW_ID);
    ASSERT_NE(nullptr, w);
    EXPECT_EQ("Calibrations", svtest::WindowText(w));
    HWND tb = GetDlgItem(w, dgt::CALIB_TOOLBAR_ID);
    ASSERT_NE(nullptr, tb);
    svtest::PumpMessages(30);
    EXPECT_TRUE(optest::OnDisplay(w));
    RECT wr, tr;
    GetWindowRect(w, &wr);
    GetWindowRect(tb, &tr);
    EXPECT_EQ((tr.right - tr.left) + 2 * GetSystemMetrics(SM_CXSIZEFRAME), wr.right - wr.left) << "as wide as its toolbar";
    EXPECT_GE(wr.bottom - wr.top, tr.bottom - tr.top);
    EXPECT_EQ(1, s->mirror->IsGridAllocated());
    EXPECT_EQ(-1, s->calibColumn);
    EXPECT_EQ(-1, s->calibRow);
    EXPECT_EQ(0, s->calibNodeColumn);
    EXPECT_FLOAT_EQ(12.5f, s->calibOffsetX);
    EXPECT_FLOAT_EQ(1.25f, s->calibScaleY);
    EXPECT_EQ(DGT_Session::CALIB_SESSION, s->calibFlags) << "the modes and the modified mark cleared";
    svtest::SaveScreenshot("dgt_calib_window");

    // A click on "Cut calibration" reaches the main window as its command.
    const LRESULT index = SendMessageA(tb, TB_COMMANDTOINDEX, 466, 0);
    ASSERT_GE(index, 0);
    RECT b{};
    SendMessageA(tb, TB_GETITEMRECT, WPARAM(index), LPARAM(&b));
    svtest::SendMouseClick(tb, (b.left + b.right) / 2, (b.top + b.bottom) / 2);
    ASSERT_TRUE(PumpUntil([] { return !g_commands.empty(); }, 2000));
    EXPECT_EQ(466, g_commands[0]);

    // Tips: the calibration buttons' own texts.
    for (const auto& tip : {std::make_pair(466, "Cut calibration"), std::make_pair(474, "Scaling X"),
                            std::make_pair(473, "Mirror/Nest calibration")}) {
        NMTTDISPINFOA info{};
        info.hdr.hwndFrom = tb;
        info.hdr.idFrom = UINT_PTR(tip.first);
        info.hdr.code = TTN_NEEDTEXTA;
        SendMessageA(w, WM_NOTIFY, 0, LPARAM(&info));
        ASSERT_NE(nullptr, info.lpszText) << tip.first;
        EXPECT_STREQ(tip.second, info.lpszText);
    }
    NMHDR other{tb, 0, UINT(NM_CLICK)};
    EXPECT_EQ(0, SendMessageA(w, WM_NOTIFY, 0, LPARAM(&other)));
}

TEST_F(CalibCut, ResetAndSaveOfTheGridAndOfTheOriginAndScale)
{
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Ombrel\\Sarvel\\Calibrate");
    const std::string file = svtest::TempDir() + "\\SV_Calib.bin";
    DeleteFileA(file.c_str());
    Grid(2, 2);
    s->mirror->SetFileName(file.c_str());
    ASSERT_EQ(1, s->mirror->SetMeasured(1, 0, tagFPOINT(30.0f, 1010.0f)));
    dgt::ResetCalibGrid(s);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) {
            EXPECT_EQ(s->mirror->GetNominal(r, c).x, s->mirror->GetMeasured(r, c).x);
            EXPECT_EQ(s->mirror->GetNominal(r, c).y, s->mirror->GetMeasured(r, c).y);
        }
    // Origin-and-scale mode resets the origin and the scaling, not the grid.
    ASSERT_EQ(1, s->mirror->SetMeasured(1, 0, tagFPOINT(30.0f, 1010.0f)));
    s->calibFlags |= DGT_Session::CALIB_SCALE_MODE;
    s->calibOffsetX = 5.0f;
    s->calibScaleX = 1.5f;
    dgt::ResetCalibGrid(s);
    EXPECT_EQ(0.0f, s->calibOffsetX);
    EXPECT_EQ(1.0f, s->calibScaleX);
    EXPECT_EQ(30.0f, s->mirror->GetMeasured(1, 0).x);

    // Save: the set in the file, the origin and scaling under Sarvel\Calibrate\Left.
    s->calibOffsetX = 40.0f;
    s->calibOffsetY = -20.0f;
    s->calibScaleY = 1.01f;
    dgt::SaveCalibOrigin(s);
    EXPECT_EQ(0, s->calibFlags & dgt::CALIB_MODIFIED);
    MirrCalib back(GetModuleHandleA(nullptr));
    back.SetFileName(file.c_str());
    ASSERT_EQ(1, back.LoadSet("Marks"));
    EXPECT_FLOAT_EQ(30.0f, back.GetCorrection(0, 1, 0).x) << "the moved node went into the file";
    Ilcalib stored;
    stored.Load(0);
    EXPECT_FLOAT_EQ(40.0f, stored.OriginX);
    EXPECT_FLOAT_EQ(-20.0f, stored.OriginY);
    EXPECT_FLOAT_EQ(1.01f, stored.ScalingY);

    // A save the file refuses (a set of that name with another grid) is told, and the grid
    // stays modified.
    const std::string taken = svtest::TempDir() + "\\SV_Calib_taken.bin";
    DeleteFileA(taken.c_str());
    {
        MirrCalib other(GetModuleHandleA(nullptr));
        other.SetFileName(taken.c_str());
        ASSERT_EQ(1, other.Define("Marks", "", 3000.0f, 1000.0f, 3, 3));
        ASSERT_EQ(1, other.SaveCurrentSet());
    }
    s->mirror->SetFileName(taken.c_str());
    calibtest::BoxAnswer box("Mirror Management", IDOK);
    dgt::SaveCalibOrigin(s);
    EXPECT_TRUE(box.answer.Answered());
    EXPECT_FALSE(box.text.empty());
    EXPECT_EQ(dgt::CALIB_MODIFIED, s->calibFlags & dgt::CALIB_MODIFIED);
    // The origin and scaling saved here are the nesting station's too: the programs that run
    // after this one find the defaults again.
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Ombrel\\Sarvel\\Calibrate");
}
