// The tablet port: serial line or Wintab context.
#include "tablet/DRV_Tablet.h"
#include <cstdio>
#include <cstring>

namespace {

// Talks to the tablet through a serial port or a Wintab context, with mode_ deciding which of the
// two the methods of DRV_Tablet serve. Serial calls go through a TabletPortApi; this
// implementation makes overlapped transfers look blocking while letting an event end a read. Open
// configures the port and saves its time-outs for Close to put back, and OpenWintab scales the
// device's axes and opens a context. Read and ReadByte share a read-ahead buffer that must be
// emptied whenever the driver's queue is. Transfer failures are thrown as Error_Event, while a
// closed port gives false.
class Win32PortApi : public TabletPortApi {
public:
    HANDLE Open(const char* name) override
    {
        // The share mode 0 takes the port exclusively. The overlapped flag is what allows Transfer
        // to wait for the cancel event at the same time.
        return CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED,
                           nullptr);
    }
    BOOL Close(HANDLE h) override { return CloseHandle(h); }
    BOOL GetState(HANDLE h, DCB* dcb) override { return GetCommState(h, dcb); }
    BOOL SetState(HANDLE h, DCB* dcb) override { return SetCommState(h, dcb); }
    BOOL GetTimeouts(HANDLE h, COMMTIMEOUTS* t) override { return GetCommTimeouts(h, t); }
    BOOL SetTimeouts(HANDLE h, COMMTIMEOUTS* t) override { return SetCommTimeouts(h, t); }
    BOOL Setup(HANDLE h, DWORD in, DWORD out) override { return SetupComm(h, in, out); }
    BOOL Purge(HANDLE h, DWORD flags) override { return PurgeComm(h, flags); }
    BOOL ClearError(HANDLE h, DWORD* errors, COMSTAT* stat) override { return ClearCommError(h, errors, stat); }
    BOOL ModemStatus(HANDLE h, DWORD* status) override { return GetCommModemStatus(h, status); }
    BOOL Read(HANDLE h, void* buffer, DWORD n, DWORD* got, HANDLE cancel) override
    {
        return Transfer(h, buffer, n, got, cancel, false);
    }
    BOOL Write(HANDLE h, const void* buffer, DWORD n, DWORD* written) override
    {
        // The cast is harmless because WriteFile only reads the buffer. No cancel event is passed,
        // so CancelRead does not end a write.
        return Transfer(h, const_cast<void*>(buffer), n, written, nullptr, true);
    }
    BOOL Flush(HANDLE h) override { return FlushFileBuffers(h); }

private:
    // Overlapped transfer waited for together with the cancel event; a cancelled one is ended
    // (CancelIoEx and its completion) before the buffer goes.
    static BOOL Transfer(HANDLE h, void* buffer, DWORD n, DWORD* done, HANDLE cancel, bool write)
    {
        *done = 0;
        OVERLAPPED ov = {};
        // Manual reset keeps the event signalled after the wait has seen it, so the completion can
        // still be queried.
        ov.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        if (!ov.hEvent)
            return FALSE;
        BOOL ok = write ? WriteFile(h, buffer, n, nullptr, &ov) : ReadFile(h, buffer, n, nullptr, &ov);
        if (!ok && GetLastError() == ERROR_IO_PENDING) {
            // The completion stands first because the wait reports the lowest signalled index: a
            // transfer that finished just as the cancel came still counts as done.
            HANDLE waits[2] = {ov.hEvent, cancel};
            const DWORD w = WaitForMultipleObjects(cancel ? 2 : 1, waits, FALSE, INFINITE);
            if (w != WAIT_OBJECT_0) {
                CancelIoEx(h, &ov);
                // Waits until the system has let go of the OVERLAPPED and the buffer; both may be
                // on a stack that disappears after the return.
                GetOverlappedResult(h, &ov, done, TRUE);
                CloseHandle(ov.hEvent);
                // Set after CloseHandle, which could change the error that the caller copies into
                // status_.
                SetLastError(ERROR_OPERATION_ABORTED);
                return FALSE;
            }
            ok = GetOverlappedResult(h, &ov, done, FALSE);
        } else if (ok) {
            // The transfer was started without a count pointer, so even one that finished at once
            // gets its byte count here.
            ok = GetOverlappedResult(h, &ov, done, FALSE);
        }
        // A transfer that the port's time-out ended is no failure: Windows completes it with
        // the bytes moved so far, Wine fails it with ERROR_TIMEOUT and the same count. Both
        // come back as done, and the caller sees a short count (a time-out).
        if (!ok && GetLastError() == ERROR_TIMEOUT)
            ok = TRUE;
        const DWORD error = GetLastError();
        CloseHandle(ov.hEvent);
        SetLastError(error);
        return ok;
    }
};

