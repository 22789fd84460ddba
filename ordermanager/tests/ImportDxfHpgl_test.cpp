// The DXF and HPGL imports: name completion, units, the piece filter's tables, the drawings of
// the fixtures through the importer, and the HPGL reader's settings, drills and conversion.
#include "ordermanager/tests/ImportTestUtil.h"
#include "ordermanager/tests/OmTestSupport.h"
#include "ordermanager/tests/OrderFileTestUtil.h"
#include "ordermanager/OM_App.h"
#include "ordermanager/import/Import.h"
#include "ordermanager/order/OrderIO.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using imptest::Script;

const std::string kFixtures = OM_IMPORT_FIXTURES;

class ImportDxf : public imptest::ImportTest {
protected:
    // A copy of a fixture drawing in the test's folder.
    std::string Drawing(const char* name)
    {
        const std::string to = folder + "\\" + name;
        CopyFileA((kFixtures + "/" + name).c_str(), to.c_str(), FALSE);
        return to;
    }
    int Import(std::string& name)
    {
        char buffer[kImportNameSize];
        lstrcpynA(buffer, name.c_str(), int(sizeof buffer));
        const int r = IMP_DXF::IMP_DXF(nullptr, buffer, sizeof buffer);
        name = buffer;
        return r;
    }
    OPT_DXFImport& Dxf() { return App().system->dxf; }
    // A fixture drawing imported in the mode into a fresh order, its cut files of before gone:
    // the result, the import cut file into name and the messages the import showed.
    int ImportFresh(const char* drawing, int mode, std::string& name, std::vector<std::string>& texts)
    {
        FreshOrders();
        Dxf().modeImport = mode;
        name = Drawing(drawing);
        const std::string base = name.substr(0, name.size() - 4);
        DeleteFileA((base + "_dxf.cut").c_str());
        DeleteFileA((base + ".cut").c_str());
        Script s({{nullptr, imptest::Ok}, {nullptr, imptest::Ok}, {nullptr, imptest::Ok}});
        const int result = Import(name);
        svtest::PumpMessages(100);
        texts = s.Texts();
        return result;
    }
    // The import cut file into the order with every piece chosen: the messages after the
    // Pieces dialog.
    static std::vector<std::string> ReadIntoOrder(const std::string& name)
    {
        Script s({{"Pieces", imptest::Ok}, {nullptr, imptest::Ok}, {nullptr, imptest::Ok}});
        EXPECT_EQ(1, ReadPiecesFromCut(nullptr, name.c_str()));
        svtest::PumpMessages(100);
        return std::vector<std::string>(s.Texts().begin() + (s.Texts().empty() ? 0 : 1), s.Texts().end());
    }
    static std::string Joined(const std::vector<std::string>& texts)
    {
        std::string all;
        for (const std::string& t : texts)
            all += t + "\n--\n";
        return all;
    }
    static std::vector<std::string> OrderPieceNames()
    {
        std::vector<std::string> taken;
        for (uint32_t i = 0; i < App().currentOrder->pieces->GetCount(); ++i)
            taken.push_back(App().currentOrder->pieces->GetName(int(i)));
        return taken;
    }
};

TEST(DxfNames, CompletionSplitsSizesOffTheName)
{
    struct Case {
        const char* name;
        const char* size;
        const char* width;
        const char* expected;  // name|size|width|style|style file
    } cases[] = {
        {"VAMP7_5", nullptr, nullptr, "VAMP|7.5|-|JOB|JOB"},
        {"VAMP-XL", nullptr, nullptr, "VAMP|XL|-|JOB|JOB"},
        {"VAMP-LONGER", nullptr, nullptr, "VAMP-LONGER|-|-|JOB|JOB"},
        {"VAMP-38", nullptr, nullptr, "VAMP-|38|-|JOB|JOB"},
        {"123", nullptr, nullptr, "123|-|-|JOB|JOB"},
        {"TOE123456", nullptr, nullptr, "TOE123456|-|-|JOB|JOB"},
        {"HEEL", "40", "F", "HEEL|40|F|JOB|JOB"},
        {nullptr, nullptr, nullptr, "unknown 07|-|-|JOB|JOB"},
        {"unknown 3-38", nullptr, nullptr, "unknown 3-38|-|-|JOB|JOB"},
    };
    for (const Case& c : cases) {
        CLS_IOKUS piece;
        piece.SetName(c.name, c.size, c.width);
        IMP_DXF::CompleteNames(piece, 7, "JOB");
        EXPECT_EQ(c.expected, imptest::Names(piece)) << (c.name ? c.name : "(none)");
    }
}

TEST_F(ImportDxf, UnitsAsTheOptionOrTheAamaTextSays)
{
    struct Case {
        const char* file;
        int mode, unit;
        double factor;
    } cases[] = {
        {"UNIT.DXF", 0, 2, 39.37},     {"UNIT.DXF", 0, 3, 393.7},  {"UNIT.DXF", 0, 4, 39370.0},
        {"UNIT.DXF", 0, 5, 1.0},       {"UNIT.DXF", 0, 7, 1000.0}, {"UNIT.DXF", 0, 9, 39.37},
        {"AAMA_METRIC.DXF", 1, 7, 39.37}, {"AAMA_BLANKS.DXF", 1, 7, 39.37}, {"AAMA_HEADER.DXF", 1, 7, 39.37},
        {"AAMA_HEADER.DXF", 1, 2, 39.37},
    };
    for (const Case& c : cases) {
        FreshOrders();
        Dxf().modeImport = c.mode;
        Dxf().unit = c.unit;
        std::string name = Drawing(c.file);
        ASSERT_EQ(1, Import(name)) << c.file << " " << c.unit;
        const imptest::ReadBack r = imptest::ReadCut(name);
        ASSERT_EQ(1u, r.pieces.size()) << c.file;
        float right = -FLT_MAX;
        for (uint32_t i = 0; i < r.pieces[0].outlineCount; ++i)
            right = std::max(right, r.pieces[0].outline[i].x);
        float left = FLT_MAX;
        for (uint32_t i = 0; i < r.pieces[0].outlineCount; ++i)
            left = std::min(left, r.pieces[0].outline[i].x);
        EXPECT_NEAR(c.factor, double(right - left), c.factor * 0.01 + 0.02) << c.file << " unit " << c.unit;
        if (c.mode == 1) {
            EXPECT_EQ("TOE|40", imptest::Names(r.pieces[0]).substr(0, 6)) << c.file;
        }
    }
}

