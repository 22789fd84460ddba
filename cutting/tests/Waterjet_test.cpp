// The DH waterjet: the NC programs it hands to the loader library, byte for byte, in a
// station's order of calls against the test loader.
#include "cutting/DRV_O_DERODA.h"
#include "cutting/models/DRV_O_Waterjet.h"
#include "cutting/output/DRV_O_Output.h"

#include "cutting/tests/CuttingFixtures.h"
#include "cutting/tests/LoaderRig.h"
#include "cutting/tests/ModelStation.h"

#include "common/tests/support/SvTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

namespace {
struct JetStation
{
    LoaderRig rig;
    ScratchRoot root;
    std::unique_ptr<DRV_O_DERODA> d;
    explicit JetStation(const char* init = "", const char* endPage = "")
    {
        rig.Script("status 0\n");
        root.AddVCD(1, 0x7001, "Jet");
        std::string jobs = TempPath("jet_jobs.bin");
        DeleteFileA(jobs.c_str());
        root.SetDword("VCD\\VCD1", "LastWorkJob", static_cast<DWORD>(-2));
        root.SetString("VCD\\VCD1", "init string", init);
        root.SetString("VCD\\VCD1", "end page string", endPage);
        root.SetDword("VCD\\VCD1\\out", "method", 17);
        root.SetString("VCD\\VCD1\\out", "pathExtendCutterDriver", rig.Dir().c_str());
        d.reset(new DRV_O_DERODA("-1", root.Root(), root.Product(), MTH_Units::MM));
        d->SetLanguage(1033);
        EXPECT_GE(d->GetSerialNumber(), 12000);
        d->SetPathJobs(jobs.c_str());
        EXPECT_EQ(1, d->SelectVCD(1));
        d->SetCalibrateFn(DRV_O_CALIB_BUILTIN, 0);
        d->SetWMode(0);
        EXPECT_EQ(1, d->InitDriver());
        EXPECT_NE(nullptr, d->GetInfoVCD(1, MTH_Units::MM));
        EXPECT_EQ(1, d->SetUsePreview(0));
        EXPECT_EQ(1, d->ConnectDriver(nullptr, 1)) << d->GetError();
    }
    void Line(int32_t x0, int32_t y0, int down0, int32_t x1, int32_t y1, int down1, uint16_t pen = 1)
    {
        tagL3POINT pts[2] = {tagL3POINT(x0, y0, 0), tagL3POINT(x1, y1, 0)};
        ATR atrs[2] = {Pen(pen, down0), Pen(pen, down1)};
        EXPECT_EQ(1, d->WriteLine(pts, atrs, 2, DRV_O_DERODA::LT_Boundary));
    }
    void Page() { EXPECT_EQ(1, d->NewPage(DRV_O_DERODA::ST_Job)); }
    void EndPage() { EXPECT_EQ(1, d->EndPage()); }
    // Closes and gives the program the loader received ("(none)" when nothing was handed over).
    std::string Finish()
    {
        EXPECT_EQ(1, d->CloseDriver()) << d->GetError();
        EXPECT_EQ(1, d->FreeDriver());
        d.reset();
        EXPECT_EQ(0, rig.ProgramFilesLeft());
        for (const std::string& call : rig.Calls())
            if (call.compare(0, 12, "LoadProgram(") == 0)
                return rig.Program(1);
        return "(none)";
    }
};

// Keeps a program for the NC interpreter's read-back.
void Keep(const std::string& name, const std::string& program)
{
    std::ofstream(std::string(SV_TEST_BINARY_DIR) + "/waterjet_" + name + ".mcf", std::ios::binary) << program;
}

const char* const EXAMPLE =
    "N10 G00 X0.00 Y0.00 F100\r\nN11 G04 F100\r\nN12 S1\r\nN20 G01 X10.00 Y0.00 F10\r\n"
    "N30 G04 F100\r\nN31 S-1\r\nN32 G00 X0.0 Y0.0 F100\r\n";
}  // namespace

TEST(CuttingWaterjet, ThePartsExampleAndTheUserStrings)
{
    {
        JetStation s;
        s.Page();
        s.Line(0, 0, 0, 10000, 0, 1);
        s.EndPage();
        std::string program = s.Finish();
        EXPECT_EQ(std::string(EXAMPLE) + "N40 S-6\r\n", program);
        Keep("example", program);
    }
    {
        // The init string is numbered from 10 on and the next N is 20.
        JetStation s("A;B");
        s.Page();
        s.Line(0, 0, 0, 10000, 0, 1);
        s.EndPage();
        EXPECT_EQ("N10 A\r\nN11 B\r\nN20 G00 X0.00 Y0.00 F100\r\nN21 G04 F100\r\nN22 S1\r\n"
                  "N30 G01 X10.00 Y0.00 F10\r\nN40 G04 F100\r\nN41 S-1\r\nN42 G00 X0.0 Y0.0 F100\r\nN50 S-6\r\n",
                  s.Finish());
    }
    {
        // The end-page string is numbered on from the home line.
        JetStation s("", "C;D");
        s.Page();
        s.Line(0, 0, 0, 10000, 0, 1);
        s.EndPage();
        // N is 40 after the end-page string; the program end is then N50.
        EXPECT_EQ(std::string(EXAMPLE) + "N33 C\r\nN34 D\r\nN50 S-6\r\n", s.Finish());
    }
}

