// The reading half of the group-code family: what the writer writes reads back item by item,
// bad lines are reported with their bytes, and the arcs of bulges.
#include "drivers/dxf/DxfWriter.h"
#include "drivers/tests/DxfTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Diagnostics of the readers into a scratch file for the life of the object.
class Diagnostics {
public:
    // The file name is fixed, so two objects alive at once would write into the same file. The
    // test below ends one object before it makes the next.
    Diagnostics() : path_(svtest::TempDir() + "\\dxf_read_diag.txt")
    {
        // Mode "w+" empties what an earlier object may have left behind and lets Text() read back
        // through the same handle.
        fp_ = std::fopen(path_.c_str(), "w+");
        old_ = DxfSetConsole(fp_);
    }
    ~Diagnostics()
    {
        // The old stream goes back before the file is closed; otherwise the readers would be left
        // writing to a closed FILE.
        DxfSetConsole(old_);
        if (fp_)
            std::fclose(fp_);
        // This has to follow the close, because Windows does not delete a file that the C runtime
        // still holds open.
        std::remove(path_.c_str());
    }
    // Reads the whole report back from the start. C requires a flush or a seek when a stream
    // changes from writing to reading, hence the flush and the rewind. The last rewind leaves the
    // position at the start, so anything reported later would overwrite the earlier text: call it
    // when the readers are done.
    std::string Text()
    {
        std::fflush(fp_);
        std::rewind(fp_);
        std::string s;
        // An int, not a char, so that EOF stays distinct from a byte FF.
        int c;
        while ((c = std::fgetc(fp_)) != EOF)
            s += char(c);
        std::rewind(fp_);
        return s;
    }

private:
    std::string path_;
    FILE* fp_;
    FILE* old_;
};

// Takes text with plain LF ends, stores it with CR LF and opens it in text mode, where the Windows
// runtime folds CR LF back to LF. The caller closes the stream.
FILE* OpenText(const std::string& name, const std::string& lf)
{
    return std::fopen(dxftest::WriteTemp(name, dxftest::Crlf(lf)).c_str(), "r");
}

}  // namespace

