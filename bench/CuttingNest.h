// The benchmarks' nest for the cutting interface: 300 pieces of 500 points (lines of 20 to 50
// points, 20 arcs of 5 mm and 2 labels per piece), and the registry values of its VCD 1.
#pragma once

#include "cutting/DRV_O_DERODA.h"

#include <windows.h>

#include <cmath>
#include <string>
#include <vector>

namespace svbench {

// Supplies a repeatable cutting job and the registry settings of the device it is sent to. The
// setters write below Software\root\Sarvel\DerOda in the current user's hive; SetupBenchVCD uses
// them to describe one device, and RemoveBenchRoot takes the settings away again. BenchNest builds
// the outlines in memory, and WriteBenchNest sends them through an interface the caller has
// already connected, adding the arcs and labels, which the nest itself does not hold.
inline void SetBenchValue(const char* root, const char* sub, const char* name, DWORD type, const void* data,
                          DWORD size)
{
    std::string key = std::string("Software\\") + root + "\\Sarvel\\DerOda\\" + sub;
    HKEY k;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr) == 0) {
        RegSetValueExA(k, name, 0, type, static_cast<const BYTE*>(data), size);
        RegCloseKey(k);
    }
}

inline void SetBenchDword(const char* root, const char* sub, const char* name, DWORD v)
{
    SetBenchValue(root, sub, name, REG_DWORD, &v, sizeof(v));
}

inline void SetBenchString(const char* root, const char* sub, const char* name, const std::string& v)
{
    // The extra byte is the terminating zero, which the stored size of a REG_SZ value has to
    // include.
    SetBenchValue(root, sub, name, REG_SZ, v.c_str(), static_cast<DWORD>(v.size() + 1));
}

// VCD 1 of the model with the default job on the output method.
inline void SetupBenchVCD(const char* root, uint32_t model, int method)
{
    int32_t table[100] = {};
    // The index is the VCD's number, so entry 0 stays zero and entry 1 stands for VCD1.
    table[1] = 1;
    SetBenchValue(root, "VCD", "AccessVCD", REG_BINARY, table, sizeof(table));
    SetBenchDword(root, "VCD", "numVCD", 1);
    SetBenchDword(root, "VCD", "Version", 30300);
    SetBenchDword(root, "VCD\\VCD1", "TypDriver", model);
    SetBenchDword(root, "VCD\\VCD1", "LastWorkJob", static_cast<DWORD>(-2));
    SetBenchDword(root, "VCD\\VCD1\\out", "method", static_cast<DWORD>(method));
}

// Deletes all of Software\root, not only its Sarvel\DerOda branch, so root must be a name that
// nothing else keeps settings under.
inline void RemoveBenchRoot(const char* root)
{
    RegDeleteTreeA(HKEY_CURRENT_USER, (std::string("Software\\") + root).c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, (std::string("Software\\") + root).c_str());
}

// lines and atrs run in parallel: atrs[l][i] belongs to lines[l][i]. WriteBenchNest passes one
// count for both arrays, so their lengths must stay equal.
struct BenchPiece
{
    std::vector<std::vector<tagL3POINT>> lines;
    std::vector<std::vector<ATR>> atrs;
};

inline std::vector<BenchPiece> BenchNest()
{
    std::vector<BenchPiece> nest(300);
    // A fixed seed gives the same line lengths on every run, which keeps timings comparable.
    unsigned seed = 7;
    for (size_t p = 0; p < nest.size(); ++p) {
        // Twenty pieces to a row: piece 45 has column 5 and row 2, so x0 = 600000 and y0 = 180000.
        int x0 = static_cast<int>(p % 20) * 120000, y0 = static_cast<int>(p / 20) * 90000;
        int left = 500 - 20 * 4;  // the arcs take 80 of the 500 points
        while (left > 0) {
            seed = seed * 1103515245u + 12345u;
            int n = 20 + static_cast<int>((seed >> 16) % 31);
            // The last line takes only what remains of the 420 points, so it can be shorter than
            // 20.
            if (n > left)
                n = left;
            std::vector<tagL3POINT> line;
            std::vector<ATR> atr;
            for (int i = 0; i < n; ++i) {
                // Each line starts 50 steps after the previous one's start, whatever that one's
                // length: the third begins at t = 2 * 50 * 0.05 = 5. With at most 50 points a
                // line, no two lines share a value of t.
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

// The nest's geometry calls on a connected interface; false when one failed.
inline bool WriteBenchNest(DRV_O_DERODA& d, const std::vector<BenchPiece>& nest)
{
    ATR up, down;
    up.SetPen(1, 0);
    down.SetPen(1, 1);
    for (const BenchPiece& p : nest) {
        for (size_t l = 0; l < p.lines.size(); ++l)
            if (!d.WriteLine(const_cast<tagL3POINT*>(p.lines[l].data()), const_cast<ATR*>(p.atrs[l].data()),
                             static_cast<int>(p.lines[l].size()), DRV_O_DERODA::LT_Boundary))
                return false;
        // Arcs and labels are placed from the first point of the first line, so a piece needs at
        // least one line with a point.
        const tagL3POINT& c = p.lines[0][0];
        for (int a = 0; a < 20; ++a) {
            // Quarter circles of radius 5000 from the right of the centre to 5000 along y. The
            // last point passed lies halfway along the arc: 5000 * cos 45° is about 3535.
            tagL3POINT centre(c.x + a * 3000, c.y, 0);
            if (!d.WriteArc(tagL3POINT(centre.x + 5000, centre.y, 0), up, centre, down,
                            tagL3POINT(centre.x, centre.y + 5000, 0), down, tagL3POINT(centre.x + 3535, centre.y + 3535, 0),
                            DRV_O_DERODA::LT_Boundary))
                return false;
        }
        for (int t = 0; t < 2; ++t)
            if (!d.WriteText("PIECE 123", tagL3POINT(c.x, c.y + 1000 * t, 0), tagL3POINT(1, 0, 0), 10, 0, 1))
                return false;
    }
    return true;
}

}  // namespace svbench
