/*
 * Runs whole drawings through DXFReader and checks both what it builds and what it complains
 * about. A test usually writes a short drawing to a temporary file, opens it, calls Parse and then
 * walks the header, layers, blocks and entities. A Reports object made before parsing collects the
 * reader's messages. The result of Parse and the number of reports are separate facts: a drawing
 * with local damage can still give 1 with some reports. The later tests turn to rounding of
 * numbers, broken and randomly changed files, real drawings whose counts go into a file, and the
 * decoding of texts.
 */
#include "drivers/dxf/DxfReader.h"
#include "drivers/tests/DxfTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <charconv>
#include <cstring>
#include <random>

using dxftest::Crlf;
using dxftest::Fixture;
using dxftest::Reports;
using dxftest::WriteTemp;

namespace {

// Writes the text with CR LF ends and opens it in the caller's reader. It does not parse: the
// caller runs Parse itself, so that it can check the result and the reports.
std::string Parsed(const std::string& name, const std::string& text, DXFReader& r)
{
    const std::string path = WriteTemp(name, Crlf(text));
    r.Open(path.c_str());
    return path;
}

}  // namespace

TEST(DxfReader, CodeKindsAndWords)
{
    // The codes sit mostly on the edges of the ranges, where a wrong comparison shows: 59 is real
    // but 60 integer, 139 text but 140 real, 299 integer but 300 text. Negative codes count as
    // text, and from 1080 on the kind is "other".
    struct {
        int code;
        uint8_t kind;
    } kinds[] = {{-5, DXFK_TEXT}, {0, DXFK_TEXT}, {9, DXFK_TEXT},     {10, DXFK_REAL},
                 {59, DXFK_REAL}, {60, DXFK_INTEGER}, {99, DXFK_INTEGER}, {100, DXFK_TEXT},
                 {139, DXFK_TEXT}, {140, DXFK_REAL}, {169, DXFK_REAL}, {170, DXFK_INTEGER},
                 {299, DXFK_INTEGER}, {300, DXFK_TEXT}, {1009, DXFK_TEXT}, {1010, DXFK_REAL},
                 {1059, DXFK_REAL}, {1060, DXFK_INTEGER}, {1079, DXFK_INTEGER}, {1080, DXFK_OTHER},
                 {32767, DXFK_OTHER}};
    for (auto& k : kinds)
        EXPECT_EQ(k.kind, DXFReader::KindOf(k.code)) << k.code;

    struct {
        const char* text;
        // The same word is looked up in two ways, and 0 means unknown. VPORT, LAYER and
        // BLOCK_RECORD give the same number in both. A word must match as a whole, apart from case
        // and trailing blanks, so LINES, "LINE X" and " LINE" with its leading blank are unknown.
        int32_t entity, section;
    } words[] = {{"SECTION", 100, 0}, {"section", 100, 0},     {"EndSec", 101, 0},
                 {"EOF", 102, 0},     {"HEADER", 0, 110},      {"CLASSES", 0, 115},
                 {"TABLES", 0, 120},  {"BLOCKS", 0, 130},      {"VPORT", 130, 130},
                 {"ENTITIES", 0, 140}, {"OBJECTS", 0, 150},    {"LAYER", 124, 124},
                 {"BLOCK_RECORD", 132, 132}, {"BLOCK", 141, 0}, {"line", 201, 0},
                 {"LWPOLYLINE", 210, 0}, {"POLYLINE", 207, 0}, {"ATTDEF", 219, 0},
                 {"ATTRIB", 220, 0},  {"LINES", 0, 0},         {"3DFACE", 0, 0},
                 {"", 0, 0},          {" LINE", 0, 0},
                 // Trailing blanks of padded words do not count.
                 {"EOF ", 102, 0},    {"SECTION \t", 100, 0}, {"ENDSEC  ", 101, 0},
                 {"ENTITIES ", 0, 140}, {"LINE X", 0, 0}};
    for (auto& w : words) {
        EXPECT_EQ(w.entity, DXFReader::EntityWord(w.text)) << w.text;
        EXPECT_EQ(w.section, DXFReader::SectionWord(w.text)) << w.text;
    }
}

TEST(DxfReader, CommentsAndLowerCaseNames)
{
    Reports reports;
    DXFReader r;
    Parsed("comments.dxf",
           "999\nmade by hand\n  0\nsection\n  2\nentities\n"
           "  0\nline\n999\nin the middle\n  8\nA\n 10\n1\n999\n2\n 20\n2\n"
           "  0\nendsec\n999\nlast\n  0\neof\n",
           r);
    ASSERT_TRUE(r.IsOpen());
    EXPECT_EQ(1, r.Parse());
    EXPECT_EQ(0u, reports.size());
    // Lines of comments count as well, so that line numbers in reports fit the file: 6 up to the
    // section name, 12 for the entity and 6 for the rest.
    EXPECT_EQ(24u, r.lineCount);
    ASSERT_TRUE(r.entities);
    ASSERT_EQ(1u, r.entities->GetCount());
    const TEntLine* l = dynamic_cast<const TEntLine*>((*r.entities)[0]);
    ASSERT_TRUE(l);
    // The comment between groups 10 and 20 has the text "2"; taken for a value it would disturb
    // the point.
    EXPECT_EQ(1.0, l->base.x);
    EXPECT_EQ(2.0, l->base.y);
}