// Each item reader starts behind its own group-0 word, takes the pairs of its item and leaves the
// following group-0 word in next. That word decides which reader may come next, so the read calls
// must follow the order of the write calls exactly; this is why next is mostly checked with
// ASSERT.
TEST(DxfGroupRead, EveryItemTheWriterWritesReadsBack)
{
    const std::string path = svtest::TempDir() + "\\dxf_roundtrip.dxf";
    FILE* w = std::fopen(path.c_str(), "w");
    ASSERT_TRUE(w);
    int rc = 0;
    // The return codes are gathered with OR, so one failing write anywhere keeps rc non-zero until
    // the single check after the close.
    rc |= DxfWriteSection("TABLES", w);
    rc |= DxfWriteTable("LAYER", 11, w);
    rc |= DxfWriteLayer("STITCH", 0, -3, "CONTINUOUS", w);
    rc |= DxfWriteEndTab(w);
    rc |= DxfWriteEndSec(w);
    rc |= DxfWriteSection("BLOCKS", w);
    rc |= DxfWriteBlock("0", "TOE 42", 2, 12.5f, -3.25f, w);
    rc |= DxfWriteAttDef("PIECE", "PIECE-NAME", "Name", "TOE", 2, 3.81f, 1.5f, 2.5f, 15.0f, w);
    rc |= DxfWritePolyline("PIECE", 1, w);
    rc |= DxfWriteVertex("PIECE", 100.0f, 50.5f, w);
    rc |= DxfWriteSeqEnd("PIECE", w);
    rc |= DxfWriteEndBlk("0", w);
    rc |= DxfWriteEndSec(w);
    rc |= DxfWriteSection("ENTITIES", w);
    rc |= DxfWriteInsert("0", "TOE 42", 76.2f, 50.8f, 2.0f, 1.0f, 30.0f, w);
    rc |= DxfWriteInsert("0", "TOE 42", 1.0f, 2.0f, 1.0f, 1.0f, 0.0f, w);
    rc |= DxfWriteText("SPEED", "SP,1200", 3.81f, 4.0f, 5.0f, 90.0f, w);
    rc |= DxfWritePoint("STITCH", 7.0f, 8.0f, w);
    rc |= DxfWriteLine("SLEW", 1.0f, 2.0f, 3.0f, 4.0f, w);
    rc |= DxfWriteCircle("PIECE", 10.0f, 20.0f, 5.0f, w);
    rc |= DxfWriteArc("PIECE", 10.0f, 20.0f, 5.0f, 30.0f, 90.0f, -1, w);
    rc |= DxfWriteEndSec(w);
    rc |= DxfWriteEof(w);
    std::fclose(w);
    ASSERT_EQ(0, rc);

    FILE* f = std::fopen(path.c_str(), "r");
    ASSERT_TRUE(f);
    char next[DXF_PAIR_LINE], a[DXF_PAIR_LINE], b[DXF_PAIR_LINE], c[DXF_PAIR_LINE];
    int code = -1, i1 = 0, i2 = 0;
    float real = 0, x = 0, y = 0, r = 0, s = 0, e = 0, h = 0;
    // The first group-0 word is fetched by hand, since no item reader has run yet to leave it in
    // next.
    ASSERT_EQ(0, DxfReadPair(f, &code, next, &real, &i1));
    EXPECT_EQ(0, code);
    EXPECT_STREQ("SECTION", next);
    ASSERT_EQ(0, DxfReadTableItem(a, &i1, next, f));  // a section is read as a name and nothing else
    EXPECT_STREQ("TABLES", a);
    EXPECT_STREQ("TABLE", next);
    ASSERT_EQ(0, DxfReadTableItem(a, &i1, next, f));
    EXPECT_STREQ("LAYER", a);
    EXPECT_EQ(11, i1);
    ASSERT_STREQ("LAYER", next);
    ASSERT_EQ(0, DxfReadLayerItem(a, b, &i1, &i2, next, f));
    EXPECT_STREQ("STITCH", a);
    EXPECT_STREQ("CONTINUOUS", b);
    EXPECT_EQ(-3, i1);
    EXPECT_EQ(0, i2);
    ASSERT_STREQ("ENDTAB", next);
    // ENDTAB has no pairs of its own, so this step just moves on to ENDSEC. Called on SECTION a
    // few lines down, the same function passes over the pair with the section's name and stops at
    // BLOCK.
    ASSERT_EQ(0, DxfReadNextItem(next, f));
    ASSERT_STREQ("ENDSEC", next);
    ASSERT_EQ(0, DxfReadNextItem(next, f));
    ASSERT_STREQ("SECTION", next);
    ASSERT_EQ(0, DxfReadNextItem(next, f));
    ASSERT_STREQ("BLOCK", next);
    ASSERT_EQ(0, DxfReadBlockItem(a, b, &x, &y, &i1, next, f));
    EXPECT_STREQ("0", a);
    EXPECT_STREQ("TOE 42", b);
    // Values such as 12.5 and -3.25 are exact in binary and survive the way through text
    // unchanged, so they are compared with EXPECT_EQ. 3.81 and 76.2 are not, and get
    // EXPECT_FLOAT_EQ.
    EXPECT_EQ(12.5f, x);
    EXPECT_EQ(-3.25f, y);
    EXPECT_EQ(2, i1);
    ASSERT_STREQ("ATTDEF", next);
    // The outputs are not in the writer's order: the value "TOE" comes before the tag
    // "PIECE-NAME", and the written "Name" has no output at all.
    ASSERT_EQ(0, DxfReadAttribItem(a, b, c, &x, &y, &h, &r, &i1, next, f));
    EXPECT_STREQ("PIECE", a);
    EXPECT_STREQ("TOE", b);
    EXPECT_STREQ("PIECE-NAME", c);
    EXPECT_EQ(1.5f, x);
    EXPECT_EQ(2.5f, y);
    EXPECT_FLOAT_EQ(3.81f, h);
    EXPECT_EQ(15.0f, r);
    EXPECT_EQ(2, i1);
    ASSERT_STREQ("POLYLINE", next);
    ASSERT_EQ(0, DxfReadPolylineItem(a, &i1, next, f));
    EXPECT_STREQ("PIECE", a);
    EXPECT_EQ(1, i1);
    ASSERT_STREQ("VERTEX", next);
    ASSERT_EQ(0, DxfReadVertexItem(a, &x, &y, &r, &i1, next, f));
    EXPECT_EQ(100.0f, x);
    EXPECT_EQ(50.5f, y);
    // r still held 15 from the ATTDEF, so the 0 shows that the reader sets the bulge itself when
    // the vertex has none.
    EXPECT_EQ(0.0f, r);
    ASSERT_STREQ("SEQEND", next);
    ASSERT_EQ(0, DxfReadSeqEndItem(a, next, f));
    EXPECT_STREQ("PIECE", a);
    ASSERT_STREQ("ENDBLK", next);
    ASSERT_EQ(0, DxfReadSeqEndItem(a, next, f));  // ENDBLK carries its layer as SEQEND does
    EXPECT_STREQ("0", a);
    ASSERT_STREQ("ENDSEC", next);
    ASSERT_EQ(0, DxfReadNextItem(next, f));
    ASSERT_EQ(0, DxfReadNextItem(next, f));
    ASSERT_STREQ("INSERT", next);
    float sx = 0, sy = 0;
    ASSERT_EQ(0, DxfReadInsertItem(a, b, &x, &y, &sx, &sy, &r, next, f));
    EXPECT_STREQ("TOE 42", b);
    EXPECT_FLOAT_EQ(76.2f, x);
    EXPECT_EQ(2.0f, sx);
    EXPECT_EQ(1.0f, sy);
    EXPECT_EQ(30.0f, r);
    ASSERT_STREQ("INSERT", next);
    // Five pairs only: the scales left out read as 1.
    ASSERT_EQ(0, DxfReadInsertItem(a, b, &x, &y, &sx, &sy, &r, next, f));
    // sx held 2 and r held 30 from the first INSERT, so 1 and 0 here mean that the reader stores
    // defaults and does not leave the outputs as they were.
    EXPECT_EQ(1.0f, sx);
    EXPECT_EQ(1.0f, sy);
    EXPECT_EQ(0.0f, r);
    ASSERT_STREQ("TEXT", next);
    ASSERT_EQ(0, DxfReadTextItem(a, b, &x, &y, &h, &r, next, f));
    EXPECT_STREQ("SPEED", a);
    EXPECT_STREQ("SP,1200", b);
    EXPECT_EQ(4.0f, x);
    EXPECT_EQ(90.0f, r);
    ASSERT_STREQ("POINT", next);
    ASSERT_EQ(0, DxfReadPointItem(a, &x, &y, next, f));
    EXPECT_STREQ("STITCH", a);
    EXPECT_EQ(7.0f, x);
    EXPECT_EQ(8.0f, y);
    ASSERT_STREQ("LINE", next);
    float x2 = 0, y2 = 0;
    ASSERT_EQ(0, DxfReadLineItem(a, &x, &y, &x2, &y2, next, f));
    EXPECT_EQ(1.0f, x);
    EXPECT_EQ(4.0f, y2);
    ASSERT_STREQ("CIRCLE", next);
    ASSERT_EQ(0, DxfReadCircleItem(a, &x, &y, &r, next, f));
    EXPECT_EQ(5.0f, r);
    ASSERT_STREQ("ARC", next);
    ASSERT_EQ(0, DxfReadArcItem(a, &x, &y, &r, &s, &e, next, f));
    EXPECT_EQ(90.0f, s);  // written the other way round
    EXPECT_EQ(30.0f, e);
    ASSERT_STREQ("ENDSEC", next);
    ASSERT_EQ(0, DxfReadNextItem(next, f));
    EXPECT_STREQ("EOF", next);
    EXPECT_EQ(-1, DxfReadNextItem(next, f));  // nothing after the end
    std::fclose(f);
    std::remove(path.c_str());
}

