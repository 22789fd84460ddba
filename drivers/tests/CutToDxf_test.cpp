#include "drivers/dxf/CutToDxf.h"
#include "DriverTestFiles.h"
#include "drivers/cutfile/Pltcut.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

std::vector<CutDirRecord> ReadDirectory(FILE* f, int count)
{
    std::vector<CutDirRecord> out(size_t(count > 0 ? count : 0));
    if (count > 0) {
        EXPECT_EQ(size_t(count), std::fread(out.data(), sizeof(CutDirRecord), out.size(), f));
    }
    return out;
}

}  // namespace

TEST(CutToDxf, DirectoryOfPiecesAndPages)
{
    const std::string path = drvtest::ScratchFile("directory.cut");
    {
        DRV_PltCut w;
        ASSERT_EQ(1, w.Create(drvtest::Str(path)));
        ASSERT_EQ(1, w.W_Job("DIR.CUT", "Directory", 3, 0, 0));
        w.W_PieceStart();
        w.W_PLT_PieceLabel("Vamp left with a name longer than thirty-three", 0, 0, 0, 10);
        w.W_PLT_SizeWidth("7 M", 0, 0, 0, 10);
        w.W_Point(100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        w.W_Point(4000, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0);
        w.W_PieceStart();  // no labels: numbered name
        w.W_Point(6000, 10, 1, 0, 0, 0, 0, 0, 0, 0, 0);
        w.W_NewPage();
        w.W_PieceStart();
        w.W_Point(500, 10, 1, 0, 0, 0, 0, 0, 0, 0, 0);
        w.W_CUT_PieceDir("Quarter", "8 W", 0, 0, 1, 1);
        w.W_JobEnd();
        w.W_FileEnd();
        w.Close();
    }
    DRV_PltCut cut(path.c_str());
    ASSERT_TRUE(cut.IsOK());
    cut.SeekToBegin();
    FILE* dir = std::tmpfile();
    ASSERT_NE(nullptr, dir);
    const int n = CutBuildDirectory(cut, dir);
    ASSERT_EQ(3, n);
    const std::vector<CutDirRecord> recs = ReadDirectory(dir, n);
    EXPECT_STREQ("Vamp left with a name longer than", recs[0].name);
    EXPECT_STREQ("7 M", recs[0].sizeWidth);
    EXPECT_STREQ("Piece2", recs[1].name);
    EXPECT_STREQ(" 0", recs[1].sizeWidth);
    EXPECT_STREQ("Quarter", recs[2].name);
    EXPECT_STREQ("8 W", recs[2].sizeWidth);
    EXPECT_EQ(0.0f, recs[0].column);
    EXPECT_EQ(0.0f, recs[1].column);
    EXPECT_NEAR(6000 * 0.0254f, recs[2].column, 1e-3);  // widest x of the page before
    EXPECT_EQ(56, recs[0].position);                     // right after the job record
    EXPECT_LT(recs[0].position, recs[1].position);
    EXPECT_EQ(0, recs[2].selected);
    std::fclose(dir);

    // A file without its end record is a read error.
    std::vector<uint8_t> bytes = drvtest::ReadBytes(path);
    bytes.resize(bytes.size() - 4);  // job end and file end gone
    const std::string cutShort = drvtest::ScratchFile("short.cut");
    FILE* f = std::fopen(cutShort.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    DRV_PltCut damaged(cutShort.c_str());
    damaged.SeekToBegin();
    dir = std::tmpfile();
    EXPECT_EQ(CUTDXF_READ, CutBuildDirectory(damaged, dir));
    std::fclose(dir);
}

TEST(CutToDxf, ArcAngles)
{
    EXPECT_NEAR(90.0f, SignedAngle(1, 0, 0, 1), 1e-4);
    EXPECT_NEAR(-90.0f, SignedAngle(1, 0, 0, -1), 1e-4);
    EXPECT_EQ(0.0f, SignedAngle(0, 0, 1, 0));
    float a0, a1;
    ArcAngles(0, 0, 0, -1, -1, 0, a0, a1);
    EXPECT_NEAR(270.0f, a0, 1e-4);
    EXPECT_NEAR(180.0f, a1, 1e-4);
}

// The drawing that the ezdxf check reads back (cut2dxf.dxf in the build folder): a square, a
// half circle and a full circle of arc points, and a piece on a second page.
TEST(CutToDxf, ConvertsAWholeFile)
{
    const std::string path = drvtest::ScratchFile("convert.cut");
    {
        DRV_PltCut w;
        ASSERT_EQ(1, w.Create(drvtest::Str(path)));
        ASSERT_EQ(1, w.W_Job("CONV.CUT", "Conversion", 2, 0, 0));
        w.W_PieceStart();
        w.W_PLT_PieceLabel("Square", 0, 0, 0, 10);
        w.W_PLT_SizeWidth("7 M", 0, 0, 0, 10);
        const float sq[][2] = {{0, 0}, {2000, 0}, {2000, 2000}, {0, 2000}, {0, 0}};
        for (int i = 0; i < 5; ++i)
            w.W_Point(sq[i][0], sq[i][1], i ? 1 : 0, 0, 0, 0, 0, 0, 0, 0, 0);
        // Half circle of radius 500 about (1000, 1000), from (500, 1000) anticlockwise.
        w.W_Point(500, 1000, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        for (int k = 1; k <= 18; ++k) {
            const double a = 3.14159265358979 + 3.14159265358979 * k / 18.0;
            w.W_Point(float(1000 + 500 * std::cos(a)), float(1000 + 500 * std::sin(a)), 1, 0, 0, 0, 0, 0, 0, 0, 1);
        }
        // Full circle of radius 200 about (1000, 1600).
        w.W_Point(1200, 1600, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        for (int k = 1; k <= 36; ++k) {
            const double a = 2 * 3.14159265358979 * k / 36.0;
            w.W_Point(float(1000 + 200 * std::cos(a)), float(1600 + 200 * std::sin(a)), 1, 0, 0, 0, 0, 0, 0, 0, 1);
        }
        w.W_NewPage();
        w.W_PieceStart();
        w.W_Point(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        w.W_Point(1000, 500, 1, 0, 0, 0, 0, 0, 0, 0, 0);
        w.W_CUT_PieceDir("Square", "7 M", 0, 0, 1, 1);  // same name: its own block all the same
        w.W_JobEnd();
        w.W_FileEnd();
        w.Close();
    }
    const std::string out = std::string(SV_TEST_BINARY_DIR) + "\\cut2dxf.dxf";
    ASSERT_EQ(0, CutFileToDxf(path.c_str(), out.c_str()));
    EXPECT_EQ(CUTDXF_READ, CutFileToDxf(drvtest::ScratchFile("none.cut").c_str(), out.c_str()));
    const std::vector<uint8_t> bytes = drvtest::ReadBytes(out);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(std::string::npos, text.find("\r\nARC\r\n"));
    EXPECT_NE(std::string::npos, text.find("\r\nCIRCLE\r\n"));
    EXPECT_NE(std::string::npos, text.find("SQUARE-7-M~2"));
}
