// Driver base classes: name filter, size-and-width split, whole-file locks, Create and the
// read-only guard.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "drivers/cutfile/DRV_Father.h"
#include "drivers/tests/DriverTestFiles.h"

using drvtest::ReadBytes;
using drvtest::ScratchFile;
using drvtest::WriteBytes;

namespace {

// The smallest concrete file driver: the piece slots do nothing here.
class TestDriver : public DRV_FileFather {
public:
    explicit TestDriver(int write) : DRV_FileFather(write) {}
    TestDriver(const char* name, int write) : DRV_FileFather(name, write) {}

    using DRV_Father::CompNames;
    using DRV_Father::MakeSWNames;
    // Opens the base class's m_lockHeld to the tests, which expect 1 between Lock and UnLock and 0
    // once a Read or a refused Write has returned.
    int LockHeld() const { return m_lockHeld; }

    void GetInfo(long& a, long& b) override { a = b = 0; }
    int ExportCut(CLS_String&) override { return 1; }
    int ImportCut(CLS_String&) override { return 1; }
    IOKUS* ReadNextKus(char*, char*, char*, char*) override { return nullptr; }
    IOKUS* ReadKus(char*, char*, char*, char*, int) override { return nullptr; }
    IOKUS* ReadKus(long) override { return nullptr; }
    IOKUS* ReadPoints(IOKUS&) override { return nullptr; }
    IOKUS* ReadPoints(long) override { return nullptr; }
    CLS_IOKUS* ReadNextKusEx(char*, char*, char*, char*) override { return nullptr; }
    CLS_IOKUS* ReadKusEx(char*, char*, char*, char*, int) override { return nullptr; }
    CLS_IOKUS* ReadKusEx(long) override { return nullptr; }
    CLS_IOKUS* ReadPointsEx(CLS_IOKUS&) override { return nullptr; }
    CLS_IOKUS* ReadPointsEx(long) override { return nullptr; }
    long WriteKus(IOKUS&, int) override { return 0; }
};

// A second, independent handle on a file: byte-range locks are per handle.
struct OtherHandle {
    HANDLE h;
    // Both share flags are needed because the driver under test already has the file open; without
    // them this open would end in a sharing violation. On failure h holds INVALID_HANDLE_VALUE,
    // which the destructor skips.
    explicit OtherHandle(const std::string& path)
        : h(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr))
    {
    }
    ~OtherHandle()
    {
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
    // Probes a range by taking the lock and giving it back at once. LockFile does not wait, so a
    // range held by the driver gives false immediately, and a successful probe leaves nothing
    // locked for the next check.
    bool CanLock(DWORD offset, DWORD length)
    {
        if (!LockFile(h, offset, 0, length, 0))
            return false;
        UnlockFile(h, offset, 0, length, 0);
        return true;
    }
};

// The file is filled with 0x5A so that a test can compare the whole content afterwards and see a
// single changed byte.
std::string FileOf(size_t n, const char* name)
{
    std::string path = ScratchFile(name);
    WriteBytes(path, std::vector<uint8_t>(n, 0x5A));
    return path;
}

}  // namespace