TEST(DxfReader, EmptyMissingAndEofOnlyFiles)
{
    {
        Reports reports;
        DXFReader r(WriteTemp("empty.dxf", "").c_str());
        ASSERT_TRUE(r.IsOpen());
        EXPECT_EQ(0, r.Parse());
        ASSERT_EQ(1u, reports.size());
        EXPECT_EQ("Error on line 0, code 4294967295, value ", reports.texts[0]);
        EXPECT_FALSE(r.header || r.layers || r.blocks || r.entities);
    }
    {
        Reports reports;
        DXFReader r((svtest::TempDir() + "\\no such file.dxf").c_str());
        EXPECT_FALSE(r.IsOpen());
        // A reader without a file fails quietly: Parse gives 0 but reports nothing, and Close
        // still gives 1.
        EXPECT_EQ(0, r.Parse());
        EXPECT_EQ(0u, reports.size());
        EXPECT_EQ(1, r.Close());
    }
    {
        Reports reports;
        DXFReader r(WriteTemp("eof.dxf", "  0\r\nEOF\r\n").c_str());
        EXPECT_EQ(1, r.Parse());
        EXPECT_EQ(0u, reports.size());
        // The lists are made when their content turns up, so after a good parse they may still be
        // null. Callers must test the pointers before use.
        EXPECT_FALSE(r.header || r.layers || r.blocks || r.entities);
    }
}

TEST(DxfReader, HeaderVariables)
{
    Reports reports;
    DXFReader r;
    Parsed("header.dxf",
           "  0\nSECTION\n  2\nHEADER\n"
           "  9\n$ACADVER\n  1\nAC1009\n"
           "  9\n$ONLYREAL\n 40\n2.5\n"
           "  9\n$INSBASE\n 10\n1\n 20\n2\n 30\n3\n"
           "  9\n$EXTMIN\n 10\n-1\n 20\n-2\n"
           "  9\n$LUNITS\n 70\n4\n"
           "  9\n$TWICE\n 70\n4\n  1\ntext\n"
           "  9\n$BADY\n 20\n7\n"
           "  0\nENDSEC\n  0\nEOF\n",
           r);
    EXPECT_EQ(1, r.Parse());
    // The two conflicting variables are reported and dropped; a single real is no value.
    EXPECT_EQ(2u, reports.size());
    ASSERT_TRUE(r.header);
    // Seven variables are in the text. $TWICE has both an integer and a text, $BADY a y without an
    // x, and $ONLYREAL a lone real, which leaves four.
    EXPECT_EQ(4u, r.header->GetCount());
    EXPECT_EQ(nullptr, r.header->Find("$ONLYREAL"));
    EXPECT_EQ(nullptr, r.header->Find("$TWICE"));
    EXPECT_EQ(nullptr, r.header->Find("$BADY"));
    // Names are found without regard to case.
    const THeaderItem* v = r.header->Find("$acadver");
    ASSERT_TRUE(v);
    EXPECT_EQ(3, v->type);
    EXPECT_STREQ("AC1009", v->text);
    v = r.header->Find("$INSBASE");
    ASSERT_TRUE(v);
    EXPECT_EQ(6, v->type);
    EXPECT_EQ(1.0, v->x);
    EXPECT_EQ(2.0, v->y);
    EXPECT_EQ(3.0, v->z);
    v = r.header->Find("$EXTMIN");
    ASSERT_TRUE(v);
    // The type follows from the pairs that came: 10 and 20 give 5, and a 30 after them makes it 6,
    // as with $INSBASE above. A text is 3 and an integer 2.
    EXPECT_EQ(5, v->type);
    v = r.header->Find("$LUNITS");
    ASSERT_TRUE(v);
    EXPECT_EQ(2, v->type);
    EXPECT_EQ(4, v->integer);
}

TEST(DxfReader, SectionStructure)
{
    const std::string layerTable = "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n 70\n1\n"
                                   "  0\nLAYER\n  2\nL%\n 62\n3\n  0\nENDTAB\n  0\nENDSEC\n";
    auto table = [&](const char* name) {
        std::string t = layerTable;
        // The placeholder is the two characters "L%", so the replacement starts one before the
        // percent sign.
        t.replace(t.find('%') - 1, 2, name);
        return t;
    };
    {
        // Layers of two TABLES sections go into one list; a later entity finds them.
        Reports reports;
        DXFReader r;
        Parsed("twotables.dxf",
               table("One") + table("Two") +
                   "  0\nSECTION\n  2\nENTITIES\n  0\nPOINT\n  8\ntwo\n  0\nENDSEC\n  0\nEOF\n",
               r);
        EXPECT_EQ(1, r.Parse());
        EXPECT_EQ(0u, reports.size());
        ASSERT_TRUE(r.layers);
        ASSERT_EQ(2, r.layers->GetCount());
        EXPECT_STREQ("One", r.layers->GetName(0));
        EXPECT_EQ(3, r.layers->data[1]->color);
        // Layers are numbered through across both sections: "two" finds "Two" at index 1, which
        // stands first in its own table.
        EXPECT_EQ(1, (*r.entities)[0]->layer);
        // An index out of range gives an empty string rather than a null pointer, at both ends.
        EXPECT_STREQ("", r.layers->GetName(2));
        EXPECT_STREQ("", r.layers->GetName(-1));
    }
    // The rows mark the line between fatal and harmless. A second ENTITIES or HEADER section ends
    // the parse, although a second TABLES was fine above. An unknown section name fails, while
    // THUMBNAILIMAGE is read over in silence. The name must stand in group 2, an entity needs a
    // section around it, and the file must open with a group 0. A fatal row leaves exactly one
    // report.
    struct {
        const char* text;
        int parse;
        size_t reports;
    } bad[] = {
        {"  0\nSECTION\n  2\nENTITIES\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n  0\nENDSEC\n  0\nEOF\n", 0, 1},
        {"  0\nSECTION\n  2\nPICTURES\n  0\nENDSEC\n  0\nEOF\n", 0, 1},
        {"  0\nSECTION\n  2\nTHUMBNAILIMAGE\n 90\n3\n310\nABCDEF\n  0\nENDSEC\n  0\nEOF\n", 1, 0},
        {"  0\nSECTION\n  5\nENTITIES\n  0\nENDSEC\n  0\nEOF\n", 0, 1},
        {"  0\nLINE\n  0\nEOF\n", 0, 1},
        {"  8\nSECTION\n  0\nEOF\n", 0, 1},
        {"  0\nSECTION\n  2\nHEADER\n  0\nENDSEC\n  0\nSECTION\n  2\nHEADER\n  0\nENDSEC\n  0\nEOF\n", 0, 1},
        // A CLASSES section not closed is reported; the next section goes on.
        {"  0\nSECTION\n  2\nCLASSES\n  0\nCLASS\n  1\nX\n  0\nLINE\n  0\nEOF\n", 1, 1},
        // A code of -1 would end every loop silently.
        {"  0\nSECTION\n  2\nENTITIES\n -1\nX\n  0\nENDSEC\n  0\nEOF\n", 0, 1},
    };
    for (auto& b : bad) {
        Reports reports;
        DXFReader r;
        Parsed("bad.dxf", b.text, r);
        EXPECT_EQ(b.parse, r.Parse()) << b.text;
        EXPECT_EQ(b.reports, reports.size()) << b.text;
    }
}

