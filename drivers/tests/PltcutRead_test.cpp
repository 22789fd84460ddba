// Cut-file reader: accepting a file by its job record, the piece search with its pages, labels
// and filters, the read-ahead buffer, and the point reader's outer boundary.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/CLS_OtherText.h"
#include "drivers/tests/DriverTestFiles.h"
#include "common/IOKUS.h"
#include "drivers/cutfile/Pltcut.h"
#include "common/geom/TEState.h"
#include "common/tests/support/WineDrive.h"

using drvtest::ReadBytes;
using drvtest::ScratchFile;
using drvtest::Str;
using drvtest::WriteBytes;

namespace {

// Exposes the read-ahead buffer's size.
class ProbeDriver : public DRV_PltCut {
public:
    explicit ProbeDriver(const char* name) : DRV_PltCut(name) {}
    int Capacity() const { return m_bufCapacity; }
    uint32_t Loads() const { return m_loads; }
    const void* Window() const { return m_buffer; }
    std::string WorkName() const { return m_workName ? m_workName : ""; }
};

// Writes a cut file through the writer's record functions.
std::string WriteFile(const std::string& name, const std::function<void(DRV_PltCut&)>& body,
                      const char* styleFile = "shoes.sty", const char* styleName = "Oxford")
{
    const std::string path = ScratchFile(name);
    DRV_PltCut w;
    EXPECT_EQ(1, w.Create(Str(path)));
    w.W_Job(styleFile, styleName, 0, -25, 5);
    body(w);
    w.W_JobEnd();
    w.W_FileEnd();
    return path;
}

void Up(DRV_PltCut& w, float x, float y, int flags = 0)
{
    w.W_Point(x, y, 0, flags >> 1, flags >> 2, flags >> 3, flags >> 4, flags >> 5, flags >> 6,
              flags >> 7, flags >> 8);
}

void Down(DRV_PltCut& w, float x, float y, int flags = 0)
{
    w.W_Point(x, y, 1, flags >> 1, flags >> 2, flags >> 3, flags >> 4, flags >> 5, flags >> 6,
              flags >> 7, flags >> 8);
}

// A closed polygon: pen up at the first point, pen down through the rest and back to it.
void Polygon(DRV_PltCut& w, const std::vector<tagFPOINT>& pts)
{
    Up(w, pts[0].x, pts[0].y);
    for (size_t i = 1; i < pts.size(); ++i)
        Down(w, pts[i].x, pts[i].y);
    Down(w, pts[0].x, pts[0].y);
}

std::vector<tagFPOINT> Square(float x, float y, float side, bool clockwise)
{
    std::vector<tagFPOINT> p = {{x, y}, {x, y + side}, {x + side, y + side}, {x + side, y}};
    if (!clockwise)
        p = {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
    return p;
}

void Piece(DRV_PltCut& w, const char* name, const char* sw, const std::function<void()>& body)
{
    w.W_PieceStart();
    body();
    w.W_CUT_PieceDir(name, sw, 1.0f, 2.0f, 3.0f, 4.0f);
}

// A job record of the given type and payload bytes, then the given tail.
std::vector<uint8_t> JobBytes(uint8_t type, std::vector<uint8_t> payload)
{
    std::vector<uint8_t> b;
    b.push_back(type);
    b.push_back(static_cast<uint8_t>(payload.size()));
    for (uint8_t v : payload)
        b.push_back(v);
    for (uint8_t v : {4, 0, 5, 0})
        b.push_back(v);
    return b;
}

void PutText(std::vector<uint8_t>& payload, size_t recordOffset, const char* text)
{
    std::memcpy(payload.data() + recordOffset - 2, text, std::strlen(text));
}

}  // namespace

TEST(PltCutReader, JobRecordVariants)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* fileName;
        int ok;
        int kind;
        int count;
        const char* style;
        const char* styleFile;
    };
    std::vector<uint8_t> full(54, 0), noStyle(54, 0), noNames(54, 0), long58(58, 0), kind1(82, 0);
    PutText(full, 6, "boots.sty");
    PutText(full, 21, "Chelsea");
    full[52] = 7;
    PutText(noStyle, 6, "boots.sty");
    noNames[52] = 0xFF;
    noNames[53] = 0xFF;  // signed: -1
    PutText(long58, 6, "a.sty");
    PutText(long58, 21, "Derby");
    PutText(kind1, 6, "Mule");
    kind1[78] = 3;
    std::vector<Case> cases = {
        {"type 0, 54 bytes", JobBytes(0, full), "full.cut", 1, 0, 7, "Chelsea", "boots.sty"},
        {"empty style name from the style file", JobBytes(0, noStyle), "ns.cut", 1, 0, 0, "boots",
         "boots.sty"},
        {"empty names from the file name", JobBytes(0, noNames), "shoes.cut", 1, 0, -1, "shoes", ""},
        {"type 0, 58 bytes", JobBytes(0, long58), "l58.cut", 1, 0, 0, "Derby", "a.sty"},
        {"job header of a plot file", JobBytes(25, kind1), "k1.cut", 1, 1, 3, "Mule", ""},
        {"another length", JobBytes(0, std::vector<uint8_t>(50, 0)), "len50.cut", 0, -1, 0, nullptr,
         nullptr},
        {"a point first", JobBytes(2, std::vector<uint8_t>(10, 0)), "pt.cut", 0, -1, 0, nullptr,
         nullptr},
        {"a short job record", std::vector<uint8_t>{0, 54, 1, 2}, "short.cut", 0, -1, 0, nullptr,
         nullptr},
        {"an empty file", {}, "empty.cut", 0, -1, 0, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = ScratchFile(c.fileName);
        ASSERT_TRUE(WriteBytes(path, c.bytes));
        DRV_PltCut d(path.c_str());
        EXPECT_EQ(c.ok, d.IsOK());
        EXPECT_EQ(c.kind, d.GetFileKind());
        if (!c.ok)
            continue;
        EXPECT_EQ(c.count, d.GetNumPieces());
        EXPECT_STREQ(c.style, d.GetStyleName());
        EXPECT_STREQ(c.styleFile, d.GetStyleFileName());
    }
    EXPECT_EQ(0, DRV_PltCut(ScratchFile("no such file.cut").c_str()).IsOK());
}

