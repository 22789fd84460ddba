/*
 * Exercises path splitting and the wrapper around a Windows file handle, on real files in a
 * temporary folder. A file is opened by constructor or Open, then read, moved, resized or locked,
 * and a failing call leaves its system error in the object for GetError. The static calls work on
 * a path without an open object. Lock tests need a second process, LockHolder.exe in the program
 * folder, and talk to it through two named events. The lock retry settings are shared by all
 * files, so their fixture sets and restores them.
 */
#include "common/CLS_File.h"
#include "common/ModulePath.h"
#include "common/tests/FileFixtures.h"
#include "common/tests/support/SvTestSupport.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using filefix::ReadAll;
using filefix::WriteAll;

const DWORD kRW = GENERIC_READ | GENERIC_WRITE;
// Two processes can have the file open together only if each one's sharing mode allows the access
// of the other.
const DWORD kShareRW = FILE_SHARE_READ | FILE_SHARE_WRITE;

}  // namespace

// Pins the exact parts, odd ones included. The name with extension gets its dot even when the
// extension is empty ("readme."), but stays empty when there is no name. A leading dot makes the
// rest both name and extension, so ".profile" yields "profile.profile" and no dotted extension.
TEST(CLS_FileName, SplitsPathsIntoTheirParts)
{
    struct Case {
        const char* path;
        const char* path_, *dir, *drive, *name, *nameExt, *ext, *dotExt;
    } cases[] = {
        {"C:\\dir\\sub\\file.txt", "C:\\dir\\sub\\", "\\dir\\sub\\", "C", "file", "file.txt", "txt", ".txt"},
        // Without a drive the directory loses its trailing backslash.
        {"dir\\sub\\file.txt", "dir\\sub\\", "dir\\sub", "", "file", "file.txt", "txt", ".txt"},
        // A dot in a directory is no extension.
        {"C:\\dir.old\\readme", "C:\\dir.old\\", "\\dir.old\\", "C", "readme", "readme.", "", ""},
        {".profile", "", "", "", "profile", "profile.profile", "profile", ""},
        {"readme", "", "", "", "readme", "readme.", "", ""},
        {"C:file.cut", "", "", "C", "file", "file.cut", "cut", ".cut"},
        {"C:\\", "C:\\", "\\", "C", "", "", "", ""},
        {"\\\\server\\share\\a.b.c", "\\\\server\\share\\", "\\\\server\\share", "", "a.b", "a.b.c", "c", ".c"},
        {"", "", "", "", "", "", "", ""},
    };
    for (const Case& c : cases) {
        CLS_FileName f(c.path);
        char out[MAX_PATH];
        EXPECT_STREQ(c.path_, f.GetPath(out)) << c.path;
        EXPECT_STREQ(c.dir, f.GetDir(out)) << c.path;
        EXPECT_STREQ(c.drive, f.GetDrive(out)) << c.path;
        EXPECT_STREQ(c.name, f.GetName(out)) << c.path;
        EXPECT_STREQ(c.nameExt, f.GetNameExt(out)) << c.path;
        EXPECT_STREQ(c.ext, f.GetExt(out)) << c.path;
        EXPECT_STREQ(c.dotExt, f.GetDotExt(out)) << c.path;
    }
}

TEST(CLS_FileName, PartsAreCutToTheCallersBuffer)
{
    CLS_FileName f("C:\\a-long-folder-name\\file.txt");
    char out[8];
    // Filled with a letter, so a missing terminator would show as extra characters in the
    // comparison.
    memset(out, 'x', sizeof out);
    // The size includes the terminating zero: 8 bytes hold the seven characters "C:\a-lo". With a
    // single byte, as below, only the terminator fits.
    EXPECT_STREQ("C:\\a-lo", f.GetPath(out, sizeof out));
    char one[1] = {'x'};
    EXPECT_STREQ("", f.GetName(one, sizeof one));
    CLS_FileName copy = f;
    char big[16];
    EXPECT_STREQ("file.txt", copy.GetNameExt(big, sizeof big));
    EXPECT_STREQ("file.tx", copy.GetNameExt(out, sizeof out));
}

class FileTest : public ::testing::Test {
protected:
    // The folder carries its trailing backslash, so Path only has to append the name.
    void SetUp() override { dir_ = svtest::TempDir() + "\\"; }
    std::string Path(const char* name) const { return dir_ + name; }
    std::string dir_;
};

