// The Zund models: golden streams of station-order runs on the File method and the fake cutter,
// the edge values of the tool block, labels and default jobs, the M-Line family's offsets and
// exchanged axes on the device and the preview, and streams for the hp2xx read-back.
#include "cutting/api/DRV_O_Factory.h"
#include "cutting/models/DRV_O_Zund.h"
#include "cutting/output/DRV_O_Output.h"

#include "cutting/tests/ModelStation.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {
// The tool block that pen 1 gets from a default job, without the SD line. SD follows the tool's
// ToolWait, so the tests append it or leave it out themselves.
const std::string BLOCK = "PU;\r\nSP 1;\r\nAS 3;\r\nVS 25.00;\r\nVU 50.00;\r\nPW 1,20,1,20;\r\nTR 0;\r\n";
// The M-Line family also sends the tool's PenForce as FS. The 500 is the force in these models'
// default jobs, which DefaultJobs checks.
const std::string M_BLOCK = BLOCK + "FS 500;\r\n";

void ExampleLine(DRV_O_DERODA& d)
{
    LinePage(d, {tagL3POINT(10000, 20000, 0), tagL3POINT(50000, 20000, 0)});
}

// The L-Line's default job gives pen 1 no device tool: the line is refused.
void RefusedLine(DRV_O_DERODA& d)
{
    RefusedLinePage(d, {tagL3POINT(10000, 20000, 0), tagL3POINT(50000, 20000, 0)});
}

// HardwareJob counts from 0 but the cutter's SJ command counts from 1, so this job is sent as "SJ
// 2;".
void HardwareJob1(DRV_O_JobRec& job)
{
    job.HardwareJob = 1;
}

void Square(DRV_O_DERODA& d)
{
    SquarePage(d, false);
}
}  // namespace

