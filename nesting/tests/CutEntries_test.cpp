// The nesting window's ways to the cutter: the cut command and the vacuum by hand against the
// scripted interface (every interface object deleted again), the questions after a cut and
// before a clear, and the calibration plot, run and window.
#include "nesting/tests/CutRunDouble.h"
#include "nesting/tests/CutterRig.h"
#include "nesting/tests/RegistryFixture.h"
#include "nesting/tests/StationFixture.h"
#include "nesting/station/window/CalibRunWin.h"
#include "nesting/station/window/CutEntriesWin.h"
#include "nesting/station/cut/Cutclass.h"
#include "nesting/station/model/HN_HandState.h"
#include "nesting/station/model/HN_NestLayout.h"
#include "nesting/station/window/HN_NotifyWin.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/window/HN_NestWindows.h"
#include "nesting/station/window/HN_SessionWindow.h"
#include "nesting/station/model/HN_NestView.h"
#include "nesting/station/model/HN_Options.h"
#include "nesting/station/window/MirrCalDlgRes.h"
#include "nesting/station/model/MirrCalib.h"
#include "nesting/station/cut/VacuumTable.h"
#include "common/SvHeap.h"
#include "common/tests/support/SvTestSupport.h"
#include "common/tests/support/OperatorInput.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// The pieces the run told the frame cut, by name index.
std::vector<uint32_t> g_counted;

HN_NestKus Square(float x, float y, float size)
{
    HN_NestKus k;
    k.pointCount = k.outerCount = 5;
    k.points = SvHeapAllocArray<tagAPOINT>(6);
    const float xs[] = {x, x + size, x + size, x, x}, ys[] = {y, y, y + size, y + size, y};
    for (int i = 0; i < 5; ++i) {
        ATR a;
        a.SetPen(1, i > 0);
        k.points[i] = tagAPOINT(xs[i], ys[i], a);
    }
    k.Move(tagAPOINT());
    return k;
}

bool Called(const RunScript& s, const std::string& call)
{
    return std::find(s.calls.begin(), s.calls.end(), call) != s.calls.end();
}

// The frame of the tests: a station window whose object keeps the session, as the station's own
// frame does; the calibration commands reach it.
LRESULT CALLBACK FrameBody(HWND w, UINT msg, WPARAM wParam, LPARAM lParam)
{
    HN_NestSession* s = HN_FrameSession(w);
    if (msg == HN_WM_SESSION) {
        if (LOWORD(wParam) == CHA_CUTTED && lParam)
            g_counted.push_back(reinterpret_cast<const HN_NestKus*>(lParam)->nameIndex);
        return 1;
    }
    if (msg == WM_COMMAND && s) {
        if (HN_CalibCommand(w, *s, LOWORD(wParam)))
            return 0;
        if (LOWORD(wParam) == 507)
            s->inputMark = 507;  // seen: the frame would close
        return 0;
    }
    return DefWindowProcA(w, msg, wParam, lParam);
}

LRESULT CALLBACK FrameProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return sv::WindowObject::Proc(w, msg, wParam, HN_SessionWindow::Creation(FrameBody, w, msg, lParam).Param());
}

HWND MakeFrame()
{
    static const char* cls = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = FrameProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hbrBackground = HBRUSH(GetStockObject(GRAY_BRUSH));
        wc.lpszClassName = "CutEntryFrame";
        RegisterClassA(&wc);
        return "CutEntryFrame";
    }();
    return CreateWindowExA(0, cls, "Nest", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 900, 600, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
}

class Entries : public ::testing::Test {
protected:
    void SetUp() override
    {
        stationtest::EnsureAttached();
        regtest::DeleteStationKeys();
        frame = MakeFrame();
        options.reset(new Options);
        options->system.ChooseVCD = 0;
        options->system.LeftVCD = 3;
        options->system.RightVCD = 5;
        session = HN_NestSession{};
        session.key = 1000;
        session.options = options.get();
        session.windows->hwnd = frame;
        session.layout = new HN_NestLayout(1000, -1);
        session.calib = new MirrCalib(GetModuleHandleA(nullptr));
        session.matWidth = 10000;
        session.matLength = 4000;
        session.View()->vacuum = &table;
        cut.reset(new Cutclass);
        session.cutting = cut.get();
        ASSERT_TRUE(HN_SessionWindow::Keep(frame, &session));
        scope.reset(new ScopedRunDouble(script));
        script.info = {10000.0f, 4000.0f, "Zund", "Zund LC2400 ", 100};
        pieces[0].reset(new HN_NestKus(Square(500, 500, 1000)));
        pieces[1].reset(new HN_NestKus(Square(6500, 2500, 1000)));
        array[0] = pieces[0].get();
        array[1] = pieces[1].get();
    }
    void TearDown() override
    {
        cut.reset();
        session.View()->vacuum = nullptr;
        scope.reset();
        HN_SessionWindow::Keep(frame, nullptr);
        DestroyWindow(frame);
        delete session.layout;
        delete session.calib;
        EXPECT_EQ(0, script.live.load()) << "every interface object is deleted";
    }
    void CloseCut()
    {
        if (HWND d = cut->GetDialog())
            SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
    }

    HWND frame = nullptr;
    std::unique_ptr<Options> options;
    HN_NestSession session{};
    VacuumTable table;
    std::unique_ptr<Cutclass> cut;
    RunScript script;
    std::unique_ptr<ScopedRunDouble> scope;
    std::unique_ptr<HN_NestKus> pieces[2];
    HN_NestKus* array[2];
};

}  // namespace

