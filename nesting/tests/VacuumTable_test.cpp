// The vacuum table: zones under pieces as a table of cases, the mask operations, the zone, pump
// and calibration commands through the recording double of the cutting interface, and the
// vacuum window under the display driven by real messages.
#include "nesting/tests/CutDeviceDouble.h"
#include "nesting/tests/RegistryFixture.h"
#include "nesting/tests/StationFixture.h"
#include "nesting/station/model/HN_NestLayout.h"
#include "nesting/station/model/HN_NestSession.h"
#include "nesting/station/window/HN_NestWindows.h"
#include "nesting/station/model/HN_NestView.h"
#include "nesting/station/model/HN_Options.h"
#include "nesting/station/model/MirrCalib.h"
#include "nesting/station/cut/VacuumTable.h"
#include "nesting/station/window/VacuumWin.h"
#include "common/SvHeap.h"
#include "common/tests/support/SvTestSupport.h"

#include <gtest/gtest.h>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Masks = std::array<uint32_t, 4>;

// A piece whose outer boundary runs through the points; its box is that of the points unless
// given.
HN_NestKus Piece(const std::vector<tagFPOINT>& pts, const FRECT* box = nullptr)
{
    // The caller passes a closed outline with its first point repeated, if it wants one closed:
    // nothing is added here, the count is that of the points given.
    HN_NestKus k;
    k.points = SvHeapAllocArray<tagAPOINT>(pts.size() + 1);
    for (size_t i = 0; i < pts.size(); ++i)
        k.points[i] = tagAPOINT(pts[i].x, pts[i].y, ATR());
    k.pointCount = k.outerCount = int32_t(pts.size());
    k.Move(tagAPOINT());
    // Set after Move, so that a given box stands whatever Move leaves in the piece.
    if (box)
        k.box = *box;
    return k;
}

// Element r is row r, and bit c of it is column c: with ten columns a full row is 1023, and zone
// (2, 3) alone is {0, 0, 8, 0}.
Masks MasksOf(const VacuumTable& t) { return {t.GetRow(0), t.GetRow(1), t.GetRow(2), t.GetRow(3)}; }

// The table of the tests: 10000 x 4000, zones of 1000 x 1000.
const float W = 10000.0f, D = 4000.0f;

}  // namespace

// Each case is checked twice, switching its zones on in an empty table and off in a full one, so
// the two ways must agree on the zones under a piece.
TEST(VacuumZones, PiecesSwitchTheZonesUnderThem)
{
    // Spans x 1000 to 4000 and y 1000 to 2500. The cases want bits 1 to 3 (2 + 4 + 8 = 14) in rows
    // 1 and 2, so row 2 counts though the box ends in its middle; a shift of 1000 in x makes that
    // 28.
    const FRECT bigBox(1000.0f, 2500.0f, 4000.0f, 1000.0f);
    const FRECT none(0.0f, 0.0f, 0.0f, 0.0f);  // a box that covers no zone: the walk alone
    // The wanted masks come from the outline's path. From (500, 700) to (9500, 3300) the line
    // meets x = 1000 at y = 844 and x = 2000 at y = 1133, and the zones on both sides of each
    // crossing go on: row 0 gets bits 0 and 1 (3), row 1 bits 1 to 4 (30). The diagonal from (900,
    // 900) to (1100, 1100) goes by zone (0, 1), not (1, 0), which gives {3, 2, 0, 0}. With the
    // columns flag a column that is met goes on in all four rows.
    const struct {
        const char* what;
        std::vector<tagFPOINT> pts;
        const FRECT* box;
        float dx, dy;
        uint8_t columns;
        Masks want;
    } rows[] = {
        {"inside one zone: its end zones only", {{500, 500}, {700, 600}}, nullptr, 0, 0, 0, {1, 0, 0, 0}},
        {"neighbours sharing a side", {{500, 500}, {1500, 500}}, nullptr, 0, 0, 0, {3, 0, 0, 0}},
        {"a column walk", {{500, 500}, {3500, 600}}, nullptr, 0, 0, 0, {15, 0, 0, 0}},
        {"a row walk", {{500, 500}, {600, 3500}}, nullptr, 0, 0, 0, {1, 1, 1, 1}},
        {"diagonal neighbours, equal ratios: the row walk", {{900, 900}, {1100, 1100}}, nullptr, 0, 0, 0, {3, 2, 0, 0}},
        {"corner to corner walks every column line", {{500, 700}, {9500, 3300}}, &none, 0, 0, 0,
         {3, 30, 496, 768}},
        {"an end outside the table: only the valid end", {{500, 500}, {12000, 500}}, nullptr, 0, 0, 0, {1, 0, 0, 0}},
        {"the origin shift moves the outline", {{500, 500}, {700, 600}}, nullptr, 1000, 2000, 0, {0, 0, 2, 0}},
        {"the columns flag", {{500, 500}, {3500, 600}}, nullptr, 0, 0, 1, {15, 15, 15, 15}},
        {"the box over rows 1-3 and columns 1-9", {{1100, 1100}, {1200, 1200}}, &bigBox, 0, 0, 0, {0, 14, 14, 0}},
        {"the box shifted like the outline", {{1100, 1100}, {1200, 1200}}, &bigBox, 1000, 0, 0, {0, 28, 28, 0}},
        {"the box with the columns flag", {{1100, 1100}, {1200, 1200}}, &bigBox, 0, 0, 1, {14, 14, 14, 14}},
    };
    for (const auto& r : rows) {
        // A new table for each case, because an active one would add the zones of the case before.
        VacuumTable t;
        MK_LIST<HN_NestKus> list;
        HN_NestKus k = Piece(r.pts, r.box);
        list.Add(&k);
        EXPECT_EQ(1, t.InitVacuum(&list, W, D, r.dx, r.dy, r.columns));
        EXPECT_EQ(r.want, MasksOf(t)) << r.what;
        EXPECT_EQ(1, t.IsActive());
        // Freeing the same piece from a full table clears exactly those zones.
        VacuumTable f;
        MK_LIST<HN_NestKus> empty;
        // The empty list switches nothing but makes the table active; it has to come before
        // SetAll, as the first computation on an inactive table clears the masks.
        f.InitVacuum(&empty, W, D, 0, 0, 0);  // active
        f.SetAll();
        f.FreeVacuum(&list, W, D, r.dx, r.dy, r.columns);
        for (int row = 0; row < 4; ++row)
            EXPECT_EQ(1023u & ~r.want[size_t(row)], f.GetRow(row)) << r.what << " freed, row " << row;
    }
}

