// The HPGL plot driver: instruction reading in the three dialects, piece detection, piece
// records from parsed plots, the HPGL writer and the conversion to cut files.
#include "drivers/hpgl/DRV_HPGL.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/CLS_File.h"
#include "common/tests/support/SvTestSupport.h"

namespace {

// The folder is made on the first call and kept in a static, so the tests of this program share it
// and a file name used twice means the same file.
const std::string& Dir()
{
    static const std::string dir = svtest::TempDir();
    return dir;
}

std::string PathOf(const std::string& name)
{
    return Dir() + "\\" + name;
}

// Writes the bytes as they are: mode "wb" keeps line ends unconverted, and the size comes from the
// string, so zero bytes would not cut it short. An existing file of that name is replaced, which
// lets table tests reuse one path for case after case.
std::string WriteFile(const std::string& name, const std::string& bytes)
{
    std::string path = PathOf(name);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    return path;
}

// %g keeps six significant digits and drops trailing zeros: 100 prints as "100" and -12345.678 as
// "-12345.7". The expected texts in the tables are written to that precision.
std::string Num(float v)
{
    char b[32];
    std::snprintf(b, sizeof b, "%g", static_cast<double>(v));
    return b;
}

// "100,100u1": position, pen up or down, pen word.
std::string PointsText(const DRV_HPGL& d)
{
    std::string s;
    for (int i = 0; i < d.GetNumPoints(); ++i) {
        const tagAPOINT& p = d.GetPoints()[i];
        if (i)
            s += ' ';
        s += Num(p.x) + "," + Num(p.y) + (p.atr.IsPen() ? "d" : "u") + std::to_string(p.atr.GetTypPenAll());
    }
    return s;
}

// "0-2 3-2": first and last point index of each piece.
std::string PiecesText(const DRV_HPGL& d)
{
    // An empty piece has its last index one below its first, so "0--1" reads as first 0, last -1.
    std::string s;
    for (int i = 0; i < d.GetNumPieces(); ++i) {
        const HPGL_PIECE* p = d.GetPiece(i);
        if (i)
            s += ' ';
        s += std::to_string(p->first) + "-" + std::to_string(p->last);
    }
    return s;
}

// "0:AB@5,5 s21 a90": piece, text, position, size and angle of every label.
std::string LabelsText(const DRV_HPGL& d)
{
    // The angle is rounded to whole degrees so that the small error of a computed direction does
    // not reach the expected text. A label without text prints as nothing between the colon and
    // the @.
    std::string s;
    for (int i = 0; i < d.GetNumPieces(); ++i) {
        const HPGL_PIECE* p = d.GetPiece(i);
        for (int j = 0; j < p->labelCount; ++j) {
            const CLS_OtherText& t = p->labels[j];
            if (!s.empty())
                s += ' ';
            s += std::to_string(i) + ":" + (t.GetText() ? t.GetText() : "") + "@" + Num(t.GetPosTxt_X()) + "," +
                 Num(t.GetPosTxt_Y()) + " s" + std::to_string(t.GetSize()) + " a" +
                 Num(std::round(t.GetAngle()));
        }
    }
    return s;
}

// Copies of the results as text, since the driver they come from is gone when Parse returns.
struct Parsed {
    int ok;
    std::string points, pieces, labels;
};

// Sets up a fresh driver, then opens the plot; the settings must come first because Open does the
// parsing. By default no piece detection is chosen and the Zund dialect is left to the plot's own
// MS instruction; zund 1 forces that dialect and 0 rules it out. The texts are taken even when
// Open fails, so a caller has to look at ok as well.
Parsed Parse(const std::string& text, int detection = -1, int zund = -1, int a = 0, int b = 0)
{
    std::string path = WriteFile("case.plt", text);
    DRV_HPGL d;
    d.SetZundFmt(zund);
    d.SetTypeDetectorPiece(detection, a, b);
    Parsed r;
    r.ok = d.Open(const_cast<char*>(path.c_str()));
    r.points = PointsText(d);
    r.pieces = PiecesText(d);
    r.labels = LabelsText(d);
    return r;
}

// ---------------------------------------------------------------------------------------------
// Reading instructions

struct ReadCase {
    const char* what;
    std::string text;
    int detection;
    int zund;
    const char* points;
    const char* pieces;
    const char* labels;
};

// Labels print s21 and a90 until SI or DI changes them, and SI or DI without parameters leads to
// s21 or a0. A label sits where the pen was: in "labels start pieces" A is at 1,1 although its
// piece holds only the point 2,2. Some strings are split after \x03 because a hex escape takes in
// the hex digits that follow: "\x03DI" would be read as the escape \x03D and an I.
const ReadCase kReadCases[] = {
    {"pen moves", "IN;SP1;PU100,100;PD200,100,200,200;", -1, -1,
     "100,100u1 200,100d1 200,200d1", "0-2", ""},
    {"relative after absolute", "PA10,10;PR5,5;", -1, -1, "10,10u1 15,15u1", "0-1", ""},
    {"empty list and lone x", "PD5,5;PU;PA10;", -1, -1, "5,5d1 5,5u1", "0-1", ""},
    {"pen numbers", "SP;PU1,1;SP12;PD2,2;SP123;PD3,3;SP 7;PD4,4;", -1, -1,
     "1,1u1 2,2d12 3,3d12 4,4d7", "0-3", ""},
    {"pen up to the origin breaks", "PU0,0;PD10,0;PU0,0;PD5,5;", 1, -1, "0,0u1 10,0d1 0,0u1 5,5d1",
     "0--1 0-1 2-3", ""},
    {"NR breaks, twice gives an empty piece", "PU1,1;NR;NR;PD2,2;", 0, -1, "1,1u1 2,2d1", "0-0 1-0 1-1", ""},
    {"NR without its detection", "PU1,1;NR;PD2,2;", -1, -1, "1,1u1 2,2d1", "0-1", ""},
    {"label at the pen-up move", "PD0,0;PU5,5;LBAB\x03PD7,7;", -1, -1, "0,0d1 7,7d1", "0-1",
     "0:AB@5,5 s21 a90"},
    {"label terminators", "PD1,1;DT*;LBA*PD2,2;DT;LBC\x03", -1, -1, "1,1d1 2,2d1", "0-1",
     "0:A@1,1 s21 a90 0:C@2,2 s21 a90"},
    {"label sizes", "PD1,1;SI0.19,0.27;LBA\x03SI;LBB\x03", -1, -1, "1,1d1", "0-0",
     "0:A@1,1 s15 a90 0:B@1,1 s21 a90"},
    {"label directions", "PD1,1;DI0,1;LBA\x03" "DI0,-1;LBB\x03" "DI-1,0;LBC\x03" "DI;LBD\x03", -1, -1, "1,1d1", "0-0",
     "0:A@1,1 s21 a90 0:B@1,1 s21 a270 0:C@1,1 s21 a-180 0:D@1,1 s21 a0"},
    {"compact dialect", "\x03PU100,100PD200,200", -1, -1, "100,100u1 200,200d1", "0-1", ""},
    {"compact skips unknown instructions", "\x03INVS10PU1,2PD3,4", -1, -1, "1,2u1 3,4d1", "0-1", ""},
    {"mnemonic straight after numbers", "PA10,20PD30,40;", -1, -1, "10,20u1 30,40d1", "0-1", ""},
    {"lower case is not an instruction", "pu100,100;PU1,1;", -1, -1, "1,1u1", "0-0", ""},
    {"unknown and misspelt instructions", "IN;VS10;PX1,2;PU3,3;", -1, -1, "3,3u1", "0-0", ""},
    {"PU ended by a line break", "PU\r\nPU5,5;", -1, -1, "5,5u1", "0-0", ""},
    {"AA without parameters", "AA;PU10,10;PU20,20;", -1, -1, "20,20u1", "0-0", ""},
    {"blanks inside numbers", "PU 1 2 , 3\t4;", -1, -1, "12,34u1", "0-0", ""},
    {"ten-character numbers", "PU-12345.678,1;", -1, -1, "-12345.7,1u1", "0-0", ""},
    {"over-long number drops the instruction",
     "PU1111111111111111111111111111111111111111,5;PU1,2;", -1, -1, "1,2u1", "0-0", ""},
    {"labels start pieces", "PD1,1;LBA\x03PD2,2;LBB\x03PD3,3;", 2, -1, "1,1d1 2,2d1 3,3d1", "0-0 1-1 2-2",
     "1:A@1,1 s21 a90 2:B@2,2 s21 a90"},
    {"labels end pieces", "PD1,1;LBA\x03PD2,2;LBB\x03PD3,3;", 3, -1, "1,1d1 2,2d1 3,3d1", "0-0 1-1 2-2",
     "0:A@1,1 s21 a90 1:B@2,2 s21 a90"},
    {"two labels a piece in the Zund dialect", "LBA\x03LBB\x03PD1,1;LBC\x03LBD\x03PD2,2;", -1, 1,
     "1,1d1 2,2d1", "0-0 1-1", "0:A@0,0 s21 a90 0:B@0,0 s21 a90 1:C@1,1 s21 a90 1:D@1,1 s21 a90"},
    {"Zund dialect found by its MS instruction", "MS1;LBA\x03LBB\x03PD1,1;LBC\x03PD2,2;", -1, -1, "1,1d1 2,2d1",
     "0-0 1-1", "0:A@0,0 s21 a90 0:B@0,0 s21 a90 1:C@1,1 s21 a90"},
    {"Zund dialect switched off", "MS1;LBA\x03LBB\x03PD1,1;LBC\x03PD2,2;", -1, 0, "1,1d1 2,2d1", "0-1",
     "0:A@0,0 s21 a90 0:B@0,0 s21 a90 0:C@1,1 s21 a90"},
};

TEST(HpglRead, InstructionTable)
{
    // Points, pieces and labels are checked without stopping, so a broken case shows all its
    // differences and the remaining cases still run.
    for (const ReadCase& c : kReadCases) {
        // Label detection 2 breaks before every label (a given, b 0), 3 after every label.
        int a = c.detection == 2 ? 1 : 0;
        int b = 0;
        Parsed r = Parse(c.text, c.detection, c.zund, a, b);
        EXPECT_EQ(r.ok, 1) << c.what;
        EXPECT_EQ(r.points, c.points) << c.what;
        EXPECT_EQ(r.pieces, c.pieces) << c.what;
        EXPECT_EQ(r.labels, c.labels) << c.what;
    }
}

// The dialect is the plot's instructions' to decide: the bytes M S in a label's text, wherever
// the label's terminator and the dialect put them, leave a plot of one label a piece as it is;
// an MS instruction where an instruction begins makes it a Zund plot (two labels a piece).
TEST(HpglRead, ZundDialectByInstructionNotByLabelText)
{
    // The texts put M and S at the start, in the middle and at the end of a label, after a
    // semicolon, and leave a lone M last, so a search through the raw bytes would find the dialect
    // where no instruction stands.
    const std::vector<std::string> texts = {"RMS via FFT", "ITEMS", "SYSTEMS", "PIECE: VAMP, MS 38", "A;MS",
                                            "MS 38 *", "SMS", "MMS", "M"};
    // Each outline ends with its label: with labels ending pieces every label is its own piece.
    const auto plot = [&](const std::string& head, const std::string& end, bool compact) {
        std::string t = head;
        for (size_t i = 0; i < texts.size(); ++i) {
            const std::string x = std::to_string(i * 100), x2 = std::to_string(i * 100 + 50);
            t += compact ? "PU" + x + ",0PD" + x2 + ",0," + x2 + ",50" : "PU" + x + ",0;PD" + x2 + ",0," + x2 + ",50;";
            t += "LB" + texts[i] + end;
        }
        return t;
    };
    // A leading \x03 marks a compact plot. In "VS10MS;" the letters belong to the parameters of a
    // skipped instruction and do not count, while in "PU5,5MS1" the number ends where the mnemonic
    // begins, so MS does. "MS after its labels" needs the dialect settled for the whole plot
    // before its pieces are made, as the first piece must already hold two labels.
    struct Case {
        const char* what;
        std::string text;
        bool zund;
    } cases[] = {
        {"labels ended by ETX", plot("IN;SP1;", "\x03", false), false},
        {"labels ended by the plot's own terminator", plot("IN;DT#;SP1;", "#", false), false},
        {"compact dialect", plot("\x03INSP1", "\x03", true), false},
        {"an instruction skipped whole", plot("IN;VS10MS;SP1;", "\x03", false), false},
        {"MS first", plot("MS1;IN;SP1;", "\x03", false), true},
        {"MS after its labels", plot("IN;SP1;", "\x03", false) + "MS0;", true},
        {"MS after a terminator change", plot("IN;DT#;LBA#MS;SP1;", "#", false), true},
        {"MS straight after numbers", plot("IN;SP1;PU5,5MS1;", "\x03", false), true},
        {"MS in the compact dialect", plot("\x03INMS1SP1", "\x03", true), true},
    };
    for (const Case& c : cases) {
        std::string path = WriteFile("dialect.plt", c.text);
        DRV_HPGL d;
        d.SetTypeDetectorPiece(3, 0, 0);  // every label ends its piece
        ASSERT_EQ(1, d.Open(const_cast<char*>(path.c_str()))) << c.what;
        const int pieces = d.GetNumPieces();
        int alone = 0;
        // Counts the pieces with exactly one label. Nine pieces alone could still hide one with
        // two labels beside one with none, so this number has to be nine too.
        for (int i = 0; i < pieces; ++i)
            alone += d.GetPiece(i)->labelCount == 1;
        if (c.zund) {
            EXPECT_GE(d.GetPiece(0)->labelCount, 2) << c.what << ": " << pieces << " pieces";
        } else {
            EXPECT_EQ(int(texts.size()), pieces) << c.what;
            EXPECT_EQ(int(texts.size()), alone) << c.what;
        }
    }
}

// The centre is 100,0 and the pen stands at 200,0, so the radius is 100. A sweep of 90 degrees in
// the default steps of 5 gives 18 points after the starting point, and that starting point,
// plotted earlier by PD, is marked as arc and turn as well.
TEST(HpglRead, ArcAbsoluteFromTheCurrentPosition)
{
    std::string path = WriteFile("arc.plt", "PD200,0;SP2;AA100,0,90;");
    DRV_HPGL d;
    ASSERT_EQ(d.Open(const_cast<char*>(path.c_str())), 1);
    ASSERT_EQ(d.GetNumPoints(), 1 + 18);
    const tagAPOINT* p = d.GetPoints();
    EXPECT_TRUE(p[0].atr.IsArc() && p[0].atr.IsTurn());
    for (int i = 1; i <= 18; ++i) {
        EXPECT_TRUE(p[i].atr.IsPen() && p[i].atr.IsArc() && p[i].atr.IsSm()) << i;
        EXPECT_EQ(p[i].atr.GetTypPenAll(), 2);
        // The distance from the centre is checked for each point, within the error of float
        // coordinates.
        EXPECT_NEAR(std::hypot(p[i].x - 100, p[i].y), 100, 1e-3) << i;
    }
    // 57.29577951308 is the number of degrees in a radian. The first point lies 5 degrees along
    // the arc, at about 199.62,8.72, and the last one a quarter turn on, at 100,100.
    EXPECT_NEAR(p[1].x, 100 + 100 * std::cos(5 / 57.29577951308), 1e-3);
    EXPECT_NEAR(p[18].x, 100, 1e-3);
    EXPECT_NEAR(p[18].y, 100, 1e-3);
}

TEST(HpglRead, ArcRelativeAndCircle)
{
    // AR: the centre is relative to the pen; the pen ends on the arc's end.
    std::string path = WriteFile("ar.plt", "PD100,0;AR-100,0,-90,30;PU;");
    DRV_HPGL d;
    ASSERT_EQ(d.Open(const_cast<char*>(path.c_str())), 1);
    // From 100,0 the centre is 100-100 = 0. A sweep of -90 in steps of 30 gives three points, at
    // -30, -60 and -90 degrees, the last at 0,-100. The PU without parameters then adds a point
    // where the pen stands, which shows that the arc moved it.
    ASSERT_EQ(d.GetNumPoints(), 1 + 3 + 1);
    EXPECT_NEAR(d.GetPoints()[1].x, 100 * std::cos(30 / 57.29577951308), 1e-3);
    EXPECT_NEAR(d.GetPoints()[3].x, 0, 1e-3);
    EXPECT_NEAR(d.GetPoints()[3].y, -100, 1e-3);
    EXPECT_NEAR(d.GetPoints()[4].y, -100, 1e-3);

    // CI: 73 points on the circle, the first reached pen up, then back to the centre.
    path = WriteFile("ci.plt", "CI50;PU;");
    ASSERT_EQ(d.Open(const_cast<char*>(path.c_str())), 1);
    // 360 degrees in steps of 5 make 72 chords and so 73 points; one more is the move back to the
    // centre, and the last comes from the bare PU.
    ASSERT_EQ(d.GetNumPoints(), 73 + 1 + 1);
    // The pointer is fetched after the second Open, which has replaced the points of the first
    // plot.
    const tagAPOINT* p = d.GetPoints();
    EXPECT_FALSE(p[0].atr.IsPen());
    EXPECT_NEAR(p[0].x, 50, 1e-3);
    for (int i = 1; i <= 72; ++i)
        EXPECT_TRUE(p[i].atr.IsPen() && p[i].atr.IsArc()) << i;
    EXPECT_NEAR(p[72].x, 50, 1e-3);
    EXPECT_FALSE(p[73].atr.IsPen());
    EXPECT_EQ(p[73].x, 0.0f);
    EXPECT_EQ(p[74].x, 0.0f);  // the pen stayed at the centre
}

TEST(HpglRead, DegenerateArcsAreBounded)
{
    // A chord of 0 or a sweep of many turns comes from one line of a bad file: the point count
    // stays that of a plotter's own clamping (0.5 degree chords, one turn).
    struct {
        const char* text;
        int points;
    } cases[] = {
        {"PA10,0;AA0,0,90,0;", 1 + 180},
        {"PA10,0;AA0,0,100000000000000000000000000000;", 1 + 72},
        {"PA10,0;AA0,0,-720,-5;", 1 + 72},
        {"PA0,0;CI10,0;", 1 + 722},
        {"PA0,0;CI10,1000;", 1 + 4},
        {"PA0,0;CI0;CI;CI,5;", 1},
    };
    // In each count the leading 1 is the point from PA. A zero chord is raised to half a degree:
    // 90 / 0.5 = 180 points for the arc, and 720 chords plus the first point and the centre, 722,
    // for the circle. Sweeps beyond a turn stop at 360 / 5 = 72. A chord of 1000 leaves two
    // chords, so 4 points with the first and the centre, and a circle without a radius adds
    // nothing.
    for (const auto& c : cases) {
        std::string path = WriteFile("degenerate.plt", c.text);
        DRV_HPGL d;
        EXPECT_EQ(d.Open(const_cast<char*>(path.c_str())), 1) << c.text;
        EXPECT_EQ(d.GetNumPoints(), c.points) << c.text;
    }
}

TEST(HpglRead, ManyPiecesAndLabelsAreKept)
{
    std::string text;
    // Each round makes a piece of two points, so piece i covers the points 2i and 2i+1. The last
    // NR starts piece 600, which takes in everything added after the loop.
    for (int i = 0; i < 600; ++i)
        text += "PU" + std::to_string(i) + ",0;PD" + std::to_string(i) + ",5;NR;";
    text += "PU1,1;";
    for (int i = 0; i < 12; ++i)
        text += "LBL" + std::to_string(i) + "\x03";
    text += "PD2,2;";
    std::string path = WriteFile("many.plt", text);
    DRV_HPGL d;
    d.SetTypeDetectorPiece(0, 0, 0);
    ASSERT_EQ(d.Open(const_cast<char*>(path.c_str())), 1);
    ASSERT_EQ(d.GetNumPieces(), 601);
    EXPECT_EQ(d.GetPiece(599)->first, 2 * 599);
    EXPECT_EQ(d.GetPiece(599)->last, 2 * 599 + 1);
    // Twelve labels were given to this piece; it keeps ten and the other two are counted as
    // dropped.
    EXPECT_EQ(d.GetPiece(600)->labelCount, 10);
    EXPECT_EQ(d.GetNumDroppedLabels(), 2);
    int n = 0;
    // Reading record by record must reach the same 601 pieces as GetNumPieces before it returns
    // null.
    while (d.ReadNextKusEx(nullptr, nullptr, nullptr, nullptr))
        ++n;
    EXPECT_EQ(n, 601);
}

TEST(HpglRead, OpenFailuresAndSecondParse)
{
    DRV_HPGL d;
    EXPECT_EQ(d.Open(const_cast<char*>(PathOf("missing.plt").c_str())), 0);
    // This file opens and its instructions are read, but a plot without a single point still
    // counts as a failure.
    std::string empty = WriteFile("nopoints.plt", "IN;SP1;LBX\x03");
    EXPECT_EQ(d.Open(const_cast<char*>(empty.c_str())), 0);

    // A read-only plot imports; a second parse starts again at the origin.
    std::string ro = WriteFile("readonly.plt", "PR10,10;PR5,0;");
    // Open must not ask for write access, which Windows refuses on a file with this attribute.
    ASSERT_TRUE(SetFileAttributesA(ro.c_str(), FILE_ATTRIBUTE_READONLY));
    // Both moves are relative, so a position kept from the first parse would show: the second one
    // would begin at 25,20 instead of 10,10.
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(d.Open(const_cast<char*>(ro.c_str())), 1) << i;
        EXPECT_EQ(PointsText(d), "10,10u1 15,10u1") << i;
    }
    // The attribute is taken off again because a read-only file can be neither overwritten nor
    // deleted.
    SetFileAttributesA(ro.c_str(), FILE_ATTRIBUTE_NORMAL);

