/*
 * Runs the ini-file settings class, and the serial port settings that use it, against a real file
 * in a temporary folder. Typed values are checked twice, once as raw text through the Windows
 * profile calls and once through the matching readers, so a mistake shared by writer and reader
 * does not pass. Other tests cover defaults, names too long to be used, and a port that is
 * written, compared with a stored file and read back. The tests count on the ini file being absent
 * when they start.
 */
#include "common/OPT_Options.h"
#include "common/tests/support/SvTestSupport.h"
#include <gtest/gtest.h>
#include <fstream>
#include <sstream>
#include <string>

namespace {

class IniOptions : public ::testing::Test {
protected:
    // Members are initialised in the order they are declared, so dir has to stay above file, and
    // file above opt, which takes its path from it.
    std::string dir = svtest::TempDir();
    std::string file = dir + "\\settings.ini";
    OPT_Options opt{file.c_str(), "Cutter"};
};

TEST_F(IniOptions, ValuesAreWrittenInTheirTextFormsAndReadBack)
{
    ASSERT_TRUE(opt.WriteString("s", "hello world", 0));
    ASSERT_TRUE(opt.WriteInt("i", -42, 0));
    ASSERT_TRUE(opt.WriteLong("l", 2147483647L, 0));
    ASSERT_TRUE(opt.WriteChar("c", 'z', 0));
    // A nonzero flag loses its number: 5 is stored as TRUE and reads back as 1.
    ASSERT_TRUE(opt.WriteBool("t", 5, 0));
    ASSERT_TRUE(opt.WriteBool("f", 0, 0));
    ASSERT_TRUE(opt.WriteDouble("d", 0.5, 0));
    ASSERT_TRUE(opt.WriteLongDouble("ld", -1234.000000000125, 0));
    ASSERT_TRUE(opt.WriteColor("col", RGB(255, 128, 0), 0));

    // The text as other programs read it; a double printed with the wrong conversion would
    // show as garbage here.
    struct { const char* key; const char* text; } texts[] = {
        {"s", "hello world"}, {"i", "-42"},   {"l", "2147483647"},      {"c", "z"},
        {"t", "TRUE"},        {"f", "FALSE"}, {"d", "0.500000000"},     {"ld", "-1234.000000000125"},
        {"col", "255 128 0"},
    };
    for (const auto& t : texts) {
        char raw[100];
        GetPrivateProfileStringA("Cutter", t.key, "", raw, sizeof raw, file.c_str());
        EXPECT_STREQ(t.text, raw) << t.key;
    }

    char out[100];
    // The returned length leaves out the terminator: "hello world" has 11 characters.
    EXPECT_EQ(11u, opt.GetString("s", "", out, sizeof out, 0));
    EXPECT_STREQ("hello world", out);
    EXPECT_EQ(-42, opt.GetInt("i", 0, 0));
    EXPECT_EQ(2147483647L, opt.GetLong("l", 0, 0));
    EXPECT_EQ('z', opt.GetChar("c", 'q', 0));
    EXPECT_EQ(1, opt.GetBool("t", 0, 0));
    EXPECT_EQ(0, opt.GetBool("f", 1, 0));
    // 0.5 is exact both in binary and in nine decimals, so plain equality works. The next value is
    // not exact in binary and gets the small tolerance of EXPECT_DOUBLE_EQ.
    EXPECT_EQ(0.5, opt.GetDouble("d", 0, 0));
    EXPECT_DOUBLE_EQ(-1234.000000000125, opt.GetLongDouble("ld", 0, 0));
    EXPECT_EQ(RGB(255, 128, 0), opt.GetColor("col", 0, 0));
}

TEST_F(IniOptions, ReadersFallBackToTheirDefaults)
{
    ASSERT_TRUE(opt.WriteString("true", "tRuE", 0));
    ASSERT_TRUE(opt.WriteString("one", "1", 0));
    ASSERT_TRUE(opt.WriteString("empty", "", 0));
    ASSERT_TRUE(opt.WriteString("twoNumbers", "10 20", 0));
    EXPECT_EQ(1, opt.GetBool("true", 0, 0));
    EXPECT_EQ(0, opt.GetBool("one", 1, 0));  // only the word counts
    // The default is reduced to 0 or 1 as well, so 7 comes back as 1.
    EXPECT_EQ(1, opt.GetBool("missing", 7, 0));
    EXPECT_EQ(0, opt.GetBool("missing", 0, 0));
    // An empty value is not a missing one: it gives character 0, and the default is used only when
    // the key is absent, as in the next line.
    EXPECT_EQ(0, opt.GetChar("empty", 'x', 0));
    EXPECT_EQ('x', opt.GetChar("missing", 'x', 0));
    EXPECT_EQ(-7L, opt.GetLong("missing", -7, 0));
    EXPECT_EQ(13, opt.GetInt("missing", 13, 0));
    EXPECT_EQ(0.1, opt.GetDouble("missing", 0.1, 0));
    // With two numbers stored, these become red and green, and blue is expected as 33, not as the
    // 0 of the default colour.
    EXPECT_EQ(RGB(10, 20, 33), opt.GetColor("twoNumbers", 0, 0));
    EXPECT_EQ(RGB(3, 2, 1), opt.GetColor("missing", RGB(3, 2, 1), 0));
    OPT_Options noFile((dir + "\\none.ini").c_str(), "Cutter");
    EXPECT_EQ(5, noFile.GetInt("i", 5, 0));
}

TEST_F(IniOptions, NamesThatDoNotFitAreRefused)
{
    // The 260 characters of the name alone reach MAX_PATH, however short dir is.
    const std::string longPath = dir + "\\" + std::string(260, 'p') + ".ini";
    const std::string longSection(150, 's');
    OPT_Options badFile(longPath.c_str(), "Cutter");
    OPT_Options badSection(file.c_str(), longSection.c_str());
    OPT_Options noNames(nullptr, nullptr);
    for (const OPT_Options* o : {&badFile, &badSection, &noNames}) {
        // An object with unusable names refuses to write, and its readers hand back the caller's
        // default.
        EXPECT_EQ(0, o->IsValid());
        EXPECT_EQ(0, o->WriteInt("i", 1, 0));
        EXPECT_EQ(9, o->GetInt("i", 9, 0));
        char out[8];
        EXPECT_EQ(3u, o->GetString("s", "def", out, sizeof out, 0));
        EXPECT_STREQ("def", out);
    }
    // None of the refused writes may have created the file. This has to come before the write
    // through longest, which does create it.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(file.c_str()));
    // The other side of the limit: 149 characters are accepted where the 150 of longSection were
    // refused.
    OPT_Options longest(file.c_str(), std::string(149, 's').c_str());
    EXPECT_EQ(1, longest.IsValid());
    EXPECT_TRUE(longest.WriteInt("i", 1, 0));
    EXPECT_EQ(1, longest.GetInt("i", 0, 0));
}

TEST_F(IniOptions, ADefaultPortWritesItsThirteenKeysInOrder)
{
    OPT_COMM port(file.c_str());  // nothing there yet: every default
    EXPECT_EQ(1, port.device);
    EXPECT_EQ(9600u, port.dcb.BaudRate);
    EXPECT_EQ(8, port.dcb.ByteSize);
    EXPECT_EQ(1u, port.dcb.fBinary);
    EXPECT_EQ(17, port.dcb.XonChar);
    EXPECT_EQ(1024u, uint32_t(port.inBuffer));
    ASSERT_EQ(1, port.Write());
    const std::string expected = svtest::ReadFileBytes(svtest::SourceDir() + "\\tests\\data\\comm_default.ini");
    ASSERT_FALSE(expected.empty());
    // Comparing whole files also catches a change in key order, spelling or line ends, which
    // reading the values back would not show.
    EXPECT_EQ(expected, svtest::ReadFileBytes(file));
}

TEST_F(IniOptions, APortReadsBackWhatItWrote)
{
    OPT_COMM port(file.c_str());
    port.device = 3;
    port.dcb.BaudRate = 115200;
    port.dcb.ByteSize = 7;
    port.dcb.StopBits = TWOSTOPBITS;
    port.dcb.Parity = EVENPARITY;
    port.dcb.fBinary = 0;
    port.dcb.fOutxCtsFlow = 1;  // not stored, and not touched by reading
    port.dcb.XonChar = char(0x91);  // stored as a signed character
    port.dcb.XoffLim = 300;
    port.protocol = 2;
    port.outBuffer = 4096;
    ASSERT_EQ(1, port.Write());
    char raw[20];
    GetPrivateProfileStringA("COMM Port", "XON char", "", raw, sizeof raw, file.c_str());
    // 0x91 is 145 as an unsigned byte, and 145 - 256 = -111 as a signed one.
    EXPECT_STREQ("-111", raw);

    OPT_COMM back(file.c_str());
    EXPECT_EQ(3, back.device);
    EXPECT_EQ(115200u, back.dcb.BaudRate);
    EXPECT_EQ(7, back.dcb.ByteSize);
    EXPECT_EQ(TWOSTOPBITS, back.dcb.StopBits);
    EXPECT_EQ(EVENPARITY, back.dcb.Parity);
    EXPECT_EQ(0u, back.dcb.fBinary);
    EXPECT_EQ(char(0x91), back.dcb.XonChar);
    EXPECT_EQ(300, back.dcb.XoffLim);
    EXPECT_EQ(2u, uint32_t(back.protocol));
    EXPECT_EQ(4096u, uint32_t(back.outBuffer));
    // Spoiling the rate in memory first shows that Read really fetches it again: 1 gives way to
    // the stored 115200.
    port.dcb.BaudRate = 1;
    port.Read();
    EXPECT_EQ(1u, port.dcb.fOutxCtsFlow);
    EXPECT_EQ(115200u, port.dcb.BaudRate);

    OPT_COMM copy(nullptr);  // no file: nothing read, nothing written
    EXPECT_EQ(0, copy.Write());
    // Assignment brings the file and section along with the values, so the object that could not
    // write a moment ago now can.
    copy = back;
    EXPECT_EQ(115200u, copy.dcb.BaudRate);
    EXPECT_STREQ("COMM Port", copy.options.GetSection());
    EXPECT_EQ(1, copy.Write());
}

}  // namespace
