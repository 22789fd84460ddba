// The station's exports from a host that loads SVDigit.dll by full path: Properties (restricted,
// twice in one load, HandDgt after it), GetMaterialTable; and LoadDGT's restore of a record onto
// a station window, compiled in: the window and partner choice, unknown names and null entries,
// the transform order and the flag bits.
#include "digitizing/tests/OptionsSheetFixture.h"
#include "digitizing/model/DGT_Kus.h"
#include "digitizing/model/DGT_Layout.h"
#include "digitizing/model/DGT_View.h"
#include "digitizing/HandDgtRestore.h"
#include "nesting/station/model/HN_CLS_IOKUS.h"
#include "nesting/station/model/MirrCalib.h"
#include "nesting/tests/CutDeviceDouble.h"
#include "common/CLS_String.h"
#include "common/ModulePath.h"

#include <cmath>
#include <memory>
#include <limits>

using dgttest::DigitSheetTest;

namespace {

using DigitExports = DigitSheetTest;

// The cast goes by way of void* because GetProcAddress returns a generic function pointer, and
// some compilers warn when that is cast straight to another signature. A missing export comes back
// as null, so callers check the name or the result before calling.
template <class F> F Entry(HMODULE dll, const char* name)
{
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
}

}  // namespace

// Everything here runs in one load of the library: two property sheets, then the station, then the
// material table. State that one call left behind in the library would show in the next.
TEST_F(DigitExports, PropertiesTwiceInOneLoadAndHandDgtAfterIt)
{
    // The device defined here stays until its registry key is deleted near the end, where
    // GetMaterialTable has to fail for want of one.
    cutrig::DefineFileDevice(svtest::TempDir() + "dgt_exports.plt");
    const std::string path = GetProgramFolder() + "SVDigit.dll";
    HMODULE dll = LoadLibraryA(path.c_str());
    ASSERT_NE(nullptr, dll) << path;
    const auto properties = Entry<DigitPropertiesFn>(dll, "Properties");
    const auto handDgt = Entry<HandDgtFn>(dll, "HandDgt");
    ASSERT_NE(nullptr, properties);
    ASSERT_NE(nullptr, handDgt);
    ASSERT_NE(nullptr, GetProcAddress(dll, "GetMaterialTable"));
    ASSERT_NE(nullptr, GetProcAddress(dll, "LoadDGT"));
    // The restricted sheet comes first, so a restriction that stuck in the library would still
    // hide pages in the second, unrestricted pass.
    for (int32_t restricted : {1, 0}) {
        std::string titles;
        // The answerer has to exist before the call, since Properties returns only when the sheet
        // has been closed and it is the answerer that presses Cancel. The titles are read while
        // the sheet is still up.
        svtest::DialogAnswerer a(dgttest::SheetCaption, [&](HWND sheet) {
            titles = Titles(sheet);
            if (restricted)
                Shot(sheet, "dgt_properties_restricted");
            PropSheet_PressButton(sheet, PSBTN_CANCEL);
        });
        properties(owner, 0x409, restricted);
        EXPECT_TRUE(a.Answered()) << "sheet " << restricted;
        if (restricted)
            EXPECT_EQ("System", titles);
        else
            EXPECT_EQ(0u, titles.find("Miscellaneous,View,Colors,")) << titles;
    }
    // The station itself in the same load: one window, closed from the loop.
    dgttest::Call call(owner);
    dgttest::Driver driver(owner);
    // HandDgt runs its own message loop and does not return while the station is open. The step
    // destroys the main windows from inside that loop, which lets the call come back.
    driver.steps.push_back([] {
        dgttest::DestroyMainWindows();
        return true;
    });
    EXPECT_EQ(1, handDgt(&call.block, "-1"));
    EXPECT_TRUE(driver.Done());
    EXPECT_FALSE(driver.timedOut);
    EXPECT_EQ(0u, call.block.status);
    // Only the one bit is tested; other bits of the area's status may be set without failing the
    // test.
    EXPECT_EQ(0u, call.areas[0].areaStatus & HandDgtArea::AREA_NO_MEMORY);
    // Without a cutting device there is no material table.
    RegDeleteTreeA(HKEY_CURRENT_USER, cutrig::DerOdaKey);
    const auto materials = Entry<int32_t (*)(void*, CLS_String**)>(dll, "GetMaterialTable");
    CLS_String one;
    CLS_String* names[1] = {&one};
    EXPECT_EQ(-1, materials(nullptr, names));
    // The library is freed last because the function pointers fetched above point into it and are
    // dead afterwards.
    ASSERT_TRUE(FreeLibrary(dll));
}