// The first InitVacuum after construction or Close starts from empty masks; the later ones add to
// what is there.
TEST(VacuumZones, ActiveTablesAddUpAndInactiveOnesStartEmpty)
{
    VacuumTable t;
    t.SetRow(0x200, 3);  // left over from before: cleared by the first computation
    MK_LIST<HN_NestKus> empty;
    t.InitVacuum(&empty, W, D, 0, 0, 0);
    EXPECT_EQ((Masks{0, 0, 0, 0}), MasksOf(t));
    EXPECT_EQ(1, t.IsActive());
    MK_LIST<HN_NestKus> one;
    HN_NestKus a = Piece({{500, 500}, {700, 600}});
    one.Add(&a);
    t.InitVacuum(&one, W, D, 0, 0, 0);
    MK_LIST<HN_NestKus> other;
    // This piece lies in zone (3, 9), so row 3 gets bit 9, which is 512, while zone (0, 0) of the
    // first piece stays on.
    HN_NestKus b = Piece({{9500, 3500}, {9600, 3600}});
    other.Add(&b);
    t.InitVacuum(&other, W, D, 0, 0, 0);
    EXPECT_EQ((Masks{1, 0, 0, 512}), MasksOf(t));
    t.InitVacuum(&empty, W, D, 0, 0, 0);
    EXPECT_EQ((Masks{1, 0, 0, 512}), MasksOf(t)) << "an empty list changes nothing";
    // Close takes back the active state alone. The old masks can still be read until the next
    // computation clears them.
    t.Close();
    EXPECT_EQ(0, t.IsActive());
    EXPECT_EQ((Masks{1, 0, 0, 512}), MasksOf(t)) << "closing keeps the masks";
}

// The off mask is the complement within ten bits: 0x155 on gives 0x2AA off. It is the off mask
// that the zone commands further down send.
TEST(VacuumZones, MaskOperationsAndRectangles)
{
    VacuumTable t;
    EXPECT_EQ(1023u, t.GetOffMask(0));
    t.SetRow(1023, 1);
    EXPECT_EQ(0u, t.GetOffMask(1));
    t.SetRow(0x155, 2);
    EXPECT_EQ(0x2AAu, t.GetOffMask(2));
    // Rows run from 0 to 3 and columns from 0 to 9; outside them the setters return 0 and GetRow
    // reads as an empty row.
    EXPECT_EQ(0, t.SetRow(1, 4));
    EXPECT_EQ(0, t.SetRow(1, -1));
    EXPECT_EQ(0u, t.GetRow(7));
    EXPECT_EQ(0, t.SetColumn(10));
    EXPECT_EQ(0, t.ClearColumn(-1));
    EXPECT_EQ(1, t.SetColumn(9));
    EXPECT_EQ(512u, t.GetRow(0) & 512u);
    EXPECT_EQ(1, t.ClearColumn(9));
    // Row 3 had no other zone on, so clearing column 9 must leave it at 0; the column calls reach
    // down to the last row.
    EXPECT_EQ(0u, t.GetRow(3));

    // Rectangles: an inactive table starts empty; corners off the table are cut to it.
    const struct { float x0, y0, x1, y1, dx, dy; Masks want; const char* what; } rows[] = {
        {-500, -500, 2500, 1500, 0, 0, {1016, 1016, 1023, 1023}, "just below zero is zone 0"},
        {8500, 3500, 20000, 9000, 0, 0, {1023, 1023, 1023, 255}, "beyond the far corner: cut"},
        {20000, 0, 30000, 4000, 0, 0, {1023, 1023, 1023, 1023}, "wholly off the table: nothing"},
        {500, 500, 1500, 500, 1000, 1000, {1023, 1017, 1023, 1023}, "with the origin shift"},
        {3000, 0, 1000, 0, 0, 0, {1023, 1023, 1023, 1023}, "corners the wrong way round: nothing"},
    };
    // In the first case columns 0 to 2 of rows 0 and 1 go off: 1023 - 7 = 1016. With the shift of
    // 1000 the fourth one covers x 1500 to 2500 at y 1500, which is columns 1 and 2 of row 1: 1023
    // - 6 = 1017.
    for (const auto& r : rows) {
        VacuumTable f;
        MK_LIST<HN_NestKus> empty;
        f.InitVacuum(&empty, W, D, 0, 0, 0);
        f.SetAll();
        // The result is 1 even where the rectangle clears nothing, so it does not tell whether a
        // zone changed.
        EXPECT_EQ(1, f.ClearRect(r.x0, r.y0, r.x1, r.y1, W, D, r.dx, r.dy));
        EXPECT_EQ(r.want, MasksOf(f)) << r.what;
    }
    // SetAll fills the masks without making the table active, so ClearRect still empties the whole
    // table first, not just the zone under its rectangle.
    VacuumTable inactive;
    inactive.SetAll();
    inactive.ClearRect(0, 0, 10, 10, W, D, 0, 0);
    EXPECT_EQ((Masks{0, 0, 0, 0}), MasksOf(inactive));
}