// Must stay in ascending order, since SetPort takes the first rate that is not below the wanted
// one.
const DWORD BAUDS[] = {300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 57600, 115200, 128000, 256000};

}  // namespace

std::unique_ptr<TabletPortApi> MakeWin32PortApi()
{
    return std::unique_ptr<TabletPortApi>(new Win32PortApi());
}

DRV_Tablet::DRV_Tablet(std::unique_ptr<TabletPortApi> api) : api_(api ? std::move(api) : MakeWin32PortApi())
{
    std::memset(&dcb_, 0, sizeof dcb_);
    dcb_.DCBlength = sizeof dcb_;
    std::memset(&saved_, 0, sizeof saved_);
    std::memset(&stat_, 0, sizeof stat_);
    // Manual reset, so a cancel stays in force until ResetCancel.
    cancel_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
}

DRV_Tablet::~DRV_Tablet()
{
    if (IsOpen())
        Close();
    if (cancel_)
        CloseHandle(cancel_);
}

bool DRV_Tablet::SetPort(int port, int baud, int dataBits, int parity, int stopBits)
{
    if (mode_ == MODE_WINTAB)
        return false;
    // A number outside 1 to 8 becomes port 1, except a negative one, which keeps the port set
    // before.
    if (port >= 1 && port <= 8)
        port_ = uint32_t(port);
    else if (port >= 0)
        port_ = 1;
    dataBits_ = (dataBits == 7 || dataBits == 8) ? uint32_t(dataBits) : 8;
    // Stays in force for a negative rate or one above 256000. Other rates are rounded up to the
    // table: 10000 gives 14400.
    baud_ = 9600;
    for (DWORD b : BAUDS) {
        if (baud >= 0 && DWORD(baud) <= b) {
            baud_ = b;
            break;
        }
    }
    // The argument's numbering differs from the DCB's: here 1 is even and 2 is odd, while the DCB
    // has odd as 1 and even as 2.
    parity_ = parity == 1 ? EVENPARITY : parity == 2 ? ODDPARITY : NOPARITY;
    stopBits_ = stopBits == 1 ? ONESTOPBIT : TWOSTOPBITS;
    return IsOpen() ? Apply() : true;
}

// Stores the values unchecked in the DCB's own coding, unlike SetPort: a stopBits of 0 means one
// stop bit here, and a parity of 1 means odd. An open port takes them at once, a closed one at the
// next Open.
bool DRV_Tablet::SetPortRaw(int port, int baud, int dataBits, int parity, int stopBits)
{
    if (mode_ == MODE_WINTAB)
        return false;
    port_ = uint32_t(port);
    baud_ = uint32_t(baud);
    dataBits_ = uint32_t(dataBits);
    parity_ = uint32_t(parity);
    stopBits_ = uint32_t(stopBits);
    return IsOpen() ? Apply() : true;
}

