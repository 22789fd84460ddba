/*
 * Checks the export of a piece list to a DXF drawing, from the small helpers for placement, axis
 * transforms, block names and layer names up to whole files written by SaveIOKUS. The written
 * drawings are split back into pairs of group code and value, from which the block insertions and
 * the entities of a block are collected and compared. Piece coordinates are in thousandths of an
 * inch and the drawing is in millimetres, so 1000 units appear as 25.4. Failure cases also check
 * that the former file stays as it was and that no temporary file is left beside it.
 */
#include "drivers/cutfile/SaveIOKUS.h"
#include "common/SafeSave.h"
#include "drivers/tests/DxfTestUtil.h"
#include "drivers/tests/DriverTestFiles.h"
#include "common/ModulePath.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

std::string ExportFixture(const char* name) { return svtest::SourceDir() + "/tests/data/dxfexport/" + name; }

tagAPOINT Pt(float x, float y, bool pen, uint8_t type = 0)
{
    ATR a;
    a.SetUpDown(pen ? 1 : 0);
    a.SetTypPoint(type);
    return tagAPOINT(x, y, a);
}

// A drill: pen down where the pen was lifted, flagged as a drill.
tagAPOINT DrillPt(float x, float y)
{
    tagAPOINT p = Pt(x, y, true);
    p.atr.SetAtr(uint16_t(p.atr.GetAtr() | ATR::FL_DRILL));
    return p;
}

// Both counts given to SetPoints are the full number, so all points belong to the boundary. The
// box is given as left, top, right, bottom, and order becomes the piece number, which decides the
// column the piece is placed in.
CLS_IOKUS Piece(const char* name, const char* size, const char* width, FRECT box, uint16_t order,
                const std::vector<tagAPOINT>& pts = {})
{
    CLS_IOKUS p;
    p.SetName(name, size, width, "Style A", nullptr, "JOB1.CUT");
    if (!pts.empty())
        p.SetPoints(pts.data(), int(pts.size()), int(pts.size()));
    p.fullBox = box;
    p.pieceNumber = order;
    return p;
}

// Group pairs of a written DXF as (code, value) with the code's padding removed.
std::vector<std::pair<int, std::string>> Pairs(const std::string& bytes)
{
    // A DXF file alternates a line with a group code and a line with its value. The code lines are
    // padded with spaces, which atoi skips, while the values are kept as they are. A last line
    // without a partner is dropped.
    std::vector<std::pair<int, std::string>> out;
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < bytes.size()) {
        size_t e = bytes.find("\r\n", at);
        if (e == std::string::npos)
            e = bytes.size();
        lines.push_back(bytes.substr(at, e - at));
        at = e + 2;
    }
    for (size_t i = 0; i + 1 < lines.size(); i += 2)
        out.emplace_back(std::atoi(lines[i].c_str()), lines[i + 1]);
    return out;
}

struct Insert {
    std::string block;
    float x, y;
};

std::vector<Insert> Inserts(const std::string& bytes)
{
    std::vector<Insert> out;
    auto pairs = Pairs(bytes);
    for (size_t i = 0; i < pairs.size(); ++i) {
        if (pairs[i].first != 0 || pairs[i].second != "INSERT")
            continue;
        Insert ins{"", 0, 0};
        // Group 0 opens the next entity, so the search for name and position ends there and cannot
        // pick up values of a neighbour.
        for (size_t j = i + 1; j < pairs.size() && pairs[j].first != 0; ++j) {
            if (pairs[j].first == 2)
                ins.block = pairs[j].second;
            if (pairs[j].first == 10)
                ins.x = std::strtof(pairs[j].second.c_str(), nullptr);
            if (pairs[j].first == 20)
                ins.y = std::strtof(pairs[j].second.c_str(), nullptr);
        }
        out.push_back(ins);
    }
    return out;
}

