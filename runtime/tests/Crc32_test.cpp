/*
 * Checks CRC-32, MD5 and hex text conversion against fixed reference values, round trips and a
 * list of fixture files. The list is loaded afresh by the file CRC test and the MD5 stream test,
 * and both stop if it comes back empty, so a missing fixture folder can't pass as success. The
 * four file CRC variants run through one table and must agree on checksums as well as error codes.
 * Many outputs are preset to a value the call has to replace, which exposes a result that was
 * never written.
 */
#include "runtime/Crc32.h"
#include "common/tests/support/SvTestSupport.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Each pass writes two digits plus a terminator that the next pass overwrites, so 16 bytes need 32
// characters and one final terminator, 33 in all.
std::string Hex(const uint8_t digest[16])
{
    char text[33];
    for (int i = 0; i < 16; ++i)
        snprintf(text + 2 * i, 3, "%02x", digest[i]);
    return text;
}

std::string Md5Of(const std::string& text)
{
    MD5 md5;
    uint8_t digest[16];
    md5.computeSum(text.data(), text.size(), digest);
    return Hex(digest);
}

// One shared signature lets a single loop run all variants: the return value is 0 or a Win32 error
// code, and the checksum comes back through the reference.
typedef DWORD (*FileCrc)(const char*, uint32_t&);
const struct {
    const char* name;
    FileCrc fn;
} kFileVariants[] = {
    {"Streams", Crc32::FileCrc32Streams},
    {"Win32", Crc32::FileCrc32Win32},
    {"Filemap", Crc32::FileCrc32Filemap},
    {"Assembly", Crc32::FileCrc32Assembly},
};

// Files written beside the build by an outside tool, with its CRC-32 and MD5 of each.
struct Expected {
    std::string name;
    uint32_t crc;
    std::string md5;
};

// Fields are split at white space, so a fixture name can't contain a blank. The returned folder
// ends in a backslash and callers append the name directly. A list that can't be opened yields an
// empty vector, not an error, which is why callers check the size.
std::vector<Expected> LoadExpected(std::string* folder)
{
    *folder = std::string(SV_TEST_BINARY_DIR) + "\\checksums\\";
    std::ifstream in(*folder + "expected.txt");
    std::vector<Expected> out;
    std::string name, crc, md5;
    while (in >> name >> crc >> md5)
        out.push_back({name, uint32_t(std::stoul(crc, nullptr, 16)), md5});
    return out;
}

}  // namespace

TEST(Crc32, TextsGiveTheStandardCheckValue)
{
    // Starts nonzero to show that the call sets the result itself and doesn't continue from the
    // caller's value.
    uint32_t crc = 1;
    EXPECT_EQ(0u, Crc32::StringCrc32("123456789", crc));
    EXPECT_EQ(0xCBF43926u, crc);
    EXPECT_EQ(0u, Crc32::StringCrc32("", crc));
    EXPECT_EQ(0u, crc);
    Crc32::StringCrc32("The quick brown fox jumps over the lazy dog", crc);
    EXPECT_EQ(0x414FA339u, crc);
    // The table is the standard one, and one step is the table step.
    EXPECT_EQ(0x77073096u, Crc32::TableCrc32[1]);
    EXPECT_EQ(0x2D02EF8Du, Crc32::TableCrc32[255]);
    // The state starts with all bits set. '1' is 0x31, so the table index is 0xFF ^ 0x31 = 0xCE,
    // and that entry is XORed with the state shifted down to 0x00FFFFFF. No final inversion
    // belongs to a single step.
    uint32_t step = 0xFFFFFFFFu;
    Crc32::CalcCrc32('1', step);
    EXPECT_EQ((0xFFFFFFFFu >> 8) ^ Crc32::TableCrc32[(0xFFu ^ '1')], step);
}

TEST(Crc32, EveryFileVariantAgreesWithAnOutsideTool)
{
    std::string folder;
    std::vector<Expected> files = LoadExpected(&folder);
    ASSERT_EQ(4u, files.size()) << "fixture files missing in " << folder;
    for (const Expected& f : files) {
        for (const auto& v : kFileVariants) {
            uint32_t crc = 12345;
            EXPECT_EQ(0u, v.fn((folder + f.name).c_str(), crc)) << v.name << " " << f.name;
            EXPECT_EQ(f.crc, crc) << v.name << " " << f.name;
        }
    }
}

