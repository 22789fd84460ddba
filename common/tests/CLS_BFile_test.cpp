/*
 * Drives CLS_BFile through its public calls and compares the returned counts, positions and file
 * contents with known data. BFileTest works on plain files, several of its tests once per
 * buffering mode. NetworkCopyTest maps a folder to drive Q: as a remote drive and moves the
 * temporary folder for the whole suite; its tests take a Snapshot before Open, so that NewTemps
 * can tell the working copies that appear afterwards. Contents are mostly compared after Close,
 * because written bytes may still sit in a buffer or in a working copy until then.
 */
#include "common/CLS_BFile.h"
#include "common/tests/FileFixtures.h"
#include "common/tests/support/SvTestSupport.h"
#include "common/tests/support/WineDrive.h"
#include <gtest/gtest.h>
#include <winioctl.h>
#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

const DWORD kRW = GENERIC_READ | GENERIC_WRITE;
const DWORD kShareRW = FILE_SHARE_READ | FILE_SHARE_WRITE;

using filefix::ReadAll;
using filefix::WriteAll;
using filefix::Pattern;

struct Mode {
    const char* name;
    uint32_t bits;  // SetOption mode bits
};
// The name goes into the failure messages, since one test body runs through all three modes.
const Mode kModes[] = {{"normal", CLS_BFile::OptNormal}, {"single", CLS_BFile::FlagSingleBuffer},
    {"unbuffered", CLS_BFile::FlagUnbuffered}};

class BFileTest : public ::testing::Test {
protected:
    // The closing backslash lets Path join a bare file name to dir_.
    void SetUp() override { dir_ = svtest::TempDir() + "\\"; }
    std::string Path(const char* name) const { return dir_ + name; }
    std::string dir_;
};

}  // namespace

TEST_F(BFileTest, BufferSizeFollowsTheFileLength)
{
    // A tiered length takes the first limit that holds it: 10000 gives 20000, 50000 gives 60000
    // and 90000 gives 100000. 200000 is beyond all three and is expected to give 200000. Without
    // tiers both a tiny and a large file give 8000.
    struct Case {
        uint32_t length;
        bool tiered;  // sizes and limits 20000, 60000, 100000
        uint32_t size;
    } cases[] = {
        {10, false, 8000}, {10000000, false, 8000}, {10000, true, 20000}, {50000, true, 60000},
        {90000, true, 100000}, {200000, true, 200000},
    };
    for (const Case& c : cases) {
        // The inner block ends raw before f opens the same file with share mode 0, which another
        // open handle would refuse.
        std::string name = Path("sized.bin");
        {
            CLS_File raw(name.c_str(), CREATE_ALWAYS, kRW, 0, 0);
            ASSERT_EQ(1, raw.SetLength(int32_t(c.length)));
        }
        CLS_BFile f;
        if (c.tiered) {
            // One call carries both bits, so the same number becomes the size and the limit of a
            // tier.
            ASSERT_EQ(0, f.SetOption(20000, CLS_BFile::OptSize1 | CLS_BFile::OptLimit1));
            ASSERT_EQ(0, f.SetOption(60000, CLS_BFile::OptSize2 | CLS_BFile::OptLimit2));
            ASSERT_EQ(0, f.SetOption(100000, CLS_BFile::OptSize3 | CLS_BFile::OptLimit3));
        }
        ASSERT_EQ(1, f.Open(name.c_str(), OPEN_EXISTING, kRW, 0, 0));
        // One byte short of the buffer size stays in the buffer; the last byte sends it.
        std::string data = Pattern(c.size);
        EXPECT_EQ(int32_t(c.length), f.SeekToEnd());
        EXPECT_EQ(int32_t(c.size - 1), f.Write(data.data(), int32_t(c.size - 1)));
        // GetLength shows what has reached the file, not what is buffered, and so reveals the
        // buffer size: from 10 bytes, 7999 more still give 10, and the next one gives 8010.
        EXPECT_EQ(c.length, f.GetLength()) << c.length;
        EXPECT_EQ(1, f.Write(data.data() + c.size - 1, 1));
        EXPECT_EQ(c.length + c.size, f.GetLength()) << c.length;
        EXPECT_EQ(1, f.Close());
    }
}

