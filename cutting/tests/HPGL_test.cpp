// The HP-GL models: golden streams of station-order runs on every channel, the edge values of
// the command language, and streams for the hp2xx read-back (hpgl_hp2xx_check).
#include "cutting/DRV_O_DERODA.h"
#include "cutting/api/DRV_O_Factory.h"
#include "cutting/models/DRV_O_HPGL.h"
#include "cutting/output/DRV_O_Output.h"

#include "cutting/tests/CuttingFixtures.h"
#include "cutting/tests/ModelStation.h"
#include "cutting/tests/TestModel.h"

#include "common/tests/support/PtyRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

namespace {
const char* const CRLF = "\r\n";

// The Part's example page: one line on device tool 1.
void ExamplePage(DRV_O_DERODA& d)
{
    EXPECT_EQ(1, d.NewPage(DRV_O_DERODA::ST_Job));
    tagL3POINT pts[2] = {tagL3POINT(2500, 5000, 0), tagL3POINT(10000, 5000, 0)};
    ATR atrs[2] = {Pen(1, 0), Pen(1, 1)};
    EXPECT_EQ(1, d.WriteLine(pts, atrs, 2, DRV_O_DERODA::LT_Boundary));
    EXPECT_EQ(1, d.EndPage());
}

// A richer page: a mid-line tool change, an arc each way, a quarter of 89.9 degrees, a label.
void RichPage(DRV_O_DERODA& d)
{
    EXPECT_EQ(1, d.NewPage(DRV_O_DERODA::ST_Job));
    tagL3POINT line[4] = {tagL3POINT(0, 0, 0), tagL3POINT(50000, 0, 0), tagL3POINT(50000, 25000, 0),
                          tagL3POINT(12345, -2012, 0)};
    ATR atrs[4] = {Pen(1, 0), Pen(1, 1), Pen(2, 1), Pen(2, 1)};
    EXPECT_EQ(1, d.WriteLine(line, atrs, 4, DRV_O_DERODA::LT_Normal));
    ATR up = Pen(1, 0);
    ATR down = Pen(1, 1);
    up.SetArc(1);
    down.SetArc(1);
    // Counter-clockwise quarter about (100 mm, 100 mm), radius 50 mm.
    EXPECT_EQ(1, d.WriteArc(tagL3POINT(150000, 100000, 0), up, tagL3POINT(100000, 100000, 0), down,
                            tagL3POINT(100000, 150000, 0), down, tagL3POINT(135355, 135355, 0),
                            DRV_O_DERODA::LT_Normal));
    // The same quarter run clockwise: three quarters the other way round.
    EXPECT_EQ(1, d.WriteArc(tagL3POINT(150000, 100000, 0), up, tagL3POINT(100000, 100000, 0), down,
                            tagL3POINT(100000, 150000, 0), down, tagL3POINT(64645, 64645, 0),
                            DRV_O_DERODA::LT_Normal));
    double a = 89.9 * 3.14159265358979 / 180.0;
    tagL3POINT end(static_cast<int32_t>(200000 + 50000 * std::cos(a)), static_cast<int32_t>(100000 + 50000 * std::sin(a)),
                   0);
    EXPECT_EQ(1, d.WriteArc(tagL3POINT(250000, 100000, 0), up, tagL3POINT(200000, 100000, 0), down, end, down,
                            tagL3POINT(235355, 135355, 0), DRV_O_DERODA::LT_Normal));
    tagL3POINT pos(20000, 60000, 0), dir(1, 0, 0);
    EXPECT_EQ(1, d.WriteText("Label 1", pos, dir, 10, 0, 1));
    EXPECT_EQ(1, d.ByPass("IN;", 3));
    EXPECT_EQ(1, d.EndPage());
}
}  // namespace

TEST(CuttingHPGL, ThePartsExampleOnEveryChannel)
{
    // The File method's file, the fake cutter's record and the printer's document.
    EXPECT_EQ(std::string("PU;SP1;\r\nPU100,200;\r\nPD400,200;\r\nPU;\r\nSP;NR;\r\n"),
              FilePtyAndPrinter(0x1000, ExamplePage));
}

