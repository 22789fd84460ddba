// The serial tablets through a port whose Win32 calls are played by the test: the device
// control block and time-outs the port sets, the bytes and pauses of each tablet's set-up, and
// the decoding of good and bad packets on their way to a window.
#include "tablet/DigitizerHolder.h"
#include "tablet/Digitizer.h"
#include "tablet/DRV_Tablet.h"
#include "common/tests/support/SvTestSupport.h"
#include <gtest/gtest.h>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// What the port did, in order: "W<bytes>" for a write, "P<ms>" for a pause.
struct Trace {
    // FakePort and the methods below hold this around events and input, because the reader thread
    // and the test thread both reach them. The remaining fields are set without it.
    std::mutex lock;
    std::vector<std::string> events;
    std::deque<uint8_t> input;  // bytes the tablet sends
    DCB dcb = {};
    COMMTIMEOUTS timeouts = {};
    // Time-outs handed back on Close land here instead of in timeouts; SetTimeouts tells the two
    // apart by the read interval.
    COMMTIMEOUTS restored = {};
    DWORD inQueue = 0, outQueue = 0;
    bool dsr = true;
    bool refuseState = false;
    int opens = 0;
    // Joins the written bytes and leaves the pauses out, so a test can compare a whole set-up
    // without knowing how it was split into writes.
    std::string Writes()
    {
        std::lock_guard<std::mutex> g(lock);
        std::string all;
        for (auto& e : events)
            if (e[0] == 'W')
                all += e.substr(1);
        return all;
    }
    void Feed(const std::string& bytes)
    {
        std::lock_guard<std::mutex> g(lock);
        input.insert(input.end(), bytes.begin(), bytes.end());
    }
};

// The tablet owns its port, so the trace is shared: the test keeps its own reference and can read
// what happened while the port is in use or after it has gone.
class FakePort : public TabletPortApi {
public:
    explicit FakePort(std::shared_ptr<Trace> t) : t_(std::move(t)) {}
    HANDLE Open(const char*) override
    {
        ++t_->opens;
        // A made-up value that is neither null nor INVALID_HANDLE_VALUE. The methods here ignore
        // the handle, so it never reaches Win32.
        return HANDLE(uintptr_t(0x77));
    }
    BOOL Close(HANDLE) override { return TRUE; }
    // Hands back what SetState stored last, all zeros at first, so t->dcb holds the settings in
    // force when a test looks at it.
    BOOL GetState(HANDLE, DCB* d) override
    {
        *d = t_->dcb;
        d->DCBlength = sizeof *d;
        return TRUE;
    }
    BOOL SetState(HANDLE, DCB* d) override
    {
        // The last error is set before FALSE is returned, as Win32 does, because the port is
        // expected to report that code through GetStatus.
        if (t_->refuseState) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        t_->dcb = *d;
        return TRUE;
    }
    // The five different values mark the time-outs the line had before it was opened. SetTimeouts
    // knows them again by the interval of 1.
    BOOL GetTimeouts(HANDLE, COMMTIMEOUTS* c) override
    {
        *c = COMMTIMEOUTS{1, 2, 3, 4, 5};
        return TRUE;
    }
    BOOL SetTimeouts(HANDLE, COMMTIMEOUTS* c) override
    {
        // An interval of 1 can come only from GetTimeouts above, so this call puts the old
        // time-outs back; the port's own have an interval of 0.
        if (c->ReadIntervalTimeout == 1)
            t_->restored = *c;
        else
            t_->timeouts = *c;
        return TRUE;
    }
    BOOL Setup(HANDLE, DWORD in, DWORD out) override
    {
        t_->inQueue = in;
        t_->outQueue = out;
        return TRUE;
    }
    BOOL Purge(HANDLE, DWORD) override { return TRUE; }
    BOOL ClearError(HANDLE, DWORD* e, COMSTAT* s) override
    {
        *e = 0;
        // ClearCommError may be called without a COMSTAT, so a null pointer is accepted.
        if (s) {
            std::lock_guard<std::mutex> g(t_->lock);
            *s = COMSTAT{};
            s->cbInQue = 0;  // what the tablet answers to set-up commands is not modelled
        }
        return TRUE;
    }
    BOOL ModemStatus(HANDLE, DWORD* s) override
    {
        *s = t_->dsr ? MS_DSR_ON : 0;
        return TRUE;
    }
    // Ends in one of three ways: all n bytes are there, the cancel event is set, or twenty rounds
    // pass and TRUE comes back with a short count. The lock is released between rounds, so Feed
    // can add bytes while a read waits.
    BOOL Read(HANDLE, void* buffer, DWORD n, DWORD* got, HANDLE cancel) override
    {
        *got = 0;
        for (int spin = 0; spin < 20; ++spin) {
            {
                std::lock_guard<std::mutex> g(t_->lock);
                // Bytes taken here are gone from the input even when the read then ends short, as
                // on a real line.
                while (*got < n && !t_->input.empty()) {
                    static_cast<uint8_t*>(buffer)[(*got)++] = t_->input.front();
                    t_->input.pop_front();
                }
            }
            if (*got == n)
                return TRUE;
            // The wait of 1 ms serves both as the pace of the loop and as the check for a stop.
            // With no cancel handle there is no wait, and the twenty rounds run through at once.
            if (cancel && WaitForSingleObject(cancel, 1) == WAIT_OBJECT_0) {
                SetLastError(ERROR_OPERATION_ABORTED);
                return FALSE;
            }
        }
        return TRUE;  // the time-out: fewer bytes than asked
    }
    BOOL Write(HANDLE, const void* buffer, DWORD n, DWORD* written) override
    {
        std::lock_guard<std::mutex> g(t_->lock);
        t_->events.push_back("W" + std::string(static_cast<const char*>(buffer), n));
        *written = n;
        return TRUE;
    }
    BOOL Flush(HANDLE) override { return TRUE; }
    // Records the pause and does not sleep, so a set-up whose pauses add up to seconds runs at
    // once and its pauses can still be compared.
    void Pause(DWORD ms) override
    {
        std::lock_guard<std::mutex> g(t_->lock);
        t_->events.push_back("P" + std::to_string(ms));
    }

private:
    std::shared_ptr<Trace> t_;
};

