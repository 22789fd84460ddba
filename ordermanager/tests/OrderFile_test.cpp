// The order file: header, records, stored copies, loading and saving, nests, damaged files.
#include "ordermanager/tests/OrderFileTestUtil.h"
#include "nesting/station/model/HN_CLS_IOKUS.h"
#include "runtime/Log.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

using namespace ordertest;

namespace {

class OrderFileTest : public ::testing::Test {
protected:
    std::string dir;
    char oldDir[MAX_PATH] = {};
    void SetUp() override
    {
        static int n = 0;
        dir = svtest::TempDir() + "\\orderfile" + std::to_string(++n);
        CreateDirectoryA(dir.c_str(), nullptr);
        GetCurrentDirectoryA(MAX_PATH, oldDir);
        SetCurrentDirectoryA(dir.c_str());  // relative cut-file names for byte-stable files
    }
    void TearDown() override { SetCurrentDirectoryA(oldDir); }
    std::string Path(const std::string& name) const { return dir + "\\" + name; }

    // Two pieces of one style in sizes 8 and 7,5, from one cut file "STYLE.CUT".
    void BuildTwoPieces(CLS_Order& o)
    {
        auto recs = WriteCutFile("STYLE.CUT", "ABC",
                                 {{"VAMP", "8", "F", 0, 0, 100, 9},
                                  {"VAMP", "7,5", "F", 10, 10, 90, 7},
                                  {"QUARTER", "8", "F", 200, 0, 50, 5}});
        Import(o, "STYLE.CUT", "ABC", recs);
        o.prototype = 1;
        *o.files->date = CLS_String("17/12/26");
        o.files->materialName = CLS_String("LEATHER");
        o.files->leatherName = CLS_String("CALF");
        o.files->materialText = CLS_String("black box calf");
        CLS_OrderPieces& ps = *o.pieces;
        CLS_String s8("8"), s75("7,5"), wF("F");
        ps.SetQuantities(0, &s8, &wF, 3, 4, 5);
        ps.SetQuantities(0, &s75, &wF, 6, 7, 8);
        ps.SetCutCounts(0, &s8, &wF, 1, 2);
        ps.SetType(1, 4);
        ps.SetOriginalCount(1, 3);
        ps.SetFlippedCount(1, 0);
        ps.SetMaterialIndex(1, 2);
        PIECE_INFO info = EmptyPieceInfo();
        strcpy(info.NAME, "Nappa");
        strcpy(info.CODE, "N-1");
        info.ARREA = 3.0f;
        info.DBFCODE = 42;
        ps.SetInfo(info, 0);
    }

    // The file's bytes with a nest of two pieces before the end record.
    std::string WithNest(const std::string& bytes, int nests = 1)
    {
        const std::string part = Path("nestpart.bin");
        {
            CLS_OrderFile w;
            EXPECT_EQ(1, w.CreateForWriting(part.c_str()));
            for (int q = 0; q < nests; ++q) {
                HN_NESTHEADER h = {};
                h.tableSide = 1 + q;
                h.workArea = LRECT(-10, 2000, 3000, 5);
                h.materialWidth = 1500;
                h.materialLength = 2500;
                h.gap = 1.25f;
                h.calibFile = const_cast<char*>("C:\\calib\\SV_Calib.bin");
                h.calibSet = const_cast<char*>("Set A");
                h.materialFile = const_cast<char*>("C:\\hides\\DefaultL");
                EXPECT_EQ(1, w.WriteNestRecord(h, 2));
                for (int i = 0; i < 2; ++i) {
                    HN_CLS_IOKUS r;
                    r.SetName(i ? "QUARTER" : "VAMP", "8", "F", "ABC");
                    r.angle = 90.0f * float(i + q);
                    r.gap = 0.5f;
                    r.flags = 0x00010809u;  // only the low 16 bits are kept
                    r.fullBox = FRECT(1.0f + float(i), 100.0f, 50.0f, 2.0f);
                    r.materialIndex = i ? -1 : 3;
                    EXPECT_EQ(1, w.WriteNestPieceRecord(r));
                }
                EXPECT_EQ(1, w.WriteNestEndRecord());
            }
        }
        const std::string nest = ReadBytes(part).substr(27);
        EXPECT_EQ(bytes.substr(bytes.size() - 3), std::string("\xB9\0\0", 3));
        return bytes.substr(0, bytes.size() - 3) + nest + bytes.substr(bytes.size() - 3);
    }

    int Load(CLS_Order& o, const std::string& path) { return LoadOrder(o, nullptr, path.c_str()); }
    int Save(CLS_Order& o, const std::string& path, int mode = 0)
    {
        SetFileName(o, path);
        return SaveOrder(o, nullptr, mode);
    }
};

std::string GoldenPath(const char* name)
{
    return svtest::SourceDir() + "\\data\\" + name;
}

}  // namespace