TEST_F(BFileTest, OptionsOnlyWhileClosed)
{
    CLS_BFile f;
    // Modes that exclude each other are refused with -1, a call on an open file with -2.
    EXPECT_EQ(-1, f.SetOption(0, CLS_BFile::FlagSingleBuffer | CLS_BFile::FlagUnbuffered |
        CLS_BFile::OptNormal));
    ASSERT_EQ(1, f.Open(Path("o.bin").c_str(), CREATE_ALWAYS, kRW, 0, 0));
    EXPECT_EQ(-2, f.SetOption(1, CLS_BFile::OptSize3));
    EXPECT_EQ(1, f.Close());
    EXPECT_EQ(0, f.Close());  // nothing open any more
}

TEST_F(BFileTest, FailedOpensSayWhy)
{
    CLS_BFile missing;
    // Open tells two failures apart: 0 when the file itself cannot be opened, -1 when the file
    // opened but its buffer could not be allocated.
    EXPECT_EQ(0, missing.Open(Path("none.bin").c_str(), OPEN_EXISTING, kRW, 0, 0));
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_EQ(uint32_t(ERROR_FILE_NOT_FOUND), missing.GetError());

    // A buffer that cannot be had: the file is open, unusable, and says so.
    std::string name = Path("big.bin");
    CLS_BFile huge;
    ASSERT_EQ(0, huge.SetOption(0x7FFFFFF0u, CLS_BFile::OptSize3));
    EXPECT_EQ(-1, huge.Open(name.c_str(), CREATE_ALWAYS, kRW, 0, 0));
    EXPECT_FALSE(huge.IsOpen());
    EXPECT_EQ(uint32_t(ERROR_NOT_ENOUGH_MEMORY), huge.GetError());
    huge.Close();
    // Share mode 0 fails while any other handle to the file is open, so this open proves that
    // Close released the handle even after the failed Open.
    CLS_File exclusive(name.c_str(), OPEN_EXISTING, kRW, 0, 0);
    EXPECT_TRUE(exclusive.IsOpen()) << "the handle was left open";
}

TEST_F(BFileTest, ByteReadsAcrossBufferBoundariesWithStepsBack)
{
    // 20011 bytes fill two buffers of 8000 and leave 4011, so the end of the file is not on a
    // buffer edge.
    const std::string data = Pattern(20011);
    std::string name = Path("bytes.bin");
    WriteAll(name, data);
    for (const Mode& mode : kModes) {
        CLS_BFile f;
        ASSERT_EQ(0, f.SetOption(0, mode.bits));
        ASSERT_EQ(1, f.Open(name.c_str(), OPEN_EXISTING, GENERIC_READ, kShareRW, 0));
        for (int32_t i = 0; i < int32_t(data.size()); ++i) {
            unsigned char c = 0;
            ASSERT_EQ(1, f.Read(&c, 1)) << mode.name << " " << i;
            ASSERT_EQ((unsigned char)data[size_t(i)], c) << mode.name << " " << i;
            // edge counts the bytes read since the last multiple of 8000, so steps back happen
            // just before, on and just after a boundary as well as at every tenth byte. At i =
            // 7999 the edge is 0 and 7999 % 20 is 19: the seek goes 2 back to 7998 and both bytes
            // are read again.
            int32_t edge = (i + 1) % 8000;
            if (i % 10 == 9 || edge <= 1 || edge == 7999) {
                int32_t back = (i % 20 == 19 && i > 0) ? 2 : 1;
                ASSERT_EQ(i + 1 - back, f.Seek(-back, 1)) << mode.name << " " << i;
                std::string again(size_t(back), '\0');
                ASSERT_EQ(back, f.Read(&again[0], back));
                ASSERT_EQ(data.substr(size_t(i + 1 - back), size_t(back)), again) << mode.name << " " << i;
            }
            // Reading the stepped-over bytes again brings the position back to i + 1, so the outer
            // loop goes on without a gap or a repeat.
            ASSERT_EQ(i + 1, f.GetPosition()) << mode.name;
        }
        unsigned char c;
        EXPECT_EQ(0, f.Read(&c, 1)) << mode.name;
        EXPECT_EQ(int32_t(data.size()) - 1, f.Seek(-1, 2)) << mode.name;
        EXPECT_EQ(1, f.Read(&c, 1));
        EXPECT_EQ((unsigned char)data.back(), c) << mode.name;
        // A seek to before the start must fail and leave the position where it was, here at the
        // end of the file.
        EXPECT_EQ(-1, f.Seek(-1, 0)) << mode.name;
        EXPECT_EQ(int32_t(data.size()), f.GetPosition()) << mode.name;
    }
}