TEST_F(FileTest, OpensReadsWritesAndKeepsTheLastError)
{
    CLS_File missing(Path("none.bin").c_str(), OPEN_EXISTING, GENERIC_READ, 0, 0);
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_EQ(uint32_t(ERROR_FILE_NOT_FOUND), missing.GetError());

    CLS_File f;
    ASSERT_EQ(1, f.Open(Path("a.bin").c_str(), CREATE_ALWAYS, kRW, 0, FILE_ATTRIBUTE_NORMAL));
    // Kept to show below that the refused second Open neither replaced the handle nor created the
    // other file.
    HANDLE h = f.GetHandle();
    // A second Open leaves the open handle alone.
    EXPECT_EQ(0, f.Open(Path("b.bin").c_str(), CREATE_ALWAYS, kRW, 0, 0));
    EXPECT_EQ(h, f.GetHandle());
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(Path("b.bin").c_str()));

    EXPECT_EQ(10, f.Write("0123456789", 10));
    EXPECT_EQ(10u, f.GetLength());
    EXPECT_EQ(10u, f.GetPosition());
    // The second argument is the origin: 0 the start, 1 the current position, 2 the end. From 3 a
    // step of 2 gives 5, and 2 before the end of ten bytes is 8.
    EXPECT_EQ(3u, f.Seek(3, 0));
    EXPECT_EQ(5u, f.Seek(2, 1));
    EXPECT_EQ(8u, f.Seek(-2, 2));
    char buf[8] = {};
    // Eight bytes are asked for and two remain; a short read is a success with the smaller count.
    // At the end of the file Read gives 0, while -1 is kept for failure.
    EXPECT_EQ(2, f.Read(buf, sizeof buf));
    EXPECT_STREQ("89", buf);
    EXPECT_EQ(0, f.Read(buf, sizeof buf));

    // A successful move reports no error, whatever error was left behind before it.
    SetLastError(ERROR_ACCESS_DENIED);
    EXPECT_EQ(0u, f.SeekToBegin());
    EXPECT_EQ(0u, f.GetError());
    // A move to before the start fails. Its return value has all 32 bits set, so the error kept in
    // the object is what names the cause.
    EXPECT_EQ(INVALID_SET_FILE_POINTER, f.Seek(-1, 0));
    EXPECT_EQ(uint32_t(ERROR_NEGATIVE_SEEK), f.GetError());
    EXPECT_EQ(10u, f.SeekToEnd());

    EXPECT_EQ(1, f.Close());
    EXPECT_FALSE(f.IsOpen());
    EXPECT_EQ(-1, f.Read(buf, 1));
    EXPECT_EQ(uint32_t(ERROR_INVALID_HANDLE), f.GetError());
}

TEST_F(FileTest, OwnsWhatItOpensButNotWhatItIsLent)
{
    std::string name = Path("own.bin");
    {
        CLS_File f;
        ASSERT_EQ(1, f.Open(name.c_str(), CREATE_ALWAYS, kRW, 0, 0));
    }
    // Closed by the destructor: an exclusive open succeeds again.
    CLS_File again(name.c_str(), OPEN_EXISTING, kRW, 0, 0);
    ASSERT_TRUE(again.IsOpen());
    {
        // A file built from a handle only borrows it: when this scope ends the handle must stay
        // open, since it is used again right after.
        CLS_File lent(again.GetHandle());
        EXPECT_EQ(3, lent.Write("abc", 3));
    }
    EXPECT_EQ(3u, again.GetLength());

    // The copy holds a handle of its own.
    CLS_File copy(again);
    ASSERT_TRUE(copy.IsOpen());
    // The file was opened without sharing, so opening it a second time would be refused; the copy
    // needs a duplicate of the handle. Duplicates share one file position, which the write left at
    // 3, hence the move to the start before reading.
    EXPECT_NE(again.GetHandle(), copy.GetHandle());
    again.Close();
    char buf[4] = {};
    EXPECT_EQ(0u, copy.SeekToBegin());
    EXPECT_EQ(3, copy.Read(buf, 3));
    EXPECT_STREQ("abc", buf);
}

