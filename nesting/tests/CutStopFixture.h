// The Stop tables of the cutting runs: every serial model family, the job of three long pieces
// on each into a file (where each piece ends), and the cutter's record read as the model's
// commands.
#pragma once
#include "nesting/tests/CutRunFixture.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace cutrig;


// The commands of a cutter's stream: every model ends each of its commands with a line end, so
// a command ends after each LF; the last one is cut off when the stream does not end there.
inline std::vector<std::string> StreamCommands(const std::string& s)
{
    std::vector<std::string> out;
    size_t at = 0;
    while (at < s.size()) {
        const size_t lf = s.find('\n', at);
        const size_t end = lf == std::string::npos ? s.size() : lf + 1;
        out.push_back(s.substr(at, end - at));
        at = end;
    }
    return out;
}

// Where a stream that holds fewer pieces parts from the whole job's stream: the end of the last
// command both share, the end of its last piece in the job.
inline size_t SharedCommandsEnd(const std::string& fewer, const std::string& job)
{
    size_t n = 0;
    while (n < fewer.size() && n < job.size() && fewer[n] == job[n])
        ++n;
    while (n > 0 && job[n - 1] != '\n')
        --n;
    return n;
}

// A command with its numbers left out: the end of a run may carry the extent of what it drew.
inline std::string Shape(const std::string& command)
{
    std::string out;
    for (char c : command) {
        const bool digit = (c >= '0' && c <= '9') || c == '.' || c == '-';
        if (!digit)
            out += c;
        else if (out.empty() || out.back() != '#')
            out += '#';
    }
    return out;
}

// The record read as the model's commands: a prefix of the job made of whole commands, then
// only commands of the job's end (its pen up and the device's end, by their shape). Empty when
// it is so, else what is wrong; ended: the record ends with the job's last command.
inline std::string NotAWholePrefixThenTheEnd(const std::string& record, const std::string& job, size_t lastPieceEnd,
                                      bool& ended)
{
    const std::vector<std::string> got = StreamCommands(record), want = StreamCommands(job);
    std::vector<std::string> endings;
    for (const std::string& c : StreamCommands(job.substr(lastPieceEnd)))
        endings.push_back(Shape(c));
    ended = endings.empty() || (!got.empty() && Shape(got.back()) == endings.back() && got.back().back() == '\n');
    size_t k = 0;
    while (k < got.size() && k < want.size() && got[k] == want[k])
        ++k;
    for (size_t i = k; i < got.size(); ++i) {
        if (got[i].back() == '\n' && std::find(endings.begin(), endings.end(), Shape(got[i])) != endings.end())
            continue;
        const size_t from = i > 0 ? i - 1 : 0;
        std::string around;
        for (size_t j = from; j < std::min(got.size(), i + 2); ++j)
            around += got[j];
        for (char& c : around)
            if (c == '\r' || c == '\n')
                c = '|';
        const bool later = std::find(want.begin() + long(std::min(k + 1, want.size())), want.end(), got[i]) != want.end();
        return std::string(later ? "a command from further on" : got[i].back() == '\n' ? "a command not of the job"
                                                                                         : "a torn command") +
               " after " + std::to_string(k) + " whole commands: " + around;
    }
    return std::string();
}

// Every serial model family: its model, its name in the messages and in the rows' names.
struct StopModel
{
    DWORD code;
    const char* family;
    const char* row;
};
const StopModel StopModels[] = {{0x1000, "HP-GL", "Hpgl"},
                                {0x3001, "Zund", "Zund"},
                                {0x2001, "Wild TA", "WildTa"},
                                {0x4001, "GP-GL", "Gpgl"},
                                {0x6001, "Comelz HP-GL", "ComelzHpgl"},
                                {0x6002, "Comelz G-code", "ComelzGcode"},
                                {0x5001, "Roland", "Roland"}};
inline std::string RowName(const ::testing::TestParamInfo<StopModel>& i)
{
    return i.param.row;
}

// The cutter reads again, as fast as it can, whatever ends the test.
struct CutterReadsAgain
{
    ~CutterReadsAgain()
    {
        sv::pty::Hold("COM7", false);
        sv::pty::ReadRate("COM7", 0);
    }
};

