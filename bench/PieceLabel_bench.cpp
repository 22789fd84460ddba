// Labels on a 500-point piece (budget 5 ms) and on a page of 200 such pieces (budget 1 s): a
// star-shaped outline on which the first candidates fail, with rotation allowed.
#include "bench/BenchTimer.h"
#include "nesting/station/model/PieceLabel.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

CLS_IOKUS Star()
{
    const int n = 500;
    std::vector<tagAPOINT> pts;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * 3.14159265358979 * i / (n - 1);
        const double r = 3000.0 + 1200.0 * std::sin(7 * a);
        ATR at;
        at.SetPen(0, 1);
        pts.push_back(tagAPOINT(float(4000 + r * std::cos(a)), float(4000 + r * std::sin(a)), at));
    }
    pts.back() = pts.front();
    CLS_IOKUS r;
    r.SetPoints(pts.data(), n, n);
    r.boundaryBox = r.fullBox = FRECT(200.0f, 7800.0f, 7800.0f, 200.0f);
    r.SetName("Vamp", "41", "W");
    return r;
}

}  // namespace

int main()
{
    const CLS_IOKUS piece = Star();
    int placed = 0;
    const double one = svbench::MedianOfMs(5, [&] {
        CLS_IOKUS k(piece);
        PieceLabeler l;
        placed += l.BuildPieceLabel(&k, "Style 7", 123, 0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x20, 30, 0, 3,
                                    FRECT(0.0f, 0.0f, 0.0f, 0.0f));
    });
    const double page = svbench::MedianOfMs(3, [&] {
        for (int i = 0; i < 200; ++i) {
            CLS_IOKUS k(piece);
            PieceLabeler l;
            placed += l.BuildPieceLabel(&k, "Style 7", uint32_t(i + 1), 0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x20, 30, 0, 3,
                                        FRECT(0.0f, 0.0f, 0.0f, 0.0f));
        }
    });
    printf("BuildPieceLabel, 500-point piece: %.2f ms (budget 5 ms)\n", one);
    svbench::Figure("BuildPieceLabel, 500-point piece", one, " ms", 5.0);
    printf("BuildPieceLabel, page of 200 pieces: %.1f ms (budget 1000 ms); labels placed %d\n", page, placed);
    svbench::Figure("BuildPieceLabel, page of 200 pieces", page, " ms", 1000.0);
    return 0;
}