TEST(PltCutReader, OpenOnAHandleNamesTheStyle)
{
    const std::string path = ScratchFile("handle.cut");
    ASSERT_TRUE(WriteBytes(path, JobBytes(0, std::vector<uint8_t>(54, 0))));
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    DRV_PltCut d(h);
    EXPECT_EQ(1, d.IsOK());
    EXPECT_STREQ("Style", d.GetStyleName());
}

TEST(PltCutReader, BufferSizeFollowsTheFileLength)
{
    for (auto c : {std::make_pair(19999, 4000), std::make_pair(20000, 8000),
                   std::make_pair(99999, 8000), std::make_pair(100000, 15000),
                   std::make_pair(1499999, 15000), std::make_pair(1500000, 30000)}) {
        std::vector<uint8_t> b = JobBytes(0, std::vector<uint8_t>(54, 0));
        b.resize(static_cast<size_t>(c.first), 0);
        const std::string path = ScratchFile("size.cut");
        ASSERT_TRUE(WriteBytes(path, b));
        ProbeDriver d(path.c_str());
        EXPECT_EQ(1, d.IsOK());
        EXPECT_EQ(c.second, d.Capacity()) << c.first << " bytes";
    }
}

namespace {

// Three pieces: a source label before the first, a new page after the first and two after the
// second. Every piece is a square with one general label.
std::string ThreePieces()
{
    return WriteFile("three.cut", [](DRV_PltCut& w) {
        w.W_AnotStart();
        Up(w, 0.0f, 0.0f);
        w.W_GeneralLabel("from the nest", 1000, 0, 0, 15);
        w.W_AnotEnd();
        Piece(w, "vamp", "38 F", [&] {
            Polygon(w, Square(0, 0, 100, true));
            Up(w, 12.5f, 40.0f);
            w.W_GeneralLabel("vamp label", 1000, 0, 1, 20);
        });
        w.W_NewPage();
        Piece(w, "quarter", "38 G", [&] { Polygon(w, Square(0, 0, 50, true)); });
        w.W_NewPage();
        w.W_NewPage();
        Piece(w, "vamp", "39 F", [&] { Polygon(w, Square(0, 0, 80, true)); });
    });
}

struct Found {
    std::string name, size, width;
    uint32_t position;
    int page;
    std::vector<std::string> texts;
};

Found Take(const CLS_IOKUS& k)
{
    Found f{k.name1, k.name2, k.name3, k.filePosition, k.pieceNumber, {}};
    for (uint32_t i = 0; i < k.textCount; ++i)
        f.texts.push_back(k.texts[i].GetText());
    return f;
}

}  // namespace

TEST(PltCutReader, SearchListsPiecesWithPagesAndLabels)
{
    const std::string path = ThreePieces();
    DRV_PltCut d(path.c_str());
    ASSERT_EQ(1, d.IsOK());
    std::vector<Found> got;
    while (CLS_IOKUS* k = d.ReadNextKusEx(nullptr, nullptr, nullptr, nullptr)) {
        got.push_back(Take(*k));
        EXPECT_EQ(65535, k->code);
        EXPECT_STREQ("Oxford", k->name4);
        EXPECT_STREQ("shoes.sty", k->name6);
        EXPECT_EQ(0u, k->outlineCount) << "the search reads no points";
    }
    ASSERT_EQ(3u, got.size());
    EXPECT_EQ("vamp", got[0].name);
    EXPECT_EQ("38", got[0].size);
    EXPECT_EQ("F", got[0].width);
    EXPECT_EQ(1, got[0].page);
    EXPECT_EQ("quarter", got[1].name);
    EXPECT_EQ(2, got[1].page);
    EXPECT_EQ("vamp", got[2].name);
    EXPECT_EQ("39", got[2].size);
    EXPECT_EQ(4, got[2].page);
    // The source label belongs to the first piece only.
    EXPECT_EQ((std::vector<std::string>{"from the nest", "vamp label"}), got[0].texts);
    EXPECT_TRUE(got[1].texts.empty());
    // After the job record and the source label's four records.
    EXPECT_EQ(56u + 2 + 12 + (8 + 13) + 2, got[0].position);

    // After the end, one null; a fresh search starts over with page 1.
    EXPECT_EQ(nullptr, d.ReadNextKusEx(nullptr, nullptr, nullptr, nullptr));
    CLS_IOKUS* again = d.ReadKusEx(nullptr, nullptr, nullptr, nullptr, 0);
    ASSERT_NE(nullptr, again);
    EXPECT_EQ("vamp", std::string(again->name1));
    EXPECT_EQ(1, again->pieceNumber);

    // A piece by its offset.
    CLS_IOKUS* second = d.ReadKusEx(static_cast<long>(got[1].position));
    ASSERT_NE(nullptr, second);
    EXPECT_STREQ("quarter", second->name1);
}