// The Stop tables: a model's job, and what the run's channel has taken of it.
class CutStop : public CutRun, public ::testing::WithParamInterface<StopModel> {
protected:
    // The job of ThreeLongPieces(points) on the model into a file, and the same run with its first
    // piece and first two pieces: where each piece ends in the job.
    void ModelJob(const StopModel& m, int points, std::string& job, std::vector<size_t>& ends)
    {
        std::vector<std::string> streams;
        for (size_t count = 1; count <= 3; ++count) {
            const std::string file = svtest::TempDir() + "\\rigstop" + std::to_string(count) + ".out";
            DeleteFileA(file.c_str());
            DefineFileDevice(file, m.code);
            std::vector<HN_NestKus> some = ThreeLongPieces(points);
            while (some.size() > count)
                some.pop_back();
            ASSERT_NE(nullptr, Open(some)) << m.family;
            BoxPresser tools{"Tool change", IDOK};
            ASSERT_TRUE(Cut({&tools})) << m.family << ": " << Status();
            cut.reset();
            streams.push_back(svtest::ReadFileBytes(file));
            DeleteFileA(file.c_str());
        }
        // The two-piece run ends as every run does (the page's pen up, the device's end, with the
        // extent of what it drew on some models): the job's last piece ends where the commands of
        // that shape begin.
        job = streams[2];
        ends = {SharedCommandsEnd(streams[0], job), SharedCommandsEnd(streams[1], job)};
        const std::vector<std::string> ending = StreamCommands(streams[1].substr(ends[1]));
        const std::vector<std::string> jobCommands = StreamCommands(job);
        ASSERT_GT(jobCommands.size(), ending.size()) << m.family;
        size_t tail = 0;
        for (size_t i = 0; i < ending.size(); ++i) {
            const std::string& c = jobCommands[jobCommands.size() - ending.size() + i];
            ASSERT_EQ(Shape(ending[i]), Shape(c)) << m.family;
            tail += c.size();
        }
        ends.push_back(job.size() - tail);
        ASSERT_TRUE(ends[0] > 0 && ends[0] < ends[1] && ends[1] < ends[2]) << m.family;
    }
    // Of the job's pieces (where each ends), how many the record holds whole from its start.
    static int PiecesWhole(const std::string& received, const std::string& job, const std::vector<size_t>& ends)
    {
        int whole = 0;
        for (size_t e : ends)
            if (received.size() >= e && received.compare(0, e, job, 0, e) == 0)
                ++whole;
        return whole;
    }
    // The stopped run says how many pieces were cut: those whose bytes the cutter received whole,
    // exactly on a run piece by piece whose end arrived; no more when a write was still on its way
    // at the end (it arrives later) or when the run goes by the job's tools (a piece counts once
    // every tool is through with it: a Stop in the first tool's pass leaves all uncounted).
    void ExpectTheCountOfWhatArrived(int whole, bool endArrived)
    {
        const std::string prefix = "Cutting stopped: ", suffix = " pieces cut";
        const std::string status = Status();
        ASSERT_EQ(0u, status.rfind(prefix, 0)) << status;
        ASSERT_GT(status.size(), prefix.size() + suffix.size()) << status;
        const int said = std::atoi(status.c_str() + prefix.size());
        EXPECT_EQ(prefix + std::to_string(said) + suffix, status);
        if (cut->plotSystem == 1 && endArrived)
            EXPECT_EQ(whole, said) << "the pieces the cutter received whole";
        else
            EXPECT_LE(said, whole) << "a piece counted cut arrived whole";
        EXPECT_EQ(cut->piecesCut.load(), said);
    }
    // Start clicked: a box that refuses the run instead is answered, and fails the test.
    void StartTheRun(HWND d)
    {
        std::string refused;
        {
            svtest::DialogAnswerer a("Cutting error", [&](HWND b) {
                refused = cutrig::BoxText(b);
                optest::ClickButton(b, IDOK);
            });
            svtest::ClickDialogButton(d, IDC_CUT_START);
        }
        EXPECT_EQ("", refused) << "the start was refused";
    }
    // The cutter holds its reading: the port's side fills until a write waits on it.
    void HoldUntilAWriteWaits(BoxPresser& tools)
    {
        sv::pty::Hold("COM7", true);
        StillFor taken;
        PumpUntil([&] { return taken.Ms(Taken()) > 400 || Done(); }, 30000, {&tools});
    }
};

}  // namespace
