// Serial output: a fake port for what a pseudo-terminal cannot show, the pseudo-terminal rig
// on COM5 for the bytes themselves and the stall.
#include "cutting/output/DRV_O_Destinations.h"
#include "cutting/output/DRV_O_SerialPort.h"

#include "cutting/tests/CuttingFixtures.h"
#include "cutting/tests/TestModel.h"

#include "common/tests/support/PtyRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

namespace {
struct FakeState
{
    DCB dcb = {};
    bool getStateFails = false;
    bool setStateFails = false;
    bool writeFails = false;
    DWORD waitResult = WAIT_OBJECT_0;
    DWORD shortBy = 0;
    DWORD queued = 0;  // bytes always waiting in the output queue
    DWORD drainPerPause = 0;  // of them, leave the queue at each pause
    bool clearFails = false;  // the queue cannot be read (the line went away)
    DWORD now = 0;
    DWORD lastLength = 0;
    int closes = 0;
    int cancels = 0;
    bool cancelled = false;  // the write in flight was cancelled
    int waitedResults = 0;
    DWORD purged = 0;
    DWORD lastWait = 0;  // the milliseconds of the last wait for a write
    int writes = 0;
    int waits = 0;       // waits for a write
    std::string pending; // the bytes of the write in flight
    std::string sent;    // every byte the port let go of, in order
    DRV_O_Destination* pauseInWait = nullptr;  // paused while its write waits
};
FakeState g_fake;

class FakePort : public DRV_O_SerialPort
{
public:
    bool Open(int) override { return true; }
    bool SetupComm(DWORD, DWORD) override { return true; }
    bool GetTimeouts(COMMTIMEOUTS* t) override
    {
        memset(t, 0, sizeof(*t));
        return true;
    }
    bool SetTimeouts(const COMMTIMEOUTS*) override { return true; }
    bool GetState(DCB* dcb) override
    {
        if (g_fake.getStateFails)
            return false;
        memset(dcb, 0, sizeof(*dcb));
        dcb->DCBlength = sizeof(*dcb);
        return true;
    }
    bool SetState(DCB* dcb) override
    {
        g_fake.dcb = *dcb;
        return !g_fake.setStateFails;
    }
    bool ClearError(DWORD* errors, COMSTAT* stat) override
    {
        *errors = 0;
        memset(stat, 0, sizeof(*stat));
        stat->cbOutQue = g_fake.queued;
        return !g_fake.clearFails;
    }
    bool Write(const void* data, DWORD length, OVERLAPPED*, DWORD* error) override
    {
        g_fake.pending.assign(static_cast<const char*>(data), length);
        g_fake.lastLength = length;
        ++g_fake.writes;
        *error = g_fake.writeFails ? ERROR_GEN_FAILURE : ERROR_IO_PENDING;
        return !g_fake.writeFails;
    }
    DWORD Wait(HANDLE, HANDLE, DWORD ms) override
    {
        g_fake.lastWait = ms;
        ++g_fake.waits;
        if (DRV_O_Destination* d = g_fake.pauseInWait) {
            g_fake.pauseInWait = nullptr;
            d->Cancel(false);
            return WAIT_OBJECT_0 + 1;
        }
        return g_fake.waitResult;
    }
    bool Result(OVERLAPPED* ov, DWORD* written, bool wait) override
    {
        if (wait)
            ++g_fake.waitedResults;
        if (ov && ov->hEvent)
            SetEvent(ov->hEvent);  // the port is through with the write
        if (g_fake.cancelled) {
            // A cancelled write: nothing of it went.
            g_fake.cancelled = false;
            *written = 0;
            return false;
        }
        *written = g_fake.lastLength - g_fake.shortBy;
        g_fake.sent += g_fake.pending.substr(0, *written);
        return true;
    }
    void Cancel(OVERLAPPED*) override
    {
        ++g_fake.cancels;
        g_fake.cancelled = true;
    }
    void Purge(DWORD flags) override
    {
        g_fake.purged = flags;
        if (flags & PURGE_TXCLEAR)
            g_fake.queued = 0;
    }
    void Close() override { ++g_fake.closes; }
    DWORD Now() override { return g_fake.now; }
    void Pause() override
    {
        g_fake.now += 100;
        g_fake.queued -= std::min(g_fake.queued, g_fake.drainPerPause);
    }
};

std::unique_ptr<DRV_O_SerialPort> MakeFake()
{
    return std::unique_ptr<DRV_O_SerialPort>(new FakePort);
}

struct FakeRig
{
    FakeRig()
    {
        g_fake = FakeState();
        DRV_O_SetSerialPortFactory(&MakeFake);
    }
    ~FakeRig() { DRV_O_SetSerialPortFactory(nullptr); }
};

DRV_O_PortSettings Port(int byteSize = 8, int stopBits = 0, int parity = 0, int protocol = 1)
{
    return DRV_O_PortSettings{19200, byteSize, stopBits, parity, protocol, 2048, 2048, 1000};
}
}  // namespace