TEST_F(Entries, CutChoosesTheDeviceByTableSideAndOpensTheSession)
{
    EXPECT_EQ(0, ILCCut(frame, array, 0));
    EXPECT_EQ(0, script.made) << "no pieces: no device is read";

    EXPECT_EQ(1, ILCCut(frame, array, 2));
    EXPECT_TRUE(Called(script, "GetInfoVCD 3 5")) << "alone: the left device";
    ASSERT_NE(nullptr, cut->GetDialog());
    EXPECT_EQ(3, cut->vcd);
    EXPECT_STREQ("Zund", cut->deviceName);
    EXPECT_EQ(0, table.IsActive()) << "\"Zund LC2400 \" is not the vacuum cutter";
    // A second cut while the dialog is open is refused.
    std::string text;
    {
        svtest::DialogAnswerer a("Device Error...", [&](HWND b) {
            text = BoxText(b);
            optest::ClickButton(b, IDOK);
        });
        EXPECT_EQ(0, ILCCut(frame, array, 2));
        EXPECT_TRUE(a.Answered());
    }
    EXPECT_NE(std::string::npos, text.find("Sorry, device is already open.")) << text;
    CloseCut();
    EXPECT_EQ(1, cut->IsClosed());

    // The second window of a pair cuts on the right device.
    script.calls.clear();
    session.key = 1001;
    session.partnerKey = 1000;
    EXPECT_EQ(1, ILCCut(frame, array, 2));
    EXPECT_TRUE(Called(script, "GetInfoVCD 5 5"));
    CloseCut();
    session.key = 1000;
    session.partnerKey = 1001;
    script.calls.clear();
    EXPECT_EQ(1, ILCCut(frame, array, 2));
    EXPECT_TRUE(Called(script, "GetInfoVCD 3 5")) << "the first window of a pair cuts on the left";
    CloseCut();
    session.partnerKey = 0;

    // Without a cutting object.
    session.cutting = nullptr;
    {
        svtest::DialogAnswerer a("Sarvel Nesting", [](HWND b) { optest::ClickButton(b, IDOK); });
        EXPECT_EQ(0, ILCCut(frame, array, 2));
        EXPECT_TRUE(a.Answered());
    }
    session.cutting = cut.get();
}

TEST_F(Entries, TheDeviceDialogAndTheVacuumCutter)
{
    options->system.ChooseVCD = 1;
    {
        svtest::DialogAnswerer a("Device", [](HWND d) { svtest::ClickDialogButton(d, IDCANCEL); });
        EXPECT_EQ(0, ILCCut(frame, array, 2));
        EXPECT_TRUE(a.Answered());
    }
    EXPECT_EQ(1, script.made) << "a cancelled choice reads nothing but the list";
    EXPECT_TRUE(std::none_of(script.calls.begin(), script.calls.end(),
                             [](const std::string& c) { return c.rfind("GetInfoVCD", 0) == 0; }));
    {
        svtest::DialogAnswerer a("Device", [](HWND d) { svtest::ClickDialogButton(d, IDOK); });
        EXPECT_EQ(1, ILCCut(frame, array, 2));
        EXPECT_TRUE(a.Answered());
    }
    ASSERT_NE(0, cut->vcd);
    EXPECT_TRUE(Called(script, "GetInfoVCD " + std::to_string(cut->vcd) + " 5")) << "the chosen device is read";
    CloseCut();

    // The exact model name: the zones under the pieces are switched and the vacuum window runs.
    options->system.ChooseVCD = 0;
    script.info.model = "Zund LC2400";
    const UINT_PTR timer = SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR id, DWORD) {
        if (HWND w = FindWindowExA(nullptr, nullptr, "WCvacuum", nullptr)) {
            KillTimer(nullptr, id);
            svtest::SendKey(w, VK_ESCAPE);
        }
    });
    EXPECT_EQ(1, ILCCut(frame, array, 2));
    KillTimer(nullptr, timer);
    EXPECT_EQ(1, table.IsActive());
    EXPECT_EQ(3u, table.GetRow(0)) << "zones (0..1, 0..1) under the first square";
    EXPECT_EQ(3u, table.GetRow(1));
    EXPECT_EQ(192u, table.GetRow(2)) << "zones (2..3, 6..7) under the second";
    EXPECT_NE(nullptr, cut->GetDialog()) << "and the session opens";
    CloseCut();
}

TEST_F(Entries, VacuumByHandReleaseRows)
{
    // An inactive table and the release flag: nothing to release, no device read.
    EXPECT_EQ(1, TWC_HandVacuum(frame, array, 2, 1));
    EXPECT_EQ(0, script.made);
    EXPECT_EQ(0, TWC_HandVacuum(frame, array, -1, 0)) << "no pieces";
    EXPECT_EQ(0, TWC_NCHandVacuum(frame, array, 0, 0));
    // Not the vacuum cutter: read, nothing switched.
    EXPECT_EQ(1, TWC_NCHandVacuum(frame, array, 2, 0));
    EXPECT_EQ(0, table.IsActive());
    script.info.model = "Zund LC2400";
    EXPECT_EQ(1, TWC_NCHandVacuum(frame, array, 2, 0));
    EXPECT_EQ(1, table.IsActive());
    script.calls.clear();
    // The active table's device is used without a choice; release frees the pieces' zones.
    EXPECT_EQ(1, TWC_HandVacuum(frame, array, 1, 1));
    EXPECT_EQ(0u, table.GetRow(0));
    EXPECT_EQ(192u, table.GetRow(2)) << "the other piece's zones stay";
    // Count 0: the window's part of the sheet (10000 less "Area right" by 4000 less "Area bottom").
    table.SetAll();
    options->area.right = 0;
    options->area.bottom = 0;
    EXPECT_EQ(1, TWC_HandVacuum(frame, array, 0, 1));
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(0u, table.GetRow(r)) << "single table: all of it";
    table.SetAll();
    session.partnerKey = 1001;
    EXPECT_EQ(1, TWC_HandVacuum(frame, array, 0, 1));
    EXPECT_EQ(1023u & ~63u, table.GetRow(0)) << "a pair's left window: the left half, its end zone included";
    session.partnerKey = 0;
    // No pieces: the table is switched off.
    EXPECT_EQ(1, TWC_HandVacuum(frame, nullptr, 0, 1));
    EXPECT_EQ(0, table.IsActive());
}

TEST_F(Entries, QuestionsAfterACutAndBeforeAClear)
{
    for (const char* name : {"ENDCUT", "CLEAR"}) {
        const struct {
            int button;
            INT_PTR result;
        } rows[] = {{1015, 1}, {1017, 2}, {1018, 3}, {IDCANCEL, 0}};
        for (const auto& r : rows) {
            svtest::DialogAnswerer a("Sarvel Nest", [&](HWND d) {
                if (r.button == 1017)
                    svtest::SaveScreenshot(std::string("aftercut_") + name);
                svtest::ClickDialogButton(d, r.button);
            });
            EXPECT_EQ(r.result, HN_AskAfterCut(frame, name)) << name << " " << r.button;
        }
    }
    EXPECT_TRUE(regtest::Read(std::string(regtest::NestKey) + "\\Settings\\Left", "AfterCutWin").found);
}

// ---------------------------------------------------------------------------------------------
// Calibration