TEST_F(DigitExports, GetMaterialTableFillsOneStringPerMaterial)
{
    // The double works on this script by reference: later changes to it steer the device, and
    // lastUnit and live are read back from it. The script is declared first so that it outlives
    // the double.
    CutDeviceScript script;
    script.materials = {{"Calf", 1, 1, 0}, {"Goat", 2, 1, 1}, {"Lining", 1, 3, 0}};
    ScopedCutDeviceDouble device(script);
    CLS_String a, b, c, spare("untouched");
    // The call takes no array length, so the caller must supply at least one string for each
    // material. The fourth entry shows that writing stops after the three the device reports.
    CLS_String* names[4] = {&a, &b, &c, &spare};
    EXPECT_EQ(3, GetMaterialTable(nullptr, names));
    EXPECT_STREQ("Calf", a.c_str());
    EXPECT_STREQ("Goat", b.c_str());
    EXPECT_STREQ("Lining", c.c_str());
    EXPECT_STREQ("untouched", spare.c_str());
    EXPECT_EQ(2, script.lastUnit) << "millimetres";
    script.initWorks = false;
    EXPECT_EQ(-1, GetMaterialTable(nullptr, names));
    // Initialisation works again here, so the second -1 can only come from the failing table.
    script.initWorks = true;
    script.tableWorks = false;
    EXPECT_EQ(-1, GetMaterialTable(nullptr, names));
    // Read after one success and two failures, so a device left live on one of these paths shows
    // up here.
    EXPECT_EQ(0, script.live);
}

namespace {

// One or two sessions of one area as the entry makes them, a layout object "A" (a 2000 x 1000
// rectangle with its box) and restore records aimed at them.
class Restore : public ::testing::Test {
protected:
    // The station keys are cleared before and after each test, so settings from an earlier run
    // cannot reach this one and none are left for the next.
    void SetUp() override
    {
        dgttest::EnsureAttached();
        dgttest::ClearStationKeys();
    }
    // Options and mirror are reached through the session pointers, so they go before the session
    // table is freed. The layout is shared by both sessions of a pair and is therefore deleted
    // once, outside the loop.
    void TearDown() override
    {
        for (DGT_Session* s : sessions) {
            delete s->options;
            delete s->mirror;
        }
        delete layout;
        g_DgtSessions.Free();
        dgttest::ClearStationKeys();
    }
    // Each test calls this before anything else, with 1 for a single station or 2 for a pair. It
    // leaves the first session active, and that is the session from which LoadDGT works out its
    // target window.
    void Make(int windows)
    {
        g_DgtSessions.Alloc(windows);
        for (int i = 0; i < windows; ++i)
            sessions.push_back(g_DgtSessions.Add(0));
        // The layout is given the keys of its one or two sessions; -1 fills the place of a second
        // session that does not exist.
        layout = new DGT_Layout(sessions[0]->key, windows == 2 ? sessions[1]->key : -1);
        for (DGT_Session* s : sessions) {
            s->layout = layout;
            s->options = new dgt::Options;
            s->mirror = new MirrCalib(HMODULE(GetModuleHandleA(nullptr)));
        }
        if (windows == 2) {
            sessions[0]->partnerKey = sessions[1]->key;
            sessions[1]->partnerKey = sessions[0]->key;
        }
        g_DgtSessions.SetActive(sessions[0]->key);
        auto* k = new DGT_Kus;
        k->nameIndex = int32_t(layout->objectNames.AddText("A"));
        // Four corners take five points, because the outline is closed by repeating the first
        // point at the end.
        k->pointCount = k->outerCount = 5;
        k->points = SvHeapAllocArray<tagAPOINT>(5);
        const float xs[5] = {0, 2000, 2000, 0, 0}, ys[5] = {0, 0, 1000, 1000, 0};
        for (int i = 0; i < 5; ++i)
            k->points[i] = tagAPOINT(xs[i], ys[i], ATR());
        // The order is left, top, right, bottom with y growing upwards, so the top (1000) is
        // larger than the bottom (0). The position set next is the centre of this box.
        k->box.SetF(0.0f, 1000.0f, 2000.0f, 0.0f);
        k->position = tagAPOINT(1000, 500, ATR());
        k->area = 2e6f;
        // The two indexes differ so that the tests can tell them apart in a restored piece:
        // sourceIndex 3 is carried over from the layout object, materialIndex 9 is not.
        k->sourceIndex = 3;
        k->materialIndex = 9;
        ASSERT_EQ(1, layout->AddKus(k));
    }
    // The fixture owns the record and returns a reference to it. Each record has its own heap
    // block, so the addresses collected in a test's list stay valid while the vector grows. A null
    // name is passed on as it is, for the tests of unnamed entries.
    HN_CLS_IOKUS& Piece(const char* name, uint32_t flags, float angle, FRECT rect, uint32_t value = 77)
    {
        records.emplace_back(new HN_CLS_IOKUS);
        HN_CLS_IOKUS& p = *records.back();
        p.SetName(name, nullptr, nullptr, nullptr, nullptr);
        p.flags = flags;
        p.angle = angle;
        p.boundaryBox = rect;
        // The value goes in as raw bytes, without a conversion to the type of gap. LoadDGT must
        // hand the same bits on: 4242 put in here is read back as recordValue 4242.
        memcpy(&p.gap, &value, sizeof value);
        return p;
    }
    // The record borrows its pointers: the pieces belong to the caller's list and the calibration
    // path to the fixture. The list must stay alive and must not grow until LoadDGT has run, since
    // its address and count are taken here.
    HandDgtRestore Record(int32_t window, std::vector<HN_CLS_IOKUS*>& list)
    {
        HandDgtRestore r{};
        r.window = window;
        r.margins[0] = 11;
        r.margins[1] = 12;
        r.margins[2] = 13;
        r.margins[3] = 14;
        r.tableWidth = 50000;
        r.tableLength = 30000;
        r.calibFile = calibPath.c_str();
        r.calibSet = "Set B";
        r.pieceCount = int32_t(list.size());
        r.pieces = list.data();
        return r;
    }
    DGT_View* View(int i) const { return DGT_SessionView(sessions[size_t(i)]); }
    std::vector<DGT_Session*> sessions;
    DGT_Layout* layout = nullptr;
    std::vector<std::unique_ptr<HN_CLS_IOKUS>> records;
    std::string calibPath = svtest::TempDir() + "dgt_restore_calib.bin";
};

}  // namespace