TEST(CuttingSerial, PortSettingsReachTheDcb)
{
    FakeRig rig;
    struct Case
    {
        int byteSize, stopBits, parity, protocol;
        int cts, dsr, outx, inx;
    };
    const Case cases[] = {
        {8, 0, 0, 1, 1, 1, 0, 0},
        {7, 2, 2, 0, 0, 0, 1, 1},
        {7, 1, 1, 2, 0, 0, 0, 0},
        {8, 0, 4, 2, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        auto d = DRV_O_MakeSerialDestination(5, Port(c.byteSize, c.stopBits, c.parity, c.protocol));
        ASSERT_EQ(1, d->Open());
        EXPECT_EQ(19200u, g_fake.dcb.BaudRate);
        EXPECT_EQ(c.byteSize, g_fake.dcb.ByteSize);
        EXPECT_EQ(c.stopBits, g_fake.dcb.StopBits);
        EXPECT_EQ(c.parity, g_fake.dcb.Parity);
        EXPECT_EQ(c.cts, static_cast<int>(g_fake.dcb.fOutxCtsFlow));
        EXPECT_EQ(c.dsr, static_cast<int>(g_fake.dcb.fOutxDsrFlow));
        EXPECT_EQ(c.outx, static_cast<int>(g_fake.dcb.fOutX));
        EXPECT_EQ(c.inx, static_cast<int>(g_fake.dcb.fInX));
        if (c.protocol == 0) {
            EXPECT_EQ(17, g_fake.dcb.XonChar);
            EXPECT_EQ(100, g_fake.dcb.XonLim);
        }
        EXPECT_EQ(1, d->Close());
    }
}

TEST(CuttingSerial, FailuresOfThePort)
{
    FakeRig rig;
    // A refused port state closes the port.
    g_fake.setStateFails = true;
    auto d = DRV_O_MakeSerialDestination(5, Port());
    EXPECT_EQ(-1003, d->Open());
    EXPECT_EQ(1, g_fake.closes);
    g_fake = FakeState();
    g_fake.getStateFails = true;
    d = DRV_O_MakeSerialDestination(5, Port());
    EXPECT_EQ(-1003, d->Open());
    // No room in the output queue.
    g_fake = FakeState();
    d = DRV_O_MakeSerialDestination(5, Port());
    ASSERT_EQ(1, d->Open());
    g_fake.queued = 2000;
    EXPECT_EQ(-1002, d->Write("0123456789", 60));
    g_fake.queued = 0;
    EXPECT_EQ(60, d->Write(std::string(60, 'x').data(), 60));
    // A short write, a failed write, a time-out: the write is left on its way, nothing of it
    // cancelled (the cutter would get the start of a command), and a failed wait.
    g_fake.shortBy = 1;
    EXPECT_EQ(-1009, d->Write("abc", 3));
    g_fake.shortBy = 0;
    g_fake.writeFails = true;
    EXPECT_EQ(-1003, d->Write("abc", 3));
    g_fake.writeFails = false;
    g_fake.waitResult = WAIT_TIMEOUT;
    const int results = g_fake.waitedResults;
    EXPECT_EQ(-1004, d->Write("abc", 3));
    EXPECT_EQ(0, g_fake.cancels);
    EXPECT_EQ(results, g_fake.waitedResults) << "no result taken of a write on its way";
    g_fake.waitResult = WAIT_FAILED;
    EXPECT_EQ(-1003, d->Write("abc", 3));
    g_fake.waitResult = WAIT_OBJECT_0;
    // A cutter that never drains: the close gives up at its deadline; it purges nothing (a purge
    // would tear the command it cuts into).
    g_fake.queued = 10;
    EXPECT_EQ(-1004, d->Close());
    EXPECT_EQ(0u, g_fake.purged);
    EXPECT_GE(g_fake.now, 1000u);
}

// What the port's queue holds has not left: the close is the run's drain, and what it leaves
// behind is not counted as left. A port whose queue can no longer be read has not
// drained: nothing since the last look is known to have left.
TEST(CuttingSerial, WhatThePortsQueueHoldsHasNotLeft)
{
    FakeRig rig;
    auto d = DRV_O_MakeSerialDestination(5, Port());
    ASSERT_EQ(1, d->Open());
    EXPECT_EQ(60, d->Write(std::string(60, 'x').data(), 60));
    EXPECT_EQ(0, d->Queued());
    g_fake.queued = 10;
    EXPECT_EQ(10, d->Queued());
    EXPECT_EQ(-1004, d->Close());
    EXPECT_EQ(10, d->Queued()) << "left behind at the close";
    ASSERT_EQ(1, d->Open());
    g_fake.queued = 0;
    g_fake.clearFails = true;
    EXPECT_EQ(-1, d->Queued());
    EXPECT_EQ(-1003, d->Close()) << "the line went away: not drained";
    EXPECT_EQ(-1, d->Queued());
    g_fake.clearFails = false;
    ASSERT_EQ(1, d->Open());
    EXPECT_EQ(1, d->Close());
    EXPECT_EQ(0, d->Queued());
}

// A stop drops nothing of what waits in the port's queue: a purge drops bytes at any place, and
// the cutter would read the command it cut into as another (a knife-down move to a point that
// is not the job's) or get one from further on. The pen up goes behind the queue; what the
// queue still holds counts as not left until it has.
TEST(CuttingSerial, AStopPurgesNothingOfWhatWaitsInThePortsQueue)
{
    FakeRig rig;
    auto d = DRV_O_MakeSerialDestination(5, Port());
    ASSERT_EQ(1, d->Open());
    EXPECT_EQ(60, d->Write(std::string(60, 'x').data(), 60));
    g_fake.queued = 25;
    EXPECT_EQ(25, d->Queued());
    d->Cancel(true);
    EXPECT_EQ(0u, g_fake.purged);
    EXPECT_EQ(25u, g_fake.queued) << "the port's queue keeps its bytes";
    EXPECT_EQ(25, d->Queued()) << "and they have not left yet";
    EXPECT_EQ(3, d->Write("PU;", 3)) << "the pen up goes";
    EXPECT_EQ("PU;", g_fake.sent.substr(g_fake.sent.size() - 3));
    g_fake.queued = 0;
    EXPECT_EQ(1, d->Close()) << "the queue is drained";
    EXPECT_EQ(0, d->Queued());
    EXPECT_EQ(0u, g_fake.purged);
}

// A pause makes one write give up as a time-out, to be written again. After a stop the run's end
// (the rest of the command in flight, the pen up, the device's end) and the close's drain wait
// for the cutter one write wait in all, from the end's first write; once it is over nothing more
// is begun, and the close says that the end did not all go out. A stop asked again (the station
// closing under the run) gives the end up: every wait is a moment then.
TEST(CuttingSerial, APauseGivesUpOneWriteAndAStopGivesTheEndOneWriteWait)
{
    FakeRig rig;
    auto d = DRV_O_MakeSerialDestination(5, Port());  // 1000 ms
    ASSERT_EQ(1, d->Open());
    EXPECT_EQ(3, d->Write("abc", 3));
    EXPECT_EQ(1000u, g_fake.lastWait);
    // A pause between writes: the next write sends nothing and asks to be written again.
    d->Cancel(false);
    int writes = g_fake.writes;
    EXPECT_EQ(-1004, d->Write("abc", 3));
    EXPECT_EQ(writes, g_fake.writes) << "not given to the port";
    EXPECT_EQ(3, d->Write("abc", 3)) << "and then it goes";
    EXPECT_EQ(1000u, g_fake.lastWait) << "a pause does not shorten the waits";
    // A stop: the end's time runs from its first write, not from the stop.
    d->Cancel(true);
    EXPECT_EQ(0, g_fake.cancels) << "nothing in flight to cancel";
    g_fake.now = 5000;
    EXPECT_EQ(3, d->Write("PU;", 3)) << "a cutter that takes the bytes gets them";
    EXPECT_EQ(1000u, g_fake.lastWait);
    g_fake.now += 600;
    EXPECT_EQ(3, d->Write("SP;", 3));
    EXPECT_EQ(400u, g_fake.lastWait) << "what is left of the one write wait";
    g_fake.waitResult = WAIT_TIMEOUT;
    EXPECT_EQ(-1004, d->Write("NR;", 3)) << "the cutter took nothing in that time";
    EXPECT_EQ(0, g_fake.cancels) << "the write stays on its way";
    g_fake.now += 400;
    writes = g_fake.writes;
    EXPECT_EQ(-1004, d->Write("IN;", 3));
    EXPECT_EQ(writes, g_fake.writes) << "nothing more is begun once the time is over";
    EXPECT_EQ(-1004, d->Close()) << "the end did not all go out: the knife may still be down";
    EXPECT_EQ(0u, g_fake.purged);
    EXPECT_EQ(0, g_fake.closes) << "the port is held with its write on the way";
    EXPECT_EQ(1, g_fake.cancels) << "the write goes on from a thread of its own";
    EXPECT_EQ(writes + 1, g_fake.writes) << "the rest of it, all of it here";
    EXPECT_EQ("NR;", g_fake.pending);
    EXPECT_EQ("abcabcPU;SP;", g_fake.sent);
    // The next opening of the port takes it over: the write on its way goes before anything else.
    g_fake.waitResult = WAIT_OBJECT_0;
    d = DRV_O_MakeSerialDestination(5, Port());
    ASSERT_EQ(1, d->Open());
    writes = g_fake.writes;
    EXPECT_EQ(3, d->Write("IN;", 3));
    EXPECT_EQ("abcabcPU;SP;NR;IN;", g_fake.sent);
    EXPECT_EQ(writes + 1, g_fake.writes) << "the held write is not written again";
    EXPECT_EQ(1, d->Close());

    // A stop whose end goes out, on a port whose queue takes a while to drain: the drain waits
    // for what is left of the end's time, and the close is a success once the queue is empty.
    g_fake.waitResult = WAIT_OBJECT_0;
    d = DRV_O_MakeSerialDestination(5, Port());
    ASSERT_EQ(1, d->Open());
    d->Cancel(true);
    g_fake.now = 20000;
    EXPECT_EQ(3, d->Write("PU;", 3));
    g_fake.queued = 10;
    EXPECT_EQ(-1004, d->Close()) << "a queue that does not drain in the end's time";
    EXPECT_EQ(21000u, g_fake.now) << "drained for the one write wait";
    g_fake.queued = 0;
    d = DRV_O_MakeSerialDestination(5, Port());
    ASSERT_EQ(1, d->Open());
    d->Cancel(true);
    EXPECT_EQ(3, d->Write("PU;", 3));
    EXPECT_EQ(1, d->Close());

    // A stop asked again gives the end up: a moment for each wait.
    d = DRV_O_MakeSerialDestination(5, Port());
    ASSERT_EQ(1, d->Open());
    d->Cancel(true);
    d->Cancel(true);
    g_fake.now = 30000;
    EXPECT_EQ(3, d->Write("PU;", 3));
    EXPECT_EQ(200u, g_fake.lastWait);
    g_fake.queued = 10;
    EXPECT_EQ(-1004, d->Close());
    EXPECT_LT(g_fake.now, 30500u);

    // A stop on a full queue: the end waits for room, within its time.
    d = DRV_O_MakeSerialDestination(5, Port());
    ASSERT_EQ(1, d->Open());
    d->Cancel(true);
    g_fake.now = 40000;
    g_fake.queued = 2047;
    g_fake.drainPerPause = 1000;
    EXPECT_EQ(3, d->Write("PU;", 3)) << "the queue made room";
    EXPECT_EQ(40100u, g_fake.now);
    g_fake.drainPerPause = 0;
    g_fake.queued = 2047;
    EXPECT_EQ(-1004, d->Write("SP;", 3)) << "no room within the end's time";
    EXPECT_EQ(41000u, g_fake.now);
    g_fake.queued = 0;
    EXPECT_EQ(-1004, d->Close()) << "the end did not all go out";
}

// A command the cutter did not take in its time (a time-out, or a pause that ended the wait)
// stays on its way: written again it is that write, and reaches the cutter once. Another command
// after it (the run's end after an error or a stop) waits for it and follows it; the close waits
// for it; and a pause between the writes gives up the next one without a byte.
TEST(CuttingSerial, ARetriedCommandCutShortIsSentOnce)
{
    const std::string cmd = "PD1639,695;";
    const int n = static_cast<int>(cmd.size());
    for (const bool pause : {false, true}) {
        FakeRig rig;
        auto d = DRV_O_MakeSerialDestination(5, Port());
        ASSERT_EQ(1, d->Open());
        ASSERT_EQ(3, d->Write("PU;", 3));
        // A pause ends the wait for the write, which stays on its way.
        g_fake.pauseInWait = pause ? d.get() : nullptr;
        g_fake.waitResult = WAIT_TIMEOUT;
        EXPECT_EQ(-1004, d->Write(cmd.data(), n)) << pause;
        if (pause) {
            d->Cancel(false);  // a pause between the writes: the retry gives up at once
            const int waits = g_fake.waits;
            EXPECT_EQ(-1004, d->Write(cmd.data(), n));
            EXPECT_EQ(waits, g_fake.waits) << "not waited for";
        }
        EXPECT_EQ(-1004, d->Write(cmd.data(), n)) << "the cutter takes nothing still";
        g_fake.waitResult = WAIT_OBJECT_0;
        EXPECT_EQ(n, d->Write(cmd.data(), n)) << pause;
        EXPECT_EQ(n, d->Write(cmd.data(), n)) << "a command sent whole is a new one";
        EXPECT_EQ("PU;" + cmd + cmd, g_fake.sent) << pause;
        EXPECT_EQ(3, g_fake.writes) << "the retries wrote nothing";
        EXPECT_EQ(0, g_fake.cancels);
    }
    struct Drop
    {
        const char* name;
        void (*between)(DRV_O_Destination&);
        std::string next;
    };
    // The command on its way goes first: the run's end (its pen up) follows a whole command.
    const Drop drops[] = {
        {"another command", [](DRV_O_Destination&) {}, "PU;"},
        {"a stop", [](DRV_O_Destination& d) { d.Cancel(true); }, "PU;"},
        {"a close, which waits for it", [](DRV_O_Destination& d) {
             EXPECT_EQ(1, d.Close());
             ASSERT_EQ(1, d.Open());
         }, cmd},
    };
    for (const Drop& drop : drops) {
        FakeRig rig;
        auto d = DRV_O_MakeSerialDestination(5, Port());
        ASSERT_EQ(1, d->Open());
        g_fake.waitResult = WAIT_TIMEOUT;
        EXPECT_EQ(-1004, d->Write(cmd.data(), n)) << drop.name;
        g_fake.waitResult = WAIT_OBJECT_0;
        drop.between(*d);
        const int len = static_cast<int>(drop.next.size());
        EXPECT_EQ(len, d->Write(drop.next.data(), len)) << drop.name;
        EXPECT_EQ(cmd + drop.next, g_fake.sent) << drop.name << ": the command on its way, then the next";
        if (std::string(drop.name) == "a stop") {
            // The command on its way and the end after it wait for the cutter the write wait in all.
            EXPECT_EQ(1000u, g_fake.lastWait);
            EXPECT_EQ(3, d->Write("SP;", 3));
            EXPECT_EQ(1000u, g_fake.lastWait);
        }
        EXPECT_EQ(1, d->Close());
    }
}

// A write blocked on a cutter that reads nothing ends as soon as another thread stops it; the
// run's end after it waits for the cutter, and goes once the cutter reads again.
TEST(CuttingSerial, ACancelFromAnotherThreadEndsABlockedWriteAtOnce)
{
    auto d = DRV_O_MakeSerialDestination(5, DRV_O_PortSettings{9600, 8, 0, 0, 2, 2048, 2048, 20000});
    ASSERT_EQ(1, d->Open());
    sv::pty::Hold("COM5", true);
    Sleep(100);
    std::atomic<int> written{0}, result{1};
    std::atomic<DWORD> returned{0};
    std::thread writer([&] {
        char chunk[1024];
        for (int k = 0; k < 400; ++k) {
            memset(chunk, 'a' + k % 26, sizeof(chunk));
            const int r = d->Write(chunk, sizeof(chunk));
            if (r < 1) {
                result = r;
                break;
            }
            ++written;
        }
        returned = GetTickCount();
    });
    // The writes stop going through: one waits on the cutter.
    int last = -1;
    DWORD still = GetTickCount();
    for (DWORD until = GetTickCount() + 15000; GetTickCount() < until;) {
        if (written != last) {
            last = written;
            still = GetTickCount();
        } else if (GetTickCount() - still > 700) {
            break;
        }
        Sleep(20);
    }
    EXPECT_EQ(0u, returned.load()) << "the writer is blocked";
    const DWORD cancel = GetTickCount();
    d->Cancel(true);
    writer.join();
    EXPECT_LT(returned - cancel, 1000u);
    EXPECT_EQ(-1003, result.load());
    // After the stop the end waits for the cutter (the write wait is 20 s here) as long as the
    // terminal has no room for it: it goes at the latest once the cutter reads again, and the
    // close does not wait after it.
    std::atomic<int> endResult{0};
    std::thread end([&] {
        char pu[] = "PU;\r\n";
        endResult = d->Write(pu, 5);
    });
    Sleep(500);
    const DWORD reads = GetTickCount();
    sv::pty::Hold("COM5", false);
    end.join();
    EXPECT_EQ(5, endResult.load());
    EXPECT_LT(GetTickCount() - reads, 10000u);
    const DWORD t0 = GetTickCount();
    EXPECT_EQ(1, d->Close());
    EXPECT_LT(GetTickCount() - t0, 1000u);
    Sleep(300);
}

TEST(CuttingSerial, BytesOnThePseudoTerminal)
{
    sv::pty::Hold("COM5", false);
    std::string stream;
    for (int i = 0; i < 100 * 1024; ++i)
        stream += static_cast<char>(i % 256);
    stream += "\x03\x1b\r\n";
    // A fast line: the port sends no faster than its baud rate.
    auto d = DRV_O_MakeSerialDestination(5, DRV_O_PortSettings{921600, 8, 0, 0, 2, 2048, 2048, 5000});
    ASSERT_EQ(1, d->Open());
    size_t at0 = sv::pty::Record("COM5").size();
    for (size_t at = 0; at < stream.size(); at += 1024) {
        uint32_t n = static_cast<uint32_t>(std::min<size_t>(1024, stream.size() - at));
        ASSERT_EQ(static_cast<int>(n), d->Write(stream.data() + at, n)) << at;
    }
    EXPECT_EQ(stream, sv::pty::WaitRecord("COM5", at0 + stream.size()).substr(at0));
    EXPECT_EQ(1, d->Close());
    // The same stream through the File method is the same bytes.
    auto f = DRV_O_MakeFileDestination(TempPath("serial_same.bin").c_str());
    ASSERT_EQ(1, f->Open());
    EXPECT_EQ(static_cast<int>(stream.size()), f->Write(stream.data(), static_cast<uint32_t>(stream.size())));
    f->Close();
    EXPECT_EQ(stream, ReadFileBytes(TempPath("serial_same.bin")));
}

TEST(CuttingFileChannel, CommandsReachTheFileInBlocksAtFlushAndClose)
{
    // Commands of every size: short ones gathered, one larger than the block, and enough of
    // them to fill the block many times over.
    const std::string path = TempPath("file_channel.bin");
    auto size = [&] {
        WIN32_FILE_ATTRIBUTE_DATA a = {};
        return GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &a) ? uint64_t(a.nFileSizeLow) : 0;
    };
    std::string stream;
    auto f = DRV_O_MakeFileDestination(path.c_str());
    ASSERT_EQ(1, f->Open());
    const std::string big(100000, 'B');
    for (int i = 0; i < 20000; ++i) {
        const std::string command = "PD" + std::to_string(i) + "," + std::to_string(2 * i) + ";\r\n";
        ASSERT_EQ(static_cast<int>(command.size()), f->Write(command.data(), static_cast<uint32_t>(command.size())));
        stream += command;
        if (i == 7000) {
            ASSERT_EQ(static_cast<int>(big.size()), f->Write(big.data(), static_cast<uint32_t>(big.size())));
            stream += big;
        }
    }
    EXPECT_LT(size(), stream.size()) << "the last commands wait for the page's end";
    EXPECT_GT(size(), 0u) << "a full block went out";
    EXPECT_EQ(int64_t(stream.size() - size()), f->Queued()) << "held back: not left yet";
    EXPECT_EQ(1, f->Flush());
    EXPECT_EQ(0, f->Queued());
    EXPECT_EQ(stream.size(), size()) << "the page's end writes what was held back";
    ASSERT_EQ(3, f->Write("PU;", 3));
    stream += "PU;";
    EXPECT_EQ(1, f->Close());
    EXPECT_EQ(stream, ReadFileBytes(path));
    DeleteFileA(path.c_str());
}