TEST_F(BFileTest, ReadsOfAnySizeDeliverEveryByteOnce)
{
    const std::string data = Pattern(30001, 3);
    std::string name = Path("chunks.bin");
    WriteAll(name, data);
    // The sizes lie below, on and above one buffer and two, and 50000 is more than the whole file.
    // In steps of 8000 the 30001 bytes come as three full reads, one of 6001 and then 0.
    for (int32_t chunk : {1, 7, 3999, 7999, 8000, 8001, 16000, 20000, 50000}) {
        CLS_BFile f(name.c_str(), OPEN_EXISTING, GENERIC_READ, kShareRW, 0);
        ASSERT_TRUE(f.IsOpen());
        std::string got;
        std::vector<char> buf(static_cast<size_t>(chunk));
        for (;;) {
            int32_t n = f.Read(buf.data(), chunk);
            ASSERT_GE(n, 0);
            if (n == 0)
                break;
            // Short only at the end of the file.
            ASSERT_EQ(std::min<size_t>(size_t(chunk), data.size() - got.size()), size_t(n)) << chunk;
            got.append(buf.data(), size_t(n));
        }
        EXPECT_EQ(data.size(), got.size()) << chunk;
        EXPECT_TRUE(data == got) << chunk;
    }
}

TEST_F(BFileTest, WritesOfEveryLengthAroundTheBufferLandExactly)
{
    std::string name = Path("writes.bin");
    for (const Mode& mode : kModes) {
        // The first write sets how full the buffer is when the second arrives. 7999 + 1 fills it
        // exactly, 7999 + 8001 makes two whole buffers, and 0 + 16001 passes two by one byte.
        for (int32_t before : {0, 1, 4000, 7999}) {
            for (int32_t n : {1, 7998, 7999, 8000, 8001, 15999, 16000, 16001}) {
                std::string a = Pattern(size_t(before), 1), b = Pattern(size_t(n), 2);
                CLS_BFile f;
                ASSERT_EQ(0, f.SetOption(0, mode.bits));
                ASSERT_EQ(1, f.Create(name.c_str()));
                ASSERT_EQ(before, f.Write(a.data(), before));
                ASSERT_EQ(n, f.Write(b.data(), n));
                // A short write after the long one shows whether the position and the buffer were
                // left right; a byte lost or doubled before it would shift "end".
                ASSERT_EQ(3, f.Write("end", 3));
                ASSERT_EQ(before + n + 3, f.GetPosition());
                ASSERT_EQ(1, f.Close());
                ASSERT_TRUE(a + b + "end" == ReadAll(name)) << mode.name << " " << before << "+" << n;
            }
        }
    }
}

TEST_F(BFileTest, MixedWritesSeeksAndReadsOnACreatedFile)
{
    const std::string body = Pattern(20000, 5);
    std::string name = Path("mixed.bin");
    for (const Mode& mode : kModes) {
        // Longer leftovers would show in the length, so Create has to empty the file and not just
        // open it.
        WriteAll(name, "old content that must go");
        CLS_BFile f;
        ASSERT_EQ(0, f.SetOption(0, mode.bits));
        ASSERT_EQ(1, f.Create(name.c_str()));
        EXPECT_EQ(0u, f.GetLength()) << mode.name;
        ASSERT_EQ(20000, f.Write(body.data(), 20000));
        // Back to patch a header, as a writer does when it knows its counts.
        ASSERT_EQ(0, f.Seek(0, 0)) << mode.name;
        ASSERT_EQ(4, f.Write("HDR!", 4));
        // The patch at the front must not move the end: seeking there still gives 20000, and "END"
        // takes the offsets 20000 to 20002.
        ASSERT_EQ(20000, f.Seek(0, 2)) << mode.name;
        ASSERT_EQ(3, f.Write("END", 3));
        ASSERT_EQ(10, f.Seek(10, 0));
        char got[5] = {};
        ASSERT_EQ(4, f.Read(got, 4));
        EXPECT_EQ(body.substr(10, 4), std::string(got, 4)) << mode.name;
        // A write straight after a read lands where the read stopped.
        ASSERT_EQ(2, f.Write("xy", 2));
        EXPECT_EQ(16, f.GetPosition()) << mode.name;
        ASSERT_EQ(2, f.Read(got, 2));
        EXPECT_EQ(body.substr(16, 2), std::string(got, 2)) << mode.name;
        ASSERT_EQ(20001, f.Seek(20001, 0));
        // Four bytes are asked from 20001 but only two are left, so the count is 2 and not an
        // error.
        ASSERT_EQ(2, f.Read(got, 4));
        EXPECT_EQ("ND", std::string(got, 2)) << mode.name;
        EXPECT_EQ(1, f.Close());
        std::string want = body + "END";
        // The expected content repeats the three edits at their offsets: the header at 0, the
        // appended tail, and "xy" at 14.
        want.replace(0, 4, "HDR!");
        want.replace(14, 2, "xy");
        EXPECT_TRUE(want == ReadAll(name)) << mode.name;
    }
}

