// Device settings of a VCD, the pen-to-tool resolution, arc expansion, the geometry members
// and the preview records of the output core.
#include "cutting/DRV_O_DERODA.h"
#include "cutting/driver/DRV_O_Father.h"
#include "cutting/output/DRV_O_Output.h"

#include "cutting/tests/CuttingFixtures.h"
#include "cutting/tests/TestModel.h"

#include "common/CLS_OtherText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>
#include <memory>
#include <string>

namespace {
// Ties a scratch registry tree with VCD 3 to a model reading from it. A test first writes its
// registry values, then calls Rebuild so that a fresh model reads them. The root is declared
// before the model, so the model is destroyed first, while the tree it was built on still exists.
struct SettingsRig
{
    ScratchRoot root;
    std::unique_ptr<TestModel> model;
    SettingsRig()
    {
        root.AddVCD(3, TEST_MODEL_CODE, "Settings");
        // The registry holds only unsigned DWORDs, so -2 goes in as 0xFFFFFFFE, and
        // GetCurrentJobId must give it back as -2.
        root.SetDword("VCD\\VCD3", "LastWorkJob", static_cast<DWORD>(-2));
        Rebuild();
    }
    // Replaces the model, so each reference or pointer taken from the old one is dead afterwards
    // and must be fetched again. Without a path the model gets an empty string, which leaves the
    // choice of the job file to the registry.
    void Rebuild(const char* jobs = nullptr)
    {
        model.reset(new TestModel(root.Root(), root.Product(), jobs ? jobs : "", "", 3));
        model->SetDefaultJob(model->CreateDefaultJob());
    }
    // Stores exactly size bytes as REG_BINARY and creates the key when it is absent. The exact
    // length matters: tests use it to store values shorter or longer than the settings expect.
    void SetBinary(const std::string& sub, const char* name, const void* data, DWORD size)
    {
        HKEY k;
        RegCreateKeyExA(HKEY_CURRENT_USER, root.Key(sub).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr);
        RegSetValueExA(k, name, 0, REG_BINARY, static_cast<const BYTE*>(data), size);
        RegCloseKey(k);
    }
};
}  // namespace

TEST(CuttingSettings, NeverConfiguredVcdReadsTheModelDefaults)
{
    SettingsRig rig;
    TestModel& m = *rig.model;
    EXPECT_FLOAT_EQ(2.5f, m.GetScale());
    EXPECT_EQ(40u, m.GetMetrics());
    EXPECT_EQ(2u, m.GetPlotSystem());
    EXPECT_FLOAT_EQ(1.0f, m.GetCalibrationX());
    EXPECT_FLOAT_EQ(0.0f, m.GetMoveOriginX());
    // The default order is the identity: position 0 holds tool 1 and position 90 holds tool 91,
    // none with a pause.
    for (int p = 0; p < 91; ++p) {
        EXPECT_EQ(p + 1, m.ToolSort_GetTool(p));
        EXPECT_EQ(0, m.ToolSort_GetToolPause(p));
    }
    // Valid positions run from 0 to 90. One step past either end gives 0, which is no tool, since
    // tools count from 1.
    EXPECT_EQ(0, m.ToolSort_GetTool(91));
    EXPECT_EQ(0, m.ToolSort_GetTool(-1));
    // An empty "JobPathFile": SV_Plot.bin beside the program.
    EXPECT_EQ(TestFolder() + "SV_Plot.bin", std::string(m.GetJobFilePath()));
    EXPECT_EQ(TestFolder() + "SV_CAMAT.TAB", std::string(m.GetMaterialFilePath()));
}

