// Cut-file writer: the bytes of every record writer, the order of a written piece, the job
// record's rewrite and the append position.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/CLS_OtherText.h"
#include "drivers/tests/DriverTestFiles.h"
#include "drivers/cutfile/Pltcut.h"

using drvtest::FromHex;
using drvtest::Hex;
using drvtest::ReadBytes;
using drvtest::Atr;
using drvtest::ScratchFile;
using drvtest::Str;

namespace {

// Runs writer on a fresh cut file and returns the file's bytes.
std::vector<uint8_t> Written(const std::string& name, const std::function<void(DRV_PltCut&)>& writer)
{
    // The inner block ends the driver's life before the file is read back, so the bytes compared
    // are those left after the writer is gone. EXPECT rather than ASSERT is used because a fatal
    // assertion can only stand in a function that returns void.
    const std::string path = ScratchFile(name);
    {
        DRV_PltCut drv;
        EXPECT_EQ(1, drv.Create(Str(path)));
        writer(drv);
    }
    return ReadBytes(path);
}

tagAPOINT Pt(float x, float y, ATR a)
{
    return tagAPOINT(x, y, a);
}

// The record argument selects what the text becomes in the file: 7 comes out as a style label, 3
// as a general label, and 23 supplies the numbers of the direction record instead of a label. A
// mode of 1 sets the slant bit.
CLS_OtherText Text(const char* text, float x, float y, char record, float angle, int size, int mode)
{
    tagAPOINT pos(x, y, ATR());
    return CLS_OtherText(text, &pos, record, angle, 0, size, mode, 1);
}

// One line per record, in a form a person can check against the piece that was written.
std::vector<std::string> Describe(const std::vector<uint8_t>& file, size_t from)
{
    std::vector<std::string> lines;
    char b[256];
    size_t at = from;
    while (at + 2 <= file.size()) {
        const uint8_t type = file[at];
        const uint8_t len = file[at + 1];
        // The length byte counts the payload only, without the two header bytes. A payload that
        // would reach past the end stops the walk with its own line, so a damaged file shows up in
        // the comparison instead of being read out of bounds.
        if (at + 2 + len > file.size()) {
            lines.push_back("truncated");
            break;
        }
        const uint8_t* p = file.data() + at + 2;
        switch (type) {
        case PLT_POINT:
            // The payload is ten bytes: the flag word at 0, x at 2 and y at 6.
            std::snprintf(b, sizeof b, "pt %04x %g,%g", PLT_GetU16(p), PLT_GetF32(p + 2),
                          PLT_GetF32(p + 6));
            break;
        case PLT_TOOL:
            std::snprintf(b, sizeof b, "tool %u", PLT_GetU16(p));
            break;
        case PLT_AXES:
            std::snprintf(b, sizeof b, "axes %g,%g %g,%g %g,%g", PLT_GetF32(p), PLT_GetF32(p + 4),
                          PLT_GetF32(p + 8), PLT_GetF32(p + 12), PLT_GetF32(p + 16),
                          PLT_GetF32(p + 20));
            break;
        case PLT_GENERALLABEL:
        case PLT_STYLELABEL:
        case PLT_PIECELABEL:
        case PLT_SIZEWIDTH:
            // A label's text has no closing zero in the file. Its length is what remains of the
            // payload after the six bytes of size word and direction, and the precision in the
            // format keeps the print within it.
            std::snprintf(b, sizeof b, "label%u %04x %d,%d %.*s", type, PLT_GetU16(p),
                          PLT_GetI16(p + 2), PLT_GetI16(p + 4), len - 6,
                          reinterpret_cast<const char*>(p + 6));
            break;
        case PLT_PIECEDIR:
            // The name field is 34 bytes and the size field 12, both zero-terminated, so the four
            // floats begin at 46 and end at 62, which is the record's length byte 3e.
            std::snprintf(b, sizeof b, "dir %s|%s|%g,%g|%g,%g", reinterpret_cast<const char*>(p),
                          reinterpret_cast<const char*>(p + 34), PLT_GetF32(p + 46),
                          PLT_GetF32(p + 50), PLT_GetF32(p + 54), PLT_GetF32(p + 58));
            break;
        case PLT_PIECESTART: std::snprintf(b, sizeof b, "start"); break;
        case PLT_JOBEND: std::snprintf(b, sizeof b, "jobend"); break;
        case PLT_FILEEND: std::snprintf(b, sizeof b, "fileend"); break;
        case PLT_ANOTSTART: std::snprintf(b, sizeof b, "anot{"); break;
        case PLT_ANOTEND: std::snprintf(b, sizeof b, "}anot"); break;
        default: std::snprintf(b, sizeof b, "type%u len%u", type, len); break;
        }
        lines.push_back(b);
        at += 2 + len;
    }
    return lines;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string s;
    for (const std::string& l : lines)
        s += l + "\n";
    return s;
}

}  // namespace

