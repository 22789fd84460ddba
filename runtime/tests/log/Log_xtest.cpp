// The process-wide log: line formats per writer and output, banners, cuts, append, failures
// that leave the host running, a module's log on top of its caller's, the fatal path (in a
// child process) with its cleanups.
#include "runtime/Log.h"
#include "runtime/YRDLLMain.h"
#include "common/tests/support/SvTestSupport.h"
#include <gtest/gtest.h>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

// Imported from a separate DLL, so a log_init made in there belongs to another module than the
// test program. ModuleLogReplacesTheCallersUntilItCloses needs that difference: a second log_init
// from the same module behaves otherwise.
extern "C" __declspec(dllimport) int PeerOpen(const char* path);
extern "C" __declspec(dllimport) void PeerWrite(const char* text);
extern "C" __declspec(dllimport) void PeerClose();

namespace {

// Serves first as a printf format and then as a regular expression: snprintf puts Start or Close
// in place of %s, and the result must match a line. Another percent sign in here would be taken by
// snprintf. The {41} is a count, so the line must end in exactly 41 asterisks.
const char kBanner[] = R"(debug: \[\d\d-\d\d \d\d:\d\d:\d\d\] -> %s Session\*{41})";

// Lines of a log file: CR LF on disk, each line checked for it.
std::vector<std::string> ReadLines(const std::string& path)
{
    std::string raw = svtest::ReadFileBytes(path);
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < raw.size()) {
        size_t end = raw.find("\r\n", start);
        if (end == std::string::npos) {
            // A last piece without its line end is kept but marked, so a comparison with the
            // expected text fails and shows why. The bytes "a CR LF b" give the two entries "a"
            // and "<no CR LF>b".
            lines.push_back("<no CR LF>" + raw.substr(start));
            break;
        }
        lines.push_back(raw.substr(start, end - start));
        // Steps over both end bytes. A file that ends in CR LF leaves start equal to the size
        // here, so no empty entry follows the last line, and an empty file gives an empty vector.
        start = end + 2;
    }
    return lines;
}

bool IsBanner(const std::string& line, const char* what)
{
    char pattern[128];
    snprintf(pattern, sizeof pattern, kBanner, what);
    // regex_match has to cover the whole line, so text before or after the banner makes this
    // false.
    return std::regex_match(line, std::regex(pattern));
}

// A file in the build's test folder: the same path in a death test's child process.
std::string FixedPath(const char* name)
{
    std::string path = std::string(SV_TEST_BINARY_DIR) + "\\" + name;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    // The log appends, so lines left by an earlier run would spoil the line counts. A child
    // process that runs the test body again also comes through here, before it opens its log; the
    // parent reads the file only after the child has ended.
    DeleteFileA(path.c_str());
    return path;
}

class Log : public ::testing::Test {
protected:
    void SetUp() override { path = svtest::TempDir() + "\\run.log"; }
    void TearDown() override
    {
        // Runs also when a failed ASSERT has left a test early, so no open log or foreign language
        // reaches the next test. Most tests have closed their log by then, so log_close must
        // accept being called with none open.
        log_close();
        YRDLLSetLanguage(0x409);
    }
    std::string path;
};

TEST_F(Log, FileLinesPerWriter)
{
    // The arguments as these tests use them: a first one that selects the system log when it is
    // not null, the file path, the error stream flag, the debug flag, the quiet flag and the
    // system log facility.
    log_init(nullptr, path.c_str(), 0, 1, 0, 4);
    log_msg("message %d", 1);
    log_debug("debug %s", "two");
    log_error("error %c", '3');
    // 0 to 5 is the full range of valid severities; 6 is reported as bad in
    // CallersSlipsAreReportedAndTheHostGoesOn.
    for (uint32_t s = 0; s <= 5; ++s)
        log_severity(s, "severity %u", s);
    log_close();
    log_msg("after close");

    std::vector<std::string> lines = ReadLines(path);
    // Two banners, three plain messages and six severities make 11. The message sent after
    // log_close would be a twelfth.
    ASSERT_EQ(11u, lines.size());
    EXPECT_TRUE(IsBanner(lines[0], "Start")) << lines[0];
    const char* const expected[] = {
        "log: message 1", "debug: debug two", "error: error 3",
        "log/Severity debug: severity 0", "log/Severity info: severity 1", "log/Severity notice: severity 2",
        "log/Severity warning: severity 3", "log/Severity error: severity 4", "log/Severity critical: severity 5",
    };
    for (size_t i = 0; i < 9; ++i)
        EXPECT_EQ(expected[i], lines[i + 1]);
    EXPECT_TRUE(IsBanner(lines[10], "Close")) << lines[10];
}