    // The file constructors parse at once with the default settings.
    DRV_HPGL byName(ro.c_str());
    EXPECT_EQ(byName.IsOK(), 1);
    EXPECT_EQ(byName.GetNumPieces(), 1);
    // Both start at 0 so that a value GetInfo failed to set would not pass the comparison.
    long a = 0, b = 0;
    byName.GetInfo(a, b);
    EXPECT_EQ(a, 20201);
    EXPECT_EQ(b, 797);
}

// The reader holds 1 MB of a plot at a time: an instruction, a number, a label or the Zund
// dialect's MS that the end of the bytes read splits reads as it does whole. The plot after
// empty instructions (';', which change nothing) of every length that puts the end of the
// first 1 MB (and the few bytes past it) inside it reads like the plot alone.
TEST(HpglRead, PlotsAcrossTheEndOfTheBytesRead)
{
    // Packs in the forms a split could damage: numbers with many digits, blanks inside and between
    // numbers, mnemonics without a separator before them, a label containing MS next to a real MS
    // instruction, and a last number ended only by the end of the file.
    const std::string plot =
        "PU12345.678,-98765;PD1 2,3PA-0.5,.25;SP12;PR1234567890123456789,1;PA7,8;CI25,15;"
        "LBNAME:A1\x03MS;LBRMS\x03PD-0.000000000000001,99999999999999.9,3.;LBB\x03PU1,2";
    const Parsed alone = Parse(plot, -1);
    ASSERT_EQ(alone.ok, 1);
    // The MS instruction is found: the Zund dialect keeps two labels a piece.
    ASSERT_EQ(alone.pieces, Parse(plot, -1, 1).pieces);
    // Makes sure the piece texts can tell the dialects apart. If they were equal with the dialect
    // off, an MS lost at the end of a read would go unnoticed in the loop below.
    ASSERT_NE(alone.pieces, Parse(plot, -1, 0).pieces);
    const size_t mb = 1 << 20;
    // At the smallest fill the plot ends 64 bytes before the 1 MB mark, at the largest it begins
    // 20 bytes after it. In steps of one byte the mark therefore passes over each position in the
    // plot, and over the ends on both sides.
    for (size_t fill = mb - plot.size() - 64; fill <= mb + 20; ++fill) {
        const Parsed r = Parse(std::string(fill, ';') + plot, -1);
        ASSERT_EQ(r.ok, 1) << fill;
        ASSERT_EQ(r.points, alone.points) << fill;
        ASSERT_EQ(r.pieces, alone.pieces) << fill;
        ASSERT_EQ(r.labels, alone.labels) << fill;
    }
}