// A null in the first four names accepts whatever stands in that place of the second four, null
// included. A name given there must be matched exactly: P/null/F accepts P/40/F, but P alone does
// not accept a piece whose first name is null.
TEST(DRV_Father, CompNamesMatchesOnlyTheGivenNames)
{
    struct Case {
        const char* a[4];
        const char* b[4];
        int expected;
    } cases[] = {
        {{nullptr, nullptr, nullptr, nullptr}, {"P", "38", "F", "x"}, 1},
        {{nullptr, nullptr, nullptr, nullptr}, {nullptr, nullptr, nullptr, nullptr}, 1},
        {{"P", "38", "F", nullptr}, {"P", "38", "F", "anything"}, 1},
        {{"P", nullptr, "F", nullptr}, {"P", "40", "F", nullptr}, 1},
        {{"P", "38", "F", nullptr}, {"P", "38", "G", nullptr}, 0},
        {{"p", nullptr, nullptr, nullptr}, {"P", nullptr, nullptr, nullptr}, 0},  // case counts
        {{nullptr, nullptr, nullptr, "S"}, {"P", "38", "F", "T"}, 0},
        {{"P", nullptr, nullptr, nullptr}, {nullptr, "38", "F", nullptr}, 0},     // piece unnamed
        {{"", nullptr, nullptr, nullptr}, {"", nullptr, nullptr, nullptr}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, TestDriver::CompNames(c.a[0], c.a[1], c.a[2], c.a[3], c.b[0],
                                                    c.b[1], c.b[2], c.b[3]))
            << (c.a[0] ? c.a[0] : "-") << "/" << (c.a[1] ? c.a[1] : "-") << " vs "
            << (c.b[0] ? c.b[0] : "-") << "/" << (c.b[2] ? c.b[2] : "-");
}

// Runs of blanks count as one separator, a third token is ignored, and a missing token comes back
// as "-": "38" gives "38" and "-".
TEST(DRV_Father, MakeSWNamesSplitsAtBlanks)
{
    struct Case {
        const char* src;
        const char* size;
        const char* width;
    } cases[] = {
        {"38 F", "38", "F"},
        {"38", "38", "-"},
        {"", "-", "-"},
        {"  40   EE  ", "40", "EE"},
        {"38 F extra", "38", "F"},
    };
    for (const Case& c : cases) {
        char src[64];
        std::strcpy(src, c.src);
        // The old content shows whether both texts are really set: for an empty source they must
        // change from "junk" to "-".
        char size[35] = "junk";
        char width[35] = "junk";
        TestDriver::MakeSWNames(src, size, width);
        EXPECT_STREQ(c.size, size) << "'" << c.src << "'";
        EXPECT_STREQ(c.width, width) << "'" << c.src << "'";
    }
    // A token longer than the callers' 35-byte texts is cut, not written past them.
    char src[64];
    // The first token has 40 digits. 34 of them and the closing zero fill the 35 bytes, and the
    // other six must be skipped, not taken for the width, which is still "W".
    std::strcpy(src, "0123456789012345678901234567890123456789 W");
    char size[35];
    char width[35];
    TestDriver::MakeSWNames(src, size, width);
    EXPECT_EQ(34u, std::strlen(size));
    EXPECT_STREQ("W", width);
}

TEST(DRV_FileFather, WholeFileLockCoversTheLengthAndIsReleased)
{
    const std::string path = FileOf(1000, "lock1000.bin");
    TestDriver drv(path.c_str(), 1);
    ASSERT_TRUE(drv.IsOpen());
    OtherHandle other(path);
    ASSERT_NE(INVALID_HANDLE_VALUE, other.h);

    // A length of -1 reaches to the end of the file: of 1000 bytes, 0 to 999 are locked and byte
    // 1000, just past the end, stays free for the other handle.
    ASSERT_EQ(1, drv.Lock(0, -1));
    EXPECT_EQ(1, drv.LockHeld());
    EXPECT_FALSE(other.CanLock(0, 1));
    EXPECT_FALSE(other.CanLock(999, 1));
    EXPECT_TRUE(other.CanLock(1000, 1));
    EXPECT_EQ(1, drv.UnLock());
    EXPECT_EQ(0, drv.LockHeld());
    EXPECT_TRUE(other.CanLock(0, 1000));

    // A partial range from an offset to the end.
    ASSERT_EQ(1, drv.Lock(600, -1));
    EXPECT_TRUE(other.CanLock(0, 600));
    EXPECT_FALSE(other.CanLock(600, 1));
    drv.UnLock();

    // Read and Write take the lock only for their own duration.
    char buf[10];
    EXPECT_EQ(10, drv.Read(buf, 10));
    EXPECT_EQ(0, drv.LockHeld());
    EXPECT_TRUE(other.CanLock(0, 1000));
}

TEST(DRV_FileFather, CreateEmptiesTheFileAndAllowsWriting)
{
    const std::string path = FileOf(300, "create.bin");
    TestDriver drv(path.c_str(), 0);
    ASSERT_EQ(0, drv.IsWrite());
    // The driver was opened with write 0, so Write gives -1. Create on the same object must turn
    // that round, and the checks after it show IsWrite going from 0 to 1.
    EXPECT_EQ(-1, drv.Write("x", 1));

    char* name = const_cast<char*>(path.c_str());
    ASSERT_EQ(1, drv.Create(name));
    EXPECT_EQ(1, drv.IsWrite());
    EXPECT_TRUE(drv.IsOpen());
    // The 300 old bytes are gone and the position is at the start, so the file ends up holding
    // just the four bytes written next.
    EXPECT_EQ(0u, drv.GetLength());
    EXPECT_EQ(0, drv.GetPosition());
    EXPECT_EQ(4, drv.Write("abcd", 4));
    EXPECT_EQ(4, drv.GetPosition());
    drv.Close();
    EXPECT_EQ("abcd", drvtest::ReadText(path));

    // A driver that never had a name creates the one it is given.
    TestDriver fresh(0);
    const std::string other = ScratchFile("create_new.bin");
    ASSERT_EQ(1, fresh.Create(const_cast<char*>(other.c_str())));
    EXPECT_EQ(2, fresh.Write("ok", 2));
    fresh.Close();
    EXPECT_EQ("ok", drvtest::ReadText(other));

    // A folder that does not exist: reported, not pretended.
    TestDriver bad(0);
    const std::string missing = ScratchFile("no_such_folder\\x.bin");
    EXPECT_EQ(0, bad.Create(const_cast<char*>(missing.c_str())));
    EXPECT_FALSE(bad.IsOpen());
}

TEST(DRV_FileFather, ReadOnlyDriverRefusesToWrite)
{
    const std::string path = FileOf(20, "readonly.bin");
    TestDriver drv(path.c_str(), 0);
    ASSERT_TRUE(drv.IsOpen());
    EXPECT_EQ(-1, drv.Write("zzzz", 4));
    drv.Close();
    EXPECT_EQ(std::vector<uint8_t>(20, 0x5A), ReadBytes(path));

    // A name that cannot be opened leaves the file closed.
    TestDriver none(ScratchFile("missing.bin").c_str(), 0);
    // The constructor has no return value, so a failed open shows up in IsOpen and IsOK.
    EXPECT_FALSE(none.IsOpen());
    EXPECT_EQ(0, none.IsOK());
}

// Another process (here: another handle) holds the file: the driver waits its retries, then
// reports the failure instead of going ahead without the lock.
TEST(DRV_FileFather, WriteUnderSomeoneElsesLockFailsAndChangesNothing)
{
    const std::string path = FileOf(100, "contended.bin");
    TestDriver drv(path.c_str(), 1);
    ASSERT_TRUE(drv.IsOpen());
    OtherHandle other(path);
    // The other handle covers all 100 bytes, so a lock the driver asks for inside the file must
    // collide with it.
    ASSERT_TRUE(LockFile(other.h, 0, 0, 100, 0));
    EXPECT_EQ(-1, drv.Write("abcd", 4));
    EXPECT_EQ(0, drv.LockHeld());
    // Released before the file is read back: Windows enforces byte-range locks on reads through
    // other handles too, so ReadBytes would fail on the locked range.
    UnlockFile(other.h, 0, 0, 100, 0);
    drv.Close();
    EXPECT_EQ(std::vector<uint8_t>(100, 0x5A), ReadBytes(path));
}

TEST(DRV_Father, DriverClassesAreExportedFromTheLibrary)
{
    // GetModuleHandleA finds a library only when it is already loaded in the process; it does not
    // load one.
    HMODULE drivers = GetModuleHandleA("Drivers.dll");
    ASSERT_NE(nullptr, drivers);
    const std::vector<std::string> exports = svtest::ListExports(drivers);
    // Pieces of mangled names, in which a number gives the length of the identifier after it: 10
    // for DRV_Father, 9 for CompNames. They are searched as substrings, so the parameter types,
    // encoded further on, do not matter here. Renaming a method means changing its number as well.
    const char* wanted[] = {
        "10DRV_Father9CompNames",   "10DRV_Father11MakeSWNames", "14DRV_FileFather4Lock",
        "14DRV_FileFather6UnLock",  "14DRV_FileFather6Create",   "10DRV_PltCut5W_Job",
        "10DRV_PltCut8WriteKus",    "10DRV_PltCut12GetAppendPos", "10DRV_PltCut14W_CUT_PieceDir",
        "7DRV_DGT10WritePoint",     "7DRV_DGT4Init",             "7DRV_DGT7ReadKus",
        "7DRV_DGT9W_FileEnd",
    };
    for (const char* w : wanted) {
        bool found = false;
        for (const std::string& e : exports)
            found = found || e.find(w) != std::string::npos;
        EXPECT_TRUE(found) << w;
    }
}

// One value is negative and the other is the largest 32-bit int, which a copy through a narrower
// type would not keep.
TEST(DRV_Kerf, AssignmentCopiesBothValues)
{
    DRV_Kerf a, b;
    b.first = -7;
    b.second = 0x7fffffff;
    a = b;
    EXPECT_EQ(-7, a.first);
    EXPECT_EQ(0x7fffffff, a.second);
}