TEST(CuttingHPGL, TheSameRunOnThePseudoTerminalThePrinterAndThePreview)
{
    FilePtyAndPrinter(0x1001, RichPage, SecondTool);
    // On the preview: records, no bytes; the label is stroked.
    RecordingOutput rec;
    Station p(0x1001, DRV_O_Output::M_FILE, TempPath("never.plt"));
    p.Connect(1);
    RichPage(*p.d);
    p.Finish();
    EXPECT_EQ("", rec.Out().bytes);
    RecordCounts codes(rec.Out());
    EXPECT_GT(codes[PC_PEN], 0);
    EXPECT_GT(codes[PC_DRAW], 3);  // the line gives 3 draws, the stroked label the rest
    EXPECT_EQ(3, codes[PC_ARC_DIRECTION]);
    EXPECT_EQ(1, codes[PC_NEWPAGE]);
    EXPECT_EQ(1, codes[PC_ENDPAGE]);
}

TEST(CuttingHPGL, Hp7475ConnectionAndRichPage)
{
    std::string file = TempPath("hp7475.plt");
    Station s(0x1001, DRV_O_Output::M_FILE, file, SecondTool);
    s.Connect();
    RichPage(*s.d);
    s.Finish();
    std::string out = ReadFileBytes(file);
    const std::string init = "\x1b.(\x1b.@9999;1:\x1b.P3:\x1b.J\x1b.KIN;\x1b.M50;;10:\x1b.@9999;1:\r\nDF;AP7;\r\n";
    EXPECT_EQ(0u, out.find(init));
    EXPECT_EQ(out.size() - 17, out.rfind("SP;PU0,0;NR;\x1b.)\r\n"));
    // The tool change in mid-line, the points after it still written by the first record.
    EXPECT_NE(std::string::npos, out.find("PU;SP1;\r\nPU0,0;\r\nPD2000,0;\r\nPU;SP2;\r\nPD2000,1000;\r\nPD494,-80;\r\n"));
    // Labels: device commands of the HP 7475 (its font generator is on).
    EXPECT_NE(std::string::npos, out.find("PU800,2400;\r\nDT\x03;\r\nSL0.000000;\r\n"));
    EXPECT_NE(std::string::npos, out.find("DI1.000000,0.000000;\r\nSI0.135130,0.177802;\r\nLBLabel 1\x03;\r\n"));
    KeepStream("hpgl_7475.plt", out);
}

TEST(CuttingHPGL, GeneralNativeArcs)
{
    std::string file = TempPath("general.plt");
    Station s(0x1000, DRV_O_Output::M_FILE, file, SecondTool);
    s.Connect();
    RichPage(*s.d);
    s.Finish();
    std::string out = ReadFileBytes(file);
    EXPECT_NE(std::string::npos, out.find("PU6000,4000;\r\nPD;\r\nAA4000,4000,90;\r\n"));
    EXPECT_NE(std::string::npos, out.find("PU6000,4000;\r\nPD;\r\nAA4000,4000,-270;\r\n"));
    EXPECT_NE(std::string::npos, out.find("PU10000,4000;\r\nPD;\r\nAA8000,4000,89.9"));
    KeepStream("hpgl_general.plt", out);
}