TEST(PltCutReader, LabelBlocksCarryPositionAngleAndMode)
{
    const std::string path = ThreePieces();
    DRV_PltCut d(path.c_str());
    CLS_IOKUS* k = d.ReadNextKusEx(nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, k);
    ASSERT_EQ(2u, k->textCount);
    const CLS_OtherText& t = k->texts[1];
    EXPECT_FLOAT_EQ(12.5f, t.GetPosTxt_X());
    EXPECT_FLOAT_EQ(40.0f, t.GetPosTxt_Y());
    EXPECT_EQ(PLT_GENERALLABEL, t.GetRecord());
    EXPECT_EQ(1, t.GetMode());
    EXPECT_EQ(20, t.GetSize());

    // Directions of the label record become angles in degrees.
    struct Dir {
        int dx, dy;
        float degrees;
    };
    const std::vector<Dir> dirs = {{1000, 0, 0.0f},      {0, 1000, 90.0f},   {1000, 1000, 45.0f},
                                   {-1000, 0, 180.0f},   {1000, 500, 26.565f}, {0, -1000, -90.0f}};
    const std::string p2 = WriteFile("angles.cut", [&](DRV_PltCut& w) {
        Piece(w, "a", "1 1", [&] {
            Polygon(w, Square(0, 0, 10, true));
            for (const Dir& dir : dirs) {
                Up(w, 1, 1);
                w.W_GeneralLabel("x", dir.dx, dir.dy, 0, 10);
            }
        });
    });
    DRV_PltCut d2(p2.c_str());
    k = d2.ReadNextKusEx(nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, k);
    ASSERT_EQ(dirs.size(), k->textCount);
    for (size_t i = 0; i < dirs.size(); ++i)
        EXPECT_NEAR(dirs[i].degrees, k->texts[i].GetAngle(), 0.01) << dirs[i].dx << "," << dirs[i].dy;
}

TEST(PltCutReader, APieceKeepsFortyNineLabels)
{
    const std::string path = WriteFile("labels.cut", [](DRV_PltCut& w) {
        Piece(w, "many", "1 1", [&] {
            Polygon(w, Square(0, 0, 10, true));
            for (int i = 0; i < 60; ++i) {
                Up(w, float(i), 1);
                w.W_GeneralLabel(std::to_string(i).c_str(), 1000, 0, 0, 10);
            }
        });
    });
    DRV_PltCut d(path.c_str());
    CLS_IOKUS* k = d.ReadNextKusEx(nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, k);
    EXPECT_EQ(49u, k->textCount);
    EXPECT_STREQ("48", k->texts[48].GetText());
    EXPECT_STREQ("many", k->name1) << "the records after the dropped labels are still read";
}

TEST(PltCutReader, FiltersAndLookUpsByName)
{
    const std::string path = ThreePieces();
    DRV_PltCut d(path.c_str());
    struct Case {
        const char *name, *size, *width;
        const char* found;  // piece name and size, or null
        const char* foundSize;
        int page;
    };
    const std::vector<Case> cases = {
        {"quarter", nullptr, nullptr, "quarter", "38", 2},
        {"vamp", "39", nullptr, "vamp", "39", 4},
        {nullptr, nullptr, "G", "quarter", "38", 2},
        {"vamp", nullptr, nullptr, "vamp", "38", 1},
        {"heel", nullptr, nullptr, nullptr, nullptr, 0},
        {"vamp", "40", nullptr, nullptr, nullptr, 0},
    };
    for (int pass = 0; pass < 2; ++pass)  // the second pass goes through the name index
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name ? c.name : "-") + " " + (c.size ? c.size : "-"));
            CLS_IOKUS* k = d.ReadKusEx(c.name ? Str(c.name) : nullptr, c.size ? Str(c.size) : nullptr,
                                       c.width ? Str(c.width) : nullptr, nullptr, 0);
            if (!c.found) {
                EXPECT_EQ(nullptr, k);
                continue;
            }
            ASSERT_NE(nullptr, k);
            EXPECT_STREQ(c.found, k->name1);
            EXPECT_STREQ(c.foundSize, k->name2);
            EXPECT_EQ(c.page, k->pieceNumber);
            if (std::string(c.found) == "vamp" && std::string(c.foundSize) == "38")
                EXPECT_EQ(2u, k->textCount) << "the first piece keeps the source label";
            else
                EXPECT_EQ(0u, k->textCount) << "labels of skipped pieces do not carry over";
        }

    // Filtered continuation from the first piece finds the later one of the same name.
    d.ReadKusEx(nullptr, nullptr, nullptr, nullptr, 0);
    CLS_IOKUS* next = d.ReadNextKusEx(Str("vamp"), nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, next);
    EXPECT_STREQ("39", next->name2);
    EXPECT_EQ(nullptr, d.ReadNextKusEx(Str("vamp"), nullptr, nullptr, nullptr));
}