// A plot of many times the bytes held at once: every point in its order and value, whatever
// falls on the ends of the reads.
TEST(HpglRead, PlotOfManyMegabytes)
{
    std::string text = "IN;SP1;";
    const int count = 300000;
    for (int i = 0; i < count; ++i) {
        const std::string x = std::to_string(i), y = std::to_string(i % 977);
        // The four forms end a number in different ways: semicolon, line break, blanks around the
        // comma, and nothing at all before the next PA. The last round, 299999, is of the fourth
        // kind, so the final number is closed by the end of the file.
        switch (i % 4) {
        case 0: text += "PA" + x + "," + y + ";"; break;
        case 1: text += "PA" + x + ".5,-" + y + "\r\n"; break;
        case 2: text += "PA " + x + " , " + y + ";"; break;
        default: text += "PA" + x + "," + y; break;  // the next mnemonic ends the number
        }
    }
    // Guards the purpose of the test: below this size the plot would cross too few ends of the 1
    // MB reads.
    ASSERT_GT(text.size(), 4u << 20);
    DRV_HPGL d;
    const std::string path = WriteFile("megabytes.plt", text);
    ASSERT_EQ(d.Open(const_cast<char*>(path.c_str())), 1);
    ASSERT_EQ(d.GetNumPoints(), count);
    const tagAPOINT* p = d.GetPoints();
    for (int i = 0; i < count; ++i) {
        // Exact comparison is right here: whole and half numbers up to 300000 fit a float without
        // rounding. For i = 977 the text has "-0", and a negative zero still compares equal to 0.
        const float x = static_cast<float>(i % 4 == 1 ? i + 0.5 : i);
        const float y = static_cast<float>(i % 4 == 1 ? -(i % 977) : i % 977);
        ASSERT_TRUE(p[i].x == x && p[i].y == y) << i << ": " << p[i].x << "," << p[i].y;
    }
}