TEST_F(ImportDxf, DrawingPiecesReachTheOrderCleanedUp)
{
    OPT_NotchDrill& v = Dxf().notches[4];
    v.type = 2;
    v.size = 39.0f;
    Dxf().drills[13].pen = 6;
    Dxf().drills[15].pen = 6;
    std::string name = Drawing("PIECES.DXF");
    const std::string source = name;
    {
        Script s({{nullptr, imptest::Ok}});
        ASSERT_EQ(1, Import(name));
        svtest::PumpMessages(100);
        ASSERT_EQ(1u, s.Done()) << "the block without a boundary is named";
        EXPECT_NE(std::string::npos, s.Texts()[0].find("LOOSE: no closed outline")) << s.Texts()[0];
    }
    EXPECT_EQ(0, lstrcmpiA((folder + "\\PIECES_dxf.cut").c_str(), name.c_str()));
    const imptest::ReadBack r = imptest::ReadCut(name);
    ASSERT_TRUE(r.open);
    EXPECT_EQ(5, r.count) << "the block without a boundary is not counted";
    EXPECT_EQ("PIECES", r.jobText);
    std::vector<std::string> names;
    for (const CLS_IOKUS& k : r.pieces) {
        names.push_back(imptest::Names(k));
        int drills = 0, notchPoints = 0;
        for (uint32_t i = 0; i < k.outlineCount; ++i) {
            const tagAPOINT& p = k.outline[i];
            if (p.atr.IsDrill()) {
                ++drills;
                EXPECT_EQ(6, p.atr.GetTypPenAll()) << "the drill pen of the options";
            }
            if (i < k.outlineBoundaryCount && p.atr.IsNotch())
                ++notchPoints;
        }
        EXPECT_EQ(4, drills) << names.back() << ": two drill pairs";
        EXPECT_EQ(3, notchPoints) << names.back() << ": one V notch";
    }
    EXPECT_EQ((std::vector<std::string>{"VAMP|7.5|-|PIECES|PIECES", "VAMP|XL|-|PIECES|PIECES",
                                        "VAMP-LONGER|-|-|PIECES|PIECES", "VAMP-|38|-|PIECES|PIECES",
                                        "123|-|-|PIECES|PIECES"}),
              names);

    // Into the order through the reading with every piece chosen.
    {
        Script s({{"Pieces", imptest::Ok}});
        EXPECT_EQ(1, ReadPiecesFromCut(nullptr, name.c_str()));
    }
    CLS_OrderPieces& pieces = *App().currentOrder->pieces;
    ASSERT_EQ(4u, pieces.GetCount());
    EXPECT_STREQ("VAMP", pieces.GetName(0));
    EXPECT_EQ(2, pieces.GetPiece(0)->GetVariantCount());

    // A second import of the drawing converts nothing.
    const std::string bytes = omtest::ReadFile(name);
    WIN32_FILE_ATTRIBUTE_DATA before{}, after{};
    GetFileAttributesExA(name.c_str(), GetFileExInfoStandard, &before);
    std::string again = source;
    {
        Script s({{nullptr, imptest::Ok}});
        EXPECT_EQ(0, Import(again));
        ASSERT_EQ(1u, s.Done());
        EXPECT_NE(std::string::npos, s.Texts()[0].find("Can not be read again"));
    }
    GetFileAttributesExA(name.c_str(), GetFileExInfoStandard, &after);
    EXPECT_EQ(bytes, omtest::ReadFile(name));
    EXPECT_EQ(0, CompareFileTime(&before.ftLastWriteTime, &after.ftLastWriteTime));
}

TEST_F(ImportDxf, DrawingsWithoutBoundariesNeverOverwriteTheOperatorsFiles)
{
    std::string name = Drawing("SHOE.DXF");
    const std::string source = name;
    const std::string operators = folder + "\\SHOE.cut";
    omtest::WriteFile(operators, "the operator's own cut file");
    ASSERT_EQ(1, Import(name));
    EXPECT_EQ(0, lstrcmpiA((folder + "\\SHOE_dxf.cut").c_str(), name.c_str()));
    EXPECT_EQ("the operator's own cut file", omtest::ReadFile(operators));
    imptest::ReadBack r = imptest::ReadCut(name);
    ASSERT_EQ(1u, r.pieces.size());
    EXPECT_EQ("1_dxf|-|-|SHOE.DXF|SHOE.DXF", imptest::Names(r.pieces[0]));
    EXPECT_EQ(1, r.count);

    // That file an unstored source of the other order: the import into this one writes beside it.
    App().orders[1]->files->cutFiles.Add(name.c_str(), -1, -1, 0);
    const std::string kept = omtest::ReadFile(name);
    std::string second = source;
    ASSERT_EQ(1, Import(second));
    EXPECT_EQ(0, lstrcmpiA((folder + "\\SHOE_dxf-1.cut").c_str(), second.c_str()));
    EXPECT_EQ(kept, omtest::ReadFile(name));
}

// A failed import says what is wrong with the drawing the operator chose, once: a file that is
// no drawing, a damaged one (the reader's message, not repeated by the second reading), and
// pieces too large for a cut file (named, with their size).
TEST_F(ImportDxf, FailuresSayWhatIsWrongOnce)
{
    Dxf().unit = 2;
    const std::string distant = Drawing("FAR.DXF"), farOnly = Drawing("FARONLY.DXF");
    const std::string notes = folder + "\\NOTES.DXF", damaged = folder + "\\BROKEN.DXF";
    omtest::WriteFile(notes, "Dear customer,\r\nthe drawing follows.\r\n");
    omtest::WriteFile(damaged, "0\nSECTION\n2\nCLASSES\n0\nLINE\n0\nEOF\n");
    struct Case {
        std::string file;
        int result;
        std::vector<std::string> said;  // in the one message
    } cases[] = {
        {notes, IMP_DXF::kFailureTold, {notes, "is not a DXF drawing"}},
        {damaged, IMP_DXF::kFailureTold, {damaged, "Error on line "}},
        {distant, 1, {distant, "not taken", "FAR: too large: it spans 1250 m"}},
        {farOnly, IMP_DXF::kFailureTold, {farOnly, "FAR: too large: it spans 1250 m"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        FreshOrders();
        Script s({{nullptr, imptest::Ok}, {nullptr, imptest::Ok}, {nullptr, imptest::Ok}});
        std::string name = c.file;
        EXPECT_EQ(c.result, Import(name));
        svtest::PumpMessages(100);
        ASSERT_EQ(1u, s.Done()) << "one message";
        for (const std::string& part : c.said)
            EXPECT_NE(std::string::npos, s.Texts()[0].find(part)) << s.Texts()[0];
    }
    // The piece beside the far one is imported.
    std::string name = distant;
    {
        Script s({{nullptr, imptest::Ok}});
        FreshOrders();
        DeleteFileA((folder + "\\FAR_dxf.cut").c_str());
        ASSERT_EQ(1, Import(name));
    }
    const imptest::ReadBack r = imptest::ReadCut(name);
    ASSERT_EQ(1u, r.pieces.size());
    EXPECT_EQ("NEAR", imptest::Names(r.pieces[0]).substr(0, 4));
}

// A drawing whose blocks cannot all become pieces: the others reach the order, and one message,
// from the conversion or from the reading into the order, names each block left out and why, in
// both modes; two blocks of one name are both written, named apart, so the order takes both.
TEST_F(ImportDxf, BlocksLeftOutAreNamedAndTwinsKept)
{
    Dxf().unit = 2;
    struct Case {
        const char* drawing;
        int mode;
        std::vector<std::string> taken;
        std::vector<std::string> said;
    } cases[] = {
        {"FAR.DXF", 0, {"NEAR"}, {"FAR: too large: it spans 1250 m", "545 m"}},
        {"FAR_AAMA.DXF", 1, {"NEAR"}, {"FAR: too large: it spans 1250 m", "545 m"}},
        {"TWINS.DXF", 0, {"TWIN", "TWIN (2)"}, {"OPEN", "no closed outline"}},
        // A piece is measured around its own centre in both modes: the small one drawn far from
        // the origin and the wide one are taken (and read back) in both, the huge one refused
        // in both with its span in the same words.
        {"REACH.DXF", 0, {"NEAR", "SMALL", "WIDE", "TWIN", "TWIN (2)"},
         {"HUGE: too large: it spans 1200 m", "545 m"}},
        {"REACH.DXF", 1, {"NEAR", "SMALL", "WIDE", "TWIN", "TWIN (2)"},
         {"HUGE: too large: it spans 1200 m", "545 m"}},
    };
    std::vector<std::string> reachSaid;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drawing);
        FreshOrders();
        Dxf().modeImport = c.mode;
        std::string name = Drawing(c.drawing);
        DeleteFileA((folder + "\\" + std::string(c.drawing).substr(0, std::string(c.drawing).size() - 4) +
                     "_dxf.cut").c_str());
        std::vector<std::string> texts;
        {
            Script s({{nullptr, imptest::Ok}, {nullptr, imptest::Ok}});
            ASSERT_EQ(1, Import(name));
            svtest::PumpMessages(100);
            texts = s.Texts();
        }
        const std::vector<std::string> read = ReadIntoOrder(name);
        texts.insert(texts.end(), read.begin(), read.end());
        ASSERT_EQ(1u, texts.size()) << "one message, mode " << c.mode << ":\n" << Joined(texts);
        for (const std::string& part : c.said)
            EXPECT_NE(std::string::npos, texts[0].find(part)) << texts[0];
        EXPECT_EQ(c.taken, OrderPieceNames());
        if (std::string(c.drawing) != "REACH.DXF")
            continue;
        // Both modes say the same, and each piece keeps its size.
        reachSaid.push_back(texts[0]);
        const imptest::ReadBack r = imptest::ReadCut(name);
        for (const CLS_IOKUS& k : r.pieces) {
            const std::string n = k.name1 ? k.name1 : "";
            const double w = (k.boundaryBox.right - k.boundaryBox.left) / 39.37;
            const double h = (k.boundaryBox.top - k.boundaryBox.bottom) / 39.37;
            if (n == "SMALL") {
                EXPECT_NEAR(79.0, w, 0.2);
                EXPECT_NEAR(72.0, h, 0.2);
            } else if (n == "WIDE") {
                EXPECT_NEAR(600000.0, w, 1.0);
            }
        }
    }
    ASSERT_EQ(2u, reachSaid.size());
    EXPECT_EQ(reachSaid[0], reachSaid[1]);
    Dxf().modeImport = 0;
}