TEST(CuttingSerial, StalledCutterTimesOutAndGetsTheCommandOnItsWayOnce)
{
    // A fast line fills the terminals quickly (the port sends no faster than its baud rate).
    auto d = DRV_O_MakeSerialDestination(5, DRV_O_PortSettings{921600, 8, 0, 0, 2, 2048, 2048, 1000});
    ASSERT_EQ(1, d->Open());
    size_t at0 = sv::pty::WaitRecord("COM5", 0, 0).size();
    sv::pty::Hold("COM5", true);
    Sleep(100);
    std::string sent;
    int result = 0;
    char chunk[1024];
    for (int k = 0; k < 400; ++k) {
        memset(chunk, 'a' + k % 26, sizeof(chunk));
        result = d->Write(chunk, sizeof(chunk));
        if (result < 1)
            break;
        sent.append(chunk, sizeof(chunk));
    }
    EXPECT_EQ(-1004, result);
    // The write that timed out stays on its way: the cutter that reads again gets it once, whole,
    // after everything written before it, and nothing else.
    sent.append(chunk, sizeof(chunk));
    sv::pty::Hold("COM5", false);
    EXPECT_EQ(1, d->Close()) << "the write on its way went";
    std::string got = sv::pty::WaitRecord("COM5", at0 + sent.size());
    Sleep(500);
    got = sv::pty::Record("COM5");
    EXPECT_EQ(sent, got.substr(at0));
}

