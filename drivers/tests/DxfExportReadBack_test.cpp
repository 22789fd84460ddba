// Both DXF exports (the piece export and the cut-file conversion) of pieces as they reach them
// from a cut file, read back: by a strict group-pair reader, by the product's DXF import and,
// through the files left in the build folder, by ezdxf (dxfexport_xcheck.py).
#include "drivers/cutfile/SaveIOKUS.h"
#include "drivers/cutfile/Pltcut.h"
#include "drivers/dxf/CutToDxf.h"
#include "drivers/dxf/DxfWriter.h"
#include "drivers/dxf/ImportDXF.h"
#include "drivers/tests/DriverTestFiles.h"
#include "drivers/tests/DxfTestUtil.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using dxftest::Dxf;

const double kUnitsPerMm = 1.0 / 0.0254;  // outline units (thousandths of an inch) per mm

// The import cut file of pieces, as the order manager writes one.
std::string WriteCut(const std::string& name, std::vector<CLS_IOKUS>& pieces, const char* style)
{
    const std::string path = drvtest::ScratchFile(name);
    DRV_PltCut w;
    EXPECT_EQ(1, w.Create(drvtest::Str(path)));
    EXPECT_EQ(1, w.W_Job("STYLE.CUT", style, int(pieces.size()), 1, 5));
    for (CLS_IOKUS& k : pieces)
        EXPECT_NE(0, w.WriteKus(k, 1, 0));
    EXPECT_EQ(1, w.W_JobEnd());
    EXPECT_EQ(1, w.W_FileEnd());
    EXPECT_EQ(1, w.Close());
    return path;
}

// The pieces of a cut file as the order takes them, boundary first.
MK_LIST<CLS_IOKUS> ReadCut(const std::string& path)
{
    MK_LIST<CLS_IOKUS> list;
    DRV_PltCut reader(path.c_str());
    EXPECT_TRUE(reader.IsOpen()) << path;
    for (CLS_IOKUS* k; (k = reader.ReadNextKusEx(nullptr, nullptr, nullptr, nullptr)) != nullptr;) {
        CLS_IOKUS r(*k);
        reader.ReadPointsEx2(r);
        list.Add(&r);
    }
    reader.Close();
    return list;
}

// A strict reader of group pairs: lines end in CR LF and hold no other control character, every
// code is a number, every real a finite one, and the file ends with the EOF item. Empty when the
// file reads so, else what is wrong.
std::string StrictPairs(const std::string& bytes)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < bytes.size()) {
        const size_t e = bytes.find("\r\n", at);
        if (e == std::string::npos)
            return "no CR LF after byte " + std::to_string(at);
        lines.push_back(bytes.substr(at, e - at));
        at = e + 2;
    }
    if (lines.size() % 2)
        return "an odd number of lines";
    for (size_t i = 0; i < lines.size(); ++i)
        for (unsigned char c : lines[i])
            if (c < 0x20 || c == 0x7F)
                return "a control character in line " + std::to_string(i + 1) + ": " + lines[i];
    for (size_t i = 0; i < lines.size(); i += 2) {
        char* end = nullptr;
        const long code = std::strtol(lines[i].c_str(), &end, 10);
        if (end == lines[i].c_str() || *end || code < 0 || code > 1071)
            return "invalid group code '" + lines[i] + "' in line " + std::to_string(i + 1);
        if ((code >= 10 && code <= 59) || (code >= 140 && code <= 147)) {
            const double v = std::strtod(lines[i + 1].c_str(), &end);
            if (end == lines[i + 1].c_str() || *end || !std::isfinite(v))
                return "invalid real '" + lines[i + 1] + "' in line " + std::to_string(i + 2);
        }
    }
    if (lines.size() < 2 || lines[lines.size() - 2] != "  0" || lines.back() != "EOF")
        return "no EOF at the end";
    return "";
}