TEST_F(Restore, TheWindowOfTheRecordAndNamesTheLayoutHolds)
{
    Make(1);
    std::vector<HN_CLS_IOKUS*> list = {&Piece("A", 0, 0, FRECT())};
    // Window 1 is the second window, which a single station lacks. The record is dropped whole
    // even though its piece name is known, so the table size stays 0 too.
    HandDgtRestore second = Record(1, list);
    LoadDGT(&second);
    EXPECT_EQ(0, View(0)->pieceCount) << "a single station has no second window";
    EXPECT_EQ(0, sessions[0]->tableWidth) << "nothing taken";
    // Unknown names and null entries are skipped, the count as it was.
    std::vector<HN_CLS_IOKUS*> unknown = {&Piece("B", 0, 0, FRECT()), nullptr, &Piece(nullptr, 0, 0, FRECT())};
    HandDgtRestore r = Record(0, unknown);
    LoadDGT(&r);
    EXPECT_EQ(0, View(0)->pieceCount);
    // The rest of the record is still taken when none of its pieces can be placed: table size,
    // margins and calibration come across.
    EXPECT_EQ(50000, sessions[0]->tableWidth);
    EXPECT_EQ(30000, sessions[0]->tableLength);
    EXPECT_EQ(11, sessions[0]->options->area.left);
    EXPECT_EQ(14, sessions[0]->options->area.bottom);
    EXPECT_EQ(calibPath, std::string(sessions[0]->options->ilcalib.CalibFile));
    EXPECT_STREQ("Set B", sessions[0]->options->ilcalib.CalibScheme);
    LoadDGT(nullptr);
    // A calibration path the system cannot open is not taken.
    const std::string longPath = "C:\\" + std::string(300, 'q');
    // The path has 303 characters, over the 260 of MAX_PATH. The name of the set is refused
    // together with its file, so "Set B" stays although "Other" is a usable name.
    r.calibFile = longPath.c_str();
    r.calibSet = "Other";
    LoadDGT(&r);
    EXPECT_EQ(calibPath, std::string(sessions[0]->options->ilcalib.CalibFile));
    EXPECT_STREQ("Set B", sessions[0]->options->ilcalib.CalibScheme);
}