TEST(DxfReader, EntityLayersNotInTableAreAdded)
{
    Reports reports;
    DXFReader r;
    Parsed("layers.dxf",
           "  0\nSECTION\n  2\nENTITIES\n"
           "  0\nLINE\n 62\n5\n  8\nFirst\n"
           "  0\nLINE\n  8\nSecond\n 62\n6\n"
           "  0\nLINE\n  8\nFIRST\n"
           "  0\nENDSEC\n  0\nEOF\n",
           r);
    EXPECT_EQ(1, r.Parse());
    ASSERT_TRUE(r.layers);
    ASSERT_EQ(2, r.layers->GetCount());
    // The colour is the one the entity had when its layer came: 0 when group 62 came later.
    EXPECT_EQ(5, r.layers->data[0]->color);
    EXPECT_EQ(0, r.layers->data[1]->color);
    // The third line spells the layer FIRST and still gets index 0, so no second entry is made for
    // another spelling.
    EXPECT_EQ(0, (*r.entities)[2]->layer);
    EXPECT_EQ(1, r.FindLayer("second"));
    EXPECT_EQ(-1, r.FindLayer("third"));
}

TEST(DxfReader, PaddedGroupZeroWordsEndTheDrawing)
{
    // A writer that pads every group-0 word: the drawing is complete, not damaged.
    Reports reports;
    DXFReader r;
    Parsed("padded.dxf",
           "  0\nSECTION \n  2\nENTITIES\n  0\nLINE  \n  8\nA\n 10\n1\n  0\nENDSEC \n  0\nEOF \n", r);
    EXPECT_EQ(1, r.Parse());
    EXPECT_EQ(0u, reports.size()) << (reports.size() ? reports.texts[0] : "");
    ASSERT_TRUE(r.entities);
    ASSERT_EQ(1u, r.entities->GetCount());
    // The padded "LINE  " must be recognised too; an unknown word would drop the entity without a
    // report.
    EXPECT_EQ(DXFW_LINE, (*r.entities)[0]->GetType());
}

TEST(DxfReader, ManyLayersAreFoundByName)
{
    // Layers from the table and from entities, looked up in any case; the first of two
    // entries of one name wins, and layers added after a look-up are found too.
    std::string text = "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n";
    const int n = 3000;
    for (int i = 0; i < n; ++i)
        text += "  0\nLAYER\n  2\nLayer" + std::to_string(i) + "\n 62\n" + std::to_string(i % 250 + 1) + "\n";
    text += "  0\nLAYER\n  2\nLAYER7\n 62\n99\n";
    text += "  0\nENDTAB\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n";
    // Walks the layers backwards in steps of 7, so the look-ups come in another order than the
    // entries, and in lower case.
    for (int i = n - 1; i >= 0; i -= 7)
        text += "  0\nPOINT\n  8\nlayer" + std::to_string(i) + "\n";
    text += "  0\nPOINT\n  8\nNew\n  0\nPOINT\n  8\nnew\n  0\nENDSEC\n  0\nEOF\n";
    Reports reports;
    DXFReader r;
    Parsed("manylayers.dxf", text, r);
    ASSERT_EQ(1, r.Parse());
    // The 3000 layers of the table, then the second LAYER7 as an entry of its own at 3000, then
    // New at 3001. The duplicate is kept but cannot be found by name.
    ASSERT_EQ(n + 2, r.layers->GetCount());
    EXPECT_EQ(7, r.FindLayer("layer7"));
    EXPECT_EQ(7, r.FindLayer("LAYER7"));
    EXPECT_EQ(n - 1, r.FindLayer(("Layer" + std::to_string(n - 1)).c_str()));
    EXPECT_EQ(n + 1, r.FindLayer("NEW"));
    // The start of a name is not a match.
    EXPECT_EQ(-1, r.FindLayer("Layer"));
    const DXFEntities& e = *r.entities;
    // Leaves out the last two points, which lie on New. The condition adds to i instead of
    // subtracting from the unsigned count, which would wrap for a count below 2. Entity 0 must be
    // on layer 2999, entity 1 on 2992, and so on.
    for (uint32_t i = 0; i + 2 < e.GetCount(); ++i)
        ASSERT_EQ(n - 1 - int(i) * 7, e[i]->layer) << i;
    EXPECT_EQ(n + 1, e[e.GetCount() - 1]->layer);
}

TEST(DxfReader, LongLinesKeepPairsInStep)
{
    Reports reports;
    DXFReader r;
    const std::string longText(5000, 'x');
    Parsed("long.dxf",
           "  0\nSECTION\n  2\nENTITIES\n"
           "  0\nTEXT\n  8\nT\n  1\n" + longText + "\n 10\n7\n"
           "  0\nLINE\n  8\n" + std::string(300, 'L') + "\n 11\n9\n"
           "  0\nENDSEC\n  0\nEOF\n",
           r);
    EXPECT_EQ(1, r.Parse());
    EXPECT_EQ(0u, reports.size());
    ASSERT_EQ(2u, r.entities->GetCount());
    const TEntText* t = dynamic_cast<const TEntText*>((*r.entities)[0]);
    ASSERT_TRUE(t);
    // A value keeps its first 255 characters and the rest of its line is read over. Were the rest
    // taken as the next line, codes and values would change places and the 7 behind it would be
    // lost.
    EXPECT_EQ(std::string(255, 'x'), t->text);
    EXPECT_EQ(7.0, t->base.x);
    EXPECT_EQ(9.0, dynamic_cast<const TEntLine*>((*r.entities)[1])->end.x);
    // The layer name of 300 characters is cut at the same length.
    EXPECT_EQ(255u, std::strlen(r.layers->GetName(1)));
}

