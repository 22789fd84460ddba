// Linked into every test program: what a test program does before its first test.
#include <windows.h>
#include <gtest/gtest.h>
#include <cstdio>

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

const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FlushEachTest);
    EndChildrenWithTheProgram();
    return true;
}();

}  // namespace