// Each expected stream is put together in the order of a station's calls: connect, page start,
// tool block, points, page end, close. An empty piece means that the model sends nothing at that
// step, so moving a command from one step to the next can leave the whole stream unchanged.
TEST(CuttingZund, GoldenStreamsOfEveryModel)
{
    struct Case
    {
        uint32_t model;
        const char* name;
        std::string init, page, block, points, endPage, close;
    };
    // Coordinates are in micrometres and the models plot 100 steps to the millimetre, so 10000 is
    // 10 mm and prints as 1000.
    const std::string points = "PU 1000,2000;\r\nPD 5000,2000;\r\n";
    // The default ToolWait of 100 is sent as a tenth of its value.
    const std::string sd = "SD 10;\r\n";
    const Case cases[] = {
        {0x3001, "Zund 1200", "IN;\r\nPA;\r\n", "", BLOCK + sd, points, "PU;\r\n", "SP; PU;\r\n"},
        {0x3002, "Zund 700", "IN;\r\nPA;\r\n", "", BLOCK + sd, points, "PU;\r\n", "SP;\r\nPU 0,0;\r\n"},
        {0x3003, "Zund LC1800", "IN;\r\nPA;\r\n", "", BLOCK + sd, points, "PU;\r\n", "PU;\r\n"},
        {0x3008, "Zund LC1400", "IN;\r\nTW 50,2000;\r\n", "PS 1,1;\r\n", BLOCK + sd, points, "PS 1,0;\r\n", ""},
        {0x3004, "Zund LC2400", "PA;\r\nSV 50000;\r\nVD 100;\r\n", "PB 2,1;\r\nSD 100;\r\n", BLOCK + sd, points,
         "PU;\r\nPB 2,0;\r\nSD 100;\r\n", ""},
        {0x3005, "Zund M-Line", "IN;\r\nPA;\r\n", "", M_BLOCK + sd, points, "PU;\r\n", "SP;\r\nPU;\r\n"},
        // Layer 0 of the L-Line has no device tool: pen 1 is served by none, and the line is refused.
        {0x3006, "Zund L-Line", "IN;\r\nPA;\r\n", "", "", "", "PU;\r\n", "SP;\r\nPU;\r\n"},
        {0x3007, "Zund XL-Line", "IN;\r\nPA;\r\n", "", M_BLOCK + sd, points, "PU;\r\n", "SP;\r\nPU;\r\n"},
        {0x300b, "Zund XL-1200", "IN;\r\nPA;\r\n", "", M_BLOCK + sd, points, "PU;\r\n", "SP;\r\nPU;\r\n"},
        // X = y, Y = H - x with H = 1300 mm.
        {0x3009, "Zund M-800 X<->Y", "IN;\r\nPA;\r\n", "", M_BLOCK + sd, "PU 2000,129000;\r\nPD 2000,125000;\r\n",
         "PU;\r\n", "SP;\r\nPU;\r\n"},
        {0x300a, "Zund M-1200 X<->Y", "IN;\r\nPA;\r\n", "", M_BLOCK + sd, "PU 2000,129000;\r\nPD 2000,125000;\r\n",
         "PU;\r\n", "SP;\r\nPU;\r\n"},
    };
    for (const Case& c : cases) {
        std::string out = FileAndPty(c.model, c.model == 0x3006 ? RefusedLine : ExampleLine);
        // Comparing the whole stream also catches extra or repeated commands, which a search for
        // single commands would miss.
        EXPECT_EQ(c.init + c.page + c.block + c.points + c.endPage + c.close, out) << c.name;
        ScratchRoot root;
        std::unique_ptr<DRV_O_Father> drv(DRV_O_FindCreator(c.model)(root.Root(), root.Product(), "", "", 1));
        EXPECT_STREQ(c.name, drv->GetName());
        EXPECT_EQ(c.model == 0x3004 ? 9 : 0, drv->GetJobPageMode());
        EXPECT_EQ(100u, drv->GetDefaultUnit());
        EXPECT_EQ(3u, drv->GetDefaultPlotSystem());
        // The model numbers don't follow the families: 0x3008 lies among the models with a
        // time-out of 10 but shares the 30 of 0x3001 to 0x3003.
        EXPECT_EQ(c.model >= 0x3004 && c.model != 0x3008 ? 10u : 30u, drv->GetDefaultTimeOut()) << c.name;
        EXPECT_EQ(91, drv->GetMaxTools());
    }
}

// A HardwareJob of 0 or more replaces the tool block with SJ and a short "PU;SP1;" selection. The
// default job holds -1, which is why the golden stream of this model has the full block.
TEST(CuttingZund, Lc2400HardwareJobs)
{
    const std::string init = "PA;\r\nSV 50000;\r\nVD 100;\r\n";
    const std::string page = "PB 2,1;\r\nSD 100;\r\n";
    const std::string end = "PU;\r\nPB 2,0;\r\nSD 100;\r\n";
    const std::string points = "PU 1000,2000;\r\nPD 5000,2000;\r\n";
    // Two pages: SJ at each start; the tool stays selected across the page change.
    auto twoPages = [](DRV_O_DERODA& d) {
        ExampleLine(d);
        ExampleLine(d);
    };
    // SJ is repeated because it belongs to the page start, while "PU;SP1;" appears once because
    // the second page still uses tool 1.
    EXPECT_EQ(init + page + "SJ 2;\r\n" + "PU;SP1;\r\n" + points + end + page + "SJ 2;\r\n" + points + end,
              FileAndPty(0x3004, twoPages, HardwareJob1));
    // Job 0 is a real stored job and gives "SJ 1;". A test for non-zero in the driver would
    // wrongly send the full block here.
    EXPECT_EQ(init + page + "SJ 1;\r\n" + "PU;SP1;\r\n" + points + end,
              FileAndPty(0x3004, ExampleLine, [](DRV_O_JobRec& j) { j.HardwareJob = 0; }));
    // With the preview open every page of such a job is drawn, and nothing is written.
    RecordingOutput rec;
    Station p(0x3004, DRV_O_Output::M_FILE, TempPath("never.plt"), HardwareJob1);
    p.Connect(1);
    twoPages(*p.d);
    p.Finish();
    EXPECT_EQ("", rec.Out().bytes);
    RecordCounts n(rec.Out());
    EXPECT_EQ(2, n[PC_NEWPAGE]);
    // The example line has one pen-down point, so two pages give two draws; the pen-up move to its
    // start is not counted among them.
    EXPECT_EQ(2, n[PC_DRAW]);
}