// A drawing read by the product's import in Normal mode, piece names from the attribute
// definitions of the exports.
struct ReadBack {
    std::vector<std::unique_ptr<CLS_IOKUS>> pieces;
    std::string failure;
};

ReadBack ImportNormal(const std::string& path)
{
    ReadBack r;
    try {
        ImportDXF imp;
        imp.SetPieceNameString("PIECE-NAME");
        imp.SetSizeNameString("SIZE/WIDTH");
        imp.Open(path.c_str());
        imp.SetUnit(kUnitsPerMm);
        for (unsigned i = 0; i < imp.NumKusu(); ++i)
            r.pieces.emplace_back(imp.GetKus(i, 0.0f, 0));
    } catch (...) {
        r.failure = "the import threw";
    }
    return r;
}

std::string Read(const std::string& path)
{
    const std::vector<uint8_t> b = drvtest::ReadBytes(path);
    return std::string(b.begin(), b.end());
}

// Both exports of a cut file into the build folder: the piece export of the pieces as the order
// reads them, and the conversion of the file itself. Their paths, the piece export's first.
std::vector<std::string> ExportBothWays(const std::string& cut, const std::string& stem)
{
    const std::string dir = std::string(SV_TEST_BINARY_DIR) + "\\";
    MK_LIST<CLS_IOKUS> list = ReadCut(cut);
    EXPECT_GT(list.GetCount(), 0);
    const std::string pieces = dir + stem + "_pieces.dxf", converted = dir + stem + "_cut.dxf";
    EXPECT_EQ(DXFEXPORT_OK, SaveIOKUS(pieces.c_str(), &list));
    EXPECT_EQ(0, CutFileToDxf(cut.c_str(), converted.c_str()));
    return {pieces, converted};
}

CLS_IOKUS Rectangle(const char* name, const char* style, float w, float h)
{
    const tagAPOINT pts[5] = {tagAPOINT(0, 0, drvtest::Atr(1, 0)), tagAPOINT(w, 0, drvtest::Atr(1, 1)),
                              tagAPOINT(w, h, drvtest::Atr(1, 1)), tagAPOINT(0, h, drvtest::Atr(1, 1)),
                              tagAPOINT(0, 0, drvtest::Atr(1, 1))};
    CLS_IOKUS k;
    k.SetName(name, "7", "M", style, nullptr, "STYLE.CUT");
    k.SetPoints(pts, 5, 5);
    k.outlineBoundaryCount = 5;
    k.fullBox = FRECT(0.0f, h, w, 0.0f);
    k.boundaryBox = k.fullBox;
    return k;
}

}  // namespace

