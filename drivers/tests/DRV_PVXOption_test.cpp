/*
 * Builds small PVX option files in memory, writes them to temporary files and checks what
 * DRV_PVXOption reads back. PvxFile lays out the header and the optional gender records byte by
 * byte, so its offsets and the expected values in both tests must change together. The first test
 * covers the empty object, both units, failed opens and reopening; the second covers looking up
 * gender records by number.
 */
#include "drivers/dxf/DRV_PVXOption.h"
#include "drivers/tests/DxfTestUtil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Copies the float's four bytes as the host stores them; the caller must keep at + 4 within the
// string, since nothing checks it.
void PutFloat(std::string& b, size_t at, float v) { std::memcpy(&b[at], &v, 4); }

// A header of 388 bytes and `genders` gender records; record g holds number `numbers[g-1]`.
std::string PvxFile(char measure, int genders, const int* numbers = nullptr)
{
    // The zero fill matters: width fields that are not written below read back as empty strings.
    std::string b(DRV_PVXOption::HeaderSize, '\0');
    b[0] = measure;
    const char* widths[] = {"N", "M", "WIDE5", "W"};
    // Fields are 5 bytes wide from offset 3, so the names go to 3, 8, 13 and 18. No terminator is
    // copied; shorter names end at the zero fill.
    for (int i = 0; i < 4; ++i)
        std::memcpy(&b[3 + 5 * i], widths[i], std::strlen(widths[i]));  // "WIDE5" fills its field
    PutFloat(b, 60 + 8 * DRV_PVXOption::PAP_A2, 420.0f);
    PutFloat(b, 64 + 8 * DRV_PVXOption::PAP_A2, 297.0f);
    b[67] = 0x02;
    b[69] = 2;
    // Chosen to give round inches: 254 / 25.4 = 10 and 50.8 / 25.4 = 2.
    PutFloat(b, 84 + 8 * DRV_PVXOption::PAP_A4, 254.0f);
    PutFloat(b, 88 + 8 * DRV_PVXOption::PAP_A4, 50.8f);
    for (int g = 1; g <= genders; ++g) {
        std::string r(DRV_PVXOption::GenderSize, '\0');
        const int16_t n = int16_t(numbers ? numbers[g - 1] : g);
        std::memcpy(&r[0], &n, 2);
        const std::string first = "S" + std::to_string(g);
        std::memcpy(&r[2], first.data(), first.size());
        std::memcpy(&r[2 + 5], "ABCDE", 5);  // five letters: comes back as four
        // Name 25 is the last of a record's 26 and starts at byte 2 + 5 * 25 = 127, after the
        // two-byte number.
        std::memcpy(&r[2 + 5 * 25], "LAST", 4);
        b += r;
    }
    return b;
}

}  // namespace

