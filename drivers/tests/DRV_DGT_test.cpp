// DGT digitizer files: the 16-byte records, the writers' failures, whole pieces and the reader.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "common/CLS_OtherText.h"
#include "drivers/cutfile/DRV_DGT.h"
#include "drivers/tests/DriverTestFiles.h"

using drvtest::ReadText;
using drvtest::Atr;
using drvtest::ScratchFile;
using drvtest::Str;

namespace {

// A DGT file being written, as the tablet module writes one.
struct DgtWriter {
    // Set before the body of the constructor creates the file, and kept so that Close can read the
    // same file back.
    std::string path;
    DRV_DGT drv;
    explicit DgtWriter(const std::string& name) : path(ScratchFile(name))
    {
        EXPECT_EQ(1, drv.Create(Str(path)));
    }
    // Closes the driver first, so that what is read is the finished file. The text comes back with
    // its CR LF pairs, and the tests compare it byte for byte.
    std::string Close()
    {
        drv.Close();
        return ReadText(path);
    }
};

// Writes the content unchanged, including CR LF and the 0x1A end mark, and returns the full path
// for a driver to open.
std::string WriteFile(const std::string& name, const std::string& content)
{
    const std::string path = ScratchFile(name);
    drvtest::WriteBytes(path, std::vector<uint8_t>(content.begin(), content.end()));
    return path;
}

// Turns a piece into one line of text for each point: place, pen number, pen down or up, the flags
// that are set, and the point type. A whole piece can then be compared as one string, and a
// mismatch shows every point.
std::string Describe(const IOKUS& k)
{
    std::string s;
    char b[96];
    for (uint32_t i = 0; i < k.pointCount; ++i) {
        const ATR& a = k.attributes[i];
        std::snprintf(b, sizeof b, "%d,%d pen%u %s%s%s%s type%u\n", k.points[i].x, k.points[i].y,
                      a.GetTypPenAll(), a.IsPen() ? "down" : "up", a.IsTurn() ? " turn" : "",
                      a.IsDrill() ? " drill" : "", a.IsSt() ? " st" : "", a.GetTypPoint());
        s += b;
    }
    return s;
}

}  // namespace

TEST(DRV_DGT, PointRecords)
{
    struct Case {
        int x, y;
        // A bit set that may ask for several records at one place: 1 gives CP, 2 TP, 8 NL and 32
        // DR, while 16 writes nothing. So 255 has eight bits set but gives seven records, in a
        // fixed order.
        short flags;
        int result;
        const char* text;
    } cases[] = {
        {120, 45, 3, 1, "CP,00120,00045\r\nTP,00120,00045\r\n"},
        {-12, 5, 8, 1, "NL,-0012,00005\r\n"},
        {1, 1, 16, 1, ""},
        {7, 8, 255, 1,
         "CP,00007,00008\r\nTP,00007,00008\r\nNL,00007,00008\r\nST,00007,00008\r\n"
         "DR,00007,00008\r\nGP,00007,00008\r\nAX,00007,00008\r\n"},
        {99999, -9999, 1, 1, "CP,99999,-9999\r\n"},
        // Numbers that do not fit five characters are refused, not written long.
        {100000, 0, 1, 0, ""},
        {0, -10000, 2, 0, ""},
    };
    // Numbers the files so that every case starts with a fresh one.
    int n = 0;
    for (const Case& c : cases) {
        DgtWriter w("points" + std::to_string(n++) + ".dgt");
        EXPECT_EQ(c.result, w.drv.WritePoint(c.x, c.y, c.flags)) << c.x << "," << c.y;
        // Comparing the whole file also shows that a refused point leaves nothing behind, not even
        // the start of a record. The sign takes one of the five characters, so the range is -9999
        // to 99999.
        EXPECT_EQ(c.text, w.Close()) << c.x << "," << c.y << " flags " << c.flags;
    }
}