// ---- commands ---------------------------------------------------------------------------

namespace {

// What is sent for a table with zone (0, 0) on: a line for each row with the row's number and its
// off mask, so row 0 is 1023 - 1 = 1022 and the untouched rows are 1023.
const char* const Zones0 = "XX 20,0,1022;\r\nXX 20,1,1023;\r\nXX 20,2,1023;\r\nXX 20,3,1023;\r\nPU;\r\nSD 100;\r\n";

// A session with its options and an active table with one zone on, driven without a window of the
// station. The tests put their own device double in front of the commands; the table outlives
// those doubles, so a test has to leave it without a connection.
class VacuumCommands : public regtest::StationRegistry {
protected:
    void SetUp() override
    {
        regtest::StationRegistry::SetUp();
        stationtest::EnsureAttached();
        session.key = 1000;
        session.options = new Options;
        session.options->system.ChooseVCD = 0;
        // The option counts devices from 1, GetVcdIndex from 0: 3 here reads as index 2, and
        // RightVCD 5 as index 4.
        session.options->system.LeftVCD = 3;
        session.options->system.RightVCD = 5;
        owner = stationtest::MakeWindow("Nest", 0, 0, 600, 400);
        // Zone (0, 0) on.
        MK_LIST<HN_NestKus> list;
        HN_NestKus k = Piece({{500, 500}, {700, 600}});
        list.Add(&k);
        // Leaves the table active, which the pump and window tests rely on; those that need an
        // inactive one call Close first.
        table.InitVacuum(&list, W, D, 0, 0, 0);
    }
    void TearDown() override
    {
        delete session.options;
        DestroyWindow(owner);
        // The query is shared by the whole program. Without the reset, the answer set by one test
        // would refuse the pump in the next.
        HN_SetCutclassClosedQuery(nullptr);
        regtest::StationRegistry::TearDown();
    }
    // Runs body answering the message box of that caption with OK; its text.
    std::string Answered(const char* caption, const std::function<void()>& body)
    {
        std::string text;
        // Set up before body runs, because the message box blocks body until it is answered.
        svtest::DialogAnswerer a(caption, [&](HWND box) {
            EnumChildWindows(box, [](HWND w, LPARAM p) -> BOOL {
                char cls[32] = {};
                GetClassNameA(w, cls, sizeof cls);
                auto* t = reinterpret_cast<std::string*>(p);
                // Takes the first static control that has a text and is not the icon; once text is
                // filled, later controls are passed over.
                if (_stricmp(cls, "Static") == 0 && (GetWindowLongA(w, GWL_STYLE) & SS_TYPEMASK) != SS_ICON && t->empty())
                    *t = svtest::WindowText(w);
                return TRUE;
            }, reinterpret_cast<LPARAM>(&text));
            // The text is read before the click, as the click closes the box and its controls with
            // it.
            svtest::ClickDialogButton(box, IDOK);
        });
        body();
        EXPECT_TRUE(a.Answered()) << caption;
        return text;
    }

    // Value-initialised, so that what SetUp does not set, such as cutting and partnerKey, starts
    // from zero unless the type gives it a value of its own.
    HN_NestSession session{};
    VacuumTable table;
    HWND owner = nullptr;
};

}  // namespace