std::unique_ptr<TabletPortApi> Fake(const std::shared_ptr<Trace>& t)
{
    return std::unique_ptr<TabletPortApi>(new FakePort(t));
}

}  // namespace

// SetPort maps its numbers: parity 1 is even and 2 is odd, stop 1 is one bit, and values out of
// range fall back, as 1000 baud to 1200 and 300000 to 9600. SetPortRaw stores Win32 codes as they
// are, so there parity 1 is ODDPARITY and stop 1 is ONE5STOPBITS.
TEST(SerialPort, SetPortNormalisesAndSetPortRawStoresCodes)
{
    struct Case {
        bool raw;
        int port, baud, bits, parity, stop;
        uint32_t wantPort;
        DWORD wantBaud;
        BYTE wantBits, wantParity, wantStop;
    };
    const Case cases[] = {
        {false, 3, 1000, 8, 0, 1, 3, 1200, 8, NOPARITY, ONESTOPBIT},
        {false, 0, 300000, 6, 1, 2, 1, 9600, 8, EVENPARITY, TWOSTOPBITS},
        {false, -1, 9600, 7, 2, 1, 3, 9600, 7, ODDPARITY, ONESTOPBIT},
        {false, 9, 256000, 8, 5, 0, 1, 256000, 8, NOPARITY, TWOSTOPBITS},
        {false, 8, 300, 8, 0, 1, 8, 300, 8, NOPARITY, ONESTOPBIT},
        {true, 4, 1000, 6, 1, 1, 4, 1000, 6, ODDPARITY, ONE5STOPBITS},
    };
    for (const Case& c : cases) {
        auto t = std::make_shared<Trace>();
        DRV_Tablet port(Fake(t));
        // Port 3 is set first, because the row with port -1 expects the number to stay what it
        // was, while 0 and 9 become 1.
        port.SetPort(3, 9600, 8, 0, 1);
        ASSERT_TRUE(port.Open());
        ASSERT_TRUE(c.raw ? port.SetPortRaw(c.port, c.baud, c.bits, c.parity, c.stop)
                          : port.SetPort(c.port, c.baud, c.bits, c.parity, c.stop));
        SCOPED_TRACE(c.baud);
        if (!c.raw) {
            EXPECT_EQ(c.wantPort, port.GetPortNumber());
        }
        const DCB& d = t->dcb;
        EXPECT_EQ(c.wantBaud, d.BaudRate);
        EXPECT_EQ(c.wantBits, d.ByteSize);
        EXPECT_EQ(c.wantParity, d.Parity);
        EXPECT_EQ(c.wantStop, d.StopBits);
        EXPECT_EQ(1u, d.fBinary);
        EXPECT_EQ(c.wantParity != 0 ? 1u : 0u, d.fParity);
        EXPECT_EQ(1u, d.fOutxCtsFlow);
        EXPECT_EQ(1u, d.fOutxDsrFlow);
        EXPECT_EQ(DWORD(DTR_CONTROL_ENABLE), d.fDtrControl);
        EXPECT_EQ(DWORD(RTS_CONTROL_ENABLE), d.fRtsControl);
        // These flags must all be off; combined with OR, one check fails if a single one is set.
        EXPECT_EQ(0u, d.fOutX | d.fInX | d.fNull | d.fAbortOnError);
    }
}

