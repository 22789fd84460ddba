// Serial ports COM1 to COM8 and the printer spooler.
#include "cutting/output/DRV_O_Destinations.h"
#include "cutting/output/DRV_O_SerialPort.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

class Win32Port : public DRV_O_SerialPort
{
public:
    ~Win32Port() override { Close(); }
    bool Open(int port) override
    {
        char name[16];
        snprintf(name, sizeof(name), "\\\\.\\COM%d", port);
        m_h = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
        return m_h != INVALID_HANDLE_VALUE;
    }
    bool SetupComm(DWORD in, DWORD out) override { return ::SetupComm(m_h, in, out) != 0; }
    bool GetTimeouts(COMMTIMEOUTS* t) override { return GetCommTimeouts(m_h, t) != 0; }
    bool SetTimeouts(const COMMTIMEOUTS* t) override
    {
        COMMTIMEOUTS copy = *t;
        return SetCommTimeouts(m_h, &copy) != 0;
    }
    bool GetState(DCB* dcb) override { return GetCommState(m_h, dcb) != 0; }
    bool SetState(DCB* dcb) override { return SetCommState(m_h, dcb) != 0; }
    bool ClearError(DWORD* errors, COMSTAT* stat) override { return ClearCommError(m_h, errors, stat) != 0; }
    bool Write(const void* data, DWORD length, OVERLAPPED* ov, DWORD* error) override
    {
        if (WriteFile(m_h, data, length, nullptr, ov))
            return true;
        *error = GetLastError();
        return *error == ERROR_IO_PENDING;
    }
    DWORD Wait(HANDLE written, HANDLE wake, DWORD ms) override
    {
        const HANDLE events[2] = {written, wake};
        return WaitForMultipleObjects(2, events, FALSE, ms);
    }
    bool Result(OVERLAPPED* ov, DWORD* written, bool wait) override
    {
        return GetOverlappedResult(m_h, ov, written, wait ? TRUE : FALSE) != 0;
    }
    void Cancel(OVERLAPPED* ov) override { CancelIoEx(m_h, ov); }
    void Purge(DWORD flags) override { PurgeComm(m_h, flags); }
    void Close() override
    {
        if (m_h != INVALID_HANDLE_VALUE)
            CloseHandle(m_h);
        m_h = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE m_h = INVALID_HANDLE_VALUE;
};

DRV_O_SerialPortFactory g_portFactory = nullptr;

// A write handed to the port: its bytes stay ours, and the OVERLAPPED where it is, until the port
// is through with it.
struct PortWrite
{
    OVERLAPPED ov = {};
    HANDLE done = nullptr;  // signalled once the port is through with the write
    std::string bytes;
    ~PortWrite()
    {
        if (done)
            CloseHandle(done);
    }
};

// The system gives up a write when the thread that began it ends: the rest of a command that the
// cutter had not taken when its run ended goes on in a thread of its own, which ends once the
// port is through with it (holding the library meanwhile).
struct RestWriter
{
    DRV_O_SerialPort* port;
    std::shared_ptr<PortWrite> write;
    HANDLE begun;
    bool ok = false;
    HMODULE library = nullptr;
};
DWORD WINAPI WriteTheRest(void* p)
{
    RestWriter* r = static_cast<RestWriter*>(p);
    const std::shared_ptr<PortWrite> write = r->write;
    const HMODULE library = r->library;
    DWORD error = 0;
    r->ok = r->port->Write(write->bytes.data(), static_cast<DWORD>(write->bytes.size()), &write->ov, &error);
    SetEvent(r->begun);  // r is the caller's no more
    WaitForSingleObject(write->done, INFINITE);
    FreeLibraryAndExitThread(library, 0);
}
// The rest of the write on its way begun again on the port from a thread of its own (null when
// that could not be).
std::shared_ptr<PortWrite> WriteRestApart(DRV_O_SerialPort& port, const std::string& rest)
{
    std::shared_ptr<PortWrite> w(new PortWrite);
    w->done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    RestWriter r{&port, w, CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    if (!w->done || !r.begun)
        return nullptr;
    w->bytes = rest;
    w->ov.hEvent = w->done;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(&WriteTheRest), &r.library);
    HANDLE t = CreateThread(nullptr, 0, &WriteTheRest, &r, 0, nullptr);
    if (!t) {
        FreeLibrary(r.library);
        CloseHandle(r.begun);
        return nullptr;
    }
    CloseHandle(t);
    WaitForSingleObject(r.begun, INFINITE);
    CloseHandle(r.begun);
    if (!r.ok)
        SetEvent(w->done);
    return r.ok ? w : nullptr;
}

// A port closed while the cutter had not taken all of a write is not closed: closing it would
// leave the cutter the start of a command. It waits here, the rest of that write still on the
// way, until the next opening of the same port takes it over (the rest then goes before anything
// of the new opening) or the library is unloaded.
struct HeldPort
{
    std::unique_ptr<DRV_O_SerialPort> port;
    std::shared_ptr<PortWrite> write;
    DRV_O_SerialPortFactory factory = nullptr;  // whose port it is (tests put in their own)
};
class HeldPorts
{
public:
    // Unloading: a held port and its write are left to the process, which closes the port at
    // its end; the write's bytes stay where the port reads them until then.
    ~HeldPorts()
    {
        for (auto& h : m_held) {
            h.second.port.release();
            new std::shared_ptr<PortWrite>(std::move(h.second.write));
        }
    }
    void Hold(int number, HeldPort held)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_held[number] = std::move(held);
    }
    // The port held for `number`, when it is of the same kind as the opening's (a port of
    // another kind is let go: its write given up).
    bool Take(int number, DRV_O_SerialPortFactory factory, HeldPort& held)
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            auto it = m_held.find(number);
            if (it == m_held.end())
                return false;
            held = std::move(it->second);
            m_held.erase(it);
        }
        if (held.factory == factory)
            return true;
        DWORD n = 0;
        held.port->Cancel(&held.write->ov);
        held.port->Result(&held.write->ov, &n, true);
        held.port->Close();
        return false;
    }

