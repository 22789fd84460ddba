/*
 * Checks the conversion of cut files into DXF drawings, both as a whole and in its separate steps:
 * directory, selection menu, arc runs. Most tests write a small cut file with DRV_PltCut, close
 * it, and hand its path to the converter or to a second DRV_PltCut that reads it. Drawings are
 * checked either as raw text or through Entities, which turns the pairs back into a flat list that
 * Count and Text search. Cut coordinates are scaled by 0.0254 on the way, so 1000 units come out
 * as 25.4 mm. The layer table and the console stream outlive a single conversion, so the tests
 * that set them also put them back.
 */
#include "drivers/dxf/CutToDxf.h"
#include "drivers/tests/DriverTestFiles.h"
#include "drivers/cutfile/Pltcut.h"
#include "drivers/dxf/DxfWriter.h"
#include "drivers/tests/DxfTestUtil.h"
#include "common/ModulePath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Reads from wherever the stream stands, without a seek, so it relies on CutBuildDirectory leaving
// the stream at the first record. A short read is reported as a failure, yet the full-sized vector
// is still returned, with zeroed records at its end.
std::vector<CutDirRecord> ReadDirectory(FILE* f, int count)
{
    // CutBuildDirectory returns an error code in place of a count when it fails. Converted
    // straight to size_t, a negative one would ask for a huge array, so anything below 1 gives an
    // empty vector.
    std::vector<CutDirRecord> out(size_t(count > 0 ? count : 0));
    if (count > 0) {
        EXPECT_EQ(size_t(count), std::fread(out.data(), sizeof(CutDirRecord), out.size(), f));
    }
    return out;
}

}  // namespace

// Covers three sources of a piece's name: its label, its running number when it has no label, and
// the directory record written after its points.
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
        // This comes after the piece's points, so the directory has to read a piece to its end
        // before its name is settled.
        w.W_CUT_PieceDir("Quarter", "8 W", 0, 0, 1, 1);
        w.W_JobEnd();
        w.W_FileEnd();
        w.Close();
    }
    DRV_PltCut cut(path.c_str());
    ASSERT_TRUE(cut.IsOK());
    cut.SeekToBegin();
    // Declared outside the block so that the path is still known once the stream's destructor has
    // run, when the file's removal is checked.
    std::string scratchPath;
    {
        CutScratchStream scratch;
        FILE* dir = scratch.Get();
        ASSERT_NE(nullptr, dir);
        scratchPath = scratch.Path();
        // In the user's temporary folder, not at the root of the drive.
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        EXPECT_EQ(0u, scratchPath.find(temp)) << scratchPath;
        const int n = CutBuildDirectory(cut, dir);
        ASSERT_EQ(3, n);
        const std::vector<CutDirRecord> recs = ReadDirectory(dir, n);
        // The name is cut to its first 33 characters, which end with "than", and is still
        // terminated.
        EXPECT_STREQ("Vamp left with a name longer than", recs[0].name);
        EXPECT_STREQ("7 M", recs[0].sizeWidth);
        EXPECT_STREQ("Piece2", recs[1].name);
        EXPECT_STREQ(" 0", recs[1].sizeWidth);
        EXPECT_STREQ("Quarter", recs[2].name);
        EXPECT_STREQ("8 W", recs[2].sizeWidth);
        // The column belongs to the page, not to the piece: the second piece reaches x 6000 but
        // shares column 0 with the first. Only the piece after the page change moves on, by 6000 *
        // 0.0254 = 152.4.
        EXPECT_EQ(0.0f, recs[0].column);
        EXPECT_EQ(0.0f, recs[1].column);
        EXPECT_NEAR(6000 * 0.0254f, recs[2].column, 1e-3);  // widest x of the page before
        EXPECT_EQ(56, recs[0].position);                     // right after the job record
        EXPECT_LT(recs[0].position, recs[1].position);
        EXPECT_EQ(0, recs[2].selected);
    }
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(scratchPath.c_str())) << "removed after use";

    // A file without its end record is a read error.
    std::vector<uint8_t> bytes = drvtest::ReadBytes(path);
    bytes.resize(bytes.size() - 4);  // job end and file end gone
    const std::string cutShort = drvtest::ScratchFile("short.cut");
    FILE* f = std::fopen(cutShort.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    DRV_PltCut damaged(cutShort.c_str());
    damaged.SeekToBegin();
    CutScratchStream again;
    EXPECT_EQ(CUTDXF_READ, CutBuildDirectory(damaged, again.Get()));
}

