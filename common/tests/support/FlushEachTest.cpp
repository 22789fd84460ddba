// Linked into every test program: its output reaches the runner test by test. A program's
// standard output to a file is fully buffered, so a test that hangs until the runner's time-out
// would otherwise leave no line saying which test it was.
#include <gtest/gtest.h>
#include <cstdio>

namespace {

struct FlushEachTest : ::testing::EmptyTestEventListener {
    // Called after the printer's own line: the test's "RUN" line is out before its body runs.
    void OnTestStart(const ::testing::TestInfo&) override { std::fflush(stdout); }
    void OnTestPartResult(const ::testing::TestPartResult&) override { std::fflush(stdout); }
};

const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FlushEachTest);
    return true;
}();

}  // namespace