// Entities of one block: type names in order, with vertex and point coordinates.
std::vector<std::string> BlockBody(const std::string& bytes, const std::string& block)
{
    std::vector<std::string> out;
    auto pairs = Pairs(bytes);
    bool in = false;
    for (size_t i = 0; i < pairs.size(); ++i) {
        if (pairs[i].first == 0 && pairs[i].second == "BLOCK" && i + 1 < pairs.size()) {
            // Group 2 of the BLOCK entry is the block's name. The flag is set again at every
            // BLOCK, so entities are collected only inside the wanted one, and its ENDBLK ends the
            // search. An unknown name gives an empty list.
            for (size_t j = i + 1; j < pairs.size() && pairs[j].first != 0; ++j)
                if (pairs[j].first == 2)
                    in = pairs[j].second == block;
            continue;
        }
        if (!in || pairs[i].first != 0)
            continue;
        if (pairs[i].second == "ENDBLK")
            break;
        std::string item = pairs[i].second;
        if (item == "VERTEX" || item == "POINT") {
            float x = 0, y = 0;
            for (size_t j = i + 1; j < pairs.size() && pairs[j].first != 0; ++j) {
                if (pairs[j].first == 10)
                    x = std::strtof(pairs[j].second.c_str(), nullptr);
                if (pairs[j].first == 20)
                    y = std::strtof(pairs[j].second.c_str(), nullptr);
            }
            char buf[64];
            // Two decimals hide rounding noise in the millimetre values and let whole entities be
            // compared as text.
            std::snprintf(buf, sizeof buf, " %.2f,%.2f", x, y);
            item += buf;
        }
        out.push_back(item);
    }
    return out;
}

}  // namespace

TEST(DxfExport, PlacementWithAndWithoutAxis)
{
    DxfPlacement pl;
    CLS_IOKUS plain = Piece("P", "7", "M", FRECT(1000.0f, 3000.0f, 5000.0f, 1000.0f), 1);
    DxfPlacePiece(plain, pl);
    // The box is 4000 by 2000 units with its centre at 3000,2000. The base is half the size, 50.8
    // and 25.4, which is the centre measured from the lower left corner, and the insertion point
    // is the centre itself, 76.2 and 50.8.
    EXPECT_NEAR(50.8f, pl.baseX, 1e-4);
    EXPECT_NEAR(25.4f, pl.baseY, 1e-4);
    EXPECT_NEAR(76.2f, pl.insX, 1e-4);
    EXPECT_NEAR(50.8f, pl.insY, 1e-4);
    EXPECT_NEAR(101.6f, pl.width, 1e-4);
    EXPECT_NEAR(50.8f, pl.height, 1e-4);

    CLS_IOKUS axis = Piece("P", "7", "M", FRECT(1000.0f, 3000.0f, 5000.0f, 1000.0f), 1,
                           {Pt(1000, 1000, false), Pt(1000, 1000, false, 13), Pt(1000, 2000, false), Pt(0, 0, false)});
    DxfPlacePiece(axis, pl);
    // The type 13 point makes this a piece with an axis. It is then inserted at 0,0, and its base
    // is -1000 units each way instead of half the box.
    EXPECT_NEAR(-25.4f, pl.baseX, 1e-4);
    EXPECT_NEAR(-25.4f, pl.baseY, 1e-4);
    EXPECT_EQ(0.0f, pl.insX);
    EXPECT_EQ(0.0f, pl.insY);
}

TEST(DxfExport, AxisMatrixTurnsTheAxisOntoX)
{
    float m[6];
    DxfAxisTransform(10.0f, 20.0f, 10.0f, 30.0f, m);  // axis pointing up
    float x = 10.0f, y = 25.0f;
    DxfTransformPoint(m, x, y);
    // The axis starts at 10,20 and points up. The point lies 5 along it and 0 beside it, so it
    // must become 5,0.
    EXPECT_NEAR(5.0f, x, 1e-5);
    EXPECT_NEAR(0.0f, y, 1e-5);
    const float move[6] = {1, 0, 3, 0, 1, -4};
    float both[6];
    // The first matrix is applied first: 10,25 turns into 5,0 and the move by 3,-4 makes it 8,-4.
    // In the other order x would come out as 1.
    ComposeTransform(both, m, move);
    x = 10.0f, y = 25.0f;
    DxfTransformPoint(both, x, y);
    EXPECT_NEAR(8.0f, x, 1e-5);
    EXPECT_NEAR(-4.0f, y, 1e-5);
    DxfAxisTransform(1.0f, 1.0f, 1.0f, 1.0f, m);  // no direction: a plain move
    x = 2.0f, y = 3.0f;
    DxfTransformPoint(m, x, y);
    EXPECT_NEAR(1.0f, x, 1e-6);
    EXPECT_NEAR(2.0f, y, 1e-6);
}