TEST(CalibPlot, CrossesGridLinesAndTheOriginFigure)
{
    stationtest::EnsureAttached();
    MirrCalib c(GetModuleHandleA(nullptr));
    ASSERT_EQ(1, c.Define("Plot", "", 3000.0f, 3000.0f, 4, 4));
    ASSERT_EQ(1, c.AllocGrid(1));
    CalibPlotSettings settings{};
    settings.sizePoints = 200.0f;
    settings.tool = 2;
    settings.k = 1.0f;
    std::vector<tagAPOINT> p = HN_CalibPlot(c, settings);
    ASSERT_EQ(64u, p.size());
    auto at = [&](int col, int row, int k) { return p[size_t((col * 4 + row) * 4 + k)]; };
    // A corner: the arms pointing out of the grid are left away (an L).
    const tagFPOINT n00 = c.GetNominal(0, 0);
    EXPECT_EQ(n00.x, at(0, 0, 0).x);
    EXPECT_EQ(n00.x + 100.0f, at(0, 0, 1).x);
    EXPECT_EQ(n00.y, at(0, 0, 2).y);
    EXPECT_EQ(n00.y + 100.0f, at(0, 0, 3).y);
    // An edge node: a T; the centre node (2, 2): doubled arms.
    const tagFPOINT n10 = c.GetNominal(1, 0);
    EXPECT_EQ(n10.y - 100.0f, at(0, 1, 2).y);
    EXPECT_EQ(n10.x, at(0, 1, 0).x);
    const tagFPOINT n22 = c.GetNominal(2, 2);
    EXPECT_EQ(n22.x - 200.0f, at(2, 2, 0).x);
    EXPECT_EQ(n22.y + 200.0f, at(2, 2, 3).y);
    for (size_t i = 0; i < p.size(); ++i) {
        EXPECT_EQ(i % 2 == 1, p[i].atr.IsPen() != 0);
        EXPECT_EQ(2, p[i].atr.GetTypPenAll());
    }
    settings.plotGrid = true;
    p = HN_CalibPlot(c, settings);
    ASSERT_EQ(32u, p.size());
    for (size_t i = 0; i < p.size(); ++i)
        EXPECT_EQ(i % 4 != 0, p[i].atr.IsPen() != 0) << "each polyline starts pen up";
    EXPECT_EQ(c.GetNominal(3, 0).y, p[3].y) << "first the columns";
    EXPECT_EQ(c.GetNominal(0, 3).x, p[19].x) << "then the rows";
    settings.originScale = true;
    settings.k = 2.0f;
    settings.originX = 10.0f;
    settings.originY = -5.0f;
    p = HN_CalibPlot(c, settings);
    ASSERT_EQ(8u, p.size());
    EXPECT_EQ((3937.0f + 10.0f) * 2.0f, p[0].x);
    EXPECT_EQ((23622.0f - 5.0f) * 2.0f, p[0].y);
    EXPECT_FALSE(p[0].atr.IsPen());
    EXPECT_FALSE(p[3].atr.IsPen());
    EXPECT_EQ(p[3].x, p[7].x) << "the square closes";
}

namespace {

class Calibration : public Entries {
protected:
    void SetUp() override
    {
        Entries::SetUp();
        file = svtest::TempDir() + "\\CalRun.bin";
        DeleteFileA(file.c_str());
        MirrCalib c(GetModuleHandleA(nullptr));
        c.SetFileName(file.c_str());
        ASSERT_EQ(1, c.Define("Table", "", 8000.0f, 4000.0f, 3, 4));
        ASSERT_EQ(1, c.SaveCurrentSet());
        snprintf(options->ilcalib.CalibFile, sizeof options->ilcalib.CalibFile, "%s", file.c_str());
        snprintf(options->ilcalib.CalibScheme, sizeof options->ilcalib.CalibScheme, "%s", "Table");
        options->ilcalib.VCDcut = 2;
        options->ilcalib.Tool = 3;
        options->ilcalib.PlotGrid = 0;
        options->ilcalib.SizePoints = 100.0f;
        options->ilcalib.ScalingX = 1.25f;
        session.calib->SetFileName(file.c_str());
        ASSERT_EQ(1, session.calib->LoadSet("Table"));
    }
    HWND Window() const { return GetDlgItem(frame, HN_CALIB_WINDOW_ID); }
    HWND Toolbar() const { return GetDlgItem(Window(), HN_CALIB_TOOLBAR_ID); }
    bool Enabled(UINT id) const { return SendMessageA(Toolbar(), TB_ISBUTTONENABLED, id, 0) != 0; }
    void Command(UINT id)
    {
        SendMessageA(frame, WM_COMMAND, id, 0);
        svtest::PumpMessages(20);
    }
    std::string file;
};

}  // namespace

TEST_F(Calibration, TheWindowAndItsCommands)
{
    Command(460);
    HWND w = Window();
    ASSERT_NE(nullptr, w);
    ASSERT_NE(nullptr, Toolbar());
    EXPECT_TRUE(session.calib->IsGridAllocated());
    RECT wr, tr;
    GetWindowRect(w, &wr);
    GetWindowRect(Toolbar(), &tr);
    EXPECT_EQ((tr.right - tr.left) + 2 * GetSystemMetrics(SM_CXSIZEFRAME), wr.right - wr.left) << "sized to its toolbar";
    EXPECT_EQ(-1, session.calibSelRow);
    EXPECT_EQ(1.25f, session.calibScaleX);
    svtest::SaveScreenshot("calib_window");
    // Grid and origin-and-scale modes.
    Command(473);
    EXPECT_TRUE(session.flags & 0x20);
    EXPECT_FALSE(Enabled(469));
    EXPECT_TRUE(Enabled(474));
    Command(474);
    EXPECT_TRUE(session.flags & 0x80);
    Command(475);
    EXPECT_TRUE(session.flags & 0x100);
    Command(472);
    EXPECT_FALSE(session.flags & 0x20);
    EXPECT_TRUE(Enabled(470));
    EXPECT_FALSE(Enabled(475));
    // Rows and columns.
    session.calibCurRow = 2;
    session.calibCurColumn = 1;
    Command(469);
    EXPECT_EQ(2, session.calibSelRow);
    Command(469);
    EXPECT_EQ(-1, session.calibSelRow);
    Command(470);
    EXPECT_EQ(1, session.calibSelColumn);
    // A moved node, reset; moved again, saved into the file and the registry.
    tagFPOINT m = session.calib->GetNominal(1, 1);
    m.x += 50.0f;
    session.calib->SetMeasured(1, 1, m);
    Command(467);
    EXPECT_EQ(session.calib->GetNominal(1, 1).x, session.calib->GetMeasured(1, 1).x);
    EXPECT_TRUE(session.flags & 0x8);
    session.calib->SetMeasured(1, 1, m);
    session.calibOriginX = 12.5f;
    Command(468);
    EXPECT_FALSE(session.flags & 0x8);
    {
        MirrCalib back(GetModuleHandleA(nullptr));
        back.SetFileName(file.c_str());
        ASSERT_EQ(1, back.LoadSet("Table"));
        EXPECT_NEAR(50.0f, back.GetCorrection(0, 1, 1).x, 0.01f);
    }
    const regtest::Value ox = regtest::Read(std::string(regtest::CalibKey) + "\\Left", "OriginX");
    EXPECT_TRUE(ox.found);
    // Quit with unsaved changes: No restores the scales, the grid comes again from the file.
    session.flags |= 0x8;
    options->ilcalib.ScalingX = 3.0f;
    {
        svtest::DialogAnswerer a("Sarvel Cutter Calibration", [](HWND b) { optest::ClickButton(b, IDNO); });
        Command(464);
        EXPECT_TRUE(a.Answered());
    }
    EXPECT_EQ(nullptr, Window());
    EXPECT_EQ(1.25f, options->ilcalib.ScalingX);
}