// Only fills dcb_; nothing reaches the port until the caller passes it to SetState.
void DRV_Tablet::ApplyDcbSettings()
{
    dcb_.DCBlength = sizeof dcb_;
    dcb_.BaudRate = baud_;
    dcb_.fBinary = 1;
    dcb_.fParity = parity_ != 0 ? 1 : 0;
    // Sending waits for both CTS and DSR, and with fDsrSensitivity bytes that arrive while DSR is
    // low are dropped.
    dcb_.fOutxCtsFlow = 1;
    dcb_.fOutxDsrFlow = 1;
    dcb_.fDtrControl = DTR_CONTROL_ENABLE;
    dcb_.fDsrSensitivity = 1;
    // XON/XOFF and null stripping stay off so that binary data passes through unchanged.
    dcb_.fOutX = 0;
    dcb_.fInX = 0;
    dcb_.fErrorChar = 0;
    dcb_.fNull = 0;
    dcb_.fRtsControl = RTS_CONTROL_ENABLE;
    dcb_.fAbortOnError = 0;
    dcb_.ByteSize = BYTE(dataBits_);
    dcb_.Parity = BYTE(parity_);
    dcb_.StopBits = BYTE(stopBits_);
}

bool DRV_Tablet::Apply()
{
    ApplyDcbSettings();
    if (!api_->SetState(handle_, &dcb_)) {
        status_ = GetLastError();
        return false;
    }
    api_->Pause(300);
    // Bytes received around the change may have been read with the old settings, so errors and
    // queues are cleared after the pause, not before it.
    ClearError();
    Purge();
    return true;
}

bool DRV_Tablet::Open()
{
    status_ = 0;
    if (IsOpen()) {
        status_ = STATUS_ALREADY_OPEN;
        return false;
    }
    mode_ = MODE_SERIAL;
    char name[32];
    // The device namespace form reaches ports beyond COM9 too.
    snprintf(name, sizeof name, "\\\\.\\COM%u", unsigned(port_));
    handle_ = api_->Open(name);
    if (handle_ == INVALID_HANDLE_VALUE) {
        status_ = GetLastError();
        return false;
    }
    // Read first so that the DCB members ApplyDcbSettings does not set keep the driver's values.
    if (!api_->GetState(handle_, &dcb_)) {
        status_ = GetLastError();
        return false;
    }
    ApplyDcbSettings();
    if (!api_->SetState(handle_, &dcb_)) {
        status_ = GetLastError();
        return false;
    }
    api_->Pause(200);
    if (!IsReady())
        return false;
    if (!api_->GetTimeouts(handle_, &saved_)) {
        status_ = GetLastError();
        return false;
    }
    // The interval and per-byte members stay zero, so the constant alone limits a whole request
    // whatever its length. If it is 0 too, a read has no time limit.
    COMMTIMEOUTS t = {};
    t.ReadTotalTimeoutConstant = readTimeout_;
    t.WriteTotalTimeoutConstant = writeTimeout_;
    if (!api_->SetTimeouts(handle_, &t)) {
        status_ = GetLastError();
        return false;
    }
    if (!api_->Setup(handle_, inQueue_, 512)) {
        status_ = GetLastError();
        return false;
    }
    // Whatever arrives during this pause is thrown away by the purge, so the first read starts
    // with an empty queue.
    api_->Pause(1200);
    Purge();
    ClearError();
    return true;
}

bool DRV_Tablet::OpenWith(int port, int baud, int dataBits, int parity, int stopBits)
{
    SetPortRaw(port, baud, dataBits, parity, stopBits);
    return Open();
}

bool DRV_Tablet::Close()
{
    if (mode_ == MODE_SERIAL && handle_ != INVALID_HANDLE_VALUE) {
        // Needs the handle still open: the queues are emptied and the time-outs found by Open are
        // restored before it is closed.
        ClearError();
        Purge();
        if (!api_->SetTimeouts(handle_, &saved_)) {
            status_ = GetLastError();
            return false;
        }
    }
    if (handle_ != INVALID_HANDLE_VALUE)
        api_->Close(handle_);
    if (context_)
        WTClose(context_);
    handle_ = INVALID_HANDLE_VALUE;
    aheadAt_ = aheadFill_ = 0;
    context_ = nullptr;
    return true;
}

// Looks only at the handle that belongs to the current mode.
bool DRV_Tablet::IsOpen() const
{
    return mode_ == MODE_WINTAB ? context_ != nullptr : handle_ != INVALID_HANDLE_VALUE;
}

