// The Win32 port under a channel whose clock runs kFast times as fast: every wait of the channel
// for the cutter (a write's time-out, the end of a stopped run, the close's drain) takes that much
// less time. For the tests that wait such a time out where its length is not what they test.
#pragma once

#include "cutting/output/DRV_O_SerialPort.h"

#include <windows.h>

#include <memory>

namespace cutrig {

class FastClockPort : public DRV_O_SerialPort
{
public:
    static constexpr DWORD kFast = 50;
    // Every serial opening of the cutting interface gets such a port while one lives.
    struct Installed
    {
        Installed()
        {
            DRV_O_SetSerialPortFactory([] { return std::unique_ptr<DRV_O_SerialPort>(new FastClockPort); });
        }
        ~Installed() { DRV_O_SetSerialPortFactory(nullptr); }
    };

    FastClockPort() : m_port(DRV_O_MakeWin32Port()) {}
    bool Open(int port) override { return m_port->Open(port); }
    bool SetupComm(DWORD in, DWORD out) override { return m_port->SetupComm(in, out); }
    bool GetTimeouts(COMMTIMEOUTS* t) override { return m_port->GetTimeouts(t); }
    bool SetTimeouts(const COMMTIMEOUTS* t) override { return m_port->SetTimeouts(t); }
    bool GetState(DCB* dcb) override { return m_port->GetState(dcb); }
    bool SetState(DCB* dcb) override { return m_port->SetState(dcb); }
    bool ClearError(DWORD* errors, COMSTAT* stat) override { return m_port->ClearError(errors, stat); }
    bool Write(const void* data, DWORD length, OVERLAPPED* ov, DWORD* error) override
    {
        return m_port->Write(data, length, ov, error);
    }
    DWORD Wait(HANDLE written, HANDLE wake, DWORD ms) override
    {
        return m_port->Wait(written, wake, ms == INFINITE ? ms : ms / kFast);
    }
    bool Result(OVERLAPPED* ov, DWORD* written, bool wait) override { return m_port->Result(ov, written, wait); }
    void Cancel(OVERLAPPED* ov) override { m_port->Cancel(ov); }
    void Purge(DWORD flags) override { m_port->Purge(flags); }
    void Close() override { m_port->Close(); }
    DWORD Now() override { return GetTickCount() * kFast; }

private:
    std::unique_ptr<DRV_O_SerialPort> m_port;
};

}  // namespace cutrig