TEST(HpglRead, MutatedPlotsDoNotBreakTheReader)
{
    const std::string seed =
        "IN;SP1;PU100,100;PD200,100,200,200,100,200,100,100;PU150,150;LBNAME:A1\x03"
        "DT*;LBSIZE:38*DT;SI0.2,0.3;DI1,1;AA150,150,180,10;AR10,10,-45;CI25,15;PR5,5,-5,-5;NR;"
        "SP12;PA300,300;PD400,300,400,400;LBMS 38 *\x03LBP1\x03PU0,0;";
    // With a fixed seed mt19937 gives the same numbers in each standard library, and plain
    // remainders are used in place of the standard distributions, whose results may differ between
    // libraries.
    std::mt19937 rng(12345);
    const char alphabet[] = "PUDARCILBNSTM;,.-0123456789 \r\n\x03\x1a*";
    for (int iter = 0; iter < 1500; ++iter) {
        std::string t = seed;
        // Up to eight edits are made per plot. The position may be one past the last byte, which
        // is valid for inserting and for cutting the tail but not for overwriting or erasing,
        // hence the size checks in those two cases.
        int edits = 1 + static_cast<int>(rng() % 8);
        for (int e = 0; e < edits; ++e) {
            size_t at = rng() % (t.size() + 1);
            switch (rng() % 4) {
            case 0: if (at < t.size()) t[at] = alphabet[rng() % (sizeof alphabet - 1)]; break;
            case 1: t.insert(at, 1, alphabet[rng() % (sizeof alphabet - 1)]); break;
            case 2: if (at < t.size()) t.erase(at, 1 + rng() % 5); break;
            default: t.resize(at); break;
            }
        }
        // Every third plot starts with the \x03 of the compact dialect, so both ways of splitting
        // instructions are exercised.
        if (iter % 3 == 0)
            t.insert(0, 1, '\x03');
        std::string path = WriteFile("fuzz.plt", t);
        DRV_HPGL d;
        // The ranges cover the settings: detection -1 to 3 here, and the dialect -1 to 1 on the
        // next line.
        d.SetTypeDetectorPiece(static_cast<int>(rng() % 5) - 1, 1, static_cast<int>(rng() % 2));
        d.SetZundFmt(static_cast<int>(rng() % 3) - 1);
        d.SetPenUpFilter(1);
        d.SetBoundaryFilter(1);
        d.SetUnit(iter % 2 ? 0.0f : 10.0f);
        // The result is not checked, as an edited plot may have lost all its points. The checks
        // below hold whether it parsed or not.
        d.Open(const_cast<char*>(path.c_str()));
        // Every instruction adds at most a circle of 722 points.
        ASSERT_LE(d.GetNumPoints(), static_cast<int>(t.size()) * 723) << iter;
        for (int i = 0; i < d.GetNumPieces(); ++i) {
            const HPGL_PIECE* p = d.GetPiece(i);
            // The invariant of a piece: its first index is not negative, its last index lies
            // inside the points and is at the least first - 1, which stands for an empty piece.
            ASSERT_TRUE(p->first >= 0 && p->last >= p->first - 1 && p->last < d.GetNumPoints()) << iter;
        }
        while (CLS_IOKUS* k = d.ReadNextKusEx(nullptr, nullptr, nullptr, nullptr)) {
            ASSERT_NE(d.ReadPointsEx(*k), nullptr) << iter;
            // The boundary points are the leading part of the outline, so their count can never
            // exceed the whole.
            ASSERT_LE(k->outlineBoundaryCount, k->outlineCount);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Piece records

class HpglPieces : public ::testing::Test {
protected:
    // Closes the driver before the file is rewritten, since a test may call this several times on
    // the same path. Returns the first piece's record, without its points, or null when the plot
    // could not be parsed. The file name matters: it turns up in the names of pieces without
    // labels.
    CLS_IOKUS* Open(const std::string& text, const char* file = "PLOT.PLT")
    {
        m_d.Close();
        m_path = WriteFile(file, text);
        if (m_d.Open(const_cast<char*>(m_path.c_str())) != 1)
            return nullptr;
        return m_d.ReadNextKusEx(nullptr, nullptr, nullptr, nullptr);
    }
    // Hands a null on, so that Points(Open(...)) can be written in one go and a failed Open is
    // caught by the single null check after it.
    CLS_IOKUS* Points(CLS_IOKUS* k) { return k ? m_d.ReadPointsEx(*k) : nullptr; }

    std::string m_path;
    DRV_HPGL m_d;
};

// A null name prints as "(null)" and an empty one as nothing, because the naming rules differ in
// which of the two they leave. name5 is not part of the text.
std::string Names(const CLS_IOKUS* k)
{
    auto s = [](const char* t) { return std::string(t ? t : "(null)"); };
    return s(k->name1) + "|" + s(k->name2) + "|" + s(k->name3) + "|" + s(k->name4) + "|" + s(k->name6);
}

// Prints the points in the order of the record, which puts the boundary first, and not in the
// order plotted. The pen number is left out, unlike in PointsText.
std::string Outline(const CLS_IOKUS* k)
{
    std::string s;
    for (uint32_t i = 0; i < k->outlineCount; ++i) {
        const tagAPOINT& p = k->outline[i];
        if (i)
            s += ' ';
        s += Num(p.x) + "," + Num(p.y) + (p.atr.IsPen() ? "d" : "u");
    }
    return s;
}

// A closed line of five points, the last equal to the first, with an area of 10000.
const char kSquare[] = "PU0,0;PD100,0,100,100,0,100,0,0;";

TEST_F(HpglPieces, ReadingWrapsToTheFirstPiece)
{
    m_d.SetTypeDetectorPiece(0, 0, 0);
    CLS_IOKUS* k = Open("PU1,1;PD2,2;NR;PU3,3;PD4,4;NR;PU5,5;PD6,6;");
    ASSERT_NE(k, nullptr);
    // A piece without labels is named after the file with its index added; "s" and "w" stand in
    // for size and width, and the file name fills the remaining two.
    EXPECT_EQ(Names(k), "PLOT0|s|w|PLOT.PLT|PLOT.PLT");
    EXPECT_EQ(k->filePosition, 0u);
    EXPECT_EQ(k->code, 65535);
    EXPECT_EQ(std::string(m_d.ReadNextKusEx(nullptr, nullptr, nullptr, nullptr)->name1), "PLOT1");
    EXPECT_EQ(std::string(m_d.ReadNextKusEx(nullptr, nullptr, nullptr, nullptr)->name1), "PLOT2");
    // The end is reported by one null, and the call after it starts again with the first piece. A
    // loop that stops at null can therefore be run again without a reset.
    EXPECT_EQ(m_d.ReadNextKusEx(nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(std::string(m_d.ReadNextKusEx(nullptr, nullptr, nullptr, nullptr)->name1), "PLOT0");

    // Past the end a restart still gives null once, then the first piece.
    m_d.ReadKusEx(2L);
    EXPECT_EQ(m_d.ReadKusEx(nullptr, nullptr, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(std::string(m_d.ReadKusEx(nullptr, nullptr, nullptr, nullptr, 0)->name1), "PLOT0");
    // An index past the last piece or below zero gives null and not the nearest piece.
    EXPECT_EQ(m_d.ReadKusEx(7L), nullptr);
    EXPECT_EQ(m_d.ReadKusEx(-1L), nullptr);
    EXPECT_EQ(m_d.ReadPointsEx(9L), nullptr);

    // The IOKUS forms deliver the same piece with integer points.
    IOKUS* i = m_d.ReadKus(1L);
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(std::string(i->name1), "PLOT1");
    ASSERT_NE(m_d.ReadPoints(*i), nullptr);
    ASSERT_EQ(i->pointCount, 2u);
    EXPECT_EQ(i->points[1].x, 4);
    EXPECT_TRUE(i->attributes[1].IsPen());
    // Fetches record and points by index in one call; piece 2 begins with PU5,5.
    IOKUS* j = m_d.ReadPoints(2L);
    ASSERT_NE(j, nullptr);
    EXPECT_EQ(j->points[0].x, 5);
}

TEST_F(HpglPieces, NamesByRule)
{
    // The four decode keys lead to name1 to name4 in that order. After a key one character is
    // dropped, unless the key itself ends with the separator: in "ART=4711" the key "AR" loses the
    // T and leaves "=4711", while "ART" and "ART=" both leave "4711". With no match a name falls
    // back to "s", "w" or the file name, but a match with nothing after it gives an empty name.
    struct Case {
        const char* what;
        std::string text;
        int zund;
        int detection;
        const char* decode[4];
        const char* names;
        const char* texts;  // the labels handed on with the record
    } cases[] = {
        {"decode texts", "PD1,1;LBNAME:A12\x03LBSIZE:38\x03LBWIDTH:F\x03", 0, -1, {"NAME", "SIZE", "WIDTH", "ART"},
         "A12|38|F|PLOT.PLT|PLOT.PLT", "NAME:A12,SIZE:38,WIDTH:F"},
        {"one separator dropped", "PD1,1;LBART=4711\x03LBNAME:\x03", 0, -1, {"NAME", "AR", "ART", nullptr},
         "|=4711|4711|PLOT.PLT|PLOT.PLT", "ART=4711,NAME:"},
        {"keys ending with their separator", "PD1,1;LBPIECE:TOE\x03LBSIZE:38\x03LBWIDTH:F\x03LBSTYLE:OXFORD\x03", 0, -1,
         {"PIECE:", "SIZE:", "WIDTH:", "STYLE:"}, "TOE|38|F|OXFORD|PLOT.PLT",
         "PIECE:TOE,SIZE:38,WIDTH:F,STYLE:OXFORD"},
        {"keys ending with =", "PD1,1;LBART=4711\x03LBNAME=A\x03", 0, -1, {"NAME=", "ART=", "AR", nullptr},
         "A|4711|=4711|PLOT.PLT|PLOT.PLT", "ART=4711,NAME=A"},
        {"key with its separator, nothing after it", "PD1,1;LBPIECE:\x03", 0, -1, {"PIECE:", nullptr, nullptr, nullptr},
         "|s|w|PLOT.PLT|PLOT.PLT", "PIECE:"},
        {"no labels", "PD1,1;", 0, -1, {"NAME", "SIZE", "WIDTH", "ART"}, "PLOT0|s|w|PLOT.PLT|PLOT.PLT", ""},
        {"Zund labels", "PD1,1;LBSTYLE7 38 *\x03LBPIECE1 X\x03", 1, -1, {nullptr, nullptr, nullptr, nullptr},
         "PIECE1|38|HPG|STYLE7|(null)", ""},
        {"Zund short label", "PD1,1;LBSTYLE7\x03LBPIECE1\x03", 1, -1, {nullptr, nullptr, nullptr, nullptr},
         "PIECE1|||STYLE7|(null)", ""},
        {"Zund other label count", "PD1,1;LBA\x03", 1, -1, {nullptr, nullptr, nullptr, nullptr},
         "PLOT0|s|w|PLOT.PLT|PLOT.PLT", ""},
        {"comma fields", "PD1,1;LBA12,,38,F\x03", 0, 3, {nullptr, nullptr, nullptr, nullptr},
         "A12|38|F|PLOT.PLT|PLOT.PLT", "A12"},
        {"comma fields missing", "PD1,1;LBA12\x03", 0, 3, {nullptr, nullptr, nullptr, nullptr},
         "A12|s|w|PLOT.PLT|PLOT.PLT", "A12"},
    };
    for (const Case& c : cases) {
        DRV_HPGL d;
        d.SetZundFmt(c.zund);
        // Label detection by count: a 0 keeps every label of the case in one piece.
        d.SetTypeDetectorPiece(c.detection, 0, 0);
        d.SetDecodeTexts(const_cast<char*>(c.decode[0]), const_cast<char*>(c.decode[1]),
                         const_cast<char*>(c.decode[2]), const_cast<char*>(c.decode[3]));
        std::string path = WriteFile("PLOT.PLT", c.text);
        ASSERT_EQ(d.Open(const_cast<char*>(path.c_str())), 1) << c.what;
        // The comma case shows why a second pass matters: the label handed on is just "A12", so
        // names taken from that shortened text would come out as "A12|s|w", as in the case where
        // the fields are missing.
        for (int pass = 0; pass < 2; ++pass) {
            // Reading a piece twice gives the same names.
            CLS_IOKUS* k = d.ReadKusEx(0L);
            ASSERT_NE(k, nullptr) << c.what;
            EXPECT_EQ(Names(k), c.names) << c.what;
            std::string texts;
            for (uint32_t i = 0; i < k->textCount; ++i) {
                texts += (i ? "," : "") + std::string(k->texts[i].GetText());
                EXPECT_EQ(k->texts[i].GetRecord(), 7);
            }
            EXPECT_EQ(texts, c.texts) << c.what;
        }
    }
}

TEST_F(HpglPieces, LargestClosedLineIsTheBoundary)
{
    // A small closed square inside a large one, plotted first; a pen-up move starts each line.
    CLS_IOKUS* k = Points(Open("PU10,10;PD20,10,20,20,10,20,10,10;" + std::string(kSquare)));
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->outlineBoundaryCount, 5u);
    EXPECT_EQ(Outline(k), "0,0u 100,0d 100,100d 0,100d 0,0d 10,10u 20,10d 20,20d 10,20d 10,10d");
    // The order is left, top, right, bottom, with the top at the larger y.
    EXPECT_EQ(k->boundaryBox, FRECT(0.0f, 100.0f, 100.0f, 0.0f));

    // Of equal areas the first plotted wins; an open line never is the boundary.
    k = Points(Open("PU200,0;PD300,0,300,100,200,100,200,0;" + std::string(kSquare)));
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->outline[0].x, 200.0f);
    // The large line ends at 0,2, two units short of its start, and so counts as open. The small
    // closed square wins in spite of its size; its box is the boundary box, while the full box
    // still takes in the open line.
    k = Points(Open("PU0,0;PD1000,0,1000,1000,0,1000,0,2;" + std::string("PU10,10;PD20,10,20,20,10,20,10,10;")));
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->outline[0].x, 10.0f);
    EXPECT_EQ(k->outlineBoundaryCount, 5u);
    EXPECT_EQ(k->boundaryBox, FRECT(10.0f, 20.0f, 20.0f, 10.0f));
    EXPECT_EQ(k->fullBox, FRECT(0.0f, 1000.0f, 1000.0f, 0.0f));

    // A plot without a closed line has no boundary: the points as plotted.
    k = Points(Open("PU0,0;PD5,5,9,0;"));
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->outlineBoundaryCount, 0u);
    EXPECT_EQ(k->outlineCount, 3u);
}

TEST_F(HpglPieces, PiecesFarFromTheOrigin)
{
    // The outline and, beyond it, a small line open by 5 units: measured from its own points
    // it is far from closed and the outline stays the boundary.
    CLS_IOKUS* k = Points(Open("PU10000,10000;PD10100,10000,10100,10100,10000,10100,10000,10000;"
                               "PU10200,10200;PD10210,10200,10210,10210,10205,10205;"));
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->outline[0].x, 10000.0f);
    EXPECT_EQ(k->outlineBoundaryCount, 5u);
    EXPECT_EQ(k->boundaryBox, FRECT(10000.0f, 10100.0f, 10100.0f, 10000.0f));
    // The full box reaches 10210 because of the small line; the boundary box stops at the
    // outline's 10100.
    EXPECT_EQ(k->fullBox, FRECT(10000.0f, 10210.0f, 10210.0f, 10000.0f));
}

TEST_F(HpglPieces, BoundaryAndPenUpFilters)
{
    const std::string plot = std::string(kSquare) + "PU10,10;PD20,20;PU500,500;PD600,600;";
    EXPECT_EQ(Outline(Points(Open(plot))),
              "0,0u 100,0d 100,100d 0,100d 0,0d 10,10u 20,20d 500,500u 600,600d");
    m_d.SetBoundaryFilter(1);
    // The line from 500,500 lies outside the boundary's box of 0 to 100 and is dropped; the one
    // from 10,10 lies inside and stays.
    EXPECT_EQ(Outline(Points(Open(plot))), "0,0u 100,0d 100,100d 0,100d 0,0d 10,10u 20,20d");
    // The setter returns the value it replaces.
    EXPECT_EQ(m_d.SetBoundaryFilter(0), 1);

    // Of pen-up moves in a row only the last counts; one that ends the outline goes.
    m_d.SetPenUpFilter(1);
    CLS_IOKUS* k = Points(Open(std::string(kSquare) + "PU10,10;PU30,30;PD40,40;PU50,50;"));
    ASSERT_NE(k, nullptr);
    // The move to 10,10 is followed directly by one to 30,30 and disappears, and so does the last
    // move to 50,50, which no stroke follows.
    EXPECT_EQ(Outline(k), "0,0u 100,0d 100,100d 0,100d 0,0d 30,30u 40,40d");
    EXPECT_EQ(k->outlineBoundaryCount, 5u);
}

TEST_F(HpglPieces, PenUpBackOnTheLineKeepsTheLine)
{
    // The pen is lifted at 100,0 and put down on the same spot, so nothing separates the two
    // strokes. Both belong to one closed line of six points, in which 100,0 appears twice; the
    // first of the two carries the turn mark and the repeated one does not.
    CLS_IOKUS* k = Points(Open("PU0,0;PD100,0;PU100,0;PD100,100,0,100,0,0;"));
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->outlineBoundaryCount, 6u);
    EXPECT_TRUE(k->outline[1].atr.IsTurn());
    EXPECT_FALSE(k->outline[2].atr.IsTurn());
}

TEST_F(HpglPieces, SeparationClassesByPen)
{
    // Pen types: 1 cutting line, 2 annotation, 3 drill, 4 St, 5 a class of its own.
    bool cut[7] = {false, true, false, false, false, false, false};
    bool anot[7] = {false, false, true, false, false, false, false};
    bool drill[7] = {false, false, false, true, false, false, false};
    bool st[7] = {false, false, false, false, true, false, false};
    bool own[7] = {false, false, false, false, false, true, false};
    // The arrays are indexed by pen number, so index 0 is unused by this plot, and 7 is their
    // common length. The pen to class assignment must be set before the plot is opened and its
    // points are read.
    m_d.SetSeparationLines(cut, own, anot, drill, st, nullptr, 7);
    CLS_IOKUS* k = Points(Open("SP5;PU-50,-50;PD500,-50,500,500,-50,500,-50,-50;"
                               "SP1;PU0,0;PD100,0;PU100,10;PD100,100,0,100,0,0;"
                               "SP2;PU10,10;PD20,20;SP3;PU30,30;SP4;PD40,40;"));
    ASSERT_NE(k, nullptr);
    // The larger square is drawn with a pen outside class 0 and cannot be the boundary; the
    // class-0 line goes on over its pen-up move.
    EXPECT_EQ(k->outlineBoundaryCount, 6u);
    EXPECT_EQ(k->outline[0].x, 0.0f);
    // Looks a point up by its coordinates, because the record orders points by line and class and
    // not as plotted. The pointer leads into the record's outline; a point that is not there gives
    // null.
    auto find = [&](float x, float y) -> const ATR* {
        for (uint32_t i = 0; i < k->outlineCount; ++i)
            if (k->outline[i].x == x && k->outline[i].y == y)
                return &k->outline[i].atr;
        return nullptr;
    };
    // An assertion that ends the test, since the checks below follow these pointers.
    ASSERT_TRUE(find(20, 20) && find(30, 30) && find(40, 40));
    EXPECT_EQ(find(20, 20)->GetTypPoint(), 17);
    EXPECT_TRUE(find(30, 30)->IsDrill());
    EXPECT_TRUE(find(40, 40)->IsSt());
    EXPECT_EQ(find(500, 500)->GetTypPoint(), 0);
}

// Every piece's points of a plot with all that the piece assembly tells apart (closed and open
// runs of several pens, pen-up moves on the point before them and chains of them, circles,
// labels, pieces far apart), read under four settings, to the last bit as this reader gave them
// when its runs became spans of one array: FNV-1a over the points, counts and boxes.
TEST(HpglPieceBytes, PiecesOfAMixedPlotAreTheSameToTheBit)
{
    std::mt19937 rng(2024);
    std::string text = "IN;";
    // The pieces stand in a grid of eight columns with a step of 5000: piece 9 is in the second
    // column of the second row. A piece reaches less than 3500 from its cell's corner, so
    // neighbours do not touch.
    for (int p = 0; p < 40; ++p) {
        const int ox = (p % 8) * 5000 + int(rng() % 300), oy = (p / 8) * 5000 + int(rng() % 300);
        auto at = [&](int dx, int dy) { return std::to_string(ox + dx) + "," + std::to_string(oy + dy); };
        text += "SP" + std::to_string(1 + p % 5) + ";PU" + at(0, 0) + ";LBNAME:P" + std::to_string(p) + "\x03PD";
        const int corners = 4 + int(rng() % 40);
        // The outline has 4 to 43 points after its pen-up start, and the last of them is the start
        // itself, so it is closed.
        for (int i = 1; i < corners; ++i)
            text += at(int(rng() % 3000), int(rng() % 3000)) + ",";
        text += at(0, 0) + ";";
        for (int l = 0; l < 6; ++l) {
            const int x = 300 + int(rng() % 2000), y = 300 + int(rng() % 2000);
            text += "SP" + std::to_string(1 + int(rng() % 5)) + ";PU" + at(x, y) + ";";
            // Six inner lines are added per piece: a circle, a stroke continued after a pen-up
            // move on the spot, a chain of pen-up moves before a single stroke, or a closed
            // triangle.
            switch (rng() % 4) {
            case 0: text += "CI" + std::to_string(50 + rng() % 200) + ";"; break;
            case 1: text += "PD" + at(x + 100, y) + ";PU" + at(x + 100, y) + ";PD" + at(x + 100, y + 80) + ";"; break;
            case 2: text += "PU" + at(x + 7, y + 9) + ";PU" + at(x + 70, y + 90) + ";PD" + at(x, y) + ";"; break;
            default: text += "PD" + at(x + 40, y + 40) + "," + at(x + 80, y) + "," + at(x, y) + ";"; break;
            }
        }
        text += "NR;\r\n";
    }
    const std::string path = WriteFile("PIECEBYTES.PLT", text);
    bool cut[7] = {false, true, false, false, false, false, false};
    bool anot[7] = {false, false, true, false, false, false, false};
    bool drill[7] = {false, false, false, true, false, false, false};
    bool st[7] = {false, false, false, false, true, false, false};
    bool own[7] = {false, false, false, false, false, true, false};
    struct Case {
        const char* name;
        bool separated, filtered;
        float unit;
        uint64_t sum;
    };
    // The sums were taken from the reader itself and cannot be worked out by hand. They change
    // with the order of points, a flag bit, the last bit of a coordinate or the layout of
    // tagAPOINT, so a failure alone does not tell which. The check below prints the new sum in
    // hex.
    const Case cases[] = {
        {"plain", false, false, 0.0f, 0xa2e24e4eab00bcc3ull},
        {"pens told apart", true, false, 0.0f, 0xe88cc963c118b0f2ull},
        {"pen-up and boundary filters", false, true, 0.0f, 0xee096849d8591e64ull},
        {"all, in units of 10", true, true, 10.0f, 0x751649cccad32b45ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DRV_HPGL d;
        d.SetTypeDetectorPiece(0, 0, 0);
        if (c.separated)
            d.SetSeparationLines(cut, own, anot, drill, st, nullptr, 7);
        d.SetPenUpFilter(c.filtered ? 1 : 0);
        d.SetBoundaryFilter(c.filtered ? 1 : 0);
        d.SetUnit(c.unit);
        ASSERT_EQ(1, d.Open(const_cast<char*>(path.c_str())));
        // The starting value of 64-bit FNV-1a. Each byte is first XORed in and then multiplied,
        // and one sum runs on through all pieces, so their order counts too.
        uint64_t h = 14695981039346656037ull;
        auto add = [&h](const void* bytes, size_t n) {
            for (size_t i = 0; i < n; ++i) {
                h ^= static_cast<const unsigned char*>(bytes)[i];
                h *= 1099511628211ull;
            }
        };
        int pieces = 0;
        while (CLS_IOKUS* k = d.ReadNextKusEx(nullptr, nullptr, nullptr, nullptr)) {
            // Has to come before the hashing, as it fills in the outline, counts and boxes that
            // are added below.
            ASSERT_NE(d.ReadPointsEx(*k), nullptr);
            ++pieces;
            add(&k->outlineCount, sizeof k->outlineCount);
            add(&k->outlineBoundaryCount, sizeof k->outlineBoundaryCount);
            add(k->outline, k->outlineCount * sizeof(tagAPOINT));
            add(&k->boundaryBox, sizeof k->boundaryBox);
            add(&k->fullBox, sizeof k->fullBox);
        }
        // The plot ends with NR, yet reading gives 40 records and no extra one for the empty rest
        // behind it.
        EXPECT_EQ(40, pieces);
        EXPECT_EQ(c.sum, h) << std::hex << "0x" << h;
    }
}

TEST_F(HpglPieces, CirclesAreMarked)
{
    // The circle is drawn as plain strokes, without CI: a start at 50,0 and 36 steps of 10
    // degrees, 37 points in all, the last back at the start. The coordinates are rounded to
    // hundredths, 49.24,8.68 for the first step, so the reader has to recognise a circle from
    // points that are slightly off it.
    std::string text = "PU50,0;PD";
    for (int i = 1; i <= 36; ++i) {
        double a = i * 10 / 57.29577951308;
        text += (i > 1 ? "," : "") + std::to_string(std::lround(50 * std::cos(a) * 100) / 100.0) + "," +
                std::to_string(std::lround(50 * std::sin(a) * 100) / 100.0);
    }
    text += ";PU0,0;PD5,5,10,0,15,5;";
    CLS_IOKUS* k = Points(Open(text));
    ASSERT_NE(k, nullptr);
    ASSERT_EQ(k->outlineBoundaryCount, 37u);
    for (uint32_t i = 0; i < 37; ++i)
        EXPECT_TRUE(k->outline[i].atr.IsArc()) << i;
    // The zigzag after it is open and has no common centre; the mark must not spill over onto it.
    for (uint32_t i = 37; i < k->outlineCount; ++i)
        EXPECT_FALSE(k->outline[i].atr.IsArc()) << i;
}

TEST_F(HpglPieces, UnitFactorScalesPointsBoxesAndLabels)
{
    const std::string plot = std::string(kSquare) + "PU40,40;LBNAME:X\x03";
    // With half of 39.3696 as the unit everything doubles: the corner at 100 moves to 200 and the
    // label at 40 to 80. Boxes and labels have to be scaled together with the points or they would
    // no longer fit the outline.
    m_d.SetUnit(39.3696f / 2);
    CLS_IOKUS* k = Points(Open(plot));
    ASSERT_NE(k, nullptr);
    EXPECT_FLOAT_EQ(k->outline[2].x, 200.0f);
    EXPECT_FLOAT_EQ(k->fullBox.top, 200.0f);
    EXPECT_FLOAT_EQ(k->boundaryBox.right, 200.0f);
    ASSERT_EQ(k->textCount, 1u);
    EXPECT_FLOAT_EQ(k->texts[0].GetPosTxt_X(), 80.0f);
    // A unit of 0 switches the scaling off, and coordinates come through as plotted.
    m_d.SetUnit(0.0f);
    k = Points(Open(plot));
    EXPECT_FLOAT_EQ(k->outline[2].x, 100.0f);
    EXPECT_FLOAT_EQ(k->texts[0].GetPosTxt_X(), 40.0f);
}

// ---------------------------------------------------------------------------------------------
// Writing

class HpglWrite : public ::testing::Test {
protected:
    // Create opens a new, empty file for writing. A failed assertion here keeps the test body from
    // running without a file.
    void SetUp() override
    {
        m_path = PathOf("written.plt");
        m_d.Create(const_cast<char*>(m_path.c_str()));
        ASSERT_TRUE(m_d.CLS_File::IsOpen());
    }
    // Closes the driver before reading the file back, so it belongs at the end of a test, after
    // the last write.
    std::string Text()
    {
        m_d.Close();
        return svtest::ReadFileBytes(m_path);
    }

    std::string m_path;
    DRV_HPGL m_d;
};

TEST_F(HpglWrite, PointLines)
{
    ATR down;
    down.SetPen(1, 1);
    // Coordinates are cut towards zero and not rounded: 10.9 is written as 10 and -3.7 as -3.
    tagAPOINT p(10.9f, -3.7f, down);
    EXPECT_EQ(m_d.WritePoint(&p), 1);
    EXPECT_EQ(m_d.WritePoint(5, 7, 1), 1);
    EXPECT_EQ(m_d.WritePoint(5, 7, 0), 1);
    EXPECT_EQ(m_d.WritePoint(tagLPOINT(-2, 3), down), 1);
    EXPECT_EQ(m_d.W_FileEnd(), 1);
    // The end of the file is an NR followed by the byte \x1a.
    EXPECT_EQ(Text(), "PD 10,-3;\r\nPD 5,7;\r\nPU 5,7;\r\nPD -2,3;\r\nNR;\r\n\x1a");
}

TEST_F(HpglWrite, IokusPiece)
{
    IOKUS k;
    tagLPOINT pts[] = {{100, 110}, {150, 110}, {150, 200}};
    ASSERT_EQ(k.SetPoints(pts, 3, 3), 1);
    // The first attribute is left as constructed, which means pen up, so the piece begins with PU
    // and goes on with PD.
    ATR a[3];
    a[1].SetPen(1, 1);
    a[2].SetPen(1, 1);
    k.SetAttributes(a, 3);
    k.SetName("A", "38", "F", "S1");
    // Left 100 and top 200 place the labels: the first stands at 100,200 and the others follow 30
    // units apart, at 230, 260 and 290. They come in the order name1, name3, name2, name4.
    k.bounds = LRECT(100, 200, 150, 110);
    EXPECT_EQ(m_d.WriteKus(k, 0), 1);
    // A record without names still writes its four label lines.
    IOKUS nameless;
    nameless.SetPoints(pts, 1, 1);
    EXPECT_EQ(m_d.WriteKus(nameless, 0), 1);
    IOKUS empty;
    // A record without points is refused before anything is written; the expected text has no
    // trace of it.
    EXPECT_EQ(m_d.WriteKus(empty, 0), 0);
    EXPECT_EQ(Text(),
              "PU 100,200;LB A\x03\r\nPU 100,230;LB F\x03\r\nPU 100,260;LB 38\x03\r\nPU 100,290;LB S1\x03\r\n"
              "PU 100,110;\r\nPD 150,110;\r\nPD 150,200;\r\nNR;\r\n"
              "PU 0,0;LB \x03\r\nPU 0,30;LB \x03\r\nPU 0,60;LB \x03\r\nPU 0,90;LB \x03\r\n"
              "PU 100,110;\r\nNR;\r\n");
}

TEST_F(HpglWrite, ClsIokusPieceWithMadeUpAxes)
{
    CLS_IOKUS k;
    ATR down;
    down.SetPen(1, 1);
    tagAPOINT pts[] = {{0, 0, ATR()}, {200.5f, 0, down}, {200, 100, down}};
    ASSERT_EQ(k.SetPoints(pts, 3, 3), 1);
    k.SetName("P1", "38", "F", "ST");
    // The record has no axis points, so two are made from this box: its middle, 100,50, and the
    // middle of its right side, 200,50. Both are written pen up before the outline.
    k.boundaryBox = FRECT(0.0f, 100.0f, 200.0f, 0.0f);
    k.fullBox = FRECT(0.0f, 100.5f, 200.5f, 0.0f);
    // Without a header the first label repeats name1, which is why P1 appears twice at the same
    // place.
    EXPECT_EQ(m_d.WriteKus(k, nullptr, 0), 1);

    // Axis points of the record come first, then the rest in order; the header names it.
    CLS_IOKUS axes;
    ATR axis;
    // Type 13 marks the axis points. The two of them move ahead of 1,1, although that was given
    // first, and no axes are made up for this record.
    axis.SetTypPoint(13);
    tagAPOINT apts[] = {{1, 1, down}, {5, 5, axis}, {9, 5, axis}};
    axes.SetPoints(apts, 3, 0);
    EXPECT_EQ(m_d.WriteKus(axes, const_cast<char*>("HEAD"), 0), 1);
    EXPECT_EQ(Text(),
              "PU 0,100;LB P1\x03\r\nPU 0,100;LB P1\x03\r\nPU 0,130;LB F\x03\r\nPU 0,160;LB 38\x03\r\n"
              "PU 0,190;LB ST\x03\r\nPU 100,50;\r\nPU 200,50;\r\n"
              "PU 0,0;\r\nPD 200,0;\r\nPD 200,100;\r\nNR;\r\n"
              "PU 0,0;LB HEAD\x03\r\nPU 0,0;LB \x03\r\nPU 0,30;LB \x03\r\nPU 0,60;LB \x03\r\nPU 0,90;LB \x03\r\n"
              "PU 5,5;\r\nPU 9,5;\r\nPD 1,1;\r\nNR;\r\n");
}

TEST(HpglWriteNoFile, WritesNeedAWritableFile)
{
    DRV_HPGL d;
    EXPECT_EQ(d.WritePoint(1, 2, 1), 0);
    IOKUS k;
    EXPECT_EQ(d.WritePoints(k), 0);
    CLS_String s("x");
    // ImportCut reports success even without a file, while ExportCut needs a parsed plot and gives
    // 0.
    EXPECT_EQ(d.ImportCut(s), 1);
    EXPECT_EQ(d.ExportCut(s), 0);  // nothing parsed
}

TEST(HpglRoundTrip, WrittenPiecesReadBack)
{
    // Pieces written by the driver read back as the same outlines and names.
    std::string path = PathOf("roundtrip.plt");
    {
        // The inner block ends the writer's life, and with it closes the file, before the reader
        // opens the same path.
        DRV_HPGL w;
        w.Create(const_cast<char*>(path.c_str()));
        for (int piece = 0; piece < 2; ++piece) {
            CLS_IOKUS k;
            ATR up, down;
            down.SetPen(1, 1);
            float o = piece * 1000.0f;
            tagAPOINT pts[] = {{o, 0, up}, {o + 300, 0, down}, {o + 300, 200, down}, {o, 200, down}, {o, 0, down}};
            k.SetPoints(pts, 5, 5);
            k.SetName(piece ? "B2" : "A1", "38", "F", "STYLE");
            k.boundaryBox = k.fullBox = FRECT(o, 200.0f, o + 300, 0.0f);
            ASSERT_EQ(w.WriteKus(k, nullptr, 0), 1);
        }
        w.W_FileEnd();
    }
    DRV_HPGL r;
    r.SetTypeDetectorPiece(0, 0, 0);
    // Without keys no label is decoded into a name, so the label texts themselves can be compared.
    r.SetDecodeTexts(nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(r.Open(const_cast<char*>(path.c_str())), 1);
    // Every piece ends with NR and so does the file: the last piece is empty.
    ASSERT_EQ(r.GetNumPieces(), 3);
    EXPECT_EQ(r.GetPiece(2)->last, r.GetPiece(2)->first - 1);
    for (int piece = 0; piece < 2; ++piece) {
        CLS_IOKUS* k = r.ReadNextKusEx(nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(k, nullptr);
        // One header label and the four names. The writer puts a blank after LB and the reader
        // takes the text right from behind the mnemonic, hence the leading blank in " A1".
        ASSERT_EQ(k->textCount, 5u);
        EXPECT_STREQ(k->texts[1].GetText(), piece ? " B2" : " A1");
        EXPECT_STREQ(k->texts[4].GetText(), " STYLE");
        ASSERT_NE(r.ReadPointsEx(*k), nullptr);
        // The writer's made-up axis points come before the outline in the file, yet the five
        // closed points are placed first in the record, so index 2 is the corner at 300,200 from
        // the piece's origin.
        ASSERT_EQ(k->outlineBoundaryCount, 5u);
        EXPECT_EQ(k->outline[2].x, piece * 1000.0f + 300);
        EXPECT_EQ(k->outline[2].y, 200.0f);
    }
}

// ---------------------------------------------------------------------------------------------
// Conversion to cut files and the outside check of our HPGL

std::string OutputDir()
{
    std::string dir = std::string(SV_TEST_BINARY_DIR) + "\\hpgl_xcheck";
    CreateDirectoryA(dir.c_str(), nullptr);
    return dir;
}

TEST(HpglExportCut, ThreePiecePlotBecomesACutFile)
{
    std::string text;
    for (int i = 0; i < 3; ++i) {
        int o = i * 1000;
        text += "PU" + std::to_string(o) + ",0;PD" + std::to_string(o + 500) + ",0," + std::to_string(o + 500) +
                ",400," + std::to_string(o) + ",400," + std::to_string(o) + ",0;NR;";
    }
    std::string plot = WriteFile("PLOT3.PLT", text);
    std::string cut = OutputDir() + "\\plot3.cut";
    // Removes the result of an earlier run, so that the bytes examined below can come only from
    // this export.
    DeleteFileA(cut.c_str());
    DRV_HPGL d;
    d.SetTypeDetectorPiece(0, 0, 0);
    ASSERT_EQ(d.Open(const_cast<char*>(plot.c_str())), 1);
    CLS_String name(cut.c_str());
    ASSERT_EQ(d.ExportCut(name), 1);
    // No working file with the suffix .~new may be left beside the finished cut file.
    EXPECT_EQ(GetFileAttributesA((cut + ".~new").c_str()), INVALID_FILE_ATTRIBUTES);

    std::string bytes = svtest::ReadFileBytes(cut);
    // 56 bytes of job record and the two closing records of two bytes each are the least such a
    // file can hold; the fixed offsets below rely on it.
    ASSERT_GE(bytes.size(), 60u);
    // The job record: kind -25, value 5, the plot's name, the style of the first piece, 3 pieces.
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(static_cast<uint8_t>(bytes[1]), 54);
    // The low byte comes first: E7 FF is 0xFFE7, which is -25 as a signed 16-bit number.
    EXPECT_EQ(static_cast<uint8_t>(bytes[2]), 0xE7);
    EXPECT_EQ(static_cast<uint8_t>(bytes[3]), 0xFF);
    EXPECT_EQ(bytes[4], 5);
    EXPECT_STREQ(bytes.c_str() + 6, "PLOT3.PLT");
    EXPECT_STREQ(bytes.c_str() + 21, "H2C-PLOT3.PLT");
    // The piece count is the last field of the job record, also with its low byte first, in bytes
    // 54 and 55.
    EXPECT_EQ(static_cast<uint8_t>(bytes[54]) | static_cast<uint8_t>(bytes[55]) << 8, 3);
    // Three pieces of five points each, then job end and file end.
    int pieces = 0, points = 0;
    size_t at = 56;
    // Each record is a type byte, a length byte and that many bytes of data, so the next one
    // starts 2 + length further on: the job record with its length of 54 leads to 56. Only if the
    // lengths are right throughout does the walk stop exactly at the end of the file.
    while (at + 2 <= bytes.size()) {
        uint8_t type = static_cast<uint8_t>(bytes[at]);
        pieces += type == 1;
        points += type == 2;
        at += 2 + static_cast<uint8_t>(bytes[at + 1]);
    }
    EXPECT_EQ(at, bytes.size());
    EXPECT_EQ(pieces, 3);
    EXPECT_GE(points, 15);
    // Types 4 and 5, both with length 0. The string is built with an explicit size because it
    // contains zero bytes, at the first of which it would otherwise end.
    EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string("\x04\x00\x05\x00", 4));

    // A cut file that cannot be created leaves the call failing and nothing behind.
    CLS_String bad((Dir() + "\\no such folder\\x.cut").c_str());
    EXPECT_EQ(d.ExportCut(bad), 0);
}

TEST(HpglCrossCheck, WrittenPlotForTheOutsideRenderer)
{
    // Pieces written by the driver, and the strokes our reader finds in that file; an outside
    // HP-GL interpreter must draw the same strokes.
    const std::string dir = OutputDir();
    const std::string plot = dir + "\\pieces.plt";
    {
        DRV_HPGL w;
        w.Create(const_cast<char*>(plot.c_str()));
        ASSERT_TRUE(w.CLS_File::IsOpen());
        ATR up, down;
        down.SetPen(1, 1);
        for (int piece = 0; piece < 3; ++piece) {
            CLS_IOKUS k;
            std::vector<tagAPOINT> pts;
            // Pieces are 2500 apart and at most 1800 wide, so their strokes cannot run into each
            // other.
            float ox = 1000.0f + piece * 2500.0f, oy = 2000.0f;
            pts.push_back(tagAPOINT(ox, oy, up));
            for (int i = 1; i <= 24; ++i) {
                double a = i * 15 / 57.29577951308;
                // The radius switches between 800 and a smaller value that grows by 50 per piece.
                // This gives a jagged outline, different for each piece, so a swapped or shifted
                // piece would show.
                float r = (i % 2) ? 800.0f : 600.0f + piece * 50.0f;
                pts.push_back(tagAPOINT(ox + 900 + r * float(std::cos(a)), oy + r * float(std::sin(a)), down));
            }
            // A separate short stroke after a pen-up move. It is not among the 25 leading points
            // that SetPoints is told belong to the boundary.
            pts.push_back(tagAPOINT(ox + 1500, oy, up));
            pts.push_back(tagAPOINT(ox + 1600, oy + 100, down));
            k.SetPoints(pts.data(), static_cast<int>(pts.size()), 25);
            std::string n = "P" + std::to_string(piece);
            k.SetName(n.c_str(), "38", "F", "XCHECK");
            k.boundaryBox = k.fullBox = FRECT(ox, oy + 800, ox + 1800, oy - 800);
            ASSERT_EQ(w.WriteKus(k, nullptr, 0), 1);
        }
        w.W_FileEnd();
    }
    DRV_HPGL r;
    r.SetTypeDetectorPiece(0, 0, 0);
    ASSERT_EQ(r.Open(const_cast<char*>(plot.c_str())), 1);
    std::string dump;
    // The strokes are dumped as the reader found them and not from the points above, because the
    // writer has cut the coordinates to whole numbers. Each line holds x, y and d or u; label
    // lines begin with L and give only the position.
    for (int i = 0; i < r.GetNumPoints(); ++i) {
        const tagAPOINT& p = r.GetPoints()[i];
        dump += Num(p.x) + " " + Num(p.y) + (p.atr.IsPen() ? " d\n" : " u\n");
    }
    for (int i = 0; i < r.GetNumPieces(); ++i)
        for (int j = 0; j < r.GetPiece(i)->labelCount; ++j) {
            const CLS_OtherText& t = r.GetPiece(i)->labels[j];
            dump += "L " + Num(t.GetPosTxt_X()) + " " + Num(t.GetPosTxt_Y()) + "\n";
        }
    // The test ends with pieces.plt and pieces.txt side by side. Comparing the strokes with those
    // of another interpreter is not done here.
    FILE* f = std::fopen((dir + "\\pieces.txt").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(dump.data(), 1, dump.size(), f);
    std::fclose(f);
}

}  // namespace