namespace {

// Appends the piece "heel" (one square of 30) over the job end; where it starts.
long WriteHeel(DRV_PltCut& w)
{
    const long at = w.GetAppendPos();
    w.Seek(at, 0);
    w.W_PieceStart();
    Polygon(w, Square(0, 0, 30, true));
    w.W_CUT_PieceDir("heel", "38 F", 0, 0, 1, 1);
    w.W_JobEnd();
    w.W_FileEnd();
    return at;
}

}  // namespace

TEST(PltCutReader, LookUpSeesPiecesAppendedLater)
{
    const std::string path = ThreePieces();
    {
        DRV_PltCut d(path.c_str());
        ASSERT_NE(nullptr, d.ReadKusEx(Str("quarter"), nullptr, nullptr, nullptr, 0));
        EXPECT_EQ(nullptr, d.ReadKusEx(Str("heel"), nullptr, nullptr, nullptr, 0));
        const long at = WriteHeel(d);
        CLS_IOKUS* k = d.ReadKusEx(Str("heel"), nullptr, nullptr, nullptr, 0);
        ASSERT_NE(nullptr, k);
        EXPECT_EQ(static_cast<uint32_t>(at), k->filePosition);
    }
}

namespace {

// A cut file assembled record by record, for layouts the writer would not make on its own.
struct Bytes {
    std::vector<uint8_t> b;
    void Add(const PLT_RecordBuf& r) { b.insert(b.end(), r.Data(), r.Data() + r.Size()); }
    void Empty(uint8_t type)
    {
        PLT_RecordBuf r(type);
        r.Finish();
        Add(r);
    }
    void Job()
    {
        PLT_RecordBuf r(PLT_JOB);
        for (int i = 0; i < 54; ++i)
            r.U8(0);
        r.Finish();
        Add(r);
    }
    void Point(uint16_t flags, float x, float y) { Add(drvtest::PointRecord(flags, x, y)); }
    void Square(float side)
    {
        Point(0, 0, 0);
        Point(1, 0, side);
        Point(1, side, side);
        Point(1, side, 0);
        Point(1, 0, 0);
    }
    void Dir(const char* name)
    {
        PLT_RecordBuf r(PLT_PIECEDIR);
        r.Text(name, PLT_DIR_NAME);
        r.Text("1 1", PLT_DIR_SIZEWIDTH);
        for (int i = 0; i < 4; ++i)
            r.F32(1.0f);
        r.Finish();
        Add(r);
    }
    // An unknown record that brings the file to `length` bytes (readers skip it).
    void PadTo(size_t length)
    {
        while (b.size() + 2 <= length) {
            PLT_RecordBuf r(30);
            while (b.size() + r.Size() < length && r.Size() < PLT_RECORD_MAX)
                r.U8(0);
            r.Finish();
            Add(r);
        }
    }
    std::string Save(const std::string& name) const
    {
        const std::string path = ScratchFile(name);
        EXPECT_TRUE(WriteBytes(path, b));
        return path;
    }
};

}  // namespace

TEST(PltCutReader, SeekBackAcrossABufferLoad)
{
    // The piece-start record that stops the search lies across the end of the first
    // 4000-byte load, or just at it: the next search begins exactly at its first byte.
    for (size_t at : {3999u, 4000u, 3998u}) {
        SCOPED_TRACE(at);
        Bytes f;
        f.Job();
        f.Empty(PLT_PIECESTART);
        f.Square(10);
        f.Dir("one");
        f.PadTo(at);
        f.Empty(PLT_PIECESTART);
        f.Square(20);
        f.Dir("two");
        f.Empty(PLT_JOBEND);
        f.Empty(PLT_FILEEND);
        ASSERT_EQ(PLT_PIECESTART, f.b[at]);
        const std::string path = f.Save("straddle.cut");
        DRV_PltCut d(path.c_str());
        ASSERT_NE(nullptr, d.ReadNextKusEx(nullptr, nullptr, nullptr, nullptr));
        EXPECT_EQ(static_cast<long>(at), d.Position());
        CLS_IOKUS* b = d.ReadNextKusEx(nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, b);
        EXPECT_STREQ("two", b->name1);
        EXPECT_EQ(static_cast<uint32_t>(at), b->filePosition);
        CLS_IOKUS piece = *b;
        ASSERT_NE(nullptr, d.ReadPointsEx2(piece));
        EXPECT_EQ(5u, piece.outlineBoundaryCount);
        EXPECT_FLOAT_EQ(20.0f, piece.boundaryBox.top);
    }
}

