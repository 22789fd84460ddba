// The tablet module's port: a serial port opened and configured with the Win32 communications
// functions, or a Wintab context for the module window. Read and write failures are thrown as
// the nested Error_Event classes.
#pragma once
#include "common/SvExport.h"
#include "tablet/Wintab.h"
#include <windows.h>
#include <atomic>
#include <cstdint>
#include <memory>

// The Win32 calls the port makes on a serial line. The product uses the real ones; tests put in
// a fake where a pseudo-terminal cannot show a setting.
class DIGITISE_API TabletPortApi {
public:
    virtual ~TabletPortApi() = default;
    virtual HANDLE Open(const char* name) = 0;  // INVALID_HANDLE_VALUE on failure
    virtual BOOL Close(HANDLE h) = 0;
    virtual BOOL GetState(HANDLE h, DCB* dcb) = 0;
    virtual BOOL SetState(HANDLE h, DCB* dcb) = 0;
    virtual BOOL GetTimeouts(HANDLE h, COMMTIMEOUTS* t) = 0;
    virtual BOOL SetTimeouts(HANDLE h, COMMTIMEOUTS* t) = 0;
    virtual BOOL Setup(HANDLE h, DWORD in, DWORD out) = 0;
    virtual BOOL Purge(HANDLE h, DWORD flags) = 0;
    virtual BOOL ClearError(HANDLE h, DWORD* errors, COMSTAT* stat) = 0;
    virtual BOOL ModemStatus(HANDLE h, DWORD* status) = 0;
    // Reads up to n bytes within the port's time-outs; returns early (FALSE, ERROR_OPERATION_
    // ABORTED) when cancel is signalled.
    virtual BOOL Read(HANDLE h, void* buffer, DWORD n, DWORD* got, HANDLE cancel) = 0;
    virtual BOOL Write(HANDLE h, const void* buffer, DWORD n, DWORD* written) = 0;
    virtual BOOL Flush(HANDLE h) = 0;
    virtual void Pause(DWORD ms) { Sleep(ms); }
};

// The real calls, with overlapped reads so that a stop reaches a blocked read at once.
DIGITISE_API std::unique_ptr<TabletPortApi> MakeWin32PortApi();

class DIGITISE_API DRV_Tablet {
public:
    struct Error_Event {
        struct TETimeOut {};
        struct TERead {};
        struct TEWrite {};
    };
    enum : uint32_t { MODE_SERIAL = 0, MODE_WINTAB = 1 };
    enum : uint32_t { STATUS_ALREADY_OPEN = 4 };
    static const uint8_t WT_MARKER_PACKET = 0xAF;
    static const uint8_t WT_MARKER_NONE = 0xFF;
    static const int WT_RECORD_SIZE = 14;

    explicit DRV_Tablet(std::unique_ptr<TabletPortApi> api = nullptr);
    ~DRV_Tablet();
    DRV_Tablet(const DRV_Tablet&) = delete;
    DRV_Tablet& operator=(const DRV_Tablet&) = delete;

    bool SetPort(int port, int baud, int dataBits, int parity, int stopBits);
    bool SetPortRaw(int port, int baud, int dataBits, int parity, int stopBits);
    bool Open();
    bool OpenWith(int port, int baud, int dataBits, int parity, int stopBits);
    bool OpenWintab(HWND window);
    bool Close();
    bool IsOpen() const;
    bool IsReady();
    void ClearError();
    void Purge();
    const COMSTAT* GetComStat();
    void SetDelays(uint32_t before, uint32_t after);
    void SetTimeouts(uint32_t read, uint32_t write);
    void SetInQueue(uint32_t size);
    bool Read(void* buffer, int n);
    // One byte of the line: from what an earlier call brought beyond it, else everything the
    // input queue holds (up to 64 bytes), or, when it holds nothing, the next byte as it comes.
    // Time-outs, CancelRead and the exceptions are those of Read; Read gives what was brought
    // ahead first, a purge or a close drops it. One overlapped read per byte fell behind a
    // streaming tablet.
    bool ReadByte(uint8_t* out);
    bool Write(const void* buffer, int n);
    bool Reconfigure(int port, int baud, int dataBits, int parity, int stopBits);
    uint32_t GetButtons() const { return buttons_; }
    uint32_t GetStatus() const { return status_; }
    uint32_t GetMode() const { return mode_; }
    uint32_t GetPortNumber() const { return port_; }
    const DCB& GetDcb() const { return dcb_; }
    uint32_t GetScaleX() const { return scaleX_; }
    uint32_t GetScaleY() const { return scaleY_; }
    // Sleeps through the port's calls (so tests see the pauses).
    void Pause(DWORD ms) { api_->Pause(ms); }
    // Wakes a read that waits on the line (a stop of the reader); reads fail until ResetCancel.
    void CancelRead();
    void ResetCancel();

    // 16.16 output scale of a Wintab axis: 1000 divided by the axis resolution, converted from
    // centimetres for axes in centimetres. 0 for a resolution of 0.
    static uint32_t WintabScale(FIX32 resolution, UINT units);
    // ((scale * extent) >> 16) in 64 bits, held within 0..65535.
    static LONG WintabOutExtent(uint32_t scale, LONG inExtent);

private:
    bool Apply();
    void ApplyDcbSettings();

    std::unique_ptr<TabletPortApi> api_;
    DCB dcb_;
    uint32_t inQueue_ = 2048;
    uint32_t port_ = 1;
    uint32_t pauseBefore_ = 0;
    uint32_t pauseAfter_ = 0;
    uint32_t readTimeout_ = 10000;
    uint32_t writeTimeout_ = 3000;
    uint32_t baud_ = 9600;
    uint32_t dataBits_ = 8;
    uint32_t parity_ = 0;
    uint32_t stopBits_ = 2;
    COMMTIMEOUTS saved_;
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    uint32_t status_ = 0;
    COMSTAT stat_;
    uint32_t mode_ = MODE_SERIAL;
    HCTX context_ = nullptr;
    uint32_t scaleX_ = 0;
    uint32_t scaleY_ = 0;
    uint32_t buttons_ = 0;
    HANDLE cancel_ = nullptr;  // manual-reset event set by CancelRead
    uint8_t ahead_[64] = {};     // bytes ReadByte read beyond the one it gave
    uint32_t aheadAt_ = 0;
    uint32_t aheadFill_ = 0;
};
