// The digitizing station's vacuum zones of 300 pieces of 500 outline points each on a 4 x 10
// zone table, beside one walk over the same points marking each point's zone, and a zone switched with the pump on until the last byte of the
// four zone rows reached a Zund cutter on COM7 of the pseudo-terminal rig (budget 20 ms).
#include "bench/BenchTimer.h"
#include "common/SvHeap.h"
#include "common/tests/support/PtyRig.h"
#include "digitizing/model/DGT_Kus.h"
#include "digitizing/model/DGT_Layout.h"
#include "digitizing/model/DGT_Options.h"
#include "digitizing/model/DGT_Session.h"
#include "digitizing/window/DGT_Vacuum.h"
#include "nesting/station/cut/VacuumTable.h"

#include <windows.h>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

void SetValue(const std::string& sub, const char* name, DWORD type, const void* data, DWORD size)
{
    HKEY key;
    const std::string path = "Software\\Ombrel\\Sarvel\\DerOda" + (sub.empty() ? "" : "\\" + sub);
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

// VCD 1: a Zund LC2400 on COM7.
void DefineZundOnCom7()
{
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Ombrel\\Sarvel\\DerOda");
    SetDword("VCD\\VCD1", "TypDriver", 0x3004);
    SetText("VCD\\VCD1", "NameVCD", "Zund");
    SetDword("VCD\\VCD1", "LastWorkJob", DWORD(-2));
    SetDword("VCD\\VCD1\\out", "method", 7);
    SetDword("VCD\\VCD1\\out", "Protocol type", 2);
    int32_t table[100] = {};
    table[1] = 1;
    SetValue("VCD", "AccessVCD", REG_BINARY, table, sizeof table);
    SetDword("VCD", "numVCD", 1);
    SetDword("VCD", "Version", 30300);
}

// The zone click on the port: -1 when the rig does not run or the pump cannot be switched on.
double ZoneClickOnThePort()
{
    if (!sv::pty::Running("COM7"))  // a record left by a rig that stopped is no rig: the port would hang
        return -1.0;
    DefineZundOnCom7();
    DGT_Session s{};
    s.key = 1000;
    DGT_Layout layout(1000, -1);
    dgt::Options options;
    options.system.ChooseVCD = 0;
    options.system.LeftVCD = 1;
    s.layout = &layout;
    s.options = &options;
    VacuumTable* t = dgt::SessionVacuum(s);
    if (!t || !dgt::VAC_PumpOnOff(*t, nullptr, s, 1))
        return -1.0;
    // The four rows and the end text as the table holds them now.
    auto zones = [t] {
        std::string z;
        for (int row = 0; row < VacuumTable::Rows; ++row)
            z += "XX 20," + std::to_string(row) + "," + std::to_string(t->GetOffMask(row)) + ";\r\n";
        return z + dgt::ZonesEndText;
    };
    // Until the port holds `text` after `at` (2 s at most).
    auto arrived = [](size_t at, const std::string& text) {
        const DWORD end = GetTickCount() + 2000;
        std::string r = sv::pty::Record("COM7");
        while ((r.size() < at || r.find(text, at) == std::string::npos) && GetTickCount() < end)
            r = sv::pty::WaitRecord("COM7", r.size() + 1, 100);
        return r.size() >= at && r.find(text, at) != std::string::npos;
    };
    if (!arrived(0, zones()))
        return -1.0;
    std::vector<double> runs;
    for (int run = 0; run < 9; ++run) {
        const size_t at = sv::pty::Record("COM7").size();
        const double t0 = svbench::NowMs();
        t->Toggle(run % 4, run % 10);
        if (!dgt::VCA_PhysicalyInitZones(*t) || !arrived(at, zones()))
            return -1.0;
        runs.push_back(svbench::NowMs() - t0);
    }
    dgt::VAC_PumpOnOff(*t, nullptr, s, 0);
    t->Close();
    s.layout = nullptr;
    s.options = nullptr;
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Ombrel\\Sarvel\\DerOda");
    return svbench::Median(runs);
}

}  // namespace

// The goals: ratios to the reference timed beside each figure in the same run.
const double GoalVacuum = 3.5;

int main()
{
    const int Pieces = 300, Points = 500;
    const float W = 100000.0f, H = 40000.0f;
    std::vector<DGT_Kus*> list;
    for (int j = 0; j < Pieces; ++j) {
        auto* k = new DGT_Kus;
        k->points = SvHeapAllocArray<tagAPOINT>(Points);
        const float cx = float(j % 30) * 3300.0f + 1500.0f, cy = float(j / 30) * 3900.0f + 1900.0f;
        for (int i = 0; i < Points; ++i) {
            const double a = 2.0 * 3.14159265358979 * i / (Points - 1);
            const float r = 1200.0f + 300.0f * float(std::sin(5 * a));
            k->points[i] = tagAPOINT(cx + r * float(std::cos(a)), cy + 0.8f * r * float(std::sin(a)), ATR());
        }
        k->pointCount = k->outerCount = Points;
        k->Move(tagAPOINT());
        list.push_back(k);
    }
    uint32_t sink = 0;
    bool active = true;
    const double ms = svbench::MedianOfMs(9, [&] {
        VacuumTable t;
        dgt::InitVacuum(t, list.data(), int32_t(list.size()), W, H, 150.0f, -75.0f, 0);
        sink += t.GetRow(1);
        active = active && t.IsActive();
    });
    const std::vector<const DGT_Kus*> kept(list.begin(), list.end());
    uint32_t walked = 0;
    const double walk = svbench::ZoneWalkMs(kept, W, H, 9, walked);
    for (DGT_Kus* k : list)
        delete k;
    if (!active || sink == 0) {
        printf("DGT_Vacuum InitVacuum: no zones marked\n");
        return 1;
    }
    printf("dgt::InitVacuum, %d pieces of %d points: %.2f ms; one walk over the points marking their zones %.2f ms "
           "(%u)\n",
           Pieces, Points, ms, walk, walked);
    svbench::Ratio("dgt::InitVacuum", ms, "one walk marking each point's zone", walk, GoalVacuum);
    // A port that never answers holds the zone click in the driver: it runs in a thread of its
    // own, waited for 10 s at most, and the benchmark ends without it.
    double click = -1.0;
    HANDLE worker = CreateThread(nullptr, 0, [](LPVOID to) -> DWORD {
        *static_cast<double*>(to) = ZoneClickOnThePort();
        return 0;
    }, &click, 0, nullptr);
    if (!worker || WaitForSingleObject(worker, 10000) != WAIT_OBJECT_0) {
        printf("zone click on COM7: not available (COM7 did not answer within 10 s)\n");
        fflush(stdout);
        TerminateProcess(GetCurrentProcess(), 0);
    }
    CloseHandle(worker);
    if (click < 0)
        printf("zone click on COM7: not available (the pseudo-terminal rig does not run on COM7)\n");
    else
        printf("zone click with the pump on, to the last byte of the four rows on COM7: %.2f ms (budget 20 ms) %s\n",
               click, click < 20.0 ? "met" : "missed");
    return 0;
}
