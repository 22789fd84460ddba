// The serial tablet through the reader thread on the pseudo-terminal rig's COM6, played by
// tablet/tests/tablet_peer.py (start it with common/tests/support/pty_rig.py start --port COM6
// --peer tablet/tests/tablet_peer.py): the latency from the script's write to the handled
// message (its p95), beside the p95 of a message posted by a worker thread to the same window;
// 60 s at 160 packets a second with none lost; and fifty life cycles that each stop while packets
// flow or while the line is silent (the slowest stop), beside a thread started and joined.
#include "tablet/DigitizerHolder.h"
#include "bench/BenchTimer.h"
#include "common/tests/support/PtyRig.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const UINT PostedProbe = WM_APP + 71;

struct Counter {
    HWND hwnd = nullptr;
    size_t packets = 0;
    unsigned lastX = 0;
    bool ready = false;
    std::vector<double>* stamps = nullptr;
    static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp)
    {
        auto* self = reinterpret_cast<Counter*>(GetWindowLongPtrA(w, GWLP_USERDATA));
        if (self && m == TABLET_PACKET) {
            ++self->packets;
            self->lastX = HIWORD(wp);
            if (self->stamps && LOWORD(lp) == 'T')
                self->stamps->push_back(double(int16_t(uint16_t(GetTickCount() - HIWORD(wp)))));
            return 0;
        }
        if (m == PostedProbe) {
            svbench::PostLatency::Handled(wp);
            return 0;
        }
        if (self && m == TABLET_SIZE) {
            self->ready = true;
            return 0;
        }
        return DefWindowProcA(w, m, wp, lp);
    }
    Counter()
    {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "TabletSerialBench";
        RegisterClassA(&wc);
        hwnd = CreateWindowExA(0, "TabletSerialBench", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, LONG_PTR(this));
    }
};

void Pump(DWORD ms)
{
    const DWORD until = GetTickCount() + ms;
    do {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    } while (int(until - GetTickCount()) > 0);
}

bool Open(DigitizerHolder& h, Counter& c)
{
    c.ready = false;
    DCB dcb = {};
    dcb.BaudRate = 9600;
    dcb.ByteSize = 8;
    if (!h.Open(c.hwnd, 6, dcb, 0, 16) || !h.Start(c.hwnd))
        return false;
    for (int i = 0; i < 1000 && !c.ready; ++i)
        Pump(10);
    return c.ready;
}

}  // namespace

// The goals: ratios to the reference timed beside each figure in the same run.
const double GoalLatency = 200.0;
const double GoalStop = 300.0;

int main()
{
    // The references, timed before the rig is looked for: a worker thread's message to the
    // window, and a thread started and joined.
    Counter c;
    svbench::PostLatency posted;
    const double postedP95 = posted.P95(c.hwnd, PostedProbe);
    const double joined = svbench::ThreadJoinMs(25);
    printf("references: a worker thread's message to the window, p95 %.3f ms; a thread started and joined %.3f ms\n",
           postedP95, joined);
    if (!sv::pty::Running("COM6")) {  // at once: a port without its rig would only time out
        printf("serial COM6: not available (the pseudo-terminal rig does not run on COM6)\n");
        return 0;
    }
    DigitizerHolder h;
    if (!Open(h, c)) {
        printf("serial COM6: not available (start the pseudo-terminal rig with the tablet script)\n");
        return 0;
    }
    bool ok = true;

    // Latency: the script writes its own clock into each packet; the window compares it with the
    // tick count when it handles the packet (both run on the system's monotonic clock).
    std::vector<double> latency;
    c.stamps = &latency;
    h.GetTablet()->SendString("TICK200,20\r");
    const double l0 = svbench::NowMs();
    while (latency.size() < 200 && svbench::NowMs() - l0 < 20000)
        Pump(10);
    c.stamps = nullptr;
    if (latency.size() < 20) {
        printf("latency: only %zu packets came back\n", latency.size());
        ok = false;
    } else {
        std::sort(latency.begin(), latency.end());
        const double median = latency[latency.size() / 2], p95 = latency[latency.size() * 95 / 100];
        if (latency.front() >= 0 && median <= 1000) {
            printf("latency from the script's write to the handled message: median %.1f ms, p95 %.1f ms\n", median,
                   p95);
            svbench::Ratio("latency p95", p95, "a worker thread's message, p95", postedP95, GoalLatency);
        } else {
            // Wine's tick count runs at an offset from the script's clock: only the spread is known.
            printf("latency: the clocks differ by a constant here; p95 is %.1f ms above the fastest packet\n",
                   p95 - latency.front());
            svbench::Ratio("latency p95 above the fastest packet", p95 - latency.front(), "a worker thread's message, p95",
                           postedP95, GoalLatency);
        }
    }

    // 60 s at 160 packets a second.
    const size_t before = c.packets;
    h.GetTablet()->SendString("RATE9600,160,0\r");
    const double t0 = svbench::NowMs();
    double lastReport = t0;
    while (c.packets - before < 9600 && svbench::NowMs() - t0 < 70000) {
        Pump(50);
        if (svbench::NowMs() - lastReport >= 10000) {
            lastReport = svbench::NowMs();
            printf("  after %.0f s: %zu packets\n", (lastReport - t0) / 1000.0, c.packets - before);
        }
    }
    printf("60 s at 160 packets a second: %zu of 9600 arrived in %.1f s\n", c.packets - before,
           (svbench::NowMs() - t0) / 1000.0);
    ok = ok && c.packets - before == 9600;
    h.Stop();
    h.Close();
    h.Delete();

    // The soak of fifty life cycles, every other one while packets flow, the others while the
    // line is silent: each opens, stops within the limit, is no longer running and closes.
    double worst[2] = {0, 0};
    bool cycles = true;
    for (int i = 0; i < 50 && cycles; ++i) {
        const bool flowing = i % 2 == 0;
        DigitizerHolder s;
        if (!Open(s, c)) {
            printf("life cycle %d: the tablet did not open\n", i);
            cycles = false;
            break;
        }
        if (flowing)
            s.GetTablet()->SendString("RATE40,400,100\r");
        Pump(flowing ? 40 : 20);
        const double t = svbench::NowMs();
        s.Stop();
        worst[flowing] = std::max(worst[flowing], svbench::NowMs() - t);
        if (s.IsRunning() || !s.Close()) {
            printf("life cycle %d: the reader %s\n", i, s.IsRunning() ? "still runs after its stop" : "did not close");
            cycles = false;
        }
        s.Delete();
    }
    Pump(300);
    if (cycles) {
        printf("50 life cycles, stop: at most %.1f ms while packets flow, %.1f ms on a silent line\n", worst[1],
               worst[0]);
        svbench::Ratio("stop while packets flow", worst[1], "a thread started and joined", joined, GoalStop);
        svbench::Ratio("stop on a silent line", worst[0], "a thread started and joined", joined, GoalStop);
    } else {
        ok = false;
    }
    return ok ? 0 : 1;
}