// The cases run one after another on the same driver, so each one depends on the tool being marked
// as unsent before its line. The closing checks then use the state the last case left behind.
TEST(CuttingZund, ToolBlockEdgeValues)
{
    struct Case
    {
        uint32_t wait;
        float acceleration, lift;
        int16_t force;
        const char* block;
    };
    // A wait of 100 gives SD 10 and 5 gives SD 0, but a wait of 0 leaves the SD line out.
    // Acceleration 2.9 is cut to 2, not rounded. A lift angle of -1 switches the lift off with TR
    // 0, while an angle of 0 still counts as set and sends TR 1 with AU 0; 90.4 prints as 90.
    const Case cases[] = {
        {100, 3.0f, -1.0f, 1, "PU;\r\nSP 1;\r\nAS 3;\r\nVS 25.00;\r\nVU 50.00;\r\nPW 1,20,1,20;\r\nTR 0;\r\nSD 10;\r\n"},
        {5, 2.9f, -1.0f, 1, "PU;\r\nSP 1;\r\nAS 2;\r\nVS 25.00;\r\nVU 50.00;\r\nPW 1,20,1,20;\r\nTR 0;\r\nSD 0;\r\n"},
        {0, 3.0f, 0.0f, 1, "PU;\r\nSP 1;\r\nAS 3;\r\nVS 25.00;\r\nVU 50.00;\r\nPW 1,20,1,20;\r\nTR 1;\r\nAU 0;\r\n"},
        {0, 3.0f, 90.4f, 1, "PU;\r\nSP 1;\r\nAS 3;\r\nVS 25.00;\r\nVU 50.00;\r\nPW 1,20,1,20;\r\nTR 1;\r\nAU 90;\r\n"},
    };
    for (uint32_t model : {0x3001u, 0x3005u}) {
        Direct d(model);
        for (const Case& c : cases) {
            d.Job([&](DRV_O_JobRec& j) {
                j.Tools[0].ToolWait = c.wait;
                j.Tools[0].Acceleration = c.acceleration;
                j.Tools[0].PenLiftAngle = c.lift;
                // The force is set for both models, but only the M-Line prints it. The Zund 1200
                // keeps the same PW line whatever the force.
                j.Tools[0].PenForce = 700;
            });
            // A changed job alone doesn't send the block again. With the last tool forgotten, the
            // next line has to write it with the new values.
            d.drv->SetLastToolSent(-1);
            EXPECT_EQ(1, d.Line({{tagL3POINT(12346, -2012, 0), Pen(1, 1)}}));
            std::string block = c.block;
            // "TR 0;" with its CR LF is 7 characters, so the FS line goes directly behind the TR
            // line and, when a lift angle is set, before AU.
            if (model == 0x3005)
                block.insert(block.find("TR ") + 7, "FS 700;\r\n");
            // 1234.6 steps print 1235, -201.2 print -201; nothing is clipped.
            EXPECT_EQ(block + "PD 1235,-201;\r\n", d.Take()) << model << " " << c.wait << " " << c.lift;
        }
        // Two lines on one tool: one block.
        EXPECT_EQ(1, d.Line({{tagL3POINT(0, 0, 0), Pen(1, 0)}}));
        EXPECT_EQ("PU 0,0;\r\n", d.Take());
        // A failed block write returns 0 and leaves the tool unsent.
        d.drv->SetLastToolSent(-1);
        // Allowing no more writes than have been made so far makes the very next one fail, which
        // is the first of the tool block.
        d.rec.Out().failWriteAfter = d.rec.Out().writes;
        EXPECT_EQ(0, d.Line({{tagL3POINT(0, 0, 0), Pen(1, 0)}}));
        // If the tool were recorded as sent here, a later line would go out without its block and
        // cut with the old settings.
        EXPECT_EQ(-1, d.drv->GetLastToolSent());
        d.rec.Out().failWriteAfter = -1;
    }
}