TEST(Crc32, AFileThatCannotBeOpenedIsAnErrorWithCrcZero)
{
    std::string dir = svtest::TempDir();
    std::string missing = dir + "\\missing.bin";
    std::string locked = dir + "\\locked.bin";
    // Share mode 0 keeps the file exclusive while this handle is open, which is what makes the
    // variants fail with a sharing violation below.
    HANDLE h = CreateFileA(locked.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    DWORD put;
    WriteFile(h, "abc", 3, &put, nullptr);
    for (const auto& v : kFileVariants) {
        uint32_t crc = 1;
        EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), v.fn(missing.c_str(), crc)) << v.name;
        EXPECT_EQ(0u, crc) << v.name;
        crc = 1;
        EXPECT_EQ(DWORD(ERROR_SHARING_VIOLATION), v.fn(locked.c_str(), crc)) << v.name;
        EXPECT_EQ(0u, crc) << v.name;
    }
    // Releasing the handle lifts the lock, so the same file can now be read and its three bytes
    // summed.
    CloseHandle(h);
    uint32_t crc = 0;
    EXPECT_EQ(0u, Crc32::FileCrc32Filemap(locked.c_str(), crc));
    EXPECT_EQ(0x352441C2u, crc);  // "abc"
}

TEST(Crc32, FileSizeOfAnOpenFile)
{
    std::string path = svtest::TempDir() + "\\size.bin";
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    DWORD put;
    WriteFile(h, "12345", 5, &put, nullptr);
    // Preset to 7 so that both the real size and the zero stored on failure show up as changes.
    uint64_t size = 7;
    EXPECT_TRUE(Crc32::GetFileSizeQW(h, size));
    EXPECT_EQ(5u, size);
    CloseHandle(h);
    size = 7;
    EXPECT_FALSE(Crc32::GetFileSizeQW(INVALID_HANDLE_VALUE, size));
    EXPECT_EQ(0u, size);
}

TEST(MD5, DigestsOfTheReferenceMessages)
{
    // The 62-character text leaves no room in its 64-byte block for MD5's padding and 8-byte
    // length, so it needs a second block; the 80-character text crosses the block edge with its
    // own data.
    const struct {
        const char* text;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.digest, Md5Of(c.text)) << '"' << c.text << '"';

    // Fed in uneven pieces across block edges, the digest is the same.
    std::string text(200, 'x');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = char('a' + i % 26);
    MD5 md5;
    md5.MD5Init();
    // Steps grow 1, 3, 7, 15, 31, 63, 127, so pieces start at 0, 1, 4, 11, 26, 57 and 120. The
    // last is cut to the 80 characters left, while the offset still advances by the full step to
    // 247 and ends the loop.
    for (size_t at = 0, step = 1; at < text.size(); at += step, step = step * 2 + 1)
        md5.MD5Update(text.data() + at, std::min(step, text.size() - at));
    uint8_t digest[16];
    md5.MD5Final(digest);
    EXPECT_EQ(Md5Of(text), Hex(digest));

    uint8_t abc[16];
    md5.computeSum("abc", 3, abc);
    EXPECT_TRUE(md5.compareSum("abc", 3, abc));
    EXPECT_FALSE(md5.compareSum("abd", 3, abc));
}

TEST(MD5, StreamsAreReadFromTheStartAndRewound)
{
    std::string folder;
    std::vector<Expected> files = LoadExpected(&folder);
    ASSERT_FALSE(files.empty());
    MD5 md5;
    for (const Expected& f : files) {
        FILE* stream = fopen((folder + f.name).c_str(), "rb");
        ASSERT_NE(nullptr, stream) << f.name;
        fseek(stream, 0, SEEK_END);  // not where the digest starts
        uint8_t digest[16];
        EXPECT_TRUE(md5.computeSum(stream, digest)) << f.name;
        EXPECT_EQ(f.md5, Hex(digest)) << f.name;
        EXPECT_EQ(0, ftell(stream)) << f.name;
        EXPECT_TRUE(md5.compareSum(stream, digest));
        fclose(stream);
    }

    // No stream to read is a failure.
    uint8_t digest[16];
    EXPECT_FALSE(md5.computeSum(static_cast<FILE*>(nullptr), digest));
    // The cast selects the stream overload, since printSum also takes a digest pointer.
    EXPECT_FALSE(md5.printSum(static_cast<FILE*>(nullptr)));
}