TEST_F(Log, ErrorStreamLinesCarryNoSeverityName)
{
    // Capturing has to begin before log_init, which already writes the Start banner.
    testing::internal::CaptureStderr();
    log_init(nullptr, nullptr, 1, 1, 0, 4);
    log_msg("m");
    log_debug("d");
    log_error("e");
    log_severity(4, "s4");
    // 9 is outside the valid range, yet no complaint is expected: these lines carry no severity
    // name, so the number does not show in the output.
    log_severity(9, "any severity");
    log_close();
    std::string err = testing::internal::GetCapturedStderr();
    // The dot does not match a line end in this regex grammar, so each time stamp stays within its
    // own line. The optional CR accepts both forms of line end in the captured text.
    std::regex expected(std::string(R"(debug: \[.*\] -> Start Session\*{41}\r?\n)"
                                    R"(log: m\r?\ndebug: d\r?\nerror: e\r?\nlog: s4\r?\nlog: any severity\r?\n)"
                                    R"(debug: \[.*\] -> Close Session\*{41}\r?\n)"));
    EXPECT_TRUE(std::regex_match(err, expected)) << err;
}

TEST_F(Log, DebugAndQuietFlags)
{
    struct Case {
        int debug;
        int quiet;
        std::vector<std::string> lines;
    } cases[] = {
        {0, 0, {"log: m", "error: e", "log/Severity info: s"}},  // no banners, no debug line
        {1, 1, {}},                                              // quiet: nothing at all
        {0, 1, {}},
    };
    for (const Case& c : cases) {
        // The file name is the same for each case and the log appends, so the expected lists rely
        // on TempDir giving a new folder at each call.
        std::string file = svtest::TempDir() + "\\flags.log";
        log_init(nullptr, file.c_str(), 0, c.debug, c.quiet, 4);
        log_msg("m");
        log_debug("d");
        log_error("e");
        log_severity(1, "s");
        log_close();
        EXPECT_EQ(c.lines, ReadLines(file)) << "debug " << c.debug << " quiet " << c.quiet;
    }
}

TEST_F(Log, LongMessageIsCutTo1023Characters)
{
    log_init(nullptr, path.c_str(), 0, 0, 0, 4);
    // The cut applies to the formatted message and not to the prefix: 3000 characters become 1023,
    // and with the 5 of "log: " the line is 1028 long. The debug flag is off, so no banner adds to
    // the single line.
    log_msg("%s", std::string(3000, 'x').c_str());
    log_close();
    std::vector<std::string> lines = ReadLines(path);
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ("log: " + std::string(1023, 'x'), lines[0]);
}

TEST_F(Log, ExistingFileIsAppendedTo)
{
    {
        // Binary mode keeps the CR LF pairs as written; text mode would turn each into CR CR LF.
        // The old text is longer than the new line, so writing from the start of the file would
        // leave a visible remainder.
        std::ofstream old(path, std::ios::binary);
        old << "an earlier run that was much longer than this one\r\nsecond old line\r\n";
    }
    log_init(nullptr, path.c_str(), 0, 0, 0, 4);
    log_msg("new");
    log_close();
    std::vector<std::string> lines = ReadLines(path);
    EXPECT_EQ((std::vector<std::string>{"an earlier run that was much longer than this one", "second old line",
                                        "log: new"}),
              lines);
}

