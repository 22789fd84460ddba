// The leather file: the square of the format's example, scales, names, an older longer file
// replaced, open outlines, values the format cannot hold and damaged counts; the files are left
// for leather_xcheck.py, an independent reader of the layout.
#include "tablet/LeatherFile.h"
#include "common/tests/support/SvTestSupport.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The result of CreateDirectoryA is ignored, because it fails when an earlier test has already
// made the folder.
std::string OutDir()
{
    const std::string d = std::string(SV_TEST_BINARY_DIR) + "/leather";
    CreateDirectoryA(d.c_str(), nullptr);
    return d;
}

// Binary mode keeps line-end translation out, so the length of the string is the size of the file
// in bytes.
std::string ReadAll(const std::string& p)
{
    std::ifstream f(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// A closed square as x,y pairs, the first corner repeated at the end. The file holds coordinates
// divided by 3.937 and measured from the centre: corner 0 lies 3937 below the centre and becomes
// -1000, and 7874 becomes 1000.
const int32_t SQUARE[] = {0, 0, 7874, 0, 7874, 7874, 0, 7874, 0, 0};

}  // namespace

TEST(Leather, TheSquareRoundTrip)
{
    const std::string path = OutDir() + "/square.lth";
    LeatherFile f(path.c_str(), true);
    // The count is in points, not in array elements. The reader below is a separate object, so it
    // sees only what reached the disk.
    ASSERT_EQ(1, f.Write(SQUARE, 5, nullptr, "Calf 7", 1.0));
    LeatherFile r(path.c_str(), false);
    ASSERT_TRUE(r.HasData());
    EXPECT_EQ(1000, r.Header().halfWidth);
    EXPECT_EQ(1000, r.Header().halfHeight);
    EXPECT_EQ(4000000, r.Header().area);
    EXPECT_EQ(5, r.Header().count);
    EXPECT_STREQ("square.lth", r.Header().fileName);
    EXPECT_STREQ("Calf 7", r.Header().leatherName);
    const int16_t want[5][2] = {{-1000, -1000}, {1000, -1000}, {1000, 1000}, {-1000, 1000}, {-1000, -1000}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(want[i][0], r.Points()[size_t(i)].x) << i;
        EXPECT_EQ(want[i][1], r.Points()[size_t(i)].y) << i;
    }
    EXPECT_DOUBLE_EQ(4000000.0, r.Area());
    int n = 0;
    const std::vector<int32_t> back = r.GetPoints(&n);
    ASSERT_EQ(5, n);
    // The vector holds one pair more than the count: five points make ten values, and a sixth pair
    // of 0,0 follows.
    ASSERT_EQ(12u, back.size());
    const int32_t square[6][2] = {{0, 0}, {7874, 0}, {7874, 7874}, {0, 7874}, {0, 0}, {0, 0}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(square[i][0], back[2 * size_t(i)]) << i;
        EXPECT_EQ(square[i][1], back[2 * size_t(i) + 1]) << i;
    }
    EXPECT_NEAR(7874.0, r.GetWidth(), 0.01);
}

TEST(Leather, AnOpenOutlineIsClosedAndScalesWorkAboutTheCorner)
{
    // The same square moved by 1000 in x and y. The offset drops out because the file is centred,
    // so the points and the area match those of the closed square.
    const int32_t open[] = {1000, 1000, 8874, 1000, 8874, 8874, 1000, 8874};  // no closing point
    const std::string path = OutDir() + "/open.lth";
    {
        LeatherFile f(path.c_str(), true);
        ASSERT_EQ(1, f.Write(open, 4, nullptr, nullptr, 1.0));
    }
    LeatherFile r(path.c_str(), false);
    ASSERT_EQ(5, r.Header().count);  // the last point kept, the first appended
    EXPECT_EQ(-1000, r.Points()[3].x);
    EXPECT_EQ(1000, r.Points()[3].y);
    EXPECT_EQ(r.Points()[0].x, r.Points()[4].x);
    EXPECT_EQ(4000000, r.Header().area);
    EXPECT_STREQ(LeatherFile::DEFAULT_NAME, r.Header().leatherName);
    struct Case {
        double scale;
        int16_t half;
        int32_t area;
    };
    // 0.5: the centre 1968 of 0..3937 leaves points -499..500 (each truncated toward 0).
    for (const Case& c : {Case{0.5, 500, 998001}, Case{2.0, 2000, 16000000}}) {
        const std::string p = OutDir() + "/scale" + std::to_string(int(c.scale * 10)) + ".lth";
        LeatherFile f(p.c_str(), true);
        ASSERT_EQ(1, f.Write(SQUARE, 5, nullptr, "scaled", c.scale));
        LeatherFile s(p.c_str(), false);
        EXPECT_EQ(c.half, s.Header().halfWidth) << c.scale;
        // At 0.5 the truncated points span 999 units, so the area is 999 * 999 = 998001 although
        // the half width is 500. At 2.0 the side is 4000 and the area 16000000.
        EXPECT_EQ(c.area, s.Header().area) << c.scale;
    }
}

TEST(Leather, NamesAndALongerOldFileReplaced)
{
    const std::string path = OutDir() + "/a_file_name_longer_than_nineteen.lth";
    {
        std::ofstream old(path, std::ios::binary);
        // Far longer than the new file, so bytes left over from it would show in the size.
        old << std::string(5000, 'x');
    }
    const std::string sixty(60, 'n');
    LeatherFile f(path.c_str(), true);
    ASSERT_EQ(1, f.Write(SQUARE, 5, nullptr, sixty.c_str(), 1.0));
    // A header of 88 bytes and 6 bytes for each of the five points, 118 in all.
    EXPECT_EQ(88u + 6u * 5u, ReadAll(path).size());  // nothing of the older file stays
    LeatherFile r(path.c_str(), false);
    // Both names are cut to fit their header fields, the leather name from 60 to 48 characters and
    // the file name to 19. Neither makes Write fail.
    EXPECT_EQ(48u, strlen(r.Header().leatherName));
    EXPECT_EQ(19u, strlen(r.Header().fileName));
    // An empty name gives the default.
    LeatherFile e(path.c_str(), true);
    ASSERT_EQ(1, e.Write(SQUARE, 5, nullptr, "", 1.0));
    EXPECT_STREQ(LeatherFile::DEFAULT_NAME, LeatherFile(path.c_str(), false).Header().leatherName);
}

TEST(Leather, WhatTheFormatCannotHoldAndDamagedFiles)
{
    const std::string path = OutDir() + "/limits.lth";
    {
        std::ofstream keep(path, std::ios::binary);
        keep << "keep";
    }
    LeatherFile f(path.c_str(), true);
    EXPECT_EQ(-1, f.Write(nullptr, 5, nullptr, nullptr, 1.0));
    EXPECT_EQ(-2, f.Write(SQUARE, 0, nullptr, nullptr, 1.0));
    // The centre is at 150000, and 150000 / 3.937 is about 38100, more than the 32767 a 16-bit
    // coordinate can hold.
    const int32_t wide[] = {0, 0, 300000, 0, 300000, 1000, 0, 0};  // 38,100 units from the centre
    EXPECT_EQ(0, f.Write(wide, 4, nullptr, nullptr, 1.0));
    // All three refused writes left the old content in place, so the input has to be checked
    // before the file is opened for writing.
    EXPECT_EQ("keep", ReadAll(path));
    const std::string missing = OutDir() + "/no/such/folder/x.lth";
    LeatherFile m(missing.c_str(), true);
    // A file that cannot be created has its own code, apart from the -1, -2 and 0 of refused
    // input.
    EXPECT_EQ(-4, m.Write(SQUARE, 5, nullptr, nullptr, 1.0));

    // Counts that do not fit the bytes give no points.
    struct Damaged {
        int16_t count;
        size_t pointsPresent;
    };
    // A negative count, a count of 10 that would need 60 bytes where 18 are present, and the
    // largest count with no points at all.
    for (const Damaged& d : {Damaged{-3, 3}, Damaged{10, 3}, Damaged{32767, 0}}) {
        LeatherHeader h = {};
        h.count = d.count;
        // A header that is not all zero, so the file is refused for its count and not for looking
        // empty.
        h.area = 77;
        std::string bytes(reinterpret_cast<const char*>(&h), sizeof h);
        bytes.append(d.pointsPresent * 6, '\0');
        const std::string p = OutDir() + "/damaged.lth";
        // The unnamed stream is closed at the end of the statement, so the bytes are on disk
        // before the reader opens the file.
        std::ofstream(p, std::ios::binary) << bytes;
        LeatherFile r(p.c_str(), false);
        EXPECT_FALSE(r.HasData()) << d.count;
    }
    // A short header: nothing.
    const std::string shortFile = OutDir() + "/short.lth";
    // Forty bytes are less than the 88 of a full header.
    std::ofstream(shortFile, std::ios::binary) << std::string(40, '\0');
    EXPECT_FALSE(LeatherFile(shortFile.c_str(), false).HasData());
}

TEST(Leather, ALargeHideForTheCrossCheck)
{
    // A many-sided hide near the format's limits, its area checked by leather_xcheck.py.
    std::vector<int32_t> pts;
    const int n = 720;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * 3.14159265358979 * i / n;
        // Five lobes with a radius between 30000 and 90000. The largest comes to about 22860 file
        // units, within the 16-bit range, and the area to about 820 million, which a signed 32-bit
        // value still holds.
        const double r = 60000 + 30000 * std::sin(5 * a);
        pts.push_back(int32_t(100000 + r * std::cos(a)));
        pts.push_back(int32_t(100000 + r * std::sin(a)));
    }
    const std::string path = OutDir() + "/large.lth";
    LeatherFile f(path.c_str(), true);
    ASSERT_EQ(1, f.Write(pts.data(), n, nullptr, "large hide", 1.0));
    LeatherFile r(path.c_str(), false);
    // The outline is passed open, so the closing point makes 721.
    EXPECT_EQ(n + 1, r.Header().count);
    EXPECT_GT(r.Header().area, 0);
    // In square inches the digitized outline and the file agree within the rounding.
    const double digitized = LeatherFile::OutlineArea(pts.data(), n);
    // Truncating the coordinates shifts the area a little, so 0.2 percent is allowed.
    EXPECT_NEAR(digitized, r.GetAreaSqInch(), digitized * 0.002);
}
