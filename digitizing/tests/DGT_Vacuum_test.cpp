// The station's cutting options, the zones of the vacuum table, the pump and zone texts sent to
// the cutter, the vacuum window driven by real messages, and the cut command.
#include "digitizing/DGT_Companions.h"
#include "digitizing/DGT_CutOpt.h"
#include "digitizing/DGT_Kus.h"
#include "digitizing/DGT_Layout.h"
#include "digitizing/DGT_Options.h"
#include "digitizing/DGT_Session.h"
#include "digitizing/DGT_SessionTable.h"
#include "digitizing/DGT_Vacuum.h"
#include "digitizing/DGT_View.h"
#include "digitizing/DGT_Windows.h"
#include "nesting/station/cut/Cutclass.h"
#include "nesting/station/cut/VacuumTable.h"
#include "nesting/station/window/VacuumWin.h"
#include "nesting/tests/CutDeviceDouble.h"
#include "digitizing/tests/TestClasses.h"
#include "nesting/tests/CutterRig.h"
#include "common/tests/support/PtyRig.h"
#include "common/SvHeap.h"
#include "common/WinProc.h"
#include "common/tests/support/SvTestSupport.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Checks the cutting options kept in the registry, the zone marking of the vacuum table, and the
// path from pump switch to cutter text. Pieces are turned into row bit masks by InitVacuum, and
// the inverted masks go out as text when the pump is on. The fixtures build one session behind a
// plain window and route the station's lookups to it. One fixture answers with a scripted device,
// the derived one sends through a pseudo-terminal port and reads back what arrived. The window
// test has to be driven from a timer, because SetVacuum does not return until the window is
// closed.
const char* const ScratchRoot = "OmbrelTest99";

// Names the stored type of a value so a test can check the registry format and not just the value
// read back. A missing key gives "no key" and leaves *size untouched, so initialise it first; a
// missing value gives "none".
std::string RegType(const char* name, DWORD* size)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\OmbrelTest99\\Sarvel\\Digit\\Digitize\\Cutting", 0, KEY_READ, &key))
        return "no key";
    DWORD type = 0;
    *size = 0;
    // With a null data buffer the query succeeds and reports just the type and the byte count, so
    // a value of any length can be examined.
    const LONG r = RegQueryValueExA(key, name, nullptr, &type, nullptr, size);
    RegCloseKey(key);
    if (r)
        return "none";
    return type == REG_BINARY ? "binary" : type == REG_DWORD ? "dword" : type == REG_SZ ? "string" : "other";
}

}  // namespace

TEST(DgtCutOpt, FreshDefaultsRoundTripAndOneByteBools)
{
    // Values left by an interrupted run would be read in place of the defaults checked below, so
    // the tree is removed before the first object is built as well as at the end.
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\OmbrelTest99");
    dgt::CUTOPT fresh(ScratchRoot, "Sarvel\\Digit", "Digitize\\Cutting");
    EXPECT_EQ(0, fresh.UseDefaultPath);
    EXPECT_EQ(0, fresh.UseDefaultBin);
    EXPECT_EQ(1, fresh.OnePiecePlotting);
    EXPECT_EQ(0, fresh.ActualDevice);
    EXPECT_EQ(1, fresh.NumberTraverse);
    EXPECT_STREQ("SV_Plot.bin", fresh.DefaultBin);
    EXPECT_STREQ("", fresh.DefaultPath);

    // Each value differs from its default above, so a field that Save skipped would come back as
    // the default and fail.
    fresh.UseDefaultPath = 1;
    fresh.UseDefaultBin = 1;
    fresh.OnePiecePlotting = 2;
    fresh.ActualDevice = 7;
    fresh.NumberTraverse = 3;
    snprintf(fresh.DefaultBin, sizeof fresh.DefaultBin, "%s", "Other.bin");
    snprintf(fresh.DefaultPath, sizeof fresh.DefaultPath, "%s", "C:\\Jobs\\");
    fresh.Save();
    // A second object has to get its values from the registry, which makes this a test of the
    // stored form and not of the fields still in memory.
    const dgt::CUTOPT back(ScratchRoot, "Sarvel\\Digit", "Digitize\\Cutting");
    EXPECT_EQ(1, back.UseDefaultPath);
    EXPECT_EQ(1, back.UseDefaultBin);
    EXPECT_EQ(2, back.OnePiecePlotting);
    EXPECT_EQ(7, back.ActualDevice);
    EXPECT_EQ(3, back.NumberTraverse);
    EXPECT_STREQ("Other.bin", back.DefaultBin);
    EXPECT_STREQ("C:\\Jobs\\", back.DefaultPath);
    DWORD size = 0;
    // The two flags must be stored as one binary byte, while the device number is a DWORD. Reading
    // back through CUTOPT alone would not notice a change of type or width.
    EXPECT_EQ("binary", RegType("use default path", &size));
    EXPECT_EQ(1u, size);
    EXPECT_EQ("binary", RegType("use default bin", &size));
    EXPECT_EQ(1u, size);
    EXPECT_EQ("dword", RegType("actual device", &size));
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\OmbrelTest99");
}