bool DRV_Tablet::IsReady()
{
    status_ = 0;
    if (mode_ == MODE_WINTAB)
        return WTInfoA(0, 0, nullptr) != 0;
    if (handle_ == INVALID_HANDLE_VALUE)
        return false;
    DWORD modem = 0;
    // A port that cannot report its modem lines counts as ready; otherwise DSR has to be on.
    if (!api_->ModemStatus(handle_, &modem))
        return true;
    return (modem & MS_DSR_ON) != 0;
}

void DRV_Tablet::ClearError()
{
    if (mode_ != MODE_SERIAL || handle_ == INVALID_HANDLE_VALUE)
        return;
    DWORD errors = 0;
    api_->ClearError(handle_, &errors, nullptr);
    // Holds the line error bits here, not a GetLastError code; 0 means that none were reported.
    status_ = errors;
}

void DRV_Tablet::Purge()
{
    if (mode_ != MODE_SERIAL || handle_ == INVALID_HANDLE_VALUE)
        return;
    // Bytes read ahead have already left the driver's queue, so purging the port alone would still
    // deliver old data.
    aheadAt_ = aheadFill_ = 0;
    if (!api_->Purge(handle_, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR))
        status_ = GetLastError();
}

// Returns a pointer to the member stat_, which the next call overwrites, or null if there is no
// open serial port or the query fails. Asking also clears the port's line errors and moves them to
// status_.
const COMSTAT* DRV_Tablet::GetComStat()
{
    if (mode_ != MODE_SERIAL || handle_ == INVALID_HANDLE_VALUE)
        return nullptr;
    DWORD errors = 0;
    if (!api_->ClearError(handle_, &errors, &stat_)) {
        status_ = GetLastError();
        return nullptr;
    }
    status_ = errors;
    return &stat_;
}

// Write pauses for these times before sending and after the flush; 0 means no pause.
void DRV_Tablet::SetDelays(uint32_t before, uint32_t after)
{
    pauseBefore_ = before;
    pauseAfter_ = after;
}

// The values are kept for a later Open and applied at once to an open port. saved_ is left alone,
// so Close still restores what Open found.
void DRV_Tablet::SetTimeouts(uint32_t read, uint32_t write)
{
    if (mode_ != MODE_SERIAL)
        return;
    readTimeout_ = read;
    writeTimeout_ = write;
    if (handle_ != INVALID_HANDLE_VALUE) {
        COMMTIMEOUTS t = {};
        t.ReadTotalTimeoutConstant = readTimeout_;
        t.WriteTotalTimeoutConstant = writeTimeout_;
        api_->SetTimeouts(handle_, &t);
    }
}

void DRV_Tablet::SetInQueue(uint32_t size)
{
    if (mode_ != MODE_SERIAL)
        return;
    inQueue_ = size;
    if (handle_ != INVALID_HANDLE_VALUE) {
        // Pending input is lost when the queue changes size, including the bytes read ahead.
        Purge();
        api_->Setup(handle_, inQueue_, 512);
        Purge();
        ClearError();
    }
}

// The event stays signalled, so a waiting read and later ones that have to wait fail with
// ERROR_OPERATION_ABORTED until ResetCancel is called.
void DRV_Tablet::CancelRead()
{
    if (cancel_)
        SetEvent(cancel_);
}

void DRV_Tablet::ResetCancel()
{
    if (cancel_)
        ResetEvent(cancel_);
}