TEST(MD5, PrintSumWritesLowerCaseHexWithoutLineBreak)
{
    uint8_t digest[16];
    MD5 md5;
    md5.computeSum("", 0, digest);
    testing::internal::CaptureStdout();
    MD5::printSum(digest);
    fflush(stdout);
    EXPECT_EQ("d41d8cd98f00b204e9800998ecf8427e", testing::internal::GetCapturedStdout());
}

TEST(HexText, BuffersRoundTripThroughLetters)
{
    uint8_t bytes[256];
    // Multiplying by an odd number modulo 256 repeats nothing, so the 256 entries cover each byte
    // value exactly once.
    for (int i = 0; i < 256; ++i)
        bytes[i] = uint8_t(i * 7 + 3);
    // The filler is outside A to Z, so a position left unwritten fails the letter check.
    std::string text(512, '?');
    BuferBinToAscii(bytes, 256, &text[0]);
    for (char c : text)
        ASSERT_TRUE(c >= 'A' && c <= 'Z') << c;
    uint8_t back[256] = {};
    EXPECT_EQ(256u, BuferAsciiToBin(text.c_str(), 512, back));
    EXPECT_EQ(0, memcmp(bytes, back, 256));

    // Lower case reads the same; an odd last character is dropped.
    std::string lower = text.substr(0, 7);
    for (char& c : lower)
        c = char(tolower(c));
    // Seven characters make three whole pairs; the fourth byte is a guard that must stay 0xEE.
    uint8_t three[4] = {0, 0, 0, 0xEE};
    EXPECT_EQ(3u, BuferAsciiToBin(lower.c_str(), 7, three));
    EXPECT_EQ(0, memcmp(bytes, three, 3));
    EXPECT_EQ(0xEE, three[3]);

    // Nothing is terminated or written past 2 * count.
    char two[4] = {'x', 'x', 'x', 'x'};
    uint8_t one = 0xF0;
    BuferBinToAscii(&one, 1, two);
    EXPECT_EQ('x', two[2]);
    uint8_t again = 0;
    BuferAsciiToBin(two, 2, &again);
    EXPECT_EQ(0xF0, again);
}

TEST(HexText, NumbersFromText)
{
    CLS_HexConvertor hex;
    // 'G' is 0x47, so its low three bits give 7 and 7 + 9 = 16, more than one hex digit holds. The
    // control character literal is split in two because a hex escape would otherwise swallow the
    // following 1.
    const struct {
        const char* text;
        uint64_t value;
    } cases[] = {
        {"1F", 31},
        {"1f", 31},
        {"FFFFFFFFFFFFFFFF", ~0ULL},
        {"123456789abcdef0", 0x123456789ABCDEF0ULL},
        {"", 0},
        {"0", 0},
        {"G", 16},        // letters count as their low three bits plus nine
        {"1 ", 0x10},     // a blank is a place worth 0
        {"\x01" "1", 1},  // so is a control character
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value, hex.AsciiToQWord(c.text)) << '"' << c.text << '"';
    // Null gives the same value as sixteen F digits, so the result alone can't tell them apart.
    EXPECT_EQ(~0ULL, hex.AsciiToQWord(nullptr));

    EXPECT_EQ(0x1F, hex.AsciiToByte("1F"));
    EXPECT_EQ(0xAB, hex.AsciiToByte("abc"));  // two digits at most
    // The byte form stops at a character that isn't a hex digit, unlike the 64-bit form, which
    // gives 'G' a value. It also keeps the first two digits, while the word form below keeps the
    // last four.
    EXPECT_EQ(0x07, hex.AsciiToByte("7z"));
    EXPECT_EQ(0, hex.AsciiToByte("zz"));
    EXPECT_EQ(0x5678, hex.AsciiToWord("12345678"));
    EXPECT_EQ(0x12345678u, hex.AsciiToDWord("12345678"));

    // Sixteen digits and the terminator, the exact need of the widest conversion. Given a buffer,
    // the same method names write zero-padded upper-case text.
    char buffer[17];
    EXPECT_STREQ("0A", hex.AsciiToByte(buffer, sizeof buffer, 10));
    EXPECT_STREQ("00FF", hex.WordToAscii(buffer, sizeof buffer, 255));
    EXPECT_STREQ("DEADBEEF", hex.AsciiToDWord(buffer, sizeof buffer, 0xDEADBEEFu));
    EXPECT_STREQ("0123456789ABCDEF", hex.AsciiToQWord(buffer, sizeof buffer, 0x0123456789ABCDEFULL));
    EXPECT_EQ(nullptr, hex.AsciiToQWord(buffer, 16, 1));  // no room for the terminator
}