TEST_F(FileTest, SetLengthCutsOrExtendsWithZerosAndKeepsThePositionWhereItCan)
{
    struct Case {
        int32_t position, length;
        uint32_t positionAfter;
    } cases[] = {
        {4, 20, 4},   // extended: zeros, position kept
        {4, 6, 4},    // cut behind the position
        {8, 5, 5},    // cut before the position: at the new end
        {0, 0, 0},
    };
    for (const Case& c : cases) {
        std::string name = Path("len.bin");
        WriteAll(name, "abcdefghij");
        CLS_File f(name.c_str(), OPEN_EXISTING, kRW, 0, 0);
        ASSERT_TRUE(f.IsOpen());
        f.Seek(c.position, 0);
        EXPECT_EQ(1, f.SetLength(c.length)) << c.length;
        EXPECT_EQ(c.positionAfter, f.GetPosition()) << c.length;
        // The file is open without sharing, so it has to be closed before ReadAll can open it by
        // name.
        f.Close();
        std::string want = std::string("abcdefghij").substr(0, size_t(c.length));
        // Cut first, then padded: length 6 leaves "abcdef", length 20 the ten letters and ten zero
        // bytes.
        want.resize(size_t(c.length), '\0');
        EXPECT_EQ(want, ReadAll(name)) << c.length;
    }
    CLS_File readOnly(Path("len.bin").c_str(), OPEN_EXISTING, GENERIC_READ, kShareRW, 0);
    EXPECT_EQ(-1, readOnly.SetLength(3));
    EXPECT_NE(0u, readOnly.GetError());
}

class LockTest : public FileTest {
protected:
    void SetUp() override
    {
        FileTest::SetUp();
        CLS_File::SetLockRetry(4, 50);
    }
    void TearDown() override { CLS_File::SetLockRetry(11, 1000); }
};

TEST_F(LockTest, WaitsForARangeAnotherProcessHoldsThenGivesUp)
{
    std::string name = Path("shared.bin");
    WriteAll(name, std::string(100, 'x'));
    char lockedName[64], releaseName[64];
    // The process id keeps the event names of runs that go on at the same time apart.
    wsprintfA(lockedName, "svlock_locked_%lu", GetCurrentProcessId());
    wsprintfA(releaseName, "svlock_release_%lu", GetCurrentProcessId());
    HANDLE locked = CreateEventA(nullptr, TRUE, FALSE, lockedName);
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, releaseName);
    std::string cmd = "\"" + GetProgramFolder() + "LockHolder.exe\" \"" + name + "\" 10 20 " +
        lockedName + " " + releaseName;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    // CreateProcess takes a writable command line, so the text is copied into a buffer with its
    // own terminator.
    std::vector<char> line(cmd.begin(), cmd.end());
    line.push_back(0);
    ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
        nullptr, &si, &pi)) << GetLastError();
    // Waiting for the process as well ends the wait at once if the holder exits before it has the
    // lock; the result is then WAIT_OBJECT_0 + 1 and the test fails without using up the 30
    // seconds.
    HANDLE waits[2] = {locked, pi.hProcess};
    ASSERT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(2, waits, FALSE, 30000));

    CLS_File f(name.c_str(), OPEN_EXISTING, kRW, kShareRW, 0);
    ASSERT_TRUE(f.IsOpen());
    DWORD start = GetTickCount();
    EXPECT_EQ(0, f.LockRange(0, 15));  // overlaps the held 10..29
    DWORD took = GetTickCount() - start;
    EXPECT_EQ(CLS_File::LockTimeoutError, f.GetError());
    // Four waits of 50 ms are due; 20 ms are allowed off because GetTickCount advances in coarse
    // steps.
    EXPECT_GE(took, 4u * 50u - 20u);  // every try was made and waited for
    EXPECT_EQ(1, f.LockRange(30, 10));  // a free range is granted at once
    EXPECT_EQ(1, f.UnlockRange(30, 10));

    SetEvent(release);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(pi.hProcess, 30000));
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    EXPECT_EQ(0u, code);
    // The range refused above is granted once the holder has gone, and the timeout error must be
    // cleared. A second unlock of it then fails, as nothing is held any more.
    EXPECT_EQ(1, f.LockRange(0, 15));
    EXPECT_EQ(0u, f.GetError());
    EXPECT_EQ(1, f.UnlockRange(0, 15));
    EXPECT_EQ(0, f.UnlockRange(0, 15));
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    CloseHandle(locked);
    CloseHandle(release);
}