TEST_F(BFileTest, ReadLineSkipsEmptyLinesAndAnyLineBreak)
{
    const std::string longLine(2500, 'L');
    // Any run of CR and LF, in any order, separates lines once, and the last line needs no break.
    // Text of breaks alone, like no text, gives no line at all. The line of 2500 characters checks
    // that long lines come back whole.
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"A\r\n\r\nB\r\n", {"A", "B"}},
        {"\n\nfirst\nsecond", {"first", "second"}},
        {"one\rtwo\r\rthree\n\r", {"one", "two", "three"}},
        {longLine + "\r\nx", {longLine, "x"}},
        {"", {}},
        {"\r\n\r\n", {}},
    };
    std::string name = Path("lines.txt");
    for (const Case& c : cases) {
        WriteAll(name, c.text);
        CLS_BFile f(name.c_str(), OPEN_EXISTING, GENERIC_READ, kShareRW, 0);
        ASSERT_TRUE(f.IsOpen());
        std::vector<std::string> got;
        while (const char* line = f.ReadLine())
            got.push_back(line);
        EXPECT_EQ(c.lines, got) << c.text.substr(0, 20);
        char byte;
        EXPECT_EQ(0, f.Read(&byte, 1)) << "nothing is given back at the end";
    }
    // Reading on after a line starts at the next line.
    WriteAll(name, "head\r\nbody");
    CLS_BFile f(name.c_str(), OPEN_EXISTING, GENERIC_READ, kShareRW, 0);
    // The LF of the pair must be used up together with the CR, or the read below would return
    // "\nbod".
    EXPECT_STREQ("head", f.ReadLine());
    char rest[4];
    ASSERT_EQ(4, f.Read(rest, 4));
    EXPECT_EQ("body", std::string(rest, 4));
}

TEST_F(BFileTest, LentHandlesAreUnbufferedAndStayOpen)
{
    std::string name = Path("lent.bin");
    CLS_File owner(name.c_str(), CREATE_ALWAYS, kRW, 0, 0);
    ASSERT_TRUE(owner.IsOpen());
    {
        // The inner block destroys lent while owner lives on; the length read through owner
        // afterwards shows that a lent handle is not closed with its borrower.
        CLS_BFile lent(owner.GetHandle());
        EXPECT_TRUE(lent.IsOpen());
        EXPECT_EQ(5, lent.Write("hello", 5));
        EXPECT_EQ(5u, owner.GetLength());  // unbuffered: on the file at once
    }
    EXPECT_EQ(5u, owner.GetLength()) << "the lender's handle is still open";
    // Built from the CLS_File object and not from its bare handle, dup must hold a handle of its
    // own. It seeks to the start first, so the read does not depend on where the earlier write
    // left the position.
    CLS_BFile dup(owner);
    EXPECT_NE(owner.GetHandle(), dup.GetHandle());
    EXPECT_EQ(0, dup.Seek(0, 0));
    char got[5];
    EXPECT_EQ(5, dup.Read(got, 5));
    EXPECT_EQ("hello", std::string(got, 5));
}

// ---- Working copies of files on a network drive ----