TEST(PVXOption, HeaderValuesAndUnits)
{
    DRV_PVXOption none;
    EXPECT_EQ(0, none.IsOK());
    EXPECT_EQ(nullptr, none.GetWidth());
    EXPECT_EQ(-1, none.GetBackup());
    EXPECT_EQ(-1, int(none.GetTypeDrill()));
    EXPECT_EQ(-2, int(none.GetMeasure()));
    EXPECT_EQ(-1.0f, none.GetPlotPaper(0, DRV_PVXOption::PAP_A2, MTH_Units::MM));
    // With no stored name to fall back on the result is -2, distinct from the -1 of a file that
    // cannot be read.
    EXPECT_EQ(-2, none.Open(nullptr));
    EXPECT_EQ(nullptr, none.GetGender(1));

    DRV_PVXOption mm(dxftest::WriteTemp("mm.pvx", PvxFile('C', 0)).c_str());
    ASSERT_EQ(1, mm.IsOK());
    EXPECT_EQ(MTH_Units::MM, mm.GetMeasure());
    EXPECT_EQ(1, mm.GetBackup());
    EXPECT_EQ(DRV_PVXOption::DRILL_CROSS, mm.GetTypeDrill());
    EXPECT_FLOAT_EQ(420.0f, mm.GetPlotPaper(0, DRV_PVXOption::PAP_A2, MTH_Units::MM));
    EXPECT_FLOAT_EQ(297.0f, mm.GetPlotPaper(1, DRV_PVXOption::PAP_A2, MTH_Units::MM));
    EXPECT_NEAR(420.0f / 25.4f, mm.GetPlotPaper(0, DRV_PVXOption::PAP_A2, MTH_Units::INCH), 1e-3);
    EXPECT_NEAR(10.0f, mm.GetCutPaper(0, DRV_PVXOption::PAP_A4, MTH_Units::INCH), 1e-3);
    EXPECT_NEAR(2.0f, mm.GetCutPaper(1, DRV_PVXOption::PAP_A4, MTH_Units::INCH), 1e-3);
    EXPECT_EQ(-1.0f, mm.GetPlotPaper(0, DRV_PVXOption::PapSize(200), MTH_Units::MM));

    char** w = mm.GetWidth();
    ASSERT_NE(nullptr, w);
    EXPECT_STREQ("N", w[0]);
    EXPECT_STREQ("WIDE5", w[2]);
    // Unused widths stay in the list as empty strings, so the null that ends it is at index 13,
    // not after the last used name.
    EXPECT_STREQ("", w[12]);
    EXPECT_EQ(nullptr, w[13]);
    DRV_PVXOption::FreeNames(w);

    // Any other measure byte: thousandths of an inch, paper values in inches.
    DRV_PVXOption inch(dxftest::WriteTemp("in.pvx", PvxFile('I', 0)).c_str());
    EXPECT_EQ(MTH_Units::MILS, inch.GetMeasure());
    // The stored 420 now counts as inches, so in millimetres it becomes 420 * 25.4 = 10668.
    EXPECT_NEAR(420.0f * 25.4f, inch.GetPlotPaper(0, DRV_PVXOption::PAP_A2, MTH_Units::MM), 1.0);
    EXPECT_FLOAT_EQ(420.0f, inch.GetPlotPaper(0, DRV_PVXOption::PAP_A2, MTH_Units::INCH));

    // A file shorter than the header fails and clears the state.
    std::string shortFile = PvxFile('C', 0);
    // One byte less than the 388 of a full header.
    shortFile.resize(387);
    // Reuses an object that had loaded successfully, so the IsOK check below shows that the
    // earlier state is dropped.
    EXPECT_EQ(-1, inch.Open(dxftest::WriteTemp("short.pvx", shortFile).c_str()));
    EXPECT_EQ(0, inch.IsOK());
    EXPECT_EQ(-1, inch.Open((svtest::TempDir() + "\\none.pvx").c_str()));

    // Open(null) reads the stored name again; the copy owns its own buffers.
    const std::string again = dxftest::WriteTemp("again.pvx", PvxFile('C', 0));
    DRV_PVXOption first(again.c_str());
    const std::string other = PvxFile('X', 0);
    // Overwrites the file under the same name with another measure byte: MILS below can only come
    // from a second read, as the first gave MM.
    FILE* f = std::fopen(again.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    std::fwrite(other.data(), 1, other.size(), f);
    std::fclose(f);
    EXPECT_EQ(1, first.Open(nullptr));
    EXPECT_EQ(MTH_Units::MILS, first.GetMeasure());
    DRV_PVXOption copy(first);
    EXPECT_EQ(MTH_Units::MILS, copy.GetMeasure());
}

TEST(PVXOption, GenderRecords)
{
    // The third record holds number 4, so asking for 3 meets a record with the wrong number, and
    // asking for 4 goes past the three records.
    const int numbers[] = {1, 2, 4};
    const std::string path = dxftest::WriteTemp("genders.pvx", PvxFile('C', 3, numbers));
    DRV_PVXOption o(path.c_str());
    ASSERT_EQ(1, o.IsOK());
    EXPECT_EQ(-1, o.GetLastGender());

    char** s = o.GetGender(2);
    ASSERT_NE(nullptr, s);
    EXPECT_STREQ("S2", s[0]);
    EXPECT_STREQ("ABCD", s[1]);
    EXPECT_STREQ("", s[2]);
    EXPECT_STREQ("LAST", s[25]);
    EXPECT_EQ(nullptr, s[26]);
    DRV_PVXOption::FreeNames(s);
    EXPECT_EQ(2, o.GetLastGender());

    for (int g : {3, 4, 0, 100, -1})  // wrong number, beyond the end, out of range
        EXPECT_EQ(nullptr, o.GetGender(g)) << g;
    // Failed lookups leave the last successful number in place.
    EXPECT_EQ(2, o.GetLastGender());

    // The file is not kept open between calls: it can be replaced.
    EXPECT_TRUE(DeleteFileA(path.c_str()));
}
