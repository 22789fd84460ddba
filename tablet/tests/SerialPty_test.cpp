// Tablets on a real pseudo-terminal (COM6 of the rig, played by tablet_peer.py): the Win32
// serial calls of the port, the binary tablets' set-up with its pauses, the reader thread at the
// tablet's rate, and stops at any moment.
#include "tablet/DigitizerHolder.h"
#include "common/tests/support/PtyRig.h"
#include "common/tests/support/SvTestSupport.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct PtyRecorder {
    std::vector<std::pair<WPARAM, LPARAM>> packets;
    bool ready = false;  // the reader has set the tablet up
    HWND hwnd = nullptr;
    static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp)
    {
        auto* self = reinterpret_cast<PtyRecorder*>(GetWindowLongPtrA(w, GWLP_USERDATA));
        if (self && m == TABLET_PACKET) {
            self->packets.emplace_back(wp, lp);
            return 0;
        }
        if (self && m == TABLET_SIZE) {
            self->ready = true;
            return 0;
        }
        return DefWindowProcA(w, m, wp, lp);
    }
    PtyRecorder()
    {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "PtyRecorder";
        RegisterClassA(&wc);
        hwnd = CreateWindowExA(0, "PtyRecorder", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, LONG_PTR(this));
    }
    ~PtyRecorder() { DestroyWindow(hwnd); }
};

}  // namespace

TEST(SerialPty, PacketsFromATabletOnAPseudoTerminalAndAStopWhileAReadWaits)
{
    PtyRecorder rec;
    DigitizerHolder holder;
    DCB dcb = {};
    dcb.BaudRate = 9600;
    dcb.ByteSize = 8;
    ASSERT_TRUE(holder.Open(rec.hwnd, 6, dcb, 0, 16)) << holder.GetTablet()->Port().GetStatus();
    ASSERT_TRUE(holder.Start(rec.hwnd));
    // The set-up purges the line: the command goes once it is done.
    const DWORD setUp = GetTickCount() + 10000;
    while (!rec.ready && int(setUp - GetTickCount()) > 0)
        svtest::PumpMessages(5);
    ASSERT_TRUE(rec.ready);
    ASSERT_TRUE(holder.GetTablet()->SendString("GO40\r"));
    const DWORD end = GetTickCount() + 10000;
    while (rec.packets.size() < 40 && int(end - GetTickCount()) > 0)
        svtest::PumpMessages(5);
    ASSERT_EQ(40u, rec.packets.size());
    for (size_t i = 0; i < 40; ++i) {
        EXPECT_EQ(100 * (i + 1), HIWORD(rec.packets[i].first)) << i;
        EXPECT_EQ(50 * (i + 1), LOWORD(rec.packets[i].first)) << i;
        EXPECT_EQ(1, HIWORD(rec.packets[i].second)) << i;
        EXPECT_EQ(1, LOWORD(rec.packets[i].second)) << i;  // the button digit '1'
    }
    EXPECT_NE(std::string::npos, sv::pty::WaitRecord("COM6", 5).find("GO40\r"));
    // The line is silent now: the reader waits in a read, and a stop reaches it at once.
    svtest::PumpMessages(200);
    const DWORD start = GetTickCount();
    holder.Stop();
    EXPECT_LT(GetTickCount() - start, 250u);
    EXPECT_FALSE(holder.IsRunning());
    EXPECT_TRUE(holder.Close());
    holder.Delete();
}

namespace {

// Opens a tablet of the type on COM6, starts the reader and waits until it has set the tablet up;
// a read time-out other than 0 replaces the tablet's before the reader starts.
bool OpenAndStart(DigitizerHolder& holder, PtyRecorder& rec, int type, uint32_t buttons, DWORD setUpMs = 10000,
                  uint32_t readTimeoutMs = 0)
{
    rec.ready = false;
    DCB dcb = {};
    dcb.BaudRate = 9600;
    dcb.ByteSize = 8;
    if (!holder.Open(rec.hwnd, 6, dcb, type, buttons))
        return false;
    if (readTimeoutMs)
        holder.GetTablet()->Port().SetTimeouts(readTimeoutMs, 1000);
    if (!holder.Start(rec.hwnd))
        return false;
    const DWORD until = GetTickCount() + setUpMs;
    while (!rec.ready && int(until - GetTickCount()) > 0)
        svtest::PumpMessages(5);
    return rec.ready;
}

struct Chunk {
    double time;
    std::string bytes;
};

// The chunks the script received, with their times, from the first byte at or after `from`.
std::vector<Chunk> ChunksSince(size_t from)
{
    std::vector<Chunk> out;
    std::istringstream lines(svtest::ReadFileBytes(sv::pty::RecordPath("COM6") + ".times"));
    std::string line;
    size_t at = 0;
    while (std::getline(lines, line)) {
        const size_t space = line.find(' ');
        if (space == std::string::npos)
            continue;
        Chunk c;
        c.time = atof(line.substr(0, space).c_str());
        for (size_t i = space + 1; i + 1 < line.size(); i += 2)
            c.bytes.push_back(char(strtol(line.substr(i, 2).c_str(), nullptr, 16)));
        if (at + c.bytes.size() > from) {
            if (at < from)
                c.bytes.erase(0, from - at);
            out.push_back(c);
        }
        at += c.bytes.size();
    }
    return out;
}

}  // namespace