// The boundary of a piece read back, in millimetres: its box and its area.
struct Shape {
    double width = 0, height = 0, area = 0;
    uint32_t points = 0, penUp = 0, repeated = 0;  // pen-up points after the first; points on the one before
};

Shape ShapeOf(const CLS_IOKUS& k)
{
    Shape s;
    const uint32_t b = std::min(k.outlineBoundaryCount, k.outlineCount);
    double lo[2] = {DBL_MAX, DBL_MAX}, hi[2] = {-DBL_MAX, -DBL_MAX}, twice = 0;
    for (uint32_t i = 0; i < b; ++i) {
        const tagAPOINT& p = k.outline[i];
        const tagAPOINT& q = k.outline[(i + 1) % b];
        lo[0] = std::min(lo[0], double(p.x));
        hi[0] = std::max(hi[0], double(p.x));
        lo[1] = std::min(lo[1], double(p.y));
        hi[1] = std::max(hi[1], double(p.y));
        twice += (double(q.x) - p.x) * (double(q.y) + p.y);
        if (i > 0 && !p.atr.IsPen())
            ++s.penUp;
        if (i > 0 && p.x == k.outline[i - 1].x && p.y == k.outline[i - 1].y)
            ++s.repeated;
    }
    s.points = b;
    if (b > 0) {
        s.width = (hi[0] - lo[0]) / 39.37;
        s.height = (hi[1] - lo[1]) / 39.37;
        s.area = std::fabs(twice) / 2 / (39.37 * 39.37);
    }
    return s;
}