TEST_F(Calibration, NoLoadableSetAndTheSetManagerLeftUnchanged)
{
    session.calib->AllocGrid(0);
    snprintf(options->ilcalib.CalibScheme, sizeof options->ilcalib.CalibScheme, "%s", "Missing");
    MirrCalib empty(GetModuleHandleA(nullptr));
    *session.calib = empty;
    // Calibration not allowed: the message and the quit.
    {
        svtest::DialogAnswerer a("Sarvel Cutter Calibration", [](HWND b) { optest::ClickButton(b, IDOK); });
        SendMessageA(frame, WM_COMMAND, 460, 0);
        EXPECT_TRUE(a.Answered());
    }
    svtest::PumpMessages(50);
    EXPECT_EQ(nullptr, Window()) << "464 quit it";
    // Allowed: the set manager, cancelled, closes the nesting window (507); still no grid: the
    // second message and the quit.
    session.flags |= 0x10;
    svtest::DialogAnswerer manager("Calibration", [](HWND b) { svtest::ClickDialogButton(b, IDC_MC_CLOSE); });
    svtest::DialogAnswerer first("Sarvel Cutter Calibration", [](HWND b) { optest::ClickButton(b, IDOK); });
    svtest::DialogAnswerer second("Mirror Management", [](HWND b) { optest::ClickButton(b, IDOK); });
    SendMessageA(frame, WM_COMMAND, 460, 0);
    svtest::PumpMessages(50);
    EXPECT_TRUE(manager.Answered());
    EXPECT_TRUE(first.Answered());
    EXPECT_TRUE(second.Answered());
    EXPECT_EQ(nullptr, Window());
    EXPECT_EQ(507u, session.inputMark);
}

TEST_F(Calibration, TheRunPlotsThroughTheCuttingObject)
{
    session.calib->AllocGrid(1);
    script.scale = 2.0f;
    script.originX = 100.0f;
    // Failures first: no driver, no connection, no device, no cutting object, dialog open.
    script.initWorks = false;
    EXPECT_EQ(-3, ILCCalibrate(frame, &session));
    script.initWorks = true;
    script.connectWorks = false;
    EXPECT_EQ(-2, ILCCalibrate(frame, &session));
    script.connectWorks = true;
    script.infoWorks = false;
    {
        svtest::DialogAnswerer a("Sarvel Nesting", [](HWND b) { optest::ClickButton(b, IDOK); });
        EXPECT_EQ(0, ILCCalibrate(frame, &session));
        EXPECT_TRUE(a.Answered());
    }
    script.infoWorks = true;
    EXPECT_EQ(0, script.live.load());
    script.calls.clear();
    EXPECT_EQ(1, ILCCalibrate(frame, &session));
    EXPECT_TRUE(Called(script, "SelectVCD 2"));
    ASSERT_NE(nullptr, cut->GetDialog());
    {
        svtest::DialogAnswerer a("Device Error...", [](HWND b) { optest::ClickButton(b, IDOK); });
        EXPECT_EQ(0, ILCCalibrate(frame, &session)) << "already open";
        EXPECT_TRUE(a.Answered());
    }
    // Start plots the 48 points of the 3 x 4 crosses with line type 3 (the pen of "Tool").
    script.calls.clear();
    svtest::ClickDialogButton(cut->GetDialog(), IDC_CUT_START);
    const DWORD end = GetTickCount() + 5000;
    while (GetTickCount() < end &&
           svtest::WindowText(GetDlgItem(cut->GetDialog(), IDC_CUT_STATUS)) != "Cutting done")
        svtest::PumpMessages(10);
    const auto pts = script.Points();
    ASSERT_EQ(48u, pts.size());
    const tagFPOINT n = session.calib->GetNominal(0, 0);
    const float k = 2.0f * 25.40031f;
    char want[80];
    snprintf(want, sizeof want, "P %d %d 3 0 3", int(((n.x + 100.0f) * k) + 0.5f), int((n.y * k) + 0.5f));
    EXPECT_EQ(want, pts[0]);
    CloseCut();
}

TEST_F(Entries, LinkedPiecesLoseTheirOverlapOrKeepTheirOutlineWithAMessage)
{
    // The first square overlaps a linked one: the copy the session cuts has the overlap as a
    // pen-up move; a zig-zag linked to a strip crosses it too often and keeps its outline.
    HN_NestKus other = Square(1000, 1000, 1000);
    pieces[0]->AddLink(&other);
    std::vector<tagAPOINT> zig;
    for (int i = 0; i <= 501; ++i) {
        ATR a;
        a.SetPen(1, i > 0);
        zig.push_back(tagAPOINT(float(i * 10), i % 2 ? 3000.0f : 2000.0f, a));
    }
    HN_NestKus strip = Square(-10, 2400, 6000);
    strip.points[2].y = strip.points[3].y = 2600.0f;
    HN_NestKus z;
    z.pointCount = z.outerCount = int32_t(zig.size());
    z.points = SvHeapAllocArray<tagAPOINT>(zig.size() + 1);
    std::copy(zig.begin(), zig.end(), z.points);
    z.AddLink(&strip);
    HN_NestKus* three[3] = {pieces[0].get(), pieces[1].get(), &z};
    std::string text;
    svtest::DialogAnswerer a("Overlapping", [&](HWND b) {
        text = BoxText(b);
        optest::ClickButton(b, IDOK);
    });
    EXPECT_EQ(1, ILCCut(frame, three, 3));
    EXPECT_TRUE(a.Answered());
    EXPECT_NE(std::string::npos, text.find("too many intersections")) << text;
    ASSERT_NE(nullptr, cut->pieces);
    ASSERT_EQ(3, int(cut->pieces->GetCount()));
    const HN_NestKus* first = cut->pieces->GetAt(0);
    ASSERT_NE(nullptr, first);
    EXPECT_GT(first->outerCount, 5) << "crossing points added";
    EXPECT_EQ(5, pieces[0]->outerCount) << "the nest's own piece is untouched";
    EXPECT_EQ(502, cut->pieces->GetAt(2)->outerCount) << "kept whole";
    CloseCut();
    pieces[0]->RemoveLink(nullptr);
    z.RemoveLink(nullptr);
}