TEST_F(Log, FileThatCannotBeOpenedTurnsTheLogOffAndTheHostGoesOn)
{
    std::string dir = svtest::TempDir();
    // Two ways to fail: the path is itself a folder, or its parent folders do not exist.
    const std::string paths[] = {dir, dir + "\\missing\\folder\\x.log"};
    for (const std::string& bad : paths) {
        testing::internal::CaptureStderr();
        log_init(nullptr, bad.c_str(), 0, 1, 0, 4);
        log_msg("dropped");
        log_close();
        std::string err = testing::internal::GetCapturedStderr();
        // The failure goes to the error stream although its flag is 0 here. The exact comparison
        // also proves that neither the banners nor the dropped message are diverted there.
        EXPECT_EQ("Do not open privacy log file " + bad + "\n", err);
    }
    // The missing folders must not have been created in the attempt to open the file.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((dir + "\\missing").c_str()));
}

TEST_F(Log, SystemLogFacilities)
{
    struct Case {
        uint32_t facility;
        const char* err;
    } cases[] = {
        {0, ""},  // the log stays off
        {1, ""},
        {11, ""},
        {12, "Unrecognized internal syslog facility code 12\n"},  // reported, the host goes on
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        // The error stream flag is 1, yet the message is expected nowhere: a first argument that
        // is not null takes precedence over the stream. Facility 12 is the first one refused, and
        // its report is the only output.
        log_init("station", nullptr, 1, 1, 0, c.facility);
        log_msg("to the system log: nowhere");
        log_close();
        EXPECT_EQ(c.err, testing::internal::GetCapturedStderr()) << c.facility;
    }
}

TEST_F(Log, ModuleLogReplacesTheCallersUntilItCloses)
{
    std::string own = path;
    std::string module = svtest::TempDir() + "\\module.log";
    log_init(nullptr, own.c_str(), 0, 0, 0, 4);
    log_msg("before");
    // Puts the module's log on top of the one opened above, which stays open underneath. PeerClose
    // brings that one back without a new log_init, so "after" lands in the first file again.
    PeerOpen(module.c_str());
    log_msg("during");  // one log per process: the module's
    PeerWrite("from the module");
    PeerClose();
    log_msg("after");
    log_close();
    EXPECT_EQ((std::vector<std::string>{"log: before", "log: after"}), ReadLines(own));
    std::vector<std::string> lines = ReadLines(module);
    ASSERT_EQ(4u, lines.size());
    EXPECT_TRUE(IsBanner(lines[0], "Start"));
    EXPECT_EQ("log: during", lines[1]);
    EXPECT_EQ("log: from the module", lines[2]);
    EXPECT_TRUE(IsBanner(lines[3], "Close"));
}

TEST_F(Log, SecondInitOfTheSameModuleReplacesItsLog)
{
    std::string first = path;
    std::string second = svtest::TempDir() + "\\second.log";
    log_init(nullptr, first.c_str(), 0, 0, 0, 4);
    log_msg("one");
    // Called from the same module, so the first log is replaced and not kept underneath. One
    // log_close then turns logging off, and "dropped" does not go back to the first file.
    log_init(nullptr, second.c_str(), 0, 0, 0, 4);
    log_msg("two");
    log_close();
    log_msg("dropped");
    EXPECT_EQ((std::vector<std::string>{"log: one"}), ReadLines(first));
    EXPECT_EQ((std::vector<std::string>{"log: two"}), ReadLines(second));
}

