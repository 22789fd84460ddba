// The Wintab reader against the test library: the CPU share of polling an empty queue for 2 s,
// and the rate at which 10,000 queued packets reach a window. The library is put where the
// module looks for it (the system folder); the program starts itself again so that Wine takes
// that library instead of its own.
#include "tablet/DigitizerHolder.h"
#include "tablet/Wintab.h"
#include "bench/BenchTimer.h"
#include "common/ModulePath.h"

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// Raised in Proc, which runs inside Pump's DispatchMessageA on the thread that made the window, so
// the loop in Run reads it without a lock.
int g_packets = 0;

LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == TABLET_PACKET) {
        ++g_packets;
        return 0;
    }
    return DefWindowProcA(w, m, wp, lp);
}

// Kernel plus user time of the whole process, so the work of its other threads counts too.
// FILETIME counts 100 ns units: 20,000,000 of them divided by 1e7 give 2 s.
double CpuSeconds()
{
    FILETIME c, e, k, u;
    GetProcessTimes(GetCurrentProcess(), &c, &e, &k, &u);
    auto s = [](FILETIME f) { return double((uint64_t(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 1e7; };
    return s(k) + s(u);
}

// Dispatches messages until ms milliseconds have passed. The signed difference stays right when
// the tick count wraps: with end at 0x10 and now at 0xFFFFFFF0, left is 32.
void Pump(DWORD ms)
{
    const DWORD end = GetTickCount() + ms;
    for (;;) {
        const int left = int(end - GetTickCount());
        if (left <= 0)
            break;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, DWORD(left), QS_ALLINPUT);
        MSG msg;
        // The queue has to be emptied on each wake-up: messages already seen by a peek do not wake
        // MsgWaitForMultipleObjects again.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }
}

int Run(const std::string& folder)
{
    const std::string scenario = folder + "\\bench_scenario.txt";
    SetEnvironmentVariableA("SV_WINTAB_SCENARIO", scenario.c_str());
    const char base[] = "device Bench Tablet;x;y\nxaxis 0 20000 1 1000\nyaxis 0 15000 1 1000\ncursor 1 16\n";
    WNDCLASSA wc = {};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "WintabBench";
    RegisterClassA(&wc);
    // A message-only window: it is never shown and gets no broadcasts, but takes posted and sent
    // messages like any other.
    HWND window = CreateWindowExA(0, "WintabBench", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    if (!window) {
        printf("no window for the packets\n");
        return 1;
    }
    DCB dcb = {};

    // The temporary stream closes at the end of the statement, so the scenario is complete on disk
    // before Open. It has no packet lines, which makes this the empty queue.
    std::ofstream(scenario) << base;
    {
        DigitizerHolder holder;
        if (!holder.Open(window, 2, dcb, 4, 16) || !holder.Start(window)) {
            printf("the test library did not open\n");
            return 1;
        }
        // Taken after Open and Start, so the cost of opening stays out of the share. For example,
        // 0.1 s of CPU time over 2 s gives 5 %.
        const double cpu0 = CpuSeconds();
        const DWORD t0 = GetTickCount();
        Pump(2000);
        const double share = (CpuSeconds() - cpu0) / ((GetTickCount() - t0) / 1000.0);
        holder.Stop();
        holder.Close();
        printf("Wintab reader: idle poll of an empty queue for 2 s: CPU share %.1f %%\n", share * 100.0);
        // The goals: an idle tablet costs little of a core; the reader keeps up with ten times a
        // tablet's 200 packets a second.
        svbench::Figure("Wintab reader, idle poll, share of one core", share * 100.0, " %", 5.0);
    }
    WintabUnbind();

    std::string text = base;
    for (int i = 0; i < 10000; ++i)
        text += "packet " + std::to_string(i % 20000) + " 100 1\n";
    std::ofstream(scenario) << text;
    {
        DigitizerHolder holder;
        if (!holder.Open(window, 2, dcb, 4, 16))
            return 1;
        // Cleared before Start, because packets may come as soon as the reader runs; the clock
        // likewise starts first and includes the start itself.
        g_packets = 0;
        const double a = svbench::NowSeconds();
        if (!holder.Start(window)) {
            printf("the reader did not start\n");
            return 1;
        }
        // Gives up after 20 s, so lost packets end in a failed run and not in an endless wait.
        const DWORD end = GetTickCount() + 20000;
        while (g_packets < 10000 && int(end - GetTickCount()) > 0)
            Pump(1);
        const double b = svbench::NowSeconds();
        holder.Stop();
        holder.Close();
        const double s = b - a;
        printf("Wintab reader: %d of 10,000 queued packets in %.3f s: %.0f packets per second\n", g_packets, s,
               g_packets / s);
        svbench::Figure("Wintab reader, queued packets", g_packets / s, " packets/s", 2000.0, false);
        if (g_packets != 10000)
            return 1;
    }
    WintabUnbind();
    DestroyWindow(window);
    return 0;
}

}  // namespace

int main()
{
    char path[MAX_PATH];
    if (!WintabLibraryPath(path, sizeof path))
        return 1;
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    std::string folder = std::string(temp) + "sv_wintab_bench";
    CreateDirectoryA(folder.c_str(), nullptr);
    // The variable is absent in the first process and inherited by the child, which therefore
    // skips the set-up and measures.
    if (GetEnvironmentVariableA("SV_WINTAB_BENCH_CHILD", nullptr, 0) == 0) {
        HKEY key;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\AppDefaults\\tablet_wintab_bench.exe\\DllOverrides",
                            0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) == ERROR_SUCCESS) {
            // The size counts the six letters and the closing null.
            RegSetValueExA(key, "wintab32", 0, REG_SZ, reinterpret_cast<const BYTE*>("native"), 7);
            RegCloseKey(key);
        }
        if (!CopyFileA((GetProgramFolder() + "Wintab32Double.dll").c_str(), path, FALSE)) {
            printf("cannot put the test library into %s\n", path);
            return 1;
        }
        SetEnvironmentVariableA("SV_WINTAB_BENCH_CHILD", "1");
        char self[MAX_PATH];
        GetModuleFileNameA(nullptr, self, sizeof self);
        STARTUPINFOA si = {};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi = {};
        if (!CreateProcessA(self, nullptr, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi))
            return 1;
        // The library file must stay until the child has ended, as a loaded DLL cannot be deleted;
        // the child's exit code becomes this program's result.
        WaitForSingleObject(pi.hProcess, INFINITE);
        DWORD code = 1;
        GetExitCodeProcess(pi.hProcess, &code);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        DeleteFileA(path);
        return int(code);
    }
    SetCurrentDirectoryA(folder.c_str());  // the report goes there
    return Run(folder);
}