TEST_F(VacuumCommands, PumpOnKeepsItsConnectionAndPumpOffFreesIt)
{
    // The script stands before the double in each test, so that it is destroyed after the double
    // that counts and records in it.
    CutDeviceScript script;
    ScopedCutDeviceDouble device(script);
    ASSERT_EQ(1, table.PumpOnOff(owner, &session, 1));
    // Switching on sends the pump command first and then the zones, so the cutter gets the masks
    // with the pump already on.
    EXPECT_EQ(std::string("PU;\r\nPB 2,1;\r\n") + Zones0, script.sent);
    EXPECT_EQ(2, table.GetVcdIndex()) << "LeftVCD 3 without a partner";
    // The connection stays open after a successful switching-on; the switching-off below uses it
    // again, so made stays 1, and then lets it go.
    EXPECT_EQ(1, script.live);
    EXPECT_EQ(5, script.lastUnit);
    // The opening must come in this order, the device chosen before its driver is built and the
    // driver before its channel. The calls after these five are left open.
    const std::vector<std::string> opened = {"SetWMode 0", "GetInfoVCD 3 5", "SelectVCD 3", "InitDriver",
                                             "ConnectDriver 0"};
    EXPECT_EQ(opened, std::vector<std::string>(script.calls.begin(), script.calls.begin() + 5));
    script.sent.clear();
    ASSERT_EQ(1, table.PumpOnOff(owner, &session, 0));
    EXPECT_EQ("PB 2,0;\r\n", script.sent);
    EXPECT_EQ(1, script.made) << "the kept connection";
    EXPECT_EQ(0, script.live);
    // Switching on again opens a new one; the partner's side picks RightVCD.
    session.partnerKey = 999;
    // Closing the table does not stand in the way of the pump: the next switching-on still
    // succeeds and opens a second connection.
    table.Close();
    script.sent.clear();
    ASSERT_EQ(1, table.PumpOnOff(owner, &session, 1));
    EXPECT_EQ(4, table.GetVcdIndex());
    EXPECT_EQ(2, script.made);
    // Lets go of the connection without a switching-off. The table lives on in the fixture, so
    // this has to happen while script and double still exist.
    table.FreeDerOda();
    EXPECT_EQ(0, script.live);
}

TEST_F(VacuumCommands, CalibrationSwitchesTheWholeTable)
{
    CutDeviceScript script;
    ScopedCutDeviceDouble device(script);
    // Made inactive first, so that the active state checked below can only come from the
    // calibration call.
    table.Close();
    ASSERT_EQ(1, table.CalibrationOnOff(owner, 4, 1));
    // No zone lines are sent here, although the masks of the table do become full.
    EXPECT_EQ("IN;\r\nPU;\r\nPB 2,1;\r\nSD 100;\r\n", script.sent);
    EXPECT_EQ((Masks{1023, 1023, 1023, 1023}), MasksOf(table));
    EXPECT_EQ(1, table.IsActive());
    // The device comes from the argument 4, counted from 1, and not from the session's options.
    EXPECT_EQ(3, table.GetVcdIndex());
    EXPECT_EQ(1, script.live);
    script.sent.clear();
    // With -1 no device is named; the call works because the connection of the switching-on is
    // still held.
    ASSERT_EQ(1, table.CalibrationOnOff(owner, -1, 0));
    // The texts are compared byte for byte: the pen command has a blank before its semicolon here
    // and none when switching on.
    EXPECT_EQ("PU ;\r\nPB 2,0;\r\nSD 100;\r\n", script.sent);
    EXPECT_EQ(0, script.live);
    EXPECT_EQ(1, table.IsActive()) << "the nesting window closes the table afterwards";
    // Off on an inactive table with VCD -1: nothing is made.
    table.Close();
    // Set back so that the counts below belong to the calls on the inactive table alone.
    script.made = 0;
    EXPECT_EQ(0, table.CalibrationOnOff(owner, -1, 0));
    EXPECT_EQ(0, script.made);
    // Off on an inactive table with a VCD opens a connection for the one command.
    EXPECT_EQ(1, table.CalibrationOnOff(owner, 2, 0));
    EXPECT_EQ(1, script.made);
    EXPECT_EQ(0, script.live);
}

TEST_F(VacuumCommands, FailuresAreShownAndLeaveTheConnectionAsStated)
{
    // A row gives the failing step, the caption of the message box it brings (null for a beep
    // without a box), the connections left open and the beeps. A missing device record or a
    // refused pump command keeps the connection; a driver or channel that fails gives it back.
    const struct {
        const char* what;
        std::function<void(CutDeviceScript&)> script;
        const char* caption;
        int live;
        long beeps;
    } rows[] = {
        {"device record missing", [](CutDeviceScript& s) { s.infoWorks = false; }, "Sarvel Nesting", 1, 0},
        {"driver not built", [](CutDeviceScript& s) { s.initWorks = false; }, "Device Error...", 0, 0},
        {"channel not opened", [](CutDeviceScript& s) { s.connectWorks = false; }, "Device Error...", 0, 0},
        {"pump command refused", [](CutDeviceScript& s) { s.byPassWorks = false; }, nullptr, 1, 1},
    };
    for (const auto& r : rows) {
        CutDeviceScript script;
        r.script(script);
        ScopedCutDeviceDouble device(script);
        // Declared after the script and the double, so the table is gone before either of them.
        VacuumTable t;
        // The beep count runs on through the program, so the difference from here is what this
        // call added.
        const long beeps = HN_BeepCount();
        // Starts at -1, a value neither outcome is expected to give, so the 0 checked below has to
        // come from the call.
        int result = -1;
        if (r.caption) {
            const std::string text = Answered(r.caption, [&] { result = t.PumpOnOff(owner, &session, 1); });
            EXPECT_EQ(script.errorText, text) << r.what;
        } else {
            result = t.PumpOnOff(owner, &session, 1);
        }
        EXPECT_EQ(0, result) << r.what;
        EXPECT_EQ(r.live, script.live) << r.what;
        EXPECT_EQ(r.beeps, HN_BeepCount() - beeps) << r.what;
        // The calibration switching-on fails the same way.
        CutDeviceScript again;
        r.script(again);
        ScopedCutDeviceDouble device2(again);
        VacuumTable c;
        if (r.caption)
            Answered(r.caption, [&] { result = c.CalibrationOnOff(owner, 1, 1); });
        else
            result = c.CalibrationOnOff(owner, 1, 1);
        EXPECT_EQ(0, result) << r.what;
        // A calibration that fails must not leave the table active, whereas a successful one does.
        EXPECT_EQ(0, c.IsActive()) << r.what;
        EXPECT_EQ(r.live, again.live) << r.what;
    }
}