TEST(SerialPty, TheBinaryTabletsAreSetUpWithTheirCommandsAndPauses)
{
    struct Write {
        std::string text;
        int gapMs;  // the least time since the previous write began: its pause after, this one's before
    };
    const std::string dc3 = "\x13", dc1 = "\x11";
    auto sequence = [&](bool accugrid, bool sixteen) {
        const std::string mode = accugrid ? std::string(":NF\r:ST\r:TM02\r:EN\r:XD\r:BP1\r:BS\r") + (sixteen ? ":6B\r" : ":4B\r")
                                          : std::string(":ST\r\n:TM02\r\n:EN\r\n:BE\r\n") + (sixteen ? ":6B\r\n" : ":4B\r\n");
        return std::vector<Write>{
            {dc3, 0}, {":Z\r\n:PB1\r\n:NF\r\n", 300}, {dc3, 300}, {":8N\r\n", 300},
            {":8N\r\n:PB1\r\n", accugrid ? 300 + 2000 : 300 + 1000}, {dc3, 300}, {":NF\r\n:ST\r\n", 300},
            {mode, 300 + 100}, {dc1, accugrid ? 300 : 600}, {":BP00446\r\n", 200}, {":BS\r\n", 200}};
    };
    struct Case {
        const char* name;
        int type;
        uint32_t buttons;
        std::vector<Write> writes;
    };
    const Case cases[] = {
        {"GraphicMaster, 16 buttons", 1, 16, sequence(false, true)},
        {"Accugrid, 4 buttons", 2, 4, sequence(true, false)},
        {"GridMaster, 4 buttons", 5, 4, sequence(false, false)},
    };
    PtyRecorder rec;
    for (const Case& c : cases) {
        const size_t before = sv::pty::Record("COM6").size();
        DigitizerHolder holder;
        ASSERT_TRUE(OpenAndStart(holder, rec, c.type, c.buttons, 20000)) << c.name;
        holder.Stop();
        EXPECT_TRUE(holder.Close());
        holder.Delete();
        std::string want;
        for (const Write& w : c.writes)
            want += w.text;
        const std::string got = sv::pty::WaitRecord("COM6", before + want.size()).substr(before);
        EXPECT_EQ(want, got) << c.name;
        // The time each write reached the script: the time of the chunk its first byte came in.
        const std::vector<Chunk> chunks = ChunksSince(before);
        size_t offset = 0;
        double previous = -1.0;
        for (const Write& w : c.writes) {
            size_t at = 0;
            double t = -1.0;
            for (const Chunk& ch : chunks) {
                if (offset < at + ch.bytes.size()) {
                    t = ch.time;
                    break;
                }
                at += ch.bytes.size();
            }
            ASSERT_GE(t, 0.0) << c.name;
            if (previous >= 0.0 && w.gapMs > 0) {
                EXPECT_GE((t - previous) * 1000.0, w.gapMs - 30) << c.name << ": before " << w.text;
            }
            previous = t;
            offset += w.text.size();
        }
    }
    // The Universal tablet and the KD5000 send nothing.
    for (int type : {0, 3}) {
        const size_t before = sv::pty::Record("COM6").size();
        DigitizerHolder holder;
        ASSERT_TRUE(OpenAndStart(holder, rec, type, 16)) << type;
        svtest::PumpMessages(200);
        holder.Stop();
        EXPECT_TRUE(holder.Close());
        holder.Delete();
        EXPECT_EQ(before, sv::pty::Record("COM6").size()) << type;
    }
}