TEST(SerialPort, OpenCloseTimeoutsAndStatus)
{
    auto t = std::make_shared<Trace>();
    DRV_Tablet port(Fake(t));
    ASSERT_TRUE(port.Open());
    EXPECT_EQ(10000u, t->timeouts.ReadTotalTimeoutConstant);
    EXPECT_EQ(3000u, t->timeouts.WriteTotalTimeoutConstant);
    EXPECT_EQ(0u, t->timeouts.ReadIntervalTimeout);
    EXPECT_EQ(2048u, t->inQueue);
    EXPECT_EQ(512u, t->outQueue);
    // A second Open is refused with status 4 before it reaches the Win32 call: the count of opens
    // stays at 1.
    EXPECT_FALSE(port.Open());
    EXPECT_EQ(4u, port.GetStatus());
    EXPECT_EQ(1, t->opens);
    EXPECT_TRUE(port.Close());
    EXPECT_EQ(5u, t->restored.WriteTotalTimeoutConstant);  // the port's own time-outs again
    EXPECT_FALSE(port.IsOpen());

    // DSR off: not ready, no time-outs set.
    auto off = std::make_shared<Trace>();
    off->dsr = false;
    DRV_Tablet quiet(Fake(off));
    EXPECT_FALSE(quiet.Open());
    EXPECT_EQ(0u, quiet.GetStatus());
    // A refused SetCommState gives false with the reason.
    auto refused = std::make_shared<Trace>();
    refused->refuseState = true;
    DRV_Tablet bad(Fake(refused));
    EXPECT_FALSE(bad.Open());
    EXPECT_EQ(DWORD(ERROR_INVALID_PARAMETER), bad.GetStatus());
}

TEST(SerialPort, ShortReadsAndPausesAroundWrites)
{
    auto t = std::make_shared<Trace>();
    DRV_Tablet port(Fake(t));
    ASSERT_TRUE(port.Open());
    // Three bytes for a read of six: the fake returns TRUE with a count of 3, and the port must
    // turn that short count into the time-out exception.
    t->Feed("abc");
    char buffer[6];
    EXPECT_THROW(port.Read(buffer, 6), DRV_Tablet::Error_Event::TETimeOut);
    port.SetDelays(100, 300);
    {
        // The block releases the lock before the write below. FakePort::Write and Pause take the
        // same mutex, which is not recursive, so holding it on would deadlock.
        std::lock_guard<std::mutex> g(t->lock);
        t->events.clear();
    }
    EXPECT_TRUE(port.Write("xy", 2));
    EXPECT_EQ((std::vector<std::string>{"P100", "Wxy", "P300"}), t->events);
}

namespace {

const char DC1 = 0x11, DC3 = 0x13;

// The bytes expected from a binary tablet's set-up, without the pauses. The mode string differs by
// model: Accugrid's commands end in a carriage return alone, the others in carriage return and
// line feed, and 16 buttons ask for 6B instead of 4B.
std::string BinarySetup(bool accugrid, bool sixteen)
{
    std::string s;
    s += DC3;
    s += ":Z\r\n:PB1\r\n:NF\r\n";
    s += DC3;
    s += ":8N\r\n";
    s += ":8N\r\n:PB1\r\n";
    s += DC3;
    s += ":NF\r\n:ST\r\n";
    if (accugrid)
        s += sixteen ? ":NF\r:ST\r:TM02\r:EN\r:XD\r:BP1\r:BS\r:6B\r" : ":NF\r:ST\r:TM02\r:EN\r:XD\r:BP1\r:BS\r:4B\r";
    else
        s += sixteen ? ":ST\r\n:TM02\r\n:EN\r\n:BE\r\n:6B\r\n" : ":ST\r\n:TM02\r\n:EN\r\n:BE\r\n:4B\r\n";
    s += DC1;
    s += ":BP00446\r\n:BS\r\n";
    return s;
}

}  // namespace

