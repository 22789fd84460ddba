// Numbered temporary files: the numbers of files present are taken, the lowest free is given.
#include "cutting/output/DRV_O_TempNames.h"

#include "common/tests/support/SvTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// Gives the next free name, or "(none)" when NextName returns 0, so a used-up range shows as a
// plain mismatch. NextName is told no buffer size, hence the MaxName() buffer.
std::string Next(DRV_O_TempNames& t)
{
    std::vector<char> name(static_cast<size_t>(DRV_O_TempNames::MaxName()), '\0');
    return t.NextName(name.data()) ? std::string(name.data()) : std::string("(none)");
}

void Touch(const std::string& path)
{
    // A failing ASSERT leaves only this helper; the calling test is marked failed but runs on.
    ASSERT_TRUE(svtest::WriteFileBytes(path, "x"));
}
}  // namespace

TEST(CuttingTempNames, TakenNumbersAreSkipped)
{
    std::string dir = svtest::TempDir();
    Touch(dir + "\\EXCUT000.MCF");
    Touch(dir + "\\EXCUT002.MCF");
    Touch(dir + "\\Excut7.MCF");  // not three characters: not matched by the pattern
    DRV_O_TempNames t(dir.c_str(), "Excut", "mcf");
    std::vector<char> name(static_cast<size_t>(DRV_O_TempNames::MaxName()), '\0');
    // There is no current name until NextName has given one.
    EXPECT_EQ(0, t.CurrentName(name.data()));
    EXPECT_EQ(dir + "\\Excut001.MCF", Next(t));
    ASSERT_EQ(1, t.CurrentName(name.data()));
    EXPECT_EQ(dir + "\\Excut001.MCF", std::string(name.data()));
    // 002 is on disk and 001, though never created, was already given, so the search moves on to
    // 003.
    EXPECT_EQ(dir + "\\Excut003.MCF", Next(t));
    EXPECT_EQ(dir + "\\Excut004.MCF", Next(t));
    // A copy goes on from the same state.
    DRV_O_TempNames copy(t);
    EXPECT_EQ(dir + "\\Excut005.MCF", Next(copy));
    ASSERT_EQ(1, t.CurrentName(name.data()));
    EXPECT_EQ(dir + "\\Excut004.MCF", std::string(name.data()));
}

TEST(CuttingTempNames, ExtensionsAndOddNames)
{
    std::string dir = svtest::TempDir();
    struct Case
    {
        const char* extension;
        // The extension may come with or without its dot, is cut to three characters and is put in
        // upper case: "mcfx" gives ".MCF".
        const char* expected;
    } cases[] = {{"mcf", "\\Excut000.MCF"}, {".mcf", "\\Excut000.MCF"}, {"mcfx", "\\Excut000.MCF"},
                 {".m", "\\Excut000.M"}};
    for (const Case& c : cases) {
        DRV_O_TempNames t(dir.c_str(), "Excut", c.extension);
        EXPECT_EQ(dir + c.expected, Next(t)) << c.extension;
    }
    // Characters after the prefix that are no digits take number 0.
    Touch(dir + "\\ExcutAB1.MCF");
    // "AB1" fills the three number places and counts as 000, so 001 is the lowest free.
    DRV_O_TempNames t(dir.c_str(), "Excut", "mcf");
    EXPECT_EQ(dir + "\\Excut001.MCF", Next(t));
    // No folder: the name has no folder part.
    DRV_O_TempNames bare("", "Excut", "mcf");
    std::string name = Next(bare);
    EXPECT_EQ("\\Excut", name.substr(0, 6));
}

TEST(CuttingTempNames, AllThousandTaken)
{
    std::string dir = svtest::TempDir();
    for (int i = 0; i < 1000; ++i) {
        char name[32];
        snprintf(name, sizeof(name), "\\Excut%03d.MCF", i);
        Touch(dir + name);
    }
    DRV_O_TempNames t(dir.c_str(), "Excut", "mcf");
    std::vector<char> name(static_cast<size_t>(DRV_O_TempNames::MaxName()), '\0');
    // The marker text shows that a failed NextName leaves the caller's buffer alone.
    strcpy(name.data(), "unchanged");
    EXPECT_EQ(0, t.NextName(name.data()));
    EXPECT_STREQ("unchanged", name.data());
    EXPECT_EQ(0, t.CurrentName(name.data()));
}