namespace {

bool DefineDrive(char letter, const char* unixPath)
{
    return svtest::DefineWineDrive(letter, unixPath);
}

std::string UnixPath(const std::string& dosPath)
{
    return svtest::WineUnixPath(dosPath);
}

// The folder must end in a backslash, because the search mask is appended as it is. The names come
// back with the folder in front, ready for ReadAll or DeleteFileA.
std::set<std::string> DrvFiles(const std::string& folder)
{
    std::set<std::string> out;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((folder + "Drv*.tmp").c_str(), &fd);
    // FindFirstFileA also gives this value when nothing matches, so a folder without such files
    // yields an empty set and there is no handle to close.
    if (h == INVALID_HANDLE_VALUE)
        return out;
    do
        out.insert(folder + fd.cFileName);
    while (FindNextFileA(h, &fd));
    FindClose(h);
    return out;
}

std::string TempFolder()
{
    char t[MAX_PATH];
    GetTempPathA(MAX_PATH, t);
    // GetTempPathA ends its result with a backslash, as DrvFiles needs.
    return t;
}

// Must stay the letter that Net and SetUp spell out as "Q:\\"; drive letters ignore case.
const char kLetter = 'q';

}  // namespace

class NetworkCopyTest : public BFileTest {
protected:
    static void SetUpTestSuite()
    {
        // The working copies land in the temporary folder, which the other test programs
        // running beside this one share: this program gets one of its own, or their copies
        // would be counted as ours.
        for (Saved& v : saved_) {
            char value[MAX_PATH];
            DWORD n = GetEnvironmentVariableA(v.name, value, sizeof value);
            // GetEnvironmentVariableA returns 0 for a missing variable and the needed size when
            // the buffer is too small, so only a count between the two means that value holds the
            // text.
            v.set = n > 0 && n < sizeof value;
            v.value = v.set ? value : "";
        }
        std::string own = svtest::TempDir() + "\\";
        for (const Saved& v : saved_)
            SetEnvironmentVariableA(v.name, own.c_str());
        // The system asks TMP before TEMP, so both were set; this makes sure that the new folder
        // is really in use before any copies are counted.
        ASSERT_EQ(own, TempFolder());
        share_ = svtest::TempDir() + "\\";
        std::string unix = UnixPath(share_);
        ASSERT_FALSE(unix.empty());
        // The result is kept because SetUp makes every test of the suite fail without the drive,
        // and the teardown removes the drive only if it was defined.
        defined_ = DefineDrive(kLetter, unix.c_str());
    }
    static void TearDownTestSuite()
    {
        if (defined_)
            DefineDrive(kLetter, nullptr);
        // A null value deletes the variable, so one that did not exist before is absent again and
        // not left empty.
        for (const Saved& v : saved_)
            SetEnvironmentVariableA(v.name, v.set ? v.value.c_str() : nullptr);
    }
    void SetUp() override
    {
        BFileTest::SetUp();
        ASSERT_TRUE(defined_) << "the network drive could not be defined";
        // Without a drive that Windows reports as remote, the tests below would not exercise
        // working copies.
        ASSERT_EQ(UINT(DRIVE_REMOTE), GetDriveTypeA("Q:\\"));
        // The setting belongs to the class and not to one file object, so TearDown has to set
        // other values again for the tests that follow.
        CLS_BFile::SetCopyBackRetry(2, 20);
    }
    void TearDown() override { CLS_BFile::SetCopyBackRetry(5, 1000); }
    static std::string Net(const char* name) { return std::string("Q:\\") + name; }
    // Gives only the files that appeared since the last Snapshot; without one, before_ is empty
    // and every Drv file in the folder counts as new.
    std::set<std::string> NewTemps() const
    {
        std::set<std::string> now = DrvFiles(TempFolder()), out;
        for (const std::string& f : now)
            if (!before_.count(f))
                out.insert(f);
        return out;
    }
    void Snapshot() { before_ = DrvFiles(TempFolder()); }

    struct Saved {
        const char* name;
        bool set;
        std::string value;
    };
    static Saved saved_[2];
    static std::string share_;
    static bool defined_;
    std::set<std::string> before_;
};
// Only the names are fixed here; SetUpTestSuite fills in the rest before it changes the variables.
NetworkCopyTest::Saved NetworkCopyTest::saved_[2] = {{"TMP", false, {}}, {"TEMP", false, {}}};
std::string NetworkCopyTest::share_;
bool NetworkCopyTest::defined_ = false;

