// The Wild TA models: golden streams of station-order runs on the File method and the fake
// cutter for the TA100 and TA30 (HP-GL with their tool blocks, stored jobs and page extent) and
// the TA2 and TA10 (their own language), the edge values of both, and streams for the hp2xx
// read-back.
#include "cutting/api/DRV_O_Factory.h"
#include "cutting/models/DRV_O_WildTA100.h"
#include "cutting/models/DRV_O_WildTA2.h"
#include "cutting/output/DRV_O_Output.h"

#include "cutting/tests/ModelStation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>

namespace {
// The Parts' example: one line on layer 0 from (10 mm, 20 mm) to (50 mm, 20 mm).
void ExampleLine(DRV_O_DERODA& d)
{
    EXPECT_EQ(1, d.SetLineTypeSupport(1));
    LinePage(d, {tagL3POINT(10000, 20000, 0), tagL3POINT(50000, 20000, 0)});
}

// The TA100BL's default job gives pen 1 no device tool: the line is refused, nothing of it sent.
void RefusedLine(DRV_O_DERODA& d)
{
    EXPECT_EQ(1, d.SetLineTypeSupport(1));
    RefusedLinePage(d, {tagL3POINT(10000, 20000, 0), tagL3POINT(50000, 20000, 0)});
}

void Square(DRV_O_DERODA& d)
{
    EXPECT_EQ(1, d.SetLineTypeSupport(1));
    SquarePage(d, true);
}

int32_t MaxX(DRV_O_Father* f)
{
    if (auto* a = dynamic_cast<DRV_O_WildTA100Family*>(f))
        return a->GetMaxX();
    return dynamic_cast<DRV_O_WildTA2Family*>(f)->GetMaxX();
}
}  // namespace