TEST(DxfExport, BlockNames)
{
    // Letters become capitals, a dot becomes an underscore, and other characters that are not kept
    // become hyphens. The result has at most 31 characters, and it is the name that gives way: 25
    // letters, a hyphen and the 5 characters of "10-XW" make 31, so the size stays whole. An empty
    // name also drops the separator.
    struct Case {
        const char* name;
        const char* sw;
        const char* expected;
    } cases[] = {
        {"Vamp.left", "7 M", "VAMP_LEFT-7-M"},
        {"toe cap", " 0", "TOE-CAP-0"},           // leading spaces collapse into the separator
        {"x", "   12 W", "X-12-W"},
        {"A/b#c", "- -", "A-B-C----"},
        {"n\xe9", "7 M", "N--7-M"},               // non-ASCII letters are not kept
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", "10 XW", "ABCDEFGHIJKLMNOPQRSTUVWXY-10-XW"},
        {"", "7 M", "7-M"},
    };
    for (const Case& c : cases) {
        char out[32];
        DxfMakeBlockName(c.name, c.sw, out);
        EXPECT_STREQ(c.expected, out) << c.name;
        EXPECT_LE(std::strlen(out), 31u);
    }
}

TEST(DxfExport, LayerTableFile)
{
    DxfLayerTable t;
    ReadDxfLayerTable(ExportFixture("DXFLAYER.TBL").c_str(), t);
    EXPECT_STREQ("S", t.names[DXFL_SPEED]);
    EXPECT_EQ(-3, t.colors[DXFL_SPEED]);  // slots 3 to 8 are off
    EXPECT_STREQ("CUT", t.names[DXFL_PIECE]);
    EXPECT_EQ(7, t.colors[DXFL_PIECE]);
    EXPECT_STREQ("THR", t.names[DXFL_THREAD]);
    EXPECT_EQ(-7, t.colors[DXFL_THREAD]);
    EXPECT_STREQ("SLEW", t.names[DXFL_SLEW]);  // two fields: ignored
    EXPECT_STREQ("0123456789012345678901234567890", t.names[DXFL_STITCH]);
    EXPECT_EQ(2, t.colors[DXFL_STITCH]);
    EXPECT_EQ(1, t.stitchPoints);
    char pallet[32];
    DxfPalletLayer(t, 12, pallet);
    EXPECT_STREQ("PAL_12", pallet);

    // Texts of the file are names, never formats.
    ReadDxfLayerTable(ExportFixture("format.tbl").c_str(), t);
    // The number is added behind the text from the file. Used as a printf format, this text would
    // ask for a string that nobody passes.
    DxfPalletLayer(t, 3, pallet);
    EXPECT_STREQ("P%s%3", pallet);
    EXPECT_STREQ("C%d", t.names[DXFL_CORNERPT]);
    EXPECT_EQ(-30, t.colors[DXFL_CORNERPT]);
    EXPECT_EQ(0, t.stitchPoints);

    // The same table object is used for all three reads, so a missing file must bring back the
    // default names and not leave those read before, such as CUT.
    ReadDxfLayerTable((svtest::TempDir() + "\\missing.tbl").c_str(), t);
    EXPECT_STREQ("PIECE", t.names[DXFL_PIECE]);
    DxfPalletLayer(t, 5, pallet);
    EXPECT_STREQ("PALLET5", pallet);
}