namespace {

// Forty pieces of three squares each: larger than one 4000-byte load.
std::string FortyPieces(const char* name)
{
    return WriteFile(name, [](DRV_PltCut& w) {
        for (int i = 0; i < 40; ++i) {
            const std::string piece = "piece" + std::to_string(i);
            Piece(w, piece.c_str(), "38 F", [&] {
                for (int k = 0; k < 3; ++k)
                    Polygon(w, Square(float(k), 0, 10, true));
            });
        }
    });
}

// Another driver appends the piece "heel" under its own lock; where it starts, -1 when the
// lock could not be had.
long AppendHeel(const std::string& path)
{
    DRV_PltCut other(path.c_str());
    if (other.Lock(0, -1) != 1)
        return -1;
    const long at = WriteHeel(other);
    other.UnLock();
    return at;
}

}  // namespace

TEST(PltCutReader, AWindowLeftBySeekIsNotTrustedAfterAnotherWriterAppended)
{
    // Larger than one 4000-byte load: the last load holds the job end. The reader seeks away
    // and back into it, as the point reader does for every piece; meanwhile another driver
    // appended a piece over that job end.
    const std::string path = FortyPieces("window.cut");
    DRV_PltCut d(path.c_str());
    ASSERT_EQ(1, d.IsOK());
    int listed = 0;
    while (d.ReadNextKusEx(nullptr, nullptr, nullptr, nullptr))
        ++listed;
    EXPECT_EQ(40, listed);
    const long at = AppendHeel(path);
    ASSERT_GT(at, 8000);
    d.Seek(0, 0);
    CLS_IOKUS* k = d.ReadKusEx(at);
    ASSERT_NE(nullptr, k);
    EXPECT_STREQ("heel", k->name1);
    CLS_IOKUS piece = *k;
    ASSERT_NE(nullptr, d.ReadPointsEx2(piece));
    EXPECT_FLOAT_EQ(30.0f, piece.boundaryBox.top);
}