TEST_F(OrderFileTest, EmptyFileHeaderIsGolden)
{
    const std::string p = Path("new.ord");
    {
        CLS_OrderFile f;
        ASSERT_EQ(1, f.CreateForWriting(p.c_str()));
    }
    const std::string expected("\x00\x19Order 2000  File\x00\x00\x00\x80\x3F\x1B\x00\x00\x00", 27);
    EXPECT_EQ(ReadBytes(p), expected);
    EXPECT_EQ(ReadBytes(GoldenPath("empty.ord")), expected);

    // An order saved with nothing in it loads as an empty order.
    CLS_Order empty;
    ASSERT_EQ(1, Save(empty, Path("nothing.ord")));
    CLS_Order back;
    ASSERT_EQ(1, Load(back, Path("nothing.ord")));
    EXPECT_EQ(back.pieces->GetCount(), 0u);
    EXPECT_EQ(back.files->currentFile, -1);
    // Only the header: still an order, with no records.
    CLS_Order bare;
    ASSERT_EQ(1, Load(bare, p));
    EXPECT_EQ(bare.pieces->GetCount(), 0u);
}

TEST_F(OrderFileTest, SaveLoadRoundTripAndGolden)
{
    CLS_Order o;
    BuildTwoPieces(o);
    ASSERT_EQ(1, Save(o, Path("two.ord")));
    EXPECT_EQ(o.files->cutFiles.GetDataPos(0), 27);
    const int32_t cutSize = int32_t(ReadBytes("STYLE.CUT").size());
    EXPECT_EQ(o.files->cutFiles.GetDataSize(0), cutSize);
    EXPECT_EQ(o.nestPosition, 0);

    // With a nest spliced in: loading finds it, saving again carries it over byte for byte.
    const std::string golden = WithNest(ReadBytes(Path("two.ord")));
    WriteBytes(Path("nest.ord"), golden);
    CLS_Order loaded;
    ASSERT_EQ(1, Load(loaded, Path("nest.ord")));
    EXPECT_GT(loaded.nestPosition, 27 + cutSize);
    SetFileName(loaded, Path("nest.ord"));
    ASSERT_EQ(1, SaveOrder(loaded, nullptr, 0));
    EXPECT_EQ(ReadBytes(Path("nest.ord")), golden);
    WriteBytes(std::string(SV_TEST_BINARY_DIR) + "/two_pieces.out.ord", golden);  // for the outside reader
    const std::string stored = ReadBytes(GoldenPath("two_pieces.ord"));
    EXPECT_EQ(stored, golden) << "tests/data/two_pieces.ord differs from what is written now";

    // The model came back.
    CLS_Order expect;
    BuildTwoPieces(expect);
    ASSERT_EQ(loaded.pieces->GetCount(), 2u);
    EXPECT_EQ(Outlines(*loaded.pieces), SourceOutlines(*expect.pieces));
    EXPECT_EQ(loaded.pieces->GetVariant(0, 0)->outlineBoundaryCount, 9u);
    for (int i = 0; i < 2; ++i) {
        const CLS_OrderPiece* a = loaded.pieces->GetPiece(i);
        const CLS_OrderPiece* b = expect.pieces->GetPiece(i);
        EXPECT_STREQ(a->name.c_str(), b->name.c_str());
        EXPECT_EQ(a->type, b->type);
        EXPECT_EQ(a->originalCount, b->originalCount);
        EXPECT_EQ(a->flippedCount, b->flippedCount);
        EXPECT_EQ(a->materialIndex, b->materialIndex);
        EXPECT_EQ(0, memcmp(&a->info, &b->info, sizeof a->info));
        ASSERT_EQ(a->GetVariantCount(), b->GetVariantCount());
        for (int j = 0; j < a->GetVariantCount(); ++j) {
            const CLS_PieceVariant* va = a->variants.GetAt(j);
            const CLS_PieceVariant* vb = b->variants.GetAt(j);
            EXPECT_STREQ(a->sizes.GetName(j), b->sizes.GetName(j));
            EXPECT_STREQ(va->name4, "ABC");
            EXPECT_STREQ(va->name5, "STYLE.CUT");
            EXPECT_EQ(va->filePosition, vb->filePosition);
            EXPECT_EQ(va->originals, vb->originals);
            EXPECT_EQ(va->flipped, vb->flipped);
            EXPECT_EQ(va->pairs, vb->pairs);
            EXPECT_EQ(va->dieBreak, vb->dieBreak);
            EXPECT_EQ(va->cutOriginals, vb->cutOriginals);
            EXPECT_EQ(va->cutFlipped, vb->cutFlipped);
        }
    }
    EXPECT_EQ(loaded.prototype, 1);
    EXPECT_STREQ(loaded.files->date->c_str(), "17/12/26");
    EXPECT_STREQ(loaded.files->materialName.c_str(), "LEATHER");
    EXPECT_STREQ(loaded.files->leatherName.c_str(), "CALF");
    EXPECT_STREQ(loaded.files->materialText.c_str(), "black box calf");
    EXPECT_EQ(loaded.files->currentFile, 0);
    EXPECT_STREQ(loaded.files->styles.GetName(0), "ABC");
    // The order's lists are sorted after a load.
    EXPECT_STREQ(loaded.sizes->GetName(0), "7,5");
    EXPECT_STREQ(loaded.sizes->GetName(1), "8");

    // The nest as stored.
    HN_NESTHEADER nests[2] = {};
    int count = 0;
    ASSERT_EQ(1, ReadNestFromOrder(loaded, nullptr, Path("nest.ord").c_str(), nests, 2, &count));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(nests[0].tableSide, 1);
    EXPECT_EQ(nests[0].workArea.left, -10);
    EXPECT_EQ(nests[0].workArea.top, 2000);
    EXPECT_EQ(nests[0].materialLength, 2500);
    EXPECT_EQ(nests[0].gap, 1.25f);
    EXPECT_STREQ(nests[0].calibSet, "Set A");
    EXPECT_STREQ(nests[0].materialFile, "C:\\hides\\DefaultL");
    ASSERT_EQ(nests[0].pieceCount, 2);
    const HN_CLS_IOKUS* r = nests[0].pieces[1];
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(nests[0].pieces[2], nullptr);
    EXPECT_STREQ(r->name1, "QUARTER");
    EXPECT_STREQ(r->name4, "ABC");
    EXPECT_EQ(r->angle, 90.0f);
    EXPECT_EQ(r->gap, 0.5f);
    EXPECT_EQ(r->flags, 0x0809u);
    EXPECT_EQ(r->materialIndex, -1);
    EXPECT_EQ(r->fullBox.left, 2.0f);
    EXPECT_EQ(nests[0].pieces[0]->materialIndex, 3);
    ReleaseNestHeader(nests[0]);
}