TEST_F(NetworkCopyTest, ChangesGoBackAtCloseAndNobodyWritesMeanwhile)
{
    std::string net = Net("order.cut");
    WriteAll(net, "original content");
    std::string local = Path("local.cut");
    WriteAll(local, "local");

    CLS_BFile f;
    // Set once while f is closed, the option outlasts the first Close: the same object then opens
    // the local file without a copy and the network file with one.
    ASSERT_EQ(0, f.SetOption(0, CLS_BFile::FlagWorkingCopies));
    Snapshot();
    ASSERT_EQ(1, f.Open(local.c_str(), OPEN_EXISTING, kRW, kShareRW, 0));
    EXPECT_TRUE(NewTemps().empty()) << "a local file is worked on directly";
    ASSERT_EQ(1, f.Close());

    ASSERT_EQ(1, f.Open(net.c_str(), OPEN_EXISTING, kRW, kShareRW, 0));
    std::set<std::string> temps = NewTemps();
    ASSERT_EQ(1u, temps.size());
    std::string temp = *temps.begin();
    EXPECT_EQ("original content", ReadAll(temp));

    // Other stations may read the network file but not write it while the copy is out.
    HANDLE writer = CreateFileA(net.c_str(), GENERIC_WRITE, kShareRW, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(INVALID_HANDLE_VALUE, writer);
    EXPECT_EQ(DWORD(ERROR_SHARING_VIOLATION), GetLastError());
    // Should the open wrongly succeed, the handle is closed here so that it does not also disturb
    // the copying back further down.
    if (writer != INVALID_HANDLE_VALUE)
        CloseHandle(writer);
    EXPECT_EQ("original content", ReadAll(net));

    char head[8];
    // The read leaves the position at 8, so " changed" replaces " content" and the "O" then
    // replaces the first letter: "original content" becomes "Original changed".
    ASSERT_EQ(8, f.Read(head, 8));
    ASSERT_EQ(8, f.Write(" changed", 8));
    ASSERT_EQ(0, f.Seek(0, 0));
    ASSERT_EQ(1, f.Write("O", 1));
    EXPECT_EQ(1, f.LockRange(0, 4));
    EXPECT_EQ(1, f.UnlockRange(0, 4));
    EXPECT_EQ("original content", ReadAll(net)) << "the network file changes only at Close";

    ASSERT_EQ(1, f.Close());
    EXPECT_EQ("Original changed", ReadAll(net));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(temp.c_str())) << "working copy left";
    EXPECT_TRUE(DrvFiles(share_).empty()) << "nothing left beside the network file";
    // The same open that failed while the copy was out must now succeed.
    HANDLE again = CreateFileA(net.c_str(), GENERIC_WRITE, kShareRW, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(INVALID_HANDLE_VALUE, again) << "writers are let in again";
    CloseHandle(again);
}

TEST_F(NetworkCopyTest, ReadingLeavesTheNetworkFileUntouched)
{
    std::string net = Net("read.cut");
    WriteAll(net, "line one\r\nline two\r\n");
    FILETIME written;
    {
        CLS_File raw(net.c_str(), OPEN_EXISTING, GENERIC_READ, kShareRW, 0);
        // The write time is taken before the file is opened for reading and writing, and compared
        // at the end: a working copy that was never written to must not be copied back, even with
        // write access.
        GetFileTime(raw.GetHandle(), nullptr, nullptr, &written);
    }
    Snapshot();
    {
        CLS_BFile f;
        f.SetOption(0, CLS_BFile::FlagWorkingCopies);
        ASSERT_EQ(1, f.Open(net.c_str(), OPEN_EXISTING, kRW, kShareRW, 0));
        EXPECT_EQ(1u, NewTemps().size());
        // A second station reading at the same time gets a copy of its own.
        CLS_BFile other;
        other.SetOption(0, CLS_BFile::FlagWorkingCopies);
        ASSERT_EQ(1, other.Open(net.c_str(), OPEN_EXISTING, GENERIC_READ, kShareRW, 0));
        EXPECT_EQ(2u, NewTemps().size());
        // The reads alternate between the two objects to show that neither moves the other's
        // position.
        EXPECT_STREQ("line one", f.ReadLine());
        EXPECT_STREQ("line one", other.ReadLine());
        EXPECT_STREQ("line two", f.ReadLine());
    }
    // Both objects went out of scope without a call to Close, and their working copies must be
    // gone all the same.
    EXPECT_TRUE(NewTemps().empty());
    CLS_File raw(net.c_str(), OPEN_EXISTING, GENERIC_READ, kShareRW, 0);
    FILETIME now;
    GetFileTime(raw.GetHandle(), nullptr, nullptr, &now);
    EXPECT_EQ(0, CompareFileTime(&written, &now));
}

TEST_F(NetworkCopyTest, CreatingANetworkFileAndPatchingItsHeader)
{
    std::string net = Net("created.cut");
    WriteAll(net, "old old old old");
    Snapshot();
    CLS_BFile f;
    f.SetOption(0, CLS_BFile::FlagWorkingCopies);
    ASSERT_EQ(1, f.Create(net.c_str()));
    EXPECT_EQ(1u, NewTemps().size());
    EXPECT_EQ(0, f.GetPosition());
    EXPECT_EQ(0u, f.GetLength());
    // 12000 bytes are more than one buffer of 8000, so the header is patched after part of the
    // body has already left the buffer.
    std::string body = Pattern(12000, 9);
    ASSERT_EQ(12000, f.Write(body.data(), 12000));
    ASSERT_EQ(0, f.Seek(0, 0));
    ASSERT_EQ(3, f.Write("HDR", 3));
    ASSERT_EQ(1, f.Close());
    body.replace(0, 3, "HDR");
    EXPECT_TRUE(body == ReadAll(net));
    EXPECT_TRUE(NewTemps().empty());
}

TEST_F(NetworkCopyTest, AFailedCopyBackIsReportedAndTheWorkKept)
{
    std::string net = Net("blocked.cut");
    WriteAll(net, "before");
    Snapshot();
    CLS_BFile f;
    f.SetOption(0, CLS_BFile::FlagWorkingCopies);
    ASSERT_EQ(1, f.Open(net.c_str(), OPEN_EXISTING, kRW, kShareRW, 0));
    ASSERT_EQ(5, f.Write("after", 5));
    // Another station keeps the network file open for reading and lets nobody replace it.
    HANDLE reader = CreateFileA(net.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
        OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, reader);
    // Close reports the failure with 0. The network file keeps its old content and the working
    // copy stays in the temporary folder as the only place that holds the changes.
    EXPECT_EQ(0, f.Close());
    CloseHandle(reader);
    EXPECT_EQ("before", ReadAll(net));
    std::set<std::string> kept = NewTemps();
    ASSERT_EQ(1u, kept.size());
    EXPECT_EQ("aftere", ReadAll(*kept.begin()));  // written over "before"
    // The kept copy is not removed by Close in this case, so the test deletes it.
    DeleteFileA(kept.begin()->c_str());
    EXPECT_TRUE(DrvFiles(share_).empty());
}

TEST_F(NetworkCopyTest, WorkingCopiesAreOffUnlessSwitchedOn)
{
    std::string net = Net("direct.cut");
    WriteAll(net, "direct");
    Snapshot();
    CLS_BFile f;
    f.SetOption(0, CLS_BFile::FlagWorkingCopies);
    // Passing the flag again switches it off, so code that sets it twice ends up working on the
    // network file directly.
    f.SetOption(0, CLS_BFile::FlagWorkingCopies);  // toggled back off
    ASSERT_EQ(1, f.Open(net.c_str(), OPEN_EXISTING, kRW, kShareRW, 0));
    EXPECT_TRUE(NewTemps().empty());
    // "direct" is 6 bytes long, so the end is at 6 and the "!" is appended behind it.
    ASSERT_EQ(1, f.Seek(0, 2) == 6 ? 1 : 0);
    ASSERT_EQ(1, f.Write("!", 1));
    ASSERT_EQ(1, f.Close());
    EXPECT_EQ("direct!", ReadAll(net));
}

TEST(CLS_BFileRoot, RootsForTheDriveType)
{
    // A root ends in a backslash: "q:f.cut" gains one, and the letter keeps its case. A share
    // counts only when a backslash follows its name, so "\\\\server\\share" alone gives an empty
    // root, as do relative names.
    struct Case {
        const char* name;
        const char* root;
    } cases[] = {
        {"C:\\dir\\f.cut", "C:\\"}, {"q:f.cut", "q:\\"}, {"\\\\server\\share\\dir\\f.cut", "\\\\server\\share\\"},
        {"\\\\server\\share", ""}, {"\\\\server", ""}, {"dir\\f.cut", ""}, {"", ""},
    };
    for (const Case& c : cases) {
        char out[MAX_PATH];
        EXPECT_STREQ(c.root, CLS_BFile::GetRoot(c.name, out)) << c.name;
    }
}
