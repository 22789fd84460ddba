/*
 * Checks that a save goes through a temporary name belonging to the process, leaves the finished
 * target behind, and clears up after saves that were cut off. The test needs the id of a process
 * that no longer runs, so it starts one and waits for its end, then plants files under names built
 * from that id and looks at which of them survive the next save.
 */
#include "common/SafeSave.h"
#include "common/tests/support/SvTestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// The id of a process that has ended.
DWORD EndedProcessId()
{
    char windows[MAX_PATH];
    GetSystemDirectoryA(windows, MAX_PATH);
    std::string command = std::string("\"") + windows + "\\cmd.exe\" /c exit 0";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    // Zero stands for a failed start; the test asserts on it before building a name from the id.
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi))
        return 0;
    WaitForSingleObject(pi.hProcess, 30000);
    const DWORD id = pi.dwProcessId;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return id;
}

std::string TempOf(const std::string& target, DWORD pid)
{
    // The id goes in as unpadded lower-case hex: 4660 gives ".~1234.new". Eight digits at most
    // make 15 bytes with the terminator.
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".~%lx.new", static_cast<unsigned long>(pid));
    return target + suffix;
}

bool Exists(const std::string& p) { return GetFileAttributesA(p.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

TEST(SafeSave, TemporaryNamesArePerProcessAndLeftoversOfKilledSavesGo)
{
    const std::string target = svtest::TempDir() + "\\saved.dat";
    EXPECT_EQ(TempOf(target, GetCurrentProcessId()), sv::SaveTempName(target));

    // A save killed half-way left its temporary file, and one of the name used before.
    const DWORD ended = EndedProcessId();
    ASSERT_NE(0u, ended);
    const std::string killed = TempOf(target, ended);
    svtest::WriteFileBytes(killed, "half");
    svtest::WriteFileBytes(target + ".new", "half");
    // A save of another target and a file of another form stay.
    const std::string other = TempOf(target + "x", ended);
    // This is the temporary name of "saved.datx", so a clean-up that compared just the beginning
    // "saved.dat" would take it too.
    svtest::WriteFileBytes(other, "other");
    const std::string notOurs = target + ".~notapid.new";
    svtest::WriteFileBytes(notOurs, "kept");

    ASSERT_TRUE(sv::SaveFileReplacing(target, "whole", 5));
    EXPECT_EQ("whole", svtest::ReadFileBytes(target));
    EXPECT_FALSE(Exists(killed));
    EXPECT_FALSE(Exists(target + ".new"));
    EXPECT_FALSE(Exists(sv::SaveTempName(target)));
    EXPECT_TRUE(Exists(other));
    EXPECT_TRUE(Exists(notOurs));
    DeleteFileA(other.c_str());
    DeleteFileA(notOurs.c_str());
    DeleteFileA(target.c_str());
}
