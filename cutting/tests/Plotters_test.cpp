// The Graphtec, Roland PNC and Comelz models: golden streams of station-order runs on the File
// method and the fake cutter, the edge values of their tool blocks and point forms, and streams
// for the hp2xx and rs274 read-backs.
#include "cutting/api/DRV_O_Factory.h"
#include "cutting/models/DRV_O_Comelz.h"
#include "cutting/output/DRV_O_Output.h"

#include "cutting/tests/ModelStation.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {
void ExampleLine(DRV_O_DERODA& d)
{
    LinePage(d, {tagL3POINT(10000, 20000, 0), tagL3POINT(50000, 20000, 0)});
}

void Square(DRV_O_DERODA& d)
{
    SquarePage(d, true);
}

std::unique_ptr<DRV_O_Father> Make(uint32_t model, const ScratchRoot& root)
{
    return std::unique_ptr<DRV_O_Father>(DRV_O_FindCreator(model)(root.Root(), root.Product(), "", "", 1));
}

ATR Drill(uint16_t pen, int down)
{
    ATR a = Pen(pen, down);
    a.SetDrill(1);
    return a;
}
}  // namespace

TEST(CuttingPlotters, GoldenStreams)
{
    const std::string e = "\x03\r\n";
    const std::string graphtecBlock = "J1" + e + "!10,1" + e + "*5,20,1" + e + "FC1,1,1" + e + "FD0" + e;
    const std::string comelzInit =
        "\x1b.(\x1b.@9999;2:\x1b.P3:\x1b.J\x1b.KIN;\x1b.M50;;10:\x1b.@9999;1:\r\nDF;AP7;\r\n";
    struct Case
    {
        uint32_t model;
        const char* name;
        std::string stream;
    };
    const Case cases[] = {
        {0x4001, "Graphtec 2200-50", ":" + e + graphtecBlock + "M400,800" + e + "D2000,800" + e + "H" + e},
        {0x4002, "Graphtec 5000 series", ":" + e + graphtecBlock + "M400,800" + e + "D2000,800" + e + "H" + e},
        {0x4003, "Graphtec 2200-90",
         ":" + e + "J1" + e + "!4,1" + e + "*3,20,1" + e + "FC1,2,1" + e + "FD300" + e + "M400,800" + e + "D2000,800" +
             e + "H" + e},
        {0x4004, "Graphtec 2200-200",
         ":" + e + "J1" + e + "!4,1" + e + "*3,20,1" + e + "FC1,2,1" + e + "FD300" + e + "M400,800" + e + "D2000,800" +
             e + "H" + e},
        {0x5001, "Roland PNC-1610",
         "IN;\r\nPU;\r\n!ST0;\r\nVS70;\r\n!FS10;\r\nPU400,800;\r\nPD2000,800;\r\nPU 0,0;\r\nPU 0,0;\r\n"},
        {0x5002, "Roland PNC-1910",
         "IN;\r\nPU;\r\n!ST0;\r\nVS70;\r\n!FS10;\r\nPU400,800;\r\nPD2000,800;\r\nPU 0,0;\r\nPU 0,0;\r\n"},
        {0x6001, "Comelz", comelzInit + "PU;SP1;\r\nPU400,800;\r\nPD2000,800;\r\nPU;\r\nSP;PU0,0;NR;\x1b.)\r\n"},
        // Millimetres with the default "unit" 100; a move on tool 0 is G01, a cut has no G word.
        {0x6002, "Comelz G-code", "G01 X10.00 Y20.00\r\nX50.00 Y20.00\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.stream, FileAndPty(c.model, ExampleLine)) << c.name;
        ScratchRoot root;
        EXPECT_STREQ(c.name, Make(c.model, root)->GetName());
    }
    // Roland with a job stored in the cutter: the pen alone.
    EXPECT_EQ("IN;\r\nPU;\r\nPU;SP1;\r\nPU400,800;\r\nPD2000,800;\r\nPU 0,0;\r\nPU 0,0;\r\n",
              FileAndPty(0x5001, ExampleLine, [](DRV_O_JobRec& j) { j.HardwareJob = 2; }));
}

TEST(CuttingPlotters, Constants)
{
    struct Case
    {
        uint32_t model;
        int32_t maxTools, areaX, areaY;
        uint8_t jobPages;
        uint32_t unit, font, timeOut;
        int32_t units0;
        const char* job;
    };
    const Case cases[] = {
        {0x4001, 2, 590000, 430000, 0, 40, 0, 100, 10, "This is default job for Graphtec 2200-50"},
        {0x4002, 2, 590000, 430000, 0, 40, 0, 100, 40, "This is default job for Graphtec 5000 Series"},
        {0x4003, 2, 590000, 430000, 0, 40, 0, 100, 10, "This is default job for Graphtec 2200-90"},
        {0x4004, 2, 590000, 430000, 0, 40, 0, 100, 10, "This is default job for Graphtec 2200-200"},
        {0x5001, 2, 923000, 618000, 255, 40, 1, 10, 40, "This is default job for Roland PNC 1610"},
        {0x5002, 2, 1228000, 1000000, 255, 40, 1, 10, 40, "This is default job for Roland PNC 1910"},
        {0x6001, 2, 402000, 274000, 0, 40, 1, 100, 40, "This is default job for Comelz"},
        {0x6002, 2, 402000, 274000, 0, 100, 1, 100, 100, "This is default job for Comelz G-code"},
    };
    ScratchRoot root;
    for (const Case& c : cases) {
        std::unique_ptr<DRV_O_Father> drv = Make(c.model, root);
        EXPECT_EQ(c.maxTools, drv->GetMaxTools()) << c.job;
        EXPECT_EQ(c.areaX, drv->GetAreaX()) << c.job;
        EXPECT_EQ(c.areaY, drv->GetAreaY()) << c.job;
        EXPECT_EQ(c.jobPages, drv->GetJobPageMode()) << c.job;
        EXPECT_EQ(c.unit, drv->GetDefaultUnit()) << c.job;
        EXPECT_EQ(c.font, drv->GetDefaultFontGenerator()) << c.job;
        EXPECT_EQ(c.timeOut, drv->GetDefaultTimeOut()) << c.job;
        EXPECT_EQ(c.units0, drv->GetUnitList()[0]) << c.job;
        std::unique_ptr<DRV_O_JobRec> job(drv->CreateDefaultJob());
        EXPECT_STREQ(c.job, job->Name);
        EXPECT_EQ(-1, job->HardwareJob);
    }
    // Default jobs: the Graphtec variants, Roland's layers, the G-code's tool 1 on every layer.
    std::unique_ptr<DRV_O_JobRec> g90(Make(0x4003, root)->CreateDefaultJob());
    EXPECT_EQ(38, g90->Tools[1].PenForce);
    EXPECT_EQ(4.0f, g90->Tools[1].Acceleration);
    EXPECT_EQ(0x000080u, g90->Tools[3].Color);
    std::unique_ptr<DRV_O_JobRec> g5(Make(0x4002, root)->CreateDefaultJob());
    EXPECT_EQ(2, g5->Tools[1].DeviceTool);
    EXPECT_EQ(1, g5->Tools[2].DeviceTool);
    EXPECT_EQ(0x000080u, g5->Tools[6].Color);
    EXPECT_EQ(1, g5->Tools[0].FixedPattern);
    std::unique_ptr<DRV_O_JobRec> r(Make(0x5001, root)->CreateDefaultJob());
    EXPECT_EQ(0, r->LineTypeLayers[1]);
    EXPECT_EQ(-1, r->LineTypeLayers[2]);
    EXPECT_EQ(70.0f, r->Tools[5].PenSpeed);
    std::unique_ptr<DRV_O_JobRec> gc(Make(0x6002, root)->CreateDefaultJob());
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(1, gc->Tools[i].DeviceTool) << i;
    EXPECT_EQ(2, gc->LineTypeLayers[1]);
    EXPECT_EQ(0, gc->LineTypeLayers[2]);
    EXPECT_EQ(3, gc->PageSizeType);
    const int32_t pages[8] = {402000, 274000, 760000, 508000, 914000, 588000, 1500000, 1000000};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(pages[i], gc->PageSize[i]);
    // Without a time-out through the interface the Comelz waits 100 s for a write.
    Direct c(0x6001);
    ASSERT_NE(nullptr, c.drv->GetOutput());
    EXPECT_EQ(100000u, c.drv->GetOutput()->GetWriteWait());
}

TEST(CuttingPlotters, GraphtecEdgeValues)
{
    Direct d(0x4001);
    d.Job([](DRV_O_JobRec& j) {
        j.Tools[0].PenSpeed = 4.7f;
        j.Tools[0].BladeRotation = 300.0f;
        j.Tools[1].DeviceTool = 2;
        j.Tools[1].PenForce = 33;
        j.Tools[1].BladeOffset = 7;
    });
    EXPECT_EQ(1, d.Line({{tagL3POINT(1000, 2000, 0), Pen(1, 0)}, {tagL3POINT(1000, 2000, 0), Pen(1, 1)}}));
    EXPECT_EQ("J1\x03\r\n!4,1\x03\r\n*5,20,1\x03\r\nFC1,1,1\x03\r\nFD300\x03\r\nM40,80\x03\r\nD40,80\x03\r\n", d.Take());
    EXPECT_EQ(1, d.Line({{tagL3POINT(0, 0, 0), Pen(1, 1)}}));
    EXPECT_EQ("D0,0\x03\r\n", d.Take());
    EXPECT_EQ(1, d.Line({{tagL3POINT(0, 0, 0), Pen(2, 1)}}));
    EXPECT_EQ("J2\x03\r\n!10,2\x03\r\n*5,33,2\x03\r\nFC7,1,2\x03\r\nFD0\x03\r\nD0,0\x03\r\n", d.Take());
    // A failed first block write: nothing recorded, and the next point sends the whole block.
    d.rec.Out().failWriteAfter = d.rec.Out().writes;
    EXPECT_EQ(0, d.Line({{tagL3POINT(0, 0, 0), Pen(1, 1)}}));
    EXPECT_EQ(1, d.drv->GetLastToolSent());
    d.rec.Out().failWriteAfter = -1;
    EXPECT_EQ(1, d.Line({{tagL3POINT(0, 0, 0), Pen(1, 1)}}));
    EXPECT_EQ("J1\x03\r\n!4,1\x03\r\n*5,20,1\x03\r\nFC1,1,1\x03\r\nFD300\x03\r\nD0,0\x03\r\n", d.Take());
    // Texts are stroked with the font generator on too.
    Direct f(0x4001, 0, FontOn);
    EXPECT_EQ(1u, f.drv->GetFontGenerator());
    tagA3POINT pos(1000.0f, 2000.0f, 0.0f, ATR()), dir(1, 0, 0, ATR());
    EXPECT_EQ(1, f.drv->PutText("AB", pos, dir, 10, 0, 1));
    std::string text = f.Take();
    EXPECT_NE(std::string::npos, text.find("D")) << text;
    EXPECT_EQ(std::string::npos, text.find("LB"));
    // The page marks.
    EXPECT_EQ(1, d.drv->BeginPage(DRV_O_DERODA::ST_Job));
    EXPECT_EQ(1, d.drv->EndPage());
    EXPECT_EQ(":\x03\r\nH\x03\r\n", d.Take());
}

TEST(CuttingPlotters, RolandAndComelzEdgeValues)
{
    Direct d(0x5001);
    const std::pair<float, const char*> lifts[] = {{-1.0f, ""}, {0.0f, "AU 0;\r\n"}, {45.4f, "AU 45;\r\n"}};
    for (const auto& l : lifts) {
        d.Job([&](DRV_O_JobRec& j) { j.Tools[0].PenLiftAngle = l.first; });
        d.drv->SetLastToolSent(-1);
        EXPECT_EQ(1, d.Line({{tagL3POINT(0, 0, 0), Pen(1, 0)}}));
        EXPECT_EQ(std::string("!ST0;\r\nVS70;\r\n!FS10;\r\n") + l.second + "PU0,0;\r\n", d.Take()) << l.first;
    }
    // A second line and a new page on the same tool: no tool commands.
    EXPECT_EQ(1, d.drv->BeginPage(DRV_O_DERODA::ST_Job));
    EXPECT_EQ(1, d.Line({{tagL3POINT(0, 0, 0), Pen(1, 0)}}));
    EXPECT_EQ("PU0,0;\r\n", d.Take());
    // Comelz HP-GL: device tool index 1 of its two.
    Direct c(0x6001);
    c.Job([](DRV_O_JobRec& j) { j.Tools[1].DeviceTool = 2; });
    EXPECT_EQ(1, c.Line({{tagL3POINT(0, 0, 0), Pen(2, 0)}}));
    EXPECT_EQ("PU;SP2;\r\nPU0,0;\r\n", c.Take());
}

TEST(CuttingPlotters, ComelzGCodeLines)
{
    Direct d(0x6002);
    d.Job([](DRV_O_JobRec& j) {
        j.Tools[1].DeviceTool = 2;
        j.Tools[2].DeviceTool = 3;
    });
    EXPECT_EQ(1, d.Line({{tagL3POINT(12340, 2000, 0), Pen(1, 0)}, {tagL3POINT(12340, 2000, 0), Pen(1, 1)}}));
    EXPECT_EQ("G01 X12.34 Y2.00\r\nX12.34 Y2.00\r\n", d.Take());
    EXPECT_EQ(1, d.Line({{tagL3POINT(1000, 1000, 0), Pen(2, 0)}, {tagL3POINT(2000, 1000, 0), Pen(3, 0)}}));
    EXPECT_EQ("G06 X1.00 Y1.00\r\nG05 X2.00 Y1.00\r\n", d.Take());
    // Drills: N09, N49, N30 by tool; a drill point without pen-down is dropped.
    EXPECT_EQ(1, d.Line({{tagL3POINT(1000, 1000, 0), Drill(1, 1)},
                         {tagL3POINT(2000, 1000, 0), Drill(2, 1)},
                         {tagL3POINT(3000, 1000, 0), Drill(3, 1)},
                         {tagL3POINT(4000, 1000, 0), Drill(3, 0)}}));
    EXPECT_EQ("N09 X1.00 Y1.00\r\nN49 X2.00 Y1.00\r\nN30 X3.00 Y1.00\r\n", d.Take());
    // The label line, as high as the plotters' label text (30 x 7 mils: 5.33 mm, not the 0.21 mm
    // of 30 x 7 micrometres); control bytes would end it and run the rest as lines of their own.
    int32_t tool = d.drv->GetLastToolSent(), type = d.drv->GetCurrentLineType();
    tagA3POINT pos(100000.0f, 50000.0f, 0.0f, ATR()), dir(0, 1, 0, ATR());
    EXPECT_EQ(1, d.drv->WriteText("P1\r\nG01 X0", pos, dir, 30, 0, 1));
    EXPECT_EQ("T01 X100.00 Y50.00 H5.33 R0.76 A1.57 P1G01 X0\r\n", d.Take());
    EXPECT_EQ(tool, d.drv->GetLastToolSent());
    EXPECT_EQ(type, d.drv->GetCurrentLineType());
    // With the tool offsets of the layer.
    d.Job([](DRV_O_JobRec& j) {
        j.Tools[0].OffsetX = 500;
        j.Tools[0].OffsetY = -250;
    });
    d.drv->SetLastToolSent(-1);
    EXPECT_EQ(1, d.Line({{tagL3POINT(10000, 20000, 0), Pen(1, 1)}}));
    EXPECT_EQ("X9.50 Y20.25\r\n", d.Take());
    // Millimetres print as "%.2f" would, the halves of a hundredth included.
    d.Job([](DRV_O_JobRec&) {});
    d.drv->SetLastToolSent(-1);
    for (int32_t um : {0, 5, -5, 12345, -12345, 15, 25, 995, 1005, -1, 2147000000, -2147000000, 123456789}) {
        EXPECT_EQ(1, d.Line({{tagL3POINT(um, -um, 0), Pen(1, 1)}}));
        char want[160];
        double v = d.drv->ToDevice(um) / 100.0, w = d.drv->ToDevice(-um) / 100.0;
        snprintf(want, sizeof(want), "X%.2f Y%.2f\r\n", v, w);
        EXPECT_EQ(want, d.Take()) << um;
    }
    // On the preview: records, no label, no bytes.
    Direct p(0x6002, 1);
    EXPECT_EQ(1, p.drv->WriteText("A", pos, dir, 30, 0, 1));
    EXPECT_TRUE(p.rec.Out().records.empty());
    EXPECT_EQ(1, p.Line({{tagL3POINT(1000, 1000, 0), Drill(1, 0)}}));
    EXPECT_EQ(1, RecordCounts(p.rec.Out())[PC_MOVE]);
    EXPECT_EQ("", p.Take());
}

TEST(CuttingPlotters, StreamsForTheReadBack)
{
    KeepStream("graphtec_2200.gpgl", FileAndPty(0x4001, Square));
    KeepStream("roland_1610.plt", FileAndPty(0x5001, Square));
    KeepStream("comelz.plt", FileAndPty(0x6001, Square));
    // A square, drill points (one without pen-down) and a label.
    KeepStream("comelz.gcode", FileAndPty(0x6002, [](DRV_O_DERODA& d) {
                   SquarePage(d, true);
                   EXPECT_EQ(1, d.NewPage(DRV_O_DERODA::ST_Job));
                   tagL3POINT pts[3] = {tagL3POINT(15000, 25000, 0), tagL3POINT(45000, 35000, 0),
                                        tagL3POINT(30000, 30000, 0)};
                   ATR atrs[3] = {Drill(1, 1), Drill(1, 1), Drill(1, 0)};
                   EXPECT_EQ(1, d.WriteLine(pts, atrs, 3, DRV_O_DERODA::LT_Drill));
                   EXPECT_EQ(1, d.EndPage());
               }));
}