TEST(PltCutWriter, RecordBytes)
{
    const tagAPOINT o(1.0f, 2.0f, ATR());
    const tagAPOINT e1(3.0f, 4.0f, ATR());
    const tagAPOINT e2(5.0f, -1.0f, ATR());
    // Each case runs one record writer on a fresh file and gives its return value and the exact
    // bytes, with an empty hex text for a file that must stay empty. Numbers are little-endian, so
    // -25 is e7 ff. Flag arguments count by their lowest bit: 2 gives 0 and 3 gives 1. Tool 37 is
    // 100101 in binary, and its low five bits leave 5. A label of size 30 with mode 1 gets the top
    // bit of its size word, 1e 80.
    struct Case {
        const char* what;
        std::function<int(DRV_PltCut&)> write;
        int result;
        const char* hex;
    } cases[] = {
        {"job, texts cut to 14 and 32 characters",
         [](DRV_PltCut& d) {
             // The payload is 2 + 2 + 15 + 33 + 2 = 54 bytes, hence the length byte 36. Each text
             // field keeps one byte for its zero, so 14 and 32 characters fit, and the piece count
             // takes the last two bytes.
             return d.W_Job("ABCDEFGHIJKLMNOPQRST", "0123456789012345678901234567890123456789", 7,
                            -25, 5);
         },
         1,
         "00 36 e7 ff 05 00 41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 00 "
         "30 31 32 33 34 35 36 37 38 39 30 31 32 33 34 35 36 37 38 39 "
         "30 31 32 33 34 35 36 37 38 39 30 31 00 07 00"},
        {"job, short texts zero-filled",
         [](DRV_PltCut& d) { return d.W_Job("F", "", 0, 25, 5); }, 1,
         "00 36 19 00 05 00 "
         "46 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
         "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
         "00 00"},
        {"job, more pieces than the field holds",
         [](DRV_PltCut& d) { return d.W_Job("F", "S", 32768, -25, 5); }, 0, ""},
        {"job, kind code out of range",
         [](DRV_PltCut& d) { return d.W_Job("F", "S", 1, 40000, 5); }, 0, ""},
        {"piece start", [](DRV_PltCut& d) { return d.W_PieceStart(); }, 1, "01 00"},
        {"job end", [](DRV_PltCut& d) { return d.W_JobEnd(); }, 1, "04 00"},
        {"file end", [](DRV_PltCut& d) { return d.W_FileEnd(); }, 1, "05 00"},
        {"new page", [](DRV_PltCut& d) { return d.W_NewPage(); }, 1, "06 00"},
        {"annotation start", [](DRV_PltCut& d) { return d.W_AnotStart(); }, 1, "11 00"},
        {"annotation end", [](DRV_PltCut& d) { return d.W_AnotEnd(); }, 1, "12 00"},
        {"point, pen turn st arc",
         [](DRV_PltCut& d) { return d.W_Point(1.5f, -2.0f, 1, 1, 0, 1, 0, 0, 0, 0, 1); }, 1,
         "02 0a 0b 01 00 00 c0 3f 00 00 00 c0"},
        {"point, every flag",
         [](DRV_PltCut& d) { return d.W_Point(0.0f, 0.0f, 1, 1, 1, 1, 1, 1, 1, 1, 3); }, 1,
         "02 0a ff 01 00 00 00 00 00 00 00 00"},
        {"point, even flag arguments count as 0",
         [](DRV_PltCut& d) { return d.W_Point(0.25f, 100.0f, 2, 2, 2, 2, 2, 2, 2, 2, 2); }, 1,
         "02 0a 00 00 00 00 80 3e 00 00 c8 42"},
        {"tool 37 keeps bits 0-4", [](DRV_PltCut& d) { return d.W_Tool(37); }, 1, "0a 02 05 00"},
        {"tool 31", [](DRV_PltCut& d) { return d.W_Tool(31); }, 1, "0a 02 1f 00"},
        {"general label, slanted",
         [](DRV_PltCut& d) { return d.W_GeneralLabel("AB", 1000, 0, 1, 30); }, 1,
         "03 08 1e 80 e8 03 00 00 41 42"},
        {"style label, mode 2 is upright",
         [](DRV_PltCut& d) { return d.W_StyleLabel("S", 0, 1000, 2, 3); }, 1,
         "07 07 03 00 00 00 e8 03 53"},
        {"piece label, negative direction, size 200",
         [](DRV_PltCut& d) { return d.W_PLT_PieceLabel("P1", -1000, -1, 0, char(200)); }, 1,
         "08 08 c8 00 18 fc ff ff 50 31"},
        {"size and width label",
         [](DRV_PltCut& d) { return d.W_PLT_SizeWidth("38 F", 1000, 0, 0, 30); }, 1,
         "09 0a 1e 00 e8 03 00 00 33 38 20 46"},
        {"empty label", [](DRV_PltCut& d) { return d.W_GeneralLabel("", 1000, 0, 0, 30); }, 1,
         "03 06 1e 00 e8 03 00 00"},
        {"label direction outside 16 bits",
         [](DRV_PltCut& d) { return d.W_GeneralLabel("x", 40000, 0, 0, 30); }, 0, ""},
        {"label direction below 16 bits",
         [](DRV_PltCut& d) { return d.W_StyleLabel("x", 0, -32769, 0, 30); }, 0, ""},
        {"piece direction, texts cut to 33 and 11 characters",
         [](DRV_PltCut& d) {
             // The fields are 34 and 12 bytes with the closing zero included, so the 40 digits
             // stop after 33 and "38 F WIDE XXXX" becomes "38 F WIDE X". The floats keep their
             // offsets whatever the length of the texts.
             return d.W_CUT_PieceDir("0123456789012345678901234567890123456789", "38 F WIDE XXXX",
                                     1.0f, 2.0f, 3.0f, 4.0f);
         },
         1,
         "17 3e 30 31 32 33 34 35 36 37 38 39 30 31 32 33 34 35 36 37 38 39 "
         "30 31 32 33 34 35 36 37 38 39 30 31 32 00 "
         "33 38 20 46 20 57 49 44 45 20 58 00 "
         "00 00 80 3f 00 00 00 40 00 00 40 40 00 00 80 40"},
        {"piece direction, short texts zero-filled",
         [](DRV_PltCut& d) { return d.W_CUT_PieceDir("A", "", 0.0f, 0.0f, 0.0f, 0.0f); }, 1,
         "17 3e 41 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
         "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
         "00 00 00 00 00 00 00 00"},
        {"axes", [&](DRV_PltCut& d) { return d.W_Axes(&o, &e1, &e2); }, 1,
         "0d 18 00 00 80 3f 00 00 00 40 00 00 40 40 00 00 80 40 00 00 a0 40 00 00 80 bf"},
        {"axes, second end at the origin",
         [&](DRV_PltCut& d) { return d.W_Axes(&o, &e1, &o); }, 1,
         "0d 18 00 00 80 3f 00 00 00 40 00 00 40 40 00 00 80 40 00 00 00 00 00 00 00 00"},
        {"text point writes nothing", [&](DRV_PltCut& d) { return d.W_Text(&o); }, 1, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        // No case expects -2, so a writer that was never called cannot pass as one that returned 0
        // or 1.
        int result = -2;
        std::vector<uint8_t> bytes =
            Written("record" + std::to_string(n++) + ".cut", [&](DRV_PltCut& d) { result = c.write(d); });
        EXPECT_EQ(c.result, result) << c.what;
        // The expected text goes through FromHex and Hex as well, so its spacing and line breaks
        // cannot cause a difference.
        EXPECT_EQ(Hex(FromHex(c.hex)), Hex(bytes)) << c.what;
    }
}

TEST(PltCutWriter, LongLabelIsCutInACopy)
{
    std::string text(300, 'x');
    text[247] = 'L';  // the last character kept
    text[248] = 'C';  // the first one cut
    const std::string before = text;
    std::vector<uint8_t> bytes = Written("longlabel.cut", [&](DRV_PltCut& d) {
        EXPECT_EQ(1, d.W_GeneralLabel(Str(text), 1000, 0, 0, 30));
    });
    // The payload is 6 bytes of size and direction plus 248 characters, 254 in all, and two header
    // bytes make 256. The character at index 247 is therefore the last byte of the file.
    ASSERT_EQ(256u, bytes.size());
    EXPECT_EQ(3, bytes[0]);
    EXPECT_EQ(254, bytes[1]);
    EXPECT_EQ('L', bytes[255]);
    // The writer receives a plain char pointer into this string, so a cut made by putting a zero
    // into the caller's text would show here.
    EXPECT_EQ(before, text);
}

TEST(PltCutWriter, JobRecordIsRewrittenInPlace)
{
    const std::string path = ScratchFile("jobrewrite.cut");
    DRV_PltCut drv;
    ASSERT_EQ(1, drv.Create(Str(path)));
    ASSERT_EQ(1, drv.W_Job("STY.ST", "Style", 0, -25, 5));
    // Two header bytes and a payload of 54.
    EXPECT_EQ(56, drv.Position());  // a file started with the job record goes on after it
    ASSERT_EQ(1, drv.W_PieceStart());
    ASSERT_EQ(1, drv.W_Point(1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0));
    ASSERT_EQ(1, drv.W_Job("STY.ST", "Style", 1, -25, 5));
    // 56, plus 2 for the piece start and 12 for the point. If the rewrite left the writer at 56,
    // the end records that follow would overwrite the piece.
    EXPECT_EQ(70, drv.Position());  // and the rewrite returns to where the writer was
    ASSERT_EQ(1, drv.W_JobEnd());
    ASSERT_EQ(1, drv.W_FileEnd());
    drv.Close();
    std::vector<uint8_t> bytes = ReadBytes(path);
    ASSERT_EQ(74u, bytes.size());
    // The count is the last field of the job record, at 54 and 55, low byte first.
    EXPECT_EQ(1, bytes[54]);
    EXPECT_EQ(0, bytes[55]);
    EXPECT_EQ("start\npt 0000 1,2\njobend\nfileend\n", Joined(Describe(bytes, 56)));
}

namespace {

// A piece with a boundary, a drill, an annotation, an axis group, a text point and three texts.
CLS_IOKUS FullPiece()
{
    // The expected texts in the tests and the two_pieces.cut fixture are built on these values, so
    // a change here means changing them too.
    CLS_IOKUS k;
    k.SetName("P7", "38", "F", "Style");
    const tagAPOINT pts[] = {
        Pt(0, 0, Atr(1, 0)),  Pt(100, 0, Atr(1, 1)), Pt(100, 50, Atr(1, 1)), Pt(0, 50, Atr(1, 1)),
        Pt(10, 10, Atr(2, 0, 0, ATR::FL_DRILL)), Pt(10, 10, Atr(2, 1, 0, ATR::FL_DRILL)),
        Pt(20, 20, Atr(2, 0, 17)), Pt(30, 20, Atr(2, 1, 17)),
        Pt(40, 40, Atr(0, 0, 13)), Pt(60, 40, Atr(0, 1, 13)), Pt(40, 40, Atr(0, 0, 13)),
        Pt(40, 70, Atr(0, 1, 13)),
        Pt(5, 5, Atr(2, 0, 3)),
        Pt(70, 30, Atr(1, 1, 0, ATR::FL_TURN | ATR::FL_TEMP)),
    };
    // The 4 splits the list: the first four points are the boundary, which is written last, and
    // the other ten are inner points. Of those, type 13 marks the axis group, whose four points
    // (the origin is given twice) become one axes record of three, and type 17 marks the
    // annotation. The type 3 point leaves no record. FL_TEMP does not reach the file either: the
    // last point comes out as 0003, pen and turn only.
    k.SetPoints(pts, 14, 4);
    k.boundaryBox = FRECT(0.0f, 50.0f, 100.0f, 0.0f);
    k.AddOtherText(Text("GEN", 20, 20, 3, 90.0f, 15, 1));
    k.AddOtherText(Text("STY", 10, 45, 7, 0.0f, 30, 0));
    // Of this text only the position and the box are written: they become the 50,25 and 80,40 of
    // the direction record, and "ignored" must not appear in the file.
    CLS_OtherText dir = Text("ignored", 50, 25, 23, 0.0f, 30, 0);
    dir.SetBox(80.0f, 40.0f);
    k.AddOtherText(dir);
    return k;
}

// Three points, no boundary split, no texts.
CLS_IOKUS SmallPiece(const char* name, const char* size, const char* width)
{
    // A split of 0 means that there is no separate boundary, so the points are written once in the
    // order given. With no direction text set, the direction record takes its numbers from
    // boundaryBox, here 0,0 and 20,10.
    CLS_IOKUS k;
    k.SetName(name, size, width);
    const tagAPOINT pts[] = {Pt(0, 0, Atr(1, 0)), Pt(20, 0, Atr(1, 1)), Pt(20, 10, Atr(1, 1))};
    k.SetPoints(pts, 3, 0);
    k.boundaryBox = FRECT(0.0f, 10.0f, 20.0f, 0.0f);
    return k;
}

}  // namespace

TEST(PltCutWriter, WriteKusOrdersThePieceRecords)
{
    CLS_IOKUS full = FullPiece();
    CLS_IOKUS small = SmallPiece("Q", "12345678", "ABCDEFGH");
    CLS_IOKUS twoContours = SmallPiece("T", "1", "2");
    const tagAPOINT second[] = {Pt(7, 7, Atr(3, 0)), Pt(8, 8, Atr(3, 1))};
    // With a second contour present, the array argument decides which one is written: 0 takes
    // these two points and 1 the outline. The pieces without a second contour are also written
    // with 0 and still give their outline.
    twoContours.SetPoints2(second, 2, 0);
    CLS_IOKUS axisAtEnd = SmallPiece("X", "1", "2");
    const tagAPOINT tail[] = {Pt(0, 0, Atr(1, 0)), Pt(20, 0, Atr(1, 1)), Pt(20, 10, Atr(1, 1)),
                              Pt(5, 5, Atr(1, 0, 13)), Pt(9, 5, Atr(1, 1, 13))};
    // The split of 3 makes the last two points inner ones, written ahead of the boundary. They
    // start an axis group but the list ends before its four points are complete, so they must come
    // out as ordinary points and not be lost.
    axisAtEnd.SetPoints(tail, 5, 3);

    // Style label, inner points (drill, annotation, axes, a text point that writes nothing),
    // the boundary last, the general label and the direction record.
    const std::string kFullPiece =
        "start\n"
        "pt 0000 10,45\nlabel7 001e 1000,0 STY\n"
        "tool 2\npt 0010 10,10\npt 0011 10,10\n"
        "anot{\npt 0000 20,20\npt 0001 30,20\n"
        "axes 40,40 60,40 40,70\n"
        "tool 1\n}anot\npt 0003 70,30\n"
        "pt 0000 0,0\npt 0001 100,0\npt 0001 100,50\npt 0001 0,50\n"
        "pt 0000 20,20\nlabel3 800f 0,1000 GEN\n"
        "dir P7|38 F|50,25|80,40\n";
    // Size and width are joined by a space and cut to the 11 characters of their field: "12345678"
    // and "ABCDEFGH" give "12345678 AB". Cut mode 0 writes the same records as mode 1 and adds the
    // name at the box's lower left corner, 0,0, and the size text 400 to the right of it.
    struct Case {
        const char* what;
        CLS_IOKUS* piece;
        int cutMode;
        int array;
        std::string expected;
    } cases[] = {
        {"CUT piece: style label, inner points, boundary last, labels, direction", &full, 1, 0,
         kFullPiece},
        {"PLT piece: name and size labels at the box's lower left", &full, 0, 0,
         kFullPiece +
         "pt 0000 0,0\nlabel8 001e 1000,0 P7\npt 0000 400,0\nlabel9 001e 1000,0 38 F\n"},
        {"no boundary split: one run; a direction made from the box; size and width cut to 11",
         &small, 1, 0,
         "start\ntool 1\npt 0000 0,0\npt 0001 20,0\npt 0001 20,10\n"
         "dir Q|12345678 AB|0,0|20,10\n"},
        {"array 0 takes the second contour", &twoContours, 1, 0,
         "start\ntool 3\npt 0000 7,7\npt 0001 8,8\ndir T|1 2|0,0|20,10\n"},
        {"array 1 takes the outline", &twoContours, 1, 1,
         "start\ntool 1\npt 0000 0,0\npt 0001 20,0\npt 0001 20,10\ndir T|1 2|0,0|20,10\n"},
        {"an axis group cut short by the end is written as points", &axisAtEnd, 1, 0,
         "start\ntool 1\npt 0000 5,5\npt 0001 9,5\n"
         "pt 0000 0,0\npt 0001 20,0\npt 0001 20,10\ndir X|1 2|0,0|20,10\n"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string path = ScratchFile("kus" + std::to_string(n++) + ".cut");
        long start = 0;
        {
            DRV_PltCut drv;
            ASSERT_EQ(1, drv.Create(Str(path)));
            ASSERT_EQ(1, drv.W_Job("", "S", 0, -25, 5));
            start = drv.WriteKus(*c.piece, c.cutMode, c.array);
        }
        // WriteKus returns the offset of the piece's start record, here straight after the 56-byte
        // job record. As a job record comes first, no written piece has offset 0, which leaves 0
        // free to report failure.
        EXPECT_EQ(56, start) << c.what;
        EXPECT_EQ(c.expected, Joined(Describe(ReadBytes(path), 56))) << c.what;
    }
}

TEST(PltCutWriter, RotatedLabelKeepsItsDirection)
{
    CLS_IOKUS k = SmallPiece("R", "1", "2");
    // The direction is the cosine and sine of the angle times 1000, as whole numbers: 45 degrees
    // gives 707,707 and 180 degrees gives -1000,0. Both angles lie off the 0 and 90 degrees that
    // FullPiece uses.
    k.AddOtherText(Text("A45", 1, 1, 7, 45.0f, 30, 0));
    k.AddOtherText(Text("B180", 2, 2, 3, 180.0f, 30, 0));
    const std::string path = ScratchFile("rotated.cut");
    {
        DRV_PltCut drv;
        ASSERT_EQ(1, drv.Create(Str(path)));
        ASSERT_EQ(1, drv.W_Job("", "S", 0, -25, 5));
        ASSERT_EQ(56, drv.WriteKus(k, 1, 0));
    }
    const std::string all = Joined(Describe(ReadBytes(path), 56));
    EXPECT_NE(std::string::npos, all.find("label7 001e 707,707 A45\n")) << all;
    EXPECT_NE(std::string::npos, all.find("label3 001e -1000,0 B180\n")) << all;
}

TEST(PltCutWriter, OldStylePieceIsWrittenThroughItsConversion)
{
    CLS_IOKUS small = SmallPiece("Q", "40", "G");
    IOKUS old;
    // The assignment turns the piece into the old record type, and the WriteKus overload without
    // an array argument then has to turn it back. The 20 by 10 boundary box is lost on the way, so
    // the direction record ends in 0,0|0,0 where the piece written directly has 0,0|20,10.
    old = small;
    const std::string path = ScratchFile("oldstyle.cut");
    {
        DRV_PltCut drv;
        ASSERT_EQ(1, drv.Create(Str(path)));
        ASSERT_EQ(1, drv.W_Job("", "S", 0, -25, 5));
        EXPECT_EQ(56, drv.WriteKus(old, 1));
    }
    // The old-style record has integer bounds and no boundary box of its own: the conversion
    // takes both boxes from its bounds.
    EXPECT_EQ("start\ntool 1\npt 0000 0,0\npt 0001 20,0\npt 0001 20,10\ndir Q|40 G|0,0|0,0\n",
              Joined(Describe(ReadBytes(path), 56)));
}

TEST(PltCutWriter, WriteKusOnAReadOnlyDriverFails)
{
    // The driver was never given a file by Create, so it has nothing to write to. Both calls must
    // report 0 instead of going ahead.
    DRV_PltCut drv;
    CLS_IOKUS k = SmallPiece("Q", "1", "2");
    EXPECT_EQ(0, drv.WriteKus(k, 1, 0));
    EXPECT_EQ(0, drv.W_PieceStart());
}

namespace {

// A cut file of the given pieces, as the system writes one.
void WriteCutFile(const std::string& path, std::vector<CLS_IOKUS*> pieces)
{
    // The order matters: the job record goes first with a count of 0 to reserve its place, the
    // pieces follow, the second W_Job puts in the real count, and the end records close the file.
    // A failed ASSERT leaves only this function, so the calling test goes on and then fails on its
    // own comparison.
    DRV_PltCut drv;
    ASSERT_EQ(1, drv.Create(Str(path)));
    ASSERT_EQ(1, drv.W_Job("SHOES.STY", "Shoes", 0, -25, 5));
    for (CLS_IOKUS* k : pieces)
        ASSERT_NE(0, drv.WriteKus(*k, 1, 0));
    ASSERT_EQ(1, drv.W_Job("SHOES.STY", "Shoes", static_cast<int>(pieces.size()), -25, 5));
    ASSERT_EQ(1, drv.W_JobEnd());
    ASSERT_EQ(1, drv.W_FileEnd());
}

// A writer on an existing cut file, as a caller that appends pieces has one.
class AppendingCut : public DRV_PltCut {
public:
    // Create would start a fresh file, so the existing one is opened through Open with read access
    // for finding the append position and write access for the new records. Sharing both ways lets
    // others keep the file open meanwhile.
    bool OpenExisting(const std::string& path)
    {
        SetOption(20000, 8);
        if (Open(path.c_str(), OPEN_EXISTING, GENERIC_READ | GENERIC_WRITE,
                 FILE_SHARE_READ | FILE_SHARE_WRITE, 0) != 1)
            return false;
        // Open is called directly here, so the driver's write mark is set by hand before any
        // record writer is used.
        m_write = 1;
        return true;
    }
};

}  // namespace

TEST(PltCutWriter, WrittenFilesMatchTheGoldenFixtures)
{
    CLS_IOKUS full = FullPiece();
    CLS_IOKUS small = SmallPiece("Q", "38", "F");
    const std::string path = drvtest::OutputFile("two_pieces.cut");
    WriteCutFile(path, {&full, &small});
    // The comparison is byte for byte, so a deliberate change to the format or to the two pieces
    // needs a new fixture as well.
    EXPECT_EQ(Hex(ReadBytes(drvtest::DataFile("two_pieces.cut"))), Hex(ReadBytes(path)));
}

TEST(PltCutWriter, AFileWrittenUnderTheCallersLockIsTheSameFile)
{
    // Under the caller's lock the records are gathered before they are written: the offsets,
    // the job record's rewrite at the start and the bytes are those of a file written record
    // by record, and all of it is in the file once the lock is given back.
    CLS_IOKUS full = FullPiece();
    CLS_IOKUS small = SmallPiece("Q", "38", "F");
    // One such piece takes 2 + 4 + 3 * 12 + 64 = 106 bytes, so the 300 make 31800 bytes of records
    // between the lock and the unlock.
    std::vector<CLS_IOKUS> many(300, SmallPiece("M", "40", "G"));
    const std::string plain = ScratchFile("plain.cut"), locked = ScratchFile("locked.cut");
    std::vector<long> offsets[2];
    for (int pass = 0; pass < 2; ++pass) {
        DRV_PltCut drv;
        ASSERT_EQ(1, drv.Create(Str(pass ? locked : plain)));
        // Pass 0 writes without a lock and pass 1 under a lock on the whole file; everything else
        // in the loop is the same for both.
        if (pass) {
            ASSERT_EQ(1, drv.Lock(0, -1));
        }
        ASSERT_EQ(1, drv.W_Job("SHOES.STY", "Shoes", 0, -25, 5));
        offsets[pass].push_back(drv.WriteKus(full, 1, 0));
        for (CLS_IOKUS& k : many)
            offsets[pass].push_back(drv.WriteKus(k, 1, 0));
        offsets[pass].push_back(drv.WriteKus(small, 0, 0));
        // 302 is the full piece, the 300 small ones and the last one. It is above 255, so both
        // bytes of the count field are in use, 2e 01.
        ASSERT_EQ(1, drv.W_Job("SHOES.STY", "Shoes", 302, -25, 5));
        ASSERT_EQ(1, drv.W_JobEnd());
        ASSERT_EQ(1, drv.W_FileEnd());
        offsets[pass].push_back(drv.Position());
        if (pass) {
            ASSERT_EQ(1, drv.UnLock());
            // Compared while the driver is still open, so it is the unlock and not Close that must
            // have brought the gathered records into the file.
            EXPECT_EQ(Hex(ReadBytes(plain)), Hex(ReadBytes(locked))) << "after the unlock";
        }
        EXPECT_EQ(1, drv.Close());
    }
    EXPECT_EQ(offsets[0], offsets[1]);
    EXPECT_EQ(Hex(ReadBytes(plain)), Hex(ReadBytes(locked)));
}

TEST(PltCutWriter, AppendContinuesAtTheJobEnd)
{
    CLS_IOKUS first = SmallPiece("A", "38", "F");
    CLS_IOKUS second = FullPiece();
    const std::string path = drvtest::OutputFile("appended.cut");
    WriteCutFile(path, {&first});
    const size_t before = ReadBytes(path).size();
    {
        AppendingCut drv;
        ASSERT_TRUE(drv.OpenExisting(path));
        // The lock is taken before the position is looked up and held until the new end records
        // are written. Otherwise another writer could move the end between the two steps, and one
        // piece would overwrite the other.
        ASSERT_EQ(1, drv.Lock(0, -1));
        const long at = drv.GetAppendPos();
        // The job end and the file end take two bytes each, and the new piece starts on top of
        // them.
        EXPECT_EQ(static_cast<long>(before) - 4, at);
        drv.Seek(at, 0);
        EXPECT_EQ(at, drv.WriteKus(second, 1, 0));
        // The count is rewritten at the start of the file and the writer returns behind the new
        // piece, where the end records are then put again.
        ASSERT_EQ(1, drv.W_Job("SHOES.STY", "Shoes", 2, -25, 5));
        ASSERT_EQ(1, drv.W_JobEnd());
        ASSERT_EQ(1, drv.W_FileEnd());
        drv.UnLock();
    }
    std::vector<uint8_t> bytes = ReadBytes(path);
    EXPECT_EQ(2, bytes[54]);
    const std::vector<std::string> lines = Describe(bytes, 56);
    // Exactly one job end and one file end may remain. Old end records left in the middle would
    // bring the count to four.
    int starts = 0, ends = 0;
    for (const std::string& l : lines) {
        starts += l == "start";
        ends += l == "jobend" || l == "fileend";
    }
    EXPECT_EQ(2, starts);
    EXPECT_EQ(2, ends);
    EXPECT_EQ("fileend", lines.back());
}

TEST(PltCutWriter, AppendPosition)
{
    const std::vector<uint8_t> job = FromHex(
        "00 36 e7 ff 05 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
        "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    // Puts the tail behind a 56-byte job record, so an offset in the table is 56 plus the place in
    // the tail.
    auto file = [&](const char* tail) {
        std::vector<uint8_t> b = job;
        std::vector<uint8_t> t = FromHex(tail);
        b.insert(b.end(), t.begin(), t.end());
        return b;
    };
    // AT means that a position was returned, while READ and FORMAT stand for the two exceptions.
    // In the first case the job end lies at 56 + 2 + 12 = 70. In the second a search back from the
    // end would meet the 4 in the label's text, and only a walk from record to record finds 58. A
    // file that begins with an end record has no job record to append to, hence FORMAT.
    enum Outcome { AT, READ, FORMAT };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        Outcome outcome;
        long at;
    } cases[] = {
        {"ends with job end and file end", file("01 00 02 0a 00 00 00 00 00 00 00 00 00 00 04 00 05 00"),
         AT, 70},
        // The fourth-last byte is 4 inside a label's text: not an end record.
        {"a payload that looks like an end", file("01 00 04 00 05 00 03 0a 1e 00 e8 03 00 00 04 07 7a 7a"),
         AT, 58},
        {"only a file end", file("01 00 05 00"), AT, 58},
        {"no end record", file("01 00 02 0a 00 00 00 00 00 00 00 00 00 00"), READ, 0},
        {"end record at offset 0", FromHex("04 00 06 00 06 00"), FORMAT, 0},
        {"shorter than four bytes", FromHex("04 00 05"), READ, 0},
        {"a record runs past the end", file("01 00 03 40 00"), READ, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string path = ScratchFile("append" + std::to_string(n++) + ".cut");
        ASSERT_TRUE(drvtest::WriteBytes(path, c.bytes));
        AppendingCut drv;
        ASSERT_TRUE(drv.OpenExisting(path));
        Outcome got = AT;
        long at = -1;
        try {
            at = drv.GetAppendPos();
        } catch (const DRV_PltCut::TERead&) {
            got = READ;
        } catch (const DRV_PltCut::TEFormat&) {
            got = FORMAT;
        }
        EXPECT_EQ(c.outcome, got) << c.what;
        // The offset has a meaning only when no exception was thrown.
        if (c.outcome == AT) {
            EXPECT_EQ(c.at, at) << c.what;
        }
    }
}