TEST_F(VacuumCommands, ACuttingDialogOpenRefusesThePumpAndACancelledChoiceSendsNothing)
{
    CutDeviceScript script;
    ScopedCutDeviceDouble device(script);
    // The pointer just has to be non-null; the query below does not look at its argument.
    session.cutting = reinterpret_cast<Cutclass*>(&script);  // any object: the query answers
    // The answer 0 means that the cutting dialog is not closed, which makes PumpOnOff refuse.
    HN_SetCutclassClosedQuery([](const Cutclass*) { return 0; });
    int result = -1;
    const std::string text = Answered("Device Error...", [&] { result = table.PumpOnOff(owner, &session, 1); });
    EXPECT_EQ("Sorry, device is already open.", text);
    EXPECT_EQ(0, result);
    // The refusal comes before any connection is made.
    EXPECT_EQ(0, script.made);
    // Has to be null again, or the second half would be refused for the same reason and never
    // reach the device dialog.
    session.cutting = nullptr;
    // The device dialog, cancelled.
    session.options->system.ChooseVCD = 1;
    script.devices = {{"Zund", 1}};
    // Stands ready before PumpOnOff, which does not return while the dialog is open.
    svtest::DialogAnswerer cancel("Device", [](HWND d) { svtest::ClickDialogButton(d, IDCANCEL); });
    EXPECT_EQ(0, table.PumpOnOff(owner, &session, 1));
    EXPECT_TRUE(cancel.Answered());
    EXPECT_TRUE(script.sent.empty());
    EXPECT_EQ(1, script.made) << "only the list of the dialog";
    // The connection made for the dialog's list is given back on Cancel.
    EXPECT_EQ(0, script.live);
}

// Unlike a refused pump command, which gives 0, a zone line that fails ends the sending but
// PumpOnOff still returns 1.
TEST_F(VacuumCommands, AFailedZoneLineEndsTheSequence)
{
    CutDeviceScript script;
    // Counted from 0, so three commands are tried in all: two go out and the third fails.
    script.byPassFailsAt = 2;  // the pump command, zone line 0, then zone line 1 fails
    ScopedCutDeviceDouble device(script);
    // The table keeps its connection after the failed line: it lets it go here, while the
    // script the double counts in still lives, not in the fixture's end after it.
    struct Release {
        // A destructor rather than a last line, so that it also runs when the ASSERT below leaves
        // the test early.
        VacuumTable& table;
        ~Release() { table.HoldDerOda(nullptr); }
    } release{table};
    ASSERT_EQ(1, table.PumpOnOff(owner, &session, 1));
    EXPECT_EQ("PU;\r\nPB 2,1;\r\nXX 20,0,1022;\r\n", script.sent);
    EXPECT_EQ(3, script.byPasses);
}

// ---- the window -------------------------------------------------------------------------