// Drawings shaped as pattern-CAD exports draw their pieces, each a few entities, in both modes:
// every piece reaches the order exactly or is named with its reason in one message, and nothing
// reaches it that is not its piece (an inner line taken for the outline, points that are no
// number, a piece rounded at its far place).
TEST_F(ImportDxf, PatternDrawingsAreTakenExactlyOrNamedWithTheirReason)
{
    Dxf().unit = 2;
    const char* kPoints = "BACK M: no closed outline: a point between two of its lines, read as a drill, breaks it";
    const char* kAama = "set File > Properties, page \"DXF Import\", Mode \"AAMA\".";
    struct Case {
        const char* drawing;
        int mode;
        int result;
        std::vector<std::string> taken;  // the order's pieces
        double width, height, area;      // of every piece taken, mm (0: not measured)
        std::vector<std::string> said;   // in the one message; none when empty
        std::string names;               // the first piece's names, when given
    } cases[] = {
        {"T_PLAIN_FAR.DXF", 0, 1, {"1_dxf"}, 80, 70, 5600, {}, ""},
        {"T_PLAIN_FAR.DXF", 1, 1, {"1_dxf"}, 80, 70, 5600, {}, ""},
        {"T_PLAIN_TWO.DXF", 0, 1, {"T_PLAIN_TWO_1", "T_PLAIN_TWO_2"}, 80, 70, 5600,
         {"2 closed outlines lie apart in the drawing"}, ""},
        {"T_PLAIN_TWO.DXF", 1, 1, {"T_PLAIN_TWO_1", "T_PLAIN_TWO_2"}, 80, 70, 5600,
         {"2 closed outlines lie apart in the drawing"}, ""},
        {"T_OPEN_ONLY.DXF", 0, IMP_DXF::kFailureTold, {}, 0, 0, 0, {"OPENPIECE M: no closed outline"}, ""},
        {"T_OPEN_ONLY.DXF", 1, IMP_DXF::kFailureTold, {}, 0, 0, 0, {"OPENPIECE M: no closed outline"}, ""},
        {"T_CLOSED_OPEN.DXF", 0, 1, {"STRAP"}, 100, 60, 6000,
         {"STRAP M: a line on the outline's layer does not close with the outline: left out"}, ""},
        {"T_CLOSED_OPEN.DXF", 1, 1, {"STRAP"}, 100, 60, 6000,
         {"STRAP M: a line on the outline's layer does not close with the outline: taken as an inner line"}, ""},
        {"T_FAR_EXACT.DXF", 0, 1, {"FARPIECE"}, 80, 70, 5600, {}, ""},
        {"T_FAR_EXACT.DXF", 1, 1, {"FARPIECE"}, 80, 70, 5600, {}, ""},
        {"T_TURNED.DXF", 0, 1, {"TURNA", "TURNB", "TURNC"}, 0, 0, 5600, {}, ""},
        {"T_TURNED.DXF", 1, 1, {"TURNA", "TURNB", "TURNC"}, 80, 70, 5600, {}, ""},
        {"T_POINT_SHORT.DXF", 0, IMP_DXF::kFailureTold, {}, 0, 0, 0, {kPoints, kAama}, ""},
        {"T_POINT_SHORT.DXF", 1, 1, {"BACK"}, 100, 60, 6000, {}, ""},
        {"T_POINT_BACK.DXF", 0, IMP_DXF::kFailureTold, {}, 0, 0, 0, {kPoints, kAama}, ""},
        {"T_POINT_BACK.DXF", 1, 1, {"BACK"}, 100, 60, 6000, {}, ""},
        {"T_JOINT.DXF", 0, IMP_DXF::kFailureTold, {}, 0, 0, 0, {kPoints, kAama}, ""},
        {"T_JOINT.DXF", 1, 1, {"BACK"}, 100, 60, 6000, {}, ""},
        {"T_FOLD.DXF", 0, 1, {"HALF"}, 50, 60, 3000,
         {"HALF M: a fold line lies on the outline: taken as drawn, half of the piece"}, ""},
        {"T_FOLD.DXF", 1, 1, {"HALF"}, 50, 60, 3000,
         {"HALF M: a fold line lies on the outline: taken as drawn, half of the piece"}, ""},
        {"T_BLANKS.DXF", 0, 1, {"DEEP ARMHOLE RACE FR"}, 100, 60, 6000, {}, "DEEP ARMHOLE RACE FR|M|-|SS17_M POLO REG"},
        {"T_BLANKS.DXF", 1, 1, {"DEEP ARMHOLE RACE FR"}, 100, 60, 6000, {}, "DEEP ARMHOLE RACE FR|M|-|SS17_M POLO REG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.drawing) + (c.mode ? " AAMA" : " Normal"));
        std::string name;
        std::vector<std::string> texts;
        const int result = ImportFresh(c.drawing, c.mode, name, texts);
        EXPECT_EQ(c.result, result);
        std::vector<Shape> shapes;
        if (result == 1) {
            const imptest::ReadBack r = imptest::ReadCut(name);
            for (const CLS_IOKUS& k : r.pieces)
                shapes.push_back(ShapeOf(k));
            if (!c.names.empty() && !r.pieces.empty()) {
                EXPECT_EQ(c.names, imptest::Names(r.pieces[0]).substr(0, c.names.size()));
            }
            const std::vector<std::string> read = ReadIntoOrder(name);
            texts.insert(texts.end(), read.begin(), read.end());
        }
        if (c.said.empty()) {
            EXPECT_TRUE(texts.empty()) << Joined(texts);
        } else {
            EXPECT_EQ(1u, texts.size()) << "one message:\n" << Joined(texts);
            for (const std::string& part : c.said)
                EXPECT_NE(std::string::npos, Joined(texts).find(part)) << Joined(texts);
        }
        EXPECT_EQ(c.taken, OrderPieceNames());
        EXPECT_EQ(c.taken.size(), shapes.size());
        for (const Shape& k : shapes) {
            // Within a thousandth of a millimetre of the drawing, wherever it lies.
            if (c.width > 0) {
                EXPECT_NEAR(c.width, k.width, 0.001);
                EXPECT_NEAR(c.height, k.height, 0.001);
            }
            EXPECT_NEAR(c.area, k.area, c.area * 1e-5);
            // The boundary one run: a point at each joint, none repeated.
            EXPECT_EQ(0u, k.penUp);
            EXPECT_EQ(0u, k.repeated);
        }
    }
    Dxf().modeImport = 0;
}

// Drawings as knife, laser and pattern-CAD programs write them, in both modes: every closed
// outline drawn is cut, exactly where and as large as it is drawn, or named with a reason that
// is true for it (with its size); a note says what was done, never the opposite; no number in an
// entity keeps the import from returning.
TEST_F(ImportDxf, EveryOutlineDrawnIsCutOrNamedTruly)
{
    Dxf().unit = 2;
    const std::vector<std::string> none;
    struct Case {
        const char* drawing;
        std::vector<std::string> taken;    // the order's pieces, both modes
        double width, height;              // of every piece taken, mm
        std::vector<std::string> said;     // in the one message, both modes (none: no message)
        std::vector<std::string> normal;   // and in Normal mode only
        std::vector<std::string> aama;     // and in AAMA mode only
        uint32_t inner;                    // inner points drawn to, at least, in the cut file's first piece
        size_t cut = 0;                    // pieces in the cut file (the order groups sizes); 0: as taken
        uint32_t aamaInner = 0;            // inner points at least in AAMA mode, when more
    } cases[] = {
        {"F_ONE.DXF", {"1_dxf"}, 80, 70, {}, {}, {}, 2},
        {"F_TWO.DXF", {"F_TWO_1", "F_TWO_2"}, 80, 70, {"2 closed outlines lie apart"}, {}, {}, 2},
        {"F_NESTED.DXF", {"1_dxf"}, 200, 150, {}, {}, {}, 8},
        {"F_ONE_FAR.DXF", {"1_dxf"}, 80, 70, {"F_ONE_FAR.DXF: lines or points far from the outline left out: 2"}, {},
         {}, 1},
        {"F_TWO_BESIDE.DXF", {"F_TWO_BESIDE_1", "F_TWO_BESIDE_2"}, 80, 70,
         {"2 closed outlines lie apart", "F_TWO_BESIDE.DXF: lines or points outside every outline left out: 1"}, {},
         {}, 0},
        {"F_EIGHT.DXF",
         {"F_EIGHT_1", "F_EIGHT_2", "F_EIGHT_3", "F_EIGHT_4", "F_EIGHT_5", "F_EIGHT_6", "F_EIGHT_7", "F_EIGHT_8"},
         80, 70, {"8 closed outlines lie apart"}, {}, {}, 2},
        // Outlines that cross each other are each a piece of their own, and told.
        {"F_CROSS.DXF", {"F_CROSS_1", "F_CROSS_2"}, 80, 70,
         {"2 closed outlines lie apart", "F_CROSS.DXF: outlines 1 and 2 cross each other: each is a piece of its own"},
         {}, {}, 0},
        // Texts are left out of drawings without blocks, and told.
        {"F_TEXTS_TWO.DXF", {"F_TEXTS_TWO_1", "F_TEXTS_TWO_2"}, 80, 70,
         {"2 closed outlines lie apart", "F_TEXTS_TWO.DXF: texts left out: 4"}, {}, {}, 0},
        {"F_TEXTS_ONE.DXF", {"1_dxf"}, 80, 70, {"F_TEXTS_ONE.DXF: texts left out: 3"}, {}, {}, 0},
        // Stitch holes of LINEs, each one run; an outline of more points than a cut file reads.
        {"F_BELT.DXF", {"1_dxf"}, 1000, 40, {}, {}, {}, 20000},
        {"F_MANYPOINTS.DXF", {}, 0, 0, {"1_dxf", "41003 points, where a cut file reads a piece of fewer than 40960"},
         {}, {}, 0},
        // The file's part of the names cut to fit a piece's name, the numbers kept.
        {"KNIFE_DRAWING_OF_THE_SPRING_COLLECTION_2024_FINAL_VERSION_02.DXF",
         {"KNIFE_DRAWING_OF_THE_SPRING_COL_1", "KNIFE_DRAWING_OF_THE_SPRING_COL_2",
          "KNIFE_DRAWING_OF_THE_SPRING_COL_3"},
         80, 70, {"3 closed outlines lie apart"}, {}, {}, 2},
        {"F_FAR_TWO.DXF", {"F_FAR_TWO_1", "F_FAR_TWO_2"}, 80, 70, {"2 closed outlines lie apart"}, {}, {}, 0},
        {"T_TWICE.DXF", {"FLAP"}, 0, 60, {}, {}, {}, 0, 2},
        {"T_SLIT.DXF", {"SLIT"}, 100, 60, {},
         {"SLIT M: a line on the outline's layer does not close with the outline: left out"},
         {}, 0, 0, 2},
        {"T_FAR_TEXT600.DXF", {"FARNOTE"}, 80, 70, {}, {"FARNOTE M: a text up to 600 m from the outline: left out"},
         {}, 1},
        {"T_FAR_TEXT1200.DXF", {"FARNOTE"}, 80, 70, {}, {"FARNOTE M: a text up to 1200 m from the outline: left out"},
         {}, 1},
        {"T_FAR_POINT.DXF", {"FARNOTE"}, 80, 70, {}, {"FARNOTE M: a point up to 1200 m from the outline: left out"},
         {}, 1},
        {"T_FAR_FIRST.DXF", {"FARNOTE"}, 80, 70, {}, {"FARNOTE M: a point up to 1200 m from the outline: left out"},
         {}, 1},
        {"T_FAR_DRILL.DXF", {"FARNOTE"}, 80, 70, {"FARNOTE M: a point up to 300 m from the outline: left out"}, {},
         {}, 1},
        {"T_DEGENERATE.DXF", {}, 0, 0,
         {"ABB M: its outline has fewer than 3 distinct points", "ABAB M: its outline has fewer than 3 distinct points",
          "LINE3 M: its outline encloses no area"},
         {}, {}, 0},
        {"T_LWAAMA.DXF", {"POCKET"}, 90, 50, {}, {}, {}, 1, 2},
        {"T_TRIANGLE.DXF", {"TRI"}, 60, 40, {}, {}, {}, 0},
        {"T_LARGER8.DXF", {"SMALL"}, 70, 80, {}, {}, {"SMALL M: a closed inner line larger than the outline: left out"},
         0},
        {"T_NOTCHLINES.DXF", {"NOTCHED"}, 100, 60, {}, {},
         {"NOTCHED M: lines on the notch layer (4) are not read: only points there are notches"}, 0},
        {"T_ELLIPSE_16.DXF", {"OVAL"}, 100, 60, {}, {}, {}, 0},
        {"T_ELLIPSE_17.DXF", {"OVAL"}, 100, 60, {}, {}, {}, 0},
        {"T_ELLIPSE_300.DXF", {"OVAL"}, 100, 60, {}, {}, {}, 0},
        {"T_ELLIPSE_M308.DXF", {"OVAL"}, 100, 60, {}, {}, {}, 0},
        {"T_ELLIPSE_NAN.DXF", {"OVAL"}, 100, 60, {"code 41, value nan"}, {}, {}, 0},
    };
    for (const Case& c : cases)
        for (int mode : {0, 1}) {
            SCOPED_TRACE(std::string(c.drawing) + (mode ? " AAMA" : " Normal"));
            std::string name;
            std::vector<std::string> texts;
            const ULONGLONG start = GetTickCount64();
            const int result = ImportFresh(c.drawing, mode, name, texts);
            // Well within the time of an import, on a loaded machine too.
            EXPECT_LT(GetTickCount64() - start, 10000u);
            std::vector<std::string> said = c.said;
            const std::vector<std::string>& own = mode ? c.aama : c.normal;
            said.insert(said.end(), own.begin(), own.end());
            EXPECT_EQ(c.taken.empty() ? IMP_DXF::kFailureTold : 1, result);
            std::vector<Shape> shapes;
            if (result == 1) {
                const imptest::ReadBack r = imptest::ReadCut(name);
                for (const CLS_IOKUS& k : r.pieces)
                    shapes.push_back(ShapeOf(k));
                if (!r.pieces.empty()) {
                    const CLS_IOKUS& k = r.pieces[0];
                    uint32_t inner = 0;  // points drawn to (a label's place is none)
                    for (uint32_t i = std::min(k.outlineBoundaryCount, k.outlineCount); i < k.outlineCount; ++i)
                        inner += k.outline[i].atr.IsPen() ? 1 : 0;
                    EXPECT_LE(std::max(c.inner, mode ? c.aamaInner : 0u), inner);
                    // What a note says was taken is in the cut file; what it says was left out is not.
                    if (Joined(texts).find("left out") != std::string::npos && c.inner == 0 && !mode) {
                        EXPECT_EQ(0u, inner);
                    }
                }
                const std::vector<std::string> read = ReadIntoOrder(name);
                texts.insert(texts.end(), read.begin(), read.end());
            }
            if (said.empty()) {
                EXPECT_TRUE(texts.empty()) << Joined(texts);
            } else {
                EXPECT_EQ(1u, texts.size()) << "one message:\n" << Joined(texts);
                for (const std::string& part : said)
                    EXPECT_NE(std::string::npos, Joined(texts).find(part)) << Joined(texts);
            }
            EXPECT_EQ(std::string::npos, Joined(texts).find("no closed outline")) << Joined(texts);
            std::vector<std::string> taken = OrderPieceNames();
            EXPECT_EQ(c.taken, taken);
            EXPECT_EQ(c.cut ? c.cut : c.taken.size(), shapes.size());
            for (const Shape& k : shapes) {
                if (c.width > 0) {
                    EXPECT_NEAR(c.width, k.width, 0.001);
                }
                EXPECT_NEAR(c.height, k.height, 0.001);
                EXPECT_EQ(0u, k.penUp);
            }
        }
    Dxf().modeImport = 0;
}

// A drawing of 200 pieces, each with a note: the message box lists some of them and says how
// many more, and it fits the screen with its button.
TEST_F(ImportDxf, TheMessageOfManyNotesFitsTheScreen)
{
    Dxf().unit = 2;
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode ? "AAMA" : "Normal");
        FreshOrders();
        Dxf().modeImport = mode;
        std::string name = Drawing("T_NOTES200.DXF");
        const std::string base = name.substr(0, name.size() - 4);
        DeleteFileA((base + "_dxf.cut").c_str());
        RECT box = {0, 0, 0, 0};
        std::string text;
        {
            Script s({{nullptr, [&](HWND d) {
                           GetWindowRect(d, &box);
                           imptest::Ok(d);
                       }}});
            EXPECT_EQ(1, Import(name));
            svtest::PumpMessages(100);
            ASSERT_EQ(1u, s.Texts().size());
            text = s.Texts()[0];
        }
        EXPECT_NE(std::string::npos, text.find("HALF000 M: a fold line lies on the outline")) << text;
        EXPECT_NE(std::string::npos, text.find("more")) << text;
        const int screen = GetSystemMetrics(SM_CYSCREEN);
        EXPECT_GT(box.bottom - box.top, 0);
        EXPECT_LE(box.bottom - box.top, screen) << text;
        EXPECT_GE(box.top, 0);
        EXPECT_LE(box.bottom, screen);
    }
    Dxf().modeImport = 0;
}

