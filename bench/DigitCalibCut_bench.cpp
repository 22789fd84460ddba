// The digitizing station's calibration plot at its largest: one piece of 150,000 marks (the size
// of 300 pieces of 500 points) from Start in the "Cutting" dialog to the last byte in the file of
// an HP-GL device, through the real cutting interface (budget 25 ms). The device is VCD 1 of the
// registry of the bench's own Wine prefix.
#include "bench/BenchTimer.h"
#include "bench/CuttingNest.h"
#include "nesting/station/cut/Cutclass.h"
#include "nesting/station/window/HN_NestRun.h"

#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const char* const DerOda = "Software\\Ombrel\\Sarvel\\DerOda";

// VCD 1: an HP-GL plotter writing to the file.
void DefineFileDevice(const std::string& file)
{
    RegDeleteTreeA(HKEY_CURRENT_USER, DerOda);
    svbench::SetupBenchVCD("Ombrel", 0x1000, 9);
    svbench::SetBenchString("Ombrel", "VCD\\VCD1", "NameVCD", "HP on file");
    svbench::SetBenchString("Ombrel", "VCD\\VCD1\\out", "OutFile", file);
    svbench::SetBenchDword("Ombrel", "VCD\\VCD1\\out", "Protocol type", 2);
}

// The coordinate pairs of the stream's PU and PD commands.
size_t Moves(const std::string& s)
{
    size_t n = 0;
    for (size_t i = 0; (i = s.find('P', i)) != std::string::npos; ++i) {
        if (i + 1 >= s.size() || (s[i + 1] != 'U' && s[i + 1] != 'D'))
            continue;
        size_t commas = 0;
        for (size_t j = i + 2; j < s.size() && s[j] != ';'; ++j)
            if (s[j] == ',')
                ++commas;
        n += (commas + 1) / 2;
    }
    return n;
}

}  // namespace

int main()
{
    HN_Attach(GetModuleHandleA(nullptr));
    char tmp[MAX_PATH];
    GetTempPathA(sizeof tmp, tmp);
    const std::string file = std::string(tmp) + "DigitCalibCut_bench.plt";
    DefineFileDevice(file);
    HWND main = CreateWindowExA(0, "STATIC", "Digit", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    if (!main) {
        printf("DigitCalibCut_bench: not available (no window: no display?)\n");
        return 1;
    }
    const int count = 150000;
    std::vector<tagAPOINT> marks(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        ATR a;
        a.SetPen(2, i % 4 == 1 || i % 4 == 3);
        marks[size_t(i)] = tagAPOINT(float((i / 4) % 400) * 2540.0f, float(i / 1600) * 2540.0f + float(i % 4) * 254.0f, a);
    }
    std::vector<double> runs;
    int rc = 0;
    for (int r = 0; r < 5 && rc == 0; ++r) {
        DeleteFileA(file.c_str());
        Cutclass job;
        job.Calibrate(nullptr, main, 1, "HP on file", 1, "", marks.data(), count, 2, Cutclass::Form::Digitizing);
        HWND d = job.GetDialog();
        if (!d) {
            printf("DigitCalibCut_bench: the job did not open (no cutting interface?); no figure\n");
            rc = 1;
            break;
        }
        // The operator presses Start on a dialog that is on the screen: its first paint is not
        // part of the plot.
        svbench::PumpPending();
        const double t0 = svbench::NowMs();
        SendMessageA(d, WM_COMMAND, IDC_CUT_START, 0);
        // Start returns once the page is built and the worker runs.
        const double started = svbench::NowMs() - t0;
        const bool ended = svbench::PumpUntil([&] { return !job.WorkerAlive() && job.state == Cutclass::StateFinished; });
        const double ms = svbench::NowMs() - t0;
        printf("  run %d: %.1f ms, of which Start (page built, device connected) %.1f ms\n", r, ms, started);
        HANDLE f = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        std::string out;
        if (f != INVALID_HANDLE_VALUE) {
            out.resize(GetFileSize(f, nullptr));
            DWORD got = 0;
            ReadFile(f, &out[0], DWORD(out.size()), &got, nullptr);
            out.resize(got);
            CloseHandle(f);
        }
        const size_t moves = Moves(out);
        if (!ended || moves != size_t(count)) {
            printf("DigitCalibCut_bench: run %d %s with %zu of %d marks in the file; no figure\n", r,
                   ended ? "ended" : "did not end", moves, count);
            rc = 1;
        }
        SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
        runs.push_back(ms);
    }
    RegDeleteTreeA(HKEY_CURRENT_USER, DerOda);
    DeleteFileA(file.c_str());
    DestroyWindow(main);
    if (rc != 0)
        return rc;
    svbench::Figure("calibration plot of 150,000 marks, Start to the file's last byte", svbench::Median(runs), " ms",
                    25.0);
    return 0;
}