// The offset is subtracted from the point before the axes are exchanged, and the preview has to
// show the place where an M-Line device cuts.
TEST(CuttingZund, OffsetsAndExchangedAxesOnDeviceAndPreview)
{
    auto offsets = [](DRV_O_JobRec& j) {
        j.Tools[0].OffsetX = 500;
        j.Tools[0].OffsetY = -250;
    };
    struct Case
    {
        uint32_t model;
        const char* device;
        float px, py;  // the preview's place of the point
    };
    // Offsets of 500 and -250 are 50 and -25 steps, so the point 1000,2000 becomes 950,2025. On
    // 0x3009 X is then the old y, 2025, and Y is 130000 - 950 = 129050.
    const Case cases[] = {
        {0x3001, "PD 1000,2000;\r\n", 950.0f, 2025.0f},  // the P models' preview takes the offsets; the device does not
        {0x3005, "PD 950,2025;\r\n", 950.0f, 2025.0f},
        {0x300b, "PD 950,2025;\r\n", 950.0f, 2025.0f},
        {0x3009, "PD 2025,129050;\r\n", 2025.0f, 129050.0f},
    };
    for (const Case& c : cases) {
        Direct d(c.model);
        d.Job(offsets);
        EXPECT_EQ(1, d.Line({{tagL3POINT(10000, 20000, 0), Pen(1, 1)}}));
        std::string out = d.Take();
        // The first line also carries the tool block, so only the text from the last PD on is
        // compared.
        EXPECT_EQ(c.device, out.substr(out.rfind("PD"))) << std::hex << c.model;
        Direct p(c.model, 1);
        p.Job(offsets);
        EXPECT_EQ(1, p.Line({{tagL3POINT(10000, 20000, 0), Pen(1, 1)}}));
        // Stops the test here when nothing was drawn, since back() on an empty list is undefined.
        ASSERT_FALSE(p.rec.Out().records.empty());
        const auto& r = p.rec.Out().records.back();
        EXPECT_EQ(PC_DRAW, r.code);
        EXPECT_FLOAT_EQ(c.px, r.x) << std::hex << c.model;
        EXPECT_FLOAT_EQ(c.py, r.y) << std::hex << c.model;
        EXPECT_EQ("", p.Take());
    }
    // The Part's exchange points: (100 mm, 200 mm) to 20000, 120000; the origin to 0, 130000.
    Direct x(0x3009);
    // With H at 130000 steps, the first point gives X = 20000 and Y = 130000 - 10000 = 120000. No
    // clipping is applied at the origin, which lands on H itself.
    EXPECT_EQ(1, x.Line({{tagL3POINT(100000, 200000, 0), Pen(1, 1)}, {tagL3POINT(0, 0, 0), Pen(1, 1)}}));
    std::string out = x.Take();
    EXPECT_NE(std::string::npos, out.find("PD 20000,120000;\r\nPD 0,130000;\r\n")) << out;
    // A lower "User defined" page takes effect from the next line.
    x.Job([](DRV_O_JobRec& j) { j.PageSize[7] = 1000000; });
    EXPECT_EQ(1, x.Line({{tagL3POINT(0, 0, 0), Pen(1, 1)}}));
    // H comes from PageSize[7] of the job: 1000000 is 100000 steps, where the default 1300000 gave
    // 130000. The tool block is absent because the job change keeps the tool selected.
    EXPECT_EQ("PD 0,100000;\r\n", x.Take());
}