// A record holding a place, an angle or a table size that no nest can have is refused whole:
// nothing placed, the table and its margins as they were.
TEST_F(Restore, RecordsWithValuesOutOfRangeAreRefusedWhole)
{
    Make(1);
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const FRECT good(10000, 20000, 14000, 18000);
    struct Case {
        const char* what;
        float angle;
        FRECT rect;
        int32_t width, length;
    } cases[] = {
        {"NaN place", 0, FRECT(nan, 20000.0f, 14000.0f, 18000.0f), 50000, 30000},
        {"infinite place", 0, FRECT(10000.0f, inf, 14000.0f, 18000.0f), 50000, 30000},
        {"1e38 place", 0, FRECT(10000.0f, 20000.0f, 1e38f, 18000.0f), 50000, 30000},
        {"-1e38 place", 0, FRECT(10000.0f, 20000.0f, 14000.0f, -1e38f), 50000, 30000},
        {"NaN angle", nan, good, 50000, 30000},
        {"infinite angle", -inf, good, 50000, 30000},
        {"1e38 angle", 1e38f, good, 50000, 30000},
        {"negative width", 0, good, -50000, 30000},
        {"negative length", 0, good, 50000, -1},
    };
    // The sessions are shared by all cases, which works because a refused record changes nothing.
    // The sound piece stands before the doubtful one, so a restore that placed pieces while still
    // checking would leave one behind.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<HN_CLS_IOKUS*> list = {&Piece("A", 0, 0, good), &Piece("A", 0, c.angle, c.rect)};
        HandDgtRestore r = Record(0, list);
        r.tableWidth = c.width;
        r.tableLength = c.length;
        LoadDGT(&r);
        EXPECT_EQ(0, View(0)->pieceCount);
        EXPECT_EQ(0, sessions[0]->tableWidth);
        EXPECT_EQ(0, sessions[0]->tableLength);
        // The default margin is not known here, so the test only asks that it is not the record's
        // 11.
        EXPECT_NE(11, sessions[0]->options->area.left);
    }
    // The same record with sound values is taken.
    std::vector<HN_CLS_IOKUS*> list = {&Piece("A", 0, 720.0f, good)};
    // An angle of 720 degrees is two full turns and is accepted. The limit is there for values
    // such as 1e38, not for angles beyond one turn.
    HandDgtRestore r = Record(0, list);
    LoadDGT(&r);
    ASSERT_EQ(1, View(0)->pieceCount);
    for (int32_t i = 0; i < View(0)->pieces[0]->pointCount; ++i)
        EXPECT_TRUE(std::isfinite(View(0)->pieces[0]->points[i].x) && std::isfinite(View(0)->pieces[0]->points[i].y));
    EXPECT_EQ(50000, sessions[0]->tableWidth);
}

// The first session is active, so window 1 means its partner. The piece and the table size both go
// there, and the active session keeps its own.
TEST_F(Restore, APairTakesTheRecordOnTheWindowItNames)
{
    Make(2);
    std::vector<HN_CLS_IOKUS*> list = {&Piece("A", 0, 0, FRECT(10000, 20000, 14000, 18000))};
    HandDgtRestore r = Record(1, list);
    LoadDGT(&r);
    EXPECT_EQ(0, View(0)->pieceCount);
    ASSERT_EQ(1, View(1)->pieceCount) << "the partner, the second window";
    EXPECT_EQ(50000, sessions[1]->tableWidth);
    EXPECT_EQ(0, sessions[0]->tableWidth);
    // From the second session, window 1 is its own.
    g_DgtSessions.SetActive(sessions[1]->key);
    // The window number counts from the first session of the pair, not from the active one, so the
    // same record lands on the same window again. Its piece is added to the one already there.
    LoadDGT(&r);
    EXPECT_EQ(2, View(1)->pieceCount) << "appended";
}