namespace {

// A piece of the station with the outline given (all outer points).
std::unique_ptr<DGT_Kus> Piece(std::vector<std::pair<float, float>> pts)
{
    // The points come from the SvHeap allocator, not from new[]. All points count as outer points,
    // so pointCount and outerCount must stay equal here.
    auto k = std::make_unique<DGT_Kus>();
    k->points = SvHeapAllocArray<tagAPOINT>(pts.size());
    k->pointCount = k->outerCount = int32_t(pts.size());
    // The bounds start inverted so that the first point replaces all four. With an empty outline
    // they would stay inverted, so give at least one point.
    float l = 1e30f, r = -1e30f, b = 1e30f, t = -1e30f;
    for (size_t i = 0; i < pts.size(); ++i) {
        k->points[i].x = pts[i].first;
        k->points[i].y = pts[i].second;
        l = std::min(l, pts[i].first), r = std::max(r, pts[i].first);
        b = std::min(b, pts[i].second), t = std::max(t, pts[i].second);
    }
    // FRECT takes left, top, right, bottom, and y grows upwards, so top is the largest y. For
    // {500, 500}, {5500, 1500} the box is (500, 1500, 5500, 500).
    k->box = FRECT(l, t, r, b);
    return k;
}

// Bit c of entry r stands for column c of row r, which lets a whole table be compared in one
// expectation.
std::vector<uint32_t> Rows(const VacuumTable& t)
{
    std::vector<uint32_t> r;
    for (int i = 0; i < VacuumTable::Rows; ++i)
        r.push_back(t.GetRow(i));
    return r;
}

}  // namespace

