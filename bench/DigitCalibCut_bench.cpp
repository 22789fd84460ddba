// The digitizing station's calibration plot at its largest: one piece of 150,000 marks (the size
// of 300 pieces of 500 points) from Start in the "Cutting" dialog to the last byte in the file of
// an HP-GL device, through the real cutting interface. Its marks (the plot less the plot of 4
// marks: the dialog's fixed part, shown beside it) against the same marks on the NULL channel,
// timed the same way in the same run: at most 2 x, medians of 5. The device is VCD 1 of the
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

// VCD 1: an HP-GL plotter writing to the file (method 9), or sending nowhere (12).
void DefineDevice(const std::string& file, int method)
{
    RegDeleteTreeA(HKEY_CURRENT_USER, DerOda);
    svbench::SetupBenchVCD("Ombrel", 0x1000, method);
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

// The median of 5 plots of the first `count` marks on the device as defined, in ms; -1 when a
// run failed (for the file, when it did not hold every mark).
double Plot(HWND main, const std::vector<tagAPOINT>& marks, int count, const std::string& file, bool toFile)
{
    std::vector<double> runs;
    for (int r = 0; r < 5; ++r) {
        DeleteFileA(file.c_str());
        Cutclass job;
        job.Calibrate(nullptr, main, 1, "HP on file", 1, "", const_cast<tagAPOINT*>(marks.data()), count, 2,
                      Cutclass::Form::Digitizing);
        HWND d = job.GetDialog();
        if (!d) {
            printf("DigitCalibCut_bench: the job did not open (no cutting interface?); no figure\n");
            return -1;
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
        if (count == int(marks.size()))
            printf("  %s run %d: %.1f ms, of which Start (page built, device connected) %.1f ms\n",
                   toFile ? "file" : "NULL", r, ms, started);
        size_t moves = size_t(count);
        if (toFile) {
            HANDLE f = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
            std::string out;
            if (f != INVALID_HANDLE_VALUE) {
                out.resize(GetFileSize(f, nullptr));
                DWORD got = 0;
                ReadFile(f, &out[0], DWORD(out.size()), &got, nullptr);
                out.resize(got);
                CloseHandle(f);
            }
            moves = Moves(out);
        }
        SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
        if (!ended || moves != size_t(count)) {
            printf("DigitCalibCut_bench: run %d %s with %zu of %d marks in the file; no figure\n", r,
                   ended ? "ended" : "did not end", moves, count);
            return -1;
        }
        runs.push_back(ms);
    }
    return svbench::Median(runs);
}

}  // namespace

int main()
{
    HN_Attach(GetModuleHandleA(nullptr));
    char tmp[MAX_PATH];
    GetTempPathA(sizeof tmp, tmp);
    const std::string file = std::string(tmp) + "DigitCalibCut_bench.plt";
    HWND main = CreateWindowExA(0, "STATIC", "Digit", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    if (!main) {
        printf("DigitCalibCut_bench: not available (no window: no display?)\n");
        return 1;
    }
    const int count = 150000, few = 4;
    std::vector<tagAPOINT> marks(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        ATR a;
        a.SetPen(2, i % 4 == 1 || i % 4 == 3);
        marks[size_t(i)] = tagAPOINT(float((i / 4) % 400) * 2540.0f, float(i / 1600) * 2540.0f + float(i % 4) * 254.0f, a);
    }
    DefineDevice(file, 9);
    const double toFile = Plot(main, marks, count, file, true);
    const double fileFixed = toFile < 0 ? -1 : Plot(main, marks, few, file, true);
    DefineDevice(file, 12);
    const double null = fileFixed < 0 ? -1 : Plot(main, marks, count, file, false);
    const double nullFixed = null < 0 ? -1 : Plot(main, marks, few, file, false);
    RegDeleteTreeA(HKEY_CURRENT_USER, DerOda);
    DeleteFileA(file.c_str());
    DestroyWindow(main);
    if (nullFixed < 0)
        return 1;
    printf("calibration plot, Start to the last byte: 150,000 marks %.1f ms to the file, %.1f ms on the NULL channel; "
           "the dialog's fixed part (4 marks) %.1f ms and %.1f ms (medians of 5)\n",
           toFile, null, fileFixed, nullFixed);
    svbench::Ratio("calibration plot, its 150,000 marks to the file", toFile - fileFixed,
                   "the same marks on the NULL channel", null - nullFixed, 2.0);
    return 0;
}