// A label goes out as a pen-up move, the terminator, slant, direction and size, then the text. It
// needs its tool like a line does, so the first label on a driver is preceded by the tool block
// and the second is not.
TEST(CuttingZund, Labels)
{
    tagA3POINT pos(10000.9f, 20000.0f, 0.0f, ATR()), right(1, 0, 0, ATR()), down(0, -1, 0, ATR());
    Direct d(0x3001);
    // The text holds the terminator \x03 and a line break, which must be dropped: a \x03 inside
    // the text would end the label early, and the cutter would run the rest as commands. The "IN;"
    // stays, because inside a label it is only text.
    EXPECT_EQ(1, d.drv->WriteText("Z\x03u\r\nIN;nd", pos, right, 10, 0, 1));
    EXPECT_EQ(BLOCK + "SD 10;\r\n" +
                  "PU 1000,2000;\r\nDT \x03;\r\nSL 0.000000;\r\nDI 1.000000,0.000000;\r\nSI 0.135130,0.177802;\r\n"
                  "LB ZuIN;nd\x03;\r\n",
              d.Take());
    EXPECT_EQ(4, d.drv->GetCurrentLineType());
    // The fifth argument turns the slant on: 1 gives SL 0.36, where 0 gave SL 0. The direction
    // vector is passed through to DI unchanged on this model.
    EXPECT_EQ(1, d.drv->WriteText("A", pos, down, 10, 1, 1));
    EXPECT_EQ("PU 1000,2000;\r\nDT \x03;\r\nSL 0.360000;\r\nDI 0.000000,-1.000000;\r\nSI 0.135130,0.177802;\r\n"
              "LB A\x03;\r\n",
              d.Take());
    // The X<->Y models place a label like their points, the direction turned by -90 degrees.
    Direct x(0x3009);
    // The position follows the points, X = 2000 and Y = 130000 - 1000 = 129000, and the direction
    // 1,0 becomes 0,-1 so that the text stays in line with the turned drawing.
    EXPECT_EQ(1, x.drv->WriteText("A", pos, right, 10, 0, 1));
    std::string out = x.Take();
    EXPECT_NE(std::string::npos, out.find("PU 2000,129000;\r\nDT \x03;\r\nSL 0.000000;\r\nDI 0.000000,-1.000000;"))
        << out;
    // On the preview: the P models stroke the label, the M-Line family leaves it out.
    Direct p(0x3001, 1);
    EXPECT_EQ(1, p.drv->WriteText("A", pos, right, 10, 0, 1));
    EXPECT_FALSE(p.rec.Out().records.empty());
    Direct m(0x3005, 1);
    // A label that is sent sets the line type to 4, as seen above. Starting from 2 shows that a
    // label left out on the preview changes nothing, although WriteText still returns 1.
    m.drv->SetCurrentLineType(2);
    EXPECT_EQ(1, m.drv->WriteText("A", pos, right, 10, 0, 1));
    EXPECT_TRUE(m.rec.Out().records.empty());
    EXPECT_EQ(2, m.drv->GetCurrentLineType());
    EXPECT_EQ("", m.Take());
}

