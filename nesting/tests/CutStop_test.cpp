// A Stop on every serial model family, against a cutter that reads at the line's rate, one that
// reads at a third of it, one that holds its reading and reads on just after the click, and one
// that holds it and reads nothing after the click, clicked in the second piece while the run
// writes and while it is paused. A cutter that holds its reading holds it from there: the port's
// side fills up until a write waits on it, part of its command out, and the click finds it so.
// The cutter's record, read as the model's commands, is a prefix of the job made of whole
// commands, then the job's pen up and end only: the Stop used to purge the port's queue, which
// drops bytes at any place, so a cutter reading slower than the line read a torn command (a
// knife-down move to a point of no piece), and after a held write the rest of the command cut
// short came after the gap, from further on in the job. A cutter that reads nothing after the
// click gets whole commands too, then either the pen up and the end or, once the end's time is
// out, the box that the knife may still be down: the write it did not take used to be cancelled
// part-way at the end of the wait, and the record ended in a torn command ("PD63572,254;" then
// "PD63582,"), which a cutter that wakes would read glued to the next job's first command.
// Nothing of what was on its way at the click is dropped, and beyond it the cutter gets less
// than a second of the line. The pieces said cut are those that arrived whole.
//
// The pseudo-terminal reports an empty output queue: every byte the port took counts as left at
// once, so a cutter that holds its reading is counted ahead of what it has (here it has them once
// it reads again). The terminals and the pair between the port and the cutter hold some 40 KB
// that no pacing of the port reaches: what was on its way at the click is measured, not bounded.
//
// A row for each family: the table runs for minutes, and the test program runs its rows in
// shards of their own.
#include "nesting/tests/CutStopFixture.h"
#include "nesting/tests/FastClockPort.h"

#include <thread>

namespace {

class CutStopOnEveryModel : public CutStop {};

}  // namespace

TEST_P(CutStopOnEveryModel, AStopSendsWholeCommandsThenThePenUpAndTheEndOrTheBox)
{
    SV_REQUIRE_RIG(RigOn("COM7"), "COM7");
    scope.reset();
    const StopModel& m = GetParam();
    // 921,600 baud, eight data bits, no parity, one stop bit: 92,160 bytes a second. The job is
    // as short as lets a cutter that holds its reading from the second piece on make a write
    // wait: its last two pieces are longer than the terminals and the pair hold (some 40 KB).
    const unsigned line = 92160;
    const int points = 2500;
    CutterReadsAgain readsAgain;
    enum Reader { AtLine, Third, Holds, ReadsNoMore };
    const struct
    {
        Reader reader;
        const char* name;
    } readers[] = {{AtLine, "reads at the line's rate"},
                   {Third, "reads at a third of it"},
                   {Holds, "holds its reading"},
                   {ReadsNoMore, "holds its reading and reads nothing after the click"}};
    std::string job;
    std::vector<size_t> ends;
    ModelJob(m, points, job, ends);
    if (HasFatalFailure())
        return;
    std::vector<HN_NestKus> pieces = ThreeLongPieces(points);
    for (const auto& k : readers) {
        for (const bool paused : {false, true}) {
            const std::string what = std::string(m.family) + ", cutter " + k.name + (paused ? ", paused" : ", running");
            SCOPED_TRACE(what);
            // The cutter that reads nothing more is waited for as long as the device's time-out,
            // which is not what the row tests: its clock runs fast.
            std::unique_ptr<FastClockPort::Installed> fast(k.reader == ReadsNoMore ? new FastClockPort::Installed : nullptr);
            DefineFileDevice("", m.code, 7);
            sv::pty::ReadRate("COM7", k.reader == Third ? line / 3 : line);
            const size_t at = sv::pty::Record("COM7").size();
            HWND d = Open(pieces);
            ASSERT_NE(nullptr, d);
            BoxPresser tools{"Tool change", IDOK};
            BoxPresser errors{"Cutting error", IDOK};
            BoxPresser knife{"Cutting stopped", IDOK};
            StartTheRun(d);
            auto taken = [this] { return Taken(); };
            // Into the second piece.
            PumpUntil([&] { return taken() >= ends[0] + (ends[1] - ends[0]) / 4 || Done(); }, 30000, {&tools});
            if (k.reader == Holds || k.reader == ReadsNoMore)
                HoldUntilAWriteWaits(tools);
            ASSERT_FALSE(Done()) << "the job ended before the click: " << Status();
            if (paused) {
                svtest::ClickDialogButton(d, IDC_CUT_PAUSE);
                EXPECT_TRUE(PumpUntil([this] { return cut->pause == 2; }, 5000, {&tools}));
            }
            const uint64_t takenAtStop = taken();
            const size_t atStop = sv::pty::Record("COM7").size() - at;
            // The held cutter reads on just after the click, while the run ends.
            std::thread readsOn;
            if (k.reader == Holds)
                readsOn = std::thread([] {
                    Sleep(50);
                    sv::pty::Hold("COM7", false);
                });
            svtest::ClickDialogButton(d, IDC_CUT_STOP);
            const bool ended = PumpUntil([this] { return Done(); }, 15000, {&errors, &tools, &knife});
            if (readsOn.joinable())
                readsOn.join();
            // The run has ended: the cutter reads again, as fast as it can, what is on its way.
            const std::string received = ReceivedOnceItReadsAgain(at, {&errors, &knife});
            ASSERT_TRUE(ended) << Status();
            bool endedWell = false;
            EXPECT_EQ("", NotAWholePrefixThenTheEnd(received, job, ends[2], endedWell));
            const size_t after = received.size() - atStop;
            const size_t held = takenAtStop > atStop ? size_t(takenAtStop - atStop) : 0;
            const int whole = PiecesWhole(received, job, ends);
            std::printf("stop, %s: %zu bytes after the click (%.2f s of the line), %zu on their way at it; "
                        "%d pieces counted cut, %d received whole%s\n",
                        what.c_str(), after, double(after) / line, held, cut->piecesCut.load(), whole,
                        endedWell ? "" : "; the end did not arrive");
            EXPECT_GE(after, held) << "the Stop drops nothing of what was on its way";
            EXPECT_LT(after, held + line) << "more than a second of the line's rate after the click";
            if (k.reader == ReadsNoMore) {
                // The end goes when it has room; else its time runs out and the box says so. (A
                // move of the job may have the shape of the end's last command: the end is told
                // by the box.)
                EXPECT_TRUE(endedWell || knife.pressed == 1) << "the pen up and the end, or the box";
                EXPECT_LE(knife.pressed, 1);
            } else {
                EXPECT_TRUE(endedWell) << "the pen up and the end arrive";
                EXPECT_EQ(0, knife.pressed) << "the knife went up";
            }
            ExpectTheCountOfWhatArrived(whole, endedWell);
            EXPECT_EQ(0, errors.pressed) << "a stop is no error";
            cut.reset();
        }
    }
    sv::pty::ReadRate("COM7", 0);
    RegDeleteTreeA(HKEY_CURRENT_USER, DerOdaKey);
}

INSTANTIATE_TEST_SUITE_P(Rows, CutStopOnEveryModel, ::testing::ValuesIn(StopModels), RowName);