TEST(SerialPty, EightHundredPacketsAtTheTabletsRateArriveWholeAndInOrder)
{
    PtyRecorder rec;
    DigitizerHolder holder;
    ASSERT_TRUE(OpenAndStart(holder, rec, 0, 16));
    rec.packets.clear();
    ASSERT_TRUE(holder.GetTablet()->SendString("RATE800,160,20000\r"));
    std::vector<std::pair<WPARAM, LPARAM>> mine;
    const DWORD until = GetTickCount() + 20000;
    while (mine.size() < 800 && int(until - GetTickCount()) > 0) {
        svtest::PumpMessages(5);
        for (const auto& p : rec.packets)
            if (HIWORD(p.first) > 20000)  // leftovers of an earlier burst have smaller numbers
                mine.push_back(p);
        rec.packets.clear();
    }
    holder.Stop();
    EXPECT_TRUE(holder.Close());
    holder.Delete();
    ASSERT_EQ(800u, mine.size());
    for (size_t i = 0; i < mine.size(); ++i) {
        const unsigned n = unsigned(i + 1);
        EXPECT_EQ(20000 + n, HIWORD(mine[i].first)) << i;
        EXPECT_EQ(2 * n, LOWORD(mine[i].first)) << i;
        EXPECT_EQ(1, HIWORD(mine[i].second)) << i;
        // 'A' to 'F' are the buttons 10 to 15; the letters after them keep their codes.
        const unsigned c = unsigned('A' + n % 16);
        EXPECT_EQ(c <= 'F' ? c - 'A' + 10 : c, LOWORD(mine[i].second)) << i;
    }
}

// Eight cycles here; bench/tablet_serial_bench runs the long soak of fifty.
TEST(SerialPty, EightLifeCyclesWhilePacketsFlowAndWhileTheLineIsSilent)
{
    PtyRecorder rec;
    for (int cycle = 0; cycle < 8; ++cycle) {
        const bool flowing = cycle % 2 == 0;
        DigitizerHolder holder;
        ASSERT_TRUE(OpenAndStart(holder, rec, 0, 16)) << cycle;
        if (flowing) {
            ASSERT_TRUE(holder.GetTablet()->SendString("RATE40,400,100\r")) << cycle;
            svtest::PumpMessages(40);
        } else {
            svtest::PumpMessages(20);  // a read waits on the silent line
        }
        const DWORD start = GetTickCount();
        holder.Stop();
        EXPECT_LT(GetTickCount() - start, 250u) << cycle << (flowing ? " flowing" : " silent");
        EXPECT_FALSE(holder.IsRunning()) << cycle;
        EXPECT_TRUE(holder.Close()) << cycle;
        holder.Delete();
    }
    svtest::PumpMessages(200);  // the last burst ends on the closed line
}

// A read that the port's time-out ends is no packet yet (the line was only silent): the reader
// waits on, and a packet after a pause longer than the time-out still arrives.
TEST(SerialPty, APacketAfterSilenceLongerThanTheReadTimeOutArrives)
{
    struct Case {
        const char* name;
        int type;
        const char* command;  // one packet of x = %u, y = 1
    };
    const Case cases[] = {
        {"Universal (ASCII lines)", 0, "ONE%u\r"},
        {"GraphicMaster (binary packets)", 1, "BIN1:%u:1\r"},
    };
    PtyRecorder rec;
    for (const Case& c : cases) {
        DigitizerHolder holder;
        ASSERT_TRUE(OpenAndStart(holder, rec, c.type, 16, 20000, 300)) << c.name;
        svtest::PumpMessages(100);
        rec.packets.clear();
        for (unsigned k : {4321u, 4322u}) {
            svtest::PumpMessages(1200);  // four read time-outs of silence
            ASSERT_TRUE(holder.IsRunning()) << c.name << " " << k;
            char command[32];
            snprintf(command, sizeof command, c.command, k);
            ASSERT_TRUE(holder.GetTablet()->SendString(command)) << c.name << " " << k;
            const DWORD until = GetTickCount() + 5000;
            while (rec.packets.empty() && int(until - GetTickCount()) > 0)
                svtest::PumpMessages(5);
            ASSERT_EQ(1u, rec.packets.size()) << c.name << " " << k;
            EXPECT_EQ(k, HIWORD(rec.packets[0].first)) << c.name;
            EXPECT_EQ(1, LOWORD(rec.packets[0].first)) << c.name;
            rec.packets.clear();
        }
        holder.Stop();
        EXPECT_TRUE(holder.Close()) << c.name;
        holder.Delete();
    }
}
