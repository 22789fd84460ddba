// DXF export of 500 pieces of 400 outline points each, beside one WriteFile of the same bytes.
#include "drivers/cutfile/SaveIOKUS.h"
#include "bench/BenchTimer.h"

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

// The goals: ratios to the reference timed beside each figure in the same run.
const double GoalExport = 20.0;

int main()
{
    MK_LIST<CLS_IOKUS> list;
    std::vector<tagAPOINT> pts(400);
    for (int k = 0; k < 500; ++k) {
        const float cx = float(k % 25) * 4000.0f, cy = float(k / 25) * 4000.0f;
        for (size_t i = 0; i < pts.size(); ++i) {
            const double a = 2.0 * 3.14159265358979 * double(i) / double(pts.size() - 1);
            ATR atr;
            atr.SetUpDown(i ? 1 : 0);
            pts[i] = tagAPOINT(cx + 1500.0f * float(std::cos(a)), cy + 1500.0f * float(std::sin(a)), atr);
        }
        CLS_IOKUS p;
        char name[32];
        std::snprintf(name, sizeof name, "Piece %d", k);
        p.SetName(name, "7", "M", "Bench style", nullptr, "BENCH.CUT");
        p.SetPoints(pts.data(), int(pts.size()), int(pts.size()));
        p.fullBox = FRECT(cx - 1500.0f, cy + 1500.0f, cx + 1500.0f, cy - 1500.0f);
        p.pieceNumber = uint16_t(1 + k / 100);
        list.Add(&p);
    }
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    const std::string path = std::string(folder) + "dxfexport_bench.dxf";
    int rc = 0;
    const double best = svbench::MedianOfMs(5, [&] {
        if (rc == 0)
            rc = SaveIOKUS(path.c_str(), &list);
    });
    if (rc != 0) {
        printf("export failed: %d\n", rc);
        return 1;
    }
    const std::string bytes = svbench::PlainRead(path.c_str());
    const double plain = svbench::MedianOfMs(5, [&] { svbench::PlainWrite(path.c_str(), bytes); });
    DeleteFileA(path.c_str());
    printf("SaveIOKUS: 500 pieces of 400 points: median of 5 %.1f ms; one WriteFile of its %zu bytes %.2f ms\n", best,
           bytes.size(), plain);
    svbench::Ratio("SaveIOKUS, 500 pieces of 400 points", best, "one WriteFile of its bytes", plain, GoalExport);
    return 0;
}
