// Reading cut files: listing and reading every piece of a 20 MB file of 2,000 pieces, reading
// one piece of 40,000 points, and 2,000 look-ups of pieces by name; the first case once more
// with every outline kept, as loading an order keeps them.
#include "common/IOKUS.h"
#include "bench/BenchTimer.h"
#include "drivers/cutfile/Pltcut.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

double Ms(double a, double b) { return b - a; }

struct File {
    std::vector<uint8_t> b;
    void Add(const PLT_RecordBuf& r) { b.insert(b.end(), r.Data(), r.Data() + r.Size()); }
    void Empty(uint8_t type)
    {
        PLT_RecordBuf r(type);
        r.Finish();
        Add(r);
    }
    void Job(int count)
    {
        PLT_RecordBuf r(PLT_JOB);
        r.I16(-25);
        r.U16(5);
        r.Text("bench.sty", PLT_JOB_STYLEFILE);
        r.Text("Bench", PLT_JOB_STYLENAME);
        r.U16(static_cast<uint16_t>(count));
        r.Finish();
        Add(r);
    }
    void Point(int down, float x, float y)
    {
        PLT_RecordBuf r(PLT_POINT);
        r.U16(static_cast<uint16_t>(down));
        r.F32(x);
        r.F32(y);
        r.Finish();
        Add(r);
    }
    // A clockwise circle of n points, closed.
    void Piece(const std::string& name, int n)
    {
        Empty(PLT_PIECESTART);
        for (int i = 0; i < n; ++i) {
            const double a = -2.0 * 3.14159265358979 * i / (n - 1);
            Point(i ? 1 : 0, float(500 + 300 * std::cos(a)), float(500 + 300 * std::sin(a)));
        }
        PLT_RecordBuf d(PLT_PIECEDIR);
        d.Text(name.c_str(), PLT_DIR_NAME);
        d.Text("38 F", PLT_DIR_SIZEWIDTH);
        for (int i = 0; i < 4; ++i)
            d.F32(10.0f);
        d.Finish();
        Add(d);
    }
    std::string Save(const char* leaf) const
    {
        char folder[MAX_PATH];
        GetTempPathA(MAX_PATH, folder);
        std::string path = std::string(folder) + leaf;
        FILE* f = std::fopen(path.c_str(), "wb");
        if (f) {
            std::fwrite(b.data(), 1, b.size(), f);
            std::fclose(f);
        }
        return path;
    }
};

}  // namespace

int main()
{
    const int pieces = 2000;
    File big;
    big.Job(pieces);
    for (int i = 0; i < pieces; ++i)
        big.Piece("piece" + std::to_string(i), 870);
    big.Empty(PLT_JOBEND);
    big.Empty(PLT_FILEEND);
    const std::string bigPath = big.Save("pltcut_bench_big.cut");

    File one;
    one.Job(1);
    one.Piece("large", 40000);
    one.Empty(PLT_JOBEND);
    one.Empty(PLT_FILEEND);
    const std::string onePath = one.Save("pltcut_bench_one.cut");

    double best[4] = {1e30, 1e30, 1e30, 1e30};
    long points = 0;
    int found = 0;
    for (int run = 0; run < 3; ++run) {
        const double t0 = svbench::NowMs();
        {
            DRV_PltCut d(bigPath.c_str());
            points = 0;
            while (CLS_IOKUS* k = d.ReadNextKusEx(nullptr, nullptr, nullptr, nullptr)) {
                CLS_IOKUS piece = *k;
                if (d.ReadPointsEx2(piece))
                    points += piece.outlineCount;
            }
        }
        const double t1 = svbench::NowMs();
        {
            DRV_PltCut d(onePath.c_str());
            CLS_IOKUS* k = d.ReadNextKusEx(nullptr, nullptr, nullptr, nullptr);
            if (k) {
                CLS_IOKUS piece = *k;
                d.ReadPointsEx2(piece);
            }
        }
        const double t2 = svbench::NowMs();
        {
            DRV_PltCut d(bigPath.c_str());
            found = 0;
            for (int i = 0; i < pieces; ++i) {
                std::string name = "piece" + std::to_string((i * 7919) % pieces);
                if (d.ReadKusEx(const_cast<char*>(name.c_str()), nullptr, nullptr, nullptr, 0))
                    ++found;
            }
        }
        const double t3 = svbench::NowMs();
        {
            std::vector<CLS_IOKUS> kept;
            kept.reserve(pieces);
            DRV_PltCut d(bigPath.c_str());
            while (CLS_IOKUS* k = d.ReadNextKusEx(nullptr, nullptr, nullptr, nullptr)) {
                kept.push_back(*k);
                d.ReadPointsEx2(kept.back());
            }
            best[3] = std::min(best[3], Ms(t3, svbench::NowMs()));
        }
        best[0] = std::min(best[0], Ms(t0, t1));
        best[1] = std::min(best[1], Ms(t1, t2));
        best[2] = std::min(best[2], Ms(t2, t3));
    }
    std::printf("cut file of %zu bytes, %d pieces, %ld points: list and read all, best of 3 %.1f ms\n",
                big.b.size(), pieces, points, best[0]);
    std::printf("the same with every outline kept: best of 3 %.1f ms\n", best[3]);
    std::printf("one piece of 40000 points: best of 3 %.1f ms\n", best[1]);
    std::printf("%d look-ups by name (%d found): best of 3 %.1f ms\n", pieces, found, best[2]);
    DeleteFileA(bigPath.c_str());
    DeleteFileA(onePath.c_str());
    return 0;
}