TEST(DxfReader, DamagedNumbersAndEntitiesStayLocal)
{
    Reports reports;
    DXFReader r;
    Parsed("damaged.dxf",
           "  0\nSECTION\n  2\nENTITIES\n"
           "  0\nLINE\n 10\n1e999\n 20\nnan\n 11\n-inf\n 21\n4\n"
           "  0\n3DFACE\n 10\n1\n"
           "  0\nLWPOLYLINE\n 90\n1\n 10\n1\n 20\n1\n 10\n2\n 20\n2\n"
           "  0\nHATCH\n  2\nSOLID\n"
           "  0\nCIRCLE\n 40\n3\n"
           "  0\nENDSEC\n  0\nEOF\n",
           r);
    EXPECT_EQ(1, r.Parse());
    // Three bad numbers and the polyline's extra point.
    EXPECT_EQ(4u, reports.size());
    // 3DFACE and HATCH are read over without a report, so the line, the polyline and the circle
    // remain, at 0, 1 and 2.
    ASSERT_EQ(3u, r.entities->GetCount());
    const TEntLine* l = dynamic_cast<const TEntLine*>((*r.entities)[0]);
    ASSERT_TRUE(l);
    EXPECT_EQ(0.0, l->base.x);
    EXPECT_EQ(0.0, l->base.y);
    EXPECT_EQ(0.0, l->end.x);
    EXPECT_EQ(4.0, l->end.y);
    // Group 90 announced one vertex. The second point is reported and dropped, so the count stays
    // the announced one.
    EXPECT_EQ(1u, static_cast<TEntLWPolyline*>((*r.entities)[1])->GetNumVertices());
    // The circle after the damaged polyline is still read.
    EXPECT_EQ(DXFW_CIRCLE, (*r.entities)[2]->GetType());
    EXPECT_EQ(3.0, static_cast<TEntCircle*>((*r.entities)[2])->radius);
}