// A job chosen in memory stays the driver's job when the settings are read again (every
// connection reads them): "LastWorkJob" in the registry names only the job of the last session.
TEST(CuttingSettings, AJobChosenInMemorySurvivesReadingTheSettings)
{
    SettingsRig rig;  // "LastWorkJob" -2, the model's default job
    const std::string jobs = TempPath("settings_chosen_jobs.bin");
    // Removes a job file left by an earlier run, so the job saved below is the only one the test
    // put there.
    DeleteFileA(jobs.c_str());
    rig.Rebuild(jobs.c_str());
    TestModel& m = *rig.model;
    std::unique_ptr<DRV_O_JobRec> job(m.CreateDefaultJob());
    ASSERT_NE(nullptr, job);
    snprintf(job->Name, sizeof job->Name, "%s", "chosen");
    // SaveJob gets the record by pointer, and the id is read from that record again afterwards, so
    // nothing below relies on the value set here.
    job->JobId = -1;
    ASSERT_EQ(1, m.SaveJob(job.get()));
    ASSERT_EQ(1, m.SelectJob(job->JobId));
    // Both the rig's own VCD and -1 must read successfully and leave the chosen job's id and name
    // in place.
    for (int32_t vcd : {3, -1}) {
        ASSERT_EQ(1, m.ReadSettings(vcd)) << vcd;
        EXPECT_EQ(job->JobId, m.GetCurrentJobId()) << vcd;
        EXPECT_STREQ("chosen", m.GetCurrentJobName()) << vcd;
    }
    // Nothing chosen: the registry's job is taken.
    SettingsRig fresh;
    ASSERT_EQ(1, fresh.model->ReadSettings(3));
    EXPECT_EQ(-2, fresh.model->GetCurrentJobId());
}

TEST(CuttingSettings, RoundTrip)
{
    SettingsRig rig;
    // Registry names count tools from 1 and positions count from 0, so "Tool5 Order" is what
    // ToolSort_GetTool(4) returns.
    rig.root.SetDword("VCD\\VCD3", "Tool5 Order", 12);
    rig.root.SetString("VCD\\VCD3", "init string", std::string(98, 'i').c_str());
    rig.root.SetString("VCD\\VCD3", "end string", std::string(99, 'e').c_str());  // too long: the default
    rig.root.SetDword("VCD\\VCD3", "unit", 25);
    // The origin is stored as an 8-byte double but handed out as a float, so the value is narrowed
    // once on the way.
    const double origin = 0.1;
    rig.SetBinary("VCD\\VCD3", "Origx", &origin, 8);
    const uint8_t two = 2;
    rig.SetBinary("VCD\\VCD3", "Clipping", &two, 1);
    // Three colours fill 12 bytes. Index 1 must come back as stored, and index 3, just past the
    // stored data, must be 0.
    const uint32_t colours[3] = {0x112233, 0x445566, 0x778899};
    rig.SetBinary("VCD", "usrcolors", colours, sizeof(colours));
    rig.Rebuild();
    TestModel& m = *rig.model;
    EXPECT_EQ(12, m.ToolSort_GetTool(4));
    EXPECT_EQ(25u, m.GetMetrics());
    EXPECT_FLOAT_EQ(0.1f, m.GetMoveOriginX());
    EXPECT_EQ(0.1f, m.GetMoveOriginX());  // the nearest float, exactly
    EXPECT_EQ(0x445566u, m.GetUserColors()[1]);
    EXPECT_EQ(0u, m.GetUserColors()[3]);  // a short value fills only its length
    ASSERT_EQ(1, m.ReadSettings(3));
    // Written back and read again by a fresh driver: every value survives.
    DRV_O_ToolSortRec* order = m.GetToolOrder();
    // Reversing the order makes the round trip visible: position 0 gets tool 91 and position 90
    // gets tool 1. Only position 45 keeps its default, as 91 - 45 = 45 + 1. A pause follows each
    // third position, starting with 0.
    for (int p = 0; p < 91; ++p) {
        order[p].Tool = 91 - p;
        order[p].StopAfter = p % 3 == 0;
        order[p].Note = ("note " + std::to_string(p)).c_str();
    }
    ASSERT_EQ(1, m.WriteSettings(3));
    // Checks the registry itself, so a write and a read that share the same mistake cannot hide
    // it. A missing value reads as 0 and fails as well.
    EXPECT_EQ(1u, rig.root.GetDword("VCD\\VCD3", "Tool1 Order", 0) == 91 ? 1u : 0u);
    // This destroys the model behind m and order; from here on only n may be used.
    rig.Rebuild();
    TestModel& n = *rig.model;
    for (int p = 0; p < 91; ++p) {
        EXPECT_EQ(91 - p, n.ToolSort_GetTool(p));
        EXPECT_EQ(p % 3 == 0 ? 1 : 0, n.ToolSort_GetToolPause(p));
        EXPECT_EQ("note " + std::to_string(p), std::string(n.GetToolOrder()[p].Note.c_str()));
    }
    EXPECT_EQ(0, n.GetClipping());  // a stored 2 is not "on"... written back as 0
    EXPECT_EQ(25u, n.GetMetrics());
    EXPECT_EQ(0x778899u, n.GetUserColors()[2]);
    // A "usrcolors" value longer than 64 bytes reads as absent.
    uint32_t many[20] = {};
    // Twenty colours make 80 bytes. The 5 in front would show up if the value were cut to 64 bytes
    // instead of dropped, so reading 0 proves that none of it was used.
    many[0] = 5;
    rig.SetBinary("VCD", "usrcolors", many, sizeof(many));
    rig.Rebuild();
    EXPECT_EQ(0u, rig.model->GetUserColors()[0]);
}

