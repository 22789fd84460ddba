// A nest through the cutting interface and a cutter model to its command bytes: 300 pieces of
// 500 points (lines of 20 to 50 points, 20 arcs of 5 mm and 2 labels per piece), for the HP
// General and one model of each further family. Goal: under 50 ms on the NULL method; the same
// run to the File method is timed and its bytes must be the same from run to run.
#include "cutting/DRV_O_DERODA.h"
#include "bench/BenchTimer.h"

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {
const char* ROOT = "SvCutBench";

void SetDword(const char* sub, const char* name, DWORD v)
{
    std::string key = std::string("Software\\") + ROOT + "\\Sarvel\\DerOda\\" + sub;
    HKEY k;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr) == 0) {
        RegSetValueExA(k, name, 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), sizeof(v));
        RegCloseKey(k);
    }
}

void SetString(const char* sub, const char* name, const std::string& v)
{
    std::string key = std::string("Software\\") + ROOT + "\\Sarvel\\DerOda\\" + sub;
    HKEY k;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr) == 0) {
        RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()), static_cast<DWORD>(v.size() + 1));
        RegCloseKey(k);
    }
}

void Setup(int method, const std::string& file, uint32_t model)
{
    int32_t table[100] = {};
    table[1] = 1;
    std::string key = std::string("Software\\") + ROOT + "\\Sarvel\\DerOda\\VCD";
    HKEY k;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr) == 0) {
        RegSetValueExA(k, "AccessVCD", 0, REG_BINARY, reinterpret_cast<BYTE*>(table), sizeof(table));
        DWORD one = 1, version = 30300;
        RegSetValueExA(k, "numVCD", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4);
        RegSetValueExA(k, "Version", 0, REG_DWORD, reinterpret_cast<BYTE*>(&version), 4);
        RegCloseKey(k);
    }
    SetDword("VCD\\VCD1", "TypDriver", model);
    SetDword("VCD\\VCD1", "LastWorkJob", static_cast<DWORD>(-2));
    SetDword("VCD\\VCD1\\out", "method", static_cast<DWORD>(method));
    SetString("VCD\\VCD1\\out", "OutFile", file);
}

struct Piece
{
    std::vector<std::vector<tagL3POINT>> lines;
    std::vector<std::vector<ATR>> atrs;
};

std::vector<Piece> Nest()
{
    std::vector<Piece> nest(300);
    unsigned seed = 7;
    for (size_t p = 0; p < nest.size(); ++p) {
        int x0 = static_cast<int>(p % 20) * 120000, y0 = static_cast<int>(p / 20) * 90000;
        int left = 500 - 20 * 4;  // the arcs take 80 of the 500 points
        while (left > 0) {
            seed = seed * 1103515245u + 12345u;
            int n = 20 + static_cast<int>((seed >> 16) % 31);
            if (n > left)
                n = left;
            std::vector<tagL3POINT> line;
            std::vector<ATR> atr;
            for (int i = 0; i < n; ++i) {
                double t = (nest[p].lines.size() * 50 + i) * 0.05;
                line.push_back(tagL3POINT(x0 + static_cast<int>(40000 * std::cos(t)), y0 + static_cast<int>(30000 * std::sin(t)), 0));
                ATR a;
                a.SetPen(1, i > 0);
                atr.push_back(a);
            }
            nest[p].lines.push_back(line);
            nest[p].atrs.push_back(atr);
            left -= n;
        }
    }
    return nest;
}

// One run in the stations' order; -1 when a step failed.
double Run(const std::vector<Piece>& nest)
{
    double t0 = svbench::NowMs();
    DRV_O_DERODA d("-1", ROOT, "Sarvel\\DerOda", MTH_Units::MM);
    char tmp[MAX_PATH];
    GetTempPathA(sizeof(tmp), tmp);
    d.SetPathJobs((std::string(tmp) + "cutting_hpgl_bench_jobs.bin").c_str());
    if (d.SelectVCD(1) != 1 || !d.InitDriver() || !d.ConnectDriver(nullptr, 1) || !d.NewPage(DRV_O_DERODA::ST_Job))
        return -1;
    ATR up, down;
    up.SetPen(1, 0);
    down.SetPen(1, 1);
    for (const Piece& p : nest) {
        for (size_t l = 0; l < p.lines.size(); ++l)
            if (!d.WriteLine(const_cast<tagL3POINT*>(p.lines[l].data()), const_cast<ATR*>(p.atrs[l].data()),
                             static_cast<int>(p.lines[l].size()), DRV_O_DERODA::LT_Boundary))
                return -1;
        const tagL3POINT& c = p.lines[0][0];
        for (int a = 0; a < 20; ++a) {
            tagL3POINT centre(c.x + a * 3000, c.y, 0);
            if (!d.WriteArc(tagL3POINT(centre.x + 5000, centre.y, 0), up, centre, down,
                            tagL3POINT(centre.x, centre.y + 5000, 0), down, tagL3POINT(centre.x + 3535, centre.y + 3535, 0),
                            DRV_O_DERODA::LT_Boundary))
                return -1;
        }
        for (int t = 0; t < 2; ++t)
            if (!d.WriteText("PIECE 123", tagL3POINT(c.x, c.y + 1000 * t, 0), tagL3POINT(1, 0, 0), 10, 0, 1))
                return -1;
    }
    if (!d.EndPage() || !d.CloseDriver() || !d.FreeDriver())
        return -1;
    return svbench::NowMs() - t0;
}

std::string Read(const std::string& path)
{
    std::string s;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return s;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0)
        s.append(buf, n);
    std::fclose(f);
    return s;
}
}  // namespace

struct Model
{
    uint32_t code;
    const char* name;
};

const Model MODELS[] = {
    {0x1000, "HP General"},
    {0x3001, "Zund 1200"},
    {0x2001, "Wild TA 100 series"},
    {0x2004, "Wild TA 10"},
    {0x4001, "Graphtec 2200-50"},
    {0x6002, "Comelz G-code"},
};

int main()
{
    std::vector<Piece> nest = Nest();
    char tmp[MAX_PATH];
    GetTempPathA(sizeof(tmp), tmp);
    std::string file = std::string(tmp) + "cutting_hpgl_bench.plt";
    int result = 0;
    for (const Model& m : MODELS) {
        Setup(12, file, m.code);
        double best = 1e300;
        for (int i = 0; i < 5; ++i) {
            double ms = Run(nest);
            if (ms < 0) {
                std::printf("cutting_hpgl_bench: the run on the %s failed\n", m.name);
                return 1;
            }
            best = ms < best ? ms : best;
        }
        std::printf("nest of 300 pieces to the %s on the NULL method: %.1f ms (goal 50 ms) %s\n", m.name, best,
                    best < 50.0 ? "ok" : "OVER");
        Setup(9, file, m.code);
        double fileMs = Run(nest);
        std::string first = Read(file);
        Run(nest);
        std::string second = Read(file);
        std::printf("the same nest to the File method: %.1f ms, %zu bytes, %s run to run\n", fileMs, first.size(),
                    first == second && !first.empty() ? "identical" : "DIFFERENT");
        if (first != second)
            result = 1;
    }
    RegDeleteTreeA(HKEY_CURRENT_USER, (std::string("Software\\") + ROOT).c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, (std::string("Software\\") + ROOT).c_str());
    DeleteFileA(file.c_str());
    return result;
}