TEST(SerialTablets, SetUpSendsTheCommandSequence)
{
    struct Case {
        int type;
        uint32_t buttons;
        std::string bytes;
    };
    // Type 5 expects the same bytes as type 1, and types 0 and 3 expect no writes at all.
    const Case cases[] = {
        {2, 16, BinarySetup(true, true)},  {2, 4, BinarySetup(true, false)},
        {1, 16, BinarySetup(false, true)}, {1, 4, BinarySetup(false, false)},
        {5, 16, BinarySetup(false, true)}, {0, 16, ""},
        {3, 16, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto t = std::make_shared<Trace>();
        auto tablet = MakeDigitizer(c.type, c.buttons, Fake(t));
        ASSERT_TRUE(tablet->Open(nullptr, 2, 9600, 8, 0, 0));
        ASSERT_EQ(1, tablet->Init(18000, 12000));
        EXPECT_EQ(c.bytes, t->Writes());
        EXPECT_EQ(18000u, tablet->GetSizeX());
        // Open was given 8 bits and parity and stop codes of 0, yet this type must end up with 7
        // bits, even parity and two stop bits: its own line settings win.
        if (c.type == 3) {
            EXPECT_EQ(7, t->dcb.ByteSize);
            EXPECT_EQ(EVENPARITY, t->dcb.Parity);
            EXPECT_EQ(TWOSTOPBITS, t->dcb.StopBits);
        }
    }
    // The pauses around the mode string of GraphicMaster: 100 before, 600 after.
    auto t = std::make_shared<Trace>();
    auto gm = MakeDigitizer(1, 16, Fake(t));
    ASSERT_TRUE(gm->Open(nullptr, 2, 9600, 8, 0, 0));
    ASSERT_EQ(1, gm->Init(1, 1));
    // Holds the events on either side of the mode string. It stays empty if that string was not
    // written as one event with neighbours on both sides, and the comparison then fails.
    std::vector<std::string> around;
    for (size_t i = 0; i < t->events.size(); ++i)
        if (t->events[i] == "W:ST\r\n:TM02\r\n:EN\r\n:BE\r\n:6B\r\n" && i > 0 && i + 1 < t->events.size())
            around = {t->events[i - 1], t->events[i + 1]};
    EXPECT_EQ((std::vector<std::string>{"P100", "P600"}), around);
}

TEST(SerialTablets, PacketsDecode)
{
    struct Case {
        int type;
        uint32_t buttons;
        std::string bytes;
        // 1 means a whole packet was read, -1 that its framing was wrong; DecodePacket is tried
        // only after a 1.
        int read;  // ReadPacket's result
        // False for a packet of the right length whose fields are bad: a letter or sign among the
        // digits, or 70000, which is more than the 65535 that fits in 16 bits.
        bool ok;
        int32_t x, y;
        uint8_t pressed;
        uint32_t button;
    };
    // In the first row the low two bits of 0xC5 count 16384 each, so x is 16384 + 18 * 128 + 52 =
    // 18740. The last row has the same bytes with the top bit of the first one cleared. Type 3
    // with 16 buttons expects the digit less one: 3 gives 2, 8 gives 7 and G, as 16, gives 15.
    // There 0 means no button is pressed, while type 0 reports it as button 0, pressed.
    const Case cases[] = {
        {1, 16, "\xC5\x12\x34\x81\x7F\x01", 1, true, 16384 + 0x12 * 128 + 0x34, 16384 + 0x7F * 128 + 1, 1, 1},
        // The Universal cursor's button is a hexadecimal digit; other characters keep their code.
        {0, 16, "12345,06789,3\r\n", 1, true, 12345, 6789, 1, 3},
        {0, 16, "12345,06789,0\r\n", 1, true, 12345, 6789, 1, 0},
        {0, 16, "12345,06789,A\r\n", 1, true, 12345, 6789, 1, 10},
        {0, 16, "12345,06789,f\r\n", 1, true, 12345, 6789, 1, 15},
        {0, 4, "12345,06789,2\r\n", 1, true, 12345, 6789, 1, 2},
        {0, 16, "12345,06789,Z\r\n", 1, true, 12345, 6789, 1, 90},
        {3, 16, "12345,06789,3\r\n", 1, true, 12345, 6789, 1, 2},
        {3, 16, "12345,06789,0\r\n", 1, true, 12345, 6789, 0, 0},
        {3, 4, "12345,06789,8\r\n", 1, true, 12345, 6789, 1, 2},
        {3, 16, "12345,06789,8\r\n", 1, true, 12345, 6789, 1, 7},
        {3, 4, "12345,06789,4\r\n", 1, true, 12345, 6789, 1, 1},
        {3, 16, "12345,06789,G\r\n", 1, true, 12345, 6789, 1, 15},
        {0, 16, "12a45,06789,3\r\n", 1, false, 0, 0, 0, 0},
        {0, 16, "-2345,06789,3\r\n", 1, false, 0, 0, 0, 0},
        {0, 16, "70000,06789,3\r\n", 1, false, 0, 0, 0, 0},
        {0, 16, "1234,0678,3\r\n", -1, false, 0, 0, 0, 0},         // 13 bytes
        {0, 16, "123456,0678900,3\r\n", -1, false, 0, 0, 0, 0},    // 18 bytes, no line feed in them
        {1, 16, "\x45\x12\x34\x81\x7F\x01", -1, false, 0, 0, 0, 0},  // no start bit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        auto t = std::make_shared<Trace>();
        auto tablet = MakeDigitizer(c.type, c.buttons, Fake(t));
        ASSERT_TRUE(tablet->Open(nullptr, 2, 9600, 8, 0, 0));
        t->Feed(c.bytes);
        ASSERT_EQ(c.read, tablet->ReadPacket());
        if (c.read != 1)
            continue;
        int32_t x = 0, y = 0;
        uint8_t pressed = 0;
        uint32_t button = 0;
        EXPECT_EQ(c.ok, tablet->DecodePacket(&x, &y, &pressed, &button));
        if (c.ok) {
            EXPECT_EQ(c.x, x);
            EXPECT_EQ(c.y, y);
            EXPECT_EQ(c.pressed, pressed);
            EXPECT_EQ(c.button, button);
        }
    }
}

namespace {

// A hidden window that keeps the packets sent to it. Its procedure runs on the thread that created
// it, while that thread handles messages, so packets needs no lock but fills only while the test
// pumps.
struct Recorder {
    std::vector<std::pair<WPARAM, LPARAM>> packets;
    HWND hwnd = nullptr;
    static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp)
    {
        // The pointer is still null for the messages that arrive during CreateWindowExA, and those
        // go to the default procedure.
        auto* self = reinterpret_cast<Recorder*>(GetWindowLongPtrA(w, GWLP_USERDATA));
        if (self && m == TABLET_PACKET) {
            self->packets.emplace_back(wp, lp);
            return 0;
        }
        return DefWindowProcA(w, m, wp, lp);
    }
    Recorder()
    {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "SerialRecorder";
        // Fails from the second Recorder on, because the class is registered already. That does no
        // harm: the first registration has the same procedure.
        RegisterClassA(&wc);
        hwnd = CreateWindowExA(0, "SerialRecorder", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
        // The window keeps this address, so a Recorder must stay where it was built for as long as
        // its window lives.
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, LONG_PTR(this));
    }
    ~Recorder() { DestroyWindow(hwnd); }
    // Returns without a sign when the time runs out, so callers check the number of packets
    // themselves.
    void WaitFor(size_t n, DWORD ms = 5000)
    {
        const DWORD end = GetTickCount() + ms;
        // The signed difference stays right when the tick count wraps: with end at 0x10 and the
        // clock at 0xFFFFFFF0 it is 32, where a plain comparison would end the wait at once.
        while (packets.size() < n && int(end - GetTickCount()) > 0)
            svtest::PumpMessages(5);
    }
};

}  // namespace