// Fetches what is waiting in one request and hands it out byte by byte, which saves a port call
// for each byte. It throws on a failed read or a time-out.
bool DRV_Tablet::ReadByte(uint8_t* out)
{
    if (aheadAt_ < aheadFill_) {
        *out = ahead_[aheadAt_++];
        return true;
    }
    aheadAt_ = aheadFill_ = 0;
    if (mode_ != MODE_SERIAL || handle_ == INVALID_HANDLE_VALUE)
        return Read(out, 1);
    DWORD n = 1;
    // Asking for no more than is queued lets the read finish without running into the time-out.
    // With 5 bytes waiting it asks for 5, and the next four calls are served from ahead_; with
    // none it asks for 1 and returns at the first byte.
    if (const COMSTAT* stat = GetComStat())
        n = stat->cbInQue == 0 ? 1 : stat->cbInQue < sizeof ahead_ ? stat->cbInQue : DWORD(sizeof ahead_);
    // GetComStat may have left line errors here, which are not the result of this read.
    status_ = 0;
    DWORD got = 0;
    if (!api_->Read(handle_, ahead_, n, &got, cancel_)) {
        status_ = GetLastError();
        throw Error_Event::TERead();
    }
    if (got == 0)
        throw Error_Event::TETimeOut();
    aheadFill_ = got;
    *out = ahead_[aheadAt_++];
    return true;
}

// In Wintab mode the buffer receives a record of 14 bytes: the marker at 0, x at 1, y at 5, the
// pressed flag at 9 and the button number at 10. In serial mode it receives n raw bytes, or the
// call throws.
bool DRV_Tablet::Read(void* buffer, int n)
{
    status_ = 0;
    if (n < 0)
        throw Error_Event::TERead();
    if (mode_ == MODE_WINTAB) {
        if (!context_)
            return false;
        if (n >= 15)
            throw Error_Event::TERead();
        uint8_t* record = static_cast<uint8_t*>(buffer);
        // The marker changes to WT_MARKER_PACKET only after the other fields are filled, so a call
        // that throws in between leaves the record marked as empty.
        record[0] = WT_MARKER_NONE;
        WT_PACKET packet = {};
        // Does not wait: an empty packet queue is reported as a time-out straight away.
        if (WTPacketsGet(context_, 1, &packet) < 1)
            throw Error_Event::TETimeOut();
        if (n < WT_RECORD_SIZE)
            throw Error_Event::TERead();
        const LONG x = packet.pkX, y = packet.pkY;
        const uint8_t pressed = packet.pkButtons ? 1 : 0;
        uint32_t button = 0;
        // The lowest set bit wins, so a mask of 12 gives button 2. With no button down the number
        // is also 0, and only the pressed flag tells the two apart.
        for (uint32_t b = 0; b < 32; ++b) {
            if (packet.pkButtons & (1u << b)) {
                button = b;
                break;
            }
        }
        // Copied bytewise because the offsets 1, 5 and 10 are not aligned for 32-bit values.
        std::memcpy(record + 1, &x, 4);
        std::memcpy(record + 5, &y, 4);
        record[9] = pressed;
        std::memcpy(record + 10, &button, 4);
        record[0] = WT_MARKER_PACKET;
        return true;
    }
    if (handle_ == INVALID_HANDLE_VALUE)
        return false;
    // What ReadByte brought ahead comes first.
    uint8_t* to = static_cast<uint8_t*>(buffer);
    int have = 0;
    // These bytes are older than those in the driver's queue, so they must come first to keep the
    // order.
    while (have < n && aheadAt_ < aheadFill_)
        to[have++] = ahead_[aheadAt_++];
    if (have == n)
        return true;
    DWORD got = 0;
    if (!api_->Read(handle_, to + have, DWORD(n - have), &got, cancel_)) {
        status_ = GetLastError();
        throw Error_Event::TERead();
    }
    // The bytes that did arrive are already in the buffer and gone from the queue, so a repeated
    // call continues after them.
    if (got < DWORD(n - have))
        throw Error_Event::TETimeOut();
    return true;
}

