// A serial port whose driver keeps an output queue of its own, as a USB adapter's driver does: a
// write is done once its bytes are in the queue (of the size the opening asks), the queue goes on
// to the line at the cutter's reading rate, the port's status tells what it holds, and the port's
// close drops what it still holds. The pseudo-terminal of the rig reports an empty queue and keeps every byte written to
// it, so the stations' tests put this port in front of it (the rig's cutter then reads at once
// what the queue lets go).
#pragma once

#include "cutting/output/DRV_O_SerialPort.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace cutrig {

class QueuedPort : public DRV_O_SerialPort
{
public:
    // Every serial opening of the cutting interface gets a queued port while one lives, whose
    // queue lets go of `rate` bytes a second.
    struct Installed
    {
        explicit Installed(unsigned rate)
        {
            Rate() = rate;
            DRV_O_SetSerialPortFactory([] { return std::unique_ptr<DRV_O_SerialPort>(new QueuedPort); });
        }
        ~Installed() { DRV_O_SetSerialPortFactory(nullptr); }
    };

    QueuedPort() : m_port(DRV_O_MakeWin32Port()), m_rate(Rate()) {}
    ~QueuedPort() override { Close(); }

    bool Open(int port) override
    {
        if (!m_port->Open(port))
            return false;
        m_stop = false;
        m_feeder = std::thread([this] { Feed(); });
        return true;
    }
    bool SetupComm(DWORD in, DWORD out) override
    {
        m_room = out;
        return m_port->SetupComm(in, out);
    }
    bool GetTimeouts(COMMTIMEOUTS* t) override { return m_port->GetTimeouts(t); }
    bool SetTimeouts(const COMMTIMEOUTS* t) override { return m_port->SetTimeouts(t); }
    bool GetState(DCB* dcb) override { return m_port->GetState(dcb); }
    bool SetState(DCB* dcb) override { return m_port->SetState(dcb); }
    bool ClearError(DWORD* errors, COMSTAT* stat) override
    {
        const bool ok = m_port->ClearError(errors, stat);
        std::lock_guard<std::mutex> lock(m_lock);
        stat->cbOutQue = DWORD(m_queue.size());
        return ok;
    }
    bool Write(const void* data, DWORD length, OVERLAPPED* ov, DWORD*) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_pending.assign(static_cast<const char*>(data), length);
        m_event = ov->hEvent;
        m_moved = 0;
        m_cut = false;
        Take();
        return true;
    }
    DWORD Wait(HANDLE written, HANDLE wake, DWORD ms) override
    {
        const HANDLE events[2] = {written, wake};
        return WaitForMultipleObjects(2, events, FALSE, ms);
    }
    bool Result(OVERLAPPED*, DWORD* written, bool wait) override
    {
        std::unique_lock<std::mutex> lock(m_lock);
        if (wait)
            m_done.wait(lock, [this] { return m_pending.empty(); });
        *written = m_moved;
        return m_pending.empty() && !m_cut;
    }
    void Cancel(OVERLAPPED*) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_pending.empty())
            return;
        m_pending.clear();
        m_cut = true;
        Done();
    }
    void Purge(DWORD flags) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (flags & PURGE_TXCLEAR)
            m_queue.clear();
    }
    void Close() override
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_stop = true;
            // What the queue still holds never reaches the line.
            m_queue.clear();
        }
        if (m_feeder.joinable())
            m_feeder.join();
        m_port->Close();
    }

private:
    static unsigned& Rate()
    {
        static unsigned rate = 3840;
        return rate;
    }
    // Under the lock: the write in flight into the queue as far as it has room.
    void Take()
    {
        const size_t n = std::min(m_pending.size(), m_room > m_queue.size() ? m_room - m_queue.size() : size_t(0));
        m_queue.append(m_pending, 0, n);
        m_pending.erase(0, n);
        m_moved += DWORD(n);
        if (m_pending.empty() && !m_cut)
            Done();
    }
    void Done()
    {
        if (m_event)
            SetEvent(m_event);
        m_event = nullptr;
        m_done.notify_all();
    }
    // The queue to the line at the rate, by the time gone (so a late turn catches up).
    void Feed()
    {
        HANDLE wrote = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        const DWORD start = GetTickCount();
        uint64_t fed = 0;
        for (;;) {
            std::string out;
            {
                std::lock_guard<std::mutex> lock(m_lock);
                if (m_stop)
                    break;
                const uint64_t due = uint64_t(GetTickCount() - start) * m_rate / 1000;
                if (m_queue.empty())
                    fed = due;  // an empty queue does not save up
                const size_t n = size_t(std::min<uint64_t>(due > fed ? due - fed : 0, m_queue.size()));
                out = m_queue.substr(0, n);
                m_queue.erase(0, n);
                fed += n;
                Take();
            }
            if (!out.empty()) {
                OVERLAPPED ov = {};
                ResetEvent(wrote);
                ov.hEvent = wrote;
                DWORD error = 0, n = 0;
                if (m_port->Write(out.data(), DWORD(out.size()), &ov, &error))
                    m_port->Result(&ov, &n, true);
            }
            Sleep(10);
        }
        CloseHandle(wrote);
    }

    std::unique_ptr<DRV_O_SerialPort> m_port;
    size_t m_room = 2048;
    unsigned m_rate;
    std::mutex m_lock;
    std::condition_variable m_done;
    std::string m_queue;    // written, not yet on the line
    std::string m_pending;  // the write in flight, not yet in the queue
    HANDLE m_event = nullptr;
    DWORD m_moved = 0;
    bool m_cut = false;
    bool m_stop = false;
    std::thread m_feeder;
};

}  // namespace cutrig