namespace {

// Comparing bits leaves no tolerance and tells -0.0 from 0.0, which == does not. The copy by
// memcpy avoids reading a double through a pointer to another type.
uint64_t Bits(double d)
{
    uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

// What a coordinate's text is worth: from_chars over it after the blanks and a plus sign.
double FromChars(const std::string& text)
{
    const char* b = text.c_str();
    const char* e = b + text.size();
    // from_chars takes neither leading blanks nor a plus sign, so both are stepped over first.
    while (b < e && (*b == ' ' || *b == '\t'))
        ++b;
    if (b < e && *b == '+')
        ++b;
    double d = 0;
    // Both errors, no number and out of range, end as 0. Where the number stops is not looked at,
    // so "12abc" is 12 and "0x10" is 0.
    if (std::from_chars(b, e, d).ec != std::errc())
        d = 0;
    return d;
}

}  // namespace

TEST(DxfReader, CoordinatesAreReadAsFromCharsReadsThem)
{
    // Plain decimals, the edges of the exact ones (2^53, 19 digits, 22 decimals), signs and
    // zeros, exponents, blanks and trailing text; then random numbers enough to fill the read
    // buffer a few times, so that pairs lie across its end.
    std::vector<std::string> texts = {
        "0", "-0", "-0.0", "1.", ".5", "-.5", "+2.5", "  3.25", "3.25  ", "\t4.5", "7.5e3", "7.5E-3",
        "1e22", "9007199254740992", "9007199254740993", "-9007199254740993", "0.1234567890123456789",
        "1234567890.1234567890123", "0.0000000000000000000001", "0.00000000000000000000001",
        "123456789012345678.9", "12abc", "1.5.5", "0x10", "-", ".", "00012.500", "5.", "2.5 x",
        "0.1", "0.3", "2.675", "1.0000000000000002", "4.35", "179.999999999999999"};
    // The fixed seed gives the same texts in every run, so a failure can be repeated.
    std::mt19937 rng(89);
    for (int i = 0; i < 30000; ++i) {
        std::string t = rng() % 4 == 0 ? "-" : "";
        const int digits = 1 + int(rng() % 24);
        // The range is -1 to digits. Both ends give no point, since k stays below digits. With 3
        // digits, 0 gives ".ddd" and 2 gives "dd.d".
        const int point = int(rng() % (digits + 2)) - 1;  // -1: none
        for (int k = 0; k < digits; ++k) {
            if (k == point)
                t += '.';
            t += char('0' + rng() % 10);
        }
        // Exponents run from -20 to 19; with at most 24 digits every text stays within the range
        // of a double, so the test may demand that nothing is reported.
        if (rng() % 16 == 0)
            t += "e" + std::to_string(int(rng() % 40) - 20);
        texts.push_back(t);
    }
    for (bool crlf : {false, true}) {
        SCOPED_TRACE(crlf ? "CR LF" : "LF");
        std::string body = "  0\nSECTION\n  2\nENTITIES\n  0\nLWPOLYLINE\n 90\n" + std::to_string(texts.size()) + "\n";
        // The y values are the same list backwards. Each text is thus read under both codes, and x
        // and y mixed up would show.
        for (size_t i = 0; i < texts.size(); ++i)
            body += " 10\n" + texts[i] + "\n 20\n" + texts[texts.size() - 1 - i] + "\n";
        body += "  0\nENDSEC\n  0\nEOF\n";
        Reports reports;
        DXFReader r(WriteTemp("numbers.dxf", crlf ? Crlf(body) : body).c_str());
        ASSERT_EQ(1, r.Parse());
        EXPECT_EQ(0u, reports.size());
        ASSERT_TRUE(r.entities);
        ASSERT_EQ(1u, r.entities->GetCount());
        const TEntLWPolyline* l = dynamic_cast<const TEntLWPolyline*>((*r.entities)[0]);
        ASSERT_TRUE(l);
        ASSERT_EQ(texts.size(), l->GetNumVertices());
        size_t wrong = 0;
        // Stops after ten wrong points, as a general fault would otherwise print thousands of
        // lines.
        for (size_t i = 0; i < texts.size() && wrong < 10; ++i) {
            const DXFPOINT& pt = l->data[i];
            if (Bits(pt.x) != Bits(FromChars(texts[i])) || Bits(pt.y) != Bits(FromChars(texts[texts.size() - 1 - i]))) {
                ++wrong;
                ADD_FAILURE() << "point " << i << ": " << texts[i] << " read as " << pt.x << ", "
                              << texts[texts.size() - 1 - i] << " as " << pt.y;
            }
        }
    }
}

TEST(DxfReader, NumbersAreReadCorrectlyRounded)
{
    // Each text with the double a correctly rounding strtod makes of it (bits taken from glibc):
    // 17 significant digits as shortest round-trip writers give them, mantissas beyond 2^53 and
    // beyond 19 digits, exponents up to the ends of the range, texts exactly halfway between two
    // doubles (ties to even) and just past that, signs, a leading '+' and blanks as writers pad.
    const struct {
        const char* text;
        // The expected value as bits, so that ties are checked to the last place. 9007199254740993
        // lies halfway between ...992 and ...994 and goes to ...992, whose last mantissa bit is 0;
        // ...995 goes to ...996 for the same reason.
        uint64_t bits;
    } cases[] = {
        {"91.88495165308662", 0x4056f8a30c422315},   {"-91.88495165308662", 0xc056f8a30c422315},
        {"0.30000000000000004", 0x3fd3333333333334}, {"123.45678901234567", 0x405edd3c07fb4c98},
        {"4999.9999999999991", 0x40b387ffffffffff},  {"-12.000000000000002", 0xc028000000000001},
        {"9007199254740993", 0x4340000000000000},    {"9007199254740995", 0x4340000000000002},
        {"-9007199254740993", 0xc340000000000000},   {"18014398509481985", 0x4350000000000000},
        {"9007199254740992.5", 0x4340000000000000},  {"1234567890123456789", 0x43b12210f47de981},
        {"98765432109876543210.5", 0x44156a9534e3949a},
        {"3.14159265358979323846264338327950288", 0x400921fb54442d18},
        {"0.000000000000000000000000000001234567890123456789", 0x39b90a3e33c69ac3},
        {"0.1", 0x3fb999999999999a},                  {"2.675", 0x4005666666666666},
        {"1.5e3", 0x4097700000000000},                {"2.5E-3", 0x3f647ae147ae147b},
        {"1e22", 0x4480f0cf064dd592},                 {"1e23", 0x44b52d02c7e14af6},
        {"8.41e21", 0x447c7e83209e90b2},              {"89255.0e-22", 0x3c6494af6ce5221f},
        {"-7.3177701707893310e+15", 0xc339ff792393edd3},
        {"4.9406564584124654e-324", 0x0000000000000001},
        {"2.2250738585072011e-308", 0x000fffffffffffff},
        {"1.7976931348623157e308", 0x7fefffffffffffff},
        {"1.00000000000000011102230246251565404236316680908203125", 0x3ff0000000000000},
        {"1.00000000000000011102230246251565404236316680908203126", 0x3ff0000000000001},
        {"0.500000000000000055511151231257827021181583404541015625", 0x3fe0000000000000},
        {"-0.0", 0x8000000000000000},                 {"0.0", 0x0000000000000000},
        {"+91.88495165308662", 0x4056f8a30c422315},  {"  91.88495165308662", 0x4056f8a30c422315},
        {"\t-12.000000000000002", 0xc028000000000001}, {"91.88495165308662  ", 0x4056f8a30c422315},
    };
    // As LWPOLYLINE points and as R12 vertices (their z read over as well); LF and CR LF.
    std::string lw = "  0\nSECTION\n  2\nENTITIES\n  0\nLWPOLYLINE\n 90\n" + std::to_string(std::size(cases)) + "\n";
    // In this older form each point is a VERTEX entity of its own, announced by group 66 and ended
    // by SEQEND, so the numbers reach the reader by another way than in the LWPOLYLINE.
    std::string r12 = "  0\nSECTION\n  2\nENTITIES\n  0\nPOLYLINE\n 66\n1\n";
    for (const auto& c : cases) {
        lw += std::string(" 10\n") + c.text + "\n 20\n" + c.text + "\n";
        r12 += std::string("  0\nVERTEX\n  8\nCUT\n 10\n") + c.text + "\n 20\n" + c.text + "\n 30\n" + c.text + "\n";
    }
    lw += "  0\nENDSEC\n  0\nEOF\n";
    r12 += "  0\nSEQEND\n  0\nENDSEC\n  0\nEOF\n";
    for (bool crlf : {false, true}) {
        for (bool isR12 : {false, true}) {
            SCOPED_TRACE(std::string(isR12 ? "R12" : "LWPOLYLINE") + (crlf ? ", CR LF" : ", LF"));
            const std::string& body = isR12 ? r12 : lw;
            Reports reports;
            DXFReader r(WriteTemp("rounding.dxf", crlf ? Crlf(body) : body).c_str());
            ASSERT_EQ(1, r.Parse());
            EXPECT_EQ(0u, reports.size());
            ASSERT_TRUE(r.entities);
            ASSERT_EQ(1u, r.entities->GetCount());
            std::vector<DXFPOINT> got;
            // The two classes keep their points differently, so both are copied into one vector
            // and share the comparison below.
            if (isR12) {
                const TEntPolyline* p = dynamic_cast<const TEntPolyline*>((*r.entities)[0]);
                ASSERT_TRUE(p);
                for (uint32_t i = 0; i < p->GetNumVertices(); ++i)
                    got.push_back(p->GetPoint(i));
            } else {
                const TEntLWPolyline* l = dynamic_cast<const TEntLWPolyline*>((*r.entities)[0]);
                ASSERT_TRUE(l);
                got.assign(l->data, l->data + l->GetNumVertices());
            }
            // Must be an ASSERT: the loop uses the index of a point to pick its case.
            ASSERT_EQ(std::size(cases), got.size());
            for (size_t i = 0; i < got.size(); ++i)
                for (double d : {got[i].x, got[i].y})
                    EXPECT_EQ(cases[i].bits, Bits(d)) << '"' << cases[i].text << "\" read as " << d;
        }
    }
}

TEST(DxfReader, NumbersOutOfRangeAreReportedOnTheirLine)
{
    // Too large, too small for a double (with a short and a 17-digit mantissa), infinite and
    // NaN: each reported with its line and text and read as 0. Texts that hold no number are 0
    // without a report, and a number with trailing text is read up to it, as before.
    const struct {
        const char* text;
        // A zero mantissa is not out of range whatever its exponent, so "0e999" is a plain 0.
        // "1.7976931348623159e308" is just past the largest double and is reported.
        bool reported;
        double value;
    } cases[] = {
        {"1e999", true, 0},     {"-1e400", true, 0},   {"1e-400", true, 0},
        {"-2.4492935982947064e-400", true, 0},         {"1.7976931348623159e308", true, 0},
        {"nan", true, 0},       {"-inf", true, 0},     {"infinity", true, 0},
        {"abc", false, 0},      {"-", false, 0},       {"+", false, 0},   {"", false, 0},
        {"12abc", false, 12},   {"91.88495165308662x", false, 91.88495165308662},
        {"0e999", false, 0},    {"0.0000000000000000000000000e-999", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Reports reports;
        DXFReader r(WriteTemp("range.dxf", std::string("  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n 11\n7\n 10\n") + c.text +
                                               "\n 20\n5\n  0\nENDSEC\n  0\nEOF\n").c_str());
        EXPECT_EQ(1, r.Parse());
        if (c.reported) {
            ASSERT_EQ(1u, reports.size());
            EXPECT_EQ(std::string("Error on line 10, code 10, value ") + c.text, reports.texts[0]);
        } else {
            EXPECT_EQ(0u, reports.size());
        }
        ASSERT_TRUE(r.entities);
        ASSERT_EQ(1u, r.entities->GetCount());
        const TEntLine* l = dynamic_cast<const TEntLine*>((*r.entities)[0]);
        ASSERT_TRUE(l);
        EXPECT_EQ(c.value, l->base.x);
        // Groups 20 and 11 stand after and before the tested number; their values show that the
        // damage does not spread.
        EXPECT_EQ(5.0, l->base.y);
        EXPECT_EQ(7.0, l->end.x);
    }
}

TEST(DxfReader, FileCutShortGivesOneReportAndAUsableDocument)
{
    const std::string whole = svtest::ReadFileBytes(Fixture("blocks_r2000.dxf"));
    // Makes sure that the fixed cuts, 200 bytes in and 30 from the end, fall inside the file.
    ASSERT_GT(whole.size(), 1000u);
    const size_t entitiesAt = whole.find("ENTITIES");
    ASSERT_NE(std::string::npos, entitiesAt);
    // In the header, the tables, a block, the entities, mid-line and mid-pair.
    const size_t cuts[] = {200, whole.size() / 3, whole.find("PIECE_1", whole.find("BLOCK\r\n")) + 3,
                           entitiesAt + 40, whole.size() - 30, whole.size() - 9};
    // With its end cut off the drawing lacks its EOF, so Parse must give 0. Ending a block, a
    // section and the file at once must still make one report, not one for each level.
    for (size_t cut : cuts) {
        Reports reports;
        DXFReader r(WriteTemp("cut.dxf", whole.substr(0, cut)).c_str());
        EXPECT_EQ(0, r.Parse()) << cut;
        EXPECT_EQ(1u, reports.size()) << cut;
        // Whatever was built can be walked.
        if (r.layers) {
            for (int i = 0; i < r.layers->GetCount(); ++i)
                EXPECT_NE(nullptr, r.layers->GetName(i));
        }
        if (r.blocks) {
            for (uint32_t i = 0; i < r.blocks->GetCount(); ++i)
                for (uint32_t k = 0; k < (*r.blocks)[i]->GetCount(); ++k)
                    EXPECT_NE(0, (*(*r.blocks)[i])[k]->GetType());
        }
        if (r.entities) {
            for (uint32_t i = 0; i < r.entities->GetCount(); ++i)
                EXPECT_NE(0, (*r.entities)[i]->GetType());
        }
    }
    {
        // Cut in the entities: the layers and blocks before it are all there.
        Reports reports;
        DXFReader r(WriteTemp("cut.dxf", whole.substr(0, whole.size() - 30)).c_str());
        r.Parse();
        ASSERT_TRUE(r.blocks);
        // FindBlock gives an index, so 0 is a hit.
        EXPECT_GE(r.FindBlock("PIECE_2"), 0);
        ASSERT_TRUE(r.entities);
        EXPECT_GE(r.entities->GetCount(), 2u);
    }
}

// A real header and then zeros (a copy that broke off, a file overwritten): one report at the
// first line of zeros, and the reader goes no further into the zeros than its first block.
TEST(DxfReader, ZerosAfterAHeaderAreReportedWhereTheyStart)
{
    const std::string whole = svtest::ReadFileBytes(Fixture("blocks_r2000.dxf"));
    const size_t tables = whole.find("TABLES");
    ASSERT_NE(std::string::npos, tables);
    // Cut after a line end, inside a header variable and inside the tables.
    const size_t header = whole.find("$", whole.find("HEADER"));
    // Both cuts fall just behind a line end: after the name of the first header variable, and
    // after the word TABLES. The zeros thus begin where a group code is due.
    const size_t cuts[] = {whole.find('\n', header) + 1, whole.find('\n', tables) + 1};
    for (size_t cut : cuts) {
        ASSERT_NE(std::string::npos, cut);
        std::string text = whole.substr(0, cut);
        // The number of whole lines before the zeros, which is the line number the report must
        // carry.
        const unsigned sound = unsigned(std::count(text.begin(), text.end(), '\n'));
        // Eight MiB of zeros, against a limit of one MiB for the file position below. A reader
        // that went through them all would be far past it.
        text.append(8u << 20, '\0');
        Reports reports;
        DXFReader r(WriteTemp("zeros.dxf", text).c_str());
        EXPECT_EQ(0, r.Parse()) << cut;
        ASSERT_EQ(1u, reports.size()) << cut;
        EXPECT_EQ(0u, reports.texts[0].find("Error on line " + std::to_string(sound))) << reports.texts[0];
        // The stream is still open after a failed Parse, so its position tells how far the reader
        // went.
        ASSERT_NE(nullptr, r.stream);
        EXPECT_LT(std::ftell(r.stream), 1L << 20) << cut << ": read on into the zeros";
    }
    // A zero byte in a line of a sound drawing is that line's damage alone.
    std::string text = whole;
    const size_t at = whole.find("PIECE_1");
    ASSERT_NE(std::string::npos, at);
    // The third character of the name becomes a zero byte while the line end stays in place, so
    // the pairs keep in step.
    text[at + 2] = '\0';
    Reports reports;
    DXFReader r(WriteTemp("zero.dxf", text).c_str());
    EXPECT_EQ(1, r.Parse());
    ASSERT_TRUE(r.entities);
}

TEST(DxfReader, MutatedFilesNeverCrash)
{
    const std::string base = svtest::ReadFileBytes(Fixture("blocks_r2000.dxf")) +
                             svtest::ReadFileBytes(Fixture("spline_r2000.dxf"));
    // Seeded with a constant, so a failing iteration number names the same file in the next run.
    std::mt19937 rng(1234);
    const char* junk[] = {"\r\n", "0", "72", "2000000000", "-1", "1e308", "SECTION", "LWPOLYLINE",
                          "SPLINE", "ENDBLK", "ENDSEC", "  9", "BLOCK", "VERTEX"};
    for (int iteration = 0; iteration < 150; ++iteration) {
        std::string s = base;
        const int edits = 1 + int(rng() % 8);
        for (int e = 0; e < edits; ++e) {
            const size_t at = rng() % s.size();
            // One of four kinds of damage: a byte overwritten, up to 39 bytes removed, a piece of
            // junk inserted, or the rest cut off.
            switch (rng() % 4) {
            case 0: s[at] = char(rng() % 256); break;
            case 1: s.erase(at, std::min<size_t>(rng() % 40, s.size() - at)); break;
            case 2: s.insert(at, junk[rng() % (sizeof junk / sizeof *junk)]); break;
            default: s.resize(at); break;
            }
            // The next edit takes a remainder by the size, so the text must not be empty.
            if (s.empty())
                s = "0";
        }
        Reports reports;
        DXFReader r(WriteTemp("mutated.dxf", s).c_str());
        const int ok = r.Parse();
        // A failed parse must have said why. The reverse is not asked for, since a parse may
        // succeed with reports.
        if (!ok) {
            EXPECT_GE(reports.size(), 1u) << iteration;
        }
        // The reader's own count must agree with the messages that arrived.
        EXPECT_EQ(reports.size(), r.reportCount);
    }
}

namespace {

// Entities in blocks, leaving out the model and paper space blocks, whose content other
// readers fold into their layouts.
uint32_t BlockEntityCount(const DXFReader& r)
{
    uint32_t n = 0;
    if (!r.blocks)
        return 0;
    for (uint32_t i = 0; i < r.blocks->GetCount(); ++i) {
        const TBlock* b = (*r.blocks)[i];
        // A block may have no name; a null pointer must not reach std::string.
        std::string name = b->name ? b->name : "";
        std::transform(name.begin(), name.end(), name.begin(), [](char c) { return char(std::tolower(c)); });
        // rfind with position 0 tests for a prefix, so numbered names such as "*Paper_Space0" are
        // left out too. The "$" forms must match as a whole.
        if (name.rfind("*model_space", 0) == 0 || name.rfind("*paper_space", 0) == 0 ||
            name == "$model_space" || name == "$paper_space")
            continue;
        n += b->GetCount();
    }
    return n;
}

void AppendCounts(FILE* out, const std::string& path, DXFReader& r, int parse, size_t reports)
{
    // One line for each drawing, separated by tabs: path, result of Parse, reports, layers,
    // blocks, entities, entities in blocks. A missing list counts as 0. The cross-check reads this
    // file, so order and number of columns are fixed.
    std::fprintf(out, "%s\t%d\t%u\t%d\t%u\t%u\t%u\n", path.c_str(), parse, unsigned(reports),
                 r.layers ? r.layers->GetCount() : 0, r.blocks ? unsigned(r.blocks->GetCount()) : 0u,
                 r.entities ? unsigned(r.entities->GetCount()) : 0u, unsigned(BlockEntityCount(r)));
}

// Adds the .dxf files of the folder and of the folders below it to out.
void ListDxfInto(const std::string& folder, std::vector<std::string>& out)
{
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &fd);
    // A folder that does not exist adds nothing, and the LibreCAD test relies on this to skip
    // itself.
    if (h == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::string name = fd.cFileName;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // Following "." or ".." would never come to an end.
            if (name != "." && name != "..")
                ListDxfInto(folder + "\\" + name, out);
        } else if (name.size() > 4 && _stricmp(name.c_str() + name.size() - 4, ".dxf") == 0) {
            out.push_back(folder + "\\" + name);
        }
    } while (FindNextFileA(h, &fd));
    FindClose(h);
}

std::vector<std::string> ListDxf(const std::string& folder)
{
    std::vector<std::string> out;
    ListDxfInto(folder, out);
    // The system promises no order for what it finds. The sample of every eighth file stays the
    // same because the list is sorted here.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

namespace {

// Each file parses to EOF without a report; its counts go to a file that the ezdxf
// cross-check compares with what ezdxf reads.
void ParseAllToEof(const std::vector<std::string>& files, const char* mode)
{
    // Mode "w" starts a new file and "a" adds to it. The fixtures therefore have to run before the
    // LibreCAD drawings, which googletest does by running the tests of a suite in the order they
    // are written.
    const std::string countsPath = std::string(SV_TEST_BINARY_DIR) + "/dxf_counts.txt";
    FILE* out = std::fopen(countsPath.c_str(), mode);
    // An ASSERT leaves just this function; the calling test goes on, but is marked as failed.
    ASSERT_TRUE(out);
    for (const std::string& f : files) {
        Reports reports;
        DXFReader r(f.c_str());
        const int parse = r.Parse();
        EXPECT_EQ(1, parse) << f;
        EXPECT_EQ(0u, reports.size()) << f << ": " << (reports.size() ? reports.texts[0] : "");
        AppendCounts(out, f, r, parse, reports.size());
    }
    std::fclose(out);
}

}  // namespace

TEST(DxfReader, FixturesParseToEof)
{
    const std::vector<std::string> files = ListDxf(svtest::SourceDir() + "\\tests\\data\\dxf");
    // Also catches a folder that was not found: with an empty list the loop would check nothing
    // and pass.
    EXPECT_EQ(9u, files.size());
    ParseAllToEof(files, "w");
}

// LibreCAD's hatch patterns and part library (the librecad-data package): a fixed sample of
// every eighth file, added to the counts of the fixtures.
TEST(DxfReader, LibreCadDrawingsParseToEof)
{
    // Under Wine drive Z: is the root of the Unix file system, so this is the host's
    // /usr/share/librecad.
    const std::vector<std::string> outside = ListDxf("Z:\\usr\\share\\librecad");
    if (outside.empty())
        GTEST_SKIP() << "LibreCAD's drawings (librecad-data) are not installed";
    std::vector<std::string> files;
    for (size_t i = 0; i < outside.size(); i += 8)
        files.push_back(outside[i]);
    ParseAllToEof(files, "a");
}

TEST(DxfReader, TextsAreDecodedIntoTheAnsiCodePage)
{
    // The result depends on the system's code page: another one may have other bytes for these
    // letters, or none.
    if (GetACP() != 1252)
        GTEST_SKIP() << "the expected bytes are those of code page 1252";
    // One drawing stores its texts in the ANSI code page and the other in UTF-8, and both must end
    // in the same bytes.
    for (const char* name : {"text_ansi_r2000.dxf", "text_utf8_r2018.dxf"}) {
        Reports reports;
        DXFReader r(Fixture(name).c_str());
        ASSERT_EQ(1, r.Parse()) << name;
        std::vector<std::string> texts;
        for (uint32_t i = 0; i < r.entities->GetCount(); ++i)
            if (const TEntText* t = dynamic_cast<const TEntText*>((*r.entities)[i]))
                texts.push_back(t->text);
        ASSERT_EQ(2u, texts.size()) << name;
        // The literal is split because a hex escape takes as many hex digits as follow, and the
        // "e" would become part of it.
        EXPECT_EQ("Gr\xF6\xDF" "e", texts[0]) << name;
        // Code page 1252 has no capital omega, so a question mark stands in for it, and
        // unmappedTexts counts this one text.
        EXPECT_EQ("?mega", texts[1]) << name;
        EXPECT_EQ(1u, r.unmappedTexts) << name;
    }
}

TEST(DxfReader, LayerNamesOfEveryShortLengthKeepTheirText)
{
    // Names of 1 to 19 bytes (across the words short lines are read in), plain and with a
    // \U+ escape at every place, after padded and plain entity words, in LF and CR LF files.
    std::string body = "  0\nSECTION\n  2\nENTITIES\n";
    std::vector<std::string> expected;
    const std::string plain = "0123456789KLMNOPQRS";
    for (size_t n = 1; n <= plain.size(); ++n) {
        // Every fifth name, those of 5, 10 and 15 bytes, follows an entity word padded with a tab.
        body += (n % 5 == 0 ? "  0\nLINE\t\n  8\n" : "  0\nLINE\n  8\n") + plain.substr(0, n) + "\n";
        expected.push_back(plain.substr(0, n));
    }
    for (size_t k = 0; k <= 12; ++k) {
        // The escape is seven characters for one letter, here "A". The k letters in front move it
        // along the line, so it starts at each place from 0 to 12.
        body += "  0\nLINE\n  8\n" + std::string(k, 'x') + "\\U+0041\n";
        expected.push_back(std::string(k, 'x') + "A");
    }
    body += "  0\nENDSEC\n  0\nEOF\n";
    for (bool crlf : {false, true}) {
        Reports reports;
        DXFReader r(WriteTemp("names.dxf", crlf ? Crlf(body) : body).c_str());
        ASSERT_EQ(1, r.Parse()) << crlf;
        EXPECT_EQ(0u, reports.size()) << crlf;
        ASSERT_TRUE(r.entities && r.layers);
        // 19 plain names and 13 with an escape: 32 entities, each on a layer of its own.
        ASSERT_EQ(expected.size(), r.entities->GetCount()) << crlf;
        for (uint32_t i = 0; i < r.entities->GetCount(); ++i) {
            EXPECT_EQ(DXFW_LINE, (*r.entities)[i]->GetType()) << i;
            // Looked up through the entity's layer index, which checks the stored name and the
            // link to it together.
            EXPECT_EQ(expected[i], r.layers->GetName((*r.entities)[i]->layer)) << crlf << " " << i;
        }
    }
}