TEST(CutToDxf, ArcAngles)
{
    // The angle runs from the first vector to the second, anticlockwise positive, in degrees. A
    // vector of zero length has no direction and gives exactly 0.
    EXPECT_NEAR(90.0f, SignedAngle(1, 0, 0, 1), 1e-4);
    EXPECT_NEAR(-90.0f, SignedAngle(1, 0, 0, -1), 1e-4);
    EXPECT_EQ(0.0f, SignedAngle(0, 0, 1, 0));
    float a0, a1;
    // The centre comes first, then the two ends. From (0, 0), the end (0, -1) lies at 270 degrees,
    // not -90, and (-1, 0) at 180, so the second angle may be smaller than the first.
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
        // The third argument is the pen: 0 for the move to the first corner, 1 for the four sides
        // drawn after it. The fifth point repeats the first and closes the square.
        for (int i = 0; i < 5; ++i)
            w.W_Point(sq[i][0], sq[i][1], i ? 1 : 0, 0, 0, 0, 0, 0, 0, 0, 0);
        // Half circle of radius 500 about (1000, 1000), from (500, 1000) anticlockwise.
        w.W_Point(500, 1000, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        // Steps of 10 degrees: k = 1 stands at 190 degrees and k = 18 at 360, which is (1500,
        // 1000). The last argument, 1, marks the point as part of an arc; the start point before
        // the loop carries 0.
        for (int k = 1; k <= 18; ++k) {
            const double a = 3.14159265358979 + 3.14159265358979 * k / 18.0;
            w.W_Point(float(1000 + 500 * std::cos(a)), float(1000 + 500 * std::sin(a)), 1, 0, 0, 0, 0, 0, 0, 0, 1);
        }
        // Full circle of radius 200 about (1000, 1600).
        w.W_Point(1200, 1600, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        // The last step, k = 36, comes back to the start point (1200, 1600) within float rounding.
        // That closed run is what must come out as a CIRCLE and not as an ARC.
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
    // Plants a temporary file beside the output, named as if another process had left it. After
    // the conversion no temporary file may remain there, neither this one nor one of the
    // conversion's own.
    ASSERT_TRUE(svtest::WriteFileBytes(out + ".~4242-0.svtmp", "left by a killed conversion"));
    ASSERT_EQ(0, CutFileToDxf(path.c_str(), out.c_str()));
    EXPECT_EQ(0, drvtest::TempFilesBeside(out));
    // Runs before the drawing is read, on the same output path: a conversion that cannot read its
    // input must leave the earlier drawing as it was, or the text checks below would fail.
    EXPECT_EQ(CUTDXF_READ, CutFileToDxf(drvtest::ScratchFile("none.cut").c_str(), out.c_str()));
    const std::vector<uint8_t> bytes = drvtest::ReadBytes(out);
    const std::string text(bytes.begin(), bytes.end());
    // The line ends on both sides make this match a whole line, so a longer word that contains ARC
    // does not count.
    EXPECT_NE(std::string::npos, text.find("\r\nARC\r\n"));
    EXPECT_NE(std::string::npos, text.find("\r\nCIRCLE\r\n"));
    // Block names are put in capitals with dashes for blanks, and a repeated name gets a number:
    // the second "Square" of size "7 M" becomes SQUARE-7-M~2.
    EXPECT_NE(std::string::npos, text.find("SQUARE-7-M~2"));
}

namespace {

// The entities of a drawing as (kind, layer, text), read with the family's own pair reader.
struct Entity {
    std::string kind, layer, text;
    float x = 0, y = 0;
};

// Each pair with code 0 opens a new entry, so section and block marks are listed along with the
// drawn entities, and the pairs after it fill in that entry. If a code comes twice in one entity,
// the later value stays. A file that cannot be opened gives an empty list, so callers need at
// least one check that something was found.
std::vector<Entity> Entities(const std::string& path)
{
    std::vector<Entity> out;
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f)
        return out;
    int code;
    char text[DXF_PAIR_LINE];
    float real;
    int n;
    while (DxfReadPair(f, &code, text, &real, &n) == 0) {
        // The emptiness tests in the branches below matter because back() on an empty vector is
        // undefined; pairs before the first code 0 are dropped.
        if (code == 0)
            out.push_back({text, "", ""});
        else if (!out.empty() && code == 8)
            out.back().layer = text;
        else if (!out.empty() && code == 1)
            out.back().text = text;
        else if (!out.empty() && code == 10)
            out.back().x = real;
        else if (!out.empty() && code == 20)
            out.back().y = real;
    }
    std::fclose(f);
    return out;
}

// Both the kind and the layer must match exactly. The comparison yields 0 or 1, which is added
// straight to the count.
int Count(const std::vector<Entity>& es, const char* kind, const char* layer)
{
    int n = 0;
    for (const Entity& e : es)
        n += e.kind == kind && e.layer == layer;
    return n;
}

// Gives the first TEXT with exactly this string, or null. The pointer leads into the caller's
// vector and holds only while that vector lives unchanged.
const Entity* Text(const std::vector<Entity>& es, const char* text)
{
    for (const Entity& e : es)
        if (e.kind == "TEXT" && e.text == text)
            return &e;
    return nullptr;
}

}  // namespace

// The project's two-pieces file holds an axis text inside a line's run: the drawing (read back
// by ezdxf too, cut2dxf_two_pieces.dxf in the build folder) writes every text outside a polyline,
// and the run goes on from where it was.
TEST(CutToDxf, ATextInsideARunStandsOutsideItsPolyline)
{
    const std::string out = std::string(SV_TEST_BINARY_DIR) + "\\cut2dxf_two_pieces.dxf";
    ASSERT_EQ(0, CutFileToDxf(drvtest::DataFile("two_pieces.cut").c_str(), out.c_str()));
    const std::vector<Entity> es = Entities(out);
    // Set by POLYLINE and cleared by SEQEND. While it is set only VERTEX entities may pass;
    // whatever else turns up is reported with its kind and text.
    bool open = false;
    int texts = 0, vertices = 0;
    for (const Entity& e : es) {
        if (e.kind == "POLYLINE")
            open = true;
        else if (e.kind == "SEQEND")
            open = false;
        else if (e.kind == "VERTEX")
            ++vertices;
        else if (open)
            ADD_FAILURE() << e.kind << " " << e.text << " between the vertices of a polyline";
        texts += e.kind == "TEXT";
    }
    EXPECT_FALSE(open);
    // Without these two counts an empty entity list would pass, since the loop would have nothing
    // to object to.
    EXPECT_LT(0, texts);
    EXPECT_LT(0, vertices);
}

// A piece with an outline, pallet outlines and a stitch line with a corner and a slew; the
// drawing (cut2dxf_stitch.dxf in the build folder) is read back here and by ezdxf.
TEST(CutToDxf, StitchLinesTheirTextsAndPalletLayers)
{
    // The table is looked for in the program's folder, so every later conversion in this process
    // would see it too. That is why it is deleted as soon as the conversion returns, before its
    // result is asserted.
    const std::string table = GetProgramFolder() + "DXFLAYER.TBL";
    ASSERT_TRUE(svtest::WriteFileBytes(table, "STITCH-POINTS\r\nPALLETn PAL_x 5\r\n"));
    const std::string path = drvtest::ScratchFile("stitch.cut");
    {
        DRV_PltCut w;
        ASSERT_EQ(1, w.Create(drvtest::Str(path)));
        ASSERT_EQ(1, w.W_Job("STITCH.CUT", "Stitched", 1, 0, 0));
        w.W_PieceStart();
        w.W_Point(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        w.W_Point(2000, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0);
        w.W_Point(2000, 2000, 1, 0, 0, 0, 0, 0, 0, 0, 0);
        w.W_Point(0, 2000, 1, 0, 0, 0, 0, 0, 0, 0, 0);
        w.W_Point(0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0);
        // A PL label sends the outlines after it to a pallet layer. With the table above, number 2
        // lands on PALLET2 and number 7 on PAL_7, and the label without a number goes back to
        // ordinary lines.
        w.W_GeneralLabel("PL,2", 1000, 0, 0, 10);
        w.W_Point(200, 200, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        w.W_Point(1800, 200, 1, 0, 0, 0, 0, 0, 0, 0, 0);
        w.W_Point(1800, 1800, 1, 0, 0, 0, 0, 0, 0, 0, 0);
        w.W_GeneralLabel("PL,7", 1000, 0, 0, 10);
        w.W_Point(300, 300, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        w.W_Point(400, 300, 1, 0, 0, 0, 0, 0, 0, 0, 0);
        w.W_GeneralLabel("PL,", 1000, 0, 0, 10);
        // The settings come before the line has a point, so their texts have to wait for one: all
        // four are expected at its start, (500, 500), which is (12.7, 12.7) in the drawing.
        for (const char* setting : {"SL,2.54", "SP,1200", "TK,1.5", "TD,40"})
            w.W_GeneralLabel(setting, 1000, 0, 0, 10);
        w.W_Point(500, 500, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        w.W_GeneralLabel("BS", 1000, 0, 0, 10);
        w.W_Point(1500, 500, 1, 1, 0, 0, 0, 0, 0, 0, 0);  // a corner
        w.W_Point(1500, 1500, 1, 0, 0, 0, 0, 0, 0, 0, 0);
        w.W_Point(1600, 1500, 0, 0, 0, 0, 0, 0, 0, 0, 0);  // slew
        w.W_Point(1600, 1000, 1, 0, 0, 0, 0, 0, 0, 0, 0);
        w.W_GeneralLabel("ES", 1000, 0, 0, 10);
        const tagAPOINT origin(1000, 1000, ATR()), first(1500, 1000, ATR());
        w.W_Axes(&origin, &first, &origin);
        w.W_JobEnd();
        w.W_FileEnd();
        w.Close();
    }
    const std::string out = std::string(SV_TEST_BINARY_DIR) + "\\cut2dxf_stitch.dxf";
    const int rc = CutFileToDxf(path.c_str(), out.c_str());
    DeleteFileA(table.c_str());
    ASSERT_EQ(0, rc);
    const std::vector<Entity> es = Entities(out);
    EXPECT_EQ(1, Count(es, "POLYLINE", "PIECE"));
    EXPECT_EQ(1, Count(es, "POLYLINE", "PALLET2"));
    EXPECT_EQ(1, Count(es, "POLYLINE", "PAL_7"));
    // The leg before the corner and the leg after it are 1000 units each, 25.4 mm or 10 stitches,
    // and share one polyline with 21 points. The leg after the pen-up move is 500 units, 5
    // stitches and 6 points, in a polyline of its own.
    EXPECT_EQ(2, Count(es, "POLYLINE", "STITCH"));  // cut by the slew
    EXPECT_EQ(1, Count(es, "LINE", "SLEW"));
    // Stitches every 2.54 mm: 10 + 10 steps about the corner, 5 after the slew, with the ends.
    EXPECT_EQ(21 + 6, Count(es, "POINT", "STITCH"));
    // One text expected in the drawing, with its layer and its place in millimetres. Text returns
    // the first match, so each string has to occur for one purpose only.
    struct Want {
        const char* text;
        const char* layer;
        float x, y;
    } wants[] = {
        {"BS", "STITCH-DIRECTION", 12.7f, 12.7f}, {"SL,2.54", "STITCH-LENGTH", 12.7f, 12.7f},
        {"SP,1200", "SPEED", 12.7f, 12.7f},       {"TK,1.5", "THICKNESS", 12.7f, 12.7f},
        {"TD,40", "THREAD", 12.7f, 12.7f},        {"CP", "CORNERPT", 38.1f, 12.7f},
        {"ES", "STITCH-DIRECTION", 40.64f, 25.4f}, {"ORIGIN", "PIECE", 25.4f, 25.4f},
    };
    for (const Want& w : wants) {
        const Entity* e = Text(es, w.text);
        ASSERT_NE(nullptr, e) << w.text;
        EXPECT_EQ(w.layer, e->layer) << w.text;
        EXPECT_NEAR(w.x, e->x, 1e-3) << w.text;
        EXPECT_NEAR(w.y, e->y, 1e-3) << w.text;
    }
}

TEST(CutToDxf, TooManyPointsOnAStitchLineEndThePiece)
{
    const std::string path = drvtest::ScratchFile("longstitch.cut");
    {
        DRV_PltCut w;
        ASSERT_EQ(1, w.Create(drvtest::Str(path)));
        ASSERT_EQ(1, w.W_Job("LONG.CUT", "Long", 1, 0, 0));
        w.W_PieceStart();
        w.W_Point(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        w.W_GeneralLabel("BS", 1000, 0, 0, 10);
        // The y value switches between 10 and 0, so no three points in a row lie on one straight
        // line. All 2100 belong to one stitch line, as no pen-up move or ES label comes between
        // them.
        for (int i = 1; i <= 2100; ++i)
            w.W_Point(float(i * 10), float(i % 2) * 10.0f, 1, 0, 0, 0, 0, 0, 0, 0, 0);
        w.W_GeneralLabel("ES", 1000, 0, 0, 10);
        w.W_JobEnd();
        w.W_FileEnd();
        w.Close();
    }
    const std::string consolePath = svtest::TempDir() + "\\cut2dxf_console.txt";
    // Binary mode keeps the line ends as written, so the message can be compared byte for byte.
    FILE* console = std::fopen(consolePath.c_str(), "w+b");
    ASSERT_TRUE(console);
    FILE* old = DxfSetConsole(console);
    const std::string out = drvtest::ScratchFile("longstitch.dxf");
    const int rc = CutFileToDxf(path.c_str(), out.c_str());
    // The former console goes back before the file is closed; otherwise later messages would be
    // written to a closed stream. Closing then flushes the message, so that it can be read below.
    DxfSetConsole(old);
    std::fclose(console);
    // Too many points is not a failed conversion: the result is still 0, the message goes to the
    // console, and the block is properly ended, as the single ENDBLK shows.
    EXPECT_EQ(0, rc);
    EXPECT_EQ("\n===> Too many data points on stitch line.\n", svtest::ReadFileBytes(consolePath));
    const std::vector<Entity> es = Entities(out);
    EXPECT_EQ(nullptr, Text(es, "ES"));  // the piece ended before the line did
    EXPECT_EQ(1, Count(es, "ENDBLK", "0"));
}

// Arc runs read their records themselves: failures there have codes of their own.
TEST(CutToDxf, ArcRunFailuresHaveTheirOwnCodes)
{
    const std::string path = drvtest::ScratchFile("arcrun.cut");
    long at = 0;
    {
        DRV_PltCut w;
        ASSERT_EQ(1, w.Create(drvtest::Str(path)));
        ASSERT_EQ(1, w.W_Job("ARC.CUT", "Arc", 1, 0, 0));
        w.W_PieceStart();
        w.W_Point(1000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        // Taken between the start point and the first arc point, so it is the offset of the first
        // record that the arc run has to read.
        at = w.Position();
        for (int k = 1; k <= 18; ++k) {
            const double a = 3.14159265358979 * k / 18.0;
            w.W_Point(float(1000 * std::cos(a)), float(1000 * std::sin(a)), 1, 0, 0, 0, 0, 0, 0, 0, 1);
        }
        w.W_JobEnd();
        w.W_FileEnd();
        w.Close();
    }
    DRV_PltCut cut(path.c_str());
    ASSERT_TRUE(cut.IsOK());
    const std::string out = drvtest::ScratchFile("arcrun.dxf");
    FILE* fp = std::fopen(out.c_str(), "w");
    ASSERT_TRUE(fp);
    float ex = 0, ey = 0;
    // The run starts at (25.4, 0), the scaled pen-up point, and its 18 points step by 10 degrees
    // up to 180. The end handed back is therefore (-25.4, 0).
    EXPECT_EQ(0, CutWriteArcRun(cut, at, 18, 25.4f, 0.0f, 0.0f, 0.0f, "PIECE", fp, ex, ey));
    EXPECT_NEAR(-25.4f, ex, 1e-3);
    // More points than the run has before the job end; a position past the end of the file.
    EXPECT_EQ(CUTDXF_ARC_READ, CutWriteArcRun(cut, at, 30, 25.4f, 0.0f, 0.0f, 0.0f, "PIECE", fp, ex, ey));
    EXPECT_EQ(CUTDXF_ARC_READ, CutWriteArcRun(cut, 1 << 20, 5, 25.4f, 0.0f, 0.0f, 0.0f, "PIECE", fp, ex, ey));
    std::fclose(fp);
    // The same position and count succeeded above, so the reading side is known to work and only
    // the write can fail here.
    fp = std::fopen(out.c_str(), "r");  // every write fails
    ASSERT_TRUE(fp);
    EXPECT_EQ(CUTDXF_ARC_WRITE, CutWriteArcRun(cut, at, 18, 25.4f, 0.0f, 0.0f, 0.0f, "PIECE", fp, ex, ey));
    std::fclose(fp);
}

// The selection menu driven through its streams: pages, keys, and the records written back.
TEST(CutToDxf, SelectionMenuThroughItsStreams)
{
    CutScratchStream dir;
    ASSERT_TRUE(dir.Get());
    const int count = 23;  // two pages
    for (int i = 0; i < count; ++i) {
        CutDirRecord rec = {};
        std::snprintf(rec.name, sizeof rec.name, "Piece%d", i + 1);
        std::snprintf(rec.sizeWidth, sizeof rec.sizeWidth, "%d M", 30 + i);
        ASSERT_EQ(1u, std::fwrite(&rec, sizeof rec, 1, dir.Get()));
    }
    // The menu reads through the same FILE that was just written; C requires a flush or a seek
    // between writing and reading on one stream.
    std::fflush(dir.Get());
    // Numbers typed count from 1 on the page shown, while results count from 0 over the whole
    // directory. The first page holds 20 lines, so "+2" gives 20 + 2 - 1 = 21, and on page one 77,
    // 21 and 0 are refused until 5 gives 4.
    struct Case {
        // Raw key codes. The Esc case splits its literal in two because a hex escape would
        // otherwise take in the 6 that follows.
        std::string keys;
        int result;
        int selected;  // the record marked afterwards, -1 none
    } cases[] = {
        {"3\r", 2, 2},
        {"+2\r", 21, 21},               // second page, its second line
        {"9\b4\r", 3, 3},               // backspace takes the 9 back
        {"77\r21\r0\r5\r", 4, 4},       // out of the page's range: asked again
        {"x\x1b" "6\r", 5, 5},          // Esc clears the line
        {"\r", CUTDXF_FINISHED, -1},
        {"\x1b", CUTDXF_ABORT, -1},
        {"", CUTDXF_ABORT, -1},         // the input ends
        {"*\r", CUTDXF_ALL, 22},
    };
    // The cases share one directory, so marks pile up from case to case. The '*' case looks at
    // record 22, which no earlier case has marked, so its mark can only come from '*'.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        const std::string inPath = dxftest::WriteTemp("menu_in.txt", c.keys);
        const std::string outPath = svtest::TempDir() + "\\menu_out.txt";
        FILE* in = std::fopen(inPath.c_str(), "rb");
        FILE* out = std::fopen(outPath.c_str(), "wb");
        ASSERT_TRUE(in && out);
        EXPECT_EQ(c.result, CutSelectPiece(dir.Get(), count, "Style X", in, out));
        std::fclose(in);
        std::fclose(out);
        const std::string shown = svtest::ReadFileBytes(outPath);
        EXPECT_EQ(0u, shown.find("\nStyle X\n  1) Piece1  30 M\n  2) Piece2  31 M\n")) << shown;
        EXPECT_NE(std::string::npos, shown.find("'+' for MORE ...\n"));
        EXPECT_NE(std::string::npos,
                  shown.find("\nChoose piece ('*'=All pieces, <Enter>=Finished, <Esc>=Abort): "));
        if (c.selected >= 0) {
            CutDirRecord rec;
            // Reads the mark back from the directory itself, since the menu must store it there
            // and not just return the index. The seek is also needed before the stream changes
            // direction.
            ASSERT_EQ(0, std::fseek(dir.Get(), long(c.selected) * long(sizeof rec), SEEK_SET));
            ASSERT_EQ(1u, std::fread(&rec, sizeof rec, 1, dir.Get()));
            EXPECT_EQ(1, rec.selected);
        }
    }
    // Marked pieces carry an asterisk on the next page shown.
    const std::string outPath = svtest::TempDir() + "\\menu_out2.txt";
    FILE* in = std::fopen(dxftest::WriteTemp("menu_in2.txt", "\r").c_str(), "rb");
    FILE* out = std::fopen(outPath.c_str(), "wb");
    ASSERT_TRUE(in && out);
    EXPECT_EQ(CUTDXF_FINISHED, CutSelectPiece(dir.Get(), count, "Style X", in, out));
    std::fclose(in);
    std::fclose(out);
    // Piece3 is record 2, marked by the first case above. The asterisk takes the place of the
    // first blank in the line.
    EXPECT_NE(std::string::npos, svtest::ReadFileBytes(outPath).find("* 3) Piece3  32 M\n"));
}