TEST_F(LockTest, OtherFailuresEndAtOnceWithTheirError)
{
    CLS_File closed;
    DWORD start = GetTickCount();
    EXPECT_EQ(0, closed.LockRange(0, 10));
    // Less than a single retry wait: only a range held by someone else is worth trying again,
    // while an invalid handle ends the call on the first try.
    EXPECT_LT(GetTickCount() - start, 50u);
    EXPECT_EQ(uint32_t(ERROR_INVALID_HANDLE), closed.GetError());
}

TEST_F(FileTest, StatusComesBackAndGoesBackUnshifted)
{
    std::string name = Path("Status File.dat");
    WriteAll(name, "0123456789");
    CLS_FileStatus st;
    ASSERT_EQ(1, CLS_File::GetStatus(name.c_str(), st));
    EXPECT_EQ(10u, st.sizeLow);
    EXPECT_EQ(0u, st.sizeHigh);
    EXPECT_STREQ("Status File.dat", st.name);
    EXPECT_NE(0, st.fullName[0]);
    EXPECT_TRUE(st.mtime.IsValid());
    // The file was written just now; five seconds allow for differences between file time and
    // clock.
    EXPECT_LE(st.mtime, CLS_Time() + 5);

    // Times far apart in the year (either side of any daylight-saving change) go back exact.
    const CLS_Time times[] = {CLS_Time(CLS_Date(15, 1, 2003), 10, 20, 30),
        CLS_Time(CLS_Date(15, 7, 2010), 23, 59, 58), CLS_Time(CLS_Date(31, 10, 2021), 2, 30, 0)};
    for (const CLS_Time& t : times) {
        ASSERT_TRUE(t.IsValid());
        // Starts from the status that was read, so the fields not changed below keep valid values.
        CLS_FileStatus want = st;
        want.mtime = t;
        want.ctime = t - 3600;
        want.atime = t + 60;
        // SetStatus applies the size too: the ten bytes are cut to four, which the final content
        // check relies on.
        want.sizeLow = 4;
        ASSERT_EQ(1, CLS_File::SetStatus(name.c_str(), want));
        CLS_FileStatus got;
        ASSERT_EQ(1, CLS_File::GetStatus(name.c_str(), got));
        EXPECT_EQ(t.Seconds(), got.mtime.Seconds());
        EXPECT_EQ(4u, got.sizeLow);
        CLS_File f(name.c_str(), OPEN_EXISTING, GENERIC_READ, kShareRW, 0);
        CLS_FileStatus byHandle;
        // A handle carries no name for the status, so GetStatus on an open file must empty this
        // field and not leave old text in it.
        strcpy(byHandle.name, "stale");
        ASSERT_EQ(1, f.GetStatus(byHandle));
        EXPECT_EQ(t.Seconds(), byHandle.mtime.Seconds());
        EXPECT_STREQ("", byHandle.name);
    }
    EXPECT_EQ("0123", ReadAll(name));

    SetFileAttributesA(name.c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(0, CLS_File::SetStatus(name.c_str(), st));
    SetFileAttributesA(name.c_str(), FILE_ATTRIBUTE_NORMAL);
    CLS_FileStatus none;
    EXPECT_EQ(0, CLS_File::GetStatus(Path("none.dat").c_str(), none));
}

TEST_F(FileTest, RemoveAndRenameReportTheNegatedSystemError)
{
    std::string a = Path("a.txt"), b = Path("b.txt");
    WriteAll(a, "x");
    EXPECT_EQ(1, CLS_File::Rename(a.c_str(), b.c_str()));
    // The first rename took the source away, so the second finds nothing. Success is 1 and failure
    // the negative system error, so callers must test for a positive result, not for nonzero.
    EXPECT_EQ(-int(ERROR_FILE_NOT_FOUND), CLS_File::Rename(a.c_str(), b.c_str()));
    EXPECT_EQ(1, CLS_File::Remove(b.c_str()));
    EXPECT_EQ(-int(ERROR_FILE_NOT_FOUND), CLS_File::Remove(b.c_str()));
}