TEST(CuttingHPGL, EdgeValues)
{
    const std::pair<float, const char*> steps[] = {
        {493.8f, "494"}, {-80.48f, "-80"}, {0.5f, "1"}, {-0.5f, "-1"}, {1.5f, "2"}, {2.5f, "3"},
        {-2.5f, "-3"},   {-0.4f, "0"},     {0.0f, "0"}, {-0.0f, "0"},
        {1234.5f, "1235"}, {-1234.5f, "-1235"}, {0.49999997f, "0"}, {8388607.5f, "8388608"},
        {1e16f, "10000000272564224"},
        // Where the digits grow by one, and both sides of 2^31 and 2^32.
        {9.5f, "10"}, {99.5f, "100"}, {-999.5f, "-1000"}, {99999.5f, "100000"}, {1e9f, "1000000000"},
        {-1e9f, "-1000000000"}, {2147483520.0f, "2147483520"}, {-2147483520.0f, "-2147483520"},
        {2147483648.0f, "2147483648"}, {-2147483648.0f, "-2147483648"}, {4294967296.0f, "4294967296"},
    };
    for (const auto& s : steps)
        EXPECT_EQ(s.second, DRV_O_StepText(s.first)) << s.first;
    EXPECT_EQ("90", DRV_O_AngleText(90.0));
    EXPECT_EQ("-90", DRV_O_AngleText(-90.0));
    EXPECT_EQ("89.9", DRV_O_AngleText(89.9));
    EXPECT_EQ("0", DRV_O_AngleText(-0.0001));
    EXPECT_EQ("ab c", DRV_O_LabelText("a\x03" "b\r\n c"));
    // The fixed-point printer writes what printf writes, halves of the last place included.
    for (double v : {0.0, -0.0, 0.5, 1.5, 2.5, -2.5, 0.125, 0.0625, 12.345, 89.9, -270.0, 1e-9, -1e-9, 123456.789,
                     1e20, -3.4e38, 1e15, -1e15, 1e16, HUGE_VAL, -HUGE_VAL, std::nan("")}) {
        for (int d = 0; d <= 3; ++d) {
            char want[80], got[80];
            snprintf(want, sizeof(want), "%.*f", d, v);
            *DRV_O_PutFixed(got, v, d) = '\0';
            EXPECT_STREQ(want, got) << v << " " << d;
        }
    }
    // Coordinates as a cutter sends them, many of them near a half of the last place.
    int mismatches = 0;
    for (int i = -300000; i <= 300000; i += 7) {
        const double mm = static_cast<double>(100.0f * (static_cast<float>(i) / 1000.0f)) / 100.0;
        for (double v : {mm, static_cast<double>(i) / 1000.0, mm / 10.0}) {
            for (int d = 1; d <= 3; ++d) {
                char want[80], got[80];
                snprintf(want, sizeof(want), "%.*f", d, v);
                *DRV_O_PutFixed(got, v, d) = '\0';
                if (strcmp(want, got) != 0 && ++mismatches < 5)
                    ADD_FAILURE() << v << " " << d << ": " << want << " written " << got;
            }
        }
    }
    EXPECT_EQ(0, mismatches);

    ScratchRoot root;
    DRV_O_HP_General hp(root.Root(), root.Product(), TempPath("edge_jobs.bin").c_str(), "", 1);
    char big[600];
    memset(big, 'x', sizeof(big) - 1);
    big[599] = '\0';
    char out[500];
    EXPECT_EQ(498u, strlen(hp.FormatCommand(big, out, 500)));
    std::unique_ptr<DRV_O_JobRec> job(hp.CreateDefaultJob());
    EXPECT_STREQ("This is default job for HP-GL compatible", job->Name);
    EXPECT_EQ(0x000080u, job->Tools[6].Color);
    EXPECT_EQ(10000000, job->PageSize[4]);
    DRV_O_HP_7475 hp7(root.Root(), root.Product(), TempPath("edge_jobs.bin").c_str(), "", 1);
    std::unique_ptr<DRV_O_JobRec> job7(hp7.CreateDefaultJob());
    EXPECT_EQ(0u, job7->Tools[6].Color);
    EXPECT_EQ(402000, job7->PageSize[0]);
}