// Zones of a 10000 x 4000 table: 1000 x 1000 each.
TEST(DgtVacuumZones, InitVacuumMarksEndsCrossingsAndTheBox)
{
    struct Case {
        const char* what;
        std::vector<std::pair<float, float>> outline;
        float ox;
        uint8_t columns;
        std::vector<uint32_t> rows;
    };
    // Expected rows are bit masks of columns. In "both ends", x = 500 lies in column 0 and x =
    // 1500 in column 1, so row 0 is 1 + 2 = 3. A box from x = 1500 to 8500 covers columns 1 to 8,
    // which is 510. With the origin shifted by 1000, x = -500 and 500 become 500 and 1500, giving
    // 3 again. "Columns only" repeats the same mask in all four rows.
    const Case cases[] = {
        {"both ends", {{500, 500}, {1500, 500}}, 0, 0, {3, 0, 0, 0}},
        {"flat crossing, the box takes row 1", {{500, 500}, {5500, 1500}}, 0, 0, {7, 62, 0, 0}},
        {"steep crossing", {{500, 500}, {1500, 3500}}, 0, 0, {1, 3, 2, 2}},
        {"box overlap of rows 1-3", {{1500, 1500}, {8500, 1500}, {8500, 3500}, {1500, 3500}, {1500, 1500}}, 0, 0,
         {0, 510, 510, 510}},
        {"columns only", {{500, 500}, {1500, 500}}, 0, 1, {3, 3, 3, 3}},
        {"origin shift", {{-500, 500}, {500, 500}}, 1000, 0, {3, 0, 0, 0}},
        {"off the table", {{-5000, -5000}, {-4000, -5000}}, 0, 0, {0, 0, 0, 0}},
        // A long segment with one end beyond the table marks what it crosses on the table.
        {"flat from beyond the left edge", {{-2500, 500}, {3500, 500}}, 0, 0, {15, 0, 0, 0}},
        {"steep to beyond the far edge", {{500, 500}, {500, 6500}}, 0, 0, {1, 1, 1, 1}},
        {"columns only, from beyond the left edge", {{-2500, 500}, {2500, 500}}, 0, 1, {7, 7, 7, 7}},
    };
    for (const Case& c : cases) {
        // A new table for each case keeps the marks of one outline out of the next. The list holds
        // plain pointers, so k must outlive the call.
        VacuumTable t;
        auto k = Piece(c.outline);
        DGT_Kus* list[] = {k.get()};
        EXPECT_EQ(1, dgt::InitVacuum(t, list, 1, 10000.0f, 4000.0f, c.ox, 0.0f, c.columns));
        EXPECT_EQ(c.rows, Rows(t)) << c.what;
        EXPECT_EQ(1, t.IsActive()) << c.what;
    }
    // An empty list leaves the table off and unmarked; an inactive table starts empty.
    VacuumTable t;
    // All zones are set first, so the zero rows below prove that InitVacuum clears old marks even
    // when there are no pieces.
    t.SetAll();
    EXPECT_EQ(1, dgt::InitVacuum(t, nullptr, 0, 10000.0f, 4000.0f, 0.0f, 0.0f, 1));
    EXPECT_EQ(0, t.IsActive());
    EXPECT_EQ(std::vector<uint32_t>(4, 0u), Rows(t));
    // Zones 0 and 9 on: the off mask has the eight between.
    t.SetRow(1u | (1u << 9), 2);
    // A row has ten zone bits, 1023 in all. Zones 0 and 9 are 1 + 512 = 513, and 1023 - 513 = 510.
    EXPECT_EQ(510u, t.GetOffMask(2));
    t.ClearAll();
    EXPECT_EQ(1023u, t.GetOffMask(0));
}