// The nest records of an order file are checked as a nest file's: a nest whose header gap or a
// piece's box, angle or gap is no number or lies beyond what a cut file holds is refused whole,
// the log naming the field (and the piece); the order's other nest stays. Within reach, the value
// reads back.
TEST_F(OrderFileTest, NestRecordsWithANumberOutOfReachAreRefusedByField)
{
    CLS_Order o;
    BuildTwoPieces(o);
    ASSERT_EQ(1, Save(o, Path("two.ord")));
    const std::string bytes = WithNest(ReadBytes(Path("two.ord")), 2);
    WriteBytes(Path("fields.ord"), bytes);
    CLS_Order loaded;
    ASSERT_EQ(1, Load(loaded, Path("fields.ord")));
    // The first nest's header record, then its two piece records (head 3 bytes each).
    const size_t header = size_t(loaded.nestPosition) + 3, second = header + 4343 + 3 + 169 + 3;
    ASSERT_EQ(uint8_t(bytes[header - 3]), 186);
    ASSERT_EQ(uint8_t(bytes[second - 3]), 187);
    using Piece = HN_CLS_IOKUS;
    struct Field {
        const char* name;
        size_t at;  // of the float in the file
        bool piece;
        std::function<float(const HN_NESTHEADER&, const Piece&)> get;  // as read
    } fields[] = {
        {"gap", header + 25, false, [](const HN_NESTHEADER& h, const Piece&) { return h.gap; }},
        {"angle", second + 0, true, [](const HN_NESTHEADER&, const Piece& p) { return p.angle; }},
        {"gap", second + 4, true, [](const HN_NESTHEADER&, const Piece& p) { return p.gap; }},
        {"box", second + 10, true, [](const HN_NESTHEADER&, const Piece& p) { return p.fullBox.left; }},
        {"box", second + 22, true, [](const HN_NESTHEADER&, const Piece& p) { return p.fullBox.bottom; }},
    };
    const float values[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), 3.4e38f, 2.0e7f};
    const std::string log = Path("fields.log");
    for (const Field& f : fields) {
        for (const float v : values) {
            SCOPED_TRACE(std::string(f.name) + " = " + std::to_string(v));
            std::string damaged = bytes;
            memcpy(&damaged[f.at], &v, sizeof v);
            WriteBytes(Path("fields.ord"), damaged);
            DeleteFileA(log.c_str());
            log_init("fields", log.c_str(), 0, 1, 0, 0);
            HN_NESTHEADER nests[2] = {};
            int count = 0;
            const int read = ReadNestFromOrder(loaded, nullptr, Path("fields.ord").c_str(), nests, 2, &count);
            log_close();
            const std::string said = ReadBytes(log);
            EXPECT_EQ(1, read);
            if (std::fabs(double(v)) < 2.1e7) {
                ASSERT_EQ(2, count);
                EXPECT_EQ(v, f.get(nests[0], *nests[0].pieces[1]));
            } else {
                ASSERT_EQ(1, count);
                EXPECT_EQ(2, nests[0].tableSide) << "the other nest stays";
                EXPECT_EQ(2, nests[0].pieceCount);
                EXPECT_NE(std::string::npos, said.find("nest 1 refused")) << said;
                EXPECT_NE(std::string::npos, said.find(std::string("its ") + f.name + " is no number")) << said;
                EXPECT_EQ(f.piece, said.find("\"QUARTER\"") != std::string::npos) << said;
            }
            for (int i = 0; i < count; ++i)
                ReleaseNestHeader(nests[i]);
        }
    }
}