// An AAMA drawing's inner lines (layer 8) keep their own pen, 2, apart from the outline's.
TEST_F(ImportDxf, AamaInnerLinesKeepPenTwo)
{
    Dxf().modeImport = 1;
    Dxf().unit = 7;
    std::string name = Drawing("AAMA_INNER.DXF");
    ASSERT_EQ(1, Import(name));
    const imptest::ReadBack r = imptest::ReadCut(name);
    ASSERT_EQ(1u, r.pieces.size());
    const CLS_IOKUS& k = r.pieces[0];
    ASSERT_GT(k.outlineCount, k.outlineBoundaryCount);
    for (uint32_t i = 0; i < k.outlineCount; ++i)
        EXPECT_EQ(i < k.outlineBoundaryCount ? 1 : 2, k.outline[i].atr.GetTypPenAll()) << i;
}

// ---- The piece filter ------------------------------------------------------------------------

tagAPOINT Pt(float x, float y, int pen, int down)
{
    ATR a;
    a.SetPen(uint16_t(pen), down);
    return tagAPOINT(x, y, a);
}

// A square boundary of side 1000 on pen 1; clockwise (y upwards) or not; starting at `start`
// (0 a corner, else the middle of the bottom edge).
std::vector<tagAPOINT> Square(bool clockwise, bool fromMiddle = false)
{
    std::vector<std::pair<float, float>> ccw = {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}};
    if (clockwise)
        ccw = {{0, 0}, {0, 1000}, {1000, 1000}, {1000, 0}};
    std::vector<tagAPOINT> out;
    if (fromMiddle) {
        out.push_back(Pt(500, 0, 1, 0));
        if (clockwise)
            ccw = {{0, 0}, {0, 1000}, {1000, 1000}, {1000, 0}};
        else
            ccw = {{1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}};
        for (auto [x, y] : ccw)
            out.push_back(Pt(x, y, 1, 1));
        out.push_back(Pt(500, 0, 1, 1));
        return out;
    }
    for (auto [x, y] : ccw)
        out.push_back(Pt(x, y, 1, out.empty() ? 0 : 1));
    out.push_back(Pt(0, 0, 1, 1));
    return out;
}

CLS_IOKUS Piece(std::vector<tagAPOINT> boundary, const std::vector<tagAPOINT>& rest)
{
    const int b = int(boundary.size());
    boundary.insert(boundary.end(), rest.begin(), rest.end());
    CLS_IOKUS k;
    k.SetPoints(boundary.data(), int(boundary.size()), b);
    return k;
}

void SaveBoundary(const CLS_IOKUS& k, const std::string& name, const tagAPOINT& tip, bool inside, int type)
{
    FILE* f = fopen((kFixtures + "/notched_" + name + ".txt").c_str(), "w");
    if (!f)
        return;
    fprintf(f, "%.4f %.4f %d %d\n", double(tip.x), double(tip.y), inside ? 1 : 0, type);
    for (uint32_t i = 0; i < k.outlineBoundaryCount; ++i)
        fprintf(f, "%.4f %.4f\n", double(k.outline[i].x), double(k.outline[i].y));
    fclose(f);
}

// The boundary point farthest from the edge y = 0 among those near x = 500: the notch's tip.
const tagAPOINT* Tip(const CLS_IOKUS& k, float nearX = 500)
{
    const tagAPOINT* tip = nullptr;
    for (uint32_t i = 0; i < k.outlineBoundaryCount; ++i) {
        const tagAPOINT& p = k.outline[i];
        if (std::fabs(p.x - nearX) < 30 && std::fabs(p.y) > 1 && std::fabs(p.y) < 100 &&
            (!tip || std::fabs(p.y) > std::fabs(tip->y)))
            tip = &p;
    }
    return tip;
}

class PieceFilter : public ::testing::Test {
protected:
    OPT_DXFImport o;
};

