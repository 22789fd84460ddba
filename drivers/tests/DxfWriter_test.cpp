/*
 * Checks the DXF writing functions by the bytes they leave on disk, by their return codes and by
 * reading a finished drawing back with DXFReader. Short outputs go through Written, which runs one
 * writer call on a scratch file and reads it again, and mostly through Pairs, which folds the
 * lines into one string to compare. The expected CR LF ends rely on the Windows text mode of the
 * streams. Further tests switch the process locale and hand the writers a stream that cannot be
 * written.
 */
#include "drivers/dxf/DxfWriter.h"
#include "drivers/dxf/DxfReader.h"
#include "drivers/tests/DxfTestUtil.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <functional>
#include <string>

using dxftest::Reports;

namespace {

// Runs `write` on a text-mode stream and gives the bytes that reached the disk.
std::string Written(const std::function<int(FILE*)>& write, int* result = nullptr)
{
    // One fixed name serves each call, so a call replaces the file of the one before; the bytes
    // are returned as a copy.
    const std::string path = svtest::TempDir() + "\\w.dxf";
    FILE* f = std::fopen(path.c_str(), "w");
    // The result is left untouched here, so a caller that preset it can tell that the writer never
    // ran.
    if (!f)
        return "<no file>";
    const int rc = write(f);
    if (result)
        *result = rc;
    // Closing flushes the buffered bytes, so it must come before the file is read.
    std::fclose(f);
    return svtest::ReadFileBytes(path);
}

// Pairs as "code|value" items joined by ';', from bytes written in text mode.
std::string Pairs(const std::string& bytes)
{
    std::string out, line;
    // Counts finished lines: an even n means the line is a code, an odd n a value. "
    // 0\r\nEOF\r\n" gives "0|EOF". Text after the last CR LF is dropped.
    int n = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            size_t b = line.find_first_not_of(' ');
            // Only codes lose their leading blanks. Values keep theirs, so the padding of integers
            // stays visible, as in "70|    34".
            out += (n % 2 == 0 ? (n ? ";" : "") : "|") + (n % 2 == 0 && b != std::string::npos ? line.substr(b) : line);
            line.clear();
            ++n;
            ++i;
        } else {
            line += bytes[i];
        }
    }
    return out;
}

}  // namespace

TEST(DxfWriter, HeaderAndTablesGoldenBytes)
{
    // Pins the column layout: codes are padded to three places, these integers to six, and reals
    // carry six decimals.
    EXPECT_EQ("  0\r\nSECTION\r\n  2\r\nHEADER\r\n  9\r\n$PDMODE\r\n 70\r\n    34\r\n  9\r\n$PDSIZE\r\n"
              " 40\r\n5.000000\r\n  0\r\nENDSEC\r\n",
              Written([](FILE* f) { return DxfWriteHeader(1, f); }));
    // With 0 in place of 1 the point size becomes 0.200000. Only the tail of the section is
    // compared.
    EXPECT_NE(std::string::npos,
              Pairs(Written([](FILE* f) { return DxfWriteHeader(0, f); })).find("9|$PDSIZE;40|0.200000;0|ENDSEC"));

    char names[2][32] = {"CUT", ""};
    // The expected text holds exactly 32 letters, so the writer must stop at the field width and
    // not look for a zero.
    std::memset(names[1], 'N', 32);  // a full field without a terminator
    const int colors[2] = {1, 7};
    // The table's 70 pair reads 12 for two layers and, further down, 24 for fourteen, so it is not
    // the plain layer count.
    EXPECT_EQ("  0\r\nSECTION\r\n  2\r\nTABLES\r\n  0\r\nTABLE\r\n  2\r\nLAYER\r\n 70\r\n    12\r\n"
              "  0\r\nLAYER\r\n  2\r\nCUT\r\n 70\r\n     0\r\n 62\r\n     1\r\n  6\r\nCONTINUOUS\r\n"
              "  0\r\nLAYER\r\n  2\r\n" + std::string(32, 'N') + "\r\n 70\r\n     0\r\n 62\r\n     7\r\n"
              "  6\r\nCONTINUOUS\r\n  0\r\nENDTAB\r\n  0\r\nENDSEC\r\n",
              Written([&](FILE* f) { return DxfWriteTables(2, names, colors, f); }));

    // Names left empty and colours of zero must still give one record for each layer.
    char many[14][32] = {};
    int manyColors[14] = {};
    const std::string t = Pairs(Written([&](FILE* f) { return DxfWriteTables(14, many, manyColors, f); }));
    EXPECT_NE(std::string::npos, t.find("2|LAYER;70|    24;"));
    size_t layers = 0;
    // The table's own head appears as "2|LAYER" and is not counted. Stepping on by one keeps find
    // from returning the same match again.
    for (size_t at = 0; (at = t.find("0|LAYER", at)) != std::string::npos; ++at)
        ++layers;
    EXPECT_EQ(14u, layers);
}