TEST(CuttingWaterjet, JetCodesAndPages)
{
    {
        // Layer 1 cuts with jet code 8: its switch-off is S-8 then E16.
        JetStation s;
        s.Page();
        tagL3POINT pts[3] = {tagL3POINT(0, 0, 0), tagL3POINT(10000, 0, 0), tagL3POINT(10000, 5000, 0)};
        ATR atrs[3] = {Pen(2, 0), Pen(2, 1), Pen(2, 0)};
        EXPECT_EQ(1, s.d->WriteLine(pts, atrs, 3, DRV_O_DERODA::LT_Boundary));
        s.EndPage();
        std::string program = s.Finish();
        EXPECT_EQ("N10 G00 X0.00 Y0.00 F100\r\nN11 G04 F100\r\nN12 S8\r\nN20 G01 X10.00 Y0.00 F10\r\n"
                  "N21 S-8\r\nN22 E16\r\nN30 G00 X10.00 Y5.00 F100\r\n"
                  "N40 G04 F100\r\nN41 S-8\r\nN42 E16\r\nN43 G00 X0.0 Y0.0 F100\r\nN50 S-6\r\n",
                  program);
        Keep("layer1", program);
    }
    {
        // The second page starts pen-down: the page end switched the jet off, so it is switched
        // on again before the cut.
        JetStation s;
        s.Page();
        s.Line(0, 0, 0, 10000, 0, 1);
        s.EndPage();
        s.Page();
        s.Line(20000, 0, 1, 30000, 0, 1);
        s.EndPage();
        std::string program = s.Finish();
        EXPECT_EQ(std::string(EXAMPLE) +
                      "N33 G04 F100\r\nN34 S1\r\nN40 G01 X20.00 Y0.00 F10\r\nN41 G01 X30.00 Y0.00\r\n"
                      "N50 G04 F100\r\nN51 S-1\r\nN52 G00 X0.0 Y0.0 F100\r\nN60 S-6\r\n",
                  program);
        Keep("twopages", program);
    }
    {
        // An empty last page: the run is still handed over.
        JetStation s;
        s.Page();
        s.Line(0, 0, 0, 10000, 0, 1);
        s.EndPage();
        s.Page();
        s.EndPage();
        EXPECT_EQ(std::string(EXAMPLE) + "N40 G04 F100\r\nN41 S-1\r\nN42 G00 X0.0 Y0.0 F100\r\nN50 S-6\r\n",
                  s.Finish());
    }
}

TEST(CuttingWaterjet, StopThenCloseHandsNothingOver)
{
    JetStation s;
    s.Page();
    s.Line(0, 0, 0, 10000, 0, 1);
    s.rig.ClearLog();
    EXPECT_EQ(1, s.d->Stop());
    EXPECT_EQ(std::vector<std::string>{"StopProgram()"}, s.rig.Calls());
    EXPECT_EQ("(none)", s.Finish());
}

TEST(CuttingWaterjet, AStopThatFailsIsReported)
{
    LoaderRig rig("nofault");
    JetStation s;
    // The VCD names the library without ClearFault.
    s.root.SetString("VCD\\VCD1\\out", "pathExtendCutterDriver", rig.Dir().c_str());
    s.d->CloseDriver();
    rig.Script("status 0\n");
    EXPECT_EQ(1, s.d->ConnectDriver(nullptr, 1)) << s.d->GetError();
    EXPECT_EQ(0, s.d->Stop());
    EXPECT_STREQ("Cutting DLL function missing.", s.d->GetErrorTxt(s.d->GetError()));
    s.d->CloseDriver();
}