TEST_F(Entries, TheEndOfACalibrationSessionSwitchesTheCalibrationModeOff)
{
    HN_HandState menu{};
    session.pieceMenu = &menu;
    session.cuttingActive = 1;
    session.flags |= 0x10;
    MK_LIST<HN_NestKus> none;
    table.InitVacuum(&none, 10000, 4000, 0, 0, 0);
    EXPECT_EQ(1, NS_CHA(frame, CHA_CUTCLOSE, 0));
    EXPECT_EQ(0u, session.cuttingActive);
    EXPECT_EQ("PU ;\r\nPB 2,0;\r\nSD 100;\r\n", script.sent);
    EXPECT_EQ(0, table.IsActive()) << "the table is closed";
    session.pieceMenu = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Through F9's runner onto an HP-GL plotter on a file

namespace {

struct Vertex
{
    float x, y;
    int down;
    bool drill = false;
};

// A piece of its outline and internal points, named by nameIndex, moved by (dx, dy).
HN_NestKus Piece(uint32_t name, const std::vector<Vertex>& outline, const std::vector<Vertex>& inner, float dx,
                 float dy, uint16_t innerPen = 2)
{
    HN_NestKus k;
    k.nameIndex = name;
    k.pointCount = int32_t(outline.size() + inner.size());
    k.outerCount = int32_t(outline.size());
    k.points = SvHeapAllocArray<tagAPOINT>(size_t(k.pointCount) + 1);
    int i = 0;
    for (const Vertex& v : outline) {
        ATR a;
        a.SetPen(1, v.down);
        k.points[i++] = tagAPOINT(v.x + dx, v.y + dy, a);
    }
    for (const Vertex& v : inner) {
        ATR a;
        a.SetPen(v.drill ? 1 : innerPen, v.down);
        if (v.drill)
            a.SetAtr(uint16_t(a.GetAtr() | 0x10));
        k.points[i++] = tagAPOINT(v.x + dx, v.y + dy, a);
    }
    k.Move(tagAPOINT());
    return k;
}

using cutrig::Length;
using cutrig::Stroke;
using cutrig::Strokes;

using Ring = std::vector<std::array<double, 2>>;

Ring Outline(const HN_NestKus& k)
{
    Ring p;
    for (int i = 0; i < k.outerCount; ++i)
        p.push_back({k.points[i].x, k.points[i].y});
    return p;
}

double ToEdges(double x, double y, const Ring& p)
{
    double best = 1e30;
    for (size_t i = 0; i + 1 < p.size(); ++i) {
        const double ax = p[i][0], ay = p[i][1], bx = p[i + 1][0], by = p[i + 1][1];
        const double l2 = (bx - ax) * (bx - ax) + (by - ay) * (by - ay);
        const double t = l2 > 0 ? std::clamp(((x - ax) * (bx - ax) + (y - ay) * (by - ay)) / l2, 0.0, 1.0) : 0.0;
        best = std::min(best, std::hypot(x - ax - t * (bx - ax), y - ay - t * (by - ay)));
    }
    return best;
}

bool Inside(double x, double y, const Ring& p)
{
    bool in = false;
    for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
        if ((p[i][1] > y) != (p[j][1] > y) && x < p[i][0] + (y - p[i][1]) * (p[j][0] - p[i][0]) / (p[j][1] - p[i][1]))
            in = !in;
    return in;
}

// What F9's runner made of the pieces on the plotter: the file's stream, the pieces the run told
// the station cut, and the station's word on pieces laid on others.
struct FileCut
{
    std::string hpgl;
    std::vector<uint32_t> counted;
    std::string told;
    std::string contours;  // the word on inner contours beyond their outline
    std::string unlabelled;  // the word on labels left out
    std::string status;
    // The points of each piece of the page as it went out (nest coordinates), and its outline's.
    std::vector<std::vector<tagAPOINT>> page;
    std::vector<int32_t> outer;
};

class OnAFile : public Entries {
protected:
    FileCut Cut(std::vector<HN_NestKus*> list)
    {
        FileCut r;
        scope.reset();  // the product's interface from here on
        const std::string file = svtest::TempDir() + "\\laidon.plt";
        DeleteFileA(file.c_str());
        cutrig::DefineFileDevice(file);
        options->system.LeftVCD = 1;
        options->labels.LabPlaceLabels = labels ? 1 : 0;
        g_counted.clear();
        svtest::DialogAnswerer l("Labeling", [&](HWND b) {
            r.unlabelled = BoxText(b);
            optest::ClickButton(b, IDOK);
        }, 60000);
        {
            svtest::DialogAnswerer a("Overlapping", [&](HWND b) {
                r.told = BoxText(b);
                optest::ClickButton(b, IDOK);
            });
            svtest::DialogAnswerer c("Inner contours", [&](HWND b) {
                r.contours = BoxText(b);
                optest::ClickButton(b, IDOK);
            });
            EXPECT_EQ(1, ILCCut(frame, list.data(), int32_t(list.size())));
        }
        HWND d = cut->GetDialog();
        EXPECT_NE(nullptr, d) << "no Cutting dialog";
        if (!d)
            return r;
        svtest::ClickDialogButton(d, IDC_CUT_START);
        const DWORD end = GetTickCount() + 15000;
        for (;;) {
            MSG m;
            while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&m);
                DispatchMessageA(&m);
            }
            r.status = svtest::WindowText(GetDlgItem(d, IDC_CUT_STATUS));
            if ((!cut->WorkerAlive() && r.status == "Cutting done") || GetTickCount() > end)
                break;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        }
        r.hpgl = svtest::ReadFileBytes(file);
        r.counted = g_counted;
        for (int32_t i = 0; cut->pages && cut->pages[0] && i < cut->pages[0]->count; ++i) {
            const HN_NestKus* k = cut->pages[0]->pieces[i];
            r.page.emplace_back(k->points, k->points + k->pointCount);
            r.outer.push_back(k->outerCount);
        }
        CloseCut();
        RegDeleteTreeA(HKEY_CURRENT_USER, cutrig::DerOdaKey);
        return r;
    }
    bool labels = false;
};

}  // namespace

