// A Stop on every serial model family at 230,400 baud, to a port whose queue holds two seconds of
// the reading of a cutter that reads at a third of the line's rate (7,680 bytes a second), clicked
// in the middle of the job and in its last piece while the queue is full. The run waits for the
// rest of the command in flight, the pen up and the device's end to leave the port as long as the
// device's time-out, with the dialog saying that it waits for the cutter to lift the knife and
// answering at once meanwhile: the cutter's record, read as the model's commands, is a prefix of
// the job made of whole commands, then the job's pen up and end, and the pieces said cut are those
// that arrived whole. The run used to give the end a moment only after a Stop: the port's close
// dropped the queue with the pen up and the end in it, the record ended in a torn command, and
// the run still said "Cutting stopped" with no word of the knife.
//
// A row for each family, in shards of their own.
#include "nesting/tests/CutStopFixture.h"
#include "nesting/tests/QueuedPort.h"

namespace {

class CutStopOnAFullQueue : public CutStop {};

}  // namespace

TEST_P(CutStopOnAFullQueue, AStopWaitsForThePenUpAndTheEnd)
{
    SV_REQUIRE_RIG(RigOn("COM7"), "COM7");
    scope.reset();
    const DWORD baud = 230400;
    const unsigned line = 23040, reads = line / 3;
    // The queue holds two seconds of the cutter's reading: long enough that the end must wait for
    // it, short enough for the rows to be quick.
    const size_t room = 2 * reads;
    // Some 100 KB of commands on HP-GL, as the demo's three-piece nest.
    const int points = 2000;
    CutterReadsAgain readsAgain;
    sv::pty::ReadRate("COM7", 0);
    QueuedPort::Installed port(reads);
    const StopModel* m = &GetParam();
    {
        std::string job;
        std::vector<size_t> ends;
        ModelJob(*m, points, job, ends);
        if (HasFatalFailure())
            return;
        std::vector<HN_NestKus> pieces = ThreeLongPieces(points);
        const struct
        {
            const char* name;
            size_t at;  // the click once the channel has taken this much
            size_t before;
        } clicks[] = {{"mid-job", ends[0] + (ends[1] - ends[0]) / 3, ends[1]},
                      {"in the last piece", ends[1] + (ends[2] - ends[1]) / 4, ends[2]}};
        for (const auto& k : clicks) {
            const std::string what = std::string(m->family) + ", Stop " + k.name;
            SCOPED_TRACE(what);
            DefineFileDevice("", m->code, 7);
            SetDword("VCD\\VCD1\\out", "baud rate", baud);
            SetDword("VCD\\VCD1\\out", "OutBuf size", DWORD(room));
            const size_t at = RecordSize("COM7");
            HWND d = Open(pieces);
            ASSERT_NE(nullptr, d);
            BoxPresser tools{"Tool change", IDOK};
            BoxPresser errors{"Cutting error", IDOK};
            BoxPresser knife{"Cutting stopped", IDOK};
            StartTheRun(d);
            auto queued = [&] {
                const uint64_t taken = Taken();
                const size_t got = RecordSize("COM7") - at;
                return taken > got ? size_t(taken - got) : size_t(0);
            };
            PumpUntil([&] { return (Taken() >= k.at && queued() >= room - 1000) || Done(); }, 90000, {&tools});
            ASSERT_FALSE(Done()) << "the job ended before the click: " << Status();
            // What the queue holds and what has arrived, from one reading of the record: bytes that
            // arrive between two readings would count as neither.
            const uint64_t takenAtStop = Taken();
            const size_t atStop = RecordSize("COM7") - at;
            const size_t queuedAtStop = takenAtStop > atStop ? size_t(takenAtStop - atStop) : size_t(0);
            const DWORD click = GetTickCount();
            svtest::ClickDialogButton(d, IDC_CUT_STOP);
            const DWORD clickTook = GetTickCount() - click;
            const std::string waiting = Status();
            // The queue goes on to the cutter at its rate while the run waits for the end.
            const bool ended = PumpUntil([this] { return Done(); }, 120000, {&errors, &tools, &knife});
            const DWORD took = GetTickCount() - click;
            const std::string received = ReceivedOnceItReadsAgain(at, {&errors, &knife});
            ASSERT_TRUE(ended) << Status();
            bool endedWell = false;
            EXPECT_EQ("", NotAWholePrefixThenTheEnd(received, job, ends[2], endedWell));
            EXPECT_TRUE(endedWell) << "the pen up and the end arrive";
            std::printf("stop on a full queue, %s: %zu bytes queued at the click (%.1f s of the cutter's reading), "
                        "the run ended %.1f s after it, %zu bytes after it; %d pieces counted cut%s\n",
                        what.c_str(), queuedAtStop, double(queuedAtStop) / reads, took / 1000.0,
                        received.size() - atStop, cut->piecesCut.load(), endedWell ? "" : "; the end did not arrive");
            EXPECT_LT(takenAtStop, k.before) << "the click came " << k.name;
            EXPECT_GE(received.size() - atStop, queuedAtStop) << "what the queue held at the click arrives";
            EXPECT_LT(clickTook, 1000u) << "the Stop waits for nothing on the window's thread";
            EXPECT_EQ("Waiting for the cutter to lift the knife ...", waiting);
            ExpectTheCountOfWhatArrived(PiecesWhole(received, job, ends), endedWell);
            EXPECT_EQ(0, errors.pressed) << "a stop is no error";
            EXPECT_EQ(0, knife.pressed) << "the knife went up within the device's time-out";
            cut.reset();
        }
    }
    RegDeleteTreeA(HKEY_CURRENT_USER, DerOdaKey);
}

INSTANTIATE_TEST_SUITE_P(Rows, CutStopOnAFullQueue, ::testing::ValuesIn(StopModels), RowName);
