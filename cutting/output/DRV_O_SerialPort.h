// The serial calls of the output channel, behind a small interface: the product uses the
// Win32 port; tests put in a fake where a pseudo-terminal cannot show a path (a full output
// queue, a short write, a refused port state, a cutter that never drains).
#pragma once

#include "common/SvExport.h"

#include <windows.h>

#include <cstdint>
#include <memory>

class DRV_O_SerialPort
{
public:
    virtual ~DRV_O_SerialPort() {}
    virtual bool Open(int port) = 0;  // COM1..COM8, overlapped
    virtual bool SetupComm(DWORD in, DWORD out) = 0;
    virtual bool GetTimeouts(COMMTIMEOUTS* t) = 0;
    virtual bool SetTimeouts(const COMMTIMEOUTS* t) = 0;
    virtual bool GetState(DCB* dcb) = 0;
    virtual bool SetState(DCB* dcb) = 0;
    virtual bool ClearError(DWORD* errors, COMSTAT* stat) = 0;
    // Starts an overlapped write; false with the error in *error unless it is pending.
    virtual bool Write(const void* data, DWORD length, OVERLAPPED* ov, DWORD* error) = 0;
    // Waits until the write's event or the wake event is signalled, or ms pass:
    // WAIT_OBJECT_0 (written), WAIT_OBJECT_0 + 1 (woken), WAIT_TIMEOUT or WAIT_FAILED.
    virtual DWORD Wait(HANDLE written, HANDLE wake, DWORD ms) = 0;
    virtual bool Result(OVERLAPPED* ov, DWORD* written, bool wait) = 0;
    virtual void Cancel(OVERLAPPED* ov) = 0;
    virtual void Purge(DWORD flags) = 0;
    virtual void Close() = 0;
    // Milliseconds of the close deadline's clock.
    virtual DWORD Now() { return GetTickCount(); }
    virtual void Pause() { Sleep(10); }
};

// The Win32 port.
SVCA_API std::unique_ptr<DRV_O_SerialPort> DRV_O_MakeWin32Port();

// Tests replace the port every serial opening gets (null: the Win32 port), also the stations'
// tests, whose cutting interface is the library's.
typedef std::unique_ptr<DRV_O_SerialPort> (*DRV_O_SerialPortFactory)();
SVCA_API void DRV_O_SetSerialPortFactory(DRV_O_SerialPortFactory factory);