TEST(DxfWriter, PrimitivesAndOptionalPairs)
{
    // Each case pairs a writer call with the start of its expected output. Insert scales of 1 and
    // rotations of 0 are left out, so a scale of 2 by 1 gives a 41 pair but no 42. Arc angles are
    // brought into one turn, -10 becoming 350 and -720 becoming 0. A direction of -1 swaps the
    // ends, 30 to 90 being written as 90 to 30, because a DXF arc runs counterclockwise.
    struct {
        std::function<int(FILE*)> write;
        const char* pairs;
    } cases[] = {
        {[](FILE* f) { return DxfPutInt(70, 123456789, f); }, "70|123456789"},
        {[](FILE* f) { return DxfPutReal(10, 12.5f, f); }, "10|12.500000"},
        {[](FILE* f) { return DxfPutReal(1010, -0.0000004f, f); }, "1010|-0.000000"},
        {[](FILE* f) { return DxfWriteInsert("L", "B", 1, 2, 1.0f, 1.0f, 0, f); },
         "0|INSERT;8|L;2|B;10|1.000000;20|2.000000"},
        {[](FILE* f) { return DxfWriteInsert("L", "B", 1, 2, 2.0f, 1.0f, 90, f); },
         "0|INSERT;8|L;2|B;10|1.000000;20|2.000000;41|2.000000;50|90.000000"},
        {[](FILE* f) { return DxfWriteInsert("L", "B", 0, 0, 1.0f, -1.0f, 0, f); },
         "0|INSERT;8|L;2|B;10|0.000000;20|0.000000;42|-1.000000"},
        {[](FILE* f) { return DxfWriteAttDef("L", "TAG", "Size?", "42", 0, 2.5f, 1, 2, 0, f); },
         "0|ATTDEF;8|L;10|1.000000;20|2.000000;40|2.500000;1|42;3|Size?;2|TAG;70|     0"},
        {[](FILE* f) { return DxfWriteAttDef("L", "T", "P", "D", 8, 1, 0, 0, 15, f); },
         "0|ATTDEF;8|L;10|0.000000;20|0.000000;40|1.000000;1|D;3|P;2|T;70|     8;50|15.000000"},
        {[](FILE* f) { return DxfWriteText("L", "hi", 3, 4, 5, 0, f); },
         "0|TEXT;8|L;10|4.000000;20|5.000000;40|3.000000;1|hi"},
        {[](FILE* f) { return DxfWriteText("L", "hi", 3, 4, 5, 45, f); },
         "0|TEXT;8|L;10|4.000000;20|5.000000;40|3.000000;50|45.000000;1|hi"},
        {[](FILE* f) { return DxfWriteArc("L", 0, 0, 1, 350, -10, 1, f); },
         "0|ARC;8|L;10|0.000000;20|0.000000;40|1.000000;50|350.000000;51|350.000000"},
        {[](FILE* f) { return DxfWriteArc("L", 0, 0, 1, 30, 90, -1, f); },
         "0|ARC;8|L;10|0.000000;20|0.000000;40|1.000000;50|90.000000;51|30.000000"},
        {[](FILE* f) { return DxfWriteArc("L", 0, 0, 1, -720, -1e30f, 1, f); },
         "0|ARC;8|L;10|0.000000;20|0.000000;40|1.000000;50|0.000000;51|"},
        {[](FILE* f) { return DxfWritePolyline("L", 5, f); },
         "0|POLYLINE;8|L;66|     1;70|     1;40|0.000000;41|0.000000"},
        {[](FILE* f) { return DxfWriteVertex("L", 1, 2, f); },
         "0|VERTEX;8|L;10|1.000000;20|2.000000;42|0.000000;70|     0"},
        {[](FILE* f) { return DxfWriteBlock("L", "B", 64, 1, 2, f); },
         "0|BLOCK;8|L;2|B;70|    64;10|1.000000;20|2.000000"},
        {[](FILE* f) { return DxfWriteLine("L", 1, 2, 3, 4, f); },
         "0|LINE;8|L;10|1.000000;20|2.000000;11|3.000000;21|4.000000"},
        {[](FILE* f) { return DxfWriteCircle("L", 1, 2, 3, f); },
         "0|CIRCLE;8|L;10|1.000000;20|2.000000;40|3.000000"},
        {[](FILE* f) { return DxfWritePoint("L", 1, 2, f) | DxfWriteSeqEnd("L", f) | DxfWriteEndBlk("L", f) | DxfWriteEof(f); },
         "0|POINT;8|L;10|1.000000;20|2.000000;0|SEQEND;8|L;0|ENDBLK;8|L;0|EOF"},
    };
    for (auto& c : cases) {
        // Neither success nor the writers' -1, so a scratch file that failed to open shows up as
        // -2.
        int rc = -2;
        const std::string got = Pairs(Written(c.write, &rc));
        EXPECT_EQ(0, rc) << c.pairs;
        // Only the beginning has to match. That lets the arc ending at -1e30 ask for a 51 pair
        // without fixing its value.
        EXPECT_EQ(0u, got.find(c.pairs)) << got;
    }
}