TEST(CuttingWildTA, GoldenStreamsOfEveryModel)
{
    struct Case
    {
        uint32_t model;
        const char* name;
        std::string stream;
    };
    const std::string ta100Init = "IN\r\nPM 0\r\nPI 100\r\nPA\r\n";
    const std::string ta100Block = "PU\r\nSP 1\r\nAS 1.25\r\nVS 1.00\r\nVU 10.00\r\nPW 0,0,0,0,1\r\nTR 0\r\n";
    const std::string ta10Block = "U0,0\r\nP1\r\n:83\r\n:5120,120\r\n:21\r\n:E-100\r\n:730\r\n";
    const Case cases[] = {
        {0x2001, "Wild TA 100 series",
         ta100Init + "FO 1\r\n" + ta100Block + "PU1000,2000\r\nPD5000,2000\r\n" + "\r\nPU 5000,2000\r\nFO 0\r\n" +
             "\r\nPU 5000,2000\r\nSP\r\n"},
        // Layer 0 of the TA100BL has no device tool: moves only, and the extent still counts.
        {0x2008, "Wild TA 100BL",
         ta100Init + "FO 1\r\n" + "\r\nPU 0,0\r\nFO 0\r\n" + "\r\nPU 0,0\r\nSP\r\n"},
        {0x2009, "Wild TA 100BXL",
         ta100Init + "FO 1\r\n" + ta100Block + "PU1000,2000\r\nPD5000,2000\r\n" +
             "\r\nPU 5000,2000\r\nFO 0\r\nSP\r\n" + "\r\nPU 5000,2000\r\nSP\r\n"},
        {0x2006, "Wild TA 30",
         "\r\nSP 1\r\nVU 10\r\nAS 2\r\nPU 0,0\r\nPA\r\n" + std::string("PU\r\nAS 1\r\nVS 10.00\r\nVU 10.00\r\n") +
             "PW 0,0,0,0,1\r\nTR 0\r\n" + "PU2000,4000\r\nPD10000,4000\r\n" + "\r\nPU 10000,0\r\n" +
             "\r\nPU 10000,0\r\n"},
        {0x2004, "Wild TA 10",
         "\\0\r\n:B3\r\n" + ta10Block + "U500,1000\r\nD2500,1000\r\n" + "U2500,0\r\n" + "P0\r\nU0,0\r\n:B1\r\n"},
        {0x2005, "Wild TA 10BL",
         "\\0\r\n:B3\r\n" + ta10Block + "U250,500\r\nD1250,500\r\n" + "U1250,0\r\n" + "P0\r\nU0,0\r\n:B1\r\n"},
        {0x2007, "Wild TA 10BXL",
         "\\0\r\n:B3\r\n" + ta10Block + "U250,500\r\nD1250,500\r\n" + "U1250,0\r\n" + "P0\r\nU0,0\r\n:B1\r\n"},
        {0x2002, "Wild TA 2", "\\0\r\n" + ta10Block + "U500,1000\r\nD2500,1000\r\n" + "U0,1000\r\n" + "P0\r\nU0,0\r\n"},
        {0x2003, "Wild TA 2BL", "\\0\r\n" + ta10Block + "U400,800\r\nD2000,800\r\n" + "U0,800\r\n" + "P0\r\nU0,0\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.stream, FileAndPty(c.model, c.model == 0x2008 ? RefusedLine : ExampleLine)) << c.name;
        ScratchRoot root;
        std::unique_ptr<DRV_O_Father> drv(DRV_O_FindCreator(c.model)(root.Root(), root.Product(), "", "", 1));
        EXPECT_STREQ(c.name, drv->GetName());
        EXPECT_EQ(4, drv->GetMaxTools());
    }
}

TEST(CuttingWildTA, ConstantsAndDefaultJobs)
{
    struct Case
    {
        uint32_t model;
        int32_t areaX, areaY;
        uint8_t jobPages;
        uint32_t unit, font, plot, timeOut;
        const char* job;
        int16_t tool0;
    };
    const Case cases[] = {
        {0x2001, 2440000, 1670000, 9, 100, 1, 1, 10, "This is default job for WILD TA100", 1},
        {0x2008, 1800000, 1670000, 9, 100, 1, 1, 10, "This is default job for WILD TA100BL", 0},
        {0x2009, 2440000, 1670000, 9, 100, 1, 1, 10, "This is default job for WILD TA100BXL", 1},
        {0x2006, 10000000, 10000000, 0, 200, 0, 3, 10, "This is default job for WILD TA 30", 1},
        {0x2004, 1200000, 1000000, 0, 50, 0, 1, 30, "This is default job for WILD TA 10", 2},
        {0x2005, 1760000, 1600000, 0, 25, 0, 1, 30, "This is default job for WILD TA 10BL", 2},
        // As the maker's table gives it (see the notes).
        {0x2007, 12440000, 1600000, 0, 25, 0, 1, 30, "This is default job for WILD TA 10BXL", 2},
        {0x2002, 1200000, 1200000, 0, 50, 0, 1, 30, "This is default job for WILD TA 2", 2},
        {0x2003, 1200000, 1638000, 0, 40, 0, 1, 30, "This is default job for WILD TA 2BL", 2},
    };
    ScratchRoot root;
    for (const Case& c : cases) {
        std::unique_ptr<DRV_O_Father> drv(DRV_O_FindCreator(c.model)(root.Root(), root.Product(), "", "", 1));
        EXPECT_EQ(c.areaX, drv->GetAreaX()) << c.job;
        EXPECT_EQ(c.areaY, drv->GetAreaY()) << c.job;
        EXPECT_EQ(c.jobPages, drv->GetJobPageMode()) << c.job;
        EXPECT_EQ(c.unit, drv->GetDefaultUnit()) << c.job;
        EXPECT_EQ(static_cast<int32_t>(c.unit), drv->GetUnitList()[0]) << c.job;
        EXPECT_EQ(c.font, drv->GetDefaultFontGenerator()) << c.job;
        EXPECT_EQ(c.plot, drv->GetDefaultPlotSystem()) << c.job;
        EXPECT_EQ(c.timeOut, drv->GetDefaultTimeOut()) << c.job;
        std::unique_ptr<DRV_O_JobRec> job(drv->CreateDefaultJob());
        EXPECT_STREQ(c.job, job->Name);
        EXPECT_EQ(c.tool0, job->Tools[0].DeviceTool) << c.job;
        EXPECT_EQ(c.areaX, job->PageSize[6]);
        EXPECT_EQ(0x0000FFu, job->Tools[3].Color);
    }
    EXPECT_EQ(50, DRV_O_FindCreator(0x2001)(root.Root(), root.Product(), "", "", 1)->GetUnitList()[1]);
    // The TA2/TA10 layers 1 and 3, and the TA30's dark colours.
    std::unique_ptr<DRV_O_Father> ta10(DRV_O_FindCreator(0x2004)(root.Root(), root.Product(), "", "", 1));
    std::unique_ptr<DRV_O_JobRec> j10(ta10->CreateDefaultJob());
    EXPECT_EQ(1, j10->Tools[3].DeviceTool);
    EXPECT_EQ(35.0f, j10->Tools[1].PenLiftAngle);
    EXPECT_EQ(300, j10->Tools[3].PenUpDelayAfter);
    EXPECT_EQ(2, j10->Tools[2].DeviceTool);
    std::unique_ptr<DRV_O_Father> ta30(DRV_O_FindCreator(0x2006)(root.Root(), root.Product(), "", "", 1));
    std::unique_ptr<DRV_O_JobRec> j30(ta30->CreateDefaultJob());
    EXPECT_EQ(0x000080u, j30->Tools[6].Color);
    EXPECT_EQ(10.0f, j30->Tools[0].PenSpeed);
}

TEST(CuttingWildTA, HardwareJobsAndEmptyPages)
{
    auto job2 = [](DRV_O_JobRec& j) { j.HardwareJob = 2; };
    const std::string init = "IN\r\nPM 0\r\nPI 100\r\nPA\r\n";
    auto twoPages = [](DRV_O_DERODA& d) {
        ExampleLine(d);
        ExampleLine(d);
    };
    const std::string page = "PU1000,2000\r\nPD5000,2000\r\n\r\nPU 5000,2000\r\nFO 0\r\n";
    EXPECT_EQ(init + "FO 1\r\nSJ 3;\r\nPU;SP1\r\n" + page + "FO 1\r\nSJ 3;\r\n" + page + "\r\nPU 5000,2000\r\nSP\r\n",
              FileAndPty(0x2001, twoPages, job2));
    // The TA30 has no stored jobs.
    std::string ta30 = FileAndPty(0x2006, ExampleLine, job2);
    EXPECT_EQ(std::string::npos, ta30.find("SJ"));
    EXPECT_NE(std::string::npos, ta30.find("PU\r\nAS 1\r\n"));
    // A connection without a page, and an empty page: moves to 0, never -999999.
    EXPECT_EQ(init + "\r\nPU 0,0\r\nSP\r\n", FileAndPty(0x2001, [](DRV_O_DERODA&) {}));
    auto empty = [](DRV_O_DERODA& d) {
        EXPECT_EQ(1, d.NewPage(DRV_O_DERODA::ST_Job));
        EXPECT_EQ(1, d.EndPage());
    };
    EXPECT_EQ(init + "FO 1\r\n\r\nPU 0,0\r\nFO 0\r\n\r\nPU 0,0\r\nSP\r\n", FileAndPty(0x2001, empty));
    EXPECT_EQ("\\0\r\n:B3\r\nU0,0\r\nP0\r\nU0,0\r\n:B1\r\n", FileAndPty(0x2004, empty));
    EXPECT_EQ("\\0\r\nU0,0\r\nP0\r\nU0,0\r\n", FileAndPty(0x2002, empty));
    // On the preview a hardware job's pages all open, labels come as strokes, nothing is written.
    RecordingOutput rec;
    Station p(0x2001, DRV_O_Output::M_FILE, TempPath("never.plt"), job2);
    p.Connect(1);
    Square(*p.d);
    Square(*p.d);
    p.Finish();
    EXPECT_EQ("", rec.Out().bytes);
    RecordCounts n(rec.Out());
    EXPECT_EQ(2, n[PC_NEWPAGE]);
    EXPECT_GT(n[PC_DRAW], 8);  // the squares' 8, and the labels' strokes
}

TEST(CuttingWildTA, Ta100EdgeValues)
{
    Direct d(0x2001);
    // 1234.6 steps print 1235; the extent takes 1234.
    EXPECT_EQ(1, d.Line({{tagL3POINT(12346, 0, 0), Pen(1, 1)}}));
    EXPECT_NE(std::string::npos, d.Take().find("PD1235,0\r\n"));
    EXPECT_EQ(1234, MaxX(d.drv.get()));
    // Only the last point of each line counts.
    EXPECT_EQ(1, d.drv->BeginPage(DRV_O_DERODA::ST_Job));
    EXPECT_EQ(1, d.Line({{tagL3POINT(10000, 0, 0), Pen(1, 0)}, {tagL3POINT(50000, 20000, 0), Pen(1, 1)}}));
    EXPECT_EQ(1, d.Line({{tagL3POINT(60000, 0, 0), Pen(1, 0)}, {tagL3POINT(40000, 30000, 0), Pen(1, 1)}}));
    EXPECT_EQ(1, d.Line({{tagL3POINT(30000, 10000, 0), Pen(1, 1)}}));
    d.Take();
    EXPECT_EQ(1, d.drv->EndPage());
    EXPECT_EQ("\r\nPU 5000,3000\r\nFO 0\r\n", d.Take());
    // Lift angles.
    struct Case
    {
        float lift;
        const char* tail;
    };
    const Case cases[] = {{-1.0f, "TR 0\r\nPD"}, {0.0f, "TR 1\r\nAU 0\r\nPD"}, {35.6f, "TR 1\r\nAU 36\r\nPD"}};
    for (const Case& c : cases) {
        d.Job([&](DRV_O_JobRec& j) { j.Tools[0].PenLiftAngle = c.lift; });
        d.drv->SetLastToolSent(-1);
        EXPECT_EQ(1, d.Line({{tagL3POINT(0, 0, 0), Pen(1, 1)}}));
        EXPECT_NE(std::string::npos, d.Take().find(c.tail)) << c.lift;
    }
    // A label: HP-GL without blanks, CR LF after each command.
    tagA3POINT pos(10000.0f, 20000.0f, 0.0f, ATR()), dir(1, 0, 0, ATR());
    EXPECT_EQ(1, d.drv->WriteText("A\rB", pos, dir, 10, 0, 1));
    EXPECT_EQ("PU1000,2000\r\nDT\x03\r\nSL0.000000\r\nDI1.000000,0.000000\r\nSI0.135130,0.177802\r\nLBAB\x03\r\n",
              d.Take());
}

TEST(CuttingWildTA, Ta10EdgeValues)
{
    using F = DRV_O_WildTA2Family;
    const std::pair<float, int> speeds[] = {{296, 37}, {300, 37}, {5, 1}, {240, 30}, {8, 1}, {16, 2}};
    for (const auto& s : speeds)
        EXPECT_EQ(s.second, F::SpeedCode(s.first)) << s.first;
    EXPECT_EQ(1, F::AccelerationCode(1.0f));
    EXPECT_EQ(2, F::AccelerationCode(1.25f));
    EXPECT_EQ(120, F::DelayCode(150));
    EXPECT_EQ(0, F::DelayCode(1));
    struct Angle
    {
        float dx, dy;
        int angle;
    };
    const Angle angles[] = {{1, 0, 0},        {0, 1, 8999},       {0, -1, 27000},     {-1, 0, -18000},
                            {-1, -1, -13500}, {-1, 1, 13500},     {1, -1, -4500}};
    for (const Angle& a : angles)
        EXPECT_EQ(a.angle, F::LabelAngle(a.dx, a.dy)) << a.dx << "," << a.dy;
    // The label's height in steps of 0.12 mm, the nearest to the plotters' label (size x 7 mils):
    // size 10 stands 1.80 mm against 1.78 mm, where a truncated 14 steps stood 1.68 mm.
    const std::pair<uint32_t, int> heights[] = {{5, 7}, {10, 15}, {30, 44}, {1, 1}};
    for (const auto& h : heights) {
        EXPECT_EQ(h.second, F::LabelHeight(h.first)) << "size " << h.first;
        const double plotter = h.first * 7 * 0.0254;
        EXPECT_LE(std::fabs(h.second * 0.12 - plotter), 0.06 + 1e-9) << "size " << h.first;
    }

    Direct d(0x2004);
    // 617.25 steps print 617 and LastX takes 617.
    EXPECT_EQ(1, d.Line({{tagL3POINT(12345, 0, 0), Pen(1, 0)}, {tagL3POINT(50000, 20000, 0), Pen(1, 1)}}));
    std::string first = d.Take();
    EXPECT_NE(std::string::npos, first.find("U0,0\r\nP2\r\n:83\r\n:5120,120\r\n:21\r\n:E-100\r\n:730\r\nU617,0\r\nD2500,1000\r\n"))
        << first;
    // A tool change starts where the pen stands; layer 1's block.
    EXPECT_EQ(1, d.Line({{tagL3POINT(0, 0, 0), Pen(2, 0)}}));
    EXPECT_EQ("U2500,1000\r\nP1\r\n:83\r\n:5240,240\r\n:22\r\n:E3500\r\n:710\r\nU0,0\r\n", d.Take());
    EXPECT_EQ(2500, MaxX(d.drv.get()));
    // A label: the move, then the label command; control bytes never reach the device.
    tagA3POINT pos(10000.0f, 20000.0f, 0.0f, ATR()), dir(0, 1, 0, ATR());
    EXPECT_EQ(1, d.drv->WriteText("A\r\nU0,0", pos, dir, 30, 0, 2));
    EXPECT_EQ("U500,1000\r\n;8999,44,500,1000,AU0,0\r\n", d.Take());
    EXPECT_EQ(1, d.drv->EndPage());
    EXPECT_EQ("U2500,0\r\n", d.Take());
    // A page start whose VCD page string cannot be written keeps the page's extent and pen place.
    Direct f(0x2004, 0, [](ScratchRoot& r) { r.SetString("VCD\\VCD1", "page string", "PG"); });
    EXPECT_EQ(1, f.Line({{tagL3POINT(50000, 20000, 0), Pen(1, 1)}}));
    f.rec.Out().failWriteAfter = f.rec.Out().writes;
    EXPECT_EQ(0, f.drv->BeginPage(DRV_O_DERODA::ST_Job));
    EXPECT_EQ(2500, MaxX(f.drv.get()));
    EXPECT_EQ(1000, dynamic_cast<DRV_O_WildTA2Family*>(f.drv.get())->GetLastY());
}

TEST(CuttingWildTA, StreamsForTheReadBack)
{
    KeepStream("wild_ta100.plt", FileAndPty(0x2001, Square));
    KeepStream("wild_ta30.plt", FileAndPty(0x2006, Square));
    KeepStream("wild_ta10.plt", FileAndPty(0x2004, Square, nullptr, FontOn));
    KeepStream("wild_ta2.plt", FileAndPty(0x2002, Square));
}