// An order whose records fill many of the blocks the save sends them in: saved, given nests,
// loaded and saved again, it comes back byte for byte, the nests where the file had them.
TEST_F(OrderFileTest, ManyPiecesSaveAcrossRecordBlocks)
{
    CLS_Order o;
    BuildTwoPieces(o);
    for (int i = 0; i < 600; ++i) {
        const int at = o.pieces->Duplicate(i % 2);
        ASSERT_GE(at, 0);
        ASSERT_GE(o.pieces->SetName((std::string(o.pieces->GetName(i % 2)) + "-" + std::to_string(i)).c_str(), at),
                  0);
    }
    ASSERT_EQ(1, Save(o, Path("many.ord")));
    const std::string bytes = ReadBytes(Path("many.ord"));
    ASSERT_GT(bytes.size(), size_t(4 * 64 * 1024)) << "the records span several blocks";
    const std::string golden = WithNest(bytes, 2);
    WriteBytes(Path("many.ord"), golden);
    CLS_Order loaded;
    ASSERT_EQ(1, Load(loaded, Path("many.ord")));
    ASSERT_EQ(loaded.pieces->GetCount(), o.pieces->GetCount());
    for (uint32_t i = 0; i < o.pieces->GetCount(); ++i) {
        EXPECT_STREQ(loaded.pieces->GetName(int(i)), o.pieces->GetName(int(i)));
        EXPECT_EQ(loaded.pieces->GetPiece(int(i))->GetVariantCount(), o.pieces->GetPiece(int(i))->GetVariantCount());
    }
    const int32_t nestAt = loaded.nestPosition;
    SetFileName(loaded, Path("many.ord"));
    ASSERT_EQ(1, SaveOrder(loaded, nullptr, 0));
    EXPECT_EQ(loaded.nestPosition, nestAt);
    EXPECT_EQ(ReadBytes(Path("many.ord")), golden);
    SetFileName(loaded, Path("copy.ord"));
    *loaded.files->previousFileName = CLS_FileName(Path("many.ord").c_str());
    ASSERT_EQ(1, SaveOrder(loaded, nullptr, -4));
    EXPECT_EQ(ReadBytes(Path("copy.ord")), golden);
}

