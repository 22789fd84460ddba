/*
 * Checks how a command line is split into arguments and how the path helpers cut, expand and join
 * file names. The first test runs a table of lines against the arguments expected from them. The
 * second works on a real file in a scratch folder, because short and long names come from the file
 * system.
 */
#include "ordermanager/OM_CommandLine.h"
#include "common/tests/support/SvTestSupport.h"
#include <gtest/gtest.h>
#include <fstream>
#include <string>
#include <vector>

namespace {

TEST(CommandLine, ParsesAsTheProgramExpects)
{
    struct Case {
        const char* line;
        std::vector<std::string> args;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"a.ord", {"a.ord"}},
        {"a.ord  b.ord", {"a.ord", "b.ord"}},
        {"\"a b.ord\" c", {"a b.ord", "c"}},
        {"\" \"", {" "}},
        {"x \"open quote", {"x"}},
        {"a\tb c", {"a\tb", "c"}},
        {"ab\"c d", {"ab\"c", "d"}},
        {"\"ab\"cd", {}},  // text after the closing quote re-opens it, and it is never closed
        {"\"ab\"cd\" e", {"ab\"cd", "e"}},
        {"\"\" x", {"", "x"}},
    };
    for (const Case& c : cases) {
        CLS_CommandLine cl(c.line);
        ASSERT_EQ(int(c.args.size()), cl.Count()) << "[" << c.line << "]";
        for (size_t i = 0; i < c.args.size(); ++i)
            EXPECT_EQ(c.args[i], cl.Get(int(i))) << "[" << c.line << "]";
        EXPECT_EQ(nullptr, cl.Get(-1));
        EXPECT_EQ(nullptr, cl.Get(cl.Count()));
    }
}

TEST(CommandLine, PathHelpers)
{
    char out[300];
    // The backslash stays at the end of the folder, and a name with a drive but no folder gives
    // the drive alone.
    EXPECT_STREQ("C:\\a\\b\\", GetDriveDir("C:\\a\\b\\c.ord", out));
    EXPECT_STREQ("", GetDriveDir("c.ord", out));
    EXPECT_STREQ("D:", GetDriveDir("D:c.ord", out));

    const std::string dir = svtest::TempDir();
    const std::string longName = dir + "\\A Long Order Name.ord";
    std::ofstream(longName) << "x";
    char shortName[MAX_PATH] = "";
    // The system makes the short name, so the file has to exist by now; a volume without short
    // names gives the long one back.
    ASSERT_GT(GetShortPathNameA(longName.c_str(), shortName, sizeof shortName), 0u)
        << longName << " error " << GetLastError() << " exists " << FileExists(longName.c_str());
    EXPECT_EQ(1, FileExists(longName.c_str()));
    EXPECT_EQ(1, FileExists(dir.c_str()));
    EXPECT_EQ(0, FileExists((dir + "\\missing.ord").c_str()));
    EXPECT_EQ(0, FileExists(nullptr));

    char found[260] = "";
    char full[MAX_PATH] = "";
    GetFullPathNameA(shortName, sizeof full, full, nullptr);
    const int n = GetLongFileName(shortName, found, sizeof found);
    EXPECT_EQ(int(strlen(found)), n);
    EXPECT_NE(nullptr, strstr(found, "A Long Order Name.ord")) << found;
    char tiny[8] = "zz";
    EXPECT_EQ(n, GetLongFileName(shortName, tiny, sizeof tiny)) << "the length, nothing copied";
    EXPECT_STREQ("zz", tiny);
    const std::string missing = dir + "\\nothing.ord";
    // A file that is not there gives 0, and the name asked for is copied out as it stands.
    EXPECT_EQ(0, GetLongFileName(missing.c_str(), found, sizeof found));
    EXPECT_EQ(missing, found);

    char path[MAX_PATH];
    MakePathName(GetModuleHandleA(nullptr), "SARVEL.HLP", path, sizeof path);
    const std::string folder = svtest::TempDir();
    EXPECT_NE(std::string::npos, std::string(path).find("SARVEL.HLP")) << path;
    // SARVEL.HLP alone needs 11 bytes with its null, so the path cannot fit in 10; what is asked
    // is that the text still ends inside the buffer.
    char small[10];
    MakePathName(GetModuleHandleA(nullptr), "SARVEL.HLP", small, sizeof small);
    EXPECT_LT(strlen(small), sizeof small);
}

}  // namespace