TEST(DxfGroupRead, PairsByKindCommentsAndTheEnd)
{
    FILE* f = OpenText("dxf_pairs.dxf", "999\nmade by hand\n  0\n   \n 62\n  -7\n1040\n2.5\n330\n1F\n  1\n  A B  \n");
    ASSERT_TRUE(f);
    int code = 0, n = 0;
    float real = 0;
    char text[DXF_PAIR_LINE];
    ASSERT_EQ(0, DxfReadPair(f, &code, text, &real, &n));
    // The 999 comment in front has been passed over without being handed out, so the 0 is the
    // first pair seen.
    EXPECT_EQ(0, code);
    EXPECT_STREQ("", text);  // spaces only
    ASSERT_EQ(0, DxfReadPair(f, &code, text, &real, &n));
    EXPECT_EQ(62, code);
    EXPECT_EQ(-7, n);
    ASSERT_EQ(0, DxfReadPair(f, &code, text, &real, &n));
    EXPECT_EQ(1040, code);
    EXPECT_EQ(2.5f, real);
    ASSERT_EQ(0, DxfReadPair(f, &code, text, &real, &n));  // a kind of no interest
    EXPECT_EQ(330, code);
    EXPECT_STREQ("", text);
    // The outputs that do not apply are reset to marks: empty text, -1 and -999999. real held 2.5
    // from the pair before, so a stale value would show here.
    EXPECT_EQ(-1, n);
    EXPECT_EQ(-999999.0f, real);
    ASSERT_EQ(0, DxfReadPair(f, &code, text, &real, &n));
    EXPECT_STREQ("  A B  ", text);  // a text keeps its blanks
    // The end of the file is -1; a line that cannot be read is -2, as the next test shows.
    EXPECT_EQ(-1, DxfReadPair(f, &code, text, &real, &n));
    std::fclose(f);

    // The plain reader takes every value as it stands, comments too.
    f = OpenText("dxf_plain.dxf", "999\nnote\n 10\n1.5\n");
    ASSERT_TRUE(f);
    ASSERT_EQ(0, DxfReadPairText(f, &code, text));
    EXPECT_EQ(999, code);
    EXPECT_STREQ("note", text);
    ASSERT_EQ(0, DxfReadPairText(f, &code, text));
    EXPECT_EQ(10, code);
    EXPECT_STREQ("1.5", text);
    EXPECT_EQ(-1, DxfReadPairText(f, &code, text));
    std::fclose(f);
}