bool DRV_Tablet::Write(const void* buffer, int n)
{
    status_ = 0;
    if (!IsOpen())
        return false;
    if (mode_ == MODE_WINTAB)
        return true;
    if (pauseBefore_ > 0)
        api_->Pause(pauseBefore_);
    DWORD written = 0;
    if (!api_->Write(handle_, buffer, DWORD(n), &written)) {
        status_ = GetLastError();
        throw Error_Event::TEWrite();
    }
    if (written < DWORD(n)) {
        // A partly sent request is a write error, while one of which nothing left is a time-out.
        if (written > 0)
            throw Error_Event::TEWrite();
        throw Error_Event::TETimeOut();
    }
    // Waits until the bytes have gone out, so that the pause after it does not start while they
    // are still queued.
    if (!api_->Flush(handle_)) {
        status_ = GetLastError();
        throw Error_Event::TEWrite();
    }
    if (pauseAfter_ >= 1)
        api_->Pause(pauseAfter_);
    return true;
}

bool DRV_Tablet::Reconfigure(int port, int baud, int dataBits, int parity, int stopBits)
{
    SetPort(port, baud, dataBits, parity, stopBits);
    return Open();
}

// Gives the factor from tablet counts to thousandths of an inch in 16.16 fixed point, dividing by
// long division in base 256. For 2540 lines per inch the whole part is 0, the first step yields
// 100 and the second 201, so the result is 100 * 256 + 201 = 25801, about 0.3937.
uint32_t DRV_Tablet::WintabScale(FIX32 r, UINT units)
{
    if (r == 0)
        return 0;
    // 1000 / r in 16.16 fixed point, in unsigned 32-bit steps.
    uint32_t q = (65536000u / r) << 16;
    uint32_t rest = 65536000u % r;
    uint32_t d = r;
    // Below 256 lines per unit the remainder is under 24 bits and can be shifted without overflow;
    // above that the divisor is shortened instead. Either way the divisor then fits in 24 bits,
    // which the shift in the second step needs.
    if ((d >> 16) < 256)
        rest <<= 8;
    else
        d >>= 8;
    q += (rest / d) << 8;
    rest = (rest % d) << 8;
    q += rest / d;
    // 25801 / 65536 is 1 / 2.54, which turns thousandths of a centimetre into thousandths of an
    // inch. Whole and fractional parts are multiplied separately to stay within 32 bits.
    if (units == TU_CENTIMETERS)
        q = (((q & 0xFFFFu) * 25801u) >> 16) + (q >> 16) * 25801u;
    return q;
}

// Drops the 16 fraction bits after multiplying: a scale of 25801 and an extent of 50800 counts
// give 19999.
LONG DRV_Tablet::WintabOutExtent(uint32_t scale, LONG inExtent)
{
    // 64 bits: the 32-bit product wraps for a wide tablet. Positions beyond 16 bits are never
    // passed on, so the extent is held within them rather than wrapped.
    const int64_t product = (int64_t(scale) * int64_t(inExtent)) >> 16;
    return LONG(product < 0 ? 0 : product > 65535 ? 65535 : product);
}