// The drawing that the ezdxf and GDAL checks read back (dxfexport_pieces.dxf in the build folder).
TEST(DxfExport, WritesBlocksInsertsAndColumns)
{
    MK_LIST<CLS_IOKUS> list;
    // Outline starting pen-down at (2000,1000): a first vertex at the block origin.
    CLS_IOKUS a = Piece("Vamp", "7", "M", FRECT(1000.0f, 3000.0f, 4000.0f, 1000.0f), 1,
                        {Pt(2000, 1000, true), Pt(4000, 1000, true), Pt(4000, 3000, true), Pt(1000, 1000, true)});
    // Drill: pen up, then a drill pen down at the same place gives a POINT; the cut that follows
    // starts there. (Without the drill flag the repeated vertex only begins the cut.)
    CLS_IOKUS b = Piece("Vamp", "7", "M", FRECT(0.0f, 2000.0f, 6000.0f, 0.0f), 1,
                        {Pt(1000, 1000, false), DrillPt(1000, 1000), Pt(2000, 1000, true)});
    // The missing name and size are replaced: the block is called NONAME---W, and the attributes
    // hold "noname" and "- W".
    CLS_IOKUS c = Piece(nullptr, nullptr, "W", FRECT(0.0f, 1000.0f, 3000.0f, 0.0f), 2,
                        {Pt(0, 0, false), Pt(3000, 0, true), Pt(3000, 1000, true), Pt(0, 0, true)});
    list.Add(&a);
    list.Add(&b);
    list.Add(&c);
    const std::string path = std::string(SV_TEST_BINARY_DIR) + "\\dxfexport_pieces.dxf";
    // Without this a drawing from an earlier run could be read in place of the new one.
    DeleteFileA(path.c_str());
    ASSERT_EQ(DXFEXPORT_OK, SaveIOKUS(path.c_str(), &list));
    const std::string bytes = svtest::ReadFileBytes(path);
    EXPECT_EQ(0, drvtest::TempFilesBeside(path));

    const std::vector<Insert> ins = Inserts(bytes);
    ASSERT_EQ(3u, ins.size());
    EXPECT_EQ("VAMP-7-M", ins[0].block);
    // Both pieces lead to the same block name, and block names must be unique in a drawing, so the
    // second gets ~2.
    EXPECT_EQ("VAMP-7-M~2", ins[1].block);
    EXPECT_EQ("NONAME---W", ins[2].block);
    EXPECT_NEAR(63.5f, ins[0].x, 1e-3);          // no offset in the first column
    EXPECT_NEAR(76.2f, ins[1].x, 1e-3);
    // The centre of the third piece is at 1500 units, 38.1 mm, and its column starts where the
    // first one ends, 6000 units or 152.4 mm.
    EXPECT_NEAR(38.1f + 152.4f, ins[2].x, 1e-3);  // widest right edge of column 1: 6000
    EXPECT_NEAR(12.7f, ins[2].y, 1e-3);

    // Vertices are measured from the lower left corner of the box: 4000,3000 less 1000,1000 is
    // 3000,2000 units, or 76.20,50.80.
    EXPECT_EQ((std::vector<std::string>{"ATTDEF", "ATTDEF", "POLYLINE", "VERTEX 0.00,0.00", "VERTEX 25.40,0.00",
                                        "VERTEX 76.20,0.00", "VERTEX 76.20,50.80", "VERTEX 0.00,0.00", "SEQEND"}),
              BlockBody(bytes, "VAMP-7-M"));
    EXPECT_EQ((std::vector<std::string>{"ATTDEF", "ATTDEF", "POINT 25.40,25.40", "POLYLINE", "VERTEX 25.40,25.40",
                                        "VERTEX 50.80,25.40", "SEQEND"}),
              BlockBody(bytes, "VAMP-7-M~2"));

    for (const char* text : {"STYLE NAME:  Style A", "STYLE FILE:  JOB1.CUT", "UNITS:  MM", "$INSUNITS", "$MEASUREMENT"})
        EXPECT_NE(std::string::npos, bytes.find(text)) << text;
    EXPECT_NE(std::string::npos, bytes.find("\r\nPIECE-NAME\r\n"));
    EXPECT_NE(std::string::npos, bytes.find("\r\n  1\r\nnoname\r\n"));
    EXPECT_NE(std::string::npos, bytes.find("\r\n  1\r\n- W\r\n"));
}