TEST_F(Log, CallersSlipsAreReportedAndTheHostGoesOn)
{
    auto never = [](void*) {};
    log_init(nullptr, path.c_str(), 0, 0, 0, 4);
    // A bad severity costs no message: it writes an error line and then the text as a plain log
    // line. Together with the failed removal and the last message this makes the four lines.
    log_severity(6, "six");
    fatal_remove_cleanup(never, reinterpret_cast<void*>(0x5678));
    log_msg("still here");
    log_close();
    std::vector<std::string> lines = ReadLines(path);
    ASSERT_EQ(4u, lines.size());
    EXPECT_EQ("error: syslog_severity: bad severity 6", lines[0]);
    EXPECT_EQ("log: six", lines[1]);
    // The function's address differs from run to run, so only its form is checked; the context
    // value is fixed and must appear as given.
    EXPECT_TRUE(std::regex_match(lines[2],
                                 std::regex("error: fatal_remove_cleanup: no such cleanup function: 0x[0-9a-f]+ 0x5678")))
        << lines[2];
    EXPECT_EQ("log: still here", lines[3]);
}

TEST_F(Log, TextsFollowTheLibraryLanguageOnlyWhenTheirFormatMatches)
{
    auto never = [](void*) {};
    // The fallback works for each text on its own. In the second row the severity name, which
    // takes no arguments, is still the translated one, while the two texts with arguments are the
    // library's own. A hex escape swallows any hex digits after it, so a letter from a to f behind
    // one would need a split literal.
    struct Case {
        uint16_t language;
        const char* severityLine;
        const char* badSeverityLine;
        const char* noCleanupPrefix;
    } cases[] = {
        {0x407, "log/Schweregrad Fehler: s", "error: syslog_severity: ung\xfcltiger Schweregrad 8",
         "error: fatal_remove_cleanup: keine solche Aufr\xe4umfunktion: 0x"},
        // A translation whose texts take other arguments: the library's own texts are used.
        {0x40c, "log/Gravit\xe9 erreur: s", "error: syslog_severity: bad severity 8",
         "error: fatal_remove_cleanup: no such cleanup function: 0x"},
    };
    for (const Case& c : cases) {
        YRDLLSetLanguage(c.language);
        std::string file = svtest::TempDir() + "\\language.log";
        log_init(nullptr, file.c_str(), 0, 0, 0, 4);
        log_severity(4, "s");
        log_severity(8, "s");
        fatal_remove_cleanup(never, nullptr);
        log_close();
        std::vector<std::string> lines = ReadLines(file);
        ASSERT_EQ(4u, lines.size()) << std::hex << c.language;
        EXPECT_EQ(c.severityLine, lines[0]);
        EXPECT_EQ(c.badSeverityLine, lines[1]);
        // The address follows the prefix, so the line only has to begin with it. lines[2] is the
        // message of the bad severity 8 itself.
        EXPECT_EQ(0u, lines[3].find(c.noCleanupPrefix)) << lines[3];
    }
}

// The fatal path, each in a child process.
std::string g_fatalLog;

// The context is a small number cast to a pointer, not an address. Logging it shows in the file
// which registration ran and in what order.
void CleanupA(void* context)
{
    log_msg("cleanup A %d", static_cast<int>(reinterpret_cast<intptr_t>(context)));
}

void CleanupB(void* context)
{
    log_msg("cleanup B %d", static_cast<int>(reinterpret_cast<intptr_t>(context)));
}

// Raises a second fatal error while the first one is still working through its cleanups.
void CleanupFatalAgain(void*)
{
    log_fatal_severity(3, "again");
}

void CleanupMarker(void*)
{
    // Leaves a file as its trace because a quiet log would hide a log line. The temporary stream
    // is closed at the end of the statement, so the text is on disk before the process ends.
    std::ofstream(g_fatalLog + ".marker") << "ran";
}

using LogDeathTest = Log;

