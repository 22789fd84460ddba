// The station's options sheet opened on its Calibration page with 20 devices of the real cutting
// interface, beside a plain window with a combo box of as many entries made, shown and painted;
// and LoadDGT putting 300 pieces of 500 points back on a station window, beside as many arrays of
// 500 points allocated, filled and freed. The devices are defined for the run and the
// prefix's own device settings put back afterwards.
#include "bench/BenchTimer.h"
#include <algorithm>
#include "digitizing/window/DGT_Exports.h"
#include "digitizing/model/DGT_Kus.h"
#include "digitizing/model/DGT_Layout.h"
#include "digitizing/model/DGT_Options.h"
#include "digitizing/window/DGT_OptionsSheet.h"
#include "digitizing/model/DGT_Session.h"
#include "digitizing/window/DGT_SessionTable.h"
#include "digitizing/model/DGT_View.h"
#include "digitizing/window/DGT_Windows.h"
#include "digitizing/HandDgtRestore.h"
#include "nesting/station/model/HN_CLS_IOKUS.h"
#include "nesting/station/model/MirrCalib.h"
#include "common/SvHeap.h"

#include <commctrl.h>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Times the opening of the options sheet and LoadDGT, each against a plain reference measured in
// the same run, and reports the two ratios with their goals. BenchDevices swaps the registry's
// device settings for the length of main. The sheet is watched from inside its own message loop:
// OpenSheet starts a timer, Watch notes what it sees in g_watch and cancels the sheet, and
// OpenSheet then reads the result. Both measurements work on one session, which only borrows the
// options, layout and mirror that main owns.
const char* const DerOda = "Software\\Ombrel\\Sarvel\\DerOda";
// A sibling of DerOda and not a subkey, so deleting the DerOda tree leaves the copy intact.
const char* const Saved = "Software\\Ombrel\\Sarvel\\DerOda bench saved";
const int Devices = 20;
const int Pieces = 300;
const int PiecePoints = 500;

void SetValue(const std::string& sub, const char* name, DWORD type, const void* data, DWORD size)
{
    HKEY key;
    const std::string path = std::string(DerOda) + "\\" + sub;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) == 0) {
        RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size);
        RegCloseKey(key);
    }
}
void SetDword(const std::string& sub, const char* name, DWORD v) { SetValue(sub, name, REG_DWORD, &v, sizeof v); }
void SetText(const std::string& sub, const char* name, const std::string& v)
{
    SetValue(sub, name, REG_SZ, v.c_str(), DWORD(v.size() + 1));
}

// The prefix's own devices kept aside while the bench's are defined.
class BenchDevices {
public:
    // Replaces the device settings only once they are copied in full. If the copy fails, it
    // returns before deleting anything and ready_ stays false, which main takes as a reason to
    // stop.
    BenchDevices()
    {
        HKEY key;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, DerOda, 0, KEY_READ, &key) == 0) {
            RegCloseKey(key);
            HKEY saved;
            if (RegCreateKeyExA(HKEY_CURRENT_USER, Saved, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &saved, nullptr) == 0) {
                kept_ = RegCopyTreeA(HKEY_CURRENT_USER, DerOda, saved) == 0;
                RegCloseKey(saved);
            }
            if (!kept_)
                return;
            RegDeleteTreeA(HKEY_CURRENT_USER, DerOda);
        }
        // Indexed by device number from 1, so entry 0 stays zero and entries 1 to 20 are set.
        int32_t table[100] = {};
        for (int i = 1; i <= Devices; ++i) {
            const std::string vcd = "VCD\\VCD" + std::to_string(i);
            // Odd numbers get one driver type and even numbers the other, ten devices of each.
            SetDword(vcd, "TypDriver", i % 2 ? 0x1000 : 0x3007);
            SetText(vcd, "NameVCD", "Bench device " + std::to_string(i));
            SetDword(vcd, "LastWorkJob", DWORD(-2));
            SetDword(vcd + "\\out", "method", 9);
            SetText(vcd + "\\out", "OutFile", "bench_vcd.plt");
            table[i] = 1;
        }
        SetValue("VCD", "AccessVCD", REG_BINARY, table, sizeof table);
        SetDword("VCD", "numVCD", Devices);
        SetDword("VCD", "Version", 30300);
        ready_ = true;
    }
    // Runs on main's early returns too, because the object is a local there. When ready_ is false
    // the settings were never replaced, so nothing is touched.
    ~BenchDevices()
    {
        if (!ready_)
            return;
        RegDeleteTreeA(HKEY_CURRENT_USER, DerOda);
        // Without a kept copy there were no settings before the run, and deleting the bench's
        // devices already restores that state.
        if (kept_) {
            HKEY back;
            if (RegCreateKeyExA(HKEY_CURRENT_USER, DerOda, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &back, nullptr) == 0) {
                RegCopyTreeA(HKEY_CURRENT_USER, Saved, back);
                RegCloseKey(back);
            }
            RegDeleteTreeA(HKEY_CURRENT_USER, Saved);
        }
    }
    bool Ready() const { return ready_; }

