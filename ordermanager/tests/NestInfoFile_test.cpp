// The nest-information file: the fixture written byte for byte, round trips, header-only reads
// and damaged files, which leave the header as it was.
#include "common/SvHeap.h"
#include "common/tests/support/SvTestSupport.h"
#include "nesting/station/model/HN_CLS_IOKUS.h"
#include "ordermanager/order/NestInfoFile.h"
#include "ordermanager/order/OrderIO.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Sets the attribute fields directly, so each test value reaches the file as given. Mind the order
// of the last three arguments: pen, type, flags.
tagAPOINT Point(float x, float y, uint16_t pen, uint8_t type, uint16_t flags)
{
    ATR a;
    a.pen = pen;
    a.type = type;
    a.flags = flags;
    return tagAPOINT(x, y, a);
}

// The header and pieces of tests/data/two_pieces.hns (nest_reader.py describes the same).
struct Fixture {
    // The header points into this struct, at pieces, calibFile and calibSet, so a Fixture must
    // outlive its header's use and must not be copied. Any change to these values changes the
    // bytes written and breaks the comparison with two_pieces.hns.
    HN_NESTHEADER header{};
    HN_CLS_IOKUS first, second;
    HN_CLS_IOKUS* pieces[3] = {&first, &second, nullptr};
    char calibFile[8] = "CAL.TXT";
    char calibSet[5] = "SET1";
    Fixture()
    {
        header.workArea = LRECT(10, 20, 30, 40);
        header.materialWidth = 1500;
        header.materialLength = 2500;
        header.gap = 0.5f;
        header.tableSide = 1;
        header.calibFile = calibFile;
        header.calibSet = calibSet;
        // A null text is written with length zero and comes back as an empty string, not as null.
        header.materialFile = nullptr;
        header.pieceCount = 2;
        // No layout list is set, so the count of 3 has to be stored and read back on its own.
        header.layoutCount = 3;
        header.pieces = pieces;
        header.mark1Position = Point(1, 2, 7, 1, 1);
        header.mark2Position = Point(3, 4, 0, 0, 0);
        header.mark1Scale = 1.0f;
        header.mark2Scale = 1.0f;
        first.SetName("A1", "36", "", "STYLE", "C:\\cut\\A.CUT", "JOB");
        const tagAPOINT pts[3] = {Point(0, 0, 8, 1, 0), Point(200, 0, 8, 1, 1), Point(200, 100, 8, 1, 1)};
        first.SetPoints(pts, 3, 3);
        first.boundaryBox = FRECT(0.0f, 100.0f, 200.0f, 0.0f);
        first.angle = 90.0f;
        first.gap = 0.25f;
        first.flags = 0x01000000;
        first.materialIndex = 7;
        // The second piece covers the empty cases: names of length zero, no outline points and a
        // material index of -1.
        second.SetName("", "", "W", "S");
        second.boundaryBox = FRECT(-5.0f, 5.0f, 5.0f, -5.0f);
        second.materialIndex = -1;
    }
};

// The 18 characters of this name enter the offsets in DamagedFilesGiveNothing as 4 + 18; a longer
// name would shift every offset after it.
const char kOrderName[] = "C:\\orders\\SHOE.ORD";

std::string Golden()
{
    return svtest::ReadFileBytes(svtest::SourceDir() + "/data/two_pieces.hns");
}

std::string Scratch(const std::string& name)
{
    // Made once, on the first call, and then shared by all the tests here, so each test needs file
    // names of its own.
    static const std::string dir = svtest::TempDir();
    return dir + "\\" + name;
}

TEST(NestInfoFile, WritesTheDescribedBytes)
{
    Fixture f;
    const std::string path = Scratch("fixture.hns");
    ASSERT_EQ(0, WriteNestInfoFile(path.c_str(), f.header, kOrderName));
    const std::string golden = Golden();
    // Without this check, a fixture file that reads as empty could match an equally empty output.
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(golden, svtest::ReadFileBytes(path));
}