private:
    std::mutex m_lock;
    std::map<int, HeldPort> m_held;
};
HeldPorts g_heldPorts;

// Where a run stands, for every step of the channel. A stop turns a running channel into an
// ending one: the run's end (the pen up, the device's end) gets the cutter's time as one write
// wait in all, from its first write. A stop asked again (the station closing under the run)
// gives the end up: its waits are a moment only.
enum class Phase { Running, Ending, GivenUp };

// One port opening. A write is one command, handed whole to the port and never cancelled: a
// write the cutter did not take in its time stays on its way while the caller hears of the
// time-out, so that the cutter never reads the start of a command without its rest. The next
// write waits for it first and begins nothing before it has gone; the same command written again
// (the caller's retry) is that write itself.
class SerialDestination : public DRV_O_Destination
{
public:
    SerialDestination(int port, const DRV_O_PortSettings& s) : m_portNumber(port), m_s(s)
    {
        m_wake = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    }
    ~SerialDestination() override
    {
        if (m_open)
            Shut();
        if (m_wake)
            CloseHandle(m_wake);
    }
    int Open() override { return OpenSerial(); }
    int OpenSerial()
    {
        m_phase = Phase::Running;
        m_endFrom = 0;
        m_endBegun = false;
        m_endLost = false;
        m_pauseAsked = false;
        m_wrote = false;
        m_leftBehind = 0;
        m_ahead = 0.0;
        if (!m_wake)
            return DRV_O_OutputCodes::E_EVENT;
        // A port held with a write still on its way is this opening's, that write its first.
        HeldPort held;
        if (g_heldPorts.Take(m_portNumber, g_portFactory, held)) {
            m_port = std::move(held.port);
            m_write = std::move(held.write);
        } else {
            m_port = g_portFactory ? g_portFactory() : DRV_O_MakeWin32Port();
            if (!m_port->Open(m_portNumber))
                return 0;
        }
        m_pacedAt = m_port->Now();
        m_open = true;
        if (!m_port->SetupComm(static_cast<DWORD>(m_s.inBufSize), static_cast<DWORD>(m_s.outBufSize))) {
            Shut();
            return 0;
        }
        m_outQueue = static_cast<DWORD>(m_s.outBufSize);
        COMMTIMEOUTS t = {};
        m_port->GetTimeouts(&t);
        m_saved = t;
        m_working = t;
        return SetPortState();
    }
    int Write(const void* data, uint32_t length) override
    {
        const std::string command(static_cast<const char*>(data), length);
        if (m_phase != Phase::Running)
            EndBegins();
        const int r = Send(command);
        if (r < 1)
            return r;
        return length ? static_cast<int>(length) : 1;
    }
    int Close() override { return CloseSerial(); }
    int CloseSerial()
    {
        if (!m_open)
            return 1;
        if (m_phase != Phase::Running)
            EndBegins();
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_pauseAsked = false;  // the close is no write a pause gives up
        }
        // The write still on its way is waited for as long as one write may; an opening that wrote
        // nothing (a probe of the port) waits a moment for one it took over.
        const Phase phase = m_phase;
        int result = AwaitWrite(m_wrote ? WriteWait() : std::min<DWORD>(WriteWait(), kStoppedWait), phase);
        if (m_write && HoldTheRest()) {
            Missed(phase);
            return DRV_O_OutputCodes::E_TIMEOUT;
        }
        result = Drain(result);
        // A stopped run whose end did not all go out: the knife may still be down.
        if (result >= 1 && m_endLost)
            result = DRV_O_OutputCodes::E_TIMEOUT;
        Shut();
        return result;
    }
    int64_t Queued() override
    {
        if (!m_open)
            return m_leftBehind;
        DWORD errors = 0;
        COMSTAT stat;
        memset(&stat, 0, sizeof(stat));
        if (!m_port->ClearError(&errors, &stat))
            return -1;
        return static_cast<int64_t>(stat.cbOutQue);
    }
    void Cancel(bool stop) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // A stop ends a pause; a stop asked again gives the end up. Nothing the port holds is
        // cancelled or purged: what it holds are whole commands, and the write waited for goes on
        // to the cutter; the pacing of the writes keeps what waits there to a moment of the line.
        if (stop) {
            m_phase = m_phase == Phase::Running ? Phase::Ending : Phase::GivenUp;
            m_pauseAsked = false;
            m_woken = true;
        } else if (m_waiting) {
            m_woken = true;
        } else {
            m_pauseAsked = true;
        }
        if (m_woken)
            SetEvent(m_wake);
    }