namespace {

// A side of the station as the vacuum code sees it: a session with layout, view, options,
// calibration and work record over a plain window that stands for the main window; the
// cutting interface is the scripted stand-in unless a test uses the real one.
class VacuumSide : public testing::Test {
protected:
    void SetUp() override
    {
        // The station's own lookups are kept so that TearDown can put them back; otherwise later
        // tests would call lambdas that find no session.
        dgttest_sides_ = dgt::StationSides();
        s = SvHeapAllocArray<DGT_Session>(1);
        s->key = 1000;
        s->layout = new DGT_Layout(1000, -1);
        s->options = new dgt::Options;
        s->options->system.ChooseVCD = 0;
        s->options->system.LeftVCD = 1;
        s->mirror = new MirrCalib(GetModuleHandleA(nullptr));
        s->work = SvHeapAllocArray<DGT_WorkRecord>(1);
        // With ten columns and four rows this table has zones of 10000 x 10000 units, ten times
        // the side of those in the zone test above.
        s->tableWidth = 100000;
        s->tableLength = 40000;
        main = CreateWindowExA(0, "STATIC", "Digit", WS_POPUP | WS_VISIBLE, 0, 0, 640, 400, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(nullptr, main);
        SetWindowLongPtrA(main, GWLP_USERDATA, LONG_PTR(s));
        s->mainWindow = main;
        g_side = s;
        // The lambdas capture nothing and reach the session through the static g_side. Once
        // TearDown sets that to null they report no session instead of a freed one.
        dgt::StationSides() = dgt::Sides{
            [](int32_t key) { return g_side && g_side->key == key ? g_side : nullptr; },
            [] { return g_side ? g_side->key : 0; },
            [](int32_t) {},
            [] { return int32_t(g_side ? 1 : 0); },
            [](int32_t i) { return i == 0 ? g_side : nullptr; },
        };
        table = dgt::SessionVacuum(*s);
        ASSERT_NE(nullptr, table);
    }
    void TearDown() override
    {
        // The table is null if SetUp stopped at an assertion. Releasing the device here comes
        // before the session's parts are destroyed.
        if (table)
            table->FreeDerOda();  // no pump-off text after the test
        DestroyWindow(main);
        // Each part is released the way it was made: delete for the objects from new, SvHeapFree
        // for the work record and the session. The session goes last because the other pointers
        // are read from it.
        delete s->cutting;
        delete s->layout;
        delete s->options;
        delete s->mirror;
        SvHeapFree(s->work);
        SvHeapFree(s);
        g_side = nullptr;
        dgt::StationSides() = dgttest_sides_;
    }
    // Builds the text expected for a table's present state, one line per row with the off mask.
    // With zones 0 and 9 on in row 0 the first line is "XX 20,0,510;". It reads the table when
    // called, so call it after the change under test.
    static std::string Zones(const VacuumTable& t)
    {
        std::string out;
        for (int r = 0; r < VacuumTable::Rows; ++r)
            out += "XX 20," + std::to_string(r) + "," + std::to_string(t.GetOffMask(r)) + ";\r\n";
        return out + "PU;\r\nSD 50;\r\n";
    }

    static inline DGT_Session* g_side = nullptr;
    dgt::Sides dgttest_sides_{};
    DGT_Session* s = nullptr;
    HWND main = nullptr;
    VacuumTable* table = nullptr;
};

}  // namespace

TEST_F(VacuumSide, PumpOnHoldsTheCutterAndSendsTheZonesPumpOffReleasesIt)
{
    CutDeviceScript script;
    ScopedCutDeviceDouble device(script);
    // Row 0 gives the off mask 510, the full row 3 gives 0, and the untouched rows 1 and 2 give
    // 1023, so the text checks a mixed, a full and an empty row at once.
    table->SetRow(1u | (1u << 9), 0);
    table->SetRow(1023, 3);
    ASSERT_EQ(1, dgt::VAC_PumpOnOff(*table, main, *s, 1));
    EXPECT_EQ(std::string(dgt::PumpOnText) + "XX 20,0,510;\r\nXX 20,1,1023;\r\nXX 20,2,1023;\r\nXX 20,3,0;\r\n"
                  "PU;\r\nSD 50;\r\n",
              script.sent);
    EXPECT_EQ(1, script.live) << "the cutter is held while the pump runs";
    EXPECT_EQ(0, table->GetVcdIndex()) << "the left table's device 1 is the table's";

    // The script appends to sent, so it is emptied before each step to leave just that step's
    // text.
    script.sent.clear();
    ASSERT_EQ(1, dgt::VAC_PumpOnOff(*table, main, *s, 0));
    EXPECT_EQ("PB 2,0;\r\n", script.sent);
    EXPECT_EQ(0, script.live);

    // Pump off without a held cutter opens one for the text and releases it.
    script.sent.clear();
    const int made = script.made;
    EXPECT_EQ(1, dgt::VAC_PumpOnOff(*table, main, *s, 0));
    EXPECT_EQ("PB 2,0;\r\n", script.sent);
    EXPECT_EQ(made + 1, script.made);
    EXPECT_EQ(0, script.live);

    // A refused pump-off text reports failure (the window keeps its pump flag).
    script.byPassWorks = false;
    // The device opened for the attempt must be released on failure too, which is why live is
    // checked again.
    EXPECT_EQ(0, dgt::VAC_PumpOnOff(*table, main, *s, 0));
    EXPECT_EQ(0, script.live);
}

TEST_F(VacuumSide, CloseWithThePumpOnSwitchesItOffAndAnOpenJobRefusesThePump)
{
    CutDeviceScript script;
    ScopedCutDeviceDouble device(script);
    ASSERT_EQ(1, dgt::VAC_PumpOnOff(*table, main, *s, 1));
    script.sent.clear();
    // Close is called with the pump still running, so it has to send the pump-off text before it
    // lets the device go.
    table->Close();
    EXPECT_EQ("PB 2,0;\r\n", script.sent);
    EXPECT_EQ(0, script.live);
    EXPECT_EQ(0, table->IsActive());

    s->cutting = new Cutclass;
    // A Cutclass with closed at 0 stands for a running job; TearDown deletes it with the session.
    s->cutting->closed = 0;
    script.sent.clear();
    // The answerer must exist before the call, since the message box blocks this thread until its
    // button is pressed.
    svtest::DialogAnswerer box("Device Error ...", [](HWND d) { svtest::ClickDialogButton(d, IDOK); });
    EXPECT_EQ(0, dgt::VAC_PumpOnOff(*table, main, *s, 1));
    EXPECT_TRUE(box.Answered()) << "\"Sorry, device is already open.\"";
    EXPECT_EQ("", script.sent);
    EXPECT_EQ(0, script.live);
}

namespace {

// Drives the vacuum window from a thread timer while SetVacuum runs its loop.
std::function<void(HWND)> g_drive;
// Fires repeatedly until the vacuum window is visible, then runs the test's steps once and closes
// the window so that SetVacuum can return.
void CALLBACK DriveVacuum(HWND, UINT, UINT_PTR id, DWORD)
{
    HWND w = FindWindowExA(nullptr, nullptr, "WCvacuum", nullptr);
    if (!w || !IsWindowVisible(w))
        return;
    // The timer is stopped before the steps run, because they may dispatch messages and a further
    // tick would start them a second time.
    KillTimer(nullptr, id);
    g_drive(w);
    // The steps may already have closed the window, so the exit command is sent just when it still
    // exists.
    if (IsWindow(w))
        SendMessageA(w, WM_COMMAND, ID_VC_EXIT, 0);
}

}  // namespace

TEST_F(VacuumSide, TheWindowSwitchesZonesByClicksAndSendsThemWithThePumpOn)
{
    CutDeviceScript script;
    ScopedCutDeviceDouble device(script);
    const dgttest::TestClasses classes{{"WCvacuum", sv::WindowObject::Proc}, {"VacuumMenu", sv::WindowObject::Proc}};
    // Both ends lie below 10000 in x and y, so on this table the piece marks column 0 of row 0,
    // away from the zone that is clicked later.
    auto k = Piece({{1500, 1500}, {2500, 1500}});
    DGT_Kus* list[] = {k.get()};
    dgt::InitVacuum(*table, list, 1, 100000.0f, 40000.0f, 0.0f, 0.0f, 0);
    ASSERT_EQ(1, table->IsActive());
    const std::vector<uint32_t> before = Rows(*table);
    DGT_View* v = DGT_SessionView(s);
    ASSERT_NE(nullptr, v);
    GetClientRect(main, &v->m_Device);
    // The world is laid over the client area of main so that table units convert to click
    // positions. On 640 x 400 pixels, the point (55000, 25000) falls at x = 352 and y = 150,
    // measured down from the top.
    v->m_World = LRECT(0, 40000, 100000, 0);
    std::vector<uint32_t> afterClick, afterPumpClick;
    std::string sentOnClick, sentOnClear;
    bool disabled = false;
    g_drive = [&](HWND w) {
        // Sampled while the window's loop runs, since the owner is enabled again by the time
        // SetVacuum returns.
        disabled = !IsWindowEnabled(main);
        // Zone (2, 5): its centre on the screen.
        POINT p{LONG(v->WorldToDevX(55000.0f)), LONG(v->WorldToDevY(25000.0f))};
        svtest::SendMouseClick(w, p.x, p.y);
        afterClick = Rows(*table);
        SendMessageA(w, WM_COMMAND, ID_VC_PUMPON, 0);
        // Drops the pump-on text, so sentOnClick holds just what the second click caused.
        script.sent.clear();
        // The second click hits the same zone and switches it back, which is why afterPumpClick is
        // compared with the starting rows.
        svtest::SendMouseClick(w, p.x, p.y);
        sentOnClick = script.sent;
        afterPumpClick = Rows(*table);
        UpdateWindow(w);
        svtest::SaveScreenshot("DgtVacuumWindow");
        script.sent.clear();
        SendMessageA(w, WM_COMMAND, ID_VC_CLRALL, 0);
        sentOnClear = script.sent;
    };
    // Without a window the system picks the timer's id and ignores the one passed, so the returned
    // id is needed to stop it. The ticks are dispatched by the message loop inside SetVacuum.
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, DriveVacuum);
    dgt::SetVacuum(main, 100000.0f, 40000.0f, 0.0f, 0.0f, s);
    // Covers the case where SetVacuum returned without showing a window and the callback never
    // stopped the timer.
    KillTimer(nullptr, timer);
    EXPECT_TRUE(disabled) << "the owner is disabled while the window runs";
    EXPECT_TRUE(IsWindowEnabled(main));
    std::vector<uint32_t> expected = before;
    expected[2] ^= 1u << 5;
    EXPECT_EQ(expected, afterClick) << "a click without a mode switches its zone";
    EXPECT_EQ(before, afterPumpClick);
    // Lengths are compared, not contents, because the table has been cleared since the click. The
    // click sent 1022 for row 0 and 1023 for the others; the cleared rows are all 1023, also four
    // digits.
    EXPECT_EQ(Zones(*table).size(), sentOnClick.size());
    EXPECT_NE(std::string::npos, sentOnClick.find("XX 20,2,")) << sentOnClick;
    EXPECT_EQ("XX 20,0,1023;\r\nXX 20,1,1023;\r\nXX 20,2,1023;\r\nXX 20,3,1023;\r\nPU;\r\nSD 50;\r\n", sentOnClear);
    EXPECT_EQ(1, VacuumWindow::PumpFlag());
    SendMessageA(main, WM_NULL, 0, 0);
    // The pump flag is static and outlives the window, so it is reset to keep it from reaching the
    // next test.
    VacuumWindow::SetPumpFlag(0);
}