TEST(DxfWriter, NumbersIgnoreTheUserLocale)
{
    const char* old = std::setlocale(LC_ALL, nullptr);
    // The query returns a pointer into the runtime's own storage, which the next setlocale may
    // overwrite, so the name is copied first.
    const std::string saved = old ? old : "C";
    // The second spelling is tried only when the first is refused. Without either locale the test
    // would prove nothing and is skipped.
    if (!std::setlocale(LC_ALL, "German_Germany.1252") && !std::setlocale(LC_ALL, "de-DE"))
        GTEST_SKIP() << "no German locale";
    // Shows in the failure message what plain printf makes of 1.5 here, normally "1,5" with a
    // decimal comma.
    char probe[32];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    const std::string got = Written([](FILE* f) { return DxfPutReal(10, 1.5f, f); });
    // The locale belongs to the whole process, so it is put back before the check and later tests
    // do not inherit it.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(" 10\r\n1.500000\r\n", got) << "printf gives " << probe;
}

TEST(DxfWriter, FailingStreamGivesMinusOne)
{
    const std::string path = svtest::TempDir() + "\\ro.dxf";
    // The file has to exist already, since opening with "r" does not create one.
    FILE* make = std::fopen(path.c_str(), "w");
    ASSERT_TRUE(make);
    std::fclose(make);
    char names[1][32] = {"A"};
    const int colors[1] = {1};
    // Covers single pairs as well as functions that write many. The larger ones must pass on a
    // failure from inside as exactly -1.
    const std::function<int(FILE*)> writes[] = {
        [](FILE* f) { return DxfPutText(0, "X", f); },
        [](FILE* f) { return DxfPutInt(70, 1, f); },
        [](FILE* f) { return DxfPutReal(10, 1, f); },
        [](FILE* f) { return DxfWriteSection("ENTITIES", f); },
        [](FILE* f) { return DxfWriteInsert("L", "B", 0, 0, 2, 2, 5, f); },
        [](FILE* f) { return DxfWriteAttDef("L", "T", "P", "D", 0, 1, 0, 0, 5, f); },
        [](FILE* f) { return DxfWriteArc("L", 0, 0, 1, 0, 90, 1, f); },
        [](FILE* f) { return DxfWriteHeader(1, f); },
        [&](FILE* f) { return DxfWriteTables(1, names, colors, f); },
        [](FILE* f) { return DxfWriteEof(f); },
    };
    for (const auto& w : writes) {
        FILE* f = std::fopen(path.c_str(), "r");  // reading only: every write fails
        ASSERT_TRUE(f);
        EXPECT_EQ(-1, w(f));
        std::fclose(f);
    }
}