// A path passed to the constructor wins over "JobPathFile", even after the settings are read. The
// second half rebuilds without a path, and then the registry's value is used.
TEST(CuttingSettings, GivenJobPathIsNeverReplaced)
{
    SettingsRig rig;
    rig.root.SetString("", "JobPathFile", "C:\\elsewhere\\jobs.bin");
    std::string given = TempPath("given.bin");
    rig.Rebuild(given.c_str());
    EXPECT_EQ(1, rig.model->ReadSettings(3));
    EXPECT_EQ(given, rig.model->GetJobFilePath());
    EXPECT_EQ(1, rig.model->IsJobPathGiven());
    rig.Rebuild();
    rig.model->ReadSettings(3);
    EXPECT_STREQ("C:\\elsewhere\\jobs.bin", rig.model->GetJobFilePath());
}

TEST(CuttingOutputCore, PenToLayerRecordAndTool)
{
    SettingsRig rig;
    TestModel& m = *rig.model;
    m.GetScale();  // the settings (and the VCD's last work job) are read first
    // Works on a copy, so the layer and tool changes below do not touch the model's default job.
    DRV_O_JobRec job = *m.GetDefaultJob();
    job.JobId = 8;
    // The array counts from 0 and line types count from 1, so entry 0 belongs to line type 1 in
    // the cases below.
    job.LineTypeLayers[0] = -1;  // Boundary: none
    job.LineTypeLayers[1] = 5;   // Stencil: layer 5
    job.LineTypeLayers[2] = 32;  // Drill: the pen decides
    job.Tools[2].DeviceTool = 4;
    job.Tools[3].ToolOff = 1;  // device tool 4 is record 3
    job.Tools[6].DeviceTool = 9;
    m.UseJob(&job);
    struct Case
    {
        int support;
        int lineType;
        uint32_t pen;
        int32_t index;  // GetToolRecord
        int32_t real;   // GetRealTool
    };
    // Without line type support the pen alone decides: pen 7 is record 6, whose DeviceTool 9 leads
    // to index 8 and tool 9. Pen 40 gives index 39, but its tool wraps after 32 to 8. With support
    // the layer comes first: line type 1 has none and gives -1 and 0, line type 2 takes layer 5
    // and so tool 6 whatever the pen, and line type 3 falls back to the pen. Pen 0 has no tool in
    // either mode.
    const Case cases[] = {
        {0, 1, 1, 0, 1},   {0, 1, 7, 8, 9},   {0, 2, 0, -1, 0}, {0, 1, 40, 39, 8},
        {0, 1, 3, -1, 0},  // DeviceTool 4 names record 3, which is off
        {1, 1, 7, -1, 0},  {1, 2, 7, 5, 6},   {1, 3, 7, 8, 9},  {1, 3, 0, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.support << " " << c.lineType << " " << c.pen);
        m.SetLineTypeSupport(c.support);
        // GetToolRecord has no line type parameter and depends on the current one, while
        // GetRealTool is given it. Both must see the same type for the two results to match.
        m.SetCurrentLineType(c.lineType);
        DRV_O_ToolRec rec;
        EXPECT_EQ(c.index, m.GetToolRecord(c.pen, &rec, nullptr));
        EXPECT_EQ(c.real, m.GetRealTool(c.pen, c.lineType));
    }
    // Offsets of the index a pen above 32 gives: none.
    EXPECT_EQ(0, m.GetToolOffsetX(39));
}