TEST(DxfExport, FailuresLeaveTheFormerFile)
{
    MK_LIST<CLS_IOKUS> empty;
    const std::string dir = svtest::TempDir();
    const std::string path = dxftest::WriteTemp("kept.dxf", "old");
    EXPECT_EQ(DXFEXPORT_EMPTY, SaveIOKUS(path.c_str(), &empty));
    EXPECT_EQ(DXFEXPORT_EMPTY, SaveIOKUS(path.c_str(), nullptr));
    EXPECT_EQ("old", svtest::ReadFileBytes(path));

    MK_LIST<CLS_IOKUS> list;
    CLS_IOKUS p = Piece("P", "1", "2", FRECT(0.0f, 10.0f, 10.0f, 0.0f), 1, {Pt(0, 0, false), Pt(10, 10, true)});
    list.Add(&p);

    // A folder in the way of the target: the drawing cannot replace it.
    const std::string folder = dir + "\\adir.dxf";
    CreateDirectoryA(folder.c_str(), nullptr);
    // The export fails only when the finished drawing has to take the target's place, so this also
    // checks that the temporary file is removed after a late failure.
    EXPECT_EQ(DXFEXPORT_WRITE, SaveIOKUS(folder.c_str(), &list));
    EXPECT_EQ(0, drvtest::TempFilesBeside(folder));

    // A missing folder: the message box, then -1.
    std::string shown;
    // The message box holds up SaveIOKUS until it is answered, so the answerer must be in place
    // before the call. It reads the text first, because the OK click closes the box.
    svtest::DialogAnswerer answer(nullptr, [&](HWND box) {
        shown = svtest::WindowText(GetDlgItem(box, 0xFFFF));
        svtest::ClickDialogButton(box, IDOK);
    });
    const std::string nowhere = dir + "\\no\\such\\x.dxf";
    EXPECT_EQ(DXFEXPORT_CREATE, SaveIOKUS(nowhere.c_str(), &list));
    EXPECT_TRUE(answer.Answered());
    EXPECT_NE(std::string::npos, shown.find("Unable to create file " + nowhere)) << shown;

    // A piece with a point that is not a finite number is refused before anything is written.
    for (float bad : {NAN, INFINITY, -INFINITY}) {
        MK_LIST<CLS_IOKUS> damaged;
        // The sound piece comes first, so the refusal has to come from checking the whole list and
        // not just its start.
        damaged.Add(&p);
        CLS_IOKUS q = Piece("Q", "1", "2", FRECT(0.0f, 10.0f, 10.0f, 0.0f), 2, {Pt(0, 0, false), Pt(bad, 10, true)});
        damaged.Add(&q);
        EXPECT_EQ(DXFEXPORT_RANGE, SaveIOKUS(path.c_str(), &damaged));
        EXPECT_EQ("old", svtest::ReadFileBytes(path));
        EXPECT_EQ(0, drvtest::TempFilesBeside(path));
    }

    // A complete export replaces the former file, and takes away what a killed one left.
    ASSERT_TRUE(svtest::WriteFileBytes(path + ".~4242-0.svtmp", "half"));
    EXPECT_EQ(DXFEXPORT_OK, SaveIOKUS(path.c_str(), &list));
    EXPECT_EQ(0, drvtest::TempFilesBeside(path));
    const std::string bytes = svtest::ReadFileBytes(path);
    // The drawing must start at the first byte and reach its end marker, which shows that it
    // replaced "old" completely.
    EXPECT_EQ(0u, bytes.find("  0\r\nSECTION"));
    EXPECT_NE(std::string::npos, bytes.find("EOF"));
}

// The layer table is taken from the program's folder, not from the current directory.
TEST(DxfExport, LayerTableBesideTheProgram)
{
    const std::string table = GetProgramFolder() + "DXFLAYER.TBL";
    ASSERT_TRUE(CopyFileA(ExportFixture("DXFLAYER.TBL").c_str(), table.c_str(), FALSE));
    const std::string cwdDir = svtest::TempDir();
    char oldCwd[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, oldCwd);
    // A different table with the same file name lies in the current directory. Its layer C%d must
    // not turn up in the drawing.
    CopyFileA(ExportFixture("format.tbl").c_str(), (cwdDir + "\\DXFLAYER.TBL").c_str(), FALSE);
    SetCurrentDirectoryA(cwdDir.c_str());

    MK_LIST<CLS_IOKUS> list;
    CLS_IOKUS p = Piece("P", "1", "2", FRECT(0.0f, 10.0f, 10.0f, 0.0f), 1, {Pt(0, 0, false), Pt(10, 10, true)});
    list.Add(&p);
    const std::string path = cwdDir + "\\layers.dxf";
    const int rc = SaveIOKUS(path.c_str(), &list);
    // The directory and the program's folder are put back before the result is asserted. A failed
    // ASSERT leaves the test at once, and the copied table would then change the layers in later
    // exports.
    SetCurrentDirectoryA(oldCwd);
    DeleteFileA(table.c_str());
    ASSERT_EQ(DXFEXPORT_OK, rc);
    const std::string bytes = svtest::ReadFileBytes(path);
    EXPECT_NE(std::string::npos, bytes.find("\r\n  2\r\nCUT\r\n"));       // the outline's layer
    // Group 8 is the layer of an entity, while the group 2 above is the layer's own entry in the
    // table.
    EXPECT_NE(std::string::npos, bytes.find("\r\n  8\r\nCUT\r\n"));
    // A negative colour in group 62 switches the layer off, so -3 from the table file must arrive
    // with its sign.
    EXPECT_NE(std::string::npos, bytes.find("\r\n  2\r\nS\r\n 70\r\n     0\r\n 62\r\n    -3\r\n"));
    EXPECT_EQ(std::string::npos, bytes.find("C%d"));
}
