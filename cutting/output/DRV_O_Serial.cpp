// Serial ports COM1 to COM8 and the printer spooler.
#include "cutting/output/DRV_O_Destinations.h"
#include "cutting/output/DRV_O_SerialPort.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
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
    DWORD Wait(HANDLE event, DWORD ms) override { return WaitForSingleObject(event, ms); }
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

// One port opening. The channel owns the OVERLAPPED and a copy of the bytes of the write in
// flight: a write that times out is cancelled and waited for before the call returns, so no
// stale bytes reach the cutter after a retry.
class SerialDestination : public DRV_O_Destination
{
public:
    SerialDestination(int port, const DRV_O_PortSettings& s) : m_portNumber(port), m_s(s)
    {
        m_port = g_portFactory ? g_portFactory() : DRV_O_MakeWin32Port();
        m_event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    }
    ~SerialDestination() override
    {
        if (m_open)
            m_port->Close();
        if (m_event)
            CloseHandle(m_event);
    }
    int Open() override { return OpenSerial(); }
    int OpenSerial()
    {
        m_rest.clear();
        m_restOf.clear();
        m_restWaited = false;
        m_stopClock = false;
        m_endLost = false;
        m_leftBehind = 0;
        m_ahead = 0.0;
        m_pacedAt = m_port->Now();
        if (!m_event)
            return DRV_O_OutputCodes::E_EVENT;
        if (!m_port->Open(m_portNumber))
            return 0;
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
    int Write(const void* data, uint32_t length) override
    {
        // A command that went out in part (cut short by a time-out, a pause or a stop) is on its
        // way and cannot be taken back: the rest of it goes before anything else, so that the
        // cutter reads whole commands only. The same command again is its retry: only the rest
        // goes, or the cutter would get the sent part twice. Any other command (the run gave up
        // on the old one: the end of the run after a stop or an error) follows the rest.
        const uint32_t asked = length;
        const char* bytes = static_cast<const char*>(data);
        const bool retry = !m_rest.empty() && length == m_restOf.size()
                           && memcmp(m_restOf.data(), bytes, length) == 0;
        std::string out = m_rest;
        if (!retry)
            out.append(bytes, length);
        // Of `out`, the bytes before `fresh` complete the command cut short.
        const size_t fresh = retry ? out.size() : m_rest.size();
        DWORD sent = 0;
        const int r = Send(out, fresh, sent);
        if (sent >= out.size()) {
            m_rest.clear();
            m_restOf.clear();
        } else if (sent < fresh) {
            m_rest.erase(0, sent);
        } else {
            m_rest.assign(out, sent, std::string::npos);
            m_restOf.assign(bytes, length);
        }
        if (r < 1)
            return r;
        return asked ? static_cast<int>(asked) : 1;
    }
    // One write of `out` to the port, whose first `completing` bytes are the rest of a command
    // cut short; `sent`: how many of its bytes went out.
    int Send(const std::string& out, size_t completing, DWORD& sent)
    {
        sent = 0;
        const DWORD rest = static_cast<DWORD>(out.size());
        // A write begun after a stop is of the run's end.
        const bool ofTheEnd = m_cancelled;
        int r = RoomFor(rest, ofTheEnd);
        if (r < 1)
            return r;
        Pace(rest);
        NoWriteTimeouts();
        r = BeginWrite(out, ofTheEnd);
        if (r < 1)
            return r;
        return AwaitWrite(rest, WriteWait(completing), ofTheEnd, sent);
    }
    // Room in the port's output queue for `rest` bytes (1), or the failure code.
    int RoomFor(DWORD rest, bool ofTheEnd)
    {
        // When the end of a stopped run had its time, nothing more is begun: the cutter would
        // get the start of a command the port may never finish.
        if (ofTheEnd && !m_abandoned && StopTimeLeft() == 0) {
            m_failed = true;
            m_endLost = true;
            return DRV_O_OutputCodes::E_TIMEOUT;
        }
        DWORD errors = 0;
        COMSTAT stat;
        memset(&stat, 0, sizeof(stat));
        m_port->ClearError(&errors, &stat);
        // The end of a stopped run waits for room in a full queue, within its time.
        while (ofTheEnd && !m_abandoned && (m_outQueue < stat.cbOutQue || m_outQueue - stat.cbOutQue < rest)
               && StopTimeLeft() > 0) {
            m_port->Pause();
            memset(&stat, 0, sizeof(stat));
            m_port->ClearError(&errors, &stat);
        }
        if (m_outQueue < stat.cbOutQue || m_outQueue - stat.cbOutQue < rest) {
            m_failed = true;
            m_endLost = m_endLost || ofTheEnd;
            return ofTheEnd && !m_abandoned ? DRV_O_OutputCodes::E_TIMEOUT : DRV_O_OutputCodes::E_QUEUE;
        }
        return 1;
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
    // The write of a copy of `out` begun (1, in flight), unless a pause or a stop came first.
    int BeginWrite(const std::string& out, bool ofTheEnd)
    {
        m_buffer.assign(out.begin(), out.end());
        memset(&m_ov, 0, sizeof(m_ov));
        ResetEvent(m_event);
        m_ov.hEvent = m_event;
        DWORD error = 0;
        std::lock_guard<std::mutex> lock(m_lock);
        // A pause asked before this write: nothing goes, the caller writes it again later.
        if (m_pauseAsked && !m_cancelled) {
            m_pauseAsked = false;
            m_failed = true;
            return DRV_O_OutputCodes::E_TIMEOUT;
        }
        // A write of the job that a stop overtook before it reached the port: nothing of it
        // goes (the rest of a command cut short before it stays for the run's end).
        if (m_cancelled && !ofTheEnd) {
            m_failed = true;
            return DRV_O_OutputCodes::E_FAILED;
        }
        m_pauseCut = false;
        if (!m_port->Write(m_buffer.data(), static_cast<DWORD>(out.size()), &m_ov, &error)) {
            m_failed = true;
            m_endLost = m_endLost || ofTheEnd;
            return DRV_O_OutputCodes::E_FAILED;
        }
        m_inFlight = true;
        return 1;
    }
    // How long the write in flight is waited for.
    DWORD WriteWait(size_t completing)
    {
        // After a stop the run's end (the rest of the command in flight, the pen up, the device's
        // end) waits for the cutter as long as one write may, in all: a cutter that reads slower
        // than the line has seconds of the job still on its way, and the knife must go up. Given
        // up (the station closing under the run), a device that takes nothing is waited for a
        // moment only; the rest of a command that went out in part a little longer, once, since a
        // cutter that reads on without it would read another command.
        if (m_abandoned) {
            const bool rest = completing > 0 && !m_restWaited;
            m_restWaited = m_restWaited || rest;
            return std::min<DWORD>(m_s.writeWait, rest ? kRestWait : kStoppedWait);
        }
        if (m_cancelled)
            return StopTimeLeft();
        return m_s.writeWait;
    }
    // The write in flight waited for `wait` ms, cancelled when it did not finish; `sent`: how
    // many of its `rest` bytes went out.
    int AwaitWrite(DWORD rest, DWORD wait, bool ofTheEnd, DWORD& sent)
    {
        DWORD w = m_port->Wait(m_event, wait);
        DWORD n = 0;
        bool done = w == WAIT_OBJECT_0;
        bool pauseCut = false;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (!done)
                m_port->Cancel(&m_ov);
            // A cancelled write is waited for: its bytes stay ours until the port lets go.
            done = m_port->Result(&m_ov, &n, !done) && done;
            m_inFlight = false;
            pauseCut = m_pauseCut;
            m_pauseCut = false;
        }
        sent = std::min(n, rest);
        if (!done) {
            m_failed = true;
            if (m_cancelled) {
                m_endLost = m_endLost || ofTheEnd;
                // The end of a stopped run that the cutter did not take in its time timed out.
                return w == WAIT_TIMEOUT && !m_abandoned ? DRV_O_OutputCodes::E_TIMEOUT : DRV_O_OutputCodes::E_FAILED;
            }
            if (w == WAIT_TIMEOUT || pauseCut)
                return DRV_O_OutputCodes::E_TIMEOUT;
            return DRV_O_OutputCodes::E_FAILED;
        }
        if (n != rest) {
            m_failed = true;
            m_endLost = m_endLost || ofTheEnd;
            return DRV_O_OutputCodes::E_INCOMPLETE;
        }
        return 1;
    }
    int Close() override { return CloseSerial(); }
    int CloseSerial()
    {
        // A command that went out in part and was followed by nothing (a run whose end writes no
        // command) is completed before the drain: the cutter would read on into whatever the
        // next opening sends.
        if (m_open && !m_rest.empty()) {
            const std::string rest = m_rest;
            DWORD sent = 0;
            Send(rest, rest.size(), sent);
        }
        m_rest.clear();
        m_restOf.clear();
        if (!m_open)
            return 1;
        int result = 1;
        // The close is the run's drain: what the queue still holds at the end has not reached
        // the cutter. A cutter that holds XOFF or CTS never drains: wait for at most the write
        // wait. A port whose queue cannot be read any more (the line went away) has not drained.
        DWORD start = m_port->Now();
        for (;;) {
            DWORD errors = 0;
            COMSTAT stat;
            memset(&stat, 0, sizeof(stat));
            if (!m_port->ClearError(&errors, &stat)) {
                m_leftBehind = -1;
                result = DRV_O_OutputCodes::E_FAILED;
                break;
            }
            m_leftBehind = static_cast<int64_t>(stat.cbOutQue);
            if (stat.cbOutQue == 0)
                break;
            // Nothing is purged: a purge drops bytes at any place of the queue, and a cutter that
            // reads on would get a torn command.
            const bool waited = m_abandoned  ? m_port->Now() - start >= std::min<DWORD>(m_s.writeWait, kStoppedWait)
                                : m_cancelled ? StopTimeLeft() == 0
                                              : m_port->Now() - start >= m_s.writeWait;
            if (waited) {
                result = DRV_O_OutputCodes::E_TIMEOUT;
                break;
            }
            m_port->Pause();
        }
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
        // A stop ends a pause: a pause asked before it gives up no write of the run's end. A
        // stop asked again (the station closing under the run) gives the end up.
        if (stop) {
            if (m_cancelled)
                m_abandoned = true;
            m_cancelled = true;
            m_pauseAsked = false;
        } else if (m_inFlight) {
            m_pauseCut = true;
        } else {
            m_pauseAsked = true;
        }
        // The queue is left as it is: what it holds are whole commands and the start of the one
        // in flight, which the next write completes. A purge would drop bytes at any place, and
        // the cutter would read what is left as other commands; the pacing of the writes keeps
        // what waits there to a moment of the line.
        if (m_inFlight)
            m_port->Cancel(&m_ov);
    }

private:
    // How long a write or the drain at the close waits once a stopped run's end was given up.
    static constexpr DWORD kStoppedWait = 200;
    // How long the rest of a command cut short waits then.
    static constexpr DWORD kRestWait = 500;
    // How far ahead of the line the writes may run, in milliseconds of its rate.
    static constexpr double kLeadMs = 250.0;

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
        while (m_ahead > kLeadMs && !m_cancelled && !PauseAsked()) {
            m_port->Pause();
            elapse();
        }
        m_ahead += msPerByte * bytes;
    }
    // Of the one write wait the end of a stopped run has, what is left; the time runs from its
    // first write (a stop during a tool-change box ends the run only once the box is answered).
    DWORD StopTimeLeft()
    {
        const DWORD now = m_port->Now();
        if (!m_stopClock) {
            m_stopClock = true;
            m_stopFrom = now;
        }
        const DWORD spent = now - m_stopFrom;
        return spent >= m_s.writeWait ? 0 : m_s.writeWait - spent;
    }
    bool PauseAsked()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_pauseAsked;
    }

    void Shut()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_port->Close();
        m_open = false;
    }

    int m_portNumber;
    DRV_O_PortSettings m_s;
    std::unique_ptr<DRV_O_SerialPort> m_port;
    HANDLE m_event = nullptr;
    bool m_open = false;
    bool m_failed = false;
    DWORD m_outQueue = 0;
    COMMTIMEOUTS m_saved = {};
    COMMTIMEOUTS m_working = {};
    OVERLAPPED m_ov = {};
    std::vector<char> m_buffer;  // the write in flight
    // The bytes not yet out of a command that went out in part (m_restOf); empty: none.
    std::string m_rest;
    std::string m_restOf;
    bool m_restWaited = false;  // since the end was given up, a write of such a rest waited its full time
    // The end of a stopped run: when its time began, and whether a part of it did not go out.
    bool m_stopClock = false;
    DWORD m_stopFrom = 0;
    bool m_endLost = false;
    // What the close left in the queue; -1 not known.
    int64_t m_leftBehind = 0;
    // The line's time still to go for the bytes given to it, as of m_pacedAt (milliseconds).
    double m_ahead = 0.0;
    DWORD m_pacedAt = 0;
    // Cancel comes from another thread: the write in flight and the port's handle are only
    // touched under the lock.
    std::mutex m_lock;
    bool m_inFlight = false;
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_abandoned{false};  // a second stop: the end waits a moment only
    bool m_pauseAsked = false;  // a pause came between writes: the next one gives up
    bool m_pauseCut = false;    // a pause cancelled the write in flight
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