TEST(PltCutReader, AListingGoesOnIntoPiecesAppendedWhileItRan)
{
    // The listing has read ahead to the job end when another driver appends a piece over it,
    // and holds no lock between its calls: the rest of the listing and the new piece follow.
    const std::string path = FortyPieces("growing.cut");
    DRV_PltCut d(path.c_str());
    ASSERT_EQ(1, d.IsOK());
    std::vector<std::string> names;
    for (int i = 0; i < 30; ++i) {
        CLS_IOKUS* k = d.ReadNextKusEx(nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(nullptr, k);
        names.push_back(k->name1);
        CLS_IOKUS piece = *k;
        ASSERT_NE(nullptr, d.ReadPointsEx2(piece));
    }
    ASSERT_GT(AppendHeel(path), 0);
    while (CLS_IOKUS* k = d.ReadNextKusEx(nullptr, nullptr, nullptr, nullptr)) {
        names.push_back(k->name1);
        CLS_IOKUS piece = *k;
        ASSERT_NE(nullptr, d.ReadPointsEx2(piece));
        EXPECT_FLOAT_EQ(names.back() == "heel" ? 30.0f : 10.0f, piece.boundaryBox.top) << names.back();
    }
    ASSERT_EQ(41u, names.size());
    EXPECT_EQ("piece39", names[39]);
    EXPECT_EQ("heel", names[40]);
}

TEST(PltCutReader, PiecesReadInAnyOrderByTheirPositions)
{
    // As an order is loaded: the points of every piece by its position, in an order of their
    // own, forwards, backwards and jumping, each as a reader of that piece alone reads it.
    const std::string path = FortyPieces("anyorder.cut");
    std::vector<CLS_IOKUS> listed;
    {
        DRV_PltCut d(path.c_str());
        while (CLS_IOKUS* k = d.ReadNextKusEx(nullptr, nullptr, nullptr, nullptr))
            listed.push_back(*k);
    }
    ASSERT_EQ(40u, listed.size());
    auto alone = [&](size_t i) {
        DRV_PltCut d(path.c_str());
        CLS_IOKUS piece = listed[i];
        EXPECT_NE(nullptr, d.ReadPointsEx2(piece));
        return piece;
    };
    std::vector<size_t> order;
    for (size_t i = 0; i < listed.size(); ++i)
        order.push_back(i);
    for (size_t i = listed.size(); i-- > 0;)
        order.push_back(i);
    std::mt19937 rng(40);
    for (int i = 0; i < 80; ++i)
        order.push_back(rng() % listed.size());
    DRV_PltCut d(path.c_str());
    for (size_t i : order) {
        SCOPED_TRACE(i);
        CLS_IOKUS piece = listed[i];
        ASSERT_NE(nullptr, d.ReadPointsEx2(piece));
        const CLS_IOKUS expected = alone(i);
        ASSERT_EQ(expected.outlineCount, piece.outlineCount);
        EXPECT_EQ(expected.outlineBoundaryCount, piece.outlineBoundaryCount);
        EXPECT_EQ(0, std::memcmp(expected.outline, piece.outline, sizeof(*piece.outline) * piece.outlineCount));
    }
}

namespace {

// Pieces of `points` points on a circle each, named piece0, piece1 ...
std::string CirclePieces(const char* name, int pieces, int points)
{
    return WriteFile(name, [&](DRV_PltCut& w) {
        for (int i = 0; i < pieces; ++i) {
            const std::string piece = "piece" + std::to_string(i);
            Piece(w, piece.c_str(), "38 F", [&] {
                std::vector<tagFPOINT> c;
                for (int k = 0; k < points; ++k) {
                    const double a = -2.0 * 3.14159265358979 * k / points;
                    c.push_back({float(100 + i + 50 * std::cos(a)), float(100 + 50 * std::sin(a))});
                }
                Polygon(w, c);
            });
        }
    });
}

}  // namespace

TEST(PltCutReader, AFileReadThroughIsReadInAFewLargeBlocks)
{
    // 150 pieces, about 380 KB: the listing with every piece's points reads on from its
    // window, each load eight times the one before; the pieces come out as a reader of each
    // alone reads them.
    const std::string path = CirclePieces("blocks.cut", 150, 200);
    ProbeDriver d(path.c_str());
    ASSERT_EQ(15000, d.Capacity());
    int n = 0;
    while (CLS_IOKUS* k = d.ReadNextKusEx(nullptr, nullptr, nullptr, nullptr)) {
        CLS_IOKUS piece = *k;
        ASSERT_NE(nullptr, d.ReadPointsEx2(piece));
        if (n % 37 == 0) {
            DRV_PltCut alone(path.c_str());
            CLS_IOKUS fresh = *k;
            ASSERT_NE(nullptr, alone.ReadPointsEx2(fresh));
            ASSERT_EQ(fresh.outlineCount, piece.outlineCount);
            EXPECT_EQ(0, std::memcmp(fresh.outline, piece.outline, sizeof(*piece.outline) * piece.outlineCount));
        }
        ++n;
    }
    EXPECT_EQ(150, n);
    // 15,000 bytes at the opening, then 120,000, then the rest (a load of the opening's size
    // each time would take about 40).
    EXPECT_LE(d.Loads(), 3u);
}

namespace {

// As CirclePieces with the centre of piece i at (x + i, 100), but the records put together
// here and written at once: a file of a few MB written record by record through the writer
// takes many seconds.
std::string LargeCircleFile(const char* name, int pieces, int points, float x)
{
    std::vector<uint8_t> b = JobBytes(0, std::vector<uint8_t>(54, 0));
    const std::vector<uint8_t> ends(b.end() - 4, b.end());
    b.resize(b.size() - ends.size());
    auto add = [&](const PLT_RecordBuf& r) { b.insert(b.end(), r.Data(), r.Data() + r.Size()); };
    for (int i = 0; i < pieces; ++i) {
        PLT_RecordBuf start(PLT_PIECESTART);
        start.Finish();
        add(start);
        for (int k = 0; k <= points; ++k) {
            const double a = -2.0 * 3.14159265358979 * (k % points) / points;
            add(drvtest::PointRecord(k ? 1 : 0, float(x + i + 50 * std::cos(a)), float(100 + 50 * std::sin(a))));
        }
        PLT_RecordBuf dir(PLT_PIECEDIR);
        dir.Text(("piece" + std::to_string(i)).c_str(), PLT_DIR_NAME);
        dir.Text("38 F", PLT_DIR_SIZEWIDTH);
        for (int v = 0; v < 4; ++v)
            dir.F32(1.0f);
        dir.Finish();
        add(dir);
    }
    b.insert(b.end(), ends.begin(), ends.end());
    const std::string path = ScratchFile(name);
    EXPECT_TRUE(WriteBytes(path, b));
    return path;
}

// Whether got is the piece as a driver reading alone read it (want).
bool SamePiece(const CLS_IOKUS& want, const CLS_IOKUS& got)
{
    return std::strcmp(want.name1, got.name1) == 0 && want.outlineCount == got.outlineCount &&
           want.outlineBoundaryCount == got.outlineBoundaryCount &&
           std::memcmp(want.outline, got.outline, sizeof(*got.outline) * got.outlineCount) == 0;
}

// The next piece of d with its points; false at the end.
bool NextWithPoints(DRV_PltCut& d, CLS_IOKUS& piece)
{
    CLS_IOKUS* k = d.ReadNextKusEx(nullptr, nullptr, nullptr, nullptr);
    if (!k)
        return false;
    piece = *k;
    return d.ReadPointsEx2(piece) != nullptr;
}

}  // namespace

TEST(PltCutReader, DriversReadingAtOnceKeepTheirOwnWindows)
{
    // Two files of 1.7 MB, read through in the full window, which a driver done with it leaves
    // for the next driver of the process: drivers reading at once, in turn on one thread and
    // on two threads, each get their own file's pieces as a driver reading alone gets them.
    const int pieces = 120;
    const std::string paths[2] = {LargeCircleFile("atonce0.cut", pieces, 1200, 100),
                                  LargeCircleFile("atonce1.cut", pieces, 1200, 5000)};
    std::vector<CLS_IOKUS> alone[2];
    for (int f = 0; f < 2; ++f) {
        DRV_PltCut d(paths[f].c_str());
        CLS_IOKUS piece;
        while (NextWithPoints(d, piece))
            alone[f].push_back(piece);
        ASSERT_EQ(size_t(pieces), alone[f].size());
    }
    ASSERT_FALSE(SamePiece(alone[0][3], alone[1][3])) << "the two files hold other points";

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("in turn, round " + std::to_string(round));
        ProbeDriver d0(paths[0].c_str()), d1(paths[1].c_str());
        CLS_IOKUS p0, p1;
        for (size_t i = 0; i < size_t(pieces); ++i) {
            ASSERT_TRUE(NextWithPoints(d0, p0) && NextWithPoints(d1, p1)) << i;
            ASSERT_TRUE(SamePiece(alone[0][i], p0)) << "first file, piece " << i;
            ASSERT_TRUE(SamePiece(alone[1][i], p1)) << "second file, piece " << i;
            ASSERT_NE(d0.Window(), d1.Window()) << i;
        }
    }

    int wrong[2] = {0, 0}, read[2] = {0, 0};
    auto reader = [&](int f) {
        for (int round = 0; round < 4; ++round) {
            DRV_PltCut d(paths[f].c_str());
            CLS_IOKUS piece;
            for (size_t i = 0; NextWithPoints(d, piece); ++i, ++read[f])
                if (i >= alone[f].size() || !SamePiece(alone[f][i], piece))
                    ++wrong[f];
        }
    };
    std::thread first(reader, 0), second(reader, 1);
    first.join();
    second.join();
    for (int f = 0; f < 2; ++f) {
        EXPECT_EQ(4 * pieces, read[f]) << "file " << f << " on its own thread";
        EXPECT_EQ(0, wrong[f]) << "file " << f << " on its own thread";
    }
}

