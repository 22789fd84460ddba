// Two processes appending to one cut file under the driver's whole-file lock: every piece of
// both arrives whole, none is lost and the job count is right.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "drivers/tests/DriverTestFiles.h"
#include "drivers/cutfile/Pltcut.h"

namespace {

// The last backslash is cut off together with the file name, so the caller has to add one before
// the program it wants.
std::string ProgramFolder()
{
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s(path, n);
    return s.substr(0, s.rfind('\\'));
}

HANDLE Start(const std::string& commandLine)
{
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    // CreateProcessA takes its command line as a non-const pointer, so the text is copied into a
    // writable buffer and ended with a zero by hand.
    std::vector<char> cmd(commandLine.begin(), commandLine.end());
    cmd.push_back('\0');
    if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi))
        return nullptr;
    // Only the process handle is needed. It passes to the caller, who waits on it, reads its exit
    // code and closes it.
    CloseHandle(pi.hThread);
    return pi.hProcess;
}

}  // namespace

TEST(PltCutShared, TwoProcessesAppendWithoutLosingARecord)
{
    const int kPieces = 15;
    const int kPoints = 40;
    const std::string path = drvtest::OutputFile("two_writers.cut");
    {
        // The shared file starts as a job of no pieces with both end records in place.
        DRV_PltCut drv;
        ASSERT_EQ(1, drv.Create(const_cast<char*>(path.c_str())));
        ASSERT_EQ(1, drv.W_Job("", "Shared", 0, -25, 5));
        ASSERT_EQ(1, drv.W_JobEnd());
        ASSERT_EQ(1, drv.W_FileEnd());
    }
    // Manual-reset events stay signalled, so the single SetEvent below releases both writers; an
    // auto-reset event would let just one through.
    HANDLE go = CreateEventA(nullptr, TRUE, FALSE, "CutAppenderGo");
    HANDLE ready[2] = {CreateEventA(nullptr, TRUE, FALSE, "CutAppenderReady_A"),
                       CreateEventA(nullptr, TRUE, FALSE, "CutAppenderReady_B")};
    ASSERT_NE(nullptr, go);
    const std::string exe = "\"" + ProgramFolder() + "\\CutAppender.exe\" \"" + path + "\" ";
    HANDLE a = Start(exe + "A " + std::to_string(kPieces));
    HANDLE b = Start(exe + "B " + std::to_string(kPieces));
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    // Both writers start at once, so that their pieces contend for the file.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(2, ready, TRUE, 60000));
    SetEvent(go);
    HANDLE both[2] = {a, b};
    EXPECT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(2, both, TRUE, 240000));
    // 99 is a value that the checks below reject, so a failed exit-code query cannot pass for the
    // success code 0.
    DWORD codeA = 99, codeB = 99;
    GetExitCodeProcess(a, &codeA);
    GetExitCodeProcess(b, &codeB);
    CloseHandle(a);
    CloseHandle(b);
    CloseHandle(go);
    CloseHandle(ready[0]);
    CloseHandle(ready[1]);
    EXPECT_EQ(0u, codeA);
    EXPECT_EQ(0u, codeB);

    // Walk the records: each piece must be start, tool, its points, direction, in one run.
    const std::vector<uint8_t> f = drvtest::ReadBytes(path);
    ASSERT_GE(f.size(), PLT_JOB_SIZE);
    EXPECT_EQ(2 * kPieces, PLT_GetI16(&f[PLT_JOB_COUNT_AT]));
    std::map<std::string, int> nextOf = {{"A", 0}, {"B", 0}};
    std::set<std::string> seen;
    size_t at = PLT_JOB_SIZE;
    int pieces = 0;
    // The walk stops at the first record that is not a piece start. The checks after it then need
    // exactly four bytes to be left, two for each end record.
    while (at + 2 <= f.size() && f[at] == PLT_PIECESTART) {
        at += 2;
        ASSERT_EQ(PLT_TOOL, f[at]) << "piece " << pieces;
        at += PLT_TOOL_SIZE;
        // x sits behind two header bytes and two flag bytes. It must equal the point's index, so a
        // lost or misplaced point breaks the sequence.
        for (int i = 0; i < kPoints; ++i) {
            ASSERT_EQ(PLT_POINT, f[at]) << "piece " << pieces << " point " << i;
            EXPECT_FLOAT_EQ(static_cast<float>(i), PLT_GetF32(&f[at + 4]));
            at += PLT_POINT_SIZE;
        }
        ASSERT_EQ(PLT_PIECEDIR, f[at]) << "piece " << pieces;
        const std::string name(reinterpret_cast<const char*>(&f[at + 2]));
        at += PLT_PIECEDIR_SIZE;
        const std::string tag = name.substr(0, 1);
        // Checked before nextOf[tag] is used, because the map would add an unknown tag by itself.
        ASSERT_EQ(1u, nextOf.count(tag)) << name;
        // Each writer's pieces arrive in its own order.
        EXPECT_EQ(tag + "-" + std::to_string(nextOf[tag]), name);
        ++nextOf[tag];
        seen.insert(name);
        ++pieces;
    }
    EXPECT_EQ(2 * kPieces, pieces);
    EXPECT_EQ(static_cast<size_t>(2 * kPieces), seen.size());
    ASSERT_EQ(at + 4, f.size());
    EXPECT_EQ(PLT_JOBEND, f[at]);
    EXPECT_EQ(PLT_FILEEND, f[at + 2]);
}