// A piece laid on another, answered Ok to "Overlapping": the stretch of its outline that lies on
// the other is not cut, and no knife goes down in place where it was. A piece that keeps no cut
// of its own (also one wholly under the other, its edges apart from the other's) is not counted
// cut, and the station names it before the cut; a drill of the piece under touches the table
// only outside the piece laid on it, and no knife or pen of it goes down inside that piece.
TEST_F(OnAFile, APieceLaidOnAnotherIsNotCutInPlaceAndCountsAsCutOnlyWhereItIsCut)
{
    // A toe cap of 2 x 1.6 inches with a drill and an inner line.
    const std::vector<Vertex> cap = {{0, 0, 0}, {2000, 0, 1}, {2000, 1200, 1}, {1000, 1600, 1}, {0, 1200, 1}, {0, 0, 1}};
    const std::vector<Vertex> inner = {{600, 600, 0, true}, {600, 600, 1, true}, {1200, 300, 0}, {1200, 900, 1}};
    const std::vector<Vertex> box = {{0, 0, 0}, {2000, 0, 1}, {2000, 1800, 1}, {0, 1800, 1}, {0, 0, 1}};
    const std::vector<Vertex> wider = {{-300, -300, 0}, {2300, -300, 1}, {2300, 1900, 1}, {-300, 1900, 1}, {-300, -300, 1}};
    const struct Row {
        const char* what;
        std::vector<Vertex> other;  // the piece laid on the cap
        float dx;
        std::vector<uint32_t> counted;
        std::vector<std::array<double, 2>> drills;  // one touch each
        std::vector<Vertex> hole = {};  // a hole of the piece laid on the cap, cut out of it
        double inHole = 0;             // the cap's outline cut in that hole, at least
    } rows[] = {
        {"a coincident copy", cap, 0, {2}, {{1600, 1600}, {1600, 1600}}},
        {"a partly covering copy", cap, 1000, {1, 2}, {{1600, 1600}, {2600, 1600}}},
        {"a piece that encloses it", box, 0, {2}, {}},
        {"a piece that encloses it, its edges apart", wider, 0, {2}, {}},
        // The cap's leather shows through a hole of the piece laid on it: cut there as usual.
        {"a piece with a hole the cap lies in", wider, 0, {1, 2}, {{1600, 1600}},
         {{-150, -150, 0}, {2150, -150, 1}, {2150, 1750, 1}, {-150, 1750, 1}, {-150, -150, 1}}, 6554},
        {"a piece whose hole shows the cap's left half", wider, 0, {1, 2}, {{1600, 1600}},
         {{-150, -150, 0}, {1000, -150, 1}, {1000, 1750, 1}, {-150, 1750, 1}, {-150, -150, 1}}, 3277},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        HN_NestKus first = Piece(1, cap, inner, 1000, 1000);
        HN_NestKus second = Piece(2, row.other, row.other.size() == cap.size() ? inner : row.hole, 1000 + row.dx, 1000);
        first.AddLink(&second);  // the piece under the one laid later, as the placement links them
        const FileCut r = Cut({&first, &second});
        first.RemoveLink(nullptr);
        ASSERT_EQ("Cutting done", r.status) << r.hpgl;
        std::vector<std::array<double, 2>> touches;
        for (const Stroke& s : Strokes(r.hpgl))
            if (Length(s) < 0.5)
                touches.push_back({s.x1, s.y1});
        // Every touch in place is a drill, and every drill touches once (a run may go over a
        // piece more than once: the passes repeat them alike).
        std::vector<std::array<double, 2>> once = touches;
        for (const auto& t : touches) {
            bool drill = false;
            for (const auto& d : row.drills)
                drill = drill || std::hypot(t[0] - d[0], t[1] - d[1]) < 2.0;
            EXPECT_TRUE(drill) << "the knife goes down in place at " << t[0] << "," << t[1] << "\n" << r.hpgl;
        }
        for (const auto& d : row.drills) {
            const auto n = std::count_if(touches.begin(), touches.end(),
                                         [&](const std::array<double, 2>& t) { return std::hypot(t[0] - d[0], t[1] - d[1]) < 2.0; });
            EXPECT_GE(n, 1) << "the drill at " << d[0] << "," << d[1];
        }
        // The knife and the pen inside the enclosing piece, away from its edges (thousandths of
        // an inch): none; in its hole, the cap's outline is cut.
        if (row.other.size() != cap.size()) {
            const Ring O = Outline(second), C = Outline(first);
            Ring H;
            for (const Vertex& v : row.hole)
                H.push_back({v.x + 1000.0, v.y + 1000.0});
            double inside = 0, inHole = 0;
            for (const Stroke& s : Strokes(r.hpgl))
                for (int k = 0; k < 20; ++k) {
                    const double f = (k + 0.5) / 20, x = s.x0 + (s.x1 - s.x0) * f, y = s.y0 + (s.y1 - s.y0) * f;
                    const bool hole = !H.empty() && (Inside(x, y, H) || ToEdges(x, y, H) <= 2.0);
                    if (Inside(x, y, O) && ToEdges(x, y, O) > 2.0 && !hole)
                        inside += Length(s) / 20;
                    if (hole && ToEdges(x, y, C) < 2.0)
                        inHole += Length(s) / 20;
                }
            EXPECT_NEAR(0.0, inside, 1.0) << "down inside the piece laid on it\n" << r.hpgl;
            EXPECT_GE(inHole, row.inHole - 5.0) << "the cap's outline in the hole\n" << r.hpgl;
        }
        std::vector<uint32_t> counted = r.counted;
        std::sort(counted.begin(), counted.end());
        counted.erase(std::unique(counted.begin(), counted.end()), counted.end());
        EXPECT_EQ(row.counted, counted);
        const bool covered = row.counted.size() < 2;
        EXPECT_EQ(covered, r.told.find("1 piece(s) lie wholly on other pieces") != std::string::npos) << r.told;
    }
}