// A closed square path with a point every 250 along its edges, inset by `inset`.
std::vector<tagAPOINT> FineSquare(float inset, int pen)
{
    std::vector<tagAPOINT> out;
    const float lo = inset, hi = 1000 - inset, step = (hi - lo) / 4;
    for (int i = 0; i < 4; ++i)
        out.push_back(Pt(lo + step * float(i), lo, pen, out.empty() ? 0 : 1));
    for (int i = 0; i < 4; ++i)
        out.push_back(Pt(hi, lo + step * float(i), pen, 1));
    for (int i = 0; i < 4; ++i)
        out.push_back(Pt(hi - step * float(i), hi, pen, 1));
    for (int i = 0; i < 4; ++i)
        out.push_back(Pt(lo, hi - step * float(i), pen, 1));
    out.push_back(Pt(lo, lo, pen, 1));
    return out;
}

TEST_F(PieceFilter, SecondaryBoundariesWithinTheToleranceGo)
{
    o.filterSecBoundaryLayer[1] = -1;  // only pen 8
    struct Case {
        const char* what;
        std::vector<tagAPOINT> line;
        bool removed;
    };
    const Case cases[] = {
        {"open, 197 away", {Pt(100, 150, 8, 0), Pt(500, 197, 8, 1), Pt(900, 150, 8, 1)}, true},
        {"open, 300 away at one point", {Pt(100, 150, 8, 0), Pt(500, 300, 8, 1), Pt(900, 150, 8, 1)}, false},
        {"closed, 197 inside", FineSquare(197, 8), true},
        {"closed, 300 inside", FineSquare(300, 8), false},
        {"closed on a pen not listed", FineSquare(150, 11), false},
    };
    for (const Case& c : cases) {
        CLS_IOKUS k = Piece(FineSquare(0, 1), c.line);
        FilterKus(k, o);
        EXPECT_EQ(17u, k.outlineBoundaryCount) << c.what;
        EXPECT_EQ(c.removed ? 0u : c.line.size(), k.outlineCount - k.outlineBoundaryCount) << c.what;
    }
}

TEST_F(PieceFilter, NotchesAreCutIntoTheBoundary)
{
    struct Case {
        const char* what;
        int type;
        bool direction;
        bool clockwise;
        bool fromMiddle;
        float markX;
        size_t added;  // boundary points more than before
    } cases[] = {
        {"I ccw", 1, false, false, false, 500, 3},   {"I cw", 1, false, true, false, 500, 3},
        {"V ccw", 2, false, false, false, 500, 3},   {"V cw", 2, false, true, false, 500, 3},
        {"V ccw out", 2, true, false, false, 500, 3}, {"V cw out", 2, true, true, false, 500, 3},
        {"U ccw", 3, false, false, false, 500, 7},   {"U cw", 3, false, true, false, 500, 7},
        {"U cw out", 3, true, true, false, 500, 7},  {"V seam ccw", 2, false, false, true, 500, 0},
        {"V seam cw", 2, false, true, true, 500, 0}, {"U seam cw", 3, false, true, true, 500, 0},
        {"I seam", 1, false, false, true, 500, 0},   {"V at the last points", 2, false, false, true, 488, 0},
    };
    for (const Case& c : cases) {
        o.notches[4].type = c.type;
        o.notches[4].size = 39.0f;
        o.notches[4].direction = c.direction ? 1 : 0;
        const std::vector<tagAPOINT> square = Square(c.clockwise, c.fromMiddle);
        CLS_IOKUS k = Piece(square, {Pt(c.markX, 10, 4, 0)});
        FilterKus(k, o);
        EXPECT_EQ(k.outlineCount, k.outlineBoundaryCount) << c.what << ": the mark is gone";
        if (c.added) {
            EXPECT_EQ(square.size() + c.added, k.outlineBoundaryCount) << c.what;
        }
        const tagAPOINT* tip = Tip(k, c.markX);
        ASSERT_NE(nullptr, tip) << c.what;
        EXPECT_NEAR(c.direction ? -39.0 : 39.0, double(tip->y), 0.5) << c.what << ": in or out as set";
        EXPECT_NEAR(c.markX, double(tip->x), 0.5) << c.what;
        EXPECT_TRUE(tip->atr.IsNotch()) << c.what;
        if (c.fromMiddle && c.markX == 500 && c.type != 1) {
            EXPECT_NEAR(39.0, double(k.outline[0].y), 0.5) << c.what << ": starts at the tip";
            EXPECT_NEAR(39.0, double(k.outline[k.outlineBoundaryCount - 1].y), 0.5) << c.what << ": ends there";
        }
        std::string file = c.what;
        std::replace(file.begin(), file.end(), ' ', '_');
        SaveBoundary(k, file, *tip, !c.direction, c.type);
    }
}

TEST_F(PieceFilter, MarksFarAwayOrOfTypeNoneOnlyDisappear)
{
    o.notches[4].type = 2;
    CLS_IOKUS distant = Piece(Square(false), {Pt(500, 250, 4, 0)});
    FilterKus(distant, o);
    EXPECT_EQ(5u, distant.outlineCount);
    EXPECT_EQ(5u, distant.outlineBoundaryCount);
    o.notches[4].type = 0;
    CLS_IOKUS none = Piece(Square(false), {Pt(500, 10, 4, 0)});
    FilterKus(none, o);
    EXPECT_EQ(5u, none.outlineCount);
    // A notch line drawn from inside toward the boundary: the notch at its end nearest to it.
    o.notches[4].type = 1;
    CLS_IOKUS line = Piece(Square(false), {Pt(600, 150, 4, 0), Pt(500, 5, 4, 1)});
    FilterKus(line, o);
    EXPECT_EQ(8u, line.outlineCount) << "one notch for the line";
    ASSERT_NE(nullptr, Tip(line));
    EXPECT_NEAR(500.0, double(Tip(line)->x), 0.5);
}

TEST_F(PieceFilter, DrillMarksBecomeTheirShapes)
{
    struct Case {
        int type;
        float size;
        uint32_t points;
    } cases[] = {{0, 19, 2}, {1, 19, 4}, {2, 19, 4}, {3, 19, 5}, {4, 19, 9},   {4, 126, 9},
                 {4, 130, 13}, {4, 200, 19}, {4, 300, 25}, {4, 600, 37}, {7, 19, 2}};
    for (const Case& c : cases) {
        o.drills[13].type = c.type;
        o.drills[13].size = c.size;
        o.drills[13].pen = 5;
        CLS_IOKUS k = Piece(Square(false), {Pt(400, 400, 13, 0)});
        FilterKus(k, o);
        ASSERT_EQ(5u + c.points, k.outlineCount) << c.type << " " << c.size;
        for (uint32_t i = 5; i < k.outlineCount; ++i) {
            EXPECT_TRUE(k.outline[i].atr.IsDrill());
            EXPECT_EQ(5, k.outline[i].atr.GetTypPenAll()) << "the drill pen";
        }
        EXPECT_EQ(0, k.outline[5].atr.IsPen()) << "starts pen up";
    }
}

TEST_F(PieceFilter, OtherLayersTakeTheirClassesAndPenIgnoreKeepsEverything)
{
    o.stencil.on[20] = 1;
    o.axes.on[21] = 1;
    o.drills[13].pen = 5;
    o.drills[13].type = 0;
    const std::vector<tagAPOINT> rest = {Pt(100, 100, 8, 0),  Pt(200, 200, 11, 0), Pt(210, 210, 11, 1),
                                         Pt(300, 300, 20, 0), Pt(400, 400, 21, 0), Pt(500, 500, 25, 0),
                                         Pt(600, 600, 1, 0),  Pt(610, 610, 1, 1)};
    CLS_IOKUS k = Piece(Square(false), rest);
    CLS_IOKUS untouched(k);
    FilterKus(k, o);
    ASSERT_EQ(5u, k.outlineBoundaryCount);
    std::vector<std::string> got;
    for (uint32_t i = 5; i < k.outlineCount; ++i) {
        const ATR& a = k.outline[i].atr;
        char line[64];
        snprintf(line, sizeof line, "%.0f pen%d type%d st%d", double(k.outline[i].x), a.GetTypPenAll(),
                 a.GetTypPoint(), a.IsSt());
        got.push_back(line);
    }
    EXPECT_EQ((std::vector<std::string>{"100 pen8 type17 st0", "200 pen11 type0 st0", "210 pen11 type0 st0",
                                        "300 pen20 type0 st1", "400 pen21 type13 st0"}),
              got);
    o.penIgnore = 1;
    CLS_IOKUS same(untouched);
    FilterKus(same, o);
    EXPECT_TRUE(same == untouched);
}