namespace {
// Builds the four-point form of an arc: start, centre, end, and a point the arc passes through.
// Start and end alone fit two arcs; the fourth point picks one. Every point carries the arc flag.
DRV_O_PointList ArcList(tagL3POINT s, tagL3POINT c, tagL3POINT e, tagL3POINT p)
{
    DRV_O_PointList arc;
    ATR a;
    a.SetPen(8, 1);
    a.SetArc(1);
    arc.Append(s, a);
    arc.Append(c, a);
    arc.Append(e, a);
    arc.Append(p, a);
    return arc;
}
}  // namespace

// Expands arcs into straight segments and checks each point for radius, direction and a cleared
// arc flag. A quarter of radius 10000 takes 47 segments; the same ends joined the other way cover
// 270 degrees and take three times as many, 141.
TEST(CuttingOutputCore, ArcExpansionProperties)
{
    SettingsRig rig;
    TestModel& m = *rig.model;
    struct Case
    {
        tagL3POINT s, c, e, p;
        int ccw;  // expected sense
        int segments;
    };
    const Case cases[] = {
        {{10000, 0, 0}, {0, 0, 0}, {0, 10000, 0}, {7071, 7071, 0}, 1, 47},        // quarter, 10 mm
        {{10000, 0, 0}, {0, 0, 0}, {0, 10000, 0}, {-7071, -7071, 0}, 0, 141},     // the other way
        {{0, -10000, 0}, {0, 0, 0}, {10000, 0, 0}, {7071, -7071, 0}, 1, 47},      // end angle below start
        {{-10000, 0, 0}, {0, 0, 0}, {0, -10000, 0}, {-7071, -7071, 0}, 1, 47},
    };
    for (const Case& c : cases) {
        DRV_O_PointList arc = ArcList(c.s, c.c, c.e, c.p);
        std::unique_ptr<DRV_O_PointList> pts(m.MakeDevicePoints(&arc, 3));
        ASSERT_NE(nullptr, pts);
        // The start is part of the result, so there is one point more than there are segments.
        EXPECT_EQ(c.segments + 1, pts->GetCount());
        double r = std::hypot(double(c.s.x - c.c.x), double(c.s.y - c.c.y));
        double prev = std::atan2(double(c.s.y - c.c.y), double(c.s.x - c.c.x));
        for (int i = 0; i < pts->GetCount(); ++i) {
            const tagL3POINT& q = pts->Point(i);
            // Device points have whole coordinates, so the radius is not met exactly; dropping
            // fractions on both axes shifts a point by less than 1.5 units.
            EXPECT_NEAR(r, std::hypot(double(q.x - c.c.x), double(q.y - c.c.y)), 2.0);
            EXPECT_EQ(0, pts->Atr(i).IsArc());
            if (i > 0) {
                double a = std::atan2(double(q.y - c.c.y), double(q.x - c.c.x));
                // atan2 jumps from pi to -pi, so a plain difference would show the wrong sense
                // there. The remainder folds it back: from 3.1 to -3.1 is -6.2, which becomes
                // about 0.08, still counter-clockwise. The last case starts right at that jump.
                double d = std::remainder(a - prev, 2 * 3.14159265358979);
                EXPECT_EQ(c.ccw ? 1 : 0, d > 0 ? 1 : 0) << i;
                prev = a;
            }
        }
        // The end must be met exactly, without the tolerance allowed for the points between, or a
        // closed contour would not join.
        EXPECT_EQ(c.e.x, pts->Point(pts->GetCount() - 1).x);
        EXPECT_EQ(c.e.y, pts->Point(pts->GetCount() - 1).y);
        EXPECT_EQ(1, pts->Atr(1).IsSm());
        EXPECT_EQ(1, pts->Atr(1).GetTypPenAll());  // the pen type of the start
    }
    // A start on the centre is a line to the end; a 10 km radius comes back capped.
    DRV_O_PointList flat = ArcList({0, 0, 0}, {0, 0, 0}, {500, 0, 0}, {1, 1, 0});
    std::unique_ptr<DRV_O_PointList> line(m.MakeDevicePoints(&flat, 3));
    ASSERT_NE(nullptr, line);
    EXPECT_EQ(2, line->GetCount());
    DRV_O_PointList huge = ArcList({1000000000, 0, 0}, {0, 0, 0}, {0, 1000000000, 0}, {700000000, 700000000, 0});
    std::unique_ptr<DRV_O_PointList> capped(m.MakeDevicePoints(&huge, 3));
    ASSERT_NE(nullptr, capped);
    // The cap is 100000 segments, and the start adds one point.
    EXPECT_EQ(100001, capped->GetCount());
}