TEST_F(Restore, MirrorTurnAndPlaceInTheRecordsOrderAndTheFlagBits)
{
    Make(1);
    // Record bits move to new places in the piece. The low two bits become nestFlags (0x3 gives
    // 3), bit 3 becomes 0x4, and bits 11-12 shift down by eight (0x1800 gives 0x18). The mirror
    // bits 0x01000000 and 0x02000000 become 0x1 and 0x2.
    struct Case {
        uint32_t flags;
        float angle;
        int32_t nestFlags;
        uint16_t pieceFlags;
    } cases[] = {
        {0x01000000u, 90.0f, 0, 0x1},                                 // mirrored in X, then turned
        {0x02000000u | 0x3u, 0.0f, 3, 0x2},                          // mirrored in Y
        {(1u << 3) | (1u << 11) | (1u << 12), 180.0f, 0, 0x4 | 0x18},  // bit 3 and bits 11-12
    };
    std::vector<HN_CLS_IOKUS*> list;
    // The rectangle is 4000 x 2000, twice the size of object A, yet the restored box below
    // measures 1000 x 2000. Only the centre of the rectangle is used; the piece is not scaled to
    // it.
    const FRECT rect(20000, 15000, 24000, 13000);  // centre (22000, 14000)
    for (const Case& c : cases)
        list.push_back(&Piece("A", c.flags, c.angle, rect, 4242));
    HandDgtRestore r = Record(0, list);
    LoadDGT(&r);
    ASSERT_EQ(3, View(0)->pieceCount);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const DGT_Kus& k = *View(0)->pieces[i];
        EXPECT_EQ(cases[i].nestFlags, k.nestFlags);
        EXPECT_EQ(cases[i].pieceFlags, k.flags);
        EXPECT_FLOAT_EQ(cases[i].angle, k.angle);
        EXPECT_EQ(4242u, k.recordValue);
        EXPECT_EQ(0, k.materialIndex) << "not taken";
        EXPECT_EQ(3, k.sourceIndex);
        EXPECT_EQ(5, k.pointCount);
        EXPECT_NEAR(22000.0f, k.position.x, 0.5f);
        EXPECT_NEAR(14000.0f, k.position.y, 0.5f);
        // devicePoints runs parallel to pieces, so each restored piece needs an entry of its own
        // under the same index.
        EXPECT_NE(nullptr, View(0)->devicePoints[i]);
    }
    // The outline, checked against the layout object mirrored about its centre, then turned by
    // a quarter and placed: the first point (0, 0) goes to (2000, 0) about centre (1000, 500),
    // i.e. (+1000, -500), turned counter-clockwise to (+500, +1000).
    const DGT_Kus& k = *View(0)->pieces[0];
    // The corner is looked for among all points, so the test does not depend on where the outline
    // starts or which way it runs.
    bool found = false;
    for (int i = 0; i < k.pointCount; ++i)
        found = found || (std::fabs(k.points[i].x - 22500.0f) < 1.0f && std::fabs(k.points[i].y - 15000.0f) < 1.0f);
    EXPECT_TRUE(found) << "a corner at (22500, 15000)";
    EXPECT_NEAR(1000.0f, k.box.right - k.box.left, 1.0f) << "turned by a quarter";
    EXPECT_NEAR(2000.0f, k.box.top - k.box.bottom, 1.0f);
    // The layout's object itself is unchanged.
    EXPECT_FLOAT_EQ(0.0f, layout->objects[0]->points[0].x);
}

TEST(DigitRecords, TheStationsAssignmentKeepsTheMaterialIndex)
{
    HN_CLS_IOKUS r;
    r.materialIndex = 5;
    CLS_IOKUS source;
    source.SetName("P", nullptr, nullptr, nullptr, nullptr);
    // The assignment copies the name from the source record but leaves the target's materialIndex
    // at 5.
    dgt::AssignRecord(r, source);
    EXPECT_STREQ("P", r.name1);
    EXPECT_EQ(5, r.materialIndex);
    // After Free the index is the one field set by hand, so the different answers of the two tests
    // can only come from it.
    r.Free();
    r.materialIndex = 5;
    EXPECT_EQ(0, r.IsFree()) << "the class's test looks at it";
    EXPECT_EQ(1, dgt::IsRecordFree(r)) << "the station's does not";
    // An angle is something the station's test does look at, so the record no longer counts as
    // free.
    r.angle = 1.0f;
    EXPECT_EQ(0, dgt::IsRecordFree(r));
}
