// Labels on a 500-point piece and on a page of 200 such pieces: a star-shaped outline on which
// the first candidates fail, with rotation allowed. The reference: the piece copied and 100
// candidate places tested against its outline by a plain crossing count; the page beside 200
// single labels.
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

// The goals: ratios to the reference timed beside each figure in the same run.
const double GoalOne = 0.7;
const double GoalPage = 260.0;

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
    int inside = 0;
    const double walk = svbench::MedianOfMs(5, [&] {
        CLS_IOKUS k(piece);
        const tagAPOINT* p = k.outline;
        const int n = int(k.outlineCount);
        for (int c = 0; c < 100; ++c) {
            const float x = 1000.0f + 60.0f * float(c), y = 4000.0f + 10.0f * float(c % 7);
            inside += svbench::CrossingInside(p, size_t(n), x, y);
        }
    });
    printf("BuildPieceLabel, 500-point piece: %.2f ms; the piece copied and 100 places tested %.3f ms\n", one, walk);
    svbench::Ratio("BuildPieceLabel, 500-point piece", one, "a copy and 100 crossing counts", walk, GoalOne);
    printf("BuildPieceLabel, page of 200 pieces: %.1f ms; labels placed %d (%d places inside)\n", page, placed, inside);
    svbench::Ratio("BuildPieceLabel, page of 200 pieces", page, "one label", one, GoalPage);
    return 0;
}