TEST(PltCutReader, TheReadAheadIsNotSeenByOthersOnTheFile)
{
    // The listing and point reading of the order manager, while other code reads, writes and
    // moves on the same file: through the driver's base classes (its own handle) and through a
    // file object of its own. Each sees the file as it would without the read-ahead.
    const std::string path = CirclePieces("others.cut", 150, 200);
    const std::vector<uint8_t> bytes = ReadBytes(path);
    ASSERT_GT(bytes.size(), 300000u);
    DRV_PltCut d(path.c_str());
    ASSERT_EQ(1, d.IsOK());
    DRV_FileFather& raw = d;
    CLS_BFile& base = d;
    CLS_BFile other;
    ASSERT_EQ(1, other.Open(path.c_str(), OPEN_EXISTING, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, 0));
    std::vector<uint32_t> starts;
    int n = 0;
    while (CLS_IOKUS* k = d.ReadNextKusEx(nullptr, nullptr, nullptr, nullptr)) {
        SCOPED_TRACE(n);
        ASSERT_EQ("piece" + std::to_string(n), std::string(k->name1));
        starts.push_back(k->filePosition);
        // The file stands where the driver stands; its length is the file's.
        const long at = static_cast<long>(base.GetPosition());
        EXPECT_EQ(at, d.Position());
        EXPECT_EQ(bytes.size(), base.GetLength());
        // The other file object finds the piece where the listing says it starts.
        uint8_t h[2] = {};
        ASSERT_EQ(int32_t(k->filePosition), other.Seek(int32_t(k->filePosition), FILE_BEGIN));
        ASSERT_EQ(2, other.Read(h, 2));
        EXPECT_EQ(PLT_PIECESTART, h[0]);
        EXPECT_EQ(bytes.size(), other.GetLength());
        CLS_IOKUS piece = *k;
        ASSERT_NE(nullptr, d.ReadPointsEx2(piece));
        EXPECT_EQ(201u, piece.outlineCount);
        EXPECT_EQ(at, static_cast<long>(base.GetPosition()));
        if (n % 7 == 3) {
            // Two bytes read through the base class: the driver goes on after them.
            ASSERT_EQ(2, raw.Read(h, 2));
            EXPECT_EQ(bytes[size_t(at)], h[0]);
            EXPECT_EQ(bytes[size_t(at) + 1], h[1]);
            EXPECT_EQ(at + 2, d.Position());
            EXPECT_EQ(at, d.Seek(-2, 1));
        }
        ++n;
    }
    ASSERT_EQ(150, n);

    // A move through the base class: the driver reads on from there.
    ASSERT_EQ(int32_t(starts[40]), base.Seek(int32_t(starts[40]), FILE_BEGIN));
    CLS_IOKUS* k = d.ReadNextKusEx(nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, k);
    EXPECT_STREQ("piece40", k->name1);
    // The name of piece 41 (its direction record ends the piece) written over through the
    // base class, the position put back as it was: the driver reads what was written.
    const long dir = long(starts[42]) - long(PLT_PIECEDIR_SIZE);
    ASSERT_EQ(PLT_PIECEDIR, bytes[size_t(dir)]);
    const long was = d.Position();
    d.Seek(dir + 2, 0);
    ASSERT_EQ(4, raw.Write("HEEL", 4));
    ASSERT_EQ(int32_t(was), base.Seek(int32_t(was), FILE_BEGIN));
    k = d.ReadNextKusEx(nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, k);
    EXPECT_STREQ("HEELe41", k->name1);
    char name[5] = {};
    other.Seek(int32_t(dir + 2), FILE_BEGIN);
    ASSERT_EQ(4, other.Read(name, 4));
    EXPECT_STREQ("HEEL", name);
}