private:
    // How long a write or the drain at the close waits once a stopped run's end was given up.
    static constexpr DWORD kStoppedWait = 200;
    // How far ahead of the line the writes may run, in milliseconds of its rate.
    static constexpr double kLeadMs = 250.0;

    int SetPortState()
    {
        DCB dcb;
        memset(&dcb, 0, sizeof(dcb));
        dcb.DCBlength = sizeof(dcb);
        // A port that runs with settings other than the VCD's would feed the cutter garbage.
        if (!m_port->GetState(&dcb)) {
            Shut();
            return DRV_O_OutputCodes::E_FAILED;
        }
        dcb.BaudRate = static_cast<DWORD>(m_s.baudRate);
        dcb.ByteSize = static_cast<BYTE>(m_s.byteSize);
        dcb.Parity = static_cast<BYTE>(m_s.parity);
        dcb.StopBits = static_cast<BYTE>(m_s.stopBits);
        // The chosen handshake alone: one left over from an earlier opening would stop the
        // output on a byte or a line the cutter does not mean as flow control.
        if (m_s.protocol == 1) {
            dcb.fOutxCtsFlow = 1;
            dcb.fOutxDsrFlow = 1;
            dcb.fOutX = 0;
            dcb.fInX = 0;
        } else if (m_s.protocol == 0) {
            dcb.fOutxCtsFlow = 0;
            dcb.fOutxDsrFlow = 0;
            dcb.fOutX = 1;
            dcb.fInX = 1;
            dcb.XonChar = 17;
            dcb.XoffChar = 19;
            dcb.XonLim = 100;
            dcb.XoffLim = 100;
        }
        if (!m_port->SetState(&dcb)) {
            Shut();
            return DRV_O_OutputCodes::E_FAILED;
        }
        return 1;
    }
    // The command to the port (1), after the write still on its way; or why it did not go.
    int Send(const std::string& command)
    {
        const Phase phase = m_phase;
        if (m_write) {
            const bool again = m_write->bytes == command;
            const int r = AwaitWrite(WriteWait(), phase);
            if (r < 1 || again)
                return r;
        }
        // When the end of a stopped run had its time, nothing more is begun.
        if (phase == Phase::Ending && StopTimeLeft() == 0)
            return Missed(phase, DRV_O_OutputCodes::E_TIMEOUT);
        const DWORD length = static_cast<DWORD>(command.size());
        int r = RoomFor(length, phase);
        if (r < 1)
            return r;
        Pace(length);
        NoWriteTimeouts();
        r = BeginWrite(command, phase);
        if (r < 1)
            return r;
        return AwaitWrite(WriteWait(), phase);
    }
    // Room in the port's output queue for `length` bytes (1), or the failure code.
    int RoomFor(DWORD length, Phase phase)
    {
        DWORD errors = 0;
        COMSTAT stat;
        memset(&stat, 0, sizeof(stat));
        m_port->ClearError(&errors, &stat);
        // The end of a stopped run waits for room in a full queue, within its time.
        while (phase == Phase::Ending && m_phase == Phase::Ending && !Room(stat, length) && StopTimeLeft() > 0) {
            m_port->Pause();
            memset(&stat, 0, sizeof(stat));
            m_port->ClearError(&errors, &stat);
        }
        if (!Room(stat, length))
            return Missed(phase, phase == Phase::Ending ? DRV_O_OutputCodes::E_TIMEOUT : DRV_O_OutputCodes::E_QUEUE);
        return 1;
    }
    bool Room(const COMSTAT& stat, DWORD length) const
    {
        return m_outQueue >= stat.cbOutQue && m_outQueue - stat.cbOutQue >= length;
    }
    // The port's own write time-outs off: the channel waits for the write itself.
    void NoWriteTimeouts()
    {
        m_port->GetTimeouts(&m_saved);
        m_working = m_saved;
        m_working.WriteTotalTimeoutMultiplier = 0;
        m_working.WriteTotalTimeoutConstant = 0;
        m_port->SetTimeouts(&m_working);
    }
    // The write of the command begun (1, on its way), unless a pause or a stop came first.
    int BeginWrite(const std::string& command, Phase phase)
    {
        std::shared_ptr<PortWrite> w(new PortWrite);
        w->done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        if (!w->done)
            return DRV_O_OutputCodes::E_EVENT;
        w->bytes = command;
        w->ov.hEvent = w->done;
        std::lock_guard<std::mutex> lock(m_lock);
        // A pause asked before this write: nothing goes, the caller writes it again later.
        if (m_pauseAsked && m_phase == Phase::Running) {
            m_pauseAsked = false;
            return DRV_O_OutputCodes::E_TIMEOUT;
        }
        // A write of the job that a stop overtook before it reached the port: nothing of it goes
        // (nor of the end's, when the end was given up meanwhile).
        if (m_phase != phase)
            return Missed(phase, DRV_O_OutputCodes::E_FAILED);
        DWORD error = 0;
        if (!m_port->Write(w->bytes.data(), static_cast<DWORD>(w->bytes.size()), &w->ov, &error))
            return Missed(phase, DRV_O_OutputCodes::E_FAILED);
        m_write = std::move(w);
        m_wrote = true;
        return 1;
    }
    // How long a write is waited for.
    DWORD WriteWait() const
    {
        switch (m_phase.load()) {
        case Phase::GivenUp:
            return std::min<DWORD>(m_s.writeWait, kStoppedWait);
        case Phase::Ending:
            return StopTimeLeft();
        default:
            return m_s.writeWait;
        }
    }
    // The write on its way waited for `wait` ms (1 once the port is through with it, nothing of it
    // left). A pause, a stop or the end of the wait leave it on its way: the caller hears of a
    // time-out, or of a failure when a stop overtook a write of the job.
    int AwaitWrite(DWORD wait, Phase phase)
    {
        if (!m_write)
            return 1;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            // A pause asked between the writes gives up this one at once.
            if (m_pauseAsked && phase == Phase::Running) {
                m_pauseAsked = false;
                return DRV_O_OutputCodes::E_TIMEOUT;
            }
            if (m_woken || m_phase != phase) {
                m_woken = false;
                ResetEvent(m_wake);
                if (m_phase != phase)
                    return DRV_O_OutputCodes::E_FAILED;
            }
            m_waiting = true;
        }
        const DWORD w = m_port->Wait(m_write->done, m_wake, wait);
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_waiting = false;
            m_woken = false;
            ResetEvent(m_wake);
        }
        if (w != WAIT_OBJECT_0) {
            if (w == WAIT_FAILED)
                return DRV_O_OutputCodes::E_FAILED;
            if (m_phase != phase)
                return DRV_O_OutputCodes::E_FAILED;
            return Missed(phase, DRV_O_OutputCodes::E_TIMEOUT);
        }
        DWORD n = 0;
        const bool ok = m_port->Result(&m_write->ov, &n, true);
        const DWORD length = static_cast<DWORD>(m_write->bytes.size());
        m_write.reset();
        if (!ok || n != length)
            return Missed(phase, ok ? DRV_O_OutputCodes::E_INCOMPLETE : DRV_O_OutputCodes::E_FAILED);
        return 1;
    }
    // The close is the run's drain: what the queue still holds at the end has not reached the
    // cutter. A cutter that holds XOFF or CTS never drains: wait for at most the write wait. A
    // port whose queue cannot be read any more (the line went away) has not drained. Nothing is
    // purged: a purge drops bytes at any place of the queue, and a cutter that reads on would get
    // a torn command.
    int Drain(int result)
    {
        const DWORD start = m_port->Now();
        for (;;) {
            DWORD errors = 0;
            COMSTAT stat;
            memset(&stat, 0, sizeof(stat));
            if (!m_port->ClearError(&errors, &stat)) {
                m_leftBehind = -1;
                return DRV_O_OutputCodes::E_FAILED;
            }
            m_leftBehind = static_cast<int64_t>(stat.cbOutQue);
            if (stat.cbOutQue == 0)
                return result;
            const DWORD spent = m_port->Now() - start;
            const bool waited = m_phase == Phase::GivenUp  ? spent >= std::min<DWORD>(m_s.writeWait, kStoppedWait)
                                : m_phase == Phase::Ending ? StopTimeLeft() == 0
                                                           : spent >= m_s.writeWait;
            if (waited)
                return DRV_O_OutputCodes::E_TIMEOUT;
            m_port->Pause();
        }
    }

    // The line sends bytes at its baud rate: bytes written faster wait in the port's queue (and
    // on a line that holds bytes of its own, beyond the port), where a stop cannot take them
    // back. A write waits until the line is no more than a moment behind, so that after a stop
    // the cutter gets a moment's worth at most. A stop or a pause ends the wait.
    void Pace(DWORD bytes)
    {
        if (m_s.baudRate <= 0)
            return;
        const double bits = 1.0 + m_s.byteSize + (m_s.parity ? 1.0 : 0.0)
                            + (m_s.stopBits == 0 ? 1.0 : m_s.stopBits == 1 ? 1.5 : 2.0);
        const double msPerByte = bits * 1000.0 / m_s.baudRate;
        auto elapse = [this] {
            const DWORD now = m_port->Now();
            m_ahead = std::max(0.0, m_ahead - static_cast<double>(static_cast<DWORD>(now - m_pacedAt)));
            m_pacedAt = now;
        };
        elapse();
        while (m_ahead > kLeadMs && m_phase == Phase::Running && !PauseAsked()) {
            m_port->Pause();
            elapse();
        }
        m_ahead += msPerByte * bytes;
    }
    // A write that did not all go out, of the `phase` it began in; `code` says why. Of a stopped
    // run's end, the knife may still be down.
    int Missed(Phase phase, int code = DRV_O_OutputCodes::E_TIMEOUT)
    {
        m_endLost = m_endLost || phase != Phase::Running;
        return code;
    }
    // A stopped run's end begins: its first write or the close. Its one write wait runs from
    // here, not from the stop (a stop during a tool-change box ends the run only once the box is
    // answered).
    void EndBegins()
    {
        if (m_endBegun)
            return;
        m_endBegun = true;
        m_endFrom = m_port->Now();
    }
    // Of the one write wait the end of a stopped run has, what is left.
    DWORD StopTimeLeft() const
    {
        if (!m_endBegun)
            return m_s.writeWait;
        const DWORD spent = m_port->Now() - m_endFrom;
        return spent >= m_s.writeWait ? 0 : m_s.writeWait - spent;
    }
    bool PauseAsked()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_pauseAsked;
    }
    // The port kept for the next opening, the rest of its write on the way from a thread of its
    // own (true), or closed as usual when the write is through meanwhile or its rest cannot go.
    bool HoldTheRest()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        DWORD n = 0;
        m_port->Cancel(&m_write->ov);
        const bool whole = m_port->Result(&m_write->ov, &n, true) && n >= m_write->bytes.size();
        const std::string rest = whole ? std::string() : m_write->bytes.substr(std::min<size_t>(n, m_write->bytes.size()));
        m_write.reset();
        std::shared_ptr<PortWrite> w = rest.empty() ? nullptr : WriteRestApart(*m_port, rest);
        if (!w)
            return false;
        DWORD errors = 0;
        COMSTAT stat;
        memset(&stat, 0, sizeof(stat));
        m_port->ClearError(&errors, &stat);
        m_leftBehind = static_cast<int64_t>(stat.cbOutQue + rest.size());
        g_heldPorts.Hold(m_portNumber, HeldPort{std::move(m_port), std::move(w), g_portFactory});
        m_open = false;
        return true;
    }
    void Shut()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // A write still on its way is given up and waited for: its bytes stay ours until the
        // port lets go.
        if (m_write) {
            DWORD n = 0;
            m_port->Cancel(&m_write->ov);
            m_port->Result(&m_write->ov, &n, true);
            m_write.reset();
        }
        m_port->Close();
        m_port.reset();
        m_open = false;
    }

    int m_portNumber;
    DRV_O_PortSettings m_s;
    std::unique_ptr<DRV_O_SerialPort> m_port;
    std::shared_ptr<PortWrite> m_write;  // the write on its way, null when the port is through
    HANDLE m_wake = nullptr;             // a pause or a stop ends the wait for a write
    bool m_open = false;
    bool m_wrote = false;  // this opening began a write
    DWORD m_outQueue = 0;
    COMMTIMEOUTS m_saved = {};
    COMMTIMEOUTS m_working = {};
    std::atomic<Phase> m_phase{Phase::Running};
    // The end of a stopped run: whether and when it began, and whether a part of it did not go.
    bool m_endBegun = false;
    DWORD m_endFrom = 0;
    bool m_endLost = false;
    // What the close left in the queue; -1 not known.
    int64_t m_leftBehind = 0;
    // The line's time still to go for the bytes given to it, as of m_pacedAt (milliseconds).
    double m_ahead = 0.0;
    DWORD m_pacedAt = 0;
    // Cancel comes from another thread: the wake and the pause are only touched under the lock.
    std::mutex m_lock;
    bool m_waiting = false;     // a write is waited for
    bool m_woken = false;       // a pause or a stop ended that wait
    bool m_pauseAsked = false;  // a pause came between writes: the next one gives up
};