// ---- HPGL ---------------------------------------------------------------------------------------

TEST(HpglSetup, OptionsMapOntoTheReader)
{
    struct Case {
        int fmt, separator, name1LB, penIgnore, filter, convert;
        int zund, method;
        bool tables, penUp, boundary;
        int conversion;
    } cases[] = {
        {0, 1, 1, 0, 3, 0, -1, 3, true, true, true, -1},   {1, 1, 0, 0, 1, 1, 1, 2, true, true, false, 0},
        {2, 2, 1, 1, 2, 2, 0, 0, false, false, true, 1},   {3, 3, 1, 0, 0, 3, -1, 1, true, false, false, 5},
        {0, 4, 1, 0, 3, 8, -1, -1, true, true, true, 40},  {0, 0, 1, 0, 3, 9, -1, -1, true, true, true, 100},
        {0, 1, 1, 0, 3, -7, -1, 3, true, true, true, 7},   {0, 1, 1, 0, 3, 12, -1, 3, true, true, true, -1},
        {0, 1, 1, 0, 3, 7, -1, 3, true, true, true, 25},
    };
    for (const Case& c : cases) {
        OPT_HPGImport o;
        o.fmt = c.fmt;
        o.separator = c.separator;
        o.name1LB = c.name1LB;
        o.penIgnore = c.penIgnore;
        o.filter = c.filter;
        o.convertValue = c.convert;
        const imp_hpgl::ReaderSetup s = imp_hpgl::SetupFromOptions(o);
        EXPECT_EQ(c.zund, s.zund) << c.fmt;
        EXPECT_EQ(c.method, s.method) << c.separator << " " << c.name1LB;
        EXPECT_EQ(c.tables, s.penTables);
        EXPECT_EQ(c.penUp, s.penUpFilter) << c.filter;
        EXPECT_EQ(c.boundary, s.boundaryFilter) << c.filter;
        EXPECT_EQ(c.conversion, s.conversion) << c.convert;
    }
}

std::vector<tagAPOINT> CirclePoints(float cx, float cy, float r, int pen)
{
    std::vector<tagAPOINT> out;
    for (int a = 0; a <= 360; a += 30) {
        ATR at;
        at.SetPen(uint16_t(pen), a == 0 ? 0 : 1);
        at.SetArc(1);
        const double t = a * 3.14159265358979 / 180;
        out.emplace_back(float(cx + r * std::cos(t)), float(cy + r * std::sin(t)), at);
    }
    return out;
}

// Drill pairs take the first pen of the internal lines; 32, the pen of no table, when none is
// flagged (a cut file's tool word keeps pens 0 to 31 only, so that case is seen here).
TEST(HpglFilter, SmallCirclesAndDrillLinesBecomeDrillPairs)
{
    struct Case {
        const char* what;
        std::vector<tagAPOINT> rest;
        std::vector<std::pair<float, float>> pairs;  // drill pairs expected after the boundary
        uint32_t others;                             // other points kept
    };
    std::vector<tagAPOINT> dotted = {Pt(100, 100, 2, 0), Pt(200, 100, 2, 1), Pt(300, 100, 2, 1)};
    dotted[1].atr.SetDrill(1);
    const Case cases[] = {
        {"circle of radius 19.5", CirclePoints(300, 300, 19.5f, 3), {{300, 300}}, 0},
        {"circle of radius 25", CirclePoints(300, 300, 25, 3), {}, 13},
        {"five points on the drill pen", {Pt(50, 60, 4, 0), Pt(70, 60, 4, 1), Pt(90, 60, 4, 1), Pt(90, 80, 4, 1), Pt(50, 80, 4, 1)},
         {{50, 60}}, 0},
        {"a drill point in a line", dotted, {{200, 100}}, 2},
    };
    for (const bool noInternal : {false, true}) {
        OPT_HPGImport o;  // drill lines on pen 4, internal lines on pen 2
        if (noInternal)
            std::fill(std::begin(o.internal.on), std::end(o.internal.on), 0);
        const int drillPen = noInternal ? 32 : 2;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (noInternal ? ", no internal pen" : ""));
            CLS_IOKUS k = Piece(Square(false), c.rest);
            FilterHpgl(k, o);
            ASSERT_EQ(5u + 2 * c.pairs.size() + c.others, k.outlineCount);
            std::vector<std::pair<float, float>> pairs;
            for (uint32_t i = 5; i + 1 < k.outlineCount; ++i)
                if (k.outline[i].atr.IsDrill() && k.outline[i + 1].atr.IsDrill()) {
                    EXPECT_EQ(drillPen, k.outline[i].atr.GetTypPenAll()) << "the internal lines' pen";
                    EXPECT_EQ(0, k.outline[i].atr.IsPen());
                    EXPECT_EQ(1, k.outline[i + 1].atr.IsPen());
                    pairs.push_back({std::round(k.outline[i].x), std::round(k.outline[i].y)});
                    ++i;
                }
            EXPECT_EQ(c.pairs, pairs);
        }
    }
}

class ImportHpgl : public ImportDxf {
protected:
    std::string Plot(const char* name, const std::string& text)
    {
        const std::string path = folder + "\\" + name;
        omtest::WriteFile(path, text);
        return path;
    }
    int Read(std::string& name)
    {
        char buffer[kImportNameSize];
        lstrcpynA(buffer, name.c_str(), int(sizeof buffer));
        const int r = imp_hpgl::ReadHPG(nullptr, buffer, *App().system);
        name = buffer;
        return r;
    }
};

const char kTwoPieces[] =
    "IN;SP1;PU0,0;PD1000,0,1000,1000,0,1000,0,0;PU100,100;LBPIECE: TOE\x03LBSIZE: 38\x03LBSTYLE: OXF\x03NR;"
    "SP1;PU2000,0;PD3000,0,3000,500,2000,500,2000,0;PU2100,100;LBPIECE: HEEL\x03LBSIZE: 38\x03LBSTYLE: OXF\x03NR;";

TEST_F(ImportHpgl, PlotsBecomeImportCutFilesWithTheirJobTexts)
{
    App().system->hpg.separator = 2;  // pieces end at NR
    App().system->hpg.convertValue = 1;  // thousandths of an inch
    std::string name = Plot("TWO.HPG", kTwoPieces);
    // Left for the check after the tests, which renders it with an independent plotter.
    ASSERT_TRUE(omtest::WriteFile(kFixtures + "\\TWO.HPG", kTwoPieces));
    {
        Script s({{"Importing HPGL", [](HWND d) { svtest::SaveScreenshot("om_import_hpgl_progress"); (void)d; }}});
        ASSERT_EQ(1, Read(name));
    }
    EXPECT_EQ(0, lstrcmpiA((folder + "\\TWO_hpg.cut").c_str(), name.c_str()));
    const imptest::ReadBack r = imptest::ReadCut(name);
    EXPECT_EQ(2, r.count);
    EXPECT_EQ("TWO_hpg.cut", r.jobName);
    EXPECT_EQ("H2C-OXF", r.jobText);
    ASSERT_EQ(2u, r.pieces.size());
    EXPECT_STREQ("TOE", r.pieces[0].name1);

    // Conversions: asked with "UNITCNV" (40 steps a millimetre, or cancelled: thousandths of an
    // inch), or taken from the option without a question.
    struct Case {
        int option;
        std::function<void(HWND)> answer;
        bool asked;
        double width;  // of the first piece: 1000 plotter steps
    } cases[] = {
        {0, [](HWND d) {
             svtest::SaveScreenshot("om_import_unitcnv");
             SetDlgItemTextA(d, 1072, "40");
             imptest::Ok(d);
         }, true, 1000.0 / 40 * 39.37},
        {0, imptest::Cancel, true, 1000.0},
        {8, nullptr, false, 1000.0 / 40 * 39.37},
        {-7, nullptr, false, 1000.0 / 7 * 39.37},
        {12, imptest::Cancel, true, 1000.0},
    };
    for (const Case& c : cases) {
        FreshOrders();
        App().system->hpg.convertValue = c.option;
        std::string plot = Plot("CONV.HPG", kTwoPieces);
        std::string shown;
        Script s({{"HPGL Convertion unit", [&](HWND d) {
                       shown = svtest::WindowText(GetDlgItem(d, 1072));
                       if (c.answer)
                           c.answer(d);
                   }}});
        ASSERT_EQ(1, Read(plot)) << c.option;
        EXPECT_EQ(c.asked ? 1u : 0u, s.Done()) << c.option;
        if (c.asked) {
            EXPECT_EQ("0.000000", shown);
        }
        const imptest::ReadBack back = imptest::ReadCut(plot);
        ASSERT_FALSE(back.pieces.empty());
        float lo = FLT_MAX, hi = -FLT_MAX;
        for (uint32_t i = 0; i < back.pieces[0].outlineBoundaryCount; ++i) {
            lo = std::min(lo, back.pieces[0].outline[i].x);
            hi = std::max(hi, back.pieces[0].outline[i].x);
        }
        EXPECT_NEAR(c.width, double(hi - lo), c.width * 0.01) << c.option;
        DeleteFileA(plot.c_str());
    }
}

