// The serial tablet through the reader thread on the pseudo-terminal rig's COM6, played by
// tablet/tests/tablet_peer.py (start it with common/tests/support/pty_rig.py start --port COM6
// --peer tablet/tests/tablet_peer.py): the latency from the script's write to the handled
// message (p95 of round trips, an upper bound of it, at most 15 ms), 60 s at 160 packets a second
// with none lost, and stops within 250 ms while packets flow and while the line is silent.
#include "tablet/DigitizerHolder.h"
#include "BenchTimer.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Counter {
    HWND hwnd = nullptr;
    size_t packets = 0;
    unsigned lastX = 0;
    bool ready = false;
    static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp)
    {
        auto* self = reinterpret_cast<Counter*>(GetWindowLongPtrA(w, GWLP_USERDATA));
        if (self && m == TABLET_PACKET) {
            ++self->packets;
            self->lastX = HIWORD(wp);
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

int main()
{
    Counter c;
    DigitizerHolder h;
    if (!Open(h, c)) {
        printf("serial COM6: not available (start the pseudo-terminal rig with the tablet script)\n");
        return 1;
    }
    bool ok = true;

    // Round trips: a command out, one packet back, handled.
    std::vector<double> trips;
    for (unsigned k = 1; k <= 300; ++k) {
        char cmd[16];
        snprintf(cmd, sizeof cmd, "ONE%u\r", k);
        const size_t before = c.packets;
        const double t0 = svbench::NowMs();
        h.GetTablet()->SendString(cmd);
        while (c.packets == before && svbench::NowMs() - t0 < 1000)
            Pump(0);
        trips.push_back(svbench::NowMs() - t0);
    }
    std::sort(trips.begin(), trips.end());
    const double p95 = trips[trips.size() * 95 / 100];
    printf("packet round trip: median %.2f ms, p95 %.2f ms (the one-way latency stays below; limit 15 ms)\n",
           trips[trips.size() / 2], p95);
    ok = ok && p95 <= 15.0;

    // 60 s at 160 packets a second.
    const size_t before = c.packets;
    h.GetTablet()->SendString("RATE9600,160,0\r");
    const double t0 = svbench::NowMs();
    while (c.packets - before < 9600 && svbench::NowMs() - t0 < 70000)
        Pump(50);
    printf("60 s at 160 packets a second: %zu of 9600 arrived in %.1f s\n", c.packets - before,
           (svbench::NowMs() - t0) / 1000.0);
    ok = ok && c.packets - before == 9600;
    h.Stop();
    h.Close();
    h.Delete();

    // Stops: 20 while packets flow, 20 while the line is silent.
    double worst[2] = {0, 0};
    for (int i = 0; i < 40; ++i) {
        const bool flowing = i % 2 == 0;
        DigitizerHolder s;
        if (!Open(s, c)) {
            ok = false;
            break;
        }
        if (flowing)
            s.GetTablet()->SendString("RATE40,400,100\r");
        Pump(40);
        const double t = svbench::NowMs();
        s.Stop();
        worst[flowing] = std::max(worst[flowing], svbench::NowMs() - t);
        s.Close();
        s.Delete();
    }
    Pump(300);
    printf("stop: at most %.1f ms while packets flow, %.1f ms on a silent line (limit 250 ms)\n", worst[1], worst[0]);
    ok = ok && worst[0] <= 250.0 && worst[1] <= 250.0;
    return ok ? 0 : 1;
}