// A name with a line break split the group pairs after it, and other readers refused the file.
TEST(DxfExports, ControlCharactersInNamesKeepEveryPairWhole)
{
    const std::string long300(300, 'L');
    struct Case {
        const char* what;
        std::string name;
        std::string want;  // the name as both exports write it (at most 33 characters)
    } cases[] = {
        {"line feed", "TAB\tNEW\nLINE", "TAB NEW LINE"},
        {"carriage return", "BACK\rSIDE", "BACK SIDE"},
        {"tab", "\tVAMP\t", " VAMP "},
        {"300 characters", long300, std::string(33, 'L')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<CLS_IOKUS> pieces{Rectangle(c.name.c_str(), "STYLE\nTWO", 4000, 2000)};
        const std::string cut = WriteCut("names.cut", pieces, "STYLE\r\nTWO");
        const std::vector<std::string> files = ExportBothWays(cut, std::string("dxfnames_") + char('a' + (&c - cases)));
        for (const std::string& f : files) {
            SCOPED_TRACE(f);
            EXPECT_EQ("", StrictPairs(Read(f)));
            ReadBack r = ImportNormal(f);
            EXPECT_EQ("", r.failure);
            if (r.pieces.size() != 1 || !r.pieces[0] || !r.pieces[0]->name1) {
                ADD_FAILURE() << r.pieces.size() << " pieces";
                continue;
            }
            // The import keeps the name's blanks at neither end.
            std::string want = c.want;
            while (!want.empty() && want.front() == ' ')
                want.erase(0, 1);
            while (!want.empty() && want.back() == ' ')
                want.pop_back();
            std::string got = r.pieces[0]->name1;
            while (!got.empty() && got.front() == ' ')
                got.erase(0, 1);
            while (!got.empty() && got.back() == ' ')
                got.pop_back();
            EXPECT_EQ(want, got);
            EXPECT_NE(std::string::npos, Read(f).find("STYLE NAME:  STYLE ")) << "the style name on one line";
        }
    }
}

namespace {

// The area of the piece's boundary in mm², and its drills.
double BoundaryArea(const CLS_IOKUS& k)
{
    double a = 0.0;
    for (uint32_t i = 0; i + 1 < k.outlineBoundaryCount; ++i)
        a += (double(k.outline[i + 1].x) - k.outline[i].x) * (double(k.outline[i + 1].y) + k.outline[i].y);
    return std::fabs(a) / 2.0 / (kUnitsPerMm * kUnitsPerMm);
}

int Drills(const CLS_IOKUS& k)
{
    int n = 0;
    for (uint32_t i = 0; i < k.outlineCount; ++i)
        n += k.outline[i].atr.IsDrill() && !k.outline[i].atr.IsPen();
    return n;
}

}  // namespace

// Pieces of an AAMA drawing whose outline is drawn in several polylines, with a mirror line on
// its fold edge, one with drills: both exports read back in Normal mode give the same outline
// and POINTs only where the piece has drills. (A joint written as a POINT was read as a drill
// and broke the outline's chain; the conversion wrote the mirror line before the outline, and the
// outline's chain took it for the fold edge.)
TEST(DxfExports, JointsFoldLinesAndDrillsReadBackInNormalMode)
{
    Dxf d;
    d.Layers({{"0", 7}, {"1", 7}, {"6", 7}, {"13", 7}}).BeginBlocks();
    for (const char* name : {"FRONT", "HALF"}) {
        d.Block(name);
        // The outline in four polylines: the fold edge, a joint of one point, the side, and the
        // rest from a repeated first vertex.
        d.Polyline("1", {{{0, 0, 0}}, {{100, 0, 0}}}, false);
        d.Polyline("1", {{{100, 0, 0}}, {{100, 0, 0}}}, false);
        d.Polyline("1", {{{100, 0, 0}}, {{100, 60, 0}}}, false);
        d.Polyline("1", {{{100, 60, 0}}, {{100, 60, 0}}, {{50, 80, 0}}, {{0, 60, 0}}, {{0, 0, 0}}}, false);
        // The mirror line 0.1 mm inside the fold edge.
        d.Line("6", 100, 0.1, 0, 0.1);
        if (std::string(name) == "FRONT")
            d.Point("13", 30, 30).Point("13", 70, 30);
        d.Text("1", std::string("Piece Name: ") + name).Text("1", "Size: 7");
        d.EndBlock();
    }
    d.EndSection();
    const std::string drawing = d.Save("joint_aama.dxf");
    ImportDXF aama;
    aama.SetFormatType(1);
    aama.Open(drawing.c_str());
    aama.SetUnit(kUnitsPerMm);
    ASSERT_EQ(2u, aama.NumKusu());
    std::vector<CLS_IOKUS> pieces;
    for (unsigned i = 0; i < 2; ++i) {
        std::unique_ptr<CLS_IOKUS> piece(aama.GetKus(i, 0.0f, 0));
        ASSERT_TRUE(piece);
        ASSERT_NEAR(7000.0, BoundaryArea(*piece), 0.01);
        pieces.push_back(*piece);
    }
    const int drills[2] = {2, 0};
    const std::string cut = WriteCut("joint.cut", pieces, "STYLE");
    for (const std::string& f : ExportBothWays(cut, "dxfjoint")) {
        SCOPED_TRACE(f);
        ReadBack r = ImportNormal(f);
        EXPECT_EQ("", r.failure);
        if (r.pieces.size() != 2) {
            ADD_FAILURE() << r.pieces.size() << " pieces";
            continue;
        }
        for (size_t i = 0; i < 2; ++i) {
            SCOPED_TRACE(pieces[i].name1);
            ASSERT_TRUE(r.pieces[i]);
            EXPECT_NEAR(7000.0, BoundaryArea(*r.pieces[i]), 0.5);
            EXPECT_EQ(drills[i], Drills(*r.pieces[i]));
        }
    }
}

// A cut file with a point or axes that are no finite numbers or lie beyond the cut file's reach:
// the conversion wrote "nan", "inf" or 8.6e36 mm into the drawing and answered success, where
// the cut-file reader refuses the piece. It refuses it now, names the piece and leaves the former
// drawing.
TEST(DxfExports, ConversionRefusesPointsBeyondTheCutFilesReach)
{
    const float nan = std::nanf(""), inf = HUGE_VALF;
    struct Case {
        const char* what;
        float x, y;
        bool axes;
    } cases[] = {
        {"NaN x", nan, 500, false},
        {"infinite y", 500, inf, false},
        {"minus infinity", -inf, 500, false},
        {"NaN axes", nan, 0, true},
        {"the largest float", FLT_MAX, 500, false},
        {"1e8 y", 500, 1e8f, false},
        {"-3e7 x", -3e7f, 500, false},
        {"axes at 3.4e38", 3.4e38f, 0, true},
    };
    const std::string out = std::string(SV_TEST_BINARY_DIR) + "\\dxfnan.dxf";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = drvtest::ScratchFile("nan.cut");
        {
            DRV_PltCut w;
            ASSERT_EQ(1, w.Create(drvtest::Str(path)));
            ASSERT_EQ(1, w.W_Job("NAN.CUT", "Nan", 2, 1, 5));
            std::vector<CLS_IOKUS> good{Rectangle("FIRST", "Nan", 4000, 2000)};
            ASSERT_NE(0, w.WriteKus(good[0], 1, 0));
            w.W_PieceStart();
            w.W_Point(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
            w.W_Point(1000, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0);
            if (c.axes) {
                const tagAPOINT o(c.x, c.y, ATR()), e1(100, 0, ATR()), e2(0, 100, ATR());
                w.W_Axes(&o, &e1, &e2);
            } else {
                w.W_Point(c.x, c.y, 1, 0, 0, 0, 0, 0, 0, 0, 0);
            }
            w.W_Point(0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0);
            w.W_CUT_PieceDir("DAMAGED", "7 M", 0, 0, 1, 1);
            w.W_JobEnd();
            w.W_FileEnd();
            w.Close();
        }
        ASSERT_TRUE(svtest::WriteFileBytes(out, "the former drawing"));
        const std::string consolePath = svtest::TempDir() + "\\dxfnan_console.txt";
        FILE* console = std::fopen(consolePath.c_str(), "w+b");
        ASSERT_TRUE(console);
        FILE* old = DxfSetConsole(console);
        const int rc = CutFileToDxf(path.c_str(), out.c_str());
        DxfSetConsole(old);
        std::fclose(console);
        EXPECT_EQ(CUTDXF_RANGE, rc);
        EXPECT_TRUE(Read(out) == "the former drawing") << "the former drawing stays";
        EXPECT_EQ(0, drvtest::TempFilesBeside(out));
        EXPECT_NE(std::string::npos, svtest::ReadFileBytes(consolePath).find("Piece 2")) << "names the piece";
    }
}

namespace {

// A piece of the cut file drawn as pattern programs give it: its boundary last (as the cut file
// writes it), lines before it.
struct Drawn {
    std::vector<tagAPOINT> boundary, inner;
    using Points = std::initializer_list<std::pair<float, float>>;
    void Boundary(Points pts, bool doubledFirst = false) { Run(boundary, 1, pts, doubledFirst); }
    void Line(Points pts, bool doubledFirst = false) { Run(inner, 2, pts, doubledFirst); }
    static void Run(std::vector<tagAPOINT>& to, int pen, Points pts, bool doubledFirst)
    {
        bool first = true;
        for (const auto& p : pts) {
            to.push_back(tagAPOINT(p.first, p.second, drvtest::Atr(pen, !first)));
            if (first && doubledFirst)
                to.push_back(tagAPOINT(p.first, p.second, drvtest::Atr(pen, 1)));
            first = false;
        }
    }
    void Drill(float x, float y)
    {
        inner.push_back(tagAPOINT(x, y, drvtest::Atr(3, 0, 0, ATR::FL_DRILL)));
        inner.push_back(tagAPOINT(x, y, drvtest::Atr(3, 1, 0, ATR::FL_DRILL)));
    }
    CLS_IOKUS Piece(const char* name) const
    {
        std::vector<tagAPOINT> all(boundary);
        all.insert(all.end(), inner.begin(), inner.end());
        CLS_IOKUS k;
        k.SetName(name, "7", "M", "FOLD", nullptr, "FOLD.CUT");
        k.SetPoints(all.data(), uint32_t(all.size()), uint32_t(boundary.size()));
        k.outlineBoundaryCount = uint32_t(boundary.size());
        float l = all[0].x, r = l, b = all[0].y, t = b;
        for (const tagAPOINT& p : all) {
            l = std::min(l, p.x), r = std::max(r, p.x), b = std::min(b, p.y), t = std::max(t, p.y);
        }
        k.fullBox = FRECT(l, t, r, b);
        k.boundaryBox = k.fullBox;
        return k;
    }
};

}  // namespace

// Pieces whose lines meet the boundary where it begins, or begin with their first vertex twice,
// converted from the cut file and read back in Normal mode: the boundary comes back whole, with
// its area, and drills only where the piece has them. (The conversion's search for the boundary
// ran from a fold line that ends at the boundary's first vertex on into the boundary, never found
// it closed and left it last: the re-import refused the piece or took an inner rectangle for it.
// A run that began with a repeated vertex was written as a POINT, which the re-import took for a
// drill lying between two lines.)
TEST(DxfExports, BoundaryFirstWhateverEndsOnItAndPointsOnlyForDrills)
{
    struct Case {
        const char* what;
        Drawn d;
        double area;  // mm²
        int drills;
    };
    const float W = 4000, H = 2000;  // outline units: 101.6 x 50.8 mm
    const double box = double(W) * H * 0.0254 * 0.0254;
    std::vector<Case> cases;
    {
        Case c{"a fold line along the edge ending at the boundary's first vertex", {}, box, 0};
        c.d.Boundary({{0, 0}, {W, 0}, {W, H}, {0, H}, {0, 0}});
        c.d.Line({{0, H}, {0, 0}});
        cases.push_back(c);
    }
    {
        Case c{"a fold line and a notch line ending there, and an inner rectangle", {}, box, 0};
        c.d.Boundary({{W, 0}, {W, H}, {0, H}, {0, 0}, {W, 0}});
        c.d.Line({{1000, 500}, {1500, 500}, {1500, 900}, {1000, 900}, {1000, 500}});
        c.d.Line({{W / 2, 0}, {W, 0}});
        c.d.Line({{W, H / 2}, {W, 0}});
        cases.push_back(c);
    }
    {
        Case c{"a fold line ending at the first vertex, two drills", {}, box, 2};
        c.d.Boundary({{0, 0}, {W, 0}, {W, H}, {0, H}, {0, 0}});
        c.d.Drill(1000, 1000);
        c.d.Line({{W, H}, {0, 0}});
        c.d.Drill(3000, 1000);
        cases.push_back(c);
    }
    {
        Case c{"the boundary from a doubled first vertex", {}, box, 0};
        c.d.Boundary({{0, 0}, {W, 0}, {W, H}, {0, H}, {0, 0}}, true);
        cases.push_back(c);
    }
    {
        Case c{"an inner line from a doubled first vertex, one drill", {}, box, 1};
        c.d.Boundary({{0, 0}, {W, 0}, {W, H}, {0, H}, {0, 0}});
        c.d.Line({{500, 500}, {1500, 1500}}, true);
        c.d.Drill(3000, 1000);
        cases.push_back(c);
    }
    std::vector<CLS_IOKUS> pieces;
    for (const Case& c : cases)
        pieces.push_back(c.d.Piece(("P" + std::to_string(pieces.size() + 1)).c_str()));
    const std::string cut = WriteCut("foldfirst.cut", pieces, "FOLD");
    const std::vector<std::string> files = ExportBothWays(cut, "dxffoldfirst");
    for (const std::string& f : files) {
        SCOPED_TRACE(f);
        ReadBack r = ImportNormal(f);
        EXPECT_EQ("", r.failure);
        ASSERT_EQ(cases.size(), r.pieces.size());
        for (size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(cases[i].what);
            ASSERT_TRUE(r.pieces[i]);
            EXPECT_NEAR(cases[i].area, BoundaryArea(*r.pieces[i]), 0.5);
            EXPECT_EQ(cases[i].drills, Drills(*r.pieces[i]));
        }
    }
}

// A cut file of no piece: the conversion replaced the former drawing with one of three texts and
// answered success, where the piece export refuses an empty list. It refuses too now.
TEST(DxfExports, ConversionOfNoPieceKeepsTheFormerDrawing)
{
    const std::string path = drvtest::ScratchFile("nopiece.cut");
    {
        DRV_PltCut w;
        ASSERT_EQ(1, w.Create(drvtest::Str(path)));
        ASSERT_EQ(1, w.W_Job("EMPTY.CUT", "Empty", 0, 1, 5));
        ASSERT_EQ(1, w.W_JobEnd());
        ASSERT_EQ(1, w.W_FileEnd());
        ASSERT_EQ(1, w.Close());
    }
    const std::string out = std::string(SV_TEST_BINARY_DIR) + "\\dxfnopiece.dxf";
    ASSERT_TRUE(svtest::WriteFileBytes(out, "the former drawing"));
    const std::string consolePath = svtest::TempDir() + "\\dxfnopiece_console.txt";
    FILE* console = std::fopen(consolePath.c_str(), "w+b");
    ASSERT_TRUE(console);
    FILE* old = DxfSetConsole(console);
    EXPECT_EQ(CUTDXF_EMPTY, CutFileToDxf(path.c_str(), out.c_str()));
    DxfSetConsole(old);
    std::fclose(console);
    EXPECT_TRUE(Read(out) == "the former drawing");
    EXPECT_EQ(0, drvtest::TempFilesBeside(out));
    EXPECT_NE(std::string::npos, svtest::ReadFileBytes(consolePath).find("No pieces")) << "says why";
    MK_LIST<CLS_IOKUS> none;
    EXPECT_EQ(DXFEXPORT_EMPTY, SaveIOKUS(out.c_str(), &none)) << "as the piece export";
}

// A piece whose drawing holds an inner contour that encloses more than its outline (an outline
// drawn twice, the larger copy a seam allowance left on another pen): the piece export wrote it
// and the Normal-mode import took the larger contour for the piece, four times its area, without
// a word. The export now names such a piece and writes nothing (the former drawing stays); a
// piece whose contours lie within its outline, or beside it, reads back as it is. The conversion
// of a cut file takes the outline as the file's reader does (in a CUT file the largest closed
// contour), so its drawing reads back as the reader reads the piece.
TEST(DxfExports, APieceWhoseInnerContourIsLargerIsNamedAndNotWrittenAsAnother)
{
    auto rectangle = [](float x, float y, float w, float h, int pen, std::vector<tagAPOINT>& to) {
        const float xs[] = {x, x + w, x + w, x, x}, ys[] = {y, y, y + h, y + h, y};
        for (int i = 0; i < 5; ++i)
            to.push_back(tagAPOINT(xs[i], ys[i], drvtest::Atr(pen, i > 0)));
    };
    const float mm = float(kUnitsPerMm);
    const struct Row {
        const char* what;
        float x, y, w, h;  // the inner contour, mm, the outline being 100 x 60 mm at 0, 0
        bool named;
    } rows[] = {
        {"a hole inside", 20, 20, 30, 20, false},
        {"a contour around the outline", -50, -30, 200, 120, true},
        {"a contour of the outline's size beside it", 120, 0, 100, 60, false},
    };
    const std::string out = std::string(SV_TEST_BINARY_DIR) + "\\dxflarger.dxf";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<tagAPOINT> pts;
        rectangle(0, 0, 100 * mm, 60 * mm, 1, pts);
        rectangle(row.x * mm, row.y * mm, row.w * mm, row.h * mm, 2, pts);
        rectangle(60 * mm, 30 * mm, 10 * mm, 10 * mm, 2, pts);  // a small window
        CLS_IOKUS k;
        k.SetName("Collar", "7", "M", "STYLE", nullptr, "STYLE.CUT");
        k.SetPoints(pts.data(), uint32_t(pts.size()), uint32_t(pts.size()));
        k.outlineBoundaryCount = 5;
        k.boundaryBox = FRECT(0.0f, 60 * mm, 100 * mm, 0.0f);
        k.fullBox = FRECT(std::min(0.0f, row.x * mm), std::max(60.0f, row.y + row.h) * mm,
                          std::max(100.0f, row.x + row.w) * mm, std::min(0.0f, row.y * mm));
        ASSERT_NEAR(6000.0, BoundaryArea(k), 0.5);
        // The piece export.
        ASSERT_TRUE(svtest::WriteFileBytes(out, "the former drawing"));
        MK_LIST<CLS_IOKUS> list;
        list.Add(&k);
        std::string named;
        const int rc = SaveIOKUS(out.c_str(), &list, &named);
        EXPECT_EQ(row.named ? DXFEXPORT_INSIDE_LARGER : DXFEXPORT_OK, rc);
        EXPECT_EQ(row.named ? "Collar 7" : "", named);
        if (rc != DXFEXPORT_OK) {
            EXPECT_TRUE(Read(out) == "the former drawing") << "the former drawing stays";
            EXPECT_EQ(0, drvtest::TempFilesBeside(out));
        } else {
            ReadBack r = ImportNormal(out);
            EXPECT_EQ("", r.failure);
            ASSERT_EQ(1u, r.pieces.size());
            ASSERT_TRUE(r.pieces[0]);
            EXPECT_NEAR(6000.0, BoundaryArea(*r.pieces[0]), 0.5) << "read back as another piece";
        }
        // The conversion of the piece's cut file, against the piece as the file's reader reads it.
        std::vector<CLS_IOKUS> inCut{k};
        const std::string cut = WriteCut("larger.cut", inCut, "STYLE");
        MK_LIST<CLS_IOKUS> read = ReadCut(cut);
        ASSERT_EQ(1, read.GetCount());
        ASSERT_EQ(0, CutFileToDxf(cut.c_str(), out.c_str()));
        ReadBack r = ImportNormal(out);
        ASSERT_EQ(1u, r.pieces.size());
        ASSERT_TRUE(r.pieces[0]);
        EXPECT_NEAR(BoundaryArea(*read.GetAt(0)), BoundaryArea(*r.pieces[0]), 0.5);
    }
}