// A plot with a point that no cut file can hold (thousandths of an inch here) is refused whole
// in words naming the file, the piece and the point: no import cut file is left, nothing reaches
// the order. A point just inside the reach is taken and reads back.
TEST_F(ImportHpgl, PointsBeyondACutFileAreRefusedByName)
{
    App().system->hpg.separator = 2;
    App().system->hpg.convertValue = 1;
    struct Case {
        const char* x;
        bool taken;
    } cases[] = {
        {"200000000000000", false}, {"-200000000000000", false}, {"21474900", false}, {"21474000", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        FreshOrders();
        std::string name = Plot("FAR.HPG", std::string("IN;SP1;PU0,0;PD1000,0,1000,1000,0,1000,0,0;PU100,100;"
                                                       "LBPIECE: TOE\x03NR;SP1;PU2000,0;PD") +
                                                c.x + ",0,3000,500,2000,500,2000,0;PU2100,100;LBPIECE: HEEL\x03NR;");
        const std::string target = folder + "\\FAR_hpg.cut";
        DeleteFileA(target.c_str());
        Script s({{nullptr, imptest::Ok}});
        const int r = Read(name);
        svtest::PumpMessages(50);
        if (c.taken) {
            EXPECT_EQ(1, r);
            EXPECT_EQ(0u, s.Done());
            EXPECT_EQ(2u, imptest::ReadCut(target).pieces.size());
            continue;
        }
        EXPECT_EQ(0, r);
        ASSERT_EQ(1u, s.Done());
        for (const char* part : {"FAR.HPG", "HEEL", "a point", "Nothing was imported"})
            EXPECT_NE(std::string::npos, s.Texts()[0].find(part)) << s.Texts()[0];
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(target.c_str()));
        EXPECT_EQ(folder + "\\FAR.HPG", name);
        EXPECT_EQ(0, App().currentOrder->files->cutFiles.GetCount());
    }
}

// Drill pairs are drawn with the first pen of the internal lines, whatever the drill table
// holds: a small circle and a line on a drill pen, imported.
TEST_F(ImportHpgl, DrillPairsTakeThePenOfTheInternalLines)
{
    const char plot[] = "IN;SP1;PU0,0;PD1000,0,1000,1000,0,1000,0,0;SP3;PU300,300;CI19.5;"
                        "SP4;PU500,500;PD600,500,600,600;PU100,100;LBPIECE: TOE\x03NR;";
    struct Case {
        const char* what;
        std::vector<int> internal;  // flagged pens; empty: as the options come
        int pen;
    } cases[] = {
        {"default options", {}, 2},
        {"internal lines on pen 7", {7}, 7},
        {"internal lines on pens 9 and 5", {9, 5}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreshOrders();
        OPT_HPGImport& o = App().system->hpg;
        o.separator = 2;
        o.convertValue = 1;
        if (!c.internal.empty()) {
            std::fill(std::begin(o.internal.on), std::end(o.internal.on), 0);
            for (int pen : c.internal)
                o.internal.on[pen] = 1;
        }
        std::string name = Plot("DRILL.HPG", plot);
        DeleteFileA((folder + "\\DRILL_hpg.cut").c_str());
        ASSERT_EQ(1, Read(name));
        const imptest::ReadBack r = imptest::ReadCut(name);
        ASSERT_EQ(1u, r.pieces.size());
        const CLS_IOKUS& k = r.pieces[0];
        std::vector<std::pair<int, int>> drills;  // pen of each drill point, its position
        for (uint32_t i = 0; i < k.outlineCount; ++i)
            if (k.outline[i].atr.IsDrill()) {
                EXPECT_EQ(c.pen, int(k.outline[i].atr.GetTypPenAll())) << i;
                drills.push_back({int(std::lround(k.outline[i].x)), int(std::lround(k.outline[i].y))});
            }
        const std::vector<std::pair<int, int>> expected = {{300, 300}, {300, 300}, {500, 500}, {500, 500}};
        EXPECT_EQ(expected, drills);
    }
}

// Labels whose text holds the bytes M S ("RMS", "ITEMS", "SYSTEMS") leave the plot in its own
// dialect: every label names its own piece. A plot that says MS as an instruction is read as
// a Zund plot, its labels in pairs.
TEST_F(ImportHpgl, LabelTextsDoNotChooseTheDialect)
{
    const char* const names[] = {"RMS via FFT", "ITEMS", "SYSTEMS", "VAMP MS"};
    std::string plot = "IN;";
    for (int i = 0; i < 4; ++i) {
        const std::string x = std::to_string(i * 2000), x2 = std::to_string(i * 2000 + 1000);
        plot += "SP1;PU" + x + ",0;PD" + x2 + ",0," + x2 + ",1000," + x + ",1000," + x + ",0;PU" + x +
                ",100;LB" + names[i] + "\x03";
    }
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> pieces;  // the names of the pieces read back
    } cases[] = {
        {"labels only", plot, {"RMS via FFT", "ITEMS", "SYSTEMS", "VAMP MS"}},
        {"an MS instruction", "MS1;" + plot, {"ITEMS", "VAMP"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreshOrders();
        App().system->hpg.convertValue = 1;
        std::string name = Plot("LABELS.HPG", c.text);
        DeleteFileA((folder + "\\LABELS_hpg.cut").c_str());
        ASSERT_EQ(1, Read(name));
        const imptest::ReadBack r = imptest::ReadCut(name);
        std::vector<std::string> read;
        for (const CLS_IOKUS& k : r.pieces)
            read.push_back(k.name1 ? k.name1 : "");
        EXPECT_EQ(c.pieces, read);
    }
}

TEST_F(ImportHpgl, FailuresAreToldAndRegisterNothing)
{
    App().system->hpg.convertValue = 1;
    std::string missing = folder + "\\MISSING.HPG";
    {
        Script s({{nullptr, imptest::Ok}});
        EXPECT_EQ(0, Read(missing));
        ASSERT_EQ(1u, s.Done());
        EXPECT_NE(std::string::npos, s.Texts()[0].find("bad file format"));
    }
    EXPECT_EQ(folder + "\\MISSING.HPG", missing);
    std::string blocked = Plot("BLOCKED.HPG", kTwoPieces);
    CreateDirectoryA((folder + "\\BLOCKED_hpg.cut").c_str(), nullptr);
    {
        Script s({{nullptr, imptest::Ok}});
        EXPECT_EQ(0, Read(blocked));
        ASSERT_EQ(1u, s.Done());
        EXPECT_NE(std::string::npos, s.Texts()[0].find("Cannot open file for writing"));
    }
    EXPECT_EQ(folder + "\\BLOCKED.HPG", blocked);
    EXPECT_EQ(0, App().currentOrder->files->cutFiles.GetCount());
}

}  // namespace