private:
    bool kept_ = false;
    bool ready_ = false;
};

// What the timer saw of the sheet.
struct SheetWatch
{
    double start = 0, shown = 0;
    // -1 means Watch never reached the page, a value that cannot equal Devices, so OpenSheet
    // reports failure.
    int devices = -1;
    bool calibration = false;
} g_watch;

// Called on each timer tick while the sheet's message loop runs. The early returns leave the timer
// going, so the search is repeated until the sheet is visible and has a current page.
void CALLBACK Watch(HWND, UINT, UINT_PTR timer, DWORD)
{
    // "#32770" is the system's window class for dialogs. The title must match exactly, so a
    // renamed sheet would never be found or cancelled.
    HWND sheet = FindWindowA("#32770", "Digitize options");
    if (!sheet || !IsWindowVisible(sheet))
        return;
    HWND page = PropSheet_GetCurrentPageHwnd(sheet);
    if (!page)
        return;
    // Taken before the controls are queried, so that the checks do not count in the opening time.
    g_watch.shown = svbench::NowMs();
    char title[64] = {};
    GetWindowTextA(page, title, sizeof title);
    // The calibration page is recognised by its control 1044. On a page without control 1045 the
    // count below comes back as 0, which also fails the test in OpenSheet.
    g_watch.calibration = GetDlgItem(page, 1044) != nullptr;
    g_watch.devices = int(SendDlgItemMessageA(page, 1045, CB_GETCOUNT, 0, 0));
    // The timer stops before the sheet is told to close; a later tick could otherwise find it
    // still visible and overwrite the figures.
    KillTimer(nullptr, timer);
    PropSheet_PressButton(sheet, PSBTN_CANCEL);
}

// One opening: the time until the calibration page shows; -1 when it did not.
double OpenSheet(HWND owner)
{
    // Clears the previous opening's result, which could otherwise pass for this one's.
    g_watch = SheetWatch();
    // Set before the sheet opens, since Watch has to run while ShowDigitOptions is still busy.
    // With no window the system picks the timer's identifier and hands it to Watch, which needs it
    // for KillTimer. Windows raises the 1 ms to its minimum of 10 ms, so the measured time is no
    // finer than that.
    SetTimer(nullptr, 0, 1, Watch);
    g_watch.start = svbench::NowMs();
    const int shown = ShowDigitOptions(owner, dgt::PageCalibration);
    if (shown < 0)
        fprintf(stderr, "the sheet could not be created\n");
    if (!g_watch.calibration || g_watch.devices != Devices)
        return -1.0;
    return g_watch.shown - g_watch.start;
}

}  // namespace

// The goals: ratios to the reference timed beside each figure in the same run.
const double GoalLoad = 10.0;
const double GoalSheet = 13.0;