TEST(CuttingZund, DefaultJobs)
{
    struct Case
    {
        uint32_t model;
        const char* name;
        // The fifth entry stands for all layers from 4 to 31.
        int16_t tools[5];  // layers 0 to 3, and 4
        int16_t force;
        // Four pairs of X and Y. A list of zeros means that every pair is expected to equal the
        // model's full area.
        int32_t pages[8];
    };
    const int32_t area1200[8] = {1180000, 1000000, 1180000, 1000000, 1180000, 1000000, 1180000, 1000000};
    const Case cases[] = {
        {0x3001, "This is default job for Zund 1200", {1, 2, 3, 2, 1}, 1, {}},
        {0x3002, "This is default job for Zund 700", {1, 2, 3, 3, 1}, 1, {}},
        {0x3003, "This is default job for Zund LC 1800", {1, 2, 3, 3, 1}, 1, {}},
        {0x3008, "This is default job for Zund LC 1400", {1, 2, 3, 3, 1}, 1, {}},
        {0x3004, "This is default job for Zund LC 2400", {1, 2, 3, 3, 1}, 1, {}},
        {0x3005, "This is default job for Zund M-Line", {1, 2, 3, 3, 1}, 500,
         {800000, 1300000, 1200000, 1300000, 1620000, 1300000, 1620000, 1300000}},
        {0x3006, "This is default job for Zund L-Line", {0, 1, 3, 3, 0}, 500,
         {800000, 1800000, 1200000, 1800000, 1650000, 1800000, 1650000, 1800000}},
        {0x3007, "This is default job for Zund XL-Line", {1, 2, 3, 4, 0}, 500,
         {2200000, 1200000, 2200000, 1600000, 2200000, 2500000, 2500000, 2200000}},
        {0x3009, "This is default job for Zund M-800 X<->Y", {1, 2, 3, 3, 1}, 500,
         {800000, 800000, 800000, 1000000, 800000, 1300000, 800000, 1300000}},
        {0x300a, "This is default job for Zund M-1200 X<->Y", {1, 2, 3, 3, 1}, 500,
         {1200000, 800000, 1200000, 1000000, 1200000, 1300000, 1200000, 1300000}},
        {0x300b, "This is default job for Zund XL-1200", {1, 2, 3, 4, 0}, 500,
         {1100000, 1200000, 1100000, 1200000, 2200000, 1200000, 2200000, 1200000}},
    };
    ScratchRoot root;
    for (const Case& c : cases) {
        std::unique_ptr<DRV_O_Father> drv(DRV_O_FindCreator(c.model)(root.Root(), root.Product(), "", "", 1));
        std::unique_ptr<DRV_O_JobRec> job(drv->CreateDefaultJob());
        ASSERT_NE(nullptr, job);
        EXPECT_STREQ(c.name, job->Name);
        EXPECT_EQ(-1, job->JobId);
        EXPECT_EQ(-1, job->HardwareJob);
        for (int i = 0; i < 32; ++i)
            EXPECT_EQ(c.tools[i < 4 ? i : 4], job->Tools[i].DeviceTool) << c.name << " layer " << i;
        // Layer 31 is the last one, so this also shows that the defaults are filled in to the end
        // of the tool table.
        EXPECT_EQ(c.force, job->Tools[31].PenForce) << c.name;
        EXPECT_EQ(45.0f, job->Tools[3].PenDownSpeed);
        EXPECT_EQ(50, job->Tools[2].PenUpDelayAfter);
        EXPECT_EQ(0x0000FFu, job->Tools[3].Color);
        EXPECT_EQ(100u, job->Tools[17].ToolWait);
        EXPECT_EQ(0, job->LineTypeLayers[0]);
        EXPECT_EQ(-1, job->LineTypeLayers[2]);
        // No real page has a width of 0, so a first entry of 0 marks a model without page sizes of
        // its own.
        const int32_t* pages = c.pages[0] ? c.pages : nullptr;
        for (int i = 0; i < 8; ++i) {
            if (pages)
                EXPECT_EQ(pages[i], job->PageSize[i]) << c.name << " " << i;
            else
                EXPECT_EQ(i % 2 ? drv->GetAreaY() : drv->GetAreaX(), job->PageSize[i]) << c.name;
        }
        // The loop above compares this model only with the driver's own area. A fixed number here
        // also catches a wrong area, which would otherwise agree with itself.
        if (c.model == 0x3001) {
            EXPECT_EQ(area1200[7], job->PageSize[7]);
        }
    }
}

TEST(CuttingZund, StreamsForTheReadBack)
{
    // Device labels on: the label goes out as commands.
    KeepStream("zund_1200.plt", FileAndPty(0x3001, [](DRV_O_DERODA& d) { SquarePage(d, true); }, nullptr, FontOn));
    KeepStream("zund_m800.plt", FileAndPty(0x3009, Square));
    // Kept with a stored job, so this stream carries "SJ 2;" and "PU;SP1;" in place of the full
    // tool block.
    KeepStream("zund_lc2400.plt", FileAndPty(0x3004, Square, HardwareJob1));
}