TEST_F(LogDeathTest, FatalRunsTheCleanupsNewestFirstThenEnds)
{
    // Has to be set before EXPECT_EXIT: the child reaches its statement by running the test body
    // from the top and needs the same path as the parent.
    g_fatalLog = FixedPath("fatal_order.log");
    // The list grows to A1, B2, A1. Removing the newest A1 leaves A1, B2, which runs as B then A.
    // Had the oldest been removed, B2, A1 would remain and run as A then B, so the order in the
    // file tells the two apart.
    EXPECT_EXIT(
        {
            log_init(nullptr, g_fatalLog.c_str(), 0, 1, 0, 4);
            fatal_add_cleanup(CleanupA, reinterpret_cast<void*>(1));
            fatal_add_cleanup(CleanupB, reinterpret_cast<void*>(2));
            fatal_add_cleanup(CleanupA, reinterpret_cast<void*>(1));
            fatal_remove_cleanup(CleanupA, reinterpret_cast<void*>(1));  // the newest of the two
            log_fatal("boom %d", 3);
        },
        ::testing::ExitedWithCode(1), "");
    std::vector<std::string> lines = ReadLines(g_fatalLog);
    ASSERT_EQ(7u, lines.size());
    EXPECT_TRUE(IsBanner(lines[0], "Start"));
    EXPECT_EQ("fatal: boom 3", lines[1]);
    EXPECT_TRUE(std::regex_match(lines[2], std::regex(R"(debug: Calling cleanup 0x[0-9a-f]+\(0x2\))"))) << lines[2];
    EXPECT_EQ("log: cleanup B 2", lines[3]);
    EXPECT_TRUE(std::regex_match(lines[4], std::regex(R"(debug: Calling cleanup 0x[0-9a-f]+\(0x1\))"))) << lines[4];
    EXPECT_EQ("log: cleanup A 1", lines[5]);
    EXPECT_TRUE(IsBanner(lines[6], "Close"));
}

TEST_F(LogDeathTest, FatalInsideACleanupDoesNotRunThemAgain)
{
    g_fatalLog = FixedPath("fatal_again.log");
    // The nested fatal error is registered last and so runs first, while CleanupA is still
    // waiting. A second round would add "log: cleanup A 0" and break the count of five lines.
    EXPECT_EXIT(
        {
            log_init(nullptr, g_fatalLog.c_str(), 0, 1, 0, 4);
            fatal_add_cleanup(CleanupA, nullptr);
            fatal_add_cleanup(CleanupFatalAgain, nullptr);
            log_fatal_severity(5, "first");
        },
        ::testing::ExitedWithCode(1), "");
    std::vector<std::string> lines = ReadLines(g_fatalLog);
    ASSERT_EQ(5u, lines.size());
    EXPECT_EQ("fatal/Severity critical: first", lines[1]);
    EXPECT_TRUE(std::regex_match(lines[2], std::regex(R"(debug: Calling cleanup 0x[0-9a-f]+\(0x0\))")));
    EXPECT_EQ("fatal/Severity warning: again", lines[3]) << "no second round of cleanups";
    EXPECT_TRUE(IsBanner(lines[4], "Close"));
}

TEST_F(LogDeathTest, QuietFatalEndsAtOnce)
{
    g_fatalLog = FixedPath("fatal_quiet.log");
    // FixedPath removes only the log itself, so a marker from an earlier run has to go separately
    // or the last check would see it.
    DeleteFileA((g_fatalLog + ".marker").c_str());
    EXPECT_EXIT(
        {
            log_init(nullptr, g_fatalLog.c_str(), 0, 1, 1, 4);
            fatal_add_cleanup(CleanupMarker, nullptr);
            log_fatal("not written");
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EQ("", svtest::ReadFileBytes(g_fatalLog));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((g_fatalLog + ".marker").c_str())) << "no cleanups";
}

TEST_F(LogDeathTest, FatalWithABadSeverityStillWritesItsMessage)
{
    g_fatalLog = FixedPath("fatal_severity.log");
    EXPECT_EXIT(
        {
            log_init(nullptr, g_fatalLog.c_str(), 0, 0, 0, 4);
            log_fatal_severity(7, "message %s", "kept");
        },
        ::testing::ExitedWithCode(1), "");
    // The complaint about severity 7 comes out as a fatal line here, not as an error line, and
    // must not end the process before the real message is written.
    EXPECT_EQ((std::vector<std::string>{"fatal: syslog_severity: bad severity 7", "fatal: message kept"}),
              ReadLines(g_fatalLog));
}

}  // namespace