int main()
{
    DGT_Attach(GetModuleHandleA(nullptr));
    // Declared ahead of the options, layout and mirror, so it is destroyed after them and the
    // original settings come back last.
    BenchDevices devices;
    if (!devices.Ready()) {
        fprintf(stderr, "the bench's devices could not be defined\n");
        return 1;
    }
    g_DgtSessions.Alloc(1);
    DGT_Session* s = g_DgtSessions.Add(0);
    g_DgtSessions.SetActive(s->key);
    std::unique_ptr<dgt::Options> options(new dgt::Options);
    options->Load(nullptr, nullptr, nullptr, 0);
    // The session gets a bare pointer; the unique_ptr stays the owner. The same holds for layout
    // and mirror below.
    s->options = options.get();
    HWND owner = CreateWindowExA(0, "STATIC", "Bench owner", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                                 nullptr, nullptr);
    // The first opening loads the libraries: not counted.
    if (OpenSheet(owner) < 0) {
        fprintf(stderr, "the sheet did not show the calibration page with %d devices (%d)\n", Devices,
                g_watch.devices);
        return 1;
    }
    std::vector<double> opened;
    for (int i = 0; i < 5; ++i) {
        const double t = OpenSheet(owner);
        if (t < 0) {
            fprintf(stderr, "the sheet did not show the calibration page\n");
            return 1;
        }
        opened.push_back(t);
    }
    // The median of the five openings, not the shortest.
    const double best = svbench::Median(opened);
    const double plainSheet = svbench::MedianOfMs(5, [&] {
        HWND w = CreateWindowExA(0, "STATIC", "Options", WS_POPUP | WS_VISIBLE | WS_CAPTION, 100, 100, 420, 360, owner,
                                 nullptr, nullptr, nullptr);
        HWND combo = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 10, 10, 300, 200, w,
                                     nullptr, nullptr, nullptr);
        // As many entries as the sheet's device list, so both sides fill a combo box of equal
        // length.
        for (int i = 0; i < Devices; ++i)
            SendMessageA(combo, CB_ADDSTRING, 0, LPARAM("Device"));
        UpdateWindow(w);
        svbench::PumpPending();
        DestroyWindow(w);
    });
    DestroyWindow(owner);

    // A layout of 300 objects of 500 points and a record naming each.
    std::unique_ptr<DGT_Layout> layout(new DGT_Layout(s->key, -1));
    s->layout = layout.get();
    std::unique_ptr<MirrCalib> mirror(new MirrCalib(HMODULE(GetModuleHandleA(nullptr))));
    s->mirror = mirror.get();
    std::vector<std::unique_ptr<HN_CLS_IOKUS>> records;
    std::vector<HN_CLS_IOKUS*> list;
    for (int j = 0; j < Pieces; ++j) {
        const std::string name = "P" + std::to_string(j);
        auto* k = new DGT_Kus;
        // The object and its record further down are given the same name, which is what ties
        // record j to object j.
        k->nameIndex = int32_t(layout->objectNames.AddText(name.c_str()));
        k->pointCount = k->outerCount = PiecePoints;
        k->points = SvHeapAllocArray<tagAPOINT>(PiecePoints);
        for (int i = 0; i < PiecePoints; ++i) {
            // Dividing by PiecePoints - 1 brings the last point, i = 499, to a full turn, so the
            // outline closes on its first point.
            const double a = 2 * 3.14159265358979 * i / (PiecePoints - 1);
            k->points[i] = tagAPOINT(float(1800 * std::cos(a)), float(1500 * std::sin(a)), ATR());
        }
        // The order is left, top, right, bottom with y growing upwards, as in boundaryBox below.
        k->box.SetF(-1800.0f, 1500.0f, 1800.0f, -1500.0f);
        if (!layout->AddKus(k)) {
            fprintf(stderr, "no room for the layout\n");
            return 1;
        }
        // The vector may move its unique_ptrs as it grows, but the records stay where they are, so
        // the pointers gathered in list remain valid.
        records.emplace_back(new HN_CLS_IOKUS);
        HN_CLS_IOKUS& p = *records.back();
        p.SetName(name.c_str(), nullptr, nullptr, nullptr, nullptr);
        // Every third record carries the flag: 0, 3, 6 and so on, 100 of the 300.
        p.flags = j % 3 == 0 ? 0x01000000u : 0;
        p.angle = float(j % 360);
        // The row comes from an integer division: record 45 has column 5 and row 2, giving x =
        // 25300 and y = 9750. Boxes of 3600 by 3000 on steps of 4600 by 3900 do not touch.
        const float x = float(j % 20) * 4600 + 2300, y = float(j / 20) * 3900 + 1950;
        p.boundaryBox = FRECT(x - 1800, y + 1500, x + 1800, y - 1500);
        list.push_back(&p);
    }
    HandDgtRestore r{};
    r.tableWidth = 94487;
    r.tableLength = 39369;
    r.calibFile = "";
    r.calibSet = "";
    r.pieceCount = Pieces;
    // Points into list's own storage, so list must not grow or go away while r is in use.
    r.pieces = list.data();
    DGT_View* v = DGT_SessionView(s);
    const double load = svbench::MedianOfMs(10, [&] {
        // Releasing the previous run's pieces is part of the timed work, as the reference below
        // also frees its arrays.
        v->FreeKus();
        LoadDGT(&r);
    });
    // The count is tested first, so the last piece is only looked at when all 300 are there.
    if (v->pieceCount != Pieces || v->pieces[Pieces - 1]->pointCount != PiecePoints) {
        fprintf(stderr, "LoadDGT placed %d pieces\n", v->pieceCount);
        return 1;
    }
    std::vector<tagAPOINT> model(PiecePoints);
    // Sized before the timing starts, so the reference measures the point arrays and not the
    // growth of this vector.
    std::vector<tagAPOINT*> made(Pieces);
    const double plainLoad = svbench::MedianOfMs(10, [&] {
        for (int j = 0; j < Pieces; ++j) {
            made[size_t(j)] = SvHeapAllocArray<tagAPOINT>(PiecePoints);
            std::copy(model.begin(), model.end(), made[size_t(j)]);
        }
        // Freed only after all are allocated, so the heap holds 300 arrays at once, as it does for
        // a loaded view.
        for (tagAPOINT* p : made)
            SvHeapFree(p);
    });
    printf("options sheet on the calibration page, %d devices of the cutting interface: %.1f ms; a plain window with "
           "a combo box of as many entries %.2f ms\n",
           Devices, best, plainSheet);
    svbench::Ratio("options sheet on the calibration page", best, "a plain window with a combo box", plainSheet,
                   GoalSheet);
    printf("LoadDGT, %d pieces of %d points: %.2f ms; as many arrays allocated, filled and freed %.3f ms\n", Pieces,
           PiecePoints, load, plainLoad);
    svbench::Ratio("LoadDGT", load, "the arrays allocated, filled and freed", plainLoad, GoalLoad);
    v->FreeKus();
    // The pointers are cleared before the sessions are freed because main's unique_ptrs still own
    // the objects and delete them on return.
    s->layout = nullptr;
    s->mirror = nullptr;
    s->options = nullptr;
    g_DgtSessions.Free();
    return 0;
}