namespace {

// Adds what the vacuum window draws and reads: a frame, a layout with two pieces in its view, and
// a calibration. SetVacuum runs a message loop of its own and returns when its window is gone, so
// a test hands its steps to Run, which has them called from inside that loop.
class VacuumWindowTest : public VacuumCommands {
protected:
    void SetUp() override
    {
        VacuumCommands::SetUp();
        frame = stationtest::MakeWindow("Nest frame", 0, 0, 800, 400);
        session.windows->hwnd = frame;
        // Made with the session's own key, 1000; View() must find a view afterwards, hence the
        // assertion.
        session.layout = new HN_NestLayout(1000, -1);
        view = session.View();
        ASSERT_NE(view, nullptr);
        GetClientRect(frame, &view->m_Device);
        // The world is the whole table of the tests, 10000 x 4000, laid on the frame's client
        // area; ZoneCentre goes through the same view.
        view->m_World.Set(0, int32_t(D), int32_t(W), 0);
        view->vacuum = &table;
        // Makes room for both pieces before they are put in by index.
        view->Resize(2);
        view->pieces[0] = new HN_NestKus(Piece({{500, 500}, {2500, 500}, {2500, 1500}, {500, 1500}, {500, 500}}));
        view->pieces[1] = new HN_NestKus(Piece({{6000, 2000}, {8000, 2500}, {7000, 3500}, {6000, 2000}}));
        view->count = 2;
        for (int i = 0; i < 2; ++i) {
            // Both counts equal the number of points, so the pieces have an outer boundary and no
            // inner lines.
            view->pieces[i]->screenPointCount = view->pieces[i]->screenInnerStart = view->pieces[i]->pointCount;
            // Two integers for each point, x and y, and room for one point more.
            view->screenPoints[i] = SvHeapAllocArray<int32_t>(2 * size_t(view->pieces[i]->pointCount) + 2);
        }
        session.calib = new MirrCalib(GetModuleHandleA(nullptr));
        // The pump flag is shared by the vacuum windows of the program and outlasts a test, so it
        // is cleared before and after each one.
        VacuumWindow::SetPumpFlag(0);
    }
    // The layout has to go before the table: the view inside it would otherwise still point at the
    // fixture's table. The options are deleted later, in the base fixture.
    void TearDown() override
    {
        view->vacuum = nullptr;  // the fixture's own table
        delete session.layout;
        delete session.calib;
        DestroyWindow(frame);
        VacuumWindow::SetPumpFlag(0);
        VacuumCommands::TearDown();
    }
    // The client point of the vacuum window over the centre of zone (r, c), through the
    // calibration as the window draws it.
    POINT ZoneCentre(HWND w, int r, int c, float dx = 0, float dy = 0) const
    {
        // The drawing lies at the table position less the shift: zone (1, 4) has its centre at
        // (4500, 1500), and with a shift of (2000, 1000) its nest point is (2500, 500). The shift
        // comes off before the calibration maps the point.
        float x = (float(c) + 0.5f) * 1000.0f - dx, y = (float(r) + 0.5f) * 1000.0f - dy;
        session.calib->Map(&x, &y, 0);
        POINT p{LONG(view->WorldToDevX(x)), LONG(view->WorldToDevY(y))};
        (void)w;
        return p;
    }
    void Click(HWND w, POINT p) { svtest::SendMouseClick(w, int(p.x), int(p.y)); }
    // Runs SetVacuum with the steps run once inside its loop.
    void Run(const std::function<void(HWND)>& steps, float dx = 0, float dy = 0)
    {
        // A timer callback cannot capture anything, so the steps and the flag reach it through
        // statics.
        static std::function<void(HWND)>* current = nullptr;
        current = new std::function<void(HWND)>(steps);
        ran = false;
        static bool* ranFlag = nullptr;
        ranFlag = &ran;
        // A thread timer, so its tick is dispatched by the loop inside SetVacuum, when the window
        // is there.
        const UINT_PTR timer = SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR id, DWORD) {
            // Stopped first, because the steps pump messages themselves and a second tick would
            // come in the middle of them.
            KillTimer(nullptr, id);
            HWND w = FindWindowExA(nullptr, nullptr, "WCvacuum", nullptr);
            if (!w || !current)
                return;
            *ranFlag = true;
            // Taken out of the static before the steps run, so that neither a nested tick nor the
            // clean-up after SetVacuum can touch them again.
            auto f = current;
            current = nullptr;
            (*f)(w);
            delete f;
        });
        // Blocks until the window closes; the steps therefore have to end with an exit command,
        // Escape or a quit.
        table.SetVacuum(owner, W, D, dx, dy, &session);
        KillTimer(nullptr, timer);
        // Frees the steps when no window came and they were never run; after a run the pointer is
        // already null.
        delete current;
        current = nullptr;
    }

    HWND frame = nullptr;
    HN_NestView* view = nullptr;
    bool ran = false;
};

}  // namespace