TEST_F(OrderFileTest, FieldCasesFromTheFormat)
{
    struct Case {
        const char* what;
        std::function<void(std::string&)> patch;  // on the saved bytes
        std::function<void(CLS_Order&)> setUp;    // before saving
        std::function<void(const CLS_Order&)> check;
    };
    auto none = [](std::string&) {};
    auto nothing = [](CLS_Order&) {};
    const Case cases[] = {
        {"old signature", [](std::string& b) { memcpy(&b[2], "QLT Order95 File", 16); }, nothing,
         [](const CLS_Order& o) { EXPECT_EQ(o.pieces->GetCount(), 2u); }},
        {"version 2.0 reads empty", [](std::string& b) { memcpy(&b[19], "\x00\x00\x00\x40", 4); }, nothing,
         [](const CLS_Order& o) { EXPECT_EQ(o.pieces->GetCount(), 0u); EXPECT_EQ(o.files->cutFiles.GetCount(), 0); }},
        {"unknown tag skipped", [](std::string& b) {
             const std::string rec("\xC8\x05\x00" "abcde", 8);
             b.insert(b.size() - 3, rec);
         }, nothing, [](const CLS_Order& o) { EXPECT_EQ(o.pieces->GetCount(), 2u); }},
        {"longer payload of a known tag", [](std::string& b) {
             // The end record with two bytes more: read up to its fields, the rest skipped.
             b.replace(b.size() - 3, 3, std::string("\xB9\x02\x00zz", 5));
         }, nothing, [](const CLS_Order& o) { EXPECT_EQ(o.pieces->GetCount(), 2u); }},
        {"width of 5 cut to 4, size 10 1/2 kept", none,
         [](CLS_Order& o) {
             o.pieces->AddOrMerge(Record("HEEL", "10 1/2", "WIDE5", "ABC", "STYLE.CUT"));
             o.sizes->Add("10 1/2", 0);
             o.widths->Add("WIDE5", 0);
         },
         [](const CLS_Order& o) {
             int i = o.pieces->FindByNameAndStyle("HEEL", "ABC");
             ASSERT_GE(i, 0);
             EXPECT_STREQ(o.pieces->GetPiece(i)->sizes.GetName(0), "10 1/2");
             EXPECT_STREQ(o.pieces->GetPiece(i)->widths.GetName(0), "WIDE");
         }},
        {"variant whose source is not listed", none,
         [](CLS_Order& o) {
             CLS_IOKUS r = Record("LINING", "8", "F", "XYZ", "C:\\elsewhere.cut");
             r.filePosition = 99;
             o.pieces->AddOrMerge(r);
         },
         [](const CLS_Order& o) {
             int i = o.pieces->FindByNameAndStyle("LINING", nullptr);
             ASSERT_GE(i, 0);
             EXPECT_EQ(o.pieces->GetVariant(i, 0)->name5, nullptr);
             EXPECT_EQ(o.pieces->GetVariant(i, 0)->name4, nullptr);
             EXPECT_EQ(o.pieces->GetVariant(i, 0)->outlineCount, 0u);
         }},
        {"a piece none of whose variants is saved keeps its block", none,
         [](CLS_Order& o) {
             o.pieces->AddOrMerge(Record("STRAP", "99", "F", "ABC", "STYLE.CUT"));
             PIECE_INFO info = EmptyPieceInfo();
             strcpy(info.NAME, "strap leather");
             o.pieces->SetInfo(info, 2);
         },
         [](const CLS_Order& o) {
             EXPECT_EQ(o.pieces->GetCount(), 2u);  // block 2 finds no piece of that index
             EXPECT_STREQ(o.pieces->GetMaterialName(1), "");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CLS_Order o;
        BuildTwoPieces(o);
        c.setUp(o);
        const std::string p = Path("case.ord");
        DeleteFileA(p.c_str());
        ASSERT_EQ(1, Save(o, p));
        std::string bytes = ReadBytes(p);
        c.patch(bytes);
        WriteBytes(p, bytes);
        CLS_Order back;
        ASSERT_EQ(1, Load(back, p));
        c.check(back);
    }
}

// A cut file's path has 62 characters in its file record: a longer one is refused when the
// order is saved, and the file stays as it was; cut, it could name another file after a reload.
TEST_F(OrderFileTest, CutFilePathsThatDoNotFitAreRefused)
{
    const std::string p = Path("paths.ord");
    for (const size_t length : {61u, 62u, 63u, 69u}) {
        SCOPED_TRACE(length);
        const std::string folder = std::string(length - 9, char('a' + length % 26));
        const std::string path = folder + "\\LONG.CUT";  // relative to the test's folder
        ASSERT_EQ(length, path.size());
        CreateDirectoryA(Path(folder).c_str(), nullptr);
        CLS_Order o;
        BuildTwoPieces(o);
        ASSERT_EQ(1, Save(o, p));
        const std::string before = ReadBytes(p);
        auto recs = WriteCutFile(path, "LNG", {{"TONGUE", "8", "F", 0, 0, 20, 5}});
        Import(o, path, "LNG", recs);
        ASSERT_EQ(o.files->cutFiles.GetCount(), 2);
        if (length > 62) {
            EXPECT_EQ(0, Save(o, p));
            EXPECT_EQ(before, ReadBytes(p)) << "nothing is written";
            CLS_OrderFile out;
            ASSERT_EQ(1, out.CreateForWriting(Path("record.ord").c_str()));
            EXPECT_EQ(0, out.WriteFileRecord(*o.files, 1));
            continue;
        }
        ASSERT_EQ(1, Save(o, p));
        CLS_Order back;
        ASSERT_EQ(1, Load(back, p));
        ASSERT_EQ(back.files->cutFiles.GetCount(), 2);
        EXPECT_EQ(path, back.files->cutFiles.GetAt(1));
        const int i = back.pieces->FindByNameAndStyle("TONGUE", "LNG");
        ASSERT_GE(i, 0);
        EXPECT_EQ(path, back.pieces->GetSourceFileName(i));
        EXPECT_GE(back.pieces->GetVariant(i, 0)->outlineCount, 7u);  // from the stored copy
    }
}

TEST_F(OrderFileTest, DamagedFilesChangeNothing)
{
    CLS_Order o;
    BuildTwoPieces(o);
    ASSERT_EQ(1, Save(o, Path("good.ord")));
    const std::string good = ReadBytes(Path("good.ord"));
    const size_t records = 27 + ReadBytes("STYLE.CUT").size();
    ASSERT_EQ(uint8_t(good[records]), 180);
    const size_t variant = records + 181 + 123;  // the first 183 record
    ASSERT_EQ(uint8_t(good[variant]), 183);

    struct Case { const char* what; std::function<std::string()> bytes; } cases[] = {
        {"payload cut short", [&] { return good.substr(0, variant + 100); }},
        {"head cut short", [&] { return good.substr(0, variant + 2); }},
        {"length 65535 on a 183", [&] { std::string b = good; b[variant + 1] = '\xFF'; b[variant + 2] = '\xFF'; return b; }},
        {"a 183 shorter than its fields", [&] { std::string b = good; b[variant + 1] = 10; b[variant + 2] = 0; return b; }},
        {"a 186 claiming a million pieces", [&] {
             std::string b = WithNest(good);
             size_t at = b.size() - 3 - 3 - 2 * 172 - 4346;
             EXPECT_EQ(uint8_t(b[at]), 186);
             const int32_t million = 1000000;
             memcpy(&b[at + 3 + 29], &million, 4);
             return b;
         }},
        {"not an order file", [&] { return std::string("HandNest File ver 1.02 and more text"); }},
        {"empty file", [&] { return std::string(); }},
        {"stored copy not a cut file", [&] { std::string b = good; memset(&b[27], 0x77, 60); return b; }},
    };
    // A loaded order that the failed loads must leave alone.
    CLS_Order current;
    ASSERT_EQ(1, Load(current, Path("good.ord")));
    const std::string before = Snapshot(*current.pieces) + Outlines(*current.pieces);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string p = Path("bad.ord");
        const std::string bytes = c.bytes();
        WriteBytes(p, bytes);
        FILETIME t0;
        {
            HANDLE h = CreateFileA(p.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
            GetFileTime(h, nullptr, nullptr, &t0);
            CloseHandle(h);
        }
        EXPECT_EQ(0, Load(current, p));
        EXPECT_EQ(Snapshot(*current.pieces) + Outlines(*current.pieces), before);
        EXPECT_EQ(current.files->cutFiles.GetCount(), 1);
        EXPECT_EQ(ReadBytes(p), bytes);
        FILETIME t1;
        HANDLE h = CreateFileA(p.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        GetFileTime(h, nullptr, nullptr, &t1);
        CloseHandle(h);
        EXPECT_EQ(CompareFileTime(&t0, &t1), 0);
        // A file that is not an order file is never overwritten by a save either.
        if (!bytes.empty() && bytes.compare(2, 16, "Order 2000  File") != 0) {
            CLS_Order other;
            BuildTwoPieces(other);
            EXPECT_EQ(0, Save(other, p));
            EXPECT_EQ(ReadBytes(p), bytes);
        }
    }
    EXPECT_EQ(0, Load(current, Path("missing.ord")));
    EXPECT_FALSE(Exists(Path("missing.ord")));
    EXPECT_EQ(Snapshot(*current.pieces) + Outlines(*current.pieces), before);
}

// A file cut anywhere (a copy broken off, a full disk) is damage, never an empty or half order:
// cut at every length, also exactly between two records, each load fails and leaves the open
// order; only the whole file loads, and then whole. A file of the header alone is a new, empty
// order, and a file of another version reads as empty.
TEST_F(OrderFileTest, TruncatedFilesNeverLoadEmpty)
{
    CLS_Order o;
    BuildTwoPieces(o);
    ASSERT_EQ(1, Save(o, Path("whole.ord")));
    const std::string whole = WithNest(ReadBytes(Path("whole.ord")));
    WriteBytes(Path("whole.ord"), whole);
    CLS_Order full;
    ASSERT_EQ(1, Load(full, Path("whole.ord")));
    const std::string wholeOrder = Snapshot(*full.pieces) + Outlines(*full.pieces);
    ASSERT_EQ(full.pieces->GetCount(), 2u);

    CLS_Order current;
    BuildTwoPieces(current);
    current.pieces->SetOriginalCount(0, 9);
    std::string before = Snapshot(*current.pieces) + Outlines(*current.pieces);
    std::vector<size_t> loaded;
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        const std::string p = Path("cut.ord");
        WriteBytes(p, whole.substr(0, cut));
        if (Load(current, p) != 0) {
            loaded.push_back(cut);
        } else if (Snapshot(*current.pieces) + Outlines(*current.pieces) != before) {
            ADD_FAILURE() << "a refused prefix of " << cut << " bytes changed the open order";
        } else if (cut % 97 == 0) {
            EXPECT_EQ(ReadBytes(p), whole.substr(0, cut));
        }
    }
    EXPECT_EQ(loaded, std::vector<size_t>()) << "prefixes of " << whole.size() << " bytes loaded";
    EXPECT_EQ(Snapshot(*current.pieces) + Outlines(*current.pieces), before);
    WriteBytes(Path("cut.ord"), whole);
    ASSERT_EQ(1, Load(current, Path("cut.ord")));
    EXPECT_EQ(Snapshot(*current.pieces) + Outlines(*current.pieces), wholeOrder);
    {
        CLS_Order empty;
        WriteBytes(Path("cut.ord"), whole.substr(0, 19) + std::string("\0\0\x80\x3F\x1B\0\0\0", 8));
        EXPECT_EQ(1, Load(empty, Path("cut.ord")));
        EXPECT_EQ(empty.pieces->GetCount(), 0u);
        std::string other = whole;
        const float two = 2.0f;
        memcpy(&other[19], &two, 4);
        WriteBytes(Path("cut.ord"), other.substr(0, other.size() - 3));
        EXPECT_EQ(1, Load(empty, Path("cut.ord")));
        EXPECT_EQ(empty.pieces->GetCount(), 0u);
    }
    before = wholeOrder;  // the open order is now the whole file's

    // The cases by name: the record start beyond the end, and a header whose record start was
    // overwritten with one past the file.
    int32_t records = 0;
    memcpy(&records, &whole[23], 4);
    std::string pastTheEnd = whole;
    const int32_t past = int32_t(whole.size()) + 1;
    memcpy(&pastTheEnd[23], &past, 4);
    struct Case { const char* what; std::string bytes; } cases[] = {
        {"cut just before the records", whole.substr(0, size_t(records) - 1)},
        {"cut inside the stored copy", whole.substr(0, 40)},
        {"record start past the end", pastTheEnd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(Path("cut.ord"), c.bytes);
        EXPECT_EQ(0, Load(current, Path("cut.ord")));
        EXPECT_EQ(Snapshot(*current.pieces) + Outlines(*current.pieces), before);
    }
}

// A stored cut file many times the cut-file reader's first window, written size by size:
// the load reads its outlines piece by piece, each in its sizes, so it jumps through the copy
// while the order file is read around it. Every outline is what the source file gives.
TEST_F(OrderFileTest, AStoredCutFileOfManyWindowsLoadsEveryOutline)
{
    std::vector<std::string> names;
    for (int i = 0; i < 60; ++i)
        names.push_back("P" + std::to_string(100 + i));
    std::vector<CutPiece> cut;
    for (const char* size : {"7", "8", "9"})
        for (int i = 0; i < 60; ++i)
            cut.push_back({names[size_t(i)].c_str(), size, "F", float(i), 0, 100.0f + float(i), 400});
    const auto recs = WriteCutFile("BIG.CUT", "BIG", cut);
    ASSERT_GT(ReadBytes("BIG.CUT").size(), 500000u);
    CLS_Order o;
    Import(o, "BIG.CUT", "BIG", recs);
    ASSERT_EQ(1, Save(o, Path("big.ord")));
    CLS_Order loaded;
    ASSERT_EQ(1, Load(loaded, Path("big.ord")));
    ASSERT_EQ(60u, loaded.pieces->GetCount());
    ASSERT_EQ(3, loaded.pieces->GetPiece(0)->GetVariantCount());
    EXPECT_EQ(400u, loaded.pieces->GetVariant(59, 2)->outlineBoundaryCount);
    const std::string got = Outlines(*loaded.pieces), want = SourceOutlines(*o.pieces);
    EXPECT_TRUE(got == want) << "the loaded outlines differ from the source's (" << got.size() << " and "
                             << want.size() << " characters)";
}

TEST_F(OrderFileTest, SaveAsCopiesStoredFilesAndNestsSurvive)
{
    CLS_Order o;
    BuildTwoPieces(o);
    auto more = WriteCutFile("SECOND.CUT", "DEF", {{"BOOT", "8", "F", 0, 0, 40, 6}});
    Import(o, "SECOND.CUT", "DEF", more);
    ASSERT_EQ(1, Save(o, Path("first.ord")));
    const int32_t size0 = int32_t(ReadBytes("STYLE.CUT").size());
    const int32_t size1 = int32_t(ReadBytes("SECOND.CUT").size());
    EXPECT_EQ(o.files->cutFiles.GetDataPos(1), 27 + size0);
    EXPECT_EQ(o.files->cutFiles.GetDataSize(1), size1);

    // Two nests in the file; a second save and a Save As keep both, in their order.
    WriteBytes(Path("first.ord"), WithNest(ReadBytes(Path("first.ord")), 2));
    CLS_Order loaded;
    ASSERT_EQ(1, Load(loaded, Path("first.ord")));
    SetFileName(loaded, Path("first.ord"));
    const std::string nestBytes = ReadBytes(Path("first.ord")).substr(size_t(loaded.nestPosition));
    ASSERT_EQ(1, SaveOrder(loaded, nullptr, 0));
    ASSERT_EQ(1, SaveOrder(loaded, nullptr, 0));  // no nest handed in: the same nests again
    EXPECT_EQ(ReadBytes(Path("first.ord")).substr(size_t(loaded.nestPosition)), nestBytes);

    // The cut files change on the disk: Save As takes the copies from the previous file.
    WriteBytes("STYLE.CUT", "changed");
    *loaded.files->previousFileName = CLS_FileName(Path("first.ord").c_str());
    SetFileName(loaded, Path("second.ord"));
    ASSERT_EQ(1, SaveOrder(loaded, nullptr, -4));
    const std::string first = ReadBytes(Path("first.ord"));
    const std::string second = ReadBytes(Path("second.ord"));
    EXPECT_EQ(second.substr(27, size_t(size0 + size1)), first.substr(27, size_t(size0 + size1)));
    EXPECT_EQ(second.substr(size_t(loaded.nestPosition)), nestBytes);
    CLS_Order again;
    ASSERT_EQ(1, Load(again, Path("second.ord")));
    EXPECT_EQ(Outlines(*again.pieces), Outlines(*loaded.pieces));

    // The previous file gone: the copies are stored again from their paths.
    CLS_Order fromPaths;
    BuildTwoPieces(fromPaths);
    Import(fromPaths, "SECOND.CUT", "DEF", more);
    ASSERT_EQ(1, Save(fromPaths, Path("third.ord")));
    *fromPaths.files->previousFileName = CLS_FileName(Path("gone.ord").c_str());
    fromPaths.flags = 0x1C;
    ASSERT_EQ(1, Save(fromPaths, Path("fourth.ord"), -4));
    EXPECT_EQ(fromPaths.flags, 0u);
    EXPECT_EQ(ReadBytes(Path("fourth.ord")).substr(size_t(fromPaths.files->cutFiles.GetDataPos(1)), size_t(size1)),
              ReadBytes("SECOND.CUT"));
    // Neither the previous file nor the paths: the save fails and changes nothing.
    DeleteFileA("SECOND.CUT");
    fromPaths.flags = 0x1C;
    const std::string snap = Snapshot(*fromPaths.pieces);
    const int32_t pos1 = fromPaths.files->cutFiles.GetDataPos(1);
    EXPECT_EQ(0, Save(fromPaths, Path("fifth.ord"), -4));
    EXPECT_FALSE(Exists(Path("fifth.ord")));
    EXPECT_EQ(fromPaths.flags, 0x1Cu);
    EXPECT_EQ(fromPaths.files->cutFiles.GetDataPos(1), pos1);
    EXPECT_EQ(Snapshot(*fromPaths.pieces), snap);
}

TEST_F(OrderFileTest, ReadOnlyTargetAndTooManyFiles)
{
    CLS_Order o;
    BuildTwoPieces(o);
    ASSERT_EQ(1, Save(o, Path("ro.ord")));
    const std::string old = ReadBytes(Path("ro.ord"));
    o.files->cutFiles.Add("STYLE.CUT", -1, -1, 0);
    o.pieces->GetPiece(0)->name = CLS_String("RENAMED");
    auto extra = WriteCutFile("RO.CUT", "RO", {{"X", "8", "F", 0, 0, 10, 5}});
    Import(o, "RO.CUT", "RO", extra);
    ASSERT_TRUE(SetFileAttributesA(Path("ro.ord").c_str(), FILE_ATTRIBUTE_READONLY));
    o.flags = 0x18;
    EXPECT_EQ(0, Save(o, Path("ro.ord")));
    EXPECT_EQ(ReadBytes(Path("ro.ord")), old);
    EXPECT_EQ(o.flags, 0x18u);
    EXPECT_EQ(o.files->cutFiles.GetDataPos(1), -1);
    SetFileAttributesA(Path("ro.ord").c_str(), FILE_ATTRIBUTE_NORMAL);
    // No temporary file is left beside it.
    WIN32_FIND_DATAA fd;
    HANDLE f = FindFirstFileA(Path("ro.ord.~*").c_str(), &fd);
    EXPECT_EQ(f, INVALID_HANDLE_VALUE);
    if (f != INVALID_HANDLE_VALUE)
        FindClose(f);

    CLS_Order many;
    for (int k = 0; k < 128; ++k)
        many.files->cutFiles.Add(("F" + std::to_string(k) + ".CUT").c_str(), -1, -1, 0);
    EXPECT_EQ(0, Save(many, Path("many.ord")));
    EXPECT_FALSE(Exists(Path("many.ord")));
}

namespace {

// Runs the saver on an order file; with killAfterMs >= 0 it is killed that long after its
// temporary file appeared (or at once when it is not there within the time). Its exit code,
// or 999 when it was killed.
DWORD RunSaver(const std::string& dir, const std::string& order, int killAfterMs)
{
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string path(exe);
    path = path.substr(0, path.find_last_of("\\/") + 1) + "OrderSaver.exe";
    return ordertest::RunKilled(path, "\"" + path + "\" \"" + order + "\" BIG.CUT", dir,
                                order + ".~*.svtmp", killAfterMs);
}

}  // namespace

TEST_F(OrderFileTest, KilledSaveLeavesTheOldOrTheNewFile)
{
    CLS_Order o;
    BuildTwoPieces(o);
    ASSERT_EQ(1, Save(o, Path("kill.ord")));
    const std::string old = ReadBytes(Path("kill.ord"));
    WriteBytes(Path("BIG.CUT"), filefix::Pattern(20u << 20));
    WriteBytes(Path("expect.ord"), old);
    ASSERT_EQ(0u, RunSaver(dir, Path("expect.ord"), -1));
    const std::string fresh = ReadBytes(Path("expect.ord"));
    ASSERT_EQ(fresh.size(), old.size() + (20u << 20) + 123);  // the copy and its file record

    int killed = 0, finished = 0;
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        WriteBytes(Path("kill.ord"), old);
        const DWORD code = RunSaver(dir, Path("kill.ord"), k < 2 ? 0 : (k - 1) * (k - 1) * 6);
        const std::string now = ReadBytes(Path("kill.ord"));
        EXPECT_TRUE(now == old || now == fresh) << "size " << now.size();
        if (code == 999)
            ++killed;
        else if (code == 0)
            ++finished;
        else
            ADD_FAILURE() << "saver ended with " << code;
    }
    EXPECT_GT(killed, 0);
    // A save that runs to its end removes what the killed ones left beside the file.
    WriteBytes(Path("kill.ord"), old);
    ASSERT_EQ(0u, RunSaver(dir, Path("kill.ord"), -1));
    EXPECT_EQ(ReadBytes(Path("kill.ord")), fresh);
    WIN32_FIND_DATAA fd;
    HANDLE f = FindFirstFileA(Path("kill.ord.~*").c_str(), &fd);
    EXPECT_EQ(f, INVALID_HANDLE_VALUE) << fd.cFileName;
    if (f != INVALID_HANDLE_VALUE)
        FindClose(f);
    (void)finished;
}