// Drives the public writing calls and looks at the list that reaches the model. LastList is asked
// again after a write, because the earlier pointer belongs to the earlier call.
TEST(CuttingGeometry, MembersBuildPointLists)
{
    ScratchRoot root;
    RecordingOutput out;
    root.AddVCD(1, TEST_MODEL_CODE, "Geometry");
    root.SetDword("VCD\\VCD1", "LastWorkJob", static_cast<DWORD>(-2));
    DRV_O_DERODA d("-1", root.Root(), root.Product(), MTH_Units::MM);
    d.SetPathJobs(TempPath("geometry_jobs.bin").c_str());
    d.SelectVCD(1);
    ASSERT_EQ(1, d.InitDriver());
    ASSERT_EQ(1, d.ConnectDriver(nullptr, 1));
    ATR arcAtr;
    arcAtr.SetPen(1, 1);
    arcAtr.SetArc(1);
    // The fractions show how coordinates become whole: they are cut toward zero. Rounding would
    // give 11 and -11, and rounding down would give -11 for y. The arc flag is set because a
    // single point must lose it.
    tagA3POINT p(10.9f, -10.9f, 0.5f, arcAtr);
    ASSERT_EQ(1, d.WritePoint(p, DRV_O_DERODA::LT_Normal));
    DRV_O_PointList* last = TestModel::LastList();
    ASSERT_NE(nullptr, last);
    EXPECT_EQ(10, last->Point(0).x);
    EXPECT_EQ(-10, last->Point(0).y);
    EXPECT_EQ(0, last->Point(0).z);
    EXPECT_EQ(0, last->Atr(0).IsArc());
    tagL3POINT line[3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    ATR atrs[3] = {arcAtr, arcAtr, arcAtr};
    ASSERT_EQ(1, d.WriteLine(line, atrs, 3, DRV_O_DERODA::LT_Normal));
    EXPECT_EQ(3, TestModel::LastList()->GetCount());
    // A list built for a known count is sized from it, here 5 for 3 points, and does not start at
    // the 10 seen when points are appended one by one.
    EXPECT_EQ(5, TestModel::LastList()->GetCapacity());
    // Zero and negative counts are refused with error 2 before any geometry is built, and so is a
    // null text.
    EXPECT_EQ(0, d.WriteLine(line, atrs, 0, DRV_O_DERODA::LT_Normal));
    EXPECT_EQ(2, d.GetError());
    EXPECT_EQ(0, d.WriteLine(line, atrs, -7, DRV_O_DERODA::LT_Normal));
    EXPECT_EQ(2, d.GetError());
    // The cast gives the null a type, so the overload for CLS_OtherText is the one tested.
    EXPECT_EQ(0, d.WriteText(static_cast<CLS_OtherText*>(nullptr), 1));
    EXPECT_EQ(2, d.GetError());
    d.CloseDriver();
}

// Room grows by 10 as soon as the list is full, not when the next point arrives: nine points leave
// the capacity at 10, and the tenth already raises it to 20. So a free place remains after every
// append.
TEST(CuttingGeometry, ListGrowth)
{
    DRV_O_PointList list;
    ATR a;
    const std::pair<int, int> steps[] = {{1, 10}, {9, 10}, {10, 20}, {19, 20}, {20, 30}};
    int n = 0;
    for (const auto& s : steps) {
        while (n < s.first) {
            ASSERT_EQ(1, list.Append(tagL3POINT(n, n, 0), a));
            ++n;
        }
        EXPECT_EQ(s.second, list.GetCapacity()) << s.first;
    }
    // Index 20 is inside the room of 30 but equals the count. SetPoint changes existing points
    // only and returns 0 here.
    EXPECT_EQ(0, list.SetPoint(1, 1, 1, n));
}

TEST(CuttingOutputCore, PreviewRecords)
{
    ScratchRoot root;
    RecordingOutput out;
    root.AddVCD(1, TEST_MODEL_CODE, "Preview");
    root.SetDword("VCD\\VCD1", "LastWorkJob", static_cast<DWORD>(-2));
    // Must be in the registry before the model is built; the check of the point left of the origin
    // relies on it.
    const uint8_t on = 1;
    {
        HKEY k;
        RegCreateKeyExA(HKEY_CURRENT_USER, root.Key("VCD\\VCD1").c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr);
        RegSetValueExA(k, "Clipping", 0, REG_BINARY, &on, 1);
        RegCloseKey(k);
    }
    TestModel m(root.Root(), root.Product(), TempPath("preview_jobs.bin").c_str(), "", 1);
    m.SetDefaultJob(m.CreateDefaultJob());
    m.SetUsePreview(1);
    ASSERT_EQ(1, m.Connect(1, nullptr, 1));
    ASSERT_TRUE(m.IsPreview());
    // Drops what connecting has sent, so the counts below start with the first arc.
    out.Out().records.clear();
    // Two arcs in a row: two complete groups.
    for (int k = 0; k < 2; ++k) {
        DRV_O_PointList arc = ArcList({10000, 0, 0}, {0, 0, 0}, {0, 10000, 0}, {7071, 7071, 0});
        ASSERT_EQ(1, m.WriteArc(&arc));
    }
    std::vector<int> codes;
    // Pen records may come between the points, so they are left out before the sequence is
    // compared. Each arc gives four records, three 6 and a closing 7, and the counter is back at 0
    // when a group is complete.
    for (const auto& r : out.Out().records)
        if (r.code != PC_PEN)
            codes.push_back(r.code);
    EXPECT_EQ((std::vector<int>{6, 6, 6, 7, 6, 6, 6, 7}), codes);
    EXPECT_EQ(0, m.GetArcCounter());
    // Clipping: a point left of the origin arrives at x = 0.
    out.Out().records.clear();
    ATR a;
    a.SetPen(1, 1);
    EXPECT_EQ(1, m.PreviewPoint(tagL3POINT(-5000, 1000, 0), a, 0.0f, 0.0f));
    ASSERT_EQ(1u, out.Out().records.size());
    EXPECT_EQ(PC_DRAW, out.Out().records[0].code);
    EXPECT_FLOAT_EQ(0.0f, out.Out().records[0].x);
    // 1000 units are 1 mm, and at 40 steps per mm that arrives as 40. Unclipped, x would have been
    // -200.
    EXPECT_FLOAT_EQ(40.0f, out.Out().records[0].y);
    // A text on a pen without a tool: 1, nothing sent, line type 4.
    out.Out().records.clear();
    tagA3POINT pos(0, 0, 0, ATR()), dir(1, 0, 0, ATR());
    EXPECT_EQ(1, m.WriteTextLine("ABC", pos, dir, 10, 0, 0));
    EXPECT_EQ(4, m.GetCurrentLineType());
    // Pen records are tolerated here; any drawing record fails the test.
    for (const auto& r : out.Out().records)
        EXPECT_EQ(PC_PEN, r.code);
    // A new page sends the page size in device steps.
    out.Out().records.clear();
    EXPECT_EQ(1, m.PreviewNewPage(DRV_O_DERODA::ST_Large));
    ASSERT_EQ(1u, out.Out().records.size());
    EXPECT_FLOAT_EQ(40000.0f, out.Out().records[0].x);  // 1000 mm at 40 steps
    m.Close();
    EXPECT_EQ(1, m.PreviewNewPage(DRV_O_DERODA::ST_Large));  // refused record, still 1
}

// Lists of a few points keep them in the object; growing past that room, copying and clearing
// keep every point and attribute.
TEST(CuttingPointList, ShortListsGrowCopyAndClearWithTheirPoints)
{
    ATR down;
    down.SetPen(3, 1);
    // Starts with one to six points and appends twelve more, so the lists end with 13 to 18
    // points.
    for (int n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        std::vector<tagLPOINT> pts;
        std::vector<ATR> atrs;
        for (int i = 0; i < n; ++i) {
            // Each point has its own coordinates, and the first has x = 1, so a lost or shifted
            // point cannot pass for a zeroed one. The attributes alternate for the same reason.
            pts.push_back(tagLPOINT(100 * i + 1, -7 * i));
            atrs.push_back(i % 2 ? down : ATR());
        }
        // The points have no z, so the list must supply 0, while the appended ones bring 7. The
        // last argument is the line type, which the copy must keep too.
        DRV_O_PointList list(pts.data(), atrs.data(), n, 4);
        ASSERT_TRUE(list.IsValid());
        for (int extra = 0; extra < 12; ++extra)
            ASSERT_TRUE(list.Append(tagL3POINT(5, 6, 7), down));
        const DRV_O_PointList copy(list);
        for (const DRV_O_PointList* l : {static_cast<const DRV_O_PointList*>(&list), &copy}) {
            ASSERT_EQ(l->GetCount(), n + 12);
            EXPECT_EQ(l->GetLineType(), 4);
            for (int i = 0; i < n + 12; ++i) {
                const tagL3POINT& p = l->Point(i);
                const bool mine = i < n;
                EXPECT_EQ(p.x, mine ? 100 * i + 1 : 5);
                EXPECT_EQ(p.y, mine ? -7 * i : 6);
                EXPECT_EQ(p.z, mine ? 0 : 7);
                EXPECT_EQ(l->Atr(i).GetTypPenAll(), (mine && i % 2 == 0) ? ATR().GetTypPenAll() : down.GetTypPenAll());
                EXPECT_EQ(l->Atr(i).IsPen(), !mine || i % 2 == 1);
            }
        }
        list.Clear();
        EXPECT_EQ(list.GetCount(), 0);
        // After Clear the next point goes to index 0 and brings its own z, with nothing left from
        // the old points.
        ASSERT_TRUE(list.Append(tagL3POINT(1, 2, 3), down));
        EXPECT_EQ(list.Point(0).z, 3);
    }
}