TEST_F(VacuumSide, TheCutCommandChoosesTheDeviceAndOpensNoWindowWithoutPieces)
{
    CutDeviceScript script;
    ScopedCutDeviceDouble device(script);
    script.info.model = "WaterJet";
    EXPECT_EQ(1, TWC_HandVacuum(main));
    EXPECT_EQ("", script.sent);
    EXPECT_EQ(0, table->IsActive());
    EXPECT_EQ(0, script.live);
    bool infoAsked = false;
    // Looks through the recorded calls for the query about device 1, the LeftVCD number set in
    // SetUp, so the order of the other calls does not matter.
    for (const std::string& c : script.calls)
        infoAsked = infoAsked || c == "GetInfoVCD 1 5";
    EXPECT_TRUE(infoAsked);

    // The Zund model with the station's empty list: no zones, no window.
    script.info.model = "Zund LC2400";
    EXPECT_EQ(1, TWC_HandVacuum(main));
    EXPECT_EQ(0, table->IsActive());
    EXPECT_EQ(nullptr, FindWindowExA(nullptr, nullptr, "WCvacuum", nullptr));
    EXPECT_EQ("", script.sent);

    // "ChooseVCD" asks; a cancelled choice gives 0 and makes nothing.
    s->options->system.ChooseVCD = 1;
    script.devices = {{"Zund", 1}, {"Jet", 2}};
    // The count is taken before the dialog, so the difference of one below is the device made to
    // list the choices; a second would mean the cancelled choice was still opened.
    const int made = script.made;
    svtest::DialogAnswerer cancel("Device", [](HWND d) { svtest::ClickDialogButton(d, IDCANCEL); });
    EXPECT_EQ(0, TWC_HandVacuum(main));
    EXPECT_TRUE(cancel.Answered());
    EXPECT_EQ(made + 1, script.made) << "only the choice's list was read";
}

