// Linked into every test program: what a test program does before its first test.
#include <windows.h>
#include <gtest/gtest.h>
#include <cstdio>
#include <string>

namespace {

// The program's output reaches the runner test by test. Standard output to a file is fully
// buffered, so a test that hangs until the runner's time-out would otherwise leave no line saying
// which test it was.
struct FlushEachTest : ::testing::EmptyTestEventListener {
    // Called after the printer's own line: the test's "RUN" line is out before its body runs.
    void OnTestStart(const ::testing::TestInfo&) override { std::fflush(stdout); }
    void OnTestPartResult(const ::testing::TestPartResult&) override { std::fflush(stdout); }
};

// The programs a test starts end with the test program, also when the runner kills it at its
// time-out: left running, they would hold files, windows and the display for the tests after it.
void EndChildrenWithTheProgram()
{
    HANDLE job = CreateJobObjectA(nullptr, nullptr);
    if (!job)
        return;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits) ||
        !AssignProcessToJobObject(job, GetCurrentProcess()))
        CloseHandle(job);
    // Otherwise the handle stays open for the program's life: its end closes the job.
}

// The runner tells a program that ran to its end from one that stopped half way by a line only
// this process prints: a test that starts another test program (a second station, a second start)
// passes it the same output, and that program's own closing lines must not count for this one.
// The mark leaves the environment at once, so no program started from here sees it.
struct EndMark : ::testing::EmptyTestEventListener {
    std::string mark;
    void OnTestProgramEnd(const ::testing::UnitTest&) override
    {
        std::printf("[ END MARK ] %s\n", mark.c_str());
        std::fflush(stdout);
    }
};

void TakeEndMark(::testing::TestEventListeners& listeners)
{
    char mark[128];
    const DWORD n = GetEnvironmentVariableA("SV_TEST_END_MARK", mark, sizeof mark);
    if (n == 0 || n >= sizeof mark)
        return;
    SetEnvironmentVariableA("SV_TEST_END_MARK", nullptr);
    auto* end = new EndMark;
    end->mark.assign(mark, n);
    listeners.Append(end);
}

const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FlushEachTest);
    TakeEndMark(::testing::UnitTest::GetInstance()->listeners());
    EndChildrenWithTheProgram();
    return true;
}();

}  // namespace