// Labels on: the label of a piece laid first lies where the piece shows, never on the piece laid
// on it. Where its place lies under that piece it moves to the piece's visible part; a piece
// with no room for it there goes without its label, named before the cut; a piece wholly under
// the other gets none, named once (as lying wholly on the other); one in a hole of the other
// shows through it and keeps its label there.
TEST_F(OnAFile, TheLabelOfAPieceUnderAnotherIsInkedOnlyWhereThePieceShows)
{
    session.layout->pieceNames.AddText("Vamp");
    session.layout->pieceNames.AddText("Strip");
    session.layout->pieceNames.AddText("Patch");
    labels = true;
    options->labels.LabPlPiece = 1;
    options->labels.LabPlSequenceNumbers = 0;
    options->labels.LabPlSizeWidth = options->labels.LabPlWidth = options->labels.LabPlUserText = 0;
    options->labels.LabPlPerimeter = 0;
    options->labels.LabRotate = 0;
    const std::vector<Vertex> strip = {{0, 0, 0}, {6000, 0, 1}, {6000, 1200, 1}, {0, 1200, 1}, {0, 0, 1}};
    auto rect = [](float x0, float y0, float x1, float y1) {
        return std::vector<Vertex>{{x0, y0, 0}, {x1, y0, 1}, {x1, y1, 1}, {x0, y1, 1}, {x0, y0, 1}};
    };
    const struct Row {
        const char* what;
        std::vector<Vertex> under, over;
        bool labelled;         // the piece under keeps a label
        const char* unlabelled;  // the word on it, "" none
        bool covered;
        std::vector<Vertex> hole = {};  // a hole of the patch, which shows the strip
    } rows[] = {
        {"a patch over the strip's middle", strip, rect(2000, -500, 4000, 1700), true, "", false},
        {"a patch over all but the strip's end", strip, rect(-300, -300, 5800, 1500), false,
         "1 piece(s) have no room for their label off the pieces laid on them: their label is left out:\r\nStrip",
         false},
        {"a patch over all of the strip", strip, rect(-300, -300, 6300, 1500), false, "", true},
        {"a patch with a hole the strip lies in", strip, rect(-300, -300, 6300, 1500), true, "", false,
         rect(-150, -150, 6150, 1350)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        HN_NestKus a = Piece(1, row.under, {}, 500, 500);
        HN_NestKus b = Piece(2, row.over, row.hole, 500, 500);
        a.AddLink(&b);
        const Ring B = Outline(b);
        Ring H;
        for (const Vertex& v : row.hole)
            H.push_back({v.x + 500.0, v.y + 500.0});
        const FileCut r = Cut({&a, &b});
        a.RemoveLink(nullptr);
        ASSERT_EQ("Cutting done", r.status) << r.hpgl;
        ASSERT_EQ(2u, r.page.size());
        // The label's ink of the piece under on the patch's leather, or within 2 thou of its edges.
        const std::vector<tagAPOINT>& p = r.page[0];
        double inside = 0, label = 0;
        for (size_t i = size_t(r.outer[0]) + 1; i < p.size(); ++i) {
            if (!p[i].atr.IsPen())
                continue;
            const double len = std::hypot(double(p[i].x) - p[i - 1].x, double(p[i].y) - p[i - 1].y);
            label += len;
            for (int k = 0; k < 20; ++k) {
                const double f = (k + 0.5) / 20, x = p[i - 1].x + (p[i].x - p[i - 1].x) * f,
                             y = p[i - 1].y + (p[i].y - p[i - 1].y) * f;
                const bool hole = !H.empty() && Inside(x, y, H) && ToEdges(x, y, H) >= 2.0;
                if ((Inside(x, y, B) && !hole) || ToEdges(x, y, B) < 2.0)
                    inside += len / 20;
            }
        }
        EXPECT_NEAR(0.0, inside, 0.5) << "label ink on the patch, of " << label;
        EXPECT_EQ(row.labelled, label > 0) << label;
        EXPECT_EQ(row.unlabelled, r.unlabelled);
        EXPECT_EQ(row.covered, r.told.find("1 piece(s) lie wholly on other pieces") != std::string::npos) << r.told;
    }
}

// The pen draws a piece's inner lines on that piece only: a grain line or an inner polyline of a
// pattern export that reaches beyond the outline is drawn up to the outline, and nothing of it
// falls on the piece beside; what lies inside is drawn as it stands.
TEST_F(OnAFile, APenLineEndsAtTheOutlineOfItsOwnPiece)
{
    // A strip of 16 x 155 mm, and beside it, 4 mm off, a wider piece.
    const std::vector<Vertex> strip = {{0, 0, 0}, {630, 0, 1}, {630, 6102, 1}, {0, 6102, 1}, {0, 0, 1}};
    const std::vector<Vertex> wide = {{800, 0, 0}, {3300, 0, 1}, {3300, 6102, 1}, {800, 6102, 1}, {800, 0, 1}};
    const struct Row {
        const char* what;
        std::vector<Vertex> line;
        std::vector<Stroke> inside;  // what the pen draws of it
    } rows[] = {
        {"inside", {{315, 1000, 0}, {315, 5000, 1}}, {{315, 1000, 315, 5000}}},
        {"crossing the outline once", {{315, 4000, 0}, {315, 7000, 1}}, {{315, 4000, 315, 6102}}},
        {"beyond both ends (a 180 mm grain line)", {{315, -600, 0}, {315, 6486, 1}}, {{315, 0, 315, 6102}}},
        {"wholly outside, on the neighbour", {{1500, 1000, 0}, {1500, 3000, 1}}, {}},
        {"across the side onto the neighbour", {{100, 2000, 0}, {1900, 3000, 1}}, {{100, 2000, 630, 2000 + 1000.0 * 530 / 1800}}},
        {"out and back in (a fold)", {{100, 1000, 0}, {1100, 1500, 1}, {100, 2000, 1}},
         {{100, 1000, 630, 1265}, {630, 1735, 100, 2000}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        HN_NestKus a = Piece(1, strip, row.line, 500, 500);
        HN_NestKus b = Piece(2, wide, {}, 500, 500);
        const Ring A = Outline(a), B = Outline(b);
        const FileCut r = Cut({&a, &b});
        ASSERT_EQ("Cutting done", r.status) << r.hpgl;
        std::vector<Stroke> lines;
        for (const Stroke& s : Strokes(r.hpgl)) {
            bool onOutline = true, ownPiece = true;
            for (int k = 0; k <= 8; ++k) {
                const double x = s.x0 + (s.x1 - s.x0) * k / 8, y = s.y0 + (s.y1 - s.y0) * k / 8;
                const bool onA = ToEdges(x, y, A) < 2.0, onB = ToEdges(x, y, B) < 2.0;
                onOutline = onOutline && (onA || onB);
                ownPiece = ownPiece && (onA || onB || Inside(x, y, A));
            }
            EXPECT_TRUE(ownPiece) << "ink off its piece: " << s.x0 - 500 << "," << s.y0 - 500 << " to " << s.x1 - 500
                                  << "," << s.y1 - 500;
            if (!onOutline && Length(s) > 0.5)
                lines.push_back(s);
        }
        // The line's strokes: each inside stretch, from where it starts to where it ends (the
        // passes of a run may repeat them).
        for (const Stroke& w : row.inside) {
            const double x0 = w.x0 + 500, y0 = w.y0 + 500, x1 = w.x1 + 500, y1 = w.y1 + 500;
            bool drawn = false;
            for (const Stroke& s : lines)
                drawn = drawn || (std::hypot(s.x0 - x0, s.y0 - y0) < 2.0 && std::hypot(s.x1 - x1, s.y1 - y1) < 2.0);
            EXPECT_TRUE(drawn) << "the inside stretch " << w.x0 << "," << w.y0 << " to " << w.x1 << "," << w.y1 << "\n"
                               << r.hpgl;
        }
        if (row.inside.empty()) {
            EXPECT_TRUE(lines.empty()) << r.hpgl;
        }
        // The nest's own piece keeps its line as drawn.
        EXPECT_EQ(int32_t(strip.size() + row.line.size()), a.pointCount);
    }
}

// The closed inner contours of a piece (a pattern export's holes and the outlines it drew beside
// the piece) are clipped to the piece's outline like its lines, but never in silence: before the
// cut the station names every piece with contours beyond its outline, with their number. A
// contour inside is cut whole; an open line across the outline alone is clipped without a word.
TEST_F(OnAFile, InnerContoursBeyondTheOutlineAreNamedBeforeTheCut)
{
    session.layout->pieceNames.AddText("Quarter");
    session.layout->pieceNames.AddText("Vamp");
    session.layout->pieceNames.AddText("Tongue");
    // A vamp of 4 x 3 inches.
    const std::vector<Vertex> vamp = {{0, 0, 0}, {4000, 0, 1}, {4000, 3000, 1}, {0, 3000, 1}, {0, 0, 1}};
    auto square = [](float x, float y, float a) {
        return std::vector<Vertex>{{x, y, 0}, {x + a, y, 1}, {x + a, y + a, 1}, {x, y + a, 1}, {x, y, 1}};
    };
    auto join = [](std::vector<std::vector<Vertex>> parts) {
        std::vector<Vertex> all;
        for (const auto& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    const std::vector<Vertex> inside = square(1000, 1000, 800);
    const std::vector<Vertex> across = square(3600, 1000, 800);
    const std::vector<Vertex> beyond = square(5000, 1000, 800);
    const std::vector<Vertex> grain = {{2000, -500, 0}, {2000, 3500, 1}};
    const struct Row {
        const char* what;
        std::vector<Vertex> inner;
        const char* told;  // "" when nothing is said
        std::vector<Vertex> outline = {};  // the vamp's outline as the import drew it; none: once
    } rows[] = {
        {"a contour inside and a grain line across", join({inside, grain}), ""},
        {"contours inside, across and beyond", join({inside, across, beyond}),
         "1 piece(s) have inner contours beyond their outline: what lies beyond the outline is left out of the cut:\r\n"
         "Vamp (2)"},
        {"seven outlines beside the piece, one inside",
         join({inside, square(4500, 0, 400), square(5000, 0, 400), square(5500, 0, 400), square(6000, 0, 400),
               square(4500, 600, 400), square(5000, 600, 400), square(5500, 600, 400)}),
         "1 piece(s) have inner contours beyond their outline: what lies beyond the outline is left out of the cut:\r\n"
         "Vamp (7)"},
        // The second pass over the outline, with other vertices: the outline is cut once.
        {"the vamp drawn twice", inside, "",
         {{0, 0, 0}, {4000, 0, 1}, {4000, 3000, 1}, {0, 3000, 1}, {0, 0, 1}, {1500, 0, 1}, {4000, 0, 1},
          {4000, 2000, 1}, {4000, 3000, 1}, {2500, 3000, 1}, {0, 3000, 1}, {0, 0, 1}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::vector<Vertex>& outline = row.outline.empty() ? vamp : row.outline;
        HN_NestKus a = Piece(1, outline, row.inner, 500, 500);
        HN_NestKus b = Piece(2, square(0, 0, 1000), {}, 6000, 2000);
        Ring A;  // the vamp's outline once
        for (const Vertex& p : vamp)
            A.push_back({p.x + 500.0, p.y + 500.0});
        const Ring B = Outline(b);
        const FileCut r = Cut({&a, &b});
        ASSERT_EQ("Cutting done", r.status) << r.hpgl;
        EXPECT_EQ(row.told, r.contours);
        EXPECT_EQ("", r.told) << "no piece lies on another";
        const std::vector<Stroke> strokes = Strokes(r.hpgl);
        for (const Stroke& s : strokes) {
            bool ownPiece = true;
            for (int k = 0; k <= 8; ++k) {
                const double x = s.x0 + (s.x1 - s.x0) * k / 8, y = s.y0 + (s.y1 - s.y0) * k / 8;
                ownPiece = ownPiece && (ToEdges(x, y, A) < 2.0 || ToEdges(x, y, B) < 2.0 || Inside(x, y, A));
            }
            EXPECT_TRUE(ownPiece) << "ink off its piece: " << s.x0 - 500 << "," << s.y0 - 500 << " to " << s.x1 - 500
                                  << "," << s.y1 - 500;
        }
        // The contour inside: each of its sides drawn as it stands.
        for (size_t i = 0; i + 1 < inside.size(); ++i) {
            const double x0 = inside[i].x + 500, y0 = inside[i].y + 500, x1 = inside[i + 1].x + 500,
                         y1 = inside[i + 1].y + 500;
            bool drawn = false;
            for (const Stroke& s : strokes)
                drawn = drawn || (std::hypot(s.x0 - x0, s.y0 - y0) < 2.0 && std::hypot(s.x1 - x1, s.y1 - y1) < 2.0);
            EXPECT_TRUE(drawn) << "the inside contour's side " << i << "\n" << r.hpgl;
        }
        // The vamp's outline cut once, as the square beside it (4000) is (a run's passes repeat
        // both alike).
        double onVamp = 0, onSquare = 0;
        for (const Stroke& s : strokes) {
            bool v = true, q = true;
            for (int k = 0; k <= 8; ++k) {
                const double x = s.x0 + (s.x1 - s.x0) * k / 8, y = s.y0 + (s.y1 - s.y0) * k / 8;
                v = v && ToEdges(x, y, A) < 2.0;
                q = q && ToEdges(x, y, B) < 2.0;
            }
            if (v)
                onVamp += Length(s);
            else if (q)
                onSquare += Length(s);
        }
        ASSERT_GT(onSquare, 0.0) << r.hpgl;
        EXPECT_NEAR(14000.0, onVamp / onSquare * 4000.0, 20.0) << r.hpgl;
        EXPECT_EQ(int32_t(outline.size() + row.inner.size()), a.pointCount) << "the nest keeps the piece as drawn";
    }
}