namespace {

// The same side with the real cutting interface: VCD 1 is a Zund LC2400 on COM7, where the
// pseudo-terminal rig records what the cutter gets.
class VacuumPort : public VacuumSide {
protected:
    void SetUp() override
    {
        VacuumSide::SetUp();
        // A failed assertion in the base SetUp returns from that function alone, so it has to be
        // checked here before going on.
        if (HasFatalFailure())
            return;
        if (!cutrig::RigOn("COM7"))
            GTEST_SKIP() << "no pseudo-terminal rig on COM7";
        cutrig::DefineFileDevice("", 0x3004, 7);  // "Zund LC2400"
    }
    void TearDown() override
    {
        // The base releases the table's device first, then the device's registry definition is
        // removed. This also runs when SetUp skipped the test.
        VacuumSide::TearDown();
        RegDeleteTreeA(HKEY_CURRENT_USER, cutrig::DerOdaKey);
    }
    // What the port got since `at`, once it holds `text` (or 10 s passed).
    static std::string Since(size_t at, const std::string& text)
    {
        // The port's record grows asynchronously, so this waits in steps of up to 100 ms for more
        // bytes. On timeout it returns what did arrive, which then shows in the failure message.
        const DWORD end = GetTickCount() + 10000;
        std::string r = sv::pty::Record("COM7");
        while ((r.size() < at || r.find(text, at) == std::string::npos) && GetTickCount() < end)
            r = sv::pty::WaitRecord("COM7", r.size() + 1, 100);
        return r.size() > at ? r.substr(at) : std::string();
    }
};

}  // namespace