TEST_F(VacuumWindowTest, ClicksToggleZonesThroughTheCalibration)
{
    CutDeviceScript script;
    ScopedCutDeviceDouble device(script);
    // An identity grid, then one that moves the drawing by (300, -200).
    for (float shift : {0.0f, 1.0f}) {
        // The grid is larger than the table, 12000 x 6000 against 10000 x 4000, so the zones lie
        // inside it.
        ASSERT_EQ(1, session.calib->Define("T", "", 12000.0f, 6000.0f, 5, 5));
        // The shift is a switch here and not a distance; the distance is the (300, -200) added to
        // each node below.
        if (shift != 0.0f) {
            session.calib->AllocGrid(1);
            for (int r = 0; r < 5; ++r)
                for (int c = 0; c < 5; ++c) {
                    const tagFPOINT n = session.calib->GetNominal(r, c);
                    session.calib->SetMeasured(r, c, tagFPOINT(n.x + 300.0f, n.y - 200.0f));
                }
            session.calib->AllocGrid(0);
        }
        // Back to zone (0, 0) alone, since the second pass would otherwise start from the masks
        // the first one left.
        table.SetRow(1, 0);
        table.SetRow(0, 1), table.SetRow(0, 2), table.SetRow(0, 3);
        Run([&](HWND w) {
            EXPECT_FALSE(IsWindowEnabled(owner)) << "the owner is disabled meanwhile";
            // Without a mode a click turns over one zone: (2, 3) goes on as bit 3, which is 8, and
            // (0, 0), which was on, goes off.
            Click(w, ZoneCentre(w, 2, 3));
            Click(w, ZoneCentre(w, 0, 0));
            EXPECT_EQ((Masks{0, 0, 8, 0}), MasksOf(table));
            // Row mode sets a row; column mode clears a column.
            SendMessageA(w, WM_COMMAND, ID_VC_SETROW, 0);
            EXPECT_EQ(ID_VC_SETROW, VacuumWindow::SelectionMode());
            Click(w, POINT{-50, -50});  // outside the table: the mode stays
            EXPECT_EQ(ID_VC_SETROW, VacuumWindow::SelectionMode());
            // A mode serves for one click on the table and then falls back to 0. Here the row
            // takes the whole of row 1, whatever the column.
            Click(w, ZoneCentre(w, 1, 7));
            EXPECT_EQ(0, VacuumWindow::SelectionMode());
            SendMessageA(w, WM_COMMAND, ID_VC_CLRCOL, 0);
            // Clears bit 3 in each row: row 1 goes from 1023 to 1015, and row 2 loses its 8.
            Click(w, ZoneCentre(w, 2, 3));
            EXPECT_EQ((Masks{0, 1015, 0, 0}), MasksOf(table)) << "shift " << shift;
            SendMessageA(w, WM_COMMAND, ID_VC_SETCOL, 0);
            // Bit 9 (512) is added to rows 0, 2 and 3; row 1 with 1015 has it already and does not
            // change.
            Click(w, ZoneCentre(w, 3, 9));
            EXPECT_EQ((Masks{512, 1015, 512, 512}), MasksOf(table));
            SendMessageA(w, WM_COMMAND, ID_VC_CLRROW, 0);
            Click(w, ZoneCentre(w, 1, 0));
            EXPECT_EQ((Masks{512, 0, 512, 512}), MasksOf(table));
            if (shift == 0.0f) {
                Options& o = *session.options;
                // Every colour starts as yellow, so that green for a zone that is on and black for
                // one that is off cannot come from another drawn item.
                for (int c = 0; c < Color::Count; ++c)
                    o.color[c] = RGB(255, 255, 0);  // the pieces, whatever colour they take
                o.color[Color::SelectedBumpFlipped] = RGB(0, 160, 0);
                o.color[Color::Grid] = RGB(255, 255, 255);
                o.color[Color::Nested] = RGB(255, 255, 0);
                // Bits 4 to 7, so in row 3 zone 5 is on and zone 1 is off. The centres of both lie
                // clear of the two pieces.
                table.SetRow(0x0F0, 3);
                // The tool window out of the way of the zones checked.
                SetWindowPos(session.windows->vacuumWindow, nullptr, 600, 300, 150, 60, SWP_NOZORDER);
                RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
                svtest::PumpMessages(100);
                // Taken from the display itself, so a window lying over the zones would be read in
                // their place.
                const svtest::Bitmap screen = svtest::CaptureScreen();
                // The point comes by value because ClientToScreen overwrites it; the mask drops
                // the byte above the three colours.
                auto at = [&](POINT p) {
                    ClientToScreen(w, &p);
                    return screen.At(int(p.x), int(p.y)) & 0xFFFFFF;
                };
                EXPECT_EQ(0x00A000u, at(ZoneCentre(w, 3, 5))) << "a zone that is on";
                EXPECT_EQ(0u, at(ZoneCentre(w, 3, 1))) << "a zone that is off";
                svtest::SaveScreenshot("vacuum_window");
            }
            // Ends the loop of SetVacuum; without it Run would not return.
            svtest::SendKey(w, VK_ESCAPE);
        });
        EXPECT_TRUE(ran);
        EXPECT_FALSE(IsWindow(FindWindowExA(nullptr, nullptr, "WCvacuum", nullptr)));
        EXPECT_TRUE(IsWindowEnabled(owner));
    }
    // The pump flag is 0 throughout, so the changes stay in the table.
    EXPECT_TRUE(script.sent.empty()) << "no pump, nothing sent";
    // Escape stored the tool window's placement.
    EXPECT_TRUE(regtest::Read(std::string(regtest::NestKey) + "\\Settings\\Left", "VacuumWin").found);
}

TEST_F(VacuumWindowTest, TheOriginShiftMovesTheZones)
{
    ASSERT_EQ(1, session.calib->Define("T", "", 12000.0f, 6000.0f, 5, 5));
    // The fixture switched zone (0, 0) on, which would show up in the mask compared below.
    table.ClearAll();
    Run([&](HWND w) {
        // The nest point over table zone (1, 4) lies at its centre minus the shift.
        Click(w, ZoneCentre(w, 1, 4, 2000.0f, 1000.0f));
        // Bit 4 of row 1, which is 16: the shift is added back to the clicked point before its
        // zone is looked up.
        EXPECT_EQ((Masks{0, 16, 0, 0}), MasksOf(table));
        SendMessageA(w, WM_COMMAND, ID_VC_EXIT, 0);
    }, 2000.0f, 1000.0f);
    EXPECT_TRUE(ran);
}