TEST(PltCutReader, NetworkFileIsReadThroughACopyAndGetsItsChanges)
{
    const std::string share = drvtest::Scratch() + "\\share";
    CreateDirectoryA(share.c_str(), nullptr);
    const std::string unix = svtest::WineUnixPath(share + "\\");
    ASSERT_FALSE(unix.empty());
    ASSERT_TRUE(svtest::DefineWineDrive('r', unix.c_str()));
    struct Undefine {
        ~Undefine() { svtest::DefineWineDrive('r', nullptr); }
    } undefine;
    ASSERT_EQ(UINT(DRIVE_REMOTE), GetDriveTypeA("R:\\"));

    const std::string local = share + "\\order.cut";
    ASSERT_TRUE(WriteBytes(local, ReadBytes(ThreePieces())));
    const std::vector<uint8_t> before = ReadBytes(local);
    auto count = [](const char* path) {
        DRV_PltCut d(path);
        int n = 0;
        while (d.ReadNextKusEx(nullptr, nullptr, nullptr, nullptr))
            ++n;
        return n;
    };
    EXPECT_EQ(3, count("R:\\order.cut"));
    EXPECT_EQ(before, ReadBytes(local)) << "reading leaves the network file alone";

    std::string work;
    {
        ProbeDriver d("R:\\order.cut");
        ASSERT_EQ(1, d.IsOK());
        work = d.WorkName();
        EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(work.c_str())) << work;
        EXPECT_NE(std::string::npos, work.find("Drv")) << "a local working copy";
        ASSERT_EQ(1, d.IsWrite());
        d.Seek(d.GetAppendPos(), 0);
        d.W_PieceStart();
        Polygon(d, Square(0, 0, 30, true));
        d.W_CUT_PieceDir("heel", "38 F", 0, 0, 1, 1);
        d.W_JobEnd();
        d.W_FileEnd();
        EXPECT_EQ(before, ReadBytes(local)) << "the changes go back when the driver is done";
    }
    EXPECT_EQ(4, count(local.c_str())) << "the appended piece reached the network file";

    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(work.c_str())) << "the copy is removed";
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((share + "\\Drv*.tmp").c_str(), &fd);
    EXPECT_EQ(INVALID_HANDLE_VALUE, h) << "nothing is left beside the network file";
    if (h != INVALID_HANDLE_VALUE)
        FindClose(h);
}

TEST(PltCutReader, PlotFilesWithPieceHeaders)
{
    Bytes f;
    PLT_RecordBuf job(PLT_JOBHEADER);
    for (int i = 0; i < 78; ++i)
        job.U8(i >= 4 && i < 8 ? "Pump"[i - 4] : 0);
    job.I16(2);
    job.Finish();
    f.Add(job);
    auto header = [&](const char* name, const char* sw) {
        PLT_RecordBuf r(PLT_PIECEHEADER);
        r.Text(name, PLT_DIR_NAME);
        r.Text(sw, PLT_DIR_SIZEWIDTH);
        r.Finish();
        f.Add(r);
    };
    header("toe", "38 F");
    f.Point(0, 0, 0);
    f.Point(1, 0, 10);
    f.Point(1, 10, 10);
    f.Point(1, 0.02f, 0.01f);  // within 3 raw units of the start
    f.Point(0, 50, 50);         // a pen-up move after the last stroke
    header("heel", "39 G");
    f.Square(5);
    f.Empty(PLT_JOBEND);
    f.Empty(PLT_FILEEND);
    DRV_PltCut d(f.Save("plot.cut").c_str());
    ASSERT_EQ(1, d.IsOK());
    EXPECT_EQ(1, d.GetFileKind());
    EXPECT_EQ(2, d.GetNumPieces());
    EXPECT_STREQ("Pump", d.GetStyleName());
    CLS_IOKUS* k = d.ReadNextKusEx(nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, k);
    EXPECT_STREQ("toe", k->name1);
    EXPECT_STREQ("38", k->name2);
    EXPECT_STREQ("F", k->name3);
    CLS_IOKUS toe = *k;
    ASSERT_NE(nullptr, d.ReadPointsEx(toe));
    EXPECT_EQ(4u, toe.outlineBoundaryCount);
    EXPECT_EQ(5u, toe.outlineCount);
    ASSERT_EQ(2u, toe.textCount);
    EXPECT_STREQ("38 F", toe.texts[1].GetText());
    EXPECT_FLOAT_EQ(-250.0f, toe.texts[1].GetPosTxt_Y());
    k = d.ReadNextKusEx(Str("heel"), nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, k);
    EXPECT_STREQ("39", k->name2);
    EXPECT_EQ(nullptr, d.ReadNextKusEx(nullptr, nullptr, nullptr, nullptr));
}