DRV_O_PrinterChooser g_chooser = nullptr;

// The printer chosen at each opening, one RAW document "DerOda".
class SpoolerDestination : public DRV_O_Destination
{
public:
    explicit SpoolerDestination(HWND owner) : m_owner(owner) {}
    ~SpoolerDestination() override { Close(); }
    int Open() override { return OpenSpooler(); }
    int OpenSpooler()
    {
        std::string name;
        if (!(g_chooser ? g_chooser : &DRV_O_ChoosePrinterDialog)(m_owner, name) || name.empty())
            return 0;
        if (!OpenPrinterA(&name[0], &m_printer, nullptr))
            return 0;
        DOC_INFO_1A doc;
        memset(&doc, 0, sizeof(doc));
        char docName[] = "DerOda";
        char type[] = "RAW";
        doc.pDocName = docName;
        doc.pOutputFile = nullptr;
        doc.pDatatype = type;
        if (!StartDocPrinterA(m_printer, 1, reinterpret_cast<LPBYTE>(&doc))) {
            ClosePrinter(m_printer);
            m_printer = nullptr;
            return 0;
        }
        if (!StartPagePrinter(m_printer)) {
            EndDocPrinter(m_printer);
            ClosePrinter(m_printer);
            m_printer = nullptr;
            return 0;
        }
        return 1;
    }
    int Write(const void* data, uint32_t length) override
    {
        if (!m_printer)
            return DRV_O_OutputCodes::E_NOTOPEN;
        DWORD put = 0;
        if (!WritePrinter(m_printer, const_cast<void*>(data), length, &put)) {
            EndPagePrinter(m_printer);
            EndDocPrinter(m_printer);
            ClosePrinter(m_printer);
            m_printer = nullptr;
            return 0;
        }
        if (put < length)
            return 0;
        return length ? static_cast<int>(length) : 1;
    }
    int Close() override { return CloseSpooler(); }
    int CloseSpooler()
    {
        if (!m_printer)
            return 1;
        int ok = 1;
        if (!EndPagePrinter(m_printer))
            ok = 0;
        if (!EndDocPrinter(m_printer))
            ok = 0;
        ClosePrinter(m_printer);
        m_printer = nullptr;
        return ok ? 1 : static_cast<int>(DRV_O_OutputCodes::E_FAILED);
    }

private:
    HWND m_owner;
    HANDLE m_printer = nullptr;
};

}  // namespace