TEST_F(VacuumWindowTest, PumpOnSendsEveryChangeAtOnce)
{
    CutDeviceScript script;
    ScopedCutDeviceDouble device(script);
    ASSERT_EQ(1, session.calib->Define("T", "", 12000.0f, 6000.0f, 5, 5));
    Run([&](HWND w) {
        // Off without on does nothing.
        SendMessageA(w, WM_COMMAND, ID_VC_PUMPOFF, 0);
        EXPECT_EQ(0, script.made);
        SendMessageA(w, WM_COMMAND, ID_VC_PUMPON, 0);
        EXPECT_EQ(1, VacuumWindow::PumpFlag());
        EXPECT_EQ(std::string("PU;\r\nPB 2,1;\r\n") + Zones0, script.sent);
        script.sent.clear();
        // Zone (0, 1) joins (0, 0): the on mask is 3 and the off mask 1020. The lines of all four
        // rows go out again although one row changed.
        Click(w, ZoneCentre(w, 0, 1));
        EXPECT_EQ("XX 20,0,1020;\r\nXX 20,1,1023;\r\nXX 20,2,1023;\r\nXX 20,3,1023;\r\nPU;\r\nSD 100;\r\n", script.sent);
        script.sent.clear();
        SendMessageA(w, WM_COMMAND, ID_VC_SETALL, 0);
        // With every zone on the off masks are 0. The pump command is not repeated with a change
        // of zones.
        EXPECT_EQ("XX 20,0,0;\r\nXX 20,1,0;\r\nXX 20,2,0;\r\nXX 20,3,0;\r\nPU;\r\nSD 100;\r\n", script.sent);
        script.sent.clear();
        SendMessageA(w, WM_COMMAND, ID_VC_PUMPOFF, 0);
        EXPECT_EQ("PB 2,0;\r\n", script.sent);
        EXPECT_EQ(0, VacuumWindow::PumpFlag());
        EXPECT_EQ(0, script.live);
        SendMessageA(w, WM_COMMAND, ID_VC_EXIT, 0);
    });
    EXPECT_TRUE(ran);
}

TEST_F(VacuumWindowTest, TheRightClickMenuOffersCancelAndExitWhileAModeIsPending)
{
    // Static because the timer callback below captures nothing, and cleared because it would keep
    // its contents if the test were repeated in one program.
    static std::vector<std::vector<int>> seen;
    seen.clear();
    Run([&](HWND w) {
        // The first pass opens the menu without a mode, the second with a column choice waiting.
        for (bool pending : {false, true}) {
            if (pending)
                SendMessageA(w, WM_COMMAND, ID_VC_SETCOL, 0);
            // Read inside the menu's own loop: the shown menu's items, then the menu ends.
            static bool done;
            done = false;
            // The menu holds the thread in a loop of its own until it ends, so it has to be read
            // and ended from a timer tick dispatched there.
            const UINT_PTR timer = SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR, DWORD) {
                HWND menu = nullptr;
                EnumThreadWindows(GetCurrentThreadId(), [](HWND w, LPARAM p) -> BOOL {
                    char cls[16] = {};
                    GetClassNameA(w, cls, sizeof cls);
                    // "#32768" is the window class the system gives to menus.
                    if (strcmp(cls, "#32768") == 0 && IsWindowVisible(w)) {
                        *reinterpret_cast<HWND*>(p) = w;
                        return FALSE;
                    }
                    return TRUE;
                }, reinterpret_cast<LPARAM>(&menu));
                if (!done && menu) {
                    std::vector<int> ids;
                    if (HMENU m = HMENU(SendMessageA(menu, 0x01E1 /* MN_GETHMENU */, 0, 0)))
                        for (int i = 0; i < GetMenuItemCount(m); ++i) {
                            const UINT id = GetMenuItemID(m, i);
                            // GetMenuItemID gives -1 for an item that opens a sub-menu; it is
                            // noted as -2, which keeps it apart from an item that has neither an
                            // id nor a sub-menu.
                            ids.push_back(id == UINT(-1) ? (GetSubMenu(m, i) ? -2 : -1) : int(id));
                        }
                    seen.push_back(ids);
                    done = true;
                }
                // Called on every tick, whether or not the menu was found, so that the loop is not
                // left waiting for an operator.
                EndMenu();
            });
            svtest::SendMouseClick(w, 400, 200, true);
            KillTimer(nullptr, timer);
        }
        // Cancel drops the waiting mode and leaves the window open; the exit command after it
        // closes it.
        SendMessageA(w, WM_COMMAND, ID_VC_CANCEL, 0);
        EXPECT_EQ(0, VacuumWindow::SelectionMode());
        SendMessageA(w, WM_COMMAND, ID_VC_EXIT, 0);
    });
    // An assertion, because the two entries are indexed next.
    ASSERT_EQ(2u, seen.size());
    // Set, Vacuum and Clear sub-menus, a separator (id 0), Redraw, Exit; then Cancel, separator, Exit.
    EXPECT_EQ((std::vector<int>{-2, -2, -2, 0, ID_VC_REDRAV, ID_VC_EXIT}), seen[0]);
    EXPECT_EQ((std::vector<int>{ID_VC_CANCEL, 0, ID_VC_EXIT}), seen[1]);
}

TEST_F(VacuumWindowTest, AQuitEndsTheLoopAndReachesTheOuterOne)
{
    // The steps close nothing here: the quit itself has to end the loop and take the window down.
    Run([&](HWND) { PostQuitMessage(7); });
    EXPECT_TRUE(ran);
    EXPECT_FALSE(IsWindow(FindWindowExA(nullptr, nullptr, "WCvacuum", nullptr)));
    EXPECT_TRUE(IsWindowEnabled(owner));
    MSG m;
    // Proves that the inner loop passed the quit on with its code, and takes it out of the queue,
    // where it would end the next loop as well.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(7, int(m.wParam));
    // An inactive table opens no window.
    table.Close();
    // Empty steps are enough, as SetVacuum returns at once; ran stays false because the timer
    // finds no window to call them with.
    Run([&](HWND) {});
    EXPECT_FALSE(ran);
}
