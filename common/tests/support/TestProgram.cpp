// Linked into every test program: what a test program does before its first test.
#include <windows.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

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

// A long test program runs as several entries of the runner, each in a slot of its own, each
// with GTEST_TOTAL_SHARDS and GTEST_SHARD_INDEX. The program splits its tests by source file,
// not test by test as GoogleTest would: the tests of one file share their fixtures' files and the
// outputs their checks read afterwards, and two shards at once must not write the same file.
// SV_SHARD_ALONE names the parts that take most of the program's time, comma-separated, each of
// which takes a shard of its own, in that order: a part is a file name, or several joined by '+'
// (files short enough to share a shard). A part may also name tests by their full names
// (Suite.Test), where one file holds tests long enough for shards of their own whose slots keep
// them apart (each slot has its own prefix, folders and rigs): a test named so goes with its
// part, the other tests of its file with their file. The other files go to the other shards
// largest first, each to the shard with the fewest tests so far.
int EnvNumber(const char* name)
{
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : -1;
}

std::vector<std::string> Split(const std::string& s, char at)
{
    std::vector<std::string> parts;
    for (size_t from = 0; from < s.size();) {
        const size_t end = std::min(s.find(at, from), s.size());
        if (end > from)
            parts.push_back(s.substr(from, end - from));
        from = end + 1;
    }
    return parts;
}

void ShardByFile()
{
    const int total = EnvNumber("GTEST_TOTAL_SHARDS");
    const int index = EnvNumber("GTEST_SHARD_INDEX");
    if (total < 2 || index < 0 || index >= total)
        return;
    // GoogleTest would shard the chosen tests once more.
    _putenv("GTEST_TOTAL_SHARDS=");
    _putenv("GTEST_SHARD_INDEX=");
    ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    // The file of a path as the compiler was given it (either slash).
    const auto nameOf = [](const std::string& path) { return path.substr(path.find_last_of("/\\") + 1); };
    struct Test
    {
        std::string name, file;
        int shard;
    };
    std::vector<Test> tests;
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
        const ::testing::TestSuite& suite = *unit.GetTestSuite(i);
        for (int j = 0; j < suite.total_test_count(); ++j) {
            const ::testing::TestInfo& t = *suite.GetTestInfo(j);
            tests.push_back({std::string(suite.name()) + "." + t.name(), t.file(), -1});
        }
    }
    std::vector<int> load(size_t(total), 0);
    const char* aloneList = std::getenv("SV_SHARD_ALONE");
    std::vector<std::vector<std::string>> parts;
    for (const std::string& part : Split(aloneList ? aloneList : "", ','))
        if (int(parts.size()) < total - 1)
            parts.push_back(Split(part, '+'));
    const int own = int(parts.size());
    // The shard of the part that names what (a test or a file), -1 when none does.
    const auto named = [&](const std::string& what) {
        for (int k = 0; k < own; ++k)
            for (const std::string& item : parts[size_t(k)])
                if (item == what)
                    return k;
        return -1;
    };
    // A part that names no test and no file of the program (a test renamed, a file moved) would
    // leave its shard empty and the run none the wiser: the program says so and fails.
    for (const auto& part : parts)
        for (const std::string& item : part)
            if (std::none_of(tests.begin(), tests.end(),
                             [&](const Test& t) { return t.name == item || nameOf(t.file) == item; })) {
                std::printf("[ SHARD    ] SV_SHARD_ALONE names \"%s\", which is no test and no file of this program\n",
                            item.c_str());
                std::fflush(stdout);
                std::exit(1);
            }
    // Tests named by their names first, then the files.
    for (Test& t : tests)
        t.shard = named(t.name);
    for (Test& t : tests)
        if (t.shard < 0)
            t.shard = named(nameOf(t.file));
    std::map<std::string, int> perFile;
    for (const Test& t : tests) {
        if (t.shard >= 0)
            ++load[size_t(t.shard)];
        else
            ++perFile[t.file];
    }
    std::vector<std::pair<std::string, int>> files(perFile.begin(), perFile.end());
    std::stable_sort(files.begin(), files.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    std::map<std::string, int> shardOf;
    for (const auto& f : files) {
        const size_t least = size_t(std::min_element(load.begin() + own, load.end()) - load.begin());
        load[least] += f.second;
        shardOf[f.first] = int(least);
    }
    for (Test& t : tests)
        if (t.shard < 0)
            t.shard = shardOf[t.file];
    std::string filter;
    size_t at = 0;
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
        const ::testing::TestSuite& suite = *unit.GetTestSuite(i);
        std::vector<std::string> mine;
        for (int j = 0; j < suite.total_test_count(); ++j, ++at)
            if (tests[at].shard == index)
                mine.push_back(tests[at].name);
        if (mine.size() == size_t(suite.total_test_count()))
            mine.assign(1, std::string(suite.name()) + ".*");
        for (const std::string& name : mine)
            filter += (filter.empty() ? "" : ":") + name;
    }
    // A shard without a file of its own runs nothing (more shards than files).
    GTEST_FLAG_SET(filter, filter.empty() ? "-*" : filter);
    std::printf("[ SHARD    ] %d of %d: %d tests\n", index + 1, total, load[size_t(index)]);
}

const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FlushEachTest);
    TakeEndMark(::testing::UnitTest::GetInstance()->listeners());
    EndChildrenWithTheProgram();
    return true;
}();

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(filter) == "*")
        ShardByFile();
    return RUN_ALL_TESTS();
}