TEST(SerialHolder, BadPacketsSendNothingAndTheNextGoodOneArrives)
{
    struct Case {
        int type;
        std::string stream;
        std::vector<uint32_t> xs;  // the x of each packet that must arrive
    };
    // Of the five lines in the first stream, the second has a letter, the third a sign and the
    // fourth a number over 65535, so only 100 and 300 arrive. The binary stream is built with
    // explicit lengths because it contains zero bytes, at which a plain literal would end.
    const Case cases[] = {
        {0, "00100,00200,1\r\n12a45,06789,3\r\n-0001,00010,1\r\n70000,00010,1\r\n00300,00400,2\r\n", {100, 300}},
        {0, "xx\x01\x02garbage\r\n00500,00600,1\r\n", {500}},
        // A packet without its start bit, a good one, one cut short and then silence.
        {1, std::string("\x45\x01\x02\x03\x04\x05", 6) + std::string("\xC0\x00\x05\x80\x00\x06", 6) +
                std::string("\xC0\x00", 2),
         {5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto t = std::make_shared<Trace>();
        DigitizerHolder holder;
        // The factory has to be in place before Open, which creates the tablet with its port.
        holder.portFactory = [t] { return Fake(t); };
        Recorder rec;
        DCB dcb = {};
        dcb.BaudRate = 9600;
        dcb.ByteSize = 8;
        ASSERT_TRUE(holder.Open(rec.hwnd, 2, dcb, c.type, 16));
        ASSERT_TRUE(holder.Start(rec.hwnd));
        EXPECT_FALSE(holder.Start(rec.hwnd));
        // The reader may still be setting the tablet up. The fake's Purge drops nothing, so these
        // bytes wait until the first packet is read.
        t->Feed(c.stream);
        rec.WaitFor(c.xs.size());
        // Keeps pumping after the expected packets are in, so that one sent by mistake would still
        // arrive and spoil the count.
        svtest::PumpMessages(100);
        holder.Stop();
        EXPECT_FALSE(holder.IsRunning());
        holder.Close();
        holder.Delete();
        ASSERT_EQ(c.xs.size(), rec.packets.size());
        for (size_t i = 0; i < c.xs.size(); ++i)
            EXPECT_EQ(c.xs[i], HIWORD(rec.packets[i].first)) << i;
    }
}

TEST(SerialHolder, TypesAndANotifyWindowOfNone)
{
    // Types 7 and -1 are not known and must give the tablet of type 0.
    for (int type : {0, 7, -1}) {
        auto t = std::make_shared<Trace>();
        DigitizerHolder holder;
        holder.portFactory = [t] { return Fake(t); };
        DCB dcb = {};
        ASSERT_TRUE(holder.Open(nullptr, 2, dcb, type, 16));
        EXPECT_EQ(0u, holder.GetTablet()->GetType()) << type;
        EXPECT_TRUE(holder.GetTablet()->HasPortSettings());
        holder.Delete();
    }
    auto t = std::make_shared<Trace>();
    DigitizerHolder holder;
    holder.portFactory = [t] { return Fake(t); };
    DCB dcb = {};
    ASSERT_TRUE(holder.Open(nullptr, 2, dcb, 0, 16));
    ASSERT_TRUE(holder.Start(nullptr));
    t->Feed("00100,00200,1\r\n");
    for (int i = 0; i < 50 && !t->input.empty(); ++i)
        Sleep(10);
    holder.Stop();
    EXPECT_TRUE(t->input.empty());  // read and decoded, sent nowhere
    holder.Close();
    holder.Delete();
}

TEST(SerialHolder, StoppingAtAnyMomentJoinsTheThread)
{
    // Odd rounds have packets waiting and even ones a silent line, and the wait before the stop
    // runs from 0 to 4 ms. The two patterns repeat together every ten rounds, so each combination
    // comes up five times.
    for (int i = 0; i < 50; ++i) {
        auto t = std::make_shared<Trace>();
        DigitizerHolder holder;
        holder.portFactory = [t] { return Fake(t); };
        Recorder rec;
        DCB dcb = {};
        ASSERT_TRUE(holder.Open(rec.hwnd, 2, dcb, 0, 16));
        ASSERT_TRUE(holder.Start(rec.hwnd));
        if (i % 2)
            for (int k = 0; k < 20; ++k)
                t->Feed("00100,00200,1\r\n");
        svtest::PumpMessages(DWORD(i % 5));
        // A read in progress notices the cancel event within one of its short waits, so the stop
        // has to take far less than the limit of 250 ms.
        const DWORD start = GetTickCount();
        holder.Stop();
        EXPECT_LT(GetTickCount() - start, 250u);
        EXPECT_FALSE(holder.IsRunning());
        holder.Close();
        holder.Delete();
    }
}