TEST(DxfGroupRead, BadLinesAreReportedWithTheirBytesAndWhereTheyStand)
{
    struct Case {
        const char* file;
        const char* first;  // the report's first line
        // The bytes of the line as read, without its line end but with the closing zero of the
        // string. In " 1O" the 4F gives away a letter O where the digit 0 would be 30.
        const char* bytes;
        const char* bad;    // what the text holds afterwards
    } cases[] = {
        {" 1O\nX\n", "Data error on group code:  1O", " 20 31 4F 00 hex", " 1O"},
        {" 10\n12,5\n", "Data error on floating-point value: 12,5", " 31 32 2C 35 00 hex", "12,5"},
        {" 70\nsix\n", "Data error on integer value: six", " 73 69 78 00 hex", "six"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        Diagnostics diag;
        FILE* f = OpenText("dxf_bad.dxf", c.file);
        ASSERT_TRUE(f);
        int code = 0, n = 0;
        float real = 0;
        char text[DXF_PAIR_LINE];
        EXPECT_EQ(-2, DxfReadPair(f, &code, text, &real, &n));
        EXPECT_STREQ(c.bad, text);
        // Taken before the close and compared with the reported offset. The two agree only if the
        // reader stopped right behind the bad line.
        const long at = std::ftell(f);
        std::fclose(f);
        const std::string expected = std::string("\n") + c.first + "\n" + c.bytes + "\nFile offset=" +
                                     std::to_string(at) + "\n";
        EXPECT_EQ(expected, diag.Text());
    }

    // A polyline or vertex width is read over with one line each.
    Diagnostics diag;
    // The text starts behind the group-0 word POLYLINE, where the item reader expects to begin.
    // Each item has one non-zero width, 2.0 and 1.0, and one that is zero and must stay silent,
    // which makes two lines in all.
    FILE* f = OpenText("dxf_width.dxf", "  8\nP\n 41\n2.0\n 42\n0.0\n  0\nVERTEX\n 40\n1.0\n 41\n0\n  0\nSEQEND\n");
    ASSERT_TRUE(f);
    char layer[DXF_PAIR_LINE], next[DXF_PAIR_LINE];
    // Starts at 7 so that the 0 checked below must come from the reader, as the polyline has no
    // group 70.
    int closed = 7, flags = 0;
    float x, y, bulge;
    ASSERT_EQ(0, DxfReadPolylineItem(layer, &closed, next, f));
    EXPECT_EQ(0, closed);
    ASSERT_EQ(0, DxfReadVertexItem(layer, &x, &y, &bulge, &flags, next, f));
    EXPECT_STREQ("SEQEND", next);
    std::fclose(f);
    EXPECT_EQ("Non-zero polyline width ignored!\nNon-zero polyline width ignored!\n", diag.Text());
}

TEST(DxfGroupRead, ArcsOfBulges)
{
    // A bulge is the tangent of a quarter of the arc's angle, so 90 degrees give tan(22.5) and a
    // half circle gives tan(45) = 1. The radius is chord * (1 + b*b) / (4 * |b|): for the chord of
    // 2 with bulge 1 that is 2 * 2 / 4 = 1.
    const float k = 0.41421356f;  // tan(22.5 degrees): a quarter circle
    struct Case {
        float x1, y1, x2, y2, bulge;
        // start is the direction from the centre to the first point and end the one to the second,
        // whichever way the arc turns. In the last row the centre is (10,10), so (10,0) lies at
        // 270 and (0,10) at 180, and the negative bulge does not swap them.
        float cx, cy, r, start, end;
    } cases[] = {
        {0, 0, 2, 0, 1, 1, 0, 1, 180, 0},          // half circle below, counter-clockwise
        {0, 0, 2, 0, -1, 1, 0, 1, 180, 0},         // and above, clockwise: same centre and ends
        {1, 0, 0, 1, k, 0, 0, 1, 0, 90},           // quarter, chord pointing up left
        {0, 1, 1, 0, -k, 0, 0, 1, 90, 0},          // the same the other way
        {-1, 0, 0, -1, k, 0, 0, 1, 180, 270},      // third quadrant
        {0, -1, 1, 0, k, 0, 0, 1, 270, 0},         // fourth into first
        {5, 5, 5, 7, 1, 5, 6, 1, 270, 90},         // vertical chord
        {10, 0, 0, 10, -k, 10, 10, 10, 270, 180},  // large centre away from the origin
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2 << " b " << c.bulge);
        // No expected value is -1, so an output left unset fails the comparison.
        float cx = -1, cy = -1, r = -1, s = -1, e = -1;
        ASSERT_EQ(0, DxfArcFromBulge(c.x1, c.y1, c.x2, c.y2, c.bulge, &cx, &cy, &r, &s, &e));
        EXPECT_NEAR(c.cx, cx, 1e-4);
        EXPECT_NEAR(c.cy, cy, 1e-4);
        EXPECT_NEAR(c.r, r, 1e-4);
        EXPECT_NEAR(c.start, s, 1e-3);
        EXPECT_NEAR(c.end, e, 1e-3);
    }
    float v = 0;
    // Neither call describes an arc: a bulge of 0 is a straight line, and two equal points have no
    // chord to build on.
    EXPECT_EQ(-1, DxfArcFromBulge(0, 0, 1, 1, 0, &v, &v, &v, &v, &v));
    EXPECT_EQ(-1, DxfArcFromBulge(3, 3, 3, 3, 1, &v, &v, &v, &v, &v));
    // Directions: axes, quadrants, and what is within the tolerance of an axis.
    EXPECT_EQ(0.0f, DxfDirectionAngle(1, 0));
    EXPECT_EQ(90.0f, DxfDirectionAngle(0, 2));
    // Compared exactly, because near an axis the angle is snapped to it. Unsnapped, this direction
    // would come out at about 179.99997.
    EXPECT_EQ(180.0f, DxfDirectionAngle(-1, 5e-7f));
    EXPECT_EQ(270.0f, DxfDirectionAngle(8e-7f, -3));
    EXPECT_NEAR(135.0f, DxfDirectionAngle(-1, 1), 1e-4);
    EXPECT_NEAR(225.0f, DxfDirectionAngle(-1, -1), 1e-4);
    EXPECT_NEAR(315.0f, DxfDirectionAngle(1, -1), 1e-4);
}