TEST(CuttingHPGL, ToolCommandsAndPenStates)
{
    Direct d(0x1000);
    tagL3POINT a(12345, -2012, 0), b(0, 0, 0);
    EXPECT_EQ(1, d.Line({{a, Pen(1, 0)}, {b, Pen(1, 1)}}));
    EXPECT_EQ(1, d.Line({{b, Pen(1, 0)}, {a, Pen(1, 1)}}));
    EXPECT_EQ("PU;SP1;\r\nPU494,-80;\r\nPD0,0;\r\nPU0,0;\r\nPD494,-80;\r\n", d.rec.Out().bytes);
    d.rec.Out().bytes.clear();
    // A first point whose pen has no tool: nothing, and done.
    EXPECT_EQ(1, d.Line({{a, Pen(0, 1)}, {b, Pen(1, 1)}}));
    EXPECT_EQ("", d.rec.Out().bytes);
    // A record with the tool up gives moves only; one whose tool is off serves no pen at all.
    DRV_O_JobRec job = *d.drv->GetDefaultJob();
    job.JobId = 50;
    job.Tools[0].ToolUp = 1;
    d.drv->UseJob(&job);
    d.rec.Out().bytes.clear();
    EXPECT_EQ(1, d.Line({{a, Pen(1, 1)}, {b, Pen(1, 1)}}));
    EXPECT_EQ("PU;SP1;\r\nPU494,-80;\r\nPU0,0;\r\n", d.rec.Out().bytes);
    job.Tools[0].ToolUp = 0;
    job.Tools[0].ToolOff = 1;
    d.drv->UseJob(&job);
    d.rec.Out().bytes.clear();
    EXPECT_EQ(1, d.Line({{a, Pen(1, 1)}, {b, Pen(1, 1)}}));
    EXPECT_EQ("", d.rec.Out().bytes);
    // With the line type's layer in force, a layer whose record is off or has no device tool
    // still gives its index: moves only.
    d.drv->SetLineTypeSupport(1);
    for (int kind = 0; kind < 2; ++kind) {
        job = *d.drv->GetDefaultJob();
        job.JobId = 60 + kind;
        job.LineTypeLayers[4] = 3;  // Normal on layer 3
        if (kind == 0)
            job.Tools[3].DeviceTool = 0;
        else
            job.Tools[3].ToolOff = 1;
        d.drv->UseJob(&job);
        d.rec.Out().bytes.clear();
        EXPECT_EQ(1, d.Line({{a, Pen(1, 1)}, {b, Pen(1, 1)}}));
        EXPECT_EQ(kind == 0 ? "PU;SP4;\r\nPU494,-80;\r\nPU0,0;\r\n" : "PU494,-80;\r\nPU0,0;\r\n", d.rec.Out().bytes)
            << kind;
    }
    d.rec.Out().bytes.clear();
    EXPECT_EQ(1, d.drv->EndPage());
    EXPECT_EQ("PU;\r\n", d.rec.Out().bytes);
}

TEST(CuttingHPGL, LabelsInFourDirections)
{
    Direct d(0x1001);
    struct Case
    {
        float dx, dy;
        int slant;
        const char* di;
        const char* sl;
    };
    const Case cases[] = {
        {1, 0, 0, "DI1.000000,0.000000;", "SL0.000000;"},
        {0, 1, 1, "DI0.000000,1.000000;", "SL0.360000;"},
        {-1, 0, 0, "DI-1.000000,0.000000;", "SL0.000000;"},
        {0, -1, 0, "DI0.000000,-1.000000;", "SL0.000000;"},
    };
    for (const Case& c : cases) {
        d.rec.Out().bytes.clear();
        tagA3POINT pos(1000.9f, 2000.0f, 0.0f, ATR()), dir(c.dx, c.dy, 0.0f, ATR());
        EXPECT_EQ(1, d.drv->PutText("T\x03 x\r\nIN;", pos, dir, 10, c.slant, 1));
        const std::string& out = d.rec.Out().bytes;
        EXPECT_NE(std::string::npos, out.find(std::string("PU40,80;\r\nDT\x03;\r\n") + c.sl)) << out;
        EXPECT_NE(std::string::npos, out.find(std::string(c.di) + "\r\nSI0.135130,0.177802;\r\nLBT xIN;\x03;\r\n"))
            << out;
    }
}

TEST(CuttingHPGL, LabelTextsCannotRunAsCommands)
{
    // A piece's text that would end the label and draw to the origin: one label, read back by
    // hp2xx (hpgl_7475_labels.plt), with no stroke outside the square and the label's line.
    std::string out = FilePtyAndPrinter(0x1001, [](DRV_O_DERODA& d) {
        EXPECT_EQ(1, d.NewPage(DRV_O_DERODA::ST_Job));
        tagL3POINT pts[5] = {tagL3POINT(10000, 20000, 0), tagL3POINT(50000, 20000, 0), tagL3POINT(50000, 40000, 0),
                             tagL3POINT(10000, 40000, 0), tagL3POINT(10000, 20000, 0)};
        ATR atrs[5] = {Pen(1, 0), Pen(1, 1), Pen(1, 1), Pen(1, 1), Pen(1, 1)};
        EXPECT_EQ(1, d.WriteLine(pts, atrs, 5, DRV_O_DERODA::LT_Boundary));
        EXPECT_EQ(1, d.WriteText("A\x03;PD0,0;\r\nB\n", tagL3POINT(20000, 25000, 0), tagL3POINT(1, 0, 0), 10, 0, 1));
        EXPECT_EQ(1, d.EndPage());
    });
    EXPECT_NE(std::string::npos, out.find("LBA;PD0,0;B\x03;\r\n")) << out;
    KeepStream("hpgl_7475_labels.plt", out);
}