TEST(DRV_DGT, RecordsFromPointAttributes)
{
    struct Case {
        const char* what;
        ATR atr;
        // The two-letter keys in the order written. Pen up gives NL even on a turn point; a turn
        // with drill and St gives three records but no CP; types 1 and 13 give AX with the pen up
        // or down; types 3 and 17 give no record, yet the call still returns 1.
        const char* keys;
    } cases[] = {
        {"plain point, pen down", Atr(1, 1), "CP"},
        {"turn, pen down", Atr(1, 1, 0, ATR::FL_TURN), "TP"},
        {"pen up", Atr(1, 0, 0, ATR::FL_TURN), "NL"},
        {"turn with drill and St", Atr(1, 1, 0, ATR::FL_TURN | ATR::FL_DRILL | ATR::FL_ST),
         "TPSTDR"},
        {"axis point", Atr(1, 1, 13), "AX"},
        {"point type 1", Atr(1, 0, 1), "AX"},
        {"point type 2", Atr(1, 1, 2), "GP"},
        {"text point", Atr(1, 1, 3), ""},
        {"annotation point", Atr(1, 1, 17), ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        DgtWriter w("atr" + std::to_string(n++) + ".dgt");
        tagLPOINT p(3, 4);
        ATR a = c.atr;
        EXPECT_EQ(1, w.drv.WritePoint(&p, &a)) << c.what;
        std::string text = w.Close();
        std::string keys;
        // Takes the file apart in steps of 16 bytes: two for the key, fourteen for the coordinates
        // and line end. The loop skips an incomplete tail, which the check of the remainder after
        // it catches.
        for (size_t i = 0; i + 16 <= text.size(); i += 16) {
            EXPECT_EQ(",00003,00004\r\n", text.substr(i + 2, 14)) << c.what;
            keys += text.substr(i, 2);
        }
        EXPECT_EQ(0u, text.size() % 16) << c.what;
        EXPECT_EQ(c.keys, keys) << c.what;
    }

    // Float points are truncated toward zero; out of range they are refused.
    DgtWriter w("floats.dgt");
    tagAPOINT inRange(-2.9f, 12.7f, Atr(1, 1));
    tagAPOINT tooFar(1e9f, 0.0f, Atr(1, 1));
    EXPECT_EQ(1, w.drv.WritePoint(&inRange));
    EXPECT_EQ(0, w.drv.WritePoint(&tooFar));
    EXPECT_EQ("CP,-0002,00012\r\n", w.Close());
}

// A driver opened by path on an existing file refuses to write. Both the point record and the end
// record must return 0, and the file must keep its content to the last byte.
TEST(DRV_DGT, WritersReportAFileThatMayNotBeWritten)
{
    const std::string path = WriteFile("readonly.dgt", "PIECE\r\nJB\r\n\x1a");
    DRV_DGT drv(path.c_str());
    ASSERT_EQ(1, drv.IsOK());
    EXPECT_EQ(0, drv.WritePoint(1, 2, 1));
    EXPECT_EQ(0, drv.W_FileEnd());
    EXPECT_EQ(1, drv.WritePoint(1, 2, 16));  // nothing to write
    drv.Close();
    EXPECT_EQ("PIECE\r\nJB\r\n\x1a", ReadText(path));
}

TEST(DRV_DGT, WholePieces)
{
    // The extended record: axis points first, made up at the box centre when there are none.
    CLS_IOKUS k;
    const tagAPOINT pts[] = {tagAPOINT(0, 0, Atr(1, 0)), tagAPOINT(200, 0, Atr(1, 1)),
                             tagAPOINT(200, 100, Atr(1, 1, 0, ATR::FL_TURN))};
    k.SetPoints(pts, 3, 3);
    // Left 0, top 100, right 200, bottom 0. The centre is (100, 50), where the first made-up axis
    // point goes; the second lies at the same height on the right edge, (200, 50).
    k.boundaryBox = FRECT(0.0f, 100.0f, 200.0f, 0.0f);
    {
        DgtWriter w("noaxes.dgt");
        EXPECT_EQ(1, w.drv.WriteKus(k, nullptr, 0));
        EXPECT_EQ("QW\r\nAX,00100,00050\r\nAX,00200,00050\r\n"
                  "NL,00000,00000\r\nCP,00200,00000\r\nTP,00200,00100\r\nJB\r\n\x1a",
                  w.Close());
    }
    k.SetName("Heel");
    // The two points of type 13 stand second and third here but must be written first. As the
    // piece has axis points of its own, none are made up.
    const tagAPOINT withAxes[] = {tagAPOINT(0, 0, Atr(1, 0)), tagAPOINT(5, 5, Atr(0, 0, 13)),
                                  tagAPOINT(9, 5, Atr(0, 1, 13)), tagAPOINT(200, 0, Atr(1, 1))};
    k.SetPoints(withAxes, 4, 1);
    {
        DgtWriter w("axes.dgt");
        EXPECT_EQ(1, w.drv.WriteKus(k, nullptr, 0));
        EXPECT_EQ("Heel\r\nAX,00005,00005\r\nAX,00009,00005\r\n"
                  "NL,00000,00000\r\nCP,00200,00000\r\nJB\r\n\x1a",
                  w.Close());
    }
    {
        DgtWriter w("named.dgt");
        // A name passed in wins over the piece's own name, "Heel". With neither, the first case
        // above shows QW as the header.
        EXPECT_EQ(1, w.drv.WriteKus(k, Str("Given"), 0));
        EXPECT_EQ("Given\r\n", w.Close().substr(0, 7));
    }
    CLS_IOKUS empty;
    {
        DgtWriter w("empty.dgt");
        // A piece without points is refused before anything is written, so the file has no header
        // line either.
        EXPECT_EQ(0, w.drv.WriteKus(empty, nullptr, 0));
        EXPECT_EQ("", w.Close());
    }

    // The old-style record: the style name heads the file, every point in order.
    IOKUS old;
    old = k;
    // The fourth name is the one that heads the old-style file. The points are the same as in the
    // axes case, but the NL record now stays ahead of the two AX records.
    old.SetName(nullptr, nullptr, nullptr, "Style 9");
    {
        DgtWriter w("old.dgt");
        EXPECT_EQ(1, w.drv.WriteKus(old, 0));
        EXPECT_EQ("Style 9\r\nNL,00000,00000\r\nAX,00005,00005\r\nAX,00009,00005\r\n"
                  "CP,00200,00000\r\nJB\r\n\x1a",
                  w.Close());
    }
}

TEST(DRV_DGT, ReadsAPiece)
{
    // Each file is a header line and its records; the expected text is what Describe makes of the
    // piece. A DR record becomes two points at one place, pen up and then pen down, unless a move
    // already stands there and serves as the first. An unknown key such as ZZ ends the piece, so
    // the CP after it is not read.
    struct Case {
        const char* what;
        const char* file;
        const char* points;
    } cases[] = {
        {"move, contour point and a drill",
         "PIECE7\r\nNL,00010,00020\r\nCP,00030,00020\r\nDR,00050,00050\r\nJB\r\n\x1a",
         "10,20 pen1 up turn type0\n30,20 pen1 down type0\n"
         "50,50 pen3 up turn drill type0\n50,50 pen3 down turn drill type0\n"},
        {"a move to the drill's place becomes its first point",
         "P\r\nNL,00050,00050\r\nDR,00050,00050\r\nJB\r\n\x1a",
         "50,50 pen3 up turn drill type0\n50,50 pen3 down turn drill type0\n"},
        {"RO removes the last point, AX and SH add nothing",
         "P\r\nCP,00001,00001\r\nAX,00009,00009\r\nTP,00002,00002\r\nSH,00003,00003\r\n"
         "RO,00000,00000\r\nJB\r\n\x1a",
         "1,1 pen1 down type0\n"},
        {"St and GP points",
         "P\r\nST,00001,00002\r\nGP,-0003,00004\r\nJB\r\n\x1a",
         "1,2 pen2 down turn st type0\n-3,4 pen1 down turn type2\n"},
        {"a field that is not a number keeps the previous value",
         "P\r\nCP,00010,00020\r\nCP,abcde,00030\r\nJB\r\n\x1a",
         "10,20 pen1 down type0\n10,30 pen1 down type0\n"},
        {"the file ends without JB", "P\r\nCP,00001,00002\r\n", "1,2 pen1 down type0\n"},
        {"a line without a key ends the piece", "P\r\nCP,00001,00002\r\nZZ,00003,00003\r\nCP,00004,00004\r\n",
         "1,2 pen1 down type0\n"},
        {"RO with no point before it", "P\r\nRO,00000,00000\r\nCP,00001,00002\r\nJB\r\n\x1a",
         "1,2 pen1 down type0\n"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string path = WriteFile("read" + std::to_string(n++) + ".dgt", c.file);
        DRV_DGT drv(path.c_str());
        ASSERT_EQ(1, drv.IsOK()) << c.what;
        IOKUS* k = drv.ReadKus(0L);
        ASSERT_NE(nullptr, k) << c.what;
        EXPECT_EQ(c.points, Describe(*k)) << c.what;
    }

    const std::string path = WriteFile("piece7.dgt", cases[0].file);
    DRV_DGT drv(path.c_str());
    IOKUS* k = drv.ReadKus(0L);
    ASSERT_NE(nullptr, k);
    // The header line fills the first and fourth names, a dash stands in the second and third, and
    // the fifth holds the path of the file.
    EXPECT_STREQ("PIECE7", k->name1);
    EXPECT_STREQ("-", k->name2);
    EXPECT_STREQ("-", k->name3);
    EXPECT_STREQ("PIECE7", k->name4);
    EXPECT_STREQ(path.c_str(), k->name5);
    EXPECT_EQ(8u, k->filePosition);  // the first record after the header line
    EXPECT_EQ(0u, k->boundaryCount);
    // The box covers all four points read, x from 10 to 50 and y from 20 to 50. With y pointing
    // up, top is the larger value.
    EXPECT_EQ(10, k->bounds.left);
    EXPECT_EQ(50, k->bounds.top);
    EXPECT_EQ(50, k->bounds.right);
    EXPECT_EQ(20, k->bounds.bottom);

    // The extended form converts the same piece.
    DRV_DGT again(path.c_str());
    CLS_IOKUS* ex = again.ReadKusEx(0L);
    ASSERT_NE(nullptr, ex);
    // NL and CP give one point each and DR gives two, so index 3 is the pen-down point of the
    // drill at x 50.
    EXPECT_EQ(4u, ex->outlineCount);
    EXPECT_FLOAT_EQ(50.0f, ex->outline[3].x);
}

TEST(DRV_DGT, UnreadableHeaders)
{
    // The line end must begin within the first 256 bytes: after 255 characters the CR is byte 256
    // and the file is accepted, after 256 it is byte 257 and the file is refused. An empty header
    // line is allowed, an empty file is not.
    struct Case {
        const char* what;
        std::string content;
        int ok;
    } cases[] = {
        {"empty file", "", 0},
        {"no line end within 256 bytes", std::string(300, 'A'), 0},
        {"a 255-character header", std::string(255, 'A') + "\r\n" + "JB\r\n\x1a", 1},
        {"a 256-character header", std::string(256, 'A') + "\r\n", 0},
        {"an empty header line", "\r\nCP,00001,00001\r\n", 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string path = WriteFile("header" + std::to_string(n++) + ".dgt", c.content);
        DRV_DGT drv(path.c_str());
        EXPECT_EQ(c.ok, drv.IsOK()) << c.what;
        // A file whose header is refused must not stay open either.
        EXPECT_EQ(c.ok == 1, drv.IsOpen()) << c.what;
    }
    DRV_DGT missing(ScratchFile("does_not_exist.dgt").c_str());
    EXPECT_EQ(0, missing.IsOK());
}

TEST(DRV_DGT, WrittenPieceReadsBack)
{
    const std::string path = ScratchFile("roundtrip.dgt");
    {
        // There is no call to Close, so the reader below depends on the end of this block: the
        // driver's destructor has to finish and release the file first.
        DRV_DGT drv;
        ASSERT_EQ(1, drv.Create(Str(path)));
        const char header[] = "Vamp 42\r\n";
        // Nine bytes, seven characters and CR LF, without the string's terminating zero. The
        // header has to come before the first point because the reader takes the first line as the
        // name.
        ASSERT_EQ(9, drv.Write(header, 9));
        EXPECT_EQ(1, drv.WritePoint(0, 0, 8));
        EXPECT_EQ(1, drv.WritePoint(400, 0, 1));
        EXPECT_EQ(1, drv.WritePoint(400, 300, 2));
        EXPECT_EQ(1, drv.WritePoint(150, 150, 32));
        EXPECT_EQ(1, drv.W_FileEnd());
    }
    DRV_DGT reader(path.c_str());
    ASSERT_EQ(1, reader.IsOK());
    IOKUS* k = reader.ReadKus(0L);
    ASSERT_NE(nullptr, k);
    EXPECT_STREQ("Vamp 42", k->name1);
    // Four points were written but five come back, since the one DR record at (150, 150) reads as
    // a pen-up and a pen-down point.
    EXPECT_EQ("0,0 pen1 up turn type0\n400,0 pen1 down type0\n400,300 pen1 down turn type0\n"
              "150,150 pen3 up turn drill type0\n150,150 pen3 down turn drill type0\n",
              Describe(*k));
}