bool DRV_Tablet::OpenWintab(HWND window)
{
    status_ = 0;
    if (IsOpen()) {
        status_ = STATUS_ALREADY_OPEN;
        return false;
    }
    mode_ = MODE_WINTAB;
    if (WTInfoA(0, 0, nullptr) == 0)
        return false;
    // Every answer is asked for its size first and read only into a buffer of exactly that size.
    auto infoExact = [](UINT cat, UINT idx, void* out, UINT size) {
        return WTInfoA(cat, idx, nullptr) == size && WTInfoA(cat, idx, out) == size;
    };
    // Replaces any earlier report in the current directory. If it cannot be created, the lines are
    // skipped and opening goes on.
    HANDLE report = CreateFileA("wintab.rep", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    auto line = [report](const char* text) {
        if (report == INVALID_HANDLE_VALUE)
            return;
        DWORD w = 0;
        WriteFile(report, text, DWORD(strlen(text)), &w, nullptr);
        WriteFile(report, "\r\n", 2, &w, nullptr);
    };
    // Failures are only noted here, so the report is still completed before the result is
    // returned.
    bool ok = true;
    UINT device = 0;
    WT_AXIS ax = {}, ay = {};
    if (!infoExact(WTI_DEFCONTEXT, CTX_DEVICE, &device, sizeof device) ||
        !infoExact(WTI_DEVICES + device, DVC_X, &ax, sizeof ax) ||
        !infoExact(WTI_DEVICES + device, DVC_Y, &ay, sizeof ay))
        ok = false;
    char text[300];
    char id[256] = {};
    const UINT idSize = WTInfoA(WTI_INTERFACE, IFC_WINTABID, nullptr);
    if (idSize > 0 && idSize <= sizeof id)
        WTInfoA(WTI_INTERFACE, IFC_WINTABID, id);
    id[sizeof id - 1] = 0;
    snprintf(text, sizeof text, "ID: %s", id);
    line(text);
    char name[256] = {};
    const UINT nameSize = WTInfoA(WTI_DEVICES + device, DVC_NAME, nullptr);
    if (nameSize > 0 && nameSize <= sizeof name)
        WTInfoA(WTI_DEVICES + device, DVC_NAME, name);
    name[sizeof name - 1] = 0;
    snprintf(text, sizeof text, "DEV NAME: %s", name);
    line(text);
    UINT cursors = 0;
    infoExact(WTI_INTERFACE, IFC_NCURSORS, &cursors, sizeof cursors);
    snprintf(text, sizeof text, "NUM CURS: %d", int(cursors));
    line(text);
    UINT active = 0;
    // Stops at the first active cursor. If there is none, active ends equal to cursors and the
    // button count below is not asked for.
    for (; active < cursors; ++active) {
        BOOL isActive = FALSE;
        if (infoExact(WTI_CURSORS + active, CSR_ACTIVE, &isActive, sizeof isActive) && isActive)
            break;
    }
    // Lies outside 1 to 16 on purpose of the check below, so an unanswered query ends as 16
    // buttons.
    BYTE count = 255;
    if (active < cursors)
        infoExact(WTI_CURSORS + active, CSR_BUTTONS, &count, sizeof count);
    snprintf(text, sizeof text, "Act CURS: %d", int(active));
    line(text);
    snprintf(text, sizeof text, "Num butts: %d", int(count));
    line(text);
    buttons_ = (count >= 1 && count <= 16) ? count : 16;

    if (ok && (ax.axResolution == 0 || ay.axResolution == 0))
        ok = false;  // the scale divides by it
    WT_LOGCONTEXTA ctx = {};
    // The exact size check also rejects a driver whose context structure differs in length from
    // this one.
    if (ok && !infoExact(WTI_DEFCONTEXT, 0, &ctx, sizeof ctx))
        ok = false;
    if (ok) {
        scaleX_ = WintabScale(ax.axResolution, ax.axUnits);
        scaleY_ = WintabScale(ay.axResolution, ay.axUnits);
        lstrcpynA(ctx.lcName, "Velmont Tablet Drv", sizeof ctx.lcName);
        ctx.lcMsgBase = 0x7FF0;
        // Wintab packs just the fields chosen here into each packet, so WT_PACKET must match this
        // mask.
        ctx.lcPktData = WT_PACKET_DATA;
        ctx.lcPktMode = 0;
        ctx.lcMoveMask = WT_PACKET_DATA;
        // All bits are set so that pressing or releasing any button produces a packet.
        ctx.lcBtnDnMask = 0xFFFFFFFFu;
        ctx.lcBtnUpMask = 0xFFFFFFFFu;
        ctx.lcOutOrgX = 0;
        ctx.lcOutOrgY = 0;
        // The output range is the input range times the scale, so packets arrive already converted
        // and Read needs no arithmetic on them.
        ctx.lcOutExtX = WintabOutExtent(scaleX_, ctx.lcInExtX);
        ctx.lcOutExtY = WintabOutExtent(scaleY_, ctx.lcInExtY);
        context_ = WTOpenA(window, &ctx, TRUE);
        if (!context_) {
            ok = false;
        } else {
            WTEnable(context_, TRUE);
            // Puts this context on top of overlapping ones, so that it is first to receive the
            // packets.
            WTOverlap(context_, TRUE);
        }
    }
    if (report != INVALID_HANDLE_VALUE)
        CloseHandle(report);
    return ok;
}