std::unique_ptr<DRV_O_SerialPort> DRV_O_MakeWin32Port()
{
    return std::unique_ptr<DRV_O_SerialPort>(new Win32Port);
}

void DRV_O_SetSerialPortFactory(DRV_O_SerialPortFactory factory)
{
    g_portFactory = factory;
}

void DRV_O_SetPrinterChooser(DRV_O_PrinterChooser chooser)
{
    g_chooser = chooser;
}

bool DRV_O_ChoosePrinterDialog(HWND owner, std::string& name)
{
    PRINTDLGA pd;
    memset(&pd, 0, sizeof(pd));
    pd.lStructSize = sizeof(pd);
    pd.hwndOwner = owner;
    pd.Flags = PD_RETURNDC | PD_NOSELECTION;
    pd.nCopies = 1;
    if (!PrintDlgA(&pd))
        return false;
    if (pd.hDC)
        DeleteDC(pd.hDC);
    bool ok = false;
    if (pd.hDevNames) {
        DEVNAMES* names = static_cast<DEVNAMES*>(GlobalLock(pd.hDevNames));
        if (names) {
            const char* device = reinterpret_cast<const char*>(names) + names->wDeviceOffset;
            name = device;
            ok = !name.empty();
            GlobalUnlock(pd.hDevNames);
        }
        GlobalFree(pd.hDevNames);
    }
    if (pd.hDevMode)
        GlobalFree(pd.hDevMode);
    return ok;
}

std::unique_ptr<DRV_O_Destination> DRV_O_MakeSerialDestination(int port, const DRV_O_PortSettings& settings)
{
    return std::unique_ptr<DRV_O_Destination>(new SerialDestination(port, settings));
}

std::unique_ptr<DRV_O_Destination> DRV_O_MakeSpoolerDestination(HWND owner)
{
    return std::unique_ptr<DRV_O_Destination>(new SpoolerDestination(owner));
}