namespace {
// The Win32 port, read back with GetCommState after the channel has set its state.
struct ReadBack
{
    DCB before = {};
    DCB after = {};
};
ReadBack g_readBack;

class ReadBackPort : public DRV_O_SerialPort
{
public:
    ReadBackPort() : m_port(DRV_O_MakeWin32Port()) {}
    bool Open(int port) override { return m_port->Open(port); }
    bool SetupComm(DWORD in, DWORD out) override { return m_port->SetupComm(in, out); }
    bool GetTimeouts(COMMTIMEOUTS* t) override { return m_port->GetTimeouts(t); }
    bool SetTimeouts(const COMMTIMEOUTS* t) override { return m_port->SetTimeouts(t); }
    bool GetState(DCB* dcb) override
    {
        bool ok = m_port->GetState(dcb);
        g_readBack.before = *dcb;
        return ok;
    }
    bool SetState(DCB* dcb) override
    {
        if (!m_port->SetState(dcb))
            return false;
        g_readBack.after.DCBlength = sizeof(DCB);
        return m_port->GetState(&g_readBack.after);
    }
    bool ClearError(DWORD* errors, COMSTAT* stat) override { return m_port->ClearError(errors, stat); }
    bool Write(const void* data, DWORD length, OVERLAPPED* ov, DWORD* error) override
    {
        return m_port->Write(data, length, ov, error);
    }
    DWORD Wait(HANDLE written, HANDLE wake, DWORD ms) override { return m_port->Wait(written, wake, ms); }
    bool Result(OVERLAPPED* ov, DWORD* written, bool wait) override { return m_port->Result(ov, written, wait); }
    void Cancel(OVERLAPPED* ov) override { m_port->Cancel(ov); }
    void Purge(DWORD flags) override { m_port->Purge(flags); }
    void Close() override { m_port->Close(); }

private:
    std::unique_ptr<DRV_O_SerialPort> m_port;
};

std::unique_ptr<DRV_O_SerialPort> MakeReadBack()
{
    return std::unique_ptr<DRV_O_SerialPort>(new ReadBackPort);
}

// Leaves COM5 without flow control for the tests after this one.
void PlainPort()
{
    HANDLE h = CreateFileA(sv::pty::DeviceName("COM5").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    DCB dcb;
    memset(&dcb, 0, sizeof(dcb));
    dcb.DCBlength = sizeof(dcb);
    GetCommState(h, &dcb);
    dcb.BaudRate = 9600;
    dcb.fOutxCtsFlow = 0;
    dcb.fOutxDsrFlow = 0;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fOutX = 0;
    dcb.fInX = 0;
    SetCommState(h, &dcb);
    CloseHandle(h);
}
}  // namespace

TEST(CuttingSerial, BaudRatesAndFlowControlReadBackFromThePort)
{
    DRV_O_SetSerialPortFactory(&MakeReadBack);
    struct Case
    {
        int baud, protocol;
        int cts, outx, inx;
    };
    // Hardware and XON/XOFF each alone; none keeps the flow control the port had.
    const Case cases[] = {
        {1200, 1, 1, 0, 0}, {9600, 0, 0, 1, 1}, {19200, 2, 0, 1, 1}, {38400, 1, 1, 0, 0},
        {57600, 2, 1, 0, 0}, {115200, 0, 0, 1, 1},
    };
    for (const Case& c : cases) {
        auto d = DRV_O_MakeSerialDestination(5, DRV_O_PortSettings{c.baud, 8, 0, 0, c.protocol, 2048, 2048, 1000});
        ASSERT_EQ(1, d->Open()) << c.baud;
        EXPECT_EQ(static_cast<DWORD>(c.baud), g_readBack.after.BaudRate);
        EXPECT_EQ(c.cts, static_cast<int>(g_readBack.after.fOutxCtsFlow)) << c.baud;
        EXPECT_EQ(c.outx, static_cast<int>(g_readBack.after.fOutX)) << c.baud;
        EXPECT_EQ(c.inx, static_cast<int>(g_readBack.after.fInX)) << c.baud;
        if (c.protocol == 0) {
            EXPECT_EQ(17, g_readBack.after.XonChar);
            EXPECT_EQ(19, g_readBack.after.XoffChar);
        }
        if (c.protocol == 2) {
            EXPECT_EQ(g_readBack.before.fOutxCtsFlow, g_readBack.after.fOutxCtsFlow);
            EXPECT_EQ(g_readBack.before.fOutX, g_readBack.after.fOutX);
        }
        EXPECT_EQ(1, d->Close());
    }
    DRV_O_SetSerialPortFactory(nullptr);
    PlainPort();
}