TEST(CuttingWaterjet, FormatCommand)
{
    ScratchRoot root;
    DRV_O_DH_WATERJET jet(root.Root(), root.Product(), "", "", 1);
    std::string longPiece(150, 'L');
    struct Case
    {
        std::string source;
        int size;
        std::string expected;
        int next;
    } cases[] = {
        {"A;B", 500, "N10 A\r\nN11 B\r\n", 20},
        {";A;;B;", 500, "N10 A\r\nN11 B\r\n", 20},
        {longPiece, 500, "N10 " + longPiece + "\r\n", 20},
        // The last piece does not fit: dropped, N moves on to the next tens.
        {"AAAA;BBBB", 16, "N10 AAAA\r\n", 20},
        // A piece ending at ';' does not fit: the command ends there, N stays.
        {"AAAA;BBBB;C", 16, "N10 AAAA\r\n", 11},
    };
    for (const Case& c : cases) {
        jet.GetInitString();  // N back to 10
        std::vector<char> out(static_cast<size_t>(c.size), 'x');
        jet.FormatCommand(c.source.c_str(), out.data(), c.size);
        EXPECT_EQ(c.expected, std::string(out.data())) << c.source;
        EXPECT_EQ(c.next, jet.GetBlockNumber()) << c.source;
    }
    EXPECT_EQ(0x7001u, jet.GetTypeCode());
    EXPECT_STREQ("WaterJet", jet.GetName());
    EXPECT_TRUE(jet.UsesExternalDll());
    EXPECT_STREQ("WJLoader.dll", jet.GetExternalDllName());
    EXPECT_EQ(1570000, jet.GetAreaX());
    EXPECT_EQ(820000, jet.GetAreaY());
    std::unique_ptr<DRV_O_JobRec> job(jet.CreateDefaultJob());
    EXPECT_EQ(1, job->Tools[0].DeviceTool);
    EXPECT_EQ(2, job->Tools[1].DeviceTool);
    EXPECT_EQ(3, job->Tools[2].DeviceTool);
    EXPECT_EQ(0x008000u, job->Tools[5].Color);
    EXPECT_EQ(1570000, job->PageSize[6]);
}

TEST(CuttingWaterjet, CoordinatesArePrintedAsPrintfWould)
{
    // Ties of the last decimal, values that round to zero from below, large and odd values.
    std::vector<int32_t> values = {0, 125, 135, -125, -1, -4, 5, 15, 1005, 2675, 999995, -999995, 1569999, 7, -7};
    unsigned seed = 3;
    // Enough points for the block numbers to pass 99 and 999.
    for (int i = 0; i < 1200; ++i) {
        seed = seed * 1103515245u + 12345u;
        values.push_back(static_cast<int32_t>(seed >> 8) % 3000000 - 1500000);
    }
    JetStation s;
    s.Page();
    std::vector<tagL3POINT> pts;
    std::vector<ATR> atrs;
    for (size_t i = 0; i < values.size(); ++i) {
        pts.push_back(tagL3POINT(values[i], values[values.size() - 1 - i], 0));
        atrs.push_back(Pen(1, i > 0));
    }
    EXPECT_EQ(1, s.d->WriteLine(pts.data(), atrs.data(), static_cast<int>(pts.size()), DRV_O_DERODA::LT_Boundary));
    s.EndPage();
    std::string program = s.Finish();
    std::string expected;
    char line[200];
    int n = 10;
    for (size_t i = 0; i < pts.size(); ++i) {
        double x = 1.0f * (static_cast<float>(pts[i].x) / 1000.0f);
        double y = 1.0f * (static_cast<float>(pts[i].y) / 1000.0f);
        if (i == 0)
            snprintf(line, sizeof(line), "N%d G00 X%.2f Y%.2f F100\r\nN11 G04 F100\r\nN12 S1\r\n", n, x, y);
        else if (i == 1)
            snprintf(line, sizeof(line), "N%d G01 X%.2f Y%.2f F10\r\n", n = 20, x, y);
        else
            snprintf(line, sizeof(line), "N%d G01 X%.2f Y%.2f\r\n", n, x, y);
        expected += line;
        ++n;
    }
    ASSERT_LT(expected.size(), program.size());
    EXPECT_EQ(expected, program.substr(0, expected.size()));
    Keep("coordinates", program);
}