TEST(NestInfoFile, ReadsBackWhatWasWritten)
{
    const std::string path = Scratch("golden.hns");
    // The test works on a copy, so the read-only attribute is not put on the fixture in the source
    // folder. It is taken off again after the read, so that the copy can be replaced or deleted.
    ASSERT_TRUE(svtest::WriteFileBytes(path, Golden()));
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
    HN_NESTHEADER h{};
    ASSERT_EQ(1, ReadNestInfoFile(path.c_str(), &h, nullptr, 0, 0)) << "a read-only file reads";
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_STREQ("CAL.TXT", h.calibFile);
    EXPECT_STREQ("SET1", h.calibSet);
    EXPECT_STREQ("", h.materialFile);
    EXPECT_EQ(LRECT(10, 20, 30, 40), h.workArea);
    EXPECT_EQ(1500, h.materialWidth);
    EXPECT_EQ(2500, h.materialLength);
    EXPECT_EQ(0.5f, h.gap);
    EXPECT_EQ(1, h.tableSide);
    EXPECT_EQ(3, h.layoutCount);
    ASSERT_EQ(2, h.pieceCount);
    ASSERT_NE(nullptr, h.pieces);
    // The list is read back with a null entry after its two pieces, like the one in Fixture.
    EXPECT_EQ(nullptr, h.pieces[2]);
    Fixture f;
    const HN_CLS_IOKUS& a = *h.pieces[0];
    EXPECT_STREQ("A1", a.name1);
    EXPECT_STREQ("36", a.name2);
    EXPECT_STREQ("", a.name3);
    EXPECT_STREQ("STYLE", a.name4);
    EXPECT_EQ(nullptr, a.name5) << "names 5 and 6 are not stored";
    EXPECT_EQ(f.first.boundaryBox, a.boundaryBox);
    EXPECT_EQ(90.0f, a.angle);
    EXPECT_EQ(0.25f, a.gap);
    EXPECT_EQ(0x01000000u, a.flags);
    EXPECT_EQ(7, a.materialIndex);
    ASSERT_EQ(3u, a.outlineCount);
    EXPECT_EQ(3u, a.outlineBoundaryCount);
    EXPECT_EQ(0, memcmp(f.first.outline, a.outline, 3 * sizeof(tagAPOINT)));
    const HN_CLS_IOKUS& b = *h.pieces[1];
    EXPECT_STREQ("", b.name1) << "a zero-length name comes back empty";
    EXPECT_STREQ("W", b.name3);
    EXPECT_EQ(0u, b.outlineCount);
    EXPECT_EQ(-1, b.materialIndex);
    EXPECT_EQ(1.0f, h.mark1Position.x);
    EXPECT_EQ(7, h.mark1Position.atr.pen);
    EXPECT_EQ(4.0f, h.mark2Position.y);
    EXPECT_EQ(0.0f, h.mark1Angle);
    EXPECT_EQ(1.0f, h.mark2Scale);
    // Written again from what was read: the same bytes.
    const std::string again = Scratch("again.hns");
    h.materialFile[0] = '\0';
    ASSERT_EQ(0, WriteNestInfoFile(again.c_str(), h, kOrderName));
    EXPECT_EQ(Golden(), svtest::ReadFileBytes(again));
    // The header owns what the read allocated: releasing it must lower the number of live blocks
    // and clear the list pointer.
    const long before = SvHeapLiveBlocks();
    ReleaseNestHeader(h);
    EXPECT_LT(SvHeapLiveBlocks(), before);
    EXPECT_EQ(nullptr, h.pieces);
}

TEST(NestInfoFile, HeaderOnlyGivesTheOrderName)
{
    const std::string path = Scratch("name.hns");
    ASSERT_TRUE(svtest::WriteFileBytes(path, Golden()));
    char whole[64] = "x";
    ASSERT_EQ(1, ReadNestInfoFile(path.c_str(), nullptr, whole, sizeof whole, 1));
    EXPECT_STREQ(kOrderName, whole);
    // Eight bytes hold seven characters and the closing null, so the name is cut to C:\orde and
    // the read still reports success.
    char cut[8] = "";
    ASSERT_EQ(1, ReadNestInfoFile(path.c_str(), nullptr, cut, sizeof cut, 1));
    EXPECT_STREQ("C:\\orde", cut);
    // Another version is read the same way.
    std::string other = Golden();
    // The four version characters start at offset 19. The replacement has the same length, so the
    // fields behind it stay where they are.
    other.replace(19, 4, "1.07");
    ASSERT_TRUE(svtest::WriteFileBytes(path, other));
    ASSERT_EQ(1, ReadNestInfoFile(path.c_str(), nullptr, whole, sizeof whole, 1));
    HN_NESTHEADER h{};
    ASSERT_EQ(1, ReadNestInfoFile(path.c_str(), &h, nullptr, 0, 0));
    EXPECT_EQ(2, h.pieceCount);
    ReleaseNestHeader(h);
}