TEST_F(VacuumPort, ThePumpAndTheZonesReachTheCutterAsTheirTexts)
{
    table->SetRow(1u | (1u << 9), 0);
    // The record keeps growing over the whole run, so its length is noted before each command and
    // just the part after it is examined.
    size_t at = sv::pty::Record("COM7").size();
    ASSERT_EQ(1, dgt::VAC_PumpOnOff(*table, main, *s, 1));
    const std::string on = std::string(dgt::PumpOnText) + Zones(*table);
    EXPECT_NE(std::string::npos, Since(at, on).find(on)) << Since(at, on);
    EXPECT_NE(nullptr, table->GetDerOda());

    // A zone switched with the pump on: the four rows again, exactly.
    at = sv::pty::Record("COM7").size();
    table->Toggle(2, 5);
    ASSERT_EQ(1, dgt::VCA_PhysicalyInitZones(*table));
    // Equality, unlike the search used for the pump-on text, also proves that nothing besides the
    // zone text was sent.
    EXPECT_EQ(Zones(*table), Since(at, Zones(*table)));
    // Clear all: every zone off in each of the four rows.
    at = sv::pty::Record("COM7").size();
    table->ClearAll();
    ASSERT_EQ(1, dgt::VCA_PhysicalyInitZones(*table));
    const std::string cleared = "XX 20,0,1023;\r\nXX 20,1,1023;\r\nXX 20,2,1023;\r\nXX 20,3,1023;\r\nPU;\r\nSD 50;\r\n";
    EXPECT_EQ(cleared, Since(at, cleared));

    at = sv::pty::Record("COM7").size();
    ASSERT_EQ(1, dgt::VAC_PumpOnOff(*table, main, *s, 0));
    EXPECT_NE(std::string::npos, Since(at, "PB 2,0;\r\n").find("PB 2,0;\r\n"));
    EXPECT_EQ(nullptr, table->GetDerOda());

    // Closed with the pump on, the table still switches the pump off.
    ASSERT_EQ(1, dgt::VAC_PumpOnOff(*table, main, *s, 1));
    // Bytes of the pump-on text may still arrive after this mark, so the check below searches for
    // the pump-off text instead of comparing the whole.
    at = sv::pty::Record("COM7").size();
    table->Close();
    EXPECT_NE(std::string::npos, Since(at, "PB 2,0;\r\n").find("PB 2,0;\r\n"));

    // A cutting job is open: the pump is refused and nothing goes out.
    s->cutting = new Cutclass;
    s->cutting->closed = 0;
    at = sv::pty::Record("COM7").size();
    svtest::DialogAnswerer box("Device Error ...", [](HWND d) { svtest::ClickDialogButton(d, IDOK); });
    EXPECT_EQ(0, dgt::VAC_PumpOnOff(*table, main, *s, 1));
    EXPECT_TRUE(box.Answered());
    // Allows time for stray output to reach the record before its length is compared.
    svtest::PumpMessages(100);
    EXPECT_EQ(at, sv::pty::Record("COM7").size());
}