// A whole drawing of the kind the piece export writes; the ezdxf cross-check audits it, and it
// reads back here.
TEST(DxfWriter, WholeDrawingReadsBack)
{
    const std::string path = std::string(SV_TEST_BINARY_DIR) + "/dxf_written.dxf";
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_TRUE(f);
    char names[3][32] = {"1", "2", "14"};
    const int colors[3] = {1, 2, 7};
    // Results are joined with OR: successes leave 0, and one -1 sticks to the end. The check waits
    // until the file is closed.
    int rc = 0;
    rc |= DxfWriteHeader(1, f);
    rc |= DxfWriteTables(3, names, colors, f);
    rc |= DxfWriteSection("BLOCKS", f);
    rc |= DxfWriteBlock("1", "TOE_42", 2, 0, 0, f);
    rc |= DxfWriteAttDef("14", "NAME", "Piece name", "TOE", 0, 5, 10, 10, 0, f);
    rc |= DxfWritePolyline("1", 1, f);
    // The corners of a 100 by 50 rectangle. The polyline is written as closed, so the first corner
    // is not repeated.
    const float xs[] = {0, 100, 100, 0}, ys[] = {0, 0, 50, 50};
    for (int i = 0; i < 4; ++i)
        rc |= DxfWriteVertex("1", xs[i], ys[i], f);
    rc |= DxfWriteSeqEnd("1", f);
    rc |= DxfWriteCircle("2", 20, 20, 3, f);
    // Direction -1 swaps the angles, so 0 to 180 is read back below as 180 to 0.
    rc |= DxfWriteArc("2", 50, 25, 10, 0, 180, -1, f);
    rc |= DxfWriteLine("2", 0, 0, 100, 50, f);
    rc |= DxfWritePoint("2", 5, 5, f);
    rc |= DxfWriteText("14", "TOE 42", 5, 10, 30, 90, f);
    rc |= DxfWriteEndBlk("1", f);
    rc |= DxfWriteEndSec(f);
    rc |= DxfWriteSection("ENTITIES", f);
    rc |= DxfWriteInsert("1", "TOE_42", 200, 100, 1, 1, 0, f);
    rc |= DxfWriteInsert("1", "TOE_42", 400, 100, -1, 1, 30, f);
    rc |= DxfWriteEndSec(f);
    rc |= DxfWriteEof(f);
    std::fclose(f);
    ASSERT_EQ(0, rc);

    // Declared before the reader, so that reports from Parse are caught and the hook outlives the
    // reader.
    Reports reports;
    DXFReader r(path.c_str());
    ASSERT_EQ(1, r.Parse());
    EXPECT_EQ(0u, reports.size());
    ASSERT_EQ(3, r.layers->GetCount());
    ASSERT_EQ(1u, r.blocks->GetCount());
    const TBlock* b = (*r.blocks)[0];
    EXPECT_STREQ("TOE_42", b->name);
    // Attribute definition, polyline, circle, arc, line, point and text, in the order written. The
    // vertices and SEQEND belong to the polyline and do not count, which puts the polyline at 1
    // and the arc at 3.
    ASSERT_EQ(7u, b->GetCount());
    const TEntPolyline* p = dynamic_cast<const TEntPolyline*>((*b)[1]);
    ASSERT_TRUE(p);
    EXPECT_EQ(4u, p->GetNumVertices());
    // The third corner is (100, 50).
    EXPECT_EQ(50.0, (*p)[2].base.y);
    const TEntArc* a = dynamic_cast<const TEntArc*>((*b)[3]);
    EXPECT_EQ(180.0, a->startAngle);
    EXPECT_EQ(0.0, a->endAngle);
    ASSERT_EQ(2u, r.entities->GetCount());
    // The second insert is the telling one: its mirrored scale and its rotation differ from the
    // values the writer leaves out.
    const TEntInsert* in = dynamic_cast<const TEntInsert*>((*r.entities)[1]);
    EXPECT_EQ(0, in->block);
    EXPECT_EQ(-1.0, in->scaleX);
    EXPECT_EQ(30.0, in->rotation);
}