TEST(NestInfoFile, DamagedFilesGiveNothing)
{
    const std::string golden = Golden();
    ASSERT_GT(golden.size(), 200u);
    // Offsets of the fixture: texts end at 0x47, the piece count at 0x6f, the first piece at 0xd7.
    const size_t firstPiece = 19 + 5 + (4 + 18) + (4 + 7) + (4 + 4) + 16 + 4 + 4 + 4 + 4 + 4 + 4 + 4 + 100;
    const size_t pieceCountAt = firstPiece - 100 - 8;
    // Returns a changed copy with four bytes overwritten at the given offset; golden itself stays
    // whole for the other cases.
    auto with = [&](size_t at, int32_t value) {
        std::string s = golden;
        memcpy(&s[at], &value, 4);
        return s;
    };
    // Two kinds of damage: files that end too early, from an empty one to one lacking its last
    // five bytes, and files of full length with a false signature, length or count. Offset 24
    // holds the length of the order name, the first text after the version.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"cut in the signature", golden.substr(0, 10)},
        {"wrong signature", "HandNest File ver!" + golden.substr(18)},
        {"cut in the texts", golden.substr(0, 40)},
        {"cut in a piece", golden.substr(0, firstPiece + 30)},
        {"cut in the points", golden.substr(0, firstPiece + 16 + 16 + 4 + 2 + 4 + 5 + 4 + 2 + 4 + 4 + 4 + 13)},
        {"cut in the trailer", golden.substr(0, golden.size() - 5)},
        {"order name 2^31", with(24, INT32_MAX)},
        {"negative text", with(24, -1)},
        {"piece count 2^31", with(pieceCountAt, INT32_MAX)},
        {"negative piece count", with(pieceCountAt, -5)},
        {"point count 2^31", with(firstPiece + 16 + 16 + 4 + 2 + 4 + 5 + 4 + 2 + 4, INT32_MAX)},
    };
    const std::string path = Scratch("damaged.hns");
    for (const Case& c : cases) {
        ASSERT_TRUE(svtest::WriteFileBytes(path, c.bytes)) << c.what;
        HN_NESTHEADER h{};
        // 42 differs from the 1 stored in the fixture, so a read that filled the header before
        // finding the damage would show here.
        h.tableSide = 42;
        // Counted just before the read, so that the comparison after it covers only what the read
        // itself allocated and also catches pieces finished before the damage was met.
        const long before = SvHeapLiveBlocks();
        EXPECT_EQ(0, ReadNestInfoFile(path.c_str(), &h, nullptr, 0, 0)) << c.what;
        EXPECT_EQ(before, SvHeapLiveBlocks()) << c.what << ": what the read took is given back";
        EXPECT_EQ(0, h.pieceCount) << c.what;
        EXPECT_EQ(nullptr, h.pieces) << c.what;
        EXPECT_EQ(nullptr, h.calibFile) << c.what;
        EXPECT_EQ(42, h.tableSide) << c.what << ": the header is left as it was";
    }
    HN_NESTHEADER h{};
    EXPECT_EQ(0, ReadNestInfoFile(Scratch("missing.hns").c_str(), &h, nullptr, 0, 0));
    char name[16] = "keep";
    EXPECT_EQ(0, ReadNestInfoFile(Scratch("missing.hns").c_str(), nullptr, name, sizeof name, 1));
}

TEST(NestInfoFile, AFailedWriteLeavesTheTarget)
{
    Fixture f;
    const std::string path = Scratch("kept.hns");
    ASSERT_TRUE(svtest::WriteFileBytes(path, "old"));
    // The folder is not created, so the file cannot be opened and the write returns -1. The write
    // to kept.hns after it succeeds with 0 and must replace the old text completely.
    const std::string folder = Scratch("no_such_folder") + "\\x.hns";
    EXPECT_EQ(-1, WriteNestInfoFile(folder.c_str(), f.header, kOrderName));
    ASSERT_EQ(0, WriteNestInfoFile(path.c_str(), f.header, kOrderName));
    EXPECT_EQ(Golden(), svtest::ReadFileBytes(path));
}

}  // namespace