TEST(CuttingWaterjet, NumbersAreWrittenAsPrintfWould)
{
    char ours[400], theirs[400];
    // Whole numbers ("%lld"): both ends of the range, signs, digit-count boundaries.
    std::vector<long long> whole = {0, 1, -1, 9, 10, 99, 100, 101, 4294967295ll, 4294967296ll, -4294967296ll,
                                    9223372036854775807ll, -9223372036854775807ll - 1};
    // Every digit count: each power of ten and the number before it, both signs.
    for (long long t = 10; t <= 1000000000000000000ll; t *= 10)
        for (long long v : {t - 1, t, t + 1})
            for (long long signed_ : {v, -v})
                whole.push_back(signed_);
    for (long long v : whole) {
        *drv_jet::PutInt(ours, v) = '\0';
        snprintf(theirs, sizeof(theirs), "%lld", v);
        EXPECT_STREQ(theirs, ours) << v;
    }
    // Speeds ("%.0f"): ties go to even, values that round to zero from below keep their sign,
    // the edges of the exact range, and what only the library can write.
    std::vector<double> speeds = {0.0, -0.0, 0.5, 1.5, 2.5, -0.5, -0.4, -2.5, 0.49999999999999994, 10.0, 99.5,
                                  123456789.5, 4503599627370495.5, 4503599627370496.0, 9007199254740993.0,
                                  1e20, -1e300, 3.4028234663852886e38, std::nan(""), HUGE_VAL, -HUGE_VAL};
    unsigned seed = 11;
    for (int i = 0; i < 2000; ++i) {
        seed = seed * 1103515245u + 12345u;
        speeds.push_back(static_cast<float>(static_cast<int32_t>(seed) / 1000.0));  // a job's float speed
    }
    for (double v : speeds) {
        *drv_jet::PutWhole(ours, v) = '\0';
        snprintf(theirs, sizeof(theirs), "%.0f", v);
        EXPECT_STREQ(theirs, ours) << v;
    }
    // Coordinates ("%.2f" of a float) beyond what a table gives: huge, tiny and not numbers.
    std::vector<float> coordinates = {0.005f, -0.005f, 0.015f, -0.0001f, 9999999.0f, 1e13f, -1e13f, 1e20f,
                                      3.4e38f, std::nanf(""), HUGE_VALF, -HUGE_VALF};
    for (int i = 0; i < 2000; ++i) {
        seed = seed * 1103515245u + 12345u;
        coordinates.push_back(static_cast<float>(static_cast<int32_t>(seed)) / 7.0f);
    }
    for (float v : coordinates) {
        *drv_jet::PutFixed2(ours, v) = '\0';
        snprintf(theirs, sizeof(theirs), "%.2f", static_cast<double>(v));
        EXPECT_STREQ(theirs, ours) << v;
    }
}

// A program of every kind of line the model writes, long enough to be handed to the channel in
// many blocks: lists whose pen goes up and down at every point (the switch lines of both jet
// codes), block numbers passing 99, 999 and 9999 inside switch and move lines, both kinds of
// arc, labels and two pages. Its bytes are those the model wrote before its lines were put
// straight into the channel's block (size and checksum of that program).
TEST(CuttingWaterjet, AMixedProgramKeepsItsBytes)
{
    JetStation s;
    for (int page = 0; page < 2; ++page) {
        s.Page();
        unsigned seed = 5 + static_cast<unsigned>(page);
        for (int l = 0; l < 90; ++l) {
            std::vector<tagL3POINT> pts;
            std::vector<ATR> atrs;
            const int n = 1 + l % 37;
            // Every third list switches at every point; the others cut after their first.
            RandomLine(seed, n, [l](int i) { return Pen(static_cast<uint16_t>(1 + l % 3), l % 3 == 0 ? (i + l) % 2 : i > 0); },
                       pts, atrs);
            ASSERT_EQ(1, s.d->WriteLine(pts.data(), atrs.data(), n, DRV_O_DERODA::LT_Boundary)) << l;
            if (l % 10 == 4) {
                const tagL3POINT c(100000 + 2000 * l, 200000, 0);
                ASSERT_EQ(1, s.d->WriteArc(tagL3POINT(c.x + 8000, c.y, 0), Pen(1, 0), c, Pen(1, 1),
                                           tagL3POINT(c.x, c.y + 8000, 0), Pen(1, 1),
                                           tagL3POINT(c.x + 5657, c.y + 5657, 0), DRV_O_DERODA::LT_Boundary));
                const float cx = static_cast<float>(c.x), cy = static_cast<float>(c.y);
                tagA3POINT s3(cx - 3000.0f, cy, 0.0f, Pen(2, 0)), c3(cx, cy, 0.0f, Pen(2, 1)),
                    e3(cx, cy - 3000.0f, 0.0f, Pen(2, 1)), t3(cx - 2121.0f, cy - 2121.0f, 0.0f, Pen(2, 1));
                ASSERT_EQ(1, s.d->WriteArc(s3, c3, e3, t3, DRV_O_DERODA::LT_Boundary));
                ASSERT_EQ(1, s.d->WriteText("N99 X1.5", tagL3POINT(c.x, c.y + 20000, 0), tagL3POINT(1, 0, 0), 10, 0, 1));
            }
        }
        s.EndPage();
    }
    const std::string program = s.Finish();
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : program)
        hash = (hash ^ c) * 1099511628211ull;
    EXPECT_NE(std::string::npos, program.find("\r\nN10000 "));
    EXPECT_EQ(185562u, program.size());
    EXPECT_EQ(12418197052364265630ull, hash);
    Keep("mixed", program);
}
